#include "sim/dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sim {

namespace {
constexpr quint32 kWatchEvents[3] = {EPOLLIN, EPOLLOUT, EPOLLPRI};
// What wakes a notifier of each type (errors and hang-ups wake readers and writers, so that
// they find out with their next call).
constexpr quint32 kWakeEvents[3] = {EPOLLIN | EPOLLHUP | EPOLLERR, EPOLLOUT | EPOLLHUP | EPOLLERR, EPOLLPRI};
} // namespace

PollDispatcher::PollDispatcher()
    : m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_epoll < 0 || m_wake < 0)
        qFatal("tvk-sim: epoll/eventfd: %s", strerror(errno));
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = m_wake;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &e);
}

PollDispatcher::~PollDispatcher()
{
    ::close(m_wake);
    ::close(m_epoll);
}

void PollDispatcher::wakeUp()
{
    const quint64 one = 1;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void PollDispatcher::interrupt()
{
    m_interrupted.store(true);
    wakeUp();
}

// --------------------------------------------------------------------------- notifiers

void PollDispatcher::watch(const Watch &w, bool known)
{
    epoll_event e{};
    e.data.fd = w.fd;
    for (int type = 0; type < 3; ++type)
        if (w.notifier[type])
            e.events |= kWatchEvents[type];
    if (!e.events) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, w.fd, &e); // EBADF once the descriptor is closed
        return;
    }
    // A descriptor closed and reopened under the same number may still be in the set, or
    // may have left it with its old file: try the other operation when one fails.
    const int first = known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (::epoll_ctl(m_epoll, first, w.fd, &e) != 0
        && ::epoll_ctl(m_epoll, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, w.fd, &e) != 0)
        qWarning("tvk-sim: cannot watch descriptor %d: %s", w.fd, strerror(errno));
}

void PollDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket()), type = int(notifier->type());
    auto it = std::find_if(m_watches.begin(), m_watches.end(), [fd](const Watch &w) { return w.fd == fd; });
    const bool known = it != m_watches.end();
    if (!known)
        it = m_watches.insert(m_watches.end(), Watch{fd});
    if (it->notifier[type] && it->notifier[type] != notifier)
        qWarning("tvk-sim: two socket notifiers of one type on descriptor %d", fd);
    it->notifier[type] = notifier;
    watch(*it, known);
}

void PollDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket()), type = int(notifier->type());
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        if (it->fd != fd || it->notifier[type] != notifier)
            continue;
        it->notifier[type] = nullptr;
        watch(*it, true);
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
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t->due - Clock::now()).count();
    return int(std::max<qint64>(0, left));
}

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
    std::vector<int> due;
    for (const Timer &t : m_timers)
        if (!t.firing && t.due <= now)
            due.push_back(t.id);
    for (int id : due) {
        Timer *t = findTimer(id); // a handler before it may have stopped it
        if (!t)
            continue;
        const auto interval = std::chrono::milliseconds(t->interval);
        t->due += interval;
        if (t->due <= now) // fallen behind (or a zero timer): no burst to catch up
            t->due = now + interval;
        t->firing = true;
        QObject *object = t->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        if ((t = findTimer(id))) // may be gone, and the list may have moved
            t->firing = false;
    }
    return !due.empty();
}

// ------------------------------------------------------------------------------- round

bool PollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_interrupted.store(false);
    emit awake();
    QCoreApplication::sendPostedEvents(); // anything posted later wakes the wait below

    const bool wait = flags.testFlag(QEventLoop::WaitForMoreEvents) && !m_interrupted.load();
    const bool sockets = !flags.testFlag(QEventLoop::ExcludeSocketNotifiers);
    const bool timers = !flags.testFlag(QEventLoop::X11ExcludeTimers);
    const int timeout = timers ? waitTimeout(wait) : (wait ? -1 : 0);

    if (wait)
        emit aboutToBlock();
    epoll_event events[32];
    int ready = 0;
    if (sockets) {
        do
            ready = ::epoll_wait(m_epoll, events, int(std::size(events)), timeout);
        while (ready < 0 && errno == EINTR);
    } else { // only the wake-up counts this round
        pollfd p{m_wake, POLLIN, 0};
        if (::poll(&p, 1, timeout) > 0) {
            events[0].data.fd = m_wake;
            events[0].events = EPOLLIN;
            ready = 1;
        }
    }
    if (wait)
        emit awake();

    bool handled = false;
    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_wake) {
            quint64 count;
            while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
            }
            continue;
        }
        // Look each notifier up again just before its event: an earlier handler may have
        // disabled or deleted it, or closed its descriptor.
        for (int type = 0; type < 3 && !m_interrupted.load(); ++type) {
            if (!(events[i].events & kWakeEvents[type]))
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
    if (timers && !m_interrupted.load())
        handled |= fireTimers();
    return handled;
}

} // namespace sim
