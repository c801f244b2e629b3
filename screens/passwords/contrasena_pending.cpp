// Placeholder until the password entry screen is built: nothing unlocks.
#include "screens/passwords/contrasena.h"
#include "screens/passwords/passwords.h"
int Destino_Contrasena = 0;
int panelContrasena = 0;
void contrasena_register() {}
void contrasena_reset_for_tests() {}
void contrasena_set_destino(int, GuardedOpener) {}
int contrasena_abrir(int, int) { return -1; }
