#pragma once
// Taking a record back: the block is read from the device; only when it still holds exactly
// the bytes the record wrote are the bytes it held before written again (and that write is
// recorded as the undo of the record). When the device holds anything else nothing is
// written and the differences are given. A password register is never written by an undo.
// Works over the link globals (link/link.h); the caller unlocks the block first with the
// password neededPasswords() names.
#include "journal/decode.h"
#include "journal/journal.h"

namespace journal {

enum class UndoStatus {
    Ready,       // the device holds what the record wrote: the undo may be written
    Differs,     // the device holds something else: nothing is written
    NotUndoable, // the record cannot be taken back (a password, a refused write, before unknown)
    ReadFailed,  // the block could not be read
};

struct UndoCheck {
    UndoStatus status = UndoStatus::NotUndoable;
    QString why;              // English, for tvk-cli and the log
    int label = 0;            // NotUndoable: the label saying why in the chosen language
    QList<Change> differences; // Differs: per setting, what the record wrote and the device holds
    QByteArray present;       // the bytes read from the device
};

// Bits of the passwords a write of these registers needs: 1 equipment, 2 relay.
int neededPasswords(int start, int count);

// Whether the record could be taken back at all, without asking the device: a record
// consistent with itself (its bytes twice its count) of a configuration range
// (isConfigurationRange), no password, taken by the device, with its bytes before known.
UndoCheck undoable(const Record &r);
// The check against the bytes the device holds now at r.readFrom() (2*count of them).
UndoCheck compareUndo(const Record &r, const QByteArray &present, const QLocale &locale = QLocale::c());
// Reads the block at r.readFrom() and compares; the differences' numbers written with `locale`.
UndoCheck checkUndo(const Record &r, const QLocale &locale = QLocale::c());
// Writes the record's before-bytes to the range the check read (r.start, r.count; the
// model/version block at its write address) after a Ready check of that record (the check's
// read stands for the bytes replaced). Returns the writer's result (1 taken, -1 otherwise); the write is recorded
// with undoOf = r.id.
int applyUndo(const Record &r, const UndoCheck &check);

} // namespace journal
