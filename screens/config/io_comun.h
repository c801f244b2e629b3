#pragma once
// Helpers shared by the inputs-and-outputs screens: where a screen's values come from (its
// status line and save button), marks on edited fields, real-number fields that give back
// exactly the float the device sent, and the byte images' encodings.
#include "link/link.h"

#include <QString>
#include <cmath>
#include <initializer_list>
#include <limits>

// The link settings every device access passes, after the values argument.
#define IO_LINK Telefono, TCP_Puerto, IP

namespace io {

inline constexpr const char *kPanelFile = "TVK_new.uir";

// Label n of the current language, or the given English text while the language file does
// not provide it.
QString texto(int n, const char *fallback = "");

// A device value for a control that takes an integer: truncated toward zero; NaN gives 0 and
// anything beyond 64 bits is held at the limit.
inline long long entero(double v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (t <= -9.2e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(t);
}

// The integer a control holds (truncated toward zero).
long long valorEntero(int panel, const char *ctrl);

// Byte images: the low 8 or 16 bits of an integer, floats as IEEE-754 single precision,
// most significant byte first.
inline unsigned char bajo8(long long v) { return static_cast<unsigned char>(v & 0xFF); }
void ponerU16(unsigned char *at, long long v);
void ponerF32(unsigned char *at, float v);

// Real-number fields (text entries): the text is the shortest one that reads back as the
// same float, so a value read and saved unchanged goes back to the device bit for bit.
void ponerReal(int panel, const char *ctrl, float v);
// False when the field holds no finite single-precision number.
bool leerReal(int panel, const char *ctrl, float *v);

// The two controls that tell where a screen's values come from.
struct Pantalla {
    const char *origen;  // status line
    const char *guardar; // save button
};

// After loading: the screen is waiting for its read, the save button is dimmed, the real
// fields accept numbers only and every listed field marks itself when the operator edits it.
void prepararPantalla(int panel, const Pantalla &s, std::initializer_list<const char *> campos,
                      std::initializer_list<const char *> reales);
void lecturaHecha(int panel, const Pantalla &s);    // values read: saving allowed
void lecturaFallida(int panel, const Pantalla &s);  // nothing read: saving stays refused
bool leido(int panel);                              // the screen's read has succeeded
// A field that holds no number stops the save: the status line names it.
void numeroInvalido(int panel, const Pantalla &s, const char *ctrl);
void guardadoHecho(int panel, const Pantalla &s, bool ok);

// "SAVE CHANGES" / "Are you sure you want to save changes?"; true for yes.
bool confirmarGuardar();

// Labels the status line and the save and close buttons after a language change.
void etiquetarPantalla(int panel, const Pantalla &s, const char *cerrar);

} // namespace io
