// Waiting: the event loop (RunUserInterface), what a wait inside a callback lets through
// (linkIdle, Delay), what it keeps for afterwards (timer ticks, posted calls, input), and
// the calling off of a timer tick whose window is closed while it waits.
#include "ui/runtime.h"

#include "ui/runtime_internal.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct LoopRec {
    QEventLoop *loop;
    int code = 0;
};
std::vector<LoopRec *> g_loops;

} // namespace

// ---- Event loop -------------------------------------------------------------------------

int RunUserInterface()
{
    QEventLoop loop;
    LoopRec rec{&loop, 0};
    g_loops.push_back(&rec);
    loop.exec();
    std::erase(g_loops, &rec);
    return rec.code;
}

void QuitUserInterface(int code)
{
    if (g_loops.empty())
        return;
    g_loops.back()->code = code;
    g_loops.back()->loop->exit(code);
}

void ProcessSystemEvents() { QCoreApplication::processEvents(); }

namespace {

int g_waitDepth = 0;
std::deque<std::function<void()>> g_kept; // calls and input kept for after a wait, in order
bool g_flushPosted = false;
bool g_filterInstalled = false;

// The timer tick whose callback runs now (innermost), and whether it was called off.
struct TickRec {
    QPointer<QWidget> window;           // the window of the ticking timer
    QPointer<QAbstractButton> pressed;  // a close button pressed during the tick's waits
    bool calledOff = false;
};
TickRec *g_tick = nullptr;
QPointer<QWidget> g_mainWindow; // ui::setMainPanel

void flushKept();

void scheduleFlush()
{
    if (g_flushPosted || !QCoreApplication::instance())
        return;
    g_flushPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), flushKept, Qt::QueuedConnection);
}

// Runs what was kept, oldest first, once no wait is in progress; inside one it looks again
// on the next pass of the event loop.
void flushKept()
{
    g_flushPosted = false;
    if (g_waitDepth > 0) {
        scheduleFlush();
        return;
    }
    while (!g_kept.empty()) {
        if (g_waitDepth > 0) { // checked before each call too: never inside a wait
            scheduleFlush();
            return;
        }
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
    case QEvent::Close:
    case QEvent::Shortcut: // a key sequence of a menu item or button, sent to it
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// The top-level widget an event goes to: its receiver's window, or the widget behind the
// native window it was delivered to.
QWidget *topOf(QObject *receiver)
{
    if (receiver->isWidgetType())
        return static_cast<QWidget *>(receiver)->window();
    if (auto *window = qobject_cast<QWindow *>(receiver))
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
    return nullptr;
}

// The button a window runs when it is asked to close (SetPanelCloseControl, or the layout's
// "closeControl" property); null when it has none.
QAbstractButton *closeButton(QWidget *top)
{
    const QString name = top->property("closeControl").toString();
    return name.isEmpty() ? nullptr : top->findChild<QAbstractButton *>(name);
}

// Whether the mouse event points at button b (its receiver, or a child of the receiver at
// the event's position, is b or lies inside it).
bool pointsAt(QObject *receiver, QMouseEvent *m, QAbstractButton *b)
{
    QWidget *at = receiver->isWidgetType() ? static_cast<QWidget *>(receiver) : topOf(receiver);
    if (!at)
        return false;
    if (QWidget *child = at->childAt(m->position().toPoint()))
        at = child;
    for (QWidget *w = at; w; w = w->parentWidget())
        if (w == b)
            return true;
    return false;
}

// Input kept during a wait of a timer tick that asks for its window to close, or for the
// main window to close (which ends the program): the window's close, a click on its close
// button, the space bar on that button or Escape in a screen's window. The tick is called off: its remaining exchanges
// and pauses do not run (LinkHost::calledOff), and the close runs once it has returned.
void noteCloseRequest(QObject *receiver, QEvent *e)
{
    if (!g_tick || g_tick->calledOff)
        return;
    QWidget *top = topOf(receiver);
    if (!top || (top != g_tick->window && top != g_mainWindow))
        return;
    QAbstractButton *close = closeButton(top);
    switch (e->type()) {
    case QEvent::Close:
        g_tick->calledOff = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(e);
        if (!close || !close->isEnabled() || m->button() != Qt::LeftButton || !pointsAt(receiver, m, close))
            return;
        if (e->type() == QEvent::MouseButtonPress)
            g_tick->pressed = close;
        else if (g_tick->pressed == close)
            g_tick->calledOff = true;
        break;
    }
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(e);
        if (close && close->isEnabled() && close->hasFocus() && k->key() == Qt::Key_Space)
            g_tick->calledOff = true;
        // Escape in a screen's window presses its close button (the main window's is left).
        else if (close && close->isEnabled() && top != g_mainWindow && k->key() == Qt::Key_Escape
                 && !(k->modifiers() & ~Qt::KeypadModifier))
            g_tick->calledOff = true;
        break;
    }
    default:
        break;
    }
}

// Input that reaches the program while a wait is in progress (from the window system, or
// posted or sent events): kept, and delivered to its receiver afterwards.
class KeepInput : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        if (g_waitDepth == 0 || !isInput(e->type()))
            return false;
        noteCloseRequest(receiver, e);
        std::shared_ptr<QEvent> copy(e->clone());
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
    if (!g_filterInstalled) {
        app->installEventFilter(new KeepInput(app));
        g_filterInstalled = true;
    }
    ++g_waitDepth;
    // User input is taken from the window system too, so that a close asked for meanwhile
    // is seen; KeepInput keeps all of it, in order, for after the wait.
    QCoreApplication::processEvents();
    --g_waitDepth;
    if (g_waitDepth == 0 && !g_kept.empty())
        scheduleFlush();
}

} // namespace

namespace ui {

void linkIdle() { processWindowEvents(); }
bool waiting() { return g_waitDepth > 0; }
bool tickCalledOff() { return g_tick && g_tick->calledOff; }

void setMainPanel(int panel) { g_mainWindow = detail::panel(panel); }

void post(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [fn = std::move(fn)]() mutable { runWhenFree(std::move(fn)); },
                              Qt::QueuedConnection);
}

void runWhenFree(std::function<void()> fn)
{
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
    if (!(seconds > 0) || ui::tickCalledOff())
        return;
    QDeadlineTimer deadline(std::chrono::microseconds(std::llround(seconds * 1e6)),
                            Qt::PreciseTimer);
    for (;;) {
        const qint64 left = deadline.remainingTimeNSecs();
        if (left <= 0)
            return;
        QThread::usleep(static_cast<unsigned long>(std::min<qint64>(left / 1000 + 1, 15000)));
        if (deadline.hasExpired())
            return;
        processWindowEvents();
        if (ui::tickCalledOff())
            return;
    }
}

namespace ui::detail {

void clearKeptCalls()
{
    g_kept.clear();
    g_mainWindow = nullptr;
}

void runTick(QWidget *timer, const std::function<void()> &tick)
{
    TickRec rec;
    rec.window = timer->window();
    TickRec *const outer = std::exchange(g_tick, &rec);
    tick();
    g_tick = outer;
    if (!rec.calledOff)
        return;
    // The close runs from the input kept for it. Should the window still be there after it
    // (the close was declined), its poll goes on: the timer the tick left stopped ticks again.
    post([timer = QPointer<QWidget>(timer)] {
        auto *t = qobject_cast<TvkTimer *>(timer.data());
        if (t && !t->isActive())
            t->setActive(true);
    });
}

} // namespace ui::detail
