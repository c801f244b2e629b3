#pragma once
// Register values and the bytes they travel as: two bytes a register, most significant first;
// a float in two registers, its four IEEE bytes most significant first. The one set of such
// helpers for every test (the device fixture reads and fills the simulated device's registers
// with them: regBytes, setBytes).
#include <QByteArray>
#include <QtGlobal>
#include <cstring>
#include <initializer_list>

namespace testsupport {

// One register's two bytes.
inline QByteArray be16(int v)
{
    return QByteArray(1, char((v >> 8) & 0xFF)) + QByteArray(1, char(v & 0xFF));
}

// Several registers' bytes, in order.
inline QByteArray be16(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += be16(v);
    return out;
}

// A float as the device holds it in two registers.
inline QByteArray f32(float v)
{
    quint32 b = 0;
    std::memcpy(&b, &v, 4);
    return be16(int(b >> 16)) + be16(int(b & 0xFFFF));
}

// Bytes from their hexadecimal text ("01 03" or "0103").
inline QByteArray hexBytes(const char *text) { return QByteArray::fromHex(text); }

// The register whose two bytes start at byte `at` of b.
inline int be16At(const QByteArray &b, int at)
{
    return (quint8(b.at(at)) << 8) | quint8(b.at(at + 1));
}
inline int be16At(const unsigned char *b, int at) { return (b[at] << 8) | b[at + 1]; }

} // namespace testsupport
