#include "screens/config/config.h"

void config_register()
{
    equipo_register();
    io_register();
}

void config_reset_for_tests()
{
    equipo_reset_for_tests();
    io_reset_for_tests();
}
