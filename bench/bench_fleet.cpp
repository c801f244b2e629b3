// tvk-bench-fleet: `tvk-cli fleet backup` of many simulated devices on loopback, each on a
// TCP port of its own (Modbus TCP), with --jobs 1, 2 and 8: seconds per device against
// the time of one device's backup alone (`tvk-cli backup`, which is mostly the link's pauses:
// eight range reads, each followed by the Pause setting, and the pause after a Modbus TCP
// send). The link's time constants are the defaults (no settings file).
//
//   tvk-bench-fleet [--devices N] [--jobs A,B,C] [--runs N]
#include "sim/sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs tvk-cli with args; wall seconds, or -1 when it failed.
double timed(const QString &cli, const QStringList &args, const QString &config)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVK_CONFIG_DIR", config);
    env.insert("TVK_DATA_DIR", config);
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(cli, args);
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "tvk-cli %s failed:\n%s\n", qPrintable(args.join(' ')),
                     p.readAllStandardError().left(2000).constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    int devices = 50, runs = 3;
    QList<int> jobList{1, 2, 8};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--devices") && i + 1 < argc)
            devices = std::clamp(std::atoi(argv[++i]), 1, 500);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::clamp(std::atoi(argv[++i]), 1, 100);
        else if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc) {
            jobList.clear();
            for (const QByteArray &j : QByteArray(argv[++i]).split(','))
                jobList << std::clamp(j.toInt(), 1, 64);
        }
    }
    QCoreApplication app(argc, argv);
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath("tvk-cli");
    QTemporaryDir config, out;
    std::vector<std::unique_ptr<sim::Simulator>> sims;
    QByteArray inventory = "name,link,id\n";
    for (int i = 0; i < devices; ++i) {
        sim::Options o;
        o.moving = false;
        sims.push_back(std::make_unique<sim::Simulator>(o));
        const quint16 port = sims.back()->listenTcp(sim::Framing::Mbap);
        if (!port) {
            std::fprintf(stderr, "simulated device %d could not listen\n", i);
            return 1;
        }
        inventory += "meter" + QByteArray::number(i) + ",--tcp 127.0.0.1:" + QByteArray::number(port)
                     + " --mbap,1\n";
    }
    const QString inventoryPath = config.filePath("inventory.csv");
    QFile f(inventoryPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(inventory) != inventory.size()) {
        std::fprintf(stderr, "cannot write the inventory\n");
        return 1;
    }
    f.close();

    // One device alone, as one tvk-cli backup.
    std::vector<double> single;
    const QString port = inventory.split('\n')[1].split(':')[1].split(' ')[0];
    for (int r = 0; r < runs; ++r) {
        const double s = timed(cli, {"--tcp", "127.0.0.1:" + port, "--mbap", "backup", out.filePath("one.cfg")},
                               config.path());
        if (s < 0)
            return 1;
        single.push_back(s);
    }
    const double one = median(single);
    std::printf("fleet backup of %d simulated devices (Modbus TCP on loopback, default link times), "
                "median of %d runs\n", devices, runs);
    std::printf("  one device alone (tvk-cli backup): %.3f s\n", one);
    for (int jobs : jobList) {
        std::vector<double> t;
        for (int r = 0; r < runs; ++r) {
            const double s = timed(cli, {"fleet", "backup", inventoryPath, out.filePath("fleet"),
                                         "--jobs", QString::number(jobs)}, config.path());
            if (s < 0)
                return 1;
            t.push_back(s);
        }
        const double total = median(t);
        std::printf("  --jobs %-2d  %7.2f s in all, %.3f s per device = %.2f x one device alone\n", jobs,
                    total, total / devices, total / devices / one);
    }
    return 0;
}
