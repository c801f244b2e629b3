#pragma once
// TCP sockets and waiting for them, the same on every system: a non-blocking stream socket,
// connecting within a time limit, sending without a broken-pipe signal, receiving, waiting
// for readiness, listening and accepting. Error numbers come back as SocketErrc, so the code
// above never reads errno or asks for the system's own error numbers.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

struct sockaddr;

namespace platform {

// A socket as the system names it (a descriptor, or a Windows SOCKET); QSocketNotifier takes
// the same value.
using SocketHandle = qintptr;
inline constexpr SocketHandle kNoSocket = -1;

enum class SocketErrc {
    None,
    WouldBlock,   // nothing to take, or no room: try again when ready
    InProgress,   // a connect goes on: wait until writable, then connectResult()
    Refused,      // nobody listens there
    Reset,        // the peer closed or broke the connection
    Access,       // not allowed
    Resource,     // out of descriptors, buffers or memory
    Unsupported,  // no such address family or protocol here
    AddressInUse,
    TimedOut,
    Other,        // unreachable network or host, and the rest
};

// What the last failed call of this thread gave.
SocketErrc lastSocketError();
// The system's own text for it, for messages and logs.
QString lastSocketErrorText();

// An IPv4 or IPv6 address with its port, as the system's calls take it.
struct SocketAddress {
    alignas(8) unsigned char storage[128]{};
    int length = 0;
    int family() const; // AF_INET or AF_INET6
    const sockaddr *address() const { return reinterpret_cast<const sockaddr *>(storage); }
};
// host written as an IPv4 or IPv6 address (no name lookup); false when it is none.
bool parseAddress(const QByteArray &host, quint16 port, SocketAddress *out);
// The addresses of a host name, from the system's resolver; it may take long (it has no
// time limit of its own): call it from a thread that may wait. Empty when none were found.
std::vector<SocketAddress> lookUpHost(const QByteArray &host, quint16 port);

// Readiness to wait for, and what waitSocket() found.
enum SocketReady : short { Readable = 1, Writable = 2, Hangup = 4 };

// A non-blocking TCP socket of the address family (AF_INET, AF_INET6), not inherited by
// child programs; kNoSocket on failure.
SocketHandle openStreamSocket(int family);
void closeSocket(SocketHandle s);
// Starts connecting: None when connected at once, InProgress while it goes on, or the failure.
SocketErrc startConnect(SocketHandle s, const SocketAddress &address);
// The outcome of a connect once the socket turned writable.
SocketErrc connectResult(SocketHandle s);
// Waits up to ms milliseconds (0: just looks) for any of events (Readable, Writable);
// returns what is ready (Hangup included when the peer hung up), 0 when time ran out.
short waitSocket(SocketHandle s, short events, int ms);
// As the system's send and recv, through interruptions and without a signal for a broken
// connection: the bytes moved, 0 from receiveSome when the peer closed, -1 with
// lastSocketError() (WouldBlock when there is nothing or no room now).
qint64 sendSome(SocketHandle s, const char *data, qint64 size);
qint64 receiveSome(SocketHandle s, char *to, qint64 max);
// Small frames go out at once.
void setNoDelay(SocketHandle s);
// The size of the system's receive buffer for the socket (before connecting, for the window
// the peer is offered).
void setReceiveBuffer(SocketHandle s, int bytes);

// Listening: a bound, listening, non-blocking socket for host (an IPv4 or IPv6 address,
// empty or "*" for any, "localhost") and port (0: a free one, *boundPort tells which).
// kNoSocket with the reason in *why.
SocketHandle listenTcp(const QString &host, quint16 port, quint16 *boundPort, QString *why);
// One waiting connection as a non-blocking socket, kNoSocket with lastSocketError()
// (WouldBlock when none waits).
SocketHandle acceptConnection(SocketHandle listener);

} // namespace platform
