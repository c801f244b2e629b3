#include "device/report.h"

#include "device/accessors.h"
#include "device/finder.h"
#include "device/model_version.h"
#include "device/registers.h"
#include "device/settings_view.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/tcp_framing.h"
#include "pdf/document.h"

#include <QColor>
#include <QFontMetricsF>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace devicereport {
namespace {

using settingsview::Setting;
using settingsview::Value;

enum : int {
    kLabelMeanVoltage = 27,
    kLabelModel = 231,
    kLabelVersion = 405,
    kLabelUnit = 126,
    kLabelValue = 127,
    kLabelNotTaken = 726,
    kLabelConfigFile = 733,
    kLabelSetting = 734,
    kLabelMeaning = 735,
    kLabelLink = 754,
    kLabelAddress = 755,
    kLabelDate = 756,
    kLabelMeasurements = 757,
    kLabelEnergy = 758,
    kLabelTitle = 759,
    kLabelSource = 761,
    kLabelEnergyFirst = 762,  // 762..766: active +, active −, reactive +, reactive −, apparent
    kLabelReactiveQuadrant = 767, // "Reactive energy Q%1"
    kLabelPulseCount = 768,   // "Pulse count, input %1"
    kLabelPulseCounters = 769,
    kLabelFromDevice = 770,
    kLabelSnapshotNote = 774, // "Measurements and counters as read once at %1."
    kLabelName = 775,
    kLabelSerialPort = 776,   // "Serial port %1"
    kLabelModbusAddress = 7,
    kLabelBaudRate = 225,
    kLabelSerialFormat = 406, // "Mode": the serial character format
};

// Column widths of the tables, in percent of the text width.
constexpr int kSettingValueColumn = 21;
constexpr int kMeasuredValueColumn = 30;

QString L(int n) { return QString::fromUtf8(Label(n)).section(QLatin1Char('\n'), 0, 0); }

QString dateText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Whether a text stays on one line of a table column that takes `percent` of the text width
// (A4 less two-centimetre margins: 170 mm, 482 points), in the body font, less the cells'
// padding (4 points a side) and rules. Measured at ten times the size so that the screen's
// resolution plays no part: one unit is a tenth of a point.
bool fitsColumn(const QString &text, int percent)
{
    QFont font = pdfdoc::bodyFont();
    font.setPixelSize(qRound(font.pointSizeF() * 10));
    const double width = 4820.0 * percent / 100 - 2 * 40 - 2 * 6;
    return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

// A measurement or counter as the measuring screens show it: in its family's large unit above
// 1000, four decimals when they fit the value column, otherwise in scientific notation with
// the digits that give back the very float (the screens' rule for a value that does not fit
// its field); a value that is no number shows as a dash.
void measured(float v, const measurements::UnitFamily &f, QString *value, QString *unit)
{
    const bool large = *f.base && measurements::toLargeUnit(&v);
    *unit = QString::fromUtf8(large ? f.large : f.base);
    if (!std::isfinite(v)) {
        *value = QStringLiteral("\u2014");
        return;
    }
    const QLocale locale;
    *value = locale.toString(double(v), 'f', 4);
    if (!fitsColumn(*value, kMeasuredValueColumn))
        *value = measurements::scientificText(v, locale);
}

// A relay's function slot a setting belongs to, 0..5, and whether it is the slot's value
// (keys "relayN.fK" and "relayN.fK.value"); -1 for any other setting.
int slotOrder(const std::string &key)
{
    const std::size_t f = key.find(".f");
    if (key.rfind("relay", 0) != 0 || f == std::string::npos || f + 2 >= key.size()
        || key[f + 2] < '0' || key[f + 2] > '5')
        return -1;
    const bool value = key.compare(f + 3, std::string::npos, ".value") == 0;
    if (!value && f + 3 != key.size())
        return -1;
    return 2 * (key[f + 2] - '0') + (value ? 1 : 0);
}

// The image holds two slots' functions in one register, the higher slot's first: the rows of
// a relay's slots are put in slot order, each function before its value, in the places the
// slots' rows take.
void slotsInOrder(std::vector<Row> &rows)
{
    std::vector<std::size_t> places;
    std::vector<Row> slotRows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (slotOrder(rows[i].key) >= 0) {
            places.push_back(i);
            slotRows.push_back(rows[i]);
        }
    std::stable_sort(slotRows.begin(), slotRows.end(), [](const Row &a, const Row &b) {
        return slotOrder(a.key) < slotOrder(b.key);
    });
    for (std::size_t k = 0; k < places.size(); ++k)
        rows[places[k]] = std::move(slotRows[k]);
}

// The device's own link settings, first in the equipment table when read from a device.
std::vector<Row> deviceLinkRows(const Origin::DeviceLink &d)
{
    const int format = d.format;
    return {
        {"equipment.address", L(kLabelModbusAddress), QString::number(d.address), {}, {}, false},
        {"equipment.serial-format", L(kLabelSerialFormat), QString::number(format), {},
         format >= 0 && format < 4 ? QString::fromLatin1(finder::formatName(format)) : L(kLabelNotTaken),
         format < 0 || format >= 4},
        {"equipment.baud-rate", L(kLabelBaudRate), QString::number(d.baudCode), {}, {}, false},
    };
}

QString energyName(int i)
{
    return i < 5 ? L(kLabelEnergyFirst + i) : L(kLabelReactiveQuadrant).arg(i - 4);
}

QString networkName(int i)
{
    const measurements::Caption &c = measurements::kNetworkCaptions[i];
    return c.symbol ? QString::fromUtf8(c.symbol) : L(c.label);
}

// One table: a title row across all columns and a row of column captions, both repeated at
// the top of every page the table runs onto; flagged cells (a value the device would not
// take) in dark red.
void addTable(QTextCursor &c, const QString &title, const QStringList &captions,
              const QList<int> &widths, const std::vector<Row> &rows, bool withMeaning)
{
    const int columns = int(captions.size());
    QTextTableFormat f = pdfdoc::tableFormat(title.isEmpty() ? 0 : 2);
    QList<QTextLength> w;
    for (int p : widths)
        w << QTextLength(QTextLength::PercentageLength, p);
    f.setColumnWidthConstraints(w);
    const int head = title.isEmpty() ? 0 : 2;
    QTextTable *t = c.insertTable(head + int(rows.size()), columns, f);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    if (head) {
        t->mergeCells(0, 0, 1, columns);
        QTextCharFormat titleFormat = bold;
        titleFormat.setForeground(QColor(0x1f4e79));
        titleFormat.setFontPointSize(pdfdoc::bodyFont().pointSizeF() * 1.2);
        t->cellAt(0, 0).firstCursorPosition().insertText(title, titleFormat);
        for (int col = 0; col < columns; ++col)
            t->cellAt(1, col).firstCursorPosition().insertText(captions[col], bold);
        pdfdoc::shadeRow(t, 1);
    }
    QTextCharFormat flagged = bold;
    flagged.setForeground(QColor(0xa8, 0x10, 0x10));
    for (int i = 0; i < int(rows.size()); ++i) {
        const Row &r = rows[size_t(i)];
        const QString cells[4] = {r.name, r.value, r.unit, r.meaning};
        for (int col = 0; col < columns && col < 4; ++col) {
            const bool mark = r.invalid && (col == 1 || (withMeaning && col == 3));
            QTextCharFormat plain;
            if (!head && col == 0)
                plain = bold; // a fact's name
            t->cellAt(head + i, col).firstCursorPosition().insertText(cells[col], mark ? flagged : plain);
        }
        if (!head)
            pdfdoc::shadeRow(t, i, 0); // a fact's name
    }
    c.movePosition(QTextCursor::End);
}

} // namespace

Report build(const configfile::Image &image, const Origin &origin)
{
    Report r;
    r.title = L(kLabelTitle);
    if (origin.file.isEmpty()) {
        r.facts.push_back({{}, L(kLabelModel), origin.model});
        r.facts.push_back({{}, L(kLabelVersion), origin.version});
        r.facts.push_back({{}, L(kLabelLink), origin.link});
        r.facts.push_back({{}, L(kLabelAddress), QString::number(origin.address)});
        r.facts.push_back({{}, L(kLabelSource), L(kLabelFromDevice)});
    } else {
        r.facts.push_back({{}, L(kLabelSource), L(kLabelConfigFile) + QStringLiteral(": ") + origin.file});
    }
    r.facts.push_back({{}, L(kLabelDate), dateText(origin.when)});

    // Every setting, grouped as the screens group them (file order within a group).
    std::vector<const Setting *> all;
    for (const Setting &s : settingsview::settings())
        all.push_back(&s);
    std::stable_sort(all.begin(), all.end(),
                     [](const Setting *a, const Setting *b) { return int(a->group) < int(b->group); });
    for (const Setting *s : all) {
        if (r.settings.empty() || r.settings.back().title != settingsview::groupName(s->group))
            r.settings.push_back({settingsview::groupName(s->group), {}});
        const Value v = settingsview::valueOf(*s, image);
        Row row;
        row.key = s->key;
        row.name = settingsview::name(*s);
        row.value = v.text(QLocale());
        row.unit = QString::fromUtf8(s->unit);
        row.meaning = v.valid ? v.meaning : v.meaning.isEmpty() ? L(kLabelNotTaken) : v.meaning;
        row.invalid = !v.valid;
        r.settings.back().rows.push_back(std::move(row));
    }

    for (Section &section : r.settings)
        slotsInOrder(section.rows);
    if (origin.deviceLink && !r.settings.empty()
        && r.settings.front().title == settingsview::groupName(settingsview::Group::Equipment)) {
        std::vector<Row> &rows = r.settings.front().rows;
        const std::vector<Row> link = deviceLinkRows(*origin.deviceLink);
        rows.insert(rows.begin(), link.begin(), link.end());
    }

    if (origin.snapshot) {
        const Snapshot &s = *origin.snapshot;
        r.snapshotNote = L(kLabelSnapshotNote).arg(dateText(origin.when));
        Section net{L(kLabelMeasurements), {}};
        for (int i = 0; i < measurements::kNetworkValues; ++i) {
            Row row;
            row.name = networkName(i);
            measured(s.network[i], measurements::kNetworkUnits[i], &row.value, &row.unit);
            net.rows.push_back(std::move(row));
        }
        Section energy{L(kLabelEnergy), {}};
        for (int i = 0; i < measurements::kEnergyCounters; ++i) {
            Row row;
            row.name = energyName(i);
            measured(s.energy[i], measurements::kEnergyUnits[i], &row.value, &row.unit);
            energy.rows.push_back(std::move(row));
        }
        Section pulses{L(kLabelPulseCounters), {}};
        for (int i = 0; i < 2; ++i)
            pulses.rows.push_back({{}, L(kLabelPulseCount).arg(i + 1), QString::number(s.pulses[i])});
        r.snapshot = {std::move(net), std::move(energy), std::move(pulses)};
    }
    return r;
}

void layOut(const Report &r, QTextDocument *doc)
{
    doc->setDefaultFont(pdfdoc::bodyFont());
    QTextCursor c(doc);
    QTextBlockFormat heading;
    heading.setHeadingLevel(1);
    QTextCharFormat headingText;
    headingText.setFontWeight(QFont::Bold);
    headingText.setFontPointSize(pdfdoc::bodyFont().pointSizeF() * 1.8);
    c.setBlockFormat(heading);
    c.insertText(r.title, headingText);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    addTable(c, {}, {QString(), QString()}, {30, 70}, r.facts, false);
    const QStringList settingCaptions = {L(kLabelSetting), L(kLabelValue), L(kLabelUnit),
                                         L(kLabelMeaning)};
    for (const Section &s : r.settings)
        addTable(c, s.title, settingCaptions, {35, kSettingValueColumn, 11, 33}, s.rows, true);
    if (!r.snapshot.empty()) {
        QTextCharFormat note;
        note.setFontItalic(true);
        c.insertText(r.snapshotNote, note);
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    const QStringList measuredCaptions = {L(kLabelName), L(kLabelValue), L(kLabelUnit)};
    for (const Section &s : r.snapshot)
        addTable(c, s.title, measuredCaptions, {50, kMeasuredValueColumn, 20}, s.rows, false);
    pdfdoc::styleHeadings(*doc, false);
}

bool writePdf(const Report &r, const QString &path, QString *why)
{
    QTextDocument doc;
    layOut(r, &doc);
    QString title = r.title;
    for (const Row &f : r.facts)
        if (f.name == L(kLabelModel) && !f.value.isEmpty())
            title += QStringLiteral(" — ") + f.value;
    return pdfdoc::write(doc, title, path, why);
}

void modelVersion(const unsigned char block[16], QString *model, QString *version)
{
    const modelversion::Texts t = modelversion::shown(block);
    *model = t.model;
    *version = t.version;
}

QString linkText()
{
    if (Puerto < 99) {
        QString port = L(kLabelSerialPort).arg(Puerto);
        const QString path = link_port_path(Puerto);
        if (!path.isEmpty())
            port += QStringLiteral(" (%1)").arg(path);
        return QStringLiteral("%1, %2 baud, %3").arg(port).arg(Velocidad).arg(
            QString::fromLatin1(finder::formatName(Modo)));
    }
    const bool mbap = tcpPortSpeaksModbusTcp(TCP_Puerto) || Puerto == 100;
    return QStringLiteral("%1, %2:%3")
        .arg(QString::fromLatin1(finder::framingName(mbap ? finder::Framing::ModbusTcp
                                                          : finder::Framing::RtuTcp)),
             QString::fromLatin1(IP))
        .arg(TCP_Puerto);
}

int readDevice(configfile::Image *image, Origin *origin)
{
    // The configuration as a backup reads it, then the model and version.
    if (configfile::readDevice(image) != 1)
        return -1;
    unsigned char mv[16] = {};
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, mv, Telefono, TCP_Puerto, IP) != 1)
        return -1;
    // The device's own link settings: 804 the address, 805 the baud rate code (high byte)
    // and the serial character format code (low byte).
    unsigned char link[4] = {};
    if (TVK_new_Brix_Leer_Rango(Puerto, Identidad, 804, 2, link, Telefono, TCP_Puerto, IP) != 1)
        return -1;
    // One read of the measurements and counters; the pulse counts are taken whole from their
    // s32 registers (the digital block's reader turns them into floats and pauses for 815).
    Snapshot s;
    if (TVK_new_Brix_Leer_Prametros_Red(Puerto, Identidad, s.network, Telefono, TCP_Puerto, IP) != 1
        || TVK_new_Brix_Leer_Energia(Puerto, Identidad, s.energy, Telefono, TCP_Puerto, IP) != 1)
        return -1;
    const regmap::ReadBlock &d = regmap::rd::DigitalState;
    std::vector<unsigned char> raw(size_t(2 * d.count));
    if (TVK_new_Brix_Leer_Rango(Puerto, Identidad, d.start, d.count, raw.data(), Telefono,
                                TCP_Puerto, IP) != 1)
        return -1;
    s.pulses[0] = static_cast<long long>(regmap::decode(d.fields[4], d.start, raw.data()));
    s.pulses[1] = static_cast<long long>(regmap::decode(d.fields[5], d.start, raw.data()));

    origin->file.clear();
    modelVersion(mv, &origin->model, &origin->version);
    origin->deviceLink = Origin::DeviceLink{link[0] << 8 | link[1], link[3], link[2]};
    origin->link = linkText();
    origin->address = Identidad;
    origin->when = QDateTime::currentDateTime();
    origin->snapshot = s;
    return 1;
}

} // namespace devicereport
