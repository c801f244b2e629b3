// Sockets on Windows (Winsock 2).
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/socket.h"
#include "platform/socket_internal.h"

#include <QDeadlineTimer>
#include <cstring>
#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace platform {

// call_once starts the library once even when several threads call this first, and the later
// callers wait until that has finished.
void startSockets()
{
    // Winsock must be started once in a process before its first call.
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        // Version 2.2 of the socket library is requested.
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

namespace {

// Holds WSAGetLastError() numbers per thread, saved before any later call can change them.
thread_local int t_lastError = 0;

void keep(int e) { t_lastError = e; }

// WSAENOTCONN and WSAESHUTDOWN count as Reset, so sending or receiving on a finished connection
// reads as the peer having gone.
SocketErrc fromWsa(int e)
{
    switch (e) {
    case 0: return SocketErrc::None;
    case WSAEWOULDBLOCK: return SocketErrc::WouldBlock;
    case WSAEINPROGRESS:
    case WSAEALREADY:
    case WSAEINTR:
        return SocketErrc::InProgress;
    case WSAECONNREFUSED:
    case WSAEINVAL:
        return SocketErrc::Refused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
    case WSAENOTCONN:
        return SocketErrc::Reset;
    case WSAEACCES: return SocketErrc::Access;
    case WSAEMFILE:
    case WSAENOBUFS:
    case WSA_NOT_ENOUGH_MEMORY:
        return SocketErrc::Resource;
    case WSAEAFNOSUPPORT:
    case WSAEPROTONOSUPPORT:
        return SocketErrc::Unsupported;
    case WSAEADDRINUSE: return SocketErrc::AddressInUse;
    case WSAETIMEDOUT: return SocketErrc::TimedOut;
    default: return SocketErrc::Other;
    }
}

// SOCKET and qintptr have the same width; INVALID_SOCKET, all bits set, turns into -1, which is
// kNoSocket.
SOCKET native(SocketHandle s) { return SOCKET(s); }

bool nonBlocking(SOCKET s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

// FormatMessageW allocates text itself; when it fails, text stays null and the message falls back
// to the number itself. trimmed() drops the line break that ends system messages.
QString errorText(int e)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(e), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString out = n ? QString::fromWCharArray(text, int(n)).trimmed()
                    : QStringLiteral("socket error %1").arg(e);
    LocalFree(text);
    return out;
}
} // namespace

SocketErrc lastSocketError() { return fromWsa(t_lastError); }
QString lastSocketErrorText() { return errorText(t_lastError); }

SocketHandle openStreamSocket(int family)
{
    startSockets();
    // WSA_FLAG_NO_HANDLE_INHERIT keeps child programs from inheriting the socket from the moment
    // it is made.
    const SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        keep(WSAGetLastError());
        return kNoSocket;
    }
    // The error is saved before closesocket, which could replace the thread's last error.
    if (!nonBlocking(s)) {
        keep(WSAGetLastError());
        closesocket(s);
        return kNoSocket;
    }
    // An IPv6 socket here is IPv6-only unless told otherwise; Linux lets it reach IPv4
    // through mapped addresses (::ffff:127.0.0.1), and so must this one.
    if (family == AF_INET6) {
        const DWORD off = 0;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&off), sizeof off);
    }
    return SocketHandle(s);
}

void closeSocket(SocketHandle s)
{
    if (s != kNoSocket)
        closesocket(native(s));
}

SocketErrc startConnect(SocketHandle s, const SocketAddress &address)
{
    // Winsock takes the address length as an int.
    if (::connect(native(s), address.address(), address.length) == 0)
        return SocketErrc::None;
    const int e = WSAGetLastError();
    keep(e);
    // A non-blocking connect that goes on says "would block" here.
    return e == WSAEWOULDBLOCK ? SocketErrc::InProgress : fromWsa(e);
}

SocketErrc connectResult(SocketHandle s)
{
    int err = 0;
    int len = sizeof err;
    if (getsockopt(native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&err), &len) != 0)
        err = WSAGetLastError();
    keep(err);
    // Unlike on POSIX systems, there is no special case here for a connect still in progress.
    return fromWsa(err);
}

short waitSocket(SocketHandle s, short events, int ms)
{
    // select() rather than WSAPoll(): the latter does not report a refused connect on some
    // versions of Windows. A failed connect shows in the exception set.
    QDeadlineTimer deadline(ms);
    // The exception set is always watched, so a failed connect ends the wait even when only
    // Writable was asked for.
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (events & Readable)
        FD_SET(native(s), &readable);
    if (events & Writable)
        FD_SET(native(s), &writable);
    FD_SET(native(s), &failed);
    const qint64 left = deadline.remainingTime();
    // The remaining time is split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs,
    // and 0 just looks. A deadline that never ends leaves left negative, and a null timeout waits
    // without limit.
    timeval tv{long(left / 1000), long((left % 1000) * 1000)};
    // Winsock ignores the first argument. A timeout and an error both return 0, and unlike on
    // POSIX systems nothing is retried.
    const int n = select(0, &readable, &writable, &failed, left < 0 ? nullptr : &tv);
    if (n <= 0)
        return 0;
    short ready = 0;
    if (FD_ISSET(native(s), &readable))
        ready |= Readable;
    if (FD_ISSET(native(s), &writable))
        ready |= Writable;
    // An exception also reports the requested events, so a caller waiting for Writable on a
    // connect wakes up and then asks connectResult().
    if (FD_ISSET(native(s), &failed))
        ready |= short(Hangup | (events & (Readable | Writable)));
    return ready;
}

qint64 sendSome(SocketHandle s, const char *data, qint64 size)
{
    // The length is an int, so a request is cut to 1 << 30 (1073741824) bytes and the caller sends
    // the rest; Windows raises no signal for a broken connection, so no flag is needed.
    const int n = ::send(native(s), data, int(qMin<qint64>(size, 1 << 30)), 0);
    if (n == SOCKET_ERROR) {
        keep(WSAGetLastError());
        return -1;
    }
    return n;
}

qint64 receiveSome(SocketHandle s, char *to, qint64 max)
{
    // Cut to 1 << 30 bytes, as in sendSome; 0 means the peer closed.
    const int n = ::recv(native(s), to, int(qMin<qint64>(max, 1 << 30)), 0);
    if (n == SOCKET_ERROR) {
        keep(WSAGetLastError());
        return -1;
    }
    return n;
}

void setNoDelay(SocketHandle s)
{
    const BOOL on = TRUE;
    setsockopt(native(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
}

void setReceiveBuffer(SocketHandle s, int bytes)
{
    setsockopt(native(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&bytes), sizeof bytes);
}

SocketHandle listenOn(const SocketAddress &a, bool dualStack, quint16 *boundPort, QString *why)
{
    // Made through openStreamSocket, so the listener is non-blocking and not inherited, and an
    // IPv6 one is already dual-stack.
    const SocketHandle s = openStreamSocket(a.family());
    // closeSocket ignores kNoSocket, so fail() also serves when the socket was never made.
    const auto fail = [&](int e) {
        if (why)
            *why = errorText(e);
        closeSocket(s);
        return kNoSocket;
    };
    if (s == kNoSocket)
        return fail(t_lastError);
    // No other program may take the same port while this one listens on it.
    const BOOL on = TRUE;
    setsockopt(native(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on), sizeof on);
    if (dualStack) {
        const DWORD off = 0;
        setsockopt(native(s), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&off), sizeof off);
    }
    // SOMAXCONN leaves the queue length to the system.
    if (bind(native(s), a.address(), a.length) != 0 || listen(native(s), SOMAXCONN) != 0)
        return fail(WSAGetLastError());
    sockaddr_storage bound{};
    int got = sizeof bound;
    if (getsockname(native(s), reinterpret_cast<sockaddr *>(&bound), &got) != 0)
        return fail(WSAGetLastError());
    // The port actually bound: when port 0 was asked for, this is the one the system chose.
    if (boundPort)
        *boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                                       : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    return s;
}

SocketHandle acceptConnection(SocketHandle listener)
{
    // Winsock's accept takes no flags, so the socket's mode is set after it is accepted.
    const SOCKET s = accept(native(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        keep(WSAGetLastError());
        return kNoSocket;
    }
    // An accepted socket takes over the listener's event selection: it gets its own
    // notifiers, and is non-blocking and not inherited like every other socket here.
    WSAEventSelect(s, nullptr, 0);
    nonBlocking(s);
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return SocketHandle(s);
}

} // namespace platform
