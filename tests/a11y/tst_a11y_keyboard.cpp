// Every window from the keyboard, with the real widgets offscreen: Tab reaches every control
// and comes back round, Escape does what a screen's close does, Enter presses the focused
// button, buttons and menus carry mnemonics that do not clash in any language, and the
// program's own controls show the keyboard focus.
#include "tests/a11y/a11y_fixture.h"

#include "screens/config/in_out.h"
#include "ui/widgets.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

using namespace a11ytest;

namespace {

// Shared between countCommit and the Enter check, which zeroes it before each press and then
// expects exactly one commit.
int g_commits = 0;
// Registered as the "a11y_count_commit" callback; it counts only EVENT_COMMIT, so any other event
// delivered to the same callback leaves the count alone.
int countCommit(int, const char *, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ++g_commits;
    return 0;
}

// Where Tab stops in the window, in order, from its first control round to it again (or
// until it has stopped far more often than the window has controls: a trap).
QList<QWidget *> tabStops(QWidget *top, bool *roundTrip)
{
    QList<QWidget *> stops;
    *roundTrip = false;
    // If the window is not active within two seconds, the empty list and a false roundTrip come
    // back, so the caller reports both no round trip and every tabbable control as never reached.
    if (!activate(top))
        return stops;
    focusFirst(top);
    settle();
    // Mapping through controlOf makes a spin box's line edit or a tab widget's bar count as its
    // control, the same form tabbable lists.
    QWidget *first = controlOf(QApplication::focusWidget());
    if (!first)
        return stops;
    stops << first;
    // The bound is one Tab per child widget plus two: a window with 10 child widgets gets 12
    // presses, and if the focus circles among a few controls without reaching the first again, the
    // loop ends with roundTrip still false.
    const int most = top->findChildren<QWidget *>().size() + 2;
    for (int n = 0; n < most; ++n) {
        key(Qt::Key_Tab);
        QWidget *now = controlOf(QApplication::focusWidget());
        if (now == first) {
            *roundTrip = true;
            break;
        }
        // A null focus widget is skipped, and a control already recorded is not added twice, so
        // the list holds each distinct stop in the order first reached.
        if (now && !stops.contains(now))
            stops << now;
    }
    return stops;
}

// What Tab must reach: every shown, enabled control that takes the focus from the keyboard.
QList<QWidget *> tabbable(QWidget *top)
{
    QList<QWidget *> out;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        // Widgets of another window, hidden or disabled ones, those without Tab focus, and those
        // that hand their focus to a proxy are not expected stops.
        if (w->window() != top || !w->isVisibleTo(top) || !w->isEnabled()
            || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        // A spin box and its own line edit both map to the spin box, so the check keeps one entry
        // per control.
        QWidget *c = controlOf(w);
        if (!out.contains(c))
            out << c;
    }
    return out;
}

// Buttons whose letters share one Alt key: a window's command buttons and check boxes, and
// a main window's menus.
QStringList altTexts(QWidget *top)
{
    QStringList texts;
    // Menu titles are added to the window's buttons because Alt with a letter opens a menu or
    // presses a button from one shared set of letters.
    if (auto *main = qobject_cast<QMainWindow *>(top))
        for (QAction *a : main->menuBar()->actions())
            if (a->menu())
                texts << a->menu()->title();
    // Only push buttons and check boxes with text are checked here; radio buttons, tool buttons
    // and buttons without text are left out.
    for (QAbstractButton *b : top->findChildren<QAbstractButton *>())
        if (b->window() == top && (qobject_cast<QPushButton *>(b) || qobject_cast<QCheckBox *>(b))
            && !b->text().isEmpty())
            texts << b->text();
    return texts;
}

// Texts without a mnemonic, and mnemonics two texts share.
QStringList clashes(const QStringList &texts)
{
    QStringList out;
    QHash<QChar, QString> taken;
    for (const QString &t : texts) {
        // A null result is reported as a text without a mnemonic.
        const QChar m = ui::mnemonicOf(t);
        if (m.isNull())
            out << QStringLiteral("'%1' has no mnemonic").arg(t);
        else if (taken.contains(m))
            out << QStringLiteral("'%1' and '%2' share Alt+%3").arg(taken.value(m), t, m);
        else
            taken.insert(m, t);
    }
    return out;
}

QImage look(QWidget *w)
{
    // Pending events are processed first so the grab shows the focus change the last key made.
    settle();
    return w->grab().toImage();
}

} // namespace

TEST_F(ShippedLanguages, TabReachesEveryControlAndComesBackRound)
{
    ASSERT_TRUE(language_load(2, "", ""));
    QStringList offenders;
    for (const ShownPanel &p : everyPanel()) {
        const int h = show(p);
        QWidget *top = PanelWidget(h);
        bool roundTrip = false;
        const QList<QWidget *> stops = tabStops(top, &roundTrip);
        if (!roundTrip)
            offenders << p.where() + ": Tab does not come back to the first control";
        for (QWidget *w : tabbable(top))
            if (!stops.contains(w))
                offenders << p.where() + ": Tab never reaches " + w->objectName() + " ["
                                 + w->metaObject()->className() + "]";
        DiscardPanel(h);
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
}

TEST_F(ShippedLanguages, EscapeClosesScreensAndEnterPressesTheFocusedButton)
{
    ASSERT_TRUE(language_load(2, "", ""));
    ui::registerCallback("a11y_count_commit", countCommit);
    QStringList offenders;
    for (const ShownPanel &p : everyPanel()) {
        const int h = show(p);
        QWidget *top = PanelWidget(h);
        // Collected before the close control's callback is rewritten; a close control that carries
        // a callback is also a command, and it is checked again below with Enter.
        QList<QPushButton *> commands; // the buttons that commit a callback
        for (QPushButton *b : top->findChildren<QPushButton *>())
            if (b->isVisibleTo(top) && b->isEnabled() && !b->property("callback").isNull())
                commands << b;
        const QString close = top->property("closeControl").toString();
        // With no closeControl property the closer is null, the cast below yields null and the
        // Escape check is skipped for that panel.
        QWidget *closer = close.isEmpty() ? nullptr : top->findChild<QWidget *>(close);
        if (auto *b = qobject_cast<QAbstractButton *>(closer); b && b->isEnabled()) {
            if (!b->property("callback").isNull())
                b->setProperty("callback", "a11y_count_commit"); // the count, not the close
            int clicks = 0;
            // Clicks are counted by the signal, whatever the callback, and the connection is
            // dropped after the check so Enter presses on the same button below are not counted
            // here.
            const QMetaObject::Connection counting =
                QObject::connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            activate(top);
            // Focus is put on a control first so Escape is delivered there, as it would be when a
            // user has just opened the window.
            focusFirst(top);
            key(Qt::Key_Escape);
            // The main window's close control ends the program: Escape leaves it alone.
            const int wanted = p.resource == PANEL_PRINCIPAL ? 0 : 1;
            if (clicks != wanted)
                offenders << QStringLiteral("%1: Escape pressed its close control %2 times")
                                 .arg(p.where()).arg(clicks);
            QObject::disconnect(counting);
        }
        for (QPushButton *b : commands) {
            // Each command's callback is swapped for the counter so Enter runs no screen action;
            // zero commits means Enter did not press it, two means it was pressed twice.
            b->setProperty("callback", "a11y_count_commit");
            g_commits = 0;
            activate(top);
            b->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Return);
            if (g_commits != 1)
                offenders << QStringLiteral("%1: Enter on %2 committed it %3 times")
                                 .arg(p.where(), b->objectName()).arg(g_commits);
        }
        DiscardPanel(h);
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
}

TEST_F(ShippedLanguages, ButtonsAndMenusHaveMnemonicsOfTheirOwnInEveryLanguage)
{
    QStringList offenders;
    // Languages are numbered from 1 to the count read in SetUp, which asserted at least five.
    for (int language = 1; language <= languages; ++language) {
        ASSERT_TRUE(language_load(language, "", ""));
        for (const ShownPanel &p : everyPanel()) {
            const int h = show(p);
            QWidget *top = PanelWidget(h);
            for (const QString &why : clashes(altTexts(top)))
                offenders << QStringLiteral("%1, language %2: %3").arg(p.where()).arg(language).arg(why);
            // Each menu is checked on its own, since its items only need letters that differ
            // within that menu.
            for (QMenu *m : top->findChildren<QMenu *>()) {
                QStringList items;
                for (QAction *a : m->actions())
                    if (!a->isSeparator() && !a->text().isEmpty())
                        items << a->text();
                for (const QString &why : clashes(items))
                    offenders << QStringLiteral("%1, language %2, menu %3: %4")
                                     .arg(p.where()).arg(language).arg(m->objectName(), why);
            }
            DiscardPanel(h);
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " problems:\n"
                                     << offenders.join('\n').toStdString();
}

TEST_F(ShippedLanguages, MnemonicsOpenTheMenusAndLeaveTheTextsAsTheyWere)
{
    ASSERT_TRUE(language_load(2, "", ""));
    // Loaded and labelled directly rather than through show, so the main window's own labeller is
    // the one applied.
    const int h = principal_load();
    TVK_new_Poner_Etiquetas_PRINCIPAL(h, etiqueta);
    DisplayPanel(h);
    auto *main = qobject_cast<QMainWindow *>(PanelWidget(h));
    ASSERT_TRUE(activate(main));
    // The texts the program set read back unchanged.
    EXPECT_EQ(GetCtrlAttribute(h, "PRINCIPAL_SALIR", ATTR_LABEL_TEXT).toString(),
              QString::fromUtf8(Label(449)));
    EXPECT_EQ(GetMenuBarAttribute(GetPanelMenuBar(h), "MENU_FICHEROS", ATTR_ITEM_NAME).toString(),
              QString::fromUtf8(Label(289)));
    auto *files = main->findChild<QMenu *>("MENU_FICHEROS");
    ASSERT_NE(files, nullptr);
    const QChar letter = ui::mnemonicOf(files->title());
    ASSERT_FALSE(letter.isNull());
    // The mnemonic letter is upper-cased, parsed by QKeySequence into a key code, and pressed with
    // Alt held.
    key(Qt::Key(QKeySequence(QString(letter.toUpper()))[0].key()), Qt::AltModifier);
    EXPECT_TRUE(files->isVisible()) << "Alt+" << QString(letter).toStdString();
    // Two Escapes: one closes the open menu, the second leaves the menu bar, so F10 below starts
    // from the window itself.
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_FALSE(files->isVisible());
    // F10 opens the first menu.
    activate(main);
    key(Qt::Key_F10);
    QMenu *first = main->menuBar()->actions().first()->menu();
    EXPECT_TRUE(first->isVisible());
    key(Qt::Key_Escape);
}

TEST_F(ShippedLanguages, SwitchesAndGraphsShowTheKeyboardFocus)
{
    ASSERT_TRUE(language_load(2, "", ""));
    // value(0) gives a null labeller when the panel has none, and show then displays it
    // unlabelled.
    const int h = show({PANEL_OUT_ANAL, ui::panelLabellers(PANEL_OUT_ANAL).value(0)});
    QWidget *top = PanelWidget(h);
    ASSERT_TRUE(activate(top));
    for (const char *id : {"OUT_ANAL_MANUAL", "OUT_ANAL_GRAFICO"}) {
        QWidget *w = CtrlWidget(h, id);
        ASSERT_NE(w, nullptr);
        focusFirst(top);
        // One Tab first so the focus arrives by the keyboard; then up to 60 more Tabs look for the
        // control, and the assertion fails if it is not reached.
        key(Qt::Key_Tab); // the focus moves by the keyboard from here on
        for (int n = 0; n < 60 && QApplication::focusWidget() != w; ++n)
            key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w) << id;
        // The control is grabbed with the focus and again after Tab moves it away; identical
        // images mean the focus leaves no visible mark.
        const QImage focused = look(w);
        key(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), w) << id;
        EXPECT_NE(look(w), focused) << id << " looks the same with and without the focus";
    }
}
