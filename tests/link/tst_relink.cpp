// A link the device drops (the server closes the connection, a gateway restarts, the serial
// port goes away) on all three paths against the simulated device: the next exchange opens
// it again once and goes on; when that fails the link is given up and says so, unless it is
// kept, when every later exchange tries once more until the device is back or the last
// keeper lets go.
#include "tests/link/linkfixture.h"

#include "link/engine.h"
#include "link/link.h"
#include "link/observer.h"
#include "link/ports.h"
#include "link/report.h"
#include "tests/support/fixtures.h"

using namespace linktest;
using testsupport::waitUntil;

namespace {

// How the device goes away.
enum class Drop {
    InExchange, // it closes the connection instead of answering (TCP)
    WhileIdle,  // it stops between two exchanges: its servers, connections and pty close
};

struct Case {
    const char *name;
    Path path;
    Drop drop;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case kCases[] = {
    {"MbapInExchange", Path::Mbap, Drop::InExchange},
    {"MbapWhileIdle", Path::Mbap, Drop::WhileIdle},
    {"RtuTcpInExchange", Path::RtuTcp, Drop::InExchange},
    {"RtuTcpWhileIdle", Path::RtuTcp, Drop::WhileIdle},
    {"SerialPortGone", Path::Serial, Drop::WhileIdle},
};

std::vector<LinkEvent> g_events;
std::vector<int> g_codes;
int g_opened = 0;

class Relink : public LinkFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        g_events.clear();
        g_codes.clear();
        g_opened = 0;
        LinkHost h = link_host();
        h.linkChanged = [](LinkEvent e, int code) {
            g_events.push_back(e);
            g_codes.push_back(code);
        };
        link_set_host(h);
        LinkObserver o;
        o.opened = [](int, void *) { ++g_opened; };
        link_set_observer(o);
        open(GetParam().path);
        ASSERT_EQ(rawRead(6, 2), 1);
        ASSERT_TRUE(link_is_open());
        g_opened = 0;
    }
    void TearDown() override
    {
        link_set_observer({});
        LinkFixture::TearDown();
    }
    bool tcp() const { return GetParam().path != Path::Serial; }

    // The device goes away. InExchange: the exchange that meets the close ends with -5.
    void dropDevice()
    {
        if (GetParam().drop == Drop::InExchange) {
            sim->setFault(sim::Fault::Close);
            ASSERT_EQ(rawRead(6, 2), -5);
        } else {
            sim->close();
        }
        sim->clearRequests();
    }
    // The device is back where it was: a server on the same TCP port, or a serial device
    // under the same port number (a USB adapter plugged in again).
    // The device serves again where it was, after it was closed in any way.
    void bringBackAfterClose()
    {
        if (tcp()) {
            const auto framing = GetParam().path == Path::Mbap ? sim::Framing::Mbap : sim::Framing::Rtu;
            ASSERT_EQ(serveTcp(framing, "127.0.0.1", quint16(TCP_Puerto)), TCP_Puerto);
        } else {
            const QString pty = servePty(9600, 0);
            ASSERT_FALSE(pty.isEmpty());
            link_set_port_path(1, pty);
        }
    }
    void bringDeviceBack()
    {
        if (GetParam().drop == Drop::InExchange)
            return; // the server never stopped listening
        bringBackAfterClose();
    }
};

TEST_P(Relink, NextExchangeOpensTheLinkAgainOnceAndGoesOn)
{
    dropDevice();
    bringDeviceBack();
    sim->setF32(6, 231.25f);
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(QByteArray((char *)reply + 3, 4).toHex(), "43674000");
    EXPECT_EQ(sim->requestCount(), 1); // the request went out once, on the new link
    EXPECT_EQ(g_opened, 1);
    EXPECT_EQ(g_events, (std::vector<LinkEvent>{LinkEvent::Dropped, LinkEvent::Reopened}));
    EXPECT_TRUE(link_is_open());
    if (GetParam().path == Path::Mbap)
        EXPECT_EQ(Contador_TCP, 2); // the new connection counts its transaction ids from 1
    if (tcp()) {
        ASSERT_EQ(reported.messages.size(), 1u);
        EXPECT_EQ(reported.messages[0].second, "Server has closed connection!");
    }
    // A healthy link again: nothing more is opened.
    ASSERT_EQ(rawWrite(815, QByteArray::fromHex("0102")), 1);
    EXPECT_EQ(sim->reg(815), 0x0102);
    EXPECT_EQ(g_opened, 1);
    EXPECT_EQ(g_events.size(), 2u);
}

TEST_P(Relink, DeviceThatStaysAwayClosesTheLinkForGood)
{
    dropDevice();
    sim->close();
    EXPECT_NE(rawRead(6, 2, 1), 1);
    EXPECT_FALSE(link_is_open());
    ASSERT_EQ(g_events, (std::vector<LinkEvent>{LinkEvent::Dropped, LinkEvent::Lost}));
    EXPECT_LT(g_codes.back(), 0); // the failed opening's code, for the program's message
    EXPECT_EQ(g_opened, 0);
    EXPECT_EQ(tcp() ? link_tcp_socket() != nullptr : link_serial_port(1) != nullptr, false);

    // Given up means given up: with the device back, exchanges still fail and nothing tries
    // to open the link again until the program does.
    if (tcp()) {
        const auto framing = GetParam().path == Path::Mbap ? sim::Framing::Mbap : sim::Framing::Rtu;
        ASSERT_EQ(serveTcp(framing, "127.0.0.1", quint16(TCP_Puerto)), TCP_Puerto);
    } else {
        const QString pty = servePty(9600, 0);
        ASSERT_FALSE(pty.isEmpty());
        link_set_port_path(1, pty);
    }
    sim->clearRequests();
    EXPECT_EQ(rawRead(6, 2), -1);
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_opened, 0);

    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 9600, Bits, Paridad, Stops, TCP_Puerto, IP), 0);
    EXPECT_EQ(rawRead(6, 2), 1);
}

TEST_P(Relink, KeptLinkIsTriedAgainOnEachExchangeUntilTheDeviceIsBack)
{
    link_keep_begin();
    dropDevice();
    sim->close();
    EXPECT_NE(rawRead(6, 2, 1), 1);
    EXPECT_NE(rawRead(6, 2, 1), 1);
    // Each exchange tried once to open the link; it is still the program's.
    EXPECT_EQ(g_events, (std::vector<LinkEvent>{LinkEvent::Dropped, LinkEvent::StillAway,
                                                LinkEvent::StillAway}));
    EXPECT_LT(g_codes.back(), 0);
    EXPECT_TRUE(link_in_use());
    EXPECT_FALSE(link_is_open());
    EXPECT_EQ(g_opened, 0);

    bringBackAfterClose();
    sim->clearRequests();
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(sim->requestCount(), 1);
    EXPECT_EQ(g_events.back(), LinkEvent::Reopened);
    EXPECT_EQ(g_opened, 1);
    // Letting go of a healthy link changes nothing.
    link_keep_end();
    EXPECT_TRUE(link_is_open());
    EXPECT_EQ(g_events.size(), 4u);
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(g_opened, 1);
}

TEST_P(Relink, LastKeeperLettingGoOfALinkStillAwayGivesItUp)
{
    link_keep_begin();
    link_keep_begin(); // keeps nest
    dropDevice();
    sim->close();
    EXPECT_NE(rawRead(6, 2, 1), 1);
    link_keep_end();
    EXPECT_TRUE(link_in_use());
    EXPECT_EQ(g_events.back(), LinkEvent::StillAway);
    const int code = g_codes.back();
    link_keep_end();
    EXPECT_FALSE(link_in_use());
    ASSERT_EQ(g_events, (std::vector<LinkEvent>{LinkEvent::Dropped, LinkEvent::StillAway,
                                                LinkEvent::Lost}));
    EXPECT_EQ(g_codes.back(), code); // the failed opening's code, for the program's message
    link_keep_end(); // one end too many is harmless
    EXPECT_EQ(g_events.size(), 3u);

    // Given up: with the device back nothing opens the link until the program does.
    bringBackAfterClose();
    sim->clearRequests();
    EXPECT_EQ(rawRead(6, 2), -1);
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(g_opened, 0);
}

TEST_P(Relink, DropIsToldBeforeTheNextExchange)
{
    dropDevice();
    // The close (the server's, or the port hanging up) is seen by the exchange that meets it
    // or, between exchanges, by the event loop: the link tells the host at once, so the
    // program can show it before anything more is sent.
    ASSERT_TRUE(waitUntil([] { return !g_events.empty(); }, 5000));
    EXPECT_EQ(g_events, std::vector<LinkEvent>{LinkEvent::Dropped});
    EXPECT_FALSE(link_is_open());
    EXPECT_EQ(g_opened, 0);
}

TEST_P(Relink, ProgramCloseIsNeverReopened)
{
    close();
    sim->clearRequests();
    EXPECT_EQ(rawRead(6, 2), -1);
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(g_opened, 0);
    EXPECT_FALSE(link_is_open());
}

INSTANTIATE_TEST_SUITE_P(Paths, Relink, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
