// Potentiometer relay configuration screen: the potentiometers' end values and the relays'
// modes and functions while the device takes its relay settings from the potentiometers.
#include "screens/relays/potenciometros.h"
#include "screens/relays/reles.h"
#include "screens/relays/relays.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "screens/kit/link_args.h"
#include "screens/kit/text.h"
#include "ui/number_field.h"
#include "ui/runtime.h"

#include "ui_potenciometros.h"

#include <QByteArray>
#include <QComboBox>
#include <QStandardItemModel>
#include <algorithm>
#include <cmath>

int panelConfPot = 0;

namespace {

// Function list: the schematic beside the program and the description label of each
// function. Current-based functions 12 and 13 show the current schematic on this screen.
struct FunctionRow {
    int value;
    const char *schematic;
    int label;
};
constexpr FunctionRow kFunctions[] = {
    {0, "Esquema.png", 452},       {1, "Esquema KOV.png", 453},   {2, "Esquema KOV.png", 454},
    {3, "Esquema TAZ2.png", 455},  {4, "Esquema TAZD.png", 456},  {5, "Esquema TAZE.png", 457},
    {6, "Esquema LEPO.png", 458},  {7, "Esquema LEPO.png", 459},  {8, "Esquema LEPO.png", 460},
    {9, "Esquema LEPO.png", 461},  {10, "Esquema KAG.png", 462},  {11, "Esquema KAG.png", 463},
    {12, "Esquema TAZ2.png", 469}, {13, "Esquema TAZ2.png", 470}, {500, "Esquema.png", 464},
    {501, "Esquema.png", 465},
};

const FunctionRow *findFunction(int f)
{
    for (const FunctionRow &fn : kFunctions)
        if (fn.value == f)
            return &fn;
    return nullptr;
}

// The controls of one relay.
struct PotRelay {
    const char *mode, *function, *functionM3, *schematic, *description;
    CtrlCallback handler;
};
const PotRelay kPotRelays[2] = {
    {"CONF_POT_R1_MODO", "CONF_POT_R1_FUNCION", "CONF_POT_R1_FUNCION_M3", "CONF_POT_R1_ESQUEMA",
     "CONF_POT_R1_DESCRIPCION", TVK_new_Funcion_R1_Pot},
    {"CONF_POT_R2_MODO", "CONF_POT_R2_FUNCION", "CONF_POT_R2_FUNCION_M3", "CONF_POT_R2_ESQUEMA",
     "CONF_POT_R2_DESCRIPCION", TVK_new_Funcion_R2_Pot},
};

// The end value element of e(i), i = 0..9: potentiometer i / 2 + 1, lower end for even i.
QByteArray endValueId(int i)
{
    return (i % 2 == 0 ? "CONF_POT_MIN_" : "CONF_POT_MAX_") + QByteArray::number(i / 2 + 1);
}

void dimEndValues(int panel, bool dimmed)
{
    for (int i = 0; i < 10; ++i)
        SetCtrlAttribute(panel, endValueId(i).constData(), ATTR_DIMMED, dimmed);
}

void dimRelays(int panel, bool dimmed)
{
    for (const PotRelay &r : kPotRelays)
        for (const char *id : {r.mode, r.function, r.functionM3})
            SetCtrlAttribute(panel, id, ATTR_DIMMED, dimmed);
}

// Mode rings hold the device's six modes; function rings name each function by the first
// line of its description.
void fillRings(int panel)
{
    for (const PotRelay &r : kPotRelays) {
        ClearListCtrl(panel, r.mode);
        for (int m = 0; m <= 5; ++m)
            InsertListItem(panel, r.mode, -1, QString::number(m), m);
        // A save writes modes 0 and 1 as 2: they stay on the ring to show a device that
        // holds them, but the operator cannot pick a mode the save would not write.
        if (auto *ring = qobject_cast<QComboBox *>(CtrlWidget(panel, r.mode)))
            if (auto *items = qobject_cast<QStandardItemModel *>(ring->model()))
                for (int m = 0; m < 2; ++m)
                    if (QStandardItem *item = items->item(m))
                        item->setEnabled(false);
        ClearListCtrl(panel, r.function);
        ClearListCtrl(panel, r.functionM3);
        for (const FunctionRow &fn : kFunctions) {
            const QString name = kit::firstLine(fn.label);
            InsertListItem(panel, fn.value < 500 ? r.function : r.functionM3, -1,
                           QString("%1  %2").arg(fn.value).arg(name), fn.value);
        }
    }
}

int function(const PotRelay &r, int panel, const char *control, int event)
{
    if (event != EVENT_COMMIT || !control)
        return 0;
    const QVariant v = GetCtrlVal(panel, control);
    const FunctionRow *fn = v.isValid() ? findFunction(v.toInt()) : nullptr;
    if (!fn)
        return 0; // a value outside the list keeps the picture and text shown
    SetCtrlAttribute(panel, r.schematic, ATTR_IMAGE_FILE, fn->schematic);
    SetCtrlVal(panel, r.description, kit::text(fn->label));
    return 0;
}

// The function ring a save reads for the mode the ring shows now: the ring of modes 0..2 below
// mode 3, the mode-3 ring from 3 on.
const char *functionRingOfMode(const PotRelay &r, long long mode)
{
    return mode < 3 ? r.function : r.functionM3;
}

// Shows the function ring the save will read for the relay's current mode, hides the other,
// and brings the schematic and description in line with the function it holds. Run after
// the read and whenever the operator changes the mode ring, so that what the relay shows is
// always the function its save writes.
void showFunctionOfMode(int panel, const PotRelay &r)
{
    const long long mode = GetCtrlVal(panel, r.mode).toLongLong();
    const char *ring = functionRingOfMode(r, mode);
    SetCtrlAttribute(panel, r.function, ATTR_VISIBLE, ring == r.function);
    SetCtrlAttribute(panel, r.functionM3, ATTR_VISIBLE, ring == r.functionM3);
    r.handler(panel, ring, EVENT_COMMIT, nullptr, 0, 0);
}

// The operator picked a mode: the relay then shows the function ring that mode saves.
int modeRingCommitted(int panel, const char *control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !control)
        return 0;
    for (const PotRelay &r : kPotRelays)
        if (qstrcmp(control, r.mode) == 0)
            showFunctionOfMode(panel, r);
    return 0;
}

// A relay from its nine values of the relay block: the mode as read (4 and 5 included), the
// function on the ring of that mode, then the schematic and description.
void showRelay(int panel, const PotRelay &r, const float *v)
{
    const long long mode = kit::toInteger(v[0]);
    SetCtrlVal(panel, r.mode, mode);
    SetCtrlVal(panel, functionRingOfMode(r, mode), kit::toInteger(v[3]));
    showFunctionOfMode(panel, r);
}

// An end value in tenths as its register holds it: the nearest whole number of tenths.
// Truncating the product would turn many values into the tenth below (4.1 is held as
// 4.0999999..., times 10 is 40.999999...), so an end value read from the device would go
// back lower on a save the operator made no change to; a typed 12.34 goes as 123.
long long tenths(double v) { return kit::toInteger(std::round(v * 10.0)); }

// An end value on its field. A device value beyond the field's range is shown as it is and
// widens the range, so a save the operator made no change to gives it back.
void showEndValue(int panel, int i, int tenthsRead)
{
    const double v = tenthsRead / 10.0;
    if (auto *n = qobject_cast<TvkNumber *>(CtrlWidget(panel, endValueId(i).constData()))) {
        n->setMinimum(std::min(n->minimum(), v));
        n->setMaximum(std::max(n->maximum(), v));
    }
    SetCtrlVal(panel, endValueId(i).constData(), v);
}

// The open potentiometer screen: the one reading of an opening, its save and its close.
class PotentiometerScreen : public kit::DeviceScreen {
public:
    explicit PotentiometerScreen(int panel)
        : DeviceScreen(panel, {"CONF_POT_LECTURA", "CONF_POT_GUARDAR"})
    {
    }
    ~PotentiometerScreen() override
    {
        if (panelConfPot == panel())
            panelConfPot = 0;
    }

    void read();
    void save();
    void close();
};

void PotentiometerScreen::read()
{
    const int panel = this->panel();
    ResetTimer(panel, "CONF_POT_TIMER");
    SetCtrlAttribute(panel, "CONF_POT_TIMER", ATTR_ENABLED, false); // one read per opening
    beginRead();

    int e[10] = {};
    if (TVK_new_Brix_Leer_Pot_Extremos(Puerto, Identidad, e, DEVICE_LINK) != 1) {
        endRead(kit::ReadOutcome::Failed);
        return;
    }
    for (int i = 0; i < 10; ++i)
        showEndValue(panel, i, e[i]);
    dimEndValues(panel, false);

    float v[18] = {};
    if (TVK_new_Brix_Leer_Conf_Reles(Puerto, Identidad, v, DEVICE_LINK) != 1) {
        // the end values are the device's, the relays are not
        endRead(kit::ReadOutcome::Partial);
        return;
    }
    showRelay(panel, kPotRelays[0], v);
    showRelay(panel, kPotRelays[1], v + 9);
    dimRelays(panel, false);
    endRead(kit::ReadOutcome::Complete);
}

void PotentiometerScreen::save()
{
    // Refused while the fields are not all the device's (a block was not read) or an end
    // value holds no number; then the question.
    if (!confirmSave())
        return;
    const int panel = this->panel();

    unsigned char endValues[20] = {};
    for (int i = 0; i < 10; ++i)
        kit::putU16(endValues + 2 * i,
                    tenths(GetCtrlVal(panel, endValueId(i).constData()).toDouble()));
    beginSave();
    const kit::WriteOutcome endValuesOutcome =
        kit::writeOutcome(TVK_new_Brix_Escribir_Conf_Pot(Puerto, Identidad, endValues, DEVICE_LINK));

    // Relay block: mode (at least 2: the potentiometers drive a relay only in a function
    // mode) and function; the values that only the software settings use are zero.
    unsigned char relays[44] = {};
    int modes[2] = {};
    for (int k = 0; k < 2; ++k) {
        const PotRelay &r = kPotRelays[k];
        modes[k] = std::max(2, GetCtrlVal(panel, r.mode).toInt());
        const int f = GetCtrlVal(panel, modes[k] < 3 ? r.function : r.functionM3).toInt();
        kit::putU16(relays + 22 * k, modes[k]);
        kit::putU16(relays + 22 * k + 6, f);
    }
    const kit::WriteOutcome relaysOutcome =
        kit::writeOutcome(TVK_new_Brix_Escribir_Conf_Reles(Puerto, Identidad, relays, DEVICE_LINK));

    const kit::WriteOutcome written = kit::worse(endValuesOutcome, relaysOutcome);
    if (written == kit::WriteOutcome::Saved) {
        // The mode rings show what the device now holds (a mode below 2 was raised).
        for (int k = 0; k < 2; ++k)
            SetCtrlVal(panel, kPotRelays[k].mode, modes[k]);
    }
    endSave(written); // a failure was also reported by the writer itself
}

void PotentiometerScreen::close()
{
    if (!confirmClose())
        return; // the operator keeps the screen and its unsaved changes
    if (panel() == panelConfPot)
        panelConfPot = 0;
    DiscardPanel(panel()); // this object goes with its panel
    DisplayPanel(panelConfReles1);
}

} // namespace

void TVK_new_Poner_Etiquetas_POT(int panel, char **)
{
    const auto L = [](int n) { return kit::text(n); };
    SetPanelAttribute(panel, ATTR_TITLE, L(447));
    for (int i = 0; i < 10; ++i)
        SetCtrlAttribute(panel, endValueId(i).constData(), ATTR_LABEL_TEXT, L(i % 2 == 0 ? 344 : 345));
    SetCtrlVal(panel, "CONF_POT_TEXTO_RELE", L(75));
    SetCtrlVal(panel, "CONF_POT_TEXTO_RELE_2", L(75));
    for (const PotRelay &r : kPotRelays) {
        // The mode-3 ring takes the function ring's place from mode 3 on: the same caption,
        // as on the relay screen, so the field never stands there unnamed.
        for (const char *ring : {r.function, r.functionM3})
            SetCtrlAttribute(panel, ring, ATTR_LABEL_TEXT, L(301));
        SetCtrlAttribute(panel, r.mode, ATTR_LABEL_TEXT, L(406));
    }
    SetCtrlAttribute(panel, "CONF_POT_GRUPO_EXTREMOS", ATTR_LABEL_TEXT, L(445));
    // The buttons in the chosen language, as on the relay screen and the hub.
    SetCtrlAttribute(panel, "CONF_POT_GUARDAR", ATTR_LABEL_TEXT, kit::text(288, "Save"));
    SetCtrlAttribute(panel, "CONF_POT_SALIR", ATTR_LABEL_TEXT, kit::text(449, "Close"));
    kit::relabelScreen(panel);
}

int TVK_new_Conf_Reles_Pot(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, PANEL_CONF_POT);
    if (p < 0)
        return 0; // the hub stays on screen
    panelConfReles1 = panel;
    panelConfPot = p;
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_POT(p, etiqueta);
    fillRings(p);
    for (const PotRelay &r : kPotRelays)
        InstallCtrlCallback(p, r.mode, modeRingCommitted, nullptr);
    // Nothing the fields hold comes from the device yet.
    dimEndValues(p, true);
    dimRelays(p, true);
    // Says "reading" and keeps the save off until both blocks have been read.
    auto *screen = new PotentiometerScreen(p);
    screen->trackFields();
    ResetTimer(p, "CONF_POT_TIMER");
    SetCtrlAttribute(p, "CONF_POT_TIMER", ATTR_ENABLED, true);
    DisplayPanel(p);
    return 0;
}

int TVK_new_Conf_Pot(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &PotentiometerScreen::read);
}

int TVK_new_Funcion_R1_Pot(int panel, const char *control, int event, void *, int, int)
{
    return function(kPotRelays[0], panel, control, event);
}

int TVK_new_Funcion_R2_Pot(int panel, const char *control, int event, void *, int, int)
{
    return function(kPotRelays[1], panel, control, event);
}

int TVK_new_Guardar_Conf_Pot(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &PotentiometerScreen::save);
}

int TVK_new_Terminar_Conf_Pot(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &PotentiometerScreen::close);
}

void potentiometer_screen_register()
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
