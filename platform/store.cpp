#include "platform/store.h"

#include "platform/files.h"
#include "platform/file_io.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace store {
namespace {
std::unique_ptr<QSettings> g_settings;
// Numbers are read on every device exchange (the link's time constants): kept here until
// the store changes.
QHash<QString, double> g_numbers;
// Numbers set for this run only (overrideNumber), ahead of the file.
QHash<QString, double> g_runNumbers;

QString directory()
{
    QString dir = qEnvironmentVariable("TVK_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tvk";
    return dir;
}

QSettings &settings()
{
    if (!g_settings) {
        const QString path = filePath();
        if (fileio::absentOrRegular(path)) {
            g_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        } else {
            // A FIFO or a device in the file's place would block the start for ever (or be
            // replaced by a regular file on the first write): the settings then live in
            // memory only, every value at its default, and every write reports failure.
            static bool warned = false;
            if (!std::exchange(warned, true))
                qWarning("tvk: settings file %s: %s; defaults used", qPrintable(path),
                         qPrintable(fileio::notRegularText()));
            g_settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        }
    }
    return *g_settings;
}

QString key(const QString &group, const QString &name) { return group + '/' + name; }

// Reading a file of plain lines without the settings library. A run of tvk-cli reads a few
// values and writes none, and the library's first use (its parser, the file's dates) costs
// it more than everything else it does. So until something writes, or finds the file
// beyond plain, values come from this reading: "[Group]" and "name=value" lines whose names
// are letters, digits, '_', '-' and '.', and whose values hold no character the library's
// format gives a meaning to (quotes, escapes, commas, semicolons, '=', '@', spaces, bytes
// beyond ASCII), in a file of at most kPlainMax bytes without repeated names. That is how
// the library writes such values, and it reads them back as the text itself. Any other
// file is left to the library, which then answers every question.
constexpr qint64 kPlainMax = 256 * 1024;
enum class Plain { Unread, Usable, Unusable };
Plain g_plainState = Plain::Unread;
QHash<QString, QString> g_plain; // "group/name" -> value

bool plainName(QByteArrayView n)
{
    if (n.isEmpty())
        return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
              || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

bool plainValue(QByteArrayView v)
{
    for (char c : v)
        if (uchar(c) <= ' ' || uchar(c) >= 0x7F || c == '"' || c == '\\' || c == ',' || c == ';'
            || c == '=' || c == '@' || c == '#' || c == '%' || c == '\'')
            return false;
    return true;
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.chop(1);
    return v;
}

bool parsePlain(const QByteArray &text)
{
    QByteArrayView group;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = trimmed(QByteArrayView(text).sliced(at, end - at));
        at = end + 1;
        if (line.isEmpty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return false;
            group = line.sliced(1, line.size() - 2);
            if (!plainName(group) || group == "General")
                return false;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (group.isEmpty() || eq <= 0)
            return false;
        const QByteArrayView name = trimmed(line.first(eq)), value = trimmed(line.sliced(eq + 1));
        if (!plainName(name) || !plainValue(value))
            return false;
        const QString k = QString::fromLatin1(group) + '/' + QString::fromLatin1(name);
        if (g_plain.contains(k))
            return false;
        g_plain.insert(k, QString::fromLatin1(value));
    }
    return true;
}

void readPlain()
{
    g_plainState = Plain::Unusable;
    g_plain.clear();
    // Never waits on what is no regular file (a FIFO would block the open): that is the
    // library's business.
    QByteArray text;
    switch (platform::readRegularFile(QDir(directory()).filePath("tvk.ini"), kPlainMax, &text, nullptr)) {
    case platform::ReadOutcome::Absent:
        g_plainState = Plain::Usable; // no file: nothing is set
        return;
    case platform::ReadOutcome::Read:
        if (text.size() <= kPlainMax && parsePlain(text))
            g_plainState = Plain::Usable;
        else
            g_plain.clear();
        return;
    case platform::ReadOutcome::NotRegular:
    case platform::ReadOutcome::Failed:
        return;
    }
}

// The value from the plain reading; false when the library must answer.
bool plainLookup(const QString &group, const QString &name, QVariant *value)
{
    if (g_settings || !plainName(group.toLatin1()) || !plainName(name.toLatin1()))
        return false;
    if (g_plainState == Plain::Unread)
        readPlain();
    if (g_plainState != Plain::Usable)
        return false;
    const auto it = g_plain.constFind(key(group, name));
    *value = it == g_plain.cend() ? QVariant() : QVariant(*it);
    return true;
}

// The earlier installation's settings, once per run, before the first value is read or
// written (the folder named then is the one they go to).
void importOnce()
{
    static const bool done = [] {
        importEarlierSettings(platform::earlierSettings());
        return true;
    }();
    Q_UNUSED(done);
}

QVariant value(const QString &group, const QString &name)
{
    importOnce();
    QVariant v;
    if (!plainLookup(group, name, &v))
        v = settings().value(key(group, name));
    return v;
}
} // namespace

QString filePath()
{
    const QString dir = directory();
    QDir().mkpath(dir);
    return QDir(dir).filePath("tvk.ini");
}

bool readString(const QString &group, const QString &name, QString *out)
{
    const QVariant v = value(group, name);
    if (!v.isValid())
        return false;
    *out = v.toString();
    return true;
}

bool writeString(const QString &group, const QString &name, const QString &text)
{
    importOnce();
    // A QSettings keeps the first error it met for good: after a failed write, start again
    // from the file so that this write's own outcome is reported.
    if (settings().status() != QSettings::NoError)
        g_settings.reset();
    settings().setValue(key(group, name), text);
    settings().sync();
    g_numbers.clear();
    return settings().status() == QSettings::NoError;
}

void remove(const QString &group, const QString &name)
{
    importOnce();
    settings().remove(key(group, name));
    settings().sync();
    g_numbers.clear();
}

double readNumber(const QString &group, const QString &name, double def)
{
    const QString k = key(group, name);
    if (const auto run = g_runNumbers.constFind(k); run != g_runNumbers.constEnd())
        return *run;
    auto it = g_numbers.constFind(k);
    if (it == g_numbers.constEnd()) {
        bool ok = false;
        const double v = value(group, name).toDouble(&ok);
        it = g_numbers.insert(k, ok ? v : std::numeric_limits<double>::quiet_NaN()); // NaN: missing
    }
    return std::isnan(*it) ? def : *it;
}

void overrideNumber(const QString &group, const QString &name, double value)
{
    g_runNumbers.insert(key(group, name), value);
}

namespace {
// The text the earlier program kept, as it read it: up to the first null character, into
// 300 bytes with the terminating one. Null when the value is not to be taken.
QString earlierValue(const platform::EarlierSetting &s)
{
    constexpr qsizetype kEarlierMax = 299;
    QString v = s.value;
    if (const qsizetype nul = v.indexOf(QChar(0)); nul >= 0)
        v.truncate(nul);
    if (v.size() > kEarlierMax) {
        v.truncate(kEarlierMax);
        if (v.back().isHighSurrogate()) // not half a character
            v.chop(1);
    }
    if (s.group == "Language" && s.name == "Language") {
        // A language number the program has: digits only, 1..20, kept as the program
        // writes it.
        bool digits = !v.isEmpty() && v.size() <= 2;
        for (QChar c : v)
            digits = digits && c >= '0' && c <= '9';
        const int n = digits ? v.toInt() : 0;
        return n >= 1 && n <= 20 ? QString::number(n) : QString();
    }
    if (s.group == "Backup" && (s.name == "Unit" || s.name == "Perm_Contr"))
        return v.isNull() ? QString("") : v;
    return QString();
}
} // namespace

int importEarlierSettings(const QList<platform::EarlierSetting> &earlier)
{
    if (earlier.isEmpty())
        return 0; // nothing to look at, not even the file
    QList<std::pair<QString, QString>> taken; // "group/name", value; the first of each
    for (const platform::EarlierSetting &s : earlier) {
        const QString k = key(s.group, s.name);
        if (std::any_of(taken.cbegin(), taken.cend(), [&](const auto &t) { return t.first == k; }))
            continue;
        if (const QString v = earlierValue(s); !v.isNull())
            taken.append({k, v});
    }
    if (taken.isEmpty() || platform::pathKind(filePath()) != platform::PathKind::Absent)
        return 0;
    // From now on the values come from the new file, through the library.
    reload();
    QSettings &file = settings();
    for (const auto &[k, v] : taken)
        file.setValue(k, v);
    file.sync();
    if (file.status() != QSettings::NoError) {
        qWarning("tvk: settings file %s: the earlier settings could not be written",
                 qPrintable(filePath()));
        reload();
        return 0;
    }
    return int(taken.size());
}

void reload()
{
    g_settings.reset();
    g_numbers.clear();
    g_runNumbers.clear();
    g_plainState = Plain::Unread;
    g_plain.clear();
}

} // namespace store
