#pragma once
// The relay hub: the small window between the main window and the two relay configuration
// screens. Both screens hide it when they open and show it again when they close.
extern int panelConfReles1; // handle of the hub panel while it is open
