#include "screens/relays/relays.h"

void relays_register()
{
    reles_register();
    potenciometros_register();
}

void relays_reset_for_tests()
{
    reles_reset_for_tests();
    potenciometros_reset_for_tests();
}
