// Status screen: opening, labelling, closing and the one-shot configuration snapshot. The
// live values and the clock that follow the snapshot are in estado_vivo.cpp.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/live_screen.h"
#include "screens/monitoring/monitoring.h"

#include "device/accessors.h"
#include "device/model_version.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QByteArray>
#include <QTabWidget>
#include <initializer_list>
#include <utility>

namespace {

// Function names for the rings: the first line of each function's description label.
QString functionName(int function)
{
    // Functions 500 and up are looked up in mode 3, and the rest in mode 2. Function 12 gives
    // label 469 and shows that label's first line. Function 14 has no label (-1), so the ring
    // shows "14".
    const int n = status_function_label(function, function >= 500 ? 3 : 2);
    return n < 0 ? QString::number(function) : kit::firstLine(n);
}

void fillRings(int panel)
{
    static const char *const formats[] = {"8N1", "8O1", "8E1", "8N2"};
    // Each list is cleared before it is filled, so relabelling after a language change does not
    // duplicate items.
    ClearListCtrl(panel, "ESTADO_MODO");
    for (int i = 0; i < 4; ++i)
        InsertListItem(panel, "ESTADO_MODO", -1, formats[i], i);

    // For each relay there are 16 function entries (0..13 plus 500 and 501), two alarm entries
    // with values 0 and 1, and six slot rings that offer only functions 0..13.
    for (const char *r : {"ESTADO_R1", "ESTADO_R2"}) {
        const QByteArray function = QByteArray(r) + "_FUNCION";
        const QByteArray alarm = QByteArray(r) + "_ALARMA";
        ClearListCtrl(panel, function.constData());
        for (int f = 0; f <= 13; ++f)
            InsertListItem(panel, function.constData(), -1, functionName(f), f);
        for (int f : {500, 501})
            InsertListItem(panel, function.constData(), -1, functionName(f), f);
        ClearListCtrl(panel, alarm.constData());
        InsertListItem(panel, alarm.constData(), -1, kit::text(514), 0);
        InsertListItem(panel, alarm.constData(), -1, kit::text(515), 1);
        for (int k = 0; k < 6; ++k) {
            const QByteArray slot = QByteArray(r) + "_F" + QByteArray::number(k);
            ClearListCtrl(panel, slot.constData());
            for (int f = 0; f <= 13; ++f)
                InsertListItem(panel, slot.constData(), -1, functionName(f), f);
        }
    }
}

void setVisible(int panel, const QByteArray &id, bool visible)
{
    SetCtrlAttribute(panel, id.constData(), ATTR_VISIBLE, visible);
}

// Relay r (1 or 2) from its nine values of the relay block; returns the mode it shows.
int fillRelay(int panel, int r, const float *v)
{
    const QByteArray R = "ESTADO_R" + QByteArray::number(r);
    // Relay block values used here: v[0] is the mode, v[3] the function, v[5] the alarm, and v[6]
    // the option, which shows as 1 for any nonzero value.
    const long long m = kit::toInteger(v[0]);
    long long mode = m;
    // Mode 5 shows as mode 4 with the MULTI LED off; mode 4 lights it. Either one hides the
    // single-function controls and shows the six slots with their state LEDs. Modes 0..3 skip this
    // block.
    if (m > 3) {
        // Modes 4 and 5 are the multi-function modes: both show as 4, the LED tells them apart.
        mode = 4;
        for (const char *s : {"_TEXTO", "_ADORNO", "_FUNCION", "_ALARMA"})
            setVisible(panel, R + s, false);
        for (int k = 0; k < 6; ++k) {
            setVisible(panel, R + "_F" + QByteArray::number(k), true);
            setVisible(panel, R + "_F" + QByteArray::number(k) + "_ESTADO", true);
        }
        setVisible(panel, R + "_MULTI", true);
        SetCtrlVal(panel, (R + "_MULTI").constData(), m == 4 ? 1 : 0);
    }
    SetCtrlVal(panel, (R + "_MODO").constData(), mode);
    SetCtrlVal(panel, (R + "_FUNCION").constData(), kit::toInteger(v[3]));
    SetCtrlVal(panel, (R + "_ALARMA").constData(), kit::toInteger(v[5]));
    SetCtrlVal(panel, (R + "_OPCION").constData(), v[6] != 0.0f ? 1 : 0);
    // The returned mode, not the raw one, is what TVK_new_Texto_Funcion_R1/R2 receive.
    return int(mode);
}

// An analog output on its tab page (0 or 1) from its block's thirteen values.
void fillOutput(int panel, int page, const float *v)
{
    int p = 0;
    // Without a handle for the tab page, nothing on the output is touched.
    if (GetPanelHandleFromTabPage(panel, "ESTADO_SALIDAS", page, &p) < 0)
        return;
    // v[1] == 0 turns manual mode off, dims the manual value and sets the gauge minimum to 0. Any
    // other v[1] enables manual mode and lowers the minimum to -20.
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
    // The rest of the block: v[3] is the type, v[4] the gauge maximum, v[12] the present value,
    // v[2] the variable, and v[11] the manual value.
    SetCtrlVal(p, "SALIDA_TIPO", kit::toInteger(v[3]));
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MAX_VALUE, double(v[4]));
    SetCtrlVal(p, "SALIDA_VALOR", double(v[12]));
    SetCtrlVal(p, "SALIDA_VARIABLE", kit::toInteger(v[2]));
    SetCtrlVal(p, "SALIDA_VALOR_MANUAL", double(v[11]));
}

} // namespace

int status_function_label(int function, int mode)
{
    // Maps a function to its label number, or -1 when it has none. In mode 2, functions 0..11 map
    // to 452..463 (for example, 5 maps to 457), 12 maps to 469 and 13 to 470. In mode 3, function
    // 500 maps to 464 and any other function to 465. Modes 0 and 1 ignore the function.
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

static void showFunctionText(int panel, const char *ctrl, int function, int mode)
{
    const int n = status_function_label(function, mode);
    // A function without a label leaves the text already on screen unchanged. This includes every
    // function when the relay shows mode 4.
    if (n >= 0)
        SetCtrlVal(panel, ctrl, kit::text(n));
}

void TVK_new_Texto_Funcion_R1(int panel, int function, int mode)
{
    showFunctionText(panel, "ESTADO_R1_TEXTO", function, mode);
}

void TVK_new_Texto_Funcion_R2(int panel, int function, int mode)
{
    showFunctionText(panel, "ESTADO_R2_TEXTO", function, mode);
}

void TVK_new_Rango_Potenciometros(int panel)
{
    int ext[10] = {};
    // Ten values arrive as a low/high pair per potentiometer, in tenths. If the read fails, the
    // ranges keep their current values.
    if (TVK_new_Brix_Leer_Pot_Extremos(Puerto, Identidad, ext, DEVICE_LINK) != 1)
        return; // the ranges stay as they were
    for (int n = 1; n <= 5; ++n) {
        const QByteArray id = "ESTADO_POT_" + QByteArray::number(n);
        // Potentiometer n uses ext[2n-2] and ext[2n-1]. For n = 3, the values are ext[4] and
        // ext[5], and a stored 125 becomes 12.5.
        SetCtrlAttribute(panel, id.constData(), ATTR_MIN_VALUE, ext[2 * n - 2] / 10.0);
        SetCtrlAttribute(panel, id.constData(), ATTR_MAX_VALUE, ext[2 * n - 1] / 10.0);
    }
}

void TVK_new_Poner_Etiquetas_Estado(int panel, char **)
{
    // L and captions are shorthands. captions sets the label text of each listed control from the
    // paired label number.
    const auto L = [](int n) { return kit::text(n); };
    const auto captions = [panel](std::initializer_list<std::pair<const char *, int>> list) {
        for (const auto &[id, label] : list)
            SetCtrlAttribute(panel, id, ATTR_LABEL_TEXT, kit::text(label));
    };
    SetPanelAttribute(panel, ATTR_TITLE, L(300));
    captions({{"ESTADO_FECHA", 45}, {"ESTADO_HORA", 46}, {"ESTADO_IDENTIDAD", 7},
              {"ESTADO_MODO", 406}, {"ESTADO_VELOCIDAD", 225}, {"ESTADO_EQUIPO_806", 381},
              {"ESTADO_EQUIPO_807", 16}, {"ESTADO_MODELO", 231}, {"ESTADO_VERSION", 405}});
    for (const char *r : {"ESTADO_R1", "ESTADO_R2"}) {
        const QByteArray R(r);
        SetCtrlAttribute(panel, (R + "_MODO").constData(), ATTR_LABEL_TEXT, L(406));
        SetCtrlAttribute(panel, (R + "_FUNCION").constData(), ATTR_LABEL_TEXT, L(301));
        SetCtrlAttribute(panel, (R + "_OPCION").constData(), ATTR_LABEL_TEXT, L(37));
        SetCtrlAttribute(panel, (R + "_OPCION").constData(), ATTR_ON_TEXT, L(38));
        SetCtrlAttribute(panel, (R + "_OPCION").constData(), ATTR_OFF_TEXT, L(39));
        for (int k = 0; k < 6; ++k) {
            const QByteArray F = R + "_F" + QByteArray::number(k);
            // The slots are captioned as label 105 followed by 1..6, although their controls are
            // numbered 0..5.
            SetCtrlAttribute(panel, F.constData(), ATTR_LABEL_TEXT,
                             QString("%1 %2").arg(L(105)).arg(k + 1));
            // A free slot holds function 0: its marker is that function's name.
            SetCtrlVal(panel, (F + "_LIBRE").constData(), functionName(0));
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
    // Every tab gets label 60 plus its 1-based number, whatever the number of pages.
    if (auto *tabs = qobject_cast<QTabWidget *>(CtrlWidget(panel, "ESTADO_SALIDAS")))
        for (int page = 0; page < tabs->count(); ++page)
            tabs->setTabText(page, QString("%1 %2").arg(L(60)).arg(page + 1));

    // Live elements (estado_vivo.cpp).
    captions({{"ESTADO_ENTRADA_1", 300}, {"ESTADO_ENTRADA_2", 300}, {"ESTADO_PULSOS_1", 72},
              {"ESTADO_PULSOS_2", 72}, {"ESTADO_RELE_1", 300}, {"ESTADO_RELE_2", 300},
              {"ESTADO_AI", 157}, {"ESTADO_AI_VALOR_0", 51}});

    // Contacts, digital inputs, indicators: their captions and tooltips.
    const QString contact = QString("%1: %2 / %3").arg(L(685), L(681), L(680));
    for (int n = 1; n <= 2; ++n) {
        const QByteArray k = QByteArray::number(n);
        if (QWidget *w = CtrlWidget(panel, ("ESTADO_RELE_" + k).constData()))
            w->setToolTip(contact);
        SetCtrlVal(panel, ("di" + k + "Title").constData(), QString("%1 %2").arg(L(686)).arg(n));
        SetCtrlVal(panel, ("di" + k + "ConfCap").constData(), L(687));
        const QByteArray led = "ESTADO_INDICADOR_" + k;
        SetCtrlAttribute(panel, led.constData(), ATTR_LABEL_TEXT,
                         QString("%1 %2").arg(L(689)).arg(n));
        // The tooltip names the register bit that the LED shows. For indicator 2 it ends in
        // "(101.1)".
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
    captions({{"ESTADO_R1_ALARMA", 524}, {"ESTADO_R2_ALARMA", 524}, {"ESTADO_AI_VALOR_10", 690}});

    // Group titles and the close button.
    captions({{"ESTADO_GRUPO_EQUIPO", 1}, {"ESTADO_GRUPO_ENTRADAS", 59}, {"ESTADO_SALIR", 449},
              {"ESTADO_TREND", 870}});

    // The rings are filled last, so their function names come out in the language just applied.
    fillRings(panel);
}

namespace {

// The snapshot: six blocks read in turn, each shown as it arrives; a pass that stops at a
// failed read is tried again on the next tick. A complete one shows the unit of the analog
// input and hands over to the live poll (estado_vivo.cpp).

bool readRelays(float *v) { return TVK_new_Brix_Leer_Conf_Reles(Puerto, Identidad, v, DEVICE_LINK) == 1; }

void showRelays(int panel, float *relays, const mon::PassOutcome &)
{
    // The 18 values hold relay 1 at 0..8 and relay 2 at 9..17. m1 and m2 are the raw modes, before
    // fillRelay folds mode 5 into 4.
    const float *r1 = relays, *r2 = relays + 9;
    const long long m1 = kit::toInteger(r1[0]), m2 = kit::toInteger(r2[0]);

    const int mode1 = fillRelay(panel, 1, r1);
    TVK_new_Texto_Funcion_R1(panel, int(kit::toInteger(r1[3])), mode1);

    // Potentiometers act only for a relay in mode 2; the fifth one for either relay.
    for (int n = 1; n <= 5; ++n) {
        // Potentiometers 1 and 2 follow relay 1 and potentiometers 3 and 4 follow relay 2. For
        // example, m1 = 2 and m2 = 0 leave 3 and 4 dimmed, while 1, 2 and 5 stay active.
        const bool acting = n <= 2 ? m1 == 2 : n <= 4 ? m2 == 2 : (m1 == 2 || m2 == 2);
        SetCtrlAttribute(panel, ("ESTADO_POT_" + QByteArray::number(n)).constData(), ATTR_DIMMED,
                         !acting);
    }
    // The ranges are read again on each snapshot pass that reaches this block.
    TVK_new_Rango_Potenciometros(panel);

    // The inactive badge shows when a relay's raw mode is 0 or its function value is 0.
    SetCtrlAttribute(panel, "ESTADO_R1_INACTIVO", ATTR_VISIBLE, m1 == 0 || kit::toInteger(r1[3]) == 0);
    SetCtrlAttribute(panel, "ESTADO_R2_INACTIVO", ATTR_VISIBLE, m2 == 0 || kit::toInteger(r2[3]) == 0);

    const int mode2 = fillRelay(panel, 2, r2);
    TVK_new_Texto_Funcion_R2(panel, int(kit::toInteger(r2[3])), mode2);
}

QList<QWidget *> relayFields(int panel)
{
    return mon::controls(panel, {"ESTADO_R1_MODO", "ESTADO_R1_FUNCION", "ESTADO_R1_ALARMA",
                                 "ESTADO_R1_OPCION", "ESTADO_R1_TEXTO", "ESTADO_R1_MULTI",
                                 "ESTADO_R1_INACTIVO", "ESTADO_R2_MODO", "ESTADO_R2_FUNCION",
                                 "ESTADO_R2_ALARMA", "ESTADO_R2_OPCION", "ESTADO_R2_TEXTO",
                                 "ESTADO_R2_MULTI", "ESTADO_R2_INACTIVO"});
}

bool readEquipment(float *v) { return TVK_new_Brix_Leer_Conf_Equipo(Puerto, Identidad, v, DEVICE_LINK) == 1; }

void showEquipment(int panel, float *equipment, const mon::PassOutcome &)
{
    // Only the low byte of value 0 is shown as the identity. Value 3 goes to the 806 field and
    // value 4 to the 807 field.
    SetCtrlVal(panel, "ESTADO_IDENTIDAD", mon::lowByte(equipment[0]));
    SetCtrlVal(panel, "ESTADO_MODO", kit::toInteger(equipment[1]));
    SetCtrlVal(panel, "ESTADO_VELOCIDAD", kit::toInteger(equipment[2]));
    SetCtrlVal(panel, "ESTADO_EQUIPO_807", kit::toInteger(equipment[4]));
    SetCtrlVal(panel, "ESTADO_EQUIPO_806", kit::toInteger(equipment[3]));
}

QList<QWidget *> equipmentFields(int panel)
{
    return mon::controls(panel, {"ESTADO_IDENTIDAD", "ESTADO_MODO", "ESTADO_VELOCIDAD",
                                 "ESTADO_EQUIPO_806", "ESTADO_EQUIPO_807"});
}

// The model/version block's sixteen raw bytes, one per value.
bool readModelVersion(float *v)
{
    // Each byte is stored as one float. Values 0..255 are exact, so showModelVersion's cast back
    // restores the same bytes.
    unsigned char bytes[16] = {};
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, bytes, DEVICE_LINK) != 1)
        return false;
    for (int i = 0; i < 16; ++i)
        v[i] = bytes[i];
    return true;
}

void showModelVersion(int panel, float *v, const mon::PassOutcome &)
{
    unsigned char bytes[16] = {};
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(v[i]);
    // Read as the model/version screen reads the block, so the device reads the same here.
    const modelversion::Texts mv = modelversion::decode(bytes);
    SetCtrlVal(panel, "ESTADO_MODELO", mv.model);
    SetCtrlVal(panel, "ESTADO_VERSION", mv.version);
}

QList<QWidget *> modelVersionFields(int panel)
{
    return mon::controls(panel, {"ESTADO_MODELO", "ESTADO_VERSION"});
}

template <int Page>
void showOutput(int panel, float *v, const mon::PassOutcome &)
{
    fillOutput(panel, Page, v);
}

template <int Page>
QList<QWidget *> outputFields(int panel)
{
    // mon::outputPage gives 0 when the tab page is missing, and that handle is passed on to
    // mon::controls.
    return mon::controls(mon::outputPage(panel, Page),
                         {"SALIDA_GRAFICO", "SALIDA_VALOR", "SALIDA_TIPO", "SALIDA_VARIABLE",
                          "SALIDA_MANUAL", "SALIDA_VALOR_MANUAL"});
}

void showSlots(int panel, float *multi, const mon::PassOutcome &pass)
{
    // The free markers follow the relay modes as this pass read them.
    const float *relays = pass.valuesOf("relays");
    // A pass without relay values gives both modes 0, so no free markers are shown.
    const long long m1 = relays ? kit::toInteger(relays[0]) : 0;
    const long long m2 = relays ? kit::toInteger(relays[9]) : 0;
    // Slot functions come from values 0..5 for relay 1 and 12..17 for relay 2. A slot whose
    // function value is 0 shows its free marker only while the relay's raw mode is above 3.
    for (int k = 0; k < 6; ++k) {
        const QByteArray f1 = "ESTADO_R1_F" + QByteArray::number(k);
        const QByteArray f2 = "ESTADO_R2_F" + QByteArray::number(k);
        SetCtrlVal(panel, f1.constData(), kit::toInteger(multi[k]));
        SetCtrlVal(panel, f2.constData(), kit::toInteger(multi[12 + k]));
        if (m1 > 3 && multi[k] == 0.0f)
            setVisible(panel, f1 + "_LIBRE", true);
        if (m2 > 3 && multi[12 + k] == 0.0f)
            setVisible(panel, f2 + "_LIBRE", true);
    }
    mon::showSlotStates(panel, multi);
}

QList<QWidget *> slotFields(int panel)
{
    // The slot state LEDs come first, followed by every slot ring whose widget exists.
    QList<QWidget *> fields = mon::slotStateFields(panel);
    for (const char *r : {"ESTADO_R1_F", "ESTADO_R2_F"})
        for (int k = 0; k < 6; ++k)
            if (QWidget *w = CtrlWidget(panel, (r + QByteArray::number(k)).constData()))
                fields << w;
    return fields;
}

void showUnit(int panel)
{
    QString unit;
    // If the stored value cannot be read, the unit field is set empty.
    if (!store::readString("Backup", "Unit", &unit))
        unit.clear();
    SetCtrlVal(panel, "ESTADO_UNIDAD", unit);
}

// The counts are the value counts that each read fills. The blocks are read in this order, and
// showSlots depends on "relays" having been read earlier in the same pass.
const mon::Block kSnapshotBlocks[] = {
    {"relays", 18, readRelays, showRelays, relayFields},
    {"equipment", 10, readEquipment, showEquipment, equipmentFields},
    {"model and version", 16, readModelVersion, showModelVersion, modelVersionFields},
    {"analog output 1 configuration", 13, mon::readOutput1, showOutput<0>, outputFields<0>},
    {"analog output 2 configuration", 13, mon::readOutput2, showOutput<1>, outputFields<1>},
    {"relay function slots", 26, mon::readMultiRelays, showSlots, slotFields},
};

// Once per opening: a complete snapshot hands over to the live poll and is not repeated.
const mon::Poll kSnapshot{"ESTADO_TIMER", kSnapshotBlocks, "ESTADO_TIMER_2", showUnit};

// The clock runs from the opening on; the snapshot's tick comes first.
const mon::ScreenParts kStatusScreen{.resource = PANEL_ESTADO, .handle = &panelEstado,
                                     .label = TVK_new_Poner_Etiquetas_Estado,
                                     .timers = {"ESTADO_TIMER", "ESTADO_TIMER_HORA"},
                                     .prepare = mon::makeDisplayOnly};

} // namespace

int TVK_new_Estado(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::open(kStatusScreen, panel, event);
}

int TVK_new_Terminar_Estado(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::close(panel, event);
}

int TVK_new_Timeloop_Estado(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::tick(kSnapshot, panel, event);
}
