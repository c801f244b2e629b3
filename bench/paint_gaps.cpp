// Longest stretch without painting while the status screen polls a device over Modbus TCP.
//
// Starts tvk-sim (from the folder of this program) on a loopback port, opens the link to it
// with the program's default time constants, opens the status screen and, while it polls on
// its own timers, asks its window to repaint every 20 ms (as a window being resized or
// uncovered would). Records the time of every paint of the window and prints the longest gap:
//   tvk-bench-paint-gaps [seconds (20)] [--blocking]
// --blocking leaves the link's idle hook unbound: its waits then block the user-interface
// thread as they did before the hook existed (the runtime's Delay is not affected).
#include "sim_process.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/engine.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

QElapsedTimer g_clock;
std::vector<qint64> g_paints; // ms since start

class PaintRecorder : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            g_paints.push_back(g_clock.elapsed());
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("TVK_CONFIG_DIR", config.path().toUtf8());
    QApplication app(argc, argv);
    double seconds = 20.0;
    bool blocking = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--blocking") == 0)
            blocking = true;
        else
            seconds = std::atof(argv[i]);
    }
    store::reload();
    store::writeString("Language", "Language", "2");

    QProcess device;
    const quint16 port = startBenchSimulator(device);
    if (!port)
        return 1;

    etiqueta = Brix_AsignarIdioma();
    if (!etiqueta)
        return 1;
    monitoring_register();
    LinkHost host;
    if (!blocking)
        host.idle = ui::linkIdle;
    link_set_host(host);

    Puerto = 100;
    Identidad = 1;
    TCP_Puerto = port;
    std::strcpy(IP, "127.0.0.1");
    if (Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP) != 0) {
        std::fprintf(stderr, "no connection to tvk-sim on port %u\n", port);
        return 1;
    }

    const int origin = NewPanel(0, "origin", 0, 0, 100, 100);
    TVK_new_Estado(origin, "PRINCIPAL_ESTADO", EVENT_COMMIT, nullptr, 0, 0);
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            window = w;
    if (!window) {
        std::fprintf(stderr, "the status screen did not open\n");
        return 1;
    }
    window->installEventFilter(new PaintRecorder(window));

    g_clock.start();
    QTimer repaint; // stands for the window system's expose events
    QObject::connect(&repaint, &QTimer::timeout, window, [window] { window->update(); });
    repaint.start(20);
    QTimer::singleShot(int(seconds * 1000), &app, [] { QuitUserInterface(0); });
    RunUserInterface();
    const qint64 elapsed = g_clock.elapsed();
    repaint.stop();

    qint64 longest = 0, at = 0, last = 0;
    for (qint64 t : g_paints) {
        if (t - last > longest) {
            longest = t - last;
            at = last;
        }
        last = t;
    }
    if (elapsed - last > longest)
        longest = elapsed - last, at = last;

    TVK_new_Terminar_Estado(panelEstado, "ESTADO_SALIR", EVENT_COMMIT, nullptr, 0, 0);
    Brix_Cerrar_Puerto(Puerto);
    device.terminate();
    device.waitForFinished(3000);

    std::printf("status screen over Modbus TCP, %.1f s, link waits %s\n", elapsed / 1000.0,
                blocking ? "blocking (idle hook unbound)" : "repainting (idle hook bound)");
    std::printf("  paints                         %zu\n", g_paints.size());
    std::printf("  longest stretch without paint  %lld ms (from %.2f s)\n", (long long)longest,
                at / 1000.0);
    return 0;
}
