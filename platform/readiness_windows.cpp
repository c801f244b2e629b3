// The readiness set on Windows: WSAPoll over the members, and a loopback UDP socket sending
// to itself as the bell.
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/readiness.h"
#include "platform/socket_internal.h"

#include <QtGlobal>
#include <algorithm>
#include <vector>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

struct ReadinessSet::Private {
    SOCKET bell = INVALID_SOCKET;
    std::vector<WSAPOLLFD> members; // the bell first
    std::vector<WSAPOLLFD> polled;  // a copy per wait: members may change inside a handler
};

namespace {
short toPoll(short events)
{
    // WSAPoll refuses POLLPRI: urgent data is not watched here.
    return short(((events & ReadinessSet::Read) ? POLLRDNORM : 0) | ((events & ReadinessSet::Write) ? POLLWRNORM : 0));
}

short fromPoll(short e)
{
    // POLLNVAL, a handle that is not a socket or is closed, also counts as Broken.
    return short(((e & POLLRDNORM) ? ReadinessSet::Read : 0) | ((e & POLLWRNORM) ? ReadinessSet::Write : 0)
                 | ((e & (POLLHUP | POLLERR | POLLNVAL)) ? ReadinessSet::Broken : 0));
}
} // namespace

ReadinessSet::ReadinessSet() : d(new Private)
{
    startSockets();
    // Binding to loopback with port 0 lets the system pick a port, and getsockname reads it back.
    // Connecting to itself lets send and recv go without addresses. Non-blocking mode lets the
    // drain loop in wait() stop once nothing is left.
    d->bell = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof self;
    u_long on = 1;
    if (d->bell == INVALID_SOCKET || bind(d->bell, reinterpret_cast<sockaddr *>(&self), length) != 0
        || getsockname(d->bell, reinterpret_cast<sockaddr *>(&self), &length) != 0
        || connect(d->bell, reinterpret_cast<sockaddr *>(&self), length) != 0
        || ioctlsocket(d->bell, FIONBIO, &on) != 0)
        qFatal("readiness set: no loopback socket (%d)", WSAGetLastError());
    d->members.push_back({d->bell, POLLRDNORM, 0});
}

ReadinessSet::~ReadinessSet() { closesocket(d->bell); }

void ReadinessSet::watch(SocketHandle handle, short events)
{
    const SOCKET s = SOCKET(handle);
    // The search starts after index 0, so the bell can never be changed or removed.
    auto it = std::find_if(d->members.begin() + 1, d->members.end(),
                           [s](const WSAPOLLFD &p) { return p.fd == s; });
    const short want = toPoll(events);
    if (!want) {
        if (it != d->members.end())
            d->members.erase(it);
        return;
    }
    if (it == d->members.end())
        d->members.push_back({s, want, 0});
    else
        it->events = want;
}

int ReadinessSet::wait(Event *events, int max, int ms, bool members)
{
    // members false copies only the bell.
    d->polled.assign(d->members.begin(), members ? d->members.end() : d->members.begin() + 1);
    for (WSAPOLLFD &p : d->polled)
        p.revents = 0;
    const int ready = WSAPoll(d->polled.data(), ULONG(d->polled.size()), ms);
    // A timeout or a failure gives 0, and the bell is then not drained.
    if (ready <= 0)
        return 0;
    int n = 0;
    for (const WSAPOLLFD &p : d->polled) {
        if (!p.revents)
            continue;
        if (p.fd == d->bell) {
            char drain[64];
            // Every waiting datagram is drained, so several rings make one wake-up.
            while (recv(d->bell, drain, sizeof drain, 0) > 0) {
            }
        } else if (n < max) {
            events[n++] = {SocketHandle(p.fd), fromPoll(p.revents)};
        }
    }
    return n;
}

void ReadinessSet::ring()
{
    const char one = 1;
    // One byte sent to itself makes the bell readable. A failing send is ignored.
    send(d->bell, &one, 1, 0);
}

} // namespace platform
