#include "journal/decode.h"

#include "device/registers.h"

#include <QLocale>
#include <QSet>

namespace journal {

namespace {

constexpr int kModelVersionRead = 839;

int width(regmap::Code c) { return c == regmap::Code::F32 || c == regmap::Code::S32 ? 2 : 1; }

bool isWholeNumber(regmap::Code c) { return c != regmap::Code::F32; }

QString valueText(const regmap::Field &f, int start, const QByteArray &bytes)
{
    const double v = regmap::decode(f, start, reinterpret_cast<const unsigned char *>(bytes.constData()));
    if (isWholeNumber(f.code))
        return QString::number(qint64(v));
    return QLocale::c().toString(float(v), 'g', QLocale::FloatingPointShortest);
}

QString registerText(const QByteArray &bytes, int k)
{
    return QString::fromLatin1(bytes.mid(2 * k, 2).toHex());
}

bool registerDiffers(const QByteArray *before, const QByteArray &after, int k)
{
    return !before || before->mid(2 * k, 2) != after.mid(2 * k, 2);
}

// The version and model texts of the model/version block (version screen layout).
QString identityText(const QByteArray &b, int from, int to)
{
    QString s;
    for (int i = from; i < to && i < b.size(); ++i) {
        const unsigned char c = (unsigned char)b[i % 2 ? i - 1 : i + 1];
        if (c == 0)
            break;
        s += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar(u'?');
    }
    return s;
}

} // namespace

QString blockName(int start, int count)
{
    for (int i = 0; i < regmap::kWriteBlockCount; ++i) {
        const regmap::WriteBlock &w = *regmap::kWriteBlocks[i];
        if (w.start == start && w.count == count)
            return QString::fromLatin1(w.name);
    }
    for (int i = 0; i < regmap::kReadBlockCount; ++i) {
        const regmap::ReadBlock &b = *regmap::kReadBlocks[i];
        if (b.start <= start && start + count <= b.start + b.count)
            return QString::fromLatin1(b.name);
    }
    for (int i = 0; i < 8; ++i)
        if (regmap::kConfigRanges[i].start == start && regmap::kConfigRanges[i].count == count)
            return QStringLiteral("configuration range %1").arg(i + 1);
    return QStringLiteral("registers %1-%2").arg(start).arg(start + count - 1);
}

QList<Change> changes(int readStart, int count, const QByteArray *before, const QByteArray &after)
{
    QList<Change> out;
    if (after.size() != 2 * count || (before && before->size() != 2 * count))
        return out;
    if (readStart == kModelVersionRead && count == 8) {
        for (auto [name, from, to] : {std::tuple{"version", 0, 10}, std::tuple{"model", 10, 16}}) {
            const QString was = before ? identityText(*before, from, to) : QString();
            const QString now = identityText(after, from, to);
            if (!before || was != now)
                out.append({QString::fromLatin1(name), was, now});
        }
        return out;
    }
    QSet<int> named; // registers a field has already shown
    for (int k = 0; k < count; ++k) {
        const int reg = readStart + k;
        if (named.contains(reg) || !registerDiffers(before, after, k))
            continue;
        // The first reader row with a value in this register, wholly inside the range.
        bool found = false;
        const qsizetype shown = out.size();
        for (int i = 0; i < regmap::kReadBlockCount && !found; ++i) {
            const regmap::ReadBlock &b = *regmap::kReadBlocks[i];
            for (int v = 0; v < b.fieldCount && b.fields; ++v) {
                const regmap::Field &f = b.fields[v];
                const int w = width(f.code);
                if (reg < f.reg || reg >= f.reg + w || f.reg < readStart
                    || f.reg + w > readStart + count)
                    continue;
                found = true;
                for (int j = 0; j < w; ++j)
                    named.insert(f.reg + j);
                const QString was = before ? valueText(f, readStart, *before) : QString();
                const QString now = valueText(f, readStart, after);
                if (!before || was != now)
                    out.append({QStringLiteral("%1[%2]").arg(QLatin1String(b.name)).arg(v), was, now});
            }
        }
        // No value of the map there, or only a byte no value names changed.
        if (!found || out.size() == shown)
            out.append({QStringLiteral("register %1").arg(reg),
                        before ? registerText(*before, k) : QString(), registerText(after, k)});
    }
    return out;
}

QList<Change> changes(const Record &r)
{
    if (r.password)
        return {};
    const QByteArray *before = r.before ? &*r.before : nullptr;
    QList<Change> out = changes(r.readFrom(), r.count, before, r.written);
    // A password register inside a range keeps no value: it is never shown as changed.
    out.removeIf([](const Change &c) {
        return c.name == QLatin1String("passwords[0]") || c.name == QLatin1String("passwords[1]")
               || c.name == QLatin1String("register 802") || c.name == QLatin1String("register 803");
    });
    return out;
}

} // namespace journal
