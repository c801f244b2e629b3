/*
 * Looks up numbered interface labels, using a fallback when a label is missing or empty, and
 * writes times of day in the current locale's long format with any time-zone field removed.
 */
#include "screens/kit/text.h"

#include "i18n/labels.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace kit {

QString text(int n, const char *fallback)
{
    const char *t = Label(n);
    return QString::fromUtf8(t && *t ? t : fallback);
}

QString firstLine(int n) { return text(n).section(QLatin1Char('\n'), 0, 0); }

QString clockText(const QTime &t)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?\\s*\\bt+\\b\\s*\\)?"));
    format.remove(zone);
    format = format.trimmed();
    // A locale format without seconds is replaced by the 24-hour HH:mm:ss.
    if (!format.contains(QLatin1Char('s')))
        format = QStringLiteral("HH:mm:ss");
    return locale.toString(t, format);
}

} // namespace kit
