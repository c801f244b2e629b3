#pragma once
// What every screen does with device values: a float as an integer field shows it, and the
// byte images of a write (16-bit values, 32-bit integers and floats, most significant byte
// first).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kit {

// A device value for a control that takes an integer: truncated toward zero; NaN gives 0
// and anything beyond 64 bits is held at the limit.
inline long long toInteger(double v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (t <= -9.2e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(t);
}

inline unsigned char low8(long long v) { return static_cast<unsigned char>(v & 0xFF); }

inline void putU16(unsigned char *at, long long v)
{
    at[0] = low8(v >> 8);
    at[1] = low8(v);
}

inline void putU32(unsigned char *at, long long v)
{
    const auto w = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(w >> (24 - 8 * i));
}

inline void putF32(unsigned char *at, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(at, bits);
}

// A signed 32-bit register pair, most significant byte first.
inline std::int32_t getS32(const unsigned char *b)
{
    return std::int32_t(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16
                        | std::uint32_t(b[2]) << 8 | b[3]);
}

} // namespace kit
