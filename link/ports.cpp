/*
 * Maps serial port numbers 1..98 to device paths and builds the port chooser's list. A number
 * resolves first to a session override, then to a SerialPorts entry in the store, then to the
 * enumeration table that portTable rebuilds on every call. serial_port_standard_number supplies
 * that table's fixed numbering. Overrides live in a function-local map that is never stored.
 */
#include "link/ports.h"

#include "platform/store.h"

#include <QMap>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace {
QMap<int, QString> &overrides()
{
    static QMap<int, QString> m;
    return m;
}

QString devicePath(const QSerialPortInfo &info)
{
    return info.systemLocation().isEmpty() ? info.portName() : info.systemLocation();
}

// Every number with its device and description: configured entries first, then the
// enumeration's standard numbers, then the rest from 61 on.
QMap<int, QPair<QString, QString>> portTable()
{
    QMap<int, QPair<QString, QString>> table;
    QStringList named;
    // Configured paths are collected in named so the enumeration below does not give the same
    // device a second number.
    for (int n = 1; n <= 98; ++n) {
        QString path = overrides().value(n);
        if (path.isEmpty())
            store::readString("SerialPorts", QString::number(n), &path);
        if (!path.isEmpty()) {
            table.insert(n, {path, QString()});
            named << path;
        }
    }
    QList<QSerialPortInfo> others;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString path = devicePath(info);
        if (named.contains(path)) {
            // A configured device that is present only lends its description. Every entry is
            // checked because several numbers may name the same path.
            for (auto it = table.begin(); it != table.end(); ++it)
                if (it->first == path)
                    it->second = info.description();
            continue;
        }
        const int n = serial_port_standard_number(path);
        // A standard number already taken by a configured entry leaves the device out altogether.
        // Only names outside the numbered families (n == 0) go to the pool numbered from 61.
        if (n > 0 && !table.contains(n))
            table.insert(n, {path, info.description()});
        else if (n == 0)
            others << info;
    }
    // Sorting by device path keeps the numbers from 61 the same from call to call while the same
    // devices are present.
    std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) {
        return devicePath(a) < devicePath(b);
    });
    // Example: with 61 configured and unnamed devices /dev/a and /dev/b, they get 62 and 63.
    // Devices left over once 98 is used get no number.
    int next = 61;
    for (const QSerialPortInfo &info : others) {
        while (next <= 98 && table.contains(next))
            ++next;
        if (next > 98)
            break;
        table.insert(next++, {devicePath(info), info.description()});
    }
    return table;
}
} // namespace

int serial_port_standard_number(const QString &nameOrPath)
{
    static const QRegularExpression com("^(?:\\\\\\\\\\.\\\\)?COM(\\d+)$",
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tty("^(?:/dev/)?tty(S|USB|ACM)(\\d+)$");
    if (auto m = com.match(nameOrPath); m.hasMatch()) {
        const int k = m.captured(1).toInt();
        // COM0 or COM99 give 0 rather than a number outside 1..98.
        return k >= 1 && k <= 98 ? k : 0;
    }
    if (auto m = tty.match(nameOrPath); m.hasMatch()) {
        const int k = m.captured(2).toInt();
        if (k > 19)
            return 0;
        const QString family = m.captured(1);
        // Example: ttyUSB3 is family USB with k 3, so 3 + 21 = 24; ttyS0 gives 0 + 1 = 1.
        return k + (family == "S" ? 1 : family == "USB" ? 21 : 41);
    }
    return 0;
}

QList<QPair<int, QString>> link_serial_ports()
{
    QList<QPair<int, QString>> list;
    const auto table = portTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QString display = it->first;
        // "\\.\COM12" is how a program opens the port; the operator knows it as "COM12".
        if (display.startsWith(QLatin1String("\\\\.\\")))
            display = display.mid(4);
        if (!it->second.isEmpty())
            display += " (" + it->second + ")";
        list.append({it.key(), display});
    }
    return list;
}

QString link_port_path(int number)
{
    if (number < 1 || number > 98)
        return {};
    QString path = overrides().value(number);
    if (!path.isEmpty())
        return path;
    // A store entry wins without building the table; an empty entry falls through to the
    // enumeration.
    if (store::readString("SerialPorts", QString::number(number), &path) && !path.isEmpty())
        return path;
    // A number that nothing names gives an empty path, because value default-constructs the
    // missing pair.
    return portTable().value(number).first;
}

void link_set_port_path(int number, const QString &path)
{
    if (path.isEmpty())
        overrides().remove(number);
    else
        overrides().insert(number, path);
}
