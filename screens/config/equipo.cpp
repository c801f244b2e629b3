// Equipment configuration screen: one read per opening, edits, a confirmed write of the
// whole block; the screen kit tells in the state line where the values on screen come from
// and what became of a save.
#include "screens/config/common.h"
#include "screens/config/config.h"
#include "screens/config/equipo.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "screens/kit/link_args.h"
#include "screens/kit/navigation.h"
#include "screens/kit/text.h"
#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include "ui_conf_equipo.h"

int panelConfEquipo = 0;

namespace {

// The editable fields with their captions.
struct Field {
    const char *id;
    int label;
};
constexpr Field kFields[] = {
    {"CONF_EQUIPO_IDENTIDAD", 7}, {"CONF_EQUIPO_MODO", 406}, {"CONF_EQUIPO_VELOCIDAD", 225},
    {"CONF_EQUIPO_806", 381},     {"CONF_EQUIPO_807", 16},   {"CONF_EQUIPO_808", 304},
    {"CONF_EQUIPO_810", 306},     {"CONF_EQUIPO_812", 305},  {"CONF_EQUIPO_813", 307},
    {"CONF_EQUIPO_814", 14},
};

// Serial character formats as the device numbers them (the same codes as the main
// window's format ring).
constexpr const char *kFormats[] = {"8N1", "8O1", "8E1", "8N2"};

constexpr kit::ScreenControls kEquipmentControls{"CONF_EQUIPO_ESTADO", "CONF_EQUIPO_GUARDAR"};

// The fields take input only once they hold the device's values.
void enableFields(int panel, bool on)
{
    for (const Field &f : kFields)
        SetCtrlAttribute(panel, f.id, ATTR_DIMMED, !on);
}

long long fieldValue(int panel, const char *id) { return config::integerOf(panel, id); }

// The open equipment screen: its read and its save of the equipment block.
class EquipmentScreen : public kit::DeviceScreen {
public:
    explicit EquipmentScreen(int panel) : DeviceScreen(panel, kEquipmentControls) {}
    ~EquipmentScreen() override
    {
        if (panelConfEquipo == panel())
            panelConfEquipo = 0;
    }

    void read();
    void save();
    void close();

private:
    // The high bytes of 804, 806 and 807 as the last read brought them.
    unsigned char m_high804 = 0, m_high806 = 0, m_high807 = 0;
};

void EquipmentScreen::read()
{
    const int p = panel();
    // Once per opening: nothing arms the timer again.
    ResetTimer(p, "CONF_EQUIPO_TIMER");
    SetCtrlAttribute(p, "CONF_EQUIPO_TIMER", ATTR_ENABLED, false);
    beginRead();

    float v[10] = {};
    if (TVK_new_Brix_Leer_Conf_Equipo(Puerto, Identidad, v, DEVICE_LINK) != 1) {
        endRead(kit::ReadOutcome::Failed);
        return;
    }
    const unsigned char *read = TVK_Buffer_Respuesta + 3; // the reply's data bytes
    m_high804 = read[0];
    m_high806 = read[2 * (806 - 804)];
    m_high807 = read[2 * (807 - 804)];
    SetCtrlVal(p, "CONF_EQUIPO_IDENTIDAD", kit::toInteger(v[0]) & 0xFF);
    SetCtrlVal(p, "CONF_EQUIPO_IDENTIDAD_16", kit::toInteger(v[0]));
    SetCtrlVal(p, "CONF_EQUIPO_MODO", kit::toInteger(v[1]));
    SetCtrlVal(p, "CONF_EQUIPO_VELOCIDAD", kit::toInteger(v[2]));
    SetCtrlVal(p, "CONF_EQUIPO_806", kit::toInteger(v[3]));
    SetCtrlVal(p, "CONF_EQUIPO_807", kit::toInteger(v[4]));
    // The two 32-bit fields come whole from the reply the reader just decoded: as floats
    // they keep only 24 bits, and saving a rounded value would change the device's one.
    SetCtrlVal(p, "CONF_EQUIPO_808", kit::getS32(read + 2 * (808 - 804)));
    SetCtrlVal(p, "CONF_EQUIPO_810", kit::getS32(read + 2 * (810 - 804)));
    SetCtrlVal(p, "CONF_EQUIPO_812", kit::toInteger(v[7]));
    SetCtrlVal(p, "CONF_EQUIPO_813", kit::toInteger(v[8]));
    SetCtrlVal(p, "CONF_EQUIPO_814", kit::toInteger(v[9]));
    enableFields(p, true);
    endRead(kit::ReadOutcome::Complete);
}

void EquipmentScreen::save()
{
    // Without a successful read the fields hold the layout's defaults, not the device's
    // configuration: writing them would overwrite it. Then "SAVE CHANGES".
    if (!confirmSave())
        return;
    const int p = panel();
    EquipmentFields c;
    c.address = fieldValue(p, "CONF_EQUIPO_IDENTIDAD");
    c.format = fieldValue(p, "CONF_EQUIPO_MODO");
    c.baudRate = fieldValue(p, "CONF_EQUIPO_VELOCIDAD");
    c.r808 = fieldValue(p, "CONF_EQUIPO_808");
    c.r812 = fieldValue(p, "CONF_EQUIPO_812");
    c.r810 = fieldValue(p, "CONF_EQUIPO_810");
    c.r813 = fieldValue(p, "CONF_EQUIPO_813");
    c.r814 = fieldValue(p, "CONF_EQUIPO_814");
    c.r807 = fieldValue(p, "CONF_EQUIPO_807");
    c.r806 = fieldValue(p, "CONF_EQUIPO_806");
    c.high804 = m_high804;
    c.high806 = m_high806;
    c.high807 = m_high807;
    // The writer sends from byte 4 of its buffer on.
    unsigned char buffer[4 + 22] = {};
    equipmentImage(c, buffer + 4);

    // Nothing is read back: the fields keep the operator's values. A failed write is also
    // reported by the writer itself.
    beginSave();
    const int r = TVK_new_Brix_Escribir_Conf_Equipo(Puerto, Identidad, buffer, DEVICE_LINK);
    endSave(kit::writeOutcome(r));
}

void EquipmentScreen::close()
{
    if (!confirmClose())
        return;
    panelConfEquipo = 0;
    DiscardPanel(panel()); // this object goes with its panel
    kit::navigation().returnTo(panelLlamante);
}

} // namespace

void equipmentImage(const EquipmentFields &c, unsigned char out[22])
{
    // The operator's change is the only change: the high bytes beside the one-byte fields
    // go back as read, whatever the device keeps there (a device that holds 0 gets 0).
    out[0] = c.high804;              // 804: the address is the low byte
    out[1] = kit::low8(c.address);
    out[2] = kit::low8(c.baudRate);  // 805: baud rate code high, character format low
    out[3] = kit::low8(c.format);
    out[4] = c.high806;              // 806
    out[5] = kit::low8(c.r806);
    out[6] = c.high807;              // 807
    out[7] = kit::low8(c.r807);
    kit::putU32(out + 8, c.r808);    // 808-809
    kit::putU32(out + 12, c.r810);   // 810-811
    kit::putU16(out + 16, c.r812);
    kit::putU16(out + 18, c.r813);
    kit::putU16(out + 20, c.r814);
}

void TVK_new_Poner_Etiquetas_Conf_Eq(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(1));
    for (const Field &f : kFields)
        SetCtrlAttribute(panel, f.id, ATTR_LABEL_TEXT, kit::text(f.label));
    SetCtrlAttribute(panel, "CONF_EQUIPO_IDENTIDAD_16", ATTR_LABEL_TEXT,
                     kit::text(496, "Address register as read"));
    SetCtrlVal(panel, "CONF_EQUIPO_TEXTO_299", kit::text(299));
    SetCtrlVal(panel, "CONF_EQUIPO_TEXTO_298", kit::text(298));
    SetCtrlAttribute(panel, "CONF_EQUIPO_ETIQUETA_159", ATTR_LABEL_TEXT, kit::text(159));
    SetCtrlAttribute(panel, "CONF_EQUIPO_GUARDAR", ATTR_LABEL_TEXT, kit::text(497, "Save"));
    SetCtrlAttribute(panel, "CONF_EQUIPO_SALIR", ATTR_LABEL_TEXT, kit::text(498, "Close"));
    kit::relabelScreen(panel);
}

int equipment_open(int hidePanel)
{
    const int p = LoadPanel(0, kPanelFile, PANEL_CONF_EQUIPO);
    if (p < 0)
        return -1;
    if (panelConfEquipo > 0 && panelConfEquipo != p)
        DiscardPanel(panelConfEquipo); // one equipment screen at a time
    panelConfEquipo = p;

    ClearListCtrl(p, "CONF_EQUIPO_MODO");
    for (int m = 0; m < 4; ++m)
        InsertListItem(p, "CONF_EQUIPO_MODO", -1, kFormats[m], m);
    HidePanel(hidePanel);
    auto *screen = new EquipmentScreen(p);
    TVK_new_Poner_Etiquetas_Conf_Eq(p, etiqueta);
    screen->trackFields({"_16"}); // the address register as read is shown, not edited
    enableFields(p, false);
    ResetTimer(p, "CONF_EQUIPO_TIMER");
    SetCtrlAttribute(p, "CONF_EQUIPO_TIMER", ATTR_ENABLED, true);
    DisplayPanel(p);
    return 0;
}

// Entry points ----------------------------------------------------------------------------

int TVK_new_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    return password_gate_open(1, panel) < 0 ? -1 : 0;
}

int TVK_new_Timeloop_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &EquipmentScreen::read);
}

int TVK_new_Guardar_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &EquipmentScreen::save);
}

int TVK_new_Terminar_Conf_Equipo(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &EquipmentScreen::close);
}

void equipment_register()
{
    ui::registerPanel(PANEL_CONF_EQUIPO, "PANEL_CONF_EQUIPO", ui::makePanel<Ui::PanelConfEquipo>);
    ui::registerCallback("TVK_new_Conf_Equipo", TVK_new_Conf_Equipo);
    ui::registerCallback("TVK_new_Timeloop_Conf_Equipo", TVK_new_Timeloop_Conf_Equipo);
    ui::registerCallback("TVK_new_Guardar_Conf_Equipo", TVK_new_Guardar_Conf_Equipo);
    ui::registerCallback("TVK_new_Terminar_Conf_Equipo", TVK_new_Terminar_Conf_Equipo);
    ui::registerPanelLabeller(PANEL_CONF_EQUIPO, TVK_new_Poner_Etiquetas_Conf_Eq);
    password_gate_set_target(1, equipment_open);
}
