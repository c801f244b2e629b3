#pragma once
// What a test does with the system that differs from one system to another: hostile files (a
// FIFO, an endless device), a file-size limit that makes a write fail as a full disk does, the
// request to end a program, and the built programs' file names. Where the system has no such
// thing the helper says so, and the test skips that case with the reason.
#include <QString>
#include <functional>

class QProcess;

namespace testsupport {

// Makes a FIFO at path; false where the system has none.
bool makeFifo(const QString &path);
bool isFifo(const QString &path);
// A device that reads as endless bytes (/dev/zero); empty where there is none.
QString endlessDevice();
// Before program starts: files it writes may grow to bytes at most, and going beyond fails the
// write (as a full disk fails it) instead of ending the process. False where the system cannot
// limit a program that way.
bool limitFileSize(QProcess &program, qint64 bytes);
// Asks a running program to end as the system's termination request does (SIGTERM); false
// where the system has no such request for a program without a console.
bool askToEnd(QProcess &program);
// Interrupts a running program as Ctrl+C in its terminal does (SIGINT); false where the
// system cannot send that to a program without a console.
bool askToInterrupt(QProcess &program);
// A built program's path in folder (name "tvk-cli" is "tvk-cli.exe" on Windows).
QString programPath(const QString &folder, const QString &name);
// Whether a built program still starts when copied alone into another folder (a program that
// needs libraries beside it does not).
bool programRunsAlone();
// Whether the system gives pseudo-terminals (the simulated device's serial side in tests).
bool hasPseudoTerminals();

} // namespace testsupport
