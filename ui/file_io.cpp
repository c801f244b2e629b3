#include "ui/file_io.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

bool isRegularFile(const QString &path)
{
    struct stat st{};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
           && S_ISREG(st.st_mode);
}

bool absentOrRegular(const QString &path)
{
    struct stat st{};
    if (path.isEmpty())
        return false;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode);
    // Nothing there (a dangling link included): a new file may be made.
    return errno == ENOENT;
}

QString notRegularText()
{
    return QStringLiteral("not a regular file (a FIFO, a device or a folder is neither read "
                          "nor replaced)");
}

bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *why)
{
    out->clear();
    const auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name"));
    // Non-blocking, so that opening a FIFO returns at once; the kind is then told from the
    // descriptor itself, not from a name that could change in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(notRegularText());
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
            return fail(QString::fromLocal8Bit(std::strerror(e)));
        }
    }
    ::close(fd);
    data.truncate(qsizetype(have));
    *out = std::move(data);
    return true;
}

// ------------------------------------------------------------------------------ saving

CheckedSave::CheckedSave(const QString &path) : m_path(path), m_file(path) {}

bool CheckedSave::fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    cancel();
    return false;
}

bool CheckedSave::open(QString *why)
{
    if (m_path.isEmpty()) {
        if (why)
            *why = QStringLiteral("no file name");
        return false;
    }
    struct stat st{};
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            if (why)
                *why = notRegularText();
            return false;
        }
    } else if (errno != ENOENT) { // ENOENT: nothing there yet (or a dangling link)
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Unbuffered: every write reaches the kernel at once, so its failure is seen here with
    // its reason, not later in a flush whose failure some Qt versions do not pass on.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (why)
            *why = m_file.errorString();
        return false;
    }
    return true;
}

bool CheckedSave::write(const QByteArray &data)
{
    if (!m_error.isEmpty() || !m_file.isOpen())
        return false;
    qint64 done = 0;
    while (done < data.size()) {
        // A short write is followed by another: the one that cannot go on names the reason
        // (a full disk, a file-size limit).
        const qint64 n = m_file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            m_error = m_file.error() != QFileDevice::NoError
                          ? m_file.errorString()
                          : QStringLiteral("the file took only %1 of %2 bytes").arg(done).arg(data.size());
            return false;
        }
        done += n;
    }
    return true;
}

bool CheckedSave::commit(QString *why)
{
    if (!m_file.isOpen())
        return fail(why, m_error.isEmpty() ? QStringLiteral("the file is not open") : m_error);
    if (!m_error.isEmpty())
        return fail(why, m_error);
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return fail(why, m_file.errorString());
    // Some file systems tell of a full disk only when the data goes down to it.
    const int fd = m_file.handle();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(why, QString::fromLocal8Bit(std::strerror(errno)));
    // Something may have been put in the file's place since open().
    if (!absentOrRegular(m_path))
        return fail(why, notRegularText());
    if (!m_file.commit()) {
        if (why)
            *why = m_file.errorString();
        return false;
    }
    return true;
}

void CheckedSave::cancel()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // closes and removes the temporary file; the old file is untouched
    }
}

bool saveFile(const QString &path, const QByteArray &data, QString *why)
{
    CheckedSave save(path);
    if (!save.open(why))
        return false;
    save.write(data);
    return save.commit(why);
}

} // namespace fileio
