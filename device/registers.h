#pragma once
// The device register map as data: one row per block read or written, with its
// start register, register count and value layout. The accessors in device/accessors.h are
// one-liners over these rows; the simulator and the tests use the same rows.
#include <cstdint>

namespace regmap {

// How one value is taken from the registers of a reply (all big-endian).
enum class Code : std::uint8_t {
    U16, // one register, unsigned
    Hi8, // high byte of one register
    Lo8, // low byte of one register
    F32, // two registers, IEEE-754 single, most significant byte first
    S32, // two registers, signed 32-bit, most significant byte first
};

struct Field {
    Code code;
    int reg; // register number on the wire
};

enum class Kind : std::uint8_t { Floats, Ints, Raw };

struct ReadBlock {
    const char *name;  // stable name (tvk-cli's BLOCK argument)
    int start;
    int count;
    Kind kind;         // values as floats, as ints (pot ranges) or raw bytes (model/version)
    const Field *fields;
    int fieldCount;    // number of values delivered (raw: bytes = 2 * count)
};

struct WriteBlock {
    const char *name;
    int start;
    int count;
    int sourceOffset;  // first byte of the caller's buffer that is sent
};

// Readers, in register order.
namespace rd {
extern const ReadBlock Network, Energy, DigitalState, DigitalConfig, AnalogInput, AnalogValue,
    AnalogOutput1, AnalogOutput2, Potentiometers, PotRanges, Passwords, Equipment, Relays,
    RelaySource, ModelVersion, MultiRelays;
}
// Writers, in register order.
namespace wr {
extern const WriteBlock DigitalConfig, AnalogInput, AnalogOutput1, AnalogOutput2, PotRanges,
    EquipmentPassword, RelayPassword, Equipment, Relays, RelaySource, ModelVersion,
    MultiRelaysR1, MultiRelaysR2, EnergyReset;
}

// Every reader and writer row, for listing and table checks.
extern const ReadBlock *const kReadBlocks[];
extern const int kReadBlockCount;
extern const WriteBlock *const kWriteBlocks[];
extern const int kWriteBlockCount;

// The eight ranges of a configuration file, in file order.
struct Range {
    int start;
    int count;
};
extern const Range kConfigRanges[8];

// Decodes one value from the data bytes of a function-3 reply to a request from `start`.
double decode(const Field &f, int start, const unsigned char *data);

// Decodes a whole block's values into floats or ints (Kind::Raw: copies 2*count bytes).
void decodeBlock(const ReadBlock &b, const unsigned char *data, float *floats, int *ints,
                 unsigned char *bytes);

} // namespace regmap
