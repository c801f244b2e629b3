// Analog output screens: one implementation for both outputs. Each output has its own panel
// (the same layout), its own register block and its own entry points: the callbacks without
// a suffix serve output 1, those ending in _2 output 2, and each only picks its row of
// kOutputs before calling the shared code.
//
// Register 124 (163) holds the manual flag in its high byte and the curve mode in its low
// byte; register 126 (165) the full-scale code in its high byte and the output type in its
// low byte. The full-scale code has two selectors, B for type 0 and A for any other type.
#include "screens/config/common.h"
#include "screens/config/in_out.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "screens/kit/link_args.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

#include <QByteArray>

int panelOutAnal = 0, panelOutAnalOrigen = 0;
int panelOutAnal2 = 0, panelOutAnal2Origen = 0;

namespace {

using BlockReader = int (*)(int, unsigned char, float *, const char *, int, const char *);
using BlockWriter = int (*)(int, unsigned char, unsigned char *, const char *, int, const char *);

struct Output {
    int number;        // 1 or 2: the title's suffix
    int resource;      // panel resource
    int *panel;        // the open panel, 0 while closed
    int *opener;       // the window it returns to
    BlockReader read;  // the whole block: 13 values
    BlockWriter write; // 17 registers, 34 bytes
};

const Output kOutputs[2] = {
    {1, PANEL_OUT_ANAL, &panelOutAnal, &panelOutAnalOrigen, TVK_new_Brix_Leer_Out_Anal,
     TVK_new_Brix_Escribir_Out_Anal},
    {2, PANEL_OUT_ANAL_2, &panelOutAnal2, &panelOutAnal2Origen, TVK_new_Brix_Leer_Out_Anal_2,
     TVK_new_Brix_Escribir_Out_Anal_2},
};

constexpr kit::ScreenControls kAnalogOutputControls{"OUT_ANAL_ORIGEN", "OUT_ANAL_GUARDAR"};

// Curve points in write-image order: X1, Y1, X2, Y2, X3, Y3 (values 5 to 10 of the block).
constexpr const char *kOutputPoints[6] = {"OUT_ANAL_X1", "OUT_ANAL_Y1", "OUT_ANAL_X2",
                                    "OUT_ANAL_Y2", "OUT_ANAL_X3", "OUT_ANAL_Y3"};
// The controls the manual flag dims together: the mode and the six points.
constexpr const char *kCurve[7] = {"OUT_ANAL_MODO", "OUT_ANAL_X1", "OUT_ANAL_Y1",
                                   "OUT_ANAL_X2",   "OUT_ANAL_Y2", "OUT_ANAL_X3",
                                   "OUT_ANAL_Y3"};

// The measurements an output can follow (register 125/164), by their symbols.
constexpr const char *kVariables[30] = {
    "V1",  "V2",  "V3",  "V12", "V23", "V31", "I1",  "I2",  "I3",  "IN",
    "P1",  "P2",  "P3",  "PΣ",  "Q1",  "Q2",  "Q3",  "QΣ",  "S1",  "S2",
    "S3",  "SΣ",  "PF1", "PF2", "PF3", "PFΣ", "f",   nullptr, nullptr, nullptr,
};

const char *outputSelectorInUse(int panel)
{
    return config::integerOf(panel, "OUT_ANAL_TIPO") == 0 ? "OUT_ANAL_FONDO_ESCALA_B"
                                                        : "OUT_ANAL_FONDO_ESCALA_A";
}

void start(int panel, const char *timer)
{
    ResetTimer(panel, timer);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, true);
}

void stop(int panel, const char *timer)
{
    ResetTimer(panel, timer);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, false);
}

// The shared behaviour ------------------------------------------------------------------

void label(const Output &o, int panel)
{
    const QString output = kit::text(61);
    SetPanelAttribute(panel, ATTR_TITLE, QString("%1 %2").arg(output).arg(o.number));
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_LABEL_TEXT, output);
    SetCtrlVal(panel, "OUT_ANAL_TEXTO", kit::text(64));
    SetCtrlAttribute(panel, "OUT_ANAL_MODO", ATTR_LABEL_TEXT, kit::text(160));
    SetCtrlAttribute(panel, "OUT_ANAL_VARIABLE", ATTR_LABEL_TEXT, kit::text(58));
    SetCtrlAttribute(panel, "OUT_ANAL_TIPO_LABEL", ATTR_LABEL_TEXT, kit::text(52));
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_A", ATTR_LABEL_TEXT, kit::text(53));
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_B", ATTR_LABEL_TEXT, kit::text(53));
    SetCtrlAttribute(panel, "OUT_ANAL_MANUAL", ATTR_ON_TEXT, kit::text(38));
    SetCtrlAttribute(panel, "OUT_ANAL_MANUAL", ATTR_OFF_TEXT, kit::text(39));
    // The lists are rebuilt in the new language; what they had chosen stays chosen.
    const QVariant mode = GetCtrlVal(panel, "OUT_ANAL_MODO");
    const QVariant variable = GetCtrlVal(panel, "OUT_ANAL_VARIABLE");
    ClearListCtrl(panel, "OUT_ANAL_MODO");
    InsertListItem(panel, "OUT_ANAL_MODO", -1, kit::text(506, "Two points"), 0);
    InsertListItem(panel, "OUT_ANAL_MODO", -1, kit::text(507, "Three points"), 1);
    ClearListCtrl(panel, "OUT_ANAL_VARIABLE");
    for (int i = 0; i < 30; ++i) {
        QString name = kVariables[i] ? QString::fromUtf8(kVariables[i]) : QString();
        if (i == 27)
            name = kit::text(27); // the three averages are named by their labels
        else if (i == 28)
            name = kit::text(29);
        else if (i == 29)
            name = kit::text(28);
        InsertListItem(panel, "OUT_ANAL_VARIABLE", -1, QString("%1 - %2").arg(i).arg(name), i);
    }
    if (mode.isValid())
        SetCtrlVal(panel, "OUT_ANAL_MODO", mode);
    if (variable.isValid())
        SetCtrlVal(panel, "OUT_ANAL_VARIABLE", variable);
    config::labelSaveAndClose(panel, kAnalogOutputControls.save, "OUT_ANAL_CERRAR");
    if (kit::DeviceScreen *s = kit::DeviceScreen::of(panel)) {
        s->refreshMarks(); // rebuilding the lists passed through other values
        s->relabel();
    }
}

int modeRule(int panel)
{
    const bool twoPoints = config::integerOf(panel, "OUT_ANAL_MODO") == 0;
    SetCtrlAttribute(panel, "OUT_ANAL_X2", ATTR_DIMMED, twoPoints);
    SetCtrlAttribute(panel, "OUT_ANAL_Y2", ATTR_DIMMED, twoPoints);
    return 0;
}

int manualRule(int panel)
{
    const bool manual = config::integerOf(panel, "OUT_ANAL_MANUAL") != 0;
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR_MANUAL", ATTR_DIMMED, !manual);
    for (const char *c : kCurve)
        SetCtrlAttribute(panel, c, ATTR_DIMMED, manual);
    if (!manual)
        modeRule(panel);
    return 0;
}

int fullScaleRule(int panel)
{
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_MAX_VALUE,
                     double(config::integerOf(panel, outputSelectorInUse(panel))));
    return 0;
}

int typeRule(int panel)
{
    const bool type0 = config::integerOf(panel, "OUT_ANAL_TIPO") == 0;
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_B", ATTR_VISIBLE, type0);
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_A", ATTR_VISIBLE, !type0);
    return fullScaleRule(panel);
}

int openScreen(const Output &o, int opener)
{
    const int p = LoadPanel(0, kPanelFile, o.resource);
    if (p < 0)
        return 0;
    *o.opener = opener;
    *o.panel = p;
    auto *screen = new kit::DeviceScreen(p, kAnalogOutputControls);
    label(o, p);
    screen->trackFields();
    // The layout's own values follow the same rules until the device's replace them.
    manualRule(p);
    typeRule(p);
    start(p, "OUT_ANAL_TIMER");
    HidePanel(opener);
    DisplayPanel(p);
    return 0;
}

int snapshot(const Output &o, int panel)
{
    stop(panel, "OUT_ANAL_TIMER");
    kit::DeviceScreen *screen = kit::DeviceScreen::of(panel);
    if (screen)
        screen->beginRead();
    float v[13] = {};
    if (o.read(Puerto, Identidad, v, DEVICE_LINK) != 1) {
        if (screen)
            screen->endRead(kit::ReadOutcome::Failed);
        return 0; // no graph and no live value for this visit
    }
    SetCtrlVal(panel, "OUT_ANAL_VALOR", double(v[12]));
    SetCtrlVal(panel, "OUT_ANAL_TIPO", kit::toInteger(v[3]));
    SetCtrlVal(panel, "OUT_ANAL_VARIABLE", kit::toInteger(v[2]));
    for (int i = 0; i < 6; ++i)
        SetCtrlVal(panel, kOutputPoints[i], double(v[5 + i]));
    SetCtrlVal(panel, "OUT_ANAL_VALOR_MANUAL", double(v[11]));
    SetCtrlVal(panel, "OUT_ANAL_MODO", kit::toInteger(v[0]));
    SetCtrlVal(panel, "OUT_ANAL_MANUAL", kit::toInteger(v[1]));
    SetCtrlVal(panel,
               kit::toInteger(v[3]) == 0 ? "OUT_ANAL_FONDO_ESCALA_B" : "OUT_ANAL_FONDO_ESCALA_A",
               kit::toInteger(v[4]));
    manualRule(panel);
    typeRule(panel);
    if (screen)
        screen->endRead(kit::ReadOutcome::Complete);
    start(panel, "OUT_ANAL_TIMER_GRAFICO");
    return 0;
}

// The graph and value timers run in strict alternation, each tick starting the other one.
int graph(int panel)
{
    stop(panel, "OUT_ANAL_TIMER_GRAFICO");
    // The points as they stand in the fields, edited or not: (X1, Y1), (X3, Y3) for a
    // two-point curve, all three otherwise. While a field being typed into holds no number
    // the graph keeps the last curve it could draw.
    float p[6];
    bool valid = true;
    for (int i = 0; i < 6; ++i)
        valid = config::floatOf(panel, kOutputPoints[i], &p[i]) && valid;
    if (valid) {
        DeleteGraphPlot(panel, "OUT_ANAL_GRAFICO", -1);
        if (config::integerOf(panel, "OUT_ANAL_MODO") == 0) {
            const float x[2] = {p[0], p[4]}, y[2] = {p[1], p[5]};
            PlotXY(panel, "OUT_ANAL_GRAFICO", x, y, 2, 0xFF0000);
        } else {
            const float x[3] = {p[0], p[2], p[4]}, y[3] = {p[1], p[3], p[5]};
            PlotXY(panel, "OUT_ANAL_GRAFICO", x, y, 3, 0xFF0000);
        }
    }
    start(panel, "OUT_ANAL_TIMER_VALOR");
    return 0;
}

int value(const Output &o, int panel)
{
    stop(panel, "OUT_ANAL_TIMER_VALOR");
    float v[13] = {};
    if (o.read(Puerto, Identidad, v, DEVICE_LINK) != 1)
        return 0; // the cycle stops: graph and gauge keep what they show
    SetCtrlVal(panel, "OUT_ANAL_VALOR", double(v[12]));
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_MIN_VALUE, v[1] == 1.0f ? -20.0 : 0.0);
    // Headroom: a live value above the device's full-scale code gets a quarter more scale.
    const double fullScale = double(config::integerOf(panel, outputSelectorInUse(panel)));
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_MAX_VALUE,
                     v[12] > v[4] ? fullScale * 1.25 : fullScale * 1.0);
    start(panel, "OUT_ANAL_TIMER_GRAFICO");
    return 0;
}

int save(const Output &o, int panel)
{
    kit::DeviceScreen *screen = kit::DeviceScreen::of(panel);
    // Nothing read from the device, or a field that holds no number: nothing is written.
    if (!screen || !screen->confirmSave())
        return 0;
    float points[6] = {}, manual = 0;
    for (int i = 0; i < 6; ++i)
        if (!config::floatOf(panel, kOutputPoints[i], &points[i]))
            return 0; // the kit has named it already
    if (!config::floatOf(panel, "OUT_ANAL_VALOR_MANUAL", &manual))
        return 0;

    // 17 registers from 124 (163); the present output value after them is never written.
    // Dimmed fields are written as they stand.
    unsigned char image[34] = {};
    image[0] = kit::low8(config::integerOf(panel, "OUT_ANAL_MANUAL"));
    image[1] = kit::low8(config::integerOf(panel, "OUT_ANAL_MODO"));
    kit::putU16(image + 2, config::integerOf(panel, "OUT_ANAL_VARIABLE"));
    image[4] = kit::low8(config::integerOf(panel, outputSelectorInUse(panel)));
    image[5] = kit::low8(config::integerOf(panel, "OUT_ANAL_TIPO"));
    for (int i = 0; i < 6; ++i)
        kit::putF32(image + 6 + 4 * i, points[i]);
    kit::putF32(image + 30, manual);
    screen->beginSave();
    const int r = o.write(Puerto, Identidad, image, DEVICE_LINK);
    screen->endSave(kit::writeOutcome(r));
    return 0;
}

int closeScreen(const Output &o, int panel)
{
    if (kit::DeviceScreen *s = kit::DeviceScreen::of(panel); s && !s->confirmClose())
        return 0;
    DiscardPanel(*o.panel);
    *o.panel = 0;
    DisplayPanel(*o.opener);
    return 0;
}

} // namespace

// Entry points: output 1 and output 2 ---------------------------------------------------

#define OUT_CB(name, event_kind, body)                                                      \
    int name(int panel, const char *, int event, void *, int, int)                        \
    {                                                                                      \
        if (event != event_kind)                                                           \
            return 0;                                                                      \
        const Output &o = kOutputs[0];                                                     \
        (void)o;                                                                           \
        return body;                                                                       \
    }                                                                                      \
    int name##_2(int panel, const char *, int event, void *, int, int)                    \
    {                                                                                      \
        if (event != event_kind)                                                           \
            return 0;                                                                      \
        const Output &o = kOutputs[1];                                                     \
        (void)o;                                                                           \
        return body;                                                                       \
    }

OUT_CB(TVK_new_Anal_Output, EVENT_COMMIT, openScreen(o, panel))
OUT_CB(TVK_new_Timeloop_Out_anal, EVENT_TIMER_TICK, snapshot(o, panel))
OUT_CB(Grafico, EVENT_TIMER_TICK, graph(panel))
OUT_CB(TVK_new_Timeloop_AO_Valor, EVENT_TIMER_TICK, value(o, panel))
OUT_CB(TVK_new_Estado_control_manual, EVENT_COMMIT, manualRule(panel))
OUT_CB(TVK_new_Anal_Out_Modo, EVENT_COMMIT, modeRule(panel))
OUT_CB(TVK_new_Salida_Anal, EVENT_COMMIT, typeRule(panel))
OUT_CB(TVK_new_Fondo_Escala_OUT, EVENT_COMMIT, fullScaleRule(panel))
OUT_CB(TVK_new_Guardar_Anal_Out, EVENT_COMMIT, save(o, panel))
OUT_CB(TVK_new_Terminar_Out_Anal, EVENT_COMMIT, closeScreen(o, panel))

#undef OUT_CB

void TVK_new_Poner_Etiquetas_Out_Anal(int panel, char **) { label(kOutputs[0], panel); }
void TVK_new_Poner_Etiquetas_Out_Anal_2(int panel, char **) { label(kOutputs[1], panel); }
