// The process on Windows.
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/process.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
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

// noteTerminationRequests(): the flag, and an event a wait ends on.
volatile LONG g_requested = 0;
HANDLE g_requestEvent = nullptr;

BOOL WINAPI onConsoleRequest(DWORD)
{
    // A second Ctrl+C ends the program as it would have without the handler.
    if (InterlockedExchange(&g_requested, 1) != 0)
        return FALSE;
    SetEvent(g_requestEvent);
    // The console's close ends the process once this returns: every row the program wrote is
    // already with the system, so the file it appends to is complete then too.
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

bool noteTerminationRequests()
{
    if (g_requestEvent)
        return false;
    g_requestEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return g_requestEvent && SetConsoleCtrlHandler(onConsoleRequest, TRUE);
}

bool terminationRequested() { return g_requested != 0; }

bool waitForTerminationRequest(qint64 milliseconds)
{
    const qint64 start = qint64(GetTickCount64());
    for (;;) {
        const qint64 left = milliseconds - (qint64(GetTickCount64()) - start);
        if (g_requested || left <= 0)
            return g_requested != 0;
        if (g_requestEvent)
            WaitForSingleObject(g_requestEvent, DWORD(std::min<qint64>(left, 1000)));
        else
            Sleep(DWORD(std::min<qint64>(left, 1000)));
    }
}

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
