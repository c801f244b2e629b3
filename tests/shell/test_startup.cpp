// Start-up, the main window, the connect switch, quitting, the language menu and the link
// error popup, with the real widgets offscreen.
#include "app/connect.h"
#include "app/error_popup.h"
#include "app/finder.h"
#include "app/language_menu.h"
#include "app/shell.h"
#include "app/traffic_light.h"
#include "app/traffic_monitor.h"
#include "i18n/ini.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/engine.h"
#include "link/link.h"
#include "link/report.h"
#include "sim/sim.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include "ui/widgets.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshStore();
        ui::resetForTests();
        tvk_register_all();
    }
    // Runs in reverse of SetUp: closes whatever port `Puerto` names, resets the link, then frees
    // the label table and zeroes `etiqueta` and `etiqueta_slots` so they do not keep pointing at
    // the table just passed to language_free_table.
    void TearDown() override
    {
        Brix_Cerrar_Puerto(Puerto);
        link_reset();
        language_free_table(etiqueta, etiqueta_slots);
        etiqueta = nullptr;
        etiqueta_slots = 0;
        ui::resetForTests();
    }

    // Runs the whole program; `inside` runs once the event loop is up, with the main
    // window's handle, and must end the loop (by clicking quit) or the run times out.
    int runProgram(const std::function<void(int)> &inside)
    {
        // When the program ends before its loop, the pending call dies with `context`.
        QObject context;
        // The lambda captures by reference and reads `panelPrincipal` only when it fires. That is
        // at the first turn of the event loop that tvk_main starts, so it gets the window tvk_main
        // made, not whatever was current when runProgram was called.
        QTimer::singleShot(0, &context, [&] { inside(panelPrincipal); });
        // The result is tvk_main's own exit code: the tests expect 0 after a quit and -1 when
        // start-up fails before the loop.
        return tvk_main(0, nullptr);
    }

    // ASSERT_NE in a void helper returns from click only, not from the test, so a missing button
    // is reported and the caller's remaining steps still run.
    static void click(int panel, const char *id)
    {
        auto *b = qobject_cast<QAbstractButton *>(CtrlWidget(panel, id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
};

} // namespace

// Start-up with language "2" from a file listing Zulu then Alpha: the second name, Alpha, is used,
// so label 17 reads "Alpha:17" and menu label 289 reads "Alpha:289".
TEST_F(Shell, StartsLabelledAndDisconnectedAndQuits)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    store::writeString("Language", "Language", "2");
    PopupRecorder rec;
    QString title, portCaption, menuCaption, protection, light;
    int connect = -1;
    bool visible = false;
    const int code = runProgram([&](int panel) {
        title = GetPanelAttribute(panel, ATTR_TITLE).toString();
        portCaption = GetCtrlAttribute(panel, "PRINCIPAL_PUERTO", ATTR_LABEL_TEXT).toString();
        menuCaption = GetMenuBarAttribute(GetPanelMenuBar(panel), "MENU_FICHEROS", ATTR_ITEM_NAME).toString();
        protection = GetMenuBarAttribute(GetPanelMenuBar(panel), "MENU_QUITAR_CONTRASENA", ATTR_ITEM_NAME).toString();
        connect = GetCtrlVal(panel, "PRINCIPAL_CONECTAR").toInt();
        visible = GetPanelAttribute(panel, ATTR_VISIBLE).toBool();
        light = traffic_light_picture();
        click(panel, "PRINCIPAL_SALIR");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(title, "TVK");
    EXPECT_EQ(portCaption, "Alpha:17");
    EXPECT_EQ(menuCaption, "Alpha:289");
    EXPECT_EQ(protection, "Alpha:467");
    EXPECT_EQ(connect, 0);
    EXPECT_TRUE(visible);
    // Read inside the loop while the link is still closed; this is the picture expected at start.
    EXPECT_EQ(light, "trffc_a.ico");
    // A normal start shows no popup through the recorder.
    EXPECT_TRUE(rec.seen.isEmpty());
    EXPECT_TRUE(ui::missingControls().isEmpty()) << ui::missingControls().join(", ").toStdString();
}

TEST_F(Shell, EveryTextOfTheMainWindowComesFromTheLabelTable)
{
    // Every caption, item, menu entry, switch text and tooltip of the main window, in a
    // language whose every label reads "Alpha:N". Not from the table: the title, numbers
    // (baud rates, port numbers), device names, character format codes and the names of
    // the languages in the language menu, each written in its own language.
    ProgramDir dir(languageFile({"Zulu", "Alpha"}, 860));
    store::writeString("Language", "Language", "2");
    PopupRecorder rec;
    QStringList foreign;
    QString on, off, item99, item100, tip99;
    runProgram([&](int panel) {
        QWidget *w = PanelWidget(panel);
        const QStringList endonyms = {"Español", "English", "Deutsch", "Português", "Italiano"};
        auto check = [&](const QString &where, const QString &text) {
            const QString t = text.trimmed();
            // Empty text, table labels, the fixed title and the language names are accepted;
            // anything else is collected in `foreign` with the object name it was found on.
            if (t.isEmpty() || t.contains("Alpha:") || t == "TVK" || endonyms.contains(t))
                return;
            foreign << where + ": " + t;
        };
        for (QLabel *l : w->findChildren<QLabel *>())
            check(l->objectName(), l->text());
        // Switches are left out here because their on and off texts are read separately below
        // through ATTR_ON_TEXT and ATTR_OFF_TEXT.
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (!qobject_cast<TvkSwitch *>(b))
                check(b->objectName(), b->text());
        for (QGroupBox *g : w->findChildren<QGroupBox *>())
            check(g->objectName(), g->title());
        for (QMenu *m : w->findChildren<QMenu *>())
            check(m->objectName(), m->title());
        for (QAction *a : w->findChildren<QAction *>())
            check(a->objectName(), a->text());
        // Every widget's tooltip is checked, and empty ones are dropped by `check`.
        for (QWidget *c : w->findChildren<QWidget *>())
            check(c->objectName() + " tooltip", c->toolTip());
        // Only port items with data 99 and above reach `check`; mode and speed items are skipped
        // entirely. For example, item 99 reads "99 - Alpha:471" and passes because it contains
        // "Alpha:".
        for (const char *ring : {"PRINCIPAL_PUERTO", "PRINCIPAL_VELOCIDAD", "PRINCIPAL_MODO"}) {
            auto *c = qobject_cast<QComboBox *>(CtrlWidget(panel, ring));
            for (int i = 0; c && i < c->count(); ++i) {
                const int value = c->itemData(i).toInt();
                if (QString(ring) == "PRINCIPAL_PUERTO" && value < 99)
                    continue; // "N - device"
                if (QString(ring) == "PRINCIPAL_MODO" || QString(ring) == "PRINCIPAL_VELOCIDAD")
                    continue; // 8N1 ..., 9600 ...
                check(QString("%1 item %2").arg(ring).arg(value), c->itemText(i));
            }
        }
        on = GetCtrlAttribute(panel, "PRINCIPAL_CONECTAR", ATTR_ON_TEXT).toString();
        off = GetCtrlAttribute(panel, "PRINCIPAL_CONECTAR", ATTR_OFF_TEXT).toString();
        auto *ports = qobject_cast<QComboBox *>(CtrlWidget(panel, "PRINCIPAL_PUERTO"));
        item99 = ports->itemText(ports->findData(99));
        item100 = ports->itemText(ports->findData(100));
        // The port tooltip lives in the item's ToolTipRole data, not on the widget, so the tooltip
        // loop above does not see it; it is checked here.
        tip99 = ports->itemData(ports->findData(99), Qt::ToolTipRole).toString();
        click(panel, "PRINCIPAL_SALIR");
    });
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join("\n").toStdString();
    EXPECT_EQ(on, "Alpha:38");
    EXPECT_EQ(off, "Alpha:39");
    EXPECT_EQ(item99, "99 - Alpha:471");
    EXPECT_EQ(item100, "100 - Alpha:472");
    EXPECT_EQ(tip99, "Alpha:473"); // 99 on TCP port 502 speaks Modbus TCP: the tooltip says so
}

// Reads the shipped language.ini and, for each of sections 1 to 5, looks up the zero-padded keys
// "0471" and "0473", which are the labels of port item 99 and its tooltip.
TEST_F(Shell, ShippedLabelsNameThePort502Rule)
{
    IniFile ini;
    ASSERT_TRUE(ini.read(binDir() + "/language.ini"));
    for (int s = 1; s <= 5; ++s) {
        QString caption, tip;
        ASSERT_TRUE(IniFile::lookup(*ini.section(s), "0471", &caption)) << s;
        ASSERT_TRUE(IniFile::lookup(*ini.section(s), "0473", &tip)) << s;
        EXPECT_TRUE(caption.contains("RTU") && caption.contains("502")) << caption.toStdString();
        EXPECT_TRUE(tip.contains("502") && tip.contains("100")) << tip.toStdString();
    }
}

// Each row sets the "Perm_Contr" marker (or leaves it unset) and states whether `Sin_Contrasena`
// ends up 1. "647" and "6470abc" give 1; "64", "746", empty and absent give 0. The menu item then
// reads Zulu:468 or Zulu:467, since language "1" is Zulu.
TEST_F(Shell, ProtectionMarkerDecidesTheMenuItem)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    const struct {
        const char *marker; // null: no value at all
        int off;
    } rows[] = {{nullptr, 0}, {"647", 1}, {"6470abc", 1}, {"64", 0}, {"", 0}, {"746", 0}};
    for (const auto &r : rows) {
        // The store is emptied for each row so a marker written by one row cannot carry over into
        // the next run.
        freshStore();
        store::writeString("Language", "Language", "1");
        if (r.marker)
            store::writeString("Backup", "Perm_Contr", r.marker);
        QString item;
        runProgram([&](int panel) {
            item = GetMenuBarAttribute(GetPanelMenuBar(panel), "MENU_QUITAR_CONTRASENA",
                                       ATTR_ITEM_NAME).toString();
            click(panel, "PRINCIPAL_SALIR");
        });
        EXPECT_EQ(Sin_Contrasena, r.off) << (r.marker ? r.marker : "<none>");
        EXPECT_EQ(item, r.off ? "Zulu:468" : "Zulu:467") << (r.marker ? r.marker : "<none>");
    }
}

// Both cases end with -1 before any event loop, so tvk_main is called directly rather than through
// runProgram. One run has no language file and shows a popup titled "Error". The other has a
// language file but a "DialogFontName" value, and shows one titled "Restart".
TEST_F(Shell, WithoutALabelTableTheProgramEndsWithMinusOne)
{
    {
        // A null QString is given in place of a language file.
        ProgramDir dir{QString()};
        PopupRecorder rec;
        EXPECT_EQ(tvk_main(0, nullptr), -1);
        EXPECT_EQ(rec.titles(), QStringList{"Error"});
    }
    {
        ProgramDir dir(languageFile({"Zulu", "Alpha"}));
        store::writeString("Runtime", "DialogFontName", "Arial");
        PopupRecorder rec;
        EXPECT_EQ(tvk_main(0, nullptr), -1);
        EXPECT_EQ(rec.titles(), QStringList{"Restart"});
    }
}

TEST_F(Shell, ClosingTheMainWindowQuitsLikeTheQuitButton)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    store::writeString("Language", "Language", "1");
    // Closing the window through Qt's close path must give the same exit code, 0, as clicking
    // PRINCIPAL_SALIR.
    EXPECT_EQ(runProgram([](int panel) { PanelWidget(panel)->close(); }), 0);
}

// The Help menu's traffic monitor and device finder items, and the monitor's buttons,
// reach their functions through the names the layouts give them.
TEST_F(Shell, HelpMenuOpensTheTrafficMonitorAndTheFinder)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}, 860));
    store::writeString("Language", "Language", "1");
    PopupRecorder rec;
    int traffic = 0, finder = 0, trafficAfterClose = -1, finderAfterClose = -1;
    int whilePaused = -1, afterResume = -1, afterClear = -1;
    bool saveAsked = false;
    const int code = runProgram([&](int panel) {
        const auto trigger = [panel](const char *item) {
            auto *a = PanelWidget(panel)->findChild<QAction *>(item);
            ASSERT_NE(a, nullptr) << item;
            a->trigger();
        };
        // A single exchange record with `result` 1, fed straight to traffic_record to count what
        // the monitor keeps.
        LinkExchange e;
        e.result = 1;
        trigger("MENU_TRAFFIC");
        traffic = trafficPanel;
        // Guarded so a monitor that failed to open is not clicked through handle 0; the EXPECT_GT
        // below reports the failure.
        if (traffic > 0) {
            // The first PAUSE click pauses the monitor, so the record is dropped (0). The second
            // click resumes it, so the next record counts (1), and CLEAR brings the count back to
            // 0.
            click(traffic, "TRAFFIC_PAUSE");
            traffic_record(e);
            whilePaused = traffic_exchanges();
            click(traffic, "TRAFFIC_PAUSE");
            traffic_record(e);
            afterResume = traffic_exchanges();
            click(traffic, "TRAFFIC_CLEAR");
            afterClear = traffic_exchanges();
            click(traffic, "TRAFFIC_SAVE"); // the file chooser is cancelled
            // saveAsked becomes true if any popup recorded so far was a file selection.
            for (const ui::PopupRequest &r : rec.seen)
                saveAsked = saveAsked || r.kind == ui::PopupKind::FileSelect;
            click(traffic, "TRAFFIC_CLOSE");
            // Closing the monitor must set `trafficPanel` back to 0, and the finder's close does
            // the same for `finderPanel`.
            trafficAfterClose = trafficPanel;
        }
        trigger("MENU_FIND_DEVICE");
        finder = finderPanel;
        if (finder > 0) {
            click(finder, "FINDER_CLOSE");
            finderAfterClose = finderPanel;
        }
        click(panel, "PRINCIPAL_SALIR");
    });
    // The monitor's and finder's state is reset after the run so later tests start without their
    // panels or records.
    traffic_reset_for_tests();
    finder_reset_for_tests();
    EXPECT_EQ(code, 0);
    EXPECT_GT(traffic, 0);
    EXPECT_EQ(whilePaused, 0);
    EXPECT_EQ(afterResume, 1);
    EXPECT_EQ(afterClear, 0);
    EXPECT_TRUE(saveAsked);
    EXPECT_EQ(trafficAfterClose, 0);
    EXPECT_GT(finder, 0);
    EXPECT_EQ(finderAfterClose, 0);
    EXPECT_TRUE(ui::missingControls().isEmpty()) << ui::missingControls().join(", ").toStdString();
}

TEST_F(Shell, ConnectSwitchOpensAndClosesTheLink)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    store::writeString("Language", "Language", "2");
    PopupRecorder rec;
    sim::Options o;
    o.moving = false;
    sim::Simulator device(o);
    // listenTcp returns 0 when it could not listen, so the test stops there rather than connecting
    // to nothing.
    const quint16 port = device.listenTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);
    // A port with nobody listening.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 deadPort = probe.serverPort();
    probe.close();

    runProgram([&](int panel) {
        // Sets the switch and then calls the commit callback directly, as a user's click would.
        auto flip = [&](int on) {
            SetCtrlVal(panel, "PRINCIPAL_CONECTAR", on);
            TVK_new_Abrir_Puerto(panel, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        };
        // Port 99 aimed at the dead port: one "TCP Client" popup, the switch is turned back to 0,
        // and the IP field stays editable.
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 99);
        SetCtrlVal(panel, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(deadPort));
        flip(1);
        EXPECT_EQ(rec.titles(), QStringList{"TCP Client"});
        EXPECT_EQ(rec.texts(), QStringList{"Connection to server failed !"});
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_CONECTAR").toInt(), 0);
        EXPECT_FALSE(GetCtrlAttribute(panel, "PRINCIPAL_IP", ATTR_DIMMED).toBool());

        // Port number 100: Modbus TCP framing on any port.
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(port));
        SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", 1);
        // A successful open adds no popup (the count stays at 1). It stores the choices in
        // `Puerto`, `IP` and `TCP_Puerto`, sets `Contador_TCP` to 1, and dims the six connection
        // controls.
        flip(1);
        EXPECT_EQ(rec.seen.size(), 1);
        EXPECT_EQ(Puerto, 100);
        EXPECT_STREQ(IP, "127.0.0.1");
        EXPECT_EQ(TCP_Puerto, int(port));
        EXPECT_EQ(Contador_TCP, 1);
        for (const char *c : {"PRINCIPAL_MODO", "PRINCIPAL_VELOCIDAD", "PRINCIPAL_PUERTO",
                              "PRINCIPAL_IP", "PRINCIPAL_TCP_PUERTO", "PRINCIPAL_IDENTIDAD"})
            EXPECT_TRUE(GetCtrlAttribute(panel, c, ATTR_DIMMED).toBool()) << c;

        // The language menu rebuilds the window without losing the link's state.
        TVK_new_Cambia_Idioma_ESP(GetPanelMenuBar(panel), "MENU_IDIOMA_ESP", nullptr, panel);
        // `panelPrincipal` is read again because the rebuild gives the window a new handle;
        // `panel` no longer exists after this call.
        const int fresh = panelPrincipal;
        EXPECT_NE(fresh, panel);
        EXPECT_FALSE(PanelExists(panel));
        // MENU_IDIOMA_ESP picks the first language in the file, here Zulu, so label 17 now reads
        // "Zulu:17", while the switch stays on and the IP field stays dimmed.
        EXPECT_EQ(GetCtrlAttribute(fresh, "PRINCIPAL_PUERTO", ATTR_LABEL_TEXT).toString(), "Zulu:17");
        EXPECT_EQ(GetCtrlVal(fresh, "PRINCIPAL_CONECTAR").toInt(), 1);
        EXPECT_TRUE(GetCtrlAttribute(fresh, "PRINCIPAL_IP", ATTR_DIMMED).toBool());
        EXPECT_EQ(GetMenuBarAttribute(GetPanelMenuBar(fresh), "MENU_QUITAR_CONTRASENA",
                                      ATTR_ITEM_NAME).toString(), "Zulu:467");

        // Turning the switch off through the new handle closes the link: the IP field is editable
        // again and link_tcp_socket returns null.
        SetCtrlVal(fresh, "PRINCIPAL_CONECTAR", 0);
        TVK_new_Abrir_Puerto(fresh, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_FALSE(GetCtrlAttribute(fresh, "PRINCIPAL_IP", ATTR_DIMMED).toBool());
        EXPECT_EQ(link_tcp_socket(), nullptr);

        // A serial port that cannot be opened.
        SetCtrlVal(fresh, "PRINCIPAL_PUERTO", 98);
        // Port 98 is mapped through the "SerialPorts" store section to a device path that does not
        // exist, so opening it fails. The switch drops back to 0, and `IP` and `TCP_Puerto` are
        // cleared.
        store::writeString("SerialPorts", "98", "/dev/tvk-no-such-port");
        SetCtrlVal(fresh, "PRINCIPAL_CONECTAR", 1);
        TVK_new_Abrir_Puerto(fresh, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_EQ(rec.titles().last(), "Apertura del Puerto");
        EXPECT_FALSE(rec.texts().last().isEmpty());
        EXPECT_EQ(GetCtrlVal(fresh, "PRINCIPAL_CONECTAR").toInt(), 0);
        EXPECT_STREQ(IP, "");
        EXPECT_EQ(TCP_Puerto, 0);
        click(fresh, "PRINCIPAL_SALIR");
    });
}

TEST_F(Shell, ErrorPopupGeometryAndSelfClose)
{
    // A 0.3-second timeout, so the popup closes itself. The 250 ms lower bound below leaves room
    // for timer slack.
    store::writeString("Link", "ErrorPopupSeconds", "0.3");
    struct Seen {
        int width = 0, buttonLeft = 0, buttonWidth = 0;
        QString title;
    } seen;
    PopupRecorder rec;
    // The recorder hands each popup request to this callback. Only the panel kind is measured: a
    // 130-wide panel with a 75-wide OK button at left 27, leaving 27 and 28 pixels on either side.
    rec.answer = [&](const ui::PopupRequest &r) {
        if (r.kind == ui::PopupKind::Panel) {
            seen.width = GetPanelAttribute(r.panel, ATTR_WIDTH).toInt();
            seen.buttonLeft = GetCtrlAttribute(r.panel, "ERROR_OK", ATTR_LEFT).toInt();
            seen.buttonWidth = GetCtrlAttribute(r.panel, "ERROR_OK", ATTR_WIDTH).toInt();
            seen.title = r.title;
        }
        return ui::PopupAnswer{};
    };
    QElapsedTimer t;
    t.start();
    // link_error_popup returns only once the popup has closed, so the elapsed time measures how
    // long it stayed open.
    link_error_popup("Link - TVK", "x");
    const qint64 closedAfter = t.elapsed();
    EXPECT_EQ(seen.title, "Link - TVK");
    EXPECT_EQ(seen.width, 130);
    EXPECT_EQ(seen.buttonLeft, 27);
    EXPECT_EQ(seen.buttonWidth, 75);
    EXPECT_GE(closedAfter, 250);

    // A long message widens the popup to the text; OK closes it at once.
    store::writeString("Link", "ErrorPopupSeconds", "30");
    rec.answer = [&](const ui::PopupRequest &r) {
        if (r.kind == ui::PopupKind::Panel) {
            seen.width = GetPanelAttribute(r.panel, ATTR_WIDTH).toInt();
            const int panel = r.panel;
            // The click is queued rather than made inside the callback, so it reaches the OK
            // button after the answer has returned and the popup is running.
            QTimer::singleShot(0, [panel] {
                qobject_cast<QAbstractButton *>(CtrlWidget(panel, "ERROR_OK"))->click();
            });
        }
        return ui::PopupAnswer{};
    };
    t.restart();
    // 80 'W' characters must widen the panel past 300. With a 30-second timeout, finishing in
    // under 10 seconds shows that OK closed the popup, not the timer.
    link_error_popup("Link - TVK", QString(80, 'W').toUtf8().constData());
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_GT(seen.width, 300);
}

TEST_F(Shell, ServerCloseNoticeWaitsForTheTransaction)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    store::writeString("Language", "Language", "2");
    store::writeString("Link", "Pause", "0");
    PopupRecorder rec;
    sim::Simulator device;
    const quint16 port = device.listenTcp(sim::Framing::Mbap);
    runProgram([&](int panel) {
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(panel, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(port));
        SetCtrlVal(panel, "PRINCIPAL_CONECTAR", 1);
        TVK_new_Abrir_Puerto(panel, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        device.setFault(sim::Fault::Close);
        unsigned char req[304] = {1, 3, 0, 6, 0, 2}, reply[304] = {};
        // The transmit returns -5 with the server gone, and no notice exists yet when it returns.
        // The notice appears later, and waitUntil polls until it does.
        EXPECT_EQ(Brix_Transmitir_Modbus(Puerto, req, 6, reply, 4, 0, "", TCP_Puerto, IP), -5);
        EXPECT_EQ(principal_link_notice(), nullptr); // nothing shown inside the exchange
        EXPECT_TRUE(waitUntil([&] { return principal_link_notice() != nullptr; }));
        // A notice that does not stop the program, not a modal popup.
        if (auto *notice = qobject_cast<QMessageBox *>(principal_link_notice())) {
            EXPECT_EQ(notice->windowTitle(), "TCP Client");
            EXPECT_EQ(notice->text(), "Server has closed connection!");
            EXPECT_FALSE(notice->isModal());
        } else {
            ADD_FAILURE() << "no notice";
        }
        // The notice is a QMessageBox of its own and not a recorded popup, so the recorder stays
        // empty.
        EXPECT_TRUE(rec.seen.isEmpty());
        delete principal_link_notice();
        click(panel, "PRINCIPAL_SALIR");
    });
}

TEST_F(Shell, ErrorPopupFilterDropsRoutineLinkFailures)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    // A short timeout so each popup that is shown closes itself quickly and the loop moves on.
    store::writeString("Link", "ErrorPopupSeconds", "0.05");
    // Language 2 (Alpha) is loaded so Label(n) yields the same texts the filter compares against.
    ASSERT_TRUE(language_load(2, {}, {}));
    PopupRecorder rec;
    const struct {
        QString message;
        bool shown;
    } rows[] = {
        {QString("%1\n(:1)").arg(Label(24)), false}, // no reply
        {QString("%1\n(:1)").arg(Label(25)), false}, // damaged reply
        {QString("x %1 y").arg(Label(22)), false},
        {QString("%1").arg(Label(23)), false},
        {QString("%1\n(:1)").arg(Label(21)), true},  // the device refused: shown
        {"Something else went wrong", true},
    };
    for (const auto &r : rows) {
        // Cleared per row so the count below belongs to this message alone. Labels 22 to 25 are
        // dropped even inside other text, as in "x … y", while label 21 and unrelated text are
        // shown.
        rec.seen.clear();
        Brix_Visualiza_mensaje_de_error("Alpha:21 - TVK", r.message.toUtf8().constData());
        EXPECT_EQ(rec.seen.size(), r.shown ? 1 : 0) << r.message.toStdString();
        if (r.shown && !rec.seen.isEmpty())
            EXPECT_EQ(rec.seen[0].title, "Alpha:21 - TVK");
    }
}

// The serial ports are listed once the main window has been painted (enumerating them
// would keep it from coming up), or at once when the port ring is used before that.
TEST_F(Shell, SerialPortsAreListedOnceTheWindowIsUpOrTheRingIsUsed)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    store::writeString("Language", "Language", "2");
    store::writeString("SerialPorts", "5", "/dev/tvk-test-port");
    // Returns the text of the port item whose data is 5, or an empty string when there is no such
    // item.
    const auto listed = [](int panel) {
        auto *ring = qobject_cast<QComboBox *>(CtrlWidget(panel, "PRINCIPAL_PUERTO"));
        const int i = ring ? ring->findData(5) : -1;
        return i < 0 ? QString() : ring->itemText(i);
    };

    // Never shown: the TCP choices alone until the ring is used.
    const int hidden = principal_load();
    ASSERT_GT(hidden, 0);
    auto *ring = qobject_cast<QComboBox *>(CtrlWidget(hidden, "PRINCIPAL_PUERTO"));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->count(), 2);
    EXPECT_EQ(listed(hidden), "");
    // A key press on the ring counts as using it and lists the serial ports at once. The TCP
    // choices stay last, and the current value 100 is kept.
    QTest::keyClick(ring, Qt::Key_Shift);
    EXPECT_EQ(listed(hidden), "5 - /dev/tvk-test-port");
    EXPECT_EQ(ring->itemData(ring->count() - 1).toInt(), 100); // the TCP choices stay last
    EXPECT_EQ(GetCtrlVal(hidden, "PRINCIPAL_PUERTO").toInt(), 100);
    // This panel was made outside tvk_main, so it is discarded here before the program run below.
    DiscardPanel(hidden);

    // The program: listed after the window came up, the choice kept.
    runProgram([&](int panel) {
        // Waits up to 5000 ms for the listing that follows the window coming up.
        EXPECT_TRUE(waitUntil([&] { return !listed(panel).isEmpty(); }, 5000));
        EXPECT_EQ(listed(panel), "5 - /dev/tvk-test-port");
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_PUERTO").toInt(), 100);
        click(panel, "PRINCIPAL_SALIR");
    });
}
