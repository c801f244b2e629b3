#pragma once
// Where a screen goes when it closes, and the password-protection state: a service the
// program provides (app/) and the screens receive, so that no screen reaches up into the
// program's main window. Without a program (tests, tools) the plain behaviour applies: the
// caller's panel is shown again and the protection state is only kept.

// Return panel of the password-guarded paths (the equipment screen and the relay hub).
extern int panelLlamante;
// 1 while password protection is switched off.
extern int Sin_Contrasena;

namespace kit {

class Navigation {
public:
    virtual ~Navigation() = default;
    // A screen closed: show the panel it returns to.
    virtual void returnTo(int panel);
    // Protection was switched off or on (Sin_Contrasena already holds the new state); the
    // program relabels its menu item. `panelOrMenuBar` is the window whose menu shows it.
    virtual void protectionChanged(int panelOrMenuBar);
};

// The service in use; the program installs its own at start-up (null: the plain one).
Navigation &navigation();
void setNavigation(Navigation *n);

// Sets Sin_Contrasena and tells the program.
void setProtectionOff(bool off, int panelOrMenuBar);
bool protectionOff();

} // namespace kit
