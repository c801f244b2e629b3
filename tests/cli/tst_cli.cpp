// tvk-cli as a user runs it: the real binary, its output and exit codes, against the
// simulated device on loopback TCP (both framings) and on a pseudo-terminal.
#include "device/registers.h"
#include "sim/sim.h"
#include "tests/link/peer.h"
#include "tests/support/fixtures.h"
#include "tests/cli/cli_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include "tests/support/system.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using testsupport::isFifo;
using testsupport::makeFifo;
using clitest::Cli;
using clitest::CliRun;

namespace {

QString g9(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return QString::fromLatin1(b);
}

// The last two requests the device saw: the change history's read of the block at start,
// then the write of it.
void expectReadThenWrite(const sim::Simulator &s, int start)
{
    const QList<QByteArray> pdus = s.requests();
    ASSERT_GE(pdus.size(), 2);
    for (auto [pdu, function] : {std::pair{pdus[pdus.size() - 2], 3}, std::pair{pdus.back(), 16}}) {
        EXPECT_EQ(quint8(pdu.at(0)), function);
        EXPECT_EQ(testsupport::be16At(pdu, 1), start);
    }
}

TEST_F(Cli, ReadNetworkPrintsEveryValue)
{
    for (int i = 0; i < 30; ++i)
        sim->setF32(6 + 2 * i, 230.1f + float(i) / 3.0f);
    for (const QStringList &link : {mbap(), rtu()}) {
        const CliRun r = run(link + QStringList{"read", "network"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = r.outLines();
        ASSERT_EQ(lines.size(), 30);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(lines[i], g9(double(230.1f + float(i) / 3.0f))) << i;
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

TEST_F(Cli, EveryBlockReads)
{
    const std::pair<const char *, int> blocks[] = {
        {"network", 30}, {"energy", 9}, {"digital", 8}, {"analog-input", 11},
        {"analog-value", 1}, {"analog-output-1", 13}, {"analog-output-2", 13},
        {"potentiometers", 5}, {"pot-ranges", 10}, {"passwords", 2}, {"equipment", 10},
        {"relays", 18}, {"relay-source", 1}, {"model-version", 1}, {"multi-relays", 26}};
    for (auto [name, lines] : blocks) {
        const CliRun r = run(mbap() + QStringList{"read", name});
        EXPECT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
        EXPECT_EQ(r.outLines().size(), lines) << name;
    }
}

// The blocks are the register map's rows: the help lists every one under its row's name
// (the digital configuration register is read with the digital state), and a write takes
// exactly the row's register bytes.
TEST_F(Cli, BlocksAreTheRegisterMapsRows)
{
    const CliRun help = run({"--help"});
    ASSERT_EQ(help.code, 0);
    // The words after "BLOCK:" and on the lines indented below it.
    QList<QStringList> lists;
    const QStringList lines = help.out.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int at = lines[i].indexOf("BLOCK: ");
        if (at < 0 || lines[i].contains("read BLOCK") || lines[i].contains("write BLOCK"))
            continue;
        QStringList words = lines[i].mid(at + 7).split(' ', Qt::SkipEmptyParts);
        while (i + 1 < lines.size() && lines[i + 1].startsWith(QString(24, ' ')))
            words += lines[++i].split(' ', Qt::SkipEmptyParts);
        lists << words;
    }
    QStringList reads, writes;
    for (int i = 0; i < regmap::kReadBlockCount; ++i)
        if (regmap::kReadBlocks[i] != &regmap::rd::DigitalConfig)
            reads << regmap::kReadBlocks[i]->name;
    for (int i = 0; i < regmap::kWriteBlockCount; ++i)
        writes << regmap::kWriteBlocks[i]->name;
    ASSERT_EQ(lists.size(), 3) << help.out.toStdString();
    EXPECT_EQ(lists[0], reads);
    EXPECT_EQ(lists[1], writes);
    // watch: the measurements and the status screen's live blocks, never a password or the
    // configuration.
    EXPECT_EQ(lists[2], QStringList({"network", "energy", "digital", "potentiometers", "analog-value",
                                     "analog-input", "analog-output-1", "analog-output-2", "multi-relays"}));

    const QStringList link = mbap();
    for (int i = 0; i < regmap::kWriteBlockCount; ++i) {
        const regmap::WriteBlock &w = *regmap::kWriteBlocks[i];
        const QString shortBy1 = QString(2 * (2 * w.count - 1), QChar('0'));
        const CliRun r = run(link + QStringList{"write", w.name, shortBy1});
        EXPECT_EQ(r.code, 2) << w.name;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("tvk-cli: %1 takes %2 bytes in hex\n")
                                         .arg(w.name).arg(2 * w.count)))
            << r.err.toStdString();
    }
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Cli, ValuesInIndexOrderWithTheirLayouts)
{
    sim->setReg(106, 0x0701);
    sim->setReg(107, 65535);
    sim->setF32(108, 0.1f);
    sim->setReg(153, 7);
    sim->setReg(162, 1000);
    CliRun r = run(rtu() + QStringList{"read", "analog-input"});
    ASSERT_EQ(r.code, 0);
    QStringList l = r.outLines();
    EXPECT_EQ(l[0], "1");
    EXPECT_EQ(l[1], "7");
    EXPECT_EQ(l[2], "65535");
    EXPECT_EQ(l[3], "0.100000001"); // %.9g of the float 0.1
    r = run(rtu() + QStringList{"read", "pot-ranges"});
    ASSERT_EQ(r.code, 0);
    l = r.outLines();
    EXPECT_EQ(l[0], "7");
    EXPECT_EQ(l[9], "1000");
    r = run(mbap() + QStringList{"read", "passwords"});
    EXPECT_EQ(r.outLines(), QStringList({"1234", "5678"}));
}

TEST_F(Cli, ModelVersionAsHex)
{
    const QByteArray text = "TVK-01V2.0.1 abc";
    setBytes(839, text);
    const CliRun r = run(mbap() + QStringList{"read", "model-version"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QString::fromLatin1(text.toHex()) + "\n");
}

TEST_F(Cli, SerialOnAPseudoTerminal)
{
    sim->setF32(66, 12345.5f);
    // Format 3 (8N2): this machine's pseudo-terminals keep no parity bit and refuse some
    // tcsetattr calls that ask for one (EINVAL), so the parity formats 1 and 2 cannot be
    // tried on a pty here.
    const QString pty = servePty(19200, 3);
    ASSERT_FALSE(pty.isEmpty());
    const CliRun r = run({"--serial", pty, "--baud", "19200", "--format", "3", "read", "energy"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(r.outLines().size(), 9);
    EXPECT_EQ(r.outLines()[0], "12345.5");
}

TEST_F(Cli, SlaveAddress)
{
    // The simulator is slave 1: another address is refused (Modbus TCP: exception 11) or
    // unanswered (RTU).
    CliRun r = run(mbap() + QStringList{"--id", "2", "read", "passwords"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errLines().size(), 1);
    r = run(rtu() + QStringList{"--id", "2", "read", "passwords"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errLines().size(), 1);
    EXPECT_TRUE(r.errLines().value(0).contains("result -4")) << r.err.toStdString();
    r = run(rtu() + QStringList{"--id", "1", "read", "passwords"});
    EXPECT_EQ(r.code, 0);
}

TEST_F(Cli, WritesAndPasswords)
{
    sim->setReg(838, 0);
    CliRun r = run(mbap() + QStringList{"write", "digital-config", "0102"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(sim->reg(815), 0x0102);
    EXPECT_TRUE(r.out.isEmpty());
    // Protected without the password: exception 4, one line.
    r = run(mbap() + QStringList{"write", "relay-source", "0001"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("tvk-cli: write relay-source failed"));
    EXPECT_TRUE(r.err.contains("exception code 4"));
    EXPECT_EQ(sim->reg(838), 0);
    r = run(rtu() + QStringList{"--relay-password", "5678", "write", "relay-source", "0001"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(sim->reg(838), 1);
    r = run(rtu() + QStringList{"--equipment-password", "1", "read", "energy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("equipment password failed")) << r.err.toStdString();
}

TEST_F(Cli, Ranges)
{
    sim->setReg(153, 0x1234);
    sim->setReg(154, 0xabcd);
    CliRun r = run(mbap() + QStringList{"read-range", "153", "2"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "1234abcd\n");
    r = run(rtu() + QStringList{"write-range", "153", "00010002"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(sim->reg(153), 1);
    EXPECT_EQ(sim->reg(154), 2);

    // Numbers are decimal with or without leading zeros (a zero-padded column from a
    // spreadsheet), hexadecimal only after "0x".
    for (const QStringList &at : {QStringList{"read-range", "0153", "02"}, QStringList{"read-range", "0x99", "2"},
                                  QStringList{"--id", "001", "read-range", "153", "2"}}) {
        r = run(mbap() + at);
        EXPECT_EQ(r.code, 0) << at.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, "00010002\n") << at.join(' ').toStdString();
    }
    EXPECT_EQ(run(mbap() + QStringList{"read-range", "0x", "2"}).code, 2);
}

// Numbers are printed for scripts: with a point, even where the user's locale writes a comma.
TEST_F(Cli, NumbersAreWrittenWithAPointInEveryLocale)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_NUMERIC, before.c_str());
    if (!german)
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    sim->setF32(66, 1523.5f);
    const CliRun r = runWith(mbap() + QStringList{"read", "energy"}, {{"LC_ALL", "de_DE.UTF-8"}}, {});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines().value(0), "1523.5");
    EXPECT_FALSE(r.out.contains(',')) << r.out.toStdString();
}

TEST_F(Cli, LargestRangesOnBothFramings)
{
    // A device that has 125 registers in a row: the largest read (a 260-byte Modbus TCP
    // frame) and the largest write (123 registers, a 259-byte request).
    using linktest::ScriptedPeer;
    for (bool framedMbap : {true, false}) {
        ScriptedPeer peer(framedMbap, [framedMbap](const QByteArray &req) {
            const int at = framedMbap ? 6 : 0; // unit byte
            QByteArray pdu = req.mid(at, 6);   // unit, function, start, count
            if (quint8(req[at + 1]) == 3) {
                const int count = quint8(req[at + 5]);
                pdu = pdu.left(2) + char(2 * count);
                for (int i = 0; i < count; ++i)
                    pdu.append(char(0xA0)).append(char(i));
            }
            return std::vector<QByteArray>{framedMbap ? ScriptedPeer::mbap(ScriptedPeer::mbapId(req), pdu)
                                                      : ScriptedPeer::rtu(pdu)};
        });
        ASSERT_NE(peer.port(), 0);
        QStringList link = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(peer.port())};
        if (framedMbap)
            link << "--mbap";
        CliRun r = run(link + QStringList{"read-range", "6", "125"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed().size(), 500);
        EXPECT_TRUE(r.out.trimmed().endsWith("a07ba07c")) << r.out.toStdString();
        r = run(link + QStringList{"write-range", "6", QString(492, QChar('1'))});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // The write is preceded by the change history's read of the range it replaces.
        EXPECT_EQ(peer.requests(), 3);
    }
}

TEST_F(Cli, RangeFailuresNameTheDevicesExceptionCode)
{
    sim->setFault(sim::Fault::Exception, 2);
    CliRun r = run(mbap() + QStringList{"read-range", "153", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("exception code 2")) << r.err.toStdString();
    // After the change history's read of the range: the write itself is refused.
    sim->setFaultAfter(1, sim::Fault::Exception, 3);
    r = run(rtu() + QStringList{"write-range", "153", "0001"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("exception code 3")) << r.err.toStdString();
    // A failure that is no exception names none.
    sim->setFault(sim::Fault::Silence);
    r = run(mbap() + QStringList{"read-range", "153", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.contains("exception code")) << r.err.toStdString();
}

TEST_F(Cli, LinkFailuresExitOneWithOneLine)
{
    sim->setFault(sim::Fault::Silence);
    CliRun r = run(mbap() + QStringList{"read", "energy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    ASSERT_EQ(r.errLines().size(), 1);
    EXPECT_TRUE(r.err.contains("result -4")) << r.err.toStdString();

    sim->setFault(sim::Fault::Exception, 2);
    r = run(rtu() + QStringList{"read", "energy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errLines().size(), 1);
    EXPECT_TRUE(r.err.contains("exception code 2")) << r.err.toStdString();

    sim->setFaultAfter(1, sim::Fault::Close); // the write, after the history's read
    r = run(rtu() + QStringList{"write", "digital-config", "0000"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Server has closed connection!")) << r.err.toStdString();

    // Nobody listening.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    r = run({"--tcp", QStringLiteral("127.0.0.1:%1").arg(closed), "read", "energy"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1);
    EXPECT_TRUE(r.err.contains("Connection to server failed")) << r.err.toStdString();

    r = run({"--serial", "/nonexistent/tty", "read", "energy"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1);
    EXPECT_TRUE(r.err.contains("/nonexistent/tty")) << r.err.toStdString();
}

TEST_F(Cli, UsageErrorsExitTwo)
{
    const QString tcp = QStringLiteral("127.0.0.1:%1").arg(mbapPort);
    const QList<QStringList> bad = {
        {},
        {"read", "energy"},                                        // no link
        {"--tcp", tcp, "--serial", "/dev/null", "read", "energy"}, // two links
        {"--tcp", "10.0.0.1:502", "--tcp", tcp, "read", "energy"}, // the same link twice
        {"--serial", "/dev/null", "--serial", "/dev/null", "read", "energy"},
        {"--tcp", tcp, "--mbap", "--mbap", "read", "energy"},
        {"--tcp", tcp, "--id", "1", "--id", "2", "read", "energy"},
        {"--tcp", tcp},                                            // no command
        {"--tcp", tcp, "read"},
        {"--tcp", tcp, "read", "nonsense"},
        {"--tcp", tcp, "frobnicate"},
        {"--tcp", "localhost", "read", "energy"},                 // no port
        {"--tcp", "127.0.0.1:0", "read", "energy"},
        {"--tcp", "127.0.0.1:70000", "read", "energy"},
        {"--serial", "/dev/null", "--mbap", "read", "energy"},
        {"--tcp", tcp, "--id", "x", "read", "energy"},
        {"--tcp", tcp, "--id", "256", "read", "energy"},
        {"--serial", "/dev/null", "--format", "4", "read", "energy"},
        {"--tcp", tcp, "--bogus", "read", "energy"},
        {"--tcp", tcp, "write", "relays", "00"},                   // wrong length
        {"--tcp", tcp, "write", "digital-config", "zz01"},
        {"--tcp", tcp, "read-range", "6", "126"},
        {"--tcp", tcp, "write-range", "6", "010"},
    };
    for (const QStringList &args : bad) {
        const CliRun r = run(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("tvk-cli: ")) << args.join(' ').toStdString();
    }
    EXPECT_EQ(sim->requestCount(), 0); // nothing was sent for any of them
    const CliRun help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("read BLOCK"));
}

TEST_F(Cli, MessagesFromTheLanguageFileAndWithoutIt)
{
    const bool shipped = QFile::exists(QDir(testsupport::binDir()).filePath("language.ini"));
    sim->setFaultAfter(1, sim::Fault::Exception, 4); // the write, after the history's read
    CliRun r = run(mbap() + QStringList{"write", "digital-config", "0000"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1);
    if (shipped) // label 21 of the English section names a refused request
        EXPECT_TRUE(r.err.contains(QStringLiteral("(127.0.0.1:%1)").arg(mbapPort))) << r.err.toStdString();

    // A copy of the program in a folder without language.ini still works.
    if (!testsupport::programRunsAlone())
        return; // a copy without the libraries beside it would not start
    QTemporaryDir alone;
    const QString copy = alone.filePath("tvk-cli");
    ASSERT_TRUE(QFile::copy(testsupport::programPath(testsupport::binDir(), "tvk-cli"), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeUser);
    r = run(mbap() + QStringList{"read", "passwords"}, copy);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList({"1234", "5678"}));
    // The fault is aimed at the write: the change history's read of the block comes first.
    sim->clearRequests();
    sim->setFaultAfter(1, sim::Fault::Exception, 4);
    r = run(mbap() + QStringList{"write", "digital-config", "0000"}, copy);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    expectReadThenWrite(*sim, 815);
}

// The language file is read only for a message that needs a label, and then only the
// chosen section's: a file that cannot even be opened (a pipe nobody writes to, where
// opening it would wait for ever) does not hold up a run that prints none.
TEST_F(Cli, LanguageFileReadOnlyForAMessage)
{
    if (!testsupport::programRunsAlone())
        GTEST_SKIP() << "the program does not start without the libraries beside it";
    QTemporaryDir alone;
    const QString copy = alone.filePath("tvk-cli");
    ASSERT_TRUE(QFile::copy(testsupport::programPath(testsupport::binDir(), "tvk-cli"), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeUser);
    const QString languageIni = alone.filePath("language.ini");
    if (!makeFifo(languageIni))
        GTEST_SKIP() << "no FIFO on this system";
    CliRun r = run(mbap() + QStringList{"read", "passwords"}, copy);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList({"1234", "5678"}));

    // English is found by its name wherever it stands; the message takes its label 21.
    ASSERT_TRUE(QFile::remove(languageIni));
    QFile ini(languageIni);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(testsupport::languageFile({"Zulu", "English", "Mike"}, 30).toUtf8());
    ini.close();
    sim->setFaultAfter(1, sim::Fault::Exception, 4); // the write, after the history's read
    r = run(mbap() + QStringList{"write", "digital-config", "0000"}, copy);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("English:21")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Zulu")) << r.err.toStdString();
}

// An installed tvk-cli (<prefix>/bin) finds the language file in the installation's data
// folder (<prefix>/share/tvk), and, where there is none, in the settings' folder.
TEST_F(Cli, TheLanguageFileIsFoundWhereTheInstallationPutsIt)
{
    if (!testsupport::programRunsAlone())
        GTEST_SKIP() << "the program does not start without the libraries beside it";
    const auto writeLanguage = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile ini(path);
        return ini.open(QIODevice::WriteOnly)
               && ini.write(testsupport::languageFile({"Zulu", "English"}, 30).toUtf8()) > 0;
    };
    QTemporaryDir prefix;
    const QString copy = prefix.filePath("bin/tvk-cli");
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin")));
    ASSERT_TRUE(QFile::copy(testsupport::programPath(testsupport::binDir(), "tvk-cli"), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeUser);
    const QStringList refusedWrite = mbap() + QStringList{"write", "digital-config", "0000"};
    for (const QString &where : {prefix.filePath("share/tvk/language.ini"), config.filePath("language.ini")}) {
        SCOPED_TRACE(where.toStdString());
        ASSERT_TRUE(writeLanguage(where));
        sim->setFaultAfter(1, sim::Fault::Exception, 4); // the write, after the history's read
        const CliRun r = run(refusedWrite, copy);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("English:21")) << r.err.toStdString();
        ASSERT_TRUE(QFile::remove(where));
        sim->clearRequests();
    }
}

// tvk-cli maps Qt's core and serial-port modules and nothing of the widget, GUI, chart or
// network modules: each would cost every run its loading.
TEST_F(Cli, MapsNoWidgetGuiOrNetworkLibrary)
{
    QProcess ldd;
    ldd.start("ldd", {testsupport::programPath(testsupport::binDir(), "tvk-cli")});
    if (!ldd.waitForStarted(10000))
        GTEST_SKIP() << "no ldd here";
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.toStdString();
    for (const char *module : {"Widgets", "Gui", "Charts", "Network", "OpenGL"})
        EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6%1").arg(module)))
            << module << "\n" << libraries.toStdString();
}

// Configuration files: backup and restore --------------------------------------------------

using clitest::configText;
using clitest::fileBytes;
using clitest::fillConfig;
using clitest::kConfigRanges;

TEST_F(Cli, BackupAndRestoreIntoAnotherDevice)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("device.bin");
    fillConfig(*sim, 7);
    CliRun r = run(rtu() + QStringList{"backup", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(fileBytes(file), configText(*sim));

    // A second device at address 9 with passwords of its own.
    sim::Options o;
    o.id = 9;
    o.moving = false;
    o.equipmentPassword = 42;
    o.relayPassword = 4343;
    quint16 port = 0;
    const auto secondDevice = anotherDevice(o, sim::Framing::Mbap, &port);
    sim::Simulator &second = *secondDevice;
    fillConfig(second, 100);
    second.setReg(805, 0x0201);
    ASSERT_NE(port, 0);
    const QStringList link{"--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--mbap", "--id", "9"};

    r = run(link + QStringList{"restore", file, "--equipment-password", "42", "--relay-password", "4343"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(configText(second), configText(*sim));
    EXPECT_EQ(second.reg(804), 9);
    EXPECT_EQ(second.reg(805), 0x0201);
    EXPECT_EQ(second.password(0), 42);
    EXPECT_EQ(second.password(1), 4343);
    // The passwords first, then the eight ranges in file order, each read for the change
    // history just before its write, then the eight read back.
    const QList<QByteArray> pdus = second.requests();
    ASSERT_EQ(pdus.size(), 26);
    QList<int> starts, functions;
    for (const QByteArray &pdu : pdus) {
        starts << testsupport::be16At(pdu, 1);
        functions << quint8(pdu.at(0));
    }
    EXPECT_EQ(starts, (QList<int>{802, 803, 106, 106, 124, 124, 153, 153, 806, 806, 821, 821,
                                  832, 832, 900, 900, 163, 163,
                                  106, 124, 153, 806, 821, 832, 900, 163}));
    EXPECT_EQ(functions, (QList<int>{16, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16,
                                     3, 3, 3, 3, 3, 3, 3, 3}));
    // The history holds the eight range writes with the second device's bytes before them,
    // and neither the unlocking passwords nor the reads back.
    const CliRun history = run({"history", "--json"});
    ASSERT_EQ(history.code, 0) << history.err.toStdString();
    const QJsonArray records = QJsonDocument::fromJson(history.out.toUtf8()).array();
    ASSERT_EQ(records.size(), 8) << history.out.toStdString();
    for (int i = 0; i < 8; ++i) {
        const QJsonObject o = records[7 - i].toObject(); // newest first
        EXPECT_EQ(o["start"].toInt(), kConfigRanges[i].first);
        EXPECT_EQ(o["count"].toInt(), kConfigRanges[i].second);
        EXPECT_EQ(o["outcome"].toString(), "taken");
        EXPECT_EQ(o["link"].toObject()["address"].toInt(), 9);
    }

    // The passwords from the environment or from standard input.
    fillConfig(second, 200);
    r = runWith(link + QStringList{"restore", file, "--equipment-password-env", "EQ_PW",
                                   "--relay-password-env", "REL_PW"},
                {{"EQ_PW", "42"}, {"REL_PW", "4343"}}, {});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(configText(second), configText(*sim));
    fillConfig(second, 300);
    r = runWith(link + QStringList{"restore", file, "--equipment-password", "-",
                                   "--relay-password", "-"}, {}, "42\n4343\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(configText(second), configText(*sim));
}

TEST_F(Cli, RestoreRefusesBadInputBeforeSendingAnything)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.bin");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1 2 3 ");
    f.close();
    const QString good = dir.filePath("good.bin");
    ASSERT_EQ(run(mbap() + QStringList{"backup", good}).code, 0);
    sim->clearRequests();

    const QStringList pw{"--equipment-password", "1234", "--relay-password", "5678"};
    const struct Case {
        QStringList args;
        QList<QPair<QString, QString>> vars;
        QByteArray input;
        const char *says;
    } cases[] = {
        {QStringList{"restore", bad} + pw, {}, {}, "not a configuration file"},
        {QStringList{"restore", dir.filePath("none.bin")} + pw, {}, {}, "none.bin"},
        {QStringList{"restore", dir.path()} + pw, {}, {}, ""},
        {{"restore", good, "--equipment-password", "1234"}, {}, {}, "relay password"},
        {{"restore", good}, {}, {}, "password"},
        {{"restore"}, {}, {}, "FILE"},
        {{"backup"}, {}, {}, "FILE"},
        {{"restore", good, "--equipment-password", "12x4", "--relay-password", "5678"}, {}, {},
         "equipment password"},
        {{"restore", good, "--equipment-password-env", "NOT_SET_ANYWHERE", "--relay-password", "5678"},
         {}, {}, "NOT_SET_ANYWHERE"},
        {{"restore", good, "--equipment-password", "-", "--relay-password", "-"}, {}, "1234\n",
         "relay password"},
        {{"restore", good, "--equipment-password", "1", "--equipment-password-env", "X",
          "--relay-password", "5678"}, {{"X", "1"}}, {}, "twice"},
    };
    for (const Case &c : cases) {
        const CliRun r = runWith(mbap() + c.args, c.vars, c.input);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("tvk-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("1234")) << "a password is never echoed";
    }
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Cli, BackupAndRestoreFailures)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("device.bin");
    fillConfig(*sim, 1);
    ASSERT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    const QByteArray good = fileBytes(file);

    // A refused password: no range is written.
    sim->clearRequests();
    CliRun r = run(mbap() + QStringList{"restore", file, "--equipment-password", "1234",
                                        "--relay-password", "1"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("relay password failed")) << r.err.toStdString();
    EXPECT_EQ(sim->requestCount(), 2);

    // A range the device does not take: the fault is armed inside the device to hit the
    // second range's write (after both passwords, the first range's read and write and the
    // second range's read for the change history); the ranges after it are not sent.
    sim->clearRequests();
    sim->setFaultAfter(5, sim::Fault::Exception, 4);
    r = run(rtu() + QStringList{"restore", file, "--equipment-password", "1234",
                                "--relay-password", "5678"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("restore: writing registers 124..140 failed")) << r.err.toStdString();
    EXPECT_EQ(sim->requestCount(), 6);
    QList<int> functions;
    for (const QByteArray &pdu : sim->requests())
        functions << quint8(pdu.at(0));
    EXPECT_EQ(functions, (QList<int>{16, 16, 3, 16, 3, 16}));
    sim->setFault(sim::Fault::Exception, 2, true);

    // A failed backup over an existing file leaves it as it was.
    fillConfig(*sim, 2);
    r = run(mbap() + QStringList{"backup", file});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("backup: reading registers 106..119 failed")) << r.err.toStdString();
    EXPECT_EQ(fileBytes(file), good);
    sim->setFault(sim::Fault::None);

    // A file that cannot be written: exit 2, the device is not read.
    sim->clearRequests();
    r = run(mbap() + QStringList{"backup", dir.filePath("no/such/dir.bin")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_EQ(sim->requestCount(), 0);
}

} // namespace

// --verbose: each exchange as a request line and a reply line on stderr, passwords masked,
// stdout unchanged; failures show their result.
TEST_F(Cli, VerboseShowsEveryFrameWithPasswordsMasked)
{
    const QRegularExpression tx(R"(^\d\d:\d\d:\d\d\.\d\d\d -> ([0-9a-f* ]+)  \(rtu-tcp, attempts 1\)$)");
    const QRegularExpression rx(R"(^\d\d:\d\d:\d\d\.\d\d\d <- (.+)  round trip \d+\.\d ms  result (-?\d+) (.*)$)");
    // 1234 = 04 d2 and 5678 = 16 2e must not appear, in the reply nor in the password write.
    CliRun r = run(rtu() + QStringList{"--verbose", "--equipment-password", "1234", "read", "passwords"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList({"1234", "5678"}));
    QStringList lines = r.errLines();
    ASSERT_EQ(lines.size(), 4) << r.err.toStdString(); // password write, then the read
    for (int i = 0; i < 4; i += 2) {
        EXPECT_TRUE(tx.match(lines[i]).hasMatch()) << lines[i].toStdString();
        const auto m = rx.match(lines[i + 1]);
        ASSERT_TRUE(m.hasMatch()) << lines[i + 1].toStdString();
        EXPECT_EQ(m.captured(2), "1");
    }
    EXPECT_TRUE(lines[0].contains(" 10 03 22 00 01 02 ** **")) << lines[0].toStdString();
    EXPECT_TRUE(lines[3].startsWith(lines[3].left(12) + " <- 01 03 04 ** ** ** **")) << lines[3].toStdString();
    EXPECT_FALSE(r.err.contains("04 d2")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("16 2e")) << r.err.toStdString();

    // Without --verbose stderr stays quiet.
    r = run(rtu() + QStringList{"read", "passwords"});
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // An exception reply: its code and meaning.
    sim->setFault(sim::Fault::Exception, 2);
    r = run(rtu() + QStringList{"--verbose", "read-range", "6", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QRegularExpression(R"(<- 01 83 02 [0-9a-f]{2} [0-9a-f]{2}  round trip \d+\.\d ms  result -3 exception 2 \(illegal data address\))")))
        << r.err.toStdString();
}

// scan: one line per device found, exit 0; nothing found, exit 1; reads only.
TEST_F(Cli, ScanFindsTheDeviceAndSaysWhenNothingAnswers)
{
    {
        QFile ini(config.filePath("tvk.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("FinderReplyTimeout=0.05\n");
    }
    const QString pty = servePty(9600, 0);
    ASSERT_FALSE(pty.isEmpty());
    struct Row { QStringList args; QString line; };
    const Row rows[] = {
        {rtu() + QStringList{"scan", "--quick"}, "address 1, RTU over TCP"},
        {{"--serial", pty, "--quick", "scan"}, "address 1, 9600 baud, 8N1"},
        {mbap() + QStringList{"scan", "--quick"}, "address 1, Modbus TCP"},
    };
    for (const Row &r : rows) {
        const CliRun c = run(r.args);
        EXPECT_EQ(c.code, 0) << r.args.join(' ').toStdString() << c.err.toStdString();
        ASSERT_EQ(c.outLines().size(), 1) << c.out.toStdString();
        EXPECT_TRUE(c.outLines()[0].startsWith(r.line)) << c.out.toStdString();
    }
    for (const QByteArray &q : sim->requests())
        EXPECT_EQ(quint8(q[0]), 3); // nothing written

    sim->setFault(sim::Fault::Silence, 0, true);
    CliRun c = run(rtu() + QStringList{"scan", "--quick"});
    EXPECT_EQ(c.code, 1);
    EXPECT_TRUE(c.out.isEmpty());
    EXPECT_TRUE(c.err.contains("no device answered")) << c.err.toStdString();

    c = run({"--serial", "/nonexistent/tty", "scan", "--quick"});
    EXPECT_EQ(c.code, 1);
    EXPECT_TRUE(c.err.contains("could not be opened")) << c.err.toStdString();

    for (const QStringList &bad : {rtu() + QStringList{"scan", "x"},
                                   rtu() + QStringList{"read", "energy", "--quick"},
                                   rtu() + QStringList{"--id", "0", "scan"},
                                   rtu() + QStringList{"--equipment-password", "1", "scan"}})
        EXPECT_EQ(run(bad).code, 2) << bad.join(' ').toStdString();
}

// scan where the answer is not a plain TVK: a gateway that answers every unit id is one line;
// replies that are no TVK are named; --verbose shows the frames; a device slower than the
// finder's reply time-out is missed, and the message names the setting and its value.
TEST_F(Cli, ScanNamesGatewaysForeignAnswersFramesAndTheReplyTimeOut)
{
    // Model "TVK-01", version "V1.0 2024", as the model/version screen lays them out.
    const QByteArray block("1V0.2 20\0" "4" "VT-K10", 16);
    linktest::ScriptedPeer gateway(true, [&](const QByteArray &req) {
        const QByteArray pdu = QByteArray(1, req[6]) + char(3) + char(16) + block;
        return std::vector<QByteArray>{linktest::ScriptedPeer::mbap(linktest::ScriptedPeer::mbapId(req), pdu)};
    });
    ASSERT_NE(gateway.port(), 0);
    CliRun c = run({"--tcp", QStringLiteral("127.0.0.1:%1").arg(gateway.port()), "--mbap", "scan"});
    EXPECT_EQ(c.code, 0) << c.err.toStdString();
    EXPECT_EQ(c.outLines(), QStringList{"address 1 (answers every address), Modbus TCP, \"TVK-01 V1.0 2024\""})
        << c.out.toStdString();
    EXPECT_EQ(gateway.requests(), 4);

    struct Row { sim::Fault fault; int param; QStringList link; QString what; };
    const Row rows[] = {
        {sim::Fault::Exception, 2, mbap(), "address 1, Modbus TCP: exception reply, code 2 (illegal data address)"},
        {sim::Fault::WrongId, 0, rtu(), "address 1, RTU over TCP: a reply from address 2"},
        {sim::Fault::BadCrc, 0, rtu(), "address 1, RTU over TCP: a damaged reply"},
    };
    for (const Row &r : rows) {
        sim->setFault(r.fault, r.param, true);
        c = run(r.link + QStringList{"scan", "--quick"});
        EXPECT_EQ(c.code, 1) << r.what.toStdString();
        EXPECT_TRUE(c.out.isEmpty()) << c.out.toStdString();
        EXPECT_TRUE(c.err.contains("something answered, but not as a TVK device")) << c.err.toStdString();
        EXPECT_TRUE(c.err.contains(r.what)) << c.err.toStdString();
        EXPECT_FALSE(c.err.contains("no device answered")) << c.err.toStdString();
    }

    sim->setFault(sim::Fault::None);
    c = run(mbap() + QStringList{"--verbose", "scan", "--quick"});
    EXPECT_EQ(c.code, 0) << c.err.toStdString();
    EXPECT_TRUE(c.err.contains(QRegularExpression(R"(-> 00 01 00 00 00 06 01 03 03 47 00 08 )")))
        << c.err.toStdString();
    EXPECT_TRUE(c.err.contains(QRegularExpression(R"(<- 00 01 00 00 00 13 01 03 10 .* result 1)")))
        << c.err.toStdString();

    // Answers in 0.3 s: the default reply time-out (0.25 s) misses it and says so.
    sim->setFault(sim::Fault::Delay, 300, true);
    c = run(mbap() + QStringList{"scan", "--quick"});
    EXPECT_EQ(c.code, 1);
    EXPECT_TRUE(c.err.contains("[Link] FinderReplyTimeout")) << c.err.toStdString();
    EXPECT_TRUE(c.err.contains("0.25 s")) << c.err.toStdString();
    {
        QFile ini(config.filePath("tvk.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("FinderReplyTimeout=1\n");
    }
    c = run(mbap() + QStringList{"scan", "--quick"});
    EXPECT_EQ(c.code, 0) << c.err.toStdString();
    EXPECT_TRUE(c.out.startsWith("address 1, Modbus TCP")) << c.out.toStdString();
}

// Files handed to tvk-cli that could hurt it: a disk that fills up, FIFOs and devices, ------
// settings and language files that are not regular files, password lines too long.

namespace {


} // namespace

TEST_F(Cli, ABackupThatCannotBeWrittenWholeExitsTwoAndKeepsTheOldBackup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("device.bin");
    fillConfig(*sim, 3);
    ASSERT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    const QByteArray old = fileBytes(file);
    ASSERT_GT(old.size(), 100);

    fillConfig(*sim, 4);
    // In tvk-cli's own process: files may grow to 100 bytes at most, as on a disk that fills.
    QProcess probe;
    if (!testsupport::limitFileSize(probe, 100))
        GTEST_SKIP() << "no file-size limit for a program on this system";
    const CliRun r = runWith(mbap() + QStringList{"backup", file}, {}, {}, {},
                             [](QProcess &p) { testsupport::limitFileSize(p, 100); });
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("tvk-cli: backup: " + file + ": ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
    EXPECT_EQ(fileBytes(file), old); // byte for byte
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"device.bin"});

    // The same backup without the limit goes through.
    EXPECT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    EXPECT_EQ(fileBytes(file), configText(*sim));
}

TEST_F(Cli, WhatIsNotARegularFileIsNeitherReplacedNorWaitedOn)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    if (!makeFifo(fifo))
        GTEST_SKIP() << "no FIFO on this system";
    const QStringList pw{"--equipment-password", "1234", "--relay-password", "5678"};

    // A FIFO or a folder as the backup: refused before the device is read, left as it is.
    for (const QString &target : {fifo, dir.path()}) {
        sim->clearRequests();
        const CliRun r = run(mbap() + QStringList{"backup", target});
        EXPECT_EQ(r.code, 2) << target.toStdString();
        EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
        EXPECT_EQ(sim->requestCount(), 0);
    }
    EXPECT_TRUE(isFifo(fifo));

    // A FIFO nobody writes to as the file to restore: refused at once, nothing sent.
    CliRun r = run(mbap() + QStringList{"restore", fifo} + pw);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
    EXPECT_EQ(sim->requestCount(), 0);

    // A symbolic link to a regular file keeps working both ways; the link stays a link.
    const QString real = dir.filePath("real.bin"), link = dir.filePath("link.bin");
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an old backup");
    }
    ASSERT_TRUE(QFile::link(real, link));
    fillConfig(*sim, 5);
    r = run(mbap() + QStringList{"backup", link});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(real), configText(*sim));
    const QByteArray saved = configText(*sim);
    fillConfig(*sim, 6);
    r = run(mbap() + QStringList{"restore", link} + pw);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(configText(*sim), saved);
}

TEST_F(Cli, SettingsOrLanguageFilesThatAreNotRegularFilesDoNotHoldItUp)
{
    // tvk.ini a FIFO: the settings' defaults, no wait.
    if (!testsupport::programRunsAlone())
        GTEST_SKIP() << "the program does not start without the libraries beside it";
    ASSERT_TRUE(QFile::remove(config.filePath("tvk.ini")));
    ASSERT_TRUE(makeFifo(config.filePath("tvk.ini")));
    CliRun r = run(mbap() + QStringList{"read", "passwords"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList({"1234", "5678"}));
    EXPECT_TRUE(isFifo(config.filePath("tvk.ini")));
    ASSERT_TRUE(QFile::remove(config.filePath("tvk.ini")));
    writeSettings(0);

    // language.ini a FIFO, or a link to an endless device: the program's messages without
    // the language file (before, a link to /dev/zero grew tvk-cli to 2 GB and aborted it).
    for (const QString &kind : {QStringLiteral("fifo"), testsupport::endlessDevice()}) {
        QTemporaryDir alone;
        const QString copy = alone.filePath("tvk-cli");
        ASSERT_TRUE(QFile::copy(testsupport::programPath(testsupport::binDir(), "tvk-cli"), copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeUser);
        const QString language = alone.filePath("language.ini");
        if (kind == "fifo")
            ASSERT_TRUE(makeFifo(language));
        else
            ASSERT_TRUE(QFile::link(kind, language));
        r = run(mbap() + QStringList{"read", "passwords"}, copy);
        EXPECT_EQ(r.code, 0) << kind.toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.outLines(), QStringList({"1234", "5678"})) << kind.toStdString();
        sim->clearRequests();
        sim->setFaultAfter(1, sim::Fault::Exception, 4); // the write, after the history's read
        r = run(mbap() + QStringList{"write", "digital-config", "0000"}, copy);
        EXPECT_EQ(r.code, 1) << kind.toStdString();
        EXPECT_EQ(r.errLines().size(), 1) << kind.toStdString() << ": " << r.err.toStdString();
        expectReadThenWrite(*sim, 815);
    }
}

TEST_F(Cli, APasswordLineLongerThan64CharactersIsRefusedAndNothingIsSent)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("good.bin");
    ASSERT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    const QStringList args = mbap() + QStringList{"restore", file, "--equipment-password", "-",
                                                  "--relay-password", "-"};
    const struct Case {
        QByteArray input;
        const char *which;
    } refused[] = {
        {QByteArray(70, '0') + "1234\n5678\n", "equipment"}, // cut at 64 it read as password 0
        {QByteArray(65, '1') + "\n5678\n", "equipment"},
        {QByteArray(64, ' ') + "1\n5678\n", "equipment"},
        {"1234\n" + QByteArray(100, ' ') + "5678\n", "relay"},
        {"1234\n" + QByteArray(1 << 20, '7'), "relay"}, // no line end at all
    };
    for (const Case &c : refused) {
        sim->clearRequests();
        const CliRun r = runWith(args, {}, c.input);
        EXPECT_EQ(r.code, 2) << c.input.left(80).toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("tvk-cli: %1 password: is not a number").arg(c.which)))
            << r.err.toStdString();
        EXPECT_EQ(sim->requestCount(), 0) << c.input.left(80).toStdString();
    }
    // 64 characters, blanks included, and a CR LF line end: taken.
    sim->clearRequests();
    const CliRun r = runWith(args, {}, QByteArray(60, ' ') + "1234\r\n5678\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Two passwords, eight ranges each read for the change history and written, then read back.
    EXPECT_EQ(sim->requestCount(), 26);
}

TEST_F(Cli, TvkSimAndTvkCliGivenTheSameHostAndPortSpeakTheSameFraming)
{
    QProcess device;
    device.start(testsupport::programPath(testsupport::binDir(), "tvk-sim"), {"--tcp", "127.0.0.1:0", "--still"});
    ASSERT_TRUE(device.waitForReadyRead(10000));
    const QString port = QString::fromLatin1(device.readLine().trimmed());
    ASSERT_FALSE(port.isEmpty());
    const CliRun r = run({"--tcp", "127.0.0.1:" + port, "read", "passwords"});
    device.terminate();
    device.waitForFinished(5000);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList({"1234", "5678"}));
}

TEST_F(Cli, AReplyInTheOtherFramingSaysWhichFramingTheDeviceSpeaks)
{
    using linktest::ScriptedPeer;
    const QByteArray values = QByteArray::fromHex("00010002"); // registers 802 and 803
    // Takes RTU requests, answers in Modbus TCP.
    ScriptedPeer answersMbap(false, [&](const QByteArray &req) {
        return std::vector<QByteArray>{ScriptedPeer::mbap(1, req.left(2) + char(4) + values)};
    });
    // Takes Modbus TCP requests, answers with RTU frames.
    ScriptedPeer answersRtu(true, [&](const QByteArray &req) {
        return std::vector<QByteArray>{ScriptedPeer::rtu(req.mid(6, 2) + char(4) + values)};
    });
    ASSERT_NE(answersMbap.port(), 0);
    ASSERT_NE(answersRtu.port(), 0);

    CliRun r = run({"--tcp", QStringLiteral("127.0.0.1:%1").arg(answersMbap.port()), "read", "passwords"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("result -2")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the device seems to speak Modbus TCP (add --mbap)")) << r.err.toStdString();

    r = run({"--tcp", QStringLiteral("127.0.0.1:%1").arg(answersRtu.port()), "--mbap", "read", "passwords"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the device seems to speak RTU frames over TCP (leave out --mbap"))
        << r.err.toStdString();

    // A device that keeps silent at frames of the other framing (the simulator does): the
    // failure says which framing was spoken and that the other one may be the device's.
    r = run({"--tcp", QStringLiteral("127.0.0.1:%1").arg(mbapPort), "read", "passwords"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("result -4")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("this link: RTU frames; Modbus TCP on port 502 or with --mbap"))
        << r.err.toStdString();
}

// Configuration files by name: show, diff, and the check after a restore --------------------

// show prints one stable line per setting; --json the same settings as objects.
TEST_F(Cli, ShowNamesEverySetting)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("device.bin");
    fillConfig(*sim, 3);
    sim->setReg(816, 4);   // relay 1 multi-function
    sim->setReg(827, 9);   // relay 2: no mode the device knows
    sim->setReg(158, 955); // potentiometer 3 maximum, tenths of a percent
    sim->setReg(125, 13);  // analog output 1 follows PΣ
    ASSERT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    sim->clearRequests();

    CliRun r = run({"show", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.outLines();
    EXPECT_EQ(lines.size(), 93);
    for (const char *line : {"relay1.mode = 4 (multi-function)",
                             "relay2.mode = 9 [not a value the device takes]",
                             "potentiometer3.maximum = 95.5 %",
                             "analog-output-1.variable = 13 (PΣ)"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
    EXPECT_EQ(run({"show", file}).out, r.out); // stable
    EXPECT_EQ(sim->requestCount(), 0);         // the file alone

    r = run({"show", file, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray all = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(all.size(), 93);
    bool seen = false;
    for (const QJsonValue &v : all)
        if (v["key"].toString() == "relay1.mode") {
            seen = true;
            EXPECT_EQ(v["value"].toInt(), 4);
            EXPECT_EQ(v["meaning"].toString(), "Multi-function");
            EXPECT_EQ(v["name"].toString(), "Mode");
            EXPECT_TRUE(v["valid"].toBool());
        }
    EXPECT_TRUE(seen);
}

// One setting changed in each range of the device: diff names exactly those and exits 3;
// after a restore nothing differs; two files compare offline.
TEST_F(Cli, DiffAgainstTheDeviceAndBetweenFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("device.bin"), other = dir.filePath("other.bin");
    fillConfig(*sim, 5);
    ASSERT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    CliRun r = run(rtu() + QStringList{"diff", file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("# 0 differ, 93 same")) << r.out.toStdString();
    // The device named as its model/version screen reads it.
    EXPECT_TRUE(r.out.startsWith("# device: model TVK-A1, version V2.07-b113\n")) << r.out.toStdString();

    const std::pair<int, const char *> changes[] = {
        {107, "analog-input.curve-mode"}, {125, "analog-output-1.variable"},
        {160, "potentiometer4.maximum"},  {814, "equipment.demand-period"},
        {828, "relay2.value1"},           {838, "relays.source"},
        {929, "relay2.f5.value"},         {164, "analog-output-2.variable"}};
    QStringList keys;
    for (auto [reg, key] : changes) {
        sim->setReg(reg, quint16(sim->reg(reg) ^ 0x0100));
        keys << QString::fromLatin1(key);
    }
    r = run(mbap() + QStringList{"diff", file});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    QStringList reported;
    for (const QString &l : r.outLines())
        if (!l.startsWith('#'))
            reported << l.section(':', 0, 0);
    reported.sort();
    keys.sort();
    EXPECT_EQ(reported, keys) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("# 8 differ, 85 same")) << r.out.toStdString();

    r = run(mbap() + QStringList{"diff", file, "--json"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8())["differ"].toArray().size(), 8);

    ASSERT_EQ(run(mbap() + QStringList{"backup", other}).code, 0);
    sim->clearRequests();
    r = run({"diff", file, other});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.outLines().size(), 9) << r.out.toStdString();
    EXPECT_EQ(run({"diff", file, file}).code, 0);
    EXPECT_EQ(sim->requestCount(), 0);

    // Files that cannot be read, and options where they do not belong: usage, exit 2.
    EXPECT_EQ(run({"diff", file, dir.filePath("none.bin")}).code, 2);
    EXPECT_EQ(run({"show", dir.path()}).code, 2);
    EXPECT_EQ(run(mbap() + QStringList{"show", file}).code, 2);
    EXPECT_EQ(run(mbap() + QStringList{"read", "relays", "--no-verify"}).code, 2);
    // A device that does not answer: exit 1.
    sim->setFault(sim::Fault::Exception, 4, true);
    EXPECT_EQ(run(mbap() + QStringList{"diff", file}).code, 1);
    sim->setFault(sim::Fault::None);

    const QStringList pw{"--equipment-password", "1234", "--relay-password", "5678"};
    ASSERT_EQ(run(mbap() + QStringList{"restore", file} + pw).code, 0);
    EXPECT_EQ(run(mbap() + QStringList{"diff", file}).code, 0);
}

// A device that quietly clamps a value: the restore reads back, names the setting on stderr
// and exits 1; --no-verify does not read back.
TEST_F(Cli, RestoreChecksWhatTheDeviceTook)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("device.bin");
    fillConfig(*sim, 9);
    sim->setReg(817, 2305); // relay 1 value 1: 23.05
    ASSERT_EQ(run(mbap() + QStringList{"backup", file}).code, 0);
    fillConfig(*sim, 10);
    const QStringList pw{"--equipment-password", "1234", "--relay-password", "5678"};

    sim->setFault(sim::Fault::Clamp, 817, true);
    CliRun r = run(mbap() + QStringList{"restore", file} + pw);
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_EQ(r.errLines()[0], "tvk-cli: restore: relay1.value1: sent 23.05, the device holds 1");

    fillConfig(*sim, 10);
    sim->clearRequests();
    r = run(mbap() + QStringList{"restore", file, "--no-verify"} + pw);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The passwords and the eight ranges, each with the change history's read before its
    // write; nothing read back.
    EXPECT_EQ(sim->requestCount(), 18);
    QList<int> functions;
    for (const QByteArray &pdu : sim->requests())
        functions << quint8(pdu.at(0));
    EXPECT_EQ(functions, (QList<int>{16, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16, 3, 16}));
    sim->setFault(sim::Fault::None);
    EXPECT_EQ(run(mbap() + QStringList{"show", file, "--no-verify"}).code, 2);
}

namespace {

// The change history from tvk-cli: history --json lists each write with its id, block and
// changed settings; undo writes the bytes before back exactly, and only while the device
// still holds what the record wrote.
TEST_F(Cli, HistoryListsTheWritesAndUndoTakesBackOnlyWhatIsStillThere)
{
    for (int k = 0; k < 10; ++k)
        sim->setReg(153 + k, quint16(100 + k));
    QByteArray before;
    for (int k = 0; k < 10; ++k)
        before += char(0) + char(100 + k);
    CliRun r = run(mbap() + QStringList{"write-range", "153", "00c8" "0065"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(sim->reg(153), 200);

    r = run({"history", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonArray all = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(all.size(), 1) << r.out.toStdString();
    QJsonObject o = all[0].toObject();
    EXPECT_EQ(o["id"].toInt(), 1);
    EXPECT_EQ(o["start"].toInt(), 153);
    EXPECT_EQ(o["count"].toInt(), 2);
    EXPECT_EQ(o["outcome"].toString(), "taken");
    EXPECT_EQ(o["block"].toString(), "pot-ranges");
    const QJsonArray changed = o["changes"].toArray();
    ASSERT_EQ(changed.size(), 1) << "register 154 was written with what it held";
    // By the named view: the device holds tenths of a percent.
    EXPECT_EQ(changed[0].toObject()["key"].toString(), "potentiometer1.minimum");
    EXPECT_EQ(changed[0].toObject()["before"].toString(), "10 %");
    EXPECT_EQ(changed[0].toObject()["after"].toString(), "20 %");

    // Undo: the read of the block, then the write of the bytes before; recorded as the undo.
    sim->clearRequests();
    r = run(mbap() + QStringList{"undo", "1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QByteArray now;
    for (int k = 0; k < 10; ++k)
        now += char(sim->reg(153 + k) >> 8) + char(sim->reg(153 + k));
    EXPECT_EQ(now.toHex(), before.toHex());
    QList<int> functions;
    for (const QByteArray &pdu : sim->requests())
        functions << quint8(pdu.at(0));
    EXPECT_EQ(functions, (QList<int>{3, 16}));
    r = run({"history", "--json"});
    all = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].toObject()["id"].toInt(), 2); // newest first
    EXPECT_EQ(all[0].toObject()["undoOf"].toInt(), 1);

    // Changed again by someone else since record 3: nothing is written, the difference named.
    ASSERT_EQ(run(mbap() + QStringList{"write-range", "153", "012c"}).code, 0);
    sim->setReg(153, 301);
    sim->clearRequests();
    r = run(mbap() + QStringList{"undo", "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("potentiometer1.minimum: record wrote 30 %, device holds 30.1 %"))
        << r.err.toStdString();
    functions.clear();
    for (const QByteArray &pdu : sim->requests())
        functions << quint8(pdu.at(0));
    EXPECT_EQ(functions, (QList<int>{3})) << "read only: nothing written";
    EXPECT_EQ(sim->reg(153), 301);
    EXPECT_EQ(QJsonDocument::fromJson(run({"history", "--json"}).out.toUtf8()).array().size(), 3);

    // An id the history does not hold, and history with a stray word: usage.
    EXPECT_EQ(run(mbap() + QStringList{"undo", "99"}).code, 2);
    EXPECT_EQ(run({"history", "all"}).code, 2);
}

} // namespace

namespace {

// Undo takes back only one record consistent with itself, of a configuration range: a line
// that reads the block back elsewhere than it writes it, an id two records carry, a write over
// the energy reset are refused before the link is opened, and the device is untouched.
TEST_F(Cli, UndoRefusesWhatIsNotOneConsistentConfigurationRecord)
{
    const QString journal = config.filePath("journal.jsonl"), rotated = config.filePath("journal.1.jsonl");
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto record = [this](int id, int start, const QByteArray &before, const QByteArray &written) {
        return QStringLiteral(R"({"id":%1,"time":"2024-05-01T10:00:00.000Z","link":{"port":100,"address":1,)"
                              R"("ip":"127.0.0.1","tcpPort":%2},"start":%3,"count":%4,"before":"%5","written":"%6","outcome":"taken"})")
                   .arg(id).arg(mbapPort).arg(start).arg(written.size() / 2)
                   .arg(QString::fromLatin1(before.toHex()), QString::fromLatin1(written.toHex()))
                   .toUtf8() + "\n";
    };
    const QStringList pw{"--equipment-password", "1234", "--relay-password", "5678"};
    QByteArray at839, at804;
    for (int k = 0; k < 8; ++k) {
        at839 += char(sim->reg(839 + k) >> 8) + char(sim->reg(839 + k));
        at804 += char(sim->reg(804 + k) >> 8) + char(sim->reg(804 + k));
    }
    // The forged record: checked at 839, where the device holds what it "wrote".
    QByteArray forged = record(1, 804, QByteArray::fromHex("0011") + QByteArray(14, '\0'), at839);
    forged.replace(R"("start":804)", R"("readStart":839,"start":804)");
    write(journal, forged);
    sim->clearRequests();
    CliRun r = run(mbap() + QStringList{"undo", "1"} + pw);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("undo 1: that record of the change history is damaged")) << r.err.toStdString();
    EXPECT_EQ(sim->requestCount(), 0);

    // Id 2 twice (the rotated file and the current one): neither is undone.
    sim->setReg(106, 0x0303);
    write(rotated, record(1, 106, QByteArray::fromHex("0000"), QByteArray::fromHex("0101"))
                       + record(2, 106, QByteArray::fromHex("0101"), QByteArray::fromHex("0303")));
    write(journal, record(2, 106, QByteArray::fromHex("0000"), QByteArray::fromHex("0303")));
    r = run(mbap() + QStringList{"undo", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("undo 2: 2 records of the change history carry that id")) << r.err.toStdString();
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(sim->reg(106), 0x0303);
    // The next record is numbered past both files.
    ASSERT_EQ(run(mbap() + QStringList{"write-range", "153", "00c8"}).code, 0);
    r = run({"history", "--json"});
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).array()[0].toObject()["id"].toInt(), 3);

    // A write over the energy reset is recorded, and never undone.
    ASSERT_EQ(run(mbap() + QStringList{"write-range", "1000", "0000"} + pw.mid(0, 2)).code, 0);
    r = run({"history", "--json"});
    const QJsonObject reset = QJsonDocument::fromJson(r.out.toUtf8()).array()[0].toObject();
    EXPECT_EQ(reset["start"].toInt(), 1000);
    EXPECT_EQ(reset["id"].toInt(), 4);
    sim->clearRequests();
    r = run(mbap() + QStringList{"undo", "4"} + pw.mid(0, 2));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("only configuration is undone")) << r.err.toStdString();
    EXPECT_EQ(sim->requestCount(), 0);
    QByteArray now804;
    for (int k = 0; k < 8; ++k)
        now804 += char(sim->reg(804 + k) >> 8) + char(sim->reg(804 + k));
    EXPECT_EQ(now804.toHex(), at804.toHex());
}

// The history file a FIFO or a link to a device: the write goes through at once without the
// read it would have recorded, the history says why it is not kept; reading the history
// neither waits nor runs out of memory. A full disk is said as what it is.
TEST_F(Cli, AHistoryFileOfTheWrongKindIsSaidNeverWaitedOn)
{
    const QString journal = config.filePath("journal.jsonl");
    QStringList kinds;
    if (makeFifo(config.filePath("fifo")))
        kinds << "fifo";
    for (const QString &device : {QStringLiteral("/dev/null"), testsupport::endlessDevice()})
        if (!device.isEmpty() && QFileInfo::exists(device))
            kinds << device;
    if (kinds.isEmpty())
        GTEST_SKIP() << "no FIFO or device on this system";
    for (const QString &kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        QFile::remove(journal);
        if (kind == "fifo")
            ASSERT_TRUE(QFile::rename(config.filePath("fifo"), journal));
        else
            ASSERT_TRUE(QFile::link(kind, journal));
        sim->clearRequests();
        CliRun r = run(mbap() + QStringList{"write-range", "153", "00c9"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(sim->reg(153), 0xc9);
        EXPECT_TRUE(r.err.contains(journal + " is not a regular file")) << r.err.toStdString();
        QList<int> functions;
        for (const QByteArray &pdu : sim->requests())
            functions << quint8(pdu.at(0));
        EXPECT_EQ(functions, QList<int>{16}) << "no read for a record that cannot be kept";
        r = run({"history"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("history: " + journal + " is not a regular file")) << r.err.toStdString();
        if (kind == "fifo")
            ASSERT_TRUE(QFile::rename(journal, config.filePath("fifo")));
    }

    // The disk full (a file-size limit in tvk-cli's process): not "in use by another program".
    QFile::remove(journal);
    QProcess probe;
    if (!testsupport::limitFileSize(probe, 200))
        GTEST_SKIP() << "no file-size limit for a program on this system";
    const CliRun r = runWith(mbap() + QStringList{"write-range", "153", "00ca"}, {}, {}, {},
                             [](QProcess &p) { testsupport::limitFileSize(p, 200); });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(sim->reg(153), 0xca);
    EXPECT_TRUE(r.err.contains("could not be written")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("another program")) << r.err.toStdString();
}

} // namespace
