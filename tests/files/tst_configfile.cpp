// Configuration files below the menus: the text format, what a file may hold, and save and
// load against simulated devices (the requests in order, failures in any range, the old
// file surviving a failed save).
#include "tests/passwords/pwfixture.h"
#include "tests/files/file_helpers.h"

#include "device/accessors.h"
#include "device/configfile.h"
#include "device/registers.h"
#include "link/link.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

using namespace pwtest;

using namespace filetest;

namespace {

// 238 numbers as the file's text, with a separator of choice.
QByteArray numbers(int count, const QByteArray &sep = " ", int first = 0)
{
    // Builds `count` numbers, each `(first + i) % 256` followed by `sep`; numbers(3, ",", 254)
    // gives "254,255,0,".
    QByteArray t;
    for (int i = 0; i < count; ++i)
        t += QByteArray::number((first + i) % 256) + sep;
    return t;
}

// Fixture that adds a temporary directory to PwFixture; every file a test writes or reads lives
// there and goes away with the fixture.
class ConfigFile : public PwFixture {
protected:
    void SetUp() override
    {
        PwFixture::SetUp();
        // Stops the test in SetUp when the directory could not be made, before any path built from
        // it is used.
        ASSERT_TRUE(dir.isValid());
    }

    // Gives every register of the eight ranges a value of its own.
    static void fill(sim::Simulator &s, int seed)
    {
        // Each value is `(register * 37 + seed)` cut to 16 bits, so registers differ from one
        // another and devices filled with different seeds differ too; register 106 with seed 3
        // holds 3925.
        for (const regmap::Range &r : regmap::kConfigRanges)
            for (int k = 0; k < r.count; ++k)
                s.setReg(r.start + k, quint16((r.start + k) * 37 + seed));
    }
    // The file text the device's registers should give: each register high byte first.
    static QByteArray expectedText(const sim::Simulator &s)
    {
        QByteArray t;
        for (const regmap::Range &r : regmap::kConfigRanges)
            for (int k = 0; k < r.count; ++k) {
                // Splits the register into its high and low byte, each in decimal with one space
                // after it; 3925 is 0x0F55 and gives "15 85 ".
                const int v = s.reg(r.start + k);
                t += QByteArray::number(v >> 8) + ' ' + QByteArray::number(v & 0xFF) + ' ';
            }
        return t;
    }
    bool unlock(int equipment, int relays)
    {
        // The passwords go out high byte first, so 1234 becomes {4, 210}.
        unsigned char e[2] = {uchar(equipment >> 8), uchar(equipment)};
        unsigned char r[2] = {uchar(relays >> 8), uchar(relays)};
        // Both writes must answer 1; with `&&` the relay password is not sent once the equipment
        // password fails.
        return TVK_new_Brix_Escribir_Contrasena_E(Puerto, Identidad, e, Telefono, TCP_Puerto, IP) == 1
               && TVK_new_Brix_Escribir_Contrasena_R(Puerto, Identidad, r, Telefono, TCP_Puerto, IP) == 1;
    }
    QString path(const char *name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(ConfigFile, TheTextIsEachByteInDecimalFollowedByOneSpace)
{
    // The file's size follows from the register map: two bytes for each register of the eight
    // ranges must equal kBytes.
    int bytes = 0;
    for (const regmap::Range &r : regmap::kConfigRanges)
        bytes += 2 * r.count;
    ASSERT_EQ(bytes, configfile::kBytes);

    configfile::Image image{};
    // `i * 7 % 256` makes neighbouring bytes differ and wraps past 255; the first three are 0, 7
    // and 14, which the startsWith check expects.
    for (int i = 0; i < configfile::kBytes; ++i)
        image[size_t(i)] = uchar(i * 7 % 256);
    const QByteArray text = configfile::format(image);
    QByteArray expected;
    for (int i = 0; i < configfile::kBytes; ++i)
        expected += QByteArray::number(i * 7 % 256) + ' ';
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(text.startsWith("0 7 14 "));
    EXPECT_TRUE(text.endsWith(' '));
    EXPECT_FALSE(text.contains('\n'));

    configfile::Image back{};
    // Parsing what format wrote must give back exactly the same image.
    ASSERT_TRUE(configfile::parse(text, &back));
    EXPECT_EQ(back, image);
}

TEST_F(ConfigFile, WhatAFileMayHold)
{
    // In the cases a value outside 0..255 is taken modulo 256: -1 gives 255, 256 and -256 give 0,
    // 511 gives 255.
    struct Case {
        const char *name;
        QByteArray text;
        int at;        // a position to check
        int value;     // its byte
    } cases[] = {
        {"our own format", numbers(238), 237, 237},
        {"256 loads 0", "256 " + numbers(237), 0, 0},
        {"-1 loads 255", numbers(5) + "-1 " + numbers(232), 5, 255},
        {"-256 loads 0, 511 loads 255", "-256 511 " + numbers(236), 1, 255},
        {"leading zeros and a plus sign", "007 +8 " + numbers(236), 1, 8},
        {"line breaks, tabs and runs of spaces", numbers(119, "\r\n") + numbers(119, " \t  ", 119), 200, 200},
        {"no space after the last number", numbers(237) + "9", 237, 9},
    };
    // Each accepted text must parse without a reason; `why` is printed only to explain a failure.
    // In the line-break case, the numbers at position 119 onward start at 119, so position 200
    // holds 200.
    for (const Case &c : cases) {
        configfile::Image image{};
        QString why;
        EXPECT_TRUE(configfile::parse(c.text, &image, &why)) << c.name << ": " << why.toStdString();
        EXPECT_EQ(image[size_t(c.at)], c.value) << c.name;
    }
}

TEST_F(ConfigFile, AnythingElseIsRefused)
{
    // 238 NUL bytes, as many bytes as the file has, but no digits.
    QByteArray binary(238, '\0');
    const struct Case {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"only white space", "  \n\t "},
        {"237 numbers", numbers(237)},
        {"239 numbers", numbers(239)},
        {"a word among them", numbers(100) + "abc " + numbers(137)},
        {"a number glued to a word", numbers(100) + "12abc " + numbers(137)},
        {"a fraction", numbers(100) + "1.5 " + numbers(137)},
        {"hexadecimal", numbers(100) + "0x10 " + numbers(137)},
        {"a bare sign", numbers(100) + "- " + numbers(137)},
        {"ten digits", numbers(100) + "1234567890 " + numbers(137)},
        {"binary", binary},
        {"comma separated", numbers(238, ",")},
        {"a huge file", numbers(238) + QByteArray(20000, ' ')},
    };
    for (const Case &c : cases) {
        configfile::Image image{};
        // The image is filled with 42 beforehand so any byte a refused parse wrote would show.
        image.fill(42);
        QString why;
        EXPECT_FALSE(configfile::parse(c.text, &image, &why)) << c.name;
        // Every refusal must come with a reason text.
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_EQ(image[0], 42) << c.name << ": a refused file leaves the image alone";
    }

    // From a file: at most kMaxFileBytes are read, whatever its size.
    const QString big = path("big.bin");
    // A megabyte of trailing spaces after valid numbers: the refusal comes from the size, with a
    // reason that says "larger".
    ASSERT_TRUE(writeFile(big, numbers(238) + QByteArray(1 << 20, ' ')));
    configfile::Image image{};
    QString why;
    EXPECT_EQ(configfile::readFile(big, &image, &why), configfile::Result::NotConfig);
    EXPECT_TRUE(why.contains("larger")) << why.toStdString();
    // A missing file and a path that is a folder are file failures, told apart from a file that is
    // read but is not a configuration.
    EXPECT_EQ(configfile::readFile(path("missing.bin"), &image, &why), configfile::Result::FileFailed);
    EXPECT_EQ(configfile::readFile(dir.path(), &image, &why), configfile::Result::FileFailed);
}

TEST_F(ConfigFile, SaveReadsTheEightRangesInOrderIntoTheFile)
{
    fill(*sim, 3);
    const QString file = path("device.bin");
    ASSERT_EQ(configfile::save(file), configfile::Result::Ok);
    // A save sends only reads, one for each range, in the order of kStarts.
    EXPECT_EQ(readStarts(), std::vector<int>(std::begin(kStarts), std::end(kStarts)));
    // Each read asks for exactly its range.
    const QList<QByteArray> pdus = sim->requests();
    // In a read request the bytes are function, start (two) and count (two); byte 4 is the count's
    // low byte, which holds the whole count while a range has fewer than 256 registers.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(quint8(pdus[i].at(4)), regmap::kConfigRanges[i].count) << i;
    const QByteArray text = readAll(file);
    EXPECT_EQ(text, expectedText(*sim));
    // One space per byte and no other separator.
    EXPECT_EQ(text.count(' '), 238);
    EXPECT_TRUE(writes().empty());
    // Only the saved file is left in the folder, with no extra file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"device.bin"});
}

TEST_F(ConfigFile, ASavedFileLoadsIntoAnotherDeviceAtAnotherAddress)
{
    fill(*sim, 5);
    const QString file = path("device.bin");
    ASSERT_EQ(configfile::save(file), configfile::Result::Ok);

    // A second device at id 7, not moving, with passwords of its own, so a load must work with
    // another address and other passwords.
    sim::Options o;
    o.id = 7;
    o.moving = false;
    o.equipmentPassword = 1111;
    o.relayPassword = 2222;
    quint16 port = 0;
    const auto secondDevice = anotherDevice(o, sim::Framing::Mbap, &port);
    sim::Simulator &second = *secondDevice;
    ASSERT_NE(port, 0);
    fill(second, 99);
    // These registers lie outside the eight ranges; the load must leave them as set here.
    second.setReg(805, 0x0302);             // its own serial mode and baud rate
    second.setReg(820, 1);                  // relay states
    second.setReg(831, 0);
    // The link is closed and opened again on the second device's port with id 7, so every later
    // call reaches that device.
    Brix_Cerrar_Puerto(Puerto);
    Identidad = 7;
    TCP_Puerto = port;
    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);

    // The load writes to a device unlocked with its own passwords, not the first device's.
    ASSERT_TRUE(unlock(1111, 2222));
    second.clearRequests();
    ASSERT_EQ(configfile::load(file), configfile::Result::Ok);

    // Eight writes in file order, each with its range's registers.
    const QList<QByteArray> pdus = second.requests();
    ASSERT_EQ(pdus.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Function 16 writes several registers; the two bytes after it give the start of the
        // range.
        EXPECT_EQ(quint8(pdus[i].at(0)), 16);
        EXPECT_EQ(testsupport::be16At(pdus[i], 1), kStarts[i]);
    }
    // Every register of the ranges now holds the first device's seed-5 values, none of the seed
    // 99.
    for (const regmap::Range &r : regmap::kConfigRanges)
        for (int k = 0; k < r.count; ++k)
            EXPECT_EQ(second.reg(r.start + k), sim->reg(r.start + k)) << r.start + k;
    EXPECT_EQ(second.reg(804), 7);
    EXPECT_EQ(second.reg(805), 0x0302);
    EXPECT_EQ(second.password(0), 1111);
    EXPECT_EQ(second.password(1), 2222);
    EXPECT_EQ(second.reg(820), 1);
    EXPECT_EQ(second.reg(831), 0);
    Brix_Cerrar_Puerto(Puerto);
}

TEST_F(ConfigFile, AFailedReadLeavesTheOldBackupAsItWasAndNoNewFile)
{
    fill(*sim, 1);
    const QByteArray old = "1 2 3 the good old backup";
    // A fault at the first, a middle and the last range.
    for (int failing : {0, 4, 7}) {
        SCOPED_TRACE(failing);
        const QString existing = path("old.bin");
        ASSERT_TRUE(writeFile(existing, old));
        sim->clearRequests();
        int failed = -1;
        // The read at index `failing` is refused with exception 2; those before it are answered,
        // so the reads stop right after it.
        faultAfter(failing, sim::Fault::Exception, 2);
        EXPECT_EQ(configfile::save(existing, nullptr, &failed), configfile::Result::DeviceFailed);
        EXPECT_EQ(failed, failing);
        EXPECT_EQ(readStarts(), std::vector<int>(kStarts, kStarts + failing + 1));
        // The failed save leaves the existing file byte for byte as it was.
        EXPECT_EQ(readAll(existing), old);

        // A device that goes silent while saving to a new name: no new file appears.
        faultAfter(failing, sim::Fault::Silence);
        EXPECT_EQ(configfile::save(path("new.bin")), configfile::Result::DeviceFailed);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.bin"});
    }
    // A folder that does not exist: the device is not even read.
    sim->clearRequests();
    // The destination is checked before the device is read, so a missing folder costs no request.
    EXPECT_EQ(configfile::save(path("no/such/folder.bin")), configfile::Result::FileFailed);
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(ConfigFile, AFailedWriteStopsTheLoadThere)
{
    fill(*sim, 2);
    const QString file = path("device.bin");
    ASSERT_EQ(configfile::save(file), configfile::Result::Ok);
    for (int failing : {0, 3, 7}) {
        SCOPED_TRACE(failing);
        // A fresh seed for each round makes the device differ from the saved file, which has seed
        // 2, so every written range shows.
        fill(*sim, 50 + failing);
        ASSERT_TRUE(unlock(1234, 5678));
        sim->clearRequests();
        // The write at index `failing` is refused with exception 4.
        faultAfter(failing, sim::Fault::Exception, 4);
        int failed = -1;
        EXPECT_EQ(configfile::load(file, nullptr, &failed), configfile::Result::DeviceFailed);
        EXPECT_EQ(failed, failing);
        const std::vector<Write> sent = writes();
        // The load stops at the refused write: `failing + 1` writes were sent and none after.
        ASSERT_EQ(int(sent.size()), failing + 1);
        for (int i = 0; i <= failing; ++i)
            EXPECT_EQ(sent[size_t(i)].start, kStarts[i]);
        // Ranges before the failure hold the file's bytes, the failed one and those after
        // it still hold what the device had.
        const QByteArray text = readAll(file);
        configfile::Image image{};
        ASSERT_TRUE(configfile::parse(text, &image));
        // `at` walks the image two bytes per register in file order, and be16At reads each pair
        // high byte first.
        int at = 0;
        for (int i = 0; i < 8; ++i) {
            const regmap::Range &r = regmap::kConfigRanges[i];
            for (int k = 0; k < r.count; ++k, at += 2) {
                const int fromFile = testsupport::be16At(image.data(), at);
                // What this round's fill gave the register before the load.
                const int before = quint16((r.start + k) * 37 + 50 + failing);
                EXPECT_EQ(sim->reg(r.start + k), i < failing ? fromFile : before) << r.start + k;
            }
        }
    }
}

} // namespace
