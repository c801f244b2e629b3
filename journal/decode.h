#pragma once
// What a record changed, in the words the screens use: the block's name and the settings
// that changed in it with their old and new values. Registers of the configuration (the
// eight ranges of a configuration file) are named by the named view of the configuration
// (device/settings_view.h: its keys, names in the chosen language, units and the meanings
// of codes); the few configuration registers outside the file (the address and serial
// settings, the relays' NO/NC contacts) by a small table here; any other register by its
// number. This is the one decode of a record: the program, tvk-cli and the undo use it.
#include "journal/journal.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace journal {

// The stable name of a written block, for tvk-cli and scripts: the writer row it matches
// ("equipment", "relays"), else the reader row that holds it, else "registers S-E".
QString blockName(int start, int count);
// The block's name in the chosen language, as the history window shows it: the groups of
// the settings it holds as the screens group them ("Relay 1, Relay 2"), a password, the
// model and version, else "Registers S–E".
QString blockTitle(int start, int count);

struct Change {
    QString key;    // stable: "relay1.mode", "equipment.address", "version", "register-812"
    QString name;   // in the chosen language: "Mode", "Relay 1: NO/NC contact", "Register 812"
    QString before; // value with unit and meaning; "" when the bytes held before are unknown
    QString after;
    // The same values as the device holds them, for programs: the register number unscaled
    // (a setting in tenths holds 955 for 95.5), a 32-bit float setting's number, the bytes in
    // hex for the model and version texts; invalid where before is unknown.
    QVariant rawBefore, rawAfter;
};

// The settings whose bytes differ between `before` and `after` (2*count bytes each, read
// from readStart), in register order; numbers written with `locale`'s decimal sign. With
// before unknown every setting of the block is listed with its new value.
QList<Change> changes(int readStart, int count, const QByteArray *before, const QByteArray &after,
                      const QLocale &locale = QLocale::c());
// A record's changes; a password register never shows.
QList<Change> changes(const Record &r, const QLocale &locale = QLocale::c());

} // namespace journal
