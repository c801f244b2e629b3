// While an exchange (or a pause) waits, the program's windows still repaint, but nothing else
// of the program runs: timer ticks, posted calls and user input wait for the exchange to
// return and then run in the order they came.
#include "link/link.h"
#include "link/report.h"
#include "link/timing.h"
#include "tests/link/linkfixture.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

using namespace linktest;

namespace {

bool g_waiting = false; // set around the wait under test

class PaintProbe : public QWidget {
public:
    int paintsDuringWait = 0;
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        if (g_waiting)
            ++paintsDuringWait;
    }
};

struct WaitCase {
    const char *name;
    Path path;          // link path opened to the silent device (unused by the pauses)
    bool exchange;      // false: a pause of 0.3 s instead of an exchange
    bool runtimeDelay;  // the pause is the runtime's Delay (else the link's pause)
};

class Waiting : public LinkFixture, public ::testing::WithParamInterface<WaitCase> {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        LinkHost h = link_host();
        h.idle = ui::linkIdle;
        link_set_host(h);
    }
};

TEST_P(Waiting, RepaintsButKeepsTicksInputAndPostedCallsUntilItReturns)
{
    const WaitCase c = GetParam();
    if (c.exchange) {
        open(c.path);
        sim->setFault(sim::Fault::Silence, 0, true);
    }

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *probe = new PaintProbe;
    probe->setMinimumSize(100, 60);
    auto *button = new QPushButton("Exit");
    auto *edit = new QLineEdit;
    auto *timer = new TvkTimer;
    layout->addWidget(probe);
    layout->addWidget(button);
    layout->addWidget(edit);
    layout->addWidget(timer);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();

    QStringList log;
    int ticks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { log << "click"; });
    QObject::connect(timer, &TvkTimer::tick, [&] { ++ticks; });
    timer->setInterval(0.02);
    timer->setActive(true);

    // Input and calls that reach the program while it waits (posted before the wait starts,
    // delivered by the event processing inside it).
    const QPoint mid = button->rect().center();
    const QPointF global = button->mapToGlobal(QPointF(mid));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(mid), global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(mid), global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    ui::post([&] { log << "posted"; });
    for (const char *k : {"a", "b", "c"})
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A + (k[0] - 'a'),
                                                        Qt::NoModifier, QString::fromLatin1(k)));
    probe->update();

    g_waiting = true;
    if (c.exchange)
        EXPECT_LT(rawRead(0, 4), 0);
    else if (c.runtimeDelay)
        Delay(0.3);
    else
        linktiming::delay(0.3);
    g_waiting = false;

    EXPECT_GT(probe->paintsDuringWait, 0) << "the window was not repainted during the wait";
    EXPECT_TRUE(log.isEmpty()) << log.join(",").toStdString();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(edit->text(), "");

    // Afterwards everything runs, in the order it came; the kept tick is not lost.
    EXPECT_TRUE(testsupport::waitUntil([&] { return log.size() == 2 && ticks > 0; }));
    EXPECT_EQ(log, QStringList({"click", "posted"}));
    EXPECT_EQ(edit->text(), "abc");
    timer->setActive(false);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Waiting,
    ::testing::Values(WaitCase{"Serial", Path::Serial, true, false},
                      WaitCase{"ModbusTcp", Path::Mbap, true, false},
                      WaitCase{"RtuOverTcp", Path::RtuTcp, true, false},
                      WaitCase{"LinkPause", Path::Mbap, false, false},
                      WaitCase{"RuntimeDelay", Path::Mbap, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A tick kept during a wait is dropped when its timer was switched off meanwhile (the
// screen's close button acted on first), and a tick that comes while the program is free
// runs at once.
TEST_F(Waiting, KeptTickOfAStoppedTimerDoesNotRun)
{
    TvkTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &TvkTimer::tick, [&] { ++ticks; });
    timer.setInterval(0.01);
    timer.setActive(true);
    linktiming::delay(0.1);
    timer.setActive(false);
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);

    timer.setActive(true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return ticks > 0; }));
    timer.setActive(false);
}

} // namespace
