#pragma once
// Serial port numbers 1..98 and the devices behind them.
//
// A number is resolved in this order:
//  1. a session override (link_set_port_path: tvk-cli --serial, tests);
//  2. the settings store: [SerialPorts] N=/dev/path (any device: a USB adapter, a
//     pseudo-terminal);
//  3. enumeration (QSerialPortInfo) with this fixed numbering:
//       Windows:  COMk               -> k                (1..98)
//       Linux:    /dev/ttySk         -> k + 1            (k 0..19  -> 1..20)
//                 /dev/ttyUSBk       -> k + 21           (k 0..19  -> 21..40)
//                 /dev/ttyACMk       -> k + 41           (k 0..19  -> 41..60)
//                 any other port     -> 61, 62, ... 98 in the order of their device paths
//     A device already named by a [SerialPorts] entry is not numbered again.
#include <QList>
#include <QPair>
#include <QString>

// The standard number of a port name or device path ("ttyUSB0", "/dev/ttyS3", "COM4"),
// 0 when the name is not one of the numbered families (pure: no enumeration).
int serial_port_standard_number(const QString &nameOrPath);

// Ports for the port chooser, as (number, display name) pairs sorted by number: the
// configured ones and the enumerated ones. Display name: device path, then the system's
// description in parentheses when there is one.
QList<QPair<int, QString>> link_serial_ports();

// Device path of a port number, empty when nothing is known for it.
QString link_port_path(int number);

// Session override of one number (empty path removes it). Not stored.
void link_set_port_path(int number, const QString &path);
