// The log of measured values (trend/csv_log.h) over a week of readings at the status screen's
// rate (one a second: 604,800 rows) of the network parameters block (30 values), written as
// fast as it goes: time per row, each simulated day, and the memory the process holds.
//   tvk-bench-csv-log [--days N (7)] [--dir FOLDER (a temporary folder)]
// Per day: rows, mean and slowest row in microseconds, the rows that took over a millisecond
// (the disk syncs, one every CsvLog::kSyncSeconds of wall time), resident memory (VmRSS) and
// its peak (VmHWM) in KiB. Flat figures from day to day are the goal: nothing is kept per row.
// Memory figures are the system's ("n/a" where it gives none).
#include "bench/process_status.h"
#include "trend/csv_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A line of /proc/self/status in KiB; -1 when the system does not give it.
QByteArray kib(qint64 v) { return v < 0 ? QByteArray("n/a") : QByteArray::number(v); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int days = 7;
    QString folder;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--days"))
            days = std::clamp(args[i + 1].toInt(), 1, 365);
        else if (args[i] == QLatin1String("--dir"))
            folder = args[i + 1];
    }
    QTemporaryDir temporary(folder.isEmpty() ? QDir::tempPath() + "/tvk-bench-csv-XXXXXX"
                                             : folder + "/tvk-bench-csv-XXXXXX");
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no folder to write in\n");
        return 1;
    }
    const QString path = temporary.filePath("network.csv");
    QList<trend::Column> columns;
    for (int i = 0; i < 30; ++i)
        columns.append({QStringLiteral("Value %1").arg(i + 1), i < 6 ? QStringLiteral("V") : QStringLiteral("A")});

    trend::CsvLog log;
    QString why;
    if (!log.open(path, QStringLiteral("model TVK-A1 version V2.07-b113; bench; address 1"), columns, &why)) {
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%d days at one row a second, 30 values a row, into %s\n", days,
                QDir::toNativeSeparators(path).toLocal8Bit().constData());
    std::printf("day  rows     mean_us  max_us  rows_over_1ms  rss_kib  peak_kib\n");
    const QDateTime start(QDate(2026, 12, 14), QTime(0, 0), Qt::OffsetFromUTC, 3600);
    QList<std::optional<double>> values(30);
    QElapsedTimer total;
    total.start();
    constexpr qint64 kRowsADay = 86400;
    for (int day = 0; day < days; ++day) {
        qint64 dayNs = 0, slowestNs = 0, overMs = 0;
        for (qint64 k = 0; k < kRowsADay; ++k) {
            const qint64 row = day * kRowsADay + k;
            // Values that move like measurements, one read in a thousand failed.
            for (int i = 0; i < 30; ++i)
                values[i] = row % 1000 == 999 ? std::nullopt
                                              : std::optional<double>(float(230.0 + 10.0 * std::sin(double(row + i) / 600.0)));
            QElapsedTimer t;
            t.start();
            if (!log.append(start.addSecs(row), values, &why)) {
                std::fprintf(stderr, "row %lld: %s\n", row, why.toLocal8Bit().constData());
                return 1;
            }
            const qint64 ns = t.nsecsElapsed();
            dayNs += ns;
            slowestNs = std::max(slowestNs, ns);
            overMs += ns > 1000000;
        }
        std::printf("%-4d %-8lld %-8.2f %-7.0f %-14lld %-8s %s\n", day + 1, kRowsADay, double(dayNs) / kRowsADay / 1000.0,
                    double(slowestNs) / 1000.0, overMs, kib(bench::processStatusKiB("VmRSS:")).constData(),
                    kib(bench::processStatusKiB("VmHWM:")).constData());
        std::fflush(stdout);
    }
    log.close();
    std::printf("total %.1f s, file %.1f MiB\n", double(total.nsecsElapsed()) / 1e9,
                double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    return 0;
}
