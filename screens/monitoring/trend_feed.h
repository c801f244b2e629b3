#pragma once
// What the polling screens hand to their trend window: after each pass, one reading per
// measured value of the screen, or nothing where the value's block failed (or was not reached
// because an earlier one failed). Values go in their base unit (V, kW, kWh, never rescaled to
// kV, MW, MWh), so a series keeps one unit for as long as it runs.
#include "trend/series.h"

#include <QList>
#include <QString>
#include <optional>

namespace mon {

// One measured value of a screen: its name and unit as the screen shows them.
struct Measured {
    QString name;
    QString unit;
};

using Readings = QList<std::optional<double>>;

struct PassOutcome;

// One pass of a polling screen on `panel`, given to its trend window when one is open
// (nothing happens otherwise).
void publishPass(int panel, const PassOutcome &pass);

// A screen's readings of its measured values from one pass (a block that failed or was not
// reached: no reading); nullopt for a pass of another poll of the screen (the status
// screen's snapshot, its clock).
using ReadingsOf = std::optional<Readings> (*)(const PassOutcome &pass);
std::optional<Readings> networkReadings(const PassOutcome &pass);
std::optional<Readings> energyReadings(const PassOutcome &pass);
std::optional<Readings> statusReadings(const PassOutcome &pass);

// The status screen's live values, as its pass reads them (statusMeasured's order).
enum StatusValue {
    kStatusPotentiometer1 = 0,  // to 5: each in its own range
    kStatusInput1 = 5,          // digital input n: state, then pulse count (5, 6; 7, 8)
    kStatusContact1 = 9,        // relay contacts 1 and 2 (9, 10)
    kStatusAnalogInput = 11,    // present value, in the input's unit
    kStatusAnalogSecond = 12,   // the analog input's second value
    kStatusOutput1 = 13,        // present value of analog outputs 1 and 2 (13, 14)
    kStatusValues = 15
};

// The time passes are stamped with: the PC's clock, unless a test or a benchmark set its own.
trend::Millis trendNow();
void setTrendClock(trend::Millis (*clock)());

// The measured values of each polling screen on its open panel, in the order of their
// readings.
QList<Measured> networkMeasured(int panel);
QList<Measured> energyMeasured(int panel);
QList<Measured> statusMeasured(int panel);

} // namespace mon
