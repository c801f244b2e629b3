#include "sim/crc16.h"

namespace sim {

quint16 crc16(const char *data, qsizetype len)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < len; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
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
