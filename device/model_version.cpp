#include "device/model_version.h"

#include <QByteArray>
#include <cstring>

namespace modelversion {

namespace {

// Byte i of a text laid out from first on sits at first[i ^ 1]: the pair swap of a register
// whose first character is in its low byte (first is always at an even offset).
QString textFrom(const unsigned char *first, int chars)
{
    QByteArray b;
    for (int i = 0; i < chars; ++i) {
        const unsigned char c = first[i ^ 1];
        if (c == 0)
            break;
        b.append(char(c));
    }
    return QString::fromLatin1(b);
}

void layTextAt(const QString &text, int chars, unsigned char *first)
{
    const QByteArray b = text.left(chars).toLatin1();
    for (int i = 0; i < b.size(); ++i)
        first[i ^ 1] = static_cast<unsigned char>(b[i]);
}

QString printableText(const QString &raw)
{
    QString s;
    for (QChar c : raw)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            s += c;
    return s.trimmed();
}

} // namespace

Texts decode(const unsigned char block[kBlockBytes])
{
    return {textFrom(block + kVersionChars, kModelChars), textFrom(block, kVersionChars)};
}

Texts shown(const unsigned char block[kBlockBytes])
{
    const Texts raw = decode(block);
    return {printableText(raw.model), printableText(raw.version)};
}

QString line(const unsigned char block[kBlockBytes])
{
    const Texts t = shown(block);
    if (t.model.isEmpty() && t.version.isEmpty())
        return {};
    return t.model + QStringLiteral(" / ") + t.version;
}

void encode(const QString &version, const QString &model, unsigned char block[kBlockBytes])
{
    std::memset(block, 0, kBlockBytes);
    layTextAt(version, kVersionChars, block);
    layTextAt(model, kModelChars, block + kVersionChars);
}

} // namespace modelversion
