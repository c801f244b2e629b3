#pragma once
#include "screens/kit/navigation.h" // Sin_Contrasena, panelLlamante
// The program's shell: start-up, the main window and its labelling, quitting.

inline constexpr int PANEL_PRINCIPAL = 19;

extern int panelPrincipal;                     // the main window in use
extern int icono_comunicaciones_barra_tareas;  // traffic-light icon handle
extern bool tvk_demo;                          // --demo: a simulated device built in

// The whole program from the command line to the exit code (0, or -1 when the label
// table cannot be loaded). The Qt application object must exist.
int tvk_main(int argc, char **argv);

void TVK_new_Poner_Etiquetas_PRINCIPAL(int panel, char **labels);
int QUIT(int panel, const char *control, int event, void *data, int e1, int e2);

// Registers the main window's layout and every callback the program's panels name.
void tvk_register_all();


// Loads a main window with its choices filled and the traffic light attached; negative
// when the layout cannot be loaded.
int principal_load();
void principal_protection_item(int panel);

// Hooks of the screens and of demo mode (app/screens.cpp).
void tvk_register_screens();
void tvk_after_start(int panel);
