/*
 * Registers the equipment screens first, then the inputs-and-outputs screens.
 */
#include "screens/config/config.h"

void config_register()
{
    equipment_register();
    io_register();
}
