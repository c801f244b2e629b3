/*
 * Keeps the bound LinkHost and routes the link's error popups, idle calls, call-off checks and
 * traffic-light changes through it. Each call does nothing while its hook is unbound.
 */
#include "link/report.h"

#include "i18n/labels.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {
LinkHost g_host;
}

void link_set_host(const LinkHost &host) { g_host = host; }
const LinkHost &link_host() { return g_host; }

bool link_is_link_failure(const char *message)
{
    if (!message)
        return false;
    // The labels are looked up on every call, so the filter follows the current language.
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
    if (link_is_link_failure(message))
        return;
    if (g_host.showError)
        g_host.showError(title ? title : "", message ? message : "");
}

bool link_called_off() { return g_host.calledOff && g_host.calledOff(); }

void link_idle()
{
    if (g_host.idle)
        g_host.idle();
}

int link_wait_slice(int ms)
{
    constexpr int kSliceMs = 15;
    // Example: a wait of 40 ms gives a 15 ms slice when idle is bound and the whole 40 ms when it
    // is not.
    return g_host.idle ? std::min(ms, kSliceMs) : ms;
}

void link_traffic_light(const char *file)
{
    if (g_host.setIcon)
        g_host.setIcon(file);
}
