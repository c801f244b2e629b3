#pragma once
// The label table filled from one section of the language file shipped beside the program.
#include "i18n/ini.h"
#include "i18n/labels.h"
#include "tests/support/fixtures.h"

#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Loads one section of the shipped language file into the label table.
inline void useShippedLanguage(const QString &section)
{
    IniFile ini;
    ini.parse(testsupport::shippedLanguageFile());
    const IniSection *s = ini.section(section);
    ASSERT_NE(s, nullptr) << section.toStdString();
    int count = 0;
    etiqueta = iniLabelTable(*s, &count);
    etiqueta_slots = count;
}

} // namespace testsupport
