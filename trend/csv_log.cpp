#include "trend/csv_log.h"

#include "i18n/labels.h"
#include "platform/files.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace trend {
namespace {

// Label n of the language in use (tvk-cli's is English), else the English text given: the
// reasons a log gives are shown by the program's trend window and printed by tvk-cli.
QString labelText(int label, const char *english)
{
    const char *t = Label(label);
    return QString::fromUtf8(t && *t ? t : english);
}

// A reason after which the log is closed.
QString closedBecause(const QString &reason) { return labelText(869, "%1: the log is closed").arg(reason); }

// What open() and append() take from their caller.
QString callerText() { return labelText(860, "a log needs a file name and 1 to %1 columns").arg(CsvLog::kMaxColumns); }
QString notRegularText(const QString &path)
{
    return labelText(861, "%1 is not a regular file (a FIFO, a device or a folder): no log is written there").arg(path);
}
QString cannotUseText(const QString &path, const QString &why)
{
    return labelText(862, "%1 cannot be used: %2").arg(path, why);
}
QString removedText(const QString &path)
{
    return labelText(864, "%1 was removed or replaced while it was in use").arg(path);
}
QString notWrittenText(const QString &path, const QString &why)
{
    return labelText(867, "%1 could not be written (%2)").arg(path, why);
}

// A steady clock in milliseconds, for the spacing of syncs.
qint64 steadyMilliseconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// The comment cell: "# " and the comment on one line.
QString commentLine(const QString &comment) { return CsvLog::textCell(QStringLiteral("# ") + comment); }

// The first line of an existing log: a comment cell as commentLine() writes it.
bool isCommentLine(const QByteArray &line)
{
    return line.startsWith("# ") || line.startsWith("\"# ");
}

} // namespace

CsvLog::CsvLog() = default;

CsvLog::~CsvLog() { close(); }

QString CsvLog::timeCell(const QDateTime &time)
{
    // Written out field by field: the same text whatever the locale and the time's kind
    // (local, UTC, an offset), always with the offset.
    const QDate d = time.date();
    const QTime t = time.time();
    const int offset = time.offsetFromUtc(); // seconds east of UTC
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7%8%9:%10")
        .arg(QString::number(d.year()).rightJustified(4, QLatin1Char('0')), twoDigits(d.month()),
             twoDigits(d.day()), twoDigits(t.hour()), twoDigits(t.minute()), twoDigits(t.second()),
             QString::number(t.msec()).rightJustified(3, QLatin1Char('0')),
             offset < 0 ? QStringLiteral("-") : QStringLiteral("+"), twoDigits(minutes / 60))
        .arg(twoDigits(minutes % 60));
}

QString CsvLog::valueCell(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // std::to_chars writes the shortest form that reads back exactly, in the C locale's
    // notation whatever the program's locale: plain digits for the sizes a device measures,
    // an exponent beyond them.
    const double size = std::fabs(value);
    const std::chars_format format =
        size == 0 || (size >= 1e-6 && size < 1e16) ? std::chars_format::fixed : std::chars_format::general;
    char text[400];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value, format);
    // More significant digits than a single-precision number ever needs (9), for a value
    // that is one (230.1f is 230.100006103515625): that number's own shortest form. Whole
    // numbers that a double holds exactly keep all their digits.
    const float single = float(value);
    if (double(single) == value && (value != std::trunc(value) || size >= 9007199254740992.0)) {
        const QByteArray digits = QByteArray(text, int(r.ptr - text)).split('e').value(0).replace('-', "").replace('.', "");
        qsizetype first = 0, last = digits.size();
        while (first < last && digits[first] == '0')
            ++first;
        while (last > first && digits[last - 1] == '0')
            --last;
        if (last - first > 9)
            r = std::to_chars(text, text + sizeof text, single, format);
    }
    return QString::fromLatin1(text, int(r.ptr - text));
}

QString CsvLog::textCell(const QString &text)
{
    QString s = text.left(kMaxTextCell);
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    // A spreadsheet reads a cell that begins so as a formula.
    static const QString formulaStart = QStringLiteral("=+-@");
    if (!s.isEmpty() && formulaStart.contains(s.at(0)))
        s.prepend(QLatin1Char('\''));
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"'))) {
        s.replace(QLatin1String("\""), QLatin1String("\"\""));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

QString CsvLog::headerLine(const QList<Column> &columns)
{
    QString line = QStringLiteral("time");
    for (const Column &c : columns)
        line += QLatin1Char(',')
                + textCell(c.unit.isEmpty() ? c.name : c.name + QStringLiteral(" [") + c.unit + QLatin1Char(']'));
    return line;
}

bool CsvLog::fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    return false;
}

bool CsvLog::open(const QString &path, const QString &comment, const QList<Column> &columns,
                  QString *error)
{
    close();
    m_path = path;
    if (path.isEmpty() || columns.isEmpty() || columns.size() > kMaxColumns)
        return fail(error, callerText());

    // Nothing but a regular file is opened (a FIFO would block the open, a device would
    // swallow the rows).
    QString why;
    switch (platform::pathKind(path, &why)) {
    case platform::PathKind::Absent:
    case platform::PathKind::Regular:
        break;
    case platform::PathKind::Other:
        return fail(error, notRegularText(path));
    case platform::PathKind::Unknown:
        return fail(error, cannotUseText(path, why));
    }
    m_file = std::make_unique<QFile>(path);
    // Unbuffered: each row goes to the system in one write, at the end of the file (append
    // mode), and nothing waits in the program.
    if (!m_file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return fail(error, labelText(863, "%1 cannot be opened for writing: %2").arg(path, m_file->errorString()));
    // The kind of what was opened, not of what the name showed a moment before.
    switch (platform::openedFileAt(*m_file, path, &why)) {
    case platform::OpenedFile::Same:
        break;
    case platform::OpenedFile::NotRegular:
        return fail(error, notRegularText(path));
    case platform::OpenedFile::Elsewhere:
        return fail(error, removedText(path));
    case platform::OpenedFile::Unknown:
        return fail(error, cannotUseText(path, why));
    }
    const QByteArray header = headerLine(columns).toUtf8();
    QByteArray start;
    if (m_file->size() == 0) {
        start = commentLine(comment).toUtf8() + '\n' + header + '\n';
    } else {
        // An existing log: its first line a comment, its second this very header. At most
        // a bounded line is read of each, whatever the file holds.
        m_file->seek(0);
        const QByteArray first = m_file->readLine(4 * kMaxTextCell + 16);
        const QByteArray second = m_file->readLine(header.size() + 2);
        if (!first.endsWith('\n') || !isCommentLine(first))
            return fail(error, labelText(865, "%1 is not a log of measured values: it is not appended to").arg(path));
        if (second != header + '\n')
            return fail(error, labelText(866, "%1 is a log of other values (its header is not \"%2\"): it is "
                                              "not appended to")
                                   .arg(path, QString::fromUtf8(header)));
        // A row cut short (the program ended while writing it) stays alone on its line.
        m_file->seek(m_file->size() - 1);
        if (m_file->read(1) != "\n")
            start = "\n";
    }
    m_columns = int(columns.size());
    if (!start.isEmpty() && !writeDurably(start, true, &why))
        return fail(error, notWrittenText(path, why));
    m_lastSync = steadyMilliseconds();
    return true;
}

bool CsvLog::writeDurably(const QByteArray &bytes, bool sync, QString *error)
{
    const qint64 before = m_file->size();
    // A write the system takes in part (a disk that fills up) is continued, so that the
    // failure that stops it is the one reported.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file->write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != bytes.size() || !m_file->flush()) {
        *error = m_file->errorString();
        // The part of a row the system took before it failed (a disk that filled up in the
        // middle) is cut off again: the file ends with the last whole row.
        m_file->resize(before);
        return false;
    }
    if (sync) {
        if (!platform::syncToDisk(*m_file, error))
            return false;
        m_lastSync = steadyMilliseconds();
    }
    return true;
}

bool CsvLog::append(const QDateTime &time, const QList<std::optional<double>> &values, QString *error)
{
    if (!m_file)
        return fail(error, closedBecause(m_path.isEmpty() ? callerText() : m_path));
    if (values.size() != m_columns || !time.isValid())
        return fail(error, closedBecause(labelText(868, "a row of %1 values for a log of %2 columns (a row "
                                                        "has a valid time and one value per column)")
                                             .arg(values.size())
                                             .arg(m_columns)));
    QString why;
    switch (platform::openedFileAt(*m_file, m_path, &why)) {
    case platform::OpenedFile::Same:
        break;
    case platform::OpenedFile::Elsewhere:
    case platform::OpenedFile::NotRegular:
        return fail(error, closedBecause(removedText(m_path)));
    case platform::OpenedFile::Unknown:
        return fail(error, closedBecause(cannotUseText(m_path, why)));
    }
    QString row = timeCell(time);
    for (const std::optional<double> &v : values) {
        row += QLatin1Char(',');
        if (v)
            row += valueCell(*v);
    }
    row += QLatin1Char('\n');
    const bool sync = steadyMilliseconds() - m_lastSync >= qint64(kSyncSeconds) * 1000;
    if (!writeDurably(row.toUtf8(), sync, &why))
        return fail(error, closedBecause(notWrittenText(m_path, why)));
    return true;
}

void CsvLog::close()
{
    if (!m_file)
        return;
    QString ignored;
    m_file->flush();
    platform::syncToDisk(*m_file, &ignored);
    m_file->close();
    m_file.reset();
}

bool CsvLog::isOpen() const { return m_file != nullptr; }

QString CsvLog::path() const { return m_path; }

} // namespace trend
