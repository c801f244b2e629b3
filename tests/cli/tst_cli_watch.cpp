// tvk-cli watch as a user runs it: the real binary reading a block of the simulated device
// again and again, its lines, its CSV log, a read that fails on the way, the end by count and
// by Ctrl+C or a termination request, and the files and options it refuses.
#include "sim/sim.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/system.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using clitest::Cli;
using clitest::CliRun;
using clitest::fileBytes;

namespace {

const QRegularExpression kTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d"));

QStringList lines(const QByteArray &text) { return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts); }

class Watch : public Cli {
protected:
    void SetUp() override
    {
        Cli::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        for (int i = 0; i < 9; ++i)
            sim->setF32(66 + 2 * i, 1000.5f + float(i));
    }
    QString csv() const { return dir.filePath("energy.csv"); }
    QStringList watchEnergy(const QStringList &more) const
    {
        return mbap() + QStringList{"watch", "energy", "--interval", "0.02"} + more;
    }
    QTemporaryDir dir;
};

const char kEnergyHeader[] =
    "time,Active energy + [kWh],Active energy − [kWh],Reactive energy + [kVArh],Reactive energy − [kVArh],"
    "Apparent energy [kVAh],Reactive energy Q1 [kVArh],Reactive energy Q2 [kVArh],Reactive energy Q3 [kVArh],"
    "Reactive energy Q4 [kVArh]";

} // namespace

TEST_F(Watch, CountReadsGiveOneLineAndOneRowEach)
{
    const CliRun r = run(watchEnergy({"--count", "3", "--csv", csv()}));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList out = r.outLines();
    ASSERT_EQ(out.size(), 3);
    for (const QString &l : out) {
        EXPECT_TRUE(kTime.match(l).hasMatch()) << l.toStdString();
        EXPECT_TRUE(l.contains(" energy.active-positive=1000.5 kWh energy.active-negative=1001.5 kWh "))
            << l.toStdString();
        EXPECT_TRUE(l.endsWith(" energy.reactive-q4=1008.5 kVArh")) << l.toStdString();
    }
    const QStringList log = lines(fileBytes(csv()));
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0], QStringLiteral("# model TVK-A1 version V2.07-b113; tcp 127.0.0.1:%1 Modbus TCP; address 1")
                          .arg(mbapPort));
    EXPECT_EQ(log[1], QString::fromUtf8(kEnergyHeader));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(log[2 + i].startsWith(out[i].left(29) + ",1000.5,1001.5,")) << log[2 + i].toStdString();
        EXPECT_TRUE(log[2 + i].endsWith(",1007.5,1008.5")) << log[2 + i].toStdString();
    }
    // The model and version were read once, then the block once per line.
    EXPECT_EQ(readStarts(), (std::vector<int>{839, 66, 66, 66}));

    // Another run appends below the same header; the comment is not written again.
    ASSERT_EQ(run(watchEnergy({"--count", "2", "--csv", csv()})).code, 0);
    EXPECT_EQ(lines(fileBytes(csv())).size(), 7);
    EXPECT_EQ(fileBytes(csv()).count("# model"), 1);
}

TEST_F(Watch, AFailedReadIsAnEmptyRowAndTheWatchGoesOn)
{
    // Requests: the model and version, read 1, then read 2 goes unanswered, then read 3.
    sim->setFaultAfter(2, sim::Fault::Silence);
    const CliRun r = run(watchEnergy({"--count", "3", "--csv", csv()}));
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    const QStringList out = r.outLines();
    ASSERT_EQ(out.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(out[0].contains("energy.active-positive=1000.5 kWh"));
    // The time and the failure, never the values of the read before.
    EXPECT_TRUE(out[1].contains(QRegularExpression(kTime.pattern() + " read energy failed: ")))
        << out[1].toStdString();
    EXPECT_FALSE(out[1].contains("1000.5"));
    EXPECT_TRUE(out[2].contains("energy.active-positive=1000.5 kWh"));
    EXPECT_TRUE(r.err.contains("1 of 3 reads failed")) << r.err.toStdString();

    const QStringList log = lines(fileBytes(csv()));
    ASSERT_EQ(log.size(), 5);
    EXPECT_TRUE(log[2].endsWith(",1008.5"));
    EXPECT_TRUE(kTime.match(log[3]).hasMatch());
    EXPECT_EQ(log[3].mid(29), QString(9, ','));
    EXPECT_TRUE(log[4].endsWith(",1008.5"));
}

TEST_F(Watch, ModelTextFromTheDeviceCannotBreakTheLog)
{
    // Model bytes 10..15 in registers 844..846, the first character of each in its low byte:
    // "A,B\n=C".
    sim->setReg(844, quint16(',' << 8 | 'A'));
    sim->setReg(845, quint16('\n' << 8 | 'B'));
    sim->setReg(846, quint16('C' << 8 | '='));
    ASSERT_EQ(run(watchEnergy({"--count", "1", "--csv", csv()})).code, 0);
    const QStringList log = lines(fileBytes(csv()));
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith("\"# model A,B=C version V2.07-b113; tcp")) << log[0].toStdString();
    EXPECT_EQ(log[1], QString::fromUtf8(kEnergyHeader));
}

TEST_F(Watch, NumbersHaveAPointInAGermanLocale)
{
    sim->setF32(66, 1234.5f);
    const CliRun r = runWith(watchEnergy({"--count", "1", "--csv", csv()}),
                             {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de"}}, {});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("energy.active-positive=1234.5 kWh")) << r.out.toStdString();
    EXPECT_TRUE(fileBytes(csv()).contains(",1234.5,1001.5,")) << fileBytes(csv()).toStdString();
}

// Ctrl+C and a termination request end the watch between two reads, the log whole.
TEST_F(Watch, CtrlCOrATerminationRequestLeavesACompleteLog)
{
    const struct {
        const char *name;
        bool (*ask)(QProcess &);
    } requests[] = {{"SIGINT", testsupport::askToInterrupt}, {"SIGTERM", testsupport::askToEnd}};
    for (const auto &request : requests) {
        const QString file = dir.filePath(QString::fromLatin1(request.name) + ".csv");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TVK_CONFIG_DIR", config.path());
        p.setProcessEnvironment(env);
        p.start(testsupport::programPath(testsupport::binDir(), "tvk-cli"), watchEnergy({"--csv", file}));
        ASSERT_TRUE(p.waitForStarted());
        // Until a few rows are in the file (bounded: a watch that writes none fails here).
        const QDeadlineTimer deadline(20000);
        while (lines(fileBytes(file)).size() < 5 && !deadline.hasExpired())
            QThread::msleep(10);
        ASSERT_GE(lines(fileBytes(file)).size(), 5) << request.name;
        if (!request.ask(p)) {
            p.kill();
            p.waitForFinished();
            GTEST_SKIP() << "this system cannot send " << request.name << " to a program";
        }
        ASSERT_TRUE(p.waitForFinished(20000)) << request.name;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << request.name;
        EXPECT_EQ(p.exitCode(), 0) << request.name;
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("watch ended on request after"))
            << request.name;
        const QByteArray text = fileBytes(file);
        EXPECT_TRUE(text.endsWith('\n')) << request.name;
        const QStringList rows = lines(text).mid(2);
        for (const QString &row : rows)
            EXPECT_TRUE(row.endsWith(",1008.5")) << request.name << ": " << row.toStdString();
        // Every line printed is a row of the file.
        EXPECT_EQ(lines(p.readAllStandardOutput()).size(), rows.size()) << request.name;
    }
}

TEST_F(Watch, AFullDiskStopsTheWatchWithTheLogWhole)
{
    // A file-size limit fails the write where a full disk would: the watch says so and stops.
    const CliRun r = runWith(watchEnergy({"--count", "1000", "--csv", csv()}), {}, {}, {},
                             [](QProcess &p) { testsupport::limitFileSize(p, 1500); });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("the log stopped: ") && r.err.contains("could not be written"))
        << r.err.toStdString();
    const QByteArray text = fileBytes(csv());
    EXPECT_LE(text.size(), 1500);
    EXPECT_TRUE(text.endsWith(",1008.5\n")) << text.toStdString();
    // Every row the file holds was printed, and one more read (the one it could not take).
    EXPECT_EQ(r.outLines().size(), lines(text).size() - 2 + 1);
}

TEST_F(Watch, RefusesWhatItCannotDo)
{
    QFile other(dir.filePath("network.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("# model TVK-A1\ntime,V1 [V]\n");
    other.close();
    const struct {
        QStringList args;
        const char *says;
    } rows[] = {
        {{"--interval", "0"}, "--interval needs seconds between reads, 0.01 to 86400"},
        {{"--interval", "-1"}, "--interval needs seconds"},
        {{"--interval", "0,5"}, "--interval needs seconds"},
        {{"--interval", "1e9"}, "--interval needs seconds"},
        {{"--interval", "nan"}, "--interval needs seconds"},
        {{"--count", "0"}, "--count needs a number of reads"},
        {{"--count", "many"}, "--count needs a number of reads"},
        {{"--csv", ""}, "--csv needs a file"},
        {{"--csv", dir.filePath("network.csv")}, "is a log of other values"},
        {{"--csv", dir.path()}, "not a regular file"},
        {{"--csv", dir.filePath("missing/x.csv")}, "cannot be opened for writing"},
    };
    for (const auto &row : rows) {
        QStringList args = mbap() + QStringList{"watch", "energy"} + row.args;
        if (!row.args.contains("--count"))
            args << "--count" << "1";
        const CliRun r = run(args);
        EXPECT_EQ(r.code, 2) << row.says;
        EXPECT_TRUE(r.err.contains(row.says)) << row.says << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << row.says;
    }
    EXPECT_EQ(fileBytes(dir.filePath("network.csv")), "# model TVK-A1\ntime,V1 [V]\n");

    // Blocks that are not measurements (a password, the configuration) are not watched.
    for (const char *block : {"passwords", "equipment", "model-version", "nothing"}) {
        const CliRun r = run(mbap() + QStringList{"watch", block});
        EXPECT_EQ(r.code, 2) << block;
        EXPECT_TRUE(r.err.contains("watch reads one of these blocks: network, energy, digital")) << r.err.toStdString();
    }
    // Closer than the link's pause after each exchange.
    writeSettings(0.2);
    const qsizetype before = sim->requests().size();
    const CliRun r = run(mbap() + QStringList{"watch", "energy", "--interval", "0.1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("shorter than the link's pause after each exchange (0.2 s)")) << r.err.toStdString();
    EXPECT_EQ(sim->requests().size(), before); // refused before the link was opened
}
