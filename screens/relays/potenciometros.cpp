// Potentiometer relay configuration screen: the potentiometers' end values and the relays'
// modes and functions while the device takes its relay settings from the potentiometers.
#include "screens/relays/potenciometros.h"
#include "screens/relays/reles.h"
#include "screens/relays/relays.h"

#include "device/accessors.h"
#include "screens/monitoring/internal.h"
#include "ui/runtime.h"

#include "ui_potenciometros.h"

#include <QByteArray>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QStyle>
#include <algorithm>
#include <cmath>

int panelConfPot = 0;

namespace {

// Function list: the schematic beside the program and the description label of each
// function. Current-based functions 12 and 13 show the current schematic on this screen.
struct Funcion {
    int valor;
    const char *esquema;
    int etiqueta;
};
constexpr Funcion kFunciones[] = {
    {0, "Esquema.png", 452},       {1, "Esquema KOV.png", 453},   {2, "Esquema KOV.png", 454},
    {3, "Esquema TAZ2.png", 455},  {4, "Esquema TAZD.png", 456},  {5, "Esquema TAZE.png", 457},
    {6, "Esquema LEPO.png", 458},  {7, "Esquema LEPO.png", 459},  {8, "Esquema LEPO.png", 460},
    {9, "Esquema LEPO.png", 461},  {10, "Esquema KAG.png", 462},  {11, "Esquema KAG.png", 463},
    {12, "Esquema TAZ2.png", 469}, {13, "Esquema TAZ2.png", 470}, {500, "Esquema.png", 464},
    {501, "Esquema.png", 465},
};

const Funcion *buscarFuncion(int f)
{
    for (const Funcion &fn : kFunciones)
        if (fn.valor == f)
            return &fn;
    return nullptr;
}

// The controls of one relay.
struct Rele {
    const char *modo, *funcion, *funcionM3, *esquema, *descripcion;
    CtrlCallback handler;
};
const Rele kReles[2] = {
    {"CONF_POT_R1_MODO", "CONF_POT_R1_FUNCION", "CONF_POT_R1_FUNCION_M3", "CONF_POT_R1_ESQUEMA",
     "CONF_POT_R1_DESCRIPCION", TVK_new_Funcion_R1_Pot},
    {"CONF_POT_R2_MODO", "CONF_POT_R2_FUNCION", "CONF_POT_R2_FUNCION_M3", "CONF_POT_R2_ESQUEMA",
     "CONF_POT_R2_DESCRIPCION", TVK_new_Funcion_R2_Pot},
};

// The end value element of e(i), i = 0..9: potentiometer i / 2 + 1, lower end for even i.
QByteArray extremo(int i)
{
    return (i % 2 == 0 ? "CONF_POT_MIN_" : "CONF_POT_MAX_") + QByteArray::number(i / 2 + 1);
}

// What the current opening has read. Saving needs both: a block that was not read leaves
// the layout's defaults in its fields, and those must never go to the device.
bool g_extremosLeidos = false;
bool g_relesLeidos = false;

// Status line texts (labels of the language file).
enum Estado { Leyendo = 525, Leido = 526, NoLeido = 527, Guardado = 528, NoGuardado = 529 };

void estado(int panel, Estado e)
{
    SetCtrlVal(panel, "CONF_POT_LECTURA", mon::etiquetaTexto(e));
    if (QWidget *w = CtrlWidget(panel, "CONF_POT_LECTURA")) {
        const char *tono = (e == Leido || e == Guardado) ? "ok"
                         : (e == NoLeido || e == NoGuardado) ? "error" : "";
        w->setProperty("state", tono);
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

void marcarEditado(QWidget *w, bool editado)
{
    if (w->property("edited").toBool() == editado)
        return;
    w->setProperty("edited", editado);
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// A field the operator changed stands out until it has been saved. Values the screen sets
// itself do not count (the runtime sets them with the control's signals blocked).
void seguirEdiciones(int panel)
{
    QWidget *top = PanelWidget(panel);
    for (auto *n : top->findChildren<QDoubleSpinBox *>())
        QObject::connect(n, &QDoubleSpinBox::valueChanged, n, [n] { marcarEditado(n, true); });
    for (auto *c : top->findChildren<QComboBox *>())
        QObject::connect(c, &QComboBox::currentIndexChanged, c, [c] { marcarEditado(c, true); });
}

void olvidarEdiciones(int panel)
{
    for (QWidget *w : PanelWidget(panel)->findChildren<QWidget *>())
        if (w->property("edited").toBool())
            marcarEditado(w, false);
}

void atenuarExtremos(int panel, bool dimmed)
{
    for (int i = 0; i < 10; ++i)
        SetCtrlAttribute(panel, extremo(i).constData(), ATTR_DIMMED, dimmed);
}

void atenuarReles(int panel, bool dimmed)
{
    for (const Rele &r : kReles)
        for (const char *id : {r.modo, r.funcion, r.funcionM3})
            SetCtrlAttribute(panel, id, ATTR_DIMMED, dimmed);
}

// Mode rings hold the device's six modes; function rings name each function by the first
// line of its description.
void llenarAnillos(int panel)
{
    for (const Rele &r : kReles) {
        ClearListCtrl(panel, r.modo);
        for (int m = 0; m <= 5; ++m)
            InsertListItem(panel, r.modo, -1, QString::number(m), m);
        ClearListCtrl(panel, r.funcion);
        ClearListCtrl(panel, r.funcionM3);
        for (const Funcion &fn : kFunciones) {
            const QString nombre = mon::etiquetaTexto(fn.etiqueta).section('\n', 0, 0);
            InsertListItem(panel, fn.valor < 500 ? r.funcion : r.funcionM3, -1,
                           QString("%1  %2").arg(fn.valor).arg(nombre), fn.valor);
        }
    }
}

int funcion(const Rele &r, int panel, const char *control, int event)
{
    if (event != EVENT_COMMIT || !control)
        return 0;
    const QVariant v = GetCtrlVal(panel, control);
    const Funcion *fn = v.isValid() ? buscarFuncion(v.toInt()) : nullptr;
    if (!fn)
        return 0; // a value outside the list keeps the picture and text shown
    SetCtrlAttribute(panel, r.esquema, ATTR_IMAGE_FILE, fn->esquema);
    SetCtrlVal(panel, r.descripcion, mon::etiquetaTexto(fn->etiqueta));
    return 0;
}

// A relay from its nine values of the relay block: the mode as read (4 and 5 included), the
// function on the ring of that mode, then the schematic and description.
void mostrarRele(int panel, const Rele &r, const float *v)
{
    const long long modo = mon::entero(v[0]);
    const bool simple = modo < 3;
    const char *anillo = simple ? r.funcion : r.funcionM3;
    SetCtrlVal(panel, r.modo, modo);
    SetCtrlVal(panel, anillo, mon::entero(v[3]));
    SetCtrlAttribute(panel, r.funcion, ATTR_VISIBLE, simple);
    SetCtrlAttribute(panel, r.funcionM3, ATTR_VISIBLE, !simple);
    r.handler(panel, anillo, EVENT_COMMIT, nullptr, 0, 0);
}

void putU16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>((v >> 8) & 0xFFu);
    p[1] = static_cast<unsigned char>(v & 0xFFu);
}

// An end value in tenths as its register holds it. The numerics keep one decimal, so the
// value is a whole number of tenths: rounding takes exactly that number, where truncating
// a single-precision product would turn many of them into the tenth below (4.1 is held
// as 4.0999999, times 10 is 40.999999).
unsigned decimas(double v)
{
    return static_cast<unsigned>(std::lround(v * 10.0)) & 0xFFFFu;
}

} // namespace

void TVK_new_Poner_Etiquetas_POT(int panel, char **)
{
    const auto L = mon::etiquetaTexto;
    SetPanelAttribute(panel, ATTR_TITLE, L(447));
    for (int i = 0; i < 10; ++i)
        SetCtrlAttribute(panel, extremo(i).constData(), ATTR_LABEL_TEXT, L(i % 2 == 0 ? 344 : 345));
    SetCtrlVal(panel, "CONF_POT_TEXTO_RELE", L(75));
    SetCtrlVal(panel, "CONF_POT_TEXTO_RELE_2", L(75));
    for (const Rele &r : kReles) {
        SetCtrlAttribute(panel, r.funcion, ATTR_LABEL_TEXT, L(301));
        SetCtrlAttribute(panel, r.modo, ATTR_LABEL_TEXT, L(406));
    }
    SetCtrlAttribute(panel, "CONF_POT_GRUPO_EXTREMOS", ATTR_LABEL_TEXT, L(445));
}

int TVK_new_Conf_Reles_Pot(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, mon::kPanelFile, PANEL_CONF_POT);
    if (p < 0)
        return 0; // the hub stays on screen
    panelConfReles1 = panel;
    panelConfPot = p;
    g_extremosLeidos = g_relesLeidos = false;
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_POT(p, etiqueta);
    llenarAnillos(p);
    // Nothing the fields hold comes from the device yet.
    atenuarExtremos(p, true);
    atenuarReles(p, true);
    SetCtrlAttribute(p, "CONF_POT_GUARDAR", ATTR_DIMMED, true);
    estado(p, Leyendo);
    seguirEdiciones(p);
    ResetTimer(p, "CONF_POT_TIMER");
    SetCtrlAttribute(p, "CONF_POT_TIMER", ATTR_ENABLED, true);
    DisplayPanel(p);
    return 0;
}

int TVK_new_Conf_Pot(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ResetTimer(panel, "CONF_POT_TIMER");
    SetCtrlAttribute(panel, "CONF_POT_TIMER", ATTR_ENABLED, false); // one read per opening

    int e[10] = {};
    if (TVK_new_Brix_Leer_Pot_Extremos(Puerto, Identidad, e, MON_LINK) != 1) {
        estado(panel, NoLeido);
        return 0;
    }
    for (int i = 0; i < 10; ++i)
        SetCtrlVal(panel, extremo(i).constData(), e[i] / 10.0);
    atenuarExtremos(panel, false);
    g_extremosLeidos = true;

    float v[18] = {};
    if (TVK_new_Brix_Leer_Conf_Reles(Puerto, Identidad, v, MON_LINK) != 1) {
        estado(panel, NoLeido); // the end values are the device's, the relays are not
        return 0;
    }
    mostrarRele(panel, kReles[0], v);
    mostrarRele(panel, kReles[1], v + 9);
    atenuarReles(panel, false);
    g_relesLeidos = true;
    SetCtrlAttribute(panel, "CONF_POT_GUARDAR", ATTR_DIMMED, false);
    estado(panel, Leido);
    return 0;
}

int TVK_new_Funcion_R1_Pot(int panel, const char *control, int event, void *, int, int)
{
    return funcion(kReles[0], panel, control, event);
}

int TVK_new_Funcion_R2_Pot(int panel, const char *control, int event, void *, int, int)
{
    return funcion(kReles[1], panel, control, event);
}

int TVK_new_Guardar_Conf_Pot(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    if (!g_extremosLeidos || !g_relesLeidos) {
        estado(panel, NoLeido); // nothing read to stand on: the fields are not the device's
        return 0;
    }
    if (ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?") != 1)
        return 0;

    unsigned char extremos[20] = {};
    for (int i = 0; i < 10; ++i)
        putU16(extremos + 2 * i, decimas(GetCtrlVal(panel, extremo(i).constData()).toDouble()));
    const bool extremosOk =
        TVK_new_Brix_Escribir_Conf_Pot(Puerto, Identidad, extremos, MON_LINK) == 1;

    // Relay block: mode (at least 2: the potentiometers drive a relay only in a function
    // mode) and function; the values that only the software settings use are zero.
    unsigned char reles[44] = {};
    int modos[2] = {};
    for (int k = 0; k < 2; ++k) {
        const Rele &r = kReles[k];
        modos[k] = std::max(2, GetCtrlVal(panel, r.modo).toInt());
        const int f = GetCtrlVal(panel, modos[k] < 3 ? r.funcion : r.funcionM3).toInt();
        putU16(reles + 22 * k, unsigned(modos[k]) & 0xFFFFu);
        putU16(reles + 22 * k + 6, unsigned(f) & 0xFFFFu);
    }
    const bool relesOk = TVK_new_Brix_Escribir_Conf_Reles(Puerto, Identidad, reles, MON_LINK) == 1;

    if (extremosOk && relesOk) {
        // The mode rings show what the device now holds (a mode below 2 was raised).
        for (int k = 0; k < 2; ++k)
            SetCtrlVal(panel, kReles[k].modo, modos[k]);
        olvidarEdiciones(panel);
        estado(panel, Guardado);
    } else {
        estado(panel, NoGuardado); // the writer has reported the failure itself
    }
    return 0;
}

int TVK_new_Terminar_Conf_Pot(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panelConfPot);
    panelConfPot = 0;
    g_extremosLeidos = g_relesLeidos = false;
    DisplayPanel(panelConfReles1);
    return 0;
}

void potenciometros_register()
{
    ui::registerPanel(PANEL_CONF_POT, "PANEL_CONF_POT", ui::makePanel<Ui::PanelConfPot>);
    ui::registerPanelLabeller(PANEL_CONF_POT, TVK_new_Poner_Etiquetas_POT);
    ui::registerCallback("TVK_new_Conf_Reles_Pot", TVK_new_Conf_Reles_Pot);
    ui::registerCallback("TVK_new_Conf_Pot", TVK_new_Conf_Pot);
    ui::registerCallback("TVK_new_Funcion_R1_Pot", TVK_new_Funcion_R1_Pot);
    ui::registerCallback("TVK_new_Funcion_R2_Pot", TVK_new_Funcion_R2_Pot);
    ui::registerCallback("TVK_new_Guardar_Conf_Pot", TVK_new_Guardar_Conf_Pot);
    ui::registerCallback("TVK_new_Terminar_Conf_Pot", TVK_new_Terminar_Conf_Pot);
}

void potenciometros_reset_for_tests()
{
    panelConfPot = 0;
    panelConfReles1 = 0;
    g_extremosLeidos = g_relesLeidos = false;
}
