// The process on POSIX systems.
#include "platform/process.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
} // namespace

qint64 processCpuNanoseconds()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return qint64(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec;
}

bool quitOnTerminationRequest()
{
    // A signal handler may only write: the event loop reads the other end and quits.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    auto *quitter = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(quitter, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    return true;
}

void useParentConsole() {}

void plainStandardStreams() {}

bool writeAndCloseInherited(int descriptor, const char *text, int length)
{
    const bool ok = ::write(descriptor, text, size_t(length)) == length;
    ::close(descriptor);
    return ok;
}

} // namespace platform
