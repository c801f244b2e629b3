// tvk-cli as scripts use it: one-line usage errors, help per command, values with their keys,
// standard input and output for configuration files, the reasons of failures, the time
// options, the scan's range, and the fleet of devices from an inventory.
#include "device/registers.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/system.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QRegularExpression>
#include <QTcpServer>

using clitest::Cli;
using clitest::CliRun;

namespace {

TEST_F(Cli, UsageErrorsAreOneLineThatSaysWhereHelpIs)
{
    const QStringList tcp = mbap();
    const QList<QStringList> bad = {
        {}, tcp + QStringList{"frobnicate"}, tcp + QStringList{"--bogus", "read", "energy"},
        tcp + QStringList{"read", "energy", "--quick"}, tcp + QStringList{"read", "energy", "--json", "--names"},
        {"show", "x.cfg", "--tcp", "127.0.0.1:1"}, tcp + QStringList{"--timeout", "0", "read", "energy"},
        tcp + QStringList{"scan", "--from", "300"}, {"fleet", "frobnicate", "a", "b"}};
    for (const QStringList &args : bad) {
        const CliRun r = run(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        ASSERT_EQ(r.errLines().size(), 2) << r.err.toStdString();
        EXPECT_TRUE(r.errLines()[0].startsWith("tvk-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.errLines()[1].startsWith("Try 'tvk-cli ")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(sim->requestCount(), 0);

    // Help per command, both ways; help read lists every readable block with its keys.
    const CliRun help = run({"help", "read"});
    ASSERT_EQ(help.code, 0) << help.err.toStdString();
    EXPECT_EQ(run({"read", "--help"}).out, help.out);
    for (int i = 0; i < regmap::kReadBlockCount; ++i)
        if (regmap::kReadBlocks[i] != &regmap::rd::DigitalConfig)
            EXPECT_TRUE(help.out.contains(QStringLiteral("    %1:\n").arg(regmap::kReadBlocks[i]->name)))
                << regmap::kReadBlocks[i]->name;
    EXPECT_TRUE(help.out.contains("network.v12 (V)")) << help.out.toStdString();
    EXPECT_TRUE(run({"fleet", "--help"}).out.contains("name,link,id"));
}

// --names and --json give every value its key, in the order of the bare output; keys are
// unique within a block and all named; a setting in tenths prints its value in its unit.
TEST_F(Cli, ReadWithNamesAndJson)
{
    sim->setF32(6 + 2 * 3, 400.5f); // V12
    sim->setReg(153, 105);          // potentiometer 1 minimum: 10.5 %
    for (int i = 0; i < regmap::kReadBlockCount; ++i) {
        const char *block = regmap::kReadBlocks[i]->name;
        if (regmap::kReadBlocks[i] == &regmap::rd::DigitalConfig)
            continue;
        SCOPED_TRACE(block);
        const CliRun bare = run(mbap() + QStringList{"read", block});
        const CliRun names = run(mbap() + QStringList{"read", block, "--names"});
        const CliRun json = run(mbap() + QStringList{"read", block, "--json"});
        ASSERT_EQ(names.code, 0) << names.err.toStdString();
        ASSERT_EQ(json.code, 0) << json.err.toStdString();
        const QJsonArray values = QJsonDocument::fromJson(json.out.toUtf8()).array();
        ASSERT_EQ(values.size(), names.outLines().size());
        QSet<QString> keys;
        for (int k = 0; k < values.size(); ++k) {
            const QJsonObject o = values[k].toObject();
            const QString key = o["key"].toString();
            EXPECT_FALSE(key.startsWith("register-")) << key.toStdString();
            EXPECT_FALSE(keys.contains(key)) << key.toStdString();
            keys.insert(key);
            EXPECT_FALSE(o["name"].toString().isEmpty()) << key.toStdString();
            EXPECT_TRUE(names.outLines()[k].startsWith(key + " = ")) << names.outLines()[k].toStdString();
        }
        if (regmap::kReadBlocks[i] != &regmap::rd::ModelVersion)
            EXPECT_EQ(values.size(), bare.outLines().size());
    }
    const CliRun network = run(mbap() + QStringList{"read", "network", "--names"});
    EXPECT_TRUE(network.outLines().contains("network.v12 = 400.5 V")) << network.out.toStdString();
    const CliRun pots = run(rtu() + QStringList{"read", "pot-ranges", "--json"});
    const QJsonObject first = QJsonDocument::fromJson(pots.out.toUtf8()).array().at(0).toObject();
    EXPECT_EQ(first["key"].toString(), "potentiometer1.minimum");
    EXPECT_EQ(first["unit"].toString(), "%");
    EXPECT_DOUBLE_EQ(first["value"].toDouble(), 10.5);
}

// "-" is standard output for backup and standard input for restore, show and diff.
TEST_F(Cli, ConfigurationFilesThroughStandardStreams)
{
    clitest::fillConfig(*sim, 11);
    const CliRun backup = run(mbap() + QStringList{"backup", "-"});
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    EXPECT_EQ(backup.out.toLatin1(), clitest::configText(*sim));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("-")));

    const QByteArray file = backup.out.toLatin1();
    CliRun r = runWith({"show", "-"}, {}, file);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines().size(), 93);
    r = runWith(mbap() + QStringList{"diff", "-"}, {}, file);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    clitest::fillConfig(*sim, 12);
    r = runWith(rtu() + QStringList{"restore", "-", "--equipment-password-env", "EQ", "--relay-password-env", "REL"},
                {{"EQ", "1234"}, {"REL", "5678"}}, file);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(clitest::configText(*sim), file);

    // Refused before anything is sent: not a configuration, or the passwords and the file
    // both asked of standard input.
    sim->clearRequests();
    EXPECT_EQ(runWith(mbap() + QStringList{"diff", "-"}, {}, "1 2 3").code, 2);
    EXPECT_EQ(runWith(mbap() + QStringList{"restore", "-", "--equipment-password", "-", "--relay-password", "5678"},
                      {}, "1234\n" + file).code, 2);
    EXPECT_EQ(sim->requestCount(), 0);
}

// A failure says why: the system's reason for a connection, a wrong password, which
// password a refused write needs, the serial port's trouble in English.
TEST_F(Cli, FailuresSayTheirReason)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    const struct Case {
        QStringList args;
        const char *says;
    } cases[] = {
        {{"--tcp", QStringLiteral("127.0.0.1:%1").arg(closed), "read", "energy"}, "refused"},
        {{"--tcp", "no-such-host.invalid:502", "read", "energy"}, "host not found"},
        {mbap() + QStringList{"--equipment-password", "1", "read", "energy"}, "wrong equipment password"},
        {mbap() + QStringList{"write", "relay-source", "0001"}, "give --relay-password"},
        {mbap() + QStringList{"write", "equipment", QString(44, QChar('0'))}, "give --equipment-password"},
        {{"--serial", "/nonexistent/tty", "read", "energy"}, "/nonexistent/tty"},
    };
    for (const Case &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says), Qt::CaseInsensitive)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Apertura")) << r.err.toStdString();
    }

    // Host names and addresses longer than 15 characters: an IPv4 address written as IPv6.
    const CliRun mapped = run({"--tcp", QStringLiteral("[0000:0000:0000:0000:0000:ffff:127.0.0.1]:%1").arg(mbapPort),
                               "--mbap", "read", "passwords"});
    EXPECT_EQ(mapped.code, 0) << mapped.err.toStdString();
    EXPECT_EQ(mapped.outLines(), QStringList({"1234", "5678"}));
    const quint16 v6 = serveTcp(sim::Framing::Mbap, "::1");
    if (v6) {
        const CliRun r = run({"--tcp", QStringLiteral("::1:%1").arg(v6), "--mbap", "read", "passwords"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
    EXPECT_EQ(run({"--tcp", QString(300, QChar('a')) + ":502", "read", "energy"}).code, 2);
}

// --timeout and --retries take the place of the settings for one run; scan takes an
// address range, shows its progress on stderr and gives model and version as fields.
TEST_F(Cli, TimeOptionsAndTheScansRange)
{
    CliRun r = run(mbap() + QStringList{"scan", "--from", "1", "--to", "1", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray found = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(found.size(), 1) << r.out.toStdString();
    EXPECT_EQ(found[0]["address"].toInt(), 1);
    EXPECT_TRUE(found[0].toObject().contains("model"));
    EXPECT_TRUE(found[0].toObject().contains("version"));
    EXPECT_TRUE(r.err.contains("scan: found address 1")) << r.err.toStdString();

    r = run(mbap() + QStringList{"scan", "--from", "5", "--to", "7", "--timeout", "0.125"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("(3 tried)")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("longer than 0.125 s")) << r.err.toStdString();

    // Nobody at the address on a serial line: three attempts by default, one with --retries 0.
    if (!testsupport::hasPseudoTerminals())
        return;
    const QString pty = servePty(9600, 0);
    ASSERT_FALSE(pty.isEmpty());
    for (auto [retries, attempts] : {std::pair{QStringList{}, 3}, std::pair{QStringList{"--retries", "0"}, 1}}) {
        r = run(QStringList{"--serial", pty, "--id", "5", "--timeout", "0.1", "--verbose"} + retries
                + QStringList{"read", "passwords"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("(rtu-serial, attempts %1)").arg(attempts))) << r.err.toStdString();
    }
}

// diff --json gives model and version as two fields; history --json gives the values as the
// device holds them beside their texts.
TEST_F(Cli, ModelVersionFieldsAndRawHistoryValues)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.cfg");
    ASSERT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    CliRun r = run(mbap() + QStringList{"diff", file, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject top = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(top.contains("model"));
    EXPECT_TRUE(top.contains("version"));
    EXPECT_FALSE(top.contains("device"));

    sim->setReg(153, 100);
    ASSERT_EQ(run(mbap() + QStringList{"write-range", "153", "00c8"}).code, 0);
    r = run({"history", "--json"});
    const QJsonObject record = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
    const QJsonObject change = record["changes"].toArray().at(0).toObject();
    EXPECT_EQ(change["key"].toString(), "potentiometer1.minimum");
    EXPECT_EQ(change["before"].toString(), "10 %");
    EXPECT_EQ(change["rawBefore"].toInt(), 100);
    EXPECT_EQ(change["rawAfter"].toInt(), 200);
}

// The fleet: every device of the inventory, one failed device never stopping the others,
// a backup never replacing a good file with nothing, the passwords from the environment.
TEST_F(Cli, FleetBackupDiffAndRead)
{
    sim::Options o;
    o.id = 7;
    o.moving = false;
    o.equipmentPassword = 4321;
    quint16 secondPort = 0;
    const auto secondDevice = anotherDevice(o, sim::Framing::Rtu, &secondPort);
    sim::Simulator &second = *secondDevice;
    ASSERT_NE(secondPort, 0);
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    clitest::fillConfig(*sim, 21);
    clitest::fillConfig(second, 22);

    QTemporaryDir dir;
    const QString inventory = dir.filePath("fleet.csv");
    {
        QFile f(inventory);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("name,link,id,equipment-password-env\n"
                               "# the approved ones\n"
                               "first,--tcp 127.0.0.1:%1 --mbap,1,\n"
                               "second,\"--tcp 127.0.0.1:%2\",7,SECOND_PW\n"
                               "gone,--tcp 127.0.0.1:%3,1,\n")
                    .arg(mbapPort).arg(secondPort).arg(closed).toUtf8());
    }
    const QString out = dir.filePath("backups");
    ASSERT_TRUE(QDir().mkpath(out));
    {
        QFile old(QDir(out).filePath("gone.cfg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    CliRun r = runWith({"fleet", "backup", inventory, out, "--jobs", "3", "--timeout", "1"},
                       {{"SECOND_PW", "4321"}}, {});
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(clitest::fileBytes(QDir(out).filePath("first.cfg")), clitest::configText(*sim));
    EXPECT_EQ(clitest::fileBytes(QDir(out).filePath("second.cfg")), clitest::configText(second));
    EXPECT_EQ(clitest::fileBytes(QDir(out).filePath("gone.cfg")), "kept");
    const QStringList lines = r.outLines();
    for (const char *name : {"first: backed up", "second: backed up", "gone: failed: "})
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^%1").arg(QLatin1String(name)))).size(), 1)
            << name << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("refused")) << r.out.toStdString();
    EXPECT_TRUE(lines.last().startsWith("# 3 devices: 2 ok, 0 differ, 1 failed")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QRegularExpression("(?<![0-9.:])4321(?![0-9])"))) << "a password is never printed";

    // diff against the first device's file: the second differs, and says how.
    const QString inventory2 = dir.filePath("two.csv");
    {
        QFile f(inventory2);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("name,link,id\nfirst,--tcp 127.0.0.1:%1 --mbap,1\nsecond,--tcp 127.0.0.1:%2,7\n")
                    .arg(mbapPort).arg(secondPort).toUtf8());
    }
    r = run({"fleet", "diff", inventory2, QDir(out).filePath("first.cfg"), "--jobs", "2"});
    EXPECT_EQ(r.code, 3) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("first: same")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("second: \\d+ differ, \\d+ same"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("    potentiometer1.minimum: ")) << r.out.toStdString();

    r = run({"fleet", "read", inventory2, "passwords"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("    passwords.equipment = 1234")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("    passwords.equipment = 4321")) << r.out.toStdString();

    // Inventories that are refused before any device is asked.
    const QByteArray badInventories[] = {
        "link,id\nx,1\n",                                   // no name column
        "name,link,id\nbad/name,--tcp 127.0.0.1:1,1\n",     // not a file name
        "name,link,id\na,--tcp 127.0.0.1:1 --bogus,1\n",    // not a link option
        "name,link,id\na,--tcp 127.0.0.1:1,1\na,--tcp 127.0.0.1:2,1\n", // a name twice
        "name,link,id\na,--tcp 127.0.0.1:1,0\n",            // no slave address
        "name,link,id,equipment-password-env\na,--tcp 127.0.0.1:1,1,X=1\n",
    };
    sim->clearRequests();
    for (const QByteArray &text : badInventories) {
        QFile f(dir.filePath("bad.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        r = run({"fleet", "read", dir.filePath("bad.csv"), "passwords"});
        EXPECT_EQ(r.code, 2) << text.toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(sim->requestCount(), 0);
}

} // namespace
