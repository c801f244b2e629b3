// The About box: product, maker and the program's own version, over the main window.
#include "app/info.h"

#include "i18n/labels.h"
#include "ui/runtime.h"

#include <QWidget>

#ifndef TVK_VERSION
// Without a TVK_VERSION from the build, about_program_version returns "0".
#define TVK_VERSION "0"
#endif

// Handle of the open About panel, 0 when there is none. TVK_new_info opens no second box while it
// names a live panel, and TVK_new_Terminar_Visualizar_Info sets it back to 0.
int panelInfo = 0;

QString about_program_version() { return QStringLiteral(TVK_VERSION); }

void TVK_new_Poner_Etiquetas_INFO(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, QString::fromUtf8(Label(18)));
}

void TVK_new_Visualiza_Pantalla_Info()
{
    const int p = LoadPanel(0, kPanelFile, PANEL_INFO);
    if (p < 0)
        return;
    panelInfo = p;
    TVK_new_Poner_Etiquetas_INFO(p, etiqueta);
    SetCtrlVal(p, "INFO_PRODUCTO", kProductName);
    SetCtrlVal(p, "INFO_EMPRESA", QString::fromUtf8(kMakerName));
    SetCtrlVal(p, "INFO_LINEA", QString::fromUtf8(kMakerLine));
    SetCtrlVal(p, "INFO_VERSION",
               QString("%1 %2").arg(info_label(550, "Program version"), about_program_version()));
    SetCtrlAttribute(p, "INFO_CERRAR", ATTR_LABEL_TEXT, QString::fromUtf8(Label(303)));

    // Where the main window stood, so the box opens over it rather than somewhere else on
    // the screen.
    QWidget *box = PanelWidget(p);
    QWidget *opener = PanelWidget(panelOrigen);
    // The box is centred on the main window only when both widgets exist and the main window is
    // still visible, which is why this runs before HidePanel below.
    if (box && opener && opener->isVisible()) {
        box->adjustSize();
        box->move(opener->frameGeometry().center() - box->rect().center());
    }
    // The main window stays hidden while the box is up; TVK_new_Terminar_Programa_Info shows it
    // again.
    HidePanel(panelOrigen);
    InstallPopup(p);
}

void TVK_new_info(int, const char *, void *, int panel)
{
    if (panelInfo && PanelExists(panelInfo))
        return; // already open
    // Remembered both for placing the box and for showing the main window again on close.
    panelOrigen = panel;
    TVK_new_Visualiza_Pantalla_Info();
}

void TVK_new_Terminar_Visualizar_Info()
{
    RemovePopup(panelInfo);
    DiscardPanel(panelInfo);
    panelInfo = 0;
}

int TVK_new_Terminar_Programa_Info(int, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    TVK_new_Terminar_Visualizar_Info();
    DisplayPanel(panelOrigen);
    return 0;
}
