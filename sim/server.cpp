#include "sim/server.h"

#include "sim/crc16.h"
#include "sim/framing.h"
#include "sim/regmap.h"
#include "platform/pty.h"
#include "platform/socket.h"

#include <QEvent>
#include <QFileInfo>
#include <QSerialPort>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace sim {

Q_LOGGING_CATEGORY(lcSimFrames, "tvk.sim.frames", QtWarningMsg)

namespace {
constexpr int kGapMs = 20;      // silence that ends an RTU frame of unknown length
constexpr int kStaleMs = 1000;  // an incomplete RTU frame older than this is dropped
constexpr int kSplitPauseMs = 30;
// The longest RTU frame. Bytes that have waited longer than this for the silence that ends a
// frame of unknown length cannot start a frame: the receiver drops them to find the next start.
constexpr int kRtuFrameMax = 256;
// Replies a connection may leave untaken before its requests are no longer read.
constexpr qsizetype kMaxBacklog = 64 * 1024;
// Request bytes a session keeps while it cannot serve them.
constexpr qsizetype kMaxPending = 64 * 1024;


// True when a request PDU touches the password registers (its data or its reply is masked).
bool touchesPasswords(const QByteArray &pdu)
{
    if (pdu.size() < 5)
        return false;
    const int start = be16(pdu, 1), count = be16(pdu, 3);
    return start <= reg::RelayPassword && start + count > reg::EquipmentPassword;
}

QByteArray masked(const QByteArray &pdu, int keep)
{
    QByteArray h = hex(pdu.left(keep));
    if (pdu.size() > keep)
        h += " <" + QByteArray::number(pdu.size() - keep) + " bytes masked>";
    return h;
}

// An RTU frame the session drops (bad CRC, cut short) for the log: a write that reaches the
// password registers keeps only its head, as a served one does (its CRC would give the
// value away as well).
QByteArray droppedFrameText(const QByteArray &frame)
{
    const QByteArray pdu = frame.mid(1);
    if (!pdu.isEmpty() && quint8(pdu[0]) == 16 && touchesPasswords(pdu))
        return masked(frame, 7);
    return hex(frame);
}
} // namespace

// ---------------------------------------------------------------------------------- Core

Core::Core(const Options &o)
    : device(o.id, o.equipmentPassword, o.relayPassword), imagePath(o.imagePath),
      idleTimeoutMs(std::max(0, o.idleTimeoutMs)), maxConnections(std::max(1, o.maxConnections))
{
    // A file that is not an image (a configuration backup given by mistake, a damaged
    // image) is never replaced: the image is refused and nothing is saved over it. A file
    // that does not exist yet, or is empty, gets the factory image.
    const QFileInfo file(imagePath);
    QString why;
    if (imagePath.isEmpty()) {
    } else if (!file.exists() || (file.isFile() && file.size() == 0)) {
        imageChanged = true;
    } else if (!device.loadImage(imagePath, &why)) {
        imageRefused = why.isEmpty() ? QStringLiteral("unreadable") : why;
        imagePath.clear();
    }
    device.setMoving(o.moving);
}

void RequestLog::append(const QByteArray &pdu)
{
    // The bytes are copied (pdu may lie in a receive buffer). Once the ring is full, the
    // oldest entry's storage takes the new one: no allocation, unless a list handed out
    // still shares that entry.
    if (m_ring.size() < std::size_t(Simulator::kRequestLogSize)) {
        m_ring.emplace_back(pdu.constData(), pdu.size());
        return;
    }
    QByteArray &slot = m_ring[m_next];
    slot.resize(pdu.size());
    if (!pdu.isEmpty())
        std::memcpy(slot.data(), pdu.constData(), size_t(pdu.size()));
    m_next = (m_next + 1) % m_ring.size();
}

QList<QByteArray> RequestLog::list() const
{
    QList<QByteArray> out;
    out.reserve(qsizetype(m_ring.size()));
    for (std::size_t i = 0; i < m_ring.size(); ++i)
        out.append(m_ring[(m_next + i) % m_ring.size()]);
    return out;
}

void RequestLog::clear()
{
    m_ring.clear();
    m_next = 0;
}

Core::Taken Core::take(const QByteArray &pdu)
{
    QMutexLocker lock(&mutex);
    log.append(pdu);
    ++count;
    if (faultSkip > 0) {
        --faultSkip;
        return {Fault::None, 0};
    }
    Taken t{fault, faultParam};
    if (!faultPersistent)
        fault = Fault::None;
    return t;
}

void Core::saveIfWanted()
{
    if (imagePath.isEmpty())
        return;
    imageChanged = true; // stays set when the save fails: tried again at exit
    QString why;
    if (device.saveImage(imagePath, &why))
        imageChanged = false;
    else
        qWarning("tvk-sim: cannot save the image to %s: %s (the file is left as it was)",
                 qPrintable(imagePath), qPrintable(why));
}

void Core::saveAtExit()
{
    if (imageChanged)
        saveIfWanted();
}

// ------------------------------------------------------------------------------- Session

Session::Session(std::shared_ptr<Core> core, Framing framing, QObject *parent)
    : QObject(parent), m_core(std::move(core)), m_framing(framing)
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &Session::onSilence);
}

void Session::feed(const char *data, qsizetype size)
{
    if (m_closed || size <= 0)
        return;
    if (m_buf.isEmpty()) {
        // The usual case: whole requests in one arrival, served straight from it.
        const qsizetype used = serve(data, size);
        if (used < size && !m_closed)
            m_buf.append(data + used, size - used);
    } else {
        m_buf.append(data, size);
        m_buf.remove(0, serve(m_buf.constData(), m_buf.size()));
    }
    // Bytes that wait behind a delayed or split reply: a device's input buffer is finite too.
    if (m_buf.size() > kMaxPending) {
        qCDebug(lcSimFrames) << "input overrun:" << m_buf.size() - kMaxPending << "bytes dropped";
        m_buf.truncate(kMaxPending);
    }
    settle();
}

void Session::resume() { pump(); }

void Session::pump()
{
    if (!m_buf.isEmpty() && !m_closed)
        m_buf.remove(0, serve(m_buf.constData(), m_buf.size()));
    settle();
}

void Session::settle()
{
    if (m_closed)
        m_buf.clear();
    if (m_framing != Framing::Rtu)
        return;
    if (held()) {
        m_silence.stop(); // nothing is judged while held; armed again when serving resumes
    } else if (m_buf.isEmpty()) {
        if (m_resync)
            m_silence.start(kGapMs); // the silence that ends the resynchronisation
        else
            m_silence.stop();
    } else {
        // Incomplete, or a function whose length the bytes do not tell: wait for more bytes
        // or for a silence (restarted by every arrival).
        m_silence.start(rtuRequestLength(m_buf) < 0 ? kGapMs : kStaleMs);
    }
}

qsizetype Session::serve(const char *data, qsizetype size)
{
    qsizetype used = 0;
    qsizetype dropped = 0;
    while (!held() && !m_closed && used < size) {
        const char *f = data + used;
        const qsizetype left = size - used;
        if (m_framing == Framing::Rtu) {
            const int n = rtuRequestLength(QByteArray::fromRawData(f, left));
            if (n < 0 && (m_resync || left > kRtuFrameMax)) {
                // No silence within the longest frame: the stream is out of step. Until a
                // silence or a good frame, a frame can only be found by its function, so a
                // byte that does not start a known one is dropped.
                m_resync = true;
                ++used;
                ++dropped;
                continue;
            }
            if (n <= 0 || left < n)
                break;
            if (m_resync && !crcOk(QByteArray::fromRawData(f, n))) {
                ++used; // a chance match of a function code: look on from the next byte
                ++dropped;
                continue;
            }
            m_resync = false;
            used += n;
            rtuFrame(QByteArray::fromRawData(f, n));
            continue;
        }
        // Modbus TCP: 6 header bytes tell the length of the rest.
        if (left < 6)
            break;
        const int len = be16(f, 4);
        if (len < 2 || len > 254) {
            qCDebug(lcSimFrames) << "MBAP length" << len << "- closing the connection";
            used = size;
            if (closeLink)
                close();
            break;
        }
        if (left < 6 + len)
            break;
        used += 6 + len;
        if (be16(f, 2) != 0) { // not Modbus: ignored, as the standard says
            qCDebug(lcSimFrames) << "MBAP protocol id" << be16(f, 2) << "ignored";
            continue;
        }
        // The request's bytes are used where they lie: nothing keeps them past the call.
        request(quint8(f[6]), QByteArray::fromRawData(f + 7, len - 1), be16(f, 0));
    }
    if (dropped)
        qCDebug(lcSimFrames) << dropped << "bytes that cannot start an RTU frame dropped";
    return used;
}

void Session::close()
{
    m_closed = true;
    if (closeLink)
        closeLink();
}

void Session::onSilence()
{
    if (held())
        return;
    m_resync = false; // a silence ends every frame: the next byte starts one
    if (m_buf.isEmpty())
        return;
    if (rtuRequestLength(m_buf) < 0) {
        const QByteArray f = std::exchange(m_buf, {});
        rtuFrame(f);
    } else {
        qCDebug(lcSimFrames).noquote() << "incomplete RTU frame dropped:" << droppedFrameText(m_buf);
        m_buf.clear();
    }
    pump();
}

void Session::rtuFrame(const QByteArray &f)
{
    if (!crcOk(f)) {
        qCDebug(lcSimFrames).noquote() << "RTU frame with a bad CRC ignored:" << droppedFrameText(f);
        return;
    }
    request(quint8(f[0]), QByteArray::fromRawData(f.constData() + 1, f.size() - 3), 0);
}

void Session::request(quint8 unit, const QByteArray &pdu, quint16 transaction)
{
    const bool rtu = m_framing == Framing::Rtu;
    const quint8 address = m_core->device.address();
    bool broadcast = false;
    if (rtu) {
        if (unit == 0)
            broadcast = true;
        else if (unit != address)
            return; // another slave's frame: a bus device keeps quiet
    } else if (unit != address && unit != 0 && unit != 0xFF) {
        // A Modbus TCP server that is no gateway: "gateway target failed to respond".
        QByteArray e;
        e.append(char((pdu.isEmpty() ? 0 : quint8(pdu[0])) | 0x80));
        e.append(char(ex::GatewayTarget));
        write(mbapAdu(transaction, unit, e));
        return;
    }
    if (pdu.isEmpty())
        return;

    const bool secret = touchesPasswords(pdu);
    qCDebug(lcSimFrames).noquote() << "request" << (secret && pdu[0] == 16 ? masked(pdu, 6) : hex(pdu));
    const Core::Taken t = m_core->take(pdu);
    if (t.fault == Fault::Silence)
        return;
    if (t.fault == Fault::Close) {
        if (closeLink)
            close(); // requests behind this one in the stream are not served
        return;
    }
    // The reply is built in m_reply behind room for the frame's head, framed in place and
    // sent from there: its storage serves every reply of the session, unless something
    // still holds the previous one (a delayed or split reply), which then keeps its copy.
    const qsizetype head = rtu ? 1 : 7;
    if (t.fault == Fault::Exception) {
        m_reply.resize(head + 2);
        m_reply.data()[head] = char(quint8(pdu[0]) | 0x80);
        m_reply.data()[head + 1] = char(t.param ? t.param : ex::Locked);
    } else {
        bool wrote = false;
        m_core->device.processInto(pdu, &m_reply, head, &wrote);
        if (wrote && t.fault == Fault::Clamp) {
            const int clamped = t.param ? t.param : 817;
            if (m_core->device.reg(clamped) > 100)
                m_core->device.setReg(clamped, 100);
        }
        if (wrote)
            m_core->saveIfWanted();
    }
    const qsizetype replySize = m_reply.size() - head;
    if (broadcast || replySize <= 0)
        return;
    if (lcSimFrames().isDebugEnabled()) {
        const QByteArray reply = m_reply.mid(head);
        qCDebug(lcSimFrames).noquote() << "reply" << (secret && reply[0] == 3 ? masked(reply, 2) : hex(reply));
    }

    char *p = m_reply.data();
    if (rtu) {
        p[0] = char(unit);
        const quint16 crc = crc16(p, head + replySize);
        m_reply.append(char(crc & 0xFF));
        m_reply.append(char(crc >> 8));
    } else {
        const int len = int(replySize) + 1;
        const char mbap[7] = {char(transaction >> 8), char(transaction & 0xFF), 0, 0,
                              char(len >> 8), char(len & 0xFF), char(unit)};
        std::memcpy(p, mbap, sizeof mbap);
    }
    if (t.fault == Fault::None) {
        write(m_reply);
        return;
    }
    const QByteArray adu = damageReply(m_reply, m_framing, t.fault);
    if (t.fault == Fault::Delay) {
        m_busy = true;
        QTimer::singleShot(t.param > 0 ? t.param : 1000, this, [this, adu] {
            write(adu);
            m_busy = false;
            pump();
        });
    } else if (t.fault == Fault::Split) {
        m_busy = true;
        sendPieces(splitReply(adu, t.param > 0 ? t.param : 3));
    } else {
        write(adu);
    }
}

void Session::sendPieces(QList<QByteArray> pieces)
{
    write(pieces.takeFirst());
    if (pieces.isEmpty()) {
        m_busy = false;
        pump();
        return;
    }
    QTimer::singleShot(kSplitPauseMs, this, [this, pieces] { sendPieces(pieces); });
}

// -------------------------------------------------------------------------------- Server

Server::Server(std::shared_ptr<Core> core) : m_core(std::move(core)) {}

Server::~Server() { closeAll(); }

namespace {
// A monotonic clock in nanoseconds: fine enough to order the activity of connections
// served within one millisecond.
qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// A socket notifier that runs its handler straight from the dispatcher's event, without the
// two activated() signals QSocketNotifier emits for it: nothing else listens to a
// connection's notifiers, and per request the signals cost more than the handler's own work.
class DirectNotifier : public QSocketNotifier {
public:
    DirectNotifier(platform::SocketHandle fd, Type type, QObject *parent, std::function<void()> handler)
        : QSocketNotifier(fd, type, parent), m_handler(std::move(handler))
    {
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::SockAct && e->type() != QEvent::SockClose)
            return QSocketNotifier::event(e);
        m_handler();
        return true;
    }

private:
    std::function<void()> m_handler;
};

// One accepted TCP connection, served straight from its descriptor: a read notifier, one
// recv into a fixed buffer per wake-up, replies sent at once (TCP_NODELAY). Bytes the kernel
// does not take at once wait in m_out for a write notifier. A client that sends requests and
// does not take the replies gets no more requests read once kMaxBacklog bytes wait: it
// waits on its own full socket instead of the simulator holding its replies without bound.
class TcpConnection : public QObject {
public:
    TcpConnection(platform::SocketHandle fd, const std::shared_ptr<Core> &core, Framing framing, QObject *parent)
        : QObject(parent), m_fd(fd), m_read(fd, QSocketNotifier::Read, this, [this] { onReadable(); }),
          m_write(fd, QSocketNotifier::Write, this, [this] { onWritable(); }),
          m_session(new Session(core, framing, this))
    {
        platform::setNoDelay(fd);
        m_write.setEnabled(false);
        m_session->write = [this](const QByteArray &b) { send(b); };
        m_session->closeLink = [this] { closeAfterSending(); };
        m_session->congested = [this] { return m_out.size() >= kMaxBacklog; };
    }
    ~TcpConnection() override { shut(); }
    std::function<void()> onClosed; // after the descriptor is closed
    // When the client last sent a byte or took one of its replies (nowNs()); the time it
    // connected until then.
    qint64 lastActiveNs() const { return m_lastActiveNs; }
    // Whether the client is at work: a request under way (being served, or its reply not
    // taken yet), or a request sent within recentNs. A connection that never sent one is not.
    bool working(qint64 now, qint64 recentNs) const
    {
        return m_session->inFlight() || !m_out.isEmpty()
               || (m_lastRequestNs >= 0 && now - m_lastRequestNs < recentNs);
    }
    void drop() { finish(); } // closes the connection now (its listener's limits)

private:
    void onReadable()
    {
        char chunk[4096];
        const qint64 n = platform::receiveSome(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_lastActiveNs = m_lastRequestNs = nowNs();
            m_session->feed(chunk, n); // more waiting: the notifier fires again
        }
        else if (n == 0 || platform::lastSocketError() != platform::SocketErrc::WouldBlock)
            finish(); // the peer went, or the connection broke
    }

    void send(const QByteArray &b)
    {
        if (m_fd < 0 || m_closing)
            return;
        if (!m_out.isEmpty()) {
            m_out += b;
        } else {
            const qsizetype done = push(b.constData(), b.size());
            if (done < 0)
                return;
            if (done > 0)
                m_lastActiveNs = nowNs();
            if (done < b.size()) {
                m_out = b.mid(done);
                m_write.setEnabled(true);
            }
        }
        if (m_out.size() >= kMaxBacklog)
            m_read.setEnabled(false); // until the client takes its replies
    }

    void onWritable()
    {
        const qsizetype done = push(m_out.constData(), m_out.size());
        if (done < 0)
            return;
        if (done > 0)
            m_lastActiveNs = nowNs();
        m_out.remove(0, done);
        if (m_out.isEmpty()) {
            m_write.setEnabled(false);
            if (m_closing) {
                finish();
                return;
            }
        }
        if (!m_closing && !m_read.isEnabled() && m_out.size() < kMaxBacklog / 2) {
            m_read.setEnabled(true);
            m_session->resume(); // requests read before the pause
        }
    }

    // Sends what the kernel takes now; returns the bytes sent, -1 when the connection broke
    // (it is finished then).
    qsizetype push(const char *data, qsizetype size)
    {
        qsizetype done = 0;
        while (done < size) {
            const qint64 n = platform::sendSome(m_fd, data + done, size - done);
            if (n > 0)
                done += n;
            else if (n < 0 && platform::lastSocketError() == platform::SocketErrc::WouldBlock)
                break;
            else {
                finish();
                return -1;
            }
        }
        return done;
    }

    void closeAfterSending()
    {
        if (m_out.isEmpty()) {
            finish();
        } else {
            m_closing = true;
            m_read.setEnabled(false);
        }
    }

    void finish() // may run inside a notifier or a session call: deleted later
    {
        shut();
        deleteLater();
    }

    void shut()
    {
        if (m_fd < 0)
            return;
        m_read.setEnabled(false);
        m_write.setEnabled(false);
        platform::closeSocket(m_fd);
        m_fd = platform::kNoSocket;
        m_out.clear();
        if (onClosed)
            onClosed();
    }

    platform::SocketHandle m_fd;
    DirectNotifier m_read, m_write;
    Session *m_session; // child
    QByteArray m_out;
    bool m_closing = false;
    qint64 m_lastActiveNs = nowNs();
    qint64 m_lastRequestNs = -1; // when the client last sent request bytes; -1: never
};

// Listens on its own socket and accepts by itself, handing every connection to a
// TcpConnection. Out of descriptors the listening socket stays readable, so accepting again
// at once would spin: it stops listening instead, says so once, and listens again when one of
// its connections closes (or after a second, for descriptors freed elsewhere in the process).
class TcpListener : public QObject {
public:
    TcpListener(std::shared_ptr<Core> core, Framing framing, QObject *parent)
        : QObject(parent), m_core(std::move(core)), m_framing(framing)
    {
        m_retry.setSingleShot(true);
        m_retry.setInterval(1000);
        QObject::connect(&m_retry, &QTimer::timeout, this, [this] { resumeListening(); });
        // Idle connections are looked for a few times per idle time-out (at least once a
        // second), so one is closed at most a quarter of the time-out late.
        if (m_core->idleTimeoutMs > 0) {
            m_sweep.setInterval(std::clamp(m_core->idleTimeoutMs / 4, 5, 1000));
            QObject::connect(&m_sweep, &QTimer::timeout, this, [this] { dropIdle(); });
        }
    }
    ~TcpListener() override
    {
        m_alive.reset(); // connections closing from here on call nothing back
        delete m_accept; // before the socket it watches is closed
        platform::closeSocket(m_socket);
    }

    // The port listened on, 0 when that failed (*why says why).
    quint16 start(const QString &host, quint16 port, QString *why)
    {
        quint16 bound = 0;
        m_socket = platform::listenTcp(host, port, &bound, why);
        if (m_socket == platform::kNoSocket)
            return 0;
        m_accept = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
        QObject::connect(m_accept, &QSocketNotifier::activated, this, [this] { acceptAll(); });
        return bound;
    }

private:
    void acceptAll()
    {
        for (int burst = 0; burst < 64; ++burst) {
            const platform::SocketHandle fd = platform::acceptConnection(m_socket);
            if (fd != platform::kNoSocket) {
                if (!makeRoom()) {
                    platform::closeSocket(fd);
                    continue;
                }
                auto *c = new TcpConnection(fd, m_core, m_framing, this);
                c->onClosed = [this, c, alive = std::weak_ptr<int>(m_alive)] {
                    if (!alive.lock())
                        return;
                    std::erase(m_connections, c);
                    resumeListening();
                };
                m_connections.push_back(c);
                if (m_core->idleTimeoutMs > 0 && !m_sweep.isActive())
                    m_sweep.start();
                continue;
            }
            const platform::SocketErrc error = platform::lastSocketError();
            if (error == platform::SocketErrc::Reset) // the client gave up while waiting
                continue;
            if (error == platform::SocketErrc::Resource) {
                if (!m_starved)
                    qWarning("tvk-sim: cannot accept a connection (%s); new connections wait "
                             "until one closes", qPrintable(platform::lastSocketErrorText()));
                m_starved = true;
                m_accept->setEnabled(false);
                m_retry.start();
                return;
            }
            if (error == platform::SocketErrc::WouldBlock)
                m_starved = false; // every waiting connection taken: the shortage is over
            return;
        }
    }

    // At the limit, the connection idle longest makes room for a new one: a crowd of idle
    // clients cannot lock a working one out. A connection at work (a request under way, or
    // one sent within the idle time-out) is never closed for a newcomer: when every one is at
    // work, the newcomer is turned away instead. False then.
    bool makeRoom()
    {
        const qint64 now = nowNs();
        // With the idle time-out off, a request within its default still counts as work.
        const qint64 recent = qint64(m_core->idleTimeoutMs > 0 ? m_core->idleTimeoutMs
                                                                : Options::kDefaultIdleTimeoutMs)
                              * 1000000;
        while (qsizetype(m_connections.size()) >= m_core->maxConnections) {
            TcpConnection *victim = nullptr;
            for (TcpConnection *c : m_connections)
                if (!c->working(now, recent) && (!victim || c->lastActiveNs() < victim->lastActiveNs()))
                    victim = c;
            if (!victim) {
                qCDebug(lcSimFrames) << "connection limit" << m_core->maxConnections
                                     << "reached and every connection at work: a new one is turned away";
                return false;
            }
            qCDebug(lcSimFrames) << "connection limit" << m_core->maxConnections
                                 << "reached: the connection idle longest is closed";
            victim->drop();
            std::erase(m_connections, victim); // (its onClosed has done so already)
        }
        return true;
    }

    void dropIdle()
    {
        const qint64 now = nowNs();
        const std::vector<TcpConnection *> all = m_connections; // dropping changes the list
        for (TcpConnection *c : all)
            if (now - c->lastActiveNs() >= qint64(m_core->idleTimeoutMs) * 1000000) {
                qCDebug(lcSimFrames) << "connection idle for" << (now - c->lastActiveNs()) / 1000000
                                     << "ms: closed";
                c->drop();
            }
        if (m_connections.empty())
            m_sweep.stop();
    }

    void resumeListening()
    {
        if (m_accept && !m_accept->isEnabled()) {
            m_retry.stop();
            m_accept->setEnabled(true);
        }
    }

    std::shared_ptr<Core> m_core;
    Framing m_framing;
    platform::SocketHandle m_socket = platform::kNoSocket;
    QSocketNotifier *m_accept = nullptr;
    QTimer m_retry;
    QTimer m_sweep; // looks for idle connections while there are any
    std::vector<TcpConnection *> m_connections; // open ones, in the order they came
    bool m_starved = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
} // namespace

quint16 Server::listenTcp(Framing framing, const QString &host, quint16 port)
{
    auto *server = new TcpListener(m_core, framing, this);
    QString why;
    const quint16 bound = server->start(host, port, &why);
    if (!bound) {
        qWarning("tvk-sim: cannot listen on %s:%u: %s", qPrintable(host), port, qPrintable(why));
        delete server;
        return 0;
    }
    m_owned.append(server);
    return bound;
}

QString Server::openPty(int baud, int format)
{
    auto terminal = std::make_shared<platform::PseudoTerminal>();
    QString path;
    if (!terminal->open(baud, format, &path))
        return {};
    auto *notifier = new QSocketNotifier(terminal->handle(), QSocketNotifier::Read, this);
    auto *session = new Session(m_core, Framing::Rtu, notifier);
    session->write = [terminal](const QByteArray &b) { terminal->write(b); };
    connect(notifier, &QSocketNotifier::activated, session, [terminal, session] {
        char chunk[512];
        while (const qint64 n = terminal->read(chunk, sizeof chunk))
            session->feed(chunk, n);
    });
    // The terminal closes with the last of the notifier's session and this list.
    m_terminals.append(terminal);
    m_owned.append(notifier);
    return path;
}

bool Server::openSerial(const QString &device, int baud, int format)
{
    auto *port = new QSerialPort(device, this);
    port->setBaudRate(baud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(format == 1 ? QSerialPort::OddParity
                    : format == 2 ? QSerialPort::EvenParity
                                  : QSerialPort::NoParity);
    port->setStopBits(format == 3 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        qWarning("tvk-sim: cannot open %s: %s", qPrintable(device), qPrintable(port->errorString()));
        delete port;
        return false;
    }
    auto *session = new Session(m_core, Framing::Rtu, port);
    session->write = [port](const QByteArray &b) {
        port->write(b);
        port->flush();
    };
    connect(port, &QSerialPort::readyRead, session, [port, session] {
        const QByteArray got = port->readAll();
        session->feed(got.constData(), got.size());
    });
    m_owned.append(port);
    return true;
}

void Server::closeAll()
{
    // Accepted connections and their sessions are children of their listener; pty and serial
    // sessions are children of their notifier or port.
    qDeleteAll(m_owned);
    m_owned.clear();
    m_terminals.clear();
}

} // namespace sim
