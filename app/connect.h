#pragma once
// The main window's connect switch and the link settings it copies into the link.
#include "link/report.h"

int TVK_new_Abrir_Puerto(int panel, const char *control, int event, void *data, int e1, int e2);
void TVK_new_Comunicaciones_On_Off(int panel);
// Fills the port, baud rate and character format rings. The serial ports are listed now, or
// with portsLater once the window has been painted (or the port ring is used before).
void principal_fill_link_choices(int panel, bool portsLater = false);
// Copies the link settings in use and the connect state into a freshly loaded main window.
void principal_restore_link_state(int panel);
// Labels the TCP choices of the port chooser (items 99 and 100, and the rule of port 502
// in their tooltip) from the label table.
void principal_label_link_choices(int panel);
// The link's host hook for what the link does on its own (app/shell.cpp binds it). The light
// follows every change. A drop is said once, in the chosen language ("TCP Client" / "Server
// has closed connection!" in English), in a notice window that does not stop the program;
// when the link is given up (its one re-opening after the drop failed, or a polling screen
// that kept trying was closed while the device was still away) the switch goes to Off and
// the link settings can be edited again. While a polling screen keeps trying, the switch
// stays On with the settings dimmed. The first failed re-opening's reason joins that same
// notice, once per drop. A re-opening that works leaves the switch On with the settings
// dimmed.
void principal_link_changed(LinkEvent event, int code);
// The link's notice window while it is open, else null.
class QWidget;
QWidget *principal_link_notice();
