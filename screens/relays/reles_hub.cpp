// Relay entry and hub: the main window's relay button goes through the relay password to
// the hub, which shows and sets where the relays are set from (register 838: 0 the device's
// potentiometers, anything else this program) and opens the matching configuration screen.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "screens/kit/navigation.h"
#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"

int panelConfReles1 = 0;

namespace {

void stopHubTimer(int panel)
{
    ResetTimer(panel, "CONF_RELES_1_TIMER");
    SetCtrlAttribute(panel, "CONF_RELES_1_TIMER", ATTR_ENABLED, false);
}

// The open hub: the one reading of register 838 per opening, its save and its close.
class RelayHubScreen : public kit::DeviceScreen {
public:
    explicit RelayHubScreen(int panel)
        : DeviceScreen(panel, {"CONF_RELES_1_AVISO", "CONF_RELES_1_GUARDAR"})
    {
    }
    ~RelayHubScreen() override
    {
        if (panelConfReles1 == panel())
            panelConfReles1 = 0;
    }

    void read();
    void sourceRule();
    void save();
    void close();
};

void sourceRule(int panel)
{
    const bool software = relays::readInteger(panel, "CONF_RELES_1_ORIGEN") != 0;
    SetCtrlAttribute(panel, "CONF_RELES_1_SOFT", ATTR_DIMMED, !software);
    SetCtrlAttribute(panel, "CONF_RELES_1_POT", ATTR_DIMMED, software);
}

void RelayHubScreen::read()
{
    const int p = panel();
    stopHubTimer(p);
    beginRead();
    float source[1] = {};
    if (TVK_new_Brix_Leer_Conf_Reles_1(Puerto, Identidad, source, DEVICE_LINK) != 1) {
        stopHubTimer(p);
        endRead(kit::ReadOutcome::Failed);
        return;
    }
    SetCtrlVal(p, "CONF_RELES_1_ORIGEN", kit::toInteger(source[0]));
    SetCtrlAttribute(p, "CONF_RELES_1_ORIGEN", ATTR_DIMMED, false);
    ::sourceRule(p);
    endRead(kit::ReadOutcome::Complete);
}

void RelayHubScreen::sourceRule() { ::sourceRule(panel()); }

void RelayHubScreen::save()
{
    // What the switch shows before register 838 was read is the layout's default, not the
    // device's setting: it is never written.
    if (!confirmSave())
        return;
    const long long v = relays::readInteger(panel(), "CONF_RELES_1_ORIGEN");
    // A big-endian 32-bit integer; the writer sends its low half.
    unsigned char data[4] = {};
    kit::putU32(data, v);
    beginSave();
    endSave(kit::writeOutcome(
        TVK_new_Brix_Escribir_Conf_Reles_1(Puerto, Identidad, data, DEVICE_LINK)));
}

void RelayHubScreen::close()
{
    if (!confirmClose())
        return; // the operator keeps the hub and its unsaved setting
    if (panel() == panelConfReles1)
        panelConfReles1 = 0;
    DiscardPanel(panel()); // this object goes with its panel
    kit::navigation().returnTo(panelLlamante);
}

} // namespace

bool relay_hub_has_read()
{
    const auto *s = kit::screenOn<RelayHubScreen>(panelConfReles1);
    return s && s->hasRead();
}

int TVK_new_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    return password_gate_open(2, panel);
}

int relay_hub_open(int hidePanel)
{
    const int p = LoadPanel(0, kPanelFile, PANEL_CONF_RELES_1);
    if (p < 0)
        return -1;
    panelConfReles1 = p;
    HidePanel(hidePanel);
    TVK_new_Poner_Etiquetas_Conf_Rele_1(panelConfReles1, etiqueta);
    // Says "reading" and keeps the save off until register 838 has been read.
    auto *screen = new RelayHubScreen(panelConfReles1);
    screen->trackFields();
    ResetTimer(panelConfReles1, "CONF_RELES_1_TIMER");
    SetCtrlAttribute(panelConfReles1, "CONF_RELES_1_TIMER", ATTR_ENABLED, true);
    DisplayPanel(panelConfReles1);
    return 0;
}

void TVK_new_Poner_Etiquetas_Conf_Rele_1(int panel, char **)
{
    SetCtrlAttribute(panel, "CONF_RELES_1_TITULO", ATTR_LABEL_TEXT, kit::text(212));
    SetCtrlAttribute(panel, "CONF_RELES_1_ORIGEN", ATTR_LABEL_TEXT, kit::text(406));
    SetCtrlAttribute(panel, "CONF_RELES_1_SOFT", ATTR_LABEL_TEXT, kit::text(2));
    SetCtrlVal(panel, "CONF_RELES_1_TEXTO", kit::text(100));
    SetCtrlAttribute(panel, "CONF_RELES_1_POT", ATTR_LABEL_TEXT, kit::text(448));
    // The layout's own texts.
    SetCtrlAttribute(panel, "CONF_RELES_1_ORIGEN", ATTR_ON_TEXT, relays::kLabelSoftware.text());
    SetCtrlAttribute(panel, "CONF_RELES_1_ORIGEN", ATTR_OFF_TEXT, kit::text(445));
    SetCtrlAttribute(panel, "CONF_RELES_1_GUARDAR", ATTR_LABEL_TEXT, relays::kLabelSave.text());
    SetCtrlAttribute(panel, "CONF_RELES_1_SALIR", ATTR_LABEL_TEXT, kit::text(449));
    kit::relabelScreen(panel);
}

int TVK_new_Conf_Reles_1(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &RelayHubScreen::read);
}

int TVK_new_Reles_On_Off(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayHubScreen::sourceRule);
}

int TVK_new_Guardar_Conf_Rele1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayHubScreen::save);
}

int TVK_new_Terminar_Conf_Rele_1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayHubScreen::close);
}
