// The device finder window (resource 41). The search runs inside the Search button's
// callback and lets the event loop run between probes, so the window repaints and Cancel
// and Close are taken at the next probe (a probe lasts at most about three reply
// time-outs on a serial port, one on TCP).
#include "app/finder.h"

#include "app/info.h"
#include "app/traffic_light.h"
#include "device/finder.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/timing.h"
#include "ui/runtime.h"

#include "ui_finder.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QStyle>

// Handle of the open finder panel, 0 while it is closed; finder_window_open opens no second finder
// while it is set.
int finderPanel = 0;

namespace {

int g_origin = 0;        // the main window the finder was opened from
// True while finder_window_search is running. Search, Cancel, Use and Close check it, because the
// search lets other callbacks run between probes.
bool g_searching = false;
// Set by Cancel or Close, and read by the search between probes.
bool g_cancel = false;
// Set when Close is pressed during a search; the window is closed once the search returns.
bool g_closeAfter = false;
// What the last search kept; Use reads the row picked in the list from it.
std::vector<finder::Found> g_found;

// English fallbacks for labels 590 to 606, with label n at kEnglish[n - 590]: 598 gives "Trying",
// and 606 gives the last entry.
const char *const kEnglish[] = {
    "Find device…", "Serial port", "TCP server",
    "Quick search: only address 1 and the one in the address field", "Search", "Cancel",
    "Use these settings", "Close", "Trying", "Devices found",
    "Searching… the device is only read, never written.", "No device answered.",
    "Search cancelled.", "The port could not be opened:",
    "Found: choose one and press Use these settings.",
    "Disconnect first: the finder needs the port.",
    "Settings put into the main window. Connect to use them.",
};

// Label 660, in English when the language file lacks it.
const char kSlowDeviceEnglish[] =
    "A device that takes longer than %1 s to answer is not found: raise FinderReplyTimeout in "
    "the [Link] group of the settings file.";

// Label 660 has its own fallback; its %1 is filled with the reply time-out when a search finds
// nothing.
QString finderLabel(int n) { return info_label(n, n == 660 ? kSlowDeviceEnglish : kEnglish[n - 590]); }

QWidget *make()
{
    auto *w = new QWidget;
    Ui::PanelFinder form;
    form.setupUi(w);
    return w;
}

template <class W>
W *ctrl(const char *id)
{
    return qobject_cast<W *>(CtrlWidget(finderPanel, id));
}

void showState(const char *state, const QString &text)
{
    SetCtrlVal(finderPanel, "FINDER_STATE", text);
    // The state property ("found", "failed" or empty) is for the style sheet; unpolish and polish
    // make the style read the new value.
    if (QWidget *w = CtrlWidget(finderPanel, "FINDER_STATE")) {
        w->setProperty("state", QString::fromLatin1(state));
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

void label(int panel, char **)
{
    // The window title drops the ellipsis that the menu item keeps.
    SetPanelAttribute(panel, ATTR_TITLE, finderLabel(590).remove(QStringLiteral("…")));
    SetCtrlAttribute(panel, "FINDER_QUICK", ATTR_LABEL_TEXT, finderLabel(593));
    SetCtrlAttribute(panel, "FINDER_SEARCH", ATTR_LABEL_TEXT, finderLabel(594));
    SetCtrlAttribute(panel, "FINDER_CANCEL", ATTR_LABEL_TEXT, finderLabel(595));
    SetCtrlAttribute(panel, "FINDER_USE", ATTR_LABEL_TEXT, finderLabel(596));
    SetCtrlAttribute(panel, "FINDER_CLOSE", ATTR_LABEL_TEXT, finderLabel(597));
    SetCtrlAttribute(panel, "FINDER_LIST_LABEL", ATTR_LABEL_TEXT, finderLabel(599));
}

// Where the search looks, from the main window's link settings.
finder::Target target()
{
    finder::Target t;
    const int port = GetCtrlVal(g_origin, "PRINCIPAL_PUERTO").toInt();
    // Port numbers from 99 up are the TCP choices; the host is trimmed and cut to 15 characters.
    if (port >= 99) {
        t.host = GetCtrlVal(g_origin, "PRINCIPAL_IP").toString().trimmed().left(15);
        t.tcpPort = GetCtrlVal(g_origin, "PRINCIPAL_TCP_PUERTO").toInt();
    } else {
        t.serialPort = port;
    }
    return t;
}

QString whereText(const finder::Target &t)
{
    if (t.serialPort > 0) {
        // The serial text is the label and the number, followed by the path in parentheses when
        // link_port_path gives one.
        const QString path = link_port_path(t.serialPort);
        return QStringLiteral("%1 %2%3").arg(finderLabel(591)).arg(t.serialPort)
            .arg(path.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(path));
    }
    return QStringLiteral("%1 %2:%3").arg(finderLabel(592), t.host).arg(t.tcpPort);
}

void setSearching(bool on)
{
    g_searching = on;
    SetCtrlAttribute(finderPanel, "FINDER_SEARCH", ATTR_DIMMED, on);
    SetCtrlAttribute(finderPanel, "FINDER_QUICK", ATTR_DIMMED, on);
    SetCtrlAttribute(finderPanel, "FINDER_CANCEL", ATTR_DIMMED, !on);
    // Use stays dimmed during a search and while nothing has been found.
    SetCtrlAttribute(finderPanel, "FINDER_USE", ATTR_DIMMED, on || g_found.empty());
}

void closeWindow()
{
    if (!finderPanel)
        return;
    DiscardPanel(finderPanel);
    finderPanel = 0;
    if (g_origin)
        DisplayPanel(g_origin);
}

// The link counts as open when a TCP socket exists or the chosen serial port is open.
bool linkOpen() { return link_tcp_socket() != nullptr || (Puerto > 0 && link_serial_port(Puerto)); }

} // namespace

void finder_label_menu(int menuBar)
{
    SetMenuBarAttribute(menuBar, "MENU_FIND_DEVICE", ATTR_ITEM_NAME, finderLabel(590));
}

void finder_window_open(int, const char *, void *, int panel)
{
    if (finderPanel)
        return;
    // The finder needs the port, so with the switch On or the link open it only shows label 605.
    if (GetCtrlVal(panel, "PRINCIPAL_CONECTAR").toInt() == 1 || linkOpen()) {
        MessagePopup(finderLabel(590).remove(QStringLiteral("…")), finderLabel(605));
        return;
    }
    const int p = LoadPanel(0, kPanelFile, PANEL_FINDER);
    if (p < 0)
        return;
    finderPanel = p;
    g_origin = panel;
    g_found.clear();
    g_cancel = g_closeAfter = false;
    label(p, etiqueta);
    SetCtrlVal(p, "FINDER_WHERE", whereText(target()));
    setSearching(false);
    InstallPopup(p); // the main window waits: its link settings are the finder's
}

int finder_window_search(int panel, const char *, int event, void *, int, int)
{
    // The search runs the event loop between probes, so a second Search commit can arrive in the
    // middle of a search; such a commit is ignored.
    if (event != EVENT_COMMIT || g_searching)
        return 0;
    const finder::Target t = target();
    const int preferred = GetCtrlVal(g_origin, "PRINCIPAL_IDENTIDAD").toInt();
    auto *quickBox = ctrl<QCheckBox>("FINDER_QUICK");
    const bool quick = quickBox && quickBox->isChecked();
    // The last argument tells the TCP order whether the main window chose port 100.
    const std::vector<finder::Candidate> order =
        t.serialPort > 0 ? finder::serialOrder(preferred, quick)
                         : finder::tcpOrder(t.tcpPort, preferred, quick,
                                            GetCtrlVal(g_origin, "PRINCIPAL_PUERTO").toInt() == 100);
    g_found.clear();
    g_cancel = false;
    if (auto *list = ctrl<QListWidget>("FINDER_LIST"))
        list->clear();
    auto *bar = ctrl<QProgressBar>("FINDER_PROGRESS");
    if (bar) {
        // One step per candidate; the bar moves as each probe starts and is filled at the end.
        bar->setRange(0, int(order.size()));
        bar->setValue(0);
    }
    setSearching(true);
    showState("", finderLabel(600));

    bool opened = false, cancelled = false;
    QString openError;
    {
        // The prober lives only in this block, so it is gone before traffic_light_refresh below
        // reads the link state.
        finder::Prober prober(t);
        finder::Progress progress;
        progress.before = [&](int index, const finder::Candidate &c) {
            if (bar)
                bar->setValue(index);
            SetCtrlVal(panel, "FINDER_TRYING",
                       QStringLiteral("%1: %2").arg(finderLabel(598), finder::describe({c, {}})));
            // Cancel and Close callbacks can run inside this call and set g_cancel, whose negation
            // is returned straight after.
            ProcessSystemEvents();
            return !g_cancel;
        };
        progress.after = [&](const finder::Candidate &c, finder::Probe r, const QByteArray &block) {
            // Any result other than NoLink means the port opened; this later tells "could not be
            // opened" apart from "no device answered".
            if (r != finder::Probe::NoLink)
                opened = true;
            if (r == finder::Probe::Device) {
                if (auto *list = ctrl<QListWidget>("FINDER_LIST")) {
                    list->addItem(finder::describe({c, block}));
                    // The first device found is selected, so Use works without a click.
                    if (list->currentRow() < 0)
                        list->setCurrentRow(0);
                }
                SetCtrlAttribute(panel, "FINDER_USE", ATTR_DIMMED, false);
            }
        };
        g_found = finder::run(order, prober, progress, &cancelled);
        openError = prober.lastOpenError();
    }
    // The list shows what the search kept (a TCP device that answers every address is
    // one line, though its first answers were listed as they came).
    if (auto *list = ctrl<QListWidget>("FINDER_LIST")) {
        list->clear();
        for (const finder::Found &f : g_found)
            list->addItem(finder::describe(f));
        if (!g_found.empty())
            list->setCurrentRow(0);
    }
    traffic_light_refresh(); // the search's port is closed again
    if (bar)
        bar->setValue(bar->maximum());
    SetCtrlVal(panel, "FINDER_TRYING", QStringLiteral(" "));
    setSearching(false);
    // Status precedence: anything found wins over a cancel, and a cancel wins over a port that
    // never opened. What is left is a search that opened the port but got no answer.
    if (!g_found.empty())
        showState("found", finderLabel(604));
    else if (cancelled)
        showState("", finderLabel(602));
    else if (!opened)
        showState("failed", QStringLiteral("%1 %2").arg(finderLabel(603), openError));
    else // a slow device is missed: say which setting waits for it
        showState("failed", QStringLiteral("%1\n%2").arg(finderLabel(601), finderLabel(660).arg(linktiming::finderReplyTimeout())));
    // A Close pressed during the search takes effect only here, after the search has finished.
    if (g_closeAfter)
        closeWindow();
    return 0;
}

int finder_window_cancel(int, const char *, int event, void *, int, int)
{
    // A Cancel outside a search does nothing.
    if (event == EVENT_COMMIT && g_searching)
        g_cancel = true;
    return 0;
}

int finder_window_use(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || g_searching || g_found.empty())
        return 0;
    auto *list = ctrl<QListWidget>("FINDER_LIST");
    // When no row is selected, row 0 is used; a row past the results does nothing.
    const int row = list ? std::max(0, list->currentRow()) : 0;
    if (row >= int(g_found.size()))
        return 0;
    const finder::Candidate &c = g_found[size_t(row)].where;
    if (c.framing == finder::Framing::Serial) {
        // A serial find copies its baud rate and character format; the chosen port stays as it is.
        SetCtrlVal(g_origin, "PRINCIPAL_VELOCIDAD", c.baud);
        SetCtrlVal(g_origin, "PRINCIPAL_MODO", c.format);
    } else {
        // 99 speaks Modbus TCP on port 502 and RTU frames elsewhere; 100 Modbus TCP anywhere.
        const int tcpPort = GetCtrlVal(g_origin, "PRINCIPAL_TCP_PUERTO").toInt();
        const bool mbap = c.framing == finder::Framing::ModbusTcp;
        // For example, Modbus TCP framing on TCP port 502 gives 99 and on 5020 gives 100; any
        // other TCP framing gives 99.
        SetCtrlVal(g_origin, "PRINCIPAL_PUERTO", mbap && tcpPort != 502 ? 100 : 99);
    }
    // The address is copied for both kinds of link. The connect switch is left as it is, and label
    // 606 tells the operator to connect.
    SetCtrlVal(g_origin, "PRINCIPAL_IDENTIDAD", c.address);
    showState("found", finderLabel(606));
    return 0;
}

int finder_window_close(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    if (g_searching) {
        // The search is still on the stack: it stops at the next probe and closes then.
        g_cancel = g_closeAfter = true;
        return 0;
    }
    closeWindow();
    return 0;
}

void finder_register()
{
    ui::registerPanel(PANEL_FINDER, "PANEL_FINDER", make);
    ui::registerPanelLabeller(PANEL_FINDER, label);
    ui::registerMenuCallback("finder_window_open", finder_window_open);
    ui::registerCallback("finder_window_search", finder_window_search);
    ui::registerCallback("finder_window_cancel", finder_window_cancel);
    ui::registerCallback("finder_window_use", finder_window_use);
    ui::registerCallback("finder_window_close", finder_window_close);
}

bool finder_searching() { return g_searching; }
const std::vector<finder::Found> &finder_results() { return g_found; }

void finder_reset_for_tests()
{
    // Discards any open finder and clears all the state without showing the main window again,
    // unlike closeWindow.
    if (finderPanel)
        DiscardPanel(finderPanel);
    finderPanel = 0;
    g_origin = 0;
    g_searching = g_cancel = g_closeAfter = false;
    g_found.clear();
}
