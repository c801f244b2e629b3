/*
 * A Qt event dispatcher that runs each loop round on a platform::ReadinessSet instead of Qt's own
 * one. Socket notifiers are grouped per descriptor into Watch entries, and each entry's combined
 * interest is handed to m_set. Timers live in a plain list with due times on Clock. processEvents
 * sends posted events, works out a wait timeout from the nearest timer not already firing, blocks
 * in m_set.wait, delivers SockAct to notifiers looked up afresh, then fires due timers. interrupt
 * sets a flag that cuts the current round short, and the awake and aboutToBlock signals are
 * emitted only while connectNotify has counted listeners for them.
 */
#include "sim/dispatcher.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>

namespace sim {

namespace {
// Indexed by QSocketNotifier::Type (Read 0, Write 1, Exception 2): the interest each notifier type
// adds to its descriptor.
constexpr short kWatchEvents[3] = {platform::ReadinessSet::Read, platform::ReadinessSet::Write,
                                   platform::ReadinessSet::Urgent};
// What wakes a notifier of each type (errors and hang-ups wake readers and writers, so that
// they find out with their next call).
constexpr short kWakeEvents[3] = {platform::ReadinessSet::Read | platform::ReadinessSet::Broken,
                                  platform::ReadinessSet::Write | platform::ReadinessSet::Broken,
                                  platform::ReadinessSet::Urgent};
} // namespace

PollDispatcher::PollDispatcher() = default;
PollDispatcher::~PollDispatcher() = default;

// Qt calls this when an event is posted; ringing the set makes a wait in processEvents return so
// the event is sent.
void PollDispatcher::wakeUp() { m_set.ring(); }

void PollDispatcher::interrupt()
{
    // The flag is set before the ring, so a round woken by the ring already sees it; each
    // processEvents clears it on entry.
    m_interrupted.store(true);
    wakeUp();
}

// The counts let processEvents skip emitting a signal nobody listens to, and are atomic because
// connections can be made from other threads.
void PollDispatcher::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&QAbstractEventDispatcher::awake))
        ++m_awakeListeners;
    else if (signal == QMetaMethod::fromSignal(&QAbstractEventDispatcher::aboutToBlock))
        ++m_blockListeners;
}

void PollDispatcher::disconnectNotify(const QMetaMethod &signal)
{
    // Disconnecting every signal at once names none: the counts then stay as they were, and
    // the signals go on being emitted (to nobody, which is harmless). A count never drops
    // below 0.
    auto drop = [](std::atomic<int> &count) {
        int n = count.load();
        // On failure compare_exchange_weak reloads n, so the loop retries until it decrements or
        // sees 0.
        while (n > 0 && !count.compare_exchange_weak(n, n - 1)) {
        }
    };
    if (signal == QMetaMethod::fromSignal(&QAbstractEventDispatcher::awake))
        drop(m_awakeListeners);
    else if (signal == QMetaMethod::fromSignal(&QAbstractEventDispatcher::aboutToBlock))
        drop(m_blockListeners);
}

// --------------------------------------------------------------------------- notifiers

void PollDispatcher::watch(const Watch &w)
{
    // The union of the interests of the notifiers still present; it is 0 once all three are gone.
    short events = 0;
    for (int type = 0; type < 3; ++type)
        if (w.notifier[type])
            events |= kWatchEvents[type];
    m_set.watch(w.fd, events);
}

void PollDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const qintptr fd = notifier->socket();
    const int type = int(notifier->type());
    auto it = std::find_if(m_watches.begin(), m_watches.end(), [fd](const Watch &w) { return w.fd == fd; });
    if (it == m_watches.end())
        it = m_watches.insert(m_watches.end(), Watch{fd});
    // The newer notifier replaces the older one, which then gets no more events.
    if (it->notifier[type] && it->notifier[type] != notifier)
        qWarning("tvk-sim: two socket notifiers of one type on descriptor %lld", qlonglong(fd));
    it->notifier[type] = notifier;
    watch(*it);
}

void PollDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const qintptr fd = notifier->socket();
    const int type = int(notifier->type());
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        if (it->fd != fd || it->notifier[type] != notifier)
            continue;
        it->notifier[type] = nullptr;
        watch(*it);
        // Erasing invalidates it, which is why the function returns straight after.
        if (!it->notifier[0] && !it->notifier[1] && !it->notifier[2])
            m_watches.erase(it);
        return;
    }
}

// ------------------------------------------------------------------------------ timers

PollDispatcher::Timer *PollDispatcher::findTimer(int id)
{
    for (Timer &t : m_timers)
        if (t.id == id)
            return &t;
    return nullptr;
}

void PollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    // The timer type is kept only for registeredTimers; scheduling treats every type alike.
    m_timers.push_back({timerId, interval, timerType, object, Clock::now() + std::chrono::milliseconds(interval)});
}

bool PollDispatcher::unregisterTimer(int timerId)
{
    const auto n = std::erase_if(m_timers, [timerId](const Timer &t) { return t.id == timerId; });
    return n > 0;
}

bool PollDispatcher::unregisterTimers(QObject *object)
{
    const auto n = std::erase_if(m_timers, [object](const Timer &t) { return t.object == object; });
    return n > 0;
}

QList<QAbstractEventDispatcher::TimerInfo> PollDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> out;
    for (const Timer &t : m_timers)
        if (t.object == object)
            out.append(TimerInfo(t.id, int(t.interval), t.type));
    return out;
}

int PollDispatcher::remainingTime(int timerId)
{
    const Timer *t = findTimer(timerId);
    if (!t)
        return -1;
    // Rounding up means 0.2 ms left reports 1, not 0; an overdue timer reports 0 and an unknown id
    // -1.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t->due - Clock::now()).count();
    return int(std::max<qint64>(0, left));
}

// Returns 0 for no wait and -1 for an unbounded one. A timer due in 3.4 ms gives 4, capped at one
// day. Timers in their handler are skipped, so a nested loop does not spin on its own overdue
// timer.
int PollDispatcher::waitTimeout(bool wait) const
{
    if (!wait)
        return 0;
    if (m_timers.empty())
        return -1;
    auto next = Clock::time_point::max();
    for (const Timer &t : m_timers)
        if (!t.firing)
            next = std::min(next, t.due);
    if (next == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<qint64>(left, 0, 24 * 3600 * 1000));
}

bool PollDispatcher::fireTimers()
{
    if (m_timers.empty())
        return false;
    const auto now = Clock::now();
    // Ids are collected first because handlers may add or remove timers and so move the list.
    std::vector<int> due;
    for (const Timer &t : m_timers)
        if (!t.firing && t.due <= now)
            due.push_back(t.id);
    for (int id : due) {
        Timer *t = findTimer(id); // a handler before it may have stopped it
        if (!t)
            continue;
        const auto interval = std::chrono::milliseconds(t->interval);
        // With interval 100 and due 1000, at now 1005 the next due is 1100; at now 1250 it becomes
        // 1350, with no catch-up burst.
        t->due += interval;
        if (t->due <= now) // fallen behind (or a zero timer): no burst to catch up
            t->due = now + interval;
        // The flag keeps a nested processEvents from firing this timer again before its handler
        // returns.
        t->firing = true;
        QObject *object = t->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        if ((t = findTimer(id))) // may be gone, and the list may have moved
            t->firing = false;
    }
    // True even when every due timer was stopped before its turn came.
    return !due.empty();
}

// ------------------------------------------------------------------------------- round

bool PollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_interrupted.store(false);
    if (m_awakeListeners.load(std::memory_order_relaxed) > 0)
        emit awake();
    QCoreApplication::sendPostedEvents(); // anything posted later wakes the wait below

    // A handler of a posted event may have called interrupt; the round then does not block.
    const bool wait = flags.testFlag(QEventLoop::WaitForMoreEvents) && !m_interrupted.load();
    const bool sockets = !flags.testFlag(QEventLoop::ExcludeSocketNotifiers);
    const bool timers = !flags.testFlag(QEventLoop::X11ExcludeTimers);
    // With timers excluded, the wait ignores them: unbounded if waiting, otherwise none.
    const int timeout = timers ? waitTimeout(wait) : (wait ? -1 : 0);

    if (wait && m_blockListeners.load(std::memory_order_relaxed) > 0)
        emit aboutToBlock();
    // At most 32 ready descriptors are taken in one round.
    platform::ReadinessSet::Event events[32];
    const int ready = m_set.wait(events, int(std::size(events)), timeout, sockets);
    if (wait && m_awakeListeners.load(std::memory_order_relaxed) > 0)
        emit awake();

    bool handled = false;
    for (int i = 0; i < ready; ++i) {
        const qintptr fd = events[i].handle;
        // Look each notifier up again just before its event: an earlier handler may have
        // disabled or deleted it, or closed its descriptor.
        for (int type = 0; type < 3 && !m_interrupted.load(); ++type) {
            if (!(events[i].ready & kWakeEvents[type]))
                continue;
            auto it = std::find_if(m_watches.begin(), m_watches.end(), [fd](const Watch &w) { return w.fd == fd; });
            QSocketNotifier *notifier = it == m_watches.end() ? nullptr : it->notifier[type];
            if (!notifier)
                continue;
            QEvent event(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &event);
            handled = true;
        }
    }
    // Timers come after sockets and are skipped once the round is interrupted.
    if (timers && !m_interrupted.load())
        handled |= fireTimers();
    return handled;
}

} // namespace sim
