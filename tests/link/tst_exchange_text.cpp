// One exchange in words, from the frames as they went over the wire: what the traffic
// monitor's rows and tvk-cli --verbose print for reads, writes, password registers,
// exceptions, damaged and missing replies and malformed frames.
#include "link/exchange_text.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>
#include <string>

namespace {

// One exchange as the engine records it, plus every text expected from it; the first nine fields
// feed takeFrames and the exchange, the rest are compared one by one, and password bytes show as
// "**" in the expected hex.
struct Row {
    const char *what;
    const char *path;     // as the engine names it
    // In the Modbus TCP rows the sent and received frames carry these 6 bytes ahead of what the
    // RTU-form request holds, e.g. "00 07 00 00 00 09" before "01 10 03 22 ..." in the equipment
    // password row.
    int header;           // 6 behind a Modbus TCP header, else 0
    // Request spaces, as in "0110032300010216 2e", are removed before decoding; the request is the
    // source of slave, function, start and count even when nothing was sent.
    const char *request;  // RTU form, no CRC
    const char *sent;     // the frame as written ("" nothing was written)
    const char *received; // the frame as read ("" nothing came)
    // Result 1 is ok, -1 no reply, -2 damaged, -3 exception, -4 time-out, -5 closed, -101 socket
    // error, and -7 shows an unlisted code as "link failure"; exceptionCode is -1 when there was
    // none, and attempts is 0 when nothing went out.
    int result, exceptionCode, attempts;
    // A negative value means no round trip was measured: the reply line then prints "round trip
    // -"; otherwise it is shown in milliseconds to one decimal, so 3240 gives "3.2 ms" and 12049
    // gives "12.0 ms".
    qint64 roundTripUs;
    // What is printed.
    const char *txHex, *rxHex, *requestText, *replyText, *resultText;
    const char *requestLine, *replyLine; // without the clock and its space
};

// Registers 802 and 803 hold the passwords: a write to 803 on RTU also masks its CRC ("02 ** ** **
// **"), and a read of 800..803 masks the 4 bytes from register 802 on plus the 2 CRC bytes, six
// "**" in all, while a function 4 reply from the same bytes is printed in full.
const Row kRows[] = {
    {"read of two registers", "rtu-serial", 0, "010300060002", "010300060002240a",
     "01030441200000aabb", 1, -1, 1, 3240,
     "01 03 00 06 00 02 24 0a", "01 03 04 41 20 00 00 aa bb",
     "slave 1, read (3), start 6, count 2", "2 register(s) read", "1 ok",
     "-> 01 03 00 06 00 02 24 0a  (rtu-serial, attempts 1)",
     "<- 01 03 04 41 20 00 00 aa bb  round trip 3.2 ms  result 1 ok"},
    {"equipment password write behind a Modbus TCP header", "mbap", 6, "0110032200010204d2",
     "0007000000090110032200010204d2", "000700000006011003220001", 1, -1, 1, 900,
     "00 07 00 00 00 09 01 10 03 22 00 01 02 ** **", "00 07 00 00 00 06 01 10 03 22 00 01",
     "slave 1, write (16), start 802, count 1", "1 register(s) written", "1 ok",
     "-> 00 07 00 00 00 09 01 10 03 22 00 01 02 ** **  (mbap, attempts 1)",
     "<- 00 07 00 00 00 06 01 10 03 22 00 01  round trip 0.9 ms  result 1 ok"},
    {"relay password write on an RTU link: its CRC would give the value away", "rtu-serial", 0,
     "0110032300010216 2e", "01100323000102162e9c1d", "011003230001f1b4", 1, -1, 1, 2000,
     "01 10 03 23 00 01 02 ** ** ** **", "01 10 03 23 00 01 f1 b4",
     "slave 1, write (16), start 803, count 1", "1 register(s) written", "1 ok",
     "-> 01 10 03 23 00 01 02 ** ** ** **  (rtu-serial, attempts 1)",
     "<- 01 10 03 23 00 01 f1 b4  round trip 2.0 ms  result 1 ok"},
    {"read that covers both passwords among others", "rtu-tcp", 0, "0103032000 04",
     "01030320000485b9", "0103080001000216 2e04d2c0f1", 1, -1, 1, 12049,
     "01 03 03 20 00 04 85 b9", "01 03 08 00 01 00 02 ** ** ** ** ** **",
     "slave 1, read (3), start 800, count 4", "4 register(s) read", "1 ok",
     "-> 01 03 03 20 00 04 85 b9  (rtu-tcp, attempts 1)",
     "<- 01 03 08 00 01 00 02 ** ** ** ** ** **  round trip 12.0 ms  result 1 ok"},
    {"exception reply", "rtu-tcp", 0, "010300060002", "010300060002240a", "018302c0f1",
     -3, 2, 1, 1000,
     "01 03 00 06 00 02 24 0a", "01 83 02 c0 f1",
     "slave 1, read (3), start 6, count 2", "exception 2: illegal data address",
     "-3 exception", "-> 01 03 00 06 00 02 24 0a  (rtu-tcp, attempts 1)",
     "<- 01 83 02 c0 f1  round trip 1.0 ms  result -3 exception 2 (illegal data address)"},
    {"exception code nobody knows", "mbap", 6, "011003220001020001",
     "000100000009011003220001020001", "00010000000301906a", -3, 0x6a, 1, 500,
     "00 01 00 00 00 09 01 10 03 22 00 01 02 ** **", "00 01 00 00 00 03 01 90 6a",
     "slave 1, write (16), start 802, count 1", "exception 106: unknown exception",
     "-3 exception", "-> 00 01 00 00 00 09 01 10 03 22 00 01 02 ** **  (mbap, attempts 1)",
     "<- 00 01 00 00 00 03 01 90 6a  round trip 0.5 ms  result -3 exception 106 (unknown exception)"},
    {"reply of another function to a password read: nothing to mask, nothing trusted",
     "rtu-serial", 0, "010303220002", "0103032200026449", "010404162e04d2aabb", -2, -1, 1, 4000,
     "01 03 03 22 00 02 64 49", "01 04 04 16 2e 04 d2 aa bb",
     "slave 1, read (3), start 802, count 2",
     "damaged reply (CRC, length or not matching the request)", "-2 bad CRC or damaged reply",
     "-> 01 03 03 22 00 02 64 49  (rtu-serial, attempts 1)",
     "<- 01 04 04 16 2e 04 d2 aa bb  round trip 4.0 ms  result -2 bad CRC or damaged reply"},
    {"silent device on a serial port", "rtu-serial", 0, "010300060002", "010300060002240a", "",
     -1, -1, 3, 300000,
     "01 03 00 06 00 02 24 0a", "", "slave 1, read (3), start 6, count 2", "nothing came",
     "-1 no reply", "-> 01 03 00 06 00 02 24 0a  (rtu-serial, attempts 3)",
     "<- (nothing)  round trip 300.0 ms  result -1 no reply"},
    {"no reply within the polling window", "mbap", 6, "110300060002",
     "000200000006110300060002", "", -4, -1, 1, 2000000,
     "00 02 00 00 00 06 11 03 00 06 00 02", "", "slave 17, read (3), start 6, count 2",
     "nothing came", "-4 time-out", "-> 00 02 00 00 00 06 11 03 00 06 00 02  (mbap, attempts 1)",
     "<- (nothing)  round trip 2000.0 ms  result -4 time-out"},
    {"no server address: nothing goes out", "rtu-tcp", 0, "010300060002", "", "", -3, -1, 0, -1,
     "", "", "slave 1, read (3), start 6, count 2", "nothing sent: no server address",
     "-3 exception", "-> (nothing sent)  (rtu-tcp, attempts 0)",
     "<- (nothing)  round trip -  result -3 exception"},
    {"connection gone before the request", "mbap", 6, "010300060002", "", "", -5, -1, 1, -1,
     "", "", "slave 1, read (3), start 6, count 2", "request not sent", "-5 closed",
     "-> (nothing sent)  (mbap, attempts 1)", "<- (nothing)  round trip -  result -5 closed"},
    {"socket error", "rtu-tcp", 0, "010300060002", "", "", -101, -1, 1, -1,
     "", "", "slave 1, read (3), start 6, count 2", "request not sent", "-101 socket error",
     "-> (nothing sent)  (rtu-tcp, attempts 1)",
     "<- (nothing)  round trip -  result -101 socket error"},
    {"a result the engine never gives", "rtu-tcp", 0, "010300060002", "", "", -7, -1, 1, -1,
     "", "", "slave 1, read (3), start 6, count 2", "request not sent", "-7 link failure",
     "-> (nothing sent)  (rtu-tcp, attempts 1)",
     "<- (nothing)  round trip -  result -7 link failure"},
    {"other function, answered in kind", "rtu-serial", 0, "010600060001", "010600060001a80b",
     "010600060001a80b", 1, -1, 1, 2000,
     "01 06 00 06 00 01 a8 0b", "01 06 00 06 00 01 a8 0b",
     "slave 1, function 6 (6), start 6, count 1", "function 6", "1 ok",
     "-> 01 06 00 06 00 01 a8 0b  (rtu-serial, attempts 1)",
     "<- 01 06 00 06 00 01 a8 0b  round trip 2.0 ms  result 1 ok"},
    {"request cut short: no start, no count, nothing read past it", "rtu-serial", 0, "0110",
     "0110aabb", "01", -2, -1, 1, 100,
     "01 10 aa bb", "01", "slave 1, write (16), start 0, count 0",
     "damaged reply (CRC, length or not matching the request)", "-2 bad CRC or damaged reply",
     "-> 01 10 aa bb  (rtu-serial, attempts 1)",
     "<- 01  round trip 0.1 ms  result -2 bad CRC or damaged reply"},
    {"Modbus TCP reply shorter than its header", "mbap", 6, "010303220002",
     "000300000006010303220002", "00030000", -2, -1, 1, 700,
     "00 03 00 00 00 06 01 03 03 22 00 02", "00 03 00 00",
     "slave 1, read (3), start 802, count 2",
     "damaged reply (CRC, length or not matching the request)", "-2 bad CRC or damaged reply",
     "-> 00 03 00 00 00 06 01 03 03 22 00 02  (mbap, attempts 1)",
     "<- 00 03 00 00  round trip 0.7 ms  result -2 bad CRC or damaged reply"},
};

// Runs each row through takeFrames and the text functions, so one table covers hex masking,
// wording of results and the line layout used by the traffic monitor and the verbose CLI.
TEST(ExchangeText, FramesToTexts)
{
    // Built and later printed in local time, so the expected clock "14:03:07.250" holds in any
    // time zone.
    const qint64 sentAt = QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7, 250)).toMSecsSinceEpoch();
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.what);
        // Exactly as many bytes as the frames hold: nothing is read past them.
        const QByteArray request = QByteArray::fromHex(QByteArray(r.request).replace(' ', ""));
        const QByteArray sent = QByteArray::fromHex(r.sent);
        const QByteArray received = QByteArray::fromHex(QByteArray(r.received).replace(' ', ""));
        // An empty frame is passed as a null pointer with length 0, which is how the "nothing
        // sent" and "nothing came" rows reach takeFrames.
        const auto bytes = [](const QByteArray &b) {
            return b.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(b.constData());
        };
        LinkExchange e;
        e.sentAtMs = sentAt;
        // Three milliseconds after sending, so the reply line's clock reads "14:03:07.253" while
        // the round trip printed comes from roundTripUs alone.
        e.repliedAtMs = sentAt + 3;
        e.roundTripUs = r.roundTripUs;
        e.path = r.path;
        e.attempts = r.attempts;
        e.result = r.result;
        e.exceptionCode = r.exceptionCode;
        // Fills txHex and rxHex from the frames, masking as needed; header tells it how many
        // leading bytes precede the RTU-form content of the Modbus TCP frames.
        exchangetext::takeFrames(e, bytes(request), int(request.size()), bytes(sent),
                                 int(sent.size()), bytes(received), int(received.size()), r.header);

        EXPECT_EQ(e.txHex.toStdString(), r.txHex);
        EXPECT_EQ(e.rxHex.toStdString(), r.rxHex);
        EXPECT_EQ(exchangetext::request(e).toStdString(), r.requestText);
        EXPECT_EQ(exchangetext::reply(e).toStdString(), r.replyText);
        EXPECT_EQ(exchangetext::result(e).toStdString(), r.resultText);
        // The request line starts with the send time as hh:mm:ss.zzz and a space, then the arrow,
        // the frame (or "(nothing sent)"), path and attempts.
        EXPECT_EQ(exchangetext::requestLine(e).toStdString(), std::string("14:03:07.250 ") + r.requestLine);
        EXPECT_EQ(exchangetext::replyLine(e).toStdString(), std::string("14:03:07.253 ") + r.replyLine);
        // roundTripMs is empty exactly for the rows whose round trip was never measured, those
        // with a negative roundTripUs.
        EXPECT_EQ(exchangetext::roundTripMs(e).isEmpty(), r.roundTripUs < 0);
    }
}

} // namespace
