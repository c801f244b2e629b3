#include "cli/labels_file.h"

#include "i18n/labels.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <cstring>

namespace {
// Backslash escapes of the INI kit: \n \r \t \xHH and \c for any other c.
QByteArray decode(const QByteArray &raw)
{
    QByteArray out;
    for (int i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            if (i + 2 < raw.size()) {
                bool ok = false;
                const int v = raw.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    out += char(v);
                    i += 2;
                    break;
                }
            }
            out += 'x';
            break;
        default: out += e; break;
        }
    }
    return out;
}
} // namespace

bool cliLoadLabels(const QString &path, const QString &name, int fallback)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    struct Section {
        QByteArray name;
        QList<QPair<QByteArray, QByteArray>> items;
    };
    QList<Section> sections;
    for (QByteArray line : f.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            sections.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq > 0 && !sections.isEmpty())
            sections.last().items.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    const Section *chosen = nullptr;
    for (const Section &s : sections)
        if (QString::fromUtf8(s.name) == name)
            chosen = &s;
    if (!chosen && fallback >= 1 && fallback <= sections.size())
        chosen = &sections[fallback - 1];
    if (!chosen)
        return false;
    // Slots as the program's loader fills them: label N from item "%04d", up to the first gap.
    const int count = int(chosen->items.size());
    char **table = new char *[size_t(count)]();
    for (int n = 0; n < count; ++n) {
        const QByteArray key = QByteArray::number(n).rightJustified(4, '0');
        const QByteArray *value = nullptr;
        for (const auto &item : chosen->items)
            if (item.first == key)
                value = &item.second;
        if (!value)
            break;
        const QByteArray text = decode(*value);
        table[n] = new char[size_t(text.size()) + 1];
        std::memcpy(table[n], text.constData(), size_t(text.size()) + 1);
    }
    etiqueta = table;
    etiqueta_slots = count;
    return true;
}
