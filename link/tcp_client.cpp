#include "link/tcp_client.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One receive takes up to this much; a reply is at most 260 bytes.
constexpr size_t kChunk = 4096;

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// A name's addresses within the time left; an address given as such needs no lookup. The
// lookup runs on a thread of its own, left to finish alone when time runs out (the system's
// resolver has no time limit of its own).
bool resolve(const QByteArray &host, quint16 port, const QDeadlineTimer &deadline,
             std::vector<Address> *out, TcpClient::Error *error)
{
    Address a;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&a.storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&a.storage);
    if (inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        a.length = sizeof(sockaddr_in);
        out->push_back(a);
        return true;
    }
    if (inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        a.length = sizeof(sockaddr_in6);
        out->push_back(a);
        return true;
    }
    if (host.isEmpty()) {
        *error = TcpClient::HostNotFoundError;
        return false;
    }
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<Address> found;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo *list = nullptr;
        std::vector<Address> found;
        if (getaddrinfo(host.constData(), nullptr, &hints, &list) == 0) {
            for (addrinfo *i = list; i; i = i->ai_next) {
                if ((i->ai_family != AF_INET && i->ai_family != AF_INET6)
                    || i->ai_addrlen > sizeof(sockaddr_storage))
                    continue;
                Address a;
                std::memcpy(&a.storage, i->ai_addr, i->ai_addrlen);
                a.length = socklen_t(i->ai_addrlen);
                if (i->ai_family == AF_INET)
                    reinterpret_cast<sockaddr_in *>(&a.storage)->sin_port = htons(port);
                else
                    reinterpret_cast<sockaddr_in6 *>(&a.storage)->sin6_port = htons(port);
                found.push_back(a);
            }
            freeaddrinfo(list);
        }
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->found = std::move(found);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()),
                               [&] { return lookup->finished; })) {
        *error = TcpClient::SocketTimeoutError;
        return false;
    }
    if (lookup->found.empty()) {
        *error = TcpClient::HostNotFoundError;
        return false;
    }
    *out = lookup->found;
    return true;
}

TcpClient::Error connectError(int err)
{
    switch (err) {
    case ECONNREFUSED:
    case EINVAL:
        return TcpClient::ConnectionRefusedError;
    case EACCES:
    case EPERM:
        return TcpClient::SocketAccessError;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return TcpClient::SocketResourceError;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return TcpClient::UnsupportedSocketOperationError;
    default: // ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, EADDRINUSE, ...
        return TcpClient::NetworkError;
    }
}

// poll() on one descriptor for up to ms milliseconds (0: just look), through interruptions.
short waitFor(int fd, short events, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(deadline.remainingTime()));
        if (n > 0)
            return p.revents;
        if (n == 0 || errno != EINTR)
            return 0;
    }
}

} // namespace

TcpClient::TcpClient() : m_alive(std::make_shared<bool>(true)) {}

TcpClient::~TcpClient()
{
    *m_alive = false;
    closeSocket();
}

bool TcpClient::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    abort();
    m_error = UnknownSocketError;
    QDeadlineTimer deadline(timeoutMs);
    std::vector<Address> addresses;
    if (!resolve(host.toUtf8(), port, deadline, &addresses, &m_error))
        return false;
    for (const Address &a : addresses) {
        const int fd = ::socket(a.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_error = connectError(errno);
            continue;
        }
        int err = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&a.storage), a.length) != 0) {
            err = errno;
            if (err == EINPROGRESS || err == EINTR) {
                const short ready = waitFor(fd, POLLOUT, int(deadline.remainingTime()));
                socklen_t len = sizeof err;
                if (!ready)
                    err = ETIME; // still connecting when time ran out
                else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                    err = errno;
            }
        }
        if (err == 0) {
            m_fd = fd;
            m_error = UnknownSocketError;
            m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated,
                             m_readNotifier.get(), [this] { receive(); });
            return true;
        }
        ::close(fd);
        m_error = err == ETIME ? SocketTimeoutError : connectError(err);
        if (err == ETIME || deadline.hasExpired()) {
            m_error = SocketTimeoutError;
            break;
        }
    }
    return false;
}

void TcpClient::abort()
{
    closeSocket();
    m_in.clear();
}

qint64 TcpClient::read(char *to, qint64 max)
{
    if (m_in.isEmpty())
        return m_fd < 0 ? -1 : 0;
    const qint64 n = std::min<qint64>(max, m_in.size());
    std::memcpy(to, m_in.constData(), size_t(n));
    m_in.remove(0, n);
    return n;
}

QByteArray TcpClient::readAll()
{
    QByteArray all;
    all.swap(m_in);
    return all;
}

qint64 TcpClient::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return -1;
    const qint64 total = size;
    if (m_out.isEmpty()) {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::send(m_fd, data + done, size_t(size - done), MSG_NOSIGNAL);
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                // Handed over as far as the caller can tell; the connection is gone, as the
                // next wait finds.
                const int err = errno;
                m_in.clear();
                fail(err == EPIPE || err == ECONNRESET ? RemoteHostClosedError : NetworkError);
                return total;
            }
        }
        data += done;
        size -= done;
        if (size == 0)
            return total;
    }
    m_out.append(data, size);
    if (!m_writeNotifier) {
        m_writeNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
        QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated,
                         m_writeNotifier.get(), [this] { flushOut(); });
    } else {
        m_writeNotifier->setEnabled(true);
    }
    return total;
}

void TcpClient::flushOut()
{
    while (m_fd >= 0 && !m_out.isEmpty()) {
        const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (n > 0) {
            m_out.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            const int err = errno;
            m_in.clear();
            fail(err == EPIPE || err == ECONNRESET ? RemoteHostClosedError : NetworkError);
            return;
        }
    }
    if (m_writeNotifier && m_out.isEmpty())
        m_writeNotifier->setEnabled(false);
}

bool TcpClient::waitForBytesWritten(int ms)
{
    if (m_fd < 0 || m_out.isEmpty())
        return false;
    const qint64 before = m_out.size();
    if (waitFor(m_fd, POLLOUT, ms))
        flushOut();
    return m_out.size() < before;
}

bool TcpClient::waitForReadyRead(int ms)
{
    if (m_fd < 0)
        return false;
    if (!waitFor(m_fd, POLLIN, ms))
        return false;
    return receive();
}

bool TcpClient::receive()
{
    if (m_fd < 0)
        return false;
    char chunk[kChunk];
    ssize_t n;
    do
        n = ::recv(m_fd, chunk, sizeof chunk, 0);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        m_in.append(chunk, qsizetype(n));
        if (onData)
            onData();
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return false; // woken for nothing (another wait took the bytes)
    fail(n == 0 || errno == ECONNRESET ? RemoteHostClosedError : NetworkError);
    return false;
}

void TcpClient::fail(Error e)
{
    m_error = e;
    closeSocket();
    const std::shared_ptr<bool> alive = m_alive;
    if (onError)
        onError(e);
    if (*alive && onClosed)
        onClosed();
}

void TcpClient::closeSocket()
{
    // A notifier may be the one whose signal runs now: it goes once that is over.
    for (std::unique_ptr<QSocketNotifier> *n : {&m_readNotifier, &m_writeNotifier})
        if (*n) {
            (*n)->setEnabled(false);
            QObject::disconnect(n->get(), nullptr, nullptr, nullptr);
            n->release()->deleteLater();
        }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_out.clear();
}
