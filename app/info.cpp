// Registration of the help command, the About box and the model and version screen.
#include "app/info.h"

#include "i18n/labels.h"
#include "ui/runtime.h"

#include "ui_info.h"
#include "ui_version.h"

#include "screens/monitoring/monitoring.h"

// Registers both panels from their generated forms, the labellers of each, and the callbacks under
// the names the forms and menus use.
void info_register()
{
    ui::registerPanel(PANEL_INFO, "PANEL_INFO", ui::makePanel<Ui::PanelInfo>);
    ui::registerPanel(PANEL_VERSION, "PANEL_VERSION", ui::makePanel<Ui::PanelVersion>);
    ui::registerPanelLabeller(PANEL_VERSION, TVK_new_Poner_Etiquetas_Version);
    ui::registerPanelLabeller(PANEL_INFO, [](int panel, char **labels) {
        TVK_new_Poner_Etiquetas_INFO(panel, labels);
        // The info labeller applies the label table first, then sets the product, maker, line and
        // version fields and the close button's text from label 303.
        SetCtrlVal(panel, "INFO_PRODUCTO", kProductName);
        SetCtrlVal(panel, "INFO_EMPRESA", QString::fromUtf8(kMakerName));
        SetCtrlVal(panel, "INFO_LINEA", QString::fromUtf8(kMakerLine));
        SetCtrlVal(panel, "INFO_VERSION", QString("%1 %2").arg(info_label(550, "Program version"),
                                                               about_program_version()));
        SetCtrlAttribute(panel, "INFO_CERRAR", ATTR_LABEL_TEXT, QString::fromUtf8(Label(303)));
    });
    ui::registerMenuCallback("TVK_New_Help", TVK_New_Help);
    ui::registerMenuCallback("TVK_new_info", TVK_new_info);
    ui::registerCallback("TVK_new_Terminar_Programa_Info", TVK_new_Terminar_Programa_Info);
    ui::registerCallback("TVK_cambiar_Version", TVK_cambiar_Version);
    ui::registerCallback("TVK_new_Timeloop_Version", TVK_new_Timeloop_Version);
    ui::registerCallback("TVK_new_cambiar_Vers", TVK_new_cambiar_Vers);
    ui::registerCallback("TVK_Terminar_Cambiar_Ver", TVK_Terminar_Cambiar_Ver);
}

QString info_label(int n, const char *english)
{
    const char *text = Label(n);
    // A label whose first byte is zero counts as missing, and the English text is used instead.
    return QString::fromUtf8(*text ? text : english);
}

void info_reset_for_tests()
{
    // Clears the info panel's handle; passing null restores the desktop's document viewer.
    panelInfo = 0;
    help_set_viewer(nullptr);
}
