// What the relay screen makes of modes, functions, alarm types and function slots, and the
// two document buttons. Nothing here talks to the device: the panel's elements are the
// state. Relay 1 and relay 2 run the same code, each with its row of kReles.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "ui/runtime.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace reles {

namespace {

RelesAbrirDocumento g_abrirDocumento;

bool abrirConElSistema(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// A message naming a file: in place of "%1", or after the text when a translation has no
// place for it.
QString conArchivo(const Texto &mensaje, const QString &archivo)
{
    const QString t = mensaje.texto();
    return t.contains(QLatin1String("%1")) ? t.arg(archivo) : t + '\n' + archivo;
}

// A document beside the program, handed to the system's viewer. A missing file, or one no
// viewer takes, is said in a message naming the file.
void abrirDocumento(const char *nombre, const QString &titulo)
{
    const QString path = QDir(GetProjectDir()).filePath(QString::fromUtf8(nombre));
    const QString nativo = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        MessagePopup(titulo, conArchivo(kEtqDocumento, nativo));
        return;
    }
    const bool abierto = g_abrirDocumento ? g_abrirDocumento(path) : abrirConElSistema(path);
    if (!abierto)
        MessagePopup(titulo, conArchivo(kEtqDocumento, nativo));
}

void aplicar(int panel, const QByteArray &control, char accion)
{
    switch (accion) {
    case 'D': atenuar(panel, control, true); break;
    case 'L': atenuar(panel, control, false); break;
    case 'H': mostrar(panel, control, false); break;
    case 'S': mostrar(panel, control, true); break;
    default: break;
    }
}

// The multi-function layout of a relay; the empty-slot markers only when asked, since the
// slot handlers decide them.
void layoutMulti(int panel, const Rele &r, bool visible, bool marcadores)
{
    for (int n = 0; n < 6; ++n)
        for (int e = 0; e < kSlotElementosCount; ++e) {
            const bool marcador = qstrcmp(kSlotElementos[e], "_LIBRE") == 0;
            if (!marcador || marcadores)
                mostrar(panel, idSlot(r, n, kSlotElementos[e]), visible);
        }
    for (int k = 1; k <= kAdornosMulti; ++k)
        mostrar(panel, id(r, "_MULTI_ADORNO_") + QByteArray::number(k), visible);
    mostrar(panel, id(r, "_MULTI"), visible);
}

void itemsFuncion(int panel, const QByteArray &anillo, int desde, int hasta)
{
    ClearListCtrl(panel, anillo.constData());
    for (int f = desde; f <= hasta; ++f)
        if (const Funcion *x = funcion(f))
            InsertListItem(panel, anillo.constData(), -1,
                           QString("%1 - %2").arg(f).arg(kit::firstLine(x->descripcion)), f);
}

// Modes 0 and 1 leave the schematic and description dimmed, and a save writes the function
// ring of modes 0..2 as the relay's function: they show that ring's function, never one left
// over from the mode before (the mode-3 ring's, say). Nothing else is touched: the function
// does not act in these modes.
void showSavedFunction(int panel, const Rele &r)
{
    const Funcion *x = funcion(leerEntero(panel, id(r, "_FUNCION")));
    SetCtrlAttribute(panel, id(r, "_ESQUEMA").constData(), ATTR_IMAGE_FILE,
                     x ? x->esquema : kEsquemaGeneral);
    poner(panel, r, "_DESCRIPCION", x ? kit::text(x->descripcion) : QString());
}

} // namespace

void modo(int panel, const Rele &r)
{
    const int m = leerEntero(panel, id(r, "_MODO"));
    mostrar(panel, id(r, "_FUNCION"), true);
    mostrar(panel, id(r, "_FUNCION_M3"), false);
    layoutMulti(panel, r, false, true);
    for (int i = 0; i < kSimpleCount; ++i)
        mostrar(panel, id(r, kSimple[i]), true);
    if (m < 0 || m >= kModos)
        return;
    for (int i = 0; i < kElementosModoCount; ++i)
        aplicar(panel, id(r, kElementosModo[i].sufijo), kElementosModo[i].accion[m]);

    switch (kFinModo[m]) {
    case FinModo::SinFuncion:
        poner(panel, r, "_CODIGO", 0);
        poner(panel, r, "_GRUPO", 0);
        showSavedFunction(panel, r);
        break;
    case FinModo::Funcion:
        funcion(panel, r, id(r, "_FUNCION"));
        break;
    case FinModo::FuncionM3:
        SetCtrlAttribute(panel, id(r, "_ESQUEMA").constData(), ATTR_IMAGE_FILE, kEsquemaGeneral);
        funcion(panel, r, id(r, "_FUNCION_M3"));
        break;
    case FinModo::Multifuncion:
        layoutMulti(panel, r, true, false);
        poner(panel, r, "_GRUPO", kGrupoMulti);
        for (int n = 0; n < 6; ++n)
            slot(panel, r, n);
        break;
    }
}

void funcion(int panel, const Rele &r, const QByteArray &anillo)
{
    static const char *const kValores[] = {"_VALOR_8", "_VALOR_7", "_VALOR_2", "_VALOR_1"};
    const int f = leerEntero(panel, anillo.isEmpty() ? id(r, "_FUNCION") : anillo);
    mostrar(panel, id(r, "_INACTIVO"), false);
    for (const char *v : kValores)
        atenuar(panel, id(r, v), false);
    poner(panel, r, "_AUX_1", 1);
    poner(panel, r, "_AUX_2", 0);

    const Funcion *x = funcion(f);
    if (!x)
        return;
    SetCtrlAttribute(panel, id(r, "_ESQUEMA").constData(), ATTR_IMAGE_FILE, x->esquema);
    poner(panel, r, "_DESCRIPCION", kit::text(x->descripcion));
    poner(panel, r, "_CODIGO", x->codigo);
    poner(panel, r, "_GRUPO", x->grupo);
    if (x->auxDoble) {
        poner(panel, r, "_AUX_1", 2);
        poner(panel, r, "_AUX_2", 2);
    }
    if (x->inactiva) {
        for (const char *v : kValores)
            atenuar(panel, id(r, v), true);
        mostrar(panel, id(r, "_INACTIVO"), true);
    }
}

void tipoAlarma(int panel, const Rele &r)
{
    const Alarma *a = alarma(leerEntero(panel, id(r, "_ALARMA")));
    if (!a)
        return;
    SetCtrlAttribute(panel, id(r, "_IMAGEN_ALARMA").constData(), ATTR_IMAGE_FILE, a->imagen);
    for (const char *e : {"_VALOR_1", "_VALOR_1_AUX1", "_VALOR_1_AUX2"})
        mostrar(panel, id(r, e), a->primerValor);
}

void slot(int panel, const Rele &r, int n)
{
    const int s = leerEntero(panel, idSlot(r, n));
    const int aux = r.auxSlot[n];
    mostrar(panel, idSlot(r, n, "_LIBRE"), false);
    atenuar(panel, idSlot(r, n, "_VALOR"), false);
    if (aux >= 0)
        SetCtrlVal(panel, idSlot(r, n, "_AUX").constData(), aux);

    const Funcion *x = s >= 0 && s <= kMaxFuncionSimple ? funcion(s) : nullptr;
    if (!x)
        return;
    SetCtrlVal(panel, idSlot(r, n, "_ECO").constData(), s);
    if (x->inactiva) {
        mostrar(panel, idSlot(r, n, "_LIBRE"), true);
        atenuar(panel, idSlot(r, n, "_VALOR"), true);
    }
    if (x->auxDoble && aux >= 0)
        SetCtrlVal(panel, idSlot(r, n, "_AUX").constData(), 2);
}

void llenarAnillos(int panel)
{
    for (const Rele &r : kReles) {
        const QByteArray modoId = id(r, "_MODO");
        ClearListCtrl(panel, modoId.constData());
        for (int m = 0; m < kModos; ++m)
            InsertListItem(panel, modoId.constData(), -1,
                           QString("%1 - %2").arg(m).arg(
                               kNombreModo[m].texto().section(QLatin1Char('\n'), 0, 0)),
                           m);
        itemsFuncion(panel, id(r, "_FUNCION"), 0, kMaxFuncionSimple);
        itemsFuncion(panel, id(r, "_FUNCION_M3"), 500, 501);
        for (int n = 0; n < 6; ++n)
            itemsFuncion(panel, idSlot(r, n), 0, kMaxFuncionSimple);
        const QByteArray alarmaId = id(r, "_ALARMA");
        ClearListCtrl(panel, alarmaId.constData());
        for (const Alarma &a : kAlarmas)
            InsertListItem(panel, alarmaId.constData(), -1, a.nombre.texto(), a.tipo);
    }
}

void abrirEsquema(int panel, const Rele &r)
{
    const int f = leerEntero(panel, id(r, "_FUNCION"));
    const int m = leerEntero(panel, id(r, "_MODO"));
    const char *documento = nullptr;
    if (m >= 0 && m < kModos && kDocumentoModo[m])
        documento = kDocumentoModo[m];
    else if (const Funcion *x = f >= 0 && f <= kMaxFuncionSimple ? funcion(f) : nullptr)
        documento = x->documento;
    if (documento)
        abrirDocumento(documento, kEtqEsquema.texto());
}

void abrirAlarma(int panel, const Rele &r)
{
    if (const Alarma *a = alarma(leerEntero(panel, id(r, "_ALARMA"))))
        abrirDocumento(a->imagen, kEtqTipoAlarma.texto());
}

} // namespace reles

void reles_set_abrir_documento(RelesAbrirDocumento abrir)
{
    reles::g_abrirDocumento = std::move(abrir);
}

namespace reles {

void RelayScreen::mode(const Rele &r) { modo(panel(), r); }
void RelayScreen::function(const Rele &r, const char *ring)
{
    funcion(panel(), r, ring ? QByteArray(ring) : QByteArray());
}
void RelayScreen::alarmType(const Rele &r) { tipoAlarma(panel(), r); }
void RelayScreen::slotChanged(const Rele &r, int n) { slot(panel(), r, n); }
void RelayScreen::openSchematic(const Rele &r) { abrirEsquema(panel(), r); }
void RelayScreen::openAlarmDocument(const Rele &r) { abrirAlarma(panel(), r); }

} // namespace reles

// The named callbacks: entry points of both relays into the screen, each with its relay's
// row of kReles ----------------------------------------------------------------------------

using reles::RelayScreen;

int TVK_new_Modo_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::mode, reles::R1());
}
int TVK_new_Modo_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::mode, reles::R2());
}
int TVK_new_Funcion_R1(int panel, const char *control, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::function, reles::R1(), control);
}
int TVK_new_Funcion_R2(int panel, const char *control, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::function, reles::R2(), control);
}
int TVK_new_Funcion_Rele_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::alarmType, reles::R1());
}
int TVK_new_Funcion_Rele_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::alarmType, reles::R2());
}
int TVK_new_Cambiar_F0_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R1(), 0);
}
int TVK_new_Cambiar_F1_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R1(), 1);
}
int TVK_new_Cambiar_F2_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R1(), 2);
}
int TVK_new_Cambiar_F3_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R1(), 3);
}
int TVK_new_Cambiar_F4_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R1(), 4);
}
int TVK_new_Cambiar_F5_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R1(), 5);
}
int TVK_new_Cambiar_F0_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R2(), 0);
}
int TVK_new_Cambiar_F1_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R2(), 1);
}
int TVK_new_Cambiar_F2_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R2(), 2);
}
int TVK_new_Cambiar_F3_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R2(), 3);
}
int TVK_new_Cambiar_F4_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R2(), 4);
}
int TVK_new_Cambiar_F5_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, reles::R2(), 5);
}
int TVK_new_Open_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openSchematic, reles::R1());
}
int TVK_new_Open_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openSchematic, reles::R2());
}
int TVK_new_Open_Mode_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openAlarmDocument, reles::R1());
}
int TVK_new_Open_Mode_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openAlarmDocument, reles::R2());
}
