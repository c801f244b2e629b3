// Analog output screens: one implementation for both outputs. Each output has its own panel
// (the same layout), its own register block and its own entry points: the callbacks without
// a suffix serve output 1, those ending in _2 output 2. The openers pick their row of
// kOutputs; the screen object created on the panel keeps it, so every other entry point of
// either output forwards to the same member.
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

namespace {

using BlockReader = int (*)(int, unsigned char, float *, const char *, int, const char *);
using BlockWriter = int (*)(int, unsigned char, unsigned char *, const char *, int, const char *);

struct Output {
    int number;        // 1 or 2: the title's suffix
    int resource;      // panel resource
    BlockReader read;  // the whole block: 13 values
    BlockWriter write; // 17 registers, 34 bytes
};

const Output kOutputs[2] = {
    {1, PANEL_OUT_ANAL, TVK_new_Brix_Leer_Out_Anal,
     TVK_new_Brix_Escribir_Out_Anal},
    {2, PANEL_OUT_ANAL_2, TVK_new_Brix_Leer_Out_Anal_2,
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
    kit::relabelScreen(panel);
}

// The open screen of one output: its read, the graph and live value that alternate after
// it, the rules between its fields, its save and its close.
class AnalogOutputScreen : public config::ReturningScreen {
public:
    AnalogOutputScreen(const Output &output, int panel, int opener)
        : ReturningScreen(panel, kAnalogOutputControls, opener), m_output(output)
    {
    }

    void snapshot();
    void graph();
    void value();
    void manualRule();
    void modeRule();
    void typeRule();
    void fullScaleRule();
    void save();

private:
    const Output &m_output;
};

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

void AnalogOutputScreen::manualRule() { ::manualRule(panel()); }
void AnalogOutputScreen::modeRule() { ::modeRule(panel()); }
void AnalogOutputScreen::typeRule() { ::typeRule(panel()); }
void AnalogOutputScreen::fullScaleRule() { ::fullScaleRule(panel()); }

int openScreen(const Output &o, int opener, int event)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, o.resource);
    if (p < 0)
        return 0;
    auto *screen = new AnalogOutputScreen(o, p, opener);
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

void AnalogOutputScreen::snapshot()
{
    const int p = panel();
    stop(p, "OUT_ANAL_TIMER");
    beginRead();
    float v[13] = {};
    if (m_output.read(Puerto, Identidad, v, DEVICE_LINK) != 1) {
        endRead(kit::ReadOutcome::Failed);
        return; // no graph and no live value for this visit
    }
    SetCtrlVal(p, "OUT_ANAL_VALOR", double(v[12]));
    SetCtrlVal(p, "OUT_ANAL_TIPO", kit::toInteger(v[3]));
    SetCtrlVal(p, "OUT_ANAL_VARIABLE", kit::toInteger(v[2]));
    for (int i = 0; i < 6; ++i)
        SetCtrlVal(p, kOutputPoints[i], double(v[5 + i]));
    SetCtrlVal(p, "OUT_ANAL_VALOR_MANUAL", double(v[11]));
    SetCtrlVal(p, "OUT_ANAL_MODO", kit::toInteger(v[0]));
    SetCtrlVal(p, "OUT_ANAL_MANUAL", kit::toInteger(v[1]));
    SetCtrlVal(p,
               kit::toInteger(v[3]) == 0 ? "OUT_ANAL_FONDO_ESCALA_B" : "OUT_ANAL_FONDO_ESCALA_A",
               kit::toInteger(v[4]));
    ::manualRule(p);
    ::typeRule(p);
    endRead(kit::ReadOutcome::Complete);
    start(p, "OUT_ANAL_TIMER_GRAFICO");
}

// The graph and value timers run in strict alternation, each tick starting the other one.
void AnalogOutputScreen::graph()
{
    const int p = panel();
    stop(p, "OUT_ANAL_TIMER_GRAFICO");
    // The points as they stand in the fields, edited or not: (X1, Y1), (X3, Y3) for a
    // two-point curve, all three otherwise. While a field being typed into holds no number
    // the graph keeps the last curve it could draw.
    float pt[6];
    bool valid = true;
    for (int i = 0; i < 6; ++i)
        valid = config::floatOf(p, kOutputPoints[i], &pt[i]) && valid;
    if (valid) {
        DeleteGraphPlot(p, "OUT_ANAL_GRAFICO", -1);
        if (config::integerOf(p, "OUT_ANAL_MODO") == 0) {
            const float x[2] = {pt[0], pt[4]}, y[2] = {pt[1], pt[5]};
            PlotXY(p, "OUT_ANAL_GRAFICO", x, y, 2, 0xFF0000);
        } else {
            const float x[3] = {pt[0], pt[2], pt[4]}, y[3] = {pt[1], pt[3], pt[5]};
            PlotXY(p, "OUT_ANAL_GRAFICO", x, y, 3, 0xFF0000);
        }
    }
    start(p, "OUT_ANAL_TIMER_VALOR");
}

void AnalogOutputScreen::value()
{
    const int p = panel();
    stop(p, "OUT_ANAL_TIMER_VALOR");
    float v[13] = {};
    if (m_output.read(Puerto, Identidad, v, DEVICE_LINK) != 1)
        return; // the cycle stops: graph and gauge keep what they show
    SetCtrlVal(p, "OUT_ANAL_VALOR", double(v[12]));
    SetCtrlAttribute(p, "OUT_ANAL_VALOR", ATTR_MIN_VALUE, v[1] == 1.0f ? -20.0 : 0.0);
    // Headroom: a live value above the device's full-scale code gets a quarter more scale.
    const double fullScale = double(config::integerOf(p, outputSelectorInUse(p)));
    SetCtrlAttribute(p, "OUT_ANAL_VALOR", ATTR_MAX_VALUE,
                     v[12] > v[4] ? fullScale * 1.25 : fullScale * 1.0);
    start(p, "OUT_ANAL_TIMER_GRAFICO");
}

void AnalogOutputScreen::save()
{
    // Nothing read from the device, or a field that holds no number: nothing is written.
    if (!confirmSave())
        return;
    const int p = panel();
    float points[6] = {}, manual = 0;
    for (int i = 0; i < 6; ++i)
        if (!config::floatOf(p, kOutputPoints[i], &points[i]))
            return; // the kit has named it already
    if (!config::floatOf(p, "OUT_ANAL_VALOR_MANUAL", &manual))
        return;

    // 17 registers from 124 (163); the present output value after them is never written.
    // Dimmed fields are written as they stand.
    unsigned char image[34] = {};
    image[0] = kit::low8(config::integerOf(p, "OUT_ANAL_MANUAL"));
    image[1] = kit::low8(config::integerOf(p, "OUT_ANAL_MODO"));
    kit::putU16(image + 2, config::integerOf(p, "OUT_ANAL_VARIABLE"));
    image[4] = kit::low8(config::integerOf(p, outputSelectorInUse(p)));
    image[5] = kit::low8(config::integerOf(p, "OUT_ANAL_TIPO"));
    for (int i = 0; i < 6; ++i)
        kit::putF32(image + 6 + 4 * i, points[i]);
    kit::putF32(image + 30, manual);
    beginSave();
    const int r = m_output.write(Puerto, Identidad, image, DEVICE_LINK);
    endSave(kit::writeOutcome(r));
}


} // namespace

// Entry points: output 1 and output 2 ---------------------------------------------------
// The openers choose the output; the other callbacks reach the screen on their panel, which
// knows its output.

int TVK_new_Anal_Output(int panel, const char *, int event, void *, int, int)
{
    return openScreen(kOutputs[0], panel, event);
}
int TVK_new_Anal_Output_2(int panel, const char *, int event, void *, int, int)
{
    return openScreen(kOutputs[1], panel, event);
}
int TVK_new_Timeloop_Out_anal(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &AnalogOutputScreen::snapshot);
}
int TVK_new_Timeloop_Out_anal_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &AnalogOutputScreen::snapshot);
}
int Grafico(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &AnalogOutputScreen::graph);
}
int Grafico_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &AnalogOutputScreen::graph);
}
int TVK_new_Timeloop_AO_Valor(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &AnalogOutputScreen::value);
}
int TVK_new_Timeloop_AO_Valor_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &AnalogOutputScreen::value);
}
int TVK_new_Estado_control_manual(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::manualRule);
}
int TVK_new_Estado_control_manual_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::manualRule);
}
int TVK_new_Anal_Out_Modo(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::modeRule);
}
int TVK_new_Anal_Out_Modo_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::modeRule);
}
int TVK_new_Salida_Anal(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::typeRule);
}
int TVK_new_Salida_Anal_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::typeRule);
}
int TVK_new_Fondo_Escala_OUT(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::fullScaleRule);
}
int TVK_new_Fondo_Escala_OUT_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::fullScaleRule);
}
int TVK_new_Guardar_Anal_Out(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::save);
}
int TVK_new_Guardar_Anal_Out_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::save);
}
int TVK_new_Terminar_Out_Anal(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::close);
}
int TVK_new_Terminar_Out_Anal_2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &AnalogOutputScreen::close);
}
void TVK_new_Poner_Etiquetas_Out_Anal(int panel, char **) { label(kOutputs[0], panel); }
void TVK_new_Poner_Etiquetas_Out_Anal_2(int panel, char **) { label(kOutputs[1], panel); }
