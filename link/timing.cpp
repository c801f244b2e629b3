#include "link/timing.h"

#include "platform/store.h"

#include "link/report.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

namespace linktiming {

const Setting kSettings[] = {
    {"PortTimeout", 8.0, 0.05, 600},
    {"ReplyTimeout", 2.0, 0.05, 600},
    {"RetryTimeout", 1.0, 0.05, 600},
    {"Pause", 0.15, 0, 10},
    {"TcpPollStep", 0.01, 0.001, 1},
    {"MbapPolls", 1000, 1, 100000},
    {"RtuTcpPolls", 1500, 1, 100000},
    {"TcpWriteTimeout", 10.0, 0.05, 600},
    {"ConnectTimeout", 5.0, 0.05, 600},
    {"DigitalInputPause", 1.0, 0, 10},
    {"FinderReplyTimeout", 0.25, 0.02, 60},
    {"ErrorPopupSeconds", 2.0, 0, 60},
};
const int kSettingCount = int(sizeof kSettings / sizeof kSettings[0]);

namespace {
// The setting of that name, read from the store and brought into its range: a missing or
// non-numeric value takes the default, anything below or above the range (zero, negative
// numbers, inf, 1e300) its nearest end.
double num(const char *name)
{
    for (const Setting &s : kSettings)
        if (std::strcmp(s.name, name) == 0)
            return std::clamp(store::readNumber("Link", s.name, s.def), s.min, s.max);
    return 0; // not reached: every name below is in the table
}

// A TCP polling window of this many steps, kept within minSeconds..600 seconds (the
// minimum of the reply time-outs, or of the finder's).
int window(double polls, double step, double minSeconds = 0.05)
{
    const double lo = std::ceil(minSeconds / step - 1e-9), hi = std::floor(600 / step + 1e-9);
    return int(std::clamp(std::floor(polls), std::max(lo, 1.0), hi));
}

int g_finder = 0; // beginFinder() calls not yet ended
// The finder's polling window in steps of the polling step.
int finderPolls(int normal)
{
    if (!g_finder)
        return normal;
    return window(std::ceil(finderReplyTimeout() / tcpPollStep()), tcpPollStep(), 0.02);
}
} // namespace

double finderReplyTimeout() { return num("FinderReplyTimeout"); }
void beginFinder() { ++g_finder; }
void endFinder() { g_finder = std::max(0, g_finder - 1); }

double portTimeout() { return g_finder ? finderReplyTimeout() : num("PortTimeout"); }
double replyTimeout() { return g_finder ? finderReplyTimeout() : num("ReplyTimeout"); }
double retryTimeout() { return g_finder ? finderReplyTimeout() : num("RetryTimeout"); }
double pause() { return g_finder ? 0.0 : num("Pause"); }
double tcpPollStep() { return num("TcpPollStep"); }
int mbapPolls() { return finderPolls(window(num("MbapPolls"), tcpPollStep())); }
int rtuTcpPolls() { return finderPolls(window(num("RtuTcpPolls"), tcpPollStep())); }
double tcpWriteTimeout() { return num("TcpWriteTimeout"); }
double connectTimeout() { return num("ConnectTimeout"); }
double digitalInputPause() { return num("DigitalInputPause"); }
double errorPopupSeconds() { return num("ErrorPopupSeconds"); }

namespace {
int g_attempts = 0; // 0: the path's own
} // namespace

int attempts(int pathAttempts) { return g_attempts > 0 ? g_attempts : pathAttempts; }
void setAttempts(int n) { g_attempts = std::clamp(n, 0, 100); }

int ms(double seconds)
{
    if (!(seconds > 0))
        return 0;
    if (seconds >= INT_MAX / 1000.0)
        return INT_MAX;
    return int(std::lround(seconds * 1000.0));
}

namespace {

void sleepFor(double seconds, bool stopWhenCalledOff)
{
    if (!(seconds > 0) || (stopWhenCalledOff && link_called_off()))
        return;
    seconds = std::min(seconds, 86400.0); // callers pass clamped settings; this is a guard
    if (!link_host().idle) {
        QThread::usleep((unsigned long)std::llround(seconds * 1e6));
        return;
    }
    QDeadlineTimer deadline(std::chrono::microseconds(std::llround(seconds * 1e6)),
                            Qt::PreciseTimer);
    for (;;) {
        const qint64 left = deadline.remainingTimeNSecs();
        if (left <= 0)
            return;
        QThread::usleep((unsigned long)std::min<qint64>(left / 1000 + 1,
                                                        qint64(link_wait_slice(1 << 30)) * 1000));
        if (deadline.hasExpired())
            return;
        link_idle();
        if (stopWhenCalledOff && link_called_off())
            return;
    }
}

} // namespace

void delay(double seconds) { sleepFor(seconds, false); }
void pauseBetweenExchanges(double seconds) { sleepFor(seconds, true); }

} // namespace linktiming
