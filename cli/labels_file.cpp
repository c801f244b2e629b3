#include "cli/labels_file.h"

#include "i18n/ini.h"
#include "i18n/labels.h"

bool cliLoadLabels(const QString &path, const QString &name, int fallback)
{
    // Only the one section is decoded: the other languages' items are skipped unread.
    IniFile ini;
    if (!ini.read(path, nullptr,
                  [&](int number, const QString &section) { return section == name || number == fallback; }))
        return false;
    const IniSection *chosen = nullptr;
    for (const IniSection &s : ini.sections)
        if (s.name == name)
            chosen = &s;
    if (!chosen)
        chosen = ini.section(fallback);
    if (!chosen)
        return false;
    int count = 0;
    char **table = iniLabelTable(*chosen, &count);
    if (!table)
        return false;
    etiqueta = table;
    etiqueta_slots = count;
    return true;
}
