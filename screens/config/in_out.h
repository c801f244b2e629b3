#pragma once
// The inputs-and-outputs hub and the four screens it opens: the analog input, the two
// analog outputs (one implementation on two panels and two register blocks) and the digital
// inputs. The hub is opened from the main window and hides it; each screen hides the hub
// while it is open and shows it again when closed.
//
// Every configuration screen reads the device once per opening and says in its own window
// where its values come from (being read, read, could not be read, edited, saved, refused,
// not answered). Its save button stays dimmed until that read has succeeded, so a screen
// that could not read the device never writes the panel's own initial values over the
// device's configuration; closing it with unsaved edits asks first. Real numbers are typed
// with the chosen language's decimal separator or the point.

// Panel resource numbers.
inline constexpr int PANEL_IN_ANAL = 12;
inline constexpr int PANEL_IN_OUT = 13;
inline constexpr int PANEL_OUT_ANAL = 15;
inline constexpr int PANEL_OUT_ANAL_2 = 16;
inline constexpr int PANEL_OUT_DIGITAL = 17;

// The panel of the open hub or screen of a resource (PANEL_IN_OUT, PANEL_IN_ANAL, ...); 0
// while none is open. Each screen keeps the window it was opened from and shows it again on
// closing.
int io_open_panel(int resource);

#define IO_CB(name) int name(int panel, const char *control, int event, void *data, int e1, int e2)

// Hub (in_out.cpp).
IO_CB(TVK_new_IN_OUT);
IO_CB(TVK_new_Terminar_In_Out);
void TVK_new_Poner_Etiquetas_In_Out(int panel, char **labels);

// Analog input (entrada_analogica.cpp).
IO_CB(TVK_new_Anal_Input);
IO_CB(TVK_new_Timeloop_In_anal);
IO_CB(TVK_new_Timeloop_AI_Val);
IO_CB(TVK_new_Entrada_Anal);
IO_CB(TVK_new_Fondo_Escala);
IO_CB(TVK_new_Anal_In_Modo);
IO_CB(TVK_new_Guardar_Anal_In);
IO_CB(TVK_new_Terminar_In_Anal);
void TVK_new_Poner_Etiquetas_In_anal(int panel, char **labels);

// Analog outputs (salida_analogica.cpp): the names without a suffix serve output 1, those
// ending in _2 output 2.
IO_CB(TVK_new_Anal_Output);
IO_CB(TVK_new_Timeloop_Out_anal);
IO_CB(Grafico);
IO_CB(TVK_new_Timeloop_AO_Valor);
IO_CB(TVK_new_Estado_control_manual);
IO_CB(TVK_new_Anal_Out_Modo);
IO_CB(TVK_new_Salida_Anal);
IO_CB(TVK_new_Fondo_Escala_OUT);
IO_CB(TVK_new_Guardar_Anal_Out);
IO_CB(TVK_new_Terminar_Out_Anal);
void TVK_new_Poner_Etiquetas_Out_Anal(int panel, char **labels);
IO_CB(TVK_new_Anal_Output_2);
IO_CB(TVK_new_Timeloop_Out_anal_2);
IO_CB(Grafico_2);
IO_CB(TVK_new_Timeloop_AO_Valor_2);
IO_CB(TVK_new_Estado_control_manual_2);
IO_CB(TVK_new_Anal_Out_Modo_2);
IO_CB(TVK_new_Salida_Anal_2);
IO_CB(TVK_new_Fondo_Escala_OUT_2);
IO_CB(TVK_new_Guardar_Anal_Out_2);
IO_CB(TVK_new_Terminar_Out_Anal_2);
void TVK_new_Poner_Etiquetas_Out_Anal_2(int panel, char **labels);

// Digital inputs (entradas_digitales.cpp).
IO_CB(TVK_new_Digital_Input);
IO_CB(TVK_new_Timeloop_Out_digital);
IO_CB(TVK_new_Guardar_Out_Digital);
IO_CB(TVK_new_Terminar_Out_Digital);
void TVK_new_Poner_Etiquetas_Out_Digital(int panel, char **labels);

#undef IO_CB
