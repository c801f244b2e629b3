#include "ui/store.h"

#include "ui/file_io.h"

#include <QDir>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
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
} // namespace

QString filePath()
{
    QString dir = qEnvironmentVariable("TVK_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tvk";
    QDir().mkpath(dir);
    return QDir(dir).filePath("tvk.ini");
}

bool readString(const QString &group, const QString &name, QString *out)
{
    const QVariant v = settings().value(key(group, name));
    if (!v.isValid())
        return false;
    *out = v.toString();
    return true;
}

bool writeString(const QString &group, const QString &name, const QString &text)
{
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
    settings().remove(key(group, name));
    settings().sync();
    g_numbers.clear();
}

double readNumber(const QString &group, const QString &name, double def)
{
    const QString k = key(group, name);
    auto it = g_numbers.constFind(k);
    if (it == g_numbers.constEnd()) {
        bool ok = false;
        const double v = settings().value(k).toDouble(&ok);
        it = g_numbers.insert(k, ok ? v : std::numeric_limits<double>::quiet_NaN()); // NaN: missing
    }
    return std::isnan(*it) ? def : *it;
}

void reload()
{
    g_settings.reset();
    g_numbers.clear();
}

} // namespace store
