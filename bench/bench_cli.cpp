// tvk-bench-cli: what one tvk-cli one-shot (`tvk-cli --tcp 127.0.0.1:PORT --mbap read
// network`, link pauses 0) costs from exec to exit, next to the floor of any Qt program
// (tvk-bench-cli-peer: a bare QCoreApplication that starts its event loop and quits) and a
// plain libmodbus client that reads the same registers (tvk-bench-cli-modbus). The
// simulated device runs in this process on a thread of its own. The three programs take
// turns (A B C, B C A, C A B, ...); each run's processor time (user and system) comes from
// the kernel's accounting of the child, its peak memory from bench/peak_memory.cpp.
//
//   tvk-bench-cli [--runs N] [--callgrind]
//
// --callgrind: also run each once under callgrind and print its instruction count.
#include "bench/spawn.h"
#include "device/registers.h"
#include "sim/sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

struct Side {
    const char *name;
    std::vector<std::string> args;
    std::vector<double> wall, cpu, rss;
    long long instructions = -1;
    int failed = 0;
    void add(const benchspawn::Run &r)
    {
        if (!r.ok) {
            ++failed;
            return;
        }
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        if (r.peakKb >= 0)
            rss.push_back(double(r.peakKb) / 1024.0);
    }
    void print() const
    {
        using benchspawn::median;
        std::printf("  %-22s wall %6.1f ms   processor %6.1f ms   peak memory %5.2f MB   (%zu runs, "
                    "%d failed)",
                    name, median(wall), median(cpu), median(rss), wall.size(), failed);
        if (instructions >= 0)
            std::printf("   callgrind %lld instructions", instructions);
        std::printf("\n");
    }
};

} // namespace

int main(int argc, char **argv)
{
    int runs = 30;
    bool callgrind = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::min(10000, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--callgrind"))
            callgrind = true;
    }
    QCoreApplication app(argc, argv);
    const QDir bin(QCoreApplication::applicationDirPath());
    QTemporaryDir config;
    {
        QFile ini(config.filePath("tvk.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[Link]\nPause=0\n") < 0) {
            std::fprintf(stderr, "cannot write the settings file\n");
            return 1;
        }
    }
    sim::Options so;
    so.moving = false;
    sim::Simulator device(so);
    const quint16 port = device.listenTcp(sim::Framing::Mbap);
    if (!port) {
        std::fprintf(stderr, "the simulated device could not listen\n");
        return 1;
    }
    const std::string where = "127.0.0.1:" + std::to_string(port);
    Side peer{"bare QCoreApplication", {bin.filePath("tvk-bench-cli-peer").toStdString()}};
    Side cli{"tvk-cli", {bin.filePath("tvk-cli").toStdString(), "--tcp", where, "--mbap", "read",
                         "network"}};
    Side modbus{"libmodbus client",
                {bin.filePath("tvk-bench-cli-modbus").toStdString(), "127.0.0.1",
                 std::to_string(port), std::to_string(regmap::rd::Network.start),
                 std::to_string(regmap::rd::Network.count)}};
    Side *sides[3] = {&peer, &cli, &modbus};

    benchspawn::Options o;
    o.env = {"TVK_CONFIG_DIR=" + config.path().toStdString()};
    o.peakLibrary = TVK_BENCH_PEAK_LIBRARY;
    std::printf("One-shot, exec to exit: %d runs each in turns; tvk-cli reads the network "
                "block from the simulated device over Modbus TCP, pauses 0\n", runs);
    for (Side *s : sides) // once each first, not counted: the files come into the page cache
        benchspawn::run(s->args, o);
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < 3; ++k) {
            Side *s = sides[(i + k) % 3];
            s->add(benchspawn::run(s->args, o));
        }
    if (callgrind) {
        benchspawn::Options c = o;
        c.callgrind = true;
        for (Side *s : sides)
            s->instructions = benchspawn::run(s->args, c).instructions;
    }
    for (Side *s : sides)
        s->print();
    using benchspawn::median;
    if (!peer.cpu.empty() && !cli.cpu.empty()) {
        std::printf("  tvk-cli / bare QCoreApplication: processor %.2fx, wall %.2fx, peak memory "
                    "%+.2f MB (medians)",
                    median(cli.cpu) / median(peer.cpu), median(cli.wall) / median(peer.wall),
                    median(cli.rss) - median(peer.rss));
        if (peer.instructions > 0 && cli.instructions > 0)
            std::printf(", instructions %.2fx", double(cli.instructions) / double(peer.instructions));
        std::printf("\n");
    }
    if (!modbus.cpu.empty() && !cli.cpu.empty())
        std::printf("  tvk-cli / libmodbus client: processor %.2fx, wall %.2fx (medians)\n",
                    median(cli.cpu) / median(modbus.cpu), median(cli.wall) / median(modbus.wall));
    return 0;
}
