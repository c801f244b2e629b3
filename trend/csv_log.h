#pragma once
// A log of measured values as a CSV file that grows one row per reading, for tvk-cli watch
// and the trends window.
//
// The file:
//   # TVK-6 1.23; tcp 192.168.1.20:502 (Modbus TCP); address 1
//   time,V1 [V],V2 [V],f [Hz]
//   2026-12-18T14:03:07.250+01:00,230.1,229.8,50
//   2026-12-18T14:03:08.250+01:00,,,
// The first line is one cell whose text begins "# " (a reader skips it as a comment); the
// second is the header, "time" and one "name [unit]" cell per column ("name" alone when the
// unit is empty). Each row is the time in ISO 8601 with milliseconds and the offset from
// UTC, then one cell per column: the value with a point as decimal separator whatever the
// locale, no thousands separators, in the shortest form that reads back to the same value,
// plain digits from 1e-6 to 1e16 (1000000, 0.25), with an exponent beyond (1e+20). A value
// that a single-precision number holds exactly and whose shortest form has more than nine
// significant digits came from one (every measurement of the device does): it is written in
// the shortest form that reads back to that single-precision number, 230.1 for 230.1f (as a
// double 230.100006103515625). "nan", "inf", "-inf" for what is not a number; an empty cell
// for a value that was not read. Lines end in "\n".
//
// Text cells (names, units, the comment) cannot break the file: control characters become
// spaces, a cell with a comma or a quote is quoted with its quotes doubled, and a cell that
// a spreadsheet would take for a formula (beginning with = + - @) gets a leading apostrophe.
//
// Writing: every row is written whole and flushed to the system before append() returns
// true, so a program that ends or crashes leaves every row it was told of; the rows are
// synced to the disk at most kSyncSeconds apart and on close. Before each row the log checks
// that its path still names the file it holds open. A failure (a full disk, a file-size
// limit, the file removed or replaced, a sync that fails) returns false with the reason and
// closes the log: no later row is taken until it is opened again, so a gap is never silent.
// Nothing is kept per row: memory does not grow with the length of the log.
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace trend {

struct Column {
    QString name;
    QString unit;
};

class CsvLog {
public:
    // Rows are synced to the disk at most this many seconds apart (and on close).
    static constexpr int kSyncSeconds = 10;
    // Bounds on what open() takes and on the first lines of a file it appends to.
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextCell = 1000; // characters of a name, unit or the comment

    CsvLog();
    ~CsvLog(); // closes; the file is complete
    CsvLog(const CsvLog &) = delete;
    CsvLog &operator=(const CsvLog &) = delete;

    // Creates path, or appends to an existing log with the same header (the comment may
    // differ: the same columns from another reading session). Refused, with the reason in
    // *error: a file that is not such a log or has another header, anything that is not a
    // regular file (a folder, a FIFO, a device), a file that cannot be created or written.
    // A new file (or an empty one) gets the comment line and the header.
    bool open(const QString &path, const QString &comment, const QList<Column> &columns,
              QString *error);
    // One row; values has one entry per column (std::nullopt: not read, an empty cell).
    // False, with the reason, when the row could not be written whole: the log is closed.
    bool append(const QDateTime &time, const QList<std::optional<double>> &values,
                QString *error);
    // Syncs and closes; nothing happens when the log is not open.
    void close();
    bool isOpen() const;
    QString path() const;

    // The pieces of a row, for readers and tests: the time cell, a value cell, a text cell.
    static QString timeCell(const QDateTime &time);
    static QString valueCell(double value);
    static QString textCell(const QString &text);
    // The header line (without its line end) for columns.
    static QString headerLine(const QList<Column> &columns);

private:
    bool fail(QString *error, const QString &text);
    bool writeDurably(const QByteArray &bytes, bool sync, QString *error);

    QString m_path;
    std::unique_ptr<QFile> m_file;
    int m_columns = 0;
    qint64 m_lastSync = 0; // milliseconds of a steady clock
};

} // namespace trend
