// Network parameters screen: the thirty measurements, polled, each in its unit.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/monitoring.h"

#include "device/accessors.h"
#include "device/measurements.h"
#include "ui/runtime.h"

#include <QByteArray>


void TVK_new_Unidades_Parametros(int panel, float *values)
{
    for (int i = 0; i < measurements::kNetworkValues; ++i) {
        const measurements::UnitFamily &f = measurements::kNetworkUnits[i];
        if (!*f.base)
            continue; // shown as received, without a unit
        const bool grande = monitoring_unidad_grande(&values[i]);
        SetCtrlVal(panel, mon::id("PARAMETROS_UNIDAD_", i).constData(), grande ? f.large : f.base);
    }
}

void TVK_new_Poner_Etiquetas_PARAMETROS(int panel, char **)
{
    const auto L = [](int n) { return kit::text(n); };
    SetPanelAttribute(panel, ATTR_TITLE, L(0));
    SetCtrlVal(panel, "PARAMETROS_ENCABEZADO_1", L(12));
    SetCtrlVal(panel, "PARAMETROS_ENCABEZADO_2", L(13));
    SetCtrlVal(panel, "PARAMETROS_ENCABEZADO_3", L(11));
    SetCtrlAttribute(panel, "PARAMETROS_VALOR_27", ATTR_LABEL_TEXT, QString("%1 =").arg(L(27)));
    SetCtrlAttribute(panel, "PARAMETROS_VALOR_29", ATTR_LABEL_TEXT, QString("%1 =").arg(L(28)));
    SetCtrlAttribute(panel, "PARAMETROS_VALOR_28", ATTR_LABEL_TEXT, QString("%1 =").arg(L(29)));
    SetCtrlAttribute(panel, "PARAMETROS_SALIR", ATTR_LABEL_TEXT, L(449));
}

int TVK_parametros_red(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, PANEL_PARAMETROS);
    if (p < 0)
        return 0;
    panelOrigen = panel;
    panelParametros = p;
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_PARAMETROS(panelParametros, etiqueta);
    ResetTimer(panelParametros, "PARAMETROS_TIMER");
    SetCtrlAttribute(panelParametros, "PARAMETROS_TIMER", ATTR_ENABLED, true);
    DisplayPanel(panelParametros);
    return 0;
}

int TVK_new_Terminar_Tomadatos(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panelParametros);
    panelParametros = 0;
    DisplayPanel(panelOrigen);
    return 0;
}

int TVK_new_datos_timeloop(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ResetTimer(panel, "PARAMETROS_TIMER");
    SetCtrlAttribute(panel, "PARAMETROS_TIMER", ATTR_ENABLED, false);

    float valores[30] = {};
    if (TVK_new_Brix_Leer_Prametros_Red(Puerto, Identidad, valores, DEVICE_LINK) != 1)
        return 0; // frozen on the last good reading until the screen is opened again
    TVK_new_Unidades_Parametros(panel, valores);
    for (int i = 0; i < 30; ++i)
        mon::ponerMedida(panel, mon::id("PARAMETROS_VALOR_", i).constData(), valores[i]);

    ResetTimer(panel, "PARAMETROS_TIMER");
    SetCtrlAttribute(panel, "PARAMETROS_TIMER", ATTR_ENABLED, true);
    return 0;
}
