#pragma once
// tvk-cli's own reader of language.ini (QtCore only; the program's loader in i18n/ comes
// with the panel runtime). Loads one section into the label table `etiqueta`.
#include <QString>

// Loads the section named `name`, or else section number `fallback` (1-based, file order),
// of the file at path into etiqueta. Returns false (table left empty) when the file or the
// section is missing.
bool cliLoadLabels(const QString &path, const QString &name, int fallback);
