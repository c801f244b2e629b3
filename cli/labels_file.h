#pragma once
// tvk-cli's labels: one section of language.ini into the label table `etiqueta`, without
// the program's chooser and popups.
#include <QString>

// Loads the section named `name`, or else section number `fallback` (1-based, file order),
// of the file at path into etiqueta. Returns false (table left empty) when the file or the
// section is missing.
bool cliLoadLabels(const QString &path, const QString &name, int fallback);
