/*
 * Decides whether a journal record can be taken back and, if so, writes its before-bytes again.
 * undoable() checks the record alone; checkUndo() reads the block and hands it to compareUndo().
 * applyUndo() writes only after a Ready check whose read bytes still match the record's written
 * bytes, and it reuses that read as the recorder's image of what is replaced.
 */
#include "journal/undo.h"

#include "device/accessors.h"
#include "journal/recorder.h"
#include "link/link.h"

namespace journal {

int neededPasswords(int start, int count)
{
    // Inclusive ranges overlap: for start 810, count 10 the write covers 810..819, which touches
    // 804..814 and 816..838, so the result is 3.
    const auto overlaps = [start, count](int first, int last) {
        return start <= last && start + count - 1 >= first;
    };
    int need = 0;
    if (overlaps(804, 814))
        need |= 1;
    if (overlaps(816, 838) || overlaps(900, 929))
        need |= 2;
    return need;
}

UndoCheck undoable(const Record &r)
{
    UndoCheck c;
    c.status = UndoStatus::Ready;
    const auto no = [&c](const char *why, int label) {
        c.status = UndoStatus::NotUndoable;
        c.why = QString::fromLatin1(why);
        c.label = label;
    };
    // The first failing test decides the reason, so a damaged record that covers a password
    // register is reported as a password.
    if (r.password || coversPassword(r.start, r.count))
        no("a password register is never undone", 831);
    else if (r.count < 1 || r.count > 125 || r.start < 0 || r.written.size() != 2 * r.count
             || (r.before && r.before->size() != 2 * r.count))
        no("the record is damaged", 834);
    else if (!isConfigurationRange(r.start, r.count))
        no("only configuration is undone: that write was not to configuration registers", 850);
    else if (r.outcome == Outcome::Refused)
        no("the device refused that write: nothing to undo", 832);
    else if (!r.before)
        no("the bytes the device held before that write are not known", 833);
    return c;
}

UndoCheck compareUndo(const Record &r, const QByteArray &present, const QLocale &locale)
{
    UndoCheck c = undoable(r);
    if (c.status != UndoStatus::Ready)
        return c;
    // checkUndo clears present on a failed read, and undoable() has already ensured count is at
    // least 1, so an empty read always lands here.
    if (present.size() != 2 * r.count) {
        c.status = UndoStatus::ReadFailed;
        c.why = QStringLiteral("the block could not be read from the device");
        return c;
    }
    c.present = present;
    if (present != r.written) {
        c.status = UndoStatus::Differs;
        c.why = QStringLiteral("the device no longer holds what that write left: nothing written");
        // Per setting: what the record wrote ("before" here) and what the device holds now.
        c.differences = changes(r.readFrom(), r.count, &r.written, present, locale);
    }
    return c;
}

UndoCheck checkUndo(const Record &r, const QLocale &locale)
{
    const UndoCheck c = undoable(r);
    if (c.status != UndoStatus::Ready)
        return c;
    QByteArray present(2 * r.count, '\0');
    // Any result other than 1 leaves present empty, which compareUndo reports as ReadFailed.
    if (TVK_new_Brix_Leer_Rango(Puerto, Identidad, r.readFrom(), r.count,
                                reinterpret_cast<unsigned char *>(present.data()), Telefono,
                                TCP_Puerto, IP) != 1)
        present.clear();
    return compareUndo(r, present, locale);
}

int applyUndo(const Record &r, const UndoCheck &check)
{
    // Only what was checked is written: the same record, still undoable, its bytes as read.
    if (check.status != UndoStatus::Ready || undoable(r).status != UndoStatus::Ready
        || check.present != r.written)
        return -1;
    // The check's read is the image of what this write replaces: no second read.
    ReadImage image;
    image.putRead(r.readFrom(), r.count,
                  reinterpret_cast<const unsigned char *>(check.present.constData()));
    holdImage(&image);
    int result;
    {
        // These guards close before releaseImage, so the write is recorded as this undo while the
        // image is still held.
        UndoOf undo(r.id);
        Source source(QStringLiteral("undo"));
        result = TVK_new_Brix_Escribir_Rango(Puerto, Identidad, r.start, r.count,
                                             reinterpret_cast<const unsigned char *>(r.before->constData()),
                                             Telefono, TCP_Puerto, IP);
    }
    releaseImage(&image);
    return result;
}

} // namespace journal
