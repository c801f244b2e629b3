/*
 * Runs the watch loop. It opens the optional CSV log, then repeatedly calls readOnce, prints one
 * line per reading with line, appends one log row, and sleeps until the slot nextSlot picks. Slots
 * are measured on a monotonic clock started just before the first read. Termination requests are
 * noted only after the log has opened; they stop the loop at its top or cut the wait short.
 */
#include "cli/watch.h"

#include "i18n/labels.h"
#include "platform/process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace watch {
namespace {

// Label n of the English section, or the text given when there is no language file.
QString watchText(int n, const char *fallback)
{
    const QString t = QString::fromUtf8(Label(n)).simplified();
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

void sayOnStderr(const QString &what)
{
    std::fprintf(stderr, "tvk-cli: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

qint64 nextSlot(qint64 last, double elapsed, double interval)
{
    // The first slot that has not begun yet, and never the same one again.
    const double begun = std::ceil(elapsed / interval);
    // With interval 1 and last 3, a read ending at 5.4 s gives ceil 6, so slot 6, skipping 4 and
    // 5. One ending at 3.2 s gives max(4, 4) = 4. The ceiling is clamped to 2 × kMaxCount before
    // the qint64 conversion, so a huge ratio cannot overflow it.
    return std::max<qint64>(last + 1, begun < double(kMaxCount) * 2 ? qint64(begun) : kMaxCount * 2);
}

QString line(const QDateTime &time, const QList<Value> &values, const Reading &reading)
{
    QString out = trend::CsvLog::timeCell(time);
    if (!reading.ok)
        return out + QLatin1Char(' ') + reading.failure;
    // Stops at the shorter of the two lists, so values without a reading, or readings without a
    // value, are not printed.
    for (qsizetype i = 0; i < values.size() && i < reading.values.size(); ++i) {
        out += QLatin1Char(' ') + values[i].key + QLatin1Char('=') + trend::CsvLog::valueCell(reading.values[i]);
        if (!values[i].unit.isEmpty())
            out += QLatin1Char(' ') + values[i].unit;
    }
    return out;
}

int run(const Plan &plan, const std::function<Reading()> &readOnce)
{
    trend::CsvLog log;
    if (!plan.csv.isEmpty()) {
        QList<trend::Column> columns;
        for (const Value &v : plan.values)
            columns.append({v.name, v.unit});
        QString why;
        if (!log.open(plan.csv, plan.comment, columns, &why)) {
            sayOnStderr(watchText(900, "the log cannot be written: %1").arg(why));
            std::fprintf(stderr, "Try 'tvk-cli help watch'.\n");
            return 2;
        }
    }
    // From here a request to end (Ctrl+C) ends the loop below: the read in progress finishes,
    // the log is closed whole.
    platform::noteTerminationRequests();

    QElapsedTimer clock;
    clock.start();
    qint64 slot = 0, reads = 0, failed = 0;
    int code = 0;
    while (!platform::terminationRequested()) {
        const QDateTime time = QDateTime::currentDateTime();
        const Reading reading = readOnce();
        ++reads;
        if (!reading.ok)
            ++failed;
        std::printf("%s\n", line(time, plan.values, reading).toUtf8().constData());
        std::fflush(stdout);
        if (log.isOpen()) {
            QList<std::optional<double>> row;
            for (qsizetype i = 0; i < plan.values.size(); ++i)
                row.append(reading.ok && i < reading.values.size() ? std::optional<double>(reading.values[i])
                                                                   : std::nullopt);
            QString why;
            if (!log.append(time, row, &why)) {
                sayOnStderr(watchText(901, "the log stopped: %1").arg(why));
                code = 1;
                break;
            }
        }
        if (plan.count > 0 && reads >= plan.count)
            break;
        slot = nextSlot(slot, double(clock.nsecsElapsed()) / 1e9, plan.interval);
        // due is the slot's start in milliseconds since the clock started; for example, slot 6 at
        // 0.25 s is 1500 ms. When due has already passed, the wait is skipped.
        const qint64 due = qint64(std::llround(double(slot) * plan.interval * 1000.0));
        const qint64 wait = due - clock.elapsed();
        if (wait > 0 && platform::waitForTerminationRequest(wait))
            break;
    }
    log.close();
    // A request also counts when it arrived after the last read of a finite count, so the message
    // is printed in that case too.
    if (platform::terminationRequested())
        sayOnStderr(watchText(902, "watch ended on request after %1 reads").arg(reads));
    // Any failed read makes the exit code 1, even when the count was reached or the loop ended on
    // request.
    if (failed > 0) {
        sayOnStderr(watchText(903, "%1 of %2 reads failed").arg(failed).arg(reads));
        code = 1;
    }
    return code;
}

} // namespace watch
