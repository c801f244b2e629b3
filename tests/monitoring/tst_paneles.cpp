// The monitoring layouts hold every control the screens ask for, of the kind they need.
#include "tests/monitoring/monfixture.h"

#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace montest;

namespace {

// Paneles adds nothing of its own: the tests use MonFixture's origin panel, simulated device `sim`
// and its commit and tick helpers.
class Paneles : public MonFixture {};

TEST_F(Paneles, EveryControlTheScreensUseExists)
{
    // The record of controls asked for but not found is emptied first, so the final comparison
    // counts only the lookups made by this test's screens.
    ui::clearMissingControls();
    sim->setReg(816, 4); // relay 1 multi-function: the slot markers are used too
    sim->setReg(827, 2);

    // Each screen is opened from origin, each of its timers is ticked once so their callbacks read
    // and write their controls, and then it is closed through its own close callback; every
    // control lookup on that path is recorded.
    commit(TVK_new_Estado, origin);
    const int estado = panelEstado;
    tick(TVK_new_Timeloop_Estado, estado, "ESTADO_TIMER");
    tick(TVK_new_Timeloop_Estado_2, estado, "ESTADO_TIMER_2");
    tick(timer_hora, estado, "ESTADO_TIMER_HORA");
    // A snapshot and a live pass against the answering device leave the live timer running.
    EXPECT_TRUE(GetCtrlAttribute(estado, "ESTADO_TIMER_2", ATTR_ENABLED).toBool());
    commit(TVK_new_Terminar_Estado, estado);

    commit(TVK_parametros_red, origin);
    const int parametros = panelParametros;
    tick(TVK_new_datos_timeloop, parametros, "PARAMETROS_TIMER");
    EXPECT_TRUE(GetCtrlAttribute(parametros, "PARAMETROS_TIMER", ATTR_ENABLED).toBool());
    commit(TVK_new_Terminar_Tomadatos, parametros);

    commit(TVK_new_Energia, origin);
    const int energia = panelEnergia;
    tick(TVK_new_energia_timeloop, energia, "ENERGIA_TIMER");
    EXPECT_TRUE(GetCtrlAttribute(energia, "ENERGIA_TIMER", ATTR_ENABLED).toBool());
    commit(TVK_new_Reset_Energia, energia);
    // The reset dialog only exists while the energy screen is open, so it is opened from there,
    // its password field read, and closed by the callback bound to its cancel button.
    const int reset = panelResetEnergia;
    ASSERT_GT(reset, 0);
    GetCtrlVal(reset, "RESET_ENERGIA_CONTRASENA");
    commit(TQ50_Terminar_Contrasena_Ener, reset);
    commit(TVK_new_Terminar_Energia, energia);

    // Comparing against an empty QStringList makes a failure print the names of the controls that
    // were looked up and not found.
    EXPECT_EQ(ui::missingControls(), QStringList());
}

// A screen's global names its panel exactly while that panel exists: a panel that goes
// otherwise than by its close button (the program ending) is forgotten too, and the late
// removal of a closed panel does not forget the panel of the screen opened again meanwhile.
TEST_F(Paneles, ThePanelGlobalsNameOnlyPanelsThatExist)
{
    commit(TVK_parametros_red, origin);
    // The panel id is kept because panelParametros is reused for the second opening below.
    const int first = panelParametros;
    ASSERT_GT(first, 0);
    commit(TVK_new_Terminar_Tomadatos, first);
    commit(TVK_parametros_red, origin); // the closed panel's window is not deleted yet
    const int second = panelParametros;
    ASSERT_GT(second, 0);
    // Flushing deferred deletes only now destroys the first panel's window after the second panel
    // exists; that late removal must not reset the global to 0.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panelParametros, second);

    commit(TVK_new_Estado, origin);
    commit(TVK_new_Energia, origin);
    commit(TVK_new_Reset_Energia, panelEnergia);
    ASSERT_GT(panelEstado, 0);
    ASSERT_GT(panelResetEnergia, 0);
    ui::resetForTests(); // every window goes at once
    // Every global is back to 0 after all windows go at once, panelParametros included, though its
    // screen was never closed by its button.
    EXPECT_EQ(panelEstado, 0);
    EXPECT_EQ(panelParametros, 0);
    EXPECT_EQ(panelEnergia, 0);
    EXPECT_EQ(panelResetEnergia, 0);
}

TEST_F(Paneles, ControlKindsAndWiring)
{
    // Each layout loads; the timers, buttons and close controls name their callbacks.
    struct Bound {
        // A resource id of a panel in kPanelFile, loaded fresh for each row.
        int resource;
        const char *ctrl, *callback;
    };
    const Bound bound[] = {
        {PANEL_ESTADO, "ESTADO_TIMER", "TVK_new_Timeloop_Estado"},
        {PANEL_ESTADO, "ESTADO_TIMER_2", "TVK_new_Timeloop_Estado_2"},
        {PANEL_ESTADO, "ESTADO_TIMER_HORA", "timer_hora"},
        {PANEL_ESTADO, "ESTADO_SALIR", "TVK_new_Terminar_Estado"},
        {PANEL_PARAMETROS, "PARAMETROS_TIMER", "TVK_new_datos_timeloop"},
        {PANEL_PARAMETROS, "PARAMETROS_SALIR", "TVK_new_Terminar_Tomadatos"},
        {PANEL_ENERGIA, "ENERGIA_TIMER", "TVK_new_energia_timeloop"},
        {PANEL_ENERGIA, "ENERGIA_RESET", "TVK_new_Reset_Energia"},
        {PANEL_ENERGIA, "ENERGIA_SALIR", "TVK_new_Terminar_Energia"},
        {PANEL_RESET_ENERGIA, "RESET_ENERGIA_ACEPTAR", "TQ50_reset_ener_cont"},
        {PANEL_RESET_ENERGIA, "RESET_ENERGIA_CANCELAR", "TQ50_Terminar_Contrasena_Ener"},
    };
    for (const Bound &b : bound) {
        const int p = LoadPanel(0, kPanelFile, b.resource);
        ASSERT_GT(p, 0) << b.resource;
        QWidget *w = CtrlWidget(p, b.ctrl);
        ASSERT_NE(w, nullptr) << b.ctrl;
        // The binding is the callback's name held as the "callback" property on the control,
        // compared as text.
        EXPECT_EQ(w->property("callback").toString(), b.callback);
        if (auto *t = qobject_cast<TvkTimer *>(w))
            EXPECT_FALSE(t->isActive()) << b.ctrl; // started by their screen, not by loading
        // Each layout is discarded right after its check, so no row sees another row's panel.
        DiscardPanel(p);
    }
    const std::pair<int, const char *> closers[] = {{PANEL_ESTADO, "ESTADO_SALIR"},
                                                    {PANEL_PARAMETROS, "PARAMETROS_SALIR"},
                                                    {PANEL_ENERGIA, "ENERGIA_SALIR"},
                                                    {PANEL_RESET_ENERGIA, "RESET_ENERGIA_CANCELAR"}};
    for (const auto &[resource, close] : closers) {
        const int p = LoadPanel(0, kPanelFile, resource);
        // The panel widget's "closeControl" property names the control whose callback runs when
        // the panel is closed.
        EXPECT_EQ(PanelWidget(p)->property("closeControl").toString(), close);
        DiscardPanel(p);
    }

    const int p = LoadPanel(0, kPanelFile, PANEL_ESTADO);
    // ESTADO_SALIDAS must be a QTabWidget with two pages; each page is addressed as its own panel,
    // and both hold controls of the same names.
    auto *tabs = qobject_cast<QTabWidget *>(CtrlWidget(p, "ESTADO_SALIDAS"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    for (int i = 0; i < 2; ++i) {
        int page = 0;
        // GetPanelHandleFromTabPage returns 0 on success and writes the page's panel handle into
        // page; the control lookups below use that handle, not p.
        ASSERT_EQ(GetPanelHandleFromTabPage(p, "ESTADO_SALIDAS", i, &page), 0);
        EXPECT_NE(qobject_cast<TvkGraph *>(CtrlWidget(page, "SALIDA_GRAFICO")), nullptr);
        EXPECT_NE(qobject_cast<TvkGauge *>(CtrlWidget(page, "SALIDA_VALOR")), nullptr);
        EXPECT_NE(qobject_cast<TvkLed *>(CtrlWidget(page, "SALIDA_MANUAL")), nullptr);
    }
    // Five gauges named ESTADO_POT_1 to ESTADO_POT_5, their names built from n.
    for (int n = 1; n <= 5; ++n)
        EXPECT_NE(qobject_cast<TvkGauge *>(CtrlWidget(p, ("ESTADO_POT_" + std::to_string(n)).c_str())),
                  nullptr);
    EXPECT_NE(qobject_cast<TvkGauge *>(CtrlWidget(p, "ESTADO_AI")), nullptr);
    EXPECT_NE(qobject_cast<TvkPicture *>(CtrlWidget(p, "ESTADO_RELE_1")), nullptr);
    EXPECT_NE(qobject_cast<TvkPicture *>(CtrlWidget(p, "ESTADO_RELE_2")), nullptr);
    EXPECT_NE(qobject_cast<TvkSwitch *>(CtrlWidget(p, "ESTADO_R1_OPCION")), nullptr);
    EXPECT_NE(qobject_cast<TvkLed *>(CtrlWidget(p, "ESTADO_R2_F3_ESTADO")), nullptr);
    DiscardPanel(p);

    const int r = LoadPanel(0, kPanelFile, PANEL_RESET_ENERGIA);
    auto *pw = qobject_cast<QLineEdit *>(CtrlWidget(r, "RESET_ENERGIA_CONTRASENA"));
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password); // masked already in the layout
    DiscardPanel(r);
}

// Each builder registered for the three screens returns nullptr, so no layout can be built.
TEST_F(Paneles, AScreenThatCannotLoadLeavesItsOriginShown)
{
    // A layout that cannot be built: the window the operator clicked in stays on screen
    // instead of being hidden with nothing in its place.
    for (int resource : {PANEL_ESTADO, PANEL_PARAMETROS, PANEL_ENERGIA})
        ui::registerPanel(resource, "broken", [] { return static_cast<QWidget *>(nullptr); });
    commit(TVK_new_Estado, origin);
    commit(TVK_parametros_red, origin);
    commit(TVK_new_Energia, origin);
    // With all three openings failed, origin is still visible and every screen global stays 0.
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    EXPECT_EQ(panelEstado, 0);
    EXPECT_EQ(panelParametros, 0);
    EXPECT_EQ(panelEnergia, 0);
    // No request reached the device: a screen whose layout failed starts no reads.
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Paneles, StatusScreenDisplaysTakeNoInput)
{
    commit(TVK_new_Estado, origin);
    const int p = panelEstado;
    // The snapshot timer is stopped so no tick runs while the controls are inspected.
    SetCtrlAttribute(p, "ESTADO_TIMER", ATTR_ENABLED, false);
    auto *ring = qobject_cast<QComboBox *>(CtrlWidget(p, "ESTADO_R1_FUNCION"));
    ASSERT_NE(ring, nullptr);
    // The ring box and the switch ignore mouse events, so a click cannot change what they show.
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto *sw = qobject_cast<TvkSwitch *>(CtrlWidget(p, "ESTADO_R2_OPCION"));
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto *field = qobject_cast<QLineEdit *>(CtrlWidget(p, "ESTADO_IDENTIDAD"));
    ASSERT_NE(field, nullptr);
    // The identity field is read-only rather than ignoring the mouse, so its text can still be
    // selected.
    EXPECT_TRUE(field->isReadOnly());
}

} // namespace
