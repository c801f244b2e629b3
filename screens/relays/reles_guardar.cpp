// Saving the relay configuration screen: the relay block of both relays, the function slots
// of each relay in a multi-function mode, then a refresh that leaves the relay block's
// elements as the operator set them.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "device/accessors.h"
#include "ui/runtime.h"

#include <cmath>
#include <cstring>

namespace {

using reles::Rele;

void u16(unsigned char *at, long long v)
{
    at[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(v & 0xFF);
}

void f32(unsigned char *at, float v)
{
    quint32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
}

// Hundredths of a scaled value: the nearest whole number of hundredths, which is what the
// numeric shows (two decimals). Truncating the product instead would send 0.29 as 28,
// since neither a single- nor a double-precision number holds 0.29 exactly: about half of
// all values read from the device would go back one hundredth lower on a save the operator
// made no change to.
long long centesimas(double valor) { return reles::entero(std::round(valor * 100.0)); }

// A relay's 22 bytes of the relay block image; returns the mode it is saved in (ring value
// 4 is device mode 4 with the multi switch on, 5 with it off).
int imagenRele(int panel, const Rele &r, unsigned char *image)
{
    using namespace reles;
    unsigned char *b = image + r.imagen;
    const int anillo = leerEntero(panel, id(r, "_MODO"));
    const int guardado = anillo == 4 ? (leerEntero(panel, id(r, "_MULTI")) == 1 ? 4 : 5) : anillo;
    u16(b + 0, guardado);
    u16(b + 2, centesimas(leerReal(panel, id(r, "_VALOR_1"))));
    u16(b + 4, centesimas(leerReal(panel, id(r, "_VALOR_2"))));
    u16(b + 6, leerEntero(panel, id(r, anillo <= 2 ? "_FUNCION" : "_FUNCION_M3")));
    u16(b + 8, leerEntero(panel, id(r, "_ESTADO")));
    u16(b + 10, leerEntero(panel, id(r, "_ALARMA")));
    u16(b + 12, leerEntero(panel, id(r, "_OPCION")));
    f32(b + 14, float(leerReal(panel, id(r, "_VALOR_7"))));
    f32(b + 18, float(leerReal(panel, id(r, "_VALOR_8"))));
    return guardado;
}

// A relay's function slots: the selections two to a register, the lower slot in the low
// byte, then one real value per slot.
void imagenSlots(int panel, const Rele &r, unsigned char *image)
{
    for (int k = 0; k < 3; ++k) {
        image[2 * k] = static_cast<unsigned char>(
            reles::leerEntero(panel, reles::idSlot(r, 2 * k + 1)) & 0xFF);
        image[2 * k + 1] =
            static_cast<unsigned char>(reles::leerEntero(panel, reles::idSlot(r, 2 * k)) & 0xFF);
    }
    for (int n = 0; n < 6; ++n)
        f32(image + 6 + 4 * n, float(reles::leerReal(panel, reles::idSlot(r, n, "_VALOR"))));
}

} // namespace

int TVK_new_Guardar_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    using namespace reles;
    if (event != EVENT_COMMIT)
        return 0;
    // A screen whose reading stopped part-way shows the layout's defaults beside the
    // device's values: nothing of it is written.
    if (!reles_leido()) {
        MessagePopup("SAVE CHANGES", texto(kEtqIncompleto));
        return 0;
    }
    if (ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?") != 1)
        return 0;

    unsigned char image[44] = {};
    int modos[2] = {};
    for (int i = 0; i < 2; ++i)
        modos[i] = imagenRele(panel, kReles[i], image);
    bool escrito = TVK_new_Brix_Escribir_Conf_Reles(Puerto, Identidad, image, RELES_LINK) == 1;
    for (int i = 0; i < 2; ++i) {
        if (modos[i] <= 3)
            continue;
        unsigned char ranuras[30] = {};
        imagenSlots(panel, kReles[i], ranuras);
        escrito &= kReles[i].escribirSlots(Puerto, Identidad, ranuras, RELES_LINK) == 1;
    }

    if (!reles_refrescar(panel, false))
        return 0; // the status line says the screen is incomplete
    aviso(panel, "CONF_RELES_AVISO", texto(escrito ? kEtqGuardado : kEtqGuardadoFallido),
          !escrito);
    if (escrito)
        limpiarCambios(panel);
    return 0;
}
