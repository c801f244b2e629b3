// tvk-bench-start: how long the program takes from exec to its main window painted, next
// to a bare Qt Widgets program that shows the same window (tvk-bench-start-peer: the same
// widgets and menus, nothing else). Both carry the start probe (app/start_probe.h): each
// reports its processor time at its first paint and quits. The two run one after the other,
// in turns (peer, tvk, tvk, peer, ...), each with a fresh settings folder that holds the
// language (so the chooser does not come up).
//
//   tvk-bench-start [--runs N] [--platform NAME] [--callgrind]
//
// --platform: the Qt platform for both (default offscreen; xcb needs a display).
// --callgrind: also run each once under callgrind and print its instruction count (whole
// life), a figure that does not depend on the load of the machine.
#include "bench/spawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

struct Side {
    const char *name;
    std::string path;
    std::vector<double> shownWall, shownCpu, cpu, rss;
    int failed = 0;
    void add(const benchspawn::Run &r)
    {
        if (!r.ok) {
            ++failed;
            return;
        }
        shownWall.push_back(r.shownWallMs);
        shownCpu.push_back(r.shownCpuMs);
        cpu.push_back(r.cpuMs);
        if (r.peakKb >= 0)
            rss.push_back(double(r.peakKb) / 1024.0);
    }
    void print() const
    {
        using benchspawn::median;
        std::printf("  %-16s to shown: wall %7.1f ms, processor %7.1f ms;  whole run: processor "
                    "%7.1f ms, peak memory %5.1f MB  (%zu runs, %d failed)\n",
                    name, median(shownWall), median(shownCpu), median(cpu), median(rss),
                    shownWall.size(), failed);
    }
};

} // namespace

int main(int argc, char **argv)
{
    int runs = 20;
    std::string platform = "offscreen";
    bool callgrind = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::min(10000, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--platform") && i + 1 < argc)
            platform = argv[++i];
        else if (!std::strcmp(argv[i], "--callgrind"))
            callgrind = true;
    }
    QCoreApplication app(argc, argv);
    const QDir bin(QCoreApplication::applicationDirPath());
    Side peer{"bare Qt window", bin.filePath("tvk-bench-start-peer").toStdString()};
    Side tvk{"tvk", bin.filePath("tvk").toStdString()};

    QTemporaryDir root;
    int fresh = 0;
    // A settings folder of its own for every run, with English chosen.
    auto options = [&] {
        const QString dir = root.filePath(QString::number(++fresh));
        QDir().mkpath(dir);
        QFile ini(dir + "/tvk.ini");
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Language]\nLanguage=2\n");
        benchspawn::Options o;
        o.probe = true;
        o.peakLibrary = TVK_BENCH_PEAK_LIBRARY;
        o.env = {"TVK_CONFIG_DIR=" + dir.toStdString(), "QT_QPA_PLATFORM=" + platform};
        return o;
    };

    std::printf("Start-up, exec to the main window's first paint: %d runs each in turns, "
                "platform %s\n", runs, platform.c_str());
    // One of each first, not counted: the files come into the page cache alike.
    benchspawn::run({peer.path}, options());
    benchspawn::run({tvk.path}, options());
    for (int i = 0; i < runs; ++i) {
        Side *first = i % 2 ? &tvk : &peer;
        Side *second = i % 2 ? &peer : &tvk;
        first->add(benchspawn::run({first->path}, options()));
        second->add(benchspawn::run({second->path}, options()));
    }
    peer.print();
    tvk.print();
    using benchspawn::median;
    if (!peer.shownWall.empty() && !tvk.shownWall.empty())
        std::printf("  tvk / bare Qt window: wall to shown %.2fx, processor to shown %.2fx "
                    "(medians)\n",
                    median(tvk.shownWall) / median(peer.shownWall),
                    median(tvk.shownCpu) / median(peer.shownCpu));
    if (callgrind) {
        benchspawn::Options o = options();
        o.callgrind = true;
        const benchspawn::Run p = benchspawn::run({peer.path}, o);
        o = options();
        o.callgrind = true;
        const benchspawn::Run t = benchspawn::run({tvk.path}, o);
        std::printf("  callgrind, instructions in the whole run: bare Qt window %lld, tvk %lld",
                    p.instructions, t.instructions);
        if (p.instructions > 0 && t.instructions > 0)
            std::printf(", tvk / bare %.2fx", double(t.instructions) / double(p.instructions));
        std::printf("\n");
    }
    return 0;
}
