// Sockets on POSIX systems.
#include "platform/socket.h"
#include "platform/socket_internal.h"

#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef MSG_NOSIGNAL
// Systems without this flag get 0, and sendSome then passes no flag at all.
#define MSG_NOSIGNAL 0
#endif

namespace platform {

// Called by parseAddress and lookUpHost on every system.
void startSockets() {}

namespace {
// Several system codes fold into one SocketErrc, and every code not listed becomes Other.
SocketErrc fromErrno(int e)
{
    switch (e) {
    case 0: return SocketErrc::None;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return SocketErrc::WouldBlock;
    case EINPROGRESS:
    case EALREADY:
    case EINTR: // a connect interrupted goes on in the background
        return SocketErrc::InProgress;
    case ECONNREFUSED:
    case EINVAL:
        return SocketErrc::Refused;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
        return SocketErrc::Reset;
    case EACCES:
    case EPERM:
        return SocketErrc::Access;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return SocketErrc::Resource;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return SocketErrc::Unsupported;
    case EADDRINUSE:
        return SocketErrc::AddressInUse;
    case ETIMEDOUT:
        return SocketErrc::TimedOut;
    default:
        return SocketErrc::Other;
    }
}

// Kept per thread and saved right after each failing call, because errno can be changed by any
// later library call before the caller asks lastSocketError().
thread_local int t_lastError = 0;

void keep(int e) { t_lastError = e; }
} // namespace

SocketErrc lastSocketError() { return fromErrno(t_lastError); }
// This is the text for the saved number, not for the current errno.
QString lastSocketErrorText() { return QString::fromLocal8Bit(std::strerror(t_lastError)); }

SocketHandle openStreamSocket(int family)
{
    // Non-blocking and close-on-exec are set as the socket is made, so a child program started in
    // between cannot inherit it.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        keep(errno);
    return fd;
}

void closeSocket(SocketHandle s)
{
    // Negative handles such as kNoSocket are ignored, so closing the result of a failed open does
    // nothing.
    if (s >= 0)
        ::close(int(s));
}

SocketErrc startConnect(SocketHandle s, const SocketAddress &address)
{
    if (::connect(int(s), address.address(), socklen_t(address.length)) == 0)
        return SocketErrc::None;
    keep(errno);
    return fromErrno(errno);
}

SocketErrc connectResult(SocketHandle s)
{
    int err = 0;
    socklen_t len = sizeof err;
    // When getsockopt itself fails, its own errno stands as the outcome of the connect.
    if (::getsockopt(int(s), SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    keep(err);
    // Still in progress after a wakeup cannot be told apart from a refusal here.
    return err == EINPROGRESS ? SocketErrc::Other : fromErrno(err);
}

short waitSocket(SocketHandle s, short events, int ms)
{
    // Hangup is never asked for, because poll reports POLLHUP and POLLERR whatever was requested.
    const short want = short(((events & Readable) ? POLLIN : 0) | ((events & Writable) ? POLLOUT : 0));
    // remainingTime() shrinks across the retries, so interruptions do not lengthen the total wait;
    // a negative ms waits forever, and poll gets -1.
    QDeadlineTimer deadline(ms);
    for (;;) {
        pollfd p{int(s), want, 0};
        const int n = ::poll(&p, 1, int(deadline.remainingTime()));
        if (n > 0) {
            short ready = 0;
            // An error or a hangup also counts as the requested readiness, so the caller's next
            // recv, send or connectResult() meets the failure.
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                ready |= Readable & events;
            if (p.revents & (POLLOUT | POLLHUP | POLLERR))
                ready |= Writable & events;
            if (p.revents & (POLLHUP | POLLNVAL))
                ready |= Hangup;
            // When poll woke only for unrequested conditions, Hangup is returned so that a wakeup
            // never looks like a timeout (0).
            return ready ? ready : short(Hangup);
        }
        // Any error other than EINTR also gives 0, just as a timeout does.
        if (n == 0 || errno != EINTR)
            return 0;
    }
}

// Only EINTR is retried; a partial send is returned as it is, and the caller sends the rest.
qint64 sendSome(SocketHandle s, const char *data, qint64 size)
{
    for (;;) {
        const ssize_t n = ::send(int(s), data, size_t(size), MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            keep(errno);
            return -1;
        }
    }
}

qint64 receiveSome(SocketHandle s, char *to, qint64 max)
{
    for (;;) {
        // 0 means the peer closed, or that max was 0.
        const ssize_t n = ::recv(int(s), to, size_t(max), 0);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            keep(errno);
            return -1;
        }
    }
}

void setNoDelay(SocketHandle s)
{
    const int on = 1;
    ::setsockopt(int(s), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void setReceiveBuffer(SocketHandle s, int bytes)
{
    ::setsockopt(int(s), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

SocketHandle listenOn(const SocketAddress &a, bool dualStack, quint16 *boundPort, QString *why)
{
    // fail() reads errno, so it must run directly after the call that failed; the setsockopt
    // results are not checked and never lead to it.
    const int fd = ::socket(a.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const auto fail = [&] {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return kNoSocket;
    };
    if (fd < 0)
        return fail();
    // A port left in TIME_WAIT by an earlier run can be taken again at once.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // With IPV6_V6ONLY cleared, IPv4 clients arrive as IPv4-mapped IPv6 addresses.
    if (dualStack) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    if (::bind(fd, a.address(), socklen_t(a.length)) != 0 || ::listen(fd, 128) != 0)
        return fail();
    sockaddr_storage bound{};
    socklen_t got = sizeof bound;
    // getsockname tells which port the system chose when port 0 was asked, for example 0 becoming
    // 45123.
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &got) != 0)
        return fail();
    if (boundPort)
        *boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                                       : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    return fd;
}

SocketHandle acceptConnection(SocketHandle listener)
{
    for (;;) {
        // The flags are set as the socket is accepted; the peer's address is not asked for.
        const int fd = ::accept4(int(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno != EINTR) {
            keep(errno);
            return kNoSocket;
        }
    }
}

} // namespace platform
