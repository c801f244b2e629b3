#pragma once
// Loading the label table from language.ini beside the program, the start-up language
// chooser, the guard on the runtime's font settings, and the language commands.
#include <QString>

inline constexpr int kMaxLanguages = 20;     // the chooser lists at most this many
inline constexpr int kLanguageNameSize = 100; // a name is shown with at most 99 characters

// Builds the label table at start-up; null when the program must not go on (font guard,
// missing file, chooser quit, missing section, no memory). Each case shows its popup.
char **Brix_AsignarIdioma();
int Brix_NumeroDeIdiomas(int *count);
int Brix_ObtenerIdiomas(char names[][kLanguageNameSize]);
int Brix_SeleccionarIdioma(int *language);

// Chooser callbacks.
int AceptarIdioma(int panel, const char *control, int event, void *data, int e1, int e2);
int Salir_de_Instalacion(int panel, const char *control, int event, void *data, int e1,
                         int e2);

// The language commands' loader: loads language n into the label table, storing n first.
// restartTitle/restartText: the popup shown after a successful load ("" for none).
// Returns true when the table was replaced.
bool language_load(int n, const QString &restartTitle, const QString &restartText);

// Stored language number: the leading decimal number of the "Language" value; 0 when it
// is missing or holds none. *found tells whether the value exists.
int language_stored(bool *found = nullptr);

// The language file's path beside the program.
QString language_file_path();

// Frees a table built by the loaders.
void language_free_table(char **table, int slots);
