/*
 * Fills in the register map. Per-block tables of Field entries give each delivered value's decode
 * code and register. The rd rows pair a table with a block's start and register count, and the wr
 * rows give a write's start, count and the buffer offset it sends from. kReadBlocks and
 * kWriteBlocks list every row, and kConfigRanges gives the configuration file's ranges. A reader
 * asks for count registers from start and passes the reply's data bytes and the row to
 * decodeBlock, which decodes each field in table order, so a table's order is the order of the
 * delivered values.
 */
#include "device/registers.h"

#include <cstring>

namespace regmap {
namespace {
using C = Code;

// n consecutive f32 values from register r.
#define F32S2(r) {C::F32, r}, {C::F32, r + 2}
// Six values over twelve registers: F32S6(6) gives registers 6, 8, 10, 12, 14 and 16.
#define F32S6(r) F32S2(r), F32S2(r + 4), F32S2(r + 8)

// Five groups of six give 30 floats over registers 6 to 65, the 60 registers that rd::Network asks
// for.
const Field kNetwork[] = {F32S6(6), F32S6(18), F32S6(30), F32S6(42), F32S6(54)};
const Field kEnergy[] = {F32S6(66), {C::F32, 78}, {C::F32, 80}, {C::F32, 82}};
// Byte order follows the table, not the register: this block lists the high byte first, while the
// analog blocks below list the low byte first.
const Field kDigitalState[] = {{C::Hi8, 100}, {C::Lo8, 100}, {C::Hi8, 101}, {C::Lo8, 101},
                               {C::S32, 102}, {C::S32, 104}};
const Field kDigitalConfig[] = {{C::Hi8, 815}, {C::Lo8, 815}}; // values 6 and 7
// Value 0 is the low byte of 106 and value 1 its high byte; the floats at 120 and 122 take the
// block to register 123, 18 registers in all.
const Field kAnalogInput[] = {{C::Lo8, 106}, {C::Hi8, 106}, {C::U16, 107}, F32S6(108),
                              {C::F32, 120}, {C::F32, 122}};
const Field kAnalogValue[] = {{C::F32, 120}};
const Field kAnalogOutput1[] = {{C::Lo8, 124}, {C::Hi8, 124}, {C::U16, 125}, {C::Lo8, 126},
                                {C::Hi8, 126}, F32S6(127), {C::F32, 139}, {C::F32, 141}};
const Field kAnalogOutput2[] = {{C::Lo8, 163}, {C::Hi8, 163}, {C::U16, 164}, {C::Lo8, 165},
                                {C::Hi8, 165}, F32S6(166), {C::F32, 178}, {C::F32, 180}};
// Five floats over registers 143 to 152.
const Field kPotentiometers[] = {F32S2(143), F32S2(147), {C::F32, 151}};
const Field kPotRanges[] = {{C::U16, 153}, {C::U16, 154}, {C::U16, 155}, {C::U16, 156},
                            {C::U16, 157}, {C::U16, 158}, {C::U16, 159}, {C::U16, 160},
                            {C::U16, 161}, {C::U16, 162}};
const Field kPasswords[] = {{C::U16, 802}, {C::U16, 803}};
// 806 and 807 deliver only their low bytes; 808 and 810 are signed 32-bit.
const Field kEquipment[] = {{C::U16, 804}, {C::Lo8, 805}, {C::Hi8, 805}, {C::Lo8, 806},
                            {C::Lo8, 807}, {C::S32, 808}, {C::S32, 810}, {C::U16, 812},
                            {C::U16, 813}, {C::U16, 814}};
const Field kRelays[] = {{C::U16, 816}, {C::U16, 817}, {C::U16, 818}, {C::U16, 819},
                         {C::U16, 820}, {C::U16, 821}, {C::U16, 822}, {C::F32, 823},
                         {C::F32, 825}, {C::U16, 827}, {C::U16, 828}, {C::U16, 829},
                         {C::U16, 830}, {C::U16, 831}, {C::U16, 832}, {C::U16, 833},
                         {C::F32, 834}, {C::F32, 836}};
const Field kRelaySource[] = {{C::U16, 838}};
const Field kMultiRelays[] = {{C::Lo8, 900}, {C::Hi8, 900}, {C::Lo8, 901}, {C::Hi8, 901},
                              {C::Lo8, 902}, {C::Hi8, 902}, F32S6(903),
                              {C::Lo8, 915}, {C::Hi8, 915}, {C::Lo8, 916}, {C::Hi8, 916},
                              {C::Lo8, 917}, {C::Hi8, 917}, F32S6(918),
                              {C::Hi8, 930}, {C::Lo8, 930}};
#undef F32S6
#undef F32S2

// N is taken from the table itself, so fieldCount always matches it; count is set by hand and must
// reach the last field's register, plus one more for an F32 or S32.
template <int N>
constexpr ReadBlock row(const char *name, int start, int count, const Field (&f)[N],
                        Kind kind = Kind::Floats)
{
    return {name, start, count, kind, f, N};
}
} // namespace

namespace rd {
const ReadBlock Network = row("network", 6, 60, kNetwork);
const ReadBlock Energy = row("energy", 66, 18, kEnergy);
const ReadBlock DigitalState = row("digital", 100, 6, kDigitalState);
const ReadBlock DigitalConfig = row("digital-config", 815, 1, kDigitalConfig);
const ReadBlock AnalogInput = row("analog-input", 106, 18, kAnalogInput);
const ReadBlock AnalogValue = row("analog-value", 120, 2, kAnalogValue);
const ReadBlock AnalogOutput1 = row("analog-output-1", 124, 19, kAnalogOutput1);
const ReadBlock AnalogOutput2 = row("analog-output-2", 163, 19, kAnalogOutput2);
const ReadBlock Potentiometers = row("potentiometers", 143, 10, kPotentiometers);
const ReadBlock PotRanges = row("pot-ranges", 153, 10, kPotRanges, Kind::Ints);
const ReadBlock Passwords = row("passwords", 802, 2, kPasswords);
const ReadBlock Equipment = row("equipment", 804, 11, kEquipment);
const ReadBlock Relays = row("relays", 816, 22, kRelays);
const ReadBlock RelaySource = row("relay-source", 838, 1, kRelaySource);
// With no field table, Kind::Raw delivers the 16 reply bytes as they come, and fieldCount holds
// that byte count.
const ReadBlock ModelVersion = {"model-version", 839, 8, Kind::Raw, nullptr, 16};
const ReadBlock MultiRelays = row("multi-relays", 900, 31, kMultiRelays);
} // namespace rd

namespace wr {
const WriteBlock DigitalConfig = {"digital-config", 815, 1, 0};
// A write row names registers only; the values come from the caller's buffer from sourceOffset on.
// This row covers 106 to 119, so the floats at 120 and 122 that rd::AnalogInput reads are not
// sent.
const WriteBlock AnalogInput = {"analog-input", 106, 14, 0};
const WriteBlock AnalogOutput1 = {"analog-output-1", 124, 17, 0};
const WriteBlock AnalogOutput2 = {"analog-output-2", 163, 17, 0};
const WriteBlock PotRanges = {"pot-ranges", 153, 10, 0};
const WriteBlock EquipmentPassword = {"equipment-password", 802, 1, 0};
const WriteBlock RelayPassword = {"relay-password", 803, 1, 0};
const WriteBlock Equipment = {"equipment", 804, 11, 4};   // the buffer's first 4 bytes stay
const WriteBlock Relays = {"relays", 816, 22, 0};
const WriteBlock RelaySource = {"relay-source", 838, 1, 2}; // low half of a 4-byte integer
const WriteBlock ModelVersion = {"model-version", 0x20E4, 8, 0};
// The two halves write 900 to 929; register 930, which rd::MultiRelays reads, is in neither.
const WriteBlock MultiRelaysR1 = {"multi-relays-r1", 900, 15, 0};
const WriteBlock MultiRelaysR2 = {"multi-relays-r2", 915, 15, 0};
const WriteBlock EnergyReset = {"energy-reset", 1000, 1, 0};
} // namespace wr

const ReadBlock *const kReadBlocks[] = {
    &rd::Network, &rd::Energy, &rd::DigitalState, &rd::DigitalConfig, &rd::AnalogInput,
    &rd::AnalogValue, &rd::AnalogOutput1, &rd::AnalogOutput2, &rd::Potentiometers,
    &rd::PotRanges, &rd::Passwords, &rd::Equipment, &rd::Relays, &rd::RelaySource,
    &rd::ModelVersion, &rd::MultiRelays};
// The count comes from the array's size, so a row added to the list is counted too.
const int kReadBlockCount = int(sizeof kReadBlocks / sizeof kReadBlocks[0]);

const WriteBlock *const kWriteBlocks[] = {
    &wr::DigitalConfig, &wr::AnalogInput, &wr::AnalogOutput1, &wr::AnalogOutput2,
    &wr::PotRanges, &wr::EquipmentPassword, &wr::RelayPassword, &wr::Equipment, &wr::Relays,
    &wr::RelaySource, &wr::ModelVersion, &wr::MultiRelaysR1, &wr::MultiRelaysR2,
    &wr::EnergyReset};
const int kWriteBlockCount = int(sizeof kWriteBlocks / sizeof kWriteBlocks[0]);

// The ranges are in file order, not register order, so the range at 163 comes last; {806, 14}
// covers registers 806 to 819.
const Range kConfigRanges[8] = {{106, 14}, {124, 17}, {153, 10}, {806, 14},
                                {821, 10}, {832, 7},  {900, 30}, {163, 17}};

double decode(const Field &f, int start, const unsigned char *data)
{
    // Each register takes two bytes: for rd::AnalogInput (start 106), the F32 at 108 begins at
    // data + 4. f.reg must not be below start.
    const unsigned char *p = data + 2 * (f.reg - start);
    // Only the 32-bit codes read a second register: a field in the block's last register
    // must not look past the reply.
    const auto u32 = [p] {
        // The four bytes 12 34 56 78 give 0x12345678.
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16)
               | (std::uint32_t(p[2]) << 8) | p[3];
    };
    switch (f.code) {
    case Code::U16: return (p[0] << 8) | p[1];
    case Code::Hi8: return p[0];
    case Code::Lo8: return p[1];
    // Converting to int32_t makes a set top bit a negative count, so 0xFFFFFFFF reads as -1.
    case Code::S32: return std::int32_t(u32());
    case Code::F32: {
        const std::uint32_t bits = u32();
        float v;
        // memcpy moves the bits into a float without reading them through a pointer of another
        // type.
        std::memcpy(&v, &bits, 4);
        return v;
    }
    }
    // Reached only for a code value outside the enum.
    return 0;
}

void decodeBlock(const ReadBlock &b, const unsigned char *data, float *floats, int *ints,
                 unsigned char *bytes)
{
    switch (b.kind) {
    case Kind::Raw:
        // floats and ints stay untouched; for the model/version row this copies 16 bytes.
        std::memcpy(bytes, data, size_t(2 * b.count));
        return;
    case Kind::Ints:
        // The target array needs fieldCount entries; floats and bytes are not touched on this
        // path.
        for (int i = 0; i < b.fieldCount; ++i)
            ints[i] = int(decode(b.fields[i], b.start, data));
        return;
    case Kind::Floats:
        for (int i = 0; i < b.fieldCount; ++i)
            floats[i] = float(decode(b.fields[i], b.start, data));
        return;
    }
}

} // namespace regmap
