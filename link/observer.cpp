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

const char *Brix_Texto_Resultado_Corto(int result)
{
    switch (result) {
    case 1: return "ok";
    case -1: return "no reply";
    case -2: return "bad CRC or damaged reply";
    case -3: return "exception";
    case -4: return "time-out";
    case -5: return "closed";
    default: return result <= -100 ? "socket error" : "link failure";
    }
}

const char *Brix_Texto_Excepcion(int code)
{
    switch (code) {
    case 1: return "illegal function";
    case 2: return "illegal data address";
    case 3: return "illegal data value";
    case 4: return "device failure";
    case 5: return "acknowledge";
    case 6: return "device busy";
    case 8: return "memory parity error";
    case 10: return "gateway path unavailable";
    case 11: return "gateway target did not respond";
    default: return "unknown exception";
    }
}
