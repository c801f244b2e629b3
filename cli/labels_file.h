#pragma once
// tvk-cli's labels: one section of language.ini into the label table `etiqueta`, without
// the program's chooser and popups.
#include <QString>

// Arranges for the section named `name`, or else section number `fallback` (1-based, file
// order), of the file at path to become the label table the first time a label is needed
// (most runs print none, and then the file is never read). Only that section's items are
// read. When the file or the section is missing the table stays empty.
void cliLoadLabels(const QString &path, const QString &name, int fallback);
