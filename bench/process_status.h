#pragma once
// This process's memory as the kernel reports it in /proc/self/status (Linux, where the
// benchmarks run): a field in KiB, -1 where the system has no such file or field.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

// "VmRSS:" resident memory now, "VmHWM:" its peak.
inline qint64 processStatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline qint64 residentKiB() { return processStatusKiB("VmRSS:"); }

} // namespace bench
