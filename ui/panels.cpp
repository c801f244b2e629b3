// Panels and their handles: panels loaded by resource number and built at run time, the
// handle table, tab pages, the close and default controls of a window, the registered
// layouts and labellers, and the reset between tests.
#include "ui/runtime.h"

#include "ui/runtime_internal.h"
#include "ui/widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

using namespace ui::detail;

namespace ui::detail {

std::map<int, PanelRec> g_panels;

bool isDialog(QWidget *w)
{
    return w->windowType() == Qt::Dialog || w->windowModality() != Qt::NonModal
           || w->property("dialog").toBool();
}

int handleOf(QWidget *w)
{
    for (auto &[h, rec] : g_panels)
        if (rec.widget == w)
            return h;
    return 0;
}

QWidget *panel(int h)
{
    auto it = g_panels.find(h);
    return it == g_panels.end() ? nullptr : it->second.widget.data();
}

} // namespace ui::detail

namespace {

int g_nextHandle = 1;
std::map<int, std::pair<const char *, ui::PanelFactory>> g_factories;

int addPanel(QWidget *w, int resource, int parent)
{
    const int h = g_nextHandle++;
    g_panels[h] = {w, resource, parent};
    return h;
}

// The button Enter presses in a dialog: the one marked default (layout property "default",
// or SetPanelDefaultControl), else the dialog's only visible command button.
QPushButton *defaultButton(QWidget *dialog)
{
    const QString named = dialog->property("defaultControl").toString();
    if (!named.isEmpty())
        if (auto *b = dialog->findChild<QPushButton *>(named))
            return b;
    QPushButton *only = nullptr;
    int count = 0;
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->window() != dialog || !b->isVisibleTo(dialog))
            continue;
        if (b->isDefault())
            return b;
        only = b;
        ++count;
    }
    return count == 1 ? only : nullptr;
}

// Closing a panel's window runs its close control instead, when it has one, so the window's
// X behaves as the screen's own close or quit button. In dialogs, as desktop users expect,
// Escape does the same and Enter presses the focused command button or else the default
// one. Keys reach the panel only when the focused control has not used them (a line edit
// passes Enter on, an open list takes it itself).
class CloseFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::KeyPress)
            return isDialog(w) ? dialogKey(w, static_cast<QKeyEvent *>(e))
                               : windowKey(w, static_cast<QKeyEvent *>(e));
        if (e->type() == QEvent::Show && !e->spontaneous())
            labelForAccessibilityNow(w);
        if (e->type() == QEvent::Hide && !e->spontaneous())
            noteHidden(w);
        if (e->type() == QEvent::Resize)
            keepOnScreen(w);
        if (e->type() != QEvent::Close)
            return false;
        const QString ctrl = w->property("closeControl").toString();
        if (ctrl.isEmpty())
            return false;
        // The title bar's close does what the close control does, as Escape does: a button
        // is clicked (whatever its click runs, a callback or not), anything else gets its
        // callback's commit.
        e->ignore();
        if (!pressClose(w))
            if (QWidget *c = w->findChild<QWidget *>(ctrl))
                dispatch(c, EVENT_COMMIT);
        return true;
    }

private:
    // Escape: the close control, enabled, as a click on it would (a button clicked runs
    // whatever its click runs), else its callback's commit.
    static bool pressClose(QWidget *w)
    {
        const QString ctrl = w->property("closeControl").toString();
        QWidget *c = ctrl.isEmpty() ? nullptr : w->findChild<QWidget *>(ctrl);
        if (!c || !c->isEnabled())
            return false;
        if (auto *b = qobject_cast<QAbstractButton *>(c); b && !b->isCheckable())
            b->click();
        else
            dispatch(c, EVENT_COMMIT);
        return true;
    }

    // A screen's window: Escape does what its close control does (the main window's close
    // control ends the program: Escape does not), Enter presses the focused command button.
    static bool windowKey(QWidget *w, QKeyEvent *k)
    {
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (k->key() == Qt::Key_Escape && !qobject_cast<QMainWindow *>(w))
            return pressClose(w);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        auto *focused = qobject_cast<QPushButton *>(w->focusWidget());
        if (!focused || focused->window() != w || !focused->isEnabled())
            return false;
        focused->click();
        return true;
    }

    static bool dialogKey(QWidget *w, QKeyEvent *k)
    {
        if (k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return false;
        if (k->key() == Qt::Key_Escape)
            return pressClose(w);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        auto *focused = qobject_cast<QPushButton *>(w->focusWidget());
        QPushButton *b = focused && focused->window() == w ? focused : defaultButton(w);
        if (!b || !b->isEnabled())
            return false;
        b->click();
        return true;
    }
};

void fillTabPages(QWidget *top)
{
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

} // namespace

// ---- Panels -----------------------------------------------------------------------------

int LoadPanel(int parent, const char *, int resource)
{
    auto f = g_factories.find(resource);
    if (f == g_factories.end())
        return -1;
    QWidget *w = f->second.second();
    if (!w)
        return -1;
    if (QWidget *p = panel(parent))
        w->setParent(p, Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->installEventFilter(new CloseFilter(w));
    prepareForAccessibility();
    fillTabPages(w);
    // A field that only shows a value (a measurement) is read-only, also to a screen reader.
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (e->property("role").toString() == QLatin1String("display"))
            e->setReadOnly(true);
    const int h = addPanel(w, resource, 0);
    for (QWidget *c : w->findChildren<QWidget *>())
        bindControl(c);
    bindMenus(w, h);
    // Every screen comes back where it was left, also after it was discarded and loaded
    // again, and in the next run: its place is kept under its panel's name.
    ui::rememberPlace(h, QString::fromLatin1(f->second.first));
    return h;
}

int NewPanel(int parent, const QString &title, int top, int left, int height, int width)
{
    auto *w = new QWidget(panel(parent), Qt::Window | Qt::Dialog);
    w->setWindowTitle(title);
    w->setGeometry(left, top, width, height);
    w->setFixedSize(width, height);
    w->installEventFilter(new CloseFilter(w));
    prepareForAccessibility();
    return addPanel(w, 0, 0);
}

int DisplayPanel(int h)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    placeForShow(w);
    w->show();
    w->raise();
    noteShown(w);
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

int DiscardPanel(int h)
{
    auto it = g_panels.find(h);
    if (it == g_panels.end())
        return -1;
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
    // Over the window it belongs to, or, unless it was placed, in the middle of the screen.
    const QSize size = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
    QWidget *owner = w->parentWidget();
    if (owner && owner->isVisible())
        w->move(owner->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    else if (!w->testAttribute(Qt::WA_Moved))
        CenterPanel(h);
    w->show();
    w->raise();
    w->activateWindow();
    ui::notifyPanelPopup(h, w->windowTitle(), {});
    return 0;
}

int RemovePopup(int h)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    w->hide();
    w->setWindowModality(Qt::NonModal);
    return 0;
}

int SetPanelAttribute(int h, UiAttr attr, const QVariant &v)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    switch (attr) {
    case ATTR_TITLE:
        w->setWindowTitle(v.toString());
        captionsChanged(w);
        break;
    case ATTR_WIDTH: w->setFixedWidth(v.toInt()); break;
    case ATTR_HEIGHT: w->setFixedHeight(v.toInt()); break;
    case ATTR_TOP: w->move(w->x(), v.toInt()); break;
    case ATTR_LEFT: w->move(v.toInt(), w->y()); break;
    case ATTR_VISIBLE: w->setVisible(v.toBool()); break;
    case ATTR_DIMMED: w->setEnabled(!v.toBool()); break;
    default: return -1;
    }
    return 0;
}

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
    const QRect a = s->availableGeometry();
    w->move(a.center() - QPoint(w->width() / 2, w->height() / 2));
}

int GetPanelHandleFromTabPage(int h, CtrlId tab, int index, int *pagePanel)
{
    auto *tabs = qobject_cast<QTabWidget *>(ctrl(h, tab));
    if (!tabs || index < 0 || index >= tabs->count())
        return -1;
    QWidget *page = tabs->widget(index);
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
    w->setProperty("closeControl", QString::fromUtf8(id));
    return 0;
}

int SetPanelDefaultControl(int h, CtrlId id)
{
    QWidget *w = panel(h);
    if (!w)
        return -1;
    w->setProperty("defaultControl", QString::fromUtf8(id));
    if (auto *b = w->findChild<QPushButton *>(QString::fromUtf8(id)))
        b->setDefault(true); // drawn as the default, as users know it
    return 0;
}

namespace ui {

void registerPanel(int resource, const char *name, PanelFactory factory)
{
    g_factories[resource] = {name, factory};
}

int loadedPanel(int resource)
{
    int newest = 0;
    for (const auto &[h, rec] : g_panels)
        if (rec.resource == resource && rec.widget && h > newest)
            newest = h;
    return newest;
}

QList<int> registeredPanels()
{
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
    if (!l.contains(labeller))
        l.append(labeller);
}

QList<PanelLabeller> panelLabellers(int resource) { return g_labellers[resource]; }

void resetForTests()
{
    for (auto &[h, rec] : g_panels)
        if (rec.widget && !rec.parent)
            rec.widget->deleteLater();
    g_panels.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setPopupHandler(nullptr);
    forgetPlaces();
    clearMissingControls();
    setProjectDir({});
    clearKeptCalls();
}

} // namespace ui
