#pragma once
// Watching the link: one listener at a time is told of every exchange the engine ends and of
// every opening of the link. While nobody listens the engine pays one null-pointer check per
// exchange; nothing on the wire or in its timing depends on whether somebody listens.
#include <QByteArray>
#include <QtGlobal>

struct LinkExchange {
    qint64 sentAtMs = 0;      // wall clock (ms since the epoch) when the exchange began
    qint64 repliedAtMs = 0;   // wall clock when the engine had its answer (or gave up)
    qint64 roundTripUs = -1;  // last attempt: from writing the request to the end of its reply
                              // (or of the wait for it); -1 when nothing was sent
    const char *path = "";    // "rtu-serial", "mbap", "rtu-tcp"
    int port = 0;             // the link's port number
    int attempts = 0;         // attempts made (serial up to 3)
    int result = 0;           // the engine's result (link/engine.h)
    int exceptionCode = -1;   // the device's exception code on -3 with a reply, else -1
    // From the request (never secret): slave, function, start register, register count.
    int slave = 0, function = 0, start = 0, count = 0;
    int replyFunction = -1;   // the reply's function byte, -1 without a reply
    // The frames in hex (link/exchange_text.h): password register values are "**".
    QByteArray txHex;         // what went out (MBAP header included), "" when nothing was sent
    QByteArray rxHex;         // what came back (MBAP header included), "" when nothing came
    // Bytes of earlier replies dropped: what waited in the input before the request went out
    // (a reply that came after its exchange gave up), and late replies skipped while this
    // one's was awaited (Modbus TCP: by transaction id; RTU: by what they answer).
    int lateBytes = 0;
};

struct LinkObserver {
    void (*exchange)(const LinkExchange &, void *context) = nullptr;
    void (*opened)(int port, void *context) = nullptr; // the link was (re)opened
    void *context = nullptr;
};

// Sets the listener (a default-constructed one stops listening). Returns the previous one.
LinkObserver link_set_observer(const LinkObserver &observer);
// The listener's exchange callback, or null: what the engine checks before building a record.
extern void (*link_exchange_observer)(const LinkExchange &, void *);
void link_notify_exchange(const LinkExchange &exchange);
// How many times a port or connection has been opened since the program started: what was
// learnt from the device over one opening (its model, a screen's read image) belongs to it.
extern int link_open_count;
// Called by the link after it has opened a port or connection.
void link_notify_opened(int port);
