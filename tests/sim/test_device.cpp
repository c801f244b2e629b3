// The simulated device's rules (passwords, locks, energy reset, model text, image file),
// its faults and the tvk-sim program.
#include "sim/sim.h"
#include "tests/sim/client.h"
#include "tests/support/fixtures.h"
#include "tests/support/system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Each test gets its own simulator with the measurements held still and a client on a loopback
// port where it speaks Modbus TCP; listenTcp returns that port. The simulator answers from its own
// thread, so the client's blocking calls here get their replies.
class SimDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Options o;
        // Registers keep exactly the values a test sets; MeasurementsMoveAndFreeze turns movement
        // on itself.
        o.moving = false;
        s = std::make_unique<sim::Simulator>(o);
        c = std::make_unique<Tcp>(s->listenTcp(sim::Framing::Mbap));
        ASSERT_TRUE(c->connected);
    }
    // Reply PDU of a write as hex, for short expectations.
    QByteArray w(int start, std::initializer_list<int> values) { return c->call(writePdu(start, values)).toHex(); }
    // Expected hex of a successful write-multiple reply: function 0x10 and the start address (the
    // first three bytes of an empty writePdu), then the count as four hex digits. Adding 0x10000
    // and keeping the right four digits zero-pads it: start 802, count 1 gives "100322" + "0001" =
    // "1003220001".
    static QByteArray ok(int start, int count) { return writePdu(start, {}).left(3).toHex() + QByteArray::number(count + 0x10000, 16).right(4); }

    // Declared before c, so it is destroyed after it: the client's socket closes while the
    // simulator still exists.
    std::unique_ptr<sim::Simulator> s;
    std::unique_ptr<Tcp> c;
};
} // namespace

// Refusals come back as hex exception replies, 0x90 being 0x10 with the top bit set: code 04 while
// locked, code 03 for a wrong password.
TEST_F(SimDevice, EquipmentPasswordGuards804To814And1000)
{
    EXPECT_EQ(w(806, {2}), "9004");  // locked
    EXPECT_EQ(w(1000, {0}), "9004");
    EXPECT_EQ(w(802, {1111}), "9003"); // wrong password
    // A refused password leaves the equipment lock (index 0) closed.
    EXPECT_FALSE(s->unlocked(0));
    EXPECT_EQ(w(802, {1234}), ok(802, 1));
    EXPECT_TRUE(s->unlocked(0));
    EXPECT_EQ(w(806, {2}), ok(806, 1));
    EXPECT_EQ(s->reg(806), 2);
    // Unlocking the equipment registers opens neither relay range.
    EXPECT_EQ(w(816, {3}), "9004"); // the relay registers need the other password
    EXPECT_EQ(w(900, {3}), "9004");
    // Free registers need no password at all.
    s->lockAll();
    // Reached after lockAll, so these three registers need no password at all.
    EXPECT_EQ(w(106, {0x0100}), ok(106, 1));
    EXPECT_EQ(w(815, {0x0100}), ok(815, 1));
    EXPECT_EQ(w(0x20E4, {0x4142}), ok(0x20E4, 1));
}

// The relay password goes to 803 (5678 here) and opens both relay ranges, tested at their first,
// last and an inner address.
TEST_F(SimDevice, RelayPasswordGuards816To838And900To929)
{
    for (int a : {816, 820, 837, 838, 900, 929})
        EXPECT_EQ(w(a, {1}), "9004") << a;
    EXPECT_EQ(w(803, {1234}), "9003");
    EXPECT_EQ(w(803, {5678}), ok(803, 1));
    for (int a : {816, 820, 837, 838, 900, 929})
        EXPECT_EQ(w(a, {1}), ok(a, 1)) << a;
    // The relay unlock does not open the equipment registers.
    EXPECT_EQ(w(804, {1}), "9004");
}

TEST_F(SimDevice, ConfigurationFileRangesCheckEachRegisterByItsOwnRule)
{
    // Range 4 of the configuration file: 806-819 = equipment, 815 (free), relay 1.
    const std::initializer_list<int> values = {1, 2, 0, 7, 0, 9, 10, 11, 12, 0x0101, 4, 5, 6, 7};
    EXPECT_EQ(w(802, {1234}), ok(802, 1));
    // Only the equipment lock is open, so the relay registers 816-819 refuse the whole request:
    // 816 keeps 0.
    EXPECT_EQ(w(806, values), "9004"); // relay still locked: nothing written
    EXPECT_EQ(s->reg(816), 0);
    EXPECT_EQ(w(803, {5678}), ok(803, 1));
    // With both unlocked, all 14 registers (806 to 819) are written in one request; 440 checks the
    // last one.
    EXPECT_EQ(w(806, values), ok(806, 14));
    EXPECT_EQ(s->reg(806), 1);
    EXPECT_EQ(s->reg(819), 7);
    // A password written first in the same request counts for the registers after it.
    s->lockAll();
    // Five values at 802-806: 1234 unlocks the equipment, 5678 the relay, then 804, 805 and 806
    // are written under those new unlocks.
    EXPECT_EQ(w(802, {1234, 5678, 1, 0x0300, 3}), ok(802, 5));
    EXPECT_EQ(s->reg(806), 3);
    EXPECT_TRUE(s->unlocked(1));
    // ... and a refused request changes nothing, locks included.
    s->lockAll();
    // 1 at 803 is a wrong relay password, so the request fails and the 1234 just written to 802
    // does not leave the equipment unlocked.
    EXPECT_EQ(w(802, {1234, 1, 1}), "9003");
    EXPECT_FALSE(s->unlocked(0));
}

// A change works in two writes while unlocked: 9999 to the password register starts it (the
// password stays as it was, see 457), and the next value written becomes the new password.
TEST_F(SimDevice, PasswordChange)
{
    EXPECT_EQ(w(802, {9999}), "9003"); // 9999 while locked is a wrong password
    EXPECT_EQ(w(802, {1234}), ok(802, 1));
    EXPECT_EQ(w(802, {9999}), ok(802, 1));
    EXPECT_EQ(s->password(0), 1234);
    EXPECT_EQ(w(802, {4321}), ok(802, 1));
    EXPECT_EQ(s->password(0), 4321);
    // Both passwords read back: 0x10E1 = 4321 at 802, 0x162E = 5678 at 803.
    EXPECT_EQ(c->call(readPdu(802, 2)), hexBytes("030410E1162E"));
    s->lockAll();
    // After locking, only the new password unlocks.
    EXPECT_EQ(w(802, {1234}), "9003");
    EXPECT_EQ(w(802, {4321}), ok(802, 1));
    // A new password above 9998 is refused and the change stays pending.
    EXPECT_EQ(w(802, {9999}), ok(802, 1));
    // 10000 is above the 9998 limit: refused with 03, and the change stays pending, so 9998 is
    // then taken.
    EXPECT_EQ(w(802, {10000}), "9003");
    EXPECT_EQ(w(802, {9998}), ok(802, 1));
    EXPECT_EQ(s->password(0), 9998);
    // The relay password alone, on 803.
    EXPECT_EQ(w(803, {5678}), ok(803, 1));
    EXPECT_EQ(w(803, {9999}), ok(803, 1));
    EXPECT_EQ(w(803, {1}), ok(803, 1));
    // The relay change on 803 leaves the equipment password alone.
    EXPECT_EQ(s->password(1), 1);
    EXPECT_EQ(s->password(0), 9998);
}

// Writing 1000 while the equipment is unlocked resets energy only when the value is 0; any other
// value is refused and the totals stay.
TEST_F(SimDevice, EnergyResetAndModelWrite)
{
    s->setF32(66, 1500.5f);
    s->setF32(82, 7.0f);
    EXPECT_EQ(w(802, {1234}), ok(802, 1));
    EXPECT_EQ(w(1000, {1}), "9003");
    EXPECT_FLOAT_EQ(s->f32(66), 1500.5f);
    EXPECT_EQ(w(1000, {0}), ok(1000, 1));
    // The reset zeroes all 18 registers from 66, so the 7.0 at 82 is cleared too: 36 zero bytes.
    EXPECT_EQ(c->call(readPdu(66, 18)), bytes({3, 36}) + QByteArray(36, 0));

    // Eight registers of text written at 0x20E4 are read back as the same 16 characters at 839.
    EXPECT_EQ(c->call(writePdu(0x20E4, {0x3130, 0x2E30, 0x3256, 0x2020, 0x2020, 0x4B54, 0x2D56, 0x3130})),
              hexBytes("1020E40008"));
    EXPECT_EQ(c->call(readPdu(839, 8)), bytes({3, 16}) + QByteArray("10.02V    KT-V10"));
}

// The image is text: a leading '#' comment, then one "address value" line per register in decimal,
// so 815 = 0x0102 appears as "815 258".
TEST_F(SimDevice, ImageRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tvk.img");
    s->setReg(815, 0x0102);
    s->setF32(108, 3.5f);
    s->setReg(802, 42);
    ASSERT_TRUE(s->saveImage(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close(); // Windows replaces no file another handle holds open
    EXPECT_TRUE(text.startsWith("#"));
    EXPECT_TRUE(text.contains("\n815 258\n"));
    EXPECT_TRUE(text.contains("\n802 42\n"));
    // Register 1000 is not stored in the image.
    EXPECT_FALSE(text.contains("\n1000 "));

    sim::Options o;
    o.moving = false;
    o.imagePath = path;
    {
        // Because imagePath is set, this simulator also saves the image after each accepted write.
        sim::Simulator b(o); // loads the image at start
        EXPECT_EQ(b.reg(815), 0x0102);
        EXPECT_FLOAT_EQ(b.f32(108), 3.5f);
        EXPECT_EQ(b.password(0), 42);
        Tcp cb(b.listenTcp());
        // 153 = 0x99. The write is saved at once: d loads 77 from the file after b is gone.
        EXPECT_EQ(cb.call(writePdu(153, {77})), hexBytes("1000990001")); // saved on the write
    }
    sim::Simulator d;
    ASSERT_TRUE(d.loadImage(path));
    EXPECT_EQ(d.reg(153), 77);
    EXPECT_EQ(d.reg(815), 0x0102);
    // A damaged file changes nothing.
    QFile bad(dir.filePath("bad.img"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("815 1\n84 2\n");
    bad.close();
    // The file has a line for 84, which is outside the map. Loading is all or nothing: it fails
    // and 815 keeps its value.
    EXPECT_FALSE(d.loadImage(bad.fileName()));
    EXPECT_EQ(d.reg(815), 0x0102);
}

namespace {
// On an unreadable file it returns a marker, so a comparison with expected contents fails instead
// of matching empty bytes.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// A failing ASSERT here returns only from this helper; the calling test goes on. Truncate clears
// what an earlier loop pass wrote to the same path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Files an image path may name by mistake: none of them is read, and none is replaced.
const struct NotAnImage {
    // Shown by SCOPED_TRACE, so a failure names the case.
    const char *name;
    // The exact contents, compared again after the simulator has gone.
    QByteArray bytes;
} kNotImages[] = {
    {"a configuration backup", QByteArray("0 1 ").repeated(119)},
    {"an image with a line outside the map", "# tvk-sim register image\n815 1\n84 2\n"},
    {"comments only", "# notes\n# more notes\n"},
    {"a value above 16 bits", "815 65536\n"},
};
} // namespace

// For each case the simulator reports the refusal, serves factory values, accepts writes, and
// still leaves the file byte for byte as it was, both after the write and at destruction.
TEST(SimImage, AFileThatIsNotAnImageIsRefusedAndLeftAsItIs)
{
    QTemporaryDir dir;
    for (const NotAnImage &c : kNotImages) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("file");
        writeFile(path, c.bytes);
        sim::Options o;
        o.imagePath = path;
        {
            sim::Simulator s(o);
            // A non-empty reason means the image was refused.
            EXPECT_FALSE(s.imageRefused().isEmpty());
            EXPECT_EQ(s.reg(804), 1); // factory values, served but never saved
            Tcp client(s.listenTcp());
            ASSERT_TRUE(client.connected);
            EXPECT_EQ(client.call(writePdu(815, {7})), hexBytes("10032F0001"));
        }
        // Checked after the scope closes, so the save at destruction is covered too.
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
}

// The image is rewritten only when a register changed. The operator's comment line shows this: it
// survives reads with the measurements moving and disappears at the first real write.
TEST(SimImage, TheImageIsWrittenOnlyWhenItChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tvk.img");
    {
        sim::Options o; // a file that does not exist yet gets the factory image at exit
        o.imagePath = path;
        sim::Simulator created(o);
        // A missing file is not a refusal; the factory image is written at exit.
        EXPECT_TRUE(created.imageRefused().isEmpty());
    }
    QByteArray image = fileBytes(path);
    ASSERT_TRUE(image.contains("\n804 1\n"));
    // A comment of the operator's own: any rewrite would drop it.
    image.prepend("# bench device, kept by hand\n");
    writeFile(path, image);

    sim::Options o;
    o.imagePath = path;
    o.moving = true;
    {
        sim::Simulator s(o);
        Tcp c(s.listenTcp());
        ASSERT_TRUE(c.connected);
        // Sixty registers: function, byte count and 120 data bytes, 122 in all.
        EXPECT_EQ(c.call(readPdu(6, 60)).size(), 122); // reads only, the measurements moving
    }
    EXPECT_EQ(fileBytes(path), image) << "nothing changed: not rewritten at exit";
    {
        sim::Simulator s(o);
        Tcp c(s.listenTcp());
        ASSERT_TRUE(c.connected);
        EXPECT_EQ(c.call(writePdu(815, {0x0203})), hexBytes("10032F0001"));
    }
    // 0x0203 = 515, in the image's decimal form.
    EXPECT_TRUE(fileBytes(path).contains("\n815 515\n"));
    EXPECT_FALSE(fileBytes(path).contains("kept by hand"));
}

TEST_F(SimDevice, MeasurementsMoveAndFreeze)
{
    s->setMoving(true);
    c->call(readPdu(6, 2));
    const float energy = s->f32(66);
    const qint32 pulses = s->s32(102);
    // 700 ms of movement for the energy total at 66 and the counter at 102 to grow.
    QThread::msleep(700);
    c->call(readPdu(6, 60));
    EXPECT_GT(s->f32(66), energy);
    EXPECT_GT(s->s32(102), pulses);
    EXPECT_NEAR(s->f32(6), 230.0f, 5.0f);
    // The float at register 32 equals the sum of those at 26, 28 and 30.
    EXPECT_NEAR(s->f32(6 + 2 * 13), s->f32(6 + 2 * 10) + s->f32(6 + 2 * 11) + s->f32(6 + 2 * 12), 0.01f);
    s->setMoving(false);
    s->setF32(6, 1000.0f);
    QThread::msleep(50);
    // Frozen, the value set stays: 0x447A0000 is 1000.0 as an IEEE float, high word first.
    EXPECT_EQ(c->call(readPdu(6, 2)), hexBytes("0304447A0000"));
}

// ------------------------------------------------------------------------------- faults

TEST_F(SimDevice, FaultsOnModbusTcp)
{
    // The whole MBAP reply to reading 804: transaction 0x1234, protocol 0, length 5, unit 1,
    // function 3, 2 bytes, value 0x0001: 11 bytes.
    const QByteArray good = hexBytes("12340000000501030200") + QByteArray(1, 1); // 804 = 1
    // Sends without reading, so each fault's reply can be read in the way that suits it.
    auto ask = [&] { c->send(mbap(0x1234, 1, readPdu(804, 1))); };

    // With no third argument a fault hits the next request only; the second ask is answered
    // normally.
    s->setFault(sim::Fault::Silence); // one-shot
    ask();
    EXPECT_TRUE(c->quiet().isEmpty());
    ask();
    EXPECT_EQ(c->recv(11), good);

    // Persistent: both requests are silenced until the fault is set back to None.
    s->setFault(sim::Fault::Silence, 0, true); // persistent
    ask();
    ask();
    EXPECT_TRUE(c->quiet().isEmpty());
    s->setFault(sim::Fault::None);
    ask();
    EXPECT_EQ(c->recv(11), good);

    s->setFault(sim::Fault::Delay, 400);
    QElapsedTimer t;
    t.start();
    ask();
    EXPECT_EQ(c->recv(11), good);
    // 350 rather than 400 leaves room for timer granularity.
    EXPECT_GE(t.elapsed(), 350);

    // An exception fault answers with the given code (06) and does not carry out the request: 815
    // keeps its factory 0x0101.
    s->setFault(sim::Fault::Exception, 6);
    EXPECT_EQ(c->call(writePdu(815, {5})), hexBytes("9006"));
    EXPECT_EQ(s->reg(815), 0x0101); // not executed

    s->setFault(sim::Fault::Split, 3);
    c->arrivals = 0;
    ask();
    EXPECT_EQ(c->recv(11), good);
    EXPECT_GE(c->arrivals, 2); // 3 pieces, 30 ms apart; a slow reader may join two

    s->setFault(sim::Fault::Truncated);
    ask();
    // Only the first 5 of the 11 bytes arrive, then nothing.
    EXPECT_EQ(c->quiet(), good.left(5));

    s->setFault(sim::Fault::WrongFunction);
    // The function byte comes back as 0x10 instead of 3; the rest is unchanged.
    EXPECT_EQ(c->call(readPdu(804, 1)), hexBytes("10020001"));
    s->setFault(sim::Fault::WrongByteCount);
    // The byte count says 4 though two data bytes follow.
    EXPECT_EQ(c->call(readPdu(804, 1)), hexBytes("03040001"));
    s->setFault(sim::Fault::WrongId);
    QByteArray head;
    c->call(readPdu(804, 1), 1, 0x0010, &head);
    // Transaction 0x0010 is answered as 0x0011.
    EXPECT_EQ(head.left(2), hexBytes("0011"));
    s->setFault(sim::Fault::BadCrc);
    // Modbus TCP has no CRC; here the fault changes the data byte instead.
    EXPECT_EQ(c->call(readPdu(804, 1)), hexBytes("030200FE"));

    s->setFault(sim::Fault::Close);
    ask();
    EXPECT_TRUE(c->quiet().isEmpty());
    // Polls in 50 ms steps, for up to 2 s, until the simulator's close of the connection has
    // reached the socket.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        if (c->socket.state() != QAbstractSocket::UnconnectedState)
            c->socket.waitForDisconnected(50);
        return c->socket.state() == QAbstractSocket::UnconnectedState;
    }, 2000));
    // Fourteen requests were sent, every ask and call above included.
    EXPECT_EQ(s->requestCount(), 14); // every request counts, the silenced ones too
}

TEST_F(SimDevice, FaultsOnRtu)
{
    // A second listener on the same simulator framed as RTU, so the faults set here apply to it
    // too.
    Tcp r(s->listenTcp(sim::Framing::Rtu));
    ASSERT_TRUE(r.connected);
    const QByteArray good = rtu(1, hexBytes("03020001"));
    s->setFault(sim::Fault::BadCrc);
    QByteArray reply = rtuCall(r, readPdu(804, 1));
    EXPECT_EQ(reply.left(5), good.left(5));
    // The first 5 bytes are right; only the CRC is wrong.
    EXPECT_FALSE(sim::crcOk(reply));
    s->setFault(sim::Fault::WrongId);
    // The reply comes from address 2, with a CRC that is valid.
    EXPECT_EQ(rtuCall(r, readPdu(804, 1)), rtu(2, hexBytes("03020001")));
    s->setFault(sim::Fault::WrongByteCount);
    // Not rtuCall: its length rule would read byte count 4 and wait for 9 bytes where only 7 come,
    // so quiet collects what arrives.
    r.send(rtu(1, readPdu(804, 1)));
    EXPECT_EQ(r.quiet(), rtu(1, hexBytes("03040001")));
    s->setFault(sim::Fault::Exception);
    // With no parameter the exception code is 04, on function 0x83.
    EXPECT_EQ(rtuCall(r, readPdu(804, 1)), rtu(1, hexBytes("8304")));
    s->setFault(sim::Fault::Split, 2);
    r.arrivals = 0;
    EXPECT_EQ(rtuCall(r, readPdu(804, 1)), good);
    EXPECT_GE(r.arrivals, 2);
}

// ------------------------------------------------------------------------------ program

namespace {
QString program() { return testsupport::programPath(testsupport::binDir(), "tvk-sim"); }
} // namespace

// Each argument set is a usage error: no mode, both pty and tcp, address 0, an unknown option, a
// negative or infinite idle timeout, zero connections. Each must exit 2 with exactly one line on
// stderr and nothing on stdout.
TEST(SimProgram, UsageErrorsExitTwoWithOneLine)
{
    for (const QStringList &args : {QStringList{}, QStringList{"--pty", "--tcp", "127.0.0.1:0"},
                                    QStringList{"--id", "0", "--pty"}, QStringList{"--frob"},
                                    QStringList{"--tcp", "127.0.0.1:0", "--idle-timeout", "-1"},
                                    QStringList{"--tcp", "127.0.0.1:0", "--idle-timeout", "inf"},
                                    QStringList{"--tcp", "127.0.0.1:0", "--max-connections", "0"}}) {
        QProcess p;
        p.start(program(), args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_EQ(p.readAllStandardError().count('\n'), 1);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

// With port 0 the program prints the port it got as its first output line.
TEST(SimProgram, TcpPortPtyAndImageAtExit)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("dev.img");
    QProcess p;
    p.start(program(), {"--tcp", "127.0.0.1:0", "--framing", "mbap", "--id", "5",
                        "--equipment-password", "42", "--still", "--image", image});
    ASSERT_TRUE(p.waitForReadyRead(5000));
    const quint16 port = quint16(p.readLine().trimmed().toUInt());
    ASSERT_NE(port, 0);
    {
        Tcp c(port);
        ASSERT_TRUE(c.connected);
        // Read at unit 5: 0x002A = 42, the relay's 5678, and 804 holding the address 5.
        EXPECT_EQ(c.call(readPdu(802, 3), 5), hexBytes("0306002A162E0005"));
    }
    // The image is only saved on a requested end; without one, or without a pty for the second
    // half, the test skips.
    if (!testsupport::askToEnd(p) || !testsupport::hasPseudoTerminals()) {
        p.kill();
        p.waitForFinished(5000);
        GTEST_SKIP() << "no termination request or pseudo-terminal on this system";
    }
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    sim::Simulator d;
    // The image saved at exit carries the command-line password and address.
    ASSERT_TRUE(d.loadImage(image));
    EXPECT_EQ(d.password(0), 42);
    EXPECT_EQ(d.address(), 5);

    QProcess q;
    // On a pty it prints the device path first. The image brings address 5 and password 42; the
    // relay password comes from the command line.
    q.start(program(), {"--pty", "--image", image, "--relay-password", "7"});
    ASSERT_TRUE(q.waitForReadyRead(5000));
    const QString path = QString::fromLocal8Bit(q.readLine().trimmed());
    QSerialPort port2(path);
    ASSERT_TRUE(port2.open(QIODevice::ReadWrite));
    Stream c(&port2);
    // The same read over RTU: 42, the relay password 7, address 5.
    EXPECT_EQ(rtuCall(c, readPdu(802, 3), 5), rtu(5, hexBytes("0306002A00070005")));
    port2.close();
    q.terminate();
    ASSERT_TRUE(q.waitForFinished(5000));
    EXPECT_EQ(q.exitCode(), 0);
}

namespace {
// tvk-sim started with args; the first line it prints (the port or the pty) in *first.
bool startSim(QProcess &p, const QStringList &args, QString *first)
{
    p.start(program(), args);
    if (!p.waitForReadyRead(10000))
        return false;
    *first = QString::fromLocal8Bit(p.readLine().trimmed());
    return true;
}

void stopSim(QProcess &p)
{
    // Falls back to kill when a termination request is unavailable or not obeyed in 5 s.
    if (!testsupport::askToEnd(p) || !p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

using testsupport::isFifo;
} // namespace

TEST(SimProgram, TcpSpeaksTheFramingOfThePortRuleUnlessToldOtherwise)
{
    // The rule tvk-cli --tcp follows too (port number 99): Modbus TCP on 502, RTU elsewhere.
    EXPECT_EQ(sim::defaultFramingForPort(502), sim::Framing::Mbap);
    // Port 0, which every test here uses, is not 502, so such a simulator speaks RTU unless told
    // otherwise.
    for (quint16 port : {0, 99, 100, 501, 503, 1502, 65535})
        EXPECT_EQ(sim::defaultFramingForPort(port), sim::Framing::Rtu) << port;

    // 0x04D2 = 1234 and 0x162E = 5678, the two passwords.
    const QByteArray rtuReply = rtu(1, hexBytes("030404D2162E"));
    for (const QStringList &framing : {QStringList{}, QStringList{"--framing", "rtu"},
                                       QStringList{"--framing", "mbap"}}) {
        SCOPED_TRACE(framing.join(' ').toStdString());
        QProcess p;
        QString port;
        ASSERT_TRUE(startSim(p, QStringList{"--tcp", "127.0.0.1:0", "--still"} + framing, &port));
        Tcp c(quint16(port.toUInt()));
        ASSERT_TRUE(c.connected);
        // value(1) is empty for the default list, which therefore takes the RTU branch.
        if (framing.value(1) == "mbap")
            EXPECT_EQ(c.call(readPdu(802, 2)), hexBytes("030404D2162E"));
        else
            EXPECT_EQ(rtuCall(c, readPdu(802, 2)), rtuReply);
        stopSim(p);
    }
}

TEST(SimProgram, AnImageThatIsNotARegularFileIsRefusedAtStart)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("image.fifo");
    const bool fifos = testsupport::makeFifo(fifo);
    for (const QString &image : {fifo, dir.path()}) {
        // With no FIFO, only the directory is tried.
        if (image == fifo && !fifos)
            continue; // no FIFO on this system
        QProcess p;
        p.start(program(), {"--tcp", "127.0.0.1:0", "--image", image});
        // Before, a FIFO blocked the start for ever, SIGTERM included.
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
            FAIL() << image.toStdString() << ": still running";
        }
        // Exit 2, like a usage error, and nothing on stdout.
        EXPECT_EQ(p.exitCode(), 2) << image.toStdString();
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(err.contains("not a regular file")) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
    // The FIFO is still there as a FIFO: never replaced.
    EXPECT_EQ(isFifo(fifo), fifos);
}

TEST(SimProgram, AFileThatIsNotAnImageStopsTheStartWithTheReason)
{
    QTemporaryDir dir;
    const QString backup = dir.filePath("device.cfg");
    writeFile(backup, kNotImages[0].bytes);
    QProcess p;
    p.start(program(), {"--tcp", "127.0.0.1:0", "--image", backup});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
        FAIL() << "still running";
    }
    // Exit 1, unlike the usage errors' 2, with the reason and the assurance that the file is
    // untouched.
    EXPECT_EQ(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("is not a register image")) << err.toStdString();
    EXPECT_TRUE(err.contains("left as it is")) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_EQ(fileBytes(backup), kNotImages[0].bytes);
}

TEST(SimProgram, AnImageThatCannotBeSavedWholeLeavesTheOldOne)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("dev.img");
    {
        sim::Simulator d;
        d.setReg(815, 0x0707);
        ASSERT_TRUE(d.saveImage(image));
    }
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();
    // Larger than the 100-byte limit below, so every save of this image must fail.
    ASSERT_GT(old.size(), 100);

    // tvk-sim may write files of 100 bytes at most: its saves after a write and at exit fail
    // (EFBIG, as ENOSPC on a full disk) and say so; the old image stays byte for byte.
    QProcess p;
    if (!testsupport::limitFileSize(p, 100))
        GTEST_SKIP() << "no file-size limit for a program on this system";
    QString port;
    ASSERT_TRUE(startSim(p, {"--tcp", "127.0.0.1:0", "--framing", "mbap", "--still", "--image", image}, &port));
    {
        Tcp c(quint16(port.toUInt()));
        ASSERT_TRUE(c.connected);
        EXPECT_EQ(c.call(readPdu(815, 1)), hexBytes("03020707"));
        EXPECT_EQ(c.call(writePdu(815, {0x0102})), hexBytes("10032F0001"));
    }
    stopSim(p);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(err.count("cannot save the image"), 2) << err.toStdString(); // after the write, at exit
    EXPECT_TRUE(err.contains("File too large")) << err.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // No leftover or hidden temporary file remains beside the image.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dev.img"});
}

TEST(SimProgram, IdleTimeoutAndConnectionLimitFromTheCommandLine)
{
    QProcess p;
    QString port;
    // A 0.3 s idle timeout and a single connection slot.
    ASSERT_TRUE(startSim(p, {"--tcp", "127.0.0.1:0", "--framing", "mbap", "--idle-timeout", "0.3",
                             "--max-connections", "1"}, &port));
    Tcp first(quint16(port.toUInt()));
    ASSERT_TRUE(first.connected);
    // A second connection takes the only place: the first one, which has sent nothing, is
    // closed.
    Tcp second(quint16(port.toUInt()));
    ASSERT_TRUE(second.connected);
    EXPECT_EQ(second.call(readPdu(804, 1)), hexBytes("03020001"));
    // quiet returns early once the socket has disconnected, well before 3 s.
    EXPECT_TRUE(first.quiet(3000).isEmpty());
    EXPECT_EQ(first.socket.state(), QAbstractSocket::UnconnectedState);
    // Left idle, the second one is closed too.
    EXPECT_TRUE(second.quiet(5000).isEmpty());
    EXPECT_EQ(second.socket.state(), QAbstractSocket::UnconnectedState);
    stopSim(p);
}
