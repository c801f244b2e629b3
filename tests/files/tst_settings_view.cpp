// The named view of a configuration: every byte of a file belongs to one setting, a known
// file reads as the screens name it (two languages), the difference of two images, the
// partial write built from a chosen subset, and the check of what the device took.
#include "device/settings_view.h"

#include "i18n/ini.h"
#include "i18n/labels.h"
#include "tests/support/fixtures.h"
#include "tests/support/register_bytes.h"
#include "tests/support/shipped_labels.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <set>

using namespace settingsview;

namespace {


void putU16(configfile::Image &img, int at, int v)
{
    img[size_t(at)] = uchar(v >> 8);
    img[size_t(at + 1)] = uchar(v);
}

void putF32(configfile::Image &img, int at, float f)
{
    const QByteArray b = testsupport::f32(f);
    for (int i = 0; i < 4; ++i)
        img[size_t(at + i)] = uchar(b[i]);
}

void set(configfile::Image &img, const char *key, long long v)
{
    const Setting *s = find(key);
    ASSERT_NE(s, nullptr) << key;
    const int at = offsetOf(*s);
    switch (sizeOf(*s)) {
    case 1: img[size_t(at)] = uchar(v); break;
    case 2: putU16(img, at, int(v)); break;
    case 4:
        for (int i = 0; i < 4; ++i)
            img[size_t(at + i)] = uchar(quint32(v) >> (24 - 8 * i));
        break;
    }
}

// A file as a technician would have saved it: a relay in multi-function mode, both outputs
// following measurements, one value the device would not take.
configfile::Image knownFile()
{
    configfile::Image img{};
    set(img, "analog-input.type", 1);
    set(img, "analog-input.full-scale", 20);
    set(img, "analog-input.curve-mode", 1);
    putF32(img, offsetOf(*find("analog-input.y3")), 12.5f);
    set(img, "analog-output-1.curve-mode", 0);
    set(img, "analog-output-1.manual", 1);
    set(img, "analog-output-1.variable", 13);
    set(img, "analog-output-2.variable", 27);
    set(img, "potentiometer3.maximum", 955);
    set(img, "equipment.vt-primary", -1);
    set(img, "equipment.wiring", 0x0102); // the high byte is never written by the screen
    set(img, "relay1.mode", 4);
    set(img, "relay1.value1", 2305);
    set(img, "relay1.function", 501);
    set(img, "relay1.alarm-type", 1);
    set(img, "relay2.mode", 9);
    set(img, "relay2.function", 7);
    set(img, "relays.source", 3);
    set(img, "relay1.f2", 12);
    putF32(img, offsetOf(*find("relay2.f5.value")), -0.1f);
    set(img, "digital-inputs.input2", 2);
    return img;
}

struct Row {
    const char *key;
    const char *name;    // in the section's language
    const char *value;
    const char *meaning; // "" when the program knows none
    bool valid;
};

void checkRows(const configfile::Image &img, const std::vector<Row> &rows, const char *lang)
{
    for (const Row &r : rows) {
        const Setting *s = find(r.key);
        ASSERT_NE(s, nullptr) << r.key;
        const Value v = valueOf(*s, img);
        EXPECT_EQ(name(*s).toStdString(), r.name) << lang << " " << r.key;
        EXPECT_EQ(v.text().toStdString(), r.value) << lang << " " << r.key;
        EXPECT_EQ(v.meaning.toStdString(), r.meaning) << lang << " " << r.key;
        EXPECT_EQ(v.valid, r.valid) << lang << " " << r.key;
    }
}

} // namespace

// Every one of the 238 bytes belongs to exactly one setting, keys are unique, and the list
// follows the file.
TEST(SettingsView, EveryByteBelongsToOneSetting)
{
    int owner[configfile::kBytes];
    std::fill(std::begin(owner), std::end(owner), -1);
    std::set<std::string> keys;
    int previous = -1;
    for (size_t i = 0; i < settings().size(); ++i) {
        const Setting &s = settings()[i];
        EXPECT_TRUE(keys.insert(s.key).second) << "duplicate key " << s.key;
        const int at = offsetOf(s);
        ASSERT_GE(at, 0) << s.key;
        EXPECT_GE(at, previous) << s.key;
        previous = at;
        for (int b = at; b < at + sizeOf(s); ++b) {
            ASSERT_LT(b, configfile::kBytes) << s.key;
            EXPECT_EQ(owner[b], -1) << s.key << " overlaps " << settings()[size_t(owner[b])].key;
            owner[b] = int(i);
        }
    }
    for (int b = 0; b < configfile::kBytes; ++b)
        EXPECT_NE(owner[b], -1) << "byte " << b << " belongs to no setting";
}

TEST(SettingsView, KnownFileInEnglishAndGerman)
{
    const configfile::Image img = knownFile();
    testsupport::useShippedLanguage("English");
    checkRows(img,
              {
                  {"analog-input.type", "Input type", "1", "", true},
                  {"analog-input.full-scale", "Full scale", "20", "", true},
                  {"analog-input.curve-mode", "Curve mode", "1", "Three points", true},
                  {"analog-input.y3", "Curve point Y3", "12.5", "", true},
                  {"analog-output-1.curve-mode", "Curve mode", "0", "Two points", true},
                  {"analog-output-1.manual", "Manual control", "1", "On", true},
                  {"analog-output-1.variable", "Variable", "13", "PΣ", true},
                  {"analog-output-2.variable", "Variable", "27", "Avg. voltage L-N", true},
                  {"potentiometer3.maximum", "Potentiometer 3: maximum", "95.5", "", true},
                  {"equipment.vt-primary", "VT primary", "-1", "", true},
                  {"equipment.wiring", "Wiring type", "258", "", false},
                  {"relay1.mode", "Mode", "4", "Multi-function", true},
                  {"relay1.value1", "Value 1", "23.05", "", true},
                  {"relay1.function", "Function", "501", "Digital input", true},
                  {"relay1.alarm-type", "Alarm type", "1", "Lock", true},
                  {"relay2.mode", "Mode", "9", "", false},
                  {"relay2.function", "Function", "7", "Maximum reactive power", true},
                  {"relays.source", "Relays set by", "3", "Software", true},
                  {"relay1.f2", "Function 3", "12", "Undercurrent", true},
                  {"relay2.f5.value", "Function 6: value", "-0.1", "", true},
                  {"digital-inputs.input2", "Configuration of input 2", "2", "", true},
              },
              "English");
    testsupport::useShippedLanguage("Deutsch");
    checkRows(img,
              {
                  {"analog-input.y3", "Kurvenpunkt Y3", "12.5", "", true},
                  {"potentiometer3.maximum", "Potentiometer 3: Maximum", "95.5", "", true},
                  {"relays.source", "Relais eingestellt über", "3", "Software", true},
                  {"relay2.f5.value", "Funktion 6: Wert", "-0.1", "", true},
              },
              "Deutsch");
    EXPECT_EQ(valueOf(*find("potentiometer3.maximum"), img).text(QLocale(QLocale::German)), "95,5");
    EXPECT_EQ(groupName(Group::Relay2).toStdString(), Label(75) + std::string(" 2"));
}

TEST(SettingsView, FloatsThatAreNoDeviceValue)
{
    configfile::Image img{};
    const Setting *x1 = find("analog-output-2.x1");
    putF32(img, offsetOf(*x1), std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(valueOf(*x1, img).valid);
    EXPECT_EQ(valueOf(*x1, img).text(), "nan");
    putF32(img, offsetOf(*x1), 0.1f);
    EXPECT_TRUE(valueOf(*x1, img).valid);
    EXPECT_EQ(valueOf(*x1, img).text(), "0.1"); // shortest text that reads back the same
}

// One setting changed in each of the eight ranges: exactly those eight differ.
TEST(SettingsView, DiffNamesExactlyTheChangedSettings)
{
    const configfile::Image a = knownFile();
    configfile::Image b = a;
    const char *changed[] = {"analog-input.x2",  "analog-output-1.type", "potentiometer5.minimum",
                             "relay1.value2",    "relay2.mode",          "relays.source",
                             "relay2.f4",        "analog-output-2.manual-value"};
    std::set<int> ranges;
    for (const char *k : changed) {
        const Setting *s = find(k);
        b[size_t(offsetOf(*s))] ^= 0x01;
        ranges.insert(rangeOf(*s));
    }
    EXPECT_EQ(ranges.size(), 8u);
    std::vector<std::string> got;
    for (const Setting *s : diff(a, b))
        got.push_back(s->key);
    std::vector<std::string> expected(std::begin(changed), std::end(changed));
    std::sort(expected.begin(), expected.end(), [](const std::string &x, const std::string &y) {
        return offsetOf(*find(x)) < offsetOf(*find(y));
    });
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(diff(a, a).empty());
}

// The chosen settings come from the file, everything else from the device; only the ranges
// holding a chosen setting are listed, in the file's order whatever order they were ticked in.
TEST(SettingsView, PartialWriteTakesOnlyTheChosen)
{
    configfile::Image device{}, file{};
    for (int i = 0; i < configfile::kBytes; ++i) {
        device[size_t(i)] = uchar(i);
        file[size_t(i)] = uchar(255 - i);
    }
    const std::vector<const Setting *> chosen = {find("analog-output-2.variable"),
                                                 find("relay1.mode"), find("analog-input.type")};
    const PartialWrite w = partialWrite(device, file, chosen);
    EXPECT_EQ(w.ranges, (std::vector<int>{0, 3, 7}));
    for (const Setting &s : settings()) {
        const bool isChosen = std::find(chosen.begin(), chosen.end(), &s) != chosen.end();
        const configfile::Image &from = isChosen ? file : device;
        EXPECT_EQ(std::memcmp(w.image.data() + offsetOf(s), from.data() + offsetOf(s),
                              size_t(sizeOf(s))),
                  0)
            << s.key;
    }
    EXPECT_TRUE(partialWrite(device, file, {}).ranges.empty());
}

// Only the written ranges are checked; a clamped value is named by its setting.
TEST(SettingsView, VerifyNamesWhatTheDeviceDidNotTake)
{
    const configfile::Image sent = knownFile();
    configfile::Image back = sent;
    set(back, "relay1.value1", 100);          // range 3
    set(back, "analog-output-2.variable", 0); // range 7, not written
    std::vector<std::string> got;
    for (const Setting *s : verify(sent, back, {0, 3}))
        got.push_back(s->key);
    EXPECT_EQ(got, std::vector<std::string>{"relay1.value1"});
    EXPECT_EQ(verify(sent, back, allRanges()).size(), 2u);
    EXPECT_TRUE(verify(sent, sent, allRanges()).empty());
}
