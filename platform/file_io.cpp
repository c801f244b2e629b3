#include "platform/file_io.h"

#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace fileio {

bool isRegularFile(const QString &path)
{
    return !path.isEmpty() && platform::pathKind(path) == platform::PathKind::Regular;
}

bool absentOrRegular(const QString &path)
{
    if (path.isEmpty())
        return false;
    const platform::PathKind kind = platform::pathKind(path);
    // Nothing there (a dangling link included): a new file may be made.
    return kind == platform::PathKind::Regular || kind == platform::PathKind::Absent;
}

QString notRegularText()
{
    return QStringLiteral("not a regular file (a FIFO, a device or a folder is neither read "
                          "nor replaced)");
}

bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *why)
{
    const auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    out->clear();
    if (path.isEmpty())
        return fail(QStringLiteral("no file name"));
    QString reason;
    switch (platform::readRegularFile(path, maxBytes, out, &reason)) {
    case platform::ReadOutcome::Read:
        return true;
    case platform::ReadOutcome::Absent:
        return fail(QStringLiteral("No such file or directory"));
    case platform::ReadOutcome::NotRegular:
        return fail(notRegularText());
    case platform::ReadOutcome::Failed:
        break;
    }
    return fail(reason);
}

QString shippedFilesDir()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
#ifdef TVK_DATA_FROM_BIN
    if (!isRegularFile(exeDir + "/language.ini")) {
        const QString data = QDir::cleanPath(exeDir + "/" TVK_DATA_FROM_BIN);
        if (isRegularFile(data + "/language.ini"))
            return data;
    }
#endif
    return exeDir;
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
    QString reason;
    switch (platform::pathKind(m_path, &reason)) {
    case platform::PathKind::Regular:
    case platform::PathKind::Absent: // nothing there yet (or a dangling link)
        break;
    case platform::PathKind::Other:
        if (why)
            *why = notRegularText();
        return false;
    case platform::PathKind::Unknown:
        if (why)
            *why = reason;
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
    QString reason;
    if (!platform::syncToDisk(m_file, &reason))
        return fail(why, reason);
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
