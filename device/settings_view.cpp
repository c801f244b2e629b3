/*
 * Builds the table of every configuration setting once, then works on configuration images through
 * it. settings() caches build(), which lists each group's registers with their decoding and sorts
 * them by byte offset, so every loop over settings() runs in image order. offsetOf and rangeOf
 * place a setting by walking the configuration ranges. valueOf, diff, verify and partialWrite read
 * or copy exactly sizeOf bytes at that offset. writeRanges and readRanges move whole ranges
 * between an image and the device over the link globals, each range at the byte rangeStartByte
 * gives it.
 */
#include "device/settings_view.h"

#include "device/accessors.h"
#include "device/measurements.h"
#include "i18n/labels.h"
#include "link/link.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace settingsview {
namespace {

using C = regmap::Code;

// Labels of the names the screens give their fields, and of the names added for the fields
// that are shown without a caption.
enum : int {
    kLabelCurvePoint = 720,  // "Curve point %1"
    kLabelManualValue = 721,
    kLabelInputConfig = 722, // "Configuration of input %1"
    kLabelRelaySource = 723,
    kLabelPotMinimum = 724,  // "Potentiometer %1: minimum"
    kLabelPotMaximum = 725,
    kLabelSlotValue = 727,   // "Function %1: value"
};

// Keeps only the label text before its first newline, so a label that carries a longer description
// still gives a one-line name.
QString labelText(int n)
{
    return QString::fromUtf8(Label(n)).section(QLatin1Char('\n'), 0, 0);
}

// The relay functions as the relay screens list them (first line of their description).
std::vector<Meaning> relayFunctions(bool withRemote)
{
    std::vector<Meaning> m = {{0, 452},  {1, 453},  {2, 454},  {3, 455},  {4, 456},
                              {5, 457},  {6, 458},  {7, 459},  {8, 460},  {9, 461},
                              {10, 462}, {11, 463}, {12, 469}, {13, 470}};
    // Codes 0 to 13 are offered everywhere; the two codes from 500 are added only when withRemote
    // is true, which relay() asks for and the function slots do not.
    if (withRemote) {
        m.push_back({500, 464});
        m.push_back({501, 465});
    }
    return m;
}

// The measurements an analog output can follow (the output screen's list): the measurement
// block's values in order.
std::vector<Meaning> outputVariables()
{
    std::vector<Meaning> m;
    for (int i = 0; i < measurements::kNetworkValues; ++i) {
        const measurements::Caption &c = measurements::kNetworkCaptions[i];
        // A caption with a symbol gets label 0, so the Meaning shows its literal symbol; otherwise
        // its label names it. The code is the value's index in the measurement block.
        m.push_back({i, c.symbol ? 0 : c.label, c.symbol});
    }
    return m;
}

const std::vector<Meaning> kOffOn = {{0, 39}, {1, 38}};
const std::vector<Meaning> kCurveModes = {{0, 506}, {1, 507}};

// Fills only the placement fields; scale, unit, meanings, closed, otherwise and limits keep
// Setting's defaults (scale 1, no unit, any value) until the caller sets them.
Setting make(std::string key, Group g, int label, std::string suffix, int reg, C code)
{
    Setting s;
    s.key = std::move(key);
    s.group = g;
    s.label = label;
    s.suffix = std::move(suffix);
    s.reg = reg;
    s.code = code;
    return s;
}

void curvePoints(std::vector<Setting> &out, const std::string &prefix, Group g, int first)
{
    static const char *const points[6] = {"x1", "y1", "x2", "y2", "x3", "y3"};
    for (int i = 0; i < 6; ++i) {
        std::string upper = points[i];
        // Upper-cases the first letter for the suffix only: key "analog-input.x1" keeps "x1",
        // while the name becomes "Curve point X1".
        upper[0] = char(upper[0] - 'a' + 'A');
        // Each point is an F32 over two registers, so the six sit at first, first+2, ..., first+10
        // and end at first+11.
        out.push_back(make(prefix + points[i], g, kLabelCurvePoint, upper, first + 2 * i, C::F32));
    }
}

// One analog output from its first register (124 or 163); the twins differ only there.
void analogOutput(std::vector<Setting> &out, int n, int base)
{
    const Group g = n == 1 ? Group::AnalogOutput1 : Group::AnalogOutput2;
    const std::string p = "analog-output-" + std::to_string(n) + ".";
    // Mode and manual share the base register, mode in its low byte and manual in its high byte.
    // Neither is closed, so any byte is valid, and every non-zero code reads with the otherwise
    // label.
    Setting mode = make(p + "curve-mode", g, 160, "", base, C::Lo8);
    mode.meanings = {{0, 506}};
    mode.otherwise = 507; // any code but 0 draws three points
    out.push_back(mode);
    Setting manual = make(p + "manual", g, 64, "", base, C::Hi8);
    manual.meanings = {{0, 39}};
    manual.otherwise = 38;
    out.push_back(manual);
    // Closed over the measurement block's indexes: a code at or past kNetworkValues decodes as
    // invalid.
    Setting variable = make(p + "variable", g, 58, "", base + 1, C::U16);
    variable.meanings = outputVariables();
    variable.closed = true;
    out.push_back(variable);
    // Type and full scale share base+2; type is limited to 0 or 1, full scale takes any byte.
    Setting type = make(p + "type", g, 52, "", base + 2, C::Lo8);
    type.min = 0;
    type.max = 1;
    out.push_back(type);
    out.push_back(make(p + "full-scale", g, 53, "", base + 2, C::Hi8));
    // Curve points take base+3 to base+14 and the F32 manual value base+15 and base+16: with base
    // 124 that is 124 to 140.
    curvePoints(out, p, g, base + 3);
    out.push_back(make(p + "manual-value", g, kLabelManualValue, "", base + 15, C::F32));
}

// One relay's registers from its mode register (816 or 827).
void relay(std::vector<Setting> &out, int n, int base)
{
    const Group g = n == 1 ? Group::Relay1 : Group::Relay2;
    const std::string p = "relay" + std::to_string(n) + ".";
    Setting mode = make(p + "mode", g, 406, "", base, C::U16);
    // 4 and 5 are both multi-function (the screen's switch tells them apart).
    mode.meanings = {{0, 510}, {1, 511}, {2, 512}, {3, 513}, {4, 219}, {5, 219}};
    mode.closed = true;
    out.push_back(mode);
    for (int v = 1; v <= 2; ++v) {
        // Values 1 and 2 are U16 in hundredths: a register holding 2305 shows as "23.05".
        Setting s = make(p + "value" + std::to_string(v), g, 127, std::to_string(v), base + v,
                         C::U16);
        s.scale = 100;
        out.push_back(s);
    }
    Setting function = make(p + "function", g, 301, "", base + 3, C::U16);
    function.meanings = relayFunctions(true);
    function.closed = true;
    out.push_back(function);
    // base + 4 is the relay state: never in a configuration.
    Setting alarm = make(p + "alarm-type", g, 524, "", base + 5, C::U16);
    alarm.meanings = {{0, 514}, {1, 515}};
    alarm.closed = true;
    out.push_back(alarm);
    Setting option = make(p + "option", g, 37, "", base + 6, C::U16);
    option.meanings = kOffOn;
    option.closed = true;
    out.push_back(option);
    // Values 3 and 4 are F32 at base+7..8 and base+9..10, so a relay spans base to base+10: 816 to
    // 826 for relay 1, just below relay 2's 827.
    out.push_back(make(p + "value3", g, 127, "3", base + 7, C::F32));
    out.push_back(make(p + "value4", g, 127, "4", base + 9, C::F32));
}

// One relay's function slots F0..F5 from register 900 or 915 (the lower slot in the low byte).
void functionSlots(std::vector<Setting> &out, int n, int base)
{
    const Group g = n == 1 ? Group::Relay1 : Group::Relay2;
    const std::string p = "relay" + std::to_string(n) + ".f";
    for (int k = 0; k < 6; ++k) {
        // Two slots per register: slot k sits in base + k/2, even k in the low byte, odd k in the
        // high byte. For example, k = 3 is base+1, high byte, named with suffix "4".
        Setting s = make(p + std::to_string(k), g, 105, std::to_string(k + 1), base + k / 2,
                         k % 2 ? C::Hi8 : C::Lo8);
        s.meanings = relayFunctions(false); // 0: the slot is empty
        s.closed = true;
        out.push_back(s);
    }
    // The six slot values are F32 from base+3, two registers each: slot k at base+3+2k, so k = 5
    // ends at base+14, and the slots from 900 end at 914, just below 915.
    for (int k = 0; k < 6; ++k)
        out.push_back(make(p + std::to_string(k) + ".value", g, kLabelSlotValue,
                           std::to_string(k + 1), base + 3 + 2 * k, C::F32));
}

// Appends settings group by group rather than in image order; the closing sort puts them in image
// order.
std::vector<Setting> build()
{
    std::vector<Setting> out;
    // Range 1: analog input, 106..119.
    const Group ai = Group::AnalogInput;
    // Type and full scale share register 106, with type in the low byte.
    Setting aiType = make("analog-input.type", ai, 51, "", 106, C::Lo8);
    aiType.min = 0;
    aiType.max = 1;
    out.push_back(aiType);
    out.push_back(make("analog-input.full-scale", ai, 53, "", 106, C::Hi8));
    Setting aiMode = make("analog-input.curve-mode", ai, 313, "", 107, C::U16);
    aiMode.meanings = kCurveModes;
    aiMode.closed = true;
    out.push_back(aiMode);
    curvePoints(out, "analog-input.", ai, 108);
    // Range 2: analog output 1, 124..140.
    analogOutput(out, 1, 124);
    // Range 3: potentiometer ranges, 153..162, tenths of a percent.
    for (int i = 0; i < 10; ++i) {
        // Ten registers, two per potentiometer: i = 0 and 1 are potentiometer 1's minimum and
        // maximum, and i = 8 and 9 are potentiometer 5's.
        const int pot = i / 2 + 1;
        Setting s = make("potentiometer" + std::to_string(pot) + (i % 2 ? ".maximum" : ".minimum"),
                         Group::Potentiometers, i % 2 ? kLabelPotMaximum : kLabelPotMinimum,
                         std::to_string(pot), 153 + i, C::U16);
        // A value from 0 to 1000 shows as 0 to 100 %, and a register of 755 shows as "75.5".
        s.scale = 10;
        s.unit = "%";
        s.min = 0;
        s.max = 1000;
        out.push_back(s);
    }
    // Range 4: equipment from 806, digital inputs 815, relay 1 816..819. The equipment screen
    // writes the high bytes of 806 and 807 as 0: a register above 255 is not what it writes.
    const Group eq = Group::Equipment;
    // The register is still decoded as a full U16; the limit makes a read-back above 255 show as
    // invalid.
    Setting wiring = make("equipment.wiring", eq, 381, "", 806, C::U16);
    wiring.min = 0;
    wiring.max = 255;
    out.push_back(wiring);
    Setting frequency = make("equipment.rated-frequency", eq, 16, "", 807, C::U16);
    frequency.min = 0;
    frequency.max = 255;
    out.push_back(frequency);
    out.push_back(make("equipment.vt-primary", eq, 304, "", 808, C::S32));
    out.push_back(make("equipment.ct-primary", eq, 306, "", 810, C::S32));
    out.push_back(make("equipment.vt-secondary", eq, 305, "", 812, C::U16));
    out.push_back(make("equipment.ct-secondary", eq, 307, "", 813, C::U16));
    out.push_back(make("equipment.demand-period", eq, 14, "", 814, C::U16));
    // Input 1 is the high byte of 815 and input 2 the low byte, so input 1 comes first in the
    // image.
    out.push_back(make("digital-inputs.input1", Group::DigitalInputs, kLabelInputConfig, "1", 815,
                       C::Hi8));
    out.push_back(make("digital-inputs.input2", Group::DigitalInputs, kLabelInputConfig, "2", 815,
                       C::Lo8));
    relay(out, 1, 816);
    relay(out, 2, 827);
    Setting source = make("relays.source", Group::Relays, kLabelRelaySource, "", 838, C::U16);
    // Code 0 has its own label; every other code reads with the otherwise label, and none is
    // invalid.
    source.meanings = {{0, 445}};
    source.otherwise = 516;
    out.push_back(source);
    functionSlots(out, 1, 900);
    functionSlots(out, 2, 915);
    analogOutput(out, 2, 163);
    // Range 5 holds the rest of relay 1 and the start of relay 2: the table above follows
    // the relays, the image the ranges. File order is the image's.
    std::stable_sort(out.begin(), out.end(), [](const Setting &a, const Setting &b) {
        return offsetOf(a) < offsetOf(b);
    });
    return out;
}

// Byte offset of range r in the image: two bytes for each register of every earlier range. If
// ranges 0 and 1 held 14 and 17 registers, range 2 would start at byte 62.
int rangeStartByte(int r)
{
    int at = 0;
    for (int i = 0; i < r; ++i)
        at += 2 * regmap::kConfigRanges[i].count;
    return at;
}

bool sameBytes(const Setting &s, const configfile::Image &a, const configfile::Image &b)
{
    const int at = offsetOf(s);
    // Compares only this setting's own bytes.
    return std::memcmp(a.data() + at, b.data() + at, size_t(sizeOf(s))) == 0;
}

QString decimal(long long v, int scale)
{
    if (scale <= 1)
        return QString::number(v);
    // Scale 10 gives one decimal digit; any other scale above 1 gives two.
    const int digits = scale == 10 ? 1 : 2;
    // Works on the magnitude and puts the sign back at the end: -1205 at scale 100 gives whole 12,
    // part 5, text "12.05", then "-12.05".
    const long long whole = (v < 0 ? -v : v) / scale, part = (v < 0 ? -v : v) % scale;
    QString s = QString::number(whole);
    if (part) {
        QString frac = QString::number(part).rightJustified(digits, QLatin1Char('0'));
        // Trailing zeros are dropped: 1250 at scale 100 has part 50, and "50" chops to "5", giving
        // "12.5"; a zero part prints no point at all.
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        s += QLatin1Char('.') + frac;
    }
    return v < 0 ? QLatin1Char('-') + s : s;
}

} // namespace

QString groupName(Group g)
{
    switch (g) {
    // The two analog outputs share one label, as do the two relays; the number appended tells them
    // apart.
    case Group::Equipment: return labelText(1);
    case Group::DigitalInputs: return labelText(59);
    case Group::AnalogInput: return labelText(157);
    case Group::AnalogOutput1: return labelText(61) + QStringLiteral(" 1");
    case Group::AnalogOutput2: return labelText(61) + QStringLiteral(" 2");
    case Group::Potentiometers: return labelText(445);
    case Group::Relays: return labelText(212);
    case Group::Relay1: return labelText(75) + QStringLiteral(" 1");
    case Group::Relay2: return labelText(75) + QStringLiteral(" 2");
    }
    return {};
}

const char *groupKey(Group g)
{
    // Indexed by the enum's value, so this list has to stay in the enum's order.
    static const char *const keys[kGroupCount] = {
        "equipment", "digital-inputs", "analog-input", "analog-output-1", "analog-output-2",
        "potentiometers", "relays", "relay1", "relay2"};
    return keys[int(g)];
}

int offsetOf(const Setting &s)
{
    for (int r = 0; r < configfile::kRanges; ++r) {
        const regmap::Range &range = regmap::kConfigRanges[r];
        if (s.reg >= range.start && s.reg < range.start + range.count)
            return rangeStartByte(r) + 2 * (s.reg - range.start) + (s.code == C::Lo8 ? 1 : 0);
    }
    // A register in none of the ranges gives -1.
    return -1;
}

int sizeOf(const Setting &s)
{
    switch (s.code) {
    case C::Hi8:
    case C::Lo8: return 1;
    case C::U16: return 2;
    case C::F32:
    case C::S32: return 4;
    }
    return 0;
}

int rangeOf(const Setting &s)
{
    for (int r = 0; r < configfile::kRanges; ++r) {
        const regmap::Range &range = regmap::kConfigRanges[r];
        if (s.reg >= range.start && s.reg < range.start + range.count)
            return r;
    }
    return -1;
}

const std::vector<Setting> &settings()
{
    // Built on the first call and kept for the program's life, so pointers into it from find, diff
    // and Value::setting stay valid.
    static const std::vector<Setting> all = build();
    return all;
}

const Setting *find(const std::string &key)
{
    // A linear search by key; nullptr when no setting has it.
    for (const Setting &s : settings())
        if (s.key == key)
            return &s;
    return nullptr;
}

QString name(const Setting &s)
{
    QString text = labelText(s.label);
    const QString suffix = QString::fromStdString(s.suffix);
    // A label holding %1 takes the suffix in place ("Curve point %1" with "X1"); otherwise a
    // non-empty suffix follows after a space.
    if (text.contains(QLatin1String("%1")))
        return text.replace(QLatin1String("%1"), suffix);
    return suffix.isEmpty() ? text : text + QLatin1Char(' ') + suffix;
}

Value valueOf(const Setting &s, const configfile::Image &image)
{
    Value v;
    v.setting = &s;
    const unsigned char *p = image.data() + offsetOf(s);
    switch (s.code) {
    case C::Hi8:
    case C::Lo8: v.integer = p[0]; break;
    // Big-endian: the bytes 0x01 0x2C decode as 300.
    case C::U16: v.integer = (p[0] << 8) | p[1]; break;
    case C::S32:
    case C::F32: {
        const quint32 bits = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        if (s.code == C::S32) {
            // The four bytes are reinterpreted as signed, so 0xFFFFFFFF decodes as -1.
            v.integer = qint32(bits);
        } else {
            // F32 returns here: only finiteness decides validity, and meanings and limits are
            // never applied.
            std::memcpy(&v.real, &bits, 4);
            v.valid = std::isfinite(v.real); // no device value is NaN or infinite
            return v;
        }
        break;
    }
    }
    bool known = false;
    // The loop does not stop at a match, so a code listed twice would take its last label.
    for (const Meaning &m : s.meanings)
        if (m.code == v.integer) {
            v.meaning = m.label ? labelText(m.label) : QString::fromUtf8(m.literal);
            known = true;
        }
    if (!known && s.otherwise)
        v.meaning = labelText(s.otherwise);
    if (s.closed && !known)
        v.valid = false;
    // Limits apply only when max >= min; the default max of -1 under min 0 leaves any value valid.
    // A type byte of 2 against 0..1 is invalid.
    if (s.max >= s.min && (v.integer < s.min || v.integer > s.max))
        v.valid = false;
    return v;
}

QString Value::text() const
{
    if (setting && setting->code == C::F32) {
        if (std::isnan(real))
            return QStringLiteral("nan");
        if (std::isinf(real))
            return real < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
        // The shortest text that reads back to the same float.
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, real);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    // Integer codes go through decimal with the setting's scale; a Value without a setting prints
    // as a plain integer.
    return decimal(integer, setting ? setting->scale : 1);
}

QString Value::text(const QLocale &locale) const
{
    QString t = text();
    // Only the decimal point is swapped, and no group separators are added; "nan" and "inf" pass
    // unchanged.
    if (locale.decimalPoint() != QLatin1String("."))
        t.replace(QLatin1Char('.'), locale.decimalPoint());
    return t;
}

std::vector<Value> view(const configfile::Image &image)
{
    std::vector<Value> out;
    // One Value per setting, in file order, each pointing back at its entry in the static table.
    out.reserve(settings().size());
    for (const Setting &s : settings())
        out.push_back(valueOf(s, image));
    return out;
}

std::vector<const Setting *> diff(const configfile::Image &a, const configfile::Image &b)
{
    std::vector<const Setting *> out;
    for (const Setting &s : settings())
        if (!sameBytes(s, a, b))
            out.push_back(&s);
    return out;
}

PartialWrite partialWrite(const configfile::Image &device, const configfile::Image &file,
                          const std::vector<const Setting *> &chosen)
{
    PartialWrite w;
    // Starts from the device's bytes, so every setting not chosen goes back to the device as it
    // already was when its range is sent whole.
    w.image = device;
    bool inRange[configfile::kRanges] = {};
    for (const Setting *s : chosen) {
        const int at = offsetOf(*s);
        std::memcpy(w.image.data() + at, file.data() + at, size_t(sizeOf(*s)));
        inRange[rangeOf(*s)] = true;
    }
    // Ranges come out ascending whatever the order of chosen, and a range holding several chosen
    // settings appears once.
    for (int r = 0; r < configfile::kRanges; ++r)
        if (inRange[r])
            w.ranges.push_back(r);
    return w;
}

std::vector<const Setting *> verify(const configfile::Image &sent,
                                    const configfile::Image &readBack,
                                    const std::vector<int> &ranges)
{
    std::vector<const Setting *> out;
    for (const Setting &s : settings())
        if (std::find(ranges.begin(), ranges.end(), rangeOf(s)) != ranges.end()
            && !sameBytes(s, sent, readBack))
            out.push_back(&s);
    return out;
}

std::vector<int> allRanges() { return {0, 1, 2, 3, 4, 5, 6, 7}; }

int writeRanges(const configfile::Image &image, const std::vector<int> &ranges, int *failedRange)
{
    // Ranges go in the given order, each written whole from its start byte. The first failure
    // stops the loop, and ranges written before it stay written on the device.
    for (int r : ranges) {
        const regmap::Range &range = regmap::kConfigRanges[r];
        if (TVK_new_Brix_Escribir_Rango(Puerto, Identidad, range.start, range.count,
                                        image.data() + rangeStartByte(r), Telefono, TCP_Puerto,
                                        IP) != 1) {
            if (failedRange)
                *failedRange = r;
            return -1;
        }
    }
    return 1;
}

int readRanges(configfile::Image *image, const std::vector<int> &ranges, int *failedRange)
{
    // Reads into a copy and assigns it only after every range succeeded, so on failure *image is
    // left untouched, even for ranges read before the failed one.
    configfile::Image out = *image;
    for (int r : ranges) {
        const regmap::Range &range = regmap::kConfigRanges[r];
        if (TVK_new_Brix_Leer_Rango(Puerto, Identidad, range.start, range.count,
                                    out.data() + rangeStartByte(r), Telefono, TCP_Puerto,
                                    IP) != 1) {
            if (failedRange)
                *failedRange = r;
            return -1;
        }
    }
    *image = out;
    return 1;
}

} // namespace settingsview
