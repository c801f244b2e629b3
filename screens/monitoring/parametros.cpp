// Network parameters screen: the thirty measurements, polled, each in its unit.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/live_screen.h"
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
        const bool large = monitoring_large_unit(&values[i]);
        SetCtrlVal(panel, mon::id("PARAMETROS_UNIDAD_", i).constData(), large ? f.large : f.base);
    }
}

// The labels array is ignored; every text comes from kit::text by its number.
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
    SetCtrlAttribute(panel, "PARAMETROS_TREND", ATTR_LABEL_TEXT, L(870));
}

namespace {

bool readNetwork(float *values)
{
    // Only a return of exactly 1 counts as a successful read. Any other return fails the block and
    // ends the pass.
    return TVK_new_Brix_Leer_Prametros_Red(Puerto, Identidad, values, DEVICE_LINK) == 1;
}

void showNetwork(int panel, float *values, const mon::PassOutcome &)
{
    TVK_new_Unidades_Parametros(panel, values);
    mon::showMeasurements(panel, values, measurements::kNetworkValues, "PARAMETROS_VALOR_");
}

QList<QWidget *> networkFields(int panel)
{
    return mon::measurementFields(panel, measurements::kNetworkUnits, "PARAMETROS_VALOR_",
                                  "PARAMETROS_UNIDAD_");
}

// This is the screen's only block, so a failed read marks all thirty values and their units stale.
const mon::Block kNetworkBlock[] = {
    {"network measurements", measurements::kNetworkValues, readNetwork, showNetwork, networkFields}};
// next names the poll's own timer, so every pass restarts this same timer. runTick's interval
// stretching is skipped because next and the timer are equal.
const mon::Poll kNetworkPoll{"PARAMETROS_TIMER", kNetworkBlock, "PARAMETROS_TIMER"};

// Only this one timer starts on opening. No prepare or beforeClose step runs.
const mon::ScreenParts kNetworkScreen{.resource = PANEL_PARAMETROS, .handle = &panelParametros,
                                      .label = TVK_new_Poner_Etiquetas_PARAMETROS,
                                      .timers = {"PARAMETROS_TIMER"}};

} // namespace

// Timer entry point: LiveScreen::tick acts only on EVENT_TIMER_TICK and only when the panel has a
// LiveScreen.
int TVK_new_datos_timeloop(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::tick(kNetworkPoll, panel, event);
}

int TVK_parametros_red(int panel, const char *, int event, void *, int, int)
{
    // The calling panel becomes panelOrigen, and it is hidden only if the new panel loads.
    return mon::LiveScreen::open(kNetworkScreen, panel, event);
}

int TVK_new_Terminar_Tomadatos(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::close(panel, event);
}
