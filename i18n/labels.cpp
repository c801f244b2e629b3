#include "i18n/labels.h"

char **etiqueta = nullptr;
int etiqueta_slots = 0;
// Texts of a complete section of the same file, used where the chosen section stops early.
char **etiqueta_reserva = nullptr;
int etiqueta_reserva_slots = 0;

const char *Label(int n)
{
    if (etiqueta && n >= 0 && n < etiqueta_slots && etiqueta[n])
        return etiqueta[n];
    if (etiqueta_reserva && n >= 0 && n < etiqueta_reserva_slots && etiqueta_reserva[n])
        return etiqueta_reserva[n];
    return "";
}
