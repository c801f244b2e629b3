// Relay configuration screen: opening from the hub, labelling, the one reading per opening,
// the NO/NC state switches (written at once) and closing back to the hub.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "device/accessors.h"
#include "link/engine.h"
#include "link/frames.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QStyle>

int panelConfReles = 0;

namespace {

// What the open screen holds: whether its relay block was read since it opened, and whether
// its last refresh read every block it asked for. Saving needs both.
bool g_relesLeidos = false;
bool g_refrescoCompleto = false;

void estadoLeido(int panel, bool completo)
{
    g_refrescoCompleto = completo;
    const bool guardable = reles_leido();
    SetCtrlAttribute(panel, "CONF_RELES_GUARDAR", ATTR_DIMMED, !guardable);
    if (!guardable)
        reles::aviso(panel, "CONF_RELES_AVISO", reles::texto(reles::kEtqIncompleto), true);
    else
        reles::aviso(panel, "CONF_RELES_AVISO", reles::texto(reles::kEtqLeido), false);
}

void pararTimer(int panel)
{
    ResetTimer(panel, "CONF_RELES_TIMER");
    SetCtrlAttribute(panel, "CONF_RELES_TIMER", ATTR_ENABLED, false);
}

// A relay's nine values of the relay block on its controls, modes 4 and 5 folded onto ring
// value 4 with the multi switch telling them apart.
void mostrarRele(int panel, const reles::Rele &r, const float *bloque)
{
    using namespace reles;
    const float *v = bloque + r.valorBase;
    const long long m = entero(v[0]);
    long long anillo = m;
    if (m >= 4) {
        anillo = 4;
        poner(panel, r, "_MULTI", m == 4 ? 1 : 0);
    }
    poner(panel, r, "_MODO", anillo);
    poner(panel, r, "_VALOR_1", double(v[1] / 100.0f));
    poner(panel, r, "_VALOR_2", double(v[2] / 100.0f));
    poner(panel, r, anillo < 3 ? "_FUNCION" : "_FUNCION_M3", entero(v[3]));
    poner(panel, r, "_VALOR_7", double(v[7]));
    poner(panel, r, "_VALOR_8", double(v[8]));
    poner(panel, r, "_ALARMA", entero(v[5]));
    poner(panel, r, "_OPCION", entero(v[6]));
}

void mostrarContacto(int panel, const reles::Rele &r, bool abierto)
{
    reles::poner(panel, r, "_ESTADO", abierto ? 1 : 0);
    SetCtrlAttribute(panel, reles::id(r, "_ESTADO_IMAGEN").constData(), ATTR_IMAGE_FILE,
                     abierto ? "NO.ico" : "NC.ico");
}

void mostrarSlots(int panel, const reles::Rele &r, const float *bloque)
{
    const unsigned estados = unsigned(reles::entero(bloque[r.slotEstados])) & 0xFFu;
    for (int n = 0; n < 6; ++n) {
        SetCtrlVal(panel, reles::idSlot(r, n).constData(), reles::entero(bloque[r.slotBase + n]));
        SetCtrlVal(panel, reles::idSlot(r, n, "_VALOR").constData(),
                   double(bloque[r.slotValorBase + n]));
        SetCtrlVal(panel, reles::idSlot(r, n, "_ESTADO").constData(), (estados >> n) & 1u);
    }
}

// The NO/NC switch of a relay: its picture, and its register written alone at once.
int estado(int panel, const reles::Rele &r)
{
    const int v = reles::leerEntero(panel, reles::id(r, "_ESTADO"));
    if (v != 0 && v != 1)
        return 0;
    SetCtrlAttribute(panel, reles::id(r, "_ESTADO_IMAGEN").constData(), ATTR_IMAGE_FILE,
                     v ? "NO.ico" : "NC.ico");
    unsigned char datos[2] = {0, static_cast<unsigned char>(v)};
    unsigned char peticion[304] = {};
    unsigned char respuesta[304] = {};
    int longitud = 2;
    Brix_Comando_16(Identidad, r.registroEstado, 1, datos, peticion, &longitud);
    const int resultado = Brix_Transmitir_Modbus(Puerto, peticion, longitud, respuesta, 8, 1,
                                                 RELES_LINK);
    return resultado == 1 ? 0 : -1;
}

} // namespace

namespace reles {

void poner(int panel, const Rele &r, const char *sufijo, const QVariant &valor)
{
    SetCtrlVal(panel, id(r, sufijo).constData(), valor);
}

int leerEntero(int panel, const QByteArray &control)
{
    const QVariant v = GetCtrlVal(panel, control.constData());
    return v.isValid() ? int(entero(v.toDouble())) : -1;
}

double leerReal(int panel, const QByteArray &control)
{
    return GetCtrlVal(panel, control.constData()).toDouble();
}

void mostrar(int panel, const QByteArray &control, bool visible)
{
    SetCtrlAttribute(panel, control.constData(), ATTR_VISIBLE, visible);
}

void atenuar(int panel, const QByteArray &control, bool dimmed)
{
    SetCtrlAttribute(panel, control.constData(), ATTR_DIMMED, dimmed);
}

void olvidarPantalla()
{
    g_relesLeidos = false;
    g_refrescoCompleto = false;
}

void vigilarCambios(int panel, const char *avisoId, bool (*leido)(),
                    std::initializer_list<const char *> aparte)
{
    QWidget *top = PanelWidget(panel);
    if (!top)
        return;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        const QString nombre = w->objectName();
        bool fuera = false;
        for (const char *s : aparte)
            fuera = fuera || nombre.endsWith(QLatin1String(s));
        if (fuera)
            continue;
        auto marcar = [w, panel, avisoId, leido] {
            if (!leido())
                return; // an incomplete screen keeps its warning
            w->setProperty("editado", true);
            w->style()->unpolish(w);
            w->style()->polish(w);
            aviso(panel, avisoId, texto(kEtqCambiado), false);
        };
        if (auto *c = qobject_cast<QComboBox *>(w))
            QObject::connect(c, &QComboBox::activated, w, marcar);
        else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
            QObject::connect(d, &QDoubleSpinBox::valueChanged, w, marcar);
        else if (auto *s = qobject_cast<TvkSwitch *>(w))
            QObject::connect(s, &QAbstractButton::clicked, w, marcar);
    }
}

void limpiarCambios(int panel)
{
    QWidget *top = PanelWidget(panel);
    if (!top)
        return;
    for (QWidget *w : top->findChildren<QWidget *>())
        if (w->property("editado").toBool()) {
            w->setProperty("editado", false);
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
}

void aviso(int panel, const char *control, const QString &texto, bool advertencia)
{
    SetCtrlVal(panel, control, texto);
    SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, advertencia ? 0xB3261E : 0x2E6B3A);
}

} // namespace reles

bool reles_leido() { return g_relesLeidos && g_refrescoCompleto; }

void TVK_new_Poner_Etiquetas_Conf_Rele(int panel, char **)
{
    using reles::texto;
    SetPanelAttribute(panel, ATTR_TITLE, texto(2));
    for (const char *e : {"CONF_RELES_R1_MODO", "CONF_RELES_R2_MODO"})
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, texto(406));
    for (const char *e : {"CONF_RELES_R1_ESTADO", "CONF_RELES_R2_ESTADO"})
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, texto(300));
    for (const char *e : {"CONF_RELES_R1_FUNCION", "CONF_RELES_R2_FUNCION"})
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, texto(301));
    for (const char *e : {"CONF_RELES_R1_TEXTO", "CONF_RELES_R2_TEXTO"})
        SetCtrlVal(panel, e, texto(302));
    for (const char *e : {"CONF_RELES_TEXTO_RELE", "CONF_RELES_TEXTO_RELE_2"})
        SetCtrlVal(panel, e, texto(75));
    for (const char *e : {"CONF_RELES_R2_OPCION", "CONF_RELES_R1_OPCION"}) {
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, texto(37));
        SetCtrlAttribute(panel, e, ATTR_ON_TEXT, texto(38));
        SetCtrlAttribute(panel, e, ATTR_OFF_TEXT, texto(39));
    }
    for (const char *e : {"CONF_RELES_TEXTO_219", "CONF_RELES_TEXTO_219_2"})
        SetCtrlVal(panel, e, texto(219));
    for (const reles::Rele &r : reles::kReles)
        for (int n = 0; n < 6; ++n)
            SetCtrlAttribute(panel, reles::idSlot(r, n).constData(), ATTR_LABEL_TEXT,
                             texto(105) + QString(" %1").arg(n + 1));

    // Texts of the layout's own elements: captions, markers, ring items and buttons.
    for (const reles::Rele &r : reles::kReles) {
        SetCtrlVal(panel, reles::id(r, "_VALOR_1_AUX1").constData(), texto(127) + " 1");
        SetCtrlAttribute(panel, reles::id(r, "_VALOR_2").constData(), ATTR_LABEL_TEXT,
                         texto(127) + " 2");
        SetCtrlAttribute(panel, reles::id(r, "_VALOR_7").constData(), ATTR_LABEL_TEXT,
                         texto(127) + " 3");
        SetCtrlAttribute(panel, reles::id(r, "_VALOR_8").constData(), ATTR_LABEL_TEXT,
                         texto(127) + " 4");
        SetCtrlAttribute(panel, reles::id(r, "_FUNCION_M3").constData(), ATTR_LABEL_TEXT,
                         texto(301));
        SetCtrlAttribute(panel, reles::id(r, "_ALARMA").constData(), ATTR_LABEL_TEXT,
                         texto(reles::kEtqTipoAlarma));
        SetCtrlVal(panel, reles::id(r, "_INACTIVO").constData(), reles::primeraLinea(452));
        SetCtrlAttribute(panel, reles::id(r, "_ABRIR").constData(), ATTR_LABEL_TEXT,
                         texto(reles::kEtqEsquema));
        SetCtrlAttribute(panel, reles::id(r, "_ABRIR_ALARMA").constData(), ATTR_LABEL_TEXT,
                         texto(reles::kEtqTipoAlarma));
        // Column heads of the slot table: caption, selection, value, echo, aux, state.
        const QString columnas[reles::kAdornosMulti] = {QString(), texto(301), texto(127),
                                                        "#", "A", texto(300)};
        for (int k = 0; k < reles::kAdornosMulti; ++k)
            SetCtrlVal(panel,
                       (reles::id(r, "_MULTI_ADORNO_") + QByteArray::number(k + 1)).constData(),
                       columnas[k]);
        for (int n = 0; n < 6; ++n)
            SetCtrlVal(panel, reles::idSlot(r, n, "_LIBRE").constData(), reles::primeraLinea(452));
    }
    SetCtrlAttribute(panel, "CONF_RELES_GUARDAR", ATTR_LABEL_TEXT, texto(reles::kEtqGuardar));
    SetCtrlAttribute(panel, "CONF_RELES_SALIR", ATTR_LABEL_TEXT, texto(449));
    reles::llenarAnillos(panel);
}

int TVK_new_Conf_Reles_Soft(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, reles::kPanelFile, PANEL_CONF_RELES);
    if (p < 0)
        return 0; // the hub stays as it is
    panelConfReles1 = panel;
    panelConfReles = p;
    g_relesLeidos = false;
    g_refrescoCompleto = false;
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_Conf_Rele(panelConfReles, etiqueta);
    reles::vigilarCambios(panelConfReles, "CONF_RELES_AVISO", reles_leido, {"_ESTADO"});
    ResetTimer(panelConfReles, "CONF_RELES_TIMER");
    SetCtrlAttribute(panelConfReles, "CONF_RELES_TIMER", ATTR_ENABLED, true);
    DisplayPanel(panelConfReles);
    return 0;
}

bool reles_refrescar(int panel, bool leerReles)
{
    using namespace reles;
    pararTimer(panel);
    // Until this pass ends well the screen counts as incomplete.
    estadoLeido(panel, false);

    if (leerReles) {
        float bloque[18] = {};
        if (TVK_new_Brix_Leer_Conf_Reles(Puerto, Identidad, bloque, RELES_LINK) != 1) {
            pararTimer(panel);
            return false;
        }
        for (const Rele &r : kReles)
            mostrarRele(panel, r, bloque);
        g_relesLeidos = true;
    }

    float digital[8] = {};
    if (TVK_new_Brix_Leer_In_Digital(Puerto, Identidad, digital, RELES_LINK) != 1) {
        pararTimer(panel);
        return false;
    }
    const unsigned contactos = unsigned(entero(digital[2])) & 0xFFu;
    const unsigned indicadores = unsigned(entero(digital[3])) & 0xFFu;
    for (const Rele &r : kReles)
        mostrarContacto(panel, r, (contactos >> r.bitContacto) & 1u);
    SetCtrlVal(panel, "CONF_RELES_INDICADOR_1", indicadores & 1u);
    SetCtrlVal(panel, "CONF_RELES_INDICADOR_2", (indicadores >> 1) & 1u);

    float multi[26] = {};
    if (TVK_new_Brix_Leer_Conf_Multi_Reles(Puerto, Identidad, multi, RELES_LINK) != 1) {
        pararTimer(panel);
        return false;
    }
    for (const Rele &r : kReles)
        mostrarSlots(panel, r, multi);

    // As if the operator had committed them: alarm types first, modes last.
    for (const Rele &r : kReles)
        tipoAlarma(panel, r);
    for (const Rele &r : kReles)
        modo(panel, r);
    estadoLeido(panel, true);
    return true;
}

int TVK_new_Timeloop_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    reles_refrescar(panel, true);
    return 0;
}

int TVK_new_Estado_R1(int panel, const char *, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? estado(panel, reles::R1()) : 0;
}

int TVK_new_Estado_R2(int panel, const char *, int event, void *, int, int)
{
    return event == EVENT_COMMIT ? estado(panel, reles::R2()) : 0;
}

int TVK_new_Terminar_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panel);
    if (panel == panelConfReles)
        panelConfReles = 0;
    g_relesLeidos = false;
    g_refrescoCompleto = false;
    DisplayPanel(panelConfReles1);
    return 0;
}
