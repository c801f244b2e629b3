// Analog input screen: the live input value on a gauge, the unit text (kept in the settings
// store, shown by the status screen too), the input type, full scale, curve mode and the
// three points of the transfer curve.
//
// Register 106 holds the type in its low byte and the full-scale code in its high byte. The
// full-scale code has two selectors, A for type 1 and B for any other type; only the one the
// type uses is shown, and that is the one saved.
#include "screens/config/in_out.h"
#include "screens/config/io_comun.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "ui/runtime.h"
#include "ui/store.h"

int panelInAnal = 0;
int panelInAnalOrigen = 0;

namespace {

constexpr io::Pantalla kPantalla{"IN_ANAL_ORIGEN", "IN_ANAL_GUARDAR"};

// Curve points in write-image order: X1, Y1, X2, Y2, X3, Y3 (values 3 to 8 of the block).
constexpr const char *kPuntos[6] = {"IN_ANAL_X1", "IN_ANAL_Y1", "IN_ANAL_X2",
                                    "IN_ANAL_Y2", "IN_ANAL_X3", "IN_ANAL_Y3"};

// The full-scale selector the type control calls for.
const char *selectorEnUso(int panel)
{
    return io::valorEntero(panel, "IN_ANAL_TIPO") == 1 ? "IN_ANAL_FONDO_ESCALA_A"
                                                       : "IN_ANAL_FONDO_ESCALA_B";
}

} // namespace

void TVK_new_Poner_Etiquetas_In_anal(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, io::texto(157));
    SetCtrlAttribute(panel, "IN_ANAL_VALOR", ATTR_LABEL_TEXT, io::texto(157));
    SetCtrlAttribute(panel, "IN_ANAL_UNIDAD", ATTR_LABEL_TEXT, io::texto(126));
    // A switch would draw its caption inside itself: the caption beside it takes the text.
    SetCtrlAttribute(panel, "IN_ANAL_TIPO_LABEL", ATTR_LABEL_TEXT, io::texto(51));
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_A", ATTR_LABEL_TEXT, io::texto(53));
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_B", ATTR_LABEL_TEXT, io::texto(53));
    SetCtrlAttribute(panel, "IN_ANAL_MODO", ATTR_LABEL_TEXT, io::texto(313));
    ClearListCtrl(panel, "IN_ANAL_MODO");
    InsertListItem(panel, "IN_ANAL_MODO", -1, io::texto(506, "Two points"), 0);
    InsertListItem(panel, "IN_ANAL_MODO", -1, io::texto(507, "Three points"), 1);
    io::etiquetarPantalla(panel, kPantalla, "IN_ANAL_CERRAR");
}

int TVK_new_Anal_Input(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, io::kPanelFile, PANEL_IN_ANAL);
    if (p < 0)
        return 0;
    panelInAnalOrigen = panel;
    panelInAnal = p;
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_In_anal(p, etiqueta);
    io::prepararPantalla(p, kPantalla,
                         {"IN_ANAL_UNIDAD", "IN_ANAL_TIPO", "IN_ANAL_FONDO_ESCALA_A",
                          "IN_ANAL_FONDO_ESCALA_B", "IN_ANAL_MODO", kPuntos[0], kPuntos[1],
                          kPuntos[2], kPuntos[3], kPuntos[4], kPuntos[5]},
                         {kPuntos[0], kPuntos[1], kPuntos[2], kPuntos[3], kPuntos[4], kPuntos[5]});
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

    // The unit lives on this PC, so it is shown whether or not the device answers.
    QString unidad;
    if (!store::readString("Backup", "Unit", &unidad))
        unidad.clear();
    SetCtrlVal(panel, "IN_ANAL_UNIDAD", unidad);

    float v[11] = {};
    if (TVK_new_Brix_Leer_In_Anal(Puerto, Identidad, v, IO_LINK) != 1) {
        io::lecturaFallida(panel, kPantalla);
        return 0; // no live polling either; reopening the screen reads again
    }
    SetCtrlVal(panel, "IN_ANAL_TIPO", io::entero(v[0]));
    SetCtrlVal(panel, "IN_ANAL_VALOR", double(v[9]));
    for (int i = 0; i < 6; ++i)
        io::ponerReal(panel, kPuntos[i], v[3 + i]);
    SetCtrlVal(panel, "IN_ANAL_MODO", io::entero(v[2]));
    // The device's full-scale code goes into the selector its type uses, the one shown and
    // saved; the other selector keeps its value.
    SetCtrlVal(panel, selectorEnUso(panel), io::entero(v[1]));

    TVK_new_Entrada_Anal(panel, "IN_ANAL_TIPO", EVENT_COMMIT, nullptr, 0, 0);
    TVK_new_Anal_In_Modo(panel, "IN_ANAL_MODO", EVENT_COMMIT, nullptr, 0, 0);
    io::lecturaHecha(panel, kPantalla);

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
    if (TVK_new_Brix_Leer_In_Anal(Puerto, Identidad, v, IO_LINK) != 1)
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
    const bool tipo1 = io::valorEntero(panel, "IN_ANAL_TIPO") == 1;
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_A", ATTR_VISIBLE, tipo1);
    SetCtrlAttribute(panel, "IN_ANAL_FONDO_ESCALA_B", ATTR_VISIBLE, !tipo1);
    return TVK_new_Fondo_Escala(panel, "IN_ANAL_TIPO", EVENT_COMMIT, nullptr, 0, 0);
}

int TVK_new_Fondo_Escala(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    SetCtrlAttribute(panel, "IN_ANAL_VALOR", ATTR_MAX_VALUE,
                     double(io::valorEntero(panel, selectorEnUso(panel))));
    return 0;
}

int TVK_new_Anal_In_Modo(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const bool dosPuntos = io::valorEntero(panel, "IN_ANAL_MODO") == 0;
    SetCtrlAttribute(panel, "IN_ANAL_X2", ATTR_DIMMED, dosPuntos);
    SetCtrlAttribute(panel, "IN_ANAL_Y2", ATTR_DIMMED, dosPuntos);
    return 0;
}

int TVK_new_Guardar_Anal_In(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    if (!io::leido(panel))
        return 0; // nothing read from the device: nothing of it is written back
    float puntos[6];
    for (int i = 0; i < 6; ++i)
        if (!io::leerReal(panel, kPuntos[i], &puntos[i])) {
            io::numeroInvalido(panel, kPantalla, kPuntos[i]);
            return 0;
        }
    if (!io::confirmarGuardar())
        return 0;

    store::writeString("Backup", "Unit", GetCtrlVal(panel, "IN_ANAL_UNIDAD").toString());

    // Registers 106 to 119; the live values after them are never written. The dimmed middle
    // point of a two-point curve is written as it stands.
    unsigned char imagen[28] = {};
    imagen[0] = io::bajo8(io::valorEntero(panel, selectorEnUso(panel)));
    imagen[1] = io::bajo8(io::valorEntero(panel, "IN_ANAL_TIPO"));
    io::ponerU16(imagen + 2, io::valorEntero(panel, "IN_ANAL_MODO"));
    for (int i = 0; i < 6; ++i)
        io::ponerF32(imagen + 4 + 4 * i, puntos[i]);
    const int r = TVK_new_Brix_Escribir_In_Anal(Puerto, Identidad, imagen, IO_LINK);
    io::guardadoHecho(panel, kPantalla, r == 1);
    return 0;
}

int TVK_new_Terminar_In_Anal(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panelInAnal);
    panelInAnal = 0;
    DisplayPanel(panelInAnalOrigen);
    return 0;
}
