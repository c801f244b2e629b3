#pragma once
// What the link does with a serial port beyond Qt's own calls: handing a frame straight to
// the port's descriptor (one system call instead of the port's queue and a notifier round),
// and telling that a device has gone (a USB adapter pulled out, the far side of a
// pseudo-terminal closed).
#include <QtGlobal>

class QSerialPort;

namespace platform {

// Writes what the port takes now, through interruptions: the bytes taken (0 when none, and
// always 0 where a port cannot be written around Qt's own queue: Windows ports are opened
// for overlapped input and output). The rest goes through the port's queue.
qint64 writeSerialDirect(QSerialPort &port, const unsigned char *data, qint64 size);
// Whether the open port's descriptor is hung up (false where the system cannot tell).
bool serialHungUp(QSerialPort &port);

} // namespace platform
