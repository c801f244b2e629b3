/*
 * Registers every password part and resets them for tests, and reads the unprotected-mode password
 * from the settings store, falling back to the default when it is missing, not a number or outside
 * 0..9998.
 */
#include "screens/passwords/passwords.h"

#include "screens/passwords/config_windows.h"
#include "platform/store.h"

void passwords_register()
{
    password_entry_register();
    password_change_register();
    configview_register();
}

void passwords_reset_for_tests()
{
    password_entry_reset_for_tests();
    configview_reset_for_tests();
}

int unprotected_password()
{
    QString text;
    if (!store::readString("Passwords", "Unprotected", &text))
        return kUnprotectedPasswordDefault;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // 9999 is refused: a stored "9999" or "abc" gives 0, while " 42 " gives 42.
    return ok && v >= 0 && v <= 9998 ? v : kUnprotectedPasswordDefault;
}
