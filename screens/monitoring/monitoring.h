#pragma once
// The monitoring screens: the status screen (a configuration snapshot, then live values and
// a PC clock), the network parameters screen and the energy counters screen with its reset
// popup. Each screen hides the window it was opened from (panelOrigen) and shows it again
// when it is closed.
//
// Every timer callback stops its own timer first and starts a timer again once its pass is
// over, so ticks never overlap. A failed read ends the pass; the values it did not refresh
// are marked stale on the screen, with the time of their last good read, and the next tick
// tries again. Opening, ticks, marks and closing are written once (live_screen.h, one
// LiveScreen object per open screen); the callbacks below forward to it.

// Panel resource numbers.
inline constexpr int PANEL_RESET_ENERGIA = 8;
inline constexpr int PANEL_ENERGIA = 10;
inline constexpr int PANEL_ESTADO = 11;
inline constexpr int PANEL_PARAMETROS = 18;
inline constexpr int PANEL_SALIDA = 30; // analog-output page of the status screen's tabs

// Return panel of the monitoring screens (and of other screens that return the same way).
extern int panelOrigen;
// The screens' panels while they are open, else 0 (cleared also when a panel goes otherwise
// than by its close button).
extern int panelEstado;
extern int panelParametros;
extern int panelEnergia;
extern int panelResetEnergia;

// Registers the panels above and every callback their layouts name.
void monitoring_register();

// Status screen (estado.cpp) --------------------------------------------------------------
int TVK_new_Estado(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Terminar_Estado(int panel, const char *control, int event, void *data, int e1,
                            int e2);
int TVK_new_Timeloop_Estado(int panel, const char *control, int event, void *data, int e1,
                            int e2);
void TVK_new_Poner_Etiquetas_Estado(int panel, char **labels);
void TVK_new_Texto_Funcion_R1(int panel, int function, int mode);
void TVK_new_Texto_Funcion_R2(int panel, int function, int mode);
void TVK_new_Rango_Potenciometros(int panel);
// The description label for a relay's function and mode, or -1 when the text is to stay
// as it is.
int status_function_label(int function, int mode);

// Status screen, live values and clock (estado_vivo.cpp) ----------------------------------
int TVK_new_Timeloop_Estado_2(int panel, const char *control, int event, void *data, int e1,
                              int e2);
int timer_hora(int panel, const char *control, int event, void *data, int e1, int e2);
void TVK_new_Tiempo(int panel);

// Network parameters screen (parametros.cpp) -----------------------------------------------
int TVK_parametros_red(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Terminar_Tomadatos(int panel, const char *control, int event, void *data, int e1,
                               int e2);
int TVK_new_datos_timeloop(int panel, const char *control, int event, void *data, int e1,
                           int e2);
void TVK_new_Poner_Etiquetas_PARAMETROS(int panel, char **labels);
// The energy screen and its reset popup in the language in use.
void energy_label_panel(int panel, char **labels);
void energy_reset_label_panel(int panel, char **labels);
void TVK_new_Unidades_Parametros(int panel, float *values);

// Energy counters screen and reset (energia.cpp) --------------------------------------------
int TVK_new_Energia(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_energia_timeloop(int panel, const char *control, int event, void *data, int e1,
                             int e2);
int TVK_new_Terminar_Energia(int panel, const char *control, int event, void *data, int e1,
                             int e2);
int TVK_new_Reset_Energia(int panel, const char *control, int event, void *data, int e1,
                          int e2);
int TQ50_reset_ener_cont(int panel, const char *control, int event, void *data, int e1, int e2);
int TQ50_Terminar_Contrasena_Ener(int panel, const char *control, int event, void *data,
                                  int e1, int e2);
void TVK_new_Unidades_Energia(int panel, float *values);

// Trend buttons of the status, network parameters and energy screens: the screen's trend
// window (trend_window.cpp).
int trend_open_status(int panel, const char *control, int event, void *data, int e1, int e2);
int trend_open_network(int panel, const char *control, int event, void *data, int e1, int e2);
int trend_open_energy(int panel, const char *control, int event, void *data, int e1, int e2);

// Unit choice shared by both measuring screens: a value strictly above 1000 is shown in the
// large unit, divided by 1000; everything else (1000 itself, negatives) in the base unit.
// Returns whether the large unit applies and rescales *value when it does.
bool monitoring_large_unit(float *value);
