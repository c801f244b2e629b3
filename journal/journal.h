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
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace journal {

inline constexpr qint64 kMaxFileBytes = 1024 * 1024;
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
    int readStart = -1;     // where the block is read back when not at start (model-version)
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

    int readFrom() const { return readStart >= 0 ? readStart : start; }
    // The device the record belongs to, for filters: "TCP 10.0.0.5:502 #1", "COM3 #1".
    QString deviceText() const;
};

// The registers whose values are never recorded.
bool isPasswordRegister(int reg);
bool coversPassword(int start, int count);

QString outcomeText(Outcome o); // "taken", "refused", "no-reply"

QJsonObject toJson(const Record &r);
// A record from a parsed line; false for anything that is not a well-formed record.
bool fromJson(const QJsonObject &o, Record *r);

QString folder();
QString filePath();        // journal.jsonl
QString rotatedFilePath(); // journal.1.jsonl

// Appends one record (its id and, when unset, its time are filled in). False, with the
// reason in English in *why, when the journal could not be written.
bool append(Record *r, QString *why = nullptr);

// Every readable record, oldest first (the rotated file, then the current one).
QList<Record> readAll();
std::optional<Record> find(qint64 id);

} // namespace journal
