/*
 * Turns a written block of registers into the list of changes a reader sees. changes() lays every
 * named value over the block through namedValues(), which merges the settings of the named
 * configuration view with the kExtras table and sorts them by byte. Each value whose bytes differ
 * is shown through settingValue() or extraValue() and given raw through settingRaw() or
 * extraRaw(), and bytes no named value covers are reported register by register in hex. The
 * model/version block is handled apart, as two texts with swapped bytes. blockName() and
 * blockTitle() give a block a stable name and a name in the chosen language.
 */
#include "journal/decode.h"

#include "device/registers.h"
#include "device/settings_view.h"
#include "i18n/labels.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace journal {

namespace {

// Label numbers of the language table, used for the relay contact name, the titles of unnamed
// registers and the mark on a value the device would not take.
constexpr int kLabelContact = 828, kLabelRegisters = 829, kLabelRegister = 830;
constexpr int kLabelNotTaken = 726; // "a value the device would not take"

// Label() gives "" for a missing slot, so this never yields a null text; a missing label shows as
// empty.
QString label(int n) { return QString::fromUtf8(Label(n)); }

// The label may place the number itself with %1; otherwise the number is appended. With the label
// "Register" and the number "812" the result is "Register 812"; with an empty label, trimming
// leaves "812".
QString withNumber(int n, const QString &number)
{
    QString t = label(n);
    return t.contains(QLatin1String("%1")) ? t.arg(number) : (t + QLatin1Char(' ') + number).trimmed();
}

// A byte range of the block that one named value occupies.
struct Slot {
    int byte = 0;  // first byte in the block
    int size = 0;  // bytes
};

// Configuration registers that are not in a configuration file but are written by the
// screens: the equipment screen's address and serial settings, the relays' NO/NC contacts.
struct Extra {
    const char *key;
    settingsview::Group group;
    int label;
    const char *suffix;
    int reg;
    int byte;   // 0 the whole register (or its high byte when size is 1), 1 its low byte
    int size;   // 1 or 2
    const char *const *literals = nullptr; // meanings of codes 0..n-1, when known
    int literalCount = 0;
};

// Texts shown beside codes 0 to 3 of the serial format byte; a code of 4 or more shows its number
// alone.
constexpr const char *kFormats[] = {"8N1", "8O1", "8E1", "8N2"};
// Register 805 appears twice: its high byte (byte 0, size 1) and its low byte (byte 1, size 1) are
// separate values, so one register can yield two changes.
const Extra kExtras[] = {
    {"equipment.address", settingsview::Group::Equipment, 7, "", 804, 0, 2},
    {"equipment.baud-rate", settingsview::Group::Equipment, 225, "", 805, 0, 1},
    {"equipment.format", settingsview::Group::Equipment, 406, "", 805, 1, 1, kFormats, 4},
    {"relay1.contact", settingsview::Group::Relay1, kLabelContact, "", 820, 0, 2},
    {"relay2.contact", settingsview::Group::Relay2, kLabelContact, "", 831, 0, 2},
};

// Named as the screens group it, "group: label", the same form changes() gives the settings.
QString extraName(const Extra &e) { return settingsview::groupName(e.group) + QStringLiteral(": ") + label(e.label); }

QString extraValue(const Extra &e, const QByteArray &b, int at)
{
    // Read big-endian, high byte first: bytes 0x01 0x2C give 300. A code with a known meaning gets
    // it in brackets, so format code 2 shows "2 (8E1)".
    const unsigned v = e.size == 2 ? (quint8(b[at]) << 8 | quint8(b[at + 1])) : quint8(b[at]);
    QString s = QString::number(v);
    if (e.literals && int(v) < e.literalCount)
        s += QStringLiteral(" (%1)").arg(QLatin1String(e.literals[v]));
    return s;
}

// A setting's value with its unit and what its code means, as the compare window shows it.
QString settingValue(const settingsview::Setting &s, const QByteArray &block, int at,
                     const QLocale &locale)
{
    // The setting's bytes are copied into a zeroed configuration image at the offset the setting
    // has in a configuration file, so valueOf() decodes them exactly as it decodes a file. `at` is
    // the byte in the block; offset is the byte in the image.
    configfile::Image image{};
    const int offset = settingsview::offsetOf(s);
    const int size = settingsview::sizeOf(s);
    std::copy_n(block.constData() + at, size, image.begin() + offset);
    const settingsview::Value v = settingsview::valueOf(s, image);
    QString text = v.text(locale);
    // An empty unit adds nothing, not even a lone space.
    if (*s.unit)
        text += QLatin1Char(' ') + QString::fromUtf8(s.unit);
    // A meaning may span several lines; its newlines become spaces so the value stays on one line.
    if (!v.meaning.isEmpty())
        text += QStringLiteral(" (%1)").arg(QString(v.meaning).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // A value that valueOf() marks invalid is still shown, followed by label 726 in brackets.
    if (!v.valid)
        text += QStringLiteral(" [%1]").arg(label(kLabelNotTaken));
    return text;
}

// A setting's value as the device holds it (unscaled integer, or the float).
QVariant settingRaw(const settingsview::Setting &s, const QByteArray &block, int at)
{
    configfile::Image image{};
    std::copy_n(block.constData() + at, settingsview::sizeOf(s), image.begin() + settingsview::offsetOf(s));
    const settingsview::Value v = settingsview::valueOf(s, image);
    // A non-finite float cannot be given as a number, so its text is given instead.
    if (s.code == regmap::Code::F32)
        return std::isfinite(v.real) ? QVariant(double(v.real)) : QVariant(v.text());
    return QVariant(v.integer);
}

QVariant extraRaw(const Extra &e, const QByteArray &b, int at)
{
    // The same big-endian reading as extraValue(), without the meaning of the code.
    return e.size == 2 ? (quint8(b[at]) << 8 | quint8(b[at + 1])) : quint8(b[at]);
}

// The version and model texts of the model/version block (version screen layout: bytes 0-9
// the version, 10-15 the model, the two characters of each register swapped).
QString identityText(const QByteArray &b, int from, int to)
{
    // The two characters of each register are swapped: position i reads byte i+1 when i is even
    // and byte i-1 when it is odd. The text ends at the first zero byte, and any byte outside
    // printable ASCII shows as '?'.
    QString s;
    for (int i = from; i < to && i < b.size(); ++i) {
        const unsigned char c = (unsigned char)b[i % 2 ? i - 1 : i + 1];
        if (c == 0)
            break;
        s += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar(u'?');
    }
    return s;
}

bool isModelVersion(int start, int count)
{
    using namespace regmap;
    // Matches the block whether it is logged by its write start or by its read start, but only
    // with the read block's count.
    return (start == rd::ModelVersion.start || start == wr::ModelVersion.start)
        && count == rd::ModelVersion.count;
}

// Every named value wholly inside the block read from readStart, in register order: its
// place in the block and how to name and show it.
struct Named {
    Slot slot;
    const settingsview::Setting *setting = nullptr;
    const Extra *extra = nullptr;
};

QList<Named> namedValues(int readStart, int count)
{
    QList<Named> out;
    // A value is inside the block only when every register it spans is inside: it spans (bytes +
    // 1) / 2 registers. A 4-byte value at 810 therefore needs both 810 and 811 in the block, while
    // a 1-byte value needs just its one register.
    const auto inside = [&](int reg, int bytes) {
        return reg >= readStart && reg + (bytes + 1) / 2 <= readStart + count;
    };
    for (const settingsview::Setting &s : settingsview::settings()) {
        const int size = settingsview::sizeOf(s);
        if (!inside(s.reg, size))
            continue;
        // A Lo8 setting sits in the low, second byte of its register: with readStart 804, a Lo8
        // setting of register 805 is at block byte 3.
        const int lowByte = s.code == regmap::Code::Lo8 ? 1 : 0;
        out.append({{2 * (s.reg - readStart) + lowByte, size}, &s, nullptr});
    }
    for (const Extra &e : kExtras)
        if (inside(e.reg, e.size))
            out.append({{2 * (e.reg - readStart) + e.byte, e.size}, nullptr, &e});
    // The sort is stable, so values that start at the same byte keep settings before extras, each
    // in its table's order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Named &a, const Named &b) { return a.slot.byte < b.slot.byte; });
    return out;
}

} // namespace

// Writer rows must match exactly and are tried before reader rows, which need only contain the
// block. For example, 3 registers from 810 that match no row give "registers 810-812".
QString blockName(int start, int count)
{
    for (int i = 0; i < regmap::kWriteBlockCount; ++i) {
        const regmap::WriteBlock &w = *regmap::kWriteBlocks[i];
        if (w.start == start && w.count == count)
            return QString::fromLatin1(w.name);
    }
    for (int i = 0; i < regmap::kReadBlockCount; ++i) {
        const regmap::ReadBlock &b = *regmap::kReadBlocks[i];
        if (b.start <= start && start + count <= b.start + b.count)
            return QString::fromLatin1(b.name);
    }
    // The eight configuration-file ranges, matched exactly and numbered from 1.
    for (int i = 0; i < 8; ++i)
        if (regmap::kConfigRanges[i].start == start && regmap::kConfigRanges[i].count == count)
            return QStringLiteral("configuration range %1").arg(i + 1);
    return QStringLiteral("registers %1-%2").arg(start).arg(start + count - 1);
}

QString blockTitle(int start, int count)
{
    // A single password register (802 or 803) is titled by its own label.
    if (count == 1 && (start == 802 || start == 803))
        return label(start == 802 ? 312 : 311);
    if (isModelVersion(start, count))
        return label(231) + QStringLiteral(" / ") + label(405);
    // Group names are collected in register order, each only once; an empty group name is skipped.
    QStringList groups;
    for (const Named &n : namedValues(start, count)) {
        const QString g = settingsview::groupName(n.setting ? n.setting->group : n.extra->group);
        if (!g.isEmpty() && !groups.contains(g))
            groups << g;
    }
    if (!groups.isEmpty())
        return groups.join(QStringLiteral(", "));
    QString t = label(kLabelRegisters);
    const QString from = QString::number(start), to = QString::number(start + count - 1);
    // The label may place both numbers with %1 and %2; otherwise the numbers follow it, joined by
    // an en dash, as in "Registers 900–929".
    if (t.contains(QLatin1String("%2")))
        return t.arg(from, to);
    return (t + QLatin1Char(' ') + from + QStringLiteral("–") + to).trimmed();
}

QList<Change> changes(int readStart, int count, const QByteArray *before, const QByteArray &after,
                      const QLocale &locale)
{
    QList<Change> out;
    // Any size mismatch gives an empty list rather than reading past the bytes.
    if (count < 1 || after.size() != 2 * count || (before && before->size() != 2 * count))
        return out;
    // With before unknown, every value counts as changed, so each one is listed with its new value
    // only.
    const auto differs = [&](int byte, int size) {
        return !before || before->mid(byte, size) != after.mid(byte, size);
    };
    if (isModelVersion(readStart, count)) {
        // The version is bytes 0 to 9 of the block and the model is bytes 10 to 15. They are
        // compared as decoded texts, so a byte change after the ending zero, or between two
        // characters that both show as '?', lists nothing. The raw values are the stored bytes in
        // hex, unswapped.
        for (auto [key, name, from, to] : {std::tuple{"version", 405, 0, 10}, std::tuple{"model", 231, 10, 16}}) {
            const QString was = before ? identityText(*before, from, to) : QString();
            const QString now = identityText(after, from, to);
            if (!before || was != now)
                out.append({QString::fromLatin1(key), label(name), was, now,
                            before ? QVariant(QString::fromLatin1(before->mid(from, to - from).toHex())) : QVariant(),
                            QString::fromLatin1(after.mid(from, to - from).toHex())});
        }
        return out;
    }
    QList<bool> named(2 * count, false); // bytes a named value shows
    QList<std::pair<int, Change>> found; // by first byte, to keep register order
    // Each value's bytes are marked as covered before its comparison, so an unchanged named value
    // still keeps its bytes out of the report by number below.
    for (const Named &n : namedValues(readStart, count)) {
        for (int i = 0; i < n.slot.size; ++i)
            named[n.slot.byte + i] = true;
        if (!differs(n.slot.byte, n.slot.size))
            continue;
        Change c;
        if (n.setting) {
            c.key = QString::fromStdString(n.setting->key);
            c.name = settingsview::groupName(n.setting->group) + QStringLiteral(": ")
                     + settingsview::name(*n.setting);
            if (before) {
                c.before = settingValue(*n.setting, *before, n.slot.byte, locale);
                c.rawBefore = settingRaw(*n.setting, *before, n.slot.byte);
            }
            c.after = settingValue(*n.setting, after, n.slot.byte, locale);
            c.rawAfter = settingRaw(*n.setting, after, n.slot.byte);
        } else {
            c.key = QString::fromLatin1(n.extra->key);
            c.name = extraName(*n.extra);
            if (before) {
                c.before = extraValue(*n.extra, *before, n.slot.byte);
                c.rawBefore = extraRaw(*n.extra, *before, n.slot.byte);
            }
            c.after = extraValue(*n.extra, after, n.slot.byte);
            c.rawAfter = extraRaw(*n.extra, after, n.slot.byte);
        }
        found.append({n.slot.byte, c});
    }
    // A register no value names (or a byte of it no value names) that changed: by number.
    for (int k = 0; k < count; ++k) {
        // A register is reported whole, in hex, when any byte that no value covers has changed. A
        // register whose low byte is a Lo8 setting and whose high byte changed is listed by
        // number, while register 805, with both bytes named, never is.
        const bool unnamedChange = (!named[2 * k] && differs(2 * k, 1))
                                   || (!named[2 * k + 1] && differs(2 * k + 1, 1));
        if (!unnamedChange)
            continue;
        const int reg = readStart + k;
        // The register's two bytes read as one big-endian number.
        const auto word = [k](const QByteArray &b) { return QVariant(quint8(b[2 * k]) << 8 | quint8(b[2 * k + 1])); };
        found.append({2 * k, {QStringLiteral("register-%1").arg(reg),
                              withNumber(kLabelRegister, QString::number(reg)),
                              before ? QString::fromLatin1(before->mid(2 * k, 2).toHex()) : QString(),
                              QString::fromLatin1(after.mid(2 * k, 2).toHex()),
                              before ? word(*before) : QVariant(), word(after)}});
    }
    // A register reported by number sorts at its first byte; named values were appended first, so
    // on a tie the stable sort keeps them ahead.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &f : found)
        out.append(f.second);
    return out;
}

QList<Change> changes(const Record &r, const QLocale &locale)
{
    // A password record keeps no bytes, so there is nothing to compare.
    if (r.password)
        return {};
    const QByteArray *before = r.before ? &*r.before : nullptr;
    // The bytes are laid out from the read start, which differs from r.start for the model/version
    // block.
    QList<Change> out = changes(r.readFrom(), r.count, before, r.written, locale);
    // A password register inside a range keeps no value: it is never shown as changed.
    out.removeIf([](const Change &c) {
        // Only the entries by number of registers 802 and 803 are removed.
        return c.key == QLatin1String("register-802") || c.key == QLatin1String("register-803");
    });
    return out;
}

} // namespace journal
