#include "ui/store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace store {
namespace {
std::unique_ptr<QSettings> g_settings;

QSettings &settings()
{
    if (!g_settings)
        g_settings = std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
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

void writeString(const QString &group, const QString &name, const QString &text)
{
    settings().setValue(key(group, name), text);
    settings().sync();
}

void remove(const QString &group, const QString &name)
{
    settings().remove(key(group, name));
    settings().sync();
}

double readNumber(const QString &group, const QString &name, double def)
{
    bool ok = false;
    const double v = settings().value(key(group, name)).toDouble(&ok);
    return ok ? v : def;
}

void reload() { g_settings.reset(); }

} // namespace store
