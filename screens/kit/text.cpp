#include "screens/kit/text.h"

#include "i18n/labels.h"

namespace kit {

QString text(int n, const char *fallback)
{
    const char *t = Label(n);
    return QString::fromUtf8(t && *t ? t : fallback);
}

QString firstLine(int n) { return text(n).section(QLatin1Char('\n'), 0, 0); }

} // namespace kit
