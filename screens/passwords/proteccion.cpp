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
//
// A complete removal or restoration says so; one that stops on a password the device did
// not take says what is left in force.
#include "screens/passwords/cambio.h"
#include "screens/passwords/claves.h"
#include "screens/passwords/passwords.h"

#include "screens/kit/navigation.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"
#include "platform/store.h"

namespace {

bool guardarMarca(const char *marca)
{
    if (store::writeString("Backup", "Perm_Contr", QString::fromLatin1(marca)))
        return true;
    MessagePopup("ERROR", kit::text(466));
    return false;
}

// What the device holds once the equipment password is the unprotected-mode one and the
// relay password is not: protection is still on in the program.
QString soloEquipoSinProteccion()
{
    return kit::text(534, "Password protection is still on. The equipment password is now the "
                          "unprotected-mode password; the relay password has not been changed.");
}

void quitarProteccion(int menuBar)
{
    const int sinProteccion = contrasena_sin_proteccion();

    const int e = claves::pedir(claves::kEquipo.titulo, 215);
    if (e < 0)
        return;
    if (!claves::secuencia(claves::kEquipo, e, sinProteccion)) {
        claves::avisoNoAceptada(claves::label(666));
        return;
    }
    // The equipment password is already the unprotected-mode one. Cancelling here sends
    // nothing for the relays and leaves the program protected; the operator is told what
    // the device now holds.
    const int r = claves::pedir(claves::kReles.titulo, 215);
    if (r < 0) {
        MessagePopup(kit::text(210), soloEquipoSinProteccion());
        return;
    }
    if (!claves::secuencia(claves::kReles, r, sinProteccion)) {
        claves::avisoNoAceptada(soloEquipoSinProteccion());
        return;
    }
    if (!guardarMarca(kMarcaSinProteccion))
        return;
    kit::setProtectionOff(true, menuBar); // menu label 468
    MessagePopup(kit::text(210), claves::label(664));
}

void restaurarProteccion(int menuBar)
{
    const int sinProteccion = contrasena_sin_proteccion();

    // Each new password is typed twice and sent only when both agree. 9999 is the change
    // command, never a password: that answer stops without a word.
    const int e = claves::askNewPassword(claves::kEquipo.titulo);
    if (e < 0 || e == claves::kComandoCambio)
        return;
    if (!claves::secuencia(claves::kEquipo, sinProteccion, e)) {
        claves::avisoNoAceptada(claves::label(667));
        return;
    }
    // From here on the running program is protected, whatever happens to the relays; the
    // marker changes only when both passwords are the operator's again.
    kit::setProtectionOff(false, menuBar); // menu label 467

    const int r = claves::askNewPassword(claves::kReles.titulo);
    if (r < 0 || r == claves::kComandoCambio)
        return;
    if (!claves::secuencia(claves::kReles, sinProteccion, r)) {
        claves::avisoNoAceptada(claves::label(668));
        return;
    }
    if (guardarMarca(kMarcaConProteccion))
        MessagePopup(kit::text(210), claves::label(665));
}

} // namespace

void TVK_QUIT_PASS(int menuBar, const char *, void *, int)
{
    if (Sin_Contrasena == 0)
        quitarProteccion(menuBar);
    else
        restaurarProteccion(menuBar);
}
