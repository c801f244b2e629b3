// What a screen reader and the keyboard get from every panel: the role of its window, a
// name for each control from the caption that labels it on screen, the state of the
// controls the program paints itself (switches, lamps, gauges, contact pictures, graphs) as
// text, and the mnemonics of its buttons and menus. Set by the runtime for every panel when
// its window is shown and again after its captions change, never by a screen.
#include "ui/runtime.h"

#include "ui/runtime_internal.h"
#include "ui/widgets.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QAccessibleTextInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>

using namespace ui::detail;

namespace {

ui::AccessibleTexts g_texts;

// ---- Captions as names ----------------------------------------------------------------

// A caption as a name: without its mnemonic mark, on one line, without a trailing colon.
QString plainCaption(QString t)
{
    t = ui::withoutMnemonic(t);
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t = t.simplified();
    while (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

// Labels that only show a value (a measurement, a unit beside a field) are not captions.
bool isCaption(const QLabel *l)
{
    if (!l) // a hidden caption still names its control, hidden with it
        return false;
    const QString role = l->property("role").toString();
    if (role == QLatin1String("display") || role == QLatin1String("unit"))
        return false;
    return !plainCaption(l->text()).isEmpty() && l->pixmap().isNull();
}

QLabel *labelAt(QLayoutItem *item)
{
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

// The layout (perhaps nested in its parent's) that holds the control itself.
QLayout *holderOf(QWidget *w)
{
    QWidget *parent = w->parentWidget();
    if (!parent || !parent->layout())
        return nullptr;
    std::function<QLayout *(QLayout *)> find = [&](QLayout *l) -> QLayout * {
        if (l->indexOf(w) >= 0)
            return l;
        for (int i = 0; i < l->count(); ++i)
            if (QLayout *sub = l->itemAt(i)->layout())
                if (QLayout *h = find(sub))
                    return h;
        return nullptr;
    };
    return find(parent->layout());
}

// The control's place in a grid: the caption of its row (the nearest caption to its left)
// and of its column (the nearest caption above it in a row that holds captions only).
void gridCaptions(QWidget *w, QString *row, QString *column)
{
    auto *grid = qobject_cast<QGridLayout *>(holderOf(w));
    if (!grid)
        return;
    const int at = grid->indexOf(w);
    if (at < 0)
        return;
    int r = 0, c = 0, rs = 0, cs = 0;
    grid->getItemPosition(at, &r, &c, &rs, &cs);
    for (int x = c - 1; x >= 0 && row->isEmpty(); --x) {
        QLayoutItem *item = grid->itemAtPosition(r, x);
        QLabel *l = labelAt(item);
        if (isCaption(l))
            *row = plainCaption(l->text());
        else if (QWidget *other = item ? item->widget() : nullptr; other && !l
                 && other->metaObject()->indexOfProperty("caption") >= 0)
            *row = plainCaption(other->property("caption").toString()); // a lamp's caption
    }
    // A table of numbered points (a transfer curve's): the row's number names its point.
    bool isNumber = false;
    row->toInt(&isNumber);
    if (isNumber && !g_texts.point.isEmpty())
        for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (p->property("pointRows").toBool()) {
                *row = g_texts.point.arg(*row);
                break;
            }
    for (int y = r - 1; y >= 0 && column->isEmpty(); --y) {
        QLabel *l = labelAt(grid->itemAtPosition(y, c));
        if (!isCaption(l))
            continue;
        bool headerRow = true; // a row of captions, not one of fields with their captions
        for (int x = 0; x < grid->columnCount() && headerRow; ++x)
            if (QLayoutItem *it = grid->itemAtPosition(y, x); it && it->widget()
                && !qobject_cast<QLabel *>(it->widget()))
                headerRow = false;
        if (headerRow)
            *column = plainCaption(l->text());
    }
}

// The caption just before the control in its row or form.
QString neighbourCaption(QWidget *w)
{
    QLayout *h = holderOf(w);
    if (!h || qobject_cast<QGridLayout *>(h))
        return {};
    if (auto *form = qobject_cast<QFormLayout *>(h)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(w, &row, &role);
        if (row >= 0 && role == QFormLayout::FieldRole)
            if (QLabel *l = labelAt(form->itemAt(row, QFormLayout::LabelRole)); isCaption(l))
                return plainCaption(l->text());
        return {};
    }
    for (int i = h->indexOf(w) - 1; i >= 0; --i) {
        QLayoutItem *it = h->itemAt(i);
        if (!it->widget())
            continue;
        if (QLabel *l = qobject_cast<QLabel *>(it->widget()); isCaption(l))
            return plainCaption(l->text());
        return {};
    }
    return {};
}

// The text of the labels a layout names as a widget's heading (property "headingControl",
// names separated by commas): the window's or a group's caption where its title is empty.
QString heading(QWidget *w)
{
    QStringList parts;
    for (const QString &name : w->property("headingControl").toString().split(
             QLatin1Char(','), Qt::SkipEmptyParts))
        if (auto *l = w->findChild<QLabel *>(name.trimmed()))
            if (!plainCaption(l->text()).isEmpty())
                parts << plainCaption(l->text());
    return parts.join(QLatin1Char(' '));
}

// The titles of the group boxes and tab pages around the control, outermost first, and the
// header that tops a box of controls within a group ("DI 1" above one input's fields).
QStringList context(QWidget *w)
{
    QStringList out;
    for (QLayout *l = holderOf(w); l; l = qobject_cast<QLayout *>(l->parent())) {
        if (qobject_cast<QGridLayout *>(l) || qobject_cast<QFormLayout *>(l))
            continue;
        for (int i = 0; i < l->count(); ++i) {
            QWidget *first = l->itemAt(i)->widget();
            if (!first)
                continue;
            auto *header = qobject_cast<QLabel *>(first);
            if (header && header != w && header->property("role").toString() == QLatin1String("header")
                && !plainCaption(header->text()).isEmpty())
                out.prepend(plainCaption(header->text()));
            break;
        }
    }
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (auto *g = qobject_cast<QGroupBox *>(p)) {
            const QString title = plainCaption(g->title());
            const QString caption = title.isEmpty() ? heading(g) : title;
            if (!caption.isEmpty())
                out.prepend(caption);
        } else if (auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget()
                                                             ? p->parentWidget()->parentWidget()
                                                             : nullptr)) {
            const int i = tabs->indexOf(p);
            if (i >= 0 && !plainCaption(tabs->tabText(i)).isEmpty())
                out.prepend(plainCaption(tabs->tabText(i)));
        }
    }
    return out;
}

// Controls a screen reader names; labels, frames and layouts' own widgets are not.
bool isControl(QWidget *w)
{
    if (qobject_cast<TvkTimer *>(w))
        return false;
    if (qobject_cast<QLineEdit *>(w)) // a spin box's or combo box's own line edit is not
        return !qobject_cast<QAbstractSpinBox *>(w->parentWidget())
               && !qobject_cast<QComboBox *>(w->parentWidget());
    if (qobject_cast<QAbstractItemView *>(w))
        return !qobject_cast<QComboBox *>(w->parentWidget()) && w->objectName().size() > 0;
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
           || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
           || qobject_cast<QProgressBar *>(w) || qobject_cast<QLCDNumber *>(w)
           || qobject_cast<TvkLed *>(w) || qobject_cast<TvkGauge *>(w)
           || qobject_cast<TvkPicture *>(w) || qobject_cast<TvkGraph *>(w);
}

// The name and description the runtime gives a control. Names set by a layout or a screen
// are theirs; the runtime changes only those it set itself.
void setAutomatic(QWidget *w, const QString &name, const QString &description)
{
    const QString lastName = w->property("tvkAutoName").toString();
    if (w->accessibleName().isEmpty() || w->accessibleName() == lastName) {
        if (w->accessibleName() != name)
            w->setAccessibleName(name);
        w->setProperty("tvkAutoName", name);
    }
    const QString lastDescription = w->property("tvkAutoDescription").toString();
    if (w->accessibleDescription().isEmpty() || w->accessibleDescription() == lastDescription) {
        if (w->accessibleDescription() != description)
            w->setAccessibleDescription(description);
        w->setProperty("tvkAutoDescription", description);
    }
}

// The caption that labels a control on screen, and what tells it apart from its twins.
void nameControl(QWidget *w, const QHash<QWidget *, QLabel *> &buddies)
{
    QString name, detail;
    QString own;
    if (qobject_cast<TvkSwitch *>(w))
        own = plainCaption(static_cast<QAbstractButton *>(w)->text());
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        own = plainCaption(b->text());
    else if (w->metaObject()->indexOfProperty("caption") >= 0)
        own = plainCaption(w->property("caption").toString());
    QString row, column;
    gridCaptions(w, &row, &column);
    if (!own.isEmpty()) {
        name = own;
    } else if (QLabel *l = buddies.value(w); isCaption(l)) {
        name = plainCaption(l->text());
        if (!column.isEmpty() && column != name)
            detail = column;
    } else if (!row.isEmpty() || !column.isEmpty()) {
        // A field of a table: its column's caption, and its row's (which point, which
        // slot) beside it.
        name = column.isEmpty() ? row : column;
        if (!column.isEmpty() && !row.isEmpty())
            detail = row;
    } else {
        name = neighbourCaption(w);
    }
    QStringList around = context(w);
    if (name.isEmpty() && !around.isEmpty())
        name = around.takeLast();
    if (name.isEmpty()) // no caption on screen: its tooltip, else its window's title
        name = plainCaption(w->toolTip());
    if (name.isEmpty())
        name = plainCaption(w->window()->windowTitle());
    if (!detail.isEmpty())
        around.append(detail);
    around.removeAll(name);
    if (qobject_cast<QAbstractButton *>(w) && !qobject_cast<TvkSwitch *>(w) && name == own) {
        // A command button is named by its own text already (mnemonic and all).
        setAutomatic(w, QString(), around.join(QLatin1String(", ")));
        return;
    }
    setAutomatic(w, name, around.join(QLatin1String(", ")));
}

// ---- Mnemonics ------------------------------------------------------------------------

// Gives each text a mnemonic letter of its own: the ones the texts already carry are kept,
// the others take the first free letter, a word's first letter before the rest. A text
// without a free letter goes without.
QStringList withMnemonics(const QStringList &texts)
{
    QSet<QChar> used;
    for (const QString &t : texts)
        if (const QChar m = ui::mnemonicOf(t); !m.isNull())
            used.insert(m);
    QStringList out = texts;
    // Short texts choose first: they have the fewest letters to choose from.
    QList<int> order;
    for (int i = 0; i < texts.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return texts[a].size() < texts[b].size(); });
    for (int index : order) {
        QString &t = out[index];
        if (t.isEmpty() || !ui::mnemonicOf(t).isNull())
            continue;
        const QString plain = t;
        int pick = -1;
        for (int pass = 0; pass < 2 && pick < 0; ++pass)
            for (int i = 0; i < plain.size() && pick < 0; ++i) {
                const QChar c = plain.at(i);
                const bool wordStart = i == 0 || !plain.at(i - 1).isLetterOrNumber();
                if (!c.isLetterOrNumber() || (pass == 0 && !wordStart))
                    continue;
                if (!used.contains(c.toLower()))
                    pick = i;
            }
        if (pick < 0)
            continue;
        used.insert(plain.at(pick).toLower());
        t = plain;
        t.replace(QLatin1String("&"), QLatin1String("&&"));
        int at = 0; // the pick's place once the plain ampersands are doubled
        for (int i = 0; i < pick; ++i)
            at += plain.at(i) == QLatin1Char('&') ? 2 : 1;
        t.insert(at, QLatin1Char('&'));
    }
    return out;
}

// The text a button or menu shows without the mnemonic the runtime gave it.
QString textWithoutOwnMnemonic(const QObject *o, const QString &shown)
{
    if (o->property("tvkMnemonicText").toString() == shown)
        return o->property("tvkPlainText").toString();
    return shown;
}

struct MnemonicSlot {
    QObject *owner;
    QString plain;
    std::function<void(const QString &)> set;
};

void giveMnemonics(QList<MnemonicSlot> &entries)
{
    QStringList texts;
    for (const MnemonicSlot &s : entries)
        texts << s.plain;
    const QStringList marked = withMnemonics(texts);
    for (int i = 0; i < entries.size(); ++i) {
        entries[i].owner->setProperty("tvkPlainText", entries[i].plain);
        entries[i].owner->setProperty("tvkMnemonicText", marked[i]);
        entries[i].set(marked[i]);
    }
}

void mnemonicsOf(QWidget *top)
{
    // Alt+letter of a window: its buttons and check boxes and its menu bar's menus.
    QList<MnemonicSlot> window;
    if (auto *main = qobject_cast<QMainWindow *>(top); main && main->menuBar())
        for (QAction *a : main->menuBar()->actions())
            if (a->menu() && !a->isSeparator())
                window.append({a->menu(), textWithoutOwnMnemonic(a->menu(), a->menu()->title()),
                               [m = a->menu()](const QString &t) { m->setTitle(t); }});
    for (QAbstractButton *b : top->findChildren<QAbstractButton *>()) {
        if (b->window() != top || qobject_cast<TvkSwitch *>(b)
            || !(qobject_cast<QPushButton *>(b) || qobject_cast<QCheckBox *>(b)))
            continue;
        window.append({b, textWithoutOwnMnemonic(b, b->text()),
                       [b](const QString &t) { b->setText(t); }});
    }
    giveMnemonics(window);
    // Each menu's items among themselves.
    for (QMenu *m : top->findChildren<QMenu *>()) {
        QList<MnemonicSlot> items;
        for (QAction *a : m->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                items.append({a, textWithoutOwnMnemonic(a, a->text()),
                              [a](const QString &t) { a->setText(t); }});
        giveMnemonics(items);
    }
}

// ---- Windows --------------------------------------------------------------------------

void labelWindow(QWidget *top)
{
    if (!top)
        return;
    QHash<QWidget *, QLabel *> buddies;
    for (QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy() && l->window() == top)
            buddies.insert(l->buddy(), l);
    for (QWidget *w : top->findChildren<QWidget *>())
        if (w->window() == top && isControl(w)) {
            if (!buddies.contains(w))
                if (auto *l = top->findChild<QLabel *>(w->objectName() + QLatin1String("_LABEL")))
                    buddies.insert(w, l);
            nameControl(w, buddies);
        }
    // A window whose title another window bears too (the program's name) is told apart by
    // the heading its layout names.
    if (const QString h = heading(top); !h.isEmpty())
        setAutomatic(top, top->windowTitle() + QLatin1String(" - ") + h,
                     top->accessibleDescription());
    mnemonicsOf(top);
}

// ---- The program's own controls to a screen reader ------------------------------------

class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Window) {}
    QAccessible::Role role() const override
    {
        return isDialog(widget()) ? QAccessible::Dialog : QAccessible::Window;
    }
};

class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(TvkSwitch *s) : QAccessibleWidget(s, QAccessible::CheckBox) {}
    TvkSwitch *control() const { return static_cast<TvkSwitch *>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return control()->isChecked() ? control()->onText() : control()->offText();
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = plainCaption(control()->text());
        return s;
    }
    QStringList actionNames() const override
    {
        return {toggleAction(), pressAction(), setFocusAction()};
    }
    // Toggling is a click: the switch's callback runs as for the mouse and the space bar.
    void doAction(const QString &action) override
    {
        if ((action == toggleAction() || action == pressAction()) && control()->isEnabled())
            control()->click();
        else if (action == setFocusAction())
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        return action == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }
};

// The text a control shows, to a screen reader that reads a control's text (a ring's
// choice, a shown value): read-only, no selection or cursor to move.
class ShownText : public QAccessibleTextInterface {
public:
    virtual QString shown() const = 0;
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString t = shown();
        if (end < 0 || end > t.size())
            end = int(t.size());
        return start < 0 || start >= end ? QString() : t.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }
};

// A ring: named by its caption, its choice as its value (Qt's own interface names a ring by
// its choice on some systems, which leaves it nameless when read out).
class ComboAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit ComboAccessible(QComboBox *c) : QAccessibleWidget(c, QAccessible::ComboBox)
    {
        addControllingSignal(QLatin1String("activated(int)"));
    }
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
    QString shown() const override { return text(QAccessible::Value); }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface && !combo()->isEditable())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    using QAccessibleWidget::text;
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        if (c && c->object() == combo()->view())
            return 0;
        if (c && combo()->isEditable() && c->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }
    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction(), setFocusAction()};
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view() && combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
};

// A field that only shows a value: read-only text, not editable (Qt's own interface offers
// every line edit as editable).
class ShownValueAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit ShownValueAccessible(QLineEdit *e) : QAccessibleWidget(e, QAccessible::EditableText) {}
    QLineEdit *field() const { return static_cast<QLineEdit *>(widget()); }
    QString shown() const override { return field()->text(); }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = field()->isReadOnly();
        s.editable = !field()->isReadOnly();
        s.selectableText = true;
        return s;
    }
    using QAccessibleWidget::text;
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }
};

class LedAccessible : public QAccessibleWidget {
public:
    explicit LedAccessible(TvkLed *l) : QAccessibleWidget(l, QAccessible::Indicator) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<TvkLed *>(widget())->isOn() ? g_texts.on : g_texts.off;
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.checked = static_cast<TvkLed *>(widget())->isOn();
        return s;
    }
};

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(TvkGauge *g) : QAccessibleWidget(g, QAccessible::Dial) {}
    TvkGauge *gauge() const { return static_cast<TvkGauge *>(widget()); }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return gauge()->readoutText();
        if (t == QAccessible::Description && QAccessibleWidget::text(t).isEmpty())
            return gauge()->minimumText() + QStringLiteral(" … ") + gauge()->maximumText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    QVariant currentValue() const override { return gauge()->value(); }
    void setCurrentValue(const QVariant &) override {} // shows the device's value only
    QVariant maximumValue() const override { return gauge()->maximum(); }
    QVariant minimumValue() const override { return gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 0.0; }
};

class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(TvkPicture *p) : QAccessibleWidget(p, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            // The relay contact pictures: open (NO) or closed (NC).
            const QString file = QFileInfo(static_cast<TvkPicture *>(widget())->imageFile())
                                     .completeBaseName();
            if (file.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0)
                return g_texts.contactOpen;
            if (file.compare(QLatin1String("NC"), Qt::CaseInsensitive) == 0)
                return g_texts.contactClosed;
            return {};
        }
        return QAccessibleWidget::text(t);
    }
};

class GraphAccessible : public QAccessibleWidget {
public:
    explicit GraphAccessible(TvkGraph *g) : QAccessibleWidget(g, QAccessible::Chart) {}
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        // The points of its curves, as the chart draws them.
        QStringList points;
        const QLocale l;
        for (const QList<QPointF> &curve : static_cast<TvkGraph *>(widget())->curves())
            for (const QPointF &p : curve)
                points << QStringLiteral("(%1; %2)").arg(l.toString(p.x(), 'g', 6),
                                                         l.toString(p.y(), 'g', 6));
        return points.join(QLatin1String(", "));
    }
};

QAccessibleInterface *programInterfaces(const QString &className, QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (!w)
        return nullptr;
    if (className == QLatin1String("QLineEdit") && static_cast<QLineEdit *>(w)->isReadOnly())
        return new ShownValueAccessible(static_cast<QLineEdit *>(w));
    if (className == QLatin1String("QComboBox"))
        return new ComboAccessible(static_cast<QComboBox *>(w));
    if (className == QLatin1String("TvkSwitch"))
        return new SwitchAccessible(static_cast<TvkSwitch *>(w));
    if (className == QLatin1String("TvkLed"))
        return new LedAccessible(static_cast<TvkLed *>(w));
    if (className == QLatin1String("TvkGauge"))
        return new GaugeAccessible(static_cast<TvkGauge *>(w));
    if (className == QLatin1String("TvkPicture"))
        return new PictureAccessible(static_cast<TvkPicture *>(w));
    if (className == QLatin1String("TvkGraph"))
        return new GraphAccessible(static_cast<TvkGraph *>(w));
    // A panel's window is a plain widget: exposed as a window, or a dialog (popups).
    if (className == QLatin1String("QWidget") && w->isWindow() && handleOf(w))
        return new WindowAccessible(w);
    return nullptr;
}

} // namespace

namespace ui::detail {

void prepareForAccessibility()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(programInterfaces);
    }
}

void labelForAccessibilityNow(QWidget *window) { labelWindow(window); }

void captionsChanged(QWidget *control)
{
    QWidget *top = control ? control->window() : nullptr;
    if (!top || top->property("tvkRelabelPending").toBool())
        return;
    top->setProperty("tvkRelabelPending", true);
    ui::post([w = QPointer<QWidget>(top)] {
        if (!w)
            return;
        w->setProperty("tvkRelabelPending", false);
        labelWindow(w);
    });
}

} // namespace ui::detail

namespace ui {

void setAccessibleTexts(const AccessibleTexts &texts) { g_texts = texts; }
AccessibleTexts accessibleTexts() { return g_texts; }

QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            out += text.at(++i); // "&&" is one ampersand; "&x" is x
            continue;
        }
        out += text.at(i);
    }
    return out;
}

QChar mnemonicOf(const QString &text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (text.at(i + 1).isSpace())
            continue;
        return text.at(i + 1).toLower();
    }
    return {};
}

QString shownText(const QObject *control, const QString &shown)
{
    return textWithoutOwnMnemonic(control, shown);
}

void labelForAccessibility(int panel)
{
    if (QWidget *w = PanelWidget(panel))
        labelWindow(w->window());
}

} // namespace ui
