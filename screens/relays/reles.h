#pragma once
// Relay configuration: the entry through the relay password, the hub (where the relays are
// set from: the device's potentiometers or this program), the relay configuration screen
// with the meaning of its modes and functions, and saving it.
//
// Both relays share one implementation of every handler: reles_tablas.cpp holds a small
// table of the two relays (their control ids and register offsets) and the tables of modes,
// functions and documents; the named callbacks of relay 1 and relay 2 are entry points into
// the shared code.
//
// Both screens and the hub live on the screen kit (screens/kit/device_screen.h): a screen is
// read once per opening; its state line says "reading" until every block of that reading has
// come in, and the save stays off until then, so defaults of the layout are never written
// over the device's configuration; reopening reads again.
#include <QString>
#include <functional>

namespace kit {
enum class ReadOutcome;
}

// Panel resource numbers.
inline constexpr int PANEL_CONF_RELES_1 = 5; // the hub
inline constexpr int PANEL_CONF_RELES = 6;   // the relay configuration screen

extern int panelConfReles;  // the relay configuration screen while it is open
extern int panelConfReles1; // the hub while it is open; the screens below it return to it

// Entry and hub (reles_hub.cpp) -------------------------------------------------------------
// The main window's relay button: the password gate with target 2 (relays).
int TVK_new_Conf_Reles(int panel, const char *control, int event, void *data, int e1, int e2);
// What the gate opens once the device took the relay password: loads, labels and shows the
// hub, arms its one-shot timer and hides hidePanel. Returns 0, or -1 when the hub's layout
// cannot be loaded (hidePanel then stays shown).
int relay_hub_open(int hidePanel);
void TVK_new_Poner_Etiquetas_Conf_Rele_1(int panel, char **labels);
int TVK_new_Conf_Reles_1(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Reles_On_Off(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Guardar_Conf_Rele1(int panel, const char *control, int event, void *data, int e1,
                               int e2);
int TVK_new_Terminar_Conf_Rele_1(int panel, const char *control, int event, void *data, int e1,
                                 int e2);
// Whether register 838 was read since the hub opened (its save is refused until then).
bool relay_hub_has_read();

// Relay configuration screen (relays.cpp) -----------------------------------------------------
int TVK_new_Conf_Reles_Soft(int panel, const char *control, int event, void *data, int e1,
                            int e2);
void TVK_new_Poner_Etiquetas_Conf_Rele(int panel, char **labels);
// The one tick of an opening: reads the relay block, the digital block and the
// multi-function block, then brings the layout in line with what was read.
int TVK_new_Timeloop_Conf_Reles(int panel, const char *control, int event, void *data, int e1,
                                int e2);
// The refresh itself. readRelayBlock false skips the relay block (after a save, its elements keep
// what the operator set). Returns whether every block it asked for came in (Complete),
// nothing of the device's configuration did (Failed: the relay block, the first read, did
// not) or only part of it did (Partial). The callers tell the screen's kit.
kit::ReadOutcome relay_screen_refresh(int panel, bool readRelayBlock);
// Whether the screen has been read completely (the save is refused until then).
bool relay_screen_has_read();
int TVK_new_Estado_R1(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Estado_R2(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Terminar_Conf_Reles(int panel, const char *control, int event, void *data, int e1,
                                int e2);

// Modes, functions, alarm types, slots and documents (reles_funciones.cpp) -----------------
int TVK_new_Modo_R1(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Modo_R2(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Funcion_R1(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Funcion_R2(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Funcion_Rele_R1(int panel, const char *control, int event, void *data, int e1,
                            int e2);
int TVK_new_Funcion_Rele_R2(int panel, const char *control, int event, void *data, int e1,
                            int e2);
// The six function slots of each relay.
int TVK_new_Cambiar_F0_R1(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F1_R1(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F2_R1(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F3_R1(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F4_R1(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F5_R1(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F0_R2(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F1_R2(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F2_R2(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F3_R2(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F4_R2(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Cambiar_F5_R2(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TVK_new_Open_R1(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Open_R2(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Open_Mode_R1(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Open_Mode_R2(int panel, const char *control, int event, void *data, int e1, int e2);

// Hands a document beside the program to the system's viewer; returns whether the viewer
// took it. The program uses QDesktopServices; tests put a recorder here (an empty function
// puts the system's viewer back).
using DocumentOpener = std::function<bool(const QString &path)>;
void relay_set_document_opener(DocumentOpener opener);

// Saving (reles_guardar.cpp) -----------------------------------------------------------------
int TVK_new_Guardar_Conf_Reles(int panel, const char *control, int event, void *data, int e1,
                               int e2);
