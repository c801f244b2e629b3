// Resident memory of the program while the status screen polls a device for a long shift.
//
// Starts tvk-sim (from the folder of this program) on a loopback port, builds the program's
// shell as start-up does (every panel and callback registered, the main window with its
// traffic light, the link host hooks), connects through the main window's switch and opens
// the status screen from it. The link's pauses are zero and the screen's live timer ticks
// back to back, so a shift passes in minutes; it is counted in exchanges: the screen's
// reads per tick (8) x one tick a second x the hours asked for.
//   tvk-bench-polling-memory [hours (8)] [--traffic]
// --traffic opens the traffic monitor too, so that every exchange is also recorded there.
// Prints the resident memory (VmRSS) after the first minute's worth of exchanges, at every
// hour's worth, and at the end; the goal is the end within 2 MB of the first minute.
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
#include "ui/store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kReadsPerTick = 8; // the status screen's live tick (estado_vivo.cpp)
constexpr int kTicksPerSecond = 1; // its timer's interval in the layout: 1 s

long long g_ticks = 0, g_failed = 0, g_target = 0, g_minuteTicks = 0, g_hourTicks = 0;
double g_minuteKb = 0;
QElapsedTimer g_clock;

// Resident memory of this process in kB, from the kernel's status file.
double residentKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return -1;
}

void line(const char *what)
{
    const double kb = residentKb();
    const long long exchanges = g_ticks * kReadsPerTick;
    std::printf("  %-22s %9lld exchanges  RSS %8.1f MB", what, exchanges, kb / 1024.0);
    if (g_minuteKb > 0)
        std::printf("  (%+.2f MB)", (kb - g_minuteKb) / 1024.0);
    std::printf("  %6.1f s\n", g_clock.elapsed() / 1000.0);
    std::fflush(stdout);
}

// The screen's own tick, counted; the run ends after the shift's worth.
int countedTick(int panel, const char *control, int event, void *data, int e1, int e2)
{
    const int r = TVK_new_Timeloop_Estado_2(panel, control, event, data, e1, e2);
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
        g_minuteKb = residentKb();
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
        if (std::strcmp(argv[i], "--traffic") == 0)
            traffic = true;
        else
            hours = std::atof(argv[i]);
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
    ui::registerCallback("TVK_new_Timeloop_Estado_2", countedTick);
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

    TVK_new_Estado(main, "PRINCIPAL_ESTADO", EVENT_COMMIT, nullptr, 0, 0);
    if (!panelEstado) {
        std::fprintf(stderr, "the status screen did not open\n");
        return 1;
    }
    SetCtrlAttribute(panelEstado, "ESTADO_TIMER_2", ATTR_INTERVAL, 0.0);

    std::printf("status screen over Modbus TCP, shell%s, %.2f h at %d exchanges a second "
                "(%lld exchanges), pauses 0\n",
                traffic ? " and traffic monitor" : "", hours, kReadsPerTick * kTicksPerSecond,
                g_target * kReadsPerTick);
    std::printf("  %-22s %9s            RSS %8.1f MB\n", "status screen open", "",
                residentKb() / 1024.0);
    g_clock.start();
    const int code = RunUserInterface();
    line("at the end");

    const double endKb = residentKb();
    TVK_new_Terminar_Estado(panelEstado, "ESTADO_SALIR", EVENT_COMMIT, nullptr, 0, 0);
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
