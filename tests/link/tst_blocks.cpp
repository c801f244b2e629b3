// Every block reader and writer of the register map against the simulator's registers.
#include "tests/link/linkfixture.h"

#include "device/accessors.h"
#include "device/registers.h"
#include "link/link.h"
#include "link/report.h"

#include <QElapsedTimer>
#include <cmath>
#include <cstring>

using namespace linktest;

namespace {

// Runs each test on the link path given by the parameter, with the link to the simulator opened in
// SetUp. Each test sets registers through sim, calls one reader or writer and compares.
class Blocks : public LinkFixture, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        open(GetParam());
    }
    // Unlocks the equipment and relay registers with the simulator's passwords.
    void unlock()
    {
        // Each password is two big-endian bytes: 0x04D2 is 1234 and 0x162E is 5678.
        unsigned char e[2] = {0x04, 0xD2}, r[2] = {0x16, 0x2E}; // 1234, 5678
        ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_E(Puerto, Identidad, e, Telefono, TCP_Puerto, IP), 1);
        ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_R(Puerto, Identidad, r, Telefono, TCP_Puerto, IP), 1);
    }
    // Fills registers [start, start+count) with distinct values.
    void fill(int start, int count)
    {
        // Multiplying by the odd number 257 modulo 65536 gives each register below 65536 a
        // different value. For example, register 106 gets 27253.
        for (int r = start; r < start + count; ++r)
            sim->setReg(r, quint16((r * 257 + 11) & 0xFFFF));
    }
// These macros are not scoped to the class. Every test below uses ARGS for Puerto and Identidad
// and LINK for Telefono, TCP_Puerto and IP.
#define ARGS Puerto, Identidad
#define LINK Telefono, TCP_Puerto, IP
};

TEST_P(Blocks, NetworkAndEnergy)
{
    // Thirty two-register floats are set from register 6 up to 65, and nine from 66. All these
    // values are exact in binary, so plain equality is used.
    for (int i = 0; i < 30; ++i)
        sim->setF32(6 + 2 * i, float(i) * 1.25f - 3.0f);
    for (int i = 0; i < 9; ++i)
        sim->setF32(66 + 2 * i, 1000.5f * float(i));
    float net[30] = {}, en[9] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Prametros_Red(ARGS, net, LINK), 1);
    ASSERT_EQ(TVK_new_Brix_Leer_Energia(ARGS, en, LINK), 1);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(net[i], float(i) * 1.25f - 3.0f) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(en[i], 1000.5f * float(i)) << i;
}

TEST_P(Blocks, DigitalInputsTwoRequests)
{
    // The reader gives one value per byte, high byte first, so 0x0100 gives 1 then 0. Each signed
    // 32-bit value at 102 and 104 gives a single value.
    sim->setReg(100, 0x0100);
    sim->setReg(101, 0x0302);
    sim->setS32(102, 123456);
    sim->setS32(104, -5);
    sim->setReg(815, 0x0201);
    // With a 0.2 s pause between its two requests, the call must take at least about 190 ms.
    setTiming("DigitalInputPause", 0.2);
    float v[8] = {};
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(TVK_new_Brix_Leer_In_Digital(ARGS, v, LINK), 1);
    EXPECT_GE(t.elapsed(), 190);
    const float expect[8] = {1, 0, 3, 2, 123456, -5, 2, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i], expect[i]) << i;
    // The requests hold function 3, the start and the count: six registers from 100 (0x64), then
    // one from 815 (0x32F).
    const auto req = sim->requests();
    ASSERT_EQ(req.size(), 2);
    EXPECT_EQ(req[0].toHex(), "0300640006");
    EXPECT_EQ(req[1].toHex(), "03032f0001");
}

TEST_P(Blocks, DigitalInputsFirstRequestFails)
{
    // The nines mark values the reader has not written.
    float v[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Every request gets exception 4, so the first read fails and no value is touched.
    sim->setFault(sim::Fault::Exception, 4);
    EXPECT_EQ(TVK_new_Brix_Leer_In_Digital(ARGS, v, LINK), -1);
    for (float x : v)
        EXPECT_EQ(x, 9);
    EXPECT_EQ(sim->requestCount(), 1); // the second request is not made
}

TEST_P(Blocks, DigitalInputsSecondRequestFails)
{
    // An exception to the second request: values 0..5 are updated, 6 and 7 stay as they
    // were.
    sim->setReg(100, 0x0500);
    float v[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // The first request is answered: 0x0500 fills values 0 and 1 with 5 and 0 before the second
    // request fails.
    sim->setFaultAfter(1, sim::Fault::Exception, 2);
    const int r = TVK_new_Brix_Leer_In_Digital(ARGS, v, LINK);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[6], 9);
    EXPECT_EQ(v[7], 9);
    EXPECT_EQ(sim->requestCount(), 2);
}

TEST_P(Blocks, AnalogInputAndValue)
{
    // Here the low byte comes first, so 0x0701 gives 1 then 7. Register 107 gives 2, then come six
    // floats from 108 and the value floats at 120 and 122, eleven values in all.
    sim->setReg(106, 0x0701);
    sim->setReg(107, 2);
    for (int i = 0; i < 6; ++i)
        sim->setF32(108 + 2 * i, 0.5f * float(i + 1));
    sim->setF32(120, 12.25f);
    sim->setF32(122, -7.5f);
    float v[11] = {}, one[1] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_In_Anal(ARGS, v, LINK), 1);
    const float expect[11] = {1, 7, 2, 0.5f, 1, 1.5f, 2, 2.5f, 3, 12.25f, -7.5f};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(v[i], expect[i]) << i;
    // Leer_Valor_Anal reads only the float at 120.
    ASSERT_EQ(TVK_new_Brix_Leer_Valor_Anal(ARGS, one, LINK), 1);
    EXPECT_EQ(one[0], 12.25f);
}

TEST_P(Blocks, AnalogOutputs)
{
    for (int base : {124, 163}) {
        sim->setReg(base, 0x0100);     // lo8 0 = two points, hi8 1 = manual
        sim->setReg(base + 1, 17);
        // 0x0301 gives 1 then 3, low byte first.
        sim->setReg(base + 2, 0x0301);
        for (int i = 0; i < 7; ++i)
            sim->setF32(base + 3 + 2 * i, float(base) + float(i));
        sim->setF32(base + 17, 99.0f); // present value (read only)
    }
    float a[13] = {}, b[13] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Out_Anal(ARGS, a, LINK), 1);
    ASSERT_EQ(TVK_new_Brix_Leer_Out_Anal_2(ARGS, b, LINK), 1);
    // For each output: the two mode bytes, register base+1, the two bytes of base+2, seven floats
    // from base+3, and the read-only float at base+17 in v[12].
    for (auto [v, base] : {std::pair{a, 124}, std::pair{b, 163}}) {
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[1], 1);
        EXPECT_EQ(v[2], 17);
        EXPECT_EQ(v[3], 1);
        EXPECT_EQ(v[4], 3);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(v[5 + i], float(base) + float(i)) << base << " " << i;
        EXPECT_EQ(v[12], 99.0f);
    }
}

TEST_P(Blocks, PotentiometersAndRanges)
{
    // Five floats come from 143 and ten single registers from 153; the registers are read into an
    // int array.
    for (int i = 0; i < 5; ++i)
        sim->setF32(143 + 2 * i, 20.0f * float(i));
    for (int i = 0; i < 10; ++i)
        sim->setReg(153 + i, quint16(100 * i + 1));
    float p[5] = {};
    int e[10] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Potenciometros(ARGS, p, LINK), 1);
    ASSERT_EQ(TVK_new_Brix_Leer_Pot_Extremos(ARGS, e, LINK), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p[i], 20.0f * float(i));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(e[i], 100 * i + 1);
}

TEST_P(Blocks, PasswordsEquipmentRelays)
{
    float pw[2] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Contrasenas(ARGS, pw, LINK), 1);
    // The passwords read back as 1234 and 5678 without unlocking.
    EXPECT_EQ(pw[0], 1234);
    EXPECT_EQ(pw[1], 5678);

    // Registers 804 to 814 give ten values. 805 splits into low byte 2 and high byte 4, 806 and
    // 807 give one value each, 808 and 810 are signed 32-bit, and 813 is read unsigned as 65535.
    sim->setReg(804, 1);
    sim->setReg(805, 0x0402);
    sim->setReg(806, 0x0003);
    sim->setReg(807, 0x0001);
    sim->setS32(808, 400000);
    sim->setS32(810, -1);
    sim->setReg(812, 10);
    sim->setReg(813, 0xFFFF);
    sim->setReg(814, 7);
    float eq[10] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Conf_Equipo(ARGS, eq, LINK), 1);
    const float expectEq[10] = {1, 2, 4, 3, 1, 400000, -1, 10, 65535, 7};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(eq[i], expectEq[i]) << i;

    // The relay layout is seven registers from 816, floats at 823 and 825, seven registers from
    // 827, and floats at 834 and 836. Register 838 is read separately by Conf_Reles_1.
    for (int k = 0; k < 7; ++k) {
        sim->setReg(816 + k, quint16(k + 1));
        sim->setReg(827 + k, quint16(k + 11));
    }
    sim->setF32(823, 1.5f);
    sim->setF32(825, 2.5f);
    sim->setF32(834, 3.5f);
    sim->setF32(836, 4.5f);
    sim->setReg(838, 1);
    float rel[18] = {}, src[1] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Conf_Reles(ARGS, rel, LINK), 1);
    ASSERT_EQ(TVK_new_Brix_Leer_Conf_Reles_1(ARGS, src, LINK), 1);
    const float expectRel[18] = {1, 2, 3, 4, 5, 6, 7, 1.5f, 2.5f, 11, 12, 13, 14, 15, 16, 17, 3.5f, 4.5f};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(rel[i], expectRel[i]) << i;
    EXPECT_EQ(src[0], 1);
}

TEST_P(Blocks, ModelVersionAndMultiRelays)
{
    // Sixteen bytes at 839, eight registers, must come back byte for byte.
    const char text[] = "TVK-01V1.2.3-abc";
    setBytes(839, QByteArray(text, 16));
    unsigned char mv[16] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Modelo_Version(ARGS, mv, LINK), 1);
    EXPECT_EQ(std::memcmp(mv, text, 16), 0);

    // Registers 900-902 and 915-917 give two values each, low byte first, and the floats start at
    // 903 and 918. Register 930 gives its high byte 5, then its low byte 0x20.
    sim->setReg(900, 0x0201);
    sim->setReg(901, 0x0403);
    sim->setReg(902, 0x0605);
    sim->setReg(915, 0x0807);
    sim->setReg(916, 0x0a09);
    sim->setReg(917, 0x0c0b);
    for (int i = 0; i < 6; ++i) {
        sim->setF32(903 + 2 * i, float(i) + 0.25f);
        sim->setF32(918 + 2 * i, float(i) + 10.75f);
    }
    sim->setReg(930, 0x0520);
    float m[26] = {};
    ASSERT_EQ(TVK_new_Brix_Leer_Conf_Multi_Reles(ARGS, m, LINK), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m[i], float(i + 1)) << i;
        EXPECT_EQ(m[12 + i], float(i + 7)) << i;
        EXPECT_EQ(m[6 + i], float(i) + 0.25f);
        EXPECT_EQ(m[18 + i], float(i) + 10.75f);
    }
    EXPECT_EQ(m[24], 5);
    EXPECT_EQ(m[25], 0x20);
}

TEST_P(Blocks, FailedReaderLeavesValues)
{
    // Exception 4 on the equipment read returns -1, leaves the array untouched and reports
    // nothing.
    sim->setFault(sim::Fault::Exception, 4);
    float v[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(TVK_new_Brix_Leer_Conf_Equipo(ARGS, v, LINK), -1);
    for (float x : v)
        EXPECT_EQ(x, 7);
    EXPECT_TRUE(reported.errors.empty()); // readers are silent
}

TEST_P(Blocks, Writers)
{
    // The writers need both password areas unlocked first.
    unlock();
    auto bytes = [](int n, int seed) {
        // bytes makes n+8 patterned bytes from seed. The seed grows by 17 per row, so neighbouring
        // rows write different data.
        std::vector<unsigned char> b(size_t(n) + 8);
        for (int i = 0; i < n + 8; ++i)
            b[size_t(i)] = (unsigned char)(seed + 3 * i);
        return b;
    };
    // check compares each register with the big-endian pair at offset+2k of the buffer.
    auto check = [&](int start, int count, const std::vector<unsigned char> &b, int offset) {
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(sim->reg(start + k), testsupport::be16At(b.data(), offset + 2 * k))
                << "register " << start + k;
    };
    // Each row holds a writer, its first register and its register count, and 2*count bytes are
    // checked. In_Anal stops at 119, before the value floats, and the output writers stop at
    // base+16, before the read-only float.
    struct Row {
        int (*fn)(int, unsigned char, unsigned char *, const char *, int, const char *);
        int start, count, offset;
    } rows[] = {
        {TVK_new_Brix_Escribir_In_Anal, 106, 14, 0},
        {TVK_new_Brix_Escribir_Out_Anal, 124, 17, 0},
        {TVK_new_Brix_Escribir_Out_Anal_2, 163, 17, 0},
        {TVK_new_Brix_Escribir_Conf_Pot, 153, 10, 0},
        {TVK_new_Brix_Escribir_Conf_Reles, 816, 22, 0},
        {TVK_new_Brix_Escribir_Conf_Multi_Reles_R1, 900, 15, 0},
        {TVK_new_Brix_Escribir_Conf_Multi_Reles_R2, 915, 15, 0},
        {TVK_new_Brix_Escribir_Modelo_Version, 0x20E4, 8, 0},
    };
    int seed = 1;
    for (const Row &r : rows) {
        auto b = bytes(2 * r.count, seed += 17);
        ASSERT_EQ(r.fn(ARGS, b.data(), LINK), 1) << r.start;
        check(r.start, r.count, b, r.offset);
    }
    // Digital configuration: the buffer from its first byte.
    unsigned char dig[2] = {0x01, 0x02};
    ASSERT_EQ(TVK_new_Brix_Escribir_In_Digital(ARGS, dig, LINK), 1);
    EXPECT_EQ(sim->reg(815), 0x0102);
    // Equipment: from byte 4 of the buffer; keep address 1 so the link stays valid.
    unsigned char eq[26] = {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x01, 0x04, 0x02, 0x00, 0x03};
    for (int i = 10; i < 26; ++i)
        eq[i] = (unsigned char)i;
    ASSERT_EQ(TVK_new_Brix_Escribir_Conf_Equipo(ARGS, eq, LINK), 1);
    EXPECT_EQ(sim->reg(804), 1);
    EXPECT_EQ(sim->reg(805), 0x0402);
    EXPECT_EQ(sim->reg(806), 0x0003);
    EXPECT_EQ(sim->reg(814), (24 << 8) | 25);
    // Relay source: the low half of a 4-byte big-endian integer.
    unsigned char src[4] = {0xAA, 0xBB, 0x00, 0x01};
    ASSERT_EQ(TVK_new_Brix_Escribir_Conf_Reles_1(ARGS, src, LINK), 1);
    EXPECT_EQ(sim->reg(838), 1);
    // Energy reset: value 0 to register 1000.
    unsigned char zero[2] = {0, 0};
    sim->clearRequests();
    ASSERT_EQ(TVK_new_Reset_Cont_Energias(ARGS, zero, LINK), 1);
    ASSERT_EQ(sim->requests().size(), 1);
    // A single function 16 request: register 1000 (0x3E8), one register, two bytes, value 0.
    EXPECT_EQ(sim->requests()[0].toHex(), "1003e80001020000");
    EXPECT_TRUE(reported.errors.empty());
}

TEST_P(Blocks, WriterFailureIsReported)
{
    // Locked device: the relay write gets exception 4, shown (label 21), result -1.
    unsigned char data[44] = {};
    // Without unlock the device refuses the relay write. The reported title is label 21 with " -
    // TVK" after it.
    EXPECT_EQ(TVK_new_Brix_Escribir_Conf_Reles(ARGS, data, LINK), -1);
    ASSERT_EQ(reported.errors.size(), 1u);
    EXPECT_EQ(reported.errors[0].first, "Communication error - TVK");
    // A silent device: the failure's message is filtered.
    reported.clear();
    // Against a silent device the write returns -1 but nothing is reported, because labels 22-25
    // are installed. The fault is cleared before the test ends.
    sim->setFault(sim::Fault::Silence, 0, true);
    unsigned char pw[2] = {0x04, 0xD2};
    EXPECT_EQ(TVK_new_Brix_Escribir_Contrasena_E(ARGS, pw, LINK), -1);
    EXPECT_TRUE(reported.errors.empty());
    sim->setFault(sim::Fault::None);
}

TEST_P(Blocks, PasswordChangeThroughWriters)
{
    // 0x04D2 is 1234, 0x270F is 9999 and 0x002A is 42.
    unsigned char pw[2] = {0x04, 0xD2}, start[2] = {0x27, 0x0F}, next[2] = {0x00, 0x2A};
    // After the write with the current password 1234 and the writes of 9999 and 42, password 0
    // holds 42.
    ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_E(ARGS, pw, LINK), 1);
    ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_E(ARGS, start, LINK), 1); // 9999
    ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_E(ARGS, next, LINK), 1);  // 42
    EXPECT_EQ(sim->password(0), 42);
}

TEST_P(Blocks, RawRangesRoundTrip)
{
    unlock();
    // The eight configuration-file ranges: read all, change, write back, read again.
    for (const regmap::Range &r : regmap::kConfigRanges)
        fill(r.start, r.count);
    // fill also changed 804, the device address, so 1 is put back for the reads below.
    sim->setReg(804, 1); // keep the address
    std::vector<unsigned char> file;
    for (const regmap::Range &r : regmap::kConfigRanges) {
        unsigned char b[250];
        ASSERT_EQ(TVK_new_Brix_Leer_Rango(ARGS, r.start, r.count, b, LINK), 1) << r.start;
        for (int k = 0; k < r.count; ++k)
            EXPECT_EQ(testsupport::be16At(b, 2 * k), sim->reg(r.start + k));
        file.insert(file.end(), b, b + 2 * r.count);
    }
    // The eight ranges total 238 bytes, which is 119 registers.
    ASSERT_EQ(file.size(), 238u);
    // XOR with 0x5A changes every byte, so a write that changed nothing would fail the checks
    // below.
    for (auto &x : file)
        x = (unsigned char)(x ^ 0x5A);
    size_t at = 0;
    for (const regmap::Range &r : regmap::kConfigRanges) {
        ASSERT_EQ(TVK_new_Brix_Escribir_Rango(ARGS, r.start, r.count, file.data() + at, LINK), 1) << r.start;
        for (int k = 0; k < r.count; ++k)
            EXPECT_EQ(sim->reg(r.start + k), testsupport::be16At(file.data() + at, 2 * k));
        at += size_t(2 * r.count);
    }
    unsigned char tooMany[2];
    // A read of 126 registers and a write of 0 registers both return -1.
    EXPECT_EQ(TVK_new_Brix_Leer_Rango(ARGS, 6, 126, tooMany, LINK), -1);
    EXPECT_EQ(TVK_new_Brix_Escribir_Rango(ARGS, 106, 0, tooMany, LINK), -1);
}

// Each Blocks test runs once per path, serial, Modbus TCP and RTU over TCP, named by pathName.
INSTANTIATE_TEST_SUITE_P(Paths, Blocks,
                         ::testing::Values(Path::Serial, Path::Mbap, Path::RtuTcp),
                         [](const auto &info) { return pathName(info.param); });

} // namespace
