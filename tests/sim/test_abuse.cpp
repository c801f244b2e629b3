// tvk-sim under hostile and careless clients, as its own process: its memory stays bounded,
// it keeps a processor free and keeps answering. The bounds are generous: they tell a
// bounded simulator from one that grows with what a client sends, not a fast one from a
// slow one.
#include "tests/sim/client.h"
#include "tests/support/fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace simtest;

namespace {

// A tvk-sim process listening on a loopback port, optionally with a lower descriptor limit.
class SimProcess {
public:
    explicit SimProcess(const QString &framing, int fileLimit = 0)
    {
        const QString program = testsupport::binDir() + "/tvk-sim";
        m_p.setStandardErrorFile(m_errors.filePath("stderr.txt"));
        QStringList args = {"--tcp", "127.0.0.1:0", "--framing", framing, "--still"};
        if (fileLimit > 0) {
            m_p.start("/bin/sh", QStringList{"-c", QString("ulimit -n %1 && exec \"$0\" \"$@\"").arg(fileLimit),
                                             program} + args);
        } else {
            m_p.start(program, args);
        }
        if (m_p.waitForReadyRead(10000))
            port = quint16(m_p.readLine().trimmed().toUInt());
    }
    ~SimProcess()
    {
        m_p.terminate();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    // Resident memory in kB (VmRSS).
    long rssKb() const { return statusField("VmRSS:"); }
    // Processor time used so far (user + system), in clock ticks.
    long cpuTicks() const
    {
        QFile f(QString("/proc/%1/stat").arg(m_p.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = f.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
    }
    QString errors() const
    {
        QFile f(m_errors.filePath("stderr.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    quint16 port = 0;

private:
    long statusField(const char *name) const
    {
        QFile f(QString("/proc/%1/status").arg(m_p.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.startsWith(name))
                return l.mid(qstrlen(name)).trimmed().split(' ').first().toLong();
        return -1;
    }
    QTemporaryDir m_errors;
    QProcess m_p;
};

// A non-blocking client that sends and never reads.
class Flooder {
public:
    explicit Flooder(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~Flooder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }
    // Sends `unit` over and over for ms milliseconds, or until the peer has taken nothing for
    // 300 ms; returns the bytes sent.
    qint64 flood(const QByteArray &unit, int ms)
    {
        QByteArray block;
        while (block.size() < 64 * 1024)
            block += unit;
        qint64 sent = 0;
        qsizetype at = 0;
        QElapsedTimer t, idle;
        t.start();
        idle.start();
        while (t.elapsed() < ms && idle.elapsed() < 300) {
            const ssize_t k = ::send(m_fd, block.constData() + at, size_t(block.size() - at), MSG_NOSIGNAL);
            if (k > 0) {
                sent += k;
                at = (at + k) % block.size();
                idle.restart();
            } else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, 20);
            } else {
                break;
            }
        }
        return sent;
    }

private:
    int m_fd = -1;
};

} // namespace

TEST(SimAbuse, ClientThatNeverReadsItsRepliesCannotGrowTheSimulator)
{
    // Each 12-byte request asks for 82 registers: 173 bytes of reply. Unbounded, the
    // simulator kept every reply the client did not take (hundreds of MB in seconds).
    SimProcess sim("mbap");
    ASSERT_NE(sim.port, 0);
    const long before = sim.rssKb();
    Flooder c(sim.port);
    ASSERT_TRUE(c.connected());
    const qint64 sent = c.flood(mbap(1, 1, readPdu(100, 82)), 4000);
    QThread::msleep(200);
    const long after = sim.rssKb();
    std::printf("requests sent: %lld bytes; tvk-sim resident memory %ld kB -> %ld kB\n",
                (long long)sent, before, after);
    EXPECT_LT(after - before, 32 * 1024) << "grew by " << after - before << " kB";
    // It still serves others meanwhile.
    Tcp other(sim.port);
    ASSERT_TRUE(other.connected);
    EXPECT_EQ(other.call(readPdu(815, 1)).size(), 4);
}

TEST(SimAbuse, RtuStreamThatNeverFormsARequestIsDroppedAsItComes)
{
    // 01 41 ...: a function whose length the bytes do not tell, so the frame would end at a
    // silence that never comes. The receiver drops what cannot start a frame instead.
    SimProcess sim("rtu");
    ASSERT_NE(sim.port, 0);
    const long before = sim.rssKb();
    Flooder c(sim.port);
    ASSERT_TRUE(c.connected());
    const qint64 sent = c.flood(QByteArray::fromHex("0141") + QByteArray(254, char(0x41)), 1500);
    QThread::msleep(200);
    const long after = sim.rssKb();
    std::printf("junk sent: %lld bytes; tvk-sim resident memory %ld kB -> %ld kB\n",
                (long long)sent, before, after);
    EXPECT_GT(sent, 8 * 1024 * 1024); // it kept reading: the stream was not simply refused
    EXPECT_LT(after - before, 32 * 1024) << "grew by " << after - before << " kB";

    // A request behind junk is found after a silence, and without one (resynchronised).
    Tcp t(sim.port);
    ASSERT_TRUE(t.connected);
    const QByteArray reply = rtuCall(t, readPdu(815, 1));
    ASSERT_EQ(reply.size(), 7);
    t.send(QByteArray::fromHex("0141") + QByteArray(100, char(0x41)));
    EXPECT_TRUE(t.quiet(200).isEmpty());
    EXPECT_EQ(rtuCall(t, readPdu(815, 1)), reply);
    t.send(QByteArray::fromHex("0141") + QByteArray(300, char(0x41)) + rtu(1, readPdu(815, 1)));
    EXPECT_EQ(t.recv(7, 2000), reply);
}

TEST(SimAbuse, OutOfDescriptorsItWaitsQuietlyAndKeepsServing)
{
    // With 64 descriptors, idle clients use them up. The simulator must not spin on the
    // failing accepts, must answer its open connections, say so once, and take new
    // connections again when one closes.
    SimProcess sim("mbap", 64);
    ASSERT_NE(sim.port, 0);
    auto first = std::make_unique<Tcp>(sim.port);
    ASSERT_TRUE(first->connected);
    std::vector<int> idle; // descriptors of connected, idle clients (the kernel queues them)
    for (int i = 0; i < 80; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(sim.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        idle.push_back(fd);
    }
    QThread::msleep(300);
    const long cpu0 = sim.cpuTicks();
    QThread::msleep(1500);
    const long used = sim.cpuTicks() - cpu0;
    const long hz = sysconf(_SC_CLK_TCK);
    std::printf("out of descriptors: %ld ms of processor time in 1500 ms\n", used * 1000 / hz);
    EXPECT_LT(used * 1000 / hz, 300) << "spinning";
    EXPECT_EQ(first->call(readPdu(815, 1)).size(), 4) << "an open connection is still served";

    // One closes: a waiting connection is taken and served.
    first.reset();
    for (int fd : idle) // every waiting one goes too; a new client gets in
        ::close(fd);
    QThread::msleep(200);
    Tcp late(sim.port);
    ASSERT_TRUE(late.connected);
    EXPECT_EQ(late.call(readPdu(815, 1)).size(), 4);
    const QString err = sim.errors();
    EXPECT_EQ(err.count("cannot accept"), 1) << err.toStdString();
}
