#pragma once
// What a record changed, in the register map's words: the block's name and, register by
// register, the settings that changed with their old and new values. One place decodes, so
// that a named view of the configuration can take over here.
#include "journal/journal.h"

#include <QList>
#include <QString>

namespace journal {

// The name of a written block: the writer row it matches ("equipment", "relays"), else the
// reader row that holds it, else "registers S-E".
QString blockName(int start, int count);

struct Change {
    QString name;   // "relays[3]" (reader row and value index), "version", "register 812"
    QString before; // "" when the bytes held before are not known
    QString after;
};

// The settings whose bytes differ between `before` and `after` (2*count bytes each, read
// from readStart). A register no reader row names is shown as "register N" in hex. With
// before unknown every setting of the block is listed with its new value.
QList<Change> changes(int readStart, int count, const QByteArray *before, const QByteArray &after);
QList<Change> changes(const Record &r);

} // namespace journal
