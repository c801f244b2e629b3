// Digital inputs screen: the state and pulse count of both inputs as they were when the
// screen opened (read once per opening), and the configuration byte of each input
// (register 815: input 1 in the high byte, input 2 in the low byte).
#include "screens/config/in_out.h"
#include "screens/config/io_comun.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "ui/runtime.h"

int panelOutDigital = 0;
int panelOutDigitalOrigen = 0;

namespace {
constexpr io::Pantalla kPantalla{"OUT_DIGITAL_ORIGEN", "OUT_DIGITAL_GUARDAR"};
}

void TVK_new_Poner_Etiquetas_Out_Digital(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, io::texto(59));
    for (const char *c : {"OUT_DIGITAL_ENTRADA_1", "OUT_DIGITAL_ENTRADA_2"})
        SetCtrlAttribute(panel, c, ATTR_LABEL_TEXT, io::texto(300));
    for (const char *c : {"OUT_DIGITAL_PULSOS_1", "OUT_DIGITAL_PULSOS_2"})
        SetCtrlAttribute(panel, c, ATTR_LABEL_TEXT, io::texto(72));
    io::etiquetarPantalla(panel, kPantalla, "OUT_DIGITAL_CERRAR");
}

int TVK_new_Digital_Input(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // The layout's read timer is running from the moment the panel is loaded.
    const int p = LoadPanel(0, io::kPanelFile, PANEL_OUT_DIGITAL);
    if (p < 0)
        return 0;
    panelOutDigitalOrigen = panel;
    panelOutDigital = p;
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_Out_Digital(p, etiqueta);
    io::prepararPantalla(p, kPantalla, {"OUT_DIGITAL_CONF_ENTRADA_1", "OUT_DIGITAL_CONF_ENTRADA_2"},
                         {});
    DisplayPanel(p);
    return 0;
}

int TVK_new_Timeloop_Out_digital(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    // Once per opening: nothing starts this timer again.
    ResetTimer(panel, "OUT_DIGITAL_TIMER");
    SetCtrlAttribute(panel, "OUT_DIGITAL_TIMER", ATTR_ENABLED, false);

    // Two requests with a pause between them; when the second fails the first one's values
    // are not shown either, so the screen never mixes a state with no configuration.
    float v[8] = {};
    if (TVK_new_Brix_Leer_In_Digital(Puerto, Identidad, v, IO_LINK) != 1) {
        io::lecturaFallida(panel, kPantalla);
        return 0;
    }
    SetCtrlVal(panel, "OUT_DIGITAL_ENTRADA_1", io::entero(v[0]));
    SetCtrlVal(panel, "OUT_DIGITAL_ENTRADA_2", io::entero(v[1]));
    SetCtrlVal(panel, "OUT_DIGITAL_PULSOS_1", io::entero(v[4]));
    SetCtrlVal(panel, "OUT_DIGITAL_PULSOS_2", io::entero(v[5]));
    SetCtrlVal(panel, "OUT_DIGITAL_CONF_ENTRADA_1", io::entero(v[6]));
    SetCtrlVal(panel, "OUT_DIGITAL_CONF_ENTRADA_2", io::entero(v[7]));
    io::lecturaHecha(panel, kPantalla);
    return 0;
}

int TVK_new_Guardar_Out_Digital(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    if (!io::leido(panel))
        return 0; // nothing read from the device: nothing of it is written back
    if (!io::confirmarGuardar())
        return 0;
    unsigned char imagen[2] = {io::bajo8(io::valorEntero(panel, "OUT_DIGITAL_CONF_ENTRADA_1")),
                               io::bajo8(io::valorEntero(panel, "OUT_DIGITAL_CONF_ENTRADA_2"))};
    const int r = TVK_new_Brix_Escribir_In_Digital(Puerto, Identidad, imagen, IO_LINK);
    io::guardadoHecho(panel, kPantalla, r == 1);
    return 0;
}

int TVK_new_Terminar_Out_Digital(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panelOutDigital);
    panelOutDigital = 0;
    DisplayPanel(panelOutDigitalOrigen);
    return 0;
}
