// Resident memory of the program while a screen polls a device for a long shift.
//
// Starts tvk-sim (from the folder of this program) on a loopback port, builds the program's
// shell as start-up does (every panel and callback registered, the main window with its
// traffic light, the link host hooks), connects through the main window's switch and opens
// the status screen from it. The link's pauses are zero and the screen's live timer ticks
// back to back, so a shift passes in minutes; it is counted in exchanges: the screen's
// reads per tick (8) x one tick a second x the hours asked for.
//   tvk-bench-polling-memory [hours (8)] [--traffic] [--screen status|network|energy]
// --traffic opens the traffic monitor too, so that every exchange is also recorded there;
// --screen polls the network parameters or the energy screen instead (one read a tick).
// Prints the resident memory (VmRSS) after the first minute's worth of exchanges, at every
// hour's worth, and at the end; the goal is the end within 2 MB of the first minute.
#include "bench/process_status.h"
#include "sim_process.h"
#include "app/connect.h"
#include "app/shell.h"
#include "app/traffic_light.h"
#include "app/traffic_monitor.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/engine.h"
#include "link/link.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Callback = int (*)(int, const char *, int, void *, int, int);

// A polling screen: how it opens and closes, its live timer and what one tick reads.
struct Screen {
    const char *name, *title;
    Callback open, tick, close;
    const char *tickName, *timer, *closeControl;
    int *panel;
    int readsPerTick;
};
const Screen kScreens[] = {
    {"status", "status screen", TVK_new_Estado, TVK_new_Timeloop_Estado_2, TVK_new_Terminar_Estado,
     "TVK_new_Timeloop_Estado_2", "ESTADO_TIMER_2", "ESTADO_SALIR", &panelEstado, 8},
    {"network", "network parameters screen", TVK_parametros_red, TVK_new_datos_timeloop,
     TVK_new_Terminar_Tomadatos, "TVK_new_datos_timeloop", "PARAMETROS_TIMER", "PARAMETROS_SALIR",
     &panelParametros, 1},
    {"energy", "energy screen", TVK_new_Energia, TVK_new_energia_timeloop, TVK_new_Terminar_Energia,
     "TVK_new_energia_timeloop", "ENERGIA_TIMER", "ENERGIA_SALIR", &panelEnergia, 1},
};
const Screen *g_screen = &kScreens[0];
constexpr int kTicksPerSecond = 1; // each screen's timer interval in its layout: 1 s

long long g_ticks = 0, g_failed = 0, g_target = 0, g_minuteTicks = 0, g_hourTicks = 0;
double g_minuteKb = 0;
QElapsedTimer g_clock;

void line(const char *what)
{
    const double kb = double(bench::residentKiB());
    const long long exchanges = g_ticks * g_screen->readsPerTick;
    std::printf("  %-22s %9lld exchanges  RSS %8.1f MB", what, exchanges, kb / 1024.0);
    if (g_minuteKb > 0)
        std::printf("  (%+.2f MB)", (kb - g_minuteKb) / 1024.0);
    std::printf("  %6.1f s\n", g_clock.elapsed() / 1000.0);
    std::fflush(stdout);
}

// The screen's own tick, counted; the run ends after the shift's worth.
int countedTick(int panel, const char *control, int event, void *data, int e1, int e2)
{
    const int r = g_screen->tick(panel, control, event, data, e1, e2);
    if (event != EVENT_TIMER_TICK)
        return r;
    if (link_last_result != 1) {
        ++g_failed;
        std::fprintf(stderr, "tick %lld: a read failed (%d); the screen stopped polling\n",
                     g_ticks, link_last_result);
        QuitUserInterface(1);
        return r;
    }
    ++g_ticks;
    if (g_ticks == g_minuteTicks) {
        g_minuteKb = double(bench::residentKiB());
        line("after the first minute");
    } else if (g_ticks % g_hourTicks == 0 && g_ticks < g_target) {
        char what[32];
        std::snprintf(what, sizeof what, "after %lld h", g_ticks / g_hourTicks);
        line(what);
    }
    if (g_ticks >= g_target)
        QuitUserInterface(0);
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
    QApplication::setQuitOnLastWindowClosed(false);
    double hours = 8.0;
    bool traffic = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--traffic") == 0) {
            traffic = true;
        } else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
            const char *name = argv[++i];
            g_screen = nullptr;
            for (const Screen &screen : kScreens)
                if (std::strcmp(screen.name, name) == 0)
                    g_screen = &screen;
            if (!g_screen) {
                std::fprintf(stderr, "no screen %s (status, network, energy)\n", name);
                return 2;
            }
        } else {
            hours = std::atof(argv[i]);
        }
    }
    g_hourTicks = 3600LL * kTicksPerSecond;
    g_minuteTicks = 60LL * kTicksPerSecond;
    g_target = std::max<long long>(g_minuteTicks, (long long)(hours * double(g_hourTicks)));

    store::reload();
    store::writeString("Language", "Language", "2");
    // No pauses between exchanges; a reply is looked for every millisecond.
    store::writeString("Link", "Pause", "0");
    store::writeString("Link", "DigitalInputPause", "0");
    store::writeString("Link", "TcpPollStep", "0.001");

    QProcess device;
    const quint16 port = startBenchSimulator(device);
    if (!port)
        return 1;

    // The shell, as tvk_main builds it.
    tvk_register_all();
    ui::registerCallback(g_screen->tickName, countedTick);
    const int main = principal_load();
    if (main < 0)
        return 1;
    panelPrincipal = main;
    etiqueta = Brix_AsignarIdioma();
    if (!etiqueta)
        return 1;
    TVK_new_Poner_Etiquetas_PRINCIPAL(main, etiqueta);
    icono_comunicaciones_barra_tareas = Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo();
    DisplayPanel(main);

    SetCtrlVal(main, "PRINCIPAL_PUERTO", 100);
    SetCtrlVal(main, "PRINCIPAL_IP", "127.0.0.1");
    SetCtrlVal(main, "PRINCIPAL_TCP_PUERTO", int(port));
    SetCtrlVal(main, "PRINCIPAL_IDENTIDAD", 1);
    SetCtrlVal(main, "PRINCIPAL_CONECTAR", 1);
    TVK_new_Abrir_Puerto(main, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
    if (!link_is_open()) {
        std::fprintf(stderr, "no connection to tvk-sim on port %u\n", port);
        return 1;
    }
    if (traffic)
        traffic_window_open(0, nullptr, nullptr, 0);

    g_screen->open(main, "PRINCIPAL_PANTALLA", EVENT_COMMIT, nullptr, 0, 0);
    if (!*g_screen->panel) {
        std::fprintf(stderr, "the %s did not open\n", g_screen->title);
        return 1;
    }
    SetCtrlAttribute(*g_screen->panel, g_screen->timer, ATTR_INTERVAL, 0.0);

    std::printf("%s over Modbus TCP, shell%s, %.2f h at %d exchanges a second "
                "(%lld exchanges), pauses 0\n",
                g_screen->title, traffic ? " and traffic monitor" : "", hours,
                g_screen->readsPerTick * kTicksPerSecond, g_target * g_screen->readsPerTick);
    std::printf("  %-22s %9s            RSS %8.1f MB\n", "screen open", "",
                double(bench::residentKiB()) / 1024.0);
    g_clock.start();
    const int code = RunUserInterface();
    line("at the end");

    const double endKb = double(bench::residentKiB());
    g_screen->close(*g_screen->panel, g_screen->closeControl, EVENT_COMMIT, nullptr, 0, 0);
    Brix_Cerrar_Puerto(Puerto);
    WT_RemoveSysTrayIcon(icono_comunicaciones_barra_tareas);
    device.terminate();
    device.waitForFinished(3000);
    if (code != 0 || g_minuteKb <= 0)
        return 1;
    const double growth = (endKb - g_minuteKb) / 1024.0;
    std::printf("  growth after the first minute: %.2f MB (goal: within 2 MB) %s\n", growth,
                growth <= 2.0 ? "met" : "NOT met");
    return 0;
}
