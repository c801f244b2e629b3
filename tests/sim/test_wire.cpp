// The simulator on the wire: frames, CRC, framings, exception codes, addresses, streams of
// requests and the request log.
#include "sim/framing.h"
#include "sim/regmap.h"
#include "sim/sim.h"
#include "tests/sim/client.h"
#include "tests/support/raw_socket.h"
#include "tests/support/system.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace simtest;

namespace {

// A plain blocking TCP client whose receive buffer is fixed small before it connects, so
// that what it does not read backs up into the server.
class RawClient {
public:
    RawClient(quint16 port, int receiveBuffer) : m_socket(port, receiveBuffer) {}
    bool connected() const { return m_socket.connected(); }
    bool sendAll(const QByteArray &b) { return m_socket.sendAll(b); }
    // True once the server has closed the connection (end of stream) within ms; bytes that
    // come meanwhile are dropped.
    bool closedByServer(int ms)
    {
        QElapsedTimer t;
        t.start();
        char chunk[4096];
        while (t.elapsed() < ms) {
            if (!m_socket.readable(int(std::max<qint64>(1, ms - t.elapsed()))))
                continue;
            const qint64 k = m_socket.receive(chunk, sizeof chunk);
            if (k == 0 || (k < 0 && testsupport::RawSocket::reset()))
                return true;
        }
        return false;
    }
    // One Modbus TCP read of register 815, answered whole.
    bool served()
    {
        if (!sendAll(mbap(7, 1, readPdu(815, 1))))
            return false;
        const QByteArray got = recvAll(11, 3000); // header, unit, function, count, one register
        return got.size() == 11 && got.left(9) == QByteArray::fromHex("000700000005010302");
    }
    // Reads until n bytes have come, the server closes, or ms pass without a byte.
    QByteArray recvAll(qsizetype n, int ms) { return m_socket.receiveAll(n, ms); }

private:
    testsupport::RawSocket m_socket;
};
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
    // Version "V2.07-b113" and model "TVK-A1", two characters a register, the first one low.
    EXPECT_EQ(c.call(readPdu(839, 8)), bytes({3, 16}) + QByteArray("2V0.-71b31" "VT-K1A", 16));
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

// Listening on every address ("*", or no host) takes clients of both families where the
// machine has IPv6, as a device on a network does; a named address only its own family.
TEST_F(SimWire, EveryAddressServesIpv4AndIpv6Clients)
{
    const quint16 any = s->listenTcp(sim::Framing::Mbap, "*");
    ASSERT_NE(any, 0);
    Tcp v4(any, "127.0.0.1");
    ASSERT_TRUE(v4.connected);
    EXPECT_EQ(v4.call(readPdu(804, 1)), hexBytes("03020001"));
    Tcp v6(any, "::1");
    if (!v6.connected)
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    EXPECT_EQ(v6.call(readPdu(804, 1)), hexBytes("03020001"));
    const quint16 v4only = s->listenTcp(sim::Framing::Mbap, "127.0.0.1");
    EXPECT_FALSE(Tcp(v4only, "::1").connected);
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
    if (!testsupport::hasPseudoTerminals())
        GTEST_SKIP() << "no pseudo-terminal on this system";
    const QString path = s->openPty(19200, 2);
    ASSERT_FALSE(path.isEmpty());
    QSerialPort port(path);
    port.setBaudRate(19200);
    port.setParity(QSerialPort::EvenParity);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << qPrintable(port.errorString());
    Stream c(&port);
    EXPECT_EQ(rtuCall(c, readPdu(839, 3)), rtu(1, bytes({3, 6}) + QByteArray("2V0.-7", 6)));
    EXPECT_EQ(rtuCall(c, writePdu(153, {5, 995})), rtu(1, hexBytes("1000990002")));
    EXPECT_EQ(s->reg(153), 5);
    EXPECT_EQ(s->reg(154), 995);
    c.send(rtu(3, readPdu(839, 3)));
    EXPECT_TRUE(c.quiet().isEmpty());
    EXPECT_EQ(rtuCall(c, readPdu(1001, 1)), rtu(1, hexBytes("8302")));
}

// --------------------------------------------------------------- streams and the request log

TEST_F(SimWire, RequestLogKeepsTheMostRecentRequestsAndCountsThemAll)
{
    Tcp c(s->listenTcp(sim::Framing::Mbap));
    ASSERT_TRUE(c.connected);
    // More requests than the log holds, all in one stream (frames cross the reads of the
    // server); each reads a different unmapped register, so each PDU is unique and each
    // answer is exception 2 (9 bytes).
    const int extra = 100, total = sim::Simulator::kRequestLogSize + extra;
    const auto pdu = [](int i) { return readPdu(0x3000 + i, 1); };
    QByteArray stream;
    for (int i = 0; i < total; ++i)
        stream += mbap(i, 1, pdu(i));
    c.send(stream);
    const QByteArray replies = c.recv(9 * total, 20000);
    ASSERT_EQ(replies.size(), 9 * total);
    EXPECT_EQ(replies.right(9), mbap(total - 1, 1, hexBytes("8302")));

    EXPECT_EQ(s->requestCount(), total);
    const QList<QByteArray> log = s->requests();
    ASSERT_EQ(log.size(), sim::Simulator::kRequestLogSize);
    for (int k : {0, 1, sim::Simulator::kRequestLogSize / 2, sim::Simulator::kRequestLogSize - 1})
        EXPECT_EQ(log[k], pdu(extra + k)) << k;

    s->clearRequests();
    EXPECT_EQ(s->requestCount(), 0);
    EXPECT_TRUE(s->requests().isEmpty());
    EXPECT_EQ(c.call(readPdu(804, 1)), hexBytes("03020001"));
    EXPECT_EQ(s->requests(), QList<QByteArray>{readPdu(804, 1)});
}

TEST_F(SimWire, RepliesTheClientIsSlowToTakeArriveWholeAndInOrder)
{
    // A client with a small receive buffer sends thousands of reads before it takes a single
    // reply: megabytes of replies, more than the socket buffers hold, so the server has to
    // keep what the kernel refuses and send it later, in order, while still reading requests.
    const quint16 port = s->listenTcp(sim::Framing::Mbap);
    Tcp ref(port);
    ASSERT_TRUE(ref.connected);
    const QByteArray longReply = ref.call(readPdu(100, 82)), shortReply = ref.call(readPdu(6, 2));
    ASSERT_EQ(longReply.size(), 2 + 164);

    RawClient c(port, 4096);
    ASSERT_TRUE(c.connected());
    const int n = 40000; // about 7 MB of replies
    const auto pdu = [](int i) { return i % 2 ? readPdu(6, 2) : readPdu(100, 82); };
    QByteArray stream;
    for (int i = 0; i < n; ++i)
        stream += mbap(i & 0xFFFF, 1, pdu(i));
    ASSERT_TRUE(c.sendAll(stream));
    QThread::msleep(100); // the server runs into full buffers meanwhile

    const qsizetype expected = qsizetype(n / 2) * (7 + longReply.size() + 7 + shortReply.size());
    const QByteArray replies = c.recvAll(expected, 5000); // 5 s without a byte: give up
    ASSERT_EQ(replies.size(), expected);
    qsizetype at = 0;
    for (int i = 0; i < n; ++i) {
        const QByteArray want = mbap(i & 0xFFFF, 1, i % 2 ? shortReply : longReply);
        if (replies.mid(at, want.size()) != want) {
            ADD_FAILURE() << "reply " << i << " differs";
            break;
        }
        at += want.size();
    }
    EXPECT_EQ(s->requestCount(), 2 + n);
}

TEST_F(SimWire, CloseFaultDropsTheRequestsBehindIt)
{
    Tcp c(s->listenTcp(sim::Framing::Mbap));
    ASSERT_TRUE(c.connected);
    s->setFault(sim::Fault::Close);
    // The closing request and a write behind it arrive together: the write is never served.
    c.send(mbap(1, 1, readPdu(804, 1)) + mbap(2, 1, writePdu(815, {0x0202})));
    EXPECT_TRUE(c.quiet().isEmpty());
    EXPECT_EQ(c.socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(s->reg(815), 0x0101);
    EXPECT_EQ(s->requestCount(), 1);

    Tcp again(s->listenTcp(sim::Framing::Mbap));
    ASSERT_TRUE(again.connected);
    EXPECT_EQ(again.call(readPdu(815, 1)), hexBytes("03020101"));
}

// Connections as a device keeps them: closed after the idle time-out, at most the limit open.
TEST(SimConnections, AnIdleConnectionIsClosedAndAWorkingOneIsKept)
{
    sim::Options o;
    o.moving = false;
    o.idleTimeoutMs = 300;
    sim::Simulator s(o);
    const quint16 port = s.listenTcp(sim::Framing::Mbap);
    RawClient idle(port, 65536), working(port, 65536);
    ASSERT_TRUE(idle.connected());
    ASSERT_TRUE(working.connected());
    // A request every 50 ms for two and a half idle times: each is answered, the connection
    // stays; the one that says nothing is closed meanwhile.
    QElapsedTimer t;
    t.start();
    int requests = 0;
    while (t.elapsed() < 750) {
        ASSERT_TRUE(working.served()) << "request " << requests;
        ++requests;
        QThread::msleep(50);
    }
    EXPECT_TRUE(idle.closedByServer(5000));
    EXPECT_TRUE(working.served());

    // 0: kept for ever (the program's own demonstration device).
    o.idleTimeoutMs = 0;
    sim::Simulator keeper(o);
    RawClient quiet(keeper.listenTcp(sim::Framing::Mbap), 65536);
    EXPECT_FALSE(quiet.closedByServer(600));
    EXPECT_TRUE(quiet.served());
}

TEST(SimConnections, AtTheLimitTheConnectionIdleLongestMakesRoom)
{
    sim::Options o;
    o.moving = false;
    o.maxConnections = 3;
    sim::Simulator s(o);
    const quint16 port = s.listenTcp(sim::Framing::Mbap);
    // One client at work and two that have said nothing yet, the older one first.
    RawClient working(port, 65536);
    ASSERT_TRUE(working.served());
    auto older = std::make_unique<RawClient>(port, 65536);
    auto newer = std::make_unique<RawClient>(port, 65536);
    ASSERT_TRUE(older->connected());
    ASSERT_TRUE(newer->connected());
    // A fourth: served; the one idle longest is closed to make room, the others stay.
    RawClient fourth(port, 65536);
    EXPECT_TRUE(fourth.served());
    EXPECT_TRUE(older->closedByServer(5000));
    EXPECT_TRUE(newer->served());
    EXPECT_TRUE(working.served());

    // Every connection at work now: a newcomer is turned away, nobody at work is closed.
    RawClient turnedAway(port, 65536);
    EXPECT_TRUE(turnedAway.closedByServer(5000));
    EXPECT_TRUE(working.served());
    EXPECT_TRUE(newer->served());
    EXPECT_TRUE(fourth.served());
    // Once one leaves, there is room again.
    newer.reset();
    RawClient next(port, 65536);
    EXPECT_TRUE(next.served());
}

// Two thousand connections opening and closing in bursts larger than the limit while one
// client polls: the poller is never the one closed, and every one of its requests is
// answered. (Closing the connection idle longest alone closed the poller: a burst of
// newcomers is newer than its last request.)
TEST(SimConnections, ChurnAtTheLimitNeverClosesAPollingClient)
{
    sim::Options o;
    o.moving = false;
    // Fifteen of each burst ask: with the poller that is more than the limit, so some of
    // them find every place at work whatever the pace of the machine.
    o.maxConnections = 12;
    sim::Simulator s(o);
    const quint16 port = s.listenTcp(sim::Framing::Mbap);
    RawClient poller(port, 65536);
    ASSERT_TRUE(poller.served());
    int served = 0, turnedAway = 0;
    for (int round = 0; round < 100; ++round) {
        // A burst of twenty: three in four ask once, the rest say nothing; all go after.
        std::vector<std::unique_ptr<RawClient>> burst;
        for (int i = 0; i < 20; ++i) {
            burst.push_back(std::make_unique<RawClient>(port, 65536));
            if (i % 4 != 3)
                (burst.back()->served() ? served : turnedAway) += 1;
        }
        ASSERT_TRUE(poller.served()) << "round " << round;
    }
    EXPECT_GT(served, 0);
    EXPECT_GT(turnedAway, 0) << "the limit was reached with every place at work";
}
