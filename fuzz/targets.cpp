/*
 * Six fuzz targets, each feeding raw bytes to one parser or checker and returning nullptr or the
 * text of the property that broke. Where a format can be written back (configuration image,
 * journal record), the target parses, writes, parses again and compares. The two journal targets
 * share checkRecord, and only simRequests uses checkReplies. The simulator target keeps one static
 * core and resets it to the factory image on each call, so no input inherits state from an earlier
 * one.
 */
#include "fuzz/targets.h"

#include "device/configfile.h"
#include "i18n/ini.h"
#include "journal/decode.h"
#include "journal/journal.h"
#include "journal/undo.h"
#include "link/frames.h"
#include "sim/crc16.h"
#include "sim/server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace fuzz {

// A refusal is acceptable but must give a reason. A file that is taken must be within the size
// limit, format to at most 4 * kBytes bytes, and parse back to an equal image.
const char *configFile(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    configfile::Image image{};
    QString why;
    if (!configfile::parse(text, &image, &why))
        return why.isEmpty() ? "a refused file without a reason" : nullptr;
    // Checked only after parse accepted the text, so any file longer than kMaxFileBytes must
    // already have been refused.
    if (text.size() > configfile::kMaxFileBytes)
        return "a file over the size limit was taken";
    const QByteArray again = configfile::format(image);
    if (again.size() > 4 * configfile::kBytes)
        return "the formatted text is longer than 4 bytes a number";
    configfile::Image back{};
    if (!configfile::parse(again, &back) || back != image)
        return "the formatted text does not parse back to the same image";
    return nullptr;
}

// Decodes the bytes the way IniFile::read does (UTF-8, else Latin-1), but without its size limit.
const char *languageFile(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringDecoder dec(QStringDecoder::Utf8);
    QString text = dec(bytes);
    if (dec.hasError())
        text = QString::fromLatin1(bytes);
    IniFile ini;
    ini.parse(text);
    for (int n = 1; n <= ini.sectionCount(); ++n) {
        const IniSection &s = *ini.section(n);
        // section(name) returns the first section of a name, so even a duplicated name must find
        // something.
        if (ini.section(s.name) == nullptr)
            return "a section cannot be found by its name";
        for (const auto &[key, value] : s.items) {
            QString found;
            // lookup yields the first item of a key, so a repeated key must still be found.
            if (!IniFile::lookup(s, key, &found))
                return "an item cannot be found by its key";
        }
        // The table has count + 1 slots. Slots after the first missing "%04d" key stay null, and
        // delete[] of a null slot does nothing.
        int count = -1;
        char **table = iniLabelTable(s, &count);
        if (!table)
            continue; // out of memory: nothing to check
        if (count != s.items.size())
            return "a label table's size is not the section's item count";
        for (int i = 0; i < count; ++i)
            delete[] table[i];
        delete[] table;
    }
    // One section decoded, the others by name and place only.
    if (ini.sectionCount() > 0) {
        // The chosen section comes from the input size, so it is fixed per input. For example, 10
        // bytes with 3 sections gives 1 + 10 % 3 = 2.
        const int chosen = 1 + int(size % std::size_t(ini.sectionCount()));
        IniFile one;
        one.parse(text, [&](int number, const QString &) { return number == chosen; });
        if (one.sectionCount() != ini.sectionCount())
            return "reading one section changed the number of sections";
        for (int n = 1; n <= ini.sectionCount(); ++n) {
            if (one.section(n)->name != ini.section(n)->name)
                return "reading one section changed a section's name or place";
            // Only the chosen section may keep items, and they must equal the full read's items.
            // Every other section must come back empty.
            if (n == chosen ? one.section(n)->items != ini.section(n)->items
                            : !one.section(n)->items.isEmpty())
                return "reading one section kept the wrong items";
        }
    }
    // The result is discarded. This only runs the decoder over raw text, for example a trailing
    // lone backslash or a cut-off \x.
    iniDecodeEscapes(text);
    return nullptr;
}

const char *replyChecks(const std::uint8_t *data, std::size_t size)
{
    // The request is the first 8 input bytes, zero-padded when the input is shorter. The reply is
    // the rest, capped at 300 bytes; an input of 5 bytes gives n = 0.
    unsigned char request[8 + 2] = {};
    std::memcpy(request, data, std::min<std::size_t>(size, 8));
    const int n = size > 8 ? int(std::min<std::size_t>(size - 8, 300)) : 0;
    // A copy with room for a CRC after it; the checks must never look past n.
    std::vector<unsigned char> reply(std::size_t(n) + 2);
    if (n > 0)
        std::memcpy(reply.data(), data + 8, std::size_t(n));
    const unsigned char *r = reply.data();

    const int rtu = rtu_frame_length(r, n);
    // Below 3 bytes no length may be claimed. Otherwise the length must lie between 5 and 3 + 255
    // + 2 = 260.
    if (n < 3 ? rtu != 0 : (rtu < 5 || rtu > 3 + 255 + 2))
        return "an RTU length outside 5..260";
    const int mbap = mbap_frame_length(r, n);
    // A result of -1 is allowed through; any other length from 6 bytes up must lie within 8..260.
    if (n < 6 ? mbap != 0 : (mbap != -1 && (mbap < 8 || mbap > 260)))
        return "a Modbus TCP length outside 8..260";
    const bool crc = rtu_crc_ok(r, n);
    const bool answers = reply_matches_request(request, r, n);
    // A reply that answers the request must repeat its address and function bytes.
    if (answers && (n < 2 || r[0] != request[0] || r[1] != request[1]))
        return "a reply from another address or with another function answers the request";
    const bool asMbap = looksLikeMbapReply(request, r, n);
    const bool asRtu = looksLikeRtuReply(request, r, n);
    if (asRtu && (!crc || rtu != n))
        return "an RTU frame without its CRC or length taken for a reply";
    if (asMbap && mbap != n && mbap != -1)
        return "a Modbus TCP frame of another length taken for a reply";
    // Any bytes with their CRC appended pass the CRC check.
    std::vector<unsigned char> framed(reply);
    // This fills the two spare bytes the reply vector was sized for, right after the n data bytes.
    Brix_CalculoCRC_2(framed.data(), n);
    if (!rtu_crc_ok(framed.data(), n + 2))
        return "a frame with its own CRC fails the CRC check";
    return nullptr;
}

namespace {
// The simulated device the requests go to, made once; every input starts from the factory
// image with frozen measurements.
std::shared_ptr<sim::Core> core()
{
    // Built once for the whole process, with measurements that do not move.
    static std::shared_ptr<sim::Core> c = [] {
        sim::Options o;
        o.moving = false;
        return std::make_shared<sim::Core>(o);
    }();
    // Reset on every call, so each input meets the same device.
    c->device.factoryReset(1, 1234, 5678);
    c->device.setMoving(false);
    return c;
}

const char *checkReplies(const QList<QByteArray> &sent, sim::Framing framing)
{
    for (const QByteArray &f : sent) {
        if (framing == sim::Framing::Rtu) {
            // An RTU reply must be 5..256 bytes with a valid CRC, and its address byte must be
            // 1..247, never 0.
            if (f.size() < 5 || f.size() > 256 || !sim::crcOk(f))
                return "an RTU reply without its CRC, or of an impossible length";
            if (quint8(f[0]) < 1 || quint8(f[0]) > 247)
                return "an RTU reply to a broadcast, or from an address no device has";
        } else {
            // The Modbus TCP header needs zero bytes at offsets 2 and 3, and a length field equal
            // to the size minus 6. A 12-byte frame, for example, must say 6.
            if (f.size() < 9 || f.size() > 260 || f[2] != 0 || f[3] != 0
                || ((quint8(f[4]) << 8) | quint8(f[5])) != f.size() - 6)
                return "a Modbus TCP reply with a malformed header";
        }
    }
    return nullptr;
}
} // namespace

const char *simRequests(const std::uint8_t *data, std::size_t size)
{
    for (sim::Framing framing : {sim::Framing::Mbap, sim::Framing::Rtu}) {
        // The session is a child of owner, so it is deleted when owner leaves scope at the end of
        // each pass.
        QObject owner;
        auto *session = new sim::Session(core(), framing, &owner);
        QList<QByteArray> sent;
        bool closed = false;
        session->write = [&](const QByteArray &b) { sent.append(b); };
        // Once the session closes the link, no more bytes are fed.
        session->closeLink = [&] { closed = true; };
        // As it arrives on a socket: in pieces of any size.
        std::size_t at = 0;
        while (at < size && !closed) {
            // Each piece's length is 1..97, taken from its own first byte. A first byte of 200
            // gives 200 % 97 + 1 = 7 bytes.
            const std::size_t piece = std::min<std::size_t>(size - at, 1 + (data[at] % 97));
            session->feed(reinterpret_cast<const char *>(data + at), qsizetype(piece));
            at += piece;
        }
        if (const char *failed = checkReplies(sent, framing))
            return failed;
    }
    return nullptr;
}

namespace {
// What must hold for any record the journal took from a line.
const char *checkRecord(const journal::Record &r)
{
    if (r.id < 1 || r.id > journal::kMaxId)
        return "a record with an id out of range";
    // A count of 1..125 registers, ending no later than register 65536.
    if (r.count < 1 || r.count > 125 || r.start < 0 || r.start + r.count > 65536)
        return "a record of an impossible range";
    // Password records are exempt from the byte-length rule.
    if (!r.password && (r.written.size() != 2 * r.count || (r.before && r.before->size() != 2 * r.count)))
        return "a record whose bytes are not twice its register count";
    // Only the 8-register block at 0x20E4 may be read back from another place, and only from 839.
    if (r.readFrom() != r.start
        && !(r.start == 0x20E4 && r.count == 8 && r.readFrom() == 839))
        return "a record read back elsewhere than it is written, outside the model/version block";
    const journal::UndoCheck can = journal::undoable(r);
    // Ready is allowed only for a configuration range that is not a password record, does not
    // cover the password, has its before bytes, and was not refused.
    if (can.status == journal::UndoStatus::Ready
        && (!journal::isConfigurationRange(r.start, r.count) || r.password
            || journal::coversPassword(r.start, r.count) || !r.before
            || r.outcome == journal::Outcome::Refused))
        return "an undoable record outside the configuration, of a password, or without its bytes before";
    // No range that contains register 1000 may count as configuration.
    if (journal::isConfigurationRange(r.start, r.count)
        && r.start <= 1000 && r.start + r.count > 1000)
        return "the energy counter reset taken for configuration";
    return nullptr;
}
} // namespace

const char *journalLine(const std::uint8_t *data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    journal::Record r;
    // A line the journal does not take is not a failure.
    if (!journal::fromLine(line, &r))
        return nullptr;
    if (const char *failed = checkRecord(r))
        return failed;
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.contains(QLatin1String("readStart")) && o.value(QLatin1String("readStart")).toDouble() != r.readFrom())
        return "a line's readStart taken though it names another place";
    const QByteArray again = QJsonDocument(journal::toJson(r)).toJson(QJsonDocument::Compact);
    journal::Record back;
    if (!journal::fromLine(again, &back))
        return "a record written back to a line is not read again";
    // The second serialization must equal the first, so one round trip reaches a fixed form.
    if (QJsonDocument(journal::toJson(back)).toJson(QJsonDocument::Compact) != again)
        return "a record written back to a line reads as another record";
    // The result is discarded; decoding must simply finish.
    journal::changes(r); // any record decodes
    return nullptr;
}

const char *undoCheck(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = bytes.indexOf('\n');
    journal::Record r;
    // Without a newline there are no device bytes, and the input is skipped.
    if (end < 0 || !journal::fromLine(bytes.left(end), &r))
        return nullptr;
    if (const char *failed = checkRecord(r))
        return failed;
    const bool undoable = journal::undoable(r).status == journal::UndoStatus::Ready;
    // The device's bytes as given, and exactly what the record wrote.
    for (const QByteArray &present : {bytes.mid(end + 1), r.written}) {
        const journal::UndoCheck c = journal::compareUndo(r, present);
        switch (c.status) {
        case journal::UndoStatus::Ready:
            if (!undoable || present != r.written || c.present != r.written)
                return "an undo let through though the device holds something else or the record is not undoable";
            break;
        case journal::UndoStatus::Differs:
            if (!undoable || present == r.written || c.differences.isEmpty())
                return "an undo refused for a difference it does not name";
            break;
        case journal::UndoStatus::NotUndoable:
            if (undoable || c.why.isEmpty())
                return "a record refused without a reason, or an undoable one refused";
            break;
        case journal::UndoStatus::ReadFailed:
            // A failed read is allowed only when the bytes are not 2 * count long.
            if (present.size() == 2 * r.count)
                return "bytes of the block's size taken for a failed read";
            break;
        }
    }
    // Whatever the loop found, an undoable record must pass when the device holds exactly what it
    // wrote.
    if (undoable && journal::compareUndo(r, r.written).status != journal::UndoStatus::Ready)
        return "an undoable record refused while the device holds exactly what it wrote";
    return nullptr;
}

} // namespace fuzz
