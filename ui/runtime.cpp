/*
 * Maps integer panel handles and UTF-8 control ids onto Qt widgets made by registered factories,
 * and offers a handle-based API over them for panels, control values and attributes, lists,
 * graphs, menus, popups and the event loop. LoadPanel builds a widget from its factory, records it
 * in g_panels, and binds each control whose "callback" property names a registered callback, so Qt
 * signals become dispatch calls carrying the owning panel's handle. Every control lookup goes
 * through ctrl, which records ids it cannot find for missingControls. Waits (Delay, linkIdle)
 * process window events with user input excluded. Meanwhile an application filter and runWhenFree
 * keep input and calls in g_kept, and flushKept replays them in order once no wait is running.
 */
#include "ui/runtime.h"

#include "ui/number_field.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

// widget is a QPointer, so a widget deleted elsewhere reads as null and panel() then gives nullptr
// for its handle. resource is the factory key: 0 for NewPanel panels and tab pages. It names the
// panel in missing-control tags.
struct PanelRec {
    QPointer<QWidget> widget;
    int resource = 0;
    int parent = 0;   // owning panel of a tab page; 0 for top-level panels
};

// Handles come from g_nextHandle, start at 1 and are never reused. 0 therefore means "no panel" in
// handleOf and owningPanel.
std::map<int, PanelRec> g_panels;
int g_nextHandle = 1;
// The value pairs the name pointer as given with the factory. panelName reads the name as Latin-1.
std::map<int, std::pair<const char *, ui::PanelFactory>> g_factories;
// Keys are the names in a control's "callback" property, or the "@direct:" keys made by
// InstallCtrlCallback.
std::map<QByteArray, CtrlCallback> g_callbacks;
std::map<QByteArray, MenuCallback> g_menuCallbacks;
// intern hands out constData of these byte arrays. std::map nodes never move and nothing here
// erases an entry.
std::map<QString, QByteArray> g_ids; // interned control ids, stable for the whole run
// Tags of the form "resource:id". ctrl adds each tag once.
QStringList g_missing;
ui::PopupHandler g_popupHandler;

// code is kept beside the loop so RunUserInterface can return the code given to QuitUserInterface.
struct LoopRec {
    QEventLoop *loop;
    int code = 0;
};
// The stack of running loops, innermost last. The records live on RunUserInterface's stack.
std::vector<LoopRec *> g_loops;

// The same name always gives the same pointer. Calling intern("QUIT") twice returns one address,
// so callbacks get ids that compare equal by pointer.
CtrlId intern(const QString &name)
{
    auto it = g_ids.find(name);
    if (it == g_ids.end())
        it = g_ids.emplace(name, name.toUtf8()).first;
    return it->second.constData();
}

// A linear scan over all panels. Returns 0 when w is not registered.
int handleOf(QWidget *w)
{
    for (auto &[h, rec] : g_panels)
        if (rec.widget == w)
            return h;
    return 0;
}

// The new record starts without a widget guard of its own; the QPointer in PanelRec follows w from
// here on.
int addPanel(QWidget *w, int resource, int parent)
{
    const int h = g_nextHandle++;
    g_panels[h] = {w, resource, parent};
    return h;
}

// Gives nullptr both for unknown handles and for handles whose widget is gone.
QWidget *panel(int h)
{
    auto it = g_panels.find(h);
    return it == g_panels.end() ? nullptr : it->second.widget.data();
}

// The panel handle that owns a widget: its nearest enclosing registered panel.
int owningPanel(QWidget *w)
{
    // Walks up parentWidget. A control on a tab page registered by GetPanelHandleFromTabPage
    // therefore gets the page's handle, not the outer panel's.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (int h = handleOf(p))
            return h;
    return 0;
}

void dispatch(QWidget *w, int event)
{
    // Nothing happens when the control names no callback or the name is not registered.
    const QByteArray name = w->property("callback").toByteArray();
    auto it = g_callbacks.find(name);
    if (name.isEmpty() || it == g_callbacks.end())
        return;
    // InstallCtrlCallback stores the pointer as a qulonglong; here it is turned back into a
    // pointer.
    void *data = reinterpret_cast<void *>(w->property("callbackData").toULongLong());
    // The callback gets the owning panel, the control's interned id, the event and the data,
    // followed by two zeros.
    it->second(owningPanel(w), intern(w->objectName()), event, data, 0, 0);
}

// A dialog: a panel built at run time (NewPanel), one shown as a popup (InstallPopup), or a
// layout that says so (property "dialog"). Screens and the main window are not dialogs.
bool isDialog(QWidget *w)
{
    // NewPanel's Qt::Window | Qt::Dialog flags make windowType() Qt::Dialog, and InstallPopup sets
    // application modality, so both kinds count as dialogs.
    return w->windowType() == Qt::Dialog || w->windowModality() != Qt::NonModal
           || w->property("dialog").toBool();
}

// The button Enter presses in a dialog: the one marked default (layout property "default",
// or SetPanelDefaultControl), else the dialog's only command button.
QPushButton *defaultButton(QWidget *dialog)
{
    // A named default wins when any child button has that name, even a hidden one.
    const QString named = dialog->property("defaultControl").toString();
    if (!named.isEmpty())
        if (auto *b = dialog->findChild<QPushButton *>(named))
            return b;
    QPushButton *only = nullptr;
    int count = 0;
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        // Buttons inside other windows (child panels) and hidden buttons are skipped.
        if (b->window() != dialog || !b->isVisibleTo(dialog))
            continue;
        if (b->isDefault())
            return b;
        only = b;
        ++count;
    }
    // For example, a dialog with OK and Cancel and no default has no Enter button, while one with
    // only OK gets OK.
    return count == 1 ? only : nullptr;
}

// Closing a panel's window runs its close control, so the window's X behaves as the
// screen's own close or quit button. In dialogs, as desktop users expect, Escape does the
// same and Enter presses the focused command button or else the default one. Keys reach
// the panel only when the focused control has not used them (a line edit passes Enter on,
// an open list takes it itself).
class CloseFilter : public QObject {
public:
    using QObject::QObject;
    // The filter sits on the panel widget only. It sees key presses that child controls passed up,
    // and the window's own close events.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::KeyPress && isDialog(w))
            return dialogKey(w, static_cast<QKeyEvent *>(e));
        if (e->type() != QEvent::Close)
            return false;
        const QString ctrl = w->property("closeControl").toString();
        if (ctrl.isEmpty())
            return false;
        // Ignoring the event keeps the window open, and returning true stops the widget's own
        // close handling. The close control's callback decides what follows. If that control is
        // not found, the window still stays open.
        e->ignore();
        if (QWidget *c = w->findChild<QWidget *>(ctrl))
            dispatch(c, EVENT_COMMIT);
        return true;
    }

private:
    static bool dialogKey(QWidget *w, QKeyEvent *k)
    {
        // With Ctrl, Alt or Meta held, the key is left to normal handling. Only Shift and keypad
        // keys are allowed.
        if (k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return false;
        if (k->key() == Qt::Key_Escape) {
            const QString ctrl = w->property("closeControl").toString();
            QWidget *c = ctrl.isEmpty() ? nullptr : w->findChild<QWidget *>(ctrl);
            // A missing or dimmed close control leaves Escape untaken.
            if (!c || !c->isEnabled())
                return false;
            dispatch(c, EVENT_COMMIT);
            return true;
        }
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        auto *focused = qobject_cast<QPushButton *>(w->focusWidget());
        // A focused button is used only when it belongs to this window, not to a child panel.
        QPushButton *b = focused && focused->window() == w ? focused : defaultButton(w);
        if (!b || !b->isEnabled())
            return false;
        // click emits clicked, so a bound button's callback runs through bindControl's connection.
        b->click();
        return true;
    }
};

void bindControl(QWidget *w)
{
    // Timers are bound even without a callback property; their tick dispatches EVENT_TIMER_TICK.
    if (auto *t = qobject_cast<TvkTimer *>(w)) {
        QObject::connect(t, &TvkTimer::tick, t, [t] {
            QPointer<TvkTimer> guard(t);
            dispatch(t, EVENT_TIMER_TICK);
        });
        return;
    }
    if (w->property("callback").toByteArray().isEmpty())
        return;
    // The signals are chosen so only user actions commit. Buttons use clicked; combos use
    // activated, which setCurrentIndex does not raise; spin boxes and line edits use
    // editingFinished (Enter or leaving the field); lists use itemActivated.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        QObject::connect(b, &QAbstractButton::clicked, b, [b] { dispatch(b, EVENT_COMMIT); });
    else if (auto *c = qobject_cast<QComboBox *>(w))
        QObject::connect(c, &QComboBox::activated, c, [c] { dispatch(c, EVENT_COMMIT); });
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        QObject::connect(s, &QSpinBox::editingFinished, s, [s] { dispatch(s, EVENT_COMMIT); });
    else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
        QObject::connect(d, &QDoubleSpinBox::editingFinished, d,
                         [d] { dispatch(d, EVENT_COMMIT); });
    else if (auto *l = qobject_cast<QLineEdit *>(w))
        QObject::connect(l, &QLineEdit::editingFinished, l, [l] { dispatch(l, EVENT_COMMIT); });
    else if (auto *lw = qobject_cast<QListWidget *>(w))
        QObject::connect(lw, &QListWidget::itemActivated, lw,
                         [lw] { dispatch(lw, EVENT_COMMIT); });
}

void bindMenus(QWidget *top, int handle)
{
    // The callback is looked up by name when the action fires, so one registered after loading
    // still runs. It receives the panel handle twice and the action's interned id.
    for (QAction *a : top->findChildren<QAction *>()) {
        const QByteArray name = a->property("callback").toByteArray();
        if (name.isEmpty())
            continue;
        QObject::connect(a, &QAction::triggered, a, [a, name, handle] {
            auto it = g_menuCallbacks.find(name);
            if (it != g_menuCallbacks.end())
                it->second(handle, intern(a->objectName()), nullptr, handle);
        });
    }
}

void fillTabPages(QWidget *top)
{
    // A page whose "pagePanel" names a registered resource gets that factory's widget as its
    // content, once, as guarded by "pageFilled". The content is not registered as a panel. Its
    // controls are children of top and are bound by LoadPanel's loop that follows.
    for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            const int res = page->property("pagePanel").toInt();
            auto f = g_factories.find(res);
            if (!res || f == g_factories.end() || page->property("pageFilled").toBool())
                continue;
            QWidget *content = f->second.second();
            auto *lay = page->layout() ? page->layout() : new QVBoxLayout(page);
            lay->setContentsMargins(0, 0, 0, 0);
            lay->addWidget(content);
            page->setProperty("pageFilled", true);
        }
    }
}

QWidget *ctrl(int h, CtrlId id)
{
    QWidget *p = panel(h);
    if (!p || !id)
        return nullptr;
    // An id equal to the panel's own object name returns the panel itself. Otherwise findChild
    // searches all descendants.
    if (p->objectName() == QLatin1String(id))
        return p;
    QWidget *w = p->findChild<QWidget *>(QString::fromUtf8(id));
    if (!w) {
        // For example, resource 12 and id "START" give "12:START". g_panels[h] exists because
        // panel(h) was found.
        const QString tag = QString::number(g_panels[h].resource) + ':' + id;
        if (!g_missing.contains(tag))
            g_missing.append(tag);
    }
    return w;
}

// The caption of a control: its own text where it has one, else the label that names it
// as its buddy, else a label called <id>_LABEL.
QLabel *captionLabel(QWidget *w)
{
    // The whole window is searched, buddies first, then a label named after the control. For
    // example, "FREQ" looks for "FREQ_LABEL". The result is null when neither exists.
    QWidget *top = w->window();
    for (QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy() == w)
            return l;
    return top->findChild<QLabel *>(w->objectName() + "_LABEL");
}

// The range only ever grows to include v; it never shrinks.
void widenRange(QSpinBox *s, int v)
{
    if (v < s->minimum())
        s->setMinimum(v);
    if (v > s->maximum())
        s->setMaximum(v);
}

void widenRange(QDoubleSpinBox *s, double v)
{
    if (v < s->minimum())
        s->setMinimum(v);
    if (v > s->maximum())
        s->setMaximum(v);
}

QString numberText(const QVariant &v)
{
    // Floating values show at most 7 significant digits. A float 0.1 shows "0.1", not its long
    // expansion, and 12345678.0 shows "1.234568e+07".
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 7);
    return v.toString();
}

} // namespace

// ---- Panels -----------------------------------------------------------------------------

int LoadPanel(int parent, const char *, int resource)
{
    // Returns -1 for an unknown resource or when the factory gives null.
    auto f = g_factories.find(resource);
    if (f == g_factories.end())
        return -1;
    QWidget *w = f->second.second();
    if (!w)
        return -1;
    // Qt::Window keeps it a separate window, while the parent still owns it and deletes it with
    // itself.
    if (QWidget *p = panel(parent))
        w->setParent(p, Qt::Window);
    // Closing then only hides the widget, so its handle stays valid.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->installEventFilter(new CloseFilter(w));
    // This runs before binding, so the controls inside tab page contents are bound too.
    fillTabPages(w);
    // The record is top-level (parent 0) even when a parent panel was given. Only tab pages carry
    // a parent.
    const int h = addPanel(w, resource, 0);
    for (QWidget *c : w->findChildren<QWidget *>())
        bindControl(c);
    bindMenus(w, h);
    return h;
}

int NewPanel(int parent, const QString &title, int top, int left, int height, int width)
{
    // The Dialog flag makes isDialog true, so Enter and Escape are handled for it.
    auto *w = new QWidget(panel(parent), Qt::Window | Qt::Dialog);
    w->setWindowTitle(title);
    // The arguments come in as top, left, height, width; setGeometry takes left, top, width,
    // height.
    w->setGeometry(left, top, width, height);
    w->setFixedSize(width, height);
    w->installEventFilter(new CloseFilter(w));
    return addPanel(w, 0, 0);
}

int DisplayPanel(int h)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    w->show();
    w->raise();
    return 0;
}

int HidePanel(int h)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    w->hide();
    return 0;
}

// Returns -1 for an unknown handle, else 0.
int DiscardPanel(int h)
{
    auto it = g_panels.find(h);
    if (it == g_panels.end())
        return -1;
    // The widget is copied out first, because erasing the record destroys its QPointer.
    QPointer<QWidget> w = it->second.widget;
    // Tab pages of the panel go with it.
    for (auto p = g_panels.begin(); p != g_panels.end();)
        p = (p->second.parent == h) ? g_panels.erase(p) : std::next(p);
    g_panels.erase(h);
    if (w) {
        // Timers stop at once; the widget itself goes when control returns to the loop,
        // since the discarding callback may still be running inside it.
        for (TvkTimer *t : w->findChildren<TvkTimer *>())
            t->setActive(false);
        w->hide();
        w->deleteLater();
    }
    return 0;
}

int InstallPopup(int h)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    w->setWindowModality(Qt::ApplicationModal);
    // Over the window it belongs to, or in the middle of the screen.
    const QSize size = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
    QWidget *owner = w->parentWidget();
    // With a visible owner, the popup is centred over the owner's frame. Otherwise it is centred
    // on the screen, unless it was moved explicitly.
    if (owner && owner->isVisible())
        w->move(owner->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    else if (!w->testAttribute(Qt::WA_Moved))
        CenterPanel(h);
    w->show();
    w->raise();
    w->activateWindow();
    // The handler is told after the popup is shown; its answer is ignored.
    ui::notifyPanelPopup(h, w->windowTitle(), {});
    return 0;
}

int RemovePopup(int h)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    w->hide();
    // Modality is cleared, so a LoadPanel panel stops counting as a dialog.
    w->setWindowModality(Qt::NonModal);
    return 0;
}

int SetPanelAttribute(int h, UiAttr attr, const QVariant &v)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    switch (attr) {
    case ATTR_TITLE: w->setWindowTitle(v.toString()); break;
    // Width and height are fixed, so the user cannot change them afterwards.
    case ATTR_WIDTH: w->setFixedWidth(v.toInt()); break;
    case ATTR_HEIGHT: w->setFixedHeight(v.toInt()); break;
    // Top and left each keep the other coordinate.
    case ATTR_TOP: w->move(w->x(), v.toInt()); break;
    case ATTR_LEFT: w->move(v.toInt(), w->y()); break;
    case ATTR_VISIBLE: w->setVisible(v.toBool()); break;
    case ATTR_DIMMED: w->setEnabled(!v.toBool()); break;
    default: return -1;
    }
    return 0;
}

// Gives an empty QVariant for an unknown handle or attribute.
QVariant GetPanelAttribute(int h, UiAttr attr)
{
    QWidget *w = panel(h);
    if (!w)
        return {};
    switch (attr) {
    case ATTR_TITLE: return w->windowTitle();
    case ATTR_WIDTH: return w->width();
    case ATTR_HEIGHT: return w->height();
    case ATTR_TOP: return w->y();
    case ATTR_LEFT: return w->x();
    case ATTR_VISIBLE: return w->isVisible();
    case ATTR_DIMMED: return !w->isEnabled();
    default: return {};
    }
}

void CenterPanel(int h)
{
    QWidget *w = panel(h);
    if (!w)
        return;
    QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // It centres using the widget's size, so the window frame and title bar are not counted.
    const QRect a = s->availableGeometry();
    w->move(a.center() - QPoint(w->width() / 2, w->height() / 2));
}

int GetPanelHandleFromTabPage(int h, CtrlId tab, int index, int *pagePanel)
{
    auto *tabs = qobject_cast<QTabWidget *>(ctrl(h, tab));
    if (!tabs || index < 0 || index >= tabs->count())
        return -1;
    QWidget *page = tabs->widget(index);
    // A page is registered on first request with h as its parent, so DiscardPanel(h) removes it
    // and later requests return the same handle. pagePanel is written only on success.
    int ph = handleOf(page);
    if (!ph)
        ph = addPanel(page, 0, h);
    *pagePanel = ph;
    return 0;
}

int SetPanelCloseControl(int h, CtrlId id)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    // Only the name is stored. The control is looked up at close time, so it may be created later.
    w->setProperty("closeControl", QString::fromUtf8(id));
    return 0;
}

int SetPanelDefaultControl(int h, CtrlId id)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    w->setProperty("defaultControl", QString::fromUtf8(id));
    // The property steers Enter through defaultButton. setDefault draws the button as the default.
    if (auto *b = w->findChild<QPushButton *>(QString::fromUtf8(id)))
        b->setDefault(true); // drawn as the default, as users know it
    return 0;
}

bool PanelExists(int h) { return panel(h) != nullptr; }
QWidget *PanelWidget(int h) { return panel(h); }

// ---- Controls ---------------------------------------------------------------------------

QWidget *CtrlWidget(int h, CtrlId id) { return ctrl(h, id); }

int SetCtrlVal(int h, CtrlId id, const QVariant &v)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return -1;
    // No signal of w is emitted while the value is set, so change listeners do not see values set
    // by the program.
    const QSignalBlocker block(w);
    if (auto *g = qobject_cast<TvkGauge *>(w))
        g->setValue(v.toDouble());
    else if (auto *l = qobject_cast<TvkLed *>(w))
        l->setOn(v.toDouble() != 0);
    else if (auto *p = qobject_cast<TvkPicture *>(w))
        p->setOn(v.toDouble() != 0);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setChecked(v.toDouble() != 0);
    else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        // A value outside the control's range widens it: the device's value is shown as
        // it is, never clamped to something it is not.
        const int n = int(std::trunc(v.toDouble()));
        widenRange(s, n);
        s->setValue(n);
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(w)) {
        widenRange(d, v.toDouble());
        d->setValue(v.toDouble());
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        const int n = int(std::trunc(v.toDouble()));
        // For example, with items whose data is 1, 2 and 3, setting 7 adds an item "7" with data
        // 7, flagged in UserRole+1. Setting 2 later removes that flagged item and selects 2.
        // Setting 7 again keeps it, since it is then the match. idx is searched again because
        // removals shift indices.
        int idx = c->findData(n);
        for (int i = c->count() - 1; i >= 0; --i) // drop an earlier stand-in item
            if (c->itemData(i, Qt::UserRole + 1).toBool() && i != idx)
                c->removeItem(i);
        idx = c->findData(n);
        if (idx < 0) {
            // A value the ring does not list: show the number itself rather than a wrong item.
            c->addItem(QString::number(n), n);
            idx = c->count() - 1;
            c->setItemData(idx, true, Qt::UserRole + 1);
        }
        c->setCurrentIndex(idx);
    } else if (auto *lw = qobject_cast<QListWidget *>(w)) {
        // Every matching row is made current in turn, so the last match wins.
        for (int i = 0; i < lw->count(); ++i)
            if (lw->item(i)->data(Qt::UserRole).toInt() == v.toInt())
                lw->setCurrentRow(i);
    } else if (auto *n = qobject_cast<TvkNumber *>(w))
        n->setValue(v.toDouble());
    else if (auto *le = qobject_cast<QLineEdit *>(w))
        le->setText(numberText(v));
    else if (auto *lcd = qobject_cast<QLCDNumber *>(w))
        lcd->display(v.toDouble());
    else if (auto *lab = qobject_cast<QLabel *>(w))
        lab->setText(numberText(v));
    else
        return -1;
    return 0;
}

QVariant GetCtrlVal(int h, CtrlId id)
{
    // Gives an empty QVariant when the control is missing or of a kind not listed.
    QWidget *w = ctrl(h, id);
    if (!w)
        return {};
    if (auto *g = qobject_cast<TvkGauge *>(w))
        return g->value();
    // LEDs, pictures, timers and buttons report 0 or 1 as an int.
    if (auto *l = qobject_cast<TvkLed *>(w))
        return int(l->isOn());
    if (auto *p = qobject_cast<TvkPicture *>(w))
        return int(p->isOn());
    if (auto *t = qobject_cast<TvkTimer *>(w))
        return int(t->isActive());
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return int(b->isChecked());
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return s->value();
    if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
        return d->value();
    // A combo gives its item's data (the value given to InsertListItem), not its index. An added
    // number item gives that number.
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentIndex() < 0 ? QVariant() : c->currentData();
    if (auto *lw = qobject_cast<QListWidget *>(w))
        return lw->currentItem() ? lw->currentItem()->data(Qt::UserRole) : QVariant();
    if (auto *n = qobject_cast<TvkNumber *>(w)) {
        const std::optional<double> v = n->value();
        return v ? QVariant(*v) : QVariant(); // nothing when the text is not a number
    }
    if (auto *le = qobject_cast<QLineEdit *>(w))
        return le->text();
    if (auto *lcd = qobject_cast<QLCDNumber *>(w))
        return lcd->value();
    if (auto *lab = qobject_cast<QLabel *>(w))
        return lab->text();
    return {};
}

namespace {

// A layout gives a control with a minimum width from its layout file exactly that width,
// whatever its text needs; a caption longer than the designer's (another language) would
// be cut at both ends. The layout's minimum stays the floor and the text may raise it.
void fitMinimumWidth(QWidget *w)
{
    // The first call records the layout's minimum in a property, so later calls start from it and
    // not from a width raised by an earlier long caption. For example, with a design minimum of
    // 80, a text needing 120 gives 120, and a later text needing 60 goes back to 80. A design
    // minimum of 0 sets nothing.
    QVariant design = w->property("designMinWidth");
    if (!design.isValid()) {
        design = w->minimumWidth();
        w->setProperty("designMinWidth", design);
    }
    if (design.toInt() > 0)
        w->setMinimumWidth(std::max(design.toInt(), w->sizeHint().width()));
}

} // namespace

int SetCtrlAttribute(int h, CtrlId id, UiAttr attr, const QVariant &v)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return -1;
    switch (attr) {
    case ATTR_LABEL_TEXT:
        // A control with a "caption" property takes the text there first. Then come a button's own
        // text, a group box title, a caption label, and finally a label's own text.
        if (w->metaObject()->indexOfProperty("caption") >= 0)
            w->setProperty("caption", v.toString());
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            b->setText(v.toString());
            fitMinimumWidth(b);
        } else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(v.toString());
        else if (QLabel *l = captionLabel(w))
            l->setText(v.toString());
        else if (auto *lab = qobject_cast<QLabel *>(w))
            lab->setText(v.toString());
        else
            return -1;
        break;
    case ATTR_DIMMED:
        // A caption label is dimmed and hidden together with its control.
        w->setEnabled(!v.toBool());
        if (QLabel *l = captionLabel(w))
            l->setEnabled(!v.toBool());
        break;
    case ATTR_VISIBLE:
        w->setVisible(v.toBool());
        if (QLabel *l = captionLabel(w))
            l->setVisible(v.toBool());
        break;
    case ATTR_ENABLED:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            t->setActive(v.toBool());
        else
            return -1;
        break;
    case ATTR_INTERVAL:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            t->setInterval(v.toDouble());
        else
            return -1;
        break;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: {
        const bool isMin = attr == ATTR_MIN_VALUE;
        if (auto *g = qobject_cast<TvkGauge *>(w))
            isMin ? g->setMinimum(v.toDouble()) : g->setMaximum(v.toDouble());
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            isMin ? s->setMinimum(v.toInt()) : s->setMaximum(v.toInt());
        else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
            isMin ? d->setMinimum(v.toDouble()) : d->setMaximum(v.toDouble());
        else
            return -1;
        break;
    }
    case ATTR_IMAGE_FILE:
        if (auto *p = qobject_cast<TvkPicture *>(w))
            p->setImageFile(v.toString());
        else
            return -1;
        break;
    case ATTR_ON_TEXT:
    case ATTR_OFF_TEXT:
        if (auto *s = qobject_cast<TvkSwitch *>(w))
            attr == ATTR_ON_TEXT ? s->setOnText(v.toString()) : s->setOffText(v.toString());
        else
            return -1;
        break;
    case ATTR_TEXT_COLOR: {
        QPalette pal = w->palette();
        // v is read as a QRgb, so 0xFF0000 gives red. WindowText colours labels and Text colours
        // editors.
        pal.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(v.toUInt())));
        pal.setColor(QPalette::Text, QColor::fromRgb(QRgb(v.toUInt())));
        w->setPalette(pal);
        break;
    }
    case ATTR_FRAME_COLOR:
        // Only LEDs use this. Any other control ignores it and the call still returns 0.
        if (auto *l = qobject_cast<TvkLed *>(w))
            l->setOnColor(QColor::fromRgb(QRgb(v.toUInt())));
        break;
    case ATTR_WIDTH: w->setFixedWidth(v.toInt()); break;
    case ATTR_HEIGHT: w->setFixedHeight(v.toInt()); break;
    case ATTR_TOP: w->move(w->x(), v.toInt()); break;
    case ATTR_LEFT: w->move(v.toInt(), w->y()); break;
    // Stored as given. dispatch reads it back with toULongLong.
    case ATTR_CALLBACK_DATA: w->setProperty("callbackData", v); break;
    default: return -1;
    }
    return 0;
}

QVariant GetCtrlAttribute(int h, CtrlId id, UiAttr attr)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return {};
    switch (attr) {
    case ATTR_LABEL_TEXT:
        if (w->metaObject()->indexOfProperty("caption") >= 0)
            return w->property("caption");
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            return b->text();
        if (auto *g = qobject_cast<QGroupBox *>(w))
            return g->title();
        if (QLabel *l = captionLabel(w))
            return l->text();
        if (auto *lab = qobject_cast<QLabel *>(w))
            return lab->text();
        return {};
    case ATTR_DIMMED: return !w->isEnabled();
    // Reports the control's own setting, so it stays true while its panel is hidden.
    case ATTR_VISIBLE: return !w->isHidden();
    case ATTR_ENABLED:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            return t->isActive();
        return {};
    case ATTR_INTERVAL:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            return t->interval();
        return {};
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: {
        const bool isMin = attr == ATTR_MIN_VALUE;
        if (auto *g = qobject_cast<TvkGauge *>(w))
            return isMin ? g->minimum() : g->maximum();
        if (auto *s = qobject_cast<QSpinBox *>(w))
            return isMin ? s->minimum() : s->maximum();
        if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
            return isMin ? d->minimum() : d->maximum();
        return {};
    }
    case ATTR_IMAGE_FILE:
        if (auto *p = qobject_cast<TvkPicture *>(w))
            return p->imageFile();
        return {};
    case ATTR_ON_TEXT:
        if (auto *s = qobject_cast<TvkSwitch *>(w))
            return s->onText();
        return {};
    case ATTR_OFF_TEXT:
        if (auto *s = qobject_cast<TvkSwitch *>(w))
            return s->offText();
        return {};
    case ATTR_WIDTH: return w->width();
    case ATTR_HEIGHT: return w->height();
    case ATTR_TOP: return w->y();
    case ATTR_LEFT: return w->x();
    case ATTR_CALLBACK_DATA: return w->property("callbackData");
    default: return {};
    }
}

int ResetTimer(int h, CtrlId id)
{
    // Returns -1 when the control is missing or is not a TvkTimer.
    auto *t = qobject_cast<TvkTimer *>(ctrl(h, id));
    if (!t)
        return -1;
    t->reset();
    return 0;
}

int InsertListItem(int h, CtrlId id, int index, const QString &text, int value)
{
    QWidget *w = ctrl(h, id);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        // A negative index appends. The value is stored as the item's data, which GetCtrlVal and
        // SetCtrlVal use.
        c->insertItem(index < 0 ? c->count() : index, text, value);
        return 0;
    }
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        auto *item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, value);
        l->insertItem(index < 0 ? l->count() : index, item);
        // The first item becomes current when no row is, so GetCtrlVal has a value.
        if (l->currentRow() < 0)
            l->setCurrentRow(0);
        return 0;
    }
    // -1 also covers a missing control, since qobject_cast of null is null.
    return -1;
}

int ClearListCtrl(int h, CtrlId id)
{
    QWidget *w = ctrl(h, id);
    if (auto *c = qobject_cast<QComboBox *>(w))
        c->clear();
    else if (auto *l = qobject_cast<QListWidget *>(w))
        l->clear();
    else
        return -1;
    return 0;
}

int PlotXY(int h, CtrlId id, const float *x, const float *y, int count, int color)
{
    auto *g = qobject_cast<TvkGraph *>(ctrl(h, id));
    if (!g)
        return -1;
    // The colour is read as a QRgb. The return value is the graph's own plot result.
    return g->plot(x, y, count, QColor::fromRgb(QRgb(color)));
}

int DeleteGraphPlot(int h, CtrlId id, int)
{
    auto *g = qobject_cast<TvkGraph *>(ctrl(h, id));
    if (!g)
        return -1;
    // The plot id is ignored, and every plot on the graph is cleared.
    g->clear();
    return 0;
}

int NewCtrl(int h, CtrlKind kind, CtrlId id, const QString &label, int top, int left)
{
    QWidget *p = panel(h);
    if (!p)
        return -1;
    QWidget *w = nullptr;
    switch (kind) {
    case CTRL_COMMAND_BUTTON: w = new QPushButton(label, p); break;
    case CTRL_TEXT_MSG: {
        auto *l = new QLabel(label, p);
        l->adjustSize();
        w = l;
        break;
    }
    case CTRL_RING: w = new QComboBox(p); break;
    case CTRL_LIST: w = new QListWidget(p); break;
    case CTRL_NUMERIC: w = new QSpinBox(p); break;
    case CTRL_STRING: w = new QLineEdit(p); break;
    }
    // The object name is the id, so ctrl can find the new control.
    w->setObjectName(QString::fromUtf8(id));
    w->move(left, top);
    // Labels size to their text through adjustSize; other controls take their size hint.
    if (kind != CTRL_TEXT_MSG)
        w->resize(w->sizeHint());
    // A child added to a panel that is already shown stays hidden until shown itself.
    w->show();
    return 0;
}

int InstallCtrlCallback(int h, CtrlId id, CtrlCallback cb, void *data)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return -1;
    // Bound directly rather than by name: run-time panels have no layout to name it.
    const QByteArray name = QByteArray("@direct:") + QByteArray::number(quintptr(cb));
    g_callbacks[name] = cb;
    w->setProperty("callback", name);
    w->setProperty("callbackData", qulonglong(reinterpret_cast<quintptr>(data)));
    bindControl(w);
    return 0;
}

// ---- Menus ------------------------------------------------------------------------------

int GetPanelMenuBar(int h)
{
    QWidget *w = panel(h);
    // The menu bar's handle is the panel's own handle, or 0 when the panel has no menu bar.
    return (w && w->findChild<QMenuBar *>()) ? h : 0;
}

int SetMenuBarAttribute(int bar, CtrlId item, UiAttr attr, const QVariant &v)
{
    QWidget *w = panel(bar);
    if (!w || attr != ATTR_ITEM_NAME)
        return -1;
    const QString name = QString::fromUtf8(item);
    // Menus are matched by object name before actions. A name found in neither is recorded as
    // missing.
    if (auto *m = w->findChild<QMenu *>(name)) {
        m->setTitle(v.toString());
        return 0;
    }
    if (auto *a = w->findChild<QAction *>(name)) {
        a->setText(v.toString());
        return 0;
    }
    g_missing.append(QString::number(g_panels[bar].resource) + ':' + name);
    return -1;
}

QVariant GetMenuBarAttribute(int bar, CtrlId item, UiAttr attr)
{
    QWidget *w = panel(bar);
    if (!w || attr != ATTR_ITEM_NAME)
        return {};
    const QString name = QString::fromUtf8(item);
    if (auto *m = w->findChild<QMenu *>(name))
        return m->title();
    if (auto *a = w->findChild<QAction *>(name))
        return a->text();
    return {};
}

// ---- Event loop -------------------------------------------------------------------------

int RunUserInterface()
{
    // Each call runs its own loop, so a call from inside a callback nests. The record is erased
    // after exec returns and before it goes out of scope.
    QEventLoop loop;
    LoopRec rec{&loop, 0};
    g_loops.push_back(&rec);
    loop.exec();
    std::erase(g_loops, &rec);
    return rec.code;
}

void QuitUserInterface(int code)
{
    // Only the innermost loop is ended. With no loop running, the call does nothing and the code
    // is not kept.
    if (g_loops.empty())
        return;
    g_loops.back()->code = code;
    g_loops.back()->loop->exit(code);
}

void ProcessSystemEvents() { QCoreApplication::processEvents(); }

namespace {

// The nesting count of processWindowEvents. While it is above zero, input and calls passed to
// runWhenFree are kept.
int g_waitDepth = 0;
std::deque<std::function<void()>> g_kept; // what arrived during a wait, in order
// Allows at most one queued flushKept at a time.
bool g_flushPosted = false;
bool g_filterInstalled = false;

void flushKept();

void scheduleFlush()
{
    if (g_flushPosted || !QCoreApplication::instance())
        return;
    g_flushPosted = true;
    // Queued to the application object, so the flush runs from the event loop after the current
    // handler returns.
    QMetaObject::invokeMethod(QCoreApplication::instance(), flushKept, Qt::QueuedConnection);
}

// Runs what was kept, oldest first, once no wait is in progress; inside one it looks again
// on the next pass of the event loop.
void flushKept()
{
    // The flag is cleared first so the flush can post itself again.
    g_flushPosted = false;
    if (g_waitDepth > 0) {
        scheduleFlush();
        return;
    }
    while (!g_kept.empty()) {
        if (g_waitDepth > 0) { // a kept call's own popup loop ran us inside a wait
            scheduleFlush();
            return;
        }
        // Each call is taken off before it runs, so it may add new calls or start a wait without
        // seeing itself again.
        auto fn = std::move(g_kept.front());
        g_kept.pop_front();
        fn();
    }
}

bool isInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    // Close counts as input, so closing a window during a wait is put off as well.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Input delivered by routes other than the window system's queue (posted or sent events)
// while a wait is in progress: kept, and delivered to its receiver afterwards.
class KeepInput : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        if (g_waitDepth == 0 || !isInput(e->type()))
            return false;
        // The event belongs to Qt and is gone after delivery, so a clone is kept. The shared_ptr
        // makes the lambda copyable, as std::function needs.
        std::shared_ptr<QEvent> copy(e->clone());
        // The receiver may be destroyed before the replay, and the replay then skips it.
        QPointer<QObject> target(receiver);
        g_kept.push_back([target, copy] {
            if (target)
                QCoreApplication::sendEvent(target, copy.get());
        });
        scheduleFlush();
        e->accept(); // handled here: not offered to the parents
        return true;
    }
};

void processWindowEvents()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The filter is installed on the first wait only, and it lasts as long as the application.
    if (!g_filterInstalled) {
        app->installEventFilter(new KeepInput(app));
        g_filterInstalled = true;
    }
    ++g_waitDepth;
    // Real user input stays in the window system's queue, in order, until the event loop
    // takes it after the wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --g_waitDepth;
    // Only the outermost wait schedules the replay of what was kept.
    if (g_waitDepth == 0 && !g_kept.empty())
        scheduleFlush();
}

} // namespace

namespace ui {

// Runs one pass of window events as a wait, with user input held back.
void linkIdle() { processWindowEvents(); }
bool waiting() { return g_waitDepth > 0; }

void post(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The call goes through runWhenFree when it arrives, so it is still put off if the loop is
    // inside a wait at that moment. Nothing happens without an application.
    QMetaObject::invokeMethod(app, [fn = std::move(fn)]() mutable { runWhenFree(std::move(fn)); },
                              Qt::QueuedConnection);
}

void runWhenFree(std::function<void()> fn)
{
    // fn runs at once only when no wait is running and nothing is kept. Otherwise it queues behind
    // the kept input, so if a kept click is pending, fn runs after it.
    if (g_waitDepth == 0 && g_kept.empty()) {
        fn();
        return;
    }
    g_kept.push_back(std::move(fn));
    scheduleFlush();
}

} // namespace ui

void Delay(double seconds)
{
    // The negated test also returns at once for NaN.
    if (!(seconds > 0))
        return;
    // For example, 0.05 seconds gives a 50000 µs deadline. Each step sleeps at most 15 ms (the
    // time left in µs plus one), so the sleeps run about 15, 15, 15 and 6 ms, with window events
    // processed between them while time remains.
    QDeadlineTimer deadline(std::chrono::microseconds(std::llround(seconds * 1e6)),
                            Qt::PreciseTimer);
    for (;;) {
        const qint64 left = deadline.remainingTimeNSecs();
        if (left <= 0)
            return;
        QThread::usleep(static_cast<unsigned long>(std::min<qint64>(left / 1000 + 1, 15000)));
        if (!deadline.hasExpired())
            processWindowEvents();
    }
}

void SetMouseCursor(int)
{
    // The argument is ignored, and every stacked override cursor is popped.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

namespace {
QString g_projectDir;
}

QString GetProjectDir()
{
    // A directory set with setProjectDir always wins.
    if (!g_projectDir.isEmpty())
        return g_projectDir;
    // The files beside the program (a build folder, an unpacked copy), else the installed
    // data folder relative to it (<prefix>/bin/tvk reads <prefix>/share/tvk).
    const QString exeDir = QCoreApplication::applicationDirPath();
#ifdef TVK_DATA_FROM_BIN
    // When built with TVK_DATA_FROM_BIN, a language.ini beside the program keeps the program's
    // folder. Otherwise the folder formed by appending the macro's path is used if it holds
    // language.ini.
    if (!QFileInfo::exists(exeDir + "/language.ini")) {
        const QString data = QDir::cleanPath(exeDir + "/" TVK_DATA_FROM_BIN);
        if (QFileInfo::exists(data + "/language.ini"))
            return data;
    }
#endif
    return exeDir;
}

// ---- Popups -----------------------------------------------------------------------------

void MessagePopup(const QString &title, const QString &text)
{
    if (g_popupHandler) {
        g_popupHandler({ui::PopupKind::Message, title, text});
        return;
    }
    // Without a handler, an information box over the active window is shown.
    QMessageBox::information(QApplication::activeWindow(), title, text);
}

int ConfirmPopup(const QString &title, const QString &text)
{
    if (g_popupHandler)
        return g_popupHandler({ui::PopupKind::Confirm, title, text}).result;
    // QMessageBox::question offers Yes and No; any answer but Yes gives 0.
    return QMessageBox::question(QApplication::activeWindow(), title, text) == QMessageBox::Yes
               ? 1
               : 0;
}

int PromptPopup(const QString &title, const QString &prompt, QString *out, int maxLength,
                bool masked)
{
    ui::PopupAnswer a;
    if (g_popupHandler) {
        ui::PopupRequest r{ui::PopupKind::Prompt, title, prompt};
        r.maxLength = maxLength;
        r.masked = masked;
        a = g_popupHandler(r);
    } else {
        QInputDialog d(QApplication::activeWindow());
        d.setWindowTitle(title);
        d.setLabelText(prompt);
        d.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        if (auto *le = d.findChild<QLineEdit *>())
            le->setMaxLength(maxLength);
        // 0 for OK and -1 for cancel, as the handler answers.
        a.result = d.exec() == QDialog::Accepted ? 0 : -1;
        a.text = d.textValue();
    }
    // out is written only for OK, cut to maxLength characters.
    if (a.result == 0 && out)
        *out = a.text.left(maxLength);
    return a.result;
}

int FileSelectPopupEx(const QString &directory, const QString &fileSpec, const QString &filters,
                      const QString &title, bool save, QString *path)
{
    QString chosen;
    if (g_popupHandler) {
        ui::PopupRequest r{ui::PopupKind::FileSelect, title, {}, fileSpec, save};
        chosen = g_popupHandler(r).text;
    } else {
        const QString filter = fileSpec + ";;" + filters;
        QFileDialog d(QApplication::activeWindow(), title, directory, filter);
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The text after the last dot becomes the default suffix, unless it holds a '*'.
        const QString ext = fileSpec.section('.', -1);
        if (!ext.isEmpty() && !ext.contains('*'))
            d.setDefaultSuffix(ext);
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            chosen = d.selectedFiles().first();
    }
    if (chosen.isEmpty())
        return 0;
    if (path)
        *path = chosen;
    // 0 when nothing was chosen, 1 when the chosen path exists, and 2 when it does not.
    return QFileInfo::exists(chosen) ? 1 : 2;
}

namespace ui {

void setProjectDir(const QString &dir) { g_projectDir = dir; }

void setPopupHandler(PopupHandler handler) { g_popupHandler = std::move(handler); }
bool hasPopupHandler() { return bool(g_popupHandler); }

PopupAnswer notifyPanelPopup(int panelHandle, const QString &title, const QString &text)
{
    if (!g_popupHandler)
        return {};
    PopupRequest r{PopupKind::Panel, title, text};
    r.panel = panelHandle;
    return g_popupHandler(r);
}

void registerCallback(const char *name, CtrlCallback cb) { g_callbacks[name] = cb; }
void registerMenuCallback(const char *name, MenuCallback cb) { g_menuCallbacks[name] = cb; }

void registerPanel(int resource, const char *name, PanelFactory factory)
{
    // Registering the same resource again replaces the earlier name and factory.
    g_factories[resource] = {name, factory};
}

QList<int> registeredPanels()
{
    // The result is in ascending resource order, since g_factories is a std::map.
    QList<int> r;
    for (const auto &[res, f] : g_factories)
        r.append(res);
    return r;
}

QString panelName(int resource)
{
    auto f = g_factories.find(resource);
    return f == g_factories.end() ? QString() : QString::fromLatin1(f->second.first);
}

namespace {
std::map<int, QList<PanelLabeller>> g_labellers;
}

void registerPanelLabeller(int resource, PanelLabeller labeller)
{
    QList<PanelLabeller> &l = g_labellers[resource];
    // An equal labeller is added only once per resource.
    if (!l.contains(labeller))
        l.append(labeller);
}

// operator[] adds an empty list for a resource not yet seen.
QList<PanelLabeller> panelLabellers(int resource) { return g_labellers[resource]; }

QStringList missingControls() { return g_missing; }
void clearMissingControls() { g_missing.clear(); }

void resetForTests()
{
    // Only top-level panels are deleted here; tab pages go with their owners.
    for (auto &[h, rec] : g_panels)
        if (rec.widget && !rec.parent)
            rec.widget->deleteLater();
    g_panels.clear();
    // Runs the deferred deletions now, so the widgets are gone when this returns. Handle
    // numbering, factories and callbacks are left as they are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_popupHandler = nullptr;
    g_missing.clear();
    g_projectDir.clear();
    g_kept.clear();
}

} // namespace ui
