// Saving the relay configuration screen: the relay block of both relays, the function slots
// of each relay in a multi-function mode, then a refresh that leaves the relay block's
// elements as the operator set them.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "device/accessors.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "ui/runtime.h"

#include <cmath>

namespace {

using relays::Relay;

// Hundredths of a scaled value: the nearest whole number of hundredths. The field holds the
// decimal number the device's hundredths stand for (29 as 0.29), and neither a single- nor
// a double-precision number holds 0.29 exactly: truncating the product would send it back
// as 28, so about half of all values read from the device would go back one hundredth lower
// on a save the operator made no change to.
long long hundredths(double value) { return kit::toInteger(std::round(value * 100.0)); }

// A relay's 22 bytes of the relay block image; returns the mode it is saved in (ring value
// 4 is device mode 4 with the multi switch on, 5 with it off).
int relayImage(int panel, const Relay &r, unsigned char *image)
{
    using namespace relays;
    unsigned char *b = image + r.image;
    const int ring = readInteger(panel, id(r, "_MODO"));
    const int guardado = ring == 4 ? (readInteger(panel, id(r, "_MULTI")) == 1 ? 4 : 5) : ring;
    kit::putU16(b + 0, guardado);
    kit::putU16(b + 2, hundredths(readReal(panel, id(r, "_VALOR_1"))));
    kit::putU16(b + 4, hundredths(readReal(panel, id(r, "_VALOR_2"))));
    kit::putU16(b + 6, readInteger(panel, id(r, ring <= 2 ? "_FUNCION" : "_FUNCION_M3")));
    kit::putU16(b + 8, readInteger(panel, id(r, "_ESTADO")));
    kit::putU16(b + 10, readInteger(panel, id(r, "_ALARMA")));
    kit::putU16(b + 12, readInteger(panel, id(r, "_OPCION")));
    // The real fields give back the very float they were set to until the operator edits
    // them: an untouched value goes back bit for bit.
    kit::putF32(b + 14, float(readReal(panel, id(r, "_VALOR_7"))));
    kit::putF32(b + 18, float(readReal(panel, id(r, "_VALOR_8"))));
    return guardado;
}

// A relay's function slots: the selections two to a register, the lower slot in the low
// byte, then one real value per slot.
void slotImage(int panel, const Relay &r, unsigned char *image)
{
    for (int k = 0; k < 3; ++k) {
        image[2 * k] = kit::low8(relays::readInteger(panel, relays::idSlot(r, 2 * k + 1)));
        image[2 * k + 1] = kit::low8(relays::readInteger(panel, relays::idSlot(r, 2 * k)));
    }
    for (int n = 0; n < 6; ++n)
        kit::putF32(image + 6 + 4 * n, float(relays::readReal(panel, relays::idSlot(r, n, "_VALOR"))));
}

} // namespace

namespace relays {

void RelayScreen::save()
{
    // Refused without a complete reading on screen (its defaults would overwrite the
    // device's configuration) or with a real field that holds no number; then the question.
    if (!confirmSave())
        return;
    const int panel = this->panel();

    unsigned char image[44] = {};
    int modes[2] = {};
    for (int i = 0; i < 2; ++i)
        modes[i] = relayImage(panel, kRelays[i], image);
    beginSave();
    // Every write is attempted whatever the one before it did; the screen reports the worst.
    kit::WriteOutcome written =
        kit::writeOutcome(TVK_new_Brix_Escribir_Conf_Reles(Puerto, Identidad, image, DEVICE_LINK));
    for (int i = 0; i < 2; ++i) {
        if (modes[i] <= 3)
            continue;
        unsigned char slotBytes[30] = {};
        slotImage(panel, kRelays[i], slotBytes);
        written = kit::worse(written, kit::writeOutcome(kRelays[i].writeSlots(
                                          Puerto, Identidad, slotBytes, DEVICE_LINK)));
    }

    // The refresh puts the device's digital and slot values back on screen.
    const kit::ReadOutcome outcome = relay_screen_refresh(panel, false);
    if (outcome == kit::ReadOutcome::Complete) {
        refreshMarks(); // a slot value the refresh brought back is no longer an edit
        endSave(written);
    } else if (written == kit::WriteOutcome::Saved) {
        // Saved, but what the screen shows is no longer one complete reading: no further save.
        endSave(written);
        endRead(outcome);
    } else {
        // The write's outcome is the news; the incomplete refresh keeps the save off.
        refreshMarks();
        endRead(outcome);
        endSave(written);
    }
}

} // namespace relays

int TVK_new_Guardar_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &relays::RelayScreen::save);
}
