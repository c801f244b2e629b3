/*
 * Keeps the register map as a constant table sorted by start address and finds the row holding an
 * address by binary search. The compile-time check below proves the order that findBlock relies
 * on; registerMap hands out a span over the table itself.
 */
#include "sim/regmap.h"

#include <algorithm>
#include <iterator>

namespace sim {

namespace {
// The device register map, split where the write rule changes inside a block.
constexpr Block kMap[] = {
    {6, 60, Access::ReadOnly, "network parameters (30 f32)"},
    {66, 18, Access::ReadOnly, "energy counters (9 f32)"},
    {100, 6, Access::ReadOnly, "digital state and pulse counters"},
    {106, 14, Access::Free, "analog input settings"},
    {120, 4, Access::ReadOnly, "analog input live values"},
    {124, 17, Access::Free, "analog output 1 settings"},
    {141, 2, Access::ReadOnly, "analog output 1 present value"},
    {143, 10, Access::ReadOnly, "potentiometer positions (5 f32)"},
    {153, 10, Access::Free, "potentiometer ranges"},
    {163, 17, Access::Free, "analog output 2 settings"},
    {180, 2, Access::ReadOnly, "analog output 2 present value"},
    {802, 2, Access::Password, "passwords (equipment, relay)"},
    {804, 11, Access::Equipment, "equipment configuration"},
    {815, 1, Access::Free, "digital input configuration"},
    {816, 11, Access::Relay, "relay 1"},
    {827, 11, Access::Relay, "relay 2"},
    {838, 1, Access::Relay, "relay configuration source"},
    {839, 8, Access::ReadOnly, "model and version (read)"},
    {900, 15, Access::Relay, "relay 1 function slots"},
    {915, 15, Access::Relay, "relay 2 function slots"},
    {930, 1, Access::ReadOnly, "slot states"},
    {1000, 1, Access::Equipment, "energy reset command"},
    {0x20E4, 8, Access::Free, "model and version (write)"},
};

// Each row must end at or before the next one starts; touching rows pass, as 6 + 60 = 66 meets the
// row starting at 66.
constexpr bool ordered()
{
    for (std::size_t i = 1; i < std::size(kMap); ++i)
        if (kMap[i - 1].start + kMap[i - 1].count > kMap[i].start)
            return false;
    return true;
}
static_assert(ordered(), "register map rows must be in order and must not overlap");

} // namespace

std::span<const Block> registerMap() { return kMap; }

const Block *findBlock(int addr)
{
    // The last row starting at or before addr is the only one that may hold it.
    const Block *after = std::upper_bound(std::begin(kMap), std::end(kMap), addr,
                                          [](int a, const Block &b) { return a < b.start; });
    // Every row starts after addr, as for addr 0, which lies below the first row at 6.
    if (after == std::begin(kMap))
        return nullptr;
    const Block *b = after - 1;
    // Gaps between rows hold no registers: for 500, upper_bound stops at the row at 802, and the
    // row before it covers only 180..181, so nullptr.
    return addr < b->start + b->count ? b : nullptr;
}

} // namespace sim
