#pragma once
// Reading and saving the files the programs are handed (configuration files, register
// images, the language file, saved traffic), as careful as the files may be hostile.
//
// Reading takes regular files only (a symbolic link to one is followed): a FIFO or a device
// node given as a file would block the program or never end, so it is refused without being
// opened for reading. At most a given number of bytes is read, whatever size the file claims.
//
// Saving replaces a file through a temporary file beside it, and only once every byte has
// been written, flushed and synced without an error: a full disk or a file-size limit leaves
// the old file exactly as it was. A target that exists and is not a regular file (a FIFO, a
// device node, a folder) is refused; a symbolic link to a regular file keeps working and its
// target is replaced. Every save of the programs goes through CheckedSave or saveFile.
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace fileio {

// Whether path names a regular file, following symbolic links.
bool isRegularFile(const QString &path);
// Whether path names nothing at all, or a regular file (following symbolic links): what may
// be read or replaced.
bool absentOrRegular(const QString &path);

// The text every refusal of a file that is not a regular one carries.
QString notRegularText();

// Reads the regular file at path: at most maxBytes + 1 bytes, so a caller tells a file
// that is too large by out->size() > maxBytes without the rest of it ever being read.
// False, with the reason in English in *why, when the file cannot be opened or read or is
// not a regular file. Never blocks on a FIFO.
bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *why = nullptr);

// The folder of the files shipped with the programs (language.ini, the pictures, the
// manuals): the program's own folder when language.ini is there (a build folder, an unpacked
// copy, a Windows installation), else the installed data folder relative to it
// (<prefix>/bin/tvk reads <prefix>/share/tvk) when language.ini is there, else the program's
// own folder.
QString shippedFilesDir();

// One save: open() first (it refuses a target that is not a regular file and creates the
// temporary file, so a folder that cannot be written to is found before any work), then
// write() as often as needed, then commit(). Destroyed without a successful commit(), the
// old file stays as it was and the temporary file is removed.
class CheckedSave {
public:
    explicit CheckedSave(const QString &path);
    CheckedSave(const CheckedSave &) = delete;
    CheckedSave &operator=(const CheckedSave &) = delete;

    bool open(QString *why = nullptr);
    // Buffers or writes data; a failure is kept and reported by commit().
    bool write(const QByteArray &data);
    // Flushes, checks, syncs and puts the new file in place. False, with the reason, when
    // any step failed: the old file is then exactly as it was.
    bool commit(QString *why = nullptr);
    // Drops the new file; the old one stays.
    void cancel();

private:
    bool fail(QString *why, const QString &text);

    QString m_path;
    QSaveFile m_file;
    QString m_error; // the first failure of write()
};

// open(), write(data), commit() in one call.
bool saveFile(const QString &path, const QByteArray &data, QString *why = nullptr);

} // namespace fileio
