/*
 * Builds three kinds of top-level windows around configuration files and backs the menu callbacks
 * that open them. One window lists a file's settings and can export a report. Another compares a
 * file with the device and writes the ticked differences, and a third shows what a read-back after
 * a write found. The compare window's state lives in a heap Compare that its destroyed signal
 * frees, and its buttons work on that state. A write first unlocks the device with both passwords,
 * writes whole ranges, reads them back, verifies them and then refills the comparison.
 */
#include "screens/passwords/config_windows.h"

#include "device/accessors.h"
#include "device/model_version.h"
#include "device/report.h"
#include "device/settings_view.h"
#include "journal/recorder.h"
#include "link/engine.h"
#include "link/link.h"
#include "screens/kit/text.h"
#include "screens/passwords/claves.h"
#include "ui/runtime.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

using settingsview::Setting;
using settingsview::Value;

// The three windows, one of each kind at a time: each is found by its name among the
// program's windows, which hold them; nothing else remembers them.
constexpr const char *kFileWindow = "CONFIG_FILE_WINDOW";
constexpr const char *kCompareWindow = "CONFIG_COMPARE_WINDOW";
constexpr const char *kCheckWindow = "CONFIG_CHECK_WINDOW";

QWidget *openWindow(const char *name)
{
    // A linear scan by object name that returns the first match, or null when no window of that
    // kind is open.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// A file that could not be used: the load's messages, under the window's title.
bool readConfigFile(const QString &path, const QString &title, configfile::Image *image)
{
    // Ok is the only success; NotConfig gets label 531 and every other result gets label 533, each
    // with the path on the next line.
    switch (configfile::readFile(path, image)) {
    case configfile::Result::Ok:
        return true;
    case configfile::Result::NotConfig:
        MessagePopup(title, kit::text(531) + "\n" + path);
        return false;
    default:
        MessagePopup(title, kit::text(533) + "\n" + path);
        return false;
    }
}

// "4 (Multi-function)" in the operator's language; a value the device would not take says so.
QString shown(const Value &v)
{
    QString s = v.text(QLocale());
    if (!v.meaning.isEmpty())
        s += " (" + v.meaning + ")";
    return s;
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Enabled and selectable but not editable, which matches the table's NoEditTriggers.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

void markInvalid(QTableWidgetItem *item, const Value &v)
{
    // Valid values keep the default look; an invalid one is coloured, set in bold and given label
    // 726 as its tooltip.
    if (v.valid)
        return;
    item->setForeground(QBrush(QColor(0xa8, 0x10, 0x10)));
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
    item->setToolTip(kit::text(726));
}

QTableWidget *table(QWidget *parent, const char *name, const QStringList &headers)
{
    // Starts with no rows; callers append every row with insertRow.
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAlternatingRowColors(true);
    return t;
}

// A row naming a group, across the whole table.
void groupRow(QTableWidget *t, settingsview::Group g)
{
    const int row = t->rowCount();
    t->insertRow(row);
    QTableWidgetItem *item = cell(settingsview::groupName(g));
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
    item->setBackground(QBrush(QColor(0xe4, 0xea, 0xf2)));
    t->setItem(row, 0, item);
    // Only column 0 holds an item, and the span stretches it over all columns so the group name
    // reads across the table.
    t->setSpan(row, 0, 1, t->columnCount());
}

QWidget *window(const char *name, const QString &title)
{
    // Deleting null does nothing; deleting an open compare window also fires its destroyed signal,
    // which frees that window's Compare.
    delete openWindow(name); // one of each kind at a time
    auto *w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(name);
    // Closing deletes the window, so its tables and its Compare go with it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    w->resize(900, 600);
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Settings in file order, grouped as the screens group them: the group order of the view.
std::vector<const Setting *> byGroup(const std::vector<const Setting *> &in)
{
    // stable_sort keeps file order inside each group: groups 2,1,2,1 come out as the two 1s, then
    // the two 2s, each pair in its original order.
    std::vector<const Setting *> out = in;
    std::stable_sort(out.begin(), out.end(), [](const Setting *a, const Setting *b) {
        return int(a->group) < int(b->group);
    });
    return out;
}

std::vector<const Setting *> allSettings()
{
    std::vector<const Setting *> out;
    for (const Setting &s : settingsview::settings())
        out.push_back(&s);
    return out;
}

// The report ------------------------------------------------------------------------------------

QString chooseReportPath()
{
    QString path;
    // A zero return means nothing was chosen, and the caller takes the empty path as a cancel.
    if (FileSelectPopupEx("", "*.pdf", "*.*", kit::text(759), true, &path) == 0)
        return {};
    ProcessSystemEvents(); // the chooser is gone before a transfer blocks the window
    return path;
}

// Writes the report through the checked save; the outcome in a message either way.
void writeReport(const configfile::Image &image, const devicereport::Origin &origin,
                 const QString &path)
{
    QString why;
    const QString where = QDir::toNativeSeparators(path);
    // why is passed along for the failure message, and both outcomes show the path with native
    // separators.
    if (devicereport::writePdf(devicereport::build(image, origin), path, &why))
        MessagePopup(kit::text(759), kit::text(771) + "\n" + where);
    else
        MessagePopup(kit::text(759), kit::text(760) + "\n" + where + "\n" + why);
}

// The file view -------------------------------------------------------------------------------

void showFile(const QString &path, const configfile::Image &image)
{
    QWidget *w = window(kFileWindow,
                        kit::text(733) + QStringLiteral(" — ") + QFileInfo(path).fileName());
    auto *layout = new QVBoxLayout(w);
    auto *where = new QLabel(QDir::toNativeSeparators(path), w);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    layout->addWidget(new QLabel(kit::text(741), w));
    QTableWidget *t = table(w, "CONFIG_FILE_TABLE",
                            {kit::text(734), kit::text(127), kit::text(126), kit::text(735)});
    // Starts at -1 as "no group yet"; since the list is sorted by group, each group gets exactly
    // one heading row before its first setting.
    int group = -1;
    for (const Setting *s : byGroup(allSettings())) {
        if (int(s->group) != group) {
            group = int(s->group);
            groupRow(t, s->group);
        }
        const Value v = settingsview::valueOf(*s, image);
        const int row = t->rowCount();
        t->insertRow(row);
        QTableWidgetItem *nameItem = cell(settingsview::name(*s));
        nameItem->setToolTip(QString::fromStdString(s->key));
        // The setting's key rides on the name cell, both as its tooltip and as UserRole data.
        nameItem->setData(Qt::UserRole, QString::fromStdString(s->key));
        t->setItem(row, 0, nameItem);
        QTableWidgetItem *value = cell(v.text(QLocale()));
        markInvalid(value, v);
        t->setItem(row, 1, value);
        t->setItem(row, 2, cell(QString::fromUtf8(s->unit)));
        // Valid values show their meaning; an invalid one shows its meaning when it has one, else
        // label 726.
        t->setItem(row, 3, cell(v.valid ? v.meaning : v.meaning.isEmpty() ? kit::text(726)
                                                                          : v.meaning));
    }
    t->resizeColumnsToContents();
    layout->addWidget(t, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *report = button(w, "CONFIG_FILE_REPORT", kit::text(732));
    // path and image are captured by value, so the report always uses the image read when this
    // window opened; origin records the file and the moment of export.
    QObject::connect(report, &QPushButton::clicked, w, [path, image] {
        const QString out = chooseReportPath();
        if (out.isEmpty())
            return;
        devicereport::Origin origin;
        origin.file = QDir::toNativeSeparators(path);
        origin.when = QDateTime::currentDateTime();
        writeReport(image, origin, out);
    });
    buttons->addWidget(report);
    buttons->addStretch(1);
    QPushButton *close = button(w, "CONFIG_FILE_CLOSE", kit::text(498, "Close"));
    QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    w->show();
    w->raise();
    w->activateWindow();
}

// The check window ----------------------------------------------------------------------------

void showCheck(const configfile::Image &sent, const configfile::Image *back,
               const std::vector<const Setting *> &differ)
{
    QWidget *w = window(kCheckWindow, kit::text(742));
    auto *layout = new QVBoxLayout(w);
    // A null back means the read-back failed: label 747 and no table. Otherwise label 744 heads a
    // table of the settings that differ.
    auto *head = new QLabel(kit::text(back ? 744 : 747), w);
    head->setObjectName("CONFIG_CHECK_TEXT");
    head->setWordWrap(true);
    layout->addWidget(head);
    if (back) {
        QTableWidget *t = table(w, "CONFIG_CHECK_TABLE",
                                {kit::text(734), kit::text(745), kit::text(746), kit::text(126)});
        for (const Setting *s : differ) {
            const int row = t->rowCount();
            t->insertRow(row);
            QTableWidgetItem *nameItem =
                cell(settingsview::groupName(s->group) + ": " + settingsview::name(*s));
            nameItem->setData(Qt::UserRole, QString::fromStdString(s->key));
            t->setItem(row, 0, nameItem);
            t->setItem(row, 1, cell(shown(settingsview::valueOf(*s, sent))));
            const Value held = settingsview::valueOf(*s, *back);
            QTableWidgetItem *heldItem = cell(shown(held));
            // The held value is always coloured here, whether or not it is valid, because every
            // row is a difference.
            heldItem->setForeground(QBrush(QColor(0xa8, 0x10, 0x10)));
            t->setItem(row, 2, heldItem);
            t->setItem(row, 3, cell(QString::fromUtf8(s->unit)));
        }
        t->resizeColumnsToContents();
        layout->addWidget(t, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *close = button(w, "CONFIG_CHECK_CLOSE", kit::text(498, "Close"));
    QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Without a table only the heading and Close remain, so the window is made smaller.
    if (!back)
        w->resize(600, 160);
    w->show();
    w->raise();
    w->activateWindow();
}

// The compare window ---------------------------------------------------------------------------

// What the compare window holds: the file, the device as last read, and its controls.
struct Compare {
    QString path;
    // file stays as read; device is replaced by the read-back after each write that could be read
    // back.
    configfile::Image file{}, device{};
    QString model; // "Device: model …, version …"
    // The device's registers as this window read them: what a write from here replaces, for
    // the change history (no read of its own before the write).
    journal::ReadImage seen;
    // Both widgets are children of the window; Compare only points at them.
    QLabel *counts = nullptr;
    QTableWidget *table = nullptr;
    std::vector<const Setting *> rows; // the setting of each row (null: a group row)
};

// The first byte of configuration range r in a file image.
int configRangeByte(int r)
{
    // Two bytes per register: with ranges of 10 and 5 registers, range 2 starts at byte 30.
    int at = 0;
    for (int i = 0; i < r; ++i)
        at += 2 * regmap::kConfigRanges[i].count;
    return at;
}

void fillCompare(Compare &c)
{
    const std::vector<const Setting *> differ = settingsview::diff(c.file, c.device);
    // With 120 settings and 7 differing, label 737 gets 7 and 113.
    const int same = int(settingsview::settings().size() - differ.size());
    c.counts->setText(differ.empty() ? kit::text(740)
                                     : kit::text(737).arg(differ.size()).arg(same));
    QTableWidget *t = c.table;
    t->setRowCount(0);
    // Table and rows are cleared together so that table row i always matches rows[i]; each group
    // heading pushes a null entry to keep that alignment.
    c.rows.clear();
    int group = -1;
    for (const Setting *s : byGroup(differ)) {
        if (int(s->group) != group) {
            group = int(s->group);
            groupRow(t, s->group);
            c.rows.push_back(nullptr);
        }
        const int row = t->rowCount();
        t->insertRow(row);
        QTableWidgetItem *tick = cell(QString());
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Every difference starts ticked, so a write sends all of them unless the operator unticks
        // some.
        tick->setCheckState(Qt::Checked);
        t->setItem(row, 0, tick);
        QTableWidgetItem *nameItem = cell(settingsview::name(*s));
        nameItem->setToolTip(QString::fromStdString(s->key));
        nameItem->setData(Qt::UserRole, QString::fromStdString(s->key));
        t->setItem(row, 1, nameItem);
        const Value f = settingsview::valueOf(*s, c.file), d = settingsview::valueOf(*s, c.device);
        QTableWidgetItem *fileItem = cell(shown(f));
        markInvalid(fileItem, f);
        t->setItem(row, 2, fileItem);
        QTableWidgetItem *deviceItem = cell(shown(d));
        markInvalid(deviceItem, d);
        t->setItem(row, 3, deviceItem);
        t->setItem(row, 4, cell(QString::fromUtf8(s->unit)));
        c.rows.push_back(s);
    }
    t->resizeColumnsToContents();
}

std::vector<const Setting *> ticked(const Compare &c)
{
    std::vector<const Setting *> out;
    // Bounded by both sizes, and group rows (null entries) are skipped because they have no tick
    // cell.
    for (int row = 0; row < c.table->rowCount() && row < int(c.rows.size()); ++row)
        if (c.rows[size_t(row)] && c.table->item(row, 0)->checkState() == Qt::Checked)
            out.push_back(c.rows[size_t(row)]);
    return out;
}

void tickAll(Compare &c, bool on)
{
    for (int row = 0; row < c.table->rowCount() && row < int(c.rows.size()); ++row)
        if (c.rows[size_t(row)])
            c.table->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Why the device did not take a write, in the chosen language: its refusal with the
// exception code and what the code means, or what the link saw instead of an answer.
QString writeFailureReason()
{
    // Only -3 with a non-negative exception code counts as a refusal by the device; every other
    // result is described by what the link saw.
    if (link_last_result == -3 && link_last_exception_code >= 0) {
        const int code = link_last_exception_code;
        int meaning = 0;
        switch (code) {
        case 1: meaning = 705; break; // illegal function
        case 2: meaning = 706; break; // illegal data address
        case 3: meaning = 707; break; // illegal data value
        case 4: meaning = 708; break; // device failure
        case 6: meaning = 709; break; // device busy
        default: break;
        }
        // For code 2 this gives label 21 followed by, in parentheses, label 586, " 2: " and label
        // 706; a code outside the switch is shown without a meaning.
        QString what = kit::text(586) + QLatin1Char(' ') + QString::number(code);
        if (meaning)
            what += QStringLiteral(": ") + kit::text(meaning);
        return kit::text(21) + QStringLiteral(" (") + what + QLatin1Char(')');
    }
    switch (link_last_result) {
    case -1:
    case -4: return kit::text(24); // no reply
    case -2: return kit::text(25); // damaged reply
    default: return kit::text(26);
    }
}

// The warning for a selective write the device stopped: the ticked settings of the range it
// did not take (the first few by name), the range's registers and the device's reason.
void warnWriteStopped(const std::vector<const Setting *> &chosen, int failedRange)
{
    // At most four names are listed and the rest are counted: six ticked settings in the failed
    // range give four names then ", … (+2)".
    constexpr int kNamed = 4;
    QStringList names;
    int more = 0;
    for (const Setting *s : chosen) {
        if (settingsview::rangeOf(*s) != failedRange)
            continue;
        if (names.size() < kNamed)
            names << settingsview::name(*s);
        else
            ++more;
    }
    QString settings = names.join(QStringLiteral(", "));
    if (more > 0)
        settings += QStringLiteral(", … (+%1)").arg(more);
    // The range's registers are shown first to last: start 100 with count 20 reads 100 to 119.
    const regmap::Range &range = regmap::kConfigRanges[failedRange];
    // One pass over the label: a name or reason holding "%2" stays as it is.
    WarningPopup(kit::text(753),
                 kit::text(704).arg(settings, QString::number(range.start),
                                    QString::number(range.start + range.count - 1),
                                    writeFailureReason()));
}

// The ticked settings into the device: the load's two password prompts first, then each range
// holding a ticked setting, whole, from the device's bytes with the ticked settings from the
// file; then the check of what the device holds.
void writeTicked(Compare &c)
{
    const QString title = kit::text(753);
    const std::vector<const Setting *> chosen = ticked(c);
    if (chosen.empty()) {
        MessagePopup(title, kit::text(750));
        return;
    }
    // A cancel or a refused password ends the write before anything is sent; unlockForLoad has
    // already told the operator.
    if (!passwordrules::unlockForLoad())
        return;
    const settingsview::PartialWrite w = settingsview::partialWrite(c.device, c.file, chosen);
    int written;
    int failedRange = -1;
    {
        const journal::Source source(QStringLiteral("file-compare"));
        // The seen image is held only for the call to writeRanges and released right after, inside
        // the Source's scope.
        journal::holdImage(&c.seen);
        written = settingsview::writeRanges(w.image, w.ranges, &failedRange);
        journal::releaseImage(&c.seen);
    }
    if (written != 1) {
        // The detailed warning needs an index inside kConfigRanges; any other failure gets the
        // general label 286.
        if (failedRange >= 0 && failedRange < int(std::size(regmap::kConfigRanges)))
            warnWriteStopped(chosen, failedRange);
        else
            WarningPopup(title, kit::text(286));
        return;
    }
    MessagePopup(title, kit::text(749));
    // back starts as a copy of what was sent, so any byte readRanges does not fill equals the sent
    // one.
    configfile::Image back = w.image;
    if (settingsview::readRanges(&back, w.ranges) != 1) {
        // When the read-back fails the check window says so, and device and seen keep their old
        // images.
        showCheck(w.image, nullptr, {});
        return;
    }
    // What the device holds now is what the next write from here replaces.
    for (int r : w.ranges)
        c.seen.putRead(regmap::kConfigRanges[r].start, regmap::kConfigRanges[r].count,
                       back.data() + configRangeByte(r));
    const auto differ = settingsview::verify(w.image, back, w.ranges);
    if (!differ.empty())
        showCheck(w.image, &back, differ);
    // After the device image is replaced, the refill drops every setting that now matches the
    // file.
    c.device = back; // what the device holds now
    fillCompare(c);
}

void showCompare(const QString &path, const configfile::Image &file,
                 const configfile::Image &device, const journal::ReadImage &seen,
                 const QString &model)
{
    QWidget *w = window(kCompareWindow,
                        kit::text(753) + QStringLiteral(" — ") + QFileInfo(path).fileName());
    // Compare has no Qt parent; the destroyed handler below is the only thing that frees it, after
    // releasing its seen image.
    auto *c = new Compare;
    c->path = path;
    c->file = file;
    c->device = device;
    c->model = model;
    c->seen = seen;
    QObject::connect(w, &QObject::destroyed, [c] { journal::releaseImage(&c->seen); delete c; });
    auto *layout = new QVBoxLayout(w);
    auto *where = new QLabel(QDir::toNativeSeparators(path), w);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    auto *modelLabel = new QLabel(model, w);
    modelLabel->setObjectName("CONFIG_COMPARE_DEVICE");
    layout->addWidget(modelLabel);
    c->counts = new QLabel(w);
    c->counts->setObjectName("CONFIG_COMPARE_COUNTS");
    QFont f = c->counts->font();
    f.setBold(true);
    c->counts->setFont(f);
    layout->addWidget(c->counts);
    c->table = table(w, "CONFIG_COMPARE_TABLE",
                     {QString(), kit::text(734), kit::text(289), kit::text(736), kit::text(126)});
    layout->addWidget(c->table, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *all = button(w, "CONFIG_COMPARE_ALL", kit::text(751));
    QPushButton *none = button(w, "CONFIG_COMPARE_NONE", kit::text(752));
    QPushButton *write = button(w, "CONFIG_COMPARE_WRITE", kit::text(739));
    QPushButton *close = button(w, "CONFIG_COMPARE_CLOSE", kit::text(498, "Close"));
    // The lambdas capture c by pointer; their connections use w as context, so they go away with
    // the window that frees c.
    QObject::connect(all, &QPushButton::clicked, w, [c] { tickAll(*c, true); });
    QObject::connect(none, &QPushButton::clicked, w, [c] { tickAll(*c, false); });
    QObject::connect(write, &QPushButton::clicked, w, [c] { writeTicked(*c); });
    QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(write);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The table is filled once before the window is shown, and again after every write.
    fillCompare(*c);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

void configview_open_file(int, const char *, void *, int)
{
    const QString path = configview_choose_file(false);
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return;
    configfile::Image image{};
    if (readConfigFile(path, kit::text(733), &image))
        showFile(path, image);
}

void configview_compare(int, const char *, void *, int)
{
    const QString path = configview_choose_file(false);
    if (path.isEmpty())
        return;
    const QString title = kit::text(753);
    configfile::Image file{}, device{};
    if (!readConfigFile(path, title, &file))
        return;
    // The eight ranges as a save reads them, then the model and version.
    journal::ReadImage seen;
    // The capture brackets only the device read, so seen holds what that read returned.
    journal::beginCapture(&seen);
    const int read = configfile::readDevice(&device);
    journal::endCapture(&seen);
    // Without a device image there is nothing to compare, so no window opens.
    if (read != 1) {
        MessagePopup(title, kit::text(748));
        return;
    }
    // If the model read fails, model stays empty and the window opens with a blank device line.
    unsigned char mv[16] = {};
    QString model;
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, mv, Telefono, TCP_Puerto, IP) == 1) {
        const modelversion::Texts t = modelversion::shown(mv);
        model = kit::text(738).arg(t.model, t.version);
    }
    showCompare(path, file, device, seen, model);
}

void configview_export_report(int, const char *, void *, int)
{
    const QString title = kit::text(759);
    // Checked before the chooser, so no path is asked for when the link is closed.
    if (!link_is_open()) {
        MessagePopup(title, kit::text(772));
        return;
    }
    const QString path = chooseReportPath();
    if (path.isEmpty())
        return;
    // The configuration as a backup reads it, the model and version, and one read of the
    // measurements and counters; nothing is written when any of it cannot be read.
    configfile::Image image{};
    devicereport::Origin origin;
    // A failed read ends here and no file is written.
    if (devicereport::readDevice(&image, &origin) != 1) {
        MessagePopup(title, kit::text(773));
        return;
    }
    writeReport(image, origin, path);
}

QString configview_choose_file(bool save)
{
    QString path;
    // save is passed straight to the chooser; an empty return means cancel.
    if (FileSelectPopupEx("", "*.bin", "*.*", "Select file name", save, &path) == 0)
        return {};
    ProcessSystemEvents(); // the chooser is gone before a transfer blocks the window
    return path;
}

bool configview_check_written(const configfile::Image &sent, const std::vector<int> &ranges)
{
    // Returns true only when the read-back worked and matched; a failed read-back and a difference
    // both show the check window and return false.
    configfile::Image back = sent;
    if (settingsview::readRanges(&back, ranges) != 1) {
        showCheck(sent, nullptr, {});
        return false;
    }
    const auto differ = settingsview::verify(sent, back, ranges);
    if (differ.empty())
        return true;
    showCheck(sent, &back, differ);
    return false;
}

void configview_label_menu(int menuBar)
{
    // Relabels the three menu items in the chosen language.
    SetMenuBarAttribute(menuBar, "MENU_OPEN_CONFIG", ATTR_ITEM_NAME, kit::text(730));
    SetMenuBarAttribute(menuBar, "MENU_COMPARE_CONFIG", ATTR_ITEM_NAME, kit::text(731));
    SetMenuBarAttribute(menuBar, "MENU_EXPORT_REPORT", ATTR_ITEM_NAME, kit::text(732));
}

void configview_register()
{
    // Links each callback name to its function.
    ui::registerMenuCallback("configview_open_file", configview_open_file);
    ui::registerMenuCallback("configview_compare", configview_compare);
    ui::registerMenuCallback("configview_export_report", configview_export_report);
}

// Each returns null while no window of that kind is open.
QWidget *configview_file_window() { return openWindow(kFileWindow); }
QWidget *configview_compare_window() { return openWindow(kCompareWindow); }
QWidget *configview_check_window() { return openWindow(kCheckWindow); }

void configview_reset_for_tests()
{
    // Any open window is deleted, which for the compare window also frees its Compare.
    for (const char *name : {kFileWindow, kCompareWindow, kCheckWindow})
        delete openWindow(name);
}
