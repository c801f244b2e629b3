#pragma once
// Small helpers of the configuration-file tests.
#include "device/registers.h"
#include "sim/sim.h"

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

// Gives every register of the file's eight ranges a value of its own: its number times
// `factor`; with `relayValue`, relay 1 is also multi-function with value 1 at 23.05.
inline void fillConfigRanges(sim::Simulator &sim, int factor, bool relayValue = false)
{
    for (const regmap::Range &r : regmap::kConfigRanges)
        for (int k = 0; k < r.count; ++k)
            sim.setReg(r.start + k, quint16((r.start + k) * factor));
    if (relayValue) {
        sim.setReg(816, 4);    // relay 1 multi-function
        sim.setReg(817, 2305); // relay 1 value 1: 23.05
    }
}

} // namespace filetest
