// tvk-bench-link: what one exchange of the device link costs, next to libmodbus, and how
// many requests per second the simulated device answers, next to a libmodbus server.
// Everything runs on loopback (127.0.0.1, ports chosen by the system) and on
// pseudo-terminals; every loop is bounded in count and time.
//
//   tvk-bench-link [--blocks B] [--block N] [--seconds S] [--rate-only]
//
// 1. Client cost: reads of 60 registers from register 6 against the simulator, with the
//    link's pauses set to 0: Brix_Transmitir_Modbus next to libmodbus's
//    modbus_read_registers on Modbus TCP and on RTU over a pty (each side on a connection
//    or pty of its own, both open for the whole run). Both sides run alike: one warm-up
//    block each, then B measured blocks of N exchanges each, alternating E L L E E L L E ...
//    so that neither side always runs first or last. Prints each side's median and mean
//    wall time per exchange, the calling thread's processor time per exchange (which the
//    load of a shared machine hardly moves), and the ratios. RTU over TCP (which libmodbus
//    does not speak) is shown for the engine alone.
// 2. Server rate: one libmodbus client per server reads 60 registers as fast as it can,
//    from the simulator and from a libmodbus server (modbus_tcp_listen, then a
//    modbus_receive / modbus_reply loop on a thread) holding the same number of registers;
//    both connections stay open and take turns in slices of S / 16 seconds, A B B A ...,
//    after a warm-up slice each. Prints requests per second and the server's processor time
//    per request. --rate-only runs this part alone.
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/ports.h"
#include "sim/sim.h"
#include "platform/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStart = 6;
constexpr int kCount = 60;

double cpuUs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct Samples {
    int ok = 0, failed = 0;
    std::vector<double> us; // wall time per exchange
    double cpu = 0;         // processor time of the calling thread, all exchanges
    double cpuPerExchange() const { return us.empty() ? 0 : cpu / double(us.size()); }
    double median() const
    {
        if (us.empty())
            return 0;
        std::vector<double> s = us;
        std::nth_element(s.begin(), s.begin() + long(s.size() / 2), s.end());
        return s[s.size() / 2];
    }
    double mean() const
    {
        double sum = 0;
        for (double x : us)
            sum += x;
        return us.empty() ? 0 : sum / double(us.size());
    }
    void print(const char *name) const
    {
        std::printf("  %-24s %6d ok %3d failed   wall: median %6.1f us, mean %6.1f us   "
                    "processor %5.1f us\n",
                    name, ok, failed, median(), mean(), cpuPerExchange());
    }
};

using Exchange = std::function<bool()>;

// One block of n exchanges; kept in *into unless into is null (warm-up).
void block(const Exchange &exchange, int n, Samples *into)
{
    const double cpu0 = cpuUs(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        const bool ok = exchange();
        const double us = double(t.nsecsElapsed()) / 1000.0;
        if (!into)
            continue;
        into->us.push_back(us);
        ok ? ++into->ok : ++into->failed;
    }
    if (into)
        into->cpu += cpuUs(CLOCK_THREAD_CPUTIME_ID) - cpu0;
}

// The two sides of one link, alike: a warm-up block each, then blocks in the order
// A B B A A B B A ... Stops early (after a whole pair) when the time budget is spent.
void alternate(const Exchange &a, const Exchange &b, int blocks, int n, double seconds,
               Samples *sa, Samples *sb)
{
    block(a, n, nullptr);
    block(b, n, nullptr);
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < blocks; ++i) {
        const bool aFirst = (i % 2) == 0;
        block(aFirst ? a : b, n, aFirst ? sa : sb);
        block(aFirst ? b : a, n, aFirst ? sb : sa);
        if (total.elapsed() > qint64(seconds * 1000))
            break;
    }
}

void ratio(const char *what, const Samples &engine, const Samples &lib)
{
    if (engine.us.empty() || lib.us.empty())
        return;
    std::printf("  %-24s engine / libmodbus: wall %.2fx (medians), processor %.2fx\n", what,
                engine.median() / lib.median(), engine.cpuPerExchange() / lib.cpuPerExchange());
}

Exchange engineExchange(int port, int tcpPort, const char *ip)
{
    return [=] {
        unsigned char request[304], reply[304];
        Brix_Comando_Lectura(1, 3, kStart, kCount, request);
        return Brix_Transmitir_Modbus(port, request, 6, reply, 2 * kCount, 0, "", tcpPort, ip) == 1;
    };
}

Exchange libmodbusExchange(modbus_t *ctx)
{
    return [ctx] {
        uint16_t regs[kCount];
        return modbus_read_registers(ctx, kStart, kCount, regs) == kCount;
    };
}

modbus_t *libmodbusTcp(quint16 port)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx && modbus_connect(ctx) == 0) {
        modbus_set_response_timeout(ctx, 1, 0);
        return ctx;
    }
    std::printf("  (libmodbus cannot connect to %u: %s)\n", port, modbus_strerror(errno));
    if (ctx)
        modbus_free(ctx);
    return nullptr;
}

void libmodbusClose(modbus_t *ctx)
{
    if (!ctx)
        return;
    modbus_close(ctx);
    modbus_free(ctx);
}

// A libmodbus server on 127.0.0.1 (system-chosen port) on a thread of its own; it serves
// one client connection and ends when that client goes.
class LibmodbusServer {
public:
    LibmodbusServer()
    {
        ctx_ = modbus_new_tcp("127.0.0.1", 0);
        map_ = modbus_mapping_new(0, 0, 0x2100, 0);
        listen_ = modbus_tcp_listen(ctx_, 1);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (listen_ >= 0 && getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LibmodbusServer()
    {
        stop_ = true;
        if (listen_ >= 0)
            ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        if (listen_ >= 0)
            ::close(listen_);
        modbus_mapping_free(map_);
        modbus_free(ctx_);
    }
    quint16 port() const { return port_; }

private:
    void serve()
    {
        if (listen_ < 0 || modbus_tcp_accept(ctx_, &listen_) < 0)
            return;
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!stop_) {
            const int rc = modbus_receive(ctx_, query);
            if (rc > 0)
                modbus_reply(ctx_, query, rc, map_);
            else if (rc == -1)
                break; // the client went
        }
        modbus_close(ctx_);
    }
    modbus_t *ctx_ = nullptr;
    modbus_mapping_t *map_ = nullptr;
    int listen_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Requests answered in `seconds` of back-to-back reads; failures counted apart. The
// server's processor time is the process's less the client's (this thread's): the other
// server is idle meanwhile, blocked on its socket.
struct Rate {
    long done = 0, failed = 0;
    double seconds = 0;
    double serverCpuUs = 0;
    double perSecond() const { return seconds > 0 ? double(done) / seconds : 0; }
    double cpuPerRequest() const { return done > 0 ? serverCpuUs / double(done) : 0; }
};

void slice(modbus_t *ctx, double seconds, Rate *into)
{
    uint16_t regs[kCount];
    const double process0 = cpuUs(CLOCK_PROCESS_CPUTIME_ID), client0 = cpuUs(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer t;
    t.start();
    long n = 0, failed = 0;
    while (t.elapsed() < qint64(seconds * 1000))
        modbus_read_registers(ctx, kStart, kCount, regs) == kCount ? ++n : ++failed;
    if (!into)
        return;
    into->done += n;
    into->failed += failed;
    into->seconds += double(t.nsecsElapsed()) / 1e9;
    into->serverCpuUs += (cpuUs(CLOCK_PROCESS_CPUTIME_ID) - process0)
                         - (cpuUs(CLOCK_THREAD_CPUTIME_ID) - client0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int blocks = 40, n = 100;
    double seconds = 4.0;
    bool rateOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rate-only")) {
            rateOnly = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (!std::strcmp(argv[i], "--blocks"))
            blocks = std::clamp(std::atoi(argv[i + 1]), 2, 100000);
        else if (!std::strcmp(argv[i], "--block"))
            n = std::clamp(std::atoi(argv[i + 1]), 1, 100000);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::clamp(std::atof(argv[i + 1]), 0.2, 3600.0);
        ++i;
    }
    QTemporaryDir config;
    qputenv("TVK_CONFIG_DIR", config.path().toUtf8());
    store::reload();
    store::writeString("Link", "Pause", "0");

    sim::Options o;
    o.moving = false;
    sim::Simulator device(o);
    const quint16 mbap = device.listenTcp(sim::Framing::Mbap);
    const quint16 rtu = device.listenTcp(sim::Framing::Rtu);
    const QString enginePty = device.openPty(9600, 0);
    const QString libPty = device.openPty(9600, 0);

    if (!rateOnly) {
        std::printf("Client cost per exchange: read %d registers from %d; engine and libmodbus alternate "
                    "in blocks of %d, %d blocks each at most (%.0f s per link), after a warm-up block "
                    "each; pauses 0 (the default Pause adds 150 ms, Modbus TCP 300 ms)\n",
                    kCount, kStart, n, blocks, seconds);
        char ip[16] = "127.0.0.1";

        // Modbus TCP: the engine on its link, libmodbus on a connection of its own.
        if (modbus_t *ctx = libmodbusTcp(mbap); ctx && Brix_Abrir_Puerto(100, 0, 8, 0, 1, mbap, ip) == 0) {
            Samples e, l;
            alternate(engineExchange(100, mbap, ip), libmodbusExchange(ctx), blocks, n, seconds, &e, &l);
            e.print("engine, Modbus TCP");
            l.print("libmodbus, Modbus TCP");
            ratio("Modbus TCP", e, l);
            Brix_Cerrar_Puerto(100);
            libmodbusClose(ctx);
        }

        // RTU on a pty: each side on a pty of its own.
        modbus_t *rtuCtx = libPty.isEmpty() ? nullptr
                                            : modbus_new_rtu(libPty.toLocal8Bit().constData(), 9600, 'N', 8, 1);
        link_set_port_path(1, enginePty);
        if (rtuCtx && modbus_set_slave(rtuCtx, 1) == 0 && modbus_connect(rtuCtx) == 0
            && !enginePty.isEmpty() && Brix_Abrir_Puerto(1, 9600, 8, 0, 1, 0, "") == 0) {
            modbus_set_response_timeout(rtuCtx, 1, 0);
            Samples e, l;
            alternate(engineExchange(1, 0, ""), libmodbusExchange(rtuCtx), blocks, n, seconds, &e, &l);
            e.print("engine, RTU on a pty");
            l.print("libmodbus, RTU on a pty");
            ratio("RTU on a pty", e, l);
            Brix_Cerrar_Puerto(1);
        } else {
            std::printf("  RTU on a pty: cannot open (%s)\n", modbus_strerror(errno));
        }
        if (rtuCtx) {
            modbus_close(rtuCtx);
            modbus_free(rtuCtx);
        }

        // RTU frames over TCP: the engine alone, warmed up like the others.
        if (Brix_Abrir_Puerto(99, 0, 8, 0, 1, rtu, ip) == 0) {
            Samples e;
            const Exchange ex = engineExchange(99, rtu, ip);
            block(ex, n, nullptr);
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < blocks && t.elapsed() < qint64(seconds * 1000); ++i)
                block(ex, n, &e);
            e.print("engine, RTU over TCP");
            Brix_Cerrar_Puerto(99);
        }
    }

    const double part = seconds / 16;
    std::printf("\nServer rate: one libmodbus client per server, read %d registers back to back; "
                "the two take turns in slices of %.2f s, A B B A, %.1f s each in all\n",
                kCount, part, seconds / 2);
    LibmodbusServer server;
    modbus_t *toSim = libmodbusTcp(mbap);
    modbus_t *toLib = server.port() ? libmodbusTcp(server.port()) : nullptr;
    if (toSim && toLib) {
        Rate sim, lib;
        slice(toSim, part, nullptr);
        slice(toLib, part, nullptr);
        for (int i = 0; i < 8; ++i) {
            const bool simFirst = (i % 2) == 0;
            slice(simFirst ? toSim : toLib, part, simFirst ? &sim : &lib);
            slice(simFirst ? toLib : toSim, part, simFirst ? &lib : &sim);
        }
        std::printf("  %-32s %8.0f requests/s (%ld failed), server processor %5.1f us per request\n",
                    "simulator (tvk_sim), Modbus TCP", sim.perSecond(), sim.failed, sim.cpuPerRequest());
        std::printf("  %-32s %8.0f requests/s (%ld failed), server processor %5.1f us per request\n",
                    "libmodbus server, Modbus TCP", lib.perSecond(), lib.failed, lib.cpuPerRequest());
        if (lib.perSecond() > 0 && sim.cpuPerRequest() > 0)
            std::printf("  simulator / libmodbus server: rate %.2fx, processor per request %.2fx\n",
                        sim.perSecond() / lib.perSecond(), sim.cpuPerRequest() / lib.cpuPerRequest());
    }
    libmodbusClose(toSim);
    libmodbusClose(toLib); // the server's thread ends with its client
    return 0;
}
