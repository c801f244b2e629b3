#pragma once
// CRC-16/MODBUS for the simulator's RTU frames (reflected polynomial 0xA001, initial value
// 0xFFFF, no final XOR; sent low byte first). The master keeps its own copy in link/.
#include <QByteArray>
#include <QtGlobal>

namespace sim {

quint16 crc16(const char *data, qsizetype len);
inline quint16 crc16(const QByteArray &b) { return crc16(b.constData(), b.size()); }

// Appends the CRC, low byte first.
QByteArray withCrc(QByteArray frame);

// True when the last two bytes of frame are the CRC of the bytes before them.
bool crcOk(const QByteArray &frame);

} // namespace sim
