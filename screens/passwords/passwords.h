#pragma once
// Device passwords. Each part registers its own panels and callbacks; passwords_register()
// calls them all.
void passwords_register();
void password_entry_register(); // password entry screen of the guarded paths (contrasena.cpp)
void password_change_register();     // password change popups and the protection switch
void passwords_reset_for_tests();
void password_entry_reset_for_tests();

// The unprotected-mode password: the value both device passwords hold while password
// protection is switched off, and the one the guarded paths unlock with. One setting,
// [Passwords] Unprotected in the settings store, 0..9998; default 0 (also when the stored
// text is not a number in that range).
inline constexpr int kUnprotectedPasswordDefault = 0;
int unprotected_password();
