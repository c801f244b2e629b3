/*
 * Implements a non-blocking TCP client for one connection at a time over the platform socket
 * layer. connectTo resolves the host on a detached thread within the time-out and tries each
 * address until one connects. A read notifier then runs receive, which appends to m_in and calls
 * onData. write sends what it can at once and queues the rest in m_out for a write notifier;
 * waitForReadyRead and waitForBytesWritten do the same work blocking. Every failure goes through
 * fail, which closes the socket and calls onError, then onClosed.
 */
#include "link/tcp_client.h"

#include "platform/socket.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using platform::SocketErrc;

namespace {

// One receive takes up to this much; a reply is at most 260 bytes.
constexpr qint64 kChunk = 4096;

// A name's addresses within the time left; an address given as such needs no lookup. The
// lookup runs on a thread of its own, left to finish alone when time runs out (the system's
// resolver has no time limit of its own).
bool resolve(const QByteArray &host, quint16 port, const QDeadlineTimer &deadline,
             std::vector<platform::SocketAddress> *out, TcpClient::Error *error)
{
    platform::SocketAddress a;
    // A literal address is used as it is, without a thread or a wait.
    if (platform::parseAddress(host, port, &a)) {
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
        std::vector<platform::SocketAddress> found;
    };
    // The state is shared with the thread, so a lookup that outlives the wait still writes to live
    // memory after resolve has returned.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        std::vector<platform::SocketAddress> found = platform::lookUpHost(host, port);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->found = std::move(found);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The predicate covers spurious wake-ups and a lookup that finished before the wait began.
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

TcpClient::Error connectError(SocketErrc err)
{
    switch (err) {
    case SocketErrc::Refused:
        return TcpClient::ConnectionRefusedError;
    case SocketErrc::Access:
        return TcpClient::SocketAccessError;
    case SocketErrc::Resource:
        return TcpClient::SocketResourceError;
    case SocketErrc::Unsupported:
        return TcpClient::UnsupportedSocketOperationError;
    default: // the system's time-out, unreachable host or network, address in use, ...
        return TcpClient::NetworkError;
    }
}

// How a broken connection is reported.
TcpClient::Error brokenError(SocketErrc err)
{
    return err == SocketErrc::Reset ? TcpClient::RemoteHostClosedError : TcpClient::NetworkError;
}

} // namespace

// m_alive is shared with fail, which keeps a copy so it can tell whether a callback destroyed this
// client.
TcpClient::TcpClient() : m_alive(std::make_shared<bool>(true)) {}

TcpClient::~TcpClient()
{
    *m_alive = false;
    closeSocket();
}

bool TcpClient::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    // Starts closed and with empty input, so nothing of an earlier connection is read after this
    // one.
    abort();
    m_error = UnknownSocketError;
    m_errorText.clear();
    QDeadlineTimer deadline(timeoutMs);
    // Example: timeoutMs 2500 gives "no connection within 2.5 s".
    const QString timedOutText = QStringLiteral("no connection within %1 s").arg(timeoutMs / 1000.0);
    std::vector<platform::SocketAddress> addresses;
    if (!resolve(host.toUtf8(), port, deadline, &addresses, &m_error)) {
        m_errorText = m_error == SocketTimeoutError ? QStringLiteral("host name not resolved within %1 s").arg(timeoutMs / 1000.0)
                                                    : QStringLiteral("host not found");
        return false;
    }
    // All addresses share one deadline. A success clears the error an earlier address left behind.
    for (const platform::SocketAddress &a : addresses) {
        const platform::SocketHandle fd = platform::openStreamSocket(a.family());
        if (fd == platform::kNoSocket) {
            m_error = connectError(platform::lastSocketError());
            m_errorText = platform::lastSocketErrorText();
            continue;
        }
        SocketErrc err = platform::startConnect(fd, a);
        bool timedOut = false;
        // A non-blocking connect reports InProgress. Waiting until the socket is writable and then
        // asking for its result gives the outcome.
        if (err == SocketErrc::InProgress) {
            if (platform::waitSocket(fd, platform::Writable, int(deadline.remainingTime())))
                err = platform::connectResult(fd);
            else
                timedOut = true; // still connecting when time ran out
        }
        if (!timedOut && err == SocketErrc::None) {
            m_fd = fd;
            m_error = UnknownSocketError;
            m_errorText.clear();
            // The lambda's context is the notifier, which this client owns, so it cannot run once
            // closeSocket has disconnected and released it.
            m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated,
                             m_readNotifier.get(), [this] { receive(); });
            return true;
        }
        // The system's text of the failure, before closing can change it.
        m_errorText = timedOut ? timedOutText : platform::lastSocketErrorText();
        platform::closeSocket(fd);
        m_error = timedOut ? SocketTimeoutError : connectError(err);
        // Once time is used up, the loop ends with a time-out error, even if addresses are left.
        if (timedOut || deadline.hasExpired()) {
            m_error = SocketTimeoutError;
            m_errorText = timedOutText;
            break;
        }
    }
    // m_error and m_errorText describe the last address tried.
    return false;
}

void TcpClient::abort()
{
    closeSocket();
    m_in.clear();
}

qint64 TcpClient::read(char *to, qint64 max)
{
    // An empty buffer reads 0 while connected and -1 once closed, so a caller can tell waiting
    // from gone.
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
    // Data is sent at once only when nothing is queued; otherwise it goes behind the queued bytes,
    // which keeps the order.
    if (m_out.isEmpty()) {
        qint64 done = 0;
        while (done < size) {
            const qint64 n = platform::sendSome(m_fd, data + done, size - done);
            if (n > 0) {
                done += n;
            } else if (n < 0 && platform::lastSocketError() == SocketErrc::WouldBlock) {
                break;
            } else {
                // Handed over as far as the caller can tell; the connection is gone, as the
                // next wait finds.
                m_in.clear();
                fail(brokenError(platform::lastSocketError()));
                return total;
            }
        }
        data += done;
        size -= done;
        if (size == 0)
            return total;
    }
    m_out.append(data, size);
    // The write notifier is created on first need and later only re-enabled. flushOut disables it
    // once m_out is empty, so it does not fire on every writable socket.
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
        const qint64 n = platform::sendSome(m_fd, m_out.constData(), m_out.size());
        if (n > 0) {
            m_out.remove(0, n);
        } else if (n < 0 && platform::lastSocketError() == SocketErrc::WouldBlock) {
            return;
        } else {
            m_in.clear();
            fail(brokenError(platform::lastSocketError()));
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
    // True only when the wait moved some queued bytes out; false when nothing was queued or the
    // socket did not become writable in time.
    const qint64 before = m_out.size();
    if (platform::waitSocket(m_fd, platform::Writable, ms))
        flushOut();
    return m_out.size() < before;
}

bool TcpClient::waitForReadyRead(int ms)
{
    if (m_fd < 0)
        return false;
    if (!platform::waitSocket(m_fd, platform::Readable, ms))
        return false;
    // A readable socket still goes through receive, so a close or error found here is reported
    // just like one found by the notifier.
    return receive();
}

bool TcpClient::receive()
{
    if (m_fd < 0)
        return false;
    // At most 4096 bytes are taken per call. More waiting leaves the socket readable, and the next
    // wake-up takes it.
    char chunk[kChunk];
    const qint64 n = platform::receiveSome(m_fd, chunk, kChunk);
    if (n > 0) {
        m_in.append(chunk, qsizetype(n));
        if (onData)
            onData();
        return true;
    }
    if (n < 0 && platform::lastSocketError() == SocketErrc::WouldBlock)
        return false; // woken for nothing (another wait took the bytes)
    // A zero-byte receive is the peer's orderly close. A reset is also reported as the remote host
    // closing; other errors are reported as a network error.
    fail(n == 0 ? RemoteHostClosedError : brokenError(platform::lastSocketError()));
    return false;
}

void TcpClient::fail(Error e)
{
    m_error = e;
    closeSocket();
    // The copy lets fail check, after onError, whether that callback destroyed this client before
    // it calls onClosed.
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
            // Disconnecting first keeps a queued activation from calling receive or flushOut on a
            // closed socket. deleteLater frees the notifier once control is back in the event
            // loop.
            QObject::disconnect(n->get(), nullptr, nullptr, nullptr);
            n->release()->deleteLater();
        }
    if (m_fd != platform::kNoSocket) {
        platform::closeSocket(m_fd);
        m_fd = platform::kNoSocket;
    }
    // Queued output goes with the socket, but m_in is left alone here, so bytes received before a
    // close can still be read; abort clears it.
    m_out.clear();
}
