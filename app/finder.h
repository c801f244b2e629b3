#pragma once
// The device finder window: opened from the main window's Help menu while disconnected,
// it looks for the device on the port (or TCP server) chosen in the main window with the
// search of device/finder.h, shows what it tries, can be cancelled at any moment, and puts
// the settings of a device it found into the main window's link settings. Reads only.
#include <vector>

namespace finder { struct Found; }

inline constexpr int PANEL_FINDER = 41;

extern int finderPanel;

// Registers the panel, its labeller and the callbacks its layout and menu item name.
void finder_register();
// Names the main window's menu item (called with the main window's labels).
void finder_label_menu(int menuBar);

void finder_window_open(int menuBar, const char *item, void *data, int panel);
int finder_window_search(int panel, const char *control, int event, void *data, int e1, int e2);
int finder_window_cancel(int panel, const char *control, int event, void *data, int e1, int e2);
int finder_window_use(int panel, const char *control, int event, void *data, int e1, int e2);
int finder_window_close(int panel, const char *control, int event, void *data, int e1, int e2);

// For tests: whether a search is running, and what the last one found.
bool finder_searching();
const std::vector<finder::Found> &finder_results();
void finder_reset_for_tests();
