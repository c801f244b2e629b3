#pragma once
// Pure frame helpers of the simulator: where an RTU request ends in a byte stream, how a
// reply is wrapped (RTU or MBAP) and how the reply-damaging faults change it.
#include "sim/sim.h"

#include <QByteArray>
#include <QList>

namespace sim {

// Length of the RTU request at the start of buf, CRC included: > 0 when known (the frame may
// still be incomplete), 0 when more bytes are needed to tell, -1 for a function code whose
// length cannot be told from its bytes (the frame ends at a silence).
int rtuRequestLength(const QByteArray &buf);

QByteArray rtuAdu(quint8 address, const QByteArray &pdu);                 // with CRC
QByteArray mbapAdu(quint16 transaction, quint8 unit, const QByteArray &pdu); // protocol id 0

// Applies BadCrc, Truncated, WrongFunction, WrongByteCount or WrongId to a complete reply
// ADU of the given framing; other faults return it unchanged.
QByteArray damageReply(QByteArray adu, Framing framing, Fault fault);

// Cuts a reply into n pieces (n >= 2, at most one byte per piece).
QList<QByteArray> splitReply(const QByteArray &adu, int n);

// The big-endian 16-bit number at byte i.
inline quint16 be16(const char *b, qsizetype i)
{
    return quint16(quint8(b[i]) << 8 | quint8(b[i + 1]));
}
inline quint16 be16(const QByteArray &b, qsizetype i) { return be16(b.constData(), i); }

// Hex text of a frame for the log ("01 03 00 06 ...").
QByteArray hex(const QByteArray &b);

} // namespace sim
