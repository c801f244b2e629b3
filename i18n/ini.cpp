#include "i18n/ini.h"

#include "platform/file_io.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <new>
#include <QStringDecoder>

namespace {
// A language file is a few tens of kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

int hexDigit(QChar c)
{
    if (c >= '0' && c <= '9')
        return c.unicode() - '0';
    if (c >= 'a' && c <= 'f')
        return c.unicode() - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c.unicode() - 'A' + 10;
    return -1;
}
} // namespace

QString iniDecodeEscapes(QStringView raw)
{
    if (!raw.contains(QLatin1Char('\\')))
        return raw.toString(); // most texts have no escape at all
    QString out;
    out.reserve(raw.size());
    QByteArray pendingBytes; // \xHH sequences may spell one UTF-8 character together
    auto flushBytes = [&] {
        if (!pendingBytes.isEmpty()) {
            QStringDecoder dec(QStringDecoder::Utf8);
            QString s = dec(pendingBytes);
            out += dec.hasError() ? QString::fromLatin1(pendingBytes) : s;
            pendingBytes.clear();
        }
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            flushBytes();
            out += c;
            continue;
        }
        const QChar n = raw[++i];
        if (n == 'x' && i + 2 < raw.size() && hexDigit(raw[i + 1]) >= 0 &&
            hexDigit(raw[i + 2]) >= 0) {
            pendingBytes.append(char(hexDigit(raw[i + 1]) * 16 + hexDigit(raw[i + 2])));
            i += 2;
            continue;
        }
        flushBytes();
        switch (n.unicode()) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += n; break;
        }
    }
    flushBytes();
    return out;
}

bool IniFile::read(const QString &path, QString *error, const SectionFilter &keep)
{
    sections.clear();
    m_names.clear();
    // At most the limit and one byte more is read, whatever the file claims to be: a link
    // to /dev/zero or a FIFO is refused, never read until memory or patience runs out.
    QByteArray bytes;
    if (!fileio::readRegularFile(path, kMaxFileBytes, &bytes, error))
        return false;
    if (bytes.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return false;
    }
    QStringDecoder dec(QStringDecoder::Utf8);
    QString text = dec(bytes);
    // Older language files were written in a Windows code page: read them as Latin-1
    // rather than showing replacement characters.
    if (dec.hasError())
        text = QString::fromLatin1(bytes);
    parse(text, keep);
    return true;
}

void IniSection::add(const QString &key, const QString &value)
{
    const QString folded = key.toCaseFolded();
    if (!keys.contains(folded))
        keys.insert(folded, items.size());
    items.append({key, value});
}

void IniFile::parse(const QString &text, const SectionFilter &keep)
{
    sections.clear();
    m_names.clear();
    // Views into the text: one pass, no copy of a line that is not kept.
    const QStringView all(text);
    bool keeping = true; // the items of the current section are kept
    for (qsizetype at = 0; at <= all.size();) {
        qsizetype nl = all.indexOf(QLatin1Char('\n'), at);
        if (nl < 0)
            nl = all.size();
        QStringView line = all.sliced(at, nl - at);
        at = nl + 1;
        if (sections.isEmpty() && line.startsWith(QChar(0xFEFF)))
            line = line.sliced(1);
        const QStringView t = line.trimmed(); // also drops the \r of CR LF line ends
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            continue;
        if (t.startsWith(u'[')) {
            const qsizetype end = t.indexOf(u']');
            if (end > 0) {
                IniSection section;
                section.name = t.sliced(1, end - 1).trimmed().toString();
                if (!m_names.contains(section.name))
                    m_names.insert(section.name, int(sections.size()));
                keeping = !keep || keep(int(sections.size()) + 1, section.name);
                sections.append(std::move(section));
            }
            continue;
        }
        if (!keeping)
            continue;
        const qsizetype eq = t.indexOf(u'=');
        if (eq <= 0 || sections.isEmpty())
            continue;
        QStringView value = t.sliced(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.sliced(1, value.size() - 2);
        sections.last().add(t.first(eq).trimmed().toString(), iniDecodeEscapes(value));
    }
}

const IniSection *IniFile::section(int number) const
{
    if (number < 1 || number > sections.size())
        return nullptr;
    return &sections[number - 1];
}

const IniSection *IniFile::section(const QString &name) const
{
    const auto it = m_names.constFind(name);
    return it == m_names.cend() ? nullptr : &sections[*it];
}

bool IniFile::lookup(const IniSection &s, const QString &key, QString *value)
{
    if (!s.keys.isEmpty() || s.items.isEmpty()) {
        const auto it = s.keys.constFind(key.toCaseFolded());
        if (it == s.keys.cend())
            return false;
        *value = s.items[*it].second;
        return true;
    }
    // A section put together by hand, without its index.
    for (const auto &[k, v] : s.items)
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            *value = v;
            return true;
        }
    return false;
}

QString iniLabelKey(int n)
{
    char key[16];
    const int len = std::snprintf(key, sizeof key, "%04d", n);
    return QString::fromLatin1(key, len);
}

char **iniLabelTable(const IniSection &section, int *count_out)
{
    const int count = int(section.items.size());
    char **table = new (std::nothrow) char *[size_t(count) + 1]();
    if (!table)
        return nullptr;
    QString value;
    for (int i = 0; i < count; ++i) {
        if (!IniFile::lookup(section, iniLabelKey(i), &value))
            break;
        const QByteArray b = value.toUtf8();
        table[i] = new (std::nothrow) char[size_t(b.size()) + 1];
        if (!table[i])
            break;
        std::memcpy(table[i], b.constData(), size_t(b.size()) + 1);
    }
    *count_out = count;
    return table;
}
