/*
 * Implements the write seam's recorder: once start() installs it, the device layer reports each
 * read and write to it, and each write it is told of becomes one journal Record appended to the
 * file. Reads fill the capture image (when one is set) and note the model/version texts for the
 * link they came over. A held image supplies the bytes a write replaces and takes on what the
 * device accepted. Source, PasswordChange and UndoOf set module state that every record made while
 * they live picks up; a failed append is kept for takeWriteFailure and announced to the listener.
 */
#include "journal/recorder.h"

#include "device/model_version.h"
#include "device/registers.h"
#include "device/write_seam.h"
#include "link/link.h"
#include "link/observer.h"

namespace journal {

namespace {

// The source text of records; each Source saves the one before it and puts it back, so nested
// scopes restore correctly.
QString g_source;
// A counter, not a flag: while any PasswordChange lives, a write to password registers alone is
// recorded too.
int g_passwordChange = 0;
// Copied into undoOf of each record; 0 outside an UndoOf.
qint64 g_undoOf = 0;
// The image that collects every read while a capture runs.
ReadImage *g_capture = nullptr;
// The image a screen holds: it answers heldBefore and is updated after each accepted write.
ReadImage *g_held = nullptr;
// Kept until takeWriteFailure reads and resets it, so a failure between two checks is not lost.
bool g_failed = false;
QString g_failure;
void (*g_listener)() = nullptr;
qint64 g_lastId = 0;

// The device's model and version texts as read over one opening of the link.
struct Identity {
    // -1 until a read has covered the whole model/version block.
    int openCount = -1;
    int port = 0, address = 0, tcpPort = 0;
    QString ip;
    QString model, version;
} g_identity;

// A link matches only within one opening of it: a reopen to the same device counts as a different
// link, so texts and images from before it are not reused.
bool sameLink(int openCount, int port, int address, int tcpPort, const QString &ip,
              const writeseam::Target &t)
{
    return openCount == link_open_count && port == t.port && address == t.slave
           && tcpPort == t.tcpPort && ip == QString::fromLatin1(t.ip);
}

// The model and version a record names, read as every other place reads them.
void identityTexts(const unsigned char *b, QString *version, QString *model)
{
    const modelversion::Texts t = modelversion::shown(b);
    *version = t.version;
    *model = t.model;
}

} // namespace

class RecorderAccess {
public:
    static void bind(ReadImage *im, const writeseam::Target &t)
    {
        im->m_openCount = link_open_count;
        im->m_port = t.port;
        im->m_address = t.slave;
        im->m_tcpPort = t.tcpPort;
        im->m_ip = QString::fromLatin1(t.ip);
    }
    static bool matches(const ReadImage *im, const writeseam::Target &t)
    {
        return sameLink(im->m_openCount, im->m_port, im->m_address, im->m_tcpPort, im->m_ip, t);
    }
};

namespace {

class Recorder final : public writeseam::Recorder {
public:
    bool records(int start, int count) const override { return recordsWrite(start, count); }

    // Returns false both for the energy reset and for a range of only password registers;
    // written() tells the two apart with coversPassword.
    bool needsBefore(int start, int count) const override
    {
        // A password register alone holds nothing the record keeps; the energy counter reset
        // is a command: there is nothing before it to show or to take back.
        if (start == regmap::wr::EnergyReset.start && count == regmap::wr::EnergyReset.count)
            return false;
        for (int r = start; r < start + count; ++r)
            if (!isPasswordRegister(r))
                return true;
        return false;
    }

    int readStartOf(int writeStart, int count) const override
    {
        // The model/version block is written at another address than it is read from.
        return journal::readStartOf(writeStart, count);
    }

    bool canRecordNow() override { return writable(); }

    bool heldBefore(const writeseam::Target &link, int readStart, int count,
                    unsigned char *out) override
    {
        // All or nothing: get() fails when any register of the range was never read over this
        // link.
        return g_held && RecorderAccess::matches(g_held, link) && g_held->get(readStart, count, out);
    }

    void readSeen(const writeseam::Target &link, int start, int count,
                  const unsigned char *bytes) override
    {
        if (g_capture) {
            // An image from another link or another opening is emptied before it takes bytes from
            // this one.
            if (!RecorderAccess::matches(g_capture, link)) {
                g_capture->clear();
                RecorderAccess::bind(g_capture, link);
            }
            g_capture->put(start, count, bytes);
        }
        const regmap::ReadBlock &identity = regmap::rd::ModelVersion;
        // Only a read covering the whole block counts. A read of 10 registers from 100 with the
        // block at 104 takes its texts from bytes + 8.
        if (start <= identity.start && start + count >= identity.start + identity.count) {
            g_identity.openCount = link_open_count;
            g_identity.port = link.port;
            g_identity.address = link.slave;
            g_identity.tcpPort = link.tcpPort;
            g_identity.ip = QString::fromLatin1(link.ip);
            identityTexts(bytes + 2 * (identity.start - start), &g_identity.version,
                          &g_identity.model);
        }
    }

    void written(const writeseam::Write &w) override
    {
        Record r;
        r.port = w.link.port;
        r.address = w.link.slave;
        r.ip = QString::fromLatin1(w.link.ip);
        r.tcpPort = w.link.tcpPort;
        if (sameLink(g_identity.openCount, g_identity.port, g_identity.address,
                     g_identity.tcpPort, g_identity.ip, w.link)) {
            r.model = g_identity.model;
            r.version = g_identity.version;
        }
        r.source = g_source;
        r.start = w.start;
        r.count = w.count;
        // True only when every register of the range is a password register; then neither written
        // nor before is kept.
        r.password = !needsBefore(w.start, w.count) && coversPassword(w.start, w.count);
        if (!r.password) {
            // A password register inside a wider range keeps no value (zeros, shown "----").
            QByteArray written(reinterpret_cast<const char *>(w.written), 2 * w.count);
            QByteArray before = w.before ? QByteArray(reinterpret_cast<const char *>(w.before),
                                                      2 * w.count)
                                         : QByteArray();
            // Password registers inside a wider range are zeroed in both copies, so their values
            // never reach the file.
            for (int k = 0; k < w.count; ++k)
                if (isPasswordRegister(w.start + k)) {
                    written[2 * k] = written[2 * k + 1] = 0;
                    if (w.before)
                        before[2 * k] = before[2 * k + 1] = 0;
                }
            r.written = written;
            if (w.before)
                r.before = before;
        }
        // Result 1 is taken; -3 with an exception code is refused; every other result is no reply.
        if (w.result == 1)
            r.outcome = Outcome::Taken;
        else if (w.result == -3 && w.exceptionCode >= 0)
            r.outcome = Outcome::Refused;
        else
            r.outcome = Outcome::NoReply;
        r.exceptionCode = w.exceptionCode;
        r.result = w.result;
        r.undoOf = g_undoOf;
        // What the device took is what a screen's image holds from now on.
        if (w.result == 1 && g_held && RecorderAccess::matches(g_held, w.link))
            g_held->put(readStartOf(w.start, w.count), w.count, w.written);
        QString why;
        // append() fills in the id and time; the id is kept for lastRecordId only on success.
        if (append(&r, &why)) {
            g_lastId = r.id;
        } else {
            g_failed = true;
            g_failure = why;
            if (g_listener)
                g_listener();
        }
    }
} g_recorder;

} // namespace

void start() { writeseam::install(&g_recorder); }
void stop()
{
    if (writeseam::recorder() == &g_recorder)
        writeseam::install(nullptr);
}
bool started() { return writeseam::recorder() == &g_recorder; }

bool recordsWrite(int start, int count)
{
    bool onlyPassword = true;
    for (int r = start; r < start + count; ++r)
        onlyPassword = onlyPassword && isPasswordRegister(r);
    // With count 0 the loop never runs, so such a write is recorded only inside a PasswordChange.
    return !onlyPassword || g_passwordChange > 0;
}

void ReadImage::clear()
{
    m_regs.clear();
    m_openCount = -1;
}

void ReadImage::put(int start, int count, const unsigned char *bytes)
{
    // Two bytes per register, high byte first; a register already present is overwritten.
    for (int k = 0; k < count; ++k)
        m_regs.insert(start + k, quint16(bytes[2 * k] << 8 | bytes[2 * k + 1]));
}

void ReadImage::putRead(int start, int count, const unsigned char *bytes)
{
    // The link the program has open now, taken from its link settings.
    const writeseam::Target now{Puerto, Identidad, Telefono, TCP_Puerto, IP};
    if (!RecorderAccess::matches(this, now)) {
        clear();
        RecorderAccess::bind(this, now);
    }
    put(start, count, bytes);
}

bool ReadImage::get(int start, int count, unsigned char *out) const
{
    // Checked before anything is written, so out is left untouched when false is returned.
    for (int k = 0; k < count; ++k)
        if (!m_regs.contains(start + k))
            return false;
    for (int k = 0; k < count; ++k) {
        const quint16 v = m_regs.value(start + k);
        out[2 * k] = (unsigned char)(v >> 8);
        out[2 * k + 1] = (unsigned char)(v & 0xFF);
    }
    return true;
}

void beginCapture(ReadImage *image)
{
    // Emptied first, so a capture holds only what was read while it ran.
    image->clear();
    g_capture = image;
}

void endCapture(ReadImage *image)
{
    if (g_capture == image)
        g_capture = nullptr;
}

void holdImage(ReadImage *image) { g_held = image; }

// Clears both roles, so neither pointer outlives the image.
void releaseImage(ReadImage *image)
{
    if (g_held == image)
        g_held = nullptr;
    if (g_capture == image)
        g_capture = nullptr;
}

Source::Source(const QString &what) : m_previous(g_source) { g_source = what; }
Source::~Source() { g_source = m_previous; }

PasswordChange::PasswordChange() { ++g_passwordChange; }
PasswordChange::~PasswordChange() { --g_passwordChange; }

UndoOf::UndoOf(qint64 id) { g_undoOf = id; }
UndoOf::~UndoOf() { g_undoOf = 0; }

bool takeWriteFailure(QString *why)
{
    // Returns the flag and clears it: a second call reports false until a new failure.
    const bool failed = g_failed;
    if (why)
        *why = g_failure;
    g_failed = false;
    return failed;
}

void setFailureListener(void (*listener)()) { g_listener = listener; }

qint64 lastRecordId() { return g_lastId; }

} // namespace journal
