#pragma once
// A plain TCP socket for tests that must see the wire exactly: connect to a loopback port (or
// take an accepted connection), send everything, wait for bytes, receive. Waits are bounded;
// the socket is closed with the object.
#include "platform/socket.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <utility>

namespace testsupport {

class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(platform::SocketHandle accepted) : m_s(accepted) {}
    // Connects to 127.0.0.1:port within 5 s; receiveBuffer > 0 sets the receive buffer first.
    RawSocket(quint16 port, int receiveBuffer = 0)
    {
        platform::SocketAddress a;
        platform::parseAddress("127.0.0.1", port, &a);
        m_s = platform::openStreamSocket(a.family());
        if (m_s == platform::kNoSocket)
            return;
        if (receiveBuffer > 0)
            platform::setReceiveBuffer(m_s, receiveBuffer);
        platform::SocketErrc e = platform::startConnect(m_s, a);
        if (e == platform::SocketErrc::InProgress)
            e = platform::waitSocket(m_s, platform::Writable, 5000) ? platform::connectResult(m_s)
                                                                   : platform::SocketErrc::TimedOut;
        if (e != platform::SocketErrc::None)
            close();
    }
    RawSocket(RawSocket &&o) noexcept : m_s(std::exchange(o.m_s, platform::kNoSocket)) {}
    RawSocket &operator=(RawSocket &&o) noexcept
    {
        close();
        m_s = std::exchange(o.m_s, platform::kNoSocket);
        return *this;
    }
    ~RawSocket() { close(); }

    bool connected() const { return m_s != platform::kNoSocket; }
    platform::SocketHandle handle() const { return m_s; }
    void close()
    {
        platform::closeSocket(m_s);
        m_s = platform::kNoSocket;
    }

    // Sends all of b, waiting (up to ms in all) while the system takes no more.
    bool sendAll(const QByteArray &b, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        for (qsizetype done = 0; done < b.size();) {
            const qint64 k = platform::sendSome(m_s, b.constData() + done, b.size() - done);
            if (k > 0)
                done += k;
            else if (k < 0 && platform::lastSocketError() == platform::SocketErrc::WouldBlock
                     && !deadline.hasExpired())
                platform::waitSocket(m_s, platform::Writable, int(deadline.remainingTime()));
            else
                return false;
        }
        return true;
    }
    // Whether bytes (or the end of the stream) wait within ms.
    bool readable(int ms) { return platform::waitSocket(m_s, platform::Readable, ms) != 0; }
    // What waits, up to max bytes: > 0 bytes, 0 the peer closed, -1 nothing now or broken
    // (reset() tells the latter).
    qint64 receive(char *to, qint64 max) { return platform::receiveSome(m_s, to, max); }
    static bool reset() { return platform::lastSocketError() == platform::SocketErrc::Reset; }

    // Reads until n bytes have come, the peer closes, or ms pass without a byte.
    QByteArray receiveAll(qsizetype n, int ms)
    {
        QByteArray got;
        char chunk[65536];
        while (got.size() < n && readable(ms)) {
            const qint64 k = receive(chunk, sizeof chunk);
            if (k < 0 && platform::lastSocketError() == platform::SocketErrc::WouldBlock)
                continue;
            if (k <= 0)
                break;
            got.append(chunk, qsizetype(k));
        }
        return got;
    }

private:
    platform::SocketHandle m_s = platform::kNoSocket;
};

} // namespace testsupport
