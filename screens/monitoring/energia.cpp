// Energy counters screen (polled, each counter in its unit) and the counter reset popup.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/live_screen.h"
#include "screens/monitoring/monitoring.h"

#include "device/accessors.h"
#include "device/measurements.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// Takes the popup down for good: each opening loads a fresh one, so the old panel (and the
// password typed into it) does not linger hidden.
void closeResetPopup(int popup)
{
    RemovePopup(popup);
    DiscardPanel(popup);
    // The global handle is cleared only when it names this popup, so closeOpenResetPopup's > 0
    // test then finds nothing left to close.
    if (popup == panelResetEnergia)
        panelResetEnergia = 0;
}

} // namespace

void energy_label_panel(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(446));
    SetCtrlAttribute(panel, "ENERGIA_GRUPO", ATTR_LABEL_TEXT, kit::text(691));
    // Active +/-, reactive +/-, apparent, reactive by quadrant.
    const QString active = kit::text(692), reactive = kit::text(693);
    // Each name joins the active or reactive caption to a suffix. U+2212 is the typographic minus
    // sign, so the negative counters end in "−" rather than a hyphen. Entry i captions
    // ENERGIA_VALOR_i, the same prefix under which showMeasurements places the values, so this
    // order must follow the counter order.
    const QString names[9] = {active + " +", active + QString::fromUtf8(" \u2212"),
                              reactive + " +", reactive + QString::fromUtf8(" \u2212"),
                              kit::text(694), reactive + " Q1", reactive + " Q2",
                              reactive + " Q3", reactive + " Q4"};
    for (int i = 0; i < 9; ++i)
        SetCtrlAttribute(panel, mon::id("ENERGIA_VALOR_", i).constData(), ATTR_LABEL_TEXT, names[i]);
    SetCtrlAttribute(panel, "ENERGIA_RESET", ATTR_LABEL_TEXT, kit::text(695));
    SetCtrlAttribute(panel, "ENERGIA_SALIR", ATTR_LABEL_TEXT, kit::text(498));
    SetCtrlAttribute(panel, "ENERGIA_TREND", ATTR_LABEL_TEXT, kit::text(870));
}

void energy_reset_label_panel(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(696));
    // The explanatory text is set as the control's value, not as its label.
    SetCtrlVal(panel, "resetInfo", kit::text(697));
    SetCtrlAttribute(panel, "RESET_ENERGIA_CONTRASENA", ATTR_LABEL_TEXT, kit::text(312));
    SetCtrlAttribute(panel, "RESET_ENERGIA_ACEPTAR", ATTR_LABEL_TEXT, kit::text(303));
    SetCtrlAttribute(panel, "RESET_ENERGIA_CANCELAR", ATTR_LABEL_TEXT, kit::text(595));
}

void TVK_new_Unidades_Energia(int panel, float *values)
{
    // For counter i, monitoring_large_unit receives the value by pointer and decides whether the
    // family's large or base unit name goes into ENERGIA_UNIDAD_i.
    for (int i = 0; i < measurements::kEnergyCounters; ++i) {
        const measurements::UnitFamily &f = measurements::kEnergyUnits[i];
        const bool large = monitoring_large_unit(&values[i]);
        SetCtrlVal(panel, mon::id("ENERGIA_UNIDAD_", i).constData(), large ? f.large : f.base);
    }
}

namespace {

bool readEnergy(float *values)
{
    // Only a status of 1 from the device call counts as a successful read.
    return TVK_new_Brix_Leer_Energia(Puerto, Identidad, values, DEVICE_LINK) == 1;
}

void showEnergy(int panel, float *values, const mon::PassOutcome &)
{
    // The units are set first, and the same array then goes to showMeasurements after
    // monitoring_large_unit has seen each value.
    TVK_new_Unidades_Energia(panel, values);
    mon::showMeasurements(panel, values, measurements::kEnergyCounters, "ENERGIA_VALOR_");
}

QList<QWidget *> energyFields(int panel)
{
    return mon::measurementFields(panel, measurements::kEnergyUnits, "ENERGIA_VALOR_",
                                  "ENERGIA_UNIDAD_");
}

// The reset popup goes with the screen.
void closeOpenResetPopup()
{
    // Handle 0 means no popup is open. A failed LoadPanel also leaves 0, so this close is skipped.
    if (panelResetEnergia > 0)
        closeResetPopup(panelResetEnergia);
}

// A single block: each tick reads all the counters at once and shows them through showEnergy.
const mon::Block kEnergyBlock[] = {
    {"energy counters", measurements::kEnergyCounters, readEnergy, showEnergy, energyFields}};
// The poll's own timer and its hand-over timer are both ENERGIA_TIMER, so each finished pass is
// followed by another one on the same timer.
const mon::Poll kEnergyPoll{"ENERGIA_TIMER", kEnergyBlock, "ENERGIA_TIMER"};

// beforeClose ties the reset popup to the screen: closing the counters screen also discards an
// open popup, along with any password typed into it.
const mon::ScreenParts kEnergyScreen{.resource = PANEL_ENERGIA, .handle = &panelEnergia,
                                     .label = energy_label_panel, .timers = {"ENERGIA_TIMER"},
                                     .beforeClose = closeOpenResetPopup};

} // namespace

int TVK_new_Energia(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::open(kEnergyScreen, panel, event);
}

int TVK_new_energia_timeloop(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::tick(kEnergyPoll, panel, event);
}

int TVK_new_Terminar_Energia(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::close(panel, event);
}

int TVK_new_Reset_Energia(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // A second press discards the popup already open before loading a new one, so at most one
    // exists at a time.
    closeOpenResetPopup();
    panelResetEnergia = LoadPanel(panel, kPanelFile, PANEL_RESET_ENERGIA);
    // A negative LoadPanel result is stored back as 0, so every > 0 test treats the popup as
    // absent.
    if (panelResetEnergia < 0) {
        panelResetEnergia = 0;
        return 0;
    }
    mon::clearWhenDiscarded(&panelResetEnergia, panelResetEnergia);
    energy_reset_label_panel(panelResetEnergia, etiqueta);
    // The password is an integer and never shown in the clear (the layout masks it).
    if (auto *field = qobject_cast<QLineEdit *>(CtrlWidget(panelResetEnergia,
                                                           "RESET_ENERGIA_CONTRASENA"))) {
        // Digits only, at most ten. The validator is parented to the field, which owns and deletes
        // it.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), field));
        field->setEchoMode(QLineEdit::Password);
        field->setFocus(); // Enter then accepts and Escape cancels, as in every dialog
    }
    InstallPopup(panelResetEnergia);
    return 0;
}

int TQ50_reset_ener_cont(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    QString typed = GetCtrlVal(panel, "RESET_ENERGIA_CONTRASENA").toString();
    // The typed number's low 16 bits are sent high byte first. For example, "70000" gives 70000 &
    // 0xFFFF = 4464, so the bytes are 0x11 and 0x70. An empty field gives 0.
    const unsigned password = static_cast<unsigned>(typed.toLongLong()) & 0xFFFFu;
    // Overwrites this copy of the digits once the number has been taken from it.
    typed.fill(QChar('0'));
    unsigned char bytes[2] = {static_cast<unsigned char>(password >> 8),
                              static_cast<unsigned char>(password & 0xFFu)};
    const int unlocked = TVK_new_Brix_Escribir_Contrasena_E(Puerto, Identidad, bytes, DEVICE_LINK);
    // The byte buffer is cleared as soon as the write returns, whether or not it succeeded.
    bytes[0] = bytes[1] = 0;
    // A rejected password returns -1 and leaves the popup open for another try. The reset is never
    // attempted.
    if (unlocked != 1) {
        MessagePopup(kit::text(325), kit::text(326));
        return -1;
    }
    unsigned char zero[2] = {0, 0};
    // The reset command carries two zero bytes. If it fails, the popup also stays open.
    if (TVK_new_Reset_Cont_Energias(Puerto, Identidad, zero, DEVICE_LINK) != 1) {
        MessagePopup("", "Borrado Fallido");
        return -1;
    }
    MessagePopup("", "Energy reset");
    // Only a successful reset closes the popup, and that also clears panelResetEnergia.
    closeResetPopup(panel);
    return 0;
}

int TQ50_Terminar_Contrasena_Ener(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    closeResetPopup(panel);
    return 0;
}
