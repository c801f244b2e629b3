// The password protection switch (main window, MENU_QUITAR_CONTRASENA).
//
// Protected: the device holds the operator's own passwords and the configuration paths ask
// for them. Unprotected: both device passwords are the unprotected-mode password
// (unprotected_password()) and the configuration paths unlock with it silently.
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

bool saveMarker(const char *marker)
{
    if (store::writeString("Backup", "Perm_Contr", QString::fromLatin1(marker)))
        return true;
    MessagePopup("ERROR", kit::text(466));
    return false;
}

// What the device holds once the equipment password is the unprotected-mode one and the
// relay password is not: protection is still on in the program.
QString equipmentOnlyUnprotected()
{
    return kit::text(534, "Password protection is still on. The equipment password is now the "
                          "unprotected-mode password; the relay password has not been changed.");
}

void removeProtection(int menuBar)
{
    const int unprotected = unprotected_password();

    const int e = passwordrules::ask(passwordrules::kEquipment.title, 215);
    if (e < 0)
        return;
    if (!passwordrules::changeSequence(passwordrules::kEquipment, e, unprotected)) {
        passwordrules::warnNotAccepted(passwordrules::label(666));
        return;
    }
    // The equipment password is already the unprotected-mode one. Cancelling here sends
    // nothing for the relays and leaves the program protected; the operator is told what
    // the device now holds.
    const int r = passwordrules::ask(passwordrules::kRelays.title, 215);
    if (r < 0) {
        MessagePopup(kit::text(210), equipmentOnlyUnprotected());
        return;
    }
    if (!passwordrules::changeSequence(passwordrules::kRelays, r, unprotected)) {
        passwordrules::warnNotAccepted(equipmentOnlyUnprotected());
        return;
    }
    if (!saveMarker(kMarkerUnprotected))
        return;
    kit::setProtectionOff(true, menuBar); // menu label 468
    MessagePopup(kit::text(210), passwordrules::label(664));
}

void restoreProtection(int menuBar)
{
    const int unprotected = unprotected_password();

    // Each new password is typed twice and sent only when both agree. 9999 is the change
    // command, never a password: that answer stops without a word.
    const int e = passwordrules::askNewPassword(passwordrules::kEquipment.title);
    if (e < 0 || e == passwordrules::kChangeCommand)
        return;
    if (!passwordrules::changeSequence(passwordrules::kEquipment, unprotected, e)) {
        passwordrules::warnNotAccepted(passwordrules::label(667));
        return;
    }
    // From here on the running program is protected, whatever happens to the relays; the
    // marker changes only when both passwords are the operator's again.
    kit::setProtectionOff(false, menuBar); // menu label 467

    const int r = passwordrules::askNewPassword(passwordrules::kRelays.title);
    if (r < 0 || r == passwordrules::kChangeCommand)
        return;
    if (!passwordrules::changeSequence(passwordrules::kRelays, unprotected, r)) {
        passwordrules::warnNotAccepted(passwordrules::label(668));
        return;
    }
    if (saveMarker(kMarkerProtected))
        MessagePopup(kit::text(210), passwordrules::label(665));
}

} // namespace

void TVK_QUIT_PASS(int menuBar, const char *, void *, int)
{
    if (Sin_Contrasena == 0)
        removeProtection(menuBar);
    else
        restoreProtection(menuBar);
}
