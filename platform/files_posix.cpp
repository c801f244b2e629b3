// Files on POSIX systems.
#include "platform/files.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }
} // namespace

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
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadOutcome::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const qint64 want = maxBytes + 1;
    // The size a file claims only sets the first allocation; the limit is what is read.
    QByteArray data(qsizetype(std::min<qint64>(want, std::max<qint64>(st.st_size, 0) + 1)),
                    Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == data.size()) {
            if (have >= want)
                break;
            data.resize(qsizetype(std::min<qint64>(want, std::max<qint64>(2 * have, 4096))));
        }
        const ssize_t n = ::read(fd, data.data() + have, size_t(data.size() - have));
        if (n > 0) {
            have += n;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int e = errno;
            ::close(fd);
            if (why)
                *why = errnoText(e);
            return ReadOutcome::Failed;
        }
    }
    ::close(fd);
    data.truncate(qsizetype(have));
    *out = std::move(data);
    return ReadOutcome::Read;
}

bool syncToDisk(QFileDevice &file, QString *why)
{
    const int fd = file.handle();
    if (fd < 0 || ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    if (why)
        *why = errnoText(errno);
    return false;
}

} // namespace platform
