#include "link/engine.h"

#include "i18n/labels.h"
#include "link/exchange_text.h"
#include "link/framelog.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/observer.h"
#include "link/report.h"
#include "link/tcp_client.h"
#include "link/tcp_framing.h"
#include "link/timing.h"
#include "platform/serial.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

int link_last_result = 0;
int link_last_reply_length = 0;
int link_last_exception_code = -1;

namespace {

OtherFraming g_otherFraming = OtherFraming::None;

constexpr int kReplyRoom = 302; // 304-byte reply buffers keep two bytes for the CRC check

// RTU frames carry no transaction id: a reply that comes after its exchange gave up waiting
// reaches whichever request is under way then. The requests of this opening of the link
// whose exchange ended without their reply are kept here (address, function, start, count),
// so that a whole frame with a correct CRC that answers one of them, and not the request
// under way, is known for a late reply and skipped. A reply to the request under way
// settles the device's queue: what was unanswered before it can no longer come.
class UnansweredRequests {
public:
    void remember(const unsigned char *request, int length)
    {
        if (length < 6)
            return;
        sync();
        std::memcpy(m_requests[m_next].data(), request, 6);
        m_next = (m_next + 1) % kKept;
        m_count = std::min(m_count + 1, kKept);
    }
    void forget() { m_count = 0; }
    // Whether a whole RTU frame (CRC included and correct) is the late reply to one of them.
    bool lateReply(const unsigned char *request, const unsigned char *frame, int length)
    {
        sync();
        if (answers(request, frame, length))
            return false;
        for (int i = 0; i < m_count; ++i)
            if (answers(m_requests[(m_next + kKept - 1 - i) % kKept].data(), frame, length))
                return true;
        return false;
    }

private:
    static constexpr int kKept = 8;
    // An RTU frame with its CRC answers a request: its exception, or a reply that matches.
    static bool answers(const unsigned char *request, const unsigned char *frame, int length)
    {
        if (length >= 5 && frame[1] >= 0x80)
            return frame[0] == request[0] && (frame[1] & 0x7F) == request[1];
        return reply_matches_request(request, frame, length - 2);
    }
    void sync() // a new opening of the link starts with nothing unanswered
    {
        if (m_openCount != link_open_count) {
            m_openCount = link_open_count;
            m_count = 0;
        }
    }
    std::array<std::array<unsigned char, 6>, kKept> m_requests{};
    int m_next = 0, m_count = 0, m_openCount = -1;
};
UnansweredRequests g_unanswered;

// Late frames skipped within one exchange at most: a device that keeps sending old replies
// cannot hold an exchange beyond its time-outs.
constexpr int kMaxLateFrames = 8;

// Bytes of TCP_Buffer_Rx the last exchange took as its reply (or judged as a failed one),
// on the opening of the link it ran on; what else is there at the next request came late.
int g_tcpTaken = 0;
int g_tcpTakenOpen = -1;
void tcpTaken(int bytes)
{
    g_tcpTaken = bytes;
    g_tcpTakenOpen = link_open_count;
}

// What one attempt's receiving step found.
enum class Rx {
    Reply,    // a complete reply (by its own length) is in ex.reply
    NotSent,  // the request was not written whole
    NoHead,   // serial: fewer than 3 bytes within the reply time-out
    Short,    // TCP: bytes came, but the window ended before the reply was complete
    Foreign,  // MBAP: malformed header or another transaction id
    Silence,  // TCP: nothing within the polling window
    Closed,   // TCP: the server closed the connection
    Error,    // TCP: socket error, code in ex.status
};

struct Exchange {
    int port;
    const unsigned char *request;
    int requestLength;
    unsigned char *reply;
    int replyLength = 0;
    int tcpPort;
    const char *address;
    unsigned char frame[6 + 304 + 2];
    int frameLength = 0;
    double portTimeout = 0; // serial: the time-out that governs the next write
    int status = 0;
    // Only while somebody watches the link (link/observer.h).
    bool observed = false;
    int header = 0;
    const char *pathName = "";
    qint64 sentAtMs = 0;
    QElapsedTimer clock;
    qint64 roundTripUs = -1;
    int attempts = 0;
    int written = 0;
    const unsigned char *rxFrame = nullptr;
    int rxLength = 0;
    int lateBytes = 0; // bytes of earlier replies dropped before or while this one was awaited
};

// What differs between the three paths.
struct LinkPath {
    const char *name;
    int header;              // bytes before the request (MBAP)
    int trailer;             // bytes after it (CRC)
    int attempts;            // serial 3, TCP 1
    bool tcp;                // needs a server address; messages name address:port
    bool reportsNoReply;     // serial: -1 is reported (label 24) and blinks once more
    bool pauseAfterSend;     // Modbus TCP: 0.15 s after writing, whatever the outcome
    const char *exceptionFormat;
    void (*prepare)(Exchange &);
    int (*send)(Exchange &); // bytes written
    Rx (*receive)(Exchange &);
    // Whole length of the reply in what has arrived: > 0 known, 0 need more, -1 malformed.
    int (*complete)(const unsigned char *buf, int have);
};

// --- serial ---------------------------------------------------------------------------

// Reads n bytes within ms milliseconds (total); returns how many came.
int serialRead(QSerialPort *sp, unsigned char *to, int n, int ms)
{
    int have = 0;
    QDeadlineTimer deadline(ms);
    while (have < n) {
        if (sp->bytesAvailable() > 0) {
            const qint64 got = sp->read(reinterpret_cast<char *>(to) + have, n - have);
            if (got < 0)
                break;
            have += int(got);
            continue;
        }
        if (deadline.hasExpired())
            break;
        if (!sp->waitForReadyRead(link_wait_slice(int(deadline.remainingTime())))
            && sp->error() != QSerialPort::TimeoutError && sp->error() != QSerialPort::NoError)
            break;
        link_idle();
    }
    return have;
}

void serialPrepare(Exchange &ex)
{
    if (QSerialPort *sp = link_serial_port(ex.port)) {
        sp->clear(QSerialPort::Output);
        // What waits in the input now (a late reply of an exchange that gave up) is no
        // answer to this request: dropped, and counted for the traffic monitor.
        sp->waitForReadyRead(0);
        ex.lateBytes += int(std::min<qint64>(sp->bytesAvailable(), 1 << 30));
        if (ex.lateBytes)
            qCDebug(lcLinkFrames, "rtu-serial: %d bytes waiting before the request dropped", ex.lateBytes);
        sp->clear(QSerialPort::Input);
    }
    ex.portTimeout = linktiming::portTimeout();
}

// Hands the frame to the port: straight to its descriptor while nothing waits in the port's
// own queue (one system call), through the queue what the driver does not take at once or
// when that fails (the queue then meets the failure and reports it). -1: not accepted.
qint64 writeToPort(QSerialPort *sp, const unsigned char *frame, int length)
{
    const qint64 direct = sp->bytesToWrite() == 0 ? platform::writeSerialDirect(*sp, frame, length) : 0;
    if (direct == length)
        return length;
    return sp->write(reinterpret_cast<const char *>(frame) + direct, length - direct) < 0 ? -1 : length;
}

int serialSend(Exchange &ex)
{
    QSerialPort *sp = link_serial_port(ex.port);
    if (!sp || writeToPort(sp, ex.frame, ex.frameLength) < 0)
        return 0;
    QDeadlineTimer deadline(linktiming::ms(ex.portTimeout));
    while (sp->bytesToWrite() > 0 && !deadline.hasExpired()) {
        sp->waitForBytesWritten(link_wait_slice(int(deadline.remainingTime())));
        link_idle();
    }
    const int written = ex.frameLength - int(sp->bytesToWrite());
    if (written < ex.frameLength)
        sp->clear(QSerialPort::Output); // never let a stale request go out later
    return written;
}

Rx serialReceive(Exchange &ex)
{
    QSerialPort *sp = link_serial_port(ex.port);
    ex.portTimeout = linktiming::replyTimeout();
    const int ms = linktiming::ms(ex.portTimeout);
    for (int late = 0;; ++late) {
        if (!sp || serialRead(sp, ex.reply, 3, ms) < 3) {
            if (sp) { // a port that went away while the request was written is gone
                sp->clear(QSerialPort::Output);
                sp->clear(QSerialPort::Input);
            }
            ex.portTimeout = linktiming::retryTimeout();
            return Rx::NoHead;
        }
        const int rest = rtu_remaining_length(ex.reply);
        if (late == 0)
            link_traffic_light(ICON_RECEIVING);
        // A short rest is no new attempt: it fails the CRC check.
        ex.replyLength = 3 + serialRead(sp, ex.reply + 3, rest, ms);
        if (late < kMaxLateFrames && ex.replyLength == 3 + rest
            && rtu_crc_ok(ex.reply, ex.replyLength)
            && g_unanswered.lateReply(ex.request, ex.reply, ex.replyLength)) {
            link_log_frame("rx (late, skipped)", "rtu-serial", ex.request, ex.reply, ex.replyLength, 0, true);
            ex.lateBytes += ex.replyLength;
            continue; // this request's reply may still follow
        }
        return Rx::Reply;
    }
}

// --- TCP ------------------------------------------------------------------------------

int tcpSend(Exchange &ex)
{
    TcpClient *s = link_tcp_socket();
    if (!s)
        return 0;
    // A late reply to an earlier request lands now, and is dropped with whatever did not
    // fit the reply buffer; the bytes the last exchange did not take are counted.
    s->waitForReadyRead(0);
    const int left = g_tcpTakenOpen == link_open_count ? std::max(0, TCP_Bytes_Rx - g_tcpTaken) : TCP_Bytes_Rx;
    const qint64 waiting = left + s->readAll().size();
    ex.lateBytes += int(std::min<qint64>(waiting, 1 << 30));
    if (waiting)
        qCDebug(lcLinkFrames, "%s: %lld bytes waiting before the request dropped",
                tcpPortSpeaksModbusTcp(ex.tcpPort) || ex.port == 100 ? "mbap" : "rtu-tcp",
                static_cast<long long>(waiting));
    tcpTaken(0);
    TCP_Rx_Status = 0;
    TCP_Bytes_Rx = 0;
    if (s->write(reinterpret_cast<const char *>(ex.frame), ex.frameLength) < 0)
        return 0;
    QDeadlineTimer deadline(linktiming::ms(linktiming::tcpWriteTimeout()));
    while (s->bytesToWrite() > 0 && !deadline.hasExpired()
           && s->state() == TcpClient::ConnectedState) {
        s->waitForBytesWritten(link_wait_slice(int(deadline.remainingTime())));
        link_idle();
    }
    return ex.frameLength - int(s->bytesToWrite());
}

int rtuComplete(const unsigned char *buf, int have)
{
    const int need = rtu_frame_length(buf, have);
    return need == 0 ? 0 : std::min(need, kTcpFrameMax);
}

int mbapComplete(const unsigned char *buf, int have) { return mbap_frame_length(buf, have); }

// A Modbus TCP reply whose transaction id is earlier than the request's: the late answer to
// a request that timed out. Ids count up from 1 on each connection and wrap at 16 bits.
bool staleMbap(const unsigned char *reply, const unsigned char *request)
{
    const int ours = (request[0] << 8) | request[1];
    const int theirs = (reply[0] << 8) | reply[1];
    const int behind = (ours - theirs) & 0xFFFF;
    return behind >= 1 && behind < 0x8000;
}

// Polls the connection's own events until the reply is complete (mended: never judged on
// its first piece), the server closes, a socket error, or the polling window ends. A late
// Modbus TCP reply to an earlier request is skipped and the wait goes on for this one's.
Rx tcpReceive(Exchange &ex, const LinkPath &path, int polls)
{
    link_traffic_light(ICON_RECEIVING);
    TcpClient *s = link_tcp_socket();
    const double step = linktiming::tcpPollStep();
    QDeadlineTimer window(linktiming::ms(polls * step));
    int need = 0;
    int late = 0;
    for (;;) {
        need = path.complete(TCP_Buffer_Rx, TCP_Bytes_Rx);
        // A late reply: by its transaction id on Modbus TCP; an RTU frame by what it answers.
        if (need > 0 && TCP_Bytes_Rx >= need
            && (path.header ? staleMbap(TCP_Buffer_Rx, ex.frame)
                            : late < kMaxLateFrames && rtu_crc_ok(TCP_Buffer_Rx, need)
                                  && g_unanswered.lateReply(ex.request, TCP_Buffer_Rx, need))) {
            link_log_frame("rx (late, skipped)", path.name, ex.request, TCP_Buffer_Rx, need,
                                 path.header, true);
            ++late;
            ex.lateBytes += need;
            TCP_Bytes_Rx -= need;
            std::memmove(TCP_Buffer_Rx, TCP_Buffer_Rx + need, size_t(TCP_Bytes_Rx));
            // Bytes that did not fit the buffer wait in the socket: take them now.
            if (s && s->bytesAvailable() > 0)
                Brix_TCP_Cliente(TCP_handle, TCP_DATAREADY, 0, nullptr);
            if (!window.hasExpired())
                continue;
            need = path.complete(TCP_Buffer_Rx, TCP_Bytes_Rx);
            break;
        }
        if (need < 0 || (need > 0 && TCP_Bytes_Rx >= need))
            break;
        if (TCP_Rx_Status == 2 || TCP_Rx_Status < 0)
            break;
        if (!s || s->state() != TcpClient::ConnectedState) {
            TCP_Rx_Status = 2;
            break;
        }
        if (window.hasExpired())
            break;
        const int wait = std::max(1, std::min(linktiming::ms(step), int(window.remainingTime())));
        s->waitForReadyRead(wait); // processes this socket's events only
        link_idle();
    }
    link_log_frame("rx", path.name, ex.request, TCP_Buffer_Rx, TCP_Bytes_Rx, path.header, true);
    tcpTaken(need > 0 && TCP_Bytes_Rx >= need ? need : TCP_Bytes_Rx);
    if (need < 0)
        return Rx::Foreign;
    if (need > 0 && TCP_Bytes_Rx >= need) {
        // Mended: an MBAP reply must carry the request's transaction id.
        if (path.header && std::memcmp(TCP_Buffer_Rx, ex.frame, 2) != 0)
            return Rx::Foreign;
        ex.replyLength = std::min(need - path.header, kReplyRoom);
        std::memcpy(ex.reply, TCP_Buffer_Rx + path.header, size_t(ex.replyLength));
        return Rx::Reply;
    }
    if (TCP_Rx_Status == 2)
        return Rx::Closed;
    if (TCP_Rx_Status < 0) {
        ex.status = TCP_Rx_Status;
        return Rx::Error;
    }
    return TCP_Bytes_Rx > 0 ? Rx::Short : Rx::Silence;
}

Rx mbapReceive(Exchange &ex);
Rx rtuTcpReceive(Exchange &ex);
void nothing(Exchange &) {}

const LinkPath kSerial = {"rtu-serial", 0, 2, 3, false, true, false, "%s\n(%s:%i)",
                          serialPrepare, serialSend, serialReceive, nullptr};
const LinkPath kMbap = {"mbap", 6, 0, 1, true, false, true, "%s(%s:%i)",
                        nothing, tcpSend, mbapReceive, mbapComplete};
const LinkPath kRtuTcp = {"rtu-tcp", 0, 2, 1, true, false, false, "%s\n(%s:%i)",
                          nothing, tcpSend, rtuTcpReceive, rtuComplete};

Rx mbapReceive(Exchange &ex) { return tcpReceive(ex, kMbap, linktiming::mbapPolls()); }
Rx rtuTcpReceive(Exchange &ex) { return tcpReceive(ex, kRtuTcp, linktiming::rtuTcpPolls()); }

const LinkPath &pathFor(int port, int tcpPort)
{
    if (port < 99)
        return kSerial;
    return (tcpPortSpeaksModbusTcp(tcpPort) || port == 100) ? kMbap : kRtuTcp;
}

// After a TCP reply that failed its checks: whether what arrived is a whole reply in the
// framing this link does not speak. Bytes already waiting in the socket are taken first (a
// reply that does not fit the framing may have been judged on its first bytes).
void lookForOtherFraming(const LinkPath &path, const Exchange &ex)
{
    if (!path.tcp)
        return;
    if (TcpClient *s = link_tcp_socket(); s && TCP_Bytes_Rx < kTcpFrameMax) {
        s->waitForReadyRead(0);
        if (s->bytesAvailable() > 0)
            Brix_TCP_Cliente(TCP_handle, TCP_DATAREADY, 0, nullptr);
        tcpTaken(TCP_Bytes_Rx); // judged with the failed reply
    }
    if (path.header && looksLikeRtuReply(ex.request, TCP_Buffer_Rx, TCP_Bytes_Rx))
        g_otherFraming = OtherFraming::Rtu;
    else if (!path.header && !rtu_crc_ok(TCP_Buffer_Rx, TCP_Bytes_Rx)
             && looksLikeMbapReply(ex.request, TCP_Buffer_Rx, TCP_Bytes_Rx))
        g_otherFraming = OtherFraming::ModbusTcp;
}

// --- the sequence ---------------------------------------------------------------------

void failureBlink()
{
    link_traffic_light(ICON_FAILURE);
    linktiming::delay(linktiming::pause());
    link_traffic_light(ICON_IDLE);
}

void report(bool on, const LinkPath &path, const Exchange &ex, int label, const char *format)
{
    if (!on)
        return;
    char title[512], message[1024];
    std::snprintf(title, sizeof title, "%s - %s", Label(21), "TVK");
    if (path.tcp)
        std::snprintf(message, sizeof message, format, Label(label), ex.address, ex.tcpPort);
    else
        std::snprintf(message, sizeof message, format, Label(label), "", ex.port);
    if (g_otherFraming != OtherFraming::None) {
        const size_t used = std::strlen(message);
        std::snprintf(message + used, sizeof message - used, "\n%s", otherFramingText(g_otherFraming));
    }
    Brix_Visualiza_mensaje_de_error(title, message);
}

// Tells the watcher of the link about the exchange that just ended.
void notifyObserver(int code, const Exchange &ex)
{
    LinkExchange e;
    e.sentAtMs = ex.sentAtMs;
    e.repliedAtMs = QDateTime::currentMSecsSinceEpoch();
    e.roundTripUs = ex.roundTripUs;
    e.path = ex.pathName;
    e.port = ex.port;
    e.attempts = ex.attempts;
    e.result = code;
    e.exceptionCode = code == -3 ? link_last_exception_code : -1;
    e.lateBytes = ex.lateBytes;
    exchangetext::takeFrames(e, ex.request, ex.requestLength, ex.frame, ex.written, ex.rxFrame,
                             ex.rxLength, ex.header);
    link_notify_exchange(e);
}

int finish(int code, const Exchange &ex)
{
    link_last_result = code;
    link_last_reply_length = ex.replyLength;
    if (ex.observed)
        notifyObserver(code, ex);
    return code;
}

} // namespace

int Brix_Transmitir_Modbus(int port, unsigned char *request, int requestLength,
                           unsigned char *reply, int /*expectedLength*/, int reportErrors,
                           const char * /*telephone*/, int tcpPort, const char *address)
{
    link_last_exception_code = -1;
    g_otherFraming = OtherFraming::None;
    // The window this exchange would fill is being closed: nothing starts.
    if (link_called_off()) {
        link_last_result = link_called_off_result;
        link_last_reply_length = 0;
        return link_called_off_result;
    }
    link_traffic_light(ICON_IDLE);
    const LinkPath &path = pathFor(port, tcpPort);
    Exchange ex{port, request, requestLength, reply, 0, tcpPort, address ? address : ""};
    if (link_exchange_observer) {
        ex.observed = true;
        ex.header = path.header;
        ex.pathName = path.name;
        ex.sentAtMs = QDateTime::currentMSecsSinceEpoch();
    }
    const bool reporting = reportErrors == 1;
    if (requestLength < 2 || requestLength > 300)
        return finish(-1, ex);
    if (path.tcp && !*ex.address)
        return finish(-3, ex); // nothing is sent
    // A link the device dropped since the last exchange is opened again once, before the
    // frame takes its transaction id (a new connection counts from 1).
    link_reopen_if_dropped(port);

    // Frame: [MBAP header] request [CRC].
    unsigned char *pdu = ex.frame + path.header;
    std::memcpy(pdu, request, size_t(requestLength));
    if (path.header) {
        const int id = Contador_TCP++;
        ex.frame[0] = (unsigned char)((id >> 8) & 0xFF);
        ex.frame[1] = (unsigned char)(id & 0xFF);
        ex.frame[2] = ex.frame[3] = 0;
        ex.frame[4] = (unsigned char)((requestLength >> 8) & 0xFF);
        ex.frame[5] = (unsigned char)(requestLength & 0xFF);
    }
    if (path.trailer) {
        Brix_CalculoCRC_2(pdu, requestLength);
        std::memcpy(request + requestLength, pdu + requestLength, 2); // the caller's buffer carries its CRC too
    }
    ex.frameLength = path.header + requestLength + path.trailer;

    path.prepare(ex);
    Rx rx = Rx::NoHead;
    for (int attempt = 0, attempts = linktiming::attempts(path.attempts); attempt < attempts; ++attempt) {
        link_traffic_light(ICON_SENDING);
        if (ex.observed) {
            ex.attempts = attempt + 1;
            ex.clock.start();
        }
        const int written = path.send(ex);
        if (ex.observed)
            ex.written = written;
        link_log_frame("tx", path.name, request, ex.frame, written, path.header, false);
        if (path.pauseAfterSend)
            linktiming::delay(linktiming::pause());
        if (written < ex.frameLength) {
            rx = Rx::NotSent;
            failureBlink();
            continue;
        }
        rx = path.receive(ex);
        if (ex.observed) {
            ex.roundTripUs = ex.clock.nsecsElapsed() / 1000;
            ex.rxFrame = path.tcp ? TCP_Buffer_Rx : reply;
            ex.rxLength = path.tcp ? TCP_Bytes_Rx : ex.replyLength;
        }
        if (rx != Rx::NoHead)
            break;
        failureBlink();
    }
    if (!path.tcp && rx == Rx::Reply)
        link_log_frame("rx", path.name, request, reply, ex.replyLength, 0, true);

    // A request whose reply did not come may still be answered late (see UnansweredRequests).
    if (!path.header && (rx == Rx::NoHead || rx == Rx::Silence || rx == Rx::Short))
        g_unanswered.remember(request, requestLength);

    switch (rx) {
    case Rx::NotSent:
    case Rx::NoHead:
        if (path.reportsNoReply) {
            report(reporting, path, ex, 24, "%s\n(%s:%i)");
            failureBlink();
        }
        return finish(-1, ex);
    case Rx::Silence:
        failureBlink();
        return finish(-4, ex);
    case Rx::Closed:
        failureBlink();
        return finish(-5, ex);
    case Rx::Error:
        failureBlink();
        return finish(ex.status, ex);
    case Rx::Short:
    case Rx::Foreign:
        lookForOtherFraming(path, ex);
        report(reporting, path, ex, 25, "%s\n(%s:%i)");
        failureBlink();
        return finish(-2, ex);
    case Rx::Reply:
        break;
    }

    // Exception replies are taken as they are (no CRC check), as on the serial path.
    if (ex.replyLength >= 2 && reply[1] >= 0x80) {
        g_unanswered.forget();
        link_last_exception_code = ex.replyLength >= 3 ? reply[2] : -1;
        report(reporting, path, ex, 21, path.exceptionFormat);
        failureBlink();
        return finish(-3, ex);
    }
    // Mended for RTU over TCP: the CRC is checked as on the serial path. Mended on every
    // path: a reply that does not answer this request never passes as values.
    if ((path.trailer && !rtu_crc_ok(reply, ex.replyLength))
        || !reply_matches_request(request, reply, ex.replyLength - path.trailer)) {
        lookForOtherFraming(path, ex);
        report(reporting, path, ex, 25, "%s\n(%s:%i)");
        failureBlink();
        return finish(-2, ex);
    }
    g_unanswered.forget();
    linktiming::delay(linktiming::pause());
    link_traffic_light(ICON_IDLE);
    return finish(1, ex);
}

OtherFraming lastOtherFraming() { return g_otherFraming; }

const char *otherFramingText(OtherFraming f)
{
    switch (f) {
    case OtherFraming::ModbusTcp:
        return "the reply is a Modbus TCP frame: the device seems to speak Modbus TCP";
    case OtherFraming::Rtu:
        return "the reply is an RTU frame with CRC: the device seems to speak RTU frames over TCP";
    case OtherFraming::None:
        break;
    }
    return "";
}

const char *link_result_text(int code)
{
    switch (code) {
    case 1: return "success";
    case -1: return "no reply (request not sent or no answer after every attempt)";
    case -2: return "damaged reply (CRC, length or not matching the request)";
    case -3: return "exception reply from the device, or no server address";
    case -4: return "no reply within the polling window";
    case -5: return "the server closed the connection";
    case link_called_off_result: return "not started: called off";
    default: return code <= -100 ? "socket error" : "link failure";
    }
}
