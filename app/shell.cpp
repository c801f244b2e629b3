/*
 * Builds and runs the main window. tvk_register_all registers, once, the main layout, its labeller
 * and callbacks, the other modules and the link's host hooks. tvk_main then loads the window, puts
 * back the remembered link and loads the label table before labelling the window. It reads the
 * password-protection marker, shows the window, starts demo mode and runs the event loop, and
 * after the loop ends it saves the window's place and removes the tray icon. Sin_Contrasena must
 * be read before the protection item is labelled, since that label depends on it.
 */
#include "app/shell.h"
#include "screens/kit/navigation.h"
#include "screens/kit/device_screen.h"

#include "app/connect.h"
#include "app/error_popup.h"
#include "app/finder.h"
#include "app/info.h"
#include "app/language_menu.h"
#include "app/recent_devices.h"
#include "app/traffic_light.h"
#include "app/traffic_monitor.h"
#include "app/history.h"
#include "journal/recorder.h"
#include "i18n/labels.h"
#include "screens/passwords/config_windows.h"
#include "i18n/language.h"
#include "link/report.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include "ui_principal.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int panelPrincipal = 0;
int icono_comunicaciones_barra_tareas = 0;

namespace {

// The factory registered for the main layout; the Ui object is local, and the widgets live on as
// children of w.
QWidget *makePrincipal()
{
    auto *w = new QMainWindow;
    Ui::PanelPrincipal ui;
    ui.setupUi(w);
    return w;
}

// The marker written when password protection is switched off.
constexpr const char *kProtectionOffMarker = "647";

// Adapters handed to the link as plain function pointers through link_set_host.
void linkShowError(const char *title, const char *message)
{
    link_error_popup(title, message);
}
// The link changes the traffic-light tray icon by naming a picture file.
void linkSetIcon(const char *file)
{
    WT_SetTrayIconAttr_Image(icono_comunicaciones_barra_tareas, file);
}

} // namespace

// Sets every caption of the main window and its menu bar. The labels argument is not read; each
// text comes from Label(n). The other modules relabel their own items, including the Recent
// devices submenu, so all of them follow a change of language.
void TVK_new_Poner_Etiquetas_PRINCIPAL(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, "TVK");
    SetCtrlAttribute(panel, "PRINCIPAL_PUERTO", ATTR_LABEL_TEXT, Label(17));
    SetCtrlAttribute(panel, "PRINCIPAL_IDENTIDAD", ATTR_LABEL_TEXT, Label(7));
    SetCtrlAttribute(panel, "PRINCIPAL_IP", ATTR_LABEL_TEXT, Label(280));
    SetCtrlAttribute(panel, "PRINCIPAL_TCP_PUERTO", ATTR_LABEL_TEXT, Label(393));
    SetCtrlAttribute(panel, "PRINCIPAL_VELOCIDAD", ATTR_LABEL_TEXT, Label(225));
    SetCtrlAttribute(panel, "PRINCIPAL_MODO", ATTR_LABEL_TEXT, Label(406));
    // The five captions: the measuring screens, the two configuration screens and the
    // link settings group.
    SetCtrlAttribute(panel, "PRINCIPAL_PARAMETROS", ATTR_LABEL_TEXT, Label(0));
    SetCtrlAttribute(panel, "PRINCIPAL_ESTADO", ATTR_LABEL_TEXT, Label(300));
    SetCtrlAttribute(panel, "PRINCIPAL_CONF_EQUIPO", ATTR_LABEL_TEXT, Label(1));
    SetCtrlAttribute(panel, "PRINCIPAL_CONF_RELES", ATTR_LABEL_TEXT, Label(2));
    SetCtrlAttribute(panel, "PRINCIPAL_ENLACE", ATTR_LABEL_TEXT, Label(15));
    // Further buttons of this window.
    SetCtrlAttribute(panel, "PRINCIPAL_ENERGIA", ATTR_LABEL_TEXT, Label(446));
    SetCtrlAttribute(panel, "PRINCIPAL_IN_OUT", ATTR_LABEL_TEXT, Label(159));
    // The version button joins labels 231 and 405 with a slash.
    SetCtrlAttribute(panel, "PRINCIPAL_VERSION", ATTR_LABEL_TEXT,
                     QString("%1 / %2").arg(Label(231), Label(405)));
    SetCtrlAttribute(panel, "PRINCIPAL_PANTALLAS", ATTR_LABEL_TEXT, Label(450));
    SetCtrlAttribute(panel, "PRINCIPAL_SALIR", ATTR_LABEL_TEXT, Label(449));
    SetCtrlAttribute(panel, "PRINCIPAL_CONECTAR", ATTR_ON_TEXT, Label(38));
    SetCtrlAttribute(panel, "PRINCIPAL_CONECTAR", ATTR_OFF_TEXT, Label(39));
    principal_label_link_choices(panel);

    const int bar = GetPanelMenuBar(panel);
    SetMenuBarAttribute(bar, "MENU_IDIOMA", ATTR_ITEM_NAME, Label(341));
    SetMenuBarAttribute(bar, "MENU_INFO", ATTR_ITEM_NAME, Label(18));
    SetMenuBarAttribute(bar, "MENU_CONTRASENAS", ATTR_ITEM_NAME, Label(210));
    SetMenuBarAttribute(bar, "MENU_CONTRASENA_RELES", ATTR_ITEM_NAME, Label(212));
    SetMenuBarAttribute(bar, "MENU_CONTRASENA_EQUIPO", ATTR_ITEM_NAME, Label(211));
    SetMenuBarAttribute(bar, "MENU_FICHEROS", ATTR_ITEM_NAME, Label(289));
    SetMenuBarAttribute(bar, "MENU_CARGAR_CONF", ATTR_ITEM_NAME, Label(287));
    SetMenuBarAttribute(bar, "MENU_GUARDAR_CONF", ATTR_ITEM_NAME, Label(288));
    SetMenuBarAttribute(bar, "MENU_AYUDA", ATTR_ITEM_NAME, Label(154));
    SetMenuBarAttribute(bar, "MENU_INFO_ACERCA", ATTR_ITEM_NAME, Label(18) + QString("…"));
    SetMenuBarAttribute(bar, "MENU_AYUDA_MANUAL", ATTR_ITEM_NAME, Label(154));
    traffic_label_menu(bar);
    history_label_menu(bar);
    finder_label_menu(bar);
    configview_label_menu(bar);
    recent_devices_label(panel);
}

int QUIT(int, const char *, int event, void *, int, int)
{
    // Only the commit event ends the interface; every other event on the control is ignored.
    if (event == EVENT_COMMIT)
        QuitUserInterface(0);
    return 0;
}

// The protection menu item follows Sin_Contrasena.
void principal_protection_item(int panel)
{
    // Label 468 is used while Sin_Contrasena is set and label 467 otherwise.
    SetMenuBarAttribute(GetPanelMenuBar(panel), "MENU_QUITAR_CONTRASENA", ATTR_ITEM_NAME,
                        Label(Sin_Contrasena ? 468 : 467));
}

namespace {
// What the screens receive as navigation: closing shows the caller again (the plain
// behaviour), and a change of the protection state relabels the main window's menu item.
class ProgramNavigation : public kit::Navigation {
public:
    void protectionChanged(int panelOrMenuBar) override
    {
        // The argument is passed on as a panel, which is what principal_protection_item expects.
        principal_protection_item(panelOrMenuBar);
    }
};
ProgramNavigation g_navigation;
} // namespace

// A main window ready for use: choices filled, light attached (labels are set apart).
int principal_load()
{
    // A negative result means the layout could not be loaded; tvk_main then exits with 0.
    const int panel = LoadPanel(0, kPanelFile, PANEL_PRINCIPAL);
    if (panel < 0)
        return panel;
    principal_fill_link_choices(panel, true);
    traffic_light_attach(panel);
    recent_devices_attach(panel);
    ui::setMainPanel(panel);
    // Opens where the user left it, in this run and the next.
    ui::rememberPlace(panel, "Main");
    return panel;
}

void tvk_register_all()
{
    // A static flag makes any later call do nothing, so nothing is registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    ui::registerPanel(PANEL_PRINCIPAL, "PANEL_PRINCIPAL", makePrincipal);
    // Whenever the runtime relabels the window, the protection item and the language mark are
    // refreshed as well, since TVK_new_Poner_Etiquetas_PRINCIPAL sets neither.
    ui::registerPanelLabeller(PANEL_PRINCIPAL, [](int panel, char **labels) {
        TVK_new_Poner_Etiquetas_PRINCIPAL(panel, labels);
        principal_protection_item(panel);
        language_menu_mark(panel);
    });
    ui::registerCallback("QUIT", QUIT);
    ui::registerCallback("TVK_new_Abrir_Puerto", TVK_new_Abrir_Puerto);
    language_menu_register();
    info_register();
    traffic_register();
    finder_register();
    tvk_register_screens();
    kit::setNavigation(&g_navigation);
    // Every configuration write is recorded in the change history from the start.
    journal::start();
    kit::reportJournalFailures();
    history_register();
    // Hooked before any connection can open, so the first identity read is already seen.
    recent_devices_start();
    // No plain link message: the one the link has (the server closed the connection) is a drop,
    // which principal_link_changed says in the chosen language.
    link_set_host({linkShowError, linkSetIcon, nullptr, ui::linkIdle, principal_link_changed,
                   ui::tickCalledOff});
}

int tvk_main(int, char **)
{
    tvk_register_all();

    const int panel = principal_load();
    if (panel < 0)
        return 0;
    panelPrincipal = panel;
    // The connect switch starts off, so no link opens before the user turns it on.
    SetCtrlVal(panel, "PRINCIPAL_CONECTAR", 0);
    // Restored before the window is shown, so it opens with the last settings.
    principal_restore_remembered_link(panel);

    etiqueta = Brix_AsignarIdioma();
    // Without a label table the program ends with -1 before the window is shown.
    if (!etiqueta)
        return -1;
    TVK_new_Poner_Etiquetas_PRINCIPAL(panel, etiqueta);
    language_menu_mark(panel);

    icono_comunicaciones_barra_tareas = Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo();

    QString marker;
    store::readString("Backup", "Perm_Contr", &marker);
    // Protection counts as off only when the stored Perm_Contr value begins with the marker's
    // three characters; a missing key leaves the marker empty, so protection stays on.
    Sin_Contrasena = marker.left(3) == kProtectionOffMarker ? 1 : 0;
    principal_protection_item(panel);

    // A window that cannot be shown ends the program with 0.
    if (DisplayPanel(panel) < 0)
        return 0;
    // Demo mode starts after the window is shown and overwrites the restored link fields with its
    // own device's settings.
    tvk_after_start(panel);
    RunUserInterface();
    // Runs after the event loop ends; panelPrincipal is the panel loaded above.
    ui::savePlace(panelPrincipal);
    WT_RemoveSysTrayIcon(icono_comunicaciones_barra_tareas);
    return 0;
}
