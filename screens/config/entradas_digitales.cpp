// Digital inputs screen: the state and pulse count of both inputs as they were when the
// screen opened (read once per opening), and the configuration byte of each input
// (register 815: input 1 in the high byte, input 2 in the low byte).
#include "screens/config/common.h"
#include "screens/config/in_out.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "screens/kit/link_args.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

namespace {

constexpr kit::ScreenControls kDigitalInputControls{"OUT_DIGITAL_ORIGEN", "OUT_DIGITAL_GUARDAR"};

// The open digital inputs screen: its one read, its save and its close.
class DigitalInputsScreen : public config::ReturningScreen {
public:
    DigitalInputsScreen(int panel, int opener)
        : ReturningScreen(panel, kDigitalInputControls, opener)
    {
    }

    void read();
    void save();
};

void DigitalInputsScreen::read()
{
    const int p = panel();
    // Once per opening: nothing starts this timer again.
    ResetTimer(p, "OUT_DIGITAL_TIMER");
    SetCtrlAttribute(p, "OUT_DIGITAL_TIMER", ATTR_ENABLED, false);
    beginRead();

    // Two requests with a pause between them; when the second fails the first one's values
    // are not shown either, so the screen never mixes a state with no configuration.
    float v[8] = {};
    if (TVK_new_Brix_Leer_In_Digital(Puerto, Identidad, v, DEVICE_LINK) != 1) {
        endRead(kit::ReadOutcome::Failed);
        return;
    }
    SetCtrlVal(p, "OUT_DIGITAL_ENTRADA_1", kit::toInteger(v[0]));
    SetCtrlVal(p, "OUT_DIGITAL_ENTRADA_2", kit::toInteger(v[1]));
    SetCtrlVal(p, "OUT_DIGITAL_PULSOS_1", kit::toInteger(v[4]));
    SetCtrlVal(p, "OUT_DIGITAL_PULSOS_2", kit::toInteger(v[5]));
    SetCtrlVal(p, "OUT_DIGITAL_CONF_ENTRADA_1", kit::toInteger(v[6]));
    SetCtrlVal(p, "OUT_DIGITAL_CONF_ENTRADA_2", kit::toInteger(v[7]));
    endRead(kit::ReadOutcome::Complete);
}

void DigitalInputsScreen::save()
{
    // Nothing read from the device: nothing of it is written back.
    if (!confirmSave())
        return;
    const int p = panel();
    unsigned char image[2] = {kit::low8(config::integerOf(p, "OUT_DIGITAL_CONF_ENTRADA_1")),
                              kit::low8(config::integerOf(p, "OUT_DIGITAL_CONF_ENTRADA_2"))};
    beginSave();
    const int r = TVK_new_Brix_Escribir_In_Digital(Puerto, Identidad, image, DEVICE_LINK);
    endSave(kit::writeOutcome(r));
}


} // namespace

void TVK_new_Poner_Etiquetas_Out_Digital(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(59));
    for (const char *c : {"OUT_DIGITAL_ENTRADA_1", "OUT_DIGITAL_ENTRADA_2"})
        SetCtrlAttribute(panel, c, ATTR_LABEL_TEXT, kit::text(300));
    for (const char *c : {"OUT_DIGITAL_PULSOS_1", "OUT_DIGITAL_PULSOS_2"})
        SetCtrlAttribute(panel, c, ATTR_LABEL_TEXT, kit::text(72));
    SetCtrlVal(panel, "conf_3", kit::text(687));
    config::labelSaveAndClose(panel, kDigitalInputControls.save, "OUT_DIGITAL_CERRAR");
    kit::relabelScreen(panel);
}

int TVK_new_Digital_Input(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // The layout's read timer is running from the moment the panel is loaded.
    const int p = LoadPanel(0, kPanelFile, PANEL_OUT_DIGITAL);
    if (p < 0)
        return 0;
    HidePanel(panel);
    auto *screen = new DigitalInputsScreen(p, panel);
    TVK_new_Poner_Etiquetas_Out_Digital(p, etiqueta);
    // The states and counts are shown, not edited: only the two configuration bytes are.
    screen->trackField("OUT_DIGITAL_CONF_ENTRADA_1");
    screen->trackField("OUT_DIGITAL_CONF_ENTRADA_2");
    DisplayPanel(p);
    return 0;
}

int TVK_new_Timeloop_Out_digital(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &DigitalInputsScreen::read);
}

int TVK_new_Guardar_Out_Digital(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &DigitalInputsScreen::save);
}

int TVK_new_Terminar_Out_Digital(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &DigitalInputsScreen::close);
}
