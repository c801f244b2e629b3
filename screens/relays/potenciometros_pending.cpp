// Placeholder until the potentiometer screen is built.
#include "screens/relays/relays.h"
void potenciometros_register() {}
void potenciometros_reset_for_tests() {}
