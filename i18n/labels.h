#pragma once
// The label table: every text the program shows is label N of the current language,
// loaded from language.ini (see i18n/language.h). Slot N may be null when the section
// stops early; Label() then gives an empty text so a screen never crashes on a gap.

extern char **etiqueta;        // current table, null before loading
extern int etiqueta_slots;     // number of slots in the table

// Texts of a complete section of the same file, used where the chosen section stops early,
// so that no window is left half labelled.
extern char **etiqueta_reserva;
extern int etiqueta_reserva_slots;

// Tables built when they are first needed. A loader set here runs once, the first time
// Label() needs its table, and is cleared before it runs; it fills the table itself.
//  - label_table_loader: while etiqueta is null (tvk-cli, which often prints no label);
//  - label_fallback_loader: when etiqueta has no text for a label (a section that stops
//    early; a complete section never needs its fallback).
extern void (*label_table_loader)();
extern void (*label_fallback_loader)();

const char *Label(int n);      // label n, else the fallback's label n, else ""
