/*
 * Keeps where a screen's values come from as an integer property on its panel's window: mostrar
 * sets it together with the status line's text and style, and origen reads it back, so the helpers
 * keep no table of open screens. prepararPantalla starts a screen in Leyendo with the save button
 * dimmed and makes each listed field mark itself on an operator's edit. lecturaHecha or
 * lecturaFallida then settles the read and the button, and numeroInvalido and guardadoHecho report
 * a save. Real fields go through to_chars and from_chars, and the byte writers put the most
 * significant byte first.
 */
#include "screens/config/io_comun.h"

#include "i18n/labels.h"
#include "ui/runtime.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <cstring>

namespace io {

namespace {

// Where the values on the screen come from; kept on the panel's window as "tvkOrigen".
enum Origen { Leyendo, Leido, NoLeido, Editado, Guardado, NoGuardado, Invalido };

struct Mensaje {
    int label;
    const char *ingles;
    const char *estilo; // the status line's "origen" property, picked up by the layout's style
};

// Indexed by Origen, so the rows must stay in the enum's order: kMensajes[Invalido] is the seventh
// row.
const Mensaje kMensajes[] = {
    {503, "Reading the configuration from the device...", "leyendo"},
    {500, "Values read from the device.", "leido"},
    {501, "The configuration could not be read from the device: the fields do not show its "
          "values and cannot be saved. Close this screen and open it again to retry.",
     "error"},
    {502, "Changed on screen, not yet saved to the device.", "editado"},
    {504, "Saved to the device.", "leido"},
    {505, "Saving failed: the device did not take the changes.", "error"},
    {508, "Not saved: a field holds no valid number.", "error"},
};

void repulir(QWidget *w)
{
    // Re-polishing makes the style sheet evaluate its property selectors again; without it a
    // changed dynamic property would not change how the widget looks.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

void marcar(QWidget *w, const char *propiedad, bool on)
{
    // Compares first, so an unchanged mark costs no re-polish when limpiarMarcas walks every child
    // widget.
    if (w && w->property(propiedad).toBool() != on) {
        w->setProperty(propiedad, on);
        repulir(w);
    }
}

void mostrar(int panel, const Pantalla &s, Origen o)
{
    const Mensaje &m = kMensajes[o];
    SetCtrlVal(panel, s.origen, texto(m.label, m.ingles));
    if (QWidget *top = PanelWidget(panel))
        top->setProperty("tvkOrigen", int(o));
    if (QWidget *w = CtrlWidget(panel, s.origen)) {
        w->setProperty("origen", QString::fromLatin1(m.estilo));
        repulir(w);
    }
}

Origen origen(int panel)
{
    QWidget *top = PanelWidget(panel);
    // A panel with no window reads as Leyendo, so leido gives false for it.
    return top ? Origen(top->property("tvkOrigen").toInt()) : Leyendo;
}

void limpiarMarcas(int panel)
{
    if (QWidget *top = PanelWidget(panel))
        for (QWidget *w : top->findChildren<QWidget *>()) {
            marcar(w, "editado", false);
            marcar(w, "invalido", false);
        }
}

} // namespace

QString texto(int n, const char *fallback)
{
    const char *t = Label(n);
    // A null or empty label falls back to the English text.
    return QString::fromUtf8(t && *t ? t : fallback);
}

long long valorEntero(int panel, const char *ctrl)
{
    return entero(GetCtrlVal(panel, ctrl).toDouble());
}

void ponerU16(unsigned char *at, long long v)
{
    // Only the low 16 bits are kept: 70000 (0x11170) is written as 0x11, 0x70.
    at[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(v & 0xFF);
}

void ponerF32(unsigned char *at, float v)
{
    std::uint32_t bits;
    // The memcpy takes the float's bit pattern without aliasing it: 1.0f is 0x3F800000, written 3F
    // 80 00 00.
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
}

void ponerReal(int panel, const char *ctrl, float v)
{
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float,
    // always with a point.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    SetCtrlVal(panel, ctrl, QString::fromLatin1(buf, int(r.ptr - buf)));
}

bool leerReal(int panel, const char *ctrl, float *v)
{
    const QByteArray t = GetCtrlVal(panel, ctrl).toString().trimmed().toLatin1();
    // An empty field is invalid, and text over 64 characters is refused before parsing.
    if (t.isEmpty() || t.size() > 64)
        return false;
    float f = 0;
    const char *end = t.constData() + t.size();
    const char *begin = t.constData();
    if (*begin == '+')
        ++begin; // from_chars takes no plus sign
    const auto r = std::from_chars(begin, end, f);
    // Trailing text fails on r.ptr ("1.5x"), out-of-range text on r.ec, and "inf" or "nan" on
    // isfinite.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(f))
        return false;
    *v = f;
    return true;
}

void prepararPantalla(int panel, const Pantalla &s, std::initializer_list<const char *> campos,
                      std::initializer_list<const char *> reales)
{
    SetCtrlAttribute(panel, s.guardar, ATTR_DIMMED, true);
    mostrar(panel, s, Leyendo);

    for (const char *id : reales)
        if (auto *le = qobject_cast<QLineEdit *>(CtrlWidget(panel, id))) {
            // The C locale makes the validator accept only a point as the separator, matching
            // from_chars.
            auto *v = new QDoubleValidator(-std::numeric_limits<float>::max(),
                                           std::numeric_limits<float>::max(), 1000, le);
            v->setNotation(QDoubleValidator::ScientificNotation);
            v->setLocale(QLocale::c());
            le->setValidator(v);
        }

    // An operator's change marks the field until it is saved; changes made by the program
    // (SetCtrlVal blocks the signals) do not.
    for (const char *id : campos) {
        QWidget *w = CtrlWidget(panel, id);
        if (!w)
            continue;
        // s is captured by value, so the lambda does not depend on the caller's Pantalla; w as the
        // context object drops the connection when the widget is destroyed.
        const auto editado = [panel, s, w] {
            marcar(w, "editado", true);
            marcar(w, "invalido", false);
            const Origen o = origen(panel);
            // While reading, or after a failed read, an edit does not replace that status.
            if (o != Leyendo && o != NoLeido)
                mostrar(panel, s, Editado);
        };
        if (auto *le = qobject_cast<QLineEdit *>(w))
            QObject::connect(le, &QLineEdit::textEdited, w, editado);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            QObject::connect(c, &QComboBox::activated, w, editado);
        else if (auto *sp = qobject_cast<QSpinBox *>(w))
            QObject::connect(sp, &QSpinBox::valueChanged, w, editado);
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // A switch paints itself: its mark is the style sheet's background behind it.
            b->setAttribute(Qt::WA_StyledBackground);
            QObject::connect(b, &QAbstractButton::clicked, w, editado);
        }
    }
}

void lecturaHecha(int panel, const Pantalla &s)
{
    // Clears marks left by edits made while the read was running.
    limpiarMarcas(panel);
    mostrar(panel, s, Leido);
    SetCtrlAttribute(panel, s.guardar, ATTR_DIMMED, false);
}

void lecturaFallida(int panel, const Pantalla &s)
{
    mostrar(panel, s, NoLeido);
    SetCtrlAttribute(panel, s.guardar, ATTR_DIMMED, true);
}

bool leido(int panel)
{
    const Origen o = origen(panel);
    return o != Leyendo && o != NoLeido;
}

void numeroInvalido(int panel, const Pantalla &s, const char *ctrl)
{
    marcar(CtrlWidget(panel, ctrl), "invalido", true);
    mostrar(panel, s, Invalido);
}

void guardadoHecho(int panel, const Pantalla &s, bool ok)
{
    // After a failed save the marks stay, showing which fields the device still lacks.
    if (ok)
        limpiarMarcas(panel);
    mostrar(panel, s, ok ? Guardado : NoGuardado);
}

bool confirmarGuardar()
{
    return ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?") == 1;
}

void etiquetarPantalla(int panel, const Pantalla &s, const char *cerrar)
{
    SetCtrlAttribute(panel, s.guardar, ATTR_LABEL_TEXT, texto(509, "Save"));
    SetCtrlAttribute(panel, cerrar, ATTR_LABEL_TEXT, texto(449, "Exit"));
}

} // namespace io
