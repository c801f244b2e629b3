#pragma once
// Potentiometer relay configuration: used while the device sets its relays from its five
// potentiometers. It edits the lower and upper end of each potentiometer's range (registers
// 153..162, tenths) and each relay's mode and function, with the function's wiring schematic
// and description. It is opened from the relay hub (panelConfReles1, screens/relays/relays.h)
// and returns to it.
//
// The screen lives on the screen kit: it reads the device once per opening, says "reading"
// until both blocks have been read and refuses to save until then, so the layout's defaults
// are never written over the device's settings; opening it again reads again.

inline constexpr int PANEL_CONF_POT = 4;

extern int panelConfPot; // handle of PANEL_CONF_POT while the screen is open

// Callback of the hub's potentiometer button: opens the screen over the calling panel.
int TVK_new_Conf_Reles_Pot(int panel, const char *control, int event, void *data, int e1, int e2);
// The screen's one-shot timer: reads the end values, then the relay block.
int TVK_new_Conf_Pot(int panel, const char *control, int event, void *data, int e1, int e2);
// Function rings of relay 1 and 2 (either ring, named by control): schematic and description.
int TVK_new_Funcion_R1_Pot(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Funcion_R2_Pot(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Guardar_Conf_Pot(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Terminar_Conf_Pot(int panel, const char *control, int event, void *data, int e1,
                              int e2);
void TVK_new_Poner_Etiquetas_POT(int panel, char **labels);
