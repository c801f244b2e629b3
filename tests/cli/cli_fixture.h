#pragma once
// The tvk-cli tests' view of the device fixture: the real binary run with QProcess against
// the simulated device on loopback (both TCP framings), with a settings folder of its own per
// test; the test's own link stays closed.
#include "sim/sim.h"
#include "tests/support/device_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/system.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace clitest {

struct CliRun {
    int code = -1;
    QString out, err;
    QStringList outLines() const { return out.split('\n', Qt::SkipEmptyParts); }
    QStringList errLines() const { return err.split('\n', Qt::SkipEmptyParts); }
};

class Cli : public testsupport::DeviceFixture {
protected:
    testsupport::DeviceSetup setup() const override
    {
        testsupport::DeviceSetup s;
        s.openLink = false;
        return s;
    }
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(config.isValid());
        writeSettings(0);
        mbapPort = serveTcp(sim::Framing::Mbap);
        rtuPort = serveTcp(sim::Framing::Rtu);
        ASSERT_NE(mbapPort, 0);
        ASSERT_NE(rtuPort, 0);
    }

    // The link's time constants; pause: seconds after every exchange.
    void writeSettings(double pause)
    {
        QFile ini(config.filePath("tvk.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Link]\nPause=" + QByteArray::number(pause)
                  + "\nReplyTimeout=0.3\nRetryTimeout=0.3\nPortTimeout=1\n"
                    "MbapPolls=40\nRtuTcpPolls=40\nDigitalInputPause=0.01\n");
    }

    CliRun run(const QStringList &args, const QString &program = {})
    {
        return runWith(args, {}, {}, program);
    }
    // With further environment variables and what standard input holds.
    CliRun runWith(const QStringList &args, const QList<QPair<QString, QString>> &vars,
                   const QByteArray &input, const QString &program = {},
                   const std::function<void(QProcess &)> &prepare = {})
    {
        QProcess p;
        if (prepare)
            prepare(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TVK_CONFIG_DIR", config.path());
        for (const auto &[name, value] : vars)
            env.insert(name, value);
        p.setProcessEnvironment(env);
        p.start(program.isEmpty() ? testsupport::programPath(testsupport::binDir(), "tvk-cli") : program, args);
        p.write(input);
        p.closeWriteChannel();
        CliRun r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            // A program that never started (Wine now and then fails to start one) is told
            // apart from one that hangs.
            ADD_FAILURE() << "tvk-cli did not finish (" << p.errorString().toStdString()
                          << "): " << args.join(' ').toStdString();
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QStringList mbap() const { return {"--tcp", QStringLiteral("127.0.0.1:%1").arg(mbapPort), "--mbap"}; }
    QStringList rtu() const { return {"--tcp", QStringLiteral("127.0.0.1:%1").arg(rtuPort)}; }

    QTemporaryDir config;
    quint16 mbapPort = 0, rtuPort = 0;
};

// The eight ranges of a configuration file, as (start, count).
inline constexpr std::pair<int, int> kConfigRanges[8] = {{106, 14}, {124, 17}, {153, 10}, {806, 14},
                                                  {821, 10}, {832, 7},  {900, 30}, {163, 17}};

inline void fillConfig(sim::Simulator &s, int seed)
{
    for (auto [start, count] : kConfigRanges)
        for (int k = 0; k < count; ++k)
            s.setReg(start + k, quint16((start + k) * 29 + seed));
}

inline QByteArray configText(const sim::Simulator &s)
{
    QByteArray t;
    for (auto [start, count] : kConfigRanges)
        for (int k = 0; k < count; ++k) {
            const int v = s.reg(start + k);
            t += QByteArray::number(v >> 8) + ' ' + QByteArray::number(v & 0xFF) + ' ';
        }
    return t;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace clitest
