#pragma once
// Small helpers of the configuration-file tests.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace filetest {

// The first register of each of the file's eight ranges, in file order.
inline constexpr int kStarts[8] = {106, 124, 153, 806, 821, 832, 900, 163};

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace filetest
