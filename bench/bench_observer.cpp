// tvk-bench-observer: what watching the link costs the engine. N reads of 60 registers on
// Modbus TCP against the in-process simulator with the link's pauses at 0, first with
// nobody listening (the traffic monitor closed), then with a listener that drops what it is
// given. Prints microseconds per exchange for both. For instruction counts of the engine
// alone: valgrind --tool=callgrind --toggle-collect=Brix_Transmitir_Modbus tvk-bench-observer
//
//   tvk-bench-observer [--count N] [--watched]   (--watched: only the listened run)
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/observer.h"
#include "sim/sim.h"
#include "platform/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

double run(int count)
{
    unsigned char request[304], reply[304];
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        Brix_Comando_Lectura(1, 3, 6, 60, request);
        if (Brix_Transmitir_Modbus(Puerto, request, 6, reply, 120, 0, "", TCP_Puerto, IP) != 1) {
            std::fprintf(stderr, "exchange %d failed\n", i);
            return -1;
        }
    }
    return t.nsecsElapsed() / 1000.0 / count;
}

void drop(const LinkExchange &, void *) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 2000;
    bool watchedOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::max(1, std::min(1000000, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--watched"))
            watchedOnly = true;
    }
    QTemporaryDir config;
    qputenv("TVK_CONFIG_DIR", config.path().toLocal8Bit());
    store::writeString("Link", "Pause", "0");
    sim::Options o;
    o.moving = false;
    sim::Simulator sim(o);
    const quint16 port = sim.listenTcp(sim::Framing::Mbap);
    Puerto = 100;
    TCP_Puerto = port;
    std::strcpy(IP, "127.0.0.1");
    if (!port || Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP) != 0) {
        std::fprintf(stderr, "cannot reach the simulator\n");
        return 1;
    }
    run(100); // warm up
    if (!watchedOnly)
        std::printf("nobody listening: %.1f us per exchange (%d exchanges)\n", run(count), count);
    link_set_observer({drop, nullptr, nullptr});
    std::printf("listened:         %.1f us per exchange (%d exchanges)\n", run(count), count);
    link_set_observer({});
    Brix_Cerrar_Puerto(Puerto);
    return 0;
}
