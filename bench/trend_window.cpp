// The trend window over a long run: memory and the time of a redraw.
//
// Opens the network parameters screen's panel and its trend window at 1366x768 (offscreen),
// ticks all 30 measured values, logs them to a CSV file and feeds it one pass a second (the
// status screen's rate) for the hours asked for, on a simulated clock: no waiting, no device
// (the values are made up: slow waves, a one-second spike every hour, a failed pass every
// 97 s and a two-minute outage every 6 hours). The chart is held (paused) while the passes
// are fed and redrawn and painted at each sample point, as it is after every pass live.
//   tvk-bench-trend-window [hours (24)]
// Prints the resident memory (VmRSS) after the first minute and at every hour; the time of
// a redraw and paint with the 1-minute and the 24-hour window at every hour (median of eleven,
// wall and processor time, the worst of the eleven). Goals: memory at the end within 10 MB of
// the first minute's, a redraw within 16 ms.
#include "bench/process_status.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "screens/monitoring/monitoring.h"
#include "screens/monitoring/trend_window.h"
#include "ui/runtime.h"
#include "ui/trend_chart.h"
#include "platform/process.h"
#include "platform/store.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr trend::Millis kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;

trend::Millis g_now = 1'800'000'000'000;
trend::Millis simulatedClock() { return g_now; }

// One pass's readings at second s of the run.
mon::Readings readingsAt(long long s)
{
    mon::Readings r(30);
    const bool outage = s % (6 * 3600) >= 3 * 3600 && s % (6 * 3600) < 3 * 3600 + 120;
    if (s % 97 == 50 || outage)
        return r; // a failed pass: no reading at all
    for (int i = 0; i < 30; ++i) {
        double v = 100.0 * (i + 1) + 10.0 * std::sin(double(s) / (300.0 + 17 * i) + i);
        if (s % 3600 == 1234)
            v += 500.0; // a one-second spike every hour
        r[i] = v;
    }
    return r;
}

// Milliseconds of a redraw and of painting the chart, and of the redraw alone (the medians
// of eleven).
// The processor time too: the machine may be busy with other work, which stretches the wall
// time but not the processor time the redraw takes.
struct Redraw {
    double total, compute, worst, cpu;
};
Redraw redrawMs(ui::TrendChart *chart)
{
    std::vector<double> total, compute, cpu;
    for (int k = 0; k < 11; ++k) {
        QElapsedTimer t;
        const qint64 cpu0 = platform::processCpuNanoseconds();
        t.start();
        chart->redraw();
        compute.push_back(double(t.nsecsElapsed()) / 1e6);
        chart->view()->viewport()->repaint();
        total.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(double(platform::processCpuNanoseconds() - cpu0) / 1e6);
    }
    std::sort(total.begin(), total.end());
    std::sort(compute.begin(), compute.end());
    std::sort(cpu.begin(), cpu.end());
    return {total[5], compute[5], total[10], cpu[5]};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("TVK_CONFIG_DIR", config.path().toUtf8());
    QApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 24.0;
    store::reload();
    store::writeString("Language", "Language", "2");
    etiqueta = Brix_AsignarIdioma(); // language.ini beside the program
    if (!etiqueta)
        return 1;
    monitoring_register();
    mon::setTrendClock(simulatedClock);

    const int panel = LoadPanel(0, kPanelFile, PANEL_PARAMETROS);
    TVK_new_Poner_Etiquetas_PARAMETROS(panel, etiqueta);
    mon::TrendWindow *w = mon::TrendWindow::open(panel, "bench", mon::networkMeasured(panel),
                                                 mon::networkReadings);
    if (!w)
        return 1;
    w->resize(1366, 768);
    w->show();
    for (int i = 0; i < w->valueCount(); ++i)
        w->setTicked(i, true);
    QTemporaryDir logDir;
    QString why;
    if (!w->startLog(logDir.filePath("trend.csv"), &why)) {
        std::fprintf(stderr, "no log: %s\n", qPrintable(why));
        return 1;
    }
    ui::TrendChart *chart = w->chart();
    QApplication::processEvents();

    const long long seconds = (long long)(hours * 3600);
    double minuteKb = 0;
    std::printf("trend window, 30 values at 1366x768, one pass a second for %.1f h (simulated)\n",
                hours);
    QElapsedTimer wall;
    wall.start();
    chart->setPaused(true);
    for (long long s = 1; s <= seconds; ++s) {
        g_now += kSecond;
        w->addPass(g_now, readingsAt(s));
        if (s == 60 || s % 3600 == 0 || s == seconds) {
            chart->setPaused(false);
            chart->setWindowSpan(kMinute);
            const Redraw shortMs = redrawMs(chart);
            chart->setWindowSpan(24 * kHour);
            const Redraw dayMs = redrawMs(chart);
            QApplication::processEvents();
            chart->setPaused(true);
            const double kb = double(bench::residentKiB());
            if (s == 60)
                minuteKb = kb;
            qsizetype entries = 0;
            for (int i = 0; i < w->valueCount(); ++i)
                entries += w->series(i).entryCount();
            std::printf("  %6.2f h  RSS %7.1f MB (%+6.1f MB)  entries %7lld  redraw and paint: "
                        "1 min %5.2f ms (cpu %5.2f, worst %5.2f), 24 h %5.2f ms (%5.2f + paint; cpu %5.2f, "
                        "worst %5.2f)\n",
                        double(s) / 3600.0, kb / 1024.0, (kb - minuteKb) / 1024.0,
                        (long long)entries, shortMs.total, shortMs.cpu, shortMs.worst,
                        dayMs.total, dayMs.compute, dayMs.cpu, dayMs.worst);
            std::fflush(stdout);
        }
        if (!w->isLogging()) {
            std::fprintf(stderr, "the log stopped: %s\n", qPrintable(w->statusText()));
            return 1;
        }
    }
    const QFileInfo log(logDir.filePath("trend.csv"));
    std::printf("log %.1f MB; %.1f s of wall time\n", double(log.size()) / 1048576.0,
                double(wall.elapsed()) / 1000.0);
    const double growth = (double(bench::residentKiB()) - minuteKb) / 1024.0;
    std::printf("memory after the run %+.1f MB against the first minute (goal within 10 MB): %s\n",
                growth, growth <= 10.0 ? "met" : "NOT met");
    return 0;
}
