#pragma once
// The program's settings store, standing in for the registry keys the device tool has
// always used. One INI file holds every value:
//   [Language] Language            chosen language number ("2")
//   [Backup]   Unit, Perm_Contr     analog-input unit text, password-protection marker
//   [Passwords] Unprotected         the unprotected-mode password (0..9998, default 0)
//   [Help]     WebSite              where the manuals are when one cannot be opened
//   [Runtime]  DialogFontName, MessageBoxFontName, AppFontName, MenuFontName, EditorFontName
//   [Link]     time constants of the device link (seconds), see link/timing.h
//   [Windows]  Main, PANEL_...      each window's place and size: "x,y,width,height"
//   [SerialPorts] 1..98 = device path of that port number
// The file is $TVK_CONFIG_DIR/tvk.ini, or tvk.ini in the user's configuration folder
// (~/.config/tvk/tvk.ini on Linux) when the variable is not set.
#include "platform/system_settings.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace store {

QString filePath();

// Reads a string value; returns false when the key or value does not exist (the caller
// then treats it as "not set").
bool readString(const QString &group, const QString &name, QString *out);
// Returns false when the value could not be stored in the file (the file or its folder is
// not writable).
bool writeString(const QString &group, const QString &name, const QString &text);
void remove(const QString &group, const QString &name);

// A number in the store, or def when missing or not a number.
double readNumber(const QString &group, const QString &name, double def);
// For this run only: readNumber answers value for group/name, whatever the file holds;
// nothing is written (tvk-cli --timeout). Until reload().
void overrideNumber(const QString &group, const QString &name, double value);

// The settings an earlier installation kept outside the file, written into the file when
// there is none yet; the first use of the store in a run does this with
// platform::earlierSettings(), so that a machine set up before keeps its language, unit and
// protection state. Only [Language] Language (a number 1..20), [Backup] Unit and
// [Backup] Perm_Contr are taken, the first acceptable value of each; a text is taken up to
// its first null character and at most 299 characters long (what the earlier program read).
// Returns how many values were written: none when the file exists (or is no regular file),
// when nothing is acceptable, or when the file could not be written.
int importEarlierSettings(const QList<platform::EarlierSetting> &earlier);

// Tests point the store at a new folder between cases.
void reload();

} // namespace store
