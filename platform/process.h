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

// For a program without an event loop that ends on its own terms (tvk-cli watch): from now
// on a request to end (the same requests) is only noted; a second one ends the program at
// once, as it would have without this. Call once; false when it could not be set up.
bool noteTerminationRequests();
// Whether a request to end has come since noteTerminationRequests().
bool terminationRequested();
// Waits up to milliseconds; returns early, true, when a request to end has come (also when
// one had come before).
bool waitForTerminationRequest(qint64 milliseconds);

// A windowed program started from a terminal prints its answers (--version, say) there: on
// Windows, where such a program has no console of its own, the standard output and error go
// to the console of the program that started it, if any. Elsewhere nothing changes.
void useParentConsole();

// Standard output and error carry the program's bytes as written: a line ends in "\n" on
// every system (Windows would otherwise turn it into "\r\n"), so that what a script reads
// from the command-line programs is the same everywhere.
void plainStandardStreams();

// Writes text to an open descriptor inherited from the parent program, then closes it
// (the start-up probe of the benchmarks); false when that failed.
bool writeAndCloseInherited(int descriptor, const char *text, int length);

} // namespace platform
