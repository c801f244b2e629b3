#pragma once
// The change journal: one record per configuration write the program or tvk-cli sends to a
// device, in a JSON Lines file (one JSON object per line) in the user's data folder.
//
// Where: $TVK_DATA_DIR when it is set; else $TVK_CONFIG_DIR when that is set (a portable or
// test setup keeps its journal beside its settings); else the data folder of the program
// (QStandardPaths' GenericDataLocation + "/tvk": ~/.local/share/tvk on Linux,
// %LOCALAPPDATA%/tvk on Windows), the same for the program and tvk-cli.
// File: journal.jsonl there. Once it would grow past kMaxFileBytes it becomes journal.1.jsonl
// (replacing the older one) and a new journal.jsonl starts: at most about 2 MiB are kept.
//
// Writing is append-only: each record is one line, written whole and flushed (and synced)
// before the write returns; a line cut short by a crash stays alone on its line and is
// skipped on reading, as is any line that is not a record. Password values are never
// stored: a write to a password register is recorded as such, with its bytes left out.
//
// A record is taken only when it is consistent with itself: its bytes are twice its register
// count, its id lies in 1..kMaxId, and where the block is read back follows from where it was
// written (readStartOf) and is never taken from the line. Each file is read only when it is a
// regular file, and at most kMaxReadBytes of it: a FIFO, a device or a link to one is refused,
// for reading and for writing alike, with the reason.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace journal {

inline constexpr qint64 kMaxFileBytes = 1024 * 1024;
// A file larger than this was not written by this program: it is not read (nor written to).
inline constexpr qint64 kMaxReadBytes = 8 * kMaxFileBytes;
// The largest id a record may have: far beyond any history (a write a millisecond for thirty
// years), so that a larger one is damage and cannot stop the numbering of later records.
inline constexpr qint64 kMaxId = qint64(1) << 40;
// The size in force (kMaxFileBytes; tests set a smaller one to see the rotation).
qint64 maxFileBytes();
void setMaxFileBytes(qint64 bytes);

enum class Outcome { Taken, Refused, NoReply };

struct Record {
    qint64 id = 0;          // 1, 2, ... in the order of writing; set by append()
    QDateTime time;         // UTC
    // The link: port number (1..98 serial, 99/100 TCP), slave address, server address and
    // TCP port ("" and 0 on a serial link).
    int port = 0;
    int address = 0;
    QString ip;
    int tcpPort = 0;
    QString model, version; // the device's texts when known from this connection, else ""
    QString source;         // what wrote it: a screen's panel, "file-load", "tvk-cli write"...
    int start = 0;          // first register written
    int count = 0;          // registers written
    // True when the block is a password register: before and written hold nothing then.
    bool password = false;
    // 2*count bytes each, register by register, high byte first. Bytes of a password
    // register inside a wider range are zero and stored as "----" (hidden(reg)).
    std::optional<QByteArray> before; // unset: the bytes held before are not known
    QByteArray written;
    Outcome outcome = Outcome::Taken;
    int exceptionCode = -1; // Refused: the device's exception code
    int result = 1;         // the engine's result (NoReply: why)
    qint64 undoOf = 0;      // an undo: the id of the record it takes back

    // Where the block is read back (readStartOf): what an undo checks and shows.
    int readFrom() const;
    // The device the record belongs to, for filters: "TCP 10.0.0.5:502 #1", "COM3 #1".
    QString deviceText() const;
};

// The registers whose values are never recorded.
bool isPasswordRegister(int reg);
bool coversPassword(int start, int count);

// Where a block written at start is read back: the model/version block (the whole of it) is
// written at 0x20E4 and read at 839; every other range where it is written.
int readStartOf(int start, int count);
// Whether every register of the range is configuration the screens and files write (the
// equipment, relay, analog and potentiometer settings, the model/version block whole): what
// an undo may write. Passwords and commands (the energy counter reset at 1000) are not.
bool isConfigurationRange(int start, int count);

QString outcomeText(Outcome o); // "taken", "refused", "no-reply"

QJsonObject toJson(const Record &r);
// A record from a parsed line; false for anything that is not a well-formed record consistent
// with itself.
bool fromJson(const QJsonObject &o, Record *r);
// The same from one line of the file.
bool fromLine(const QByteArray &line, Record *r);

QString folder();
QString filePath();        // journal.jsonl
QString rotatedFilePath(); // journal.1.jsonl

// Appends one record. Its id is one more than the largest id of both files (whatever their
// order, however long a torn line), its time filled in when unset. False, with the reason in
// English in *why, when the journal could not be written: the lock held by another program,
// a file that is not a regular one, the lock or the record that could not be written (a full
// disk, say).
bool append(Record *r, QString *why = nullptr);
// Whether a record could be written at all, checked without writing: the folder can be made
// and written to and both files are regular files or absent. False with the reason.
bool writable(QString *why = nullptr);

// A file of the history that could not be read.
struct ReadProblem {
    enum Kind { NotRegular, TooLarge, Failed } kind = Failed;
    QString path;
    QString reason; // the system's reason (Failed)
    QString text() const; // English
};

struct History {
    QList<Record> records; // oldest first (the rotated file, then the current one)
    QList<ReadProblem> problems;
};
// Every readable record.
History read();
// Both files' lines, oldest first, not yet taken as records: for a reader that takes them a
// few at a time (newest first, with fromLine) while it shows them.
struct Lines {
    QList<QByteArray> lines;
    QList<ReadProblem> problems;
};
Lines readLines();
QList<Record> readAll();

// Record id for an undo: exactly one record must carry it.
struct Lookup {
    enum Kind { Found, Absent, Several, Damaged } kind = Absent;
    qint64 id = 0;
    Record record;   // Found
    int matches = 0; // Several: how many records carry the id
    QString why() const; // English, for all but Found
};
Lookup lookUp(qint64 id);

} // namespace journal
