// The transaction engine against the simulated device on all three paths: RTU on a real
// pseudo-terminal, Modbus TCP and RTU frames over real loopback TCP.
#include "tests/link/linkfixture.h"
#include "tests/link/peer.h"

#include "link/engine.h"
#include "link/exchange_text.h"
#include "link/framelog.h"
#include "link/link.h"
#include "link/observer.h"
#include "link/report.h"
#include "tests/support/fixtures.h"
#include "tests/support/raw_socket.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <cstring>

using namespace linktest;
using sim::Fault;

namespace {

const std::vector<std::string> kOk = {ICON_IDLE, ICON_SENDING, ICON_RECEIVING, ICON_IDLE};

class EngineTest : public LinkFixture, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        open(GetParam());
    }
    bool serial() const { return GetParam() == Path::Serial; }
    // The place a message names: "(:1)" on a serial port, "(127.0.0.1:port)" on TCP.
    std::string where() const
    {
        return serial() ? "(:1)" : "(127.0.0.1:" + std::to_string(TCP_Puerto) + ")";
    }
};

TEST_P(EngineTest, ReadSucceedsWithIconStages)
{
    sim->setF32(6, 230.5f);
    sim->setReg(8, 0x4120);
    sim->setReg(9, 0x0000);
    reported.clear();
    ASSERT_EQ(rawRead(6, 4), 1);
    EXPECT_EQ(reply[0], 1);
    EXPECT_EQ(reply[1], 3);
    EXPECT_EQ(reply[2], 8);
    EXPECT_EQ(QByteArray((char *)reply + 7, 4).toHex(), "41200000");
    EXPECT_EQ(link_last_reply_length, serial() || GetParam() == Path::RtuTcp ? 13 : 11);
    EXPECT_EQ(reported.icons, kOk);
    EXPECT_TRUE(reported.errors.empty());
    EXPECT_EQ(sim->requestCount(), 1);
}

TEST_P(EngineTest, WriteSucceeds)
{
    ASSERT_EQ(rawWrite(815, QByteArray::fromHex("0102")), 1);
    EXPECT_EQ(sim->reg(815), 0x0102);
    EXPECT_EQ(QByteArray((char *)reply, 6).toHex(), "0110032f0001");
}

TEST_P(EngineTest, ExceptionIsMinus3AndReported)
{
    sim->setFault(Fault::Exception, 2);
    reported.clear();
    ASSERT_EQ(rawRead(6, 2, 1), -3);
    EXPECT_EQ(reply[1], 0x83);
    EXPECT_EQ(reply[2], 2);
    ASSERT_EQ(reported.errors.size(), 1u);
    EXPECT_EQ(reported.errors[0].first, "Communication error - TVK");
    // Modbus TCP keeps the original's message without a line break.
    const std::string sep = GetParam() == Path::Mbap ? "" : "\n";
    EXPECT_EQ(reported.errors[0].second, "Communication error" + sep + where());
    const std::vector<std::string> icons = {ICON_IDLE, ICON_SENDING, ICON_RECEIVING,
                                            ICON_FAILURE, ICON_IDLE};
    EXPECT_EQ(reported.icons, icons);
    // Silent when not reporting.
    sim->setFault(Fault::Exception, 4);
    reported.clear();
    EXPECT_EQ(rawRead(6, 2, 0), -3);
    EXPECT_TRUE(reported.errors.empty());
}

TEST_P(EngineTest, RealExceptionFromTheDevice)
{
    // 0x0500 is outside the map: exception 2 from the device itself.
    EXPECT_EQ(rawRead(0x0500, 1), -3);
    EXPECT_EQ(reply[2], 2);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_P(EngineTest, SplitReplySucceeds)
{
    sim->setF32(10, 1.5f);
    for (int pieces : {2, 3, 5}) {
        sim->setFault(Fault::Split, pieces);
        ASSERT_EQ(rawRead(6, 60), 1) << pieces << " pieces";
        EXPECT_EQ(reply[2], 120);
        EXPECT_EQ(QByteArray((char *)reply + 3 + 8, 4).toHex(), "3fc00000");
    }
    sim->setFault(Fault::Split, 3);
    EXPECT_EQ(rawWrite(815, QByteArray::fromHex("0001")), 1);
}

TEST_P(EngineTest, DelayedReplyWithinTheWindowSucceeds)
{
    sim->setFault(Fault::Delay, 150);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_P(EngineTest, ForeignRepliesNeverPassAsValues)
{
    for (Fault f : {Fault::WrongFunction, Fault::WrongByteCount, Fault::WrongId}) {
        sim->setFault(f);
        reported.clear();
        EXPECT_EQ(rawRead(6, 4, 1), -2) << int(f);
        EXPECT_TRUE(reported.errors.empty()) << "filtered like a CRC failure";
        EXPECT_EQ(reported.icons.back(), ICON_IDLE);
    }
    // And the link is usable right after.
    EXPECT_EQ(rawRead(6, 4), 1);
    sim->setFault(Fault::WrongByteCount);
    EXPECT_EQ(rawWrite(815, QByteArray::fromHex("0001")), -2);
}

TEST_P(EngineTest, TruncatedReplyIsMinus2)
{
    // Serial: a reply that stops early fails the CRC check after the read time-out (not
    // -1); TCP: the window ends with a short reply.
    sim->setFault(Fault::Truncated);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(rawRead(6, 60, 1), -2);
    EXPECT_GE(t.elapsed(), 250); // waited for the rest
    EXPECT_TRUE(reported.errors.empty());
    EXPECT_EQ(sim->requestCount(), 1);
}

TEST_P(EngineTest, DamagedReplyMessageWhenNotFiltered)
{
    installLabels(false); // labels 22..25 empty: the filter must let everything through
    sim->setFault(Fault::WrongFunction);
    EXPECT_EQ(rawRead(6, 2, 1), -2);
    ASSERT_EQ(reported.errors.size(), 1u);
    EXPECT_EQ(reported.errors[0].second, "\n" + where());
}

TEST_P(EngineTest, LateReplyIsNotTakenForTheNextOne)
{
    if (serial())
        GTEST_SKIP() << "serial silence is the attempts' business (SerialSilence)";
    sim->setFault(Fault::Delay, 600); // beyond the 0.4 s window
    EXPECT_EQ(rawRead(6, 2), -4);
    QThread::msleep(400); // the late reply is now waiting in the socket
    sim->setF32(6, 42.0f);
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(QByteArray((char *)reply + 3, 4).toHex(), "42280000");
}

// The exchanges the link tells its watcher of (the traffic monitor's feed).
std::vector<LinkExchange> g_watched;
void watchExchange(const LinkExchange &e, void *) { g_watched.push_back(e); }

TEST_P(EngineTest, AReplyThatComesAfterItsExchangeGaveUpIsNotTheNextRequestsReply)
{
    // The read's reply comes after every wait for it (serial: three attempts of 0.3 s; TCP:
    // a 0.4 s window), and the device serves the write behind it: the late reply reaches the
    // write's wait or waits in the input when the write goes out. Before, an RTU link took
    // it for the write's reply and failed a write the device had taken.
    g_watched.clear();
    const LinkObserver before = link_set_observer({watchExchange, nullptr, nullptr});
    sim->setFault(Fault::Delay, serial() ? 1000 : 450);
    EXPECT_LT(rawRead(6, 2), 0);
    EXPECT_EQ(rawWrite(815, QByteArray::fromHex("0102"), 0), 1);
    EXPECT_EQ(QByteArray((char *)reply, 6).toHex(), "0110032f0001");
    EXPECT_EQ(sim->reg(815), 0x0102);
    // The next read gets its own reply.
    sim->setReg(815, 0x0A0B);
    ASSERT_EQ(rawRead(815, 1), 1);
    EXPECT_EQ(QByteArray((char *)reply, 5).toHex(), "0103020a0b");
    link_set_observer(before);

    // The late reply was dropped, and the traffic monitor's row says so.
    ASSERT_EQ(g_watched.size(), 3u);
    if (!serial()) { // (serial: a retry's clearing of the input may take some of it unseen)
        const int lateReply = GetParam() == Path::Mbap ? 13 : 9;
        EXPECT_EQ(g_watched[1].lateBytes, lateReply);
        EXPECT_EQ(exchangetext::reply(g_watched[1]).toStdString(),
                  "1 register(s) written; " + std::to_string(lateReply) + " byte(s) of an earlier reply dropped");
    }
    EXPECT_EQ(g_watched[2].lateBytes, 0);
}

// An RTU frame that answers no earlier request is no late reply: it still fails the
// exchange at once, as a damaged reply.
TEST_P(EngineTest, AForeignFrameAfterAnUnansweredRequestIsStillDamaged)
{
    sim->setFault(Fault::Silence, 0, true); // every attempt
    EXPECT_LT(rawRead(6, 2), 0);
    sim->setFault(Fault::WrongFunction);
    EXPECT_EQ(rawRead(815, 1), -2);
    EXPECT_EQ(rawRead(815, 1), 1);
}

TEST_P(EngineTest, ZeroOrNegativeTimeConstantsStillLetAHealthyDeviceAnswer)
{
    // Taken as given, these failed every exchange at once with "no reply".
    for (const char *name : {"PortTimeout", "ReplyTimeout", "RetryTimeout", "TcpPollStep",
                             "MbapPolls", "RtuTcpPolls", "TcpWriteTimeout"})
        setTiming(name, 0);
    setTiming("ReplyTimeout", -3);
    setTiming("Pause", -1);
    sim->setReg(815, 0x0304);
    ASSERT_EQ(rawRead(815, 1), 1);
    EXPECT_EQ(QByteArray((char *)reply, 5).toHex(), "0103020304");
    ASSERT_EQ(rawWrite(815, QByteArray::fromHex("0506")), 1);
    EXPECT_EQ(sim->reg(815), 0x0506);
}

INSTANTIATE_TEST_SUITE_P(Paths, EngineTest,
                         ::testing::Values(Path::Serial, Path::Mbap, Path::RtuTcp),
                         [](const auto &info) { return pathName(info.param); });

// --- serial only ------------------------------------------------------------------------

class SerialEngine : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        open(Path::Serial);
    }
};

TEST_F(SerialEngine, SilenceGivesMinus1AfterThreeAttempts)
{
    sim->setFault(Fault::Silence, 0, true);
    reported.clear();
    EXPECT_EQ(rawRead(6, 2, 1), -1);
    EXPECT_EQ(sim->requestCount(), 3);
    const std::vector<std::string> icons = {
        ICON_IDLE,
        ICON_SENDING, ICON_FAILURE, ICON_IDLE,
        ICON_SENDING, ICON_FAILURE, ICON_IDLE,
        ICON_SENDING, ICON_FAILURE, ICON_IDLE,
        ICON_FAILURE, ICON_IDLE};
    EXPECT_EQ(reported.icons, icons);
    EXPECT_TRUE(reported.errors.empty()); // label 24's message is filtered
    installLabels(false);
    EXPECT_EQ(rawRead(6, 2, 1), -1);
    ASSERT_EQ(reported.errors.size(), 1u);
    EXPECT_EQ(reported.errors[0].second, "\n(:1)");
    sim->setFault(Fault::None);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_F(SerialEngine, OneLostRequestIsRetried)
{
    sim->setFault(Fault::Silence); // one-shot: the second attempt is answered
    reported.clear();
    EXPECT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(sim->requestCount(), 2);
    const std::vector<std::string> icons = {ICON_IDLE, ICON_SENDING, ICON_FAILURE, ICON_IDLE,
                                            ICON_SENDING, ICON_RECEIVING, ICON_IDLE};
    EXPECT_EQ(reported.icons, icons);
}

TEST_F(SerialEngine, BadCrcIsMinus2)
{
    sim->setFault(Fault::BadCrc);
    EXPECT_EQ(rawRead(6, 2, 1), -2);
    EXPECT_TRUE(reported.errors.empty()); // label 25: filtered
    installLabels(false);
    sim->setFault(Fault::BadCrc);
    EXPECT_EQ(rawRead(6, 2, 1), -2);
    ASSERT_EQ(reported.errors.size(), 1u);
    EXPECT_EQ(reported.errors[0].second, "\n(:1)");
}

TEST_F(SerialEngine, ClosedPortFails)
{
    close();
    EXPECT_EQ(rawRead(6, 2), -1);
    EXPECT_EQ(sim->requestCount(), 0);
}

// --- TCP only ---------------------------------------------------------------------------

class TcpEngine : public LinkFixture, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        open(GetParam());
    }
};

TEST_P(TcpEngine, SilenceIsMinus4)
{
    sim->setFault(Fault::Silence);
    reported.clear();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(rawRead(6, 2, 1), -4);
    EXPECT_GE(t.elapsed(), 350);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(sim->requestCount(), 1); // no repeated attempts on TCP
    EXPECT_TRUE(reported.errors.empty());   // silent
    const std::vector<std::string> icons = {ICON_IDLE, ICON_SENDING, ICON_RECEIVING,
                                            ICON_FAILURE, ICON_IDLE};
    EXPECT_EQ(reported.icons, icons);
}

TEST_P(TcpEngine, ServerCloseIsMinus5WithNotice)
{
    sim->setFault(Fault::Close);
    EXPECT_EQ(rawRead(6, 2, 1), -5);
    ASSERT_EQ(reported.messages.size(), 1u);
    EXPECT_EQ(reported.messages[0].first, "TCP Client");
    EXPECT_EQ(reported.messages[0].second, "Server has closed connection!");
    EXPECT_TRUE(reported.errors.empty());
    // The connection is gone: the next exchange opens it again and goes on (tst_relink.cpp).
    EXPECT_EQ(rawRead(6, 2), 1);
    // Reconnecting restarts the transaction ids.
    Contador_TCP = 77;
    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
    EXPECT_EQ(Contador_TCP, 1);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_P(TcpEngine, EmptyAddressIsMinus3AndSendsNothing)
{
    EXPECT_EQ(Brix_Transmitir_Modbus(Puerto, (unsigned char *)"\x01\x03\x00\x06\x00\x02\0\0", 6,
                                     reply, 4, 1, "", TCP_Puerto, ""),
              -3);
    QThread::msleep(50);
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_TRUE(reported.errors.empty());
}

TEST_P(TcpEngine, UserCloseGivesNoNotice)
{
    close();
    EXPECT_EQ(rawRead(6, 2), -1);
    EXPECT_TRUE(reported.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, TcpEngine, ::testing::Values(Path::Mbap, Path::RtuTcp),
                         [](const auto &info) { return pathName(info.param); });

class MbapEngine : public LinkFixture {};

// Connecting: by name as well as by address, and the refusal's code when nobody listens.
TEST_F(MbapEngine, ConnectsByNameAndTellsARefusal)
{
    const quint16 port = serveTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);
    Puerto = 100;
    TCP_Puerto = port;
    std::strcpy(IP, "localhost"); // its first address may be one nobody listens on: the next
    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
    EXPECT_EQ(rawRead(6, 2), 1);

    // A port that was just given up: nobody listens there.
    quint16 given = 0;
    const platform::SocketHandle probe = platform::listenTcp("127.0.0.1", 0, &given, nullptr);
    ASSERT_NE(probe, platform::kNoSocket);
    platform::closeSocket(probe);
    std::strcpy(IP, "127.0.0.1");
    EXPECT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, given, IP), -100); // refused
    EXPECT_EQ(link_tcp_socket(), nullptr);
    EXPECT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, port, ""), -102); // no host at all
    EXPECT_TRUE(reported.messages.empty());
}

// The server closing the connection while no exchange runs is told from the event loop.
TEST_F(MbapEngine, ServerClosingWhileIdleIsTold)
{
    quint16 port = 0;
    const platform::SocketHandle listener = platform::listenTcp("127.0.0.1", 0, &port, nullptr);
    ASSERT_NE(listener, platform::kNoSocket);
    Puerto = 100;
    TCP_Puerto = port;
    std::strcpy(IP, "127.0.0.1");
    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
    ASSERT_TRUE(platform::waitSocket(listener, platform::Readable, 5000));
    {
        testsupport::RawSocket accepted(platform::acceptConnection(listener));
        ASSERT_TRUE(accepted.connected());
    } // closed here
    platform::closeSocket(listener);
    EXPECT_TRUE(testsupport::waitUntil([this] { return !reported.messages.empty(); }, 3000));
    ASSERT_EQ(reported.messages.size(), 1u);
    EXPECT_EQ(reported.messages[0].first, "TCP Client");
    EXPECT_EQ(reported.messages[0].second, "Server has closed connection!");
    EXPECT_EQ(TCP_Rx_Status, 2);
    EXPECT_EQ(link_tcp_socket(), nullptr);
    EXPECT_EQ(rawRead(6, 2), -1); // nothing can be sent
}

TEST_F(MbapEngine, TransactionIdsCountFromConnecting)
{
    open(Path::Mbap);
    EXPECT_EQ(Contador_TCP, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(Contador_TCP, 4);
    // A reply with another transaction id is not this request's answer.
    sim->setFault(Fault::WrongId);
    EXPECT_EQ(rawRead(6, 2), -2);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_F(MbapEngine, Port99WithAnMbapServerSpeaksRtu)
{
    // Port number 99 on a port other than 502: RTU frames, which a Modbus TCP server does
    // not understand; port number 100 on the same server works.
    open(Path::Mbap, 99);
    EXPECT_LT(rawRead(6, 2), 0);
    Brix_Cerrar_Puerto(99);
    Puerto = 100;
    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_F(MbapEngine, BadChecksumFaultChangesTheLastByteOnly)
{
    // Modbus TCP has no CRC: the damaged value goes through as a value (documented).
    open(Path::Mbap);
    sim->setReg(6, 0x1234);
    sim->setReg(7, 0x5678);
    sim->setFault(Fault::BadCrc);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_F(MbapEngine, RtuOverTcpBadCrcIsMinus2)
{
    open(Path::RtuTcp);
    sim->setFault(Fault::BadCrc);
    EXPECT_EQ(rawRead(6, 2, 1), -2);
    EXPECT_TRUE(reported.errors.empty());
    installLabels(false);
    sim->setFault(Fault::BadCrc);
    EXPECT_EQ(rawRead(6, 2, 1), -2);
    ASSERT_EQ(reported.errors.size(), 1u);
    EXPECT_EQ(reported.errors[0].second, "\n(127.0.0.1:" + std::to_string(TCP_Puerto) + ")");
}

// --- against a scripted peer: what the simulated device never sends -------------------

class PeerEngine : public LinkFixture {
protected:
    void connectTo(const ScriptedPeer &peer, bool mbap)
    {
        ASSERT_NE(peer.port(), 0);
        Identidad = 1;
        Puerto = mbap ? 100 : 99;
        TCP_Puerto = peer.port();
        std::strcpy(IP, "127.0.0.1");
        ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
    }
    // A read reply of count registers holding 0x0100 + i, in the peer's framing.
    static QByteArray readReply(bool mbap, int count, int id)
    {
        QByteArray pdu;
        pdu.append(char(1)).append(char(3)).append(char(2 * count));
        for (int i = 0; i < count; ++i)
            pdu.append(char(1)).append(char(i & 0xFF));
        return mbap ? ScriptedPeer::mbap(id, pdu) : ScriptedPeer::rtu(pdu);
    }
};

TEST_F(PeerEngine, LargestReadOnBothFramings)
{
    // 125 registers: a 260-byte Modbus TCP frame, a 255-byte RTU frame.
    for (bool mbap : {true, false}) {
        ScriptedPeer peer(mbap, [mbap](const QByteArray &req) {
            return std::vector<QByteArray>{readReply(mbap, 125, mbap ? ScriptedPeer::mbapId(req) : 0)};
        });
        connectTo(peer, mbap);
        ASSERT_EQ(rawRead(6, 125), 1) << (mbap ? "mbap" : "rtu");
        EXPECT_EQ(reply[2], 250);
        EXPECT_EQ(reply[3 + 2 * 124], 1);
        EXPECT_EQ(reply[3 + 2 * 124 + 1], 124);
        EXPECT_EQ(link_last_reply_length, mbap ? 253 : 255);
        close();
    }
}

TEST_F(PeerEngine, LateReplyBeforeTheRightOneIsSkipped)
{
    // The answer to an earlier request that timed out comes first, then this request's:
    // in one segment, in two, and the largest frames (which together overfill the buffer).
    struct Case { const char *name; int count; bool apart; };
    for (const Case c : {Case{"one segment", 2, false}, Case{"two segments", 2, true},
                         Case{"largest frames", 125, false}}) {
        ScriptedPeer peer(true, [c](const QByteArray &req) {
            const int id = ScriptedPeer::mbapId(req);
            QByteArray late = readReply(true, c.count, id - 1);
            late[9] = char(0xEE); // first data byte: not this request's values
            const QByteArray right = readReply(true, c.count, id);
            return c.apart ? std::vector<QByteArray>{late, right}
                           : std::vector<QByteArray>{late + right};
        });
        connectTo(peer, true);
        reported.clear();
        ASSERT_EQ(rawRead(6, c.count), 1) << c.name;
        EXPECT_EQ(reply[3], 1) << c.name; // the right reply's data, not the late one's
        EXPECT_EQ(reported.icons.back(), ICON_IDLE);
        // The next exchange starts clean.
        ASSERT_EQ(rawRead(6, c.count), 1) << c.name;
        EXPECT_EQ(Contador_TCP, 3);
        close();
    }
    // A later id is no late answer: it never passes as this request's reply.
    ScriptedPeer later(true, [](const QByteArray &req) {
        return std::vector<QByteArray>{readReply(true, 2, ScriptedPeer::mbapId(req) + 1)};
    });
    connectTo(later, true);
    EXPECT_EQ(rawRead(6, 2), -2);
}

TEST_F(PeerEngine, AReplyInTheOtherFramingNamesTheFramingTheDeviceSpeaks)
{
    installLabels(false); // the -2 message is shown, not filtered
    struct Case {
        const char *name;
        bool linkMbap;     // the framing the link speaks
        QByteArray answer; // what the device sends back, whatever it was asked
        OtherFraming seen;
    } cases[] = {
        {"Modbus TCP reply to RTU frames", false,
         ScriptedPeer::mbap(1, QByteArray::fromHex("0103040001 0002")), OtherFraming::ModbusTcp},
        {"Modbus TCP exception to RTU frames", false,
         ScriptedPeer::mbap(9, QByteArray::fromHex("018302")), OtherFraming::ModbusTcp},
        {"RTU reply to Modbus TCP", true,
         ScriptedPeer::rtu(QByteArray::fromHex("0103040001 0002")), OtherFraming::Rtu},
        {"RTU exception to Modbus TCP", true, ScriptedPeer::rtu(QByteArray::fromHex("018302")),
         OtherFraming::Rtu},
        {"RTU reply with a wrong CRC to Modbus TCP", true,
         QByteArray::fromHex("0103040001000200 00"), OtherFraming::None},
        {"a Modbus TCP reply too long for its header to RTU frames", false,
         ScriptedPeer::mbap(1, QByteArray::fromHex("0103040001 0002")) + char(0), OtherFraming::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = c.answer;
        ScriptedPeer peer(c.linkMbap, [answer](const QByteArray &) {
            return std::vector<QByteArray>{answer};
        });
        connectTo(peer, c.linkMbap);
        reported.clear();
        EXPECT_EQ(rawRead(802, 2, 1), -2);
        EXPECT_EQ(lastOtherFraming(), c.seen);
        ASSERT_EQ(reported.errors.size(), 1u);
        const std::string note = otherFramingText(c.seen);
        const std::string where = "\n(127.0.0.1:" + std::to_string(TCP_Puerto) + ")";
        EXPECT_EQ(reported.errors[0].second, c.seen == OtherFraming::None ? where : where + "\n" + note);
        close();
    }
    // The next exchange that fails for another reason names no framing.
    ScriptedPeer silent(false, [](const QByteArray &) { return std::vector<QByteArray>{}; });
    connectTo(silent, false);
    EXPECT_EQ(rawRead(802, 2, 1), -4);
    EXPECT_EQ(lastOtherFraming(), OtherFraming::None);
}

// --- frame log --------------------------------------------------------------------------

QStringList g_log;
void capture(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
{
    if (QByteArray(ctx.category) == "tvk.link.frames")
        g_log << msg;
}

TEST_F(MbapEngine, FrameLogMasksPasswords)
{
    open(Path::Mbap);
    g_log.clear();
    QLoggingCategory::setFilterRules("tvk.link.frames.debug=true");
    auto previous = qInstallMessageHandler(capture);
    EXPECT_EQ(rawWrite(802, QByteArray::fromHex("04d2")), 1); // the equipment password
    EXPECT_EQ(rawRead(802, 2), 1);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("tvk.link.frames.debug=false");
    ASSERT_EQ(g_log.size(), 4);
    EXPECT_TRUE(g_log[0].startsWith("mbap tx 00 01 00 00 00 09 01 10 03 22 00 01 02 ** **")) << g_log[0].toStdString();
    EXPECT_TRUE(g_log[3].endsWith("01 03 04 ** ** ** **")) << g_log[3].toStdString();
    EXPECT_FALSE(g_log.join(' ').contains("04 d2"));
}

} // namespace
