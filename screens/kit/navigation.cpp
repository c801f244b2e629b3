/*
 * Holds the two shared globals and passes screen closes and protection changes to the installed
 * Navigation; when none is installed, a plain one only shows the return panel.
 */
#include "screens/kit/navigation.h"

#include "ui/runtime.h"

int panelLlamante = 0;
int Sin_Contrasena = 0;

namespace kit {

namespace {
Navigation g_plain;
Navigation *g_current = nullptr;
} // namespace

void Navigation::returnTo(int panel)
{
    if (panel > 0)
        DisplayPanel(panel);
}

void Navigation::protectionChanged(int) {}

Navigation &navigation() { return g_current ? *g_current : g_plain; }
void setNavigation(Navigation *n) { g_current = n; }

void setProtectionOff(bool off, int panelOrMenuBar)
{
    // Set before the service is told, so protectionChanged already reads the new state.
    Sin_Contrasena = off ? 1 : 0;
    navigation().protectionChanged(panelOrMenuBar);
}

bool protectionOff() { return Sin_Contrasena == 1; }

} // namespace kit
