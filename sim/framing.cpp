/*
 * Works out the length of an RTU request from its first bytes, wraps reply PDUs as RTU or MBAP
 * ADUs, and applies the reply faults to a finished ADU. damageReply changes its own copy and
 * recomputes the RTU CRC after content faults, so the receiver sees the intended error and not a
 * CRC error; BadCrc and Truncated leave the CRC as it falls.
 */
#include "sim/framing.h"

#include "sim/crc16.h"

#include <cstring>

namespace sim {

int rtuRequestLength(const QByteArray &buf)
{
    if (buf.size() < 2)
        return 0;
    switch (quint8(buf[1])) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        return 8; // address, function, 2 x 2 bytes, CRC
    case 15: case 16:
        // Function 16 with byte count 4 in byte 6: 7 header bytes, 4 data bytes and 2 CRC bytes
        // give 9 + 4 = 13.
        return buf.size() < 7 ? 0 : 9 + quint8(buf[6]); // header 7 with byte count, data, CRC
    case 23:
        // The byte count sits at byte 10, after address, function and four 16-bit fields: count 4
        // gives 11 + 4 + 2 = 17, that is 13 + 4.
        return buf.size() < 11 ? 0 : 13 + quint8(buf[10]);
    default:
        return -1;
    }
}

QByteArray rtuAdu(quint8 address, const QByteArray &pdu)
{
    return withCrc(char(address) + pdu);
}

QByteArray mbapAdu(quint16 transaction, quint8 unit, const QByteArray &pdu)
{
    // The MBAP length counts the unit byte and the PDU: a 5-byte PDU gives 6.
    const int len = int(pdu.size()) + 1;
    QByteArray a(7 + pdu.size(), Qt::Uninitialized);
    char *p = a.data();
    const char head[7] = {char(transaction >> 8), char(transaction & 0xFF), 0, 0,
                          char(len >> 8), char(len & 0xFF), char(unit)};
    std::memcpy(p, head, 7);
    if (!pdu.isEmpty())
        std::memcpy(p + 7, pdu.constData(), size_t(pdu.size()));
    return a;
}

QByteArray damageReply(QByteArray adu, Framing framing, Fault fault)
{
    const bool rtu = framing == Framing::Rtu;
    const int h = rtu ? 1 : 7;                      // offset of the function code
    const int tail = rtu ? 2 : 0;                   // CRC bytes
    auto recrc = [&] {
        if (rtu)
            adu = withCrc(adu.left(adu.size() - 2));
    };
    if (adu.size() < h + 1 + tail)
        return adu;
    switch (fault) {
    case Fault::BadCrc:
        adu[adu.size() - 1] = char(~adu[adu.size() - 1]);
        if (rtu)
            adu[adu.size() - 2] = char(~adu[adu.size() - 2]);
        break;
    case Fault::Truncated:
        adu.truncate(std::max<qsizetype>(1, adu.size() / 2));
        break;
    case Fault::WrongFunction: {
        const quint8 fc = quint8(adu[h]);
        // Function 3 becomes 16 and every other code becomes 3, keeping the exception bit: 0x83
        // turns into 0x90.
        const quint8 base = fc & 0x7F, other = base == 3 ? 16 : 3;
        adu[h] = char((fc & 0x80) | other);
        recrc();
        break;
    }
    case Fault::WrongByteCount:
        if (quint8(adu[h]) == 3)
            adu[h + 1] = char(quint8(adu[h + 1]) + 2);
        else if (quint8(adu[h]) == 16 && adu.size() >= h + 5 + tail)
            adu[h + 4] = char(quint8(adu[h + 4]) + 1);
        recrc();
        break;
    case Fault::WrongId:
        if (rtu) {
            adu[0] = char(quint8(adu[0]) + 1);
            recrc();
        } else {
            // The transaction number goes up by one and wraps, 0xFFFF becoming 0; MBAP has no CRC
            // to redo.
            const quint16 t = quint16((quint8(adu[0]) << 8 | quint8(adu[1])) + 1);
            adu[0] = char(t >> 8);
            adu[1] = char(t & 0xFF);
        }
        break;
    default:
        break;
    }
    return adu;
}

QList<QByteArray> splitReply(const QByteArray &adu, int n)
{
    // With n kept between 2 and the ADU size, no piece is empty: 5 bytes in 3 pieces end at 1, 3
    // and 5, giving pieces of 1, 2 and 2 bytes.
    n = std::clamp<int>(n, 2, std::max<int>(2, int(adu.size())));
    QList<QByteArray> pieces;
    qsizetype pos = 0;
    for (int i = 0; i < n && pos < adu.size(); ++i) {
        const qsizetype end = adu.size() * (i + 1) / n;
        if (end > pos)
            pieces.append(adu.mid(pos, end - pos));
        pos = std::max(pos, end);
    }
    return pieces;
}

QByteArray hex(const QByteArray &b) { return b.toHex(' '); }

} // namespace sim
