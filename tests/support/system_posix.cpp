#include "tests/support/system.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace testsupport {

bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

bool isFifo(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QString endlessDevice() { return QStringLiteral("/dev/zero"); }

bool limitFileSize(QProcess &program, qint64 bytes)
{
    // Beyond the limit a write fails (EFBIG) as a full disk fails it (ENOSPC), instead of
    // the signal ending the process.
    program.setChildProcessModifier([bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    return true;
}

bool askToEnd(QProcess &program)
{
    program.terminate(); // SIGTERM
    return true;
}

bool askToInterrupt(QProcess &program)
{
    const qint64 pid = program.processId();
    return pid > 0 && ::kill(pid_t(pid), SIGINT) == 0;
}

QString programPath(const QString &folder, const QString &name) { return QDir(folder).filePath(name); }

bool programRunsAlone() { return true; }

bool hasPseudoTerminals() { return true; }

} // namespace testsupport
