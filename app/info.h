#pragma once
// The help command, the About box and the model and version screen of the main window.
#include <QByteArray>
#include <QString>
#include <functional>

inline constexpr int PANEL_VERSION = 3;
inline constexpr int PANEL_INFO = 14;

extern int panelOrigen; // the window a screen returns to (shared with the monitoring screens)
extern int panelInfo;

// Registers the two panels and every callback they and the main window's entries name.
void info_register();
// How the version screen is labelled (also used by the layout checks).
void TVK_new_Poner_Etiquetas_Version(int panel, char **labels);
void info_reset_for_tests();

// Label n of the label table; the English text given when the language file has no such
// label (a file from an older version of the program stops before the newer labels).
QString info_label(int n, const char *english);

// Help --------------------------------------------------------------------------------------
inline constexpr const char *kManualSpanish = "TVK Manual de Usuario V2 - TVK (Manual general).pdf";
inline constexpr const char *kManualEnglish = "TVK User Manual V2 - TVK (General).pdf";
// Where the "ERROR" popup sends the operator for the manuals: setting [Help] WebSite. There is
// no address by default: the popup then says where the manuals are installed.
inline constexpr const char *kDefaultWebSite = "";

// The manual for the stored language: Spanish for 1, English for anything else.
QString help_manual_path();
QString help_web_site();

// Opens a document with the application the desktop associates with it; false when it
// could not be opened. Tests put a recorder here; null restores the desktop's viewer.
using DocumentViewer = std::function<bool(const QString &path)>;
void help_set_viewer(DocumentViewer viewer);

void TVK_New_Help(int menuBar, const char *item, void *data, int panel);

// About -------------------------------------------------------------------------------------
inline constexpr const char *kProductName = "TVK";
inline constexpr const char *kMakerName = "TVK Field Tools";
inline constexpr const char *kMakerLine = "TVK-FT \u00b7 2025";
QString about_program_version(); // the program's own version number ("0.1")

void TVK_new_info(int menuBar, const char *item, void *data, int panel);
void TVK_new_Visualiza_Pantalla_Info();
void TVK_new_Poner_Etiquetas_INFO(int panel, char **labels);
int TVK_new_Terminar_Programa_Info(int panel, const char *control, int event, void *data,
                                   int e1, int e2);
void TVK_new_Terminar_Visualizar_Info();

// Model and version screen ------------------------------------------------------------------
// The screen's layout of the 16-byte block (device/model_version.h, which every place that
// names the device reads): bytes 0-9 the version text, 10-15 the model text, two characters
// per register with the first one in the low byte (so block byte 2k holds character 2k+1 and
// byte 2k+1 character 2k). A zero byte ends a text early; on the way out, characters past
// the end of a text are zero bytes and longer texts are cut.
void version_to_block(const QString &version, const QString &model, unsigned char block[16]);
void version_from_block(const unsigned char block[16], QString *version, QString *model);

int TVK_cambiar_Version(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Timeloop_Version(int panel, const char *control, int event, void *data, int e1,
                             int e2);
int TVK_new_cambiar_Vers(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_Terminar_Cambiar_Ver(int panel, const char *control, int event, void *data, int e1,
                             int e2);
