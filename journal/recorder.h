#pragma once
// The journal on the write road (device/write_seam.h): every configuration write the program
// or tvk-cli sends becomes one record. What a record needs beyond the write comes from here:
// the bytes the block held before (a screen's read image, or else the seam's one read just
// before the write), what wrote it, and the device's model and version once read over this
// opening of the link. A journal that cannot be written never stops a write: the write goes
// on, and takeWriteFailure() tells the caller afterwards.
#include "journal/journal.h"

#include <QHash>
#include <QString>

namespace journal {

// Puts the recorder on the write road (the program and tvk-cli at start); stop() takes it off.
void start();
void stop();
bool started();

// Which writes are recorded: every write except a password register written outside a
// password change (an unlock). The energy counter reset too is recorded (a command: nothing
// is read before it, and it is never undone).
bool recordsWrite(int start, int count);

// What one screen read, register by register, over one opening of the link to one device.
class ReadImage {
public:
    void clear();
    void put(int start, int count, const unsigned char *bytes);
    bool get(int start, int count, unsigned char *out) const;
    bool isEmpty() const { return m_regs.isEmpty(); }
    // Bytes read by the caller itself over the link as the link globals name it now.
    void putRead(int start, int count, const unsigned char *bytes);

private:
    friend class RecorderAccess;
    QHash<int, quint16> m_regs;
    int m_openCount = -1;
    int m_port = 0, m_address = 0, m_tcpPort = 0;
    QString m_ip;
};

// Between beginCapture and endCapture every successful read goes into the image (a screen's
// read pass); while an image is held its registers give the bytes a write replaces, and a
// write the device takes updates them.
void beginCapture(ReadImage *image);
void endCapture(ReadImage *image);
void holdImage(ReadImage *image);
void releaseImage(ReadImage *image);

// Names what writes inside it ("PANEL_CONF_EQUIPO", "file-load", "tvk-cli write").
class Source {
public:
    explicit Source(const QString &what);
    ~Source();
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

private:
    QString m_previous;
};

// Inside it the password register writes are a password change and recorded (no value).
class PasswordChange {
public:
    PasswordChange();
    ~PasswordChange();
    PasswordChange(const PasswordChange &) = delete;
    PasswordChange &operator=(const PasswordChange &) = delete;
};

// Inside it a write is the undo of record id.
class UndoOf {
public:
    explicit UndoOf(qint64 id);
    ~UndoOf();
    UndoOf(const UndoOf &) = delete;
    UndoOf &operator=(const UndoOf &) = delete;
};

// True once after a record could not be written (then false until the next failure), with
// the reason in English in *why.
bool takeWriteFailure(QString *why = nullptr);
// Called on every record that could not be written (the program shows a notice).
void setFailureListener(void (*listener)());

// The id of the last record written by this program (0: none yet).
qint64 lastRecordId();

} // namespace journal
