#pragma once
// The change history window (File → Change history…): the records of the change journal,
// newest first, filtered by device; each row with its block, the settings it changed with
// their old and new values, and the outcome; export as CSV; and the undo of a record, after
// a confirmation, behind the password its block needs.
#include "journal/journal.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr int PANEL_HISTORY = 42;

// The rows the window shows for these records under a device filter ("" all), newest
// first: number, time, device, block, changes (one per line), outcome.
QList<QStringList> history_rows(const QList<journal::Record> &records, const QString &device);
// The same rows as CSV (header line, every field quoted).
QByteArray history_csv(const QList<QStringList> &rows);

void history_window_open(int menuBar, const char *item, void *data, int panel);
void history_label_menu(int menuBar);
void history_register();
extern int historyPanel;
// Undoes record id over the open link as the window's button does (confirmation, password).
void history_undo(qint64 id);
