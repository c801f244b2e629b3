// The device finder: its search order (pure), and the search itself against the simulated
// device on a pseudo-terminal and on loopback TCP.
#include "device/finder.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/observer.h"
#include "tests/link/linkfixture.h"
#include "tests/link/peer.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

using namespace finder;

namespace {

std::tuple<int, int, int, int> key(const Candidate &c)
{
    return {int(c.framing), c.baud, c.format, c.address};
}

// Number of line-setting changes along an order.
int lineChanges(const std::vector<Candidate> &o)
{
    int n = 0;
    for (size_t i = 1; i < o.size(); ++i)
        n += !o[i].sameLine(o[i - 1]);
    return n;
}

TEST(FinderOrder, SerialQuickPassThenEveryAddressOnce)
{
    const auto quick = serialOrder(17, true);
    const auto full = serialOrder(17, false);
    // Quick pass: addresses 1 and 17 at every baud rate (common ones first) and format.
    ASSERT_EQ(quick.size(), 8u * 4u * 2u);
    EXPECT_EQ(key(quick[0]), key({Framing::Serial, 9600, 0, 1}));
    EXPECT_EQ(key(quick[1]), key({Framing::Serial, 9600, 0, 17}));
    EXPECT_EQ(key(quick[2]), key({Framing::Serial, 9600, 1, 1}));
    EXPECT_EQ(key(quick.back()), key({Framing::Serial, 1200, 3, 17}));
    EXPECT_EQ(lineChanges(quick), 31); // each setting opened once
    // The full order starts with the quick pass and covers every combination exactly once.
    ASSERT_EQ(full.size(), 8u * 4u * 247u);
    for (size_t i = 0; i < quick.size(); ++i)
        EXPECT_EQ(key(full[i]), key(quick[i])) << i;
    std::set<std::tuple<int, int, int, int>> seen;
    for (const Candidate &c : full) {
        EXPECT_TRUE(c.address >= 1 && c.address <= 247);
        EXPECT_TRUE(c.format >= 0 && c.format <= 3);
        EXPECT_TRUE(seen.insert(key(c)).second) << c.baud << " " << c.format << " " << c.address;
    }
    EXPECT_EQ(lineChanges(full), 31 + 1 + 31);
    EXPECT_EQ(key(full[quick.size()]), key({Framing::Serial, 9600, 0, 2}));
    // Preferred address 1 (or out of range): one address per setting in the quick pass.
    for (int preferred : {1, 0, 248})
        EXPECT_EQ(serialOrder(preferred, true).size(), 32u) << preferred;
}

TEST(FinderOrder, TcpBothFramingsButModbusTcpOnlyOn502)
{
    struct Row { int port; bool mbapFirst; std::vector<Framing> lines; };
    const Row rows[] = {{5020, false, {Framing::RtuTcp, Framing::ModbusTcp}},
                        {5020, true, {Framing::ModbusTcp, Framing::RtuTcp}},
                        {502, false, {Framing::ModbusTcp}},
                        {502, true, {Framing::ModbusTcp}}};
    for (const Row &r : rows) {
        const auto quick = tcpOrder(r.port, 5, true, r.mbapFirst);
        ASSERT_EQ(quick.size(), 2 * r.lines.size()) << r.port;
        for (size_t i = 0; i < r.lines.size(); ++i) {
            EXPECT_EQ(quick[2 * i].framing, r.lines[i]);
            EXPECT_EQ(quick[2 * i].address, 1);
            EXPECT_EQ(quick[2 * i + 1].address, 5);
        }
        EXPECT_EQ(tcpOrder(r.port, 5, false).size(), 247 * r.lines.size()) << r.port;
    }
    EXPECT_EQ(tcpPortNumber(Framing::ModbusTcp), 100);
    EXPECT_EQ(tcpPortNumber(Framing::RtuTcp), 99);
}

TEST(FinderOrder, BlockTextsAndDescription)
{
    // The block read as the model/version screen reads it (version in bytes 0-9, model in
    // 10-15, the two characters of each register swapped): model, then version.
    const QByteArray block("1V0. \x01" "0242" "VT-K10", 16);
    Found f{{Framing::Serial, 19200, 2, 17}, block};
    EXPECT_EQ(describe(f).toStdString(), "address 17, 19200 baud, 8E1, \"TVK-01 V1.0 2024\"");
    f.where = {Framing::RtuTcp, 0, 0, 3};
    f.block = QByteArray(16, '\x01'); // nothing printable: no texts
    EXPECT_EQ(describe(f).toStdString(), "address 3, RTU over TCP");
}

class Finder : public linktest::LinkFixture {
protected:
    testsupport::DeviceSetup setup() const override
    {
        testsupport::DeviceSetup s = LinkFixture::setup();
        s.address = 17;
        return s;
    }
    void SetUp() override
    {
        LinkFixture::SetUp();
        setTiming("FinderReplyTimeout", 0.05);
    }
    void TearDown() override
    {
        Puerto = 0; // the fixture closes Puerto: the finder closed its own link
        LinkFixture::TearDown();
    }
    // Runs an order; counts the probes and what they found.
    std::vector<Found> search(const Target &t, const std::vector<Candidate> &order,
                              std::vector<Probe> *results = nullptr, bool *cancelled = nullptr,
                              std::function<bool()> goOn = {})
    {
        Prober prober(t);
        Progress p;
        p.before = [&](int, const Candidate &) {
            QCoreApplication::processEvents();
            return !goOn || goOn();
        };
        p.after = [&](const Candidate &, Probe r, const QByteArray &) {
            if (results)
                results->push_back(r);
        };
        return run(order, prober, p, cancelled);
    }
};

TEST_F(Finder, FindsAddress17OnAPseudoTerminal)
{
    const QString pty = servePty(9600, 0);
    ASSERT_FALSE(pty.isEmpty());
    link_set_port_path(1, pty);
    link_apply_format(0);
    const int bits = Bits, parity = Paridad, stops = Stops;
    // The whole order up to address 20: the quick pass (address 1 only) finds nothing, the
    // full pass finds 17 at the first setting the pty takes; after that only that setting.
    auto order = serialOrder(1, false);
    std::erase_if(order, [](const Candidate &c) { return c.address > 20; });
    std::vector<Probe> results;
    const auto found = search({1, {}, 0}, order, &results);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(key(found[0].where), key({Framing::Serial, 9600, 0, 17}));
    EXPECT_EQ(found[0].block.size(), 16);
    // A pty refuses parity: those settings could not be opened and were skipped.
    EXPECT_GT(std::count(results.begin(), results.end(), Probe::NoLink), 0);
    EXPECT_EQ(results.back(), Probe::Silence); // 18..20 tried at the same setting
    EXPECT_EQ(int(results.size()), int(std::count_if(order.begin(), order.end(), [](auto &c) {
                  return c.address == 1;
              })) + 19);
    // Only reads reached the device, and the link globals are as they were.
    ASSERT_GT(sim->requestCount(), 0);
    for (const QByteArray &r : sim->requests())
        EXPECT_EQ(quint8(r[0]), 3);
    EXPECT_EQ(std::tuple(Bits, Paridad, Stops), std::tuple(bits, parity, stops));
    EXPECT_EQ(link_serial_port(1), nullptr); // closed again
}

TEST_F(Finder, FindsRtuFramingOnTcpAndNothingWhereNothingAnswers)
{
    const quint16 port = serveTcp(sim::Framing::Rtu);
    ASSERT_NE(port, 0);
    const Target t{0, "127.0.0.1", port};
    auto found = search(t, tcpOrder(port, 17, true));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].where.framing, Framing::RtuTcp);
    EXPECT_EQ(found[0].where.address, 17);
    EXPECT_EQ(link_tcp_socket(), nullptr);

    // A device that stays silent: every probe silent, nothing found.
    sim->setFault(sim::Fault::Silence, 0, true);
    std::vector<Probe> results;
    found = search(t, tcpOrder(port, 17, true), &results);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(results.size(), 4u);
    // No server at all: nothing could be opened.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 none = closed.serverPort();
    closed.close();
    results.clear();
    found = search({0, "127.0.0.1", none}, tcpOrder(none, 1, true), &results);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(std::count(results.begin(), results.end(), Probe::NoLink), long(results.size()));
}

TEST_F(Finder, CancelsWhileSearching)
{
    const QString pty = servePty(9600, 0);
    ASSERT_FALSE(pty.isEmpty());
    link_set_port_path(1, pty);
    sim->setFault(sim::Fault::Silence, 0, true);
    // Cancelled from the event loop, as the window's Cancel button does; without it the
    // search would run for hours (the test's time-out bounds it).
    bool stop = false;
    QTimer::singleShot(200, [&] { stop = true; });
    bool cancelled = false;
    std::vector<Probe> results;
    const auto order = serialOrder(1, false);
    const auto found = search({1, {}, 0}, order, &results, &cancelled, [&] { return !stop; });
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(found.empty());
    EXPECT_LT(results.size(), order.size());
    EXPECT_EQ(link_serial_port(1), nullptr);
}

// A Modbus TCP device or gateway that answers every unit id with the same block: listed once,
// marked, and the search stops after the first address and two more; a real device is not
// marked. The frames still reach whoever watched the link.
TEST_F(Finder, ATcpDeviceThatAnswersEveryAddressIsListedOnce)
{
    // Every peer here answers every request: a generous reply time-out costs nothing and
    // keeps a busy machine from turning a slow first reply into a missed address.
    setTiming("FinderReplyTimeout", 5.0);
    const QByteArray block("1V0.2 20\0" "4" "VT-K10", 16);
    linktest::ScriptedPeer gateway(true, [&](const QByteArray &req) {
        const QByteArray pdu = QByteArray(1, req[6]) + char(3) + char(16) + block;
        return std::vector<QByteArray>{linktest::ScriptedPeer::mbap(linktest::ScriptedPeer::mbapId(req), pdu)};
    });
    ASSERT_NE(gateway.port(), 0);
    static int watched = 0;
    watched = 0;
    const LinkObserver before = link_set_observer({[](const LinkExchange &, void *) { ++watched; }, nullptr, nullptr});
    auto order = tcpOrder(gateway.port(), 1, false);
    std::erase_if(order, [](const Candidate &c) { return c.framing != Framing::ModbusTcp; });
    auto found = search({0, "127.0.0.1", gateway.port()}, order);
    link_set_observer(before);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].everyAddress);
    EXPECT_EQ(found[0].where.address, 1);
    EXPECT_EQ(describe(found[0]).toStdString(),
              "address 1 (answers every address), Modbus TCP, \"TVK-01 V1.0 2024\"");
    EXPECT_EQ(gateway.requests(), 4) << "three neighbours and one far address";
    EXPECT_EQ(watched, 4);

    // A gateway with three identical devices at 1, 2 and 3 and nothing far away: three
    // devices, not one that answers every address.
    linktest::ScriptedPeer bus(true, [&](const QByteArray &req) {
        const quint8 unit = quint8(req[6]);
        const QByteArray pdu = unit <= 3 ? QByteArray(1, char(unit)) + char(3) + char(16) + block
                                         : QByteArray(1, char(unit)) + char(0x83) + char(0x0B);
        return std::vector<QByteArray>{linktest::ScriptedPeer::mbap(linktest::ScriptedPeer::mbapId(req), pdu)};
    });
    ASSERT_NE(bus.port(), 0);
    order = tcpOrder(bus.port(), 1, false);
    std::erase_if(order, [](const Candidate &c) { return c.framing != Framing::ModbusTcp || c.address > 10; });
    found = search({0, "127.0.0.1", bus.port()}, order);
    ASSERT_EQ(found.size(), 3u);
    for (const Found &f : found)
        EXPECT_FALSE(f.everyAddress);

    // The simulated device answers its own address only (exception 11 for the others).
    const quint16 port = serveTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);
    order = tcpOrder(port, 1, false);
    std::erase_if(order, [](const Candidate &c) { return c.framing != Framing::ModbusTcp || c.address > 30; });
    found = search({0, "127.0.0.1", port}, order);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].everyAddress);
    EXPECT_EQ(found[0].where.address, 17);
}

// Something that answers, but not as a TVK: the prober says what it was.
TEST_F(Finder, SaysWhatAnsweredWhenItWasNoDevice)
{
    const quint16 port = serveTcp(sim::Framing::Rtu);
    ASSERT_NE(port, 0);
    struct Row { sim::Fault fault; int param; Answer::Kind kind; int code, address; const char *text; };
    const Row rows[] = {
        {sim::Fault::Exception, 2, Answer::Exception, 2, -1, "exception reply, code 2 (illegal data address)"},
        {sim::Fault::WrongId, 0, Answer::OtherAddress, -1, 18, "a reply from address 18"},
        {sim::Fault::BadCrc, 0, Answer::Damaged, -1, -1, "a damaged reply"},
        {sim::Fault::WrongByteCount, 0, Answer::Damaged, -1, -1, "a damaged reply"},
    };
    for (const Row &r : rows) {
        sim->setFault(r.fault, r.param, true);
        Prober prober({0, "127.0.0.1", port});
        QByteArray block;
        EXPECT_EQ(prober.probe({Framing::RtuTcp, 0, 0, 17}, &block), Probe::Answer) << int(r.fault);
        const Answer a = prober.lastAnswer();
        EXPECT_EQ(a.kind, r.kind) << int(r.fault);
        EXPECT_EQ(a.code, r.code) << int(r.fault);
        EXPECT_EQ(a.address, r.address) << int(r.fault);
        EXPECT_TRUE(describeAnswer(a).startsWith(QString::fromLatin1(r.text)))
            << describeAnswer(a).toStdString();
    }
    sim->setFault(sim::Fault::None);
    Prober prober({0, "127.0.0.1", port});
    EXPECT_EQ(prober.probe({Framing::RtuTcp, 0, 0, 17}, nullptr), Probe::Device);
    EXPECT_EQ(prober.lastAnswer().kind, Answer::None);
}

} // namespace
