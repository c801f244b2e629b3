#pragma once
// The link's TCP client connection, straight on the system's sockets (no network module:
// tvk-cli stays small). It does what the link asks of a TCP connection and no more:
// connect within a time limit, send a frame, wait for reply bytes by its own polling (which
// runs nothing but this connection), and tell the link of data and of the server closing
// while nobody waits (from the event loop, through a read notifier that stays on for the
// whole connection). One exchange costs one poll for a late reply, one send, one poll and
// one receive; nothing else, no wake-up of the event loop.
//
// Results and error numbers are those of Qt's sockets (QAbstractSocket::SocketError), so
// the link's codes -(100 + error) stay as they were.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

class TcpClient {
public:
    enum State { UnconnectedState, ConnectedState };
    // QAbstractSocket's numbers.
    enum Error {
        UnknownSocketError = -1,
        ConnectionRefusedError = 0,
        RemoteHostClosedError = 1,
        HostNotFoundError = 2,
        SocketAccessError = 3,
        SocketResourceError = 4,
        SocketTimeoutError = 5,
        NetworkError = 7,
        AddressInUseError = 8,
        UnsupportedSocketOperationError = 10,
    };

    TcpClient();
    ~TcpClient(); // closes without telling anybody
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    // What the link is told, from the event loop or from a wait. A callback may close (but
    // not destroy) the connection.
    std::function<void()> onData;       // bytes arrived: bytesAvailable() > 0
    std::function<void(Error)> onError; // a failure of the connection, just before onClosed
    std::function<void()> onClosed;     // the server closed it, or it broke

    // Connects to host (an address or a name) within timeoutMs milliseconds. False on
    // failure, with error() telling why.
    bool connectTo(const QString &host, quint16 port, int timeoutMs);
    void abort(); // closes now, silently; what was received stays readable

    State state() const { return m_fd >= 0 ? ConnectedState : UnconnectedState; }
    Error error() const { return m_error; }
    // Why the last connectTo failed, as the system says it ("Connection refused", "No
    // route to host", "host not found", "no connection within 5 s"); empty after success.
    QString errorText() const { return m_errorText; }

    // Received bytes not read yet.
    qint64 bytesAvailable() const { return m_in.size(); }
    // Up to max received bytes; -1 when there are none and the connection is closed.
    qint64 read(char *to, qint64 max);
    QByteArray readAll();

    // Sends now what the system takes and keeps the rest for waitForBytesWritten() (and
    // the event loop). Returns size, or -1 when the connection is not open.
    qint64 write(const char *data, qint64 size);
    qint64 bytesToWrite() const { return m_out.size(); }
    bool waitForBytesWritten(int ms);

    // Waits up to ms milliseconds for bytes (or the close) and takes them in: onData or
    // onClosed run from here. True when bytes came.
    bool waitForReadyRead(int ms);

private:
    bool receive();    // one receive; true when bytes came
    void flushOut();   // sends what waits, as far as the system takes it
    void fail(Error e); // closes and tells (onError, onClosed)
    void closeSocket();

    qintptr m_fd = -1; // the socket (platform::SocketHandle)
    Error m_error = UnknownSocketError;
    QString m_errorText;
    QByteArray m_in, m_out;
    std::unique_ptr<QSocketNotifier> m_readNotifier, m_writeNotifier;
    std::shared_ptr<bool> m_alive; // false once destroyed: a callback may have done it
};
