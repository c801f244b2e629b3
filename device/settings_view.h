#pragma once
// The named view of a configuration: the 238 bytes of a configuration file (or of a device
// read the same way, device/configfile.h) decoded by the register map into the settings the
// screens show, each with a stable key ("relay1.mode"), its name from the label table, its
// unit, its value, what a code means where the screens name it, and whether the device
// takes that value at all. Every byte of the image belongs to exactly one setting, so two
// images differ exactly where one of their settings differs.
//
// On it: the difference of two images, a partial write (the ranges that hold a chosen
// setting, built from the device's bytes with only the chosen settings from the file, in the
// file's range order), and the check of what the device holds after a write. No widgets:
// the program, tvk-cli and other tools use the same code.
#include "device/configfile.h"
#include "device/registers.h"

#include <QLocale>
#include <QString>
#include <string>
#include <vector>

namespace settingsview {

// The groups as the screens group them, in the order a report lists them.
enum class Group {
    Equipment,
    DigitalInputs,
    AnalogInput,
    AnalogOutput1,
    AnalogOutput2,
    Potentiometers,
    Relays,
    Relay1,
    Relay2,
};
inline constexpr int kGroupCount = 9;
QString groupName(Group g); // in the chosen language
const char *groupKey(Group g); // "relay1", "analog-output-2", ...

// What a code means. A label of 0 takes the literal text (a symbol such as "8N1" or "V1").
struct Meaning {
    int code;
    int label;
    const char *literal = nullptr;
};

struct Setting {
    std::string key;     // stable: never translated, never renumbered
    Group group;
    int label;           // its name; a "%1" in the label text takes `suffix`, else it follows
    std::string suffix;  // "1", "X1", "" ...
    int reg;             // first register
    regmap::Code code;   // how the value sits in its register(s)
    int scale = 1;       // 10 or 100: the device holds tenths or hundredths
    const char *unit = "";
    std::vector<Meaning> meanings;
    bool closed = false;   // only the codes in `meanings` are values the device takes
    int otherwise = 0;     // label meaning every code not in `meanings` (0: none)
    long long min = 0, max = -1; // integer values the device takes (max < min: any)
};

// Every setting of a configuration, in file order (by image offset).
const std::vector<Setting> &settings();
const Setting *find(const std::string &key);

int offsetOf(const Setting &s); // first byte in the image
int sizeOf(const Setting &s);   // bytes (1, 2 or 4)
int rangeOf(const Setting &s);  // 0..7: the configuration range that holds it

// The setting's name in the chosen language ("Function 3", "Curve point X1").
QString name(const Setting &s);

struct Value {
    const Setting *setting = nullptr;
    long long integer = 0;  // the register value (integer codes)
    float real = 0;         // F32 codes
    bool valid = true;      // a value the device takes
    QString meaning;        // what the code means, in the chosen language ("" when unknown)
    QString text() const;   // the value for files and scripts: "230", "12.5", "-1", "nan"
    QString text(const QLocale &locale) const; // the same with the locale's decimal sign
};

Value valueOf(const Setting &s, const configfile::Image &image);
std::vector<Value> view(const configfile::Image &image);

// The settings whose bytes differ between a and b, in file order.
std::vector<const Setting *> diff(const configfile::Image &a, const configfile::Image &b);

// A partial write: the device's image with the chosen settings' bytes taken from the file,
// and the ranges (indexes 0..7, ascending: the load's order) that hold a chosen setting.
// Only those ranges are to be sent; each one is sent whole.
struct PartialWrite {
    configfile::Image image{};
    std::vector<int> ranges;
};
PartialWrite partialWrite(const configfile::Image &device, const configfile::Image &file,
                          const std::vector<const Setting *> &chosen);

// The settings in the given ranges whose bytes differ between what was sent and what the
// device holds when read back, in file order.
std::vector<const Setting *> verify(const configfile::Image &sent,
                                    const configfile::Image &readBack,
                                    const std::vector<int> &ranges);

// Device side, over the link globals. Writes the given ranges of image in the given order
// (failures reported like the load's); reads the given ranges into *image (silent), other
// bytes left as they were. Both return 1, or -1 with the failed range index in *failedRange.
int writeRanges(const configfile::Image &image, const std::vector<int> &ranges,
                int *failedRange = nullptr);
int readRanges(configfile::Image *image, const std::vector<int> &ranges,
               int *failedRange = nullptr);

// All eight ranges, in file order.
std::vector<int> allRanges();

} // namespace settingsview
