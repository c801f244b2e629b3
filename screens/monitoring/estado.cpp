// Status screen: opening, labelling, closing and the one-shot configuration snapshot. The
// live values and the clock that follow the snapshot are in estado_vivo.cpp.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/monitoring.h"

#include "device/accessors.h"
#include "device/model_version.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QByteArray>
#include <QTabWidget>

namespace {

// Function names for the rings: the first line of each function's description label.
QString nombreFuncion(int function)
{
    const int n = estado_etiqueta_funcion(function, function >= 500 ? 3 : 2);
    return n < 0 ? QString::number(function) : kit::firstLine(n);
}

void llenarAnillos(int panel)
{
    static const char *const formatos[] = {"8N1", "8O1", "8E1", "8N2"};
    ClearListCtrl(panel, "ESTADO_MODO");
    for (int i = 0; i < 4; ++i)
        InsertListItem(panel, "ESTADO_MODO", -1, formatos[i], i);

    for (const char *r : {"ESTADO_R1", "ESTADO_R2"}) {
        const QByteArray funcion = QByteArray(r) + "_FUNCION";
        const QByteArray alarma = QByteArray(r) + "_ALARMA";
        ClearListCtrl(panel, funcion.constData());
        for (int f = 0; f <= 13; ++f)
            InsertListItem(panel, funcion.constData(), -1, nombreFuncion(f), f);
        for (int f : {500, 501})
            InsertListItem(panel, funcion.constData(), -1, nombreFuncion(f), f);
        ClearListCtrl(panel, alarma.constData());
        InsertListItem(panel, alarma.constData(), -1, kit::text(514), 0);
        InsertListItem(panel, alarma.constData(), -1, kit::text(515), 1);
        for (int k = 0; k < 6; ++k) {
            const QByteArray slot = QByteArray(r) + "_F" + QByteArray::number(k);
            ClearListCtrl(panel, slot.constData());
            for (int f = 0; f <= 13; ++f)
                InsertListItem(panel, slot.constData(), -1, nombreFuncion(f), f);
        }
    }
}

void mostrar(int panel, const QByteArray &id, bool visible)
{
    SetCtrlAttribute(panel, id.constData(), ATTR_VISIBLE, visible);
}

// Relay r (1 or 2) from its nine values of the relay block; returns the mode it shows.
int rellenarRele(int panel, int r, const float *v)
{
    const QByteArray R = "ESTADO_R" + QByteArray::number(r);
    const long long m = kit::toInteger(v[0]);
    long long modo = m;
    if (m > 3) {
        // Modes 4 and 5 are the multi-function modes: both show as 4, the LED tells them apart.
        modo = 4;
        for (const char *s : {"_TEXTO", "_ADORNO", "_FUNCION", "_ALARMA"})
            mostrar(panel, R + s, false);
        for (int k = 0; k < 6; ++k) {
            mostrar(panel, R + "_F" + QByteArray::number(k), true);
            mostrar(panel, R + "_F" + QByteArray::number(k) + "_ESTADO", true);
        }
        mostrar(panel, R + "_MULTI", true);
        SetCtrlVal(panel, (R + "_MULTI").constData(), m == 4 ? 1 : 0);
    }
    SetCtrlVal(panel, (R + "_MODO").constData(), modo);
    SetCtrlVal(panel, (R + "_FUNCION").constData(), kit::toInteger(v[3]));
    SetCtrlVal(panel, (R + "_ALARMA").constData(), kit::toInteger(v[5]));
    SetCtrlVal(panel, (R + "_OPCION").constData(), v[6] != 0.0f ? 1 : 0);
    return int(modo);
}

// An analog output on its tab page (0 or 1) from its block's thirteen values.
void rellenarSalida(int panel, int page, const float *v)
{
    int p = 0;
    if (GetPanelHandleFromTabPage(panel, "ESTADO_SALIDAS", page, &p) < 0)
        return;
    if (v[1] == 0.0f) {
        SetCtrlVal(p, "SALIDA_MANUAL", 0);
        SetCtrlAttribute(p, "SALIDA_VALOR_MANUAL", ATTR_DIMMED, true);
        SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MIN_VALUE, 0.0);
    } else {
        SetCtrlVal(p, "SALIDA_MANUAL", 1);
        SetCtrlAttribute(p, "SALIDA_VALOR_MANUAL", ATTR_DIMMED, false);
        SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MIN_VALUE, -20.0);
    }
    // The transfer curve: two points (x1, y1), (x3, y3) or three points.
    if (v[0] == 0.0f) {
        const float x[2] = {v[5], v[9]}, y[2] = {v[6], v[10]};
        PlotXY(p, "SALIDA_GRAFICO", x, y, 2, 0xFF0000);
    } else {
        const float x[3] = {v[5], v[7], v[9]}, y[3] = {v[6], v[8], v[10]};
        PlotXY(p, "SALIDA_GRAFICO", x, y, 3, 0xFF0000);
    }
    SetCtrlVal(p, "SALIDA_TIPO", kit::toInteger(v[3]));
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MAX_VALUE, double(v[4]));
    SetCtrlVal(p, "SALIDA_VALOR", double(v[12]));
    SetCtrlVal(p, "SALIDA_VARIABLE", kit::toInteger(v[2]));
    SetCtrlVal(p, "SALIDA_VALOR_MANUAL", double(v[11]));
}

} // namespace

int estado_etiqueta_funcion(int function, int mode)
{
    switch (mode) {
    case 0: return 452;
    case 1: return 421;
    case 2:
        if (function >= 0 && function <= 11)
            return 452 + function;
        if (function == 12)
            return 469;
        if (function == 13)
            return 470;
        return -1;
    case 3: return function == 500 ? 464 : 465;
    default: return -1;
    }
}

static void textoFuncion(int panel, const char *ctrl, int function, int mode)
{
    const int n = estado_etiqueta_funcion(function, mode);
    if (n >= 0)
        SetCtrlVal(panel, ctrl, kit::text(n));
}

void TVK_new_Texto_Funcion_R1(int panel, int function, int mode)
{
    textoFuncion(panel, "ESTADO_R1_TEXTO", function, mode);
}

void TVK_new_Texto_Funcion_R2(int panel, int function, int mode)
{
    textoFuncion(panel, "ESTADO_R2_TEXTO", function, mode);
}

void TVK_new_Rango_Potenciometros(int panel)
{
    int ext[10] = {};
    if (TVK_new_Brix_Leer_Pot_Extremos(Puerto, Identidad, ext, DEVICE_LINK) != 1)
        return; // the ranges stay as they were
    for (int n = 1; n <= 5; ++n) {
        const QByteArray id = "ESTADO_POT_" + QByteArray::number(n);
        SetCtrlAttribute(panel, id.constData(), ATTR_MIN_VALUE, ext[2 * n - 2] / 10.0);
        SetCtrlAttribute(panel, id.constData(), ATTR_MAX_VALUE, ext[2 * n - 1] / 10.0);
    }
}

void TVK_new_Poner_Etiquetas_Estado(int panel, char **)
{
    const auto L = [](int n) { return kit::text(n); };
    SetPanelAttribute(panel, ATTR_TITLE, L(300));
    SetCtrlAttribute(panel, "ESTADO_FECHA", ATTR_LABEL_TEXT, L(45));
    SetCtrlAttribute(panel, "ESTADO_HORA", ATTR_LABEL_TEXT, L(46));
    SetCtrlAttribute(panel, "ESTADO_IDENTIDAD", ATTR_LABEL_TEXT, L(7));
    SetCtrlAttribute(panel, "ESTADO_MODO", ATTR_LABEL_TEXT, L(406));
    SetCtrlAttribute(panel, "ESTADO_VELOCIDAD", ATTR_LABEL_TEXT, L(225));
    SetCtrlAttribute(panel, "ESTADO_EQUIPO_806", ATTR_LABEL_TEXT, L(381));
    SetCtrlAttribute(panel, "ESTADO_EQUIPO_807", ATTR_LABEL_TEXT, L(16));
    SetCtrlAttribute(panel, "ESTADO_MODELO", ATTR_LABEL_TEXT, L(231));
    SetCtrlAttribute(panel, "ESTADO_VERSION", ATTR_LABEL_TEXT, L(405));
    for (const char *r : {"ESTADO_R1", "ESTADO_R2"}) {
        const QByteArray R(r);
        SetCtrlAttribute(panel, (R + "_MODO").constData(), ATTR_LABEL_TEXT, L(406));
        SetCtrlAttribute(panel, (R + "_FUNCION").constData(), ATTR_LABEL_TEXT, L(301));
        SetCtrlAttribute(panel, (R + "_OPCION").constData(), ATTR_LABEL_TEXT, L(37));
        SetCtrlAttribute(panel, (R + "_OPCION").constData(), ATTR_ON_TEXT, L(38));
        SetCtrlAttribute(panel, (R + "_OPCION").constData(), ATTR_OFF_TEXT, L(39));
        for (int k = 0; k < 6; ++k) {
            const QByteArray F = R + "_F" + QByteArray::number(k);
            SetCtrlAttribute(panel, F.constData(), ATTR_LABEL_TEXT,
                             QString("%1 %2").arg(L(105)).arg(k + 1));
            // A free slot holds function 0: its marker is that function's name.
            SetCtrlVal(panel, (F + "_LIBRE").constData(), nombreFuncion(0));
        }
    }
    SetCtrlVal(panel, "ESTADO_TEXTO_RELES", L(75));
    SetCtrlVal(panel, "ESTADO_TEXTO_RELES_2", L(75));
    SetCtrlVal(panel, "ESTADO_TEXTO_445", L(445));
    for (int page = 0; page < 2; ++page) {
        int p = 0;
        if (GetPanelHandleFromTabPage(panel, "ESTADO_SALIDAS", page, &p) < 0)
            continue;
        SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_LABEL_TEXT, L(61));
        SetCtrlAttribute(p, "SALIDA_MANUAL", ATTR_LABEL_TEXT, L(65));
        SetCtrlAttribute(p, "SALIDA_TIPO", ATTR_LABEL_TEXT, L(52));
        SetCtrlAttribute(p, "SALIDA_VARIABLE", ATTR_LABEL_TEXT, L(58));
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(CtrlWidget(panel, "ESTADO_SALIDAS")))
        for (int page = 0; page < tabs->count(); ++page)
            tabs->setTabText(page, QString("%1 %2").arg(L(60)).arg(page + 1));

    // Live elements (estado_vivo.cpp).
    SetCtrlAttribute(panel, "ESTADO_ENTRADA_1", ATTR_LABEL_TEXT, L(300));
    SetCtrlAttribute(panel, "ESTADO_ENTRADA_2", ATTR_LABEL_TEXT, L(300));
    SetCtrlAttribute(panel, "ESTADO_PULSOS_1", ATTR_LABEL_TEXT, L(72));
    SetCtrlAttribute(panel, "ESTADO_PULSOS_2", ATTR_LABEL_TEXT, L(72));
    SetCtrlAttribute(panel, "ESTADO_RELE_1", ATTR_LABEL_TEXT, L(300));
    SetCtrlAttribute(panel, "ESTADO_RELE_2", ATTR_LABEL_TEXT, L(300));
    SetCtrlAttribute(panel, "ESTADO_AI", ATTR_LABEL_TEXT, L(157));
    SetCtrlAttribute(panel, "ESTADO_AI_VALOR_0", ATTR_LABEL_TEXT, L(51));

    // Contacts, digital inputs, indicators: their captions and tooltips.
    const QString contacto = QString("%1: %2 / %3").arg(L(685), L(681), L(680));
    for (int n = 1; n <= 2; ++n) {
        const QByteArray k = QByteArray::number(n);
        if (QWidget *w = CtrlWidget(panel, ("ESTADO_RELE_" + k).constData()))
            w->setToolTip(contacto);
        SetCtrlVal(panel, ("di" + k + "Title").constData(), QString("%1 %2").arg(L(686)).arg(n));
        SetCtrlVal(panel, ("di" + k + "ConfCap").constData(), L(687));
        const QByteArray led = "ESTADO_INDICADOR_" + k;
        SetCtrlAttribute(panel, led.constData(), ATTR_LABEL_TEXT,
                         QString("%1 %2").arg(L(689)).arg(n));
        if (QWidget *w = CtrlWidget(panel, led.constData())) // register 101, bit n - 1
            w->setToolTip(QString("%1 %2 (101.%3)").arg(L(688)).arg(n).arg(n - 1));
    }
    // The badge of a relay with nothing to do, and the multi-function LED's meaning.
    for (const char *r : {"ESTADO_R1", "ESTADO_R2"}) {
        const QByteArray R(r);
        SetCtrlVal(panel, (R + "_INACTIVO").constData(), L(702));
        if (QWidget *w = CtrlWidget(panel, (R + "_MULTI").constData()))
            w->setToolTip(L(703));
    }
    SetCtrlAttribute(panel, "ESTADO_R1_ALARMA", ATTR_LABEL_TEXT, L(524));
    SetCtrlAttribute(panel, "ESTADO_R2_ALARMA", ATTR_LABEL_TEXT, L(524));
    SetCtrlAttribute(panel, "ESTADO_AI_VALOR_10", ATTR_LABEL_TEXT, L(690));

    // Group titles and the close button.
    SetCtrlAttribute(panel, "ESTADO_GRUPO_EQUIPO", ATTR_LABEL_TEXT, L(1));
    SetCtrlAttribute(panel, "ESTADO_GRUPO_ENTRADAS", ATTR_LABEL_TEXT, L(59));
    SetCtrlAttribute(panel, "ESTADO_SALIR", ATTR_LABEL_TEXT, L(449));

    llenarAnillos(panel);
}

int TVK_new_Estado(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, PANEL_ESTADO);
    if (p < 0)
        return 0; // the calling window stays as it is
    panelOrigen = panel;
    panelEstado = p;
    HidePanel(panel);
    mon::soloLectura(panelEstado);
    TVK_new_Poner_Etiquetas_Estado(panelEstado, etiqueta);
    ResetTimer(panelEstado, "ESTADO_TIMER");
    SetCtrlAttribute(panelEstado, "ESTADO_TIMER", ATTR_ENABLED, true);
    ResetTimer(panelEstado, "ESTADO_TIMER_HORA");
    SetCtrlAttribute(panelEstado, "ESTADO_TIMER_HORA", ATTR_ENABLED, true);
    DisplayPanel(panelEstado);
    return 0;
}

int TVK_new_Terminar_Estado(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panelEstado);
    panelEstado = 0;
    DisplayPanel(panelOrigen);
    return 0;
}

int TVK_new_Timeloop_Estado(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    // Once per opening: nothing enables this timer again.
    ResetTimer(panel, "ESTADO_TIMER");
    SetCtrlAttribute(panel, "ESTADO_TIMER", ATTR_ENABLED, false);

    float reles[18] = {};
    if (TVK_new_Brix_Leer_Conf_Reles(Puerto, Identidad, reles, DEVICE_LINK) != 1)
        return 0;
    const float *r1 = reles, *r2 = reles + 9;
    const long long m1 = kit::toInteger(r1[0]), m2 = kit::toInteger(r2[0]);

    const int modo1 = rellenarRele(panel, 1, r1);
    TVK_new_Texto_Funcion_R1(panel, int(kit::toInteger(r1[3])), modo1);

    // Potentiometers act only for a relay in mode 2; the fifth one for either relay.
    for (int n = 1; n <= 5; ++n) {
        const bool activo = n <= 2 ? m1 == 2 : n <= 4 ? m2 == 2 : (m1 == 2 || m2 == 2);
        SetCtrlAttribute(panel, ("ESTADO_POT_" + QByteArray::number(n)).constData(), ATTR_DIMMED,
                         !activo);
    }
    TVK_new_Rango_Potenciometros(panel);

    SetCtrlAttribute(panel, "ESTADO_R1_INACTIVO", ATTR_VISIBLE, m1 == 0 || kit::toInteger(r1[3]) == 0);
    SetCtrlAttribute(panel, "ESTADO_R2_INACTIVO", ATTR_VISIBLE, m2 == 0 || kit::toInteger(r2[3]) == 0);

    const int modo2 = rellenarRele(panel, 2, r2);
    TVK_new_Texto_Funcion_R2(panel, int(kit::toInteger(r2[3])), modo2);

    float equipo[10] = {};
    if (TVK_new_Brix_Leer_Conf_Equipo(Puerto, Identidad, equipo, DEVICE_LINK) != 1)
        return 0;
    SetCtrlVal(panel, "ESTADO_IDENTIDAD", mon::byteBajo(equipo[0]));
    SetCtrlVal(panel, "ESTADO_MODO", kit::toInteger(equipo[1]));
    SetCtrlVal(panel, "ESTADO_VELOCIDAD", kit::toInteger(equipo[2]));
    SetCtrlVal(panel, "ESTADO_EQUIPO_807", kit::toInteger(equipo[4]));
    SetCtrlVal(panel, "ESTADO_EQUIPO_806", kit::toInteger(equipo[3]));

    unsigned char modelo[16] = {};
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, modelo, DEVICE_LINK) != 1)
        return 0;
    // Read as the model/version screen reads the block, so the device reads the same here.
    const modelversion::Texts mv = modelversion::decode(modelo);
    SetCtrlVal(panel, "ESTADO_MODELO", mv.model);
    SetCtrlVal(panel, "ESTADO_VERSION", mv.version);

    float salida[13] = {};
    if (TVK_new_Brix_Leer_Out_Anal(Puerto, Identidad, salida, DEVICE_LINK) != 1)
        return 0;
    rellenarSalida(panel, 0, salida);
    if (TVK_new_Brix_Leer_Out_Anal_2(Puerto, Identidad, salida, DEVICE_LINK) != 1)
        return 0;
    rellenarSalida(panel, 1, salida);

    float multi[26] = {};
    if (TVK_new_Brix_Leer_Conf_Multi_Reles(Puerto, Identidad, multi, DEVICE_LINK) != 1)
        return 0;
    const unsigned bits1 = mon::byteBajo(multi[24]), bits2 = mon::byteBajo(multi[25]);
    for (int k = 0; k < 6; ++k) {
        const QByteArray f1 = "ESTADO_R1_F" + QByteArray::number(k);
        const QByteArray f2 = "ESTADO_R2_F" + QByteArray::number(k);
        SetCtrlVal(panel, f1.constData(), kit::toInteger(multi[k]));
        SetCtrlVal(panel, f2.constData(), kit::toInteger(multi[12 + k]));
        SetCtrlVal(panel, (f1 + "_ESTADO").constData(), (bits1 >> k) & 1u);
        SetCtrlVal(panel, (f2 + "_ESTADO").constData(), (bits2 >> k) & 1u);
        if (m1 > 3 && multi[k] == 0.0f)
            mostrar(panel, f1 + "_LIBRE", true);
        if (m2 > 3 && multi[12 + k] == 0.0f)
            mostrar(panel, f2 + "_LIBRE", true);
    }

    QString unidad;
    if (!store::readString("Backup", "Unit", &unidad))
        unidad.clear();
    SetCtrlVal(panel, "ESTADO_UNIDAD", unidad);

    ResetTimer(panelEstado, "ESTADO_TIMER_2");
    SetCtrlAttribute(panelEstado, "ESTADO_TIMER_2", ATTR_ENABLED, true);
    return 0;
}
