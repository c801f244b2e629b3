#pragma once
// The password menu and the File menu of the main window: the password change popups, the
// password protection switch and the configuration files.

inline constexpr int PANEL_CAMBIO_CONTRASENA_E = 1; // equipment password change popup
inline constexpr int PANEL_CAMBIO_CONTRASENA_R = 2; // relay password change popup

int password_change_popup(); // the change popup while it is open, else 0

// Password change popups (one implementation, equipment and relay twins). The menu
// callbacks store the main window in panelOrigen, hide it and install the popup.
void TVK_new_Cambiar_Contrasena_Equipo(int menuBar, const char *item, void *data, int panel);
void TVK_new_Cambiar_Contrasena_Reles(int menuBar, const char *item, void *data, int panel);
int TVK_new_Visualiza_Pantalla_Contrasena_E(int menuBar, int panel);
int TVK_new_Visualiza_Pantalla_Contrasena_R(int menuBar, int panel);
// Save: 0 changed, -2 a value refused before anything was sent, -1 a write not accepted.
int TVK_new_Guardar_Cambio_Cont_E(int panel, const char *control, int event, void *data,
                                  int e1, int e2);
int TVK_new_Guardar_Cambio_Cont_R(int panel, const char *control, int event, void *data,
                                  int e1, int e2);
int TVK_new_Volver_Contra_E(int panel, const char *control, int event, void *data, int e1,
                            int e2);
int TVK_new_Volver_Contra_R(int panel, const char *control, int event, void *data, int e1,
                            int e2);

// The password protection switch (menu item MENU_QUITAR_CONTRASENA).
void TVK_QUIT_PASS(int menuBar, const char *item, void *data, int panel);

// Configuration files (File menu).
void TVK_New_Guardar_Conf(int menuBar, const char *item, void *data, int panel);
void TVK_New_Cargar_Conf(int menuBar, const char *item, void *data, int panel);

// The marker of [Backup] Perm_Contr in the settings store.
inline constexpr const char *kMarkerUnprotected = "647";
inline constexpr const char *kMarkerProtected = "653";
