/*
 * Stores the path, section name and fallback number in file-scope globals and installs load as
 * label_table_loader, so nothing is read here. When load runs, it decodes only the matching
 * sections and puts the resulting table into etiqueta.
 */
#include "cli/labels_file.h"

#include "i18n/ini.h"
#include "i18n/labels.h"

namespace {
QString g_path, g_name;
int g_fallback = 0;

void load()
{
    // Only the one section is decoded: the other languages' items are skipped unread.
    IniFile ini;
    if (!ini.read(g_path, nullptr, [](int number, const QString &section) {
            return section == g_name || number == g_fallback;
        }))
        return;
    const IniSection *chosen = nullptr;
    for (const IniSection &s : ini.sections)
        if (s.name == g_name)
            chosen = &s;
    if (!chosen)
        chosen = ini.section(g_fallback);
    if (!chosen)
        return;
    int count = 0;
    // When iniLabelTable returns null, etiqueta and etiqueta_slots are left as they were.
    if (char **table = iniLabelTable(*chosen, &count)) {
        etiqueta = table;
        etiqueta_slots = count;
    }
}
} // namespace

void cliLoadLabels(const QString &path, const QString &name, int fallback)
{
    g_path = path;
    g_name = name;
    g_fallback = fallback;
    label_table_loader = load;
}
