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

namespace claves {

inline constexpr int kComandoCambio = 9999;
inline constexpr int kMaxClave = 9998;
inline constexpr int kCifras = 4; // a typed password has at most four digits

using Escritor = int (*)(int, unsigned char, unsigned char *, const char *, int, const char *);

// One password register: the equipment one (802) or the relay one (803).
struct Registro {
    int titulo;        // label naming it (211 equipment, 212 relays)
    int textoCarga;    // prompt of the configuration load (192 equipment, 190 relays)
    Escritor escribir; // TVK_new_Brix_Escribir_Contrasena_E / _R
};
extern const Registro kEquipo;
extern const Registro kReles;

// A typed password: 1 to 4 decimal digits, white space around them allowed. Anything else
// (empty, a sign, letters) is not a password and is refused.
bool leer(const QString &escrito, int *valor);

// Asks for a password with a masked prompt of at most four digits; a fifth digit or any
// other key is refused with a line under the field (label 663). An answer that is not a
// number gets a message and the question again. Returns -1 when the operator cancels;
// otherwise the number, 0..9998, or 9999 when admitirComando is set (the caller decides
// what the change command as an answer means).
int pedir(int titulo, int pregunta, bool admitirComando = false);

// Asks for a new password twice (label 213, then label 661 to repeat it) under the title
// `titulo`. Two answers that differ are refused with a message (label 662) and both are
// asked again; nothing is sent meanwhile. Returns -1 when the operator cancels either
// prompt, 9999 when the first answer is the change command (not asked again), else the
// password both answers agree on.
int askNewPassword(int titulo);

// Makes a password field of a panel refuse visibly: a key or paste it does not take shows
// label 663 on `line` and frames the field (ui::showRefusals).
void showRefusals(QLineEdit *field, QLabel *line);

// Writes one value to the register (high byte first) over the link globals; 1 or -1.
int escribir(const Registro &r, int valor);

// The change sequence: desbloqueo, 9999, nueva, each written only when the previous one was
// accepted. True when all three were.
bool secuencia(const Registro &r, int desbloqueo, int nueva);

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
void avisoNoAceptada(const QString &outcome = {});

// The message for a typed password that is not a number from 0 to 9998 (label 530).
void avisoNoNumero();

} // namespace claves
