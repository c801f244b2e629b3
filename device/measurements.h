#pragma once
// What the measurement block (regmap::rd::Network, 30 values) and the energy block
// (regmap::rd::Energy, 9 counters) hold: each value's symbol or caption and its unit family.
// A value strictly above 1000 in the base unit is shown divided by 1000 in the large unit;
// exactly 1000 and every negative value stay in the base unit. The network parameters and
// energy screens, the analog outputs' variable list and the device report share these rows.
#include <QLocale>
#include <QString>

namespace measurements {

struct UnitFamily {
    const char *base;  // "" for the values shown as received
    const char *large;
};

inline constexpr int kNetworkValues = 30;
inline constexpr int kEnergyCounters = 9;

// The caption of measurement i: a symbol, or (values 27 to 29) a label of the label table.
struct Caption {
    const char *symbol; // null when label is used
    int label;
};
inline constexpr Caption kNetworkCaptions[kNetworkValues] = {
    {"V1", 0},  {"V2", 0},  {"V3", 0},  {"V12", 0}, {"V23", 0}, {"V31", 0}, {"I1", 0},
    {"I2", 0},  {"I3", 0},  {"IN", 0},  {"P1", 0},  {"P2", 0},  {"P3", 0},  {"PΣ", 0},
    {"Q1", 0},  {"Q2", 0},  {"Q3", 0},  {"QΣ", 0},  {"S1", 0},  {"S2", 0},  {"S3", 0},
    {"SΣ", 0},  {"PF1", 0}, {"PF2", 0}, {"PF3", 0}, {"PFΣ", 0}, {"f", 0},
    {nullptr, 27}, // mean phase-to-neutral voltage
    {nullptr, 29}, // mean phase-to-phase voltage
    {nullptr, 28}, // mean current
};

// Values 22 to 26 (power factors, frequency) have no unit and are shown as received.
inline constexpr UnitFamily kNetworkUnits[kNetworkValues] = {
    {"V", "kV"},     {"V", "kV"},     {"V", "kV"},     {"V", "kV"},     {"V", "kV"},
    {"V", "kV"},     {"A", "kA"},     {"A", "kA"},     {"A", "kA"},     {"A", "kA"},
    {"kW", "MW"},    {"kW", "MW"},    {"kW", "MW"},    {"kW", "MW"},    {"kVar", "MVar"},
    {"kVar", "MVar"}, {"kVar", "MVar"}, {"kVar", "MVar"}, {"kVA", "MVA"}, {"kVA", "MVA"},
    {"kVA", "MVA"},  {"kVA", "MVA"},  {"", ""},        {"", ""},        {"", ""},
    {"", ""},        {"", ""},        {"V", "kV"},     {"V", "kV"},     {"A", "kA"},
};

inline constexpr UnitFamily kEnergyUnits[kEnergyCounters] = {
    {"kWh", "MWh"},     {"kWh", "MWh"},     {"kVArh", "MVArh"}, {"kVArh", "MVArh"},
    {"kVAh", "MVAh"},   {"kVArh", "MVArh"}, {"kVArh", "MVArh"}, {"kVArh", "MVArh"},
    {"kVArh", "MVArh"},
};

// Whether a value goes to the large unit of its family; if so it is divided in place. The
// comparison is strict and signed (a NaN stays as it is). Only for values with a unit.
inline bool toLargeUnit(float *value)
{
    if (!(*value > 1000.0f))
        return false;
    *value /= 1000.0f;
    return true;
}

// A value in scientific notation ("1.000000E+27", "1,000000E+27" in German): seven
// significant digits, more when seven do not give back the very float. The screens' text for
// a measurement whose four decimals do not fit.
inline QString scientificText(float v, const QLocale &locale)
{
    QString t;
    for (int digits = 7; digits <= 9; ++digits) {
        t = locale.toString(double(v), 'E', digits - 1);
        if (float(locale.toDouble(t)) == v)
            break;
    }
    return t;
}

} // namespace measurements
