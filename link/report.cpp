#include "link/report.h"

#include "i18n/labels.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {
LinkHost g_host;
}

void Brix_SetLinkHost(const LinkHost &host) { g_host = host; }
const LinkHost &Brix_LinkHost() { return g_host; }

bool Brix_Es_Fallo_de_Enlace(const char *message)
{
    if (!message)
        return false;
    for (int n : {24, 25, 22, 23}) {
        const char *label = Label(n);
        // An empty (missing) label is contained in every text: it must not match.
        if (label && *label && std::strstr(message, label))
            return true;
    }
    return false;
}

void Brix_Visualiza_mensaje_de_error(const char *title, const char *message)
{
    if (Brix_Es_Fallo_de_Enlace(message))
        return;
    if (g_host.showError)
        g_host.showError(title ? title : "", message ? message : "");
}

void Brix_Idle()
{
    if (g_host.idle)
        g_host.idle();
}

int Brix_Tramo_Espera(int ms)
{
    constexpr int kSliceMs = 15;
    return g_host.idle ? std::min(ms, kSliceMs) : ms;
}

void Brix_Semaforo(const char *file)
{
    if (g_host.setIcon)
        g_host.setIcon(file);
}
