// The simulator's frame log never shows a password: not for a write it serves, nor for one
// it drops (bad CRC, cut short), whose bytes would otherwise be printed whole.
#include "sim/sim.h"
#include "tests/sim/client.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QMutex g_mutex;
QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QByteArray(context.category) == "tvk.sim.frames") {
        QMutexLocker lock(&g_mutex);
        g_lines << text;
    }
}

QStringList lines()
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

TEST(SimFrameLog, PasswordWritesAreMaskedEvenWhenTheFrameIsDropped)
{
    QLoggingCategory::setFilterRules("tvk.sim.frames.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        sim::Simulator device;
        const quint16 port = device.listenTcp(sim::Framing::Rtu);
        ASSERT_NE(port, 0);
        simtest::Tcp link(port);
        ASSERT_TRUE(link.connected);
        // Relay password 0x162E (5678) written: once served, once with its CRC spoilt, once
        // cut short after the data.
        const QByteArray pdu = simtest::bytes({0x10, 0x03, 0x23, 0x00, 0x01, 0x02, 0x16, 0x2E});
        QByteArray good = simtest::rtu(1, pdu);
        simtest::rtuCall(link, pdu);
        QByteArray bad = good;
        bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0xFF);
        link.send(bad);
        link.quiet(200);
        link.send(good.left(good.size() - 1));
        link.quiet(400);
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("tvk.sim.frames.debug=false");

    const QStringList seen = lines();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.filter("bad CRC").size() == 1) << seen.join('\n').toStdString();
    for (const QString &line : seen) {
        EXPECT_FALSE(line.contains("16 2e", Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains("162e", Qt::CaseInsensitive)) << line.toStdString();
    }
}

} // namespace
