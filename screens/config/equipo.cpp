// Equipment configuration screen: one read per opening, edits, a confirmed write of the
// whole block, and a status line that says where the values on screen come from.
#include "screens/config/config.h"
#include "screens/config/equipo.h"

#include "screens/kit/navigation.h"
#include "device/accessors.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include "ui_conf_equipo.h"

#include <QComboBox>
#include <QSpinBox>
#include <QStyle>
#include <cmath>
#include <limits>

int panelConfEquipo = 0;

namespace {

constexpr const char *kPanelFile = "TVK_new.uir";

// The editable fields with their captions.
struct Campo {
    const char *id;
    int label;
};
constexpr Campo kCampos[] = {
    {"CONF_EQUIPO_IDENTIDAD", 7}, {"CONF_EQUIPO_MODO", 406}, {"CONF_EQUIPO_VELOCIDAD", 225},
    {"CONF_EQUIPO_806", 381},     {"CONF_EQUIPO_807", 16},   {"CONF_EQUIPO_808", 304},
    {"CONF_EQUIPO_810", 306},     {"CONF_EQUIPO_812", 305},  {"CONF_EQUIPO_813", 307},
    {"CONF_EQUIPO_814", 14},
};

// Serial character formats as the device numbers them (the same codes as the main
// window's format ring).
constexpr const char *kFormatos[] = {"8N1", "8O1", "8E1", "8N2"};

// Where the values on screen come from; the status line's "origen" property names it for
// the layout's colours.
enum class Origen { SinLeer, Leido, Editado, Guardado, FalloLectura, FalloEscritura };

struct EstadoOrigen {
    const char *propiedad;
    int label;
    const char *reserva; // shown while the label table lacks the label
};
const EstadoOrigen &estadoDe(Origen o)
{
    static const EstadoOrigen k[] = {
        {"sin_leer", 490, "Reading the configuration from the device..."},
        {"leido", 491, "Values read from the device."},
        {"editado", 493, "Changed fields are marked: they are not saved yet."},
        {"guardado", 494, "Changes saved to the device."},
        {"fallo_lectura", 492,
         "The configuration could not be read from the device: the fields do not show its "
         "values and saving is off. Close the screen and open it again to read again."},
        {"fallo_escritura", 495,
         "The device did not take the changes: the marked fields are not saved."},
    };
    return k[int(o)];
}

QString texto(int n, const char *reserva = "")
{
    const QString t = QString::fromUtf8(Label(n));
    return t.isEmpty() ? QString::fromUtf8(reserva) : t;
}

// Per opening: whether the block has been read (saving needs it). The fields changed since
// the read or the last save carry the "edited" property.
bool g_leido = false;

void ponerPropiedad(QWidget *w, const char *name, const QVariant &v)
{
    w->setProperty(name, v);
    w->style()->unpolish(w);
    w->style()->polish(w);
}

void mostrarOrigen(int panel, Origen o)
{
    const EstadoOrigen &e = estadoDe(o);
    SetCtrlVal(panel, "CONF_EQUIPO_ESTADO", texto(e.label, e.reserva));
    if (QWidget *w = CtrlWidget(panel, "CONF_EQUIPO_ESTADO"))
        ponerPropiedad(w, "origen", e.propiedad);
}

// An edited field and its caption stand out (the layout colours them).
void marcarEditado(QWidget *w, bool on)
{
    if (w->property("edited").toBool() == on)
        return;
    ponerPropiedad(w, "edited", on);
    if (auto *caption = w->window()->findChild<QWidget *>(w->objectName() + "_LABEL"))
        ponerPropiedad(caption, "edited", on);
}

void limpiarEditados(int panel)
{
    for (const Campo &c : kCampos)
        if (QWidget *w = CtrlWidget(panel, c.id))
            marcarEditado(w, false);
}

// The fields take input only once they hold the device's values.
void habilitarCampos(int panel, bool on)
{
    for (const Campo &c : kCampos)
        SetCtrlAttribute(panel, c.id, ATTR_DIMMED, !on);
    SetCtrlAttribute(panel, "CONF_EQUIPO_GUARDAR", ATTR_DIMMED, !on);
}

// An operator's change marks the field (values the screen sets itself arrive with the
// control's signals blocked, so they never count as edits).
void seguirEdiciones(int panel)
{
    const auto editado = [panel](QWidget *w) {
        if (!g_leido || panel != panelConfEquipo)
            return;
        marcarEditado(w, true);
        mostrarOrigen(panel, Origen::Editado);
    };
    for (const Campo &c : kCampos) {
        QWidget *w = CtrlWidget(panel, c.id);
        if (auto *s = qobject_cast<QSpinBox *>(w))
            QObject::connect(s, &QSpinBox::valueChanged, s, [s, editado] { editado(s); });
        else if (auto *r = qobject_cast<QComboBox *>(w))
            QObject::connect(r, &QComboBox::currentIndexChanged, r, [r, editado] { editado(r); });
    }
}

// A device value for a field that takes an integer: truncated toward zero, NaN as 0 and
// anything beyond 32 bits held at the limit (every field is at most a signed 32-bit value).
int entero(float v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(double(v));
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}

long long campo(int panel, const char *id) { return GetCtrlVal(panel, id).toLongLong(); }

} // namespace

void equipo_imagen(const EquipoCampos &c, unsigned char out[22])
{
    const auto u8 = [](long long v) { return static_cast<unsigned char>(v & 0xFF); };
    const auto put32 = [&](int at, long long v) {
        const auto w = static_cast<quint32>(static_cast<qint32>(v));
        out[at] = u8(w >> 24);
        out[at + 1] = u8(w >> 16);
        out[at + 2] = u8(w >> 8);
        out[at + 3] = u8(w);
    };
    const auto put16 = [&](int at, long long v) {
        out[at] = u8(v >> 8);
        out[at + 1] = u8(v);
    };
    out[0] = 0;                   // 804: the address is one byte
    out[1] = u8(c.identidad);
    out[2] = u8(c.velocidad);     // 805: baud rate code high, character format low
    out[3] = u8(c.modo);
    out[4] = 0;                   // 806
    out[5] = u8(c.r806);
    out[6] = 0;                   // 807
    out[7] = u8(c.r807);
    put32(8, c.r808);             // 808-809
    put32(12, c.r810);            // 810-811
    put16(16, c.r812);
    put16(18, c.r813);
    put16(20, c.r814);
}

void TVK_new_Poner_Etiquetas_Conf_Eq(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, texto(1));
    for (const Campo &c : kCampos)
        SetCtrlAttribute(panel, c.id, ATTR_LABEL_TEXT, texto(c.label));
    SetCtrlAttribute(panel, "CONF_EQUIPO_IDENTIDAD_16", ATTR_LABEL_TEXT,
                     texto(496, "Address register as read"));
    SetCtrlVal(panel, "CONF_EQUIPO_TEXTO_299", texto(299));
    SetCtrlVal(panel, "CONF_EQUIPO_TEXTO_298", texto(298));
    SetCtrlAttribute(panel, "CONF_EQUIPO_ETIQUETA_159", ATTR_LABEL_TEXT, texto(159));
    SetCtrlAttribute(panel, "CONF_EQUIPO_GUARDAR", ATTR_LABEL_TEXT, texto(497, "Save"));
    SetCtrlAttribute(panel, "CONF_EQUIPO_SALIR", ATTR_LABEL_TEXT, texto(498, "Close"));
}

int equipo_abrir(int hidePanel)
{
    const int p = LoadPanel(0, kPanelFile, PANEL_CONF_EQUIPO);
    if (p < 0)
        return -1;
    if (panelConfEquipo > 0 && panelConfEquipo != p)
        DiscardPanel(panelConfEquipo); // one equipment screen at a time
    panelConfEquipo = p;
    g_leido = false;

    ClearListCtrl(p, "CONF_EQUIPO_MODO");
    for (int m = 0; m < 4; ++m)
        InsertListItem(p, "CONF_EQUIPO_MODO", -1, kFormatos[m], m);
    HidePanel(hidePanel);
    TVK_new_Poner_Etiquetas_Conf_Eq(p, etiqueta);
    habilitarCampos(p, false);
    seguirEdiciones(p);
    mostrarOrigen(p, Origen::SinLeer);
    ResetTimer(p, "CONF_EQUIPO_TIMER");
    SetCtrlAttribute(p, "CONF_EQUIPO_TIMER", ATTR_ENABLED, true);
    DisplayPanel(p);
    return 0;
}

int TVK_new_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    return contrasena_abrir(1, panel) < 0 ? -1 : 0;
}

namespace {
// A signed 32-bit register pair, most significant byte first.
qint32 entero32(const unsigned char *b)
{
    return qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]);
}
} // namespace

int TVK_new_Timeloop_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    // Once per opening: nothing arms the timer again.
    ResetTimer(panel, "CONF_EQUIPO_TIMER");
    SetCtrlAttribute(panel, "CONF_EQUIPO_TIMER", ATTR_ENABLED, false);

    float v[10] = {};
    if (TVK_new_Brix_Leer_Conf_Equipo(Puerto, Identidad, v, Telefono, TCP_Puerto, IP) != 1) {
        if (panel == panelConfEquipo)
            g_leido = false;
        mostrarOrigen(panel, Origen::FalloLectura);
        return 0;
    }
    SetCtrlVal(panel, "CONF_EQUIPO_IDENTIDAD", int(unsigned(entero(v[0])) & 0xFFu));
    SetCtrlVal(panel, "CONF_EQUIPO_IDENTIDAD_16", entero(v[0]));
    SetCtrlVal(panel, "CONF_EQUIPO_MODO", entero(v[1]));
    SetCtrlVal(panel, "CONF_EQUIPO_VELOCIDAD", entero(v[2]));
    SetCtrlVal(panel, "CONF_EQUIPO_806", entero(v[3]));
    SetCtrlVal(panel, "CONF_EQUIPO_807", entero(v[4]));
    // The two 32-bit fields come whole from the reply the reader just decoded: as floats
    // they keep only 24 bits, and saving a rounded value would change the device's one.
    SetCtrlVal(panel, "CONF_EQUIPO_808", entero32(TVK_Buffer_Respuesta + 3 + 2 * (808 - 804)));
    SetCtrlVal(panel, "CONF_EQUIPO_810", entero32(TVK_Buffer_Respuesta + 3 + 2 * (810 - 804)));
    SetCtrlVal(panel, "CONF_EQUIPO_812", entero(v[7]));
    SetCtrlVal(panel, "CONF_EQUIPO_813", entero(v[8]));
    SetCtrlVal(panel, "CONF_EQUIPO_814", entero(v[9]));
    if (panel == panelConfEquipo)
        g_leido = true;
    limpiarEditados(panel);
    habilitarCampos(panel, true);
    mostrarOrigen(panel, Origen::Leido);
    return 0;
}

int TVK_new_Guardar_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // Without a successful read the fields hold the layout's defaults, not the device's
    // configuration: writing them would overwrite it.
    if (!g_leido || panel != panelConfEquipo) {
        mostrarOrigen(panel, Origen::FalloLectura);
        return 0;
    }
    if (ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?") != 1)
        return 0;

    EquipoCampos c;
    c.identidad = campo(panel, "CONF_EQUIPO_IDENTIDAD");
    c.modo = campo(panel, "CONF_EQUIPO_MODO");
    c.velocidad = campo(panel, "CONF_EQUIPO_VELOCIDAD");
    c.r808 = campo(panel, "CONF_EQUIPO_808");
    c.r812 = campo(panel, "CONF_EQUIPO_812");
    c.r810 = campo(panel, "CONF_EQUIPO_810");
    c.r813 = campo(panel, "CONF_EQUIPO_813");
    c.r814 = campo(panel, "CONF_EQUIPO_814");
    c.r807 = campo(panel, "CONF_EQUIPO_807");
    c.r806 = campo(panel, "CONF_EQUIPO_806");
    // The writer sends from byte 4 of its buffer on.
    unsigned char buffer[4 + 22] = {};
    equipo_imagen(c, buffer + 4);

    // Nothing is read back: the fields keep the operator's values.
    if (TVK_new_Brix_Escribir_Conf_Equipo(Puerto, Identidad, buffer, Telefono, TCP_Puerto, IP)
        == 1) {
        limpiarEditados(panel);
        mostrarOrigen(panel, Origen::Guardado);
    } else {
        mostrarOrigen(panel, Origen::FalloEscritura); // the writer has reported why
    }
    return 0;
}

int TVK_new_Terminar_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panel);
    if (panel == panelConfEquipo) {
        panelConfEquipo = 0;
        g_leido = false;
    }
    kit::navigation().returnTo(panelLlamante);
    return 0;
}

void equipo_register()
{
    ui::registerPanel(PANEL_CONF_EQUIPO, "PANEL_CONF_EQUIPO", ui::makePanel<Ui::PanelConfEquipo>);
    ui::registerCallback("TVK_new_Conf_Equipo", TVK_new_Conf_Equipo);
    ui::registerCallback("TVK_new_Timeloop_Conf_Equipo", TVK_new_Timeloop_Conf_Equipo);
    ui::registerCallback("TVK_new_Guardar_Conf_Equipo", TVK_new_Guardar_Conf_Equipo);
    ui::registerCallback("TVK_new_Terminar_Conf_Equipo", TVK_new_Terminar_Conf_Equipo);
    ui::registerPanelLabeller(PANEL_CONF_EQUIPO, TVK_new_Poner_Etiquetas_Conf_Eq);
    contrasena_set_destino(1, equipo_abrir);
}

void equipo_reset_for_tests()
{
    panelConfEquipo = 0;
    g_leido = false;
}
