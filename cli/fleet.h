#pragma once
// tvk-cli fleet: one command on every device of an inventory file.
//
// The inventory is CSV: a header line naming the columns name, link and id (in any order),
// optionally equipment-password-env and relay-password-env (the names of environment
// variables that hold the passwords; the numbers never stand in the file nor on a command
// line), then one line per device. link is written as on tvk-cli's command line
// ("--tcp host:502", "--tcp 127.0.0.1:5020 --mbap", "--serial /dev/ttyUSB0 --baud 19200").
// Blank lines and lines starting with '#' are skipped; a field may be quoted ("a,b").
//
// Each device is served by a tvk-cli child process with the device's link options: the
// link's state is process-wide (its globals), so devices in parallel each need a process
// of their own, and a device that hangs or crashes takes no other down.
#include <QString>
#include <QStringList>
#include <vector>

namespace fleet {

struct Device {
    QString name;
    QStringList link; // the link options, checked: --tcp/--serial, --mbap, --baud, --format
    int id = 1;
    QString equipmentEnv, relayEnv;
    QString line; // what the device shares with others: "serial:/dev/ttyUSB0", "tcp:host:502"
};

inline constexpr qint64 kMaxInventoryBytes = 1024 * 1024;
inline constexpr int kMaxDevices = 10000;

// The devices of an inventory file's text; false with the reason ("line 4: ...") in *why.
bool parseInventory(const QByteArray &text, std::vector<Device> *devices, QString *why);

} // namespace fleet
