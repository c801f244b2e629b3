#include "sim/crc16.h"

#include <array>

namespace sim {

namespace {
// The CRC's eight shift steps for every value of the low byte, worked out at compile time.
constexpr auto kTable = [] {
    std::array<quint16, 256> t{};
    for (int v = 0; v < 256; ++v) {
        quint16 crc = quint16(v);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        t[std::size_t(v)] = crc;
    }
    return t;
}();
} // namespace

quint16 crc16(const char *data, qsizetype len)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < len; ++i)
        crc = quint16((crc >> 8) ^ kTable[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

QByteArray withCrc(QByteArray frame)
{
    const quint16 c = crc16(frame);
    frame.append(char(c & 0xFF));
    frame.append(char(c >> 8));
    return frame;
}

bool crcOk(const QByteArray &frame)
{
    // Running the CRC over a whole intact frame, CRC included, gives 0.
    return frame.size() >= 4 && crc16(frame) == 0;
}

} // namespace sim
