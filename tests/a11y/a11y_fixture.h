#pragma once
// What the accessibility tests share: every registered panel, loaded and labelled as the
// program labels it and shown, in a language of the shipped language file; the accessibility
// tree walked as a screen reader walks it; keys typed into the focused control.
#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"

#include <QAccessible>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace a11ytest {

// One panel as the program shows it: its labelling (a panel labelled two ways is shown both
// ways) and a name for failure messages.
struct ShownPanel {
    int resource = 0;
    ui::PanelLabeller labeller = nullptr;
    QString where() const
    {
        return QStringLiteral("%1 (%2)").arg(ui::panelName(resource)).arg(resource);
    }
};

// Every registered panel with each of its labellings; a panel that only fills a tab page
// of another is seen there.
inline QList<ShownPanel> everyPanel()
{
    QSet<int> pages;
    for (int resource : ui::registeredPanels()) {
        const int h = LoadPanel(0, kPanelFile, resource);
        for (QWidget *w : PanelWidget(h)->findChildren<QWidget *>())
            if (const int page = w->property("pagePanel").toInt())
                pages.insert(page);
        DiscardPanel(h);
    }
    QList<ShownPanel> out;
    for (int resource : ui::registeredPanels()) {
        if (pages.contains(resource))
            continue;
        QList<ui::PanelLabeller> labellers = ui::panelLabellers(resource);
        if (labellers.isEmpty())
            labellers.append(nullptr);
        for (ui::PanelLabeller l : labellers)
            out.append({resource, l});
    }
    return out;
}

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Loads, labels and shows the panel; returns its handle.
inline int show(const ShownPanel &p)
{
    const int h = LoadPanel(0, kPanelFile, p.resource);
    if (h > 0 && p.labeller)
        p.labeller(h, etiqueta);
    DisplayPanel(h);
    settle();
    return h;
}

// The window active, with the keyboard focus in it.
inline bool activate(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w, 2000);
}

// The control a focused widget belongs to (a spin box's or ring's own line edit, a tab
// widget's bar).
inline QWidget *controlOf(QWidget *w)
{
    if (!w)
        return nullptr;
    if (QWidget *p = w->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p))
            return p;
        if (qobject_cast<QTabBar *>(w) && qobject_cast<QTabWidget *>(p))
            return p;
    }
    return w;
}

// The keyboard focus on the window's first control in Tab order.
inline void focusFirst(QWidget *top)
{
    for (QWidget *w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
        if (w->window() == top && w->isVisibleTo(top) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    settle();
}

// A key pressed where the keyboard focus is, as the window system delivers it.
inline void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (target)
        QTest::keyClick(target, k, m);
    settle();
}

// Each interface under (and including) root, as a screen reader walks the tree; the items
// of lists, tables and rings are left out (their control is what is named).
inline void walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &fn)
{
    if (!root)
        return;
    fn(root);
    switch (root->role()) {
    case QAccessible::ComboBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
        return;
    default:
        break;
    }
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), fn);
}

// The roles of what a user reads or operates: these need a name.
inline bool isControlRole(QAccessible::Role r)
{
    switch (r) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::Indicator:
    case QAccessible::ProgressBar:
    case QAccessible::Chart:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// The fixture: a fresh store, the program's panels and callbacks, the shipped language file
// beside the program, and the number of its languages.
class ShippedLanguages : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::freshStore();
        ui::resetForTests();
        tvk_register_all();
        dir = std::make_unique<testsupport::ProgramDir>(testsupport::shippedLanguageFile());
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
    std::unique_ptr<testsupport::ProgramDir> dir;
    testsupport::PopupRecorder popups;
    int languages = 0;
};

} // namespace a11ytest
