#pragma once
// The TVK register map as the simulator serves it: one row per stretch of registers that
// share one write rule. Registers not in a row do not exist (exception 2). Every mapped
// register can be read. Kept apart from the master's table in device/ on purpose: the
// simulator is the independent model the master is tested against.
#include <QtGlobal>
#include <span>

namespace sim {

enum class Access {
    ReadOnly,   // measurements, states, model text: a write is refused with exception 2
    Free,       // writable without any unlock
    Password,   // 802, 803: the password registers themselves (unlock / change protocol)
    Equipment,  // writable only while the equipment password (802) has been given
    Relay,      // writable only while the relay password (803) has been given
};

struct Block {
    quint16 start;
    quint16 count;
    Access access;
    const char *name;
};

// The whole map, in address order, non-overlapping.
std::span<const Block> registerMap();

// The row holding addr, or nullptr for an address outside the map.
const Block *findBlock(int addr);

// Register addresses with a meaning of their own.
namespace reg {
inline constexpr int Network = 6;          // 30 f32
inline constexpr int Energy = 66;          // 9 f32
inline constexpr int Digital = 100;        // 100..105
inline constexpr int AnalogIn = 106;       // 106..123
inline constexpr int AnalogInValue = 120;  // f32 present (scaled) input value
inline constexpr int AnalogInRaw = 122;    // f32 second live value: raw input in mA
inline constexpr int AnalogOut1 = 124;     // 124..142
inline constexpr int Pots = 143;           // 5 f32 percent
inline constexpr int PotRanges = 153;      // 10 u16 tenths
inline constexpr int AnalogOut2 = 163;     // 163..181
inline constexpr int EquipmentPassword = 802;
inline constexpr int RelayPassword = 803;
inline constexpr int Address = 804;
inline constexpr int Equipment = 804;      // 804..814
inline constexpr int DigitalConfig = 815;
inline constexpr int Relay1 = 816;         // 816..826
inline constexpr int Relay2 = 827;         // 827..837
inline constexpr int RelayState1 = 820;
inline constexpr int RelayState2 = 831;
inline constexpr int RelaySource = 838;
inline constexpr int ModelVersion = 839;   // 839..846, read
inline constexpr int Slots1 = 900;         // 900..914
inline constexpr int Slots2 = 915;         // 915..929
inline constexpr int SlotStates = 930;
inline constexpr int EnergyReset = 1000;
inline constexpr int ModelVersionWrite = 0x20E4; // 0x20E4..0x20EB, mirrored at 839..846
} // namespace reg

} // namespace sim
