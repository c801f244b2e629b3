// The relay hub and the relay configuration screen, registered with the panel runtime and
// with the relay password gate.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"
#include "screens/relays/relays.h"

#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"

#include "ui_conf_reles.h"
#include "ui_conf_reles_1.h"

// Registers both relay panels with their layout factories and labellers, makes relay_hub_open the
// target of password gate 2, then binds every callback by name.
void relay_screens_register()
{
    ui::registerPanel(PANEL_CONF_RELES_1, "PANEL_CONF_RELES_1", ui::makePanel<Ui::PanelConfReles1>);
    ui::registerPanel(PANEL_CONF_RELES, "PANEL_CONF_RELES", ui::makePanel<Ui::PanelConfReles>);
    ui::registerPanelLabeller(PANEL_CONF_RELES_1, TVK_new_Poner_Etiquetas_Conf_Rele_1);
    ui::registerPanelLabeller(PANEL_CONF_RELES, TVK_new_Poner_Etiquetas_Conf_Rele);
    // Gate 2 is the one TVK_new_Conf_Reles opens on the main window's relay button, so the hub
    // opens only through it, hiding the calling panel.
    password_gate_set_target(2, relay_hub_open);

// The name is stringized, so each callback is registered under its own function's name, and
// renaming a function renames its registration.
#define CB(name) ui::registerCallback(#name, name)
    CB(TVK_new_Conf_Reles);
    CB(TVK_new_Conf_Reles_1);
    CB(TVK_new_Reles_On_Off);
    CB(TVK_new_Guardar_Conf_Rele1);
    CB(TVK_new_Terminar_Conf_Rele_1);
    CB(TVK_new_Conf_Reles_Soft);
    CB(TVK_new_Timeloop_Conf_Reles);
    CB(TVK_new_Estado_R1);
    CB(TVK_new_Estado_R2);
    CB(TVK_new_Terminar_Conf_Reles);
    CB(TVK_new_Guardar_Conf_Reles);
    CB(TVK_new_Modo_R1);
    CB(TVK_new_Modo_R2);
    CB(TVK_new_Funcion_R1);
    CB(TVK_new_Funcion_R2);
    CB(TVK_new_Funcion_Rele_R1);
    CB(TVK_new_Funcion_Rele_R2);
    // Six slot handlers per relay, F0 to F5, matching the slot numbers 0 to 5 that idSlot builds
    // names from.
    CB(TVK_new_Cambiar_F0_R1);
    CB(TVK_new_Cambiar_F1_R1);
    CB(TVK_new_Cambiar_F2_R1);
    CB(TVK_new_Cambiar_F3_R1);
    CB(TVK_new_Cambiar_F4_R1);
    CB(TVK_new_Cambiar_F5_R1);
    CB(TVK_new_Cambiar_F0_R2);
    CB(TVK_new_Cambiar_F1_R2);
    CB(TVK_new_Cambiar_F2_R2);
    CB(TVK_new_Cambiar_F3_R2);
    CB(TVK_new_Cambiar_F4_R2);
    CB(TVK_new_Cambiar_F5_R2);
    CB(TVK_new_Open_R1);
    CB(TVK_new_Open_R2);
    CB(TVK_new_Open_Mode_R1);
    CB(TVK_new_Open_Mode_R2);
#undef CB
}

