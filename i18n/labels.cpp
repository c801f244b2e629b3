#include "i18n/labels.h"

char **etiqueta = nullptr;
int etiqueta_slots = 0;

const char *Label(int n)
{
    if (!etiqueta || n < 0 || n >= etiqueta_slots || !etiqueta[n])
        return "";
    return etiqueta[n];
}
