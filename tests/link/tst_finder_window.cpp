// The device finder window on the real main window, offscreen, against the simulated device
// at address 17: found on TCP and put into the link settings; cancelled and closed while it
// searches; refused while connected.
#include "app/connect.h"
#include "app/finder.h"
#include "app/shell.h"
#include "device/finder.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/ports.h"
#include "sim/sim.h"
#include "tests/link/peer.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

class FinderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshStore();
        // The reply time-out is kept short so that silent probes end quickly. The nothing-found
        // test expects this same value back in the state text as "0.05 s".
        store::writeString("Link", "FinderReplyTimeout", "0.05");
        store::writeString("Link", "ConnectTimeout", "2");
        store::writeString("Language", "Language", "2");
        ui::resetForTests();
        // Called here and again in TearDown so that no finder panel, result list or search flag
        // carries over from one test into the next.
        finder_reset_for_tests();
        tvk_register_all();
        popups = std::make_unique<PopupRecorder>();
        dir = std::make_unique<ProgramDir>(languageFile({"Zulu", "English"}, 560));
        etiqueta = Brix_AsignarIdioma();
        ASSERT_NE(etiqueta, nullptr);
        link_set_host(LinkHost{});
        link_reset();
        sim::Options o;
        // The simulated device answers at address 17. That is the second address the quick search
        // tries when PRINCIPAL_IDENTIDAD is set to 17.
        o.id = 17;
        o.moving = false;
        device = std::make_unique<sim::Simulator>(o);
        mainPanel = principal_load();
        ASSERT_GT(mainPanel, 0);
        DisplayPanel(mainPanel);
    }
    void TearDown() override
    {
        finder_reset_for_tests();
        // Closes whatever Puerto holds. Only the refused-while-connected test opens one itself, as
        // port 100.
        Brix_Cerrar_Puerto(Puerto);
        device.reset();
        popups.reset();
        ui::resetForTests();
        // Clears port 1's serial path so that a pseudo-terminal path cannot stay set for the next
        // test.
        link_set_port_path(1, {});
        language_free_table(etiqueta, etiqueta_slots);
        etiqueta = nullptr;
        etiqueta_slots = 0;
    }
    // Asserts that the button exists and is enabled before clicking it. A click on a disabled Qt
    // button does nothing, so without this check the test would carry on as if the click had
    // worked.
    void click(const char *id)
    {
        auto *b = qobject_cast<QAbstractButton *>(CtrlWidget(finderPanel, id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString state() const { return GetCtrlVal(finderPanel, "FINDER_STATE").toString(); }

    std::unique_ptr<PopupRecorder> popups;
    std::unique_ptr<ProgramDir> dir;
    std::unique_ptr<sim::Simulator> device;
    int mainPanel = 0;
};

TEST_F(FinderWindow, FindsOnTcpAndPutsTheSettingsIntoTheMainWindow)
{
    const quint16 port = device->listenTcp(sim::Framing::Rtu);
    ASSERT_NE(port, 0);
    // Port 100 selects Modbus TCP framing and 99 selects RTU over TCP. The device speaks RTU, so
    // the search has to find the other framing, and FINDER_USE then has to write 99 back.
    SetCtrlVal(mainPanel, "PRINCIPAL_PUERTO", 100);
    SetCtrlVal(mainPanel, "PRINCIPAL_IP", "127.0.0.1");
    SetCtrlVal(mainPanel, "PRINCIPAL_TCP_PUERTO", int(port));
    SetCtrlVal(mainPanel, "PRINCIPAL_IDENTIDAD", 17);
    finder_window_open(0, nullptr, nullptr, mainPanel);
    ASSERT_GT(finderPanel, 0);
    EXPECT_TRUE(GetCtrlVal(finderPanel, "FINDER_WHERE").toString().contains(QString::number(port)));
    // Use stays dimmed until there is a result to use.
    EXPECT_TRUE(GetCtrlAttribute(finderPanel, "FINDER_USE", ATTR_DIMMED).toBool());

    click("FINDER_SEARCH"); // quick search: addresses 1 and 17, RTU frames first
    // The search runs to the end inside the click, so the results are final when the click
    // returns.
    EXPECT_FALSE(finder_searching());
    ASSERT_EQ(finder_results().size(), 1u);
    auto *list = qobject_cast<QListWidget *>(CtrlWidget(finderPanel, "FINDER_LIST"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith("address 17, RTU over TCP"));
    auto *bar = qobject_cast<QProgressBar *>(CtrlWidget(finderPanel, "FINDER_PROGRESS"));
    // A finished search leaves the progress bar full.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(link_tcp_socket(), nullptr); // the finder closed its connection

    click("FINDER_USE");
    EXPECT_EQ(GetCtrlVal(mainPanel, "PRINCIPAL_PUERTO").toInt(), 99); // RTU frames: 99
    EXPECT_EQ(GetCtrlVal(mainPanel, "PRINCIPAL_IDENTIDAD").toInt(), 17);
    click("FINDER_CLOSE");
    EXPECT_EQ(finderPanel, 0);
    // The window itself is the one modal popup; no message came with the search.
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Panel);
}

// A device or gateway that answers every unit id: one line in the list, not one per address.
TEST_F(FinderWindow, AGatewayAnsweringEveryAddressIsOneLine)
{
    // Model "TVK-01", version "V1.0 2024", as the model/version screen lays them out.
    const QByteArray block("1V0.2 20\0" "4" "VT-K10", 16);
    // Answers every unit id with the same 16-byte block. The reply PDU is the unit id from MBAP
    // byte 6, then function 3, then byte count 16, then the block, sent back under the request's
    // transaction id.
    linktest::ScriptedPeer gateway(true, [&](const QByteArray &req) {
        const QByteArray pdu = QByteArray(1, req[6]) + char(3) + char(16) + block;
        return std::vector<QByteArray>{linktest::ScriptedPeer::mbap(linktest::ScriptedPeer::mbapId(req), pdu)};
    });
    ASSERT_NE(gateway.port(), 0);
    // With 100 selected, Modbus TCP frames are tried first.
    SetCtrlVal(mainPanel, "PRINCIPAL_PUERTO", 100); // Modbus TCP first
    SetCtrlVal(mainPanel, "PRINCIPAL_IP", "127.0.0.1");
    SetCtrlVal(mainPanel, "PRINCIPAL_TCP_PUERTO", int(gateway.port()));
    finder_window_open(0, nullptr, nullptr, mainPanel);
    ASSERT_GT(finderPanel, 0);
    // Unticking Quick gives the full order over every address. Even so, the gateway sees only four
    // requests, because identical blocks from neighbouring and far addresses end the search early.
    qobject_cast<QCheckBox *>(CtrlWidget(finderPanel, "FINDER_QUICK"))->setChecked(false);
    click("FINDER_SEARCH");
    EXPECT_FALSE(finder_searching());
    ASSERT_EQ(finder_results().size(), 1u);
    auto *list = qobject_cast<QListWidget *>(CtrlWidget(finderPanel, "FINDER_LIST"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(),
              "address 1 (answers every address), Modbus TCP, \"TVK-01 V1.0 2024\"");
    // The four requests are address 1, its two neighbours and one far address.
    EXPECT_EQ(gateway.requests(), 4);
    click("FINDER_CLOSE");
}

// Nothing found: the window names the reply time-out setting and its value, since a device
// slower than it is never found.
TEST_F(FinderWindow, NothingFoundNamesTheReplyTimeOutSetting)
{
    const quint16 port = device->listenTcp(sim::Framing::Rtu);
    ASSERT_NE(port, 0);
    // The device stays silent, so every probe ends at the reply time-out.
    device->setFault(sim::Fault::Silence, 0, true);
    SetCtrlVal(mainPanel, "PRINCIPAL_PUERTO", 99);
    SetCtrlVal(mainPanel, "PRINCIPAL_IP", "127.0.0.1");
    SetCtrlVal(mainPanel, "PRINCIPAL_TCP_PUERTO", int(port));
    finder_window_open(0, nullptr, nullptr, mainPanel);
    ASSERT_GT(finderPanel, 0);
    click("FINDER_SEARCH");
    EXPECT_FALSE(finder_searching());
    EXPECT_TRUE(finder_results().empty());
    EXPECT_TRUE(state().contains("No device answered.")) << state().toStdString();
    // The state text names the setting that is worth raising when a slow device goes unfound.
    EXPECT_TRUE(state().contains("FinderReplyTimeout")) << state().toStdString();
    EXPECT_TRUE(state().contains("0.05 s")) << state().toStdString();
    click("FINDER_CLOSE");
}

TEST_F(FinderWindow, CancelAndCloseStopASearchThatWouldRunForHours)
{
    const QString pty = device->openPty(9600, 0);
    ASSERT_FALSE(pty.isEmpty());
    // Writing the pseudo-terminal path under SerialPorts as number 1 is read by
    // principal_fill_link_choices, which rebuilds the port chooser.
    store::writeString("SerialPorts", "1", pty); // the port chooser lists it as number 1
    device->setFault(sim::Fault::Silence, 0, true);
    principal_fill_link_choices(mainPanel);
    SetCtrlVal(mainPanel, "PRINCIPAL_PUERTO", 1);
    // Checks that the chooser really holds port 1 before the window reads the settings from it.
    ASSERT_EQ(GetCtrlVal(mainPanel, "PRINCIPAL_PUERTO").toInt(), 1);
    finder_window_open(0, nullptr, nullptr, mainPanel);
    ASSERT_GT(finderPanel, 0);
    // A full serial order against a silent device would run for hours unless the search is
    // stopped.
    qobject_cast<QCheckBox *>(CtrlWidget(finderPanel, "FINDER_QUICK"))->setChecked(false);

    // The search runs inside the click; the buttons are pressed from the event loop it runs.
    QTimer::singleShot(150, [this] {
        EXPECT_TRUE(finder_searching());
        // Search is dimmed for as long as a search runs, so it cannot be started twice.
        EXPECT_TRUE(GetCtrlAttribute(finderPanel, "FINDER_SEARCH", ATTR_DIMMED).toBool());
        click("FINDER_CANCEL");
    });
    click("FINDER_SEARCH");
    EXPECT_FALSE(finder_searching());
    EXPECT_EQ(state(), "Search cancelled.");
    EXPECT_TRUE(finder_results().empty());
    EXPECT_EQ(link_serial_port(1), nullptr);

    // Second round: Close is pressed mid-search. The window waits for the search to stop before it
    // goes, so finderPanel is already 0 when the click returns.
    QTimer::singleShot(150, [this] { click("FINDER_CLOSE"); });
    click("FINDER_SEARCH");
    EXPECT_EQ(finderPanel, 0); // closed once the search had stopped
    EXPECT_FALSE(finder_searching());
}

TEST_F(FinderWindow, RefusedWhileConnected)
{
    const quint16 port = device->listenTcp(sim::Framing::Mbap);
    SetCtrlVal(mainPanel, "PRINCIPAL_PUERTO", 100);
    SetCtrlVal(mainPanel, "PRINCIPAL_IP", "127.0.0.1");
    SetCtrlVal(mainPanel, "PRINCIPAL_TCP_PUERTO", int(port));
    // Marks the main window as connected and opens port 100 as a real connection would. Setting
    // Puerto lets TearDown close it.
    SetCtrlVal(mainPanel, "PRINCIPAL_CONECTAR", 1);
    ASSERT_EQ(Brix_Abrir_Puerto(100, 0, 8, 0, 1, port, "127.0.0.1"), 0);
    Puerto = 100;
    finder_window_open(0, nullptr, nullptr, mainPanel);
    // The window never opens. A single message popup explains why instead.
    EXPECT_EQ(finderPanel, 0);
    ASSERT_EQ(popups->texts().size(), 1);
    EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Message);
    EXPECT_EQ(popups->texts()[0], "Disconnect first: the finder needs the port.");
}

} // namespace
