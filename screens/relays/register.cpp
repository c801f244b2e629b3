#include "screens/relays/relays.h"
#include "screens/relays/reles.h"

void relays_register()
{
    reles_register();
    potenciometros_register();
}

void relays_reset_for_tests()
{
    reles_set_abrir_documento({}); // the system's viewer again
}
