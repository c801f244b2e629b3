/*
 * Registers the panels and callbacks of every relay screen, and undoes what tests replaced.
 */
#include "screens/relays/relays.h"
#include "screens/relays/reles.h"

void relays_register()
{
    relay_screens_register();
    potentiometer_screen_register();
}

void relays_reset_for_tests()
{
    relay_set_document_opener({}); // the system's viewer again
}
