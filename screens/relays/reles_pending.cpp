// Placeholder until the relay screens are built.
#include "screens/relays/relays.h"
void reles_register() {}
void reles_reset_for_tests() {}
