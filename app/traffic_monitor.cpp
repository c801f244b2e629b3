/*
 * Keeps the device link's recent exchanges in a ring of at most kTrafficRing entries and shows
 * them in the traffic window as a table with two rows per exchange. While watching, the link's
 * observer calls onExchange, which feeds traffic_record: the counters always move, and the ring
 * takes the exchange unless paused, wrapped in the model's insert notifications when a window is
 * open. Counters are zeroed when the link opens; rows go only through traffic_clear.
 * traffic_window_open builds the model and starts watching, and traffic_window_close stops
 * watching before it discards the panel. traffic_row renders every row, for the table, the detail
 * pane and the saved file alike.
 */
#include "app/traffic_monitor.h"

#include "i18n/labels.h"
#include "link/engine.h"
#include "link/exchange_text.h"
#include "platform/file_io.h"
#include "ui/runtime.h"

#include "ui_traffic.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <deque>

// Handle of the open traffic window, 0 when none; callers also check PanelExists before using it.
int trafficPanel = 0;

namespace {

// Oldest exchange at the front; table row r belongs to exchange r / 2.
std::deque<LinkExchange> g_ring;
TrafficCounters g_counters;
bool g_watching = false;
// Paused stops new rows only; traffic_record still counts.
bool g_paused = false;

// Falls back to the English text when the label table gives null or an empty string, e.g.
// label(584, "no reply") yields "no reply" then.
QString label(int n, const char *english)
{
    const char *t = Label(n);
    return QString::fromUtf8(t && *t ? t : english);
}

// Ok has no text; traffic_counters_text only asks for NoReply through Closed.
QString kindText(TrafficKind k)
{
    switch (k) {
    case TrafficKind::NoReply: return label(584, "no reply");
    case TrafficKind::BadReply: return label(585, "bad CRC");
    case TrafficKind::Exception: return label(586, "exception");
    case TrafficKind::Timeout: return label(587, "time-out");
    case TrafficKind::Closed: return label(588, "closed");
    case TrafficKind::Ok: break;
    }
    return {};
}

// The table shows the store; the store tells it of changes.
class TrafficModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // A flat table: a valid parent has no children. Three exchanges held give six rows.
    int rowCount(const QModelIndex &p = {}) const override
    {
        return p.isValid() ? 0 : int(g_ring.size()) * 2;
    }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || i.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && (i.column() == 2 || i.column() == 3)))
            return traffic_row(i.row()).value(i.column()); // long frames: whole in the tip
        // Both rows of a failed exchange are tinted, because traffic_row_failed looks at the
        // exchange, not at the row.
        const bool failed = traffic_row_failed(i.row());
        if (role == Qt::BackgroundRole && failed)
            return QBrush(QColor(0xfd, 0xe2, 0xe2));
        if (role == Qt::ForegroundRole && failed && i.column() == 5)
            return QBrush(QColor(0xa8, 0x10, 0x10));
        if (role == Qt::FontRole && failed && i.column() == 5) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role == Qt::TextAlignmentRole && i.column() == 4)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const int labels[] = {575, 576, 577, 578, 579, 580};
        static const char *english[] = {"Time", "Direction", "Frame", "Decoding",
                                        "Round trip (ms)", "Result"};
        return section >= 0 && section < 6 ? label(labels[section], english[section]) : QVariant();
    }
    // Must be called before the exchange is pushed, and appended() after it. When full, rows 0 and
    // 1 (the oldest pair) are removed first, so the insert position is computed on the shorter
    // ring: 5000 held gives 4999, then rows 9998 and 9999.
    void appendOne(bool dropFirst)
    {
        if (dropFirst) {
            beginRemoveRows({}, 0, 1);
            g_ring.pop_front();
            endRemoveRows();
        }
        beginInsertRows({}, int(g_ring.size()) * 2, int(g_ring.size()) * 2 + 1);
    }
    void appended() { endInsertRows(); }
    // The change runs between the reset notifications, so a view never reads the ring halfway
    // through it.
    void reset(auto &&change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
};

// Parented to the table view, so this pointer turns null when the view goes with its panel.
QPointer<TrafficModel> g_model;

void showCounters()
{
    if (trafficPanel && PanelExists(trafficPanel))
        SetCtrlVal(trafficPanel, "TRAFFIC_COUNTERS", traffic_counters_text());
}

void onExchange(const LinkExchange &e, void *) { traffic_record(e); }
// A newly opened link starts the counters from zero; the rows held stay.
void onOpened(int, void *)
{
    g_counters = {};
    showCounters();
}

// Doubles each quote and wraps the field, e.g. a"b becomes "a""b".
QString csvField(const QString &s)
{
    QString q = s;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

// The whole of one exchange, request and reply, as the detail pane shows it: the table's
// frame and decoding columns are cut to their width.
void showDetail(int panel, int row)
{
    auto *detail = qobject_cast<QPlainTextEdit *>(CtrlWidget(panel, "TRAFFIC_DETAIL"));
    if (!detail)
        return;
    QStringList lines;
    // The even row of the pair: row 5 gives rows 4 and 5. For row -1 (sent after a reset) the loop
    // does not run, and the pane is emptied.
    const int first = row - row % 2;
    for (int r = first; r <= first + 1 && row >= 0; ++r) {
        const QStringList f = traffic_row(r);
        // traffic_row returns an empty list past the end of the ring.
        if (f.size() < 6)
            break;
        QString head = QString("%1 %2").arg(f[1], f[0]);
        if (!f[4].isEmpty())
            head += QString("  %1: %2").arg(label(579, "Round trip (ms)"), f[4]);
        if (!f[5].isEmpty())
            head += "  " + f[5];
        lines << head << QString("   %1: %2").arg(label(577, "Frame"), f[2])
              << QString("   %1: %2").arg(label(578, "Decoding"), f[3]);
    }
    detail->setPlainText(lines.join('\n'));
}

} // namespace

QString traffic_detail_text()
{
    // Empty when no traffic window is open.
    auto *detail = trafficPanel ? qobject_cast<QPlainTextEdit *>(CtrlWidget(trafficPanel, "TRAFFIC_DETAIL"))
                                : nullptr;
    return detail ? detail->toPlainText() : QString();
}

TrafficKind traffic_kind(int result)
{
    switch (result) {
    case 1: return TrafficKind::Ok;
    case -1: return TrafficKind::NoReply;
    case -2: return TrafficKind::BadReply;
    case -3: return TrafficKind::Exception;
    case -4: return TrafficKind::Timeout;
    // Any result not listed here, including socket errors, is counted as Closed.
    default: return TrafficKind::Closed; // -5, socket errors: the connection is gone
    }
}

void traffic_start_watching()
{
    g_watching = true;
    link_set_observer({onExchange, onOpened, nullptr});
}

void traffic_stop_watching()
{
    g_watching = false;
    // An empty observer ends the calls into this store.
    link_set_observer({});
}

bool traffic_watching() { return g_watching; }

void traffic_record(const LinkExchange &e)
{
    // Counters are updated before the pause check, so they keep running while paused. A round trip
    // counts only when it was measured (not negative).
    ++g_counters.exchanges;
    const TrafficKind k = traffic_kind(e.result);
    if (k != TrafficKind::Ok)
        ++g_counters.failures[int(k)];
    if (e.roundTripUs >= 0) {
        g_counters.roundTripSumUs += e.roundTripUs;
        ++g_counters.roundTrips;
    }
    if (!g_paused) {
        // Decided before any change: a full ring drops its oldest exchange for the new one.
        const bool full = g_ring.size() >= size_t(kTrafficRing);
        if (g_model) {
            QTableView *view = trafficPanel ? qobject_cast<QTableView *>(CtrlWidget(trafficPanel, "TRAFFIC_TABLE")) : nullptr;
            // Read before the insert, so a user who scrolled up is not pulled down; no view counts
            // as being at the end.
            const bool atEnd = !view || view->verticalScrollBar()->value() >= view->verticalScrollBar()->maximum();
            g_model->appendOne(full);
            g_ring.push_back(e);
            g_model->appended();
            if (view && atEnd)
                view->scrollToBottom();
        } else {
            // No window: the ring is trimmed and filled without notifications.
            if (full)
                g_ring.pop_front();
            g_ring.push_back(e);
        }
    }
    // Redrawn after every exchange, even while paused.
    showCounters();
}

void traffic_clear()
{
    // The counters stay. The reset's modelReset signal empties the detail pane through the
    // connection made in traffic_window_open.
    if (g_model)
        g_model->reset([] { g_ring.clear(); });
    else
        g_ring.clear();
}

void traffic_set_paused(bool on) { g_paused = on; }
int traffic_exchanges() { return int(g_ring.size()); }
const TrafficCounters &traffic_counters() { return g_counters; }

QStringList traffic_row(int row)
{
    if (row < 0 || row >= int(g_ring.size()) * 2)
        return {};
    const LinkExchange &e = g_ring[size_t(row / 2)];
    // Even row: the request, with empty round trip and result columns. Odd row: the reply with
    // both.
    if (row % 2 == 0)
        return {exchangetext::clock(e.sentAtMs), "->", QString::fromLatin1(e.txHex),
                exchangetext::request(e), {}, {}};
    return {exchangetext::clock(e.repliedAtMs), "<-", QString::fromLatin1(e.rxHex),
            exchangetext::reply(e), exchangetext::roundTripMs(e), exchangetext::result(e)};
}

bool traffic_row_failed(int row)
{
    // Any result other than 1 marks both rows of the exchange as failed.
    return row >= 0 && row < int(g_ring.size()) * 2 && g_ring[size_t(row / 2)].result != 1;
}

QString traffic_counters_text()
{
    const TrafficCounters &c = g_counters;
    int failed = 0;
    QStringList kinds;
    // Ok is skipped. The mean comes from the counters, e.g. 4500 us over 3 round trips shows 1.5
    // ms.
    for (int k = int(TrafficKind::NoReply); k <= int(TrafficKind::Closed); ++k) {
        failed += c.failures[k];
        kinds << QString("%1 %2").arg(kindText(TrafficKind(k))).arg(c.failures[k]);
    }
    return QString("%1: %2    %3: %4 (%5)    %6: %7 ms")
        .arg(label(581, "Exchanges")).arg(c.exchanges)
        .arg(label(582, "Failures")).arg(failed).arg(kinds.join(", "))
        .arg(label(583, "Mean round trip")).arg(c.meanRoundTripMs(), 0, 'f', 1);
}

QByteArray traffic_text(bool csv)
{
    QString out;
    if (csv)
        out += "time,direction,frame,decoding,round_trip_ms,result\n";
    for (int r = 0; r < int(g_ring.size()) * 2; ++r) {
        const QStringList f = traffic_row(r);
        if (csv) {
            QStringList q;
            for (const QString &s : f)
                q << csvField(s);
            out += q.join(',') + '\n';
        } else {
            // Columns are padded for alignment; trimmed() drops the padding left trailing on
            // request rows with empty columns.
            out += QString("%1  %2  %3  %4  %5  %6").arg(f[0], f[1], f[2].leftJustified(30),
                                                       f[3].leftJustified(50), f[4].rightJustified(8), f[5])
                       .trimmed()
                   + '\n';
        }
    }
    // The counters line closes the file; in CSV it is one quoted field.
    out += (csv ? QString("\"%1\"\n").arg(traffic_counters_text()) : traffic_counters_text() + '\n');
    return out.toUtf8();
}

// --- the window ---------------------------------------------------------------------------

void traffic_window_label(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, QString("%1 - TVK").arg(label(570, "Traffic monitor")));
    SetCtrlAttribute(panel, "TRAFFIC_PAUSE", ATTR_LABEL_TEXT, label(571, "Pause"));
    SetCtrlAttribute(panel, "TRAFFIC_CLEAR", ATTR_LABEL_TEXT, label(572, "Clear"));
    SetCtrlAttribute(panel, "TRAFFIC_SAVE", ATTR_LABEL_TEXT, label(573, "Save…"));
    SetCtrlAttribute(panel, "TRAFFIC_CLOSE", ATTR_LABEL_TEXT, label(574, "Close"));
    // Counters are drawn again with every labelling, so a relabel keeps them current.
    SetCtrlVal(panel, "TRAFFIC_COUNTERS", traffic_counters_text());
    // The list and the detail have no caption on screen: their names for a screen reader.
    if (QWidget *table = CtrlWidget(panel, "TRAFFIC_TABLE"))
        table->setAccessibleName(label(931, "Exchanges"));
    if (QWidget *detail = CtrlWidget(panel, "TRAFFIC_DETAIL"))
        detail->setAccessibleName(label(932, "Exchange details"));
}

void traffic_label_menu(int menuBar)
{
    SetMenuBarAttribute(menuBar, "MENU_TRAFFIC", ATTR_ITEM_NAME, QString::fromUtf8(Label(570)));
}

void traffic_window_open(int, const char *, void *, int)
{
    // Only one traffic window at a time: a second open brings the existing one forward.
    if (trafficPanel && PanelExists(trafficPanel)) {
        DisplayPanel(trafficPanel);
        if (QWidget *w = PanelWidget(trafficPanel)) {
            w->raise();
            w->activateWindow();
        }
        return;
    }
    const int panel = LoadPanel(0, kPanelFile, PANEL_TRAFFIC);
    // If loading fails, nothing is changed and watching does not start.
    if (panel < 0)
        return;
    trafficPanel = panel;
    traffic_window_label(panel, etiqueta);
    if (auto *view = qobject_cast<QTableView *>(CtrlWidget(panel, "TRAFFIC_TABLE"))) {
        // The model, and g_model with it, goes when the view's panel is discarded.
        g_model = new TrafficModel(view);
        view->setModel(g_model);
        view->verticalHeader()->setVisible(false);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
        QHeaderView *h = view->horizontalHeader();
        h->setSectionResizeMode(QHeaderView::Interactive);
        // Five fixed starting widths; the sixth, the result column, takes the rest.
        const int widths[] = {100, 70, 300, 260, 110};
        for (int c = 0; c < 5; ++c)
            h->resizeSection(c, widths[c]);
        h->setStretchLastSection(true);
        view->scrollToBottom();
        // Selecting a row shows its whole exchange; a reset empties the pane.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                         [panel](const QModelIndex &now) { showDetail(panel, now.row()); });
        QObject::connect(g_model, &QAbstractItemModel::modelReset, view,
                         [panel] { showDetail(panel, -1); });
    }
    // g_paused outlives the window, so the checkbox shows the state kept from before.
    SetCtrlVal(panel, "TRAFFIC_PAUSE", g_paused ? 1 : 0);
    // Watching starts only after the model exists, so exchanges go straight into the table.
    traffic_start_watching();
    DisplayPanel(panel);
}

int traffic_window_pause(int panel, const char *control, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        traffic_set_paused(GetCtrlVal(panel, control).toBool());
    return 0;
}

int traffic_window_clear(int, const char *, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        traffic_clear();
    return 0;
}

int traffic_window_save(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    QString path;
    // Nothing is saved when the popup gives zero or less or an empty path.
    if (FileSelectPopupEx(QDir::homePath(), "*.txt", "*.txt;*.csv", label(570, "Traffic monitor"),
                          true, &path) <= 0 || path.isEmpty())
        return 0;
    // A .csv name gives CSV; any other name gives aligned text.
    const bool csv = path.endsWith(".csv", Qt::CaseInsensitive);
    if (!fileio::saveFile(path, traffic_text(csv)))
        MessagePopup(label(570, "Traffic monitor"),
                     QString("%1\n%2").arg(label(589, "The file could not be written"), path));
    return 0;
}

int traffic_window_close(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // Watching stops first, so no exchange is recorded while the panel is being discarded.
    traffic_stop_watching();
    const int panel = trafficPanel;
    trafficPanel = 0;
    g_model = nullptr;
    if (panel)
        DiscardPanel(panel);
    return 0;
}

void traffic_register()
{
    // The panel is built from its form each time it is loaded.
    ui::registerPanel(PANEL_TRAFFIC, "PANEL_TRAFFIC", [] {
        auto *w = new QWidget;
        Ui::PanelTraffic form;
        form.setupUi(w);
        return w;
    });
    ui::registerPanelLabeller(PANEL_TRAFFIC, traffic_window_label);
    ui::registerMenuCallback("traffic_window_open", traffic_window_open);
    ui::registerCallback("traffic_window_pause", traffic_window_pause);
    ui::registerCallback("traffic_window_clear", traffic_window_clear);
    ui::registerCallback("traffic_window_save", traffic_window_save);
    ui::registerCallback("traffic_window_close", traffic_window_close);
}

// Puts all of the module's state back to its defaults, pause included, and discards any open
// window.
void traffic_reset_for_tests()
{
    if (trafficPanel && PanelExists(trafficPanel))
        DiscardPanel(trafficPanel);
    trafficPanel = 0;
    g_model = nullptr;
    traffic_stop_watching();
    g_ring.clear();
    g_counters = {};
    g_paused = false;
}
