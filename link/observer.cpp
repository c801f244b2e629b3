/*
 * Holds the one link listener and passes opening and exchange notices to it; link_set_observer
 * also copies the exchange callback into link_exchange_observer, so the engine checks one pointer
 * before building a record.
 */
#include "link/observer.h"

void (*link_exchange_observer)(const LinkExchange &, void *) = nullptr;

namespace {
LinkObserver g_observer;
}

LinkObserver link_set_observer(const LinkObserver &observer)
{
    const LinkObserver previous = g_observer;
    g_observer = observer;
    link_exchange_observer = observer.exchange;
    return previous;
}

int link_open_count = 0;

void link_notify_opened(int port)
{
    // Counted even while nobody listens.
    ++link_open_count;
    if (g_observer.opened)
        g_observer.opened(port, g_observer.context);
}

void link_notify_exchange(const LinkExchange &exchange)
{
    if (g_observer.exchange)
        g_observer.exchange(exchange, g_observer.context);
}
