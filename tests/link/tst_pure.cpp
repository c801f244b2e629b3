// Pure parts of the link and the register map: the report filter, the frame log's masking,
// the character formats, the serial numbering, the timing names, the block table.
#include "device/registers.h"
#include "i18n/labels.h"
#include "link/exchange_text.h"
#include "link/framelog.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/report.h"
#include "link/timing.h"
#include "tests/support/fixtures.h"
#include "platform/store.h"

#include <QByteArray>
#include <QStringList>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <map>
#include <set>
#include <vector>

namespace {

// A label table with the texts the filter looks for.
struct Labels {
    // Owns the label bytes; the table below points into these arrays, which are never resized
    // after the constructor fills them, so the pointers stay valid for the fixture's life.
    std::vector<QByteArray> texts;
    std::vector<char *> table;
    // Installs the table as the global etiqueta with etiqueta_slots entries; indexes not in m stay
    // nullptr, and every key in m must be below size.
    explicit Labels(std::map<int, const char *> m, int size = 30)
    {
        texts.resize(size);
        table.resize(size, nullptr);
        for (auto &[n, t] : m) {
            texts[n] = t;
            table[n] = texts[n].data();
        }
        etiqueta = table.data();
        etiqueta_slots = size;
    }
    // Unbinds the global table so a later test never reads pointers into a destroyed fixture.
    ~Labels()
    {
        etiqueta = nullptr;
        etiqueta_slots = 0;
    }
};

// Globals rather than captures, since the host callbacks below are capture-free lambdas; each
// shown error is kept as its title and message pair.
std::vector<std::pair<std::string, std::string>> g_shown;
std::vector<std::string> g_icons;

class ReportTest : public ::testing::Test {
protected:
    // Each test starts with empty records and a host that appends to them.
    void SetUp() override
    {
        g_shown.clear();
        g_icons.clear();
        LinkHost h;
        h.showError = [](const char *t, const char *m) { g_shown.emplace_back(t, m); };
        h.setIcon = [](const char *f) { g_icons.emplace_back(f); };
        link_set_host(h);
    }
    // Restores an unbound host so no other suite writes into these globals.
    void TearDown() override { link_set_host(LinkHost{}); }
};

TEST_F(ReportTest, FilterDropsLinkFailures)
{
    Labels l({{21, "Communication error"}, {22, "Port closed"}, {23, "Time out"},
              {24, "No answer"}, {25, "CRC error"}});
    // A match is a label contained anywhere in the message, as "x Port closed y" shows, not only
    // at its start.
    for (const char *m : {"No answer\n(:1)", "CRC error\n(:3)", "x Port closed y", "Time out"})
        EXPECT_TRUE(link_is_link_failure(m)) << m;
    Brix_Visualiza_mensaje_de_error("t", "No answer\n(:1)");
    // Also dropped, because it contains label 25, "CRC error", whatever follows.
    Brix_Visualiza_mensaje_de_error("t", "CRC error as another purpose");
    EXPECT_TRUE(g_shown.empty());
    // Label 21 is present in the table but is not among the failure labels, so this message
    // reaches the host unchanged.
    Brix_Visualiza_mensaje_de_error("Communication error - TVK", "Communication error\n(:1)");
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].first, "Communication error - TVK");
    EXPECT_EQ(g_shown[0].second, "Communication error\n(:1)");
}

TEST_F(ReportTest, EmptyOrMissingLabelsMatchNothing)
{
    // An empty label, like a null one, must match nothing: an empty text would otherwise be found
    // in every message.
    Labels l({{21, "Communication error"}, {24, ""}}); // 25, 22, 23 missing (null)
    EXPECT_FALSE(link_is_link_failure("anything at all"));
    Brix_Visualiza_mensaje_de_error("t", "anything at all");
    EXPECT_EQ(g_shown.size(), 1u);
    // Cleared while l is still alive; its destructor clears it again, which is harmless.
    etiqueta = nullptr; // no table at all
    EXPECT_FALSE(link_is_link_failure("anything"));
}

// With no host bound, both the error and the traffic light call return without doing anything.
TEST_F(ReportTest, UnboundHostDropsSilently)
{
    link_set_host(LinkHost{});
    Brix_Visualiza_mensaje_de_error("t", "m");
    link_traffic_light(ICON_SENDING);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_TRUE(g_icons.empty());
}

TEST_F(ReportTest, SemaforoCallsHost)
{
    link_traffic_light(ICON_FAILURE);
    ASSERT_EQ(g_icons.size(), 1u);
    // ICON_FAILURE is passed to the host as this icon file name.
    EXPECT_EQ(g_icons[0], "trffc_d.ico");
}

// frameHex gets the request, the frame, its length, the offset of the RTU part within the frame (6
// skips the MBAP header) and whether the frame is a reply. Registers 0x0322 and 0x0323 (802, 803)
// hold the passwords: their values show as "**". So does the two-byte CRC of any frame that
// carries one.
TEST(FrameLog, PasswordsMasked)
{
    struct Row {
        const char *request;
        const char *frame;
        int offset;
        bool reply;
        const char *text;
    } rows[] = {
        // write of the equipment password 1234 (04 d2): value masked, and its CRC, which
        // only one password would give
        {"0110032200010204d2", "0110032200010204d2aabb", 0, false,
         "01 10 03 22 00 01 02 ** ** ** **"},
        // write 800..804 covers both password registers (the last two bytes of an RTU frame
        // count as its CRC)
        {"0110032000050a", "0110032000050a00010002000300040005aabb", 0, false,
         "01 10 03 20 00 05 0a 00 01 00 02 ** ** ** ** 00 05 ** **"},
        // read of the passwords: reply data masked (Modbus TCP, header kept)
        {"010303220002", "000700000007010304162e04d2", 6, true,
         "00 07 00 00 00 07 01 03 04 ** ** ** **"},
        // a read elsewhere is shown whole
        {"010300060002", "01030441200000aabb", 0, true, "01 03 04 41 20 00 00 aa bb"},
        // an exception reply to a password read: nothing to mask
        {"010303220002", "018302c0f1", 0, true, "01 83 02 c0 f1"},
        // the request of a read shows no values
        {"010303220002", "010303220002", 0, false, "01 03 03 22 00 02"},
    };
    for (const Row &r : rows) {
        // The rows are hex text; fromHex turns them into the raw bytes frameHex reads.
        const QByteArray q = QByteArray::fromHex(r.request), f = QByteArray::fromHex(r.frame);
        EXPECT_EQ(exchangetext::frameHex(reinterpret_cast<const unsigned char *>(q.constData()),
                                         reinterpret_cast<const unsigned char *>(f.constData()),
                                         int(f.size()), r.offset, r.reply),
                  QByteArray(r.text));
    }
    // The frame category logs nothing unless it is turned on.
    EXPECT_FALSE(lcLinkFrames().isDebugEnabled()); // off by default
}

TEST(LinkSettings, ModoTable)
{
    // Modes 0..3 as data bits, parity and stop bits: 8N1, parity 1, parity 2, then 8 bits, no
    // parity, 2 stops.
    const int expect[4][3] = {{8, 0, 1}, {8, 1, 1}, {8, 2, 1}, {8, 0, 2}};
    for (int m = 0; m < 4; ++m) {
        EXPECT_TRUE(link_apply_format(m));
        EXPECT_EQ(Bits, expect[m][0]);
        EXPECT_EQ(Paridad, expect[m][1]);
        EXPECT_EQ(Stops, expect[m][2]);
    }
    // Out-of-range modes return false; the checks below show the globals still hold mode 3's
    // values.
    EXPECT_FALSE(link_apply_format(4)); // leaves them as they were
    EXPECT_FALSE(link_apply_format(-1));
    EXPECT_EQ(Paridad, 0);
    EXPECT_EQ(Stops, 2);
}

TEST(SerialPorts, StandardNumbering)
{
    // ttyS0..19 are 1..20, ttyUSB0..19 are 21..40, ttyACM counts from 41 (ACM5 is 46), COMn is n
    // for 1..98 in any case, also under the "\\.\" prefix. Anything else is 0, as are ttyS20 and
    // COM99.
    const std::pair<const char *, int> rows[] = {
        {"/dev/ttyS0", 1},    {"ttyS19", 20},       {"/dev/ttyS20", 0},
        {"/dev/ttyUSB0", 21}, {"/dev/ttyUSB19", 40}, {"/dev/ttyACM0", 41},
        {"ttyACM5", 46},      {"COM1", 1},           {"com98", 98},
        {"COM99", 0},         {"\\\\.\\COM12", 12},  {"/dev/pts/7", 0},
        {"/dev/ttyAMA0", 0},
    };
    for (auto [name, n] : rows)
        EXPECT_EQ(serial_port_standard_number(name), n) << name;
}

// The store's SerialPorts entry gives a number's path; link_set_port_path overrides it until it is
// set back to empty.
TEST(SerialPorts, SettingsAndOverridesWin)
{
    testsupport::freshStore();
    store::writeString("SerialPorts", "7", "/dev/pts/99");
    EXPECT_EQ(link_port_path(7), "/dev/pts/99");
    link_set_port_path(7, "/tmp/other");
    EXPECT_EQ(link_port_path(7), "/tmp/other");
    bool listed = false;
    // Listed numbers stay within 1..98, and number 7 must show the override.
    for (const auto &[n, name] : link_serial_ports()) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 98);
        if (n == 7)
            listed = name.startsWith("/tmp/other");
    }
    EXPECT_TRUE(listed);
    link_set_port_path(7, {});
    EXPECT_EQ(link_port_path(7), "/dev/pts/99");
    // A Windows port is opened by its device path and listed by the name the operator knows.
    store::writeString("SerialPorts", "12", "\\\\.\\COM12");
    EXPECT_EQ(link_port_path(12), "\\\\.\\COM12");
    bool com12 = false;
    for (const auto &[n, name] : link_serial_ports())
        com12 = com12 || (n == 12 && name == "COM12");
    EXPECT_TRUE(com12);
    // Numbers outside 1..98 have no path.
    EXPECT_EQ(link_port_path(0), "");
    EXPECT_EQ(link_port_path(99), "");
    testsupport::freshStore();
}

TEST(SerialPorts, OpenFailureHasText)
{
    link_set_port_path(5, "/nonexistent/tty");
    // Opening an unopenable path returns a negative code, whose text names the path.
    const int r = Brix_Abrir_Puerto(5, 9600, 8, 0, 1, 0, "");
    EXPECT_LT(r, 0);
    const QString text = link_port_error_text(r);
    EXPECT_TRUE(text.contains("/nonexistent/tty")) << text.toStdString();
    EXPECT_LT(Brix_Abrir_Puerto(97, 9600, 8, 0, 1, 0, ""), 0); // nothing known for 97
    // Even a bare code with no port behind it gets some text.
    EXPECT_FALSE(QString(link_port_error_text(-2)).isEmpty());
    link_set_port_path(5, {});
}

TEST(Timing, DefaultsAndOverrides)
{
    testsupport::freshStore();
    // Defaults, in seconds except the two poll counts.
    EXPECT_DOUBLE_EQ(linktiming::portTimeout(), 8.0);
    EXPECT_DOUBLE_EQ(linktiming::replyTimeout(), 2.0);
    EXPECT_DOUBLE_EQ(linktiming::retryTimeout(), 1.0);
    EXPECT_DOUBLE_EQ(linktiming::pause(), 0.15);
    EXPECT_DOUBLE_EQ(linktiming::tcpPollStep(), 0.01);
    EXPECT_EQ(linktiming::mbapPolls(), 1000);
    EXPECT_EQ(linktiming::rtuTcpPolls(), 1500);
    EXPECT_DOUBLE_EQ(linktiming::digitalInputPause(), 1.0);
    // "0" is within Pause's range, so it is taken as given.
    store::writeString("Link", "Pause", "0");
    EXPECT_DOUBLE_EQ(linktiming::pause(), 0.0);
    testsupport::freshStore();
}

TEST(Timing, HostileValuesAreBroughtIntoTheirRanges)
{
    // Every [Link] value against what a careless or hostile settings file may hold. Within
    // its range a value stays as given; below it (zero, negative) it is the range's lowest,
    // above it (inf, huge, a millisecond count that overflows) its highest; a value that is
    // no number is the default.
    const std::map<std::string, double (*)()> getters = {
        {"PortTimeout", linktiming::portTimeout},
        {"ReplyTimeout", linktiming::replyTimeout},
        {"RetryTimeout", linktiming::retryTimeout},
        {"Pause", linktiming::pause},
        {"TcpPollStep", linktiming::tcpPollStep},
        {"MbapPolls", [] { return double(linktiming::mbapPolls()); }},
        {"RtuTcpPolls", [] { return double(linktiming::rtuTcpPolls()); }},
        {"TcpWriteTimeout", linktiming::tcpWriteTimeout},
        {"ConnectTimeout", linktiming::connectTimeout},
        {"DigitalInputPause", linktiming::digitalInputPause},
        {"FinderReplyTimeout", linktiming::finderReplyTimeout},
        {"ErrorPopupSeconds", linktiming::errorPopupSeconds},
    };
    // Every setting in kSettings needs a getter here, so adding one without a line above fails
    // this test.
    ASSERT_EQ(int(getters.size()), linktiming::kSettingCount);
    for (int i = 0; i < linktiming::kSettingCount; ++i) {
        const linktiming::Setting &s = linktiming::kSettings[i];
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(getters.count(s.name));
        const auto get = getters.at(s.name);
        EXPECT_GE(s.def, s.min);
        EXPECT_LE(s.def, s.max);
        // Poll counts are clamped by their window: 5 and 60000 steps of 0.01 s are 0.05 s and 600
        // s.
        const bool polls = QByteArray(s.name).endsWith("Polls");
        // A polling window (steps x the default step of 0.01 s) stays within 0.05..600 s.
        const double lowest = polls ? 5 : s.min, highest = polls ? 60000 : s.max;
        // "2147484" seconds is 2147484000 ms, just above INT_MAX (2147483647), so it counts as
        // above the range.
        const std::pair<const char *, double> rows[] = {
            {"0", lowest}, {"-1", lowest}, {"-inf", lowest}, {"-1e300", lowest},
            {"inf", highest}, {"1e300", highest}, {"2147484", highest},
            {"nan", s.def}, {"fast", s.def}, {"", s.def},
        };
        for (auto [text, expected] : rows) {
            // A fresh store for each row keeps one row's value out of the next.
            testsupport::freshStore();
            store::writeString("Link", s.name, text);
            EXPECT_DOUBLE_EQ(get(), expected) << "\"" << text << "\"";
        }
        testsupport::freshStore();
        // A key absent from the store gives the default.
        EXPECT_DOUBLE_EQ(get(), s.def) << "missing";
    }
    testsupport::freshStore();
    // Seconds to milliseconds never overflows.
    EXPECT_EQ(linktiming::ms(2147484.0), INT_MAX);
    EXPECT_EQ(linktiming::ms(1e300), INT_MAX);
    EXPECT_EQ(linktiming::ms(-1), 0);
    EXPECT_EQ(linktiming::ms(std::nan("")), 0);
    EXPECT_EQ(linktiming::ms(0.15), 150);
}

// --- the register map ----------------------------------------------------------------

TEST(RegisterMap, FieldsInsideTheirBlocks)
{
    for (int i = 0; i < regmap::kReadBlockCount; ++i) {
        const regmap::ReadBlock &b = *regmap::kReadBlocks[i];
        // 125 registers is the most one Modbus read of holding registers may ask for.
        EXPECT_LE(b.count, 125) << b.name;
        // Raw blocks carry no fields to check; F32 and S32 fields take two registers, others one,
        // and each must lie wholly in [start, start + count).
        for (int f = 0; f < (b.kind == regmap::Kind::Raw ? 0 : b.fieldCount); ++f) {
            const auto &field = b.fields[f];
            const int width = (field.code == regmap::Code::F32 || field.code == regmap::Code::S32) ? 2 : 1;
            EXPECT_GE(field.reg, b.start) << b.name << " value " << f;
            EXPECT_LE(field.reg + width, b.start + b.count) << b.name << " value " << f;
        }
    }
}

TEST(RegisterMap, ValueCounts)
{
    using namespace regmap;
    // Pins each block's value count, so a field added to or dropped from a table is noticed.
    const std::pair<const ReadBlock *, int> rows[] = {
        {&rd::Network, 30}, {&rd::Energy, 9}, {&rd::DigitalState, 6}, {&rd::DigitalConfig, 2},
        {&rd::AnalogInput, 11}, {&rd::AnalogValue, 1}, {&rd::AnalogOutput1, 13},
        {&rd::AnalogOutput2, 13}, {&rd::Potentiometers, 5}, {&rd::PotRanges, 10},
        {&rd::Passwords, 2}, {&rd::Equipment, 10}, {&rd::Relays, 18}, {&rd::RelaySource, 1},
        {&rd::ModelVersion, 16}, {&rd::MultiRelays, 26}};
    for (auto [b, n] : rows)
        EXPECT_EQ(b->fieldCount, n) << b->name;
}

TEST(RegisterMap, WritersDoNotOverlapAndStayOffReadOnlyRegisters)
{
    using namespace regmap;
    std::set<int> taken;
    for (int i = 0; i < kWriteBlockCount; ++i) {
        const WriteBlock &b = *kWriteBlocks[i];
        for (int r = b.start; r < b.start + b.count; ++r) {
            // insert fails on a register a previous writer already covers.
            EXPECT_TRUE(taken.insert(r).second) << b.name << " register " << r;
            const bool readOnly = (r >= 6 && r <= 105) || (r >= 120 && r <= 123)
                                  || (r >= 141 && r <= 152) || (r >= 180 && r <= 181)
                                  || (r >= 839 && r <= 846) || r == 930;
            EXPECT_FALSE(readOnly) << b.name << " register " << r;
        }
    }
    // The configuration file's ranges: 238 bytes, disjoint, never the passwords, address,
    // relay states or read-only registers.
    int bytes = 0;
    std::set<int> file;
    for (const Range &r : kConfigRanges) {
        // Each register is two bytes in the file; 238 bytes are 119 registers.
        bytes += 2 * r.count;
        for (int x = r.start; x < r.start + r.count; ++x) {
            EXPECT_TRUE(file.insert(x).second) << x;
            for (int no : {802, 803, 804, 805, 820, 831})
                EXPECT_NE(x, no);
        }
    }
    EXPECT_EQ(bytes, 238);
}

TEST(RegisterMap, DecodeEdgeCases)
{
    using namespace regmap;
    // Big-endian IEEE float 0x41200000 is 10.0; decode reads at (reg − start) × 2 bytes into the
    // data.
    const unsigned char f32[] = {0x41, 0x20, 0x00, 0x00};
    EXPECT_EQ(decode({Code::F32, 10}, 10, f32), 10.0);
    const unsigned char s32[] = {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(decode({Code::S32, 10}, 10, s32), 1.0);
    // Register 12 with start 10 reads bytes 4..7, 0xFFFFFFFE, which as a signed 32-bit value is
    // −2.
    EXPECT_EQ(decode({Code::S32, 12}, 10, s32), -2.0);
    const unsigned char u16[] = {0xFF, 0xFF, 0x12, 0x34};
    EXPECT_EQ(decode({Code::U16, 0}, 0, u16), 65535.0);
    // Register 1 is bytes 2 and 3: the high byte 0x12, the low 0x34.
    EXPECT_EQ(decode({Code::Hi8, 1}, 0, u16), 0x12);
    EXPECT_EQ(decode({Code::Lo8, 1}, 0, u16), 0x34);

    // Analog input: value 0 the low byte of 106, value 1 the high byte.
    unsigned char data[36] = {0x07, 0x01};
    float v[11] = {};
    decodeBlock(rd::AnalogInput, data, v, nullptr, nullptr);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 7.0f);
    // Digital state: high byte first.
    float d[6] = {};
    decodeBlock(rd::DigitalState, data, d, nullptr, nullptr);
    EXPECT_EQ(d[0], 7.0f);
    EXPECT_EQ(d[1], 1.0f);
    // Register 930: value 24 the high byte (relay 1), 25 the low byte.
    unsigned char multi[62] = {};
    multi[60] = 0x05;
    multi[61] = 0x22;
    float m[26] = {};
    decodeBlock(rd::MultiRelays, multi, m, nullptr, nullptr);
    EXPECT_EQ(m[24], 5.0f);
    EXPECT_EQ(m[25], 34.0f);
}

} // namespace
