// Closing the status screen while it polls: time from the click on its close button to the
// main window shown again.
//
// Starts tvk-sim (from the folder of this program) on a loopback port, opens the link to it
// over Modbus TCP with the program's default time constants (the pause after each exchange
// and the 1 s pause of the digital-input read included), opens the status screen from a
// window standing for the main window and, at a point of its poll chosen at random, clicks
// its close button. The click lands in whatever runs then: mostly inside one of the tick's
// exchanges or pauses, sometimes between two ticks.
//   tvk-bench-close [--runs N (10)]
// Runs alternate between the two ways a close meets a tick in progress:
//   waits for the tick  the link host's calledOff hook unbound: the tick runs all its reads
//                       and pauses, then the close (the program's behaviour before ticks
//                       could be called off)
//   calls the tick off  the hook bound as the program binds it: the exchange in flight
//                       finishes, the rest of the tick does not run, then the close
#include "sim_process.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/engine.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Records when a watched window is shown.
class ShowRecorder : public QObject {
public:
    QElapsedTimer *clock = nullptr;
    qint64 shownAt = -1;
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show && shownAt < 0)
            shownAt = clock->elapsed();
        return false;
    }
};

// A left click as the window system delivers it: press and release on the button's middle.
void click(QWidget *button)
{
    const QPointF mid = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(mid);
    QMouseEvent press(QEvent::MouseButtonPress, mid, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, mid, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
}

// Runs the event loop until done() or the time is up; false on time-out.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

struct Side {
    const char *name;
    std::vector<double> ms;
    int failed = 0;
    void print() const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double v : s)
            sum += v;
        const double median = s.empty() ? 0 : s[s.size() / 2];
        std::printf("  %-20s median %7.1f ms   mean %7.1f ms   min %7.1f ms   max %7.1f ms   "
                    "(%zu runs, %d failed)\n",
                    name, median, s.empty() ? 0 : sum / double(s.size()), s.empty() ? 0 : s.front(),
                    s.empty() ? 0 : s.back(), s.size(), failed);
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
    int runs = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::clamp(std::atoi(argv[i + 1]), 1, 1000);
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
    Puerto = 100;
    Identidad = 1;
    TCP_Puerto = port;
    std::strcpy(IP, "127.0.0.1");
    if (Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP) != 0) {
        std::fprintf(stderr, "no connection to tvk-sim on port %u\n", port);
        return 1;
    }

    const int origin = NewPanel(0, "main window", 0, 0, 100, 100);
    DisplayPanel(origin);
    QElapsedTimer clock;
    clock.start();
    auto *shown = new ShowRecorder(PanelWidget(origin));
    shown->clock = &clock;
    PanelWidget(origin)->installEventFilter(shown);

    std::mt19937 random(21);
    // The snapshot takes about 2 s with the default pauses, a live tick about 3 s plus the
    // timer's 1 s: clicks fall anywhere from the snapshot's end over two live ticks.
    std::uniform_int_distribution<int> when(2000, 9000);
    Side waits{"waits for the tick"}, callsOff{"calls the tick off"};
    std::printf("Status screen over Modbus TCP (tvk-sim, default pauses): click on its close "
                "button to the main window shown, %d runs each, alternating\n", runs);
    for (int run = 0; run < 2 * runs; ++run) {
        const bool callOff = (run % 4 == 1 || run % 4 == 2); // W C C W W C C W ...
        Side &side = callOff ? callsOff : waits;
        LinkHost host;
        host.idle = ui::linkIdle;
        if (callOff)
            host.calledOff = ui::tickCalledOff;
        link_set_host(host);

        TVK_new_Estado(origin, "PRINCIPAL_ESTADO", EVENT_COMMIT, nullptr, 0, 0);
        const int screen = panelEstado;
        QWidget *exit = CtrlWidget(screen, "ESTADO_SALIR");
        if (!exit) {
            std::fprintf(stderr, "the status screen did not open\n");
            return 1;
        }
        shown->shownAt = -1;
        qint64 clickedAt = -1;
        // A plain timer: it fires inside the tick's waits as well as between ticks.
        QTimer::singleShot(when(random), exit, [&] {
            clickedAt = clock.elapsed();
            click(exit);
        });
        if (!runUntil([&] { return shown->shownAt >= 0 && panelEstado == 0; }, 30000)) {
            ++side.failed;
            if (panelEstado)
                TVK_new_Terminar_Estado(panelEstado, "ESTADO_SALIR", EVENT_COMMIT, nullptr, 0, 0);
            continue;
        }
        side.ms.push_back(double(shown->shownAt - clickedAt));
        // The discarded window goes once the event loop runs; the next run starts clean.
        runUntil([] { return false; }, 200);
    }
    waits.print();
    callsOff.print();
    std::vector<double> w = waits.ms, c = callsOff.ms;
    std::sort(w.begin(), w.end());
    std::sort(c.begin(), c.end());
    if (!w.empty() && !c.empty() && c[c.size() / 2] > 0)
        std::printf("  waits / calls off: %.1fx (medians)\n", w[w.size() / 2] / c[c.size() / 2]);

    Brix_Cerrar_Puerto(Puerto);
    device.terminate();
    device.waitForFinished(3000);
    return 0;
}
