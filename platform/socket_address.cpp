// Addresses and name lookup: the same calls on every system, from different headers.
#include "platform/socket.h"
#include "platform/socket_internal.h"

#include <cstring>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace platform {

// Every cast of storage in these files reads it as a sockaddr_storage, sockaddr_in or
// sockaddr_in6, so the build stops if the array could not hold the largest of them.
static_assert(sizeof(SocketAddress::storage) >= sizeof(sockaddr_storage));

int SocketAddress::family() const { return reinterpret_cast<const sockaddr_storage *>(storage)->ss_family; }

namespace {
void setPort(SocketAddress *a, quint16 port)
{
    // The port lives in a different field for each family, and anything not AF_INET6 is written as
    // IPv4, so the family must be set before this is called; htons stores 8080 as the bytes 0x1F
    // 0x90.
    if (a->family() == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(a->storage)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in *>(a->storage)->sin_port = htons(port);
}
} // namespace

bool parseAddress(const QByteArray &host, quint16 port, SocketAddress *out)
{
    // On Windows the socket library must be started before inet_pton; on POSIX systems this does
    // nothing.
    startSockets();
    *out = SocketAddress();
    auto *v4 = reinterpret_cast<sockaddr_in *>(out->storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(out->storage);
    if (inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        out->length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        out->length = sizeof(sockaddr_in6);
    } else {
        return false;
    }
    setPort(out, port);
    return true;
}

SocketHandle listenTcp(const QString &host, quint16 port, quint16 *boundPort, QString *why)
{
    SocketAddress a;
    // The dual-stack attempt passes no why, so its failure leaves no message; only the IPv4
    // fallback's reason reaches the caller.
    if (host.isEmpty() || host == QLatin1String("*")) {
        // Every address of both families: one IPv6 socket where the system has IPv6, an IPv4
        // one otherwise.
        if (parseAddress("::", port, &a))
            if (const SocketHandle s = listenOn(a, true, boundPort, nullptr); s != kNoSocket)
                return s;
        parseAddress("0.0.0.0", port, &a);
    } else if (host == QLatin1String("localhost")) {
        // IPv4 loopback only, without any name lookup.
        parseAddress("127.0.0.1", port, &a);
    } else if (!parseAddress(host.toLatin1(), port, &a)) {
        if (why)
            *why = QStringLiteral("not an address");
        return kNoSocket;
    }
    return listenOn(a, false, boundPort, why);
}

std::vector<SocketAddress> lookUpHost(const QByteArray &host, quint16 port)
{
    startSockets();
    std::vector<SocketAddress> found;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only families for which the machine has an address configured are returned.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *list = nullptr;
    // On an empty host or a resolver failure no list was allocated, so there is nothing to free.
    if (host.isEmpty() || getaddrinfo(host.constData(), nullptr, &hints, &list) != 0)
        return found;
    for (addrinfo *i = list; i; i = i->ai_next) {
        if ((i->ai_family != AF_INET && i->ai_family != AF_INET6)
            || i->ai_addrlen > sizeof(SocketAddress::storage))
            continue;
        SocketAddress a;
        std::memcpy(a.storage, i->ai_addr, i->ai_addrlen);
        a.length = int(i->ai_addrlen);
        // No service was passed to the resolver, so the port is 0 until it is set here.
        setPort(&a, port);
        found.push_back(a);
    }
    freeaddrinfo(list);
    return found;
}

} // namespace platform
