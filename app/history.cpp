/*
 * Builds the change history window: a table backed by HistoryModel, a device filter, a label for
 * read problems, and Undo, Export and Close buttons. refresh reads the journal's lines, empties
 * the model and loads records newest first: 200 lines at once, then 500 per event-loop turn
 * through loadRest. g_loading holds that shared state, and its generation counter stops pending
 * slices when refresh or Close starts over. Row texts are built only when a view asks for them and
 * are cached; row heights are fitted only for visible rows. Export completes the load first; undo
 * checks the record, the link and the device before writing.
 */
#include "app/history.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "journal/decode.h"
#include "journal/undo.h"
#include "link/link.h"
#include "screens/kit/navigation.h"
#include "screens/kit/text.h"
#include "screens/passwords/claves.h"
#include "screens/passwords/passwords.h"
#include "platform/file_io.h"
#include "ui/runtime.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QCache>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// Handle of the open history panel, or 0 when none is open. With 0, table() and filter() return
// null, so a closed window ignores callbacks.
int historyPanel = 0;

namespace {

// Label n in the chosen language through kit::text, with the English fallback when the label is
// missing.
QString t(int n, const char *fallback) { return kit::text(n, fallback); }

QString outcomeText(const journal::Record &r)
{
    switch (r.outcome) {
    case journal::Outcome::Taken: return t(813, "taken");
    case journal::Outcome::Refused: {
        QString s = t(814, "refused (exception %1)");
        // The exception code is filled in only when the label has a %1; a translation without it
        // is shown as it stands.
        return s.contains(QLatin1String("%1")) ? s.arg(r.exceptionCode) : s;
    }
    case journal::Outcome::NoReply: return t(815, "no reply");
    }
    // Reached only for an outcome outside the three cases, which gets an empty cell.
    return {};
}

QString changesText(const journal::Record &r)
{
    // A password write keeps no values, so the cell says so instead of listing changes.
    if (r.password)
        return t(816, "password written (value not recorded)");
    QStringList lines;
    for (const journal::Change &c : journal::changes(r, QLocale()))
        lines << QStringLiteral("%1: %2 → %3").arg(c.name, c.before.isEmpty() ? QStringLiteral("?") : c.before, c.after);
    return lines.join(QLatin1Char('\n'));
}

// The device of a record as the window shows it: "TCP 10.0.0.5:502 #1", "Port 3 #1".
QString deviceShown(const journal::Record &r)
{
    if (r.ip.isEmpty() && r.tcpPort == 0)
        return QStringLiteral("%1 %2 #%3").arg(t(17, "Port")).arg(r.port).arg(r.address);
    // Otherwise the record's own deviceText is used, which is also the key the filter matches on.
    return r.deviceText();
}

// One row's texts: number, time, device, block, changes (one per line), outcome.
QStringList rowTexts(const journal::Record &r)
{
    QString number = QString::number(r.id);
    // A nonzero undoOf marks an undo record: id 12 undoing record 7 shows "12 (undo of 7)".
    if (r.undoOf) {
        QString u = t(817, "undo of %1");
        number += QStringLiteral(" (%1)").arg(u.contains(QLatin1String("%1")) ? u.arg(r.undoOf) : u);
    }
    QString dev = deviceShown(r);
    // Model and version go on a second line; trimmed drops the stray space when one of them is
    // empty.
    if (!r.model.isEmpty() || !r.version.isEmpty())
        dev += QStringLiteral("\n%1 %2").arg(r.model, r.version).trimmed();
    // The time is shown in local time. The block cell is its title over "start+count", for example
    // "100+8" for start 100 and count 8.
    return {number, r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), dev,
            QStringLiteral("%1\n%2+%3").arg(journal::blockTitle(r.start, r.count)).arg(r.start).arg(r.count),
            changesText(r), outcomeText(r)};
}

// These indices must match the order in rowTexts and in headerData's switch.
constexpr int kColumns = 6, kOutcomeColumn = 5, kChangesColumn = 4;

// The records the window shows, newest first. A row's texts are made when a view asks for
// them (the rows on the screen), and only the last few hundred are kept: opening a full
// history decodes what is shown, not every record.
class HistoryModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The text cache is keyed by row number, so it is cleared on every reset. The sized bits
    // become one per record, all unset.
    void setRecords(QList<journal::Record> newestFirst)
    {
        beginResetModel();
        m_records = std::move(newestFirst);
        m_texts.clear();
        m_sized = QBitArray(int(m_records.size()));
        endResetModel();
    }
    const QList<journal::Record> &records() const { return m_records; }
    // Older records, below those shown.
    void appendRecords(const QList<journal::Record> &older)
    {
        if (older.isEmpty())
            return;
        // Rows are added only below the existing ones, so cached texts and sized bits stay valid
        // for the old rows. resize adds the new bits unset.
        beginInsertRows({}, rowCount(), rowCount() + int(older.size()) - 1);
        m_records += older;
        m_sized.resize(int(m_records.size()));
        endInsertRows();
    }
    // Used after a language change: dropping the cache makes every row rebuild its texts in the
    // new language, and the signals make views repaint cells and headers.
    void relabel()
    {
        m_texts.clear();
        if (!m_records.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
        emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
    }
    // Rows whose height was fitted to their texts (only rows that were on the screen).
    QBitArray &sized() { return m_sized; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: a valid parent has no children.
        return parent.isValid() ? 0 : int(m_records.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_records.size())
            return {};
        // UserRole yields the record id, which the Undo button reads from column 0.
        if (role == Qt::UserRole)
            return m_records[index.row()].id;
        // Only the text roles build row texts, so other roles never fill the cache.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
            return {};
        // On a miss, all six texts of the row are built at once and cached under the row number.
        // Other columns of the same row then reuse them until the cache holds 400 rows and evicts
        // older ones.
        const QStringList *texts = m_texts.object(index.row());
        if (!texts) {
            texts = new QStringList(rowTexts(m_records[index.row()]));
            m_texts.insert(index.row(), const_cast<QStringList *>(texts));
        }
        // value gives an empty string for a column past the list.
        return texts->value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        switch (section) {
        case 0: return t(827, "No.");
        case 1: return t(806, "Time");
        case 2: return t(805, "Device");
        case 3: return t(807, "Block");
        case 4: return t(808, "Changes (old → new)");
        case 5: return t(809, "Outcome");
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Rows can be selected but never edited.
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    QList<journal::Record> m_records;
    // At most 400 rows of texts, each entry at QCache's default cost of 1.
    mutable QCache<int, QStringList> m_texts{400};
    // One bit per record, set once that row's height has been fitted.
    QBitArray m_sized;
};

// Both helpers find the controls by object name in the open panel; they return null when no panel
// is open.
QTableView *table() { return historyPanel ? qobject_cast<QTableView *>(CtrlWidget(historyPanel, "HISTORY_TABLE")) : nullptr; }
QComboBox *filter() { return historyPanel ? qobject_cast<QComboBox *>(CtrlWidget(historyPanel, "HISTORY_DEVICE")) : nullptr; }
// The static_cast relies on makePanel giving the view a HistoryModel.
HistoryModel *model(QTableView *view) { return view ? static_cast<HistoryModel *>(view->model()) : nullptr; }

// Fits the height of the rows on the screen to their texts, once per row: never every row
// (that would decode the whole history).
void sizeShownRows(QTableView *view)
{
    HistoryModel *m = model(view);
    if (!m || m->rowCount() == 0)
        return;
    // Resizing rows changes which rows are visible: taller rows push others out, shorter ones
    // bring more in. Passes repeat, at most four, until one resizes nothing.
    for (int pass = 0; pass < 4; ++pass) {
        const int first = view->rowAt(0);
        if (first < 0)
            return;
        // rowAt returns -1 when the rows end above the viewport's bottom; the last row is then the
        // end of the range.
        int last = view->rowAt(view->viewport()->height() - 1);
        if (last < 0)
            last = m->rowCount() - 1;
        bool grew = false;
        for (int row = first; row <= last; ++row)
            if (!m->sized().testBit(row)) {
                m->sized().setBit(row);
                view->resizeRowToContents(row);
                grew = true;
            }
        if (!grew)
            return;
    }
}

void sizeShownRowsLater(QTableView *view)
{
    // Deferred to the next event-loop turn so the view has laid out new rows or widths first.
    // Using the view as context drops the call if the view is gone.
    QTimer::singleShot(0, view, [view] { sizeShownRows(view); });
}

// The Outcome column as wide as its longest text in the chosen language; the changes take
// what is left.
void fitOutcomeColumn(QTableView *view)
{
    const QFontMetrics fm(view->font());
    // Starts from the header title's width, which the column must also fit.
    int widest = QFontMetrics(view->horizontalHeader()->font()).horizontalAdvance(t(809, "Outcome"));
    QString refused = t(814, "refused (exception %1)");
    if (refused.contains(QLatin1String("%1")))
        refused = refused.arg(255);
    for (const QString &s : {t(813, "taken"), refused, t(815, "no reply")})
        widest = std::max(widest, fm.horizontalAdvance(s));
    // The cell's margins and the header's sort indicator room.
    const int margin = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 16;
    // Only the Outcome column is set here; the changes column stretches to fill the rest.
    view->horizontalHeader()->resizeSection(kOutcomeColumn, widest + margin);
}

// Why a file of the history was not read, in the chosen language.
QString problemText(const journal::ReadProblem &p)
{
    // The path replaces %1 when the translation has one; otherwise it is appended after a space.
    const auto withPath = [&p](int n, const char *fallback) {
        QString s = t(n, fallback);
        return s.contains(QLatin1String("%1")) ? s.arg(p.path) : s + QLatin1Char(' ') + p.path;
    };
    switch (p.kind) {
    case journal::ReadProblem::NotRegular:
        return withPath(851, "The change history file %1 is not a regular file (a FIFO, a device, "
                             "a folder or a link to one): it is neither read nor written.");
    case journal::ReadProblem::TooLarge:
        return withPath(852, "The change history file %1 is too large to be one: it is not used.");
    case journal::ReadProblem::Failed:
        break;
    }
    // A failed read, and any kind not listed, ends up here with the reader's reason appended.
    return withPath(853, "The change history file %1 could not be read:") + QLatin1Char(' ') + p.reason;
}

// Taking the history's lines as records, newest first: the first screenful at once, the rest
// a slice at a time from the event loop, so the window shows before a full history is read.
struct Loading {
    QList<QByteArray> lines; // oldest first; taken from the end
    qsizetype next = -1;     // the next line to take (counting down); -1 when done
    QString device;          // the filter: "" all
    QHash<QString, QString> devices; // every device of the history: key, as shown
    // Bumped by refresh and Close; a scheduled slice whose captured generation differs does
    // nothing.
    int generation = 0;
} g_loading;

// First slice taken at once so the first screen fills; later slices per event-loop turn.
constexpr int kFirstSlice = 200, kSlice = 500;

// Rebuilds the filter from the devices collected while loading; it is called only when loading
// ends, once every device is known.
void fillDeviceFilter()
{
    QComboBox *devices = filter();
    if (!devices)
        return;
    QStringList keys = g_loading.devices.keys();
    // Sorted so the item order does not depend on the hash's order.
    keys.sort();
    // Without blocking, clearing and refilling would emit currentIndexChanged, which calls refresh
    // and restarts the load.
    const QSignalBlocker block(devices);
    devices->clear();
    devices->addItem(t(804, "All devices"));
    for (const QString &k : keys)
        devices->addItem(g_loading.devices.value(k), k);
    // Reselects the filtered device: its key's position plus 1 skips "All devices". A key no
    // longer present gives -1 + 1 = 0, which is all devices.
    devices->setCurrentIndex(g_loading.device.isEmpty() ? 0 : std::max(0, int(keys.indexOf(g_loading.device)) + 1));
}

// Takes up to n more lines; true when lines are left.
bool loadSlice(QTableView *view, int n)
{
    QList<journal::Record> older;
    // Walks from the end of the list, the newest line, downwards. n counts every line taken,
    // including those that fail to decode.
    for (; g_loading.next >= 0 && n > 0; --g_loading.next, --n) {
        journal::Record r;
        // Lines that do not decode are skipped but still use up the slice.
        if (!journal::fromLine(g_loading.lines[g_loading.next], &r))
            continue;
        const QString key = r.deviceText();
        // Devices are collected whatever the filter, so the filter always lists every device in
        // the history.
        if (!g_loading.devices.contains(key))
            g_loading.devices.insert(key, deviceShown(r));
        if (g_loading.device.isEmpty() || key == g_loading.device)
            older.append(std::move(r));
    }
    // The decoded records are older than those shown, so they go below; an empty list changes
    // nothing.
    model(view)->appendRecords(older);
    if (g_loading.next >= 0)
        return true;
    // Once all lines are taken, they are freed and the filter is rebuilt with the full device
    // list.
    g_loading.lines.clear();
    fillDeviceFilter();
    return false;
}

void loadRest(QTableView *view)
{
    // The generation is captured so a slice scheduled before a newer refresh or Close is dropped.
    const int generation = g_loading.generation;
    QTimer::singleShot(0, view, [view, generation] {
        // Reschedules itself each turn until loadSlice reports no lines left.
        if (generation == g_loading.generation && loadSlice(view, kSlice))
            loadRest(view);
    });
}

void finishLoading(QTableView *view)
{
    // Takes every remaining line now, in the same slices. A slice still scheduled afterwards finds
    // next at -1 and adds nothing.
    while (loadSlice(view, kSlice)) {
    }
}

void refresh()
{
    QTableView *view = table();
    QComboBox *devices = filter();
    if (!view || !devices)
        return;
    // The history's lines, oldest first, plus the problems met while reading its files.
    journal::Lines history = journal::readLines();
    if (auto *problem = qobject_cast<QLabel *>(CtrlWidget(historyPanel, "HISTORY_PROBLEM"))) {
        QStringList lines;
        for (const journal::ReadProblem &p : history.problems)
            lines << problemText(p);
        problem->setText(lines.join(QLatin1Char('\n')));
        // The problem label is hidden when every file was read.
        problem->setVisible(!lines.isEmpty());
    }
    // The filter's items carry the device's key (journal::Record::deviceText), their text
    // is the device as the window names it.
    ++g_loading.generation;
    // The filter is read before the load rebuilds it; index 0 is "All devices", given as an empty
    // key.
    g_loading.device = devices->currentIndex() > 0 ? devices->currentData().toString() : QString();
    g_loading.devices.clear();
    g_loading.lines = std::move(history.lines);
    // The newest line is the last one; an empty history gives -1, so the first slice ends the load
    // at once.
    g_loading.next = g_loading.lines.size() - 1;
    // The model is emptied first so the slices append into a cleared table.
    model(view)->setRecords({});
    if (loadSlice(view, kFirstSlice))
        loadRest(view);
    // Fits the first screen's rows after the view has laid them out.
    sizeShownRowsLater(view);
}

void label(int panel)
{
    SetPanelAttribute(panel, ATTR_TITLE, t(803, "Change history") + QStringLiteral(" - TVK"));
    SetCtrlAttribute(panel, "HISTORY_UNDO", ATTR_LABEL_TEXT, t(810, "Undo…"));
    SetCtrlAttribute(panel, "HISTORY_EXPORT", ATTR_LABEL_TEXT, t(811, "Export CSV…"));
    SetCtrlAttribute(panel, "HISTORY_CLOSE", ATTR_LABEL_TEXT, t(812, "Close"));
    if (auto *caption = qobject_cast<QLabel *>(CtrlWidget(panel, "HISTORY_DEVICE_LABEL")))
        caption->setText(t(805, "Device") + QLatin1Char(':'));
    if (auto *view = qobject_cast<QTableView *>(CtrlWidget(panel, "HISTORY_TABLE"))) {
        // relabel rebuilds the row texts; the Outcome column is then measured in the new language.
        model(view)->relabel();
        fitOutcomeColumn(view);
    }
}

// Controls get object names, which CtrlWidget and SetCtrlAttribute use to find them.
QWidget *makePanel()
{
    auto *w = new QWidget;
    w->setObjectName("PANEL_HISTORY");
    w->resize(940, 520);
    w->setProperty("closeControl", QStringLiteral("HISTORY_CLOSE"));
    auto *layout = new QVBoxLayout(w);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(w);
    caption->setObjectName("HISTORY_DEVICE_LABEL");
    auto *devices = new QComboBox(w);
    devices->setObjectName("HISTORY_DEVICE");
    devices->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(caption);
    top->addWidget(devices);
    top->addStretch();
    layout->addLayout(top);
    auto *problem = new QLabel(w);
    problem->setObjectName("HISTORY_PROBLEM");
    problem->setWordWrap(true);
    problem->setVisible(false);
    layout->addWidget(problem);
    auto *view = new QTableView(w);
    view->setObjectName("HISTORY_TABLE");
    // The model is parented to the view, so it is deleted with it.
    auto *records = new HistoryModel(view);
    view->setModel(records);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setVisible(false);
    view->setWordWrap(true);
    QHeaderView *h = view->horizontalHeader();
    // Widths for the first four columns only. Changes stretches, and Outcome is set by
    // fitOutcomeColumn when the panel is labelled.
    const int widths[] = {90, 140, 170, 130};
    for (int c = 0; c < 4; ++c)
        h->resizeSection(c, widths[c]);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(kChangesColumn, QHeaderView::Stretch);
    // Rows come into view: fit them; a column changes its width: fit the rows again.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [view] { sizeShownRows(view); });
    QObject::connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, view, [view] { sizeShownRowsLater(view); });
    // A new column width rewraps texts, so every fitted height is stale: all bits are cleared, and
    // the visible rows are fitted again.
    QObject::connect(h, &QHeaderView::sectionResized, view, [view, records] {
        records->sized().fill(false);
        sizeShownRowsLater(view);
    });
    layout->addWidget(view, 1);
    auto *buttons = new QHBoxLayout;
    for (const char *id : {"HISTORY_UNDO", "HISTORY_EXPORT"}) {
        auto *b = new QPushButton(w);
        b->setObjectName(id);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *close = new QPushButton(w);
    close->setObjectName("HISTORY_CLOSE");
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Changing the filter reloads the whole history for the chosen device.
    QObject::connect(devices, &QComboBox::currentIndexChanged, w, [] { refresh(); });
    QObject::connect(w->findChild<QPushButton *>("HISTORY_UNDO"), &QPushButton::clicked, w, [] {
        QTableView *v = table();
        if (!v || !v->currentIndex().isValid())
            return;
        // The record id comes from column 0 of the selected row through UserRole.
        history_undo(v->model()->index(v->currentIndex().row(), 0).data(Qt::UserRole).toLongLong());
    });
    QObject::connect(w->findChild<QPushButton *>("HISTORY_EXPORT"), &QPushButton::clicked, w, [] {
        QString path;
        // A result of zero or less, or an empty path, ends without writing.
        if (FileSelectPopupEx(QDir::homePath(), "*.csv", "*.csv", t(803, "Change history"), true,
                              &path) <= 0 || path.isEmpty())
            return;
        QList<QStringList> rows;
        if (HistoryModel *m = model(table())) {
            // The rest of the history is loaded first, so the file holds every filtered record,
            // not only the slices loaded so far.
            finishLoading(table());
            for (const journal::Record &r : m->records())
                rows << rowTexts(r);
        }
        if (!fileio::saveFile(path, history_csv(rows)))
            MessagePopup(t(803, "Change history"),
                         QStringLiteral("%1\n%2").arg(t(825, "The file could not be written"), path));
    });
    QObject::connect(close, &QPushButton::clicked, w, [] {
        // historyPanel is cleared before the panel is discarded, so callbacks then find no panel.
        // The generation bump stops pending slices, and the unread lines are freed.
        const int p = historyPanel;
        historyPanel = 0;
        ++g_loading.generation;
        g_loading.lines.clear();
        g_loading.next = -1;
        if (p)
            DiscardPanel(p);
    });
    return w;
}

// Unlocks the block's registers: the password while protection is on, else the
// unprotected-mode password. False when the operator cancels or the device refuses.
bool unlock(int need)
{
    using namespace passwordrules;
    // Bit 1 of need selects kEquipment and bit 2 selects kRelays; when both are set, both are
    // unlocked in turn.
    for (const PasswordRegister *r : {&kEquipment, &kRelays}) {
        if (!(need & (r == &kEquipment ? 1 : 2)))
            continue;
        // With Sin_Contrasena set, unprotected_password is used without asking; a negative value
        // means the operator cancelled.
        const int password = Sin_Contrasena ? unprotected_password()
                                            : ask(r->title, r == &kEquipment ? 192 : 190);
        if (password < 0)
            return false;
        // Any result other than 1 stops there; a register unlocked earlier in the loop stays
        // unlocked.
        if (write(*r, password) != 1) {
            warnNotAccepted();
            return false;
        }
    }
    return true;
}

// Unlike changesText, an empty old value is printed as it is.
QString changeLines(const QList<journal::Change> &changes)
{
    QStringList lines;
    for (const journal::Change &c : changes)
        lines << QStringLiteral("%1: %2 → %3").arg(c.name, c.before, c.after);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The input is taken oldest first and walked backwards, so rows come out newest first, each
// matching the device key unless the key is empty.
QList<QStringList> history_rows(const QList<journal::Record> &records, const QString &device)
{
    QList<QStringList> rows;
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        if (device.isEmpty() || it->deviceText() == device)
            rows << rowTexts(*it);
    return rows;
}

QByteArray history_csv(const QList<QStringList> &rows)
{
    const auto line = [](const QStringList &fields) {
        QStringList quoted;
        for (QString f : fields) {
            // Newlines become "; " so each record stays on one CSV line.
            f.replace(QLatin1Char('\n'), QLatin1String("; "));
            // A field a spreadsheet would run as a formula is kept as text.
            if (!f.isEmpty() && QStringLiteral("=+-@").contains(f.front()))
                f.prepend(QLatin1Char('\''));
            // Quotes are doubled and the field is wrapped in quotes: a"b becomes "a""b".
            quoted << QLatin1Char('"') + f.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        }
        // UTF-8 with CRLF line ends.
        return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    // The header uses the same labels as the table's columns.
    QByteArray out = line({t(827, "No."), t(806, "Time"), t(805, "Device"), t(807, "Block"),
                           t(808, "Changes (old → new)"), t(809, "Outcome")});
    for (const QStringList &r : rows)
        out += line(r);
    return out;
}

void history_undo(qint64 id)
{
    const QString title = t(826, "UNDO");
    const journal::Lookup found = journal::lookUp(id);
    // An id with no record ends silently.
    if (found.kind == journal::Lookup::Absent)
        return;
    // Any other kind, several records or a damaged record, is explained to the operator.
    if (found.kind != journal::Lookup::Found) {
        MessagePopup(title, t(818, "This change cannot be undone.") + QLatin1Char('\n')
                                + (found.kind == journal::Lookup::Several
                                       ? t(854, "More than one record of the change history carries "
                                                "this number: it names no single change.")
                                       : t(834, "The history record is damaged.")));
        return;
    }
    const journal::Record &r = found.record;
    // First checks the record alone, before touching the device.
    journal::UndoCheck check = journal::undoable(r);
    if (check.status != journal::UndoStatus::Ready) {
        MessagePopup(title, t(818, "This change cannot be undone.") + QLatin1Char('\n')
                                + (check.label ? t(check.label, "") : check.why));
        return;
    }
    // The record's address, IP and TCP port must equal the open link's Identidad, IP and
    // TCP_Puerto.
    if (!link_is_open() || r.address != Identidad || r.ip != QString::fromLatin1(IP)
        || r.tcpPort != TCP_Puerto) {
        MessagePopup(title, t(824, "Connect first to the device this change was written to:")
                                + QLatin1Char('\n') + r.deviceText());
        return;
    }
    // Reads the block from the device; the undo goes on only when the device still holds what the
    // record wrote.
    check = journal::checkUndo(r, QLocale());
    if (check.status == journal::UndoStatus::ReadFailed) {
        MessagePopup(title, t(823, "The block could not be read from the device: nothing has been written."));
        return;
    }
    if (check.status == journal::UndoStatus::Differs) {
        MessagePopup(title, t(819, "The device no longer holds what this change wrote. Nothing "
                                   "has been written. Differences (written → now):")
                                + QLatin1Char('\n') + changeLines(check.differences));
        return;
    }
    // What the undo writes: from what the record wrote back to what the device held before.
    const QString back = changeLines(journal::changes(r.readFrom(), r.count, &r.written, *r.before, QLocale()));
    if (ConfirmPopup(title, t(820, "Undo this change? The device gets back the values it held before:")
                                + QLatin1Char('\n') + back) != 1)
        return;
    // Passwords are asked only after confirmation; a cancel or refusal writes nothing.
    if (!unlock(journal::neededPasswords(r.start, r.count)))
        return;
    const int written = journal::applyUndo(r, check);
    // Reloads the journal whatever the write's outcome.
    refresh();
    MessagePopup(title, written == 1 ? t(821, "The change has been undone.")
                                     : t(822, "The device did not take the write: the change has not been undone."));
}

void history_window_open(int, const char *, void *, int)
{
    // A window already open is reloaded and brought to the front instead of opening a second one.
    if (historyPanel && PanelExists(historyPanel)) {
        refresh();
        DisplayPanel(historyPanel);
        if (QWidget *w = PanelWidget(historyPanel)) {
            w->raise();
            w->activateWindow();
        }
        return;
    }
    const int panel = LoadPanel(0, "TVK_new.uir", PANEL_HISTORY);
    if (panel < 0)
        return;
    // Set before label and refresh, which find their controls through historyPanel.
    historyPanel = panel;
    // Labelled before loading, so headers and the Outcome width are in the chosen language.
    label(panel);
    refresh();
    DisplayPanel(panel);
}

void history_label_menu(int menuBar)
{
    SetMenuBarAttribute(menuBar, "MENU_HISTORY", ATTR_ITEM_NAME, t(803, "Change history") + QStringLiteral("…"));
    // An open window is relabelled and reloaded so its rows and filter use the new language.
    if (historyPanel && PanelExists(historyPanel)) {
        label(historyPanel);
        refresh();
    }
}

void history_register()
{
    // makePanel builds the panel when it is loaded, and the labeller runs label on it.
    ui::registerPanel(PANEL_HISTORY, "PANEL_HISTORY", makePanel);
    ui::registerPanelLabeller(PANEL_HISTORY, [](int panel, char **) { label(panel); });
    ui::registerMenuCallback("history_window_open", history_window_open);
}
