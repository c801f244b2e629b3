#pragma once
// The password entry screen both guarded paths share: the equipment configuration (target
// 1, register 802) and the relay configuration (target 2, register 803). The program never
// compares a password itself: it writes what the operator typed into the target's register
// and a write the device accepts opens the guarded screen.

inline constexpr int PANEL_CONTRASENA = 9;

extern int Destino_Contrasena; // 1 equipment, 2 relays; 0 before any opening
extern int panelContrasena;    // the password entry panel while it exists

// What a successful unlock opens: loads, labels and shows the guarded screen (arming its
// timer) and hides `hidePanel` (the password panel, or the calling window when protection
// is off). Returns 0, or negative when the screen could not be opened. The screen libraries
// register theirs: target 1 the equipment configuration, target 2 the relay hub.
using GuardedOpener = int (*)(int hidePanel);
void password_gate_set_target(int target, GuardedOpener open);

// The opener of a guarded path, on commit of its main-window button: stores the calling
// panel in panelLlamante, then shows the password screen while protection is on, or writes
// the unprotected-mode password to the target's register and opens the guarded screen
// while it is off. Returns 0, or -1 when the unlock failed (the calling panel stays shown).
int password_gate_open(int target, int callingPanel);

int TVK_new_contrasena(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Timeloop_Contrasena(int panel, const char *control, int event, void *data, int e1,
                                int e2);
int TVK_Terminar_Contrasena(int panel, const char *control, int event, void *data, int e1,
                            int e2);
void TVK_new_Poner_Etiquetas_Contr_Eq(int panel, char **labels);
void TVK_new_Poner_Etiquetas_Contr_Rele(int panel, char **labels);
