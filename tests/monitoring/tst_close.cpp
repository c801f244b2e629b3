// Closing a monitoring screen while its timer tick talks to the device: the exchange in
// flight finishes, none of the tick's further reads or pauses run, and the close runs once
// the tick has returned. The ticks run through the panel runtime as their timers fire them;
// the close comes as the operator's click or window close, delivered while the link waits
// (as the window system's input is), at a chosen request of the tick.
#include "tests/monitoring/monfixture.h"

#include "link/report.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"
#include "ui/widgets.h"

#include <QCoreApplication>
#include <QTest>
#include <functional>

using namespace montest;

namespace {

enum class Screen { Snapshot, Live, Energy, Network };
enum class Close {
    Button,      // a click on the screen's close button
    Window,      // the screen's window asked to close (its title bar)
    MainWindow,  // the main window asked to close
    OtherButton, // a click elsewhere on the screen: no close
};

struct CloseCase {
    const char *name;
    Screen screen;
    Close close;
    int during;          // the close comes while the tick waits for this request's reply
    bool inDigitalPause; // ... or in the pause after it (the digital-input read's)
    int served;          // requests the device serves in the tick
};

// The case under way, seen from the link's idle hook.
const CloseCase *g_case = nullptr;
sim::Simulator *g_sim = nullptr;
std::function<void()> g_closeAction;
bool g_closeAsked = false;

// The link's idle hook: the runtime's, and once the device has taken the chosen request, the
// close, handed to the event processing of the wait as input from outside would be.
void idleAndClose()
{
    if (g_case && !g_closeAsked && g_sim->requestCount() == g_case->during) {
        g_closeAsked = true;
        QMetaObject::invokeMethod(qApp, g_closeAction, Qt::QueuedConnection);
    }
    ui::linkIdle();
}

class Closing : public MonFixture, public ::testing::WithParamInterface<CloseCase> {
protected:
    void SetUp() override
    {
        MonFixture::SetUp();
        if (HasFatalFailure())
            return;
        LinkHost host = link_host();
        host.idle = idleAndClose;
        host.calledOff = ui::tickCalledOff;
        link_set_host(host);
        ui::setMainPanel(origin);
        g_sim = sim.get();
        g_closeAsked = false;
    }
    void TearDown() override
    {
        g_case = nullptr;
        g_sim = nullptr;
        g_closeAction = nullptr;
        MonFixture::TearDown();
    }

    // Stops the screen's timers, so that only the test fires them.
    static void stopTimers(int p)
    {
        for (TvkTimer *t : PanelWidget(p)->findChildren<TvkTimer *>())
            t->setActive(false);
    }
    static void fire(int p, const char *timer)
    {
        auto *t = qobject_cast<TvkTimer *>(CtrlWidget(p, timer));
        ASSERT_NE(t, nullptr) << timer;
        emit t->tick(); // as its interval elapsing does: through the runtime
    }
};

TEST_P(Closing, TheTickEndsAfterTheExchangeInFlightThenTheScreenCloses)
{
    const CloseCase &c = GetParam();
    if (c.inDigitalPause)
        store::writeString("Link", "DigitalInputPause", "0.5");

    // Open the screen; the live poll follows a completed snapshot.
    int p = 0;
    const char *timer = nullptr, *closeId = nullptr;
    int *global = nullptr;
    switch (c.screen) {
    case Screen::Snapshot:
    case Screen::Live:
        commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
        p = panelEstado;
        global = &panelEstado;
        closeId = "ESTADO_SALIR";
        timer = c.screen == Screen::Snapshot ? "ESTADO_TIMER" : "ESTADO_TIMER_2";
        stopTimers(p);
        if (c.screen == Screen::Live) {
            tick(TVK_new_Timeloop_Estado, p, "ESTADO_TIMER");
            stopTimers(p);
        }
        break;
    case Screen::Energy:
        commit(TVK_new_Energia, origin, "PRINCIPAL_ENERGIA");
        p = panelEnergia;
        global = &panelEnergia;
        closeId = "ENERGIA_SALIR";
        timer = "ENERGIA_TIMER";
        stopTimers(p);
        break;
    case Screen::Network:
        commit(TVK_parametros_red, origin, "PRINCIPAL_PARAMETROS");
        p = panelParametros;
        global = &panelParametros;
        closeId = "PARAMETROS_SALIR";
        timer = "PARAMETROS_TIMER";
        stopTimers(p);
        break;
    }
    ASSERT_GT(p, 0);
    QWidget *closeButton = CtrlWidget(p, closeId);
    ASSERT_NE(closeButton, nullptr);
    QWidget *other = CtrlWidget(p, c.screen == Screen::Energy     ? "ENERGIA_VALOR_0"
                                   : c.screen == Screen::Network ? "PARAMETROS_VALOR_0"
                                                                  : "ESTADO_SALIDAS");
    ASSERT_NE(other, nullptr);
    QWidget *screenWindow = PanelWidget(p), *mainWindow = PanelWidget(origin);
    switch (c.close) {
    case Close::Button:
        g_closeAction = [closeButton] { QTest::mouseClick(closeButton, Qt::LeftButton); };
        break;
    case Close::Window:
        g_closeAction = [screenWindow] { screenWindow->close(); };
        break;
    case Close::MainWindow:
        g_closeAction = [mainWindow] { mainWindow->close(); };
        break;
    case Close::OtherButton:
        g_closeAction = [other] { QTest::mouseClick(other, Qt::LeftButton); };
        break;
    }
    sim->clearRequests();
    const int before = sim->requestCount();
    ASSERT_EQ(before, 0);
    if (!c.inDigitalPause)
        faultAfter(c.during - 1, sim::Fault::Delay, 200); // its reply comes late
    g_case = &c;

    fire(p, timer);

    // The tick has returned: the close has not run inside it.
    EXPECT_TRUE(g_closeAsked) << "the close never came during the tick";
    EXPECT_EQ(sim->requestCount() - before, c.served);
    EXPECT_TRUE(PanelExists(p));
    EXPECT_FALSE(ui::tickCalledOff());

    const bool closes = c.close == Close::Button || c.close == Close::Window;
    if (closes) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return *global == 0; }));
        EXPECT_FALSE(PanelExists(p));
        EXPECT_TRUE(mainWindow->isVisible());
    } else {
        // The screen stays: after a close elsewhere its poll goes on from its timer.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            auto *t = qobject_cast<TvkTimer *>(CtrlWidget(p, timer));
            return t && t->isActive();
        }));
        EXPECT_EQ(*global, p);
        stopTimers(p);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(sim->requestCount() - before, c.served) << "a request after the close";
    EXPECT_TRUE(popups->seen.empty());
    EXPECT_TRUE(reportedErrors.empty());
}

// Live tick's requests: 143, 153, 100, (digital pause) 815, 106, 124, 163, 900.
INSTANTIATE_TEST_SUITE_P(
    Ticks, Closing,
    ::testing::Values(
        CloseCase{"SnapshotButtonAtSecondRead", Screen::Snapshot, Close::Button, 2, false, 2},
        CloseCase{"LiveButtonAtFirstRead", Screen::Live, Close::Button, 1, false, 1},
        CloseCase{"LiveWindowAtFifthRead", Screen::Live, Close::Window, 5, false, 5},
        CloseCase{"LiveButtonInDigitalPause", Screen::Live, Close::Button, 3, true, 3},
        CloseCase{"LiveButtonAtLastRead", Screen::Live, Close::Button, 8, false, 8},
        CloseCase{"LiveMainWindowAtSecondRead", Screen::Live, Close::MainWindow, 2, false, 2},
        CloseCase{"LiveOtherControlAtSecondRead", Screen::Live, Close::OtherButton, 2, false, 8},
        CloseCase{"EnergyButton", Screen::Energy, Close::Button, 1, false, 1},
        CloseCase{"NetworkWindow", Screen::Network, Close::Window, 1, false, 1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
