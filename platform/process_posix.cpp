// The process on POSIX systems.
#include "platform/process.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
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

// noteTerminationRequests(): the flag, and a pipe whose reading end becomes readable with
// the request, so that a wait ends at once.
volatile std::sig_atomic_t g_requested = 0;
int g_notePipe[2] = {-1, -1};

void onRequest(int signal)
{
    g_requested = 1;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_notePipe[1], &c, 1);
    // The next request is not waited for: it ends the program.
    std::signal(signal, SIG_DFL);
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

bool noteTerminationRequests()
{
    if (g_notePipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_notePipe) != 0)
        return false;
    // The handler installed by std::signal restarts interrupted calls (glibc's BSD rule): an
    // exchange in progress goes on to its end; the program sees the request after it.
    std::signal(SIGINT, onRequest);
    std::signal(SIGTERM, onRequest);
    return true;
}

bool terminationRequested() { return g_requested != 0; }

bool waitForTerminationRequest(qint64 milliseconds)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (g_requested)
            return true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 spent = (qint64(now.tv_sec) - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= milliseconds)
            return false;
        pollfd p{g_notePipe[0], POLLIN, 0};
        const int r = ::poll(&p, g_notePipe[0] >= 0 ? 1 : 0, int(std::min<qint64>(milliseconds - spent, 1000)));
        if (r < 0 && errno != EINTR)
            return g_requested != 0;
    }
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
