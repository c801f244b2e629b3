// Placeholder until the password change popups are built.
#include "screens/passwords/passwords.h"
void cambio_register() {}
void cambio_reset_for_tests() {}
