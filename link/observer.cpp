#include "link/observer.h"

void (*Brix_Observador_Intercambio)(const LinkExchange &, void *) = nullptr;

namespace {
LinkObserver g_observer;
}

LinkObserver Brix_Observar_Enlace(const LinkObserver &observer)
{
    const LinkObserver previous = g_observer;
    g_observer = observer;
    Brix_Observador_Intercambio = observer.exchange;
    return previous;
}

void Brix_Notificar_Apertura(int port)
{
    if (g_observer.opened)
        g_observer.opened(port, g_observer.context);
}

void Brix_Notificar_Intercambio(const LinkExchange &exchange)
{
    if (g_observer.exchange)
        g_observer.exchange(exchange, g_observer.context);
}
