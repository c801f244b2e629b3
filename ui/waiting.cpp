// Waiting: the event loop (RunUserInterface), what a wait inside a callback lets through
// (linkIdle, Delay), and what it keeps for afterwards (timer ticks, posted calls, input).
#include "ui/runtime.h"

#include "ui/runtime_internal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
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
    // Real user input stays in the window system's queue, in order, until the event loop
    // takes it after the wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --g_waitDepth;
    if (g_waitDepth == 0 && !g_kept.empty())
        scheduleFlush();
}

} // namespace

namespace ui {

void linkIdle() { processWindowEvents(); }
bool waiting() { return g_waitDepth > 0; }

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
    if (!(seconds > 0))
        return;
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

namespace ui::detail {

void clearKeptCalls() { g_kept.clear(); }

} // namespace ui::detail
