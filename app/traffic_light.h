#pragma once
// The traffic-light icon of the device link: in the system tray where the desktop has one,
// and always in the main window's status bar.
#include <QString>

int Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo();
int Hace_nada_con_el_icono_de_tareas(int icon, int event, int eventData);
int WT_SetTrayIconAttr_Image(int icon, const char *file);
int WT_RemoveSysTrayIcon(int icon);

// The picture now shown (also where the desktop has no tray).
QString traffic_light_picture();
// Whether the light is drawn dark: the idle picture while the link is closed (not
// connected, dropped by the device, or given up), so that it never shows a ready link
// that is not there.
bool traffic_light_dark();
// Draws the light again for the link's state now (after the link opened, closed or dropped).
void traffic_light_refresh();
// Puts the light into the status bar of a main window panel.
void traffic_light_attach(int panel);
