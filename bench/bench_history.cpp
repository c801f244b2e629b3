// Opening the change history window: time from the menu's call to the window's table first
// painted, to every record read (the older ones are read while the window is up), and the
// memory the open window then holds, for a short history (11 records) and a full
// one (two files, about 7,000 records, the size at which the history rotates).
//   tvk-bench-history [--runs N (5)]
// Each measurement runs in a fresh process of this program (--records N), so that what one
// size leaves allocated does not count for the other. The records are those of file loads:
// every configuration range with most of its registers changed, so each row decodes many
// settings. Memory is the resident size after the window is painted, less before it opened
// (the system's figure; "n/a" where it gives none).
#include "bench/process_status.h"
#include "app/history.h"
#include "device/registers.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "journal/journal.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class PaintWatch : public QObject {
public:
    bool painted = false;
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// n records of file loads, oldest first, split over the two files as rotation leaves them.
void writeHistory(int n)
{
    QByteArray older, newer;
    for (int i = 1; i <= n; ++i) {
        const regmap::Range &range = regmap::kConfigRanges[(i - 1) % 8];
        journal::Record r;
        r.id = i;
        r.time = QDateTime::currentDateTimeUtc().addSecs(i - n);
        r.port = 100;
        r.address = 1 + (i % 3);
        r.ip = QStringLiteral("10.0.0.5");
        r.tcpPort = 502;
        r.model = QStringLiteral("TVK-A1");
        r.version = QStringLiteral("V2.07");
        r.source = QStringLiteral("file-load");
        r.start = range.start;
        r.count = range.count;
        QByteArray before(2 * range.count, '\0'), written(2 * range.count, '\0');
        for (int b = 0; b < written.size(); ++b) {
            before[b] = char((b * 7 + i) & 0x3F);
            written[b] = char((b * 11 + 3 * i) & 0x3F);
        }
        r.before = before;
        r.written = written;
        const QByteArray line = QJsonDocument(journal::toJson(r)).toJson(QJsonDocument::Compact) + '\n';
        (n > 20 && i <= n / 2 ? older : newer) += line;
    }
    for (const auto &[path, bytes] : {std::pair{journal::rotatedFilePath(), older},
                                      std::pair{journal::filePath(), newer}}) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
}

// One measurement in this process: prints "shown-ms all-read-ms KiB".
int measure(int records)
{
    writeHistory(records);
    history_register();
    const qint64 before = bench::residentKiB();
    QElapsedTimer clock;
    clock.start();
    history_window_open(0, nullptr, nullptr, 0);
    auto *view = qobject_cast<QTableView *>(CtrlWidget(historyPanel, "HISTORY_TABLE"));
    if (!view)
        return 1;
    PaintWatch watch;
    view->viewport()->installEventFilter(&watch);
    while (!watch.painted && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 ms = clock.elapsed();
    // The older records are read while the window is up: until the last row is there.
    while (view->model()->rowCount() < records && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 all = clock.elapsed();
    const qint64 after = bench::residentKiB();
    std::printf("%lld %lld %lld\n", ms, all, before < 0 || after < 0 ? -1LL : after - before);
    return watch.painted && view->model()->rowCount() == records ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5, records = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::clamp(std::atoi(argv[i + 1]), 1, 100);
        if (std::strcmp(argv[i], "--records") == 0)
            records = std::clamp(std::atoi(argv[i + 1]), 1, 20000);
    }
    if (records) {
        QTemporaryDir data;
        qputenv("TVK_CONFIG_DIR", data.path().toUtf8());
        qputenv("TVK_DATA_DIR", data.path().toUtf8());
        QApplication app(argc, argv);
        store::reload();
        store::writeString("Language", "Language", "2");
        etiqueta = Brix_AsignarIdioma();
        return measure(records);
    }

    QCoreApplication app(argc, argv);
    std::printf("Change history window: open to the table first painted (median of %d runs, "
                "each a fresh process), and the resident memory it added\n", runs);
    for (int size : {11, 7125}) {
        std::vector<qint64> times, whole, memory;
        for (int run = 0; run < runs; ++run) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {"--records", QString::number(size)});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                std::fprintf(stderr, "run with %d records failed: %s\n", size, p.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
            times.push_back(f.value(0).toLongLong());
            whole.push_back(f.value(1).toLongLong());
            memory.push_back(f.value(2).toLongLong());
        }
        std::sort(times.begin(), times.end());
        std::sort(whole.begin(), whole.end());
        std::sort(memory.begin(), memory.end());
        const qint64 kib = memory[memory.size() / 2];
        std::printf("  %5d records: shown in %4lld ms (min %lld, max %lld), every row read in %lld ms, "
                    "memory %s\n", size, times[times.size() / 2], times.front(), times.back(),
                    whole[whole.size() / 2],
                    kib < 0 ? "n/a" : QByteArray::number(double(kib) / 1024, 'f', 1).append(" MiB").constData());
    }
    // What each recorded write pays for its record with a full history: the next id is one
    // past the largest of both files, read whole.
    QTemporaryDir data;
    qputenv("TVK_DATA_DIR", data.path().toUtf8());
    writeHistory(7125);
    std::vector<qint64> appends;
    for (int i = 0; i < 20; ++i) {
        journal::Record r;
        r.start = 106;
        r.count = 1;
        r.before = QByteArray(2, '\0');
        r.written = QByteArray(2, '\1');
        QElapsedTimer clock;
        clock.start();
        if (!journal::append(&r))
            return 1;
        appends.push_back(clock.nsecsElapsed() / 1000);
    }
    std::sort(appends.begin(), appends.end());
    std::printf("  one record appended to a full history: %.1f ms (median of 20)\n",
                double(appends[appends.size() / 2]) / 1000);
    return 0;
}
