// Processor time of the network parameters screen while it polls a device.
//
// Starts tvk-sim (from the folder of this program) as a separate process on a loopback port
// of its choosing, opens the link to it, opens the network parameters screen and lets it poll on its
// own timer for a while:  tvk-bench-monitoring-cpu [seconds (60)] [timer interval (layout's)]
// Measures the processor time of this program's user-interface thread (CLOCK_THREAD_CPUTIME_ID),
// split into the time inside the poll ticks and the time between them, and the whole
// process (getrusage). The link's time constants are the program's defaults.
#include "sim_process.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/engine.h"
#include "link/link.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

double threadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double processCpu()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

int g_ticks = 0;
double g_tickCpu = 0, g_tickWall = 0;

// Wraps the screen's timer callback to count ticks and the time spent inside them.
int measuredTick(int panel, const char *control, int event, void *data, int e1, int e2)
{
    QElapsedTimer wall;
    wall.start();
    const double c0 = threadCpu();
    const int r = TVK_new_datos_timeloop(panel, control, event, data, e1, e2);
    g_tickCpu += threadCpu() - c0;
    g_tickWall += double(wall.nsecsElapsed()) * 1e-9;
    if (event == EVENT_TIMER_TICK)
        ++g_ticks;
    if (link_last_result != 1)
        std::fprintf(stderr, "tick %d: the read failed (%d, %s); the screen is frozen\n", g_ticks,
                     link_last_result, link_result_text(link_last_result));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("TVK_CONFIG_DIR", config.path().toUtf8());
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    store::reload();
    store::writeString("Language", "Language", "2");

    QProcess device;
    const quint16 port = startBenchSimulator(device);
    if (!port)
        return 1;

    etiqueta = Brix_AsignarIdioma(); // language.ini beside the program
    if (!etiqueta)
        return 1;
    monitoring_register();
    ui::registerCallback("TVK_new_datos_timeloop", measuredTick);

    Puerto = 100;
    Identidad = 1;
    TCP_Puerto = port;
    std::strcpy(IP, "127.0.0.1");
    if (Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP) != 0) {
        std::fprintf(stderr, "no connection to tvk-sim on port %u\n", port);
        return 1;
    }

    const int origin = NewPanel(0, "origin", 0, 0, 100, 100);
    TVK_parametros_red(origin, "PRINCIPAL_PARAMETROS", EVENT_COMMIT, nullptr, 0, 0);
    if (argc > 2) // another poll interval, seconds
        SetCtrlAttribute(panelParametros, "PARAMETROS_TIMER", ATTR_INTERVAL, std::atof(argv[2]));
    const double interval =
        GetCtrlAttribute(panelParametros, "PARAMETROS_TIMER", ATTR_INTERVAL).toDouble();

    const double cpu0 = threadCpu(), proc0 = processCpu();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(int(seconds * 1000), &app, [] { QuitUserInterface(0); });
    RunUserInterface();
    const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
    const double cpu = threadCpu() - cpu0, proc = processCpu() - proc0;

    const bool stillPolling =
        GetCtrlAttribute(panelParametros, "PARAMETROS_TIMER", ATTR_ENABLED).toBool();
    TVK_new_Terminar_Tomadatos(panelParametros, "PARAMETROS_SALIR", EVENT_COMMIT, nullptr, 0, 0);
    Brix_Cerrar_Puerto(Puerto);
    device.terminate();
    device.waitForFinished(3000);

    const double perMinute = 60.0 / elapsed;
    const double between = cpu - g_tickCpu;
    std::printf("network parameters screen, %.1f s of polling (timer interval %.2f s)\n", elapsed,
                interval);
    std::printf("  ticks                          %d (%.2f s each, wall, device included)\n",
                g_ticks, g_ticks ? g_tickWall / g_ticks : 0.0);
    std::printf("  UI thread CPU                  %.3f s per minute\n", cpu * perMinute);
    std::printf("    inside ticks                 %.3f s per minute, %.2f ms per tick\n",
                g_tickCpu * perMinute, g_ticks ? 1000.0 * g_tickCpu / g_ticks : 0.0);
    std::printf("    between ticks                %.3f s per minute (%.3f %% of the idle time)\n",
                between * perMinute, 100.0 * between / std::max(1e-9, elapsed - g_tickWall));
    std::printf("  whole process CPU              %.3f s per minute\n", proc * perMinute);
    std::printf("  still polling at the end       %s\n", stillPolling ? "yes" : "no");
    return stillPolling ? 0 : 1;
}
