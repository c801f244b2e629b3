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
#include "ui/file_io.h"
#include "ui/runtime.h"

#include <QComboBox>
#include <QHash>
#include <QLocale>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

int historyPanel = 0;

namespace {

QString t(int n, const char *fallback) { return kit::text(n, fallback); }

QString outcomeText(const journal::Record &r)
{
    switch (r.outcome) {
    case journal::Outcome::Taken: return t(813, "taken");
    case journal::Outcome::Refused: {
        QString s = t(814, "refused (exception %1)");
        return s.contains(QLatin1String("%1")) ? s.arg(r.exceptionCode) : s;
    }
    case journal::Outcome::NoReply: return t(815, "no reply");
    }
    return {};
}

QString changesText(const journal::Record &r)
{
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
    return r.deviceText();
}

QTableWidget *table() { return historyPanel ? qobject_cast<QTableWidget *>(CtrlWidget(historyPanel, "HISTORY_TABLE")) : nullptr; }
QComboBox *filter() { return historyPanel ? qobject_cast<QComboBox *>(CtrlWidget(historyPanel, "HISTORY_DEVICE")) : nullptr; }

QList<QStringList> g_rows;

void refresh()
{
    QTableWidget *view = table();
    QComboBox *devices = filter();
    if (!view || !devices)
        return;
    const QList<journal::Record> records = journal::readAll();
    // The filter's items carry the device's key (journal::Record::deviceText), their text
    // is the device as the window names it.
    const QString chosen = devices->currentIndex() > 0 ? devices->currentData().toString() : QString();
    QStringList keys;
    QHash<QString, QString> shown;
    for (const journal::Record &r : records)
        if (!keys.contains(r.deviceText())) {
            keys << r.deviceText();
            shown.insert(r.deviceText(), deviceShown(r));
        }
    keys.sort();
    {
        const QSignalBlocker block(devices);
        devices->clear();
        devices->addItem(t(804, "All devices"));
        for (const QString &k : keys)
            devices->addItem(shown.value(k), k);
        devices->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, int(keys.indexOf(chosen)) + 1));
    }
    g_rows = history_rows(records, devices->currentIndex() > 0 ? devices->currentData().toString() : QString());
    view->setRowCount(int(g_rows.size()));
    for (int i = 0; i < g_rows.size(); ++i)
        for (int c = 0; c < g_rows[i].size(); ++c) {
            auto *item = new QTableWidgetItem(g_rows[i][c]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (c == 0)
                item->setData(Qt::UserRole, g_rows[i][0].section(QLatin1Char(' '), 0, 0).toLongLong());
            view->setItem(i, c, item);
        }
    view->resizeRowsToContents();
}

void label(int panel)
{
    SetPanelAttribute(panel, ATTR_TITLE, t(803, "Change history") + QStringLiteral(" - TVK"));
    SetCtrlAttribute(panel, "HISTORY_UNDO", ATTR_LABEL_TEXT, t(810, "Undo…"));
    SetCtrlAttribute(panel, "HISTORY_EXPORT", ATTR_LABEL_TEXT, t(811, "Export CSV…"));
    SetCtrlAttribute(panel, "HISTORY_CLOSE", ATTR_LABEL_TEXT, t(812, "Close"));
    if (auto *caption = qobject_cast<QLabel *>(CtrlWidget(panel, "HISTORY_DEVICE_LABEL")))
        caption->setText(t(805, "Device") + QLatin1Char(':'));
    if (auto *view = qobject_cast<QTableWidget *>(CtrlWidget(panel, "HISTORY_TABLE")))
        view->setHorizontalHeaderLabels({t(827, "No."), t(806, "Time"), t(805, "Device"),
                                         t(807, "Block"), t(808, "Changes (old → new)"),
                                         t(809, "Outcome")});
}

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
    auto *view = new QTableWidget(0, 6, w);
    view->setObjectName("HISTORY_TABLE");
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setVisible(false);
    view->setWordWrap(true);
    QHeaderView *h = view->horizontalHeader();
    const int widths[] = {90, 140, 170, 130, 300};
    for (int c = 0; c < 5; ++c)
        h->resizeSection(c, widths[c]);
    h->setStretchLastSection(true);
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
    QObject::connect(devices, &QComboBox::currentIndexChanged, w, [] { refresh(); });
    QObject::connect(w->findChild<QPushButton *>("HISTORY_UNDO"), &QPushButton::clicked, w, [] {
        QTableWidget *v = table();
        if (!v || v->currentRow() < 0 || !v->item(v->currentRow(), 0))
            return;
        history_undo(v->item(v->currentRow(), 0)->data(Qt::UserRole).toLongLong());
    });
    QObject::connect(w->findChild<QPushButton *>("HISTORY_EXPORT"), &QPushButton::clicked, w, [] {
        QString path;
        if (FileSelectPopupEx(QDir::homePath(), "*.csv", "*.csv", t(803, "Change history"), true,
                              &path) <= 0 || path.isEmpty())
            return;
        if (!fileio::saveFile(path, history_csv(g_rows)))
            MessagePopup(t(803, "Change history"),
                         QStringLiteral("%1\n%2").arg(t(825, "The file could not be written"), path));
    });
    QObject::connect(close, &QPushButton::clicked, w, [] {
        const int p = historyPanel;
        historyPanel = 0;
        g_rows.clear();
        if (p)
            DiscardPanel(p);
    });
    return w;
}

// Unlocks the block's registers: the password while protection is on, else the
// unprotected-mode password. False when the operator cancels or the device refuses.
bool unlock(int need)
{
    for (const claves::Registro *r : {&claves::kEquipo, &claves::kReles}) {
        if (!(need & (r == &claves::kEquipo ? 1 : 2)))
            continue;
        const int password = Sin_Contrasena ? contrasena_sin_proteccion()
                                            : claves::pedir(r->titulo, r == &claves::kEquipo ? 192 : 190);
        if (password < 0)
            return false;
        if (claves::escribir(*r, password) != 1) {
            claves::avisoNoAceptada();
            return false;
        }
    }
    return true;
}

QString changeLines(const QList<journal::Change> &changes)
{
    QStringList lines;
    for (const journal::Change &c : changes)
        lines << QStringLiteral("%1: %2 → %3").arg(c.name, c.before, c.after);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QList<QStringList> history_rows(const QList<journal::Record> &records, const QString &device)
{
    QList<QStringList> rows;
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        const journal::Record &r = *it;
        if (!device.isEmpty() && r.deviceText() != device)
            continue;
        QString number = QString::number(r.id);
        if (r.undoOf) {
            QString u = t(817, "undo of %1");
            number += QStringLiteral(" (%1)").arg(u.contains(QLatin1String("%1")) ? u.arg(r.undoOf) : u);
        }
        QString dev = deviceShown(r);
        if (!r.model.isEmpty() || !r.version.isEmpty())
            dev += QStringLiteral("\n%1 %2").arg(r.model, r.version).trimmed();
        rows << QStringList{number, r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            dev,
                            QStringLiteral("%1\n%2+%3").arg(journal::blockTitle(r.start, r.count)).arg(r.start).arg(r.count),
                            changesText(r), outcomeText(r)};
    }
    return rows;
}

QByteArray history_csv(const QList<QStringList> &rows)
{
    const auto line = [](const QStringList &fields) {
        QStringList quoted;
        for (QString f : fields) {
            f.replace(QLatin1Char('\n'), QLatin1String("; "));
            // A field a spreadsheet would run as a formula is kept as text.
            if (!f.isEmpty() && QStringLiteral("=+-@").contains(f.front()))
                f.prepend(QLatin1Char('\''));
            quoted << QLatin1Char('"') + f.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        }
        return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    QByteArray out = line({t(827, "No."), t(806, "Time"), t(805, "Device"), t(807, "Block"),
                           t(808, "Changes (old → new)"), t(809, "Outcome")});
    for (const QStringList &r : rows)
        out += line(r);
    return out;
}

void history_undo(qint64 id)
{
    const QString title = t(826, "UNDO");
    const std::optional<journal::Record> found = journal::find(id);
    if (!found)
        return;
    const journal::Record &r = *found;
    journal::UndoCheck check = journal::undoable(r);
    if (check.status != journal::UndoStatus::Ready) {
        MessagePopup(title, t(818, "This change cannot be undone.") + QLatin1Char('\n')
                                + (check.label ? t(check.label, "") : check.why));
        return;
    }
    if (!link_is_open() || r.address != Identidad || r.ip != QString::fromLatin1(IP)
        || r.tcpPort != TCP_Puerto) {
        MessagePopup(title, t(824, "Connect first to the device this change was written to:")
                                + QLatin1Char('\n') + r.deviceText());
        return;
    }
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
    if (!unlock(journal::neededPasswords(r.start, r.count)))
        return;
    const int written = journal::applyUndo(r, check);
    refresh();
    MessagePopup(title, written == 1 ? t(821, "The change has been undone.")
                                     : t(822, "The device did not take the write: the change has not been undone."));
}

void history_window_open(int, const char *, void *, int)
{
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
    historyPanel = panel;
    label(panel);
    refresh();
    DisplayPanel(panel);
}

void history_label_menu(int menuBar)
{
    SetMenuBarAttribute(menuBar, "MENU_HISTORY", ATTR_ITEM_NAME, t(803, "Change history") + QStringLiteral("…"));
    if (historyPanel && PanelExists(historyPanel)) {
        label(historyPanel);
        refresh();
    }
}

void history_register()
{
    ui::registerPanel(PANEL_HISTORY, "PANEL_HISTORY", makePanel);
    ui::registerMenuCallback("history_window_open", history_window_open);
}
