// tvk-bench-link: what one exchange of the device link costs, next to libmodbus, and how
// many requests per second the simulated device answers, next to a libmodbus server.
// Everything runs on loopback (127.0.0.1, ports chosen by the system) and on a
// pseudo-terminal; every loop is bounded in count and time.
//
//   tvk-bench-link [--count N] [--seconds S]
//
// 1. Client cost: N reads of 60 registers from register 6 against the simulator, with the
//    link's pauses set to 0: Brix_Transmitir_Modbus on Modbus TCP, RTU over TCP and RTU on
//    a pty, and libmodbus's modbus_read_registers on Modbus TCP and RTU on a pty.
// 2. Server rate: one libmodbus client reads 60 registers as fast as it can for S seconds
//    from the simulator, then from a libmodbus server (modbus_tcp_listen, then a
//    modbus_receive / modbus_reply loop on a thread) holding the same number of registers.
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/ports.h"
#include "sim/sim.h"
#include "ui/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStart = 6;
constexpr int kCount = 60;

struct Stats {
    int ok = 0, failed = 0;
    std::vector<double> us; // per exchange
    void print(const char *name) const
    {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double x : s)
            sum += x;
        const auto pct = [&](double p) { return s.empty() ? 0.0 : s[size_t(p * double(s.size() - 1))]; };
        std::printf("  %-34s %6d ok %4d failed   mean %8.1f us   median %8.1f us   p99 %8.1f us\n",
                    name, ok, failed, s.empty() ? 0.0 : sum / double(s.size()), pct(0.5), pct(0.99));
    }
};

template <typename F>
Stats measure(int count, double seconds, F exchange)
{
    Stats st;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count && total.elapsed() < qint64(seconds * 1000); ++i) {
        QElapsedTimer t;
        t.start();
        const bool ok = exchange();
        st.us.push_back(double(t.nsecsElapsed()) / 1000.0);
        ok ? ++st.ok : ++st.failed;
    }
    return st;
}

Stats engineRun(int port, int tcpPort, const char *ip, int count, double seconds)
{
    unsigned char request[304], reply[304];
    return measure(count, seconds, [&] {
        Brix_Comando_Lectura(1, 3, kStart, kCount, request);
        return Brix_Transmitir_Modbus(port, request, 6, reply, 2 * kCount, 0, "", tcpPort, ip) == 1;
    });
}

Stats libmodbusRun(modbus_t *ctx, int count, double seconds)
{
    uint16_t regs[kCount];
    return measure(count, seconds, [&] { return modbus_read_registers(ctx, kStart, kCount, regs) == kCount; });
}

// Requests per second one libmodbus client gets from the server at 127.0.0.1:port.
double rate(quint16 port, double seconds, int *failed)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    *failed = 0;
    if (!ctx || modbus_connect(ctx) != 0) {
        std::printf("  (cannot connect to %u: %s)\n", port, modbus_strerror(errno));
        if (ctx)
            modbus_free(ctx);
        return 0;
    }
    modbus_set_response_timeout(ctx, 1, 0);
    uint16_t regs[kCount];
    int n = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds * 1000)) {
        if (modbus_read_registers(ctx, kStart, kCount, regs) == kCount)
            ++n;
        else
            ++*failed;
    }
    const double r = n / (double(t.nsecsElapsed()) / 1e9);
    modbus_close(ctx);
    modbus_free(ctx);
    return r;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 2000;
    double seconds = 3.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--count"))
            count = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(0.1, std::atof(argv[i + 1]));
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
    const QString pty = device.openPty(9600, 0);

    std::printf("Client cost per exchange: read %d registers from %d, %d exchanges at most, "
                "pauses 0 (default Pause 0.15 s adds 150 ms, Modbus TCP 300 ms)\n",
                kCount, kStart, count);
    char ip[16] = "127.0.0.1";
    if (Brix_Abrir_Puerto(100, 0, 8, 0, 1, mbap, ip) == 0) {
        engineRun(100, mbap, ip, 50, seconds); // warm-up
        engineRun(100, mbap, ip, count, seconds * 4).print("engine, Modbus TCP");
        Brix_Cerrar_Puerto(100);
    }
    if (Brix_Abrir_Puerto(99, 0, 8, 0, 1, rtu, ip) == 0) {
        engineRun(99, rtu, ip, count, seconds * 4).print("engine, RTU over TCP");
        Brix_Cerrar_Puerto(99);
    }
    if (!pty.isEmpty()) {
        Brix_Fijar_Ruta_Puerto(1, pty);
        if (Brix_Abrir_Puerto(1, 9600, 8, 0, 1, 0, "") == 0) {
            engineRun(1, 0, "", count, seconds * 4).print("engine, RTU on a pty");
            Brix_Cerrar_Puerto(1);
        }
    }
    if (modbus_t *ctx = modbus_new_tcp("127.0.0.1", mbap); ctx && modbus_connect(ctx) == 0) {
        libmodbusRun(ctx, 50, seconds);
        libmodbusRun(ctx, count, seconds * 4).print("libmodbus, Modbus TCP");
        modbus_close(ctx);
        modbus_free(ctx);
    }
    if (!pty.isEmpty()) {
        modbus_t *ctx = modbus_new_rtu(pty.toLocal8Bit().constData(), 9600, 'N', 8, 1);
        if (ctx && modbus_set_slave(ctx, 1) == 0 && modbus_connect(ctx) == 0) {
            libmodbusRun(ctx, count, seconds * 4).print("libmodbus, RTU on a pty");
            modbus_close(ctx);
        } else {
            std::printf("  libmodbus, RTU on a pty: cannot open (%s)\n", modbus_strerror(errno));
        }
        if (ctx)
            modbus_free(ctx);
    }

    std::printf("\nServer rate: one libmodbus client, read %d registers, %.1f s each\n", kCount, seconds);
    int failed = 0;
    const double simRate = rate(mbap, seconds, &failed);
    std::printf("  %-34s %10.0f requests/s (%d failed)\n", "simulator (tvk_sim), Modbus TCP", simRate, failed);
    {
        LibmodbusServer server;
        const double libRate = server.port() ? rate(server.port(), seconds, &failed) : 0;
        std::printf("  %-34s %10.0f requests/s (%d failed)\n", "libmodbus server, Modbus TCP", libRate, failed);
    }
    return 0;
}
