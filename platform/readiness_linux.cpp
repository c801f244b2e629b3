// The readiness set on Linux: a level-triggered epoll set and an eventfd as the bell.
#include "platform/readiness.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

struct ReadinessSet::Private {
    int epoll = -1;
    int bell = -1;
    // Records which descriptors were added, so watch() can choose ADD or MOD and removal knows
    // whether there is anything to delete.
    std::unordered_map<int, quint32> watched; // descriptor -> epoll events
};

namespace {
quint32 toEpoll(short events)
{
    return ((events & ReadinessSet::Read) ? EPOLLIN : 0) | ((events & ReadinessSet::Write) ? EPOLLOUT : 0)
           | ((events & ReadinessSet::Urgent) ? EPOLLPRI : 0);
}

short fromEpoll(quint32 e)
{
    return short(((e & EPOLLIN) ? ReadinessSet::Read : 0) | ((e & EPOLLOUT) ? ReadinessSet::Write : 0)
                 | ((e & EPOLLPRI) ? ReadinessSet::Urgent : 0)
                 | ((e & (EPOLLHUP | EPOLLERR)) ? ReadinessSet::Broken : 0));
}
} // namespace

ReadinessSet::ReadinessSet() : d(new Private)
{
    d->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    d->bell = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d->epoll < 0 || d->bell < 0)
        qFatal("readiness set: epoll/eventfd: %s", strerror(errno));
    // The bell joins the set for reading, so ring() ends an epoll_wait in progress.
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = d->bell;
    ::epoll_ctl(d->epoll, EPOLL_CTL_ADD, d->bell, &e);
}

ReadinessSet::~ReadinessSet()
{
    ::close(d->bell);
    ::close(d->epoll);
}

void ReadinessSet::watch(SocketHandle handle, short events)
{
    const int fd = int(handle);
    epoll_event e{};
    e.data.fd = fd;
    e.events = toEpoll(events);
    const auto it = d->watched.find(fd);
    if (!e.events) {
        if (it != d->watched.end()) {
            ::epoll_ctl(d->epoll, EPOLL_CTL_DEL, fd, &e); // EBADF once the descriptor is closed
            d->watched.erase(it);
        }
        return;
    }
    const bool known = it != d->watched.end();
    // A descriptor closed and reopened under the same number may still be in the set, or
    // may have left it with its old file: try the other operation when one fails.
    if (::epoll_ctl(d->epoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &e) != 0
        && ::epoll_ctl(d->epoll, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &e) != 0)
        qWarning("readiness set: cannot watch descriptor %d: %s", fd, strerror(errno));
    // Recorded even when both operations failed, so the next call tries MOD first.
    d->watched[fd] = e.events;
}

int ReadinessSet::wait(Event *events, int max, int ms, bool members)
{
    epoll_event found[32];
    int ready = 0;
    if (members) {
        do
            ready = ::epoll_wait(d->epoll, found, std::min<int>(max + 1, int(std::size(found))), ms);
        while (ready < 0 && errno == EINTR);
    } else {
        // With members false, only the bell is polled, so member readiness neither ends the wait
        // nor is reported.
        pollfd p{d->bell, POLLIN, 0};
        if (::poll(&p, 1, ms) > 0) {
            found[0].data.fd = d->bell;
            ready = 1;
        }
    }
    int n = 0;
    for (int i = 0; i < ready; ++i) {
        if (found[i].data.fd == d->bell) {
            quint64 count;
            // A read returns the eventfd counter and resets it to 0, so any number of rings before
            // a wait make a single wake-up.
            while (::read(d->bell, &count, sizeof count) < 0 && errno == EINTR) {
            }
        } else if (n < max) {
            // Members beyond max are left out here. The set is level-triggered, so they are
            // reported again on the next wait.
            events[n++] = {found[i].data.fd, fromEpoll(found[i].events)};
        }
    }
    return n;
}

void ReadinessSet::ring()
{
    // Adds 1 to the eventfd counter, which makes the bell readable.
    const quint64 one = 1;
    while (::write(d->bell, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

} // namespace platform
