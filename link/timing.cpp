#include "link/timing.h"

#include "ui/store.h"

#include "link/report.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace linktiming {
namespace {
double num(const char *name, double def) { return store::readNumber("Link", name, def); }
int g_finder = 0; // beginFinder() calls not yet ended
// The finder's polling window in steps of the polling step.
int finderPolls(int normal)
{
    if (!g_finder)
        return normal;
    const double step = tcpPollStep();
    return step > 0 ? std::max(1, int(std::ceil(finderReplyTimeout() / step))) : normal;
}
} // namespace

double finderReplyTimeout() { return num("FinderReplyTimeout", 0.25); }
void beginFinder() { ++g_finder; }
void endFinder() { g_finder = std::max(0, g_finder - 1); }

double portTimeout() { return g_finder ? finderReplyTimeout() : num("PortTimeout", 8.0); }
double replyTimeout() { return g_finder ? finderReplyTimeout() : num("ReplyTimeout", 2.0); }
double retryTimeout() { return g_finder ? finderReplyTimeout() : num("RetryTimeout", 1.0); }
double pause() { return g_finder ? 0.0 : num("Pause", 0.15); }
double tcpPollStep() { return num("TcpPollStep", 0.01); }
int mbapPolls() { return finderPolls(int(num("MbapPolls", 1000))); }
int rtuTcpPolls() { return finderPolls(int(num("RtuTcpPolls", 1500))); }
double tcpWriteTimeout() { return num("TcpWriteTimeout", 10.0); }
double connectTimeout() { return num("ConnectTimeout", 5.0); }
double digitalInputPause() { return num("DigitalInputPause", 1.0); }

int ms(double seconds)
{
    if (!(seconds > 0))
        return 0;
    return int(std::lround(seconds * 1000.0));
}

void delay(double seconds)
{
    if (!(seconds > 0))
        return;
    if (!Brix_LinkHost().idle) {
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
                                                        qint64(Brix_Tramo_Espera(1 << 30)) * 1000));
        if (!deadline.hasExpired())
            Brix_Idle();
    }
}

} // namespace linktiming
