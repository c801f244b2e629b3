#include "i18n/labels.h"

char **etiqueta = nullptr;
int etiqueta_slots = 0;
// Texts of a complete section of the same file, used where the chosen section stops early.
char **etiqueta_reserva = nullptr;
int etiqueta_reserva_slots = 0;

void (*label_table_loader)() = nullptr;
void (*label_fallback_loader)() = nullptr;

namespace {
void runOnce(void (*&loader)())
{
    if (void (*load)() = loader) {
        loader = nullptr;
        load();
    }
}
} // namespace

const char *Label(int n)
{
    if (!etiqueta)
        runOnce(label_table_loader);
    if (etiqueta && n >= 0 && n < etiqueta_slots && etiqueta[n])
        return etiqueta[n];
    runOnce(label_fallback_loader);
    if (etiqueta_reserva && n >= 0 && n < etiqueta_reserva_slots && etiqueta_reserva[n])
        return etiqueta_reserva[n];
    return "";
}
