// Relay entry and hub: the main window's relay button goes through the relay password to
// the hub, which shows and sets where the relays are set from (register 838: 0 the device's
// potentiometers, anything else this program) and opens the matching configuration screen.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "device/accessors.h"
#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"

// The window the guarded paths were started from (the main window); the program defines it
// once, beside the main window.
#include "screens/kit/navigation.h"

int panelConfReles1 = 0;

namespace {

bool g_hubLeido = false; // register 838 read since the hub opened

void pararTimer(int panel)
{
    ResetTimer(panel, "CONF_RELES_1_TIMER");
    SetCtrlAttribute(panel, "CONF_RELES_1_TIMER", ATTR_ENABLED, false);
}

} // namespace

bool reles_hub_leido() { return g_hubLeido; }

void reles::olvidarHub() { g_hubLeido = false; }

int TVK_new_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    return contrasena_abrir(2, panel);
}

int reles_abrir_hub(int hidePanel)
{
    const int p = LoadPanel(0, reles::kPanelFile, PANEL_CONF_RELES_1);
    if (p < 0)
        return -1;
    panelConfReles1 = p;
    g_hubLeido = false;
    HidePanel(hidePanel);
    TVK_new_Poner_Etiquetas_Conf_Rele_1(panelConfReles1, etiqueta);
    reles::vigilarCambios(panelConfReles1, "CONF_RELES_1_AVISO", reles_hub_leido, {});
    ResetTimer(panelConfReles1, "CONF_RELES_1_TIMER");
    SetCtrlAttribute(panelConfReles1, "CONF_RELES_1_TIMER", ATTR_ENABLED, true);
    DisplayPanel(panelConfReles1);
    return 0;
}

void TVK_new_Poner_Etiquetas_Conf_Rele_1(int panel, char **)
{
    using reles::texto;
    SetCtrlAttribute(panel, "CONF_RELES_1_TITULO", ATTR_LABEL_TEXT, texto(212));
    SetCtrlAttribute(panel, "CONF_RELES_1_ORIGEN", ATTR_LABEL_TEXT, texto(406));
    SetCtrlAttribute(panel, "CONF_RELES_1_SOFT", ATTR_LABEL_TEXT, texto(2));
    SetCtrlVal(panel, "CONF_RELES_1_TEXTO", texto(100));
    SetCtrlAttribute(panel, "CONF_RELES_1_POT", ATTR_LABEL_TEXT, texto(448));
    // The layout's own texts.
    SetCtrlAttribute(panel, "CONF_RELES_1_ORIGEN", ATTR_ON_TEXT, texto(reles::kEtqSoftware));
    SetCtrlAttribute(panel, "CONF_RELES_1_ORIGEN", ATTR_OFF_TEXT, texto(445));
    SetCtrlAttribute(panel, "CONF_RELES_1_GUARDAR", ATTR_LABEL_TEXT, texto(reles::kEtqGuardar));
    SetCtrlAttribute(panel, "CONF_RELES_1_SALIR", ATTR_LABEL_TEXT, texto(449));
}

int TVK_new_Conf_Reles_1(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    pararTimer(panel);
    float origen[1] = {};
    if (TVK_new_Brix_Leer_Conf_Reles_1(Puerto, Identidad, origen, RELES_LINK) != 1) {
        pararTimer(panel);
        reles::aviso(panel, "CONF_RELES_1_AVISO", reles::texto(reles::kEtqIncompleto), true);
        return 0;
    }
    SetCtrlVal(panel, "CONF_RELES_1_ORIGEN", reles::entero(origen[0]));
    SetCtrlAttribute(panel, "CONF_RELES_1_ORIGEN", ATTR_DIMMED, false);
    TVK_new_Reles_On_Off(panel, "CONF_RELES_1_ORIGEN", EVENT_COMMIT, nullptr, 0, 0);
    g_hubLeido = true;
    SetCtrlAttribute(panel, "CONF_RELES_1_GUARDAR", ATTR_DIMMED, false);
    reles::aviso(panel, "CONF_RELES_1_AVISO", reles::texto(reles::kEtqLeido), false);
    return 0;
}

int TVK_new_Reles_On_Off(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const bool software = reles::leerEntero(panel, "CONF_RELES_1_ORIGEN") != 0;
    SetCtrlAttribute(panel, "CONF_RELES_1_SOFT", ATTR_DIMMED, !software);
    SetCtrlAttribute(panel, "CONF_RELES_1_POT", ATTR_DIMMED, software);
    return 0;
}

int TVK_new_Guardar_Conf_Rele1(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // What the switch shows before register 838 was read is the layout's default, not the
    // device's setting: it is never written.
    if (!g_hubLeido) {
        MessagePopup("SAVE CHANGES", reles::texto(reles::kEtqIncompleto));
        return 0;
    }
    if (ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?") != 1)
        return 0;
    const long long v = reles::leerEntero(panel, "CONF_RELES_1_ORIGEN");
    // A big-endian 32-bit integer; the writer sends its low half.
    unsigned char datos[4] = {static_cast<unsigned char>(v >> 24),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    const bool escrito =
        TVK_new_Brix_Escribir_Conf_Reles_1(Puerto, Identidad, datos, RELES_LINK) == 1;
    reles::aviso(panel, "CONF_RELES_1_AVISO",
                 reles::texto(escrito ? reles::kEtqGuardado : reles::kEtqGuardadoFallido),
                 !escrito);
    if (escrito)
        reles::limpiarCambios(panel);
    return 0;
}

int TVK_new_Terminar_Conf_Rele_1(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panel);
    if (panel == panelConfReles1)
        panelConfReles1 = 0;
    g_hubLeido = false;
    kit::navigation().returnTo(panelLlamante);
    return 0;
}
