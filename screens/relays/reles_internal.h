#pragma once
// Shared by the relay screen's files: the table of the two relays, the tables of modes,
// functions and alarm types, and small helpers over the panel runtime.
#include "screens/kit/device_screen.h"
#include "screens/kit/link_args.h"
#include "screens/kit/text.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace relays {


// A label of this screen's own, with the English text shown while a language file written
// before it does not provide it (kit::text(label, fallback)).
struct Text {
    int label;
    const char *fallback;
    QString text() const { return kit::text(label, fallback); }
};

// What tells relay 1 from relay 2: its control names and where its values lie in the
// device's blocks.
struct Relay {
    int number;          // 1 or 2
    const char *prefix; // "CONF_RELES_R1": every element of the relay begins with it
    int valueBase;       // its first value in the relay block's 18 values (0 / 9)
    int contactRegister;  // the NO/NC state register, written alone (820 / 831)
    int contactBit;     // its bit in the digital block's value 2 and value 3 (0 / 1)
    int slotBase;        // its F0 selection in the multi-function block's values (0 / 12)
    int slotValueBase;   // its F0 real value there (6 / 18)
    int slotStates;     // its slot-state byte there (24 / 25)
    int image;          // its first byte in the 44-byte relay block image (0 / 22)
    int (*writeSlots)(int, unsigned char, unsigned char *, const char *, int, const char *);
    // What each slot handler puts in the slot's aux indicator before looking at the
    // selection (and raises to 2 for selections 12 and 13); -1: the indicator is not touched.
    int auxSlot[6];
};
extern const Relay kRelays[2];
inline const Relay &R1() { return kRelays[0]; }
inline const Relay &R2() { return kRelays[1]; }

// Function list: the selections of the function rings (0..13 in modes 0..2, 500 and 501 in
// mode 3) and of the slots (0..13).
struct FunctionRow {
    int code;
    const char *schematic;   // picture shown on the panel
    int description;       // label whose text describes the function
    int group;
    bool auxDouble;         // both aux indicators show 2 (otherwise 1 and 0)
    bool inactive;         // no function: the value fields dimmed, the inactive marker shown
    const char *document; // schematic the document button opens in modes 0..2
};
// The row of function f, or null when f is not in the list.
const FunctionRow *functionRow(int f);
inline constexpr int kMaxSimpleFunction = 13; // functions of rings and slots run 0..13

// Modes: what each mode makes of the relay's elements. An action per ring value 0..4:
// 'D' dimmed, 'L' live, 'H' hidden, 'S' shown, ' ' left as it is.
struct ModeElement {
    const char *suffix;
    char action[6];
};
extern const ModeElement kModeElements[];
extern const int kModeElementCount;
inline constexpr int kModes = 5; // ring values 0..4 (device modes 4 and 5 share 4)

// What a mode does last, once its elements are set.
enum class ModeEnd {
    NoFunction,   // code and group 0
    Function,     // the function handler for the ring of modes 0..2
    Mode3Function,    // the general schematic, then the function handler for the mode-3 ring
    MultiFunction, // the slot layout shown, group 10, the six slot handlers
};
extern const ModeEnd kModeEnd[kModes];
extern const Text kModeName[kModes]; // label naming each ring value
// The schematic document of each ring value; null: the function's own document.
extern const char *const kModeDocument[kModes];

// The single- and multi-function layouts (suffixes after the relay's prefix; the slot
// elements are per slot, after "_Fn").
extern const char *const kSingleLayout[];
extern const int kSingleLayoutCount;
extern const char *const kSlotElements[];
extern const int kSlotElementCount;
inline constexpr int kMultiDecorations = 6;
inline constexpr int kMultiGroup = 10;

// Alarm types (relay value 5).
struct Alarm {
    int type;
    const char *image; // picture on the panel, and the document the alarm button opens
    Text name;       // label naming the type in the ring
    bool firstValue;   // the first scaled value and its two companions are shown
};
const Alarm *alarm(int type);
extern const Alarm kAlarms[2];

inline constexpr const char *kGeneralSchematic = "Esquema.png";

// Labels of this screen's own texts.
inline constexpr Text kLabelSoftware{516, "Software"};
inline constexpr Text kLabelDocument{
    521, "The document could not be opened (it is not beside the program, or no viewer takes "
         "it):\n%1"};
inline constexpr Text kLabelSave{288, "Save"};
inline constexpr Text kLabelSchematic{523, "Wiring diagram"};
inline constexpr Text kLabelAlarmType{524, "Alarm type"};

// Control names.
inline QByteArray id(const Relay &r, const char *suffix) { return QByteArray(r.prefix) + suffix; }
inline QByteArray idSlot(const Relay &r, int n, const char *suffix = "")
{
    return QByteArray(r.prefix) + "_F" + QByteArray::number(n) + suffix;
}

// Panel helpers, per relay.
void putValue(int panel, const Relay &r, const char *suffix, const QVariant &value);
int readInteger(int panel, const QByteArray &control);
double readReal(int panel, const QByteArray &control);
void showControl(int panel, const QByteArray &control, bool visible);
void dimControl(int panel, const QByteArray &control, bool dimmed);

// The handlers shared by both relays (reles_funciones.cpp).
void applyMode(int panel, const Relay &r);
void applyFunction(int panel, const Relay &r, const QByteArray &ring);
void applyAlarmType(int panel, const Relay &r);
void applySlot(int panel, const Relay &r, int n);

// The texts of the rings (reles_funciones.cpp).
void fillRings(int panel);

// The open relay configuration screen. Each relay-1 and relay-2 callback forwards to one
// member with its relay's row of kRelays.
class RelayScreen : public kit::DeviceScreen {
public:
    explicit RelayScreen(int panel);
    ~RelayScreen() override;

    // relays.cpp: the one reading of an opening, the NO/NC switch, closing back to the hub.
    void read();
    int contactSwitch(const Relay &r);
    void close();
    // reles_guardar.cpp
    void save();
    // reles_funciones.cpp: what the screen makes of the operator's choices.
    void mode(const Relay &r);
    void function(const Relay &r, const char *ring);
    void alarmType(const Relay &r);
    void slotChanged(const Relay &r, int n);
    void openSchematic(const Relay &r);
    void openAlarmDocument(const Relay &r);
};

} // namespace relays
