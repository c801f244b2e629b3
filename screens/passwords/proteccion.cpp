// The password protection switch (main window, MENU_QUITAR_CONTRASENA).
//
// Protected: the device holds the operator's own passwords and the configuration paths ask
// for them. Unprotected: both device passwords are the unprotected-mode password
// (contrasena_sin_proteccion()) and the configuration paths unlock with it silently.
// The running state is Sin_Contrasena (1 = unprotected), the state across runs the marker
// [Backup] Perm_Contr: "647" after a removal, "653" after a restoration.
//
// | outcome                                   | Sin_Contrasena | menu | marker      |
// |-------------------------------------------|----------------|------|-------------|
// | removal complete                          | 1              | 468  | "647"       |
// | removal stopped anywhere                  | unchanged      | same | unchanged   |
// | restoration: equipment done, relay not    | 0              | 467  | still "647" |
// | restoration complete                      | 0              | 467  | "653"       |
#include "screens/passwords/cambio.h"
#include "screens/passwords/claves.h"
#include "screens/passwords/passwords.h"

#include "screens/kit/navigation.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"
#include "ui/store.h"

namespace {

bool guardarMarca(const char *marca)
{
    if (store::writeString("Backup", "Perm_Contr", QString::fromLatin1(marca)))
        return true;
    MessagePopup("ERROR", kit::text(466));
    return false;
}

void quitarProteccion(int menuBar)
{
    const int sinProteccion = contrasena_sin_proteccion();

    const int e = claves::pedir(claves::kEquipo.titulo, 215);
    if (e < 0)
        return;
    if (!claves::secuencia(claves::kEquipo, e, sinProteccion)) {
        claves::avisoNoAceptada();
        return;
    }
    // The equipment password is already the unprotected-mode one. Cancelling here sends
    // nothing for the relays and leaves the program protected; the operator is told what
    // the device now holds.
    const int r = claves::pedir(claves::kReles.titulo, 215);
    if (r < 0) {
        MessagePopup(kit::text(210), kit::text(534,
            "Password protection is still on. The equipment password is now the "
            "unprotected-mode password; the relay password has not been changed."));
        return;
    }
    if (!claves::secuencia(claves::kReles, r, sinProteccion)) {
        claves::avisoNoAceptada();
        return;
    }
    if (!guardarMarca(kMarcaSinProteccion))
        return;
    kit::setProtectionOff(true, menuBar); // menu label 468
}

void restaurarProteccion(int menuBar)
{
    const int sinProteccion = contrasena_sin_proteccion();

    // 9999 is the change command, never a password: that answer stops without a word.
    const int e = claves::pedir(claves::kEquipo.titulo, 213, true);
    if (e < 0 || e == claves::kComandoCambio)
        return;
    if (!claves::secuencia(claves::kEquipo, sinProteccion, e)) {
        claves::avisoNoAceptada();
        return;
    }
    // From here on the running program is protected, whatever happens to the relays; the
    // marker changes only when both passwords are the operator's again.
    kit::setProtectionOff(false, menuBar); // menu label 467

    const int r = claves::pedir(claves::kReles.titulo, 213, true);
    if (r < 0 || r == claves::kComandoCambio)
        return;
    if (!claves::secuencia(claves::kReles, sinProteccion, r)) {
        claves::avisoNoAceptada();
        return;
    }
    guardarMarca(kMarcaConProteccion);
}

} // namespace

void TVK_QUIT_PASS(int menuBar, const char *, void *, int)
{
    if (Sin_Contrasena == 0)
        quitarProteccion(menuBar);
    else
        restaurarProteccion(menuBar);
}
