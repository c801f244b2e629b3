#pragma once
// The event dispatcher of the simulator's worker thread: one readiness set holding the
// socket notifiers, with its bell for wake-ups (platform/readiness.h), timers kept in a
// short list, posted events sent at the top of every round. A request answered through it
// costs the thread one wait, one recv and one send; on Linux the wait does not walk the idle
// descriptors (listeners, pty) as a poll() over all of them would.
// Installed with QThread::setEventDispatcher before the thread starts; everything but
// wakeUp() and interrupt() runs on that thread.
#include "platform/readiness.h"

#include <QAbstractEventDispatcher>
#include <QList>
#include <atomic>
#include <chrono>
#include <vector>

namespace sim {

class PollDispatcher : public QAbstractEventDispatcher {
public:
    PollDispatcher();
    ~PollDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override;   // any thread
    void interrupt() override; // any thread

protected:
    // Keep count of what listens to awake() and aboutToBlock(): a round emits them only then.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        int id;
        qint64 interval; // ms
        Qt::TimerType type;
        QObject *object;
        Clock::time_point due;
        bool firing = false; // its event is being handled (no nested firing)
    };
    struct Watch {
        qintptr fd;
        QSocketNotifier *notifier[3] = {}; // Read, Write, Exception
    };

    int waitTimeout(bool wait) const; // ms, -1 for none
    bool fireTimers();
    Timer *findTimer(int id);
    void watch(const Watch &w); // brings the readiness set in line with w

    platform::ReadinessSet m_set;
    std::atomic<bool> m_interrupted{false};
    std::atomic<int> m_awakeListeners{0}, m_blockListeners{0}; // connections (any thread)
    std::vector<Timer> m_timers;
    std::vector<Watch> m_watches;
};

} // namespace sim
