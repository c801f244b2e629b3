#pragma once
// tvk-cli watch: one measurement block read again and again on a fixed schedule, each reading
// one line on standard output and, with --csv, one row of a log of measured values
// (trend/csv_log.h). The device side (the block's reader, the link) is the caller's.
#include "trend/csv_log.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace watch {

// The shortest and longest interval taken (the link's pause is a further lower bound).
inline constexpr double kMinInterval = 0.01;
inline constexpr double kMaxInterval = 86400;
// At most this many reads (--count): far beyond a year at the shortest interval.
inline constexpr qint64 kMaxCount = 1000000000;

// What one column of the block is: its key and unit on the line, its name and unit in the log.
struct Value {
    QString key;
    QString name;
    QString unit;
};

// One reading: its values, or why it failed.
struct Reading {
    bool ok = false;
    QList<double> values;
    QString failure;
};

struct Plan {
    double interval = 1.0;  // seconds between the starts of two reads
    qint64 count = 0;       // reads; 0: until a request to end
    QString csv;            // the log's file, empty: none
    QString comment;        // the log's comment line
    QList<Value> values;
};

// Reads on the schedule start + k x interval (k = 0, 1, 2, ...): a read that overran its
// slot skips the slots it missed, so the schedule never drifts. Ends after plan.count reads,
// or at a request to end (Ctrl+C, SIGTERM; the console's close on Windows) with the log
// complete and closed. Returns the exit code: 0 every read succeeded, 1 a read failed or the
// log stopped (one line on standard error), 2 the log could not be opened.
int run(const Plan &plan, const std::function<Reading()> &readOnce);

// The line of a reading: the time, then "key=value unit" per value, or the failure.
QString line(const QDateTime &time, const QList<Value> &values, const Reading &reading);

// The slot of the next read after a read that ended elapsed seconds after the start, when
// the last read was in slot last: last + 1, or a later one when that one has begun already.
qint64 nextSlot(qint64 last, double elapsed, double interval);

} // namespace watch
