// The simulator on the wire: frames, CRC, framings, exception codes, addresses.
#include "sim/framing.h"
#include "sim/regmap.h"
#include "sim/sim.h"
#include "tests/sim/client.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace simtest;

namespace {
QByteArray hexBytes(const char *h) { return QByteArray::fromHex(h); }
} // namespace

TEST(SimFrames, CrcWorkedExamples)
{
    // Worked examples: a read of 60 registers from 6 and a write of one register 815.
    EXPECT_EQ(sim::withCrc(hexBytes("01030006003C")), hexBytes("01030006003CA5DA"));
    EXPECT_EQ(sim::withCrc(hexBytes("0110032F0001020001")), hexBytes("0110032F0001020001530F"));
    EXPECT_EQ(sim::crc16(QByteArray()), 0xFFFF);
    EXPECT_TRUE(sim::crcOk(hexBytes("01030006003CA5DA")));
    EXPECT_FALSE(sim::crcOk(hexBytes("01030006003CA5DB")));
}

TEST(SimFrames, RtuRequestLength)
{
    struct Row { const char *hex; int len; } rows[] = {
        {"", 0}, {"01", 0}, {"0103", 8}, {"0110", 0}, {"011003", 0}, {"01100001000204", 13},
        {"0110000100010200", 11}, {"0106", 8}, {"0111", -1}, {"012B", -1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(sim::rtuRequestLength(hexBytes(r.hex)), r.len) << r.hex;
}

TEST(SimFrames, MapRowsAndGaps)
{
    int mapped = 0;
    for (const sim::Block &b : sim::registerMap())
        mapped += b.count;
    EXPECT_EQ(mapped, 60 + 18 + 6 + 18 + 19 + 10 + 10 + 19 + 2 + 11 + 1 + 22 + 1 + 8 + 30 + 1 + 1 + 8);
    for (int a : {0, 5, 84, 99, 182, 801, 847, 899, 931, 999, 1001, 0x20E3, 0x20EC})
        EXPECT_EQ(sim::findBlock(a), nullptr) << a;
    for (int a : {6, 65, 83, 100, 181, 802, 846, 900, 930, 1000, 0x20E4, 0x20EB})
        EXPECT_NE(sim::findBlock(a), nullptr) << a;
}

class SimWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Options o;
        o.moving = false;
        s = std::make_unique<sim::Simulator>(o);
    }
    std::unique_ptr<sim::Simulator> s;
};

TEST_F(SimWire, MbapReadEchoesIdsAndServesTheImage)
{
    const quint16 port = s->listenTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);
    Tcp c(port);
    ASSERT_TRUE(c.connected);
    s->setF32(6, 230.5f); // 43 66 80 00

    QByteArray head;
    EXPECT_EQ(c.call(readPdu(6, 2), 1, 0xBEEF, &head), hexBytes("030443668000"));
    EXPECT_EQ(head, hexBytes("BEEF0000000701"));
    EXPECT_EQ(c.call(readPdu(839, 8)), bytes({3, 16}) + QByteArray("TVK-01V1.00 2024"));
    EXPECT_EQ(c.call(readPdu(802, 3)), hexBytes("030604D2162E0001")); // 1234, 5678, address 1
    // Unit 0 and 255 reach a TCP server too; another unit is no gateway target.
    EXPECT_EQ(c.call(readPdu(804, 1), 0xFF, 2, &head), hexBytes("03020001"));
    EXPECT_EQ(head, hexBytes("000200000005FF"));
    EXPECT_EQ(c.call(readPdu(804, 1), 0), hexBytes("03020001"));
    EXPECT_EQ(c.call(readPdu(804, 1), 7, 3, &head), hexBytes("830B"));
    EXPECT_EQ(head, hexBytes("00030000000307"));
    EXPECT_EQ(s->requests(), (QList<QByteArray>{readPdu(6, 2), readPdu(839, 8), readPdu(802, 3),
                                                 readPdu(804, 1), readPdu(804, 1)}));
    EXPECT_EQ(s->requestCount(), 5);
}

TEST_F(SimWire, ExceptionCodes)
{
    Tcp c(s->listenTcp(sim::Framing::Mbap));
    ASSERT_TRUE(c.connected);
    struct Row { QByteArray pdu; QByteArray reply; const char *why; } rows[] = {
        {bytes({5, 0, 6, 0xFF, 0}), hexBytes("8501"), "unknown function"},
        {bytes({0x2B, 0x0E, 1, 0}), hexBytes("AB01"), "unknown function"},
        {readPdu(84, 1), hexBytes("8302"), "gap 84-99"},
        {readPdu(80, 10), hexBytes("8302"), "read running into the gap"},
        {readPdu(847, 1), hexBytes("8302"), "gap 847-899"},
        {readPdu(0, 1), hexBytes("8302"), "below the map"},
        {readPdu(0x20EB, 2), hexBytes("8302"), "past the end"},
        {writePdu(6, {1}), hexBytes("9002"), "read-only"},
        {writePdu(118, {0, 0, 0, 0}), hexBytes("9002"), "write spanning 119 (free) and 120 (read-only)"},
        {writePdu(839, {0x4142}), hexBytes("9002"), "model is written at 0x20E4 only"},
        {readPdu(106, 0), hexBytes("8303"), "quantity 0"},
        {readPdu(106, 126), hexBytes("8303"), "quantity 126"},
        {bytes({16, 0, 106, 0, 0, 0}), hexBytes("9003"), "write quantity 0"},
        {bytes({16, 0, 106, 0, 1, 4, 0, 1, 0, 2}), hexBytes("9003"), "byte count 4 for 1 register"},
        {bytes({16, 0, 106, 0, 2, 4, 0, 1}), hexBytes("9003"), "data shorter than the byte count"},
        {bytes({3, 0, 106, 0}), hexBytes("8303"), "read request cut short"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(c.call(r.pdu).toHex(), r.reply.toHex()) << r.why;
    // Quantity 124 in a write (its 248 data bytes would not fit a Modbus frame anyway).
    EXPECT_EQ(c.call(bytes({16, 0, 106, 0, 124, 248})), hexBytes("9003"));
    EXPECT_EQ(c.call(bytes({16, 0, 106, 0, 124, 248}) + QByteArray(240, 0)), hexBytes("9003"));
}

TEST_F(SimWire, RtuOverTcp)
{
    Tcp c(s->listenTcp(sim::Framing::Rtu));
    ASSERT_TRUE(c.connected);
    EXPECT_EQ(rtuCall(c, readPdu(804, 1)), rtu(1, hexBytes("03020001")));
    EXPECT_EQ(rtuCall(c, writePdu(815, {1})), rtu(1, hexBytes("10032F0001")));
    EXPECT_EQ(s->reg(815), 1);

    // Bad CRC and another slave: no reply at all; the next good request is answered.
    QByteArray bad = rtu(1, readPdu(804, 1));
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x55);
    c.send(bad);
    EXPECT_TRUE(c.quiet().isEmpty());
    c.send(rtu(2, readPdu(804, 1)));
    c.send(rtu(2, writePdu(815, {0x0202})));
    EXPECT_TRUE(c.quiet().isEmpty());
    EXPECT_EQ(s->reg(815), 1);
    EXPECT_EQ(rtuCall(c, readPdu(815, 1)), rtu(1, hexBytes("03020001")));

    // A request in pieces, and two requests in one segment.
    const QByteArray req = rtu(1, writePdu(815, {0x0100}));
    for (char b : req) {
        c.send(QByteArray(1, b));
        QThread::msleep(5);
    }
    EXPECT_EQ(c.recv(8), rtu(1, hexBytes("10032F0001")));
    c.send(rtu(1, readPdu(815, 1)) + rtu(1, readPdu(804, 1)));
    EXPECT_EQ(c.recv(14), rtu(1, hexBytes("03020100")) + rtu(1, hexBytes("03020001")));

    // Unknown function: the frame ends at a silence and gets exception 1.
    EXPECT_EQ(rtuCall(c, bytes({0x11})), rtu(1, hexBytes("9101")));
    // Broadcast: executed, never answered.
    c.send(rtu(0, writePdu(815, {0x0303})));
    EXPECT_TRUE(c.quiet().isEmpty());
    EXPECT_EQ(s->reg(815), 0x0303);
}

TEST_F(SimWire, AnswersToTheAddressInRegister804)
{
    sim::Options o;
    o.id = 7;
    o.moving = false;
    sim::Simulator d(o);
    Tcp c(d.listenTcp(sim::Framing::Rtu));
    ASSERT_TRUE(c.connected);
    c.send(rtu(1, readPdu(804, 1)));
    EXPECT_TRUE(c.quiet().isEmpty());
    EXPECT_EQ(rtuCall(c, writePdu(802, {1234}), 7), rtu(7, hexBytes("1003220001")));
    // The reply to the address change still comes from the old address.
    EXPECT_EQ(rtuCall(c, writePdu(804, {9}), 7), rtu(7, hexBytes("1003240001")));
    EXPECT_EQ(rtuCall(c, readPdu(804, 1), 9), rtu(9, hexBytes("03020009")));
    EXPECT_EQ(rtuCall(c, writePdu(804, {0}), 9), rtu(9, hexBytes("9003")));
    EXPECT_EQ(rtuCall(c, writePdu(804, {248}), 9), rtu(9, hexBytes("9003")));
}

TEST_F(SimWire, Pty)
{
    const QString path = s->openPty(19200, 2);
    ASSERT_FALSE(path.isEmpty());
    QSerialPort port(path);
    port.setBaudRate(19200);
    port.setParity(QSerialPort::EvenParity);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << qPrintable(port.errorString());
    Stream c(&port);
    EXPECT_EQ(rtuCall(c, readPdu(839, 3)), rtu(1, bytes({3, 6}) + QByteArray("TVK-01")));
    EXPECT_EQ(rtuCall(c, writePdu(153, {5, 995})), rtu(1, hexBytes("1000990002")));
    EXPECT_EQ(s->reg(153), 5);
    EXPECT_EQ(s->reg(154), 995);
    c.send(rtu(3, readPdu(839, 3)));
    EXPECT_TRUE(c.quiet().isEmpty());
    EXPECT_EQ(rtuCall(c, readPdu(1001, 1)), rtu(1, hexBytes("8302")));
}
