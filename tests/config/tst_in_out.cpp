// The inputs-and-outputs hub: opened from the main window, its four buttons open their
// screens over it and each screen brings it back when closed; the layouts hold every
// control the screens use, of the kind they need.
#include "tests/config/iofixture.h"

#include "screens/config/in_out.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace iotest;

namespace {

// An empty subclass of IoFixture, so the hub tests are grouped under a suite name of their own;
// all setup and teardown come from IoFixture.
class Hub : public IoFixture {};

TEST_F(Hub, OpensOverTheMainWindowAndGoesBack)
{
    // openHub returns the hub's panel handle. The ASSERT stops the test before any handle lookup
    // if the hub failed to open and returned zero or less.
    const int hub = openHub();
    ASSERT_GT(hub, 0);
    EXPECT_FALSE(PanelWidget(origin)->isVisible());
    EXPECT_TRUE(PanelWidget(hub)->isVisible());
    EXPECT_EQ(GetPanelAttribute(hub, ATTR_TITLE).toString(), "Inputs and outputs");
    EXPECT_EQ(GetCtrlAttribute(hub, "IN_OUT_ENTRADA_ANAL", ATTR_LABEL_TEXT).toString(),
              "Analog input");
    EXPECT_EQ(GetCtrlAttribute(hub, "IN_OUT_SALIDA_ANAL_1", ATTR_LABEL_TEXT).toString(),
              "Analog output 1");
    EXPECT_EQ(GetCtrlAttribute(hub, "IN_OUT_SALIDA_ANAL_2", ATTR_LABEL_TEXT).toString(),
              "Analog output 2");
    EXPECT_EQ(GetCtrlAttribute(hub, "IN_OUT_DIGITAL", ATTR_LABEL_TEXT).toString(),
              "Digital inputs");
    // requests() lists what reached the simulated device, so an empty list shows that opening the
    // hub sent nothing.
    EXPECT_TRUE(requests().empty()) << "the hub itself reads nothing";

    QTest::mouseClick(qobject_cast<QPushButton *>(CtrlWidget(hub, "IN_OUT_CERRAR")),
                      Qt::LeftButton);
    // After the click the handle is gone, and io_open_panel answers 0 for the hub's resource,
    // meaning no panel of it is open.
    EXPECT_FALSE(PanelExists(hub));
    EXPECT_EQ(io_open_panel(PANEL_IN_OUT), 0);
    EXPECT_TRUE(PanelWidget(origin)->isVisible());
}

// Each hub button, clicked, opens its own screen (the layouts' callback names are bound,
// output 2's included) over the hidden hub; the screen's close button shows the hub again.
TEST_F(Hub, EachButtonOpensItsScreenAndItsCloseReturns)
{
    // Each case ties a hub button to the resource it opens, to that screen's close button and to
    // its expected title. Both output screens use the same close id, OUT_ANAL_CERRAR, so only the
    // panel handle passed to CtrlWidget tells them apart.
    const struct {
        const char *button;
        int panel; // the resource; its open panel from io_open_panel
        const char *close;
        const char *title;
    } cases[] = {
        {"IN_OUT_ENTRADA_ANAL", PANEL_IN_ANAL, "IN_ANAL_CERRAR", "Analog input"},
        {"IN_OUT_SALIDA_ANAL_1", PANEL_OUT_ANAL, "OUT_ANAL_CERRAR", "Analog output 1"},
        {"IN_OUT_SALIDA_ANAL_2", PANEL_OUT_ANAL_2, "OUT_ANAL_CERRAR", "Analog output 2"},
        {"IN_OUT_DIGITAL", PANEL_OUT_DIGITAL, "OUT_DIGITAL_CERRAR", "Digital inputs"},
    };
    // One hub serves all four cases. Each pass must end with the hub visible again, which the last
    // checks of the loop confirm before the next button is clicked.
    const int hub = openHub();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(qobject_cast<QPushButton *>(CtrlWidget(hub, c.button)),
                          Qt::LeftButton);
        // The click returns no handle, so the screen's panel is found through its resource.
        const int screen = io_open_panel(c.panel);
        ASSERT_GT(screen, 0);
        EXPECT_TRUE(PanelWidget(screen)->isVisible());
        EXPECT_FALSE(PanelWidget(hub)->isVisible());
        EXPECT_EQ(GetPanelAttribute(screen, ATTR_TITLE).toString(), c.title);
        QTest::mouseClick(qobject_cast<QPushButton *>(CtrlWidget(screen, c.close)),
                          Qt::LeftButton);
        EXPECT_FALSE(PanelExists(screen));
        // Closing destroys the screen's panel, so its resource reports 0 again and the next case
        // starts with no screen open.
        EXPECT_EQ(io_open_panel(c.panel), 0);
        EXPECT_TRUE(PanelWidget(hub)->isVisible());
        // The main window stays hidden the whole time, because leaving a screen returns to the hub
        // and not further back.
        EXPECT_FALSE(PanelWidget(origin)->isVisible());
    }
}

// The window's own close box runs the screen's close button.
TEST_F(Hub, TitleBarCloseActsAsTheCloseButton)
{
    const int hub = openHub();
    // commit runs the hub's callback for output 2 directly, with no button click.
    commit(TVK_new_Anal_Output_2, hub);
    const int out2 = io_open_panel(PANEL_OUT_ANAL_2);
    // QWidget::close() sends the same close event the title bar's close box sends. The result must
    // match the close button: the panel is gone and the hub is shown.
    PanelWidget(out2)->close();
    EXPECT_EQ(io_open_panel(PANEL_OUT_ANAL_2), 0);
    EXPECT_TRUE(PanelWidget(hub)->isVisible());
    // Closing the hub the same way must give the main window back.
    PanelWidget(hub)->close();
    EXPECT_EQ(io_open_panel(PANEL_IN_OUT), 0);
    EXPECT_TRUE(PanelWidget(origin)->isVisible());
}

// Drives every screen through its open, timer and save callbacks. It then requires that no control
// id was asked for and not found, and that the controls the screens read from have the widget
// class and limits those reads need.
TEST_F(Hub, EveryControlTheScreensUseExistsWithItsKind)
{
    // Resets the list of missing controls, so that only lookups made in this test are compared
    // with the empty list at the end.
    ui::clearMissingControls();
    const int hub = openHub();

    commit(TVK_new_Anal_Input, hub);
    const int in = io_open_panel(PANEL_IN_ANAL);
    // tick runs a callback as a tick of the named timer control. Each timer of the input screen
    // runs once, so its lookups are made.
    tick(TVK_new_Timeloop_In_anal, in, "IN_ANAL_TIMER");
    tick(TVK_new_Timeloop_AI_Val, in, "IN_ANAL_TIMER_VALOR");
    commit(TVK_new_Guardar_Anal_In, in);

    // Both outputs are opened before either one is ticked, so both panels exist at the same time.
    for (auto open : {TVK_new_Anal_Output, TVK_new_Anal_Output_2}) {
        commit(open, hub);
    }
    const int out1 = io_open_panel(PANEL_OUT_ANAL), out2 = io_open_panel(PANEL_OUT_ANAL_2);
    for (int out : {out1, out2}) {
        // Both output panels use the same control ids; only the callbacks differ, chosen by
        // whether this is the second output's handle.
        const bool second = out == out2;
        tick(second ? TVK_new_Timeloop_Out_anal_2 : TVK_new_Timeloop_Out_anal, out,
             "OUT_ANAL_TIMER");
        tick(second ? Grafico_2 : Grafico, out, "OUT_ANAL_TIMER_GRAFICO");
        tick(second ? TVK_new_Timeloop_AO_Valor_2 : TVK_new_Timeloop_AO_Valor, out,
             "OUT_ANAL_TIMER_VALOR");
        commit(second ? TVK_new_Guardar_Anal_Out_2 : TVK_new_Guardar_Anal_Out, out);
    }

    commit(TVK_new_Digital_Input, hub);
    const int dig = io_open_panel(PANEL_OUT_DIGITAL);
    tick(TVK_new_Timeloop_Out_digital, dig, "OUT_DIGITAL_TIMER");
    commit(TVK_new_Guardar_Out_Digital, dig);

    // Any id that a callback above asked for and the layouts lack would appear in this list.
    EXPECT_EQ(ui::missingControls(), QStringList());

    // Kinds: what the screens read back must come from controls that hold it.
    const struct {
        int panel;
        const char *id;
        const char *kind;
    } kinds[] = {
        {in, "IN_ANAL_VALOR", "TvkGauge"},         {in, "IN_ANAL_UNIDAD", "QLineEdit"},
        {in, "IN_ANAL_TIPO", "TvkSwitch"},         {in, "IN_ANAL_FONDO_ESCALA_A", "QSpinBox"},
        {in, "IN_ANAL_FONDO_ESCALA_B", "QSpinBox"}, {in, "IN_ANAL_MODO", "QComboBox"},
        {in, "IN_ANAL_X2", "QLineEdit"},           {in, "IN_ANAL_ORIGEN", "QLabel"},
        {out1, "OUT_ANAL_GRAFICO", "TvkGraph"},
        {out2, "OUT_ANAL_GRAFICO", "TvkGraph"},
        {out2, "OUT_ANAL_MANUAL", "TvkSwitch"},
        {out2, "OUT_ANAL_VARIABLE", "QComboBox"},
        {out2, "OUT_ANAL_VALOR_MANUAL", "QLineEdit"},
        {dig, "OUT_DIGITAL_CONF_ENTRADA_1", "QSpinBox"},
        {dig, "OUT_DIGITAL_PULSOS_2", "QLineEdit"},
    };
    // inherits() also matches base classes by name, so a subclass of the listed kind passes. A
    // failure prints the actual class name.
    for (const auto &k : kinds) {
        QWidget *w = CtrlWidget(k.panel, k.id);
        ASSERT_NE(w, nullptr) << k.id;
        EXPECT_TRUE(w->inherits(k.kind)) << k.id << " is a " << w->metaObject()->className();
    }
    // The unit text holds at most 39 characters, a configuration byte at most 255.
    EXPECT_EQ(qobject_cast<QLineEdit *>(CtrlWidget(in, "IN_ANAL_UNIDAD"))->maxLength(), 39);
    // Both configuration spin boxes of the digital screen must be bounded to 0..255.
    for (const char *id : {"OUT_DIGITAL_CONF_ENTRADA_1", "OUT_DIGITAL_CONF_ENTRADA_2"}) {
        auto *s = qobject_cast<QSpinBox *>(CtrlWidget(dig, id));
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 255);
    }
}

} // namespace
