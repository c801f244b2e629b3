// The main window when the device drops the link, offscreen with the real widgets, on the
// three link kinds: the light goes dark at once; a device that is back is reached again by
// the next exchange with the switch left On; a device that stays away turns the switch Off
// and gives the link settings back to the user. Each drop is one notice.
#include "app/connect.h"
#include "app/shell.h"
#include "app/traffic_light.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/report.h"
#include "tests/support/device_fixture.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

enum class Kind { Mbap, RtuTcp, Serial };

struct WindowCase {
    const char *name;
    Kind kind;
};
void PrintTo(const WindowCase &c, std::ostream *os) { *os << c.name; }

const char *const kSettings[] = {"PRINCIPAL_MODO", "PRINCIPAL_VELOCIDAD", "PRINCIPAL_PUERTO",
                                 "PRINCIPAL_IP", "PRINCIPAL_TCP_PUERTO", "PRINCIPAL_IDENTIDAD"};

class RelinkWindow : public DeviceFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    DeviceSetup setup() const override
    {
        DeviceSetup s;
        s.openLink = false;     // the main window's switch opens it
        s.programHost = true;   // the program's own link host, as start-up binds it
        s.languageIni = languageFile({"Zulu", "English"}, 560);
        return s;
    }
    void registerArea() override { tvk_register_all(); }
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(link_host().linkChanged, principal_link_changed);
        panelPrincipal = principal_load();
        ASSERT_GT(panelPrincipal, 0);
        icono_comunicaciones_barra_tareas = Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo();
        DisplayPanel(panelPrincipal);
        EXPECT_TRUE(traffic_light_dark()); // not connected yet

        if (kind() == Kind::Serial) {
            serveSerial();
            principal_fill_link_choices(panelPrincipal);
            SetCtrlVal(panelPrincipal, "PRINCIPAL_PUERTO", 1);
        } else {
            tcpPort = serveTcp(framing());
            ASSERT_NE(tcpPort, 0);
            SetCtrlVal(panelPrincipal, "PRINCIPAL_PUERTO", kind() == Kind::Mbap ? 100 : 99);
            SetCtrlVal(panelPrincipal, "PRINCIPAL_IP", "127.0.0.1");
            SetCtrlVal(panelPrincipal, "PRINCIPAL_TCP_PUERTO", int(tcpPort));
        }
        SetCtrlVal(panelPrincipal, "PRINCIPAL_IDENTIDAD", 1);
        flip(1);
        ASSERT_TRUE(popups->seen.isEmpty()) << popups->texts().join('|').toStdString();
        ASSERT_TRUE(connectedLooks());
        ASSERT_EQ(readOnce(), 1);
        EXPECT_FALSE(traffic_light_dark());
    }
    void TearDown() override
    {
        delete principal_link_notice();
        Brix_Cerrar_Puerto(Puerto);
        WT_RemoveSysTrayIcon(icono_comunicaciones_barra_tareas);
        icono_comunicaciones_barra_tareas = 0;
        DeviceFixture::TearDown();
        panelPrincipal = 0;
        link_reset();
    }

    Kind kind() const { return GetParam().kind; }
    sim::Framing framing() const { return kind() == Kind::Mbap ? sim::Framing::Mbap : sim::Framing::Rtu; }

    // A serial device under port number 1, as the settings store names it.
    void serveSerial()
    {
        const QString pty = servePty(9600, 0);
        ASSERT_FALSE(pty.isEmpty());
        store::writeString("SerialPorts", "1", pty);
    }
    // The device comes back where it was.
    void bringDeviceBack()
    {
        if (kind() == Kind::Serial)
            serveSerial();
        else
            ASSERT_EQ(serveTcp(framing(), "127.0.0.1", tcpPort), tcpPort);
    }

    static void flip(int on)
    {
        SetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR", on);
        TVK_new_Abrir_Puerto(panelPrincipal, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
    }
    // The switch On and every link setting dimmed; or the switch Off and all of them editable.
    static bool switchOn() { return GetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR").toInt() == 1; }
    static bool settingsDimmed(bool dimmed)
    {
        for (const char *c : kSettings)
            if (GetCtrlAttribute(panelPrincipal, c, ATTR_DIMMED).toBool() != dimmed)
                return false;
        return true;
    }
    static bool connectedLooks() { return switchOn() && settingsDimmed(true); }
    static bool disconnectedLooks() { return !switchOn() && settingsDimmed(false); }

    // One read with the link settings in use, as a screen does it.
    static int readOnce()
    {
        unsigned char request[304] = {}, reply[304] = {};
        Brix_Comando_Lectura(Identidad, 3, 6, 2, request);
        return Brix_Transmitir_Modbus(Puerto, request, 6, reply, 4, 0, Telefono, TCP_Puerto, IP);
    }

    // The link's notice: its title, its lines; and the line a drop gives.
    static QString noticeTitle()
    {
        QWidget *w = principal_link_notice();
        return w ? w->windowTitle() : QString();
    }
    static QStringList noticeLines()
    {
        auto *box = qobject_cast<QMessageBox *>(principal_link_notice());
        return box ? box->text().split('\n') : QStringList();
    }
    QString dropLine() const
    {
        return kind() == Kind::Serial ? "The serial port is no longer available!"
                                      : "Server has closed connection!";
    }

    quint16 tcpPort = 0;
};

TEST_P(RelinkWindow, DeviceBackIsReachedByTheNextExchange)
{
    sim->close(); // the gateway restarts, the adapter is pulled out
    // The light shows the closed link before anything more is sent.
    ASSERT_TRUE(waitUntil([] { return traffic_light_dark(); }));
    EXPECT_EQ(traffic_light_picture(), ICON_IDLE);
    bringDeviceBack();

    EXPECT_EQ(readOnce(), 1);
    EXPECT_TRUE(connectedLooks());
    EXPECT_FALSE(traffic_light_dark());
    EXPECT_TRUE(link_is_open());
    // One notice of the drop and of the link open again, no failed-connection line, and no
    // modal popup.
    ASSERT_TRUE(waitUntil([] { return principal_link_notice() != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(noticeTitle(), kind() == Kind::Serial ? "Apertura del Puerto" : "TCP Client");
    const QStringList lines = noticeLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], dropLine());
    EXPECT_TRUE(lines[1].startsWith("Connected again at ")) << lines[1].toStdString();
    EXPECT_TRUE(popups->seen.isEmpty()) << popups->texts().join('|').toStdString();

    // The user can still disconnect and connect as before.
    flip(0);
    EXPECT_TRUE(disconnectedLooks());
    EXPECT_TRUE(traffic_light_dark());
    flip(1);
    EXPECT_TRUE(connectedLooks());
    EXPECT_EQ(readOnce(), 1);
}

TEST_P(RelinkWindow, DeviceThatStaysAwaySwitchesTheLinkOff)
{
    sim->close();
    EXPECT_NE(readOnce(), 1);
    EXPECT_TRUE(disconnectedLooks());
    EXPECT_TRUE(traffic_light_dark());
    EXPECT_FALSE(link_is_open());
    // The reason, as when the switch itself cannot connect, joins the drop's one notice
    // (shown after the exchange).
    ASSERT_TRUE(waitUntil([] { return principal_link_notice() != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(noticeTitle(), kind() == Kind::Serial ? "Apertura del Puerto" : "TCP Client");
    const QStringList lines = noticeLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], dropLine());
    if (kind() != Kind::Serial)
        EXPECT_EQ(lines[1], "Connection to server failed !");
    EXPECT_TRUE(popups->seen.isEmpty()) << popups->texts().join('|').toStdString();

    // The settings are the user's again: with the device back, the switch connects.
    bringDeviceBack();
    flip(1);
    EXPECT_TRUE(connectedLooks());
    EXPECT_EQ(readOnce(), 1);
    EXPECT_FALSE(traffic_light_dark());
}

TEST_P(RelinkWindow, ANewMainWindowShowsTheSwitchOffAfterTheLinkIsGivenUp)
{
    sim->close();
    EXPECT_NE(readOnce(), 1);
    // The main window is built again (a language change) with the link's state.
    const int fresh = principal_load();
    ASSERT_GT(fresh, 0);
    principal_restore_link_state(fresh);
    EXPECT_EQ(GetCtrlVal(fresh, "PRINCIPAL_CONECTAR").toInt(), 0);
    EXPECT_FALSE(GetCtrlAttribute(fresh, "PRINCIPAL_PUERTO", ATTR_DIMMED).toBool());
    DiscardPanel(fresh);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RelinkWindow,
                         ::testing::Values(WindowCase{"ModbusTcp", Kind::Mbap},
                                           WindowCase{"RtuOverTcp", Kind::RtuTcp},
                                           WindowCase{"SerialPort", Kind::Serial}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
