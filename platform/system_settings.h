#pragma once
// Settings an earlier installation of the program kept with the system instead of in its own
// file: on Windows, strings in the registry under HKEY_LOCAL_MACHINE\SOFTWARE\TVK (the earlier
// program was 32-bit, so on 64-bit Windows they sit in the registry's 32-bit view). Other
// systems had no such installation.
#include <QList>
#include <QString>

namespace platform {

struct EarlierSetting {
    QString group; // where the settings file keeps it: [group] name=value
    QString name;
    QString value; // the text as the system holds it, unchecked
};

// The string values found, the 32-bit view's before the 64-bit view's (a value may come
// twice, once from each view): [Language] Language, [Backup] Unit and [Backup] Perm_Contr.
// Values of another type, and values too large to be the earlier program's, are left out.
// Nothing at all, and at no cost, where there was no earlier installation of this kind.
QList<EarlierSetting> earlierSettings();

} // namespace platform
