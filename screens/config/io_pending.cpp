// Placeholder until the inputs-and-outputs screens are built.
#include "screens/config/config.h"
void io_register() {}
void io_reset_for_tests() {}
