// The model and version screen: the device's model and version texts, read once per
// opening, written back on Save. The block's layout is device/model_version.h's, which every
// place that names the device reads.
#include "app/info.h"

#include "device/accessors.h"
#include "device/model_version.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/link_args.h"
#include "ui/runtime.h"

namespace {

// Label 557 (the save button) is this screen's own; older labels come from the table as
// they are.
QString L(int n)
{
    if (n == 557)
        return info_label(n, "Save");
    return QString::fromUtf8(Label(n));
}

void labelPanel(int panel)
{
    SetPanelAttribute(panel, ATTR_TITLE, QString("%1 / %2").arg(L(231), L(405)));
    SetCtrlAttribute(panel, "VERSION_MODELO", ATTR_LABEL_TEXT, L(231));
    SetCtrlAttribute(panel, "VERSION_VERSION", ATTR_LABEL_TEXT, L(405));
    SetCtrlAttribute(panel, "VERSION_GUARDAR", ATTR_LABEL_TEXT, L(557));
    SetCtrlAttribute(panel, "VERSION_CERRAR", ATTR_LABEL_TEXT, L(449));
    kit::relabelScreen(panel);
}

// The open model and version screen. The state line, the marks on edited texts and the
// dimmed Save until the texts were read: the panel's initial texts must never be written
// over the device's model and version.
class ModelVersionScreen : public kit::DeviceScreen {
public:
    explicit ModelVersionScreen(int panel) : DeviceScreen(panel, {"VERSION_ESTADO", "VERSION_GUARDAR"}) {}

    void read();
    int save();
    void close();
};

void ModelVersionScreen::read()
{
    const int p = panel();
    ResetTimer(p, "VERSION_TIMER");
    SetCtrlAttribute(p, "VERSION_TIMER", ATTR_ENABLED, false);
    beginRead();

    unsigned char block[16] = {};
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, block, DEVICE_LINK) != 1) {
        // No popup and no retry; the window says why Save is off.
        endRead(kit::ReadOutcome::Failed);
        return;
    }
    QString version, model;
    version_from_block(block, &version, &model);
    SetCtrlVal(p, "VERSION_VERSION", version);
    SetCtrlVal(p, "VERSION_MODELO", model);
    endRead(kit::ReadOutcome::Complete);
}

int ModelVersionScreen::save()
{
    if (!hasRead())
        return 0; // nothing read: the fields hold no device texts to write back
    const int p = panel();
    unsigned char block[16];
    version_to_block(GetCtrlVal(p, "VERSION_VERSION").toString(),
                     GetCtrlVal(p, "VERSION_MODELO").toString(), block);
    // No confirmation; a failed write is reported by the link as well.
    beginSave();
    const int written = TVK_new_Brix_Escribir_Modelo_Version(Puerto, Identidad, block, DEVICE_LINK);
    endSave(kit::writeOutcome(written));
    return written == 1 ? 0 : -1;
}

void ModelVersionScreen::close()
{
    // Closes at once: what was not saved is not asked about.
    DiscardPanel(panel()); // this object goes with its panel
    DisplayPanel(panelOrigen);
}

} // namespace

void TVK_new_Poner_Etiquetas_Version(int panel, char **) { labelPanel(panel); }

void version_to_block(const QString &version, const QString &model, unsigned char block[16])
{
    modelversion::encode(version, model, block);
}

void version_from_block(const unsigned char block[16], QString *version, QString *model)
{
    const modelversion::Texts t = modelversion::decode(block);
    *version = t.version;
    *model = t.model;
}

int TVK_cambiar_Version(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, PANEL_VERSION);
    if (p < 0)
        return 0; // the calling window stays as it is
    panelOrigen = panel;
    auto *s = new ModelVersionScreen(p);
    s->trackFields();
    labelPanel(p);
    HidePanel(panel);
    ResetTimer(p, "VERSION_TIMER");
    SetCtrlAttribute(p, "VERSION_TIMER", ATTR_ENABLED, true);
    DisplayPanel(p);
    return 0;
}

int TVK_new_Timeloop_Version(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &ModelVersionScreen::read);
}

int TVK_new_cambiar_Vers(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &ModelVersionScreen::save);
}

int TVK_Terminar_Cambiar_Ver(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &ModelVersionScreen::close);
}
