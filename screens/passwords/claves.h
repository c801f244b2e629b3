#pragma once
// What the password change popups, the protection switch and the configuration load share:
// the two password registers, the typed-password rules and the device's change sequence.
//
// The device changes a password through its password register alone: the value that
// unlocks it, then the change command 9999, then the new password, all three written to
// the same register. A password is therefore a number from 0 to 9998.
#include <QString>

class QLabel;
class QLineEdit;

namespace passwordrules {

inline constexpr int kChangeCommand = 9999;
inline constexpr int kMaxPassword = 9998;
inline constexpr int kDigits = 4; // a typed password has at most four digits

using RegisterWriter = int (*)(int, unsigned char, unsigned char *, const char *, int,
                              const char *);

// One password register: the equipment one (802) or the relay one (803).
struct PasswordRegister {
    int title;        // label naming it (211 equipment, 212 relays)
    int loadPrompt;    // prompt of the configuration load (192 equipment, 190 relays)
    RegisterWriter write; // TVK_new_Brix_Escribir_Contrasena_E / _R
};
extern const PasswordRegister kEquipment;
extern const PasswordRegister kRelays;

// A typed password: 1 to 4 decimal digits, white space around them allowed. Anything else
// (empty, a sign, letters) is not a password and is refused.
bool parse(const QString &typed, int *value);

// Asks for a password with a masked prompt of at most four digits; a fifth digit or any
// other key is refused with a line under the field (label 663). An answer that is not a
// number gets a message and the question again. Returns -1 when the operator cancels;
// otherwise the number, 0..9998, or 9999 when acceptCommand is set (the caller decides
// what the change command as an answer means).
int ask(int title, int question, bool acceptCommand = false);

// Asks for a new password twice (label 213, then label 661 to repeat it) under the title
// `title`. Two answers that differ are refused with a message (label 662) and both are
// asked again; nothing is sent meanwhile. Returns -1 when the operator cancels either
// prompt, 9999 when the first answer is the change command (not asked again), else the
// password both answers agree on.
int askNewPassword(int title);

// Makes a password field of a panel refuse visibly: a key or paste it does not take shows
// label 663 on `line` and frames the field (ui::showRefusals).
void showRefusals(QLineEdit *field, QLabel *line);

// Writes one value to the register (high byte first) over the link globals; 1 or -1.
int write(const PasswordRegister &r, int value);

// The change sequence: unlock, 9999, newPassword, each written only when the previous one was
// accepted. True when all three were.
bool changeSequence(const PasswordRegister &r, int unlock, int newPassword);

// Before a configuration is written from a file: asks for the equipment password and then
// the relay password (title label 191, each register's own question) and sends each; their
// writes unlock the device for the configuration writes. False when the operator cancelled
// or the device did not accept one (which has then been said).
bool unlockForLoad();

// Label n as the password screens show it: the passwords' own labels (661 on) read in
// English from a language file written before they existed.
QString label(int n);

// The message for a password write the device did not accept (labels 325, 326); `outcome`,
// when given, says what that leaves in force, shown under it.
void warnNotAccepted(const QString &outcome = {});

// The message for a typed password that is not a number from 0 to 9998 (label 530).
void warnNotANumber();

} // namespace passwordrules
