#include "link/timing.h"

#include "ui/store.h"

#include <QThread>
#include <cmath>

namespace linktiming {
namespace {
double num(const char *name, double def) { return store::readNumber("Link", name, def); }
} // namespace

double portTimeout() { return num("PortTimeout", 8.0); }
double replyTimeout() { return num("ReplyTimeout", 2.0); }
double retryTimeout() { return num("RetryTimeout", 1.0); }
double pause() { return num("Pause", 0.15); }
double tcpPollStep() { return num("TcpPollStep", 0.01); }
int mbapPolls() { return int(num("MbapPolls", 1000)); }
int rtuTcpPolls() { return int(num("RtuTcpPolls", 1500)); }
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
    if (seconds > 0)
        QThread::usleep((unsigned long)std::llround(seconds * 1e6));
}

} // namespace linktiming
