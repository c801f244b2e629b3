// The hub's panel handle, until the hub itself is built: the potentiometer screen stores
// and shows it again. The hub's own file defines it and this file goes away.
#include "screens/relays/hub.h"

int panelConfReles1 = 0;
