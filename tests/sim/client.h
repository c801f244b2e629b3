#pragma once
// A raw Modbus client for the simulator's tests: bytes in, bytes out, so the tests check the
// wire exactly. Blocking waits on the test's thread: the simulator answers from its own.
#include "sim/crc16.h"
#include "tests/support/register_bytes.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <initializer_list>

namespace simtest {

using testsupport::hexBytes;

inline QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray r;
    for (int v : b)
        r.append(char(v));
    return r;
}

inline QByteArray readPdu(int start, int count)
{
    return bytes({3, start >> 8, start & 0xFF, count >> 8, count & 0xFF});
}

inline QByteArray writePdu(int start, std::initializer_list<int> values)
{
    const int n = int(values.size());
    QByteArray r = bytes({16, start >> 8, start & 0xFF, n >> 8, n & 0xFF, 2 * n});
    for (int v : values)
        r += bytes({(v >> 8) & 0xFF, v & 0xFF});
    return r;
}

inline QByteArray mbap(int transaction, int unit, const QByteArray &pdu)
{
    const int len = int(pdu.size()) + 1;
    return bytes({transaction >> 8, transaction & 0xFF, 0, 0, len >> 8, len & 0xFF, unit}) + pdu;
}

inline QByteArray rtu(int address, const QByteArray &pdu) { return sim::withCrc(char(address) + pdu); }

// Any stream: a TCP socket or a serial port on the pty.
class Stream {
public:
    explicit Stream(QIODevice *d) : m_dev(d) {}
    void send(const QByteArray &b)
    {
        m_dev->write(b);
        m_dev->waitForBytesWritten(1000);
    }
    // Reads until n bytes have come or ms have passed; counts the separate arrivals.
    QByteArray recv(int n, int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        QByteArray got;
        while (got.size() < n && t.elapsed() < ms) {
            if (m_dev->bytesAvailable() || m_dev->waitForReadyRead(int(std::max<qint64>(1, ms - t.elapsed())))) {
                const QByteArray chunk = m_dev->read(n - got.size());
                if (!chunk.isEmpty()) {
                    got += chunk;
                    ++arrivals;
                }
            }
            if (auto *s = qobject_cast<QTcpSocket *>(m_dev); s && s->state() != QAbstractSocket::ConnectedState
                && !s->bytesAvailable())
                break;
        }
        return got;
    }
    // Whatever arrives within ms (for "no reply" checks).
    QByteArray quiet(int ms = 300) { return recv(1 << 16, ms); }
    int arrivals = 0;

protected:
    QIODevice *m_dev;
};

class Tcp : public Stream {
public:
    explicit Tcp(quint16 port, const QString &host = QStringLiteral("127.0.0.1")) : Stream(&socket)
    {
        socket.connectToHost(host, port);
        connected = socket.waitForConnected(3000);
    }
    // One Modbus TCP exchange: returns the reply PDU, checks nothing itself.
    QByteArray call(const QByteArray &pdu, int unit = 1, int transaction = 0x1234, QByteArray *header = nullptr)
    {
        send(mbap(transaction, unit, pdu));
        const QByteArray head = recv(7);
        if (header)
            *header = head;
        if (head.size() < 7)
            return {};
        const int len = quint8(head[4]) << 8 | quint8(head[5]);
        return recv(len - 1);
    }
    QTcpSocket socket;
    bool connected = false;
};

// Length of an RTU reply once its first 3 bytes are known (as a master works it out).
inline int rtuReplyLength(const QByteArray &head)
{
    const quint8 fc = quint8(head[1]);
    return fc & 0x80 ? 5 : fc == 16 ? 8 : 5 + quint8(head[2]);
}

// One RTU exchange on any stream: returns the whole reply frame, CRC included.
inline QByteArray rtuCall(Stream &s, const QByteArray &pdu, int address = 1)
{
    s.send(rtu(address, pdu));
    QByteArray head = s.recv(3);
    if (head.size() < 3)
        return head;
    return head + s.recv(rtuReplyLength(head) - 3);
}

} // namespace simtest
