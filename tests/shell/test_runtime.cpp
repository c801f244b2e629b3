// The panel runtime: timers, values shown truthfully, nested loops, popups through the seam.
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr int kTestPanel = 900;
int g_ticks = 0;

int onTick(int, CtrlId, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK)
        ++g_ticks;
    return 0;
}

QWidget *makeTestPanel()
{
    auto *w = new QWidget;
    w->setObjectName("PANEL_TEST");
    auto *lay = new QVBoxLayout(w);
    auto *t = new TvkTimer(w);
    t->setObjectName("TEST_TIMER");
    t->setInterval(0.01);
    t->setProperty("callback", "onTick");
    auto *ring = new QComboBox(w);
    ring->setObjectName("TEST_RING");
    ring->addItem("zero", 0);
    ring->addItem("one", 1);
    auto *spin = new QSpinBox(w);
    spin->setObjectName("TEST_NUM");
    spin->setRange(0, 10);
    lay->addWidget(ring);
    lay->addWidget(spin);
    return w;
}

class Runtime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::resetForTests();
        ui::registerPanel(kTestPanel, "PANEL_TEST", makeTestPanel);
        ui::registerCallback("onTick", onTick);
        g_ticks = 0;
    }
    void TearDown() override { ui::resetForTests(); }
};

} // namespace

TEST_F(Runtime, TimersTickOnlyWhileEnabledAndWhileTheirPanelExists)
{
    const int p = LoadPanel(0, "TVK_new.uir", kTestPanel);
    ASSERT_GT(p, 0);
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(g_ticks, 0); // loaded disabled
    SetCtrlAttribute(p, "TEST_TIMER", ATTR_ENABLED, 1);
    ASSERT_TRUE(waitUntil([] { return g_ticks >= 2; }));
    SetCtrlAttribute(p, "TEST_TIMER", ATTR_ENABLED, 0);
    const int stopped = g_ticks;
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(g_ticks, stopped);

    SetCtrlAttribute(p, "TEST_TIMER", ATTR_ENABLED, 1);
    DiscardPanel(p);
    const int discarded = g_ticks;
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(g_ticks, discarded);
    EXPECT_FALSE(PanelExists(p));
    EXPECT_EQ(SetCtrlVal(p, "TEST_RING", 1), -1);
}

TEST_F(Runtime, ValuesAreShownAsTheyAreNeverClampedOrMisplaced)
{
    const int p = LoadPanel(0, "TVK_new.uir", kTestPanel);
    SetCtrlVal(p, "TEST_NUM", 250.9); // beyond the layout's range: shown, truncated
    EXPECT_EQ(GetCtrlVal(p, "TEST_NUM").toInt(), 250);
    SetCtrlVal(p, "TEST_NUM", -3.7);
    EXPECT_EQ(GetCtrlVal(p, "TEST_NUM").toInt(), -3);

    auto *ring = qobject_cast<QComboBox *>(CtrlWidget(p, "TEST_RING"));
    SetCtrlVal(p, "TEST_RING", 7); // a value the ring does not list
    EXPECT_EQ(ring->currentText(), "7");
    EXPECT_EQ(GetCtrlVal(p, "TEST_RING").toInt(), 7);
    SetCtrlVal(p, "TEST_RING", 1);
    EXPECT_EQ(ring->currentText(), "one");
    EXPECT_EQ(ring->count(), 2); // the stand-in item is gone again

    EXPECT_EQ(SetCtrlVal(p, "NO_SUCH_CONTROL", 1), -1);
    EXPECT_TRUE(ui::missingControls().contains(QString::number(kTestPanel) + ":NO_SUCH_CONTROL"));
}

TEST_F(Runtime, NestedLoopsEndInnermostFirst)
{
    int inner = 0, outer = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QuitUserInterface(5); });
        inner = RunUserInterface();
        QuitUserInterface(9);
    });
    outer = RunUserInterface();
    EXPECT_EQ(inner, 5);
    EXPECT_EQ(outer, 9);
}

TEST_F(Runtime, PopupsGoThroughTheSeam)
{
    PopupRecorder rec;
    rec.answer = [](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        if (r.kind == ui::PopupKind::Prompt) {
            a.result = 0;
            a.text = "123456";
        }
        if (r.kind == ui::PopupKind::FileSelect)
            a.text = "/tmp/tvk-new-file.bin";
        return a;
    };
    MessagePopup("T", "message");
    EXPECT_EQ(ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?"), 0);
    QString answer;
    EXPECT_EQ(PromptPopup("P", "password", &answer, 4, true), 0);
    EXPECT_EQ(answer, "1234"); // cut to the prompt's length
    QString path;
    EXPECT_EQ(FileSelectPopupEx("", "*.bin", "*.*", "Select file name", true, &path), 2);
    ASSERT_EQ(rec.seen.size(), 4);
    EXPECT_TRUE(rec.seen[2].masked);
    EXPECT_TRUE(rec.seen[3].save);
    EXPECT_EQ(rec.seen[3].fileSpec, "*.bin");
}
