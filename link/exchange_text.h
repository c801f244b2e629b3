#pragma once
// One exchange of the link in words: the frames in hex with the password values masked,
// what the request asks for, what the reply says, and what the engine's result means.
// The traffic monitor's rows and tvk-cli's --verbose lines are both made of these texts.
// Short fixed English, like the hex beside them; no widgets.
#include "link/observer.h"

#include <QByteArray>
#include <QString>

namespace exchangetext {

// Registers whose values never appear in a text: the equipment and relay passwords.
inline constexpr int kPasswordFirst = 802;
inline constexpr int kPasswordLast = 803;

// The hex text of one frame ("01 03 00 06 ..."). request is the request in RTU form
// (address, function, start, count) that the frame belongs to; pduOffset is where the
// address byte stands in frame (6 behind a Modbus TCP header, otherwise 0); isReply tells
// which side the frame is. The data of a write that covers a password register, and the
// reply data of a read that covers one, are shown as "**" for each password byte; on an RTU
// frame (pduOffset 0) its two CRC bytes are then shown as "**" too.
QByteArray frameHex(const unsigned char *request, const unsigned char *frame, int length,
                    int pduOffset, bool isReply);

// Fills the request and reply fields of e (slave, function, start, count, reply function,
// txHex, rxHex) from the frames of one exchange: request in RTU form (requestLength bytes),
// the frame as sent, the frame as received (null or empty: nothing came back), both with
// the address byte at pduOffset.
void takeFrames(LinkExchange &e, const unsigned char *request, int requestLength,
                const unsigned char *sent, int sentLength, const unsigned char *received,
                int receivedLength, int pduOffset);

// Wall-clock time of day with milliseconds: "14:03:07.250".
QString clock(qint64 msSinceEpoch);
// The round trip in milliseconds with one decimal ("3.2"); empty when nothing was sent.
QString roundTripMs(const LinkExchange &e);

// The request: "slave 1, read (3), start 6, count 2".
QString request(const LinkExchange &e);
// The reply: "2 register(s) read", "1 register(s) written", "exception 2: illegal data
// address", "nothing came", ...; "...; 8 byte(s) of an earlier reply dropped" when late
// bytes were dropped.
QString reply(const LinkExchange &e);

// What an engine result means in a word or two ("ok", "no reply", "time-out", ...).
const char *resultMeaning(int result);
// What a Modbus exception code means ("illegal data address").
const char *exceptionMeaning(int code);
// The result with its meaning: "1 ok", "-3 exception".
QString result(const LinkExchange &e);

// The exchange as two log lines (no line end): the request
//   "14:03:07.250 -> 01 03 00 06 00 02 24 0a  (rtu-tcp, attempts 1)"
// and the reply
//   "14:03:07.253 <- 01 83 02 c0 f1  round trip 3.2 ms  result -3 exception 2 (illegal data address)"
// followed by "  late bytes dropped 8" when late bytes were dropped.
QString requestLine(const LinkExchange &e);
QString replyLine(const LinkExchange &e);

} // namespace exchangetext
