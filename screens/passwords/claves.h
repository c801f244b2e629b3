#pragma once
// What the password change popups, the protection switch and the configuration load share:
// the two password registers, the typed-password rules and the device's change sequence.
//
// The device changes a password through its password register alone: the value that
// unlocks it, then the change command 9999, then the new password, all three written to
// the same register. A password is therefore a number from 0 to 9998.
#include <QString>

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

// Asks for a password with a masked prompt of at most four characters. An answer that is
// not a number gets a message and the question again. Returns -1 when the operator cancels;
// otherwise the number, 0..9998, or 9999 when admitirComando is set (the caller decides
// what the change command as an answer means).
int pedir(int titulo, int pregunta, bool admitirComando = false);

// Writes one value to the register (high byte first) over the link globals; 1 or -1.
int escribir(const Registro &r, int valor);

// The change sequence: desbloqueo, 9999, nueva, each written only when the previous one was
// accepted. True when all three were.
bool secuencia(const Registro &r, int desbloqueo, int nueva);

// The message for a password write the device did not accept (labels 325, 326).
void avisoNoAceptada();

// The message for a typed password that is not a number from 0 to 9998 (label 530).
void avisoNoNumero();

} // namespace claves
