/*
 * Keeps the change history as one compact JSON object per line in journal.jsonl, with one older
 * file, journal.1.jsonl, beside it in folder(). append() lets only one writer in at a time through
 * a lock file and takes the next id from the largest id in both files. It rotates the current file
 * when the new line would pass the size limit, then writes and syncs the line. Readers scan the
 * older file first and then the current one, checking each line with fromJson(); lookUp() also
 * counts lines that fail the check but still claim an id. Password registers are written as "----"
 * and read back as zero bytes.
 */
#include "journal/journal.h"
#include "device/registers.h"
#include "i18n/labels.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimeZone>

namespace journal {

namespace {

// The size at which append() rotates the current file; setMaxFileBytes() never sets it below 4096.
qint64 g_maxFileBytes = kMaxFileBytes;
constexpr int kPasswordFirst = 802, kPasswordLast = 803;
// A record line is far below this; a longer line is not one of ours.
constexpr qint64 kMaxLineBytes = 64 * 1024;

// Callers may pass null when they do not want the reason.
void say(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// Label n of the language in use (tvk-cli's is English), else the English text given.
QString labelText(int label, const char *english)
{
    // An empty or missing label falls back to the English text, so a message is never blank.
    const char *t = Label(label);
    return QString::fromUtf8(t && *t ? t : english);
}

// Register by register in hex ("00ff"), a hidden register as "----".
QString bytesText(const QByteArray &bytes, int start)
{
    // Each register is written as four lowercase hex digits: bytes 00 FF of register 801 give
    // "00ff", while register 802 gives "----" whatever it holds. An odd last byte is not written.
    QString out;
    for (int i = 0; i + 1 < bytes.size(); i += 2) {
        if (isPasswordRegister(start + i / 2))
            out += QLatin1String("----");
        else
            out += QString::fromLatin1(bytes.mid(i, 2).toHex());
    }
    return out;
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The text must have exactly four characters per register. "----" is accepted only where
// isPasswordRegister() holds, and becomes two zero bytes. "012c" gives 0x01 0x2C. When any
// register fails, *out is left as it was.
bool parseBytes(const QString &text, int start, int count, QByteArray *out)
{
    if (text.size() != 4 * count)
        return false;
    QByteArray b(2 * count, Qt::Uninitialized);
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    for (int k = 0; k < count; ++k, p += 4) {
        if (p[0] == u'-' && p[1] == u'-' && p[2] == u'-' && p[3] == u'-') {
            if (!isPasswordRegister(start + k))
                return false;
            b[2 * k] = b[2 * k + 1] = '\0';
            continue;
        }
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p[i]);
            if (d < 0)
                return false;
            v = v << 4 | d;
        }
        b[2 * k] = char(v >> 8);
        b[2 * k + 1] = char(v & 0xFF);
    }
    *out = b;
    return true;
}

// The time as records write it ("2024-05-01T10:00:00.000Z") read without the general parser;
// any other form through it.
QDateTime parseTime(const QString &text)
{
    // The fast path reads the exact 24-character form that toJson() writes, checking it character
    // by character and building the fields directly. A string of that shape with an impossible
    // date or time, such as month 13, gives an invalid time and is not passed to the general
    // parser.
    const auto digits = [&text](int at, int n, int *out) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h, mi, se, ms;
    if (text.size() == 24 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':'
        && text[16] == u':' && text[19] == u'.' && text[23] == u'Z' && digits(0, 4, &y)
        && digits(5, 2, &mo) && digits(8, 2, &d) && digits(11, 2, &h) && digits(14, 2, &mi)
        && digits(17, 2, &se) && digits(20, 3, &ms)) {
        const QDate date(y, mo, d);
        const QTime time(h, mi, se, ms);
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, QTimeZone::utc());
        return {};
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// JSON numbers are doubles, so a value must be a number with no fraction, inside lo..hi. The
// number 3.5, the string "3" and a missing key are all refused.
bool intIn(const QJsonValue &v, qint64 lo, qint64 hi, qint64 *out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < double(lo) || d > double(hi))
        return false;
    *out = qint64(d);
    return true;
}

// Every line of a file of the history, as read: the record it holds when it is one, else
// the id it claims when it claims one (a damaged record), else nothing. False, with what
// went wrong in *problem, when the file is there but could not be read.
// A file of the history read whole (empty when absent); false with what went wrong.
bool readHistoryFile(const QString &path, QByteArray *bytes, ReadProblem *problem)
{
    // An absent file is an empty history, not a problem.
    QString why;
    switch (platform::readRegularFile(path, kMaxReadBytes, bytes, &why)) {
    case platform::ReadOutcome::Absent:
        bytes->clear();
        return true;
    case platform::ReadOutcome::NotRegular:
        *problem = {ReadProblem::NotRegular, path, {}};
        return false;
    case platform::ReadOutcome::Failed:
        *problem = {ReadProblem::Failed, path, why};
        return false;
    case platform::ReadOutcome::Read:
        break;
    }
    // A file larger than kMaxReadBytes is refused as TooLarge and its bytes are dropped.
    if (bytes->size() > kMaxReadBytes) {
        bytes->clear();
        *problem = {ReadProblem::TooLarge, path, {}};
        return false;
    }
    return true;
}

// Calls line(record, id) for each line that holds a valid record. An object line that fails
// fromJson() but has an "id" in 1..kMaxId gives line(nullptr, id). Any other line, an empty one
// included, is skipped. A last line with no newline is still read. The result is false only when
// the file itself cannot be read.
template<typename Line>
bool scanFile(const QString &path, ReadProblem *problem, Line line)
{
    QByteArray bytes;
    if (!readHistoryFile(path, &bytes, problem))
        return false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        // A line longer than a record is not one of ours.
        if (end - at <= kMaxLineBytes) {
            const QJsonDocument d = QJsonDocument::fromJson(bytes.mid(at, end - at));
            if (d.isObject()) {
                Record r;
                qint64 claimed = 0;
                if (fromJson(d.object(), &r))
                    line(&r, r.id);
                else if (intIn(d.object().value(QLatin1String("id")), 1, kMaxId, &claimed))
                    line(nullptr, claimed);
            }
        }
        // Steps past the newline; past the end of the bytes the loop stops.
        at = end + 1;
    }
    return true;
}

// The id a whole line of ours names: the number after its one "id": (records are written
// compact), 0 when the line is cut short, has no such number or more than one "id": (then it
// is parsed whole).
qint64 quickId(QByteArrayView line)
{
    // Compact records carry "id": with no space, so the number follows directly:
    // {"id":42,"time":...} gives 42. The digits must be closed by ',' or '}'. A number past kMaxId
    // stops the loop and gives 0, as does an id of 0, so such a line goes to the full parse, which
    // refuses ids below 1.
    static constexpr QByteArrayView key("\"id\":");
    if (!line.endsWith('}'))
        return 0;
    const qsizetype at = line.indexOf(key);
    // A second "id": (inside a string value, for instance) means the first one may not be the
    // record's own, so the line is parsed whole.
    if (at < 0 || line.indexOf(key, at + 1) >= 0)
        return 0;
    qint64 id = 0;
    qsizetype i = at + key.size();
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && id <= kMaxId; ++i)
        id = id * 10 + (line[i] - '0');
    const bool ends = i < line.size() && (line[i] == ',' || line[i] == '}');
    return ends && id <= kMaxId ? id : 0;
}

// The largest id of a file's lines (0 when none): of the records, and of the lines that claim
// an id but are damaged (lookUp counts those too: a number skipped is no harm, a number given
// twice would make an undo of it ambiguous). Each
// line's id is found without parsing the line where it can be.
bool largestId(const QString &path, qint64 *largest, ReadProblem *problem)
{
    // *largest is not reset here: the caller starts it at 0 and passes it for both files in turn,
    // so it ends as the largest id of both.
    QByteArray bytes;
    if (!readHistoryFile(path, &bytes, problem))
        return false;
    const QByteArrayView all(bytes);
    qsizetype at = 0;
    while (at < all.size()) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(at, end - at);
        at = end + 1;
        // Lines too long to be records are skipped here just as scanFile() skips them, so both
        // agree on which ids exist.
        if (line.size() > kMaxLineBytes)
            continue;
        qint64 id = quickId(line);
        if (id == 0) {
            // A full parse, for a line quickId() cannot read; a line with no id in range is
            // ignored.
            const QJsonDocument d = QJsonDocument::fromJson(line.toByteArray());
            if (!d.isObject() || !intIn(d.object().value(QLatin1String("id")), 1, kMaxId, &id))
                continue;
        }
        *largest = qMax(*largest, id);
    }
    return true;
}

} // namespace

qint64 maxFileBytes() { return g_maxFileBytes; }
void setMaxFileBytes(qint64 bytes) { g_maxFileBytes = qMax<qint64>(4096, bytes); }

bool isPasswordRegister(int reg) { return reg >= kPasswordFirst && reg <= kPasswordLast; }

int readStartOf(int start, int count)
{
    using namespace regmap;
    // A write to the model/version block's write start is read back from the read block's start;
    // any other block is read where it was written.
    return start == wr::ModelVersion.start && count == wr::ModelVersion.count ? rd::ModelVersion.start
                                                                               : start;
}

int Record::readFrom() const { return readStartOf(start, count); }

bool isConfigurationRange(int start, int count)
{
    using namespace regmap;
    if (count < 1)
        return false;
    if (start == wr::ModelVersion.start)
        return count == wr::ModelVersion.count;
    // The analog input and outputs, the potentiometer ranges, the equipment, digital input
    // and relay settings (804-838), the relays' multiple settings.
    struct Span {
        int first, last;
    };
    // A range counts only when it lies wholly inside one span: 830 with count 5 reaches 834 and is
    // inside 804-838, while 836 with count 4 reaches 839 and is not.
    constexpr Span kSpans[] = {{106, 119}, {124, 140}, {153, 179}, {804, 838}, {900, 929}};
    for (const Span &s : kSpans)
        if (start >= s.first && start + count - 1 <= s.last)
            return true;
    return false;
}

bool coversPassword(int start, int count)
{
    // Tests whether start..start+count-1 overlaps 802..803: start 800 with count 3 covers 800-802,
    // so the result is true.
    return start <= kPasswordLast && start + count - 1 >= kPasswordFirst;
}

QString outcomeText(Outcome o)
{
    // These are the texts that toJson() writes and fromJson() accepts; any other outcome text
    // makes a line invalid.
    switch (o) {
    case Outcome::Taken: return QStringLiteral("taken");
    case Outcome::Refused: return QStringLiteral("refused");
    case Outcome::NoReply: return QStringLiteral("no-reply");
    }
    return {};
}

QString Record::deviceText() const
{
    // A serial link has no IP and a TCP port of 0, and shows as "port 3 #1"; any other link shows
    // as "TCP ip:tcpPort #address".
    const QString link = ip.isEmpty() && tcpPort == 0
                             ? QStringLiteral("port %1").arg(port)
                             : QStringLiteral("TCP %1:%2").arg(ip).arg(tcpPort);
    return QStringLiteral("%1 #%2").arg(link).arg(address);
}

QJsonObject toJson(const Record &r)
{
    QJsonObject o;
    o["id"] = r.id;
    // Written in UTC with milliseconds, which is the 24-character form parseTime()'s fast path
    // reads.
    o["time"] = r.time.toUTC().toString(Qt::ISODateWithMs);
    o["link"] = QJsonObject{{"port", r.port}, {"address", r.address}, {"ip", r.ip},
                            {"tcpPort", r.tcpPort}};
    if (!r.model.isEmpty() || !r.version.isEmpty())
        o["device"] = QJsonObject{{"model", r.model}, {"version", r.version}};
    if (!r.source.isEmpty())
        o["source"] = r.source;
    o["start"] = r.start;
    o["count"] = r.count;
    // readStart is written only when it differs from start; fromJson() works it out again and
    // refuses a line whose value disagrees.
    if (r.readFrom() != r.start)
        o["readStart"] = r.readFrom();
    // A password write keeps no bytes at all, neither before nor written.
    if (r.password) {
        o["password"] = true;
    } else {
        // An unknown before is written as JSON null, which fromJson() reads back as unknown.
        o["before"] = r.before ? QJsonValue(bytesText(*r.before, r.start)) : QJsonValue();
        o["written"] = bytesText(r.written, r.start);
    }
    o["outcome"] = outcomeText(r.outcome);
    // exception and result are written only for the outcome that carries each of them.
    if (r.outcome == Outcome::Refused)
        o["exception"] = r.exceptionCode;
    if (r.outcome == Outcome::NoReply)
        o["result"] = r.result;
    if (r.undoOf > 0)
        o["undoOf"] = r.undoOf;
    return o;
}

bool fromJson(const QJsonObject &o, Record *out)
{
    // The record is filled in a local copy and copied to *out only when every field has passed, so
    // a failed parse leaves *out untouched.
    Record r;
    qint64 v = 0;
    if (!intIn(o["id"], 1, kMaxId, &r.id))
        return false;
    r.time = parseTime(o["time"].toString());
    if (!r.time.isValid())
        return false;
    const QJsonObject link = o["link"].toObject();
    if (!intIn(link["port"], 0, 65535, &v))
        return false;
    r.port = int(v);
    if (!intIn(link["address"], 0, 255, &v))
        return false;
    r.address = int(v);
    // Free texts are cut to fixed lengths (64 and 32 characters) rather than refused.
    r.ip = link["ip"].toString().left(64);
    if (!intIn(link["tcpPort"], 0, 65535, &v))
        return false;
    r.tcpPort = int(v);
    const QJsonObject device = o["device"].toObject();
    r.model = device["model"].toString().left(32);
    r.version = device["version"].toString().left(32);
    r.source = o["source"].toString().left(64);
    if (!intIn(o["start"], 0, 65535, &v))
        return false;
    r.start = int(v);
    // count must be 1 to 125, and the block must end by register 65535: start 65500 with count 40
    // is refused.
    if (!intIn(o["count"], 1, 125, &v) || r.start + v > 65536)
        return false;
    r.count = int(v);
    // Where the block is read back follows from where it was written: a line naming another
    // place is not consistent with itself (what an undo checked would not be what it writes).
    if (o.contains("readStart") && !(intIn(o["readStart"], 0, 65535, &v) && v == r.readFrom()))
        return false;
    r.password = o["password"].toBool(false);
    if (!r.password) {
        QByteArray b;
        if (!parseBytes(o["written"].toString(), r.start, r.count, &b))
            return false;
        r.written = b;
        // Only an explicit null marks before as unknown. A missing key reads as undefined, not
        // null, and its empty text fails parseBytes(), so the line is refused.
        if (!o["before"].isNull()) {
            if (!parseBytes(o["before"].toString(), r.start, r.count, &b))
                return false;
            r.before = b;
        }
    }
    const QString outcome = o["outcome"].toString();
    if (outcome == QLatin1String("taken")) {
        r.outcome = Outcome::Taken;
    } else if (outcome == QLatin1String("refused")) {
        r.outcome = Outcome::Refused;
        if (!intIn(o["exception"], 0, 255, &v))
            return false;
        r.exceptionCode = int(v);
        // A refused record's result is fixed at -3. For a no-reply record, a result that is
        // missing or outside -100000..0 becomes -1.
        r.result = -3;
    } else if (outcome == QLatin1String("no-reply")) {
        r.outcome = Outcome::NoReply;
        r.result = intIn(o["result"], -100000, 0, &v) ? int(v) : -1;
    } else {
        return false;
    }
    // undoOf is optional, but when present it must be a valid id.
    if (o.contains("undoOf") && !intIn(o["undoOf"], 1, kMaxId, &r.undoOf))
        return false;
    *out = r;
    return true;
}

bool fromLine(const QByteArray &line, Record *r)
{
    // The same line limit as the scanners, so a line they would skip is refused here too.
    if (line.size() > kMaxLineBytes)
        return false;
    const QJsonDocument d = QJsonDocument::fromJson(line);
    return d.isObject() && fromJson(d.object(), r);
}

QString folder()
{
    // The folder comes from TVK_DATA_DIR, else from TVK_CONFIG_DIR, else it is a "tvk" folder in
    // the user's generic data location.
    QString dir = qEnvironmentVariable("TVK_DATA_DIR");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TVK_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
              + QLatin1String("/tvk");
    return dir;
}

QString filePath() { return QDir(folder()).filePath(QStringLiteral("journal.jsonl")); }
QString rotatedFilePath() { return QDir(folder()).filePath(QStringLiteral("journal.1.jsonl")); }

namespace {

// Why a file of the history cannot be written, checked before anything is written.
bool fileWritable(const QString &path, QString *why)
{
    QString reason;
    // An absent file counts as writable, since append() creates it, and a regular file must be
    // writable. Any other kind of path is refused with the NotRegular text. When the kind cannot
    // be told, the platform's reason is given.
    switch (platform::pathKind(path, &reason)) {
    case platform::PathKind::Absent:
        return true;
    case platform::PathKind::Regular:
        if (QFileInfo(path).isWritable())
            return true;
        say(why, labelText(835, "%1 is not writable").arg(path));
        return false;
    case platform::PathKind::Other:
        say(why, ReadProblem{ReadProblem::NotRegular, path, {}}.text());
        return false;
    case platform::PathKind::Unknown:
        break;
    }
    say(why, QStringLiteral("%1: %2").arg(path, reason));
    return false;
}

} // namespace

bool writable(QString *why)
{
    const QFileInfo dir(folder());
    // A missing folder is created; an existing path must be a folder.
    if (!dir.exists() ? !QDir().mkpath(folder()) : !dir.isDir()) {
        say(why, labelText(837, "the folder %1 cannot be created").arg(folder()));
        return false;
    }
    if (!QFileInfo(folder()).isWritable()) {
        say(why, labelText(838, "the folder %1 is not writable").arg(folder()));
        return false;
    }
    // Both files are checked, because rotation writes the older one too.
    return fileWritable(filePath(), why) && fileWritable(rotatedFilePath(), why);
}

bool append(Record *r, QString *why)
{
    if (!QDir().mkpath(folder())) {
        say(why, labelText(837, "the folder %1 cannot be created").arg(folder()));
        return false;
    }
    // The program and tvk-cli may write at the same time: one at a time.
    const QString lockPath = QDir(folder()).filePath(QStringLiteral("journal.lock"));
    // Waits up to 2 s for the lock, and a lock older than 10 s can be taken over as stale. The
    // lock is released when `lock` goes out of scope, on every return below.
    QLockFile lock(lockPath);
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(2000)) {
        switch (lock.error()) {
        case QLockFile::LockFailedError:
            say(why, labelText(839, "the change history is in use by another program "
                                       "(%1 is held)")
                         .arg(lockPath));
            break;
        case QLockFile::PermissionError:
            say(why, labelText(840, "the lock file %1 cannot be made: no permission")
                         .arg(lockPath));
            break;
        default:
            say(why, labelText(841, "the lock file %1 could not be written (is the disk full?)")
                         .arg(lockPath));
            break;
        }
        return false;
    }
    const QString path = filePath();
    // Checked before an id is taken or anything is written, so a refusal leaves both files as they
    // were.
    if (!fileWritable(path, why) || !fileWritable(rotatedFilePath(), why))
        return false;
    // The next id: one more than the largest of both files, read whole.
    qint64 largest = 0;
    ReadProblem problem;
    // The older file is read first, then the current one, into the same largest. Any read problem
    // stops the append, so no id is given while a file holding ids could not be read.
    if (!largestId(rotatedFilePath(), &largest, &problem) || !largestId(path, &largest, &problem)) {
        say(why, problem.text());
        return false;
    }
    if (largest >= kMaxId) {
        say(why, labelText(842, "the change history's numbering is used up"));
        return false;
    }
    // The id, and the time when it is unset, are written into the caller's record, so the caller
    // sees what was stored.
    r->id = largest + 1;
    if (!r->time.isValid())
        r->time = QDateTime::currentDateTimeUtc();
    // Compact JSON keeps "id": without spaces, the form quickId() reads.
    const QByteArray line = QJsonDocument(toJson(*r)).toJson(QJsonDocument::Compact) + '\n';

    // An absent file has size 0 and is never rotated. With a limit of 4096, a 4000-byte file and a
    // 200-byte line, the current file becomes the older one, the previous older file is removed,
    // and the line starts a new file; so at most two files are kept.
    if (QFileInfo(path).size() + line.size() > g_maxFileBytes && QFileInfo::exists(path)) {
        QFile::remove(rotatedFilePath());
        if (!QFile::rename(path, rotatedFilePath())) {
            say(why, labelText(843, "%1 could not be rotated").arg(path));
            return false;
        }
    }
    QFile f(path);
    // The file is opened for reading too, so its last byte can be checked below; writes still go
    // to the end.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append)) {
        say(why, labelText(844, "%1 could not be opened: %2").arg(path, f.errorString()));
        return false;
    }
    // A line cut short by an earlier crash is closed first: the new record starts its own.
    QByteArray out = line;
    // Only the last byte is checked: a file that does not end in a newline gets one before the new
    // line.
    if (f.size() > 0) {
        f.seek(f.size() - 1);
        if (f.read(1) != "\n")
            out.prepend('\n');
        f.seek(f.size());
    }
    QString reason;
    // A short write or a failed flush fails the append; after that, the bytes are pushed to the
    // disk before success is reported.
    if (!(f.write(out) == out.size() && f.flush())) {
        say(why, labelText(845, "%1 could not be written: %2").arg(path, f.errorString()));
        return false;
    }
    if (!platform::syncToDisk(f, &reason)) {
        say(why, labelText(845, "%1 could not be written: %2").arg(path, reason));
        return false;
    }
    return true;
}

QString ReadProblem::text() const
{
    // TooLarge gives the limit in MiB (the byte count shifted right by 20); Failed gives the
    // platform's reason.
    switch (kind) {
    case NotRegular:
        return labelText(846, "%1 is not a regular file (a FIFO, a device or a folder, or a link "
                              "to one): the change history is not kept there").arg(path);
    case TooLarge:
        return labelText(847, "%1 is larger than a change history (%2 MiB): it was not written "
                              "by this program and is not used").arg(path).arg(kMaxReadBytes >> 20);
    case Failed:
        break;
    }
    return labelText(848, "%1 could not be read: %2").arg(path, reason);
}

History read()
{
    History h;
    // The older file is read first, so records come in the order written. A file that cannot be
    // read adds its problem, and the other file is still read; damaged lines are dropped silently.
    for (const QString &path : {rotatedFilePath(), filePath()}) {
        ReadProblem problem;
        if (!scanFile(path, &problem, [&h](const Record *r, qint64) {
                if (r)
                    h.records.append(*r);
            }))
            h.problems.append(problem);
    }
    return h;
}

QList<Record> readAll() { return read().records; }

// Gives the raw lines of both files, older file first, with no parsing; empty lines and lines too
// long for a record are dropped.
Lines readLines()
{
    Lines out;
    for (const QString &path : {rotatedFilePath(), filePath()}) {
        QByteArray bytes;
        ReadProblem problem;
        if (!readHistoryFile(path, &bytes, &problem)) {
            out.problems.append(problem);
            continue;
        }
        for (QByteArray &l : bytes.split('\n'))
            if (!l.isEmpty() && l.size() <= kMaxLineBytes)
                out.lines.append(std::move(l));
    }
    return out;
}

Lookup lookUp(qint64 id)
{
    Lookup out;
    out.id = id;
    int damaged = 0;
    // Both files are searched whole, and a damaged line that claims the id counts as much as a
    // record: one record and one damaged line with id 7 make Several, with matches 2. A file that
    // cannot be read adds nothing.
    for (const QString &path : {rotatedFilePath(), filePath()}) {
        ReadProblem problem;
        scanFile(path, &problem, [&](const Record *r, qint64 claimed) {
            if (claimed != id)
                return;
            if (!r) {
                ++damaged;
                return;
            }
            // Only the first matching record is kept.
            if (++out.matches == 1)
                out.record = *r;
        });
    }
    if (out.matches + damaged > 1)
        out.kind = Lookup::Several;
    else if (damaged)
        out.kind = Lookup::Damaged;
    else if (out.matches == 1)
        out.kind = Lookup::Found;
    // The record is kept only when the id names exactly one valid record.
    if (out.kind != Lookup::Found)
        out.record = {};
    // matches ends as the number of records plus damaged lines, which is the count why() reports
    // for Several.
    out.matches += damaged;
    return out;
}

QString Lookup::why() const
{
    switch (kind) {
    case Found:
        return {};
    case Absent:
        return labelText(849, "there is no record %1 in the change history").arg(id);
    case Several:
        return labelText(855, "%1 records of the change history carry that id: it does not name "
                              "one change, nothing is undone").arg(matches);
    case Damaged:
        return labelText(856, "that record of the change history is damaged (not consistent with "
                              "itself): it is not undone");
    }
    return {};
}

} // namespace journal
