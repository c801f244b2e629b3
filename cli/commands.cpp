// tvk-cli's device and file commands: each checks its arguments, then opens the link (or
// reads its files) and does one thing.
#include "cli/cli.h"

#include "cli/labels_file.h"
#include "cli/read_names.h"
#include "cli/watch.h"
#include "device/accessors.h"
#include "device/configfile.h"
#include "device/finder.h"
#include "device/model_version.h"
#include "device/registers.h"
#include "device/settings_view.h"
#include "i18n/labels.h"
#include "journal/decode.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "journal/undo.h"
#include "link/engine.h"
#include "link/exchange_text.h"
#include "link/link.h"
#include "link/observer.h"
#include "link/ports.h"
#include "link/report.h"
#include "link/tcp_framing.h"
#include "link/timing.h"
#include "platform/file_io.h"
#include "platform/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace cli {
namespace {

using FloatReader = int (*)(int, unsigned char, float *, const char *, int, const char *);
using IntReader = int (*)(int, unsigned char, int *, const char *, int, const char *);
using ByteAccessor = int (*)(int, unsigned char, unsigned char *, const char *, int, const char *);

// A readable block: its register row (name, layout and number of values) and the reader
// that serves it; the row's kind says which of the three reader types it is.
struct ReadCmd {
    // Points at one of regmap's static block rows and is never owned; name(), values() and
    // readnames all read through it.
    const regmap::ReadBlock *row;
    // The constructor used sets exactly one of floats, ints and bytes; readCommand tests them in
    // that order, and watchCommand's reading calls only floats or ints.
    FloatReader floats = nullptr;
    IntReader ints = nullptr;
    ByteAccessor bytes = nullptr;
    // Only the float constructor takes this second row, so only a float reader appends values.
    const regmap::ReadBlock *then = nullptr; // a second row the same reader appends

    ReadCmd(const regmap::ReadBlock &r, FloatReader f, const regmap::ReadBlock *t = nullptr)
        : row(&r), floats(f), then(t) {}
    ReadCmd(const regmap::ReadBlock &r, IntReader f) : row(&r), ints(f) {}
    ReadCmd(const regmap::ReadBlock &r, ByteAccessor f) : row(&r), bytes(f) {}
    const char *name() const { return row->name; }
    // The number of values the reader fills, and so the size of every buffer readCommand and
    // watchCommand pass to it; a row of 3 fields with a second row of 2 appended needs room for 5.
    int values() const { return row->fieldCount + (then ? then->fieldCount : 0); }
};

// Each brace line picks its constructor by the reader's pointer type. The order here is the order
// readBlockNames and readBlockKeys list. readCommand keeps the last row whose name matches, so
// names are expected to be unique.
const ReadCmd kReads[] = {
    {regmap::rd::Network, TVK_new_Brix_Leer_Prametros_Red},
    {regmap::rd::Energy, TVK_new_Brix_Leer_Energia},
    // The state registers, then (after a pause) the configuration register.
    {regmap::rd::DigitalState, TVK_new_Brix_Leer_In_Digital, &regmap::rd::DigitalConfig},
    {regmap::rd::AnalogInput, TVK_new_Brix_Leer_In_Anal},
    {regmap::rd::AnalogValue, TVK_new_Brix_Leer_Valor_Anal},
    {regmap::rd::AnalogOutput1, TVK_new_Brix_Leer_Out_Anal},
    {regmap::rd::AnalogOutput2, TVK_new_Brix_Leer_Out_Anal_2},
    {regmap::rd::Potentiometers, TVK_new_Brix_Leer_Potenciometros},
    {regmap::rd::PotRanges, TVK_new_Brix_Leer_Pot_Extremos},
    {regmap::rd::Passwords, TVK_new_Brix_Leer_Contrasenas},
    {regmap::rd::Equipment, TVK_new_Brix_Leer_Conf_Equipo},
    {regmap::rd::Relays, TVK_new_Brix_Leer_Conf_Reles},
    {regmap::rd::RelaySource, TVK_new_Brix_Leer_Conf_Reles_1},
    {regmap::rd::ModelVersion, TVK_new_Brix_Leer_Modelo_Version},
    {regmap::rd::MultiRelays, TVK_new_Brix_Leer_Conf_Multi_Reles},
};

// The blocks watch reads: the measurements (network parameters, energy) and the live values
// the status screen polls.
const regmap::ReadBlock *const kWatchBlocks[] = {
    &regmap::rd::Network,       &regmap::rd::Energy,        &regmap::rd::DigitalState,
    &regmap::rd::Potentiometers, &regmap::rd::AnalogValue,  &regmap::rd::AnalogInput,
    &regmap::rd::AnalogOutput1, &regmap::rd::AnalogOutput2, &regmap::rd::MultiRelays,
};

// A writable block: its register row (name, register count, where the writer starts in
// the caller's buffer) and its writer.
struct WriteCmd {
    // Points at one of regmap's static write rows; its start and count also go to engineFailure,
    // which uses them for the unlocking hint.
    const regmap::WriteBlock *row;
    ByteAccessor fn;
    const char *name() const { return row->name; }
    // Two bytes per 16-bit register: a row of 3 registers takes exactly 6 bytes, 12 hex digits, on
    // the command line, and writeCommand refuses any other length.
    int bytes() const { return 2 * row->count; } // register bytes the command takes
    // writeCommand puts this many zero bytes before the user's data, so the writer finds its
    // registers where it reads them in a full buffer.
    int offset() const { return row->sourceOffset; }
};

// The order here is the order writeBlockNames lists; writeCommand also keeps the last name that
// matches.
const WriteCmd kWrites[] = {
    {&regmap::wr::DigitalConfig, TVK_new_Brix_Escribir_In_Digital},
    {&regmap::wr::AnalogInput, TVK_new_Brix_Escribir_In_Anal},
    {&regmap::wr::AnalogOutput1, TVK_new_Brix_Escribir_Out_Anal},
    {&regmap::wr::AnalogOutput2, TVK_new_Brix_Escribir_Out_Anal_2},
    {&regmap::wr::PotRanges, TVK_new_Brix_Escribir_Conf_Pot},
    {&regmap::wr::EquipmentPassword, TVK_new_Brix_Escribir_Contrasena_E},
    {&regmap::wr::RelayPassword, TVK_new_Brix_Escribir_Contrasena_R},
    {&regmap::wr::Equipment, TVK_new_Brix_Escribir_Conf_Equipo},
    {&regmap::wr::Relays, TVK_new_Brix_Escribir_Conf_Reles},
    {&regmap::wr::RelaySource, TVK_new_Brix_Escribir_Conf_Reles_1},
    {&regmap::wr::ModelVersion, TVK_new_Brix_Escribir_Modelo_Version},
    {&regmap::wr::MultiRelaysR1, TVK_new_Brix_Escribir_Conf_Multi_Reles_R1},
    {&regmap::wr::MultiRelaysR2, TVK_new_Brix_Escribir_Conf_Multi_Reles_R2},
    {&regmap::wr::EnergyReset, TVK_new_Reset_Cont_Energias},
};

// Popups and notices of the link, kept for the one failure line.
QStringList g_notes;

// Joins a popup's title and text, with all runs of whitespace collapsed: title "Error" and text
// "Port\n  busy" give "Error: Port busy". An empty title gives the text alone.
QString flat(const char *title, const char *text)
{
    QString t = QString::fromUtf8(text).simplified();
    const QString head = QString::fromUtf8(title).simplified();
    return head.isEmpty() ? t : head + ": " + t;
}

// Sends the link's popups and messages into g_notes instead of showing them. Session::open and
// scanCommand call it before any exchange, so no notice of the run is lost.
void bindHost()
{
    LinkHost h;
    // Error popups keep only their text, while messages keep their title through flat.
    h.showError = [](const char *, const char *m) { g_notes << QString::fromUtf8(m).simplified(); };
    h.message = [](const char *t, const char *m) { g_notes << flat(t, m); };
    h.setIcon = nullptr; // the traffic light does nothing
    // The host is handed over whole, so each of its fields set here replaces what an earlier call
    // set.
    link_set_host(h);
}

// A label of the English section, or the text given when there is no language file.
QString english(int label, const char *fallback)
{
    // Label gives an empty text when no language file was loaded or the label has no entry, and
    // the fallback text is then used in its place.
    const QString t = QString::fromUtf8(Label(label)).simplified();
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// What unlocks the registers start..start+count-1: "--equipment-password", "--relay-password"
// or both.
QString unlockingOptions(int start, int count)
{
    // neededPasswords returns bit 1 for the equipment password and bit 2 for the relay password.
    // Both bits give "--equipment-password and --relay-password", and no bit gives an empty
    // string, which engineFailure then leaves out.
    const int need = journal::neededPasswords(start, count);
    QStringList o;
    if (need & 1)
        o << QStringLiteral("--equipment-password");
    if (need & 2)
        o << QStringLiteral("--relay-password");
    return o.join(QStringLiteral(" and "));
}

// The engine's last failure in words; a write the device refused as locked (exception
// code 4) says which password unlocks the registers written (start, count; count 0: none).
QString engineFailure(const QString &what, int start = 0, int count = 0)
{
    // Every failure line starts with what was tried, the engine's result text and its number; the
    // hints below are added only for the cases they fit.
    QString s = QStringLiteral("%1 failed: %2 (result %3)")
                    .arg(what, QString::fromUtf8(link_result_text(link_last_result)))
                    .arg(link_last_result);
    // The engine keeps the code: the range commands' replies are not in the shared buffer.
    if (link_last_result == -3 && link_last_exception_code >= 0)
        s += QStringLiteral(", exception code %1").arg(link_last_exception_code);
    // Only writes pass a non-zero count, so a locked-register refusal of a read never gets the
    // password hint.
    if (link_last_result == -3 && link_last_exception_code == 4 && count > 0) {
        const QString unlock = unlockingOptions(start, count);
        if (!unlock.isEmpty())
            s += QStringLiteral("; the device refuses the write while locked: give %1 (or its -env form)")
                     .arg(unlock);
    }
    // A reply in the other TCP framing, or none at all: which framing to try.
    const OtherFraming other = lastOtherFraming();
    // When a reply in the other TCP framing was seen, the hint says whether to add or drop --mbap.
    // Otherwise, result -4 on a TCP link (Puerto 99 or 100; serial links use 1) names the framing
    // this link used. That is Modbus TCP for Puerto 100 or for a port tcpPortSpeaksModbusTcp
    // accepts.
    if (other != OtherFraming::None)
        s += QStringLiteral("; %1 (%2)").arg(QString::fromUtf8(otherFramingText(other)),
                                             other == OtherFraming::ModbusTcp
                                                 ? QStringLiteral("add --mbap")
                                                 : QStringLiteral("leave out --mbap; port 502 always speaks Modbus TCP"));
    else if (link_last_result == -4 && Puerto >= 99)
        s += QStringLiteral("; a device that speaks the other framing may not answer at all "
                            "(this link: %1; Modbus TCP on port 502 or with --mbap, RTU frames otherwise)")
                 .arg(Puerto == 100 || tcpPortSpeaksModbusTcp(TCP_Puerto) ? "Modbus TCP" : "RTU frames");
    return s;
}

// The English section of the language file, from where the programs' files are (beside
// tvk-cli, or the installation's data folder), else from the settings' folder.
void loadEnglishLabels()
{
    // The file beside the programs comes first. TVK_CONFIG_DIR is tried only when that file is
    // missing and the variable is set. If neither exists, the first path is still passed on, and
    // english() then falls back to its built-in texts.
    QString path = QDir(fileio::shippedFilesDir()).filePath(QStringLiteral("language.ini"));
    const QString config = qEnvironmentVariable("TVK_CONFIG_DIR");
    if (!fileio::isRegularFile(path) && !config.isEmpty())
        path = QDir(config).filePath(QStringLiteral("language.ini"));
    cliLoadLabels(path, QStringLiteral("English"), 2);
}

// A line of standard input of at most 64 characters (its line end not counted). A longer
// one is not cut (the rest would be taken for the next line): *tooLong is set and nothing
// more than its first 65 characters is read.
QString stdinLine(bool *tooLong)
{
    // The limit is on characters before the line end. The loop reads one more character than that
    // for a CR of a CRLF line and stops at the next.
    constexpr int kMax = 64;
    QByteArray line;
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
        line += char(c);
        // A 64-character line ending in CR LF reaches the line feed with 65 bytes, and its CR is
        // chopped below, so it is not too long. A 70-character line stops here with the rest left
        // unread on standard input.
        if (line.size() > kMax + 1) // room for a CR before the line feed
            break;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    *tooLong = line.size() > kMax;
    return QString::fromLocal8Bit(line).trimmed();
}

// Resolves a source to a number 0..65535, or -1 when none was given; false when what was
// given is not such a number (the text itself is never echoed).
bool resolvePassword(const PasswordSource &src, int *out, QString *why)
{
    *out = -1;
    // *out is already -1, so a source of None returns true with -1, which Session::open reads as
    // "no password to write".
    QString text;
    switch (src.kind) {
    case PasswordSource::None:
        return true;
    case PasswordSource::Value:
        text = src.text;
        break;
    case PasswordSource::Env:
        // An unset variable is refused with its name. A variable that is set but empty gives an
        // empty text, which the check below then refuses as not a number.
        if (!qEnvironmentVariableIsSet(src.text.toLocal8Bit().constData())) {
            *why = "environment variable " + src.text + " is not set";
            return false;
        }
        text = qEnvironmentVariable(src.text.toLocal8Bit().constData()).trimmed();
        break;
    case PasswordSource::Stdin: {
        bool tooLong = false;
        text = stdinLine(&tooLong);
        // A cleared text cannot convert, so an over-long line fails with the same message as a
        // line that is not a number, and its content is never shown.
        if (tooLong)
            text.clear(); // refused below as not a number
        break;
    }
    }
    bool ok = false;
    // Base 10 only: "0x10" and "12a" fail, and so do values outside 0..65535, for example 70000.
    // The message never repeats the text, which may be a password.
    const int v = text.toInt(&ok, 10);
    if (!ok || v < 0 || v > 65535) {
        *why = "is not a number 0..65535";
        return false;
    }
    *out = v;
    return true;
}

// Spaces and colons are dropped first, so "01 02" and "01:02" both give the bytes 01 02. An odd
// digit count or any other character gives false. An empty string gives true with no bytes, so
// callers check the size themselves.
bool parseHex(const QString &s, QByteArray *out)
{
    QString h = s;
    h.remove(' ').remove(':');
    if (h.size() % 2 || h.contains(QRegularExpression("[^0-9a-fA-F]")))
        return false;
    *out = QByteArray::fromHex(h.toLatin1());
    return true;
}

// "reading registers 821..830" for range i of a configuration file.
QString rangeWhat(const char *what, int i)
{
    // i is the range index a device read or write reports as failed, and it indexes kConfigRanges
    // directly.
    const regmap::Range &r = regmap::kConfigRanges[i];
    return QStringLiteral("%1 registers %2..%3").arg(QString::fromLatin1(what)).arg(r.start)
        .arg(r.start + r.count - 1);
}

// %.9g gives enough digits to tell apart any two floats: 0.1f prints as 0.100000001, while whole
// numbers such as 230 print without a point.
QString numberText(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return QString::fromLatin1(b);
}

void printValue(double v) { std::printf("%s\n", numberText(v).toLatin1().constData()); }

// The meaning of a code as a line shows it: the label's first letter in lower case unless
// the word is an abbreviation ("Multi-function" -> "multi-function", "PF1" stays).
QString lineMeaning(const QString &m)
{
    // Only a capital followed by a lower-case letter is lowered; a one-character text and a text
    // whose second letter is upper case or a digit are returned as they are.
    if (m.size() >= 2 && m[0].isUpper() && m[1].isLower())
        return m[0].toLower() + m.mid(1);
    return m;
}

// "4 (multi-function)", "95.5 %", "9 [not a value the device takes]".
QString valueLine(const settingsview::Value &v)
{
    QString s = v.text();
    // A unit of an empty string adds nothing; the unit pointer is read without a null check, so
    // every setting carries one.
    if (*v.setting->unit)
        s += ' ' + QString::fromUtf8(v.setting->unit);
    if (!v.meaning.isEmpty())
        s += " (" + lineMeaning(v.meaning) + ")";
    if (!v.valid)
        s += " [" + QString::fromUtf8(Label(726)) + "]";
    return s;
}

QJsonObject valueJson(const settingsview::Value &v)
{
    // Integer settings report their scaled value, for example 955 with scale 10 as 95.5. A scale
    // of 1 or less leaves the integer as it is. Float settings report their value when finite, and
    // otherwise their text, since JSON has no NaN or infinity.
    QJsonObject o;
    if (v.setting->code == regmap::Code::F32 && std::isfinite(v.real))
        o["value"] = double(v.real);
    else if (v.setting->code == regmap::Code::F32)
        o["value"] = v.text();
    else
        o["value"] = v.setting->scale > 1 ? double(v.integer) / v.setting->scale : double(v.integer);
    o["text"] = v.text();
    // raw is the unscaled integer for integer codes, while floats repeat their text.
    o["raw"] = v.setting->code == regmap::Code::F32 ? QJsonValue(v.text()) : QJsonValue(double(v.integer));
    if (!v.meaning.isEmpty())
        o["meaning"] = v.meaning;
    o["valid"] = v.valid;
    return o;
}

// These keys do not overlap those of valueJson, so showImage can merge the two objects without one
// overwriting the other.
QJsonObject settingJson(const settingsview::Setting &s)
{
    QJsonObject o;
    o["key"] = QString::fromStdString(s.key);
    o["name"] = settingsview::name(s);
    o["group"] = QString::fromLatin1(settingsview::groupKey(s.group));
    o["unit"] = QString::fromUtf8(s.unit);
    o["register"] = s.reg;
    return o;
}

void printLine(const QString &s) { std::printf("%s\n", s.toUtf8().constData()); }

void printJson(const QJsonDocument &d)
{
    std::fputs(d.toJson(QJsonDocument::Indented).constData(), stdout);
}

// Both forms walk the same settingsview::view order. JSON gives one object per setting, its
// description and its value merged. Text gives one "key = value" line each. Either way the result
// is kOk.
int showImage(const configfile::Image &image, bool json)
{
    if (json) {
        QJsonArray all;
        for (const settingsview::Value &v : settingsview::view(image)) {
            QJsonObject o = settingJson(*v.setting);
            const QJsonObject val = valueJson(v);
            for (auto it = val.begin(); it != val.end(); ++it)
                o[it.key()] = it.value();
            all.append(o);
        }
        printJson(QJsonDocument(all));
        return kOk;
    }
    for (const settingsview::Value &v : settingsview::view(image))
        printLine(QString::fromStdString(v.setting->key) + " = " + valueLine(v));
    return kOk;
}

// The model and the version of a model and version block, read as the model/version screen
// reads them.
struct Identity {
    QString model, version;
    // Stays false for a default Identity; identityOf always sets it, and diffImages adds the model
    // and version only when it is true.
    bool known = false;
};
// Reads a 16-byte model and version block, in the same way the model/version screen reads it.
Identity identityOf(const unsigned char mv[16])
{
    const modelversion::Texts t = modelversion::shown(mv);
    return {t.model, t.version, true};
}

int diffImages(const configfile::Image &a, const configfile::Image &b, bool json,
               const Identity &device = {})
{
    // d holds only the settings whose values differ between a and b; same is the rest of all known
    // settings.
    const std::vector<const settingsview::Setting *> d = settingsview::diff(a, b);
    const int same = int(settingsview::settings().size() - d.size());
    if (json) {
        QJsonObject top;
        QJsonArray list;
        for (const settingsview::Setting *s : d) {
            QJsonObject o = settingJson(*s);
            o["first"] = valueJson(settingsview::valueOf(*s, a));
            o["second"] = valueJson(settingsview::valueOf(*s, b));
            list.append(o);
        }
        top["differ"] = list;
        top["differCount"] = int(d.size());
        top["sameCount"] = same;
        if (device.known) {
            top["model"] = device.model;
            top["version"] = device.version;
        }
        // Each differing setting carries both values under first and second, with the counts
        // beside them.
        printJson(QJsonDocument(top));
    } else {
        if (device.known)
            printLine(QStringLiteral("# device: model %1, version %2").arg(device.model, device.version));
        for (const settingsview::Setting *s : d)
            printLine(QString::fromStdString(s->key) + ": " + valueLine(settingsview::valueOf(*s, a))
                      + " -> " + valueLine(settingsview::valueOf(*s, b)));
        printLine(QStringLiteral("# %1 differ, %2 same").arg(d.size()).arg(same));
    }
    std::fflush(stdout);
    // kDiffer when any setting differs, so a script can test the exit code instead of the output.
    return d.empty() ? kOk : kDiffer;
}

// --verbose: each exchange as two lines on stderr, the request and its reply.
void printExchange(const LinkExchange &e, void *)
{
    // Registered as the link observer only with --verbose; the context pointer is not used.
    std::fprintf(stderr, "%s\n%s\n", exchangetext::requestLine(e).toLocal8Bit().constData(),
                 exchangetext::replyLine(e).toLocal8Bit().constData());
}

// Reports on stderr when the change history failed to record a write that was already sent. It
// runs from Session's destructor, so every return from a command with a session passes through it.
void sayJournalFailure()
{
    QString why;
    if (journal::takeWriteFailure(&why))
        std::fprintf(stderr, "tvk-cli: the change history could not be written (%s): the write "
                             "was sent but is not in the history\n",
                     why.toLocal8Bit().constData());
}

// HOST:PORT, [IPv6]:PORT or an IPv6 address with its port after the last colon.
bool splitHostPort(const QString &tcp, QString *host, int *port)
{
    // The last colon splits host and port, so "::1:502" gives host "::1". A leading colon, a
    // missing or out-of-range port, and an empty host such as "[]:502" all fail.
    const int colon = tcp.lastIndexOf(':');
    if (colon <= 0 || !parseInt(tcp.mid(colon + 1), 1, 65535, port))
        return false;
    *host = tcp.left(colon);
    if (host->startsWith('[') && host->endsWith(']'))
        *host = host->mid(1, host->size() - 2);
    return !host->isEmpty();
}

// --timeout and --retries for this run: the link's time constants from the command line.
void applyTimeOptions(const Run &run)
{
    // A timeout of 0 or less means the option was not given; otherwise it replaces all six link
    // time limits in the settings store for this run.
    if (run.timeout > 0) {
        for (const char *name : {"PortTimeout", "ReplyTimeout", "RetryTimeout", "ConnectTimeout",
                                 "TcpWriteTimeout", "FinderReplyTimeout"})
            store::overrideNumber(QStringLiteral("Link"), QString::fromLatin1(name), run.timeout);
        // The poll counts cover the whole timeout in steps of tcpPollStep. The small subtraction
        // keeps an exact multiple from rounding up through float error: timeout 2 with step 0.5
        // gives 4 polls, not 5.
        const double polls = std::ceil(run.timeout / linktiming::tcpPollStep() - 1e-9);
        for (const char *name : {"MbapPolls", "RtuTcpPolls"})
            store::overrideNumber(QStringLiteral("Link"), QString::fromLatin1(name), polls);
    }
    // Retries count the tries after the first: --retries 0 means one attempt, and a negative value
    // leaves the link's own setting.
    if (run.retries >= 0)
        linktiming::setAttempts(run.retries + 1);
}

// The standard input, at most max + 1 bytes.
QByteArray readStdin(qint64 max)
{
    // One byte over the limit is read so the caller can tell input of exactly max bytes from
    // longer input. If opening fails, the result is empty.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return in.read(max + 1);
}

// A configuration file, or the standard input for "-": 0, or the usage exit with the reason.
int readConfig(const QString &path, configfile::Image *image, const QString &command)
{
    QString why;
    if (path == QLatin1String("-")) {
        const QByteArray text = readStdin(configfile::kMaxFileBytes);
        // Input over the limit skips parsing entirely, so why stays empty, and the message then
        // says "too long".
        if (text.size() > configfile::kMaxFileBytes || !configfile::parse(text, image, &why))
            return usage("standard input is not a configuration file: "
                             + (why.isEmpty() ? QStringLiteral("too long") : why), command);
        return 0;
    }
    // NotConfig (a file that is not a configuration file) gets its own wording; every other non-Ok
    // result is reported as path and reason.
    const configfile::Result r = configfile::readFile(path, image, &why);
    if (r == configfile::Result::NotConfig)
        return usage(path + " is not a configuration file: " + why, command);
    if (r != configfile::Result::Ok)
        return usage(path + ": " + why, command);
    return 0;
}

// An open link for one command: the link checked, the passwords resolved (standard input:
// equipment first) and written, every write below recorded in the change history.
class Session {
public:
    // 0 when the link is open and unlocked, else the exit code (the message said).
    int open(const Run &run, int equipmentPw, int relayPw)
    {
        // Labels, host and observer are set before the port opens, so the first exchange is
        // already shown and its notices are kept. journal::start and the Source come before any
        // write, and the Source lives as long as the session, so every write below is recorded
        // under "tvk-cli" and the command name.
        loadEnglishLabels();
        bindHost();
        if (run.verbose)
            link_set_observer({printExchange, nullptr, nullptr});
        applyTimeOptions(run);
        journal::start();
        m_source = std::make_unique<journal::Source>("tvk-cli " + run.command);

        // The slave address is set before either branch, because the open and every later exchange
        // take it from Identidad.
        Identidad = (unsigned char)run.id;
        if (!run.tcp.isEmpty()) {
            QString host;
            int port = 0;
            if (!splitHostPort(run.tcp, &host, &port))
                return usage("--tcp needs HOST:PORT");
            if (!link_set_address(host.toUtf8()))
                return usage(QStringLiteral("HOST has at most %1 characters").arg(kHostMax));
            // --mbap selects Puerto 100 and plain TCP selects 99; engineFailure and watchComment
            // tell the framing apart by this value.
            Puerto = run.mbap ? 100 : 99;
            TCP_Puerto = port;
            const int r = Brix_Abrir_Puerto(Puerto, Velocidad, Bits, Paridad, Stops, TCP_Puerto, IP);
            if (r < 0)
                return failure(QStringLiteral("TCP Client: Connection to server failed ! (%1: %2)")
                                   .arg(run.tcp, QString::fromUtf8(link_port_error_text(r))));
        } else {
            // Serial links always use port slot 1, with the device path bound to it first.
            // TCP_Puerto and IP are cleared, so an undo record's link matches a serial run by
            // address alone.
            Puerto = 1;
            link_set_port_path(Puerto, run.serial);
            Velocidad = run.baud;
            Modo = run.format;
            link_apply_format(Modo);
            TCP_Puerto = 0;
            IP[0] = 0;
            const int r = Brix_Abrir_Puerto(Puerto, Velocidad, Bits, Paridad, Stops, 0, "");
            if (r < 0)
                return failure(QStringLiteral("%1 %2").arg(english(603, "The port could not be opened:"),
                                                         QString::fromUtf8(link_port_error_text(r))));
        }
        // Set only once the port is open, so the destructor never closes a port that failed to
        // open, yet closes it on every return below.
        m_open = true;

        using Unlock = std::tuple<int, ByteAccessor, const char *>;
        // The equipment password is written before the relay password. A password that was not
        // given (-1) is skipped.
        for (auto [pw, fn, name] : {Unlock{equipmentPw, TVK_new_Brix_Escribir_Contrasena_E, "equipment"},
                                    Unlock{relayPw, TVK_new_Brix_Escribir_Contrasena_R, "relay"}}) {
            if (pw < 0)
                continue;
            // The value is written big-endian as one register: 1234 becomes the bytes 0x04 0xD2.
            unsigned char b[2] = {(unsigned char)(pw >> 8), (unsigned char)(pw & 0xFF)};
            if (fn(Puerto, Identidad, b, Telefono, TCP_Puerto, IP) != 1) {
                QString what = engineFailure(QStringLiteral("%1 password").arg(name));
                // The device answers a password it does not hold with an illegal-value exception.
                if (link_last_result == -3 && link_last_exception_code == 3)
                    what += QStringLiteral("; wrong %1 password").arg(name);
                return failure(what);
            }
        }
        return 0;
    }
    ~Session()
    {
        // Closes the port before the history message, on every return path of the command that
        // owns the session.
        if (m_open)
            Brix_Cerrar_Puerto(Puerto);
        sayJournalFailure();
    }
    // The link's notices of a run that succeeded, then 0.
    static int done()
    {
        // stdout is flushed first, so results come before the notices when both streams share a
        // terminal.
        std::fflush(stdout);
        for (const QString &n : g_notes)
            std::fprintf(stderr, "tvk-cli: %s\n", n.toLocal8Bit().constData());
        return kOk;
    }

private:
    bool m_open = false;
    std::unique_ptr<journal::Source> m_source;
};

// Checks the link options and resolves the passwords: 0, or the usage exit.
int prepare(const Run &run, int *equipmentPw, int *relayPw)
{
    // Comparing the two emptinesses rejects both the case where neither link is given and the case
    // where both are.
    if (run.tcp.isEmpty() == run.serial.isEmpty())
        return usage("give exactly one of --tcp and --serial");
    if (run.mbap && run.tcp.isEmpty())
        return usage("--mbap goes with --tcp");
    QString why;
    // The equipment source is resolved before the relay source, so with both on standard input the
    // first line is the equipment password.
    if (!resolvePassword(run.equipment, equipmentPw, &why))
        return usage("equipment password: " + why);
    if (!resolvePassword(run.relay, relayPw, &why))
        return usage("relay password: " + why);
    return 0;
}

// restore and diff use this test to refuse a file on standard input when a password would be read
// from it too.
bool passwordFromStdin(const Run &run)
{
    return run.equipment.kind == PasswordSource::Stdin || run.relay.kind == PasswordSource::Stdin;
}

// Opens the session for a command whose arguments were checked: 0 or the exit code.
int openSession(Session &session, const Run &run)
{
    // -1 means "no password", which open skips.
    int eq = -1, rel = -1;
    if (const int rc = prepare(run, &eq, &rel))
        return rc;
    return session.open(run, eq, rel);
}

// --names and --json of read: the values with their keys.
void printNamed(const ReadCmd &read, const std::vector<double> &values, const Run &run)
{
    // Names cover the row and its appended row in the same order the reader fills them. Pairing
    // stops at the shorter list, so any extra values or names are left out.
    const std::vector<readnames::Name> names = readnames::names(*read.row, read.then);
    QJsonArray all;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        const readnames::Name &n = names[i];
        // Integer fields with a scale above 1 are divided: a raw 2305 with scale 10 prints as
        // 230.5.
        const double v = n.scale > 1 ? values[i] / n.scale : values[i];
        if (run.json) {
            all.append(QJsonObject{{"key", n.key}, {"name", n.name}, {"unit", n.unit},
                                   {"value", std::isfinite(v) ? QJsonValue(v) : QJsonValue(numberText(v))}});
        } else {
            printLine(n.key + " = " + numberText(v) + (n.unit.isEmpty() ? QString() : ' ' + n.unit));
        }
    }
    if (run.json)
        printJson(QJsonDocument(all));
}

} // namespace

int failure(const QString &what)
{
    // Each distinct link notice is appended once. A notice is skipped when it is empty or already
    // in the line, including one repeated in the engine's own text.
    QString line = "tvk-cli: " + what;
    for (const QString &n : g_notes)
        if (!n.isEmpty() && !line.contains(n))
            line += "; " + n;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return kFailed;
}

QStringList readBlockNames()
{
    QStringList out;
    for (const ReadCmd &r : kReads)
        out << QString::fromLatin1(r.name());
    return out;
}

QStringList writeBlockNames()
{
    QStringList out;
    for (const WriteCmd &w : kWrites)
        out << QString::fromLatin1(w.name());
    return out;
}

QByteArray readBlockKeys()
{
    // Names and units come from the English labels, so these are loaded even though no link is
    // opened.
    loadEnglishLabels();
    QByteArray out;
    for (const ReadCmd &r : kReads) {
        out += "    " + QByteArray(r.name()) + ":\n";
        QByteArray line(8, ' ');
        for (const readnames::Name &n : readnames::names(*r.row, r.then)) {
            const QByteArray word = n.key.toUtf8() + (n.unit.isEmpty() ? "" : " (" + n.unit.toUtf8() + ")");
            // Keys wrap at 95 columns under an 8-space indent. The first key of a line is always
            // placed, even if it alone passes the limit.
            if (line.size() > 8 && line.size() + 1 + word.size() > 95) {
                out += line + '\n';
                line = QByteArray(8, ' ');
            }
            line += (line.size() > 8 ? " " : "") + word;
        }
        out += line + '\n';
    }
    return out;
}

int readCommand(Run &run)
{
    const ReadCmd *read = nullptr;
    // Every row is compared and the last match is kept.
    for (const ReadCmd &r : kReads)
        if (run.args[0] == QLatin1String(r.name()))
            read = &r;
    if (!read)
        return usage("unknown block " + run.args[0], run.command);
    Session session;
    if (const int rc = openSession(session, run))
        return rc;
    // All three buffers are sized for the block's values, though only the one of the row's reader
    // type is filled.
    const size_t values = size_t(read->values());
    std::vector<float> f(values);
    std::vector<int> n(values);
    std::vector<unsigned char> b(values);
    const int r = read->floats ? read->floats(Puerto, Identidad, f.data(), Telefono, TCP_Puerto, IP)
                  : read->ints ? read->ints(Puerto, Identidad, n.data(), Telefono, TCP_Puerto, IP)
                               : read->bytes(Puerto, Identidad, b.data(), Telefono, TCP_Puerto, IP);
    if (r != 1)
        return failure(engineFailure("read " + run.args[0]));
    if (read->bytes) {
        if (run.names || run.json) {
            // The byte block is read as a model and version block; without --names or --json its
            // raw bytes are printed as hex, for example 0x41 0x0A as "410a".
            const Identity id = identityOf(b.data());
            if (run.json)
                printJson(QJsonDocument(QJsonArray{
                    QJsonObject{{"key", "model"}, {"name", english(231, "Model")}, {"unit", ""}, {"value", id.model}},
                    QJsonObject{{"key", "version"}, {"name", english(405, "Version")}, {"unit", ""}, {"value", id.version}}}));
            else
                printLine("model = " + id.model + "\nversion = " + id.version);
        } else {
            std::printf("%s\n", QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())).toHex().constData());
        }
    } else if (run.names || run.json) {
        // Float and integer values are widened to double, so printNamed treats both kinds alike.
        std::vector<double> v(values);
        for (size_t i = 0; i < values; ++i)
            v[i] = read->floats ? double(f[i]) : double(n[i]);
        printNamed(*read, v, run);
    } else {
        for (size_t i = 0; i < values; ++i)
            printValue(read->floats ? double(f[i]) : double(n[i]));
    }
    return Session::done();
}

int writeCommand(Run &run)
{
    const WriteCmd *write = nullptr;
    for (const WriteCmd &w : kWrites)
        if (run.args[0] == QLatin1String(w.name()))
            write = &w;
    if (!write)
        return usage("unknown block " + run.args[0], run.command);
    QByteArray data;
    // The data must be valid hex of exactly the block's byte count; anything else is refused
    // before the link is opened.
    if (!parseHex(run.args[1], &data) || data.size() != write->bytes())
        return usage(QStringLiteral("%1 takes %2 bytes in hex").arg(write->name()).arg(write->bytes()),
                     run.command);
    Session session;
    if (const int rc = openSession(session, run))
        return rc;
    // The zero prefix puts the user's bytes at sourceOffset: with offset 4, the writer reads its
    // first register from the buffer's bytes 4 and 5.
    QByteArray buffer(write->offset(), '\0');
    buffer += data;
    if (write->fn(Puerto, Identidad, reinterpret_cast<unsigned char *>(buffer.data()), Telefono,
                  TCP_Puerto, IP) != 1)
        return failure(engineFailure("write " + run.args[0], write->row->start, write->row->count));
    return Session::done();
}

QStringList watchBlockNames()
{
    QStringList out;
    for (const regmap::ReadBlock *b : kWatchBlocks)
        out << QString::fromLatin1(b->name);
    return out;
}

namespace {

// "model TVK-6 version 1.23; tcp 127.0.0.1:502 Modbus TCP; address 1": the log's comment,
// without commas (a comma would make the comment line a quoted cell).
QString watchComment(const Run &run, const Identity &device)
{
    // The link part names the framing by the same rule as engineFailure: Puerto 100 or a
    // Modbus-TCP port means Modbus TCP.
    QString link;
    if (!run.tcp.isEmpty())
        link = QStringLiteral("tcp %1 %2").arg(run.tcp, Puerto == 100 || tcpPortSpeaksModbusTcp(TCP_Puerto)
                                                             ? QStringLiteral("Modbus TCP")
                                                             : QStringLiteral("RTU"));
    else
        link = QStringLiteral("serial %1 %2 %3").arg(run.serial).arg(run.baud)
                   .arg(QString::fromLatin1(std::array{"8N1", "8O1", "8E1", "8N2"}[run.format & 3]));
    return english(909, "model %1 version %2").arg(device.model.trimmed(), device.version.trimmed()) + "; " + link
           + "; " + english(910, "address %1").arg(run.id);
}

} // namespace

int watchCommand(Run &run)
{
    // Labels are loaded first, because the usage messages below come from the language file.
    loadEnglishLabels();
    const ReadCmd *read = nullptr;
    // A block is accepted only when its name is in the watch list and a kReads row serves it; the
    // reading below then uses that row's reader.
    for (const regmap::ReadBlock *b : kWatchBlocks)
        for (const ReadCmd &r : kReads)
            if (r.row == b && run.args[0] == QLatin1String(b->name))
                read = &r;
    if (!read)
        return usage(english(904, "watch reads one of these blocks: %1").arg(watchBlockNames().join(", ")),
                     run.command);
    watch::Plan plan;
    if (run.watchOptions.interval.set) {
        bool ok = false;
        plan.interval = run.watchOptions.interval.text.toDouble(&ok); // a point, whatever the locale
        // The negated range test also refuses NaN, which fails every comparison.
        if (!ok || !(plan.interval >= watch::kMinInterval && plan.interval <= watch::kMaxInterval))
            return usage(english(905, "--interval needs seconds between reads, %1 to %2")
                             .arg(watch::kMinInterval).arg(watch::kMaxInterval),
                         run.command);
    }
    if (run.watchOptions.count.set) {
        int count = 0;
        if (!parseInt(run.watchOptions.count.text, 1, int(watch::kMaxCount), &count))
            return usage(english(906, "--count needs a number of reads, 1 to %1").arg(watch::kMaxCount), run.command);
        plan.count = count;
    }
    if (run.watchOptions.csv.set) {
        plan.csv = run.watchOptions.csv.text;
        if (plan.csv.isEmpty())
            return usage(english(907, "--csv needs a file"), run.command);
    }
    // Reads closer together than the link's pause after every exchange cannot be kept to.
    const double pause = linktiming::pause();
    // pause is the link's wait after every exchange; an interval below it could never be kept, so
    // it is refused before the link opens.
    if (plan.interval < pause)
        return usage(english(908, "--interval is shorter than the link's pause after each exchange (%1 s)").arg(pause),
                     run.command);
    Session session;
    if (const int rc = openSession(session, run))
        return rc;

    // The model and version are read once, before any reading, for the log's comment. A failure
    // here ends the command without watching.
    unsigned char mv[16] = {};
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, mv, Telefono, TCP_Puerto, IP) != 1)
        return failure(engineFailure(english(911, "read %1").arg(QStringLiteral("model-version"))));
    plan.comment = watchComment(run, identityOf(mv));
    // The column names are fixed here, and each reading fills its values in the same order.
    const std::vector<readnames::Name> names = readnames::names(*read->row, read->then);
    for (const readnames::Name &n : names)
        plan.values.append({n.key, n.name, n.unit});

    const size_t values = size_t(read->values());
    const QString what = english(911, "read %1").arg(run.args[0]);
    const int code = watch::run(plan, [&]() {
        // Each reading gets fresh buffers and starts with g_notes cleared, so a failing reading
        // reports only its own notices.
        watch::Reading r;
        std::vector<float> f(values);
        std::vector<int> n(values);
        g_notes.clear();
        const int result = read->floats ? read->floats(Puerto, Identidad, f.data(), Telefono, TCP_Puerto, IP)
                                        : read->ints(Puerto, Identidad, n.data(), Telefono, TCP_Puerto, IP);
        if (result != 1) {
            r.failure = engineFailure(what);
            return r;
        }
        r.ok = true;
        for (size_t i = 0; i < values; ++i) {
            const double v = read->floats ? double(f[i]) : double(n[i]);
            // Scaled the same way printNamed scales them, so the log and read --names agree.
            r.values.append(i < names.size() && names[i].scale > 1 ? v / names[i].scale : v);
        }
        return r;
    });
    // A watch that ends badly returns its own code without printing the link's notices.
    return code == kOk ? Session::done() : code;
}

int readRangeCommand(Run &run)
{
    int start = 0, count = 0;
    // The count is 1..125 registers, and the reply is read into 2 bytes per register: start 100
    // and count 2 print 4 bytes as 8 hex digits.
    if (!parseInt(run.args[0], 0, 65535, &start) || !parseInt(run.args[1], 1, 125, &count))
        return usage("read-range takes START COUNT (1..125)", run.command);
    Session session;
    if (const int rc = openSession(session, run))
        return rc;
    std::vector<unsigned char> b(size_t(2 * count));
    if (TVK_new_Brix_Leer_Rango(Puerto, Identidad, start, count, b.data(), Telefono, TCP_Puerto, IP) != 1)
        return failure(engineFailure(run.command));
    std::printf("%s\n", QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())).toHex().constData());
    return Session::done();
}

int writeRangeCommand(Run &run)
{
    int start = 0;
    QByteArray data;
    // Data must be an even, non-zero number of bytes up to 246, that is, 1 to 123 whole registers;
    // count is the register count.
    if (!parseInt(run.args[0], 0, 65535, &start) || !parseHex(run.args[1], &data) || data.isEmpty()
        || data.size() > 246 || data.size() % 2)
        return usage("write-range takes START and 2..246 bytes in hex (whole registers)", run.command);
    const int count = int(data.size() / 2);
    Session session;
    if (const int rc = openSession(session, run))
        return rc;
    if (TVK_new_Brix_Escribir_Rango(Puerto, Identidad, start, count,
                                    reinterpret_cast<const unsigned char *>(data.constData()),
                                    Telefono, TCP_Puerto, IP) != 1)
        return failure(engineFailure(run.command, start, count));
    return Session::done();
}

int backupCommand(Run &run)
{
    const QString file = run.args[0];
    if (file.isEmpty())
        return usage("backup takes one FILE", run.command);
    Session session;
    if (const int rc = openSession(session, run))
        return rc;
    QString why;
    int failed = 0;
    // For standard output, the whole device image is read before any byte is written, so a failed
    // range leaves the output empty.
    if (file == QLatin1String("-")) {
        // Standard output: written only once every range was read.
        configfile::Image image{};
        if (configfile::readDevice(&image, &failed) != 1)
            return failure(engineFailure(rangeWhat("backup: reading", failed)));
        const QByteArray text = configfile::format(image);
        if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size())
            || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "tvk-cli: backup: standard output could not be written\n");
            // A failed write to standard output returns the usage code, as an unwritable backup
            // file does below.
            return kUsage;
        }
        return Session::done();
    }
    // save reads the device and writes the file. A device failure names the failed range, and any
    // other failure is a file problem with its reason.
    switch (configfile::save(file, &why, &failed)) {
    case configfile::Result::Ok:
        break;
    case configfile::Result::DeviceFailed:
        return failure(engineFailure(rangeWhat("backup: reading", failed)));
    default:
        std::fprintf(stderr, "tvk-cli: backup: %s: %s\n", file.toLocal8Bit().constData(),
                     why.toLocal8Bit().constData());
        return kUsage;
    }
    return Session::done();
}

int restoreCommand(Run &run)
{
    const QString file = run.args[0];
    if (file.isEmpty())
        return usage("restore takes one FILE", run.command);
    // Both passwords are required, because a restore writes every range, whatever the file holds.
    if (run.equipment.kind == PasswordSource::None || run.relay.kind == PasswordSource::None)
        return usage("restore needs the equipment and the relay password", run.command);
    if (file == QLatin1String("-") && passwordFromStdin(run))
        return usage("restore -: standard input holds the file; give the passwords by -env", run.command);
    int eq = -1, rel = -1;
    // Passwords are resolved and the file is read before the link opens, so a bad option or file
    // costs no connection.
    if (const int rc = prepare(run, &eq, &rel))
        return rc;
    configfile::Image image{};
    if (const int rc = readConfig(file, &image, run.command))
        return rc;
    Session session;
    if (const int rc = session.open(run, eq, rel))
        return rc;
    int failed = 0;
    // failed is the index of the range the write stopped at, and rangeWhat turns it into its
    // register span.
    if (configfile::writeDevice(image, &failed) != 1)
        return failure(engineFailure(rangeWhat("restore: writing", failed)));
    if (!run.noVerify) {
        // What the device holds now, range by range, against what was sent.
        configfile::Image back = image;
        if (settingsview::readRanges(&back, settingsview::allRanges(), &failed) != 1)
            return failure(engineFailure(rangeWhat("restore: written, but reading back", failed)));
        const auto differ = settingsview::verify(image, back, settingsview::allRanges());
        for (const settingsview::Setting *s : differ)
            std::fprintf(stderr, "tvk-cli: restore: %s: sent %s, the device holds %s\n", s->key.c_str(),
                         valueLine(settingsview::valueOf(*s, image)).toUtf8().constData(),
                         valueLine(settingsview::valueOf(*s, back)).toUtf8().constData());
        // Each differing setting has already been shown on stderr; the command then fails without
        // printing the link's notices.
        if (!differ.empty())
            return kFailed;
    }
    return Session::done();
}

int showCommand(Run &run)
{
    configfile::Image image{};
    // Parses before loading labels, so a bad file is refused without touching the language file.
    if (const int rc = readConfig(run.args[0], &image, run.command))
        return rc;
    loadEnglishLabels();
    return showImage(image, run.json);
}

int diffCommand(Run &run)
{
    if (run.args.size() == 2) {
        // Two files: no link, no password.
        if (run.hasLink() || run.mbap || run.verbose || run.timeout > 0 || run.retries >= 0)
            return usage("diff FILE1 FILE2 reads files only: it takes no LINK, password or --verbose",
                         run.command);
        // Standard input can be read only once, so at most one of the two files may be "-".
        if (run.args[0] == QLatin1String("-") && run.args[1] == QLatin1String("-"))
            return usage("diff: only one FILE can be standard input", run.command);
        configfile::Image images[2]{};
        for (int i = 0; i < 2; ++i)
            if (const int rc = readConfig(run.args[i], &images[i], run.command))
                return rc;
        loadEnglishLabels();
        return diffImages(images[0], images[1], run.json);
    }
    if (run.args[0].isEmpty())
        return usage("diff takes FILE (against the device) or FILE1 FILE2", run.command);
    if (run.args[0] == QLatin1String("-") && passwordFromStdin(run))
        return usage("diff -: standard input holds the file", run.command);
    int eq = -1, rel = -1;
    if (const int rc = prepare(run, &eq, &rel))
        return rc;
    configfile::Image image{};
    if (const int rc = readConfig(run.args[0], &image, run.command))
        return rc;
    Session session;
    if (const int rc = session.open(run, eq, rel))
        return rc;
    configfile::Image device{};
    int failed = 0;
    // The whole device image is read, the same way backup reads it, and then compared setting by
    // setting with the file.
    if (configfile::readDevice(&device, &failed) != 1)
        return failure(engineFailure(rangeWhat("diff: reading", failed)));
    unsigned char mv[16] = {};
    Identity identity;
    // The identity is only for the output header. A failed read here leaves it unknown and the
    // diff still runs.
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, mv, Telefono, TCP_Puerto, IP) == 1)
        identity = identityOf(mv);
    return diffImages(image, device, run.json, identity);
}

int scanCommand(Run &run)
{
    // scan opens no session and writes nothing, so it repeats prepare's link checks here without
    // any password handling.
    if (run.equipment.kind != PasswordSource::None || run.relay.kind != PasswordSource::None)
        return usage("scan reads only: it takes no password", run.command);
    if (run.tcp.isEmpty() == run.serial.isEmpty())
        return usage("give exactly one of --tcp and --serial");
    if (run.mbap && run.tcp.isEmpty())
        return usage("--mbap goes with --tcp");
    if (run.id < 1 || run.id > finder::kMaxAddress)
        return usage("scan: --id is a slave address 1..247", run.command);
    // A negative --from or --to means not given, which gives the whole range 1..kMaxAddress.
    const int from = run.from < 0 ? 1 : run.from, to = run.to < 0 ? finder::kMaxAddress : run.to;
    if (from > to)
        return usage("scan: --from is above --to", run.command);
    finder::Target target;
    std::vector<finder::Candidate> order;
    if (!run.tcp.isEmpty()) {
        QString host;
        int port = 0;
        if (!splitHostPort(run.tcp, &host, &port))
            return usage("--tcp needs HOST:PORT");
        // The host length is checked here, because scan sets its target directly instead of
        // through link_set_address.
        if (host.toUtf8().size() > kHostMax)
            return usage(QStringLiteral("HOST has at most %1 characters").arg(kHostMax));
        target.host = host;
        target.tcpPort = port;
        // The finder gives the order of framings and addresses to try, starting from --id; --quick
        // is passed on to it.
        order = finder::tcpOrder(port, run.id, run.quick);
        if (run.mbap)
            std::erase_if(order, [](const finder::Candidate &c) {
                return c.framing != finder::Framing::ModbusTcp;
            });
    } else {
        target.serialPort = 1;
        link_set_port_path(1, run.serial);
        order = finder::serialOrder(run.id, run.quick);
    }
    // Candidates outside --from..--to are removed after the order is built, so the order of the
    // rest stays as given.
    std::erase_if(order, [&](const finder::Candidate &c) { return c.address < from || c.address > to; });
    loadEnglishLabels();
    bindHost();
    if (run.verbose)
        link_set_observer({printExchange, nullptr, nullptr});
    applyTimeOptions(run);
    bool opened = false;
    QString openError;
    std::vector<finder::Found> found;
    // What answered but not as a TVK: the first such line, and how many there were.
    QString firstAnswer;
    int answers = 0;
    {
        // The prober lives only inside this block; its last open error is copied out before the
        // block ends.
        finder::Prober prober(target);
        finder::Progress progress;
        // Progress on stderr: at most one line a second, and one per device found.
        QElapsedTimer sinceLine;
        sinceLine.start();
        const int total = int(order.size());
        progress.before = [&](int index, const finder::Candidate &c) {
            // A progress line is printed only when a second has passed since the last one, so fast
            // probes do not flood stderr.
            if (sinceLine.elapsed() >= 1000) {
                sinceLine.restart();
                std::fprintf(stderr, "tvk-cli: scan: %d of %d tried, now %s\n", index, total,
                             finder::describe({c, {}}).toLocal8Bit().constData());
            }
            return true;
        };
        progress.after = [&](const finder::Candidate &c, finder::Probe r, const QByteArray &) {
            // Any result other than NoLink means the link opened, which tells "could not open"
            // apart from "nothing answered" at the end.
            if (r != finder::Probe::NoLink)
                opened = true;
            if (r == finder::Probe::Device)
                std::fprintf(stderr, "tvk-cli: scan: found %s\n", finder::describe({c, {}}).toLocal8Bit().constData());
            // Only the first Answer is described, but every one is counted.
            if (r == finder::Probe::Answer && !answers++)
                firstAnswer = QStringLiteral("%1: %2").arg(finder::describe({c, {}}),
                                                           finder::describeAnswer(prober.lastAnswer()));
        };
        found = finder::run(order, prober, progress);
        openError = prober.lastOpenError();
    }
    if (run.json) {
        QJsonArray all;
        for (const finder::Found &f : found) {
            QJsonObject o{{"address", f.where.address},
                          {"framing", QString::fromLatin1(finder::framingName(f.where.framing))},
                          {"everyAddress", f.everyAddress}};
            // Only serial finds carry a baud rate and format; a 16-byte block adds the model and
            // version read from it.
            if (f.where.framing == finder::Framing::Serial) {
                o["baud"] = f.where.baud;
                o["format"] = QString::fromLatin1(finder::formatName(f.where.format));
            }
            if (f.block.size() == 16) {
                const Identity id = identityOf(reinterpret_cast<const unsigned char *>(f.block.constData()));
                o["model"] = id.model;
                o["version"] = id.version;
            }
            all.append(o);
        }
        printJson(QJsonDocument(all));
    } else {
        for (const finder::Found &f : found)
            std::printf("%s\n", finder::describe(f).toLocal8Bit().constData());
    }
    std::fflush(stdout);
    // Finding any device is success, and the probes' notices are then not printed.
    if (!found.empty())
        return kOk;
    g_notes.clear(); // the probes' own notices say nothing more than the line below
    if (!opened)
        return failure("scan: the link could not be opened: " + openError);
    // A device slower than the finder's reply time-out is never found: say where to change it.
    std::fprintf(stderr,
                 "tvk-cli: scan: a device that takes longer than %g s to answer is not found; "
                 "give --timeout S or raise [Link] FinderReplyTimeout in the settings file to wait longer\n",
                 linktiming::finderReplyTimeout());
    // Something answering without being a device names how many tries it was and where the first
    // one was; otherwise the failure says nothing answered at all.
    if (answers)
        return failure(QStringLiteral("scan: no TVK device found (%1 tried): something answered, "
                                      "but not as a TVK device (%2 of the tries), first at %3")
                           .arg(order.size()).arg(answers).arg(firstAnswer));
    return failure(QStringLiteral("scan: no device answered (%1 tried)").arg(order.size()));
}

// The change history, newest first; a file of it that could not be read is said (exit 1).
int historyCommand(Run &run)
{
    // Meanings and units as the English section of the language file names them.
    loadEnglishLabels();
    // Problems in the history file are reported, but the records that could be read are still
    // listed, and the exit becomes 1.
    const journal::History read = journal::read();
    for (const journal::ReadProblem &p : read.problems)
        std::fprintf(stderr, "tvk-cli: history: %s\n", p.text().toLocal8Bit().constData());
    QList<journal::Record> records = read.records;
    // The reader's order is reversed to show the newest record first.
    std::reverse(records.begin(), records.end());
    if (run.json) {
        QJsonArray all;
        for (const journal::Record &r : records) {
            QJsonObject o = journal::toJson(r);
            o["block"] = journal::blockName(r.start, r.count);
            QJsonArray changed;
            for (const journal::Change &c : journal::changes(r))
                changed.append(QJsonObject{{"key", c.key}, {"name", c.name},
                                           {"before", r.before ? QJsonValue(c.before) : QJsonValue()},
                                           {"after", c.after},
                                           {"rawBefore", QJsonValue::fromVariant(c.rawBefore)},
                                           {"rawAfter", QJsonValue::fromVariant(c.rawAfter)}});
            o["changes"] = changed;
            all.append(o);
        }
        std::printf("%s\n", QJsonDocument(all).toJson(QJsonDocument::Indented).constData());
        return read.problems.isEmpty() ? kOk : kFailed;
    }
    for (const journal::Record &r : records) {
        // One line per record, holding its id, local time, device, block name with start+count,
        // and outcome; refusals, undos and the device identity are appended when present.
        QString line = QStringLiteral("%1  %2  %3  %4 %5+%6  %7")
                           .arg(r.id)
                           .arg(r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                           .arg(r.deviceText())
                           .arg(journal::blockName(r.start, r.count))
                           .arg(r.start)
                           .arg(r.count)
                           .arg(journal::outcomeText(r.outcome));
        if (r.outcome == journal::Outcome::Refused)
            line += QStringLiteral(" (exception %1)").arg(r.exceptionCode);
        if (r.undoOf)
            line += QStringLiteral("  undo of %1").arg(r.undoOf);
        if (!r.model.isEmpty() || !r.version.isEmpty())
            line += QStringLiteral("  [%1 %2]").arg(r.model, r.version);
        std::printf("%s\n", line.toLocal8Bit().constData());
        // A password write is noted without its value.
        if (r.password)
            std::printf("    password written (value not recorded)\n");
        for (const journal::Change &c : journal::changes(r))
            std::printf("    %s: %s -> %s\n", c.key.toLocal8Bit().constData(),
                        (c.before.isEmpty() ? QStringLiteral("?") : c.before).toLocal8Bit().constData(),
                        c.after.toLocal8Bit().constData());
    }
    return read.problems.isEmpty() ? kOk : kFailed;
}

int undoCommand(Run &run)
{
    qint64 undoId = 0;
    bool ok = false;
    // IDs are positive integers; any text that does not convert, and 0, are refused as usage
    // errors.
    undoId = run.args[0].toLongLong(&ok);
    if (!ok || undoId < 1)
        return usage("undo takes the ID of a record (tvk-cli history lists them)", run.command);
    const journal::Lookup found = journal::lookUp(undoId);
    // An id with no record is a usage error. Any other failed lookup is a failure with its reason.
    if (found.kind == journal::Lookup::Absent)
        return usage(QStringLiteral("undo: %1").arg(found.why()), run.command);
    if (found.kind != journal::Lookup::Found)
        return failure(QStringLiteral("undo %1: %2").arg(undoId).arg(found.why()));
    const journal::Record undoRecord = found.record;
    // Whether the record can be undone at all is checked from the history alone, before a link is
    // opened.
    const journal::UndoCheck can = journal::undoable(undoRecord);
    if (can.status != journal::UndoStatus::Ready)
        return failure(QStringLiteral("undo %1: %2").arg(undoId).arg(can.why));
    // Missing passwords are refused before connecting: bit 1 asks for the equipment password and
    // bit 2 for the relay password.
    const int need = journal::neededPasswords(undoRecord.start, undoRecord.count);
    if ((need & 1) && run.equipment.kind == PasswordSource::None)
        return usage(QStringLiteral("undo %1: the %2 block needs --equipment-password")
                         .arg(undoId).arg(journal::blockName(undoRecord.start, undoRecord.count)), run.command);
    if ((need & 2) && run.relay.kind == PasswordSource::None)
        return usage(QStringLiteral("undo %1: the %2 block needs --relay-password")
                         .arg(undoId).arg(journal::blockName(undoRecord.start, undoRecord.count)), run.command);
    Session session;
    if (const int rc = openSession(session, run))
        return rc;
    // The record belongs to the device it was written to.
    if (undoRecord.address != Identidad || undoRecord.ip != QString::fromLatin1(IP)
        || undoRecord.tcpPort != TCP_Puerto)
        return failure(QStringLiteral("undo %1: the record was written to %2, not to this "
                                      "link and address")
                           .arg(undoRecord.id)
                           .arg(undoRecord.deviceText()));
    // checkUndo reads the block from the device. The undo goes ahead only if the device still
    // holds what the record wrote.
    const journal::UndoCheck check = journal::checkUndo(undoRecord);
    if (check.status == journal::UndoStatus::ReadFailed)
        return failure(engineFailure(QStringLiteral("undo %1: reading the block").arg(undoRecord.id)));
    if (check.status == journal::UndoStatus::Differs) {
        // A block that changed since the record was written is refused, and each difference is
        // listed on stderr.
        std::fprintf(stderr, "tvk-cli: undo %lld: %s\n", undoRecord.id, check.why.toLocal8Bit().constData());
        for (const journal::Change &c : check.differences)
            std::fprintf(stderr, "    %s: record wrote %s, device holds %s\n",
                         c.key.toLocal8Bit().constData(), c.before.toLocal8Bit().constData(),
                         c.after.toLocal8Bit().constData());
        return kFailed;
    }
    if (check.status != journal::UndoStatus::Ready)
        return failure(QStringLiteral("undo %1: %2").arg(undoRecord.id).arg(check.why));
    // The undo write carries the record's start and count, so a locked-register refusal names the
    // password needed.
    if (journal::applyUndo(undoRecord, check) != 1)
        return failure(engineFailure(QStringLiteral("undo %1: writing the block").arg(undoRecord.id),
                                     undoRecord.start, undoRecord.count));
    // The undo is itself recorded, and its new id is printed beside the one undone.
    std::printf("undone: record %lld; the undo is record %lld\n", undoRecord.id, journal::lastRecordId());
    return kOk;
}

} // namespace cli
