#include "journal/journal.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>

namespace journal {

namespace {

qint64 g_maxFileBytes = kMaxFileBytes;
constexpr int kPasswordFirst = 802, kPasswordLast = 803;
// A record line is far below this; a longer line is not one of ours.
constexpr qint64 kMaxLineBytes = 64 * 1024;

void say(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// Register by register in hex ("00ff"), a hidden register as "----".
QString bytesText(const QByteArray &bytes, int start)
{
    QString out;
    for (int i = 0; i + 1 < bytes.size(); i += 2) {
        if (isPasswordRegister(start + i / 2))
            out += QLatin1String("----");
        else
            out += QString::fromLatin1(bytes.mid(i, 2).toHex());
    }
    return out;
}

bool parseBytes(const QString &text, int start, int count, QByteArray *out)
{
    if (text.size() != 4 * count)
        return false;
    QByteArray b;
    for (int k = 0; k < count; ++k) {
        const QString reg = text.mid(4 * k, 4);
        if (reg == QLatin1String("----")) {
            if (!isPasswordRegister(start + k))
                return false;
            b.append(2, '\0');
            continue;
        }
        bool ok = false;
        const uint v = reg.toUInt(&ok, 16);
        if (!ok || v > 0xFFFF)
            return false;
        b.append(char(v >> 8)).append(char(v & 0xFF));
    }
    *out = b;
    return true;
}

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

// The last readable record's id in a file (0 when none), from its tail.
qint64 lastId(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = f.size();
    f.seek(qMax<qint64>(0, size - kMaxLineBytes));
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        Record r;
        const QJsonDocument d = QJsonDocument::fromJson(*it);
        if (d.isObject() && fromJson(d.object(), &r))
            return r.id;
    }
    return 0;
}

void readFile(const QString &path, QList<Record> *out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine(kMaxLineBytes);
        const QJsonDocument d = QJsonDocument::fromJson(line);
        Record r;
        if (d.isObject() && fromJson(d.object(), &r))
            out->append(r);
        // A line longer than a record: the rest of it is skipped too.
        if (line.size() >= kMaxLineBytes - 1 && !line.endsWith('\n'))
            while (!f.atEnd() && !f.readLine(kMaxLineBytes).endsWith('\n')) {
            }
    }
}

} // namespace

qint64 maxFileBytes() { return g_maxFileBytes; }
void setMaxFileBytes(qint64 bytes) { g_maxFileBytes = qMax<qint64>(4096, bytes); }

bool isPasswordRegister(int reg) { return reg >= kPasswordFirst && reg <= kPasswordLast; }

bool coversPassword(int start, int count)
{
    return start <= kPasswordLast && start + count - 1 >= kPasswordFirst;
}

QString outcomeText(Outcome o)
{
    switch (o) {
    case Outcome::Taken: return QStringLiteral("taken");
    case Outcome::Refused: return QStringLiteral("refused");
    case Outcome::NoReply: return QStringLiteral("no-reply");
    }
    return {};
}

QString Record::deviceText() const
{
    const QString link = ip.isEmpty() && tcpPort == 0
                             ? QStringLiteral("port %1").arg(port)
                             : QStringLiteral("TCP %1:%2").arg(ip).arg(tcpPort);
    return QStringLiteral("%1 #%2").arg(link).arg(address);
}

QJsonObject toJson(const Record &r)
{
    QJsonObject o;
    o["id"] = r.id;
    o["time"] = r.time.toUTC().toString(Qt::ISODateWithMs);
    o["link"] = QJsonObject{{"port", r.port}, {"address", r.address}, {"ip", r.ip},
                            {"tcpPort", r.tcpPort}};
    if (!r.model.isEmpty() || !r.version.isEmpty())
        o["device"] = QJsonObject{{"model", r.model}, {"version", r.version}};
    if (!r.source.isEmpty())
        o["source"] = r.source;
    o["start"] = r.start;
    o["count"] = r.count;
    if (r.readStart >= 0)
        o["readStart"] = r.readStart;
    if (r.password) {
        o["password"] = true;
    } else {
        o["before"] = r.before ? QJsonValue(bytesText(*r.before, r.start)) : QJsonValue();
        o["written"] = bytesText(r.written, r.start);
    }
    o["outcome"] = outcomeText(r.outcome);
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
    Record r;
    qint64 v = 0;
    if (!intIn(o["id"], 1, qint64(1) << 52, &r.id))
        return false;
    r.time = QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs);
    if (!r.time.isValid())
        return false;
    const QJsonObject link = o["link"].toObject();
    if (!intIn(link["port"], 0, 65535, &v))
        return false;
    r.port = int(v);
    if (!intIn(link["address"], 0, 255, &v))
        return false;
    r.address = int(v);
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
    if (!intIn(o["count"], 1, 125, &v) || r.start + v > 65536)
        return false;
    r.count = int(v);
    if (o.contains("readStart")) {
        if (!intIn(o["readStart"], 0, 65535 - r.count + 1, &v))
            return false;
        r.readStart = int(v);
    }
    r.password = o["password"].toBool(false);
    if (!r.password) {
        QByteArray b;
        if (!parseBytes(o["written"].toString(), r.start, r.count, &b))
            return false;
        r.written = b;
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
        r.result = -3;
    } else if (outcome == QLatin1String("no-reply")) {
        r.outcome = Outcome::NoReply;
        r.result = intIn(o["result"], -100000, 0, &v) ? int(v) : -1;
    } else {
        return false;
    }
    if (o.contains("undoOf") && !intIn(o["undoOf"], 1, qint64(1) << 52, &r.undoOf))
        return false;
    *out = r;
    return true;
}

QString folder()
{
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

bool append(Record *r, QString *why)
{
    if (!QDir().mkpath(folder())) {
        say(why, QStringLiteral("the folder %1 cannot be created").arg(folder()));
        return false;
    }
    // The program and tvk-cli may write at the same time: one at a time.
    QLockFile lock(QDir(folder()).filePath(QStringLiteral("journal.lock")));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(2000)) {
        say(why, QStringLiteral("the journal is locked by another program"));
        return false;
    }
    const QString path = filePath();
    const qint64 id = 1 + qMax(lastId(path), lastId(rotatedFilePath()));
    r->id = id;
    if (!r->time.isValid())
        r->time = QDateTime::currentDateTimeUtc();
    const QByteArray line = QJsonDocument(toJson(*r)).toJson(QJsonDocument::Compact) + '\n';

    if (QFileInfo(path).size() + line.size() > g_maxFileBytes && QFileInfo::exists(path)) {
        QFile::remove(rotatedFilePath());
        if (!QFile::rename(path, rotatedFilePath())) {
            say(why, QStringLiteral("%1 could not be rotated").arg(path));
            return false;
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append)) {
        say(why, QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    // A line cut short by an earlier crash is closed first: the new record starts its own.
    QByteArray out = line;
    if (f.size() > 0) {
        f.seek(f.size() - 1);
        if (f.read(1) != "\n")
            out.prepend('\n');
        f.seek(f.size());
    }
    QString reason;
    if (!(f.write(out) == out.size() && f.flush())) {
        say(why, QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    if (!platform::syncToDisk(f, &reason)) {
        say(why, QStringLiteral("%1: %2").arg(path, reason));
        return false;
    }
    return true;
}

QList<Record> readAll()
{
    QList<Record> out;
    readFile(rotatedFilePath(), &out);
    readFile(filePath(), &out);
    return out;
}

std::optional<Record> find(qint64 id)
{
    for (const Record &r : readAll())
        if (r.id == id)
            return r;
    return std::nullopt;
}

} // namespace journal
