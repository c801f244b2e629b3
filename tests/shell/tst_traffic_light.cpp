// The main window's traffic light while a screen polls, offscreen with the real widgets and
// the simulated device: every exchange moves the light through sending, receiving and idle,
// and each of those pictures is the one made the first time it was shown. A picture made
// anew for every change would leave new scaled copies behind on every exchange, and the
// program's memory would grow for as long as a screen polls.
#include "app/connect.h"
#include "app/shell.h"
#include "app/traffic_light.h"
#include "device/accessors.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/engine.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/kit/link_args.h"
#include "sim/sim.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QLabel>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// The pixmap the status bar's light holds after each change, by picture.
QMap<QString, QSet<qint64>> g_shown;
void (*g_programLight)(const char *) = nullptr;

QLabel *statusLight()
{
    QWidget *main = PanelWidget(panelPrincipal);
    return main ? main->findChild<QLabel *>("PRINCIPAL_SEMAFORO") : nullptr;
}

void recordLight(const char *file)
{
    g_programLight(file);
    if (QLabel *light = statusLight())
        g_shown[QString::fromLatin1(file)].insert(light->pixmap().cacheKey());
}

class TrafficLight : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshStore();
        quickLinkSettings();
        ui::resetForTests();
        tvk_register_all();
        dir = std::make_unique<ProgramDir>(languageFile({"Zulu", "Alpha"}));
        etiqueta = Brix_AsignarIdioma();
        ASSERT_NE(etiqueta, nullptr);
        link_reset();
        sim::Options o;
        o.moving = false;
        device = std::make_unique<sim::Simulator>(o);
        const quint16 port = device->listenTcp(sim::Framing::Mbap);
        ASSERT_NE(port, 0);
        panelPrincipal = principal_load();
        ASSERT_GT(panelPrincipal, 0);
        icono_comunicaciones_barra_tareas = Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo();
        DisplayPanel(panelPrincipal);
        SetCtrlVal(panelPrincipal, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(panelPrincipal, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(panelPrincipal, "PRINCIPAL_TCP_PUERTO", int(port));
        SetCtrlVal(panelPrincipal, "PRINCIPAL_IDENTIDAD", 1);
        SetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR", 1);
        TVK_new_Abrir_Puerto(panelPrincipal, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_TRUE(link_is_open());
        ASSERT_NE(statusLight(), nullptr);

        // The program's own light, watched.
        LinkHost host = link_host();
        g_programLight = host.setIcon;
        ASSERT_NE(g_programLight, nullptr);
        host.setIcon = recordLight;
        link_set_host(host);
        g_shown.clear();
    }
    void TearDown() override
    {
        LinkHost host = link_host();
        if (g_programLight)
            host.setIcon = g_programLight;
        link_set_host(host);
        Brix_Cerrar_Puerto(Puerto);
        WT_RemoveSysTrayIcon(icono_comunicaciones_barra_tareas);
        icono_comunicaciones_barra_tareas = 0;
        device.reset();
        ui::resetForTests();
        panelPrincipal = 0;
        link_reset();
        language_free_table(etiqueta, etiqueta_slots);
        etiqueta = nullptr;
        etiqueta_slots = 0;
    }

    std::unique_ptr<ProgramDir> dir;
    std::unique_ptr<sim::Simulator> device;
};

} // namespace

TEST_F(TrafficLight, PollingShowsTheSamePicturesOverAndOver)
{
    // A screen's reads, one after another, as a poll makes them.
    for (int i = 0; i < 40; ++i) {
        float values[10] = {};
        ASSERT_EQ(TVK_new_Brix_Leer_Conf_Equipo(Puerto, Identidad, values, DEVICE_LINK), 1) << i;
    }
    EXPECT_EQ(traffic_light_picture(), ICON_IDLE);
    EXPECT_FALSE(traffic_light_dark());
    // Each picture the light went through: one pixmap, however many exchanges showed it.
    for (const char *file : {ICON_SENDING, ICON_RECEIVING, ICON_IDLE}) {
        ASSERT_TRUE(g_shown.contains(file)) << file;
        EXPECT_EQ(g_shown[file].size(), 1) << file;
    }

    // Drawing the light again for an unchanged link leaves its picture as it is; closing
    // the link darkens it, and opening it again brings back the idle picture shown before.
    const qint64 idle = statusLight()->pixmap().cacheKey();
    for (int i = 0; i < 3; ++i)
        traffic_light_refresh();
    EXPECT_EQ(statusLight()->pixmap().cacheKey(), idle);
    SetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR", 0);
    TVK_new_Abrir_Puerto(panelPrincipal, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(traffic_light_dark());
    const qint64 dark = statusLight()->pixmap().cacheKey();
    EXPECT_NE(dark, idle);
    SetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR", 1);
    TVK_new_Abrir_Puerto(panelPrincipal, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(traffic_light_dark());
    EXPECT_EQ(statusLight()->pixmap().cacheKey(), idle);
}
