#include "tests/support/system.h"

#include <QDir>
#include <QProcess>

namespace testsupport {

// Windows has named pipes but no FIFO in the file system, no endless device, no per-process
// file-size limit and no termination request a program without a window or console receives.
bool makeFifo(const QString &) { return false; }
bool isFifo(const QString &) { return false; }
QString endlessDevice() { return {}; }
bool limitFileSize(QProcess &, qint64) { return false; }
bool askToEnd(QProcess &) { return false; }

bool askToInterrupt(QProcess &) { return false; }

QString programPath(const QString &folder, const QString &name) { return QDir(folder).filePath(name + ".exe"); }

// The programs load the Qt libraries from their own folder.
bool programRunsAlone() { return false; }

// Windows has no pseudo-terminal (a pair of virtual COM ports takes its place there).
bool hasPseudoTerminals() { return false; }

} // namespace testsupport
