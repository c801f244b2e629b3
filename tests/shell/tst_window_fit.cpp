// Every window fits a 1366×768 laptop screen, in every language of the shipped language
// file: each registered panel is loaded, labelled as the program labels it and shown, and
// its frame must lie inside the screen's available area with room left for a window
// manager's title bar. The relay screen is shown in every combination of its two relays'
// modes, and its columns must not move or change width between them.
//
// The test runs on the offscreen platform with one 1366×768 screen (CMakeLists.txt).
#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "app/traffic_monitor.h"
#include "screens/monitoring/monitoring.h"
#include "screens/relays/reles.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// What a window manager adds above a window (title bar) and around it.
constexpr int kTitleBar = ui::kTitleBarHeight;
constexpr int kBorder = ui::kFrameBorder;

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Why a shown window does not fit the screen, or empty when it does.
QString misfit(QWidget *w)
{
    const QRect a = available();
    const QRect f = w->frameGeometry();
    QStringList why;
    if (!a.contains(f))
        why << QString("frame %1,%2 %3×%4 reaches past the screen %5×%6")
                   .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
                   .arg(a.width()).arg(a.height());
    if (w->height() + kTitleBar + kBorder > a.height()
        || w->width() + 2 * kBorder > a.width())
        why << QString("%1×%2 leaves no room for a title bar")
                   .arg(w->width()).arg(w->height());
    return why.join("; ");
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class WindowFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(available().size(), QSize(1366, 768)) << "runs on a 1366×768 screen";
        freshStore();
        ui::resetForTests();
        tvk_register_all();
        ini = shippedLanguageFile();
        ASSERT_FALSE(ini.isEmpty());
        dir = std::make_unique<ProgramDir>(ini);
        ASSERT_EQ(Brix_NumeroDeIdiomas(&languages), 0);
        ASSERT_GE(languages, 5);
    }
    void TearDown() override
    {
        language_free_table(etiqueta, etiqueta_slots);
        etiqueta = nullptr;
        etiqueta_slots = 0;
        ui::resetForTests();
    }
    int loadRelayScreen()
    {
        const int p = LoadPanel(0, kPanelFile, PANEL_CONF_RELES);
        TVK_new_Poner_Etiquetas_Conf_Rele(p, etiqueta);
        return p;
    }
    static void setModes(int p, int m1, int m2)
    {
        SetCtrlVal(p, "CONF_RELES_R1_MODO", m1);
        TVK_new_Modo_R1(p, "CONF_RELES_R1_MODO", EVENT_COMMIT, nullptr, 0, 0);
        SetCtrlVal(p, "CONF_RELES_R2_MODO", m2);
        TVK_new_Modo_R2(p, "CONF_RELES_R2_MODO", EVENT_COMMIT, nullptr, 0, 0);
        settle();
    }
    QString ini;
    std::unique_ptr<ProgramDir> dir;
    PopupRecorder popups;
    int languages = 0;
};

TEST_F(WindowFit, EveryPanelInEveryLanguage)
{
    QStringList offenders;
    for (int language = 1; language <= languages; ++language) {
        ASSERT_TRUE(language_load(language, "", ""));
        for (int resource : ui::registeredPanels()) {
            QList<ui::PanelLabeller> labellers = ui::panelLabellers(resource);
            if (labellers.isEmpty())
                labellers.append(nullptr);
            for (ui::PanelLabeller label : labellers) {
                const int p = LoadPanel(0, kPanelFile, resource);
                ASSERT_GT(p, 0) << resource;
                if (label)
                    label(p, etiqueta);
                DisplayPanel(p);
                settle();
                const QString why = misfit(PanelWidget(p));
                if (!why.isEmpty())
                    offenders << QString("%1 (%2), language %3: %4")
                                     .arg(ui::panelName(resource)).arg(resource)
                                     .arg(language).arg(why);
                DiscardPanel(p);
            }
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " windows do not fit:\n"
                                     << offenders.join('\n').toStdString();
}

// Both relays in every mode, the multi-function layout the largest: the window fits, keeps
// its size, and each relay's column keeps its place and width whatever the other shows.
TEST_F(WindowFit, RelayScreenInEveryModeCombination)
{
    QStringList offenders;
    for (int language = 1; language <= languages; ++language) {
        ASSERT_TRUE(language_load(language, "", ""));
        const int p = loadRelayScreen();
        ASSERT_GT(p, 0);
        QWidget *w = PanelWidget(p);
        auto *c1 = w->findChild<QGroupBox *>("CONF_RELES_GRUPO_R1");
        auto *c2 = w->findChild<QGroupBox *>("CONF_RELES_GRUPO_R2");
        ASSERT_TRUE(c1 && c2);
        setModes(p, 0, 0);
        DisplayPanel(p);
        settle();
        const QSize size = w->size();
        const QRect col1 = c1->geometry(), col2 = c2->geometry();
        EXPECT_EQ(col1.width(), col2.width()) << "language " << language;
        // Both columns whole in the window's width: the columns scroll up and down only.
        auto *scroll = w->findChild<QScrollArea *>("relayColumnsScroll");
        ASSERT_TRUE(scroll);
        for (QGroupBox *c : {c1, c2}) {
            const QRect inView(c->mapTo(scroll->viewport(), QPoint()), c->size());
            EXPECT_TRUE(inView.left() >= 0 && inView.right() < scroll->viewport()->width())
                << "language " << language << ": " << c->objectName().toStdString() << " at "
                << inView.x() << " to " << inView.right() << " in a view "
                << scroll->viewport()->width() << " wide";
        }
        for (int m1 = 0; m1 < 5; ++m1)
            for (int m2 = 0; m2 < 5; ++m2) {
                setModes(p, m1, m2);
                const QString at = QString("language %1, modes %2/%3: ").arg(language).arg(m1).arg(m2);
                const QString why = misfit(w);
                if (!why.isEmpty())
                    offenders << at + why;
                if (w->size() != size)
                    offenders << at + QString("window %1×%2, was %3×%4")
                                          .arg(w->width()).arg(w->height())
                                          .arg(size.width()).arg(size.height());
                if (c1->geometry().x() != col1.x() || c1->width() != col1.width()
                    || c2->geometry().x() != col2.x() || c2->width() != col2.width())
                    offenders << at + QString("columns at %1 (%2 wide) and %3 (%4 wide), were at "
                                              "%5 (%6) and %7 (%8)")
                                          .arg(c1->x()).arg(c1->width())
                                          .arg(c2->x()).arg(c2->width())
                                          .arg(col1.x()).arg(col1.width())
                                          .arg(col2.x()).arg(col2.width());
            }
        DiscardPanel(p);
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
}

// The main window comes back where the user left it after a screen (with a position of its
// own, which window managers respect, rather than one they choose anew), a screen opens over
// it, and the place and size are kept in the settings store for the next run.
TEST_F(WindowFit, MainWindowReturnsWhereItWasLeftInThisRunAndTheNext)
{
    ASSERT_TRUE(language_load(2, "", ""));
    const int main = principal_load();
    ASSERT_GT(main, 0);
    TVK_new_Poner_Etiquetas_PRINCIPAL(main, etiqueta);
    QWidget *w = PanelWidget(main);
    DisplayPanel(main);
    settle();
    w->move(60, 300); // where the user dragged it
    w->resize(w->width() + 40, w->height() + 20);
    const QRect left(w->pos(), w->size());

    // A screen opens over it, the main window hidden, and closes.
    HidePanel(main);
    const int screen = LoadPanel(0, kPanelFile, PANEL_ENERGIA);
    DisplayPanel(screen);
    settle();
    QWidget *s = PanelWidget(screen);
    EXPECT_TRUE(available().contains(s->frameGeometry())) << s->frameGeometry().x() << ","
                                                          << s->frameGeometry().y();
    EXPECT_LT((s->frameGeometry().center() - w->frameGeometry().center()).manhattanLength(), kTitleBar)
        << "opens over the main window"; // to within a title bar: frames differ
    DiscardPanel(screen);
    DisplayPanel(main);
    settle();
    EXPECT_EQ(QRect(w->pos(), w->size()), left);
    EXPECT_TRUE(w->testAttribute(Qt::WA_Moved)) << "shown with a position of its own";

    // The next run: the place the window was left at (saved when it was last hidden, or on
    // quitting).
    EXPECT_TRUE(ui::savePlace(main));
    ui::resetForTests();
    store::reload();
    const int next = principal_load();
    DisplayPanel(next);
    settle();
    EXPECT_EQ(QRect(PanelWidget(next)->pos(), PanelWidget(next)->size()), left);
}

// A screen other than the main window comes back where it was left: loaded again after it
// was closed, and in the next run; each screen keeps its own place, and a place that would
// leave part of the window off the screen is brought whole onto it.
TEST_F(WindowFit, ScreensReopenWhereTheyWereLeftWholeOnTheScreen)
{
    ASSERT_TRUE(language_load(3, "", ""));
    struct Screen {
        int resource;
        QPoint left; // where the user dragged it (as far as it is whole on the screen there)
    } screens[] = {{PANEL_ENERGIA, {70, 90}}, {PANEL_PARAMETROS, {30, 20}}};
    const auto showScreen = [](int resource) {
        const int p = LoadPanel(0, kPanelFile, resource);
        for (ui::PanelLabeller label : ui::panelLabellers(resource))
            label(p, etiqueta);
        DisplayPanel(p);
        settle();
        return p;
    };
    for (Screen &s : screens) {
        const int p = showScreen(s.resource);
        PanelWidget(p)->move(s.left);
        settle();
        s.left = PanelWidget(p)->pos();
        DiscardPanel(p);
        settle();
    }
    EXPECT_NE(screens[0].left, screens[1].left);
    // Loaded again in this run, then in the next one.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            ui::resetForTests();
            store::reload();
        }
        for (const auto &s : screens) {
            const int p = showScreen(s.resource);
            EXPECT_EQ(PanelWidget(p)->pos(), s.left) << ui::panelName(s.resource).toStdString();
            DiscardPanel(p);
            settle();
        }
    }

    // Left partly beyond the screen's corner (its title bar still on it): back whole on it.
    ASSERT_TRUE(store::writeString("Windows", ui::panelName(PANEL_ENERGIA), "1200,650,500,400"));
    const int p = showScreen(PANEL_ENERGIA);
    QWidget *w = PanelWidget(p);
    EXPECT_TRUE(available().contains(w->frameGeometry()))
        << w->frameGeometry().x() << "," << w->frameGeometry().y();
    EXPECT_LT(w->frameGeometry().right(), available().right() + 1);
    EXPECT_GT(w->pos().x(), 400) << "as near to where it was left as the screen allows";
    DiscardPanel(p);
}

// What the store holds is the user's file: a place off every screen, or anything that is not
// a place, is not taken; a size larger than the screen is cut to it.
TEST_F(WindowFit, RememberedPlaceIsTakenOnlyWhenItLiesOnAScreen)
{
    struct Case {
        const char *stored;
        bool taken;
    } const cases[] = {
        {"100,50,800,450", true},       {"3000,2000,800,450", false}, {"-2000,100,800,450", false},
        {"100,-400,800,450", false},    {"100,50,0,450", false},      {"100,50,-5,450", false},
        {"abc", false},                 {"1,2,3", false},             {"1,2,3,4,5", false},
        {"100,50,800,450x", false},     {"99999999999,0,800,450", false},
        {"0,0,99999,99999", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ui::resetForTests();
        ASSERT_TRUE(store::writeString("Windows", "Main", c.stored));
        const int main = principal_load();
        QWidget *w = PanelWidget(main);
        DisplayPanel(main);
        settle();
        EXPECT_TRUE(available().contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
            << w->frameGeometry().width() << "×" << w->frameGeometry().height();
        const QStringList v = QString(c.stored).split(',');
        if (c.taken)
            EXPECT_EQ(w->pos(), QPoint(v[0].toInt(), v[1].toInt()));
        else
            EXPECT_LT((w->frameGeometry().center() - available().center()).manhattanLength(), kTitleBar)
                << "in the middle of the screen";
        DiscardPanel(main);
    }
}

// A window opened from a window in the screen's corner, or one that grows there, stays whole
// on the screen.
TEST_F(WindowFit, WindowsOpenedOrGrownAtTheEdgeStayOnTheScreen)
{
    ASSERT_TRUE(language_load(3, "", ""));
    const int main = principal_load();
    TVK_new_Poner_Etiquetas_PRINCIPAL(main, etiqueta);
    DisplayPanel(main);
    settle();
    PanelWidget(main)->move(900, 520);
    traffic_window_open(0, "", nullptr, main);
    settle();
    ASSERT_GT(trafficPanel, 0);
    QWidget *t = PanelWidget(trafficPanel);
    EXPECT_TRUE(available().contains(t->frameGeometry()));
    t->move(available().right() - t->width() - 10, 100);
    t->resize(t->width() + 200, t->height() + 40); // grows past the right edge
    settle();
    EXPECT_TRUE(available().contains(t->frameGeometry()));
    traffic_reset_for_tests();
}

} // namespace
