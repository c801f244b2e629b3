#pragma once
// What the system tells about a file, and the two file operations that differ between
// systems: reading a file only when it is a regular one (never waiting on a FIFO, a device
// or a named pipe), and making written data durable.
#include <QByteArray>
#include <QString>

class QFileDevice;

namespace platform {

enum class PathKind {
    Absent,  // nothing there (a dangling symbolic link included)
    Regular, // a regular file, following symbolic links
    Other,   // a folder, a FIFO, a device, a socket
    Unknown, // the system would not say (no permission on a folder, say)
};
// What path names; *why holds the system's reason when the answer is Unknown.
PathKind pathKind(const QString &path, QString *why = nullptr);

enum class ReadOutcome { Read, Absent, NotRegular, Failed };
// Reads the file at path when it is a regular file, at most maxBytes + 1 bytes whatever size
// it claims. Opening never waits (a FIFO is told apart before anything is read) and the kind
// is taken from the opened file itself, not from a name that could change in between.
// Failed carries the system's reason in *why.
ReadOutcome readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *why);

// Sends what was written to file (open, flushed) down to the disk, so that a full disk or a
// failing medium is found now. False with the system's reason; a file system that cannot
// sync (a pipe, a read-only mount) counts as done.
bool syncToDisk(QFileDevice &file, QString *why);

enum class OpenedFile {
    Same,       // path names the open file, a regular file
    NotRegular, // the open file is a FIFO, a device, a folder
    Elsewhere,  // path names another file or nothing: the open one was removed, renamed or replaced
    Unknown,    // the system would not say
};
// Whether the open file (a QFile opened by name) is a regular file and path still names it;
// a log that appends to a file it holds open asks this before each write, so that rows are
// never written on into a file that is no longer there. *why: the system's reason (Unknown).
OpenedFile openedFileAt(QFileDevice &file, const QString &path, QString *why = nullptr);

} // namespace platform
