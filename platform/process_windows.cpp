// The process on Windows.
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/process.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {
BOOL WINAPI onConsoleEvent(DWORD)
{
    // Runs on a thread of its own: the quit is queued to the event loop. The console's close
    // gives the program a few seconds; that is time enough to save.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    return TRUE;
}
} // namespace

qint64 processCpuNanoseconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME &t) { return (qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) * 100; // 100 ns units
}

bool quitOnTerminationRequest() { return SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void useParentConsole()
{
    // Output already sent somewhere (a pipe, a file) stays there.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

void plainStandardStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool writeAndCloseInherited(int descriptor, const char *text, int length)
{
    const bool ok = _write(descriptor, text, unsigned(length)) == length;
    _close(descriptor);
    return ok;
}

} // namespace platform
