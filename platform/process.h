#pragma once
// The running program as the system sees it: its processor time, and a request from outside
// to end (Ctrl+C, a termination signal, the console closing).
#include <QtGlobal>

class QObject;

namespace platform {

// Processor time of this process so far, in nanoseconds (user and system).
qint64 processCpuNanoseconds();

// From now on, a request to end the program (SIGINT or SIGTERM; on Windows Ctrl+C,
// Ctrl+Break or the console window closing) quits the application's event loop, so that the
// program ends as it does at the end of main(). Call once, after the application object.
bool quitOnTerminationRequest();

// Writes text to an open descriptor inherited from the parent program, then closes it
// (the start-up probe of the benchmarks); false when that failed.
bool writeAndCloseInherited(int descriptor, const char *text, int length);

} // namespace platform
