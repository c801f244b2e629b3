// Analog input screen: the live input value on a gauge, the unit text (kept in the settings
// store, shown by the status screen too), the input type, full scale, curve mode and the
// three points of the transfer curve.
//
// Register 106 holds the type in its low byte and the full-scale code in its high byte. The
// full-scale code has two selectors, A for type 1 and B for any other type; only the one the
// type uses is shown, and that is the one saved.
#include "screens/config/common.h"
#include "screens/config/in_out.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "screens/kit/link_args.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"
#include "platform/store.h"

int panelInAnal = 0;
int panelInAnalOrigen = 0;

namespace {

constexpr kit::ScreenControls kAnalogInputControls{"IN_ANAL_ORIGEN", "IN_ANAL_GUARDAR"};

// Curve points in write-image order: X1, Y1, X2, Y2, X3, Y3 (values 3 to 8 of the block).
constexpr const char *kInputPoints[6] = {"IN_ANAL_X1", "IN_ANAL_Y1", "IN_ANAL_X2",
                                    "IN_ANAL_Y2", "IN_ANAL_X3", "IN_ANAL_Y3"};

// The full-scale selector the type control calls for.
const char *inputSelectorInUse(int panel)
{
    return config::integerOf(panel, "IN_ANAL_TIPO") == 1 ? "IN_ANAL_FONDO_ESCALA_A"
                                                         : "IN_ANAL_FONDO_ESCALA_B";
}

} // namespace

void TVK_new_Poner_Etiquetas_In_anal(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(157));
    SetCtrlAttribute(panel, "IN_ANAL_VALOR", ATTR_LABEL_TEXT, kit::text(157));
    SetCtrlAttribute(panel, "IN_ANAL_UNIDAD", ATTR_LABEL_TEXT, kit::text(126));
    // A switch would draw its caption inside itself: the caption beside it takes the text.
    SetCtrlAttribute(panel, "IN_ANAL_TIPO_LABEL", ATTR_LABEL_TEXT, kit::text(51));
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_A", ATTR_LABEL_TEXT, kit::text(53));
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_B", ATTR_LABEL_TEXT, kit::text(53));
    SetCtrlAttribute(panel, "IN_ANAL_MODO", ATTR_LABEL_TEXT, kit::text(313));
    // The list is rebuilt in the new language; the chosen mode stays chosen.
    const QVariant mode = GetCtrlVal(panel, "IN_ANAL_MODO");
    ClearListCtrl(panel, "IN_ANAL_MODO");
    InsertListItem(panel, "IN_ANAL_MODO", -1, kit::text(506, "Two points"), 0);
    InsertListItem(panel, "IN_ANAL_MODO", -1, kit::text(507, "Three points"), 1);
    if (mode.isValid())
        SetCtrlVal(panel, "IN_ANAL_MODO", mode);
    config::labelSaveAndClose(panel, kAnalogInputControls.save, "IN_ANAL_CERRAR");
    if (kit::DeviceScreen *s = kit::DeviceScreen::of(panel)) {
        s->refreshMarks(); // rebuilding the list passed through other modes
        s->relabel();
    }
}

int TVK_new_Anal_Input(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, PANEL_IN_ANAL);
    if (p < 0)
        return 0;
    panelInAnalOrigen = panel;
    panelInAnal = p;
    HidePanel(panel);
    auto *screen = new kit::DeviceScreen(p, kAnalogInputControls);
    TVK_new_Poner_Etiquetas_In_anal(p, etiqueta);
    screen->trackFields();
    // The layout's own values follow the same rules until the device's replace them.
    TVK_new_Entrada_Anal(p, "IN_ANAL_TIPO", EVENT_COMMIT, nullptr, 0, 0);
    TVK_new_Anal_In_Modo(p, "IN_ANAL_MODO", EVENT_COMMIT, nullptr, 0, 0);
    ResetTimer(p, "IN_ANAL_TIMER");
    SetCtrlAttribute(p, "IN_ANAL_TIMER", ATTR_ENABLED, true);
    DisplayPanel(p);
    return 0;
}

int TVK_new_Timeloop_In_anal(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ResetTimer(panel, "IN_ANAL_TIMER");
    SetCtrlAttribute(panel, "IN_ANAL_TIMER", ATTR_ENABLED, false);
    kit::DeviceScreen *screen = kit::DeviceScreen::of(panel);
    if (screen)
        screen->beginRead();

    // The unit lives on this PC, so it is shown whether or not the device answers.
    QString unit;
    if (!store::readString("Backup", "Unit", &unit))
        unit.clear();
    SetCtrlVal(panel, "IN_ANAL_UNIDAD", unit);

    float v[11] = {};
    if (TVK_new_Brix_Leer_In_Anal(Puerto, Identidad, v, DEVICE_LINK) != 1) {
        if (screen)
            screen->endRead(kit::ReadOutcome::Failed);
        return 0; // no live polling either; reopening the screen reads again
    }
    SetCtrlVal(panel, "IN_ANAL_TIPO", kit::toInteger(v[0]));
    SetCtrlVal(panel, "IN_ANAL_VALOR", double(v[9]));
    for (int i = 0; i < 6; ++i)
        SetCtrlVal(panel, kInputPoints[i], double(v[3 + i]));
    SetCtrlVal(panel, "IN_ANAL_MODO", kit::toInteger(v[2]));
    // The device's full-scale code goes into the selector its type uses, the one shown and
    // saved; the other selector keeps its value.
    SetCtrlVal(panel, inputSelectorInUse(panel), kit::toInteger(v[1]));

    TVK_new_Entrada_Anal(panel, "IN_ANAL_TIPO", EVENT_COMMIT, nullptr, 0, 0);
    TVK_new_Anal_In_Modo(panel, "IN_ANAL_MODO", EVENT_COMMIT, nullptr, 0, 0);
    if (screen)
        screen->endRead(kit::ReadOutcome::Complete);

    ResetTimer(panel, "IN_ANAL_TIMER_VALOR");
    SetCtrlAttribute(panel, "IN_ANAL_TIMER_VALOR", ATTR_ENABLED, true);
    return 0;
}

int TVK_new_Timeloop_AI_Val(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ResetTimer(panel, "IN_ANAL_TIMER_VALOR");
    SetCtrlAttribute(panel, "IN_ANAL_TIMER_VALOR", ATTR_ENABLED, false);
    float v[11] = {};
    if (TVK_new_Brix_Leer_In_Anal(Puerto, Identidad, v, DEVICE_LINK) != 1)
        return 0; // the gauge keeps its last value for the rest of the visit
    SetCtrlVal(panel, "IN_ANAL_VALOR", double(v[9]));
    ResetTimer(panel, "IN_ANAL_TIMER_VALOR");
    SetCtrlAttribute(panel, "IN_ANAL_TIMER_VALOR", ATTR_ENABLED, true);
    return 0;
}

int TVK_new_Entrada_Anal(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const bool type1 = config::integerOf(panel, "IN_ANAL_TIPO") == 1;
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_A", ATTR_VISIBLE, type1);
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_B", ATTR_VISIBLE, !type1);
    return TVK_new_Fondo_Escala(panel, "IN_ANAL_TIPO", EVENT_COMMIT, nullptr, 0, 0);
}

int TVK_new_Fondo_Escala(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    SetCtrlAttribute(panel, "IN_ANAL_VALOR", ATTR_MAX_VALUE,
                     double(config::integerOf(panel, inputSelectorInUse(panel))));
    return 0;
}

int TVK_new_Anal_In_Modo(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const bool twoPoints = config::integerOf(panel, "IN_ANAL_MODO") == 0;
    SetCtrlAttribute(panel, "IN_ANAL_X2", ATTR_DIMMED, twoPoints);
    SetCtrlAttribute(panel, "IN_ANAL_Y2", ATTR_DIMMED, twoPoints);
    return 0;
}

int TVK_new_Guardar_Anal_In(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    kit::DeviceScreen *screen = kit::DeviceScreen::of(panel);
    // Nothing read from the device, or a point that holds no number: nothing is written.
    if (!screen || !screen->confirmSave())
        return 0;
    float points[6] = {};
    for (int i = 0; i < 6; ++i)
        if (!config::floatOf(panel, kInputPoints[i], &points[i]))
            return 0; // the kit has named it already

    store::writeString("Backup", "Unit", GetCtrlVal(panel, "IN_ANAL_UNIDAD").toString());

    // Registers 106 to 119; the live values after them are never written. The dimmed middle
    // point of a two-point curve is written as it stands.
    unsigned char image[28] = {};
    image[0] = kit::low8(config::integerOf(panel, inputSelectorInUse(panel)));
    image[1] = kit::low8(config::integerOf(panel, "IN_ANAL_TIPO"));
    kit::putU16(image + 2, config::integerOf(panel, "IN_ANAL_MODO"));
    for (int i = 0; i < 6; ++i)
        kit::putF32(image + 4 + 4 * i, points[i]);
    screen->beginSave();
    const int r = TVK_new_Brix_Escribir_In_Anal(Puerto, Identidad, image, DEVICE_LINK);
    screen->endSave(kit::writeOutcome(r));
    return 0;
}

int TVK_new_Terminar_In_Anal(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    if (kit::DeviceScreen *s = kit::DeviceScreen::of(panel); s && !s->confirmClose())
        return 0;
    DiscardPanel(panelInAnal);
    panelInAnal = 0;
    DisplayPanel(panelInAnalOrigen);
    return 0;
}
