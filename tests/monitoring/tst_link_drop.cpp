// The program while a polling screen is open and the device drops the link: one notice per
// drop, in the chosen language, in a window that does not stop the program (a failed
// reconnect joins the same notice); the connect switch and the traffic light say what the
// link is after the drop, after the automatic reconnect, while the device stays away (the
// screen tries again on each of its ticks and the switch stays On) and once the screen is
// closed with the device still away (the link given up). The main window, the program's own
// link host and the shipped language file, offscreen.
#include "app/connect.h"
#include "app/shell.h"
#include "app/traffic_light.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/kit/stale.h"
#include "screens/monitoring/monitoring.h"
#include "tests/support/device_fixture.h"
#include "ui/runtime.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

using namespace testsupport;

namespace {

// What the link told the program, in order (the program's own hook still runs).
std::vector<LinkEvent> g_linkEvents;

struct LanguageCase {
    const char *name;
    int section;     // 2 English, 3 German
    QString title;   // the notice's title
    QString dropped; // the drop's line
    QString failed;  // the failed reconnect's line
    QString back;    // the start of the line that says the link is open again
};
void PrintTo(const LanguageCase &c, std::ostream *os) { *os << c.name; }

class LinkDrop : public DeviceFixture, public ::testing::WithParamInterface<LanguageCase> {
protected:
    DeviceSetup setup() const override { return DeviceSetup::program(); }
    void registerArea() override { tvk_register_all(); }
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (HasFatalFailure())
            return;
        useLanguage(GetParam().section);
        panelPrincipal = principal_load();
        ASSERT_GT(panelPrincipal, 0);
        icono_comunicaciones_barra_tareas = Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo();
        DisplayPanel(panelPrincipal);
        g_linkEvents.clear();
        LinkHost host = link_host();
        host.linkChanged = [](LinkEvent e, int code) {
            g_linkEvents.push_back(e);
            principal_link_changed(e, code);
        };
        link_set_host(host);
        port = serveTcp(sim::Framing::Mbap);
        ASSERT_NE(port, 0);
        SetCtrlVal(panelPrincipal, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(panelPrincipal, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(panelPrincipal, "PRINCIPAL_TCP_PUERTO", int(port));
        SetCtrlVal(panelPrincipal, "PRINCIPAL_IDENTIDAD", 1);
        SetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR", 1);
        TVK_new_Abrir_Puerto(panelPrincipal, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_TRUE(switchOn());
        commit(TVK_parametros_red, panelPrincipal, "PRINCIPAL_PARAMETROS");
        screen = panelParametros;
        ASSERT_GT(screen, 0);
        SetCtrlAttribute(screen, "PARAMETROS_TIMER", ATTR_ENABLED, false);
        poll();
        ASSERT_FALSE(kit::isStale(CtrlWidget(screen, "PARAMETROS_VALOR_0")));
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

    void poll() { tick(TVK_new_datos_timeloop, screen, "PARAMETROS_TIMER"); }
    void closeScreen() { commit(TVK_new_Terminar_Tomadatos, screen, "PARAMETROS_SALIR"); }
    QString lastGoodRead() const { return GetCtrlVal(screen, "lastGoodRead").toString(); }
    static bool switchOn() { return GetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR").toInt() == 1; }
    static bool settingsDimmed()
    {
        return GetCtrlAttribute(panelPrincipal, "PRINCIPAL_IP", ATTR_DIMMED).toBool()
               && GetCtrlAttribute(panelPrincipal, "PRINCIPAL_PUERTO", ATTR_DIMMED).toBool();
    }
    // The notice windows open now.
    static QList<QMessageBox *> notices()
    {
        QList<QMessageBox *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w);
                box && box->objectName() == "linkNotice" && box->isVisible())
                found << box;
        return found;
    }

    int screen = 0;
    quint16 port = 0;
};

TEST_P(LinkDrop, ADropThatComesBackGivesOneNoticeAndTheSwitchStaysOn)
{
    const LanguageCase &c = GetParam();
    faultAfter(0, sim::Fault::Close);
    poll();
    // The drop: said once, without stopping anything; the light is dark, the switch On (the
    // next exchange opens the link again).
    ASSERT_TRUE(waitUntil([] { return !notices().isEmpty(); }));
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0]->windowTitle(), c.title);
    EXPECT_EQ(notices()[0]->text(), c.dropped);
    EXPECT_FALSE(notices()[0]->isModal());
    EXPECT_TRUE(popups->seen.isEmpty()) << popups->texts().join('|').toStdString();
    EXPECT_TRUE(traffic_light_dark());
    EXPECT_TRUE(switchOn());
    EXPECT_TRUE(kit::isStale(CtrlWidget(screen, "PARAMETROS_VALOR_0")));

    // The automatic reconnect: the light lit, the switch On, the values live again.
    poll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(link_is_open());
    EXPECT_FALSE(traffic_light_dark());
    EXPECT_TRUE(switchOn());
    EXPECT_TRUE(settingsDimmed());
    EXPECT_FALSE(kit::isStale(CtrlWidget(screen, "PARAMETROS_VALOR_0")));
    // The notice still open says the link is back, and when: it never stands there as if
    // the device were still away.
    ASSERT_EQ(notices().size(), 1);
    const QStringList lines = notices()[0]->text().split('\n');
    ASSERT_EQ(lines.size(), 2) << notices()[0]->text().toStdString();
    EXPECT_EQ(lines[0], c.dropped);
    EXPECT_TRUE(lines[1].startsWith(c.back) && lines[1].contains(QRegularExpression("\\d:\\d\\d:\\d\\d")))
        << lines[1].toStdString();
    EXPECT_TRUE(popups->seen.isEmpty());
}

TEST_P(LinkDrop, ADeviceAwayForSeveralTicksIsPolledAgainByItselfWithOneNotice)
{
    const LanguageCase &c = GetParam();
    sim->setF32(6, 231.0f);
    poll();
    sim->close(); // the gateway restarts: nothing listens on its port for a while
    poll();
    const QString since = lastGoodRead();
    ASSERT_FALSE(since.isEmpty());
    poll();
    poll();
    ASSERT_TRUE(waitUntil([] { return !notices().isEmpty(); }));
    QCoreApplication::processEvents();
    // One try to open the link per tick, and nothing else.
    EXPECT_EQ(g_linkEvents, (std::vector<LinkEvent>{LinkEvent::Dropped, LinkEvent::StillAway,
                                                    LinkEvent::StillAway, LinkEvent::StillAway}));
    // One window: the drop, then the failed reconnect's reason, once.
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0]->windowTitle(), c.title);
    EXPECT_EQ(notices()[0]->text(), c.dropped + "\n" + c.failed);
    EXPECT_TRUE(popups->seen.isEmpty()) << popups->texts().join('|').toStdString();
    // The operator's intent stands: the switch On, the settings dimmed; the light dark.
    EXPECT_TRUE(link_in_use());
    EXPECT_FALSE(link_is_open());
    EXPECT_TRUE(switchOn());
    EXPECT_TRUE(settingsDimmed());
    EXPECT_TRUE(traffic_light_dark());
    EXPECT_TRUE(kit::isStale(CtrlWidget(screen, "PARAMETROS_VALOR_0")));
    EXPECT_EQ(lastGoodRead(), since);

    // The operator closes the notice: later failed tries open no other.
    notices()[0]->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(waitUntil([] { return notices().isEmpty() && !principal_link_notice(); }));
    poll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_EQ(g_linkEvents.size(), 5u);

    // The gateway is back on its port: the next tick reaches it, the values are live again.
    ASSERT_EQ(serveTcp(sim::Framing::Mbap, "127.0.0.1", port), port);
    sim->setF32(6, 232.0f);
    poll();
    QCoreApplication::processEvents();
    EXPECT_EQ(g_linkEvents.back(), LinkEvent::Reopened);
    EXPECT_TRUE(link_is_open());
    EXPECT_FALSE(traffic_light_dark());
    EXPECT_TRUE(switchOn());
    EXPECT_TRUE(settingsDimmed());
    EXPECT_EQ(QLocale().toDouble(text(screen, "PARAMETROS_VALOR_0")), 232.0);
    EXPECT_FALSE(kit::isStale(CtrlWidget(screen, "PARAMETROS_VALOR_0")));
    EXPECT_TRUE(lastGoodRead().isEmpty());
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_TRUE(popups->seen.isEmpty());

    // A healthy link: polling goes on and nothing more is opened; closing the screen leaves
    // the link as it is.
    poll();
    EXPECT_EQ(g_linkEvents.size(), 6u);
    closeScreen();
    EXPECT_TRUE(link_is_open());
    EXPECT_TRUE(switchOn());
    EXPECT_EQ(g_linkEvents.size(), 6u);
}

TEST_P(LinkDrop, ClosingTheScreenWhileTheDeviceIsAwayGivesTheLinkUp)
{
    const LanguageCase &c = GetParam();
    sim->close(); // the device goes away for good
    poll();
    ASSERT_TRUE(switchOn());
    ASSERT_TRUE(link_in_use());
    closeScreen();
    // The link is given up: the switch Off, the settings the user's again, the light dark.
    EXPECT_EQ(g_linkEvents, (std::vector<LinkEvent>{LinkEvent::Dropped, LinkEvent::StillAway,
                                                    LinkEvent::Lost}));
    EXPECT_FALSE(link_in_use());
    EXPECT_FALSE(switchOn());
    EXPECT_FALSE(settingsDimmed());
    EXPECT_TRUE(traffic_light_dark());
    EXPECT_TRUE(PanelWidget(panelPrincipal)->isVisible());
    // Still the drop's one notice, its reason said once.
    ASSERT_TRUE(waitUntil([] { return !notices().isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0]->text(), c.dropped + "\n" + c.failed);
    EXPECT_TRUE(popups->seen.isEmpty()) << popups->texts().join('|').toStdString();

    // Given up means given up: the device back, nothing opens the link until the operator.
    ASSERT_EQ(serveTcp(sim::Framing::Mbap, "127.0.0.1", port), port);
    commit(TVK_parametros_red, panelPrincipal, "PRINCIPAL_PARAMETROS");
    screen = panelParametros;
    SetCtrlAttribute(screen, "PARAMETROS_TIMER", ATTR_ENABLED, false);
    sim->clearRequests();
    poll();
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(g_linkEvents.size(), 3u);
    EXPECT_TRUE(kit::isStale(CtrlWidget(screen, "PARAMETROS_VALOR_0")));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LinkDrop,
    ::testing::Values(LanguageCase{"English", 2, "TCP Client", "Server has closed connection!",
                                   "Connection to server failed !", "Connected again at "},
                      LanguageCase{"German", 3, "TCP-Client",
                                   "Der Server hat die Verbindung geschlossen!",
                                   "Verbindung zum Server fehlgeschlagen!", "Wieder verbunden um "}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
