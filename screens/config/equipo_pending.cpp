// Placeholder until the equipment configuration screen is built.
#include "screens/config/config.h"
void equipo_register() {}
void equipo_reset_for_tests() {}
