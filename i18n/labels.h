#pragma once
// The label table: every text the program shows is label N of the current language,
// loaded from language.ini (see i18n/language.h). Slot N may be null when the section
// stops early; Label() then gives an empty text so a screen never crashes on a gap.

extern char **etiqueta;        // current table, null before loading
extern int etiqueta_slots;     // number of slots in the table

const char *Label(int n);      // label n, or "" when missing
