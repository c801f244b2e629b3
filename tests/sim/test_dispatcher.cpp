// The worker thread's event dispatcher on its own: timers (repeating, single-shot, order,
// remaining time), calls posted from another thread, socket notifiers being switched on and
// off, and the end of the thread.
#include "sim/dispatcher.h"
#include "tests/support/fixtures.h"
#include "tests/support/raw_socket.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

class Worker {
public:
    Worker()
    {
        thread.setEventDispatcher(new sim::PollDispatcher);
        thread.start();
        context.moveToThread(&thread);
    }
    ~Worker()
    {
        thread.quit();
        thread.wait();
    }
    // Runs f on the worker and waits for it.
    template <typename F>
    void run(F f) { QMetaObject::invokeMethod(&context, f, Qt::BlockingQueuedConnection); }

    QThread thread;
    QObject context;
};

} // namespace

TEST(SimDispatcher, TimersFireInOrderRepeatAndStop)
{
    Worker w;
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> ticks{0};
    QTimer *repeating = nullptr;
    int remaining = -2;
    w.run([&] {
        QTimer::singleShot(60, &w.context, [&] { std::lock_guard l(m); order.push_back(60); });
        QTimer::singleShot(10, &w.context, [&] { std::lock_guard l(m); order.push_back(10); });
        QTimer::singleShot(30, Qt::PreciseTimer, &w.context, [&] { std::lock_guard l(m); order.push_back(30); });
        repeating = new QTimer(&w.context);
        repeating->setInterval(5);
        QObject::connect(repeating, &QTimer::timeout, [&] {
            if (++ticks == 5)
                repeating->stop();
        });
        repeating->start();
        auto *far = new QTimer(&w.context);
        far->start(100000);
        remaining = far->remainingTime();
    });
    EXPECT_GT(remaining, 90000);
    EXPECT_LE(remaining, 100000);
    ASSERT_TRUE(testsupport::waitUntil([&] { std::lock_guard l(m); return order.size() == 3; }, 5000));
    EXPECT_EQ(order, (std::vector<int>{10, 30, 60}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticks.load() >= 5; }, 5000));
    QThread::msleep(50);
    EXPECT_EQ(ticks.load(), 5); // stopped from its own handler: no tick after that
}

TEST(SimDispatcher, NotifiersFollowTheirSwitchAndPostedCallsRun)
{
    Worker w;
    // A connected pair of loopback sockets: the notifier watches one end, the test writes
    // into the other.
    quint16 port = 0;
    const platform::SocketHandle listener = platform::listenTcp("127.0.0.1", 0, &port, nullptr);
    ASSERT_NE(listener, platform::kNoSocket);
    testsupport::RawSocket writer(port);
    ASSERT_TRUE(writer.connected());
    ASSERT_TRUE(platform::waitSocket(listener, platform::Readable, 5000));
    testsupport::RawSocket reader(platform::acceptConnection(listener));
    platform::closeSocket(listener);
    ASSERT_TRUE(reader.connected());
    std::atomic<int> reads{0}, bytes{0};
    QSocketNotifier *notifier = nullptr;
    w.run([&] {
        notifier = new QSocketNotifier(reader.handle(), QSocketNotifier::Read, &w.context);
        QObject::connect(notifier, &QSocketNotifier::activated, [&] {
            char buf[64];
            const qint64 n = reader.receive(buf, sizeof buf);
            if (n > 0)
                bytes += int(n);
            ++reads;
        });
    });
    ASSERT_TRUE(writer.sendAll("abc"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bytes.load() == 3; }, 5000));

    // Switched off: data waits, nothing fires; switched on again: the data is read.
    w.run([&] { notifier->setEnabled(false); });
    const int before = reads.load();
    ASSERT_TRUE(writer.sendAll("de"));
    QThread::msleep(50);
    EXPECT_EQ(reads.load(), before);
    w.run([&] { notifier->setEnabled(true); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return bytes.load() == 5; }, 5000));

    // Deleted: it never fires again, and the unread byte does not keep waking the loop (a
    // descriptor left in the wait set would spin it).
    std::atomic<int> rounds{0};
    w.run([&] {
        delete notifier;
        QObject::connect(w.thread.eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock,
                         &w.context, [&] { ++rounds; });
    });
    ASSERT_TRUE(writer.sendAll("f"));
    QThread::msleep(100);
    EXPECT_EQ(bytes.load(), 5);
    EXPECT_LT(rounds.load(), 10);

    // Many calls posted at once all run, in order.
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i)
        QMetaObject::invokeMethod(&w.context, [&seen, i] { seen.push_back(i); }, Qt::QueuedConnection);
    w.run([] {});
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}
