// Analog output screens: one implementation for both outputs. Each output has its own panel
// (the same layout), its own register block and its own entry points: the callbacks without
// a suffix serve output 1, those ending in _2 output 2, and each only picks its row of
// kSalidas before calling the shared code.
//
// Register 124 (163) holds the manual flag in its high byte and the curve mode in its low
// byte; register 126 (165) the full-scale code in its high byte and the output type in its
// low byte. The full-scale code has two selectors, B for type 0 and A for any other type.
#include "screens/config/in_out.h"
#include "screens/config/io_comun.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "ui/runtime.h"

#include <QByteArray>

int panelOutAnal = 0, panelOutAnalOrigen = 0;
int panelOutAnal2 = 0, panelOutAnal2Origen = 0;

namespace {

using Lector = int (*)(int, unsigned char, float *, const char *, int, const char *);
using Escritor = int (*)(int, unsigned char, unsigned char *, const char *, int, const char *);

struct Salida {
    int numero;    // 1 or 2: the title's suffix
    int recurso;   // panel resource
    int *panel;    // the open panel, 0 while closed
    int *origen;   // the window it returns to
    Lector leer;   // the whole block: 13 values
    Escritor escribir; // 17 registers, 34 bytes
};

const Salida kSalidas[2] = {
    {1, PANEL_OUT_ANAL, &panelOutAnal, &panelOutAnalOrigen, TVK_new_Brix_Leer_Out_Anal,
     TVK_new_Brix_Escribir_Out_Anal},
    {2, PANEL_OUT_ANAL_2, &panelOutAnal2, &panelOutAnal2Origen, TVK_new_Brix_Leer_Out_Anal_2,
     TVK_new_Brix_Escribir_Out_Anal_2},
};

constexpr io::Pantalla kPantalla{"OUT_ANAL_ORIGEN", "OUT_ANAL_GUARDAR"};

// Curve points in write-image order: X1, Y1, X2, Y2, X3, Y3 (values 5 to 10 of the block).
constexpr const char *kPuntos[6] = {"OUT_ANAL_X1", "OUT_ANAL_Y1", "OUT_ANAL_X2",
                                    "OUT_ANAL_Y2", "OUT_ANAL_X3", "OUT_ANAL_Y3"};
// The controls the manual flag dims together: the mode and the six points.
constexpr const char *kCurva[7] = {"OUT_ANAL_MODO", "OUT_ANAL_X1", "OUT_ANAL_Y1",
                                   "OUT_ANAL_X2",   "OUT_ANAL_Y2", "OUT_ANAL_X3",
                                   "OUT_ANAL_Y3"};

// The measurements an output can follow (register 125/164), by their symbols.
constexpr const char *kVariables[30] = {
    "V1",  "V2",  "V3",  "V12", "V23", "V31", "I1",  "I2",  "I3",  "IN",
    "P1",  "P2",  "P3",  "PΣ",  "Q1",  "Q2",  "Q3",  "QΣ",  "S1",  "S2",
    "S3",  "SΣ",  "PF1", "PF2", "PF3", "PFΣ", "f",   nullptr, nullptr, nullptr,
};

const char *selectorEnUso(int panel)
{
    return io::valorEntero(panel, "OUT_ANAL_TIPO") == 0 ? "OUT_ANAL_FONDO_ESCALA_B"
                                                        : "OUT_ANAL_FONDO_ESCALA_A";
}

void arrancar(int panel, const char *timer)
{
    ResetTimer(panel, timer);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, true);
}

void parar(int panel, const char *timer)
{
    ResetTimer(panel, timer);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, false);
}

// The shared behaviour ------------------------------------------------------------------

void etiquetar(const Salida &s, int panel)
{
    const QString salida = io::texto(61);
    SetPanelAttribute(panel, ATTR_TITLE, QString("%1 %2").arg(salida).arg(s.numero));
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_LABEL_TEXT, salida);
    SetCtrlVal(panel, "OUT_ANAL_TEXTO", io::texto(64));
    SetCtrlAttribute(panel, "OUT_ANAL_MODO", ATTR_LABEL_TEXT, io::texto(160));
    SetCtrlAttribute(panel, "OUT_ANAL_VARIABLE", ATTR_LABEL_TEXT, io::texto(58));
    SetCtrlAttribute(panel, "OUT_ANAL_TIPO_LABEL", ATTR_LABEL_TEXT, io::texto(52));
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_A", ATTR_LABEL_TEXT, io::texto(53));
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_B", ATTR_LABEL_TEXT, io::texto(53));
    ClearListCtrl(panel, "OUT_ANAL_MODO");
    InsertListItem(panel, "OUT_ANAL_MODO", -1, io::texto(506, "Two points"), 0);
    InsertListItem(panel, "OUT_ANAL_MODO", -1, io::texto(507, "Three points"), 1);
    ClearListCtrl(panel, "OUT_ANAL_VARIABLE");
    for (int i = 0; i < 30; ++i) {
        QString nombre = kVariables[i] ? QString::fromUtf8(kVariables[i]) : QString();
        if (i == 27)
            nombre = io::texto(27); // the three averages are named by their labels
        else if (i == 28)
            nombre = io::texto(29);
        else if (i == 29)
            nombre = io::texto(28);
        InsertListItem(panel, "OUT_ANAL_VARIABLE", -1, QString("%1 - %2").arg(i).arg(nombre), i);
    }
    io::etiquetarPantalla(panel, kPantalla, "OUT_ANAL_CERRAR");
}

int reglaModo(int panel)
{
    const bool dosPuntos = io::valorEntero(panel, "OUT_ANAL_MODO") == 0;
    SetCtrlAttribute(panel, "OUT_ANAL_X2", ATTR_DIMMED, dosPuntos);
    SetCtrlAttribute(panel, "OUT_ANAL_Y2", ATTR_DIMMED, dosPuntos);
    return 0;
}

int reglaManual(int panel)
{
    const bool manual = io::valorEntero(panel, "OUT_ANAL_MANUAL") != 0;
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR_MANUAL", ATTR_DIMMED, !manual);
    for (const char *c : kCurva)
        SetCtrlAttribute(panel, c, ATTR_DIMMED, manual);
    if (!manual)
        reglaModo(panel);
    return 0;
}

int reglaFondoEscala(int panel)
{
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_MAX_VALUE,
                     double(io::valorEntero(panel, selectorEnUso(panel))));
    return 0;
}

int reglaTipo(int panel)
{
    const bool tipo0 = io::valorEntero(panel, "OUT_ANAL_TIPO") == 0;
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_B", ATTR_VISIBLE, tipo0);
    SetCtrlAttribute(panel, "OUT_ANAL_FONDO_ESCALA_A", ATTR_VISIBLE, !tipo0);
    return reglaFondoEscala(panel);
}

int abrir(const Salida &s, int opener)
{
    const int p = LoadPanel(0, io::kPanelFile, s.recurso);
    if (p < 0)
        return 0;
    *s.origen = opener;
    *s.panel = p;
    etiquetar(s, p);
    io::prepararPantalla(p, kPantalla,
                         {"OUT_ANAL_MANUAL", "OUT_ANAL_VALOR_MANUAL", "OUT_ANAL_MODO",
                          "OUT_ANAL_VARIABLE", "OUT_ANAL_TIPO", "OUT_ANAL_FONDO_ESCALA_A",
                          "OUT_ANAL_FONDO_ESCALA_B", kPuntos[0], kPuntos[1], kPuntos[2],
                          kPuntos[3], kPuntos[4], kPuntos[5]},
                         {"OUT_ANAL_VALOR_MANUAL", kPuntos[0], kPuntos[1], kPuntos[2],
                          kPuntos[3], kPuntos[4], kPuntos[5]});
    // The layout's own values follow the same rules until the device's replace them.
    reglaManual(p);
    reglaTipo(p);
    arrancar(p, "OUT_ANAL_TIMER");
    HidePanel(opener);
    DisplayPanel(p);
    return 0;
}

int instantanea(const Salida &s, int panel)
{
    parar(panel, "OUT_ANAL_TIMER");
    float v[13] = {};
    if (s.leer(Puerto, Identidad, v, IO_LINK) != 1) {
        io::lecturaFallida(panel, kPantalla);
        return 0; // no graph and no live value for this visit
    }
    SetCtrlVal(panel, "OUT_ANAL_VALOR", double(v[12]));
    SetCtrlVal(panel, "OUT_ANAL_TIPO", io::entero(v[3]));
    SetCtrlVal(panel, "OUT_ANAL_VARIABLE", io::entero(v[2]));
    for (int i = 0; i < 6; ++i)
        io::ponerReal(panel, kPuntos[i], v[5 + i]);
    io::ponerReal(panel, "OUT_ANAL_VALOR_MANUAL", v[11]);
    SetCtrlVal(panel, "OUT_ANAL_MODO", io::entero(v[0]));
    SetCtrlVal(panel, "OUT_ANAL_MANUAL", io::entero(v[1]));
    SetCtrlVal(panel, io::entero(v[3]) == 0 ? "OUT_ANAL_FONDO_ESCALA_B" : "OUT_ANAL_FONDO_ESCALA_A",
               io::entero(v[4]));
    reglaManual(panel);
    reglaTipo(panel);
    io::lecturaHecha(panel, kPantalla);
    arrancar(panel, "OUT_ANAL_TIMER_GRAFICO");
    return 0;
}

// The graph and value timers run in strict alternation, each tick starting the other one.
int grafico(int panel)
{
    parar(panel, "OUT_ANAL_TIMER_GRAFICO");
    DeleteGraphPlot(panel, "OUT_ANAL_GRAFICO", -1);
    // The points as they stand in the fields, edited or not: (X1, Y1), (X3, Y3) for a
    // two-point curve, all three otherwise. A field being typed into that holds no number
    // yet leaves the graph empty until it does.
    float p[6];
    bool validos = true;
    for (int i = 0; i < 6; ++i)
        validos = io::leerReal(panel, kPuntos[i], &p[i]) && validos;
    if (validos) {
        if (io::valorEntero(panel, "OUT_ANAL_MODO") == 0) {
            const float x[2] = {p[0], p[4]}, y[2] = {p[1], p[5]};
            PlotXY(panel, "OUT_ANAL_GRAFICO", x, y, 2, 0xFF0000);
        } else {
            const float x[3] = {p[0], p[2], p[4]}, y[3] = {p[1], p[3], p[5]};
            PlotXY(panel, "OUT_ANAL_GRAFICO", x, y, 3, 0xFF0000);
        }
    }
    arrancar(panel, "OUT_ANAL_TIMER_VALOR");
    return 0;
}

int valor(const Salida &s, int panel)
{
    parar(panel, "OUT_ANAL_TIMER_VALOR");
    float v[13] = {};
    if (s.leer(Puerto, Identidad, v, IO_LINK) != 1)
        return 0; // the cycle stops: graph and gauge keep what they show
    SetCtrlVal(panel, "OUT_ANAL_VALOR", double(v[12]));
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_MIN_VALUE, v[1] == 1.0f ? -20.0 : 0.0);
    // Headroom: a live value above the device's full-scale code gets a quarter more scale.
    const double fondo = double(io::valorEntero(panel, selectorEnUso(panel)));
    SetCtrlAttribute(panel, "OUT_ANAL_VALOR", ATTR_MAX_VALUE,
                     v[12] > v[4] ? fondo * 1.25 : fondo * 1.0);
    arrancar(panel, "OUT_ANAL_TIMER_GRAFICO");
    return 0;
}

int guardar(const Salida &s, int panel)
{
    if (!io::leido(panel))
        return 0; // nothing read from the device: nothing of it is written back
    float puntos[6], manual = 0;
    for (int i = 0; i < 6; ++i)
        if (!io::leerReal(panel, kPuntos[i], &puntos[i])) {
            io::numeroInvalido(panel, kPantalla, kPuntos[i]);
            return 0;
        }
    if (!io::leerReal(panel, "OUT_ANAL_VALOR_MANUAL", &manual)) {
        io::numeroInvalido(panel, kPantalla, "OUT_ANAL_VALOR_MANUAL");
        return 0;
    }
    if (!io::confirmarGuardar())
        return 0;

    // 17 registers from 124 (163); the present output value after them is never written.
    // Dimmed fields are written as they stand.
    unsigned char imagen[34] = {};
    imagen[0] = io::bajo8(io::valorEntero(panel, "OUT_ANAL_MANUAL"));
    imagen[1] = io::bajo8(io::valorEntero(panel, "OUT_ANAL_MODO"));
    io::ponerU16(imagen + 2, io::valorEntero(panel, "OUT_ANAL_VARIABLE"));
    imagen[4] = io::bajo8(io::valorEntero(panel, selectorEnUso(panel)));
    imagen[5] = io::bajo8(io::valorEntero(panel, "OUT_ANAL_TIPO"));
    for (int i = 0; i < 6; ++i)
        io::ponerF32(imagen + 6 + 4 * i, puntos[i]);
    io::ponerF32(imagen + 30, manual);
    const int r = s.escribir(Puerto, Identidad, imagen, IO_LINK);
    io::guardadoHecho(panel, kPantalla, r == 1);
    return 0;
}

int cerrar(const Salida &s)
{
    DiscardPanel(*s.panel);
    *s.panel = 0;
    DisplayPanel(*s.origen);
    return 0;
}

} // namespace

// Entry points: output 1 and output 2 ---------------------------------------------------

#define OUT_CB(name, event_kind, body)                                                      \
    int name(int panel, const char *, int event, void *, int, int)                        \
    {                                                                                      \
        if (event != event_kind)                                                           \
            return 0;                                                                      \
        const Salida &s = kSalidas[0];                                                     \
        (void)s;                                                                           \
        return body;                                                                       \
    }                                                                                      \
    int name##_2(int panel, const char *, int event, void *, int, int)                    \
    {                                                                                      \
        if (event != event_kind)                                                           \
            return 0;                                                                      \
        const Salida &s = kSalidas[1];                                                     \
        (void)s;                                                                           \
        return body;                                                                       \
    }

OUT_CB(TVK_new_Anal_Output, EVENT_COMMIT, abrir(s, panel))
OUT_CB(TVK_new_Timeloop_Out_anal, EVENT_TIMER_TICK, instantanea(s, panel))
OUT_CB(Grafico, EVENT_TIMER_TICK, grafico(panel))
OUT_CB(TVK_new_Timeloop_AO_Valor, EVENT_TIMER_TICK, valor(s, panel))
OUT_CB(TVK_new_Estado_control_manual, EVENT_COMMIT, reglaManual(panel))
OUT_CB(TVK_new_Anal_Out_Modo, EVENT_COMMIT, reglaModo(panel))
OUT_CB(TVK_new_Salida_Anal, EVENT_COMMIT, reglaTipo(panel))
OUT_CB(TVK_new_Fondo_Escala_OUT, EVENT_COMMIT, reglaFondoEscala(panel))
OUT_CB(TVK_new_Guardar_Anal_Out, EVENT_COMMIT, guardar(s, panel))
OUT_CB(TVK_new_Terminar_Out_Anal, EVENT_COMMIT, cerrar(s))

#undef OUT_CB

void TVK_new_Poner_Etiquetas_Out_Anal(int panel, char **) { etiquetar(kSalidas[0], panel); }
void TVK_new_Poner_Etiquetas_Out_Anal_2(int panel, char **) { etiquetar(kSalidas[1], panel); }
