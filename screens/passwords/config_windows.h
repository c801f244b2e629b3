#pragma once
// Configuration files by setting name, in the File menu beside save and load:
//  - Open configuration file…: the settings a file holds, read only, without a device;
//  - Compare with device…: the device read as a save reads it, only the settings that differ
//    (file, device, unit) with the counts and the device's model and version; the ticked
//    ones are written after the load's two password prompts, each range that holds a ticked
//    setting whole, built from the device's bytes;
//  - Export report…: a PDF of the device read just now (its configuration as a save reads it,
//    and one read of its measurements and counters), or, from the file window's button, of
//    the file's settings (device/report.h);
//  - the check after a load or a write from the compare window: the written ranges read back,
//    and a window listing every setting the device does not hold as it was sent.
// The windows are plain widgets built in code, one of each kind at a time.
#include "device/configfile.h"

#include <vector>

class QString;
class QWidget;

void configview_open_file(int menuBar, const char *item, void *data, int panel);
void configview_compare(int menuBar, const char *item, void *data, int panel);
void configview_export_report(int menuBar, const char *item, void *data, int panel);
void configview_label_menu(int menuBar);
void configview_register();

// The file chooser of every configuration-file command (a file to save into when `save`);
// empty when cancelled.
QString configview_choose_file(bool save);

// Reads the given ranges back and, when the device does not hold them as sent (or cannot be
// read), shows the check window. True when everything was read back as sent.
bool configview_check_written(const configfile::Image &sent, const std::vector<int> &ranges);

// The open windows (null when closed), for the tests.
QWidget *configview_file_window();
QWidget *configview_compare_window();
QWidget *configview_check_window();
void configview_reset_for_tests();
