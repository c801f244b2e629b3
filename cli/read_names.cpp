/*
 * Builds the key, display name, unit and scale of each value of a read block. append handles each
 * block in one of four ways. The model and version block gets two fixed names. The Network and
 * Energy blocks are named by field index from the measurement captions and units. Every other
 * field is looked up first among the configuration settings by register and code, then in kOthers,
 * and last gets a register-number name. Display texts come from the label table, with English
 * fallbacks.
 */
#include "cli/read_names.h"

#include "device/measurements.h"
#include "device/settings_view.h"
#include "i18n/labels.h"

namespace readnames {
namespace {

using regmap::Code;

QString label(int n, const char *fallback)
{
    // Only the label's first line is used, trimmed. An empty result falls back to the English
    // text, so names stay readable when no label is present.
    const QString t = QString::fromUtf8(Label(n)).section(QLatin1Char('\n'), 0, 0).trimmed();
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// The configuration setting that sits in the same register and bytes; a low byte read of a
// register the configuration keeps whole (wiring, rated frequency) is that setting too.
const settingsview::Setting *setting(const regmap::Field &f)
{
    for (const settingsview::Setting &s : settingsview::settings())
        if (s.reg == f.reg && s.code == f.code)
            return &s;
    // The exact register and code match above is tried first and wins. Only then may a Lo8 field
    // match a U16 setting of the same register whose range fits in a byte (max at most 255, max
    // not below min).
    if (f.code == Code::Lo8)
        for (const settingsview::Setting &s : settingsview::settings())
            if (s.reg == f.reg && s.code == Code::U16 && s.max <= 255 && s.max >= s.min)
                return &s;
    return nullptr;
}

// Values outside the configuration, by register and byte.
struct Other {
    int reg;
    Code code;
    const char *key;
    // When this is 0, text is used as it stands and no label is looked up.
    int label;          // 0: the text alone
    const char *text;   // the English name (the label's fallback; "%1" takes arg)
    const char *arg;
    const char *unit;
};

// Lookup takes the first entry matching both register and code. So register 805 gives
// equipment.format from its low byte and equipment.baud-rate from its high byte.
const Other kOthers[] = {
    {100, Code::Hi8, "digital-inputs.state1", 0, "Digital input 1 state", nullptr, ""},
    {100, Code::Lo8, "digital-inputs.state2", 0, "Digital input 2 state", nullptr, ""},
    {101, Code::Hi8, "relays.contacts", 0, "Relay contacts (bit 0 relay 1, bit 1 relay 2)", nullptr, ""},
    {101, Code::Lo8, "relays.indicators", 0, "Relay indicators (bit 0 relay 1, bit 1 relay 2)", nullptr, ""},
    {102, Code::S32, "digital-inputs.pulses1", 768, "Pulse count, input %1", "1", ""},
    {104, Code::S32, "digital-inputs.pulses2", 768, "Pulse count, input %1", "2", ""},
    {120, Code::F32, "analog-input.input", 0, "Analog input signal", nullptr, ""},
    {122, Code::F32, "analog-input.value", 0, "Analog input value", nullptr, ""},
    {141, Code::F32, "analog-output-1.output", 0, "Analog output 1 present value", nullptr, ""},
    {180, Code::F32, "analog-output-2.output", 0, "Analog output 2 present value", nullptr, ""},
    {143, Code::F32, "potentiometer1.position", 0, "Potentiometer 1 position", nullptr, "%"},
    {145, Code::F32, "potentiometer2.position", 0, "Potentiometer 2 position", nullptr, "%"},
    {147, Code::F32, "potentiometer3.position", 0, "Potentiometer 3 position", nullptr, "%"},
    {149, Code::F32, "potentiometer4.position", 0, "Potentiometer 4 position", nullptr, "%"},
    {151, Code::F32, "potentiometer5.position", 0, "Potentiometer 5 position", nullptr, "%"},
    {802, Code::U16, "passwords.equipment", 0, "Equipment password", nullptr, ""},
    {803, Code::U16, "passwords.relay", 0, "Relay password", nullptr, ""},
    {804, Code::U16, "equipment.address", 7, "Modbus address", nullptr, ""},
    {805, Code::Lo8, "equipment.format", 0, "Character format (0 8N1, 1 8O1, 2 8E1, 3 8N2)", nullptr, ""},
    {805, Code::Hi8, "equipment.baud-rate", 225, "Baud rate", nullptr, ""},
    {820, Code::U16, "relay1.contact", 0, "Relay 1 contact", nullptr, ""},
    {831, Code::U16, "relay2.contact", 0, "Relay 2 contact", nullptr, ""},
    {930, Code::Hi8, "relay1.slot-states", 0, "Relay 1 function slot states", nullptr, ""},
    {930, Code::Lo8, "relay2.slot-states", 0, "Relay 2 function slot states", nullptr, ""},
};

// "PΣ" -> "p-total", "V12" -> "v12", "f" -> "frequency".
QString symbolKey(const char *symbol)
{
    QString s = QString::fromUtf8(symbol);
    if (s == QLatin1String("f"))
        return QStringLiteral("frequency");
    // Σ is replaced before lowercasing, so "PΣ" becomes "P-total" and then "p-total".
    s.replace(QStringLiteral("Σ"), QStringLiteral("-total"));
    return s.toLower();
}

Name networkName(int i)
{
    static const char *const means[3] = {"v-ln-mean", "v-ll-mean", "i-mean"};
    const measurements::Caption &c = measurements::kNetworkCaptions[i];
    Name n;
    // A caption without a symbol is named from means[i - 27], so i = 28 gives "network.v-ll-mean".
    // This indexing needs symbol-less captions to occur only at indexes 27 to 29.
    n.key = QStringLiteral("network.") + (c.symbol ? symbolKey(c.symbol) : QString::fromLatin1(means[i - 27]));
    // A symbol is shown as it stands. Only the three means get a translated label, which falls
    // back to their key text.
    n.name = c.symbol ? QString::fromUtf8(c.symbol) : label(c.label, means[i - 27]);
    n.unit = QString::fromUtf8(measurements::kNetworkUnits[i].base);
    return n;
}

Name energyName(int i)
{
    static const char *const keys[5] = {"active-positive", "active-negative", "reactive-positive",
                                        "reactive-negative", "apparent"};
    static const char *const texts[5] = {"Active energy +", "Active energy -", "Reactive energy +",
                                         "Reactive energy -", "Apparent energy"};
    Name n;
    // Indexes 0 to 4 use labels 762 to 766. From index 5 on come the reactive quadrant energies: i
    // = 5 gives "energy.reactive-q1" and "Reactive energy Q1" from label 767.
    if (i < 5) {
        n.key = QStringLiteral("energy.") + QString::fromLatin1(keys[i]);
        n.name = label(762 + i, texts[i]);
    } else {
        n.key = QStringLiteral("energy.reactive-q%1").arg(i - 4);
        n.name = label(767, "Reactive energy Q%1").arg(i - 4);
    }
    n.unit = QString::fromUtf8(measurements::kEnergyUnits[i].base);
    return n;
}

Name fieldName(const regmap::Field &f)
{
    // A setting supplies its own key, its group name and setting name joined by ": ", its unit and
    // its scale.
    if (const settingsview::Setting *s = setting(f))
        return {QString::fromStdString(s->key), settingsview::groupName(s->group) + QStringLiteral(": ") + settingsview::name(*s),
                QString::fromUtf8(s->unit), s->scale};
    for (const Other &o : kOthers)
        if (o.reg == f.reg && o.code == f.code) {
            QString text = o.label ? label(o.label, o.text) : QString::fromUtf8(o.text);
            // Fills the label's %1. For example, the register 104 entry becomes "Pulse count,
            // input 2".
            if (o.arg)
                text = text.arg(QString::fromLatin1(o.arg));
            return {QString::fromLatin1(o.key), text, QString::fromUtf8(o.unit), 1};
        }
    // Not reached for the blocks of the register map (a check in the tests keeps it so).
    return {QStringLiteral("register-%1").arg(f.reg), QStringLiteral("Register %1").arg(f.reg), {}, 1};
}

void append(std::vector<Name> &out, const regmap::ReadBlock &row)
{
    // Blocks are recognised by address against the register map's own objects, so a copied
    // ReadBlock falls through to the field lookup. The model and version block yields exactly two
    // names whatever its fieldCount.
    if (&row == &regmap::rd::ModelVersion) {
        out.push_back({QStringLiteral("model"), label(231, "Model"), {}, 1});
        out.push_back({QStringLiteral("version"), label(405, "Version"), {}, 1});
        return;
    }
    for (int i = 0; i < row.fieldCount; ++i) {
        if (&row == &regmap::rd::Network)
            out.push_back(networkName(i));
        else if (&row == &regmap::rd::Energy)
            out.push_back(energyName(i));
        else
            out.push_back(fieldName(row.fields[i]));
    }
}

} // namespace

// Names of row come first, then those of then, matching the order in which a combined read
// delivers its values.
std::vector<Name> names(const regmap::ReadBlock &row, const regmap::ReadBlock *then)
{
    std::vector<Name> out;
    append(out, row);
    if (then)
        append(out, *then);
    return out;
}

} // namespace readnames
