/*
 * Turns one exchange into text. takeFrames fills a LinkExchange's request fields and its tx/rx hex
 * from the raw frames. frameHex writes each frame as two-digit lowercase hex with password
 * register bytes shown as "**". The other functions read fields of the LinkExchange back as
 * phrases and log lines. takeFrames must run before request, reply, requestLine and replyLine,
 * since they only read what it and the engine stored.
 */
#include "link/exchange_text.h"

#include "link/engine.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace exchangetext {
namespace {

// Only functions 3 and 16 have names; any other shows its number, so request() prints function 4
// as "function 4 (4)".
QString functionName(int f)
{
    switch (f) {
    case 3: return QStringLiteral("read");
    case 16: return QStringLiteral("write");
    default: return QStringLiteral("function %1").arg(f);
    }
}

} // namespace

QByteArray frameHex(const unsigned char *request, const unsigned char *frame, int length,
                    int pduOffset, bool isReply)
{
    // Which bytes of frame hold password register values: [dataAt + 2(r - start), +2).
    int start = -1, count = 0, dataAt = -1;
    // Only two kinds of frame are masked: a function-16 request, whose data starts 7 bytes past
    // the address, and a function-3 reply, whose data starts 3 bytes past it. Every other frame
    // prints in full. Example: an RTU write of 3 registers from 801 holds 801 in bytes 7-8, 802 in
    // 9-10 and 803 in 11-12, so bytes 9 to 12 and both CRC bytes print as "**".
    const int function = request[1];
    if (function == 16 && !isReply) {
        start = (request[2] << 8) | request[3];
        count = request[5];
        dataAt = pduOffset + 7;
    } else if (function == 3 && isReply && length > pduOffset + 1 && frame[pduOffset + 1] == 3) {
        start = (request[2] << 8) | request[3];
        count = request[5];
        dataAt = pduOffset + 3;
    }
    // On RTU frames (no header) the CRC gives a masked value away: only one password
    // matches a frame's CRC. Where any byte is masked, the CRC is masked too.
    const auto isMasked = [&](int i) {
        if (dataAt < 0 || i < dataAt)
            return false;
        // Each register takes two bytes: byte dataAt + 5 belongs to register start + 2. Bytes past
        // count registers, such as an RTU CRC, never match here.
        const int reg = start + (i - dataAt) / 2;
        return (i - dataAt) / 2 < count && reg >= kPasswordFirst && reg <= kPasswordLast;
    };
    bool anyMasked = false;
    // The scan stops at the first masked byte; it only decides whether the CRC must be hidden too.
    for (int i = 0; i < length && !anyMasked; ++i)
        anyMasked = isMasked(i);
    // A Modbus TCP frame (pduOffset 6) has no CRC, so its last two bytes are left to isMasked
    // alone.
    const bool maskCrc = anyMasked && pduOffset == 0;
    QByteArray text;
    text.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
        const bool masked = isMasked(i) || (maskCrc && i >= length - 2);
        if (i)
            text += ' ';
        // number(..., 16) gives lowercase hex without a leading zero, so 0x0a becomes "a" and is
        // padded to "0a".
        text += masked ? QByteArray("**") : QByteArray::number(frame[i], 16).rightJustified(2, '0');
    }
    return text;
}

void takeFrames(LinkExchange &e, const unsigned char *request, int requestLength,
                const unsigned char *sent, int sentLength, const unsigned char *received,
                int receivedLength, int pduOffset)
{
    // The request's head, zero where a short request ends: the masking reads its start
    // and count, and nothing past what was given is looked at.
    unsigned char head[6] = {};
    // With requestLength 3, only 3 bytes are copied, so start and count stay zero and frameHex
    // masks nothing. A negative length copies nothing.
    std::memcpy(head, request, size_t(std::clamp(requestLength, 0, 6)));
    if (requestLength >= 2) {
        e.slave = head[0];
        e.function = head[1];
    }
    if (requestLength >= 6) {
        e.start = (head[2] << 8) | head[3];
        e.count = (head[4] << 8) | head[5];
    }
    if (sent && sentLength > 0)
        e.txHex = frameHex(head, sent, sentLength, pduOffset, false);
    if (received && receivedLength > 0) {
        e.rxHex = frameHex(head, received, receivedLength, pduOffset, true);
        // The reply's function is read only when the frame reaches past it.
        if (receivedLength > pduOffset + 1)
            e.replyFunction = received[pduOffset + 1];
    }
}

QString clock(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString roundTripMs(const LinkExchange &e)
{
    // A negative round trip means no timing was taken; 3200 microseconds reads "3.2".
    return e.roundTripUs < 0 ? QString() : QString::number(e.roundTripUs / 1000.0, 'f', 1);
}

QString request(const LinkExchange &e)
{
    return QStringLiteral("slave %1, %2 (%3), start %4, count %5")
        .arg(e.slave).arg(functionName(e.function)).arg(e.function).arg(e.start).arg(e.count);
}

namespace {
// Declared ahead so that reply() can call it before its definition below.
QString replyWords(const LinkExchange &e);
}

QString reply(const LinkExchange &e)
{
    QString words = replyWords(e);
    if (e.lateBytes > 0)
        words += QStringLiteral("; %1 byte(s) of an earlier reply dropped").arg(e.lateBytes);
    return words;
}

namespace {
QString replyWords(const LinkExchange &e)
{
    // The order matters. The engine returns -3 both for an exception and for an empty address, but
    // only the second leaves rxHex empty. A stored exception code wins over the hex. With no reply
    // at all, an empty txHex tells a request never sent from one that went unanswered.
    if (e.result == -3 && e.rxHex.isEmpty())
        return QStringLiteral("nothing sent: no server address");
    if (e.exceptionCode >= 0)
        return QStringLiteral("exception %1: %2").arg(e.exceptionCode)
            .arg(QString::fromLatin1(exceptionMeaning(e.exceptionCode)));
    if (e.rxHex.isEmpty())
        return e.txHex.isEmpty() ? QStringLiteral("request not sent") : QStringLiteral("nothing came");
    if (e.result == -2)
        return QString::fromLatin1(link_result_text(-2));
    // The count comes from the request, not the reply: a read of 2 registers reads "2 register(s)
    // read".
    if (e.replyFunction == 3)
        return QStringLiteral("%1 register(s) read").arg(e.count);
    if (e.replyFunction == 16)
        return QStringLiteral("%1 register(s) written").arg(e.count);
    return QStringLiteral("function %1").arg(e.replyFunction);
}
} // namespace

const char *resultMeaning(int result)
{
    switch (result) {
    case 1: return "ok";
    case -1: return "no reply";
    case -2: return "bad CRC or damaged reply";
    case -3: return "exception";
    case -4: return "time-out";
    case -5: return "closed";
    // Codes not listed here, -6 among them, read "link failure"; -100 and below are the engine's
    // socket errors.
    default: return result <= -100 ? "socket error" : "link failure";
    }
}

const char *exceptionMeaning(int code)
{
    switch (code) {
    case 1: return "illegal function";
    case 2: return "illegal data address";
    case 3: return "illegal data value";
    case 4: return "device failure";
    case 5: return "acknowledge";
    case 6: return "device busy";
    case 8: return "memory parity error";
    case 10: return "gateway path unavailable";
    case 11: return "gateway target did not respond";
    // Codes 7 and 9, and any above 11, land here.
    default: return "unknown exception";
    }
}

QString result(const LinkExchange &e)
{
    return QStringLiteral("%1 %2").arg(e.result).arg(QString::fromLatin1(resultMeaning(e.result)));
}

QString requestLine(const LinkExchange &e)
{
    // The three strings fill %1 to %3 in one multi-argument arg call; attempts is an int, so it
    // needs its own arg for %4.
    return QStringLiteral("%1 -> %2  (%3, attempts %4)")
        .arg(clock(e.sentAtMs),
             e.txHex.isEmpty() ? QStringLiteral("(nothing sent)") : QString::fromLatin1(e.txHex),
             QString::fromLatin1(e.path))
        .arg(e.attempts);
}

QString replyLine(const LinkExchange &e)
{
    // An empty round trip, meaning nothing was timed, prints as "-".
    const QString rtt = roundTripMs(e);
    QString line = QStringLiteral("%1 <- %2  round trip %3  result %4")
                       .arg(clock(e.repliedAtMs),
                            e.rxHex.isEmpty() ? QStringLiteral("(nothing)") : QString::fromLatin1(e.rxHex),
                            rtt.isEmpty() ? QStringLiteral("-") : rtt + QStringLiteral(" ms"),
                            result(e));
    if (e.exceptionCode >= 0)
        line += QStringLiteral(" %1 (%2)").arg(e.exceptionCode)
                    .arg(QString::fromLatin1(exceptionMeaning(e.exceptionCode)));
    if (e.lateBytes > 0)
        line += QStringLiteral("  late bytes dropped %1").arg(e.lateBytes);
    return line;
}

} // namespace exchangetext
