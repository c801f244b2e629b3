// Files on POSIX systems.
#include "platform/files.h"
#include "platform/files_internal.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
// The system's message for an errno value, decoded from the local 8-bit encoding in which strerror
// returns it.
QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }
} // namespace

// An empty path is Absent without asking the system. stat follows symbolic links, so a link to a
// regular file is Regular. ENOENT is Absent. Any other failure, such as permission denied on a
// folder along the way, is Unknown, with the reason in *why when it is given.
PathKind pathKind(const QString &path, QString *why)
{
    struct stat st{};
    if (path.isEmpty())
        return PathKind::Absent;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode) ? PathKind::Regular : PathKind::Other;
    if (errno == ENOENT)
        return PathKind::Absent;
    if (why)
        *why = errnoText(errno);
    return PathKind::Unknown;
}

ReadOutcome readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *why)
{
    // Cleared first, so every early return leaves out empty.
    out->clear();
    // Non-blocking, so that opening a FIFO returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadOutcome::Absent;
        if (why)
            *why = errnoText(errno);
        return ReadOutcome::Failed;
    }
    struct stat st{};
    // The check uses the descriptor that is about to be read, not the path, so the file checked is
    // the file read. A failing fstat also counts as NotRegular, with no reason given.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadOutcome::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Keeps errno from the failed read, because the close() that follows may change errno before
    // the message is made.
    int failure = 0;
    const bool read = readBounded(st.st_size, maxBytes, out, [&](char *to, qint64 room) -> qint64 {
        for (;;) {
            // Retries only when a signal interrupted the read. A byte count, 0 at the end of the
            // file, or any other error goes back to readBounded as it is.
            const ssize_t n = ::read(fd, to, size_t(room));
            if (n >= 0 || errno != EINTR) {
                failure = n < 0 ? errno : 0;
                return n;
            }
        }
    });
    ::close(fd);
    if (!read) {
        if (why)
            *why = errnoText(failure);
        return ReadOutcome::Failed;
    }
    return ReadOutcome::Read;
}

// A file that is not open (handle -1) counts as synced. So do EINVAL, a descriptor whose kind
// cannot be synced, and EROFS, a read-only file system. Only other fsync failures return false.
bool syncToDisk(QFileDevice &file, QString *why)
{
    const int fd = file.handle();
    if (fd < 0 || ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    if (why)
        *why = errnoText(errno);
    return false;
}

OpenedFile openedFileAt(QFileDevice &file, const QString &path, QString *why)
{
    struct stat open{}, named{};
    const int fd = file.handle();
    // The why text tells a file that was never open apart from a failing fstat.
    if (fd < 0 || ::fstat(fd, &open) != 0) {
        if (why)
            *why = fd < 0 ? QStringLiteral("the file is not open") : errnoText(errno);
        return OpenedFile::Unknown;
    }
    if (!S_ISREG(open.st_mode))
        return OpenedFile::NotRegular;
    if (::stat(QFile::encodeName(path).constData(), &named) != 0) {
        // ENOTDIR means a folder along the path is no longer a folder, so nothing is at the path:
        // that is Elsewhere, like ENOENT.
        if (errno == ENOENT || errno == ENOTDIR)
            return OpenedFile::Elsewhere;
        if (why)
            *why = errnoText(errno);
        return OpenedFile::Unknown;
    }
    // Removed files keep their number until closed: a new file at the path has another one.
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino ? OpenedFile::Same
                                                                      : OpenedFile::Elsewhere;
}

} // namespace platform
