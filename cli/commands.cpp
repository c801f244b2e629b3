#include "cli/commands.h"

#include "cli/labels_file.h"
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
#include "ui/file_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <tuple>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The usage text around the lists of blocks, which come from the register rows.
constexpr int kUsageWidth = 95;
const char kUsageHead[] =
    "usage: tvk-cli LINK [--id N] [--equipment-password N|-] [--relay-password N|-] COMMAND [ARGS]\n"
    "  LINK, exactly one of:\n"
    "    --tcp HOST:PORT     TCP link; Modbus TCP framing when PORT is 502, RTU frames with CRC otherwise\n"
    "                        (tvk-sim --tcp HOST:PORT answers by the same rule)\n"
    "    --mbap              with --tcp: Modbus TCP framing whatever the port (as port number 100 does)\n"
    "    --serial DEVICE     serial link on DEVICE (/dev/ttyUSB0, /dev/pts/7, COM3), with\n"
    "                        --baud N (default 9600) and --format 0..3 (character format code, default 0:\n"
    "                        0 8N1, 1 8O1, 2 8E1, 3 8N2)\n"
    "  --id N                slave address, default 1\n"
    "  --verbose             every frame on stderr in hex with its time, round trip and result\n"
    "                        (password values shown as **)\n"
    "  --equipment-password N, --relay-password N\n"
    "                        write the password first (unlocks the protected registers); N is\n"
    "                        the number, or - to read it from the first line of standard input\n"
    "                        (both -: equipment on the first line, relays on the second)\n"
    "  --equipment-password-env VAR, --relay-password-env VAR\n"
    "                        the same, the number taken from environment variable VAR (a number\n"
    "                        on the command line can be seen by other users of the machine)\n"
    "  COMMAND:\n"
    "    read BLOCK          read one register block; print its decoded values one per line in\n"
    "                        index order (%.9g); model-version prints its 16 raw bytes as 32 hex digits\n";
// here: the readable blocks
const char kUsageMiddle[] =
    "    write BLOCK HEX     write one block from its register bytes in wire order (hex)\n";
// here: the writable blocks
const char kUsageTail[] =
    "    read-range START COUNT    read COUNT (1..125) registers; print their bytes as hex\n"
    "    write-range START HEX     write registers from START with the bytes in HEX\n"
    "    backup FILE         read the device's configuration (eight register ranges, 238 bytes)\n"
    "                        into FILE: 238 decimal numbers, each followed by one space; an\n"
    "                        existing FILE is replaced only when every range was read\n"
    "    restore FILE [--no-verify]\n"
    "                        write a configuration file into the device; needs both passwords\n"
    "                        (equipment and relay); the file is checked before anything is sent.\n"
    "                        Then the ranges are read back: each setting the device does not hold\n"
    "                        as sent is one line on stderr and the exit status is 1 (--no-verify:\n"
    "                        no read-back)\n"
    "    show FILE [--json]  print the settings of a configuration file, one a line in file order:\n"
    "                        KEY = VALUE [UNIT] [(MEANING)] [[not a value the device takes]];\n"
    "                        no LINK (the file alone). --json: one object per setting\n"
    "    diff FILE [--json]  compare a configuration file with the device (read as backup reads it)\n"
    "    diff FILE1 FILE2 [--json]\n"
    "                        compare two files, no LINK. One line per setting that differs:\n"
    "                        KEY: FIRST -> SECOND (FILE -> device, or FILE1 -> FILE2); a last\n"
    "                        line \"# N differ, M same\". Exit 0 when nothing differs, 3 when\n"
    "                        something does\n"
    "    scan [--quick]      look for devices: print one line per device found (address, then baud\n"
    "                        rate and format or the TCP framing); reads only. Serial: every baud\n"
    "                        rate and format, address 1 and --id first, then 1..247 (--quick: the\n"
    "                        first pass only); TCP: both framings (--mbap: Modbus TCP only).\n"
    "                        A TCP device that answers every address is one line, \"address 1 (answers\n"
    "                        every address)\". Replies that are no TVK are named (exception, another\n"
    "                        address, damaged). Reply time-out: [Link] FinderReplyTimeout.\n"
    "                        Exit 0 when a device was found\n"
    "    history [--json]    the change history: every configuration write the program and tvk-cli\n"
    "                        sent (write, write-range, restore, the program's saves), newest\n"
    "                        first, with the settings each one changed; no LINK needed. --json:\n"
    "                        one JSON array, each record with id, time, link, block, start, count,\n"
    "                        outcome (taken, refused, no-reply), undoOf and the changed settings\n"
    "                        (key, name, before, after). File: journal.jsonl in\n"
    "                        $TVK_DATA_DIR, else $TVK_CONFIG_DIR, else ~/.local/share/tvk\n"
    "    undo ID             take back record ID: the block is read; only when it still holds what\n"
    "                        that record wrote are the bytes it held before written (with the\n"
    "                        password the block needs); otherwise nothing is written and the\n"
    "                        differences are shown (exit 1). A password write is never undone\n"
    "  Every write, write-range and restore is recorded in the change history (password values\n"
    "  never); a history that cannot be written is said on stderr, the write goes on.\n"
    "  LINK options, --id and the passwords at most once each. Numbers (ports, --id, --baud,\n"
    "  START, COUNT) are decimal, leading zeros allowed, or hexadecimal after 0x; values are\n"
    "  printed with a decimal point whatever the locale.\n"
    "  Exit status: 0 success; 1 device or link failure (one line on stderr), or a restore the\n"
    "  device did not take as sent; 2 usage error, or a file that cannot be read or written or is\n"
    "  not a configuration file; 3 diff: the configurations differ\n"
    "  Time constants of the link: [Link] group of the settings file (see link/timing.h).\n";

using FloatReader = int (*)(int, unsigned char, float *, const char *, int, const char *);
using IntReader = int (*)(int, unsigned char, int *, const char *, int, const char *);
using ByteAccessor = int (*)(int, unsigned char, unsigned char *, const char *, int, const char *);

// A readable block: its register row (name, layout and number of values) and the reader
// that serves it; the row's kind says which of the three reader types it is.
struct ReadCmd {
    const regmap::ReadBlock *row;
    FloatReader floats = nullptr;
    IntReader ints = nullptr;
    ByteAccessor bytes = nullptr;
    const regmap::ReadBlock *then = nullptr; // a second row the same reader appends

    ReadCmd(const regmap::ReadBlock &r, FloatReader f, const regmap::ReadBlock *t = nullptr)
        : row(&r), floats(f), then(t) {}
    ReadCmd(const regmap::ReadBlock &r, IntReader f) : row(&r), ints(f) {}
    ReadCmd(const regmap::ReadBlock &r, ByteAccessor f) : row(&r), bytes(f) {}
    const char *name() const { return row->name; }
    int values() const { return row->fieldCount + (then ? then->fieldCount : 0); }
};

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

// A writable block: its register row (name, register count, where the writer starts in
// the caller's buffer) and its writer.
struct WriteCmd {
    const regmap::WriteBlock *row;
    ByteAccessor fn;
    const char *name() const { return row->name; }
    int bytes() const { return 2 * row->count; } // register bytes the command takes
    int offset() const { return row->sourceOffset; }
};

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

// "BLOCK: a b c ..." under a command of the usage text, wrapped to its width.
template <class Cmd, size_t N>
QByteArray blockList(const Cmd (&cmds)[N])
{
    const QByteArray indent(24, ' ');
    QByteArray out, line = indent + "BLOCK:";
    for (const Cmd &c : cmds) {
        const QByteArray word = c.name();
        if (line.size() + 1 + word.size() > kUsageWidth) {
            out += line + '\n';
            line = indent + word;
        } else {
            line += ' ' + word;
        }
    }
    return out + line + '\n';
}

// The usage text with the block lists in it.
const QByteArray &usageText()
{
    static const QByteArray text = QByteArray(kUsageHead) + blockList(kReads) + kUsageMiddle
                                   + blockList(kWrites) + kUsageTail;
    return text;
}

// Popups and notices of the link, kept for the one failure line.
QStringList g_notes;

QString flat(const char *title, const char *text)
{
    QString t = QString::fromUtf8(text).simplified();
    const QString head = QString::fromUtf8(title).simplified();
    return head.isEmpty() ? t : head + ": " + t;
}

void bindHost()
{
    LinkHost h;
    h.showError = [](const char *, const char *m) { g_notes << QString::fromUtf8(m).simplified(); };
    h.message = [](const char *t, const char *m) { g_notes << flat(t, m); };
    h.setIcon = nullptr; // the traffic light does nothing
    link_set_host(h);
}

int usage(const QString &why)
{
    std::fprintf(stderr, "tvk-cli: %s\n%s", why.toLocal8Bit().constData(), usageText().constData());
    return 2;
}

int failure(const QString &what)
{
    QString line = "tvk-cli: " + what;
    for (const QString &n : g_notes)
        if (!n.isEmpty() && !line.contains(n))
            line += "; " + n;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return 1;
}

QString engineFailure(const QString &what)
{
    QString s = QStringLiteral("%1 failed: %2 (result %3)")
                    .arg(what, QString::fromUtf8(link_result_text(link_last_result)))
                    .arg(link_last_result);
    // The engine keeps the code: the range commands' replies are not in the shared buffer.
    if (link_last_result == -3 && link_last_exception_code >= 0)
        s += QStringLiteral(", exception code %1").arg(link_last_exception_code);
    // A reply in the other TCP framing, or none at all: which framing to try.
    const OtherFraming other = lastOtherFraming();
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

// A number as a person writes it: decimal, leading zeros included ("010" is ten, as in a
// spreadsheet), or hexadecimal after "0x".
// The English section of the language file, from where the programs' files are (beside
// tvk-cli, or the installation's data folder), else from the settings' folder.
void loadEnglishLabels()
{
    QString path = QDir(fileio::shippedFilesDir()).filePath(QStringLiteral("language.ini"));
    const QString config = qEnvironmentVariable("TVK_CONFIG_DIR");
    if (!fileio::isRegularFile(path) && !config.isEmpty())
        path = QDir(config).filePath(QStringLiteral("language.ini"));
    cliLoadLabels(path, QStringLiteral("English"), 2);
}

bool parseInt(const QString &s, int lo, int hi, int *out)
{
    bool ok = false;
    const bool hex = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const int v = hex ? s.mid(2).toInt(&ok, 16) : s.toInt(&ok, 10);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// Where a password comes from: the command line, an environment variable, or a line of
// standard input ("-").
struct PasswordSource {
    enum { None, Value, Env, Stdin } kind = None;
    QString text; // the number, or the variable's name
};

bool setSource(PasswordSource *src, int kind, const QString &text)
{
    if (src->kind != PasswordSource::None)
        return false; // given twice
    src->kind = decltype(src->kind)(kind);
    src->text = text;
    return true;
}

// A line of standard input of at most 64 characters (its line end not counted). A longer
// one is not cut (the rest would be taken for the next line): *tooLong is set and nothing
// more than its first 65 characters is read.
QString stdinLine(bool *tooLong)
{
    constexpr int kMax = 64;
    QByteArray line;
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
        line += char(c);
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
    QString text;
    switch (src.kind) {
    case PasswordSource::None:
        return true;
    case PasswordSource::Value:
        text = src.text;
        break;
    case PasswordSource::Env:
        if (!qEnvironmentVariableIsSet(src.text.toLocal8Bit().constData())) {
            *why = "environment variable " + src.text + " is not set";
            return false;
        }
        text = qEnvironmentVariable(src.text.toLocal8Bit().constData()).trimmed();
        break;
    case PasswordSource::Stdin: {
        bool tooLong = false;
        text = stdinLine(&tooLong);
        if (tooLong)
            text.clear(); // refused below as not a number
        break;
    }
    }
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < 0 || v > 65535) {
        *why = "is not a number 0..65535";
        return false;
    }
    *out = v;
    return true;
}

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
    const regmap::Range &r = regmap::kConfigRanges[i];
    return QStringLiteral("%1 registers %2..%3").arg(QString::fromLatin1(what)).arg(r.start)
        .arg(r.start + r.count - 1);
}

void printValue(double v) { std::printf("%.9g\n", v); }

// The meaning of a code as a line shows it: the label's first letter in lower case unless
// the word is an abbreviation ("Multi-function" -> "multi-function", "PF1" stays).
QString lineMeaning(const QString &m)
{
    if (m.size() >= 2 && m[0].isUpper() && m[1].isLower())
        return m[0].toLower() + m.mid(1);
    return m;
}

// "4 (multi-function)", "95.5 %", "9 [not a value the device takes]".
QString valueLine(const settingsview::Value &v)
{
    QString s = v.text();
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
    QJsonObject o;
    if (v.setting->code == regmap::Code::F32 && std::isfinite(v.real))
        o["value"] = double(v.real);
    else if (v.setting->code == regmap::Code::F32)
        o["value"] = v.text();
    else
        o["value"] = v.setting->scale > 1 ? double(v.integer) / v.setting->scale : double(v.integer);
    o["text"] = v.text();
    o["raw"] = v.setting->code == regmap::Code::F32 ? QJsonValue(v.text()) : QJsonValue(double(v.integer));
    if (!v.meaning.isEmpty())
        o["meaning"] = v.meaning;
    o["valid"] = v.valid;
    return o;
}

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
        std::fputs(QJsonDocument(all).toJson(QJsonDocument::Indented).constData(), stdout);
        return 0;
    }
    for (const settingsview::Value &v : settingsview::view(image))
        printLine(QString::fromStdString(v.setting->key) + " = " + valueLine(v));
    return 0;
}

int diffImages(const configfile::Image &a, const configfile::Image &b, bool json,
               const QString &header)
{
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
        if (!header.isEmpty())
            top["device"] = header;
        std::fputs(QJsonDocument(top).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        if (!header.isEmpty())
            printLine("# " + header);
        for (const settingsview::Setting *s : d)
            printLine(QString::fromStdString(s->key) + ": " + valueLine(settingsview::valueOf(*s, a))
                      + " -> " + valueLine(settingsview::valueOf(*s, b)));
        printLine(QStringLiteral("# %1 differ, %2 same").arg(d.size()).arg(same));
    }
    std::fflush(stdout);
    return d.empty() ? 0 : 3;
}


// --verbose: each exchange as two lines on stderr, the request and its reply.
void printExchange(const LinkExchange &e, void *)
{
    std::fprintf(stderr, "%s\n%s\n", exchangetext::requestLine(e).toLocal8Bit().constData(),
                 exchangetext::replyLine(e).toLocal8Bit().constData());
}

// scan: the device finder over the given serial device or TCP server.
int scan(const QString &serial, const QString &tcp, bool mbap, int id, bool quick, bool verbose)
{
    finder::Target target;
    std::vector<finder::Candidate> order;
    if (!tcp.isEmpty()) {
        const int colon = tcp.lastIndexOf(':');
        int port = 0;
        if (colon <= 0 || !parseInt(tcp.mid(colon + 1), 1, 65535, &port))
            return usage("--tcp needs HOST:PORT");
        if (tcp.left(colon).toLatin1().size() > 15)
            return usage("HOST has at most 15 characters (an IPv4 address or a short name)");
        target.host = tcp.left(colon);
        target.tcpPort = port;
        order = finder::tcpOrder(port, id, quick);
        if (mbap)
            std::erase_if(order, [](const finder::Candidate &c) {
                return c.framing != finder::Framing::ModbusTcp;
            });
    } else {
        target.serialPort = 1;
        link_set_port_path(1, serial);
        order = finder::serialOrder(id, quick);
    }
    loadEnglishLabels();
    bindHost();
    if (verbose)
        link_set_observer({printExchange, nullptr, nullptr});
    bool opened = false;
    QString openError;
    std::vector<finder::Found> found;
    // What answered but not as a TVK: the first such line, and how many there were.
    QString firstAnswer;
    int answers = 0;
    {
        finder::Prober prober(target);
        finder::Progress progress;
        progress.after = [&](const finder::Candidate &c, finder::Probe r, const QByteArray &) {
            if (r != finder::Probe::NoLink)
                opened = true;
            if (r == finder::Probe::Answer) {
                if (!answers++)
                    firstAnswer = QStringLiteral("%1: %2").arg(finder::describe({c, {}}),
                                                               finder::describeAnswer(prober.lastAnswer()));
            }
        };
        found = finder::run(order, prober, progress);
        openError = prober.lastOpenError();
    }
    for (const finder::Found &f : found)
        std::printf("%s\n", finder::describe(f).toLocal8Bit().constData());
    std::fflush(stdout);
    if (!found.empty())
        return 0;
    g_notes.clear(); // the probes' own notices say nothing more than the line below
    if (!opened)
        return failure("scan: the link could not be opened: " + openError);
    // A device slower than the finder's reply time-out is never found: say where to change it.
    std::fprintf(stderr,
                 "tvk-cli: scan: a device that takes longer than %g s to answer is not found; "
                 "raise [Link] FinderReplyTimeout in the settings file to wait longer\n",
                 linktiming::finderReplyTimeout());
    if (answers)
        return failure(QStringLiteral("scan: no TVK device found (%1 tried): something answered, "
                                      "but not as a TVK device (%2 of the tries), first at %3")
                           .arg(order.size()).arg(answers).arg(firstAnswer));
    return failure(QStringLiteral("scan: no device answered (%1 tried)").arg(order.size()));
}

// The change history, newest first.
int history(bool json)
{
    QList<journal::Record> records = journal::readAll();
    std::reverse(records.begin(), records.end());
    if (json) {
        QJsonArray all;
        for (const journal::Record &r : records) {
            QJsonObject o = journal::toJson(r);
            o["block"] = journal::blockName(r.start, r.count);
            QJsonArray changed;
            for (const journal::Change &c : journal::changes(r))
                changed.append(QJsonObject{{"key", c.key}, {"name", c.name},
                                           {"before", r.before ? QJsonValue(c.before) : QJsonValue()},
                                           {"after", c.after}});
            o["changes"] = changed;
            all.append(o);
        }
        std::printf("%s\n", QJsonDocument(all).toJson(QJsonDocument::Indented).constData());
        return 0;
    }
    for (const journal::Record &r : records) {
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
        if (r.password)
            std::printf("    password written (value not recorded)\n");
        for (const journal::Change &c : journal::changes(r))
            std::printf("    %s: %s -> %s\n", c.key.toLocal8Bit().constData(),
                        (c.before.isEmpty() ? QStringLiteral("?") : c.before).toLocal8Bit().constData(),
                        c.after.toLocal8Bit().constData());
    }
    return 0;
}

void sayJournalFailure()
{
    QString why;
    if (journal::takeWriteFailure(&why))
        std::fprintf(stderr, "tvk-cli: the change history could not be written (%s): the write "
                             "was sent but is not in the history\n",
                     why.toLocal8Bit().constData());
}

} // namespace

int tvkCliMain(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QString tcp, serial;
    bool mbap = false, verbose = false;
    int id = 1, baud = 9600, format = 0, equipmentPw = -1, relayPw = -1;
    bool quick = false, json = false, noVerify = false;
    PasswordSource equipmentSrc, relaySrc;
    QStringList positional;
    // A link or device option given twice is a mistake, never "the last one wins".
    const QStringList once = {"--tcp", "--serial", "--mbap", "--baud", "--format", "--id",
                              "--equipment-password", "--relay-password",
                              "--equipment-password-env", "--relay-password-env", "--verbose"};
    QStringList given;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (once.contains(a)) {
            if (given.contains(a))
                return usage(a + " given twice");
            given << a;
        }
        auto value = [&](QString *v) {
            if (i + 1 >= args.size())
                return false;
            *v = args[++i];
            return true;
        };
        QString v;
        if (a == "--help" || a == "-h") {
            std::fputs(usageText().constData(), stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("tvk-cli %s\n", TVK_VERSION);
            return 0;
        } else if (a == "--mbap") {
            mbap = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--quick") {
            quick = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--no-verify") {
            noVerify = true;
        } else if (a == "--tcp") {
            if (!value(&tcp) || tcp.isEmpty())
                return usage("--tcp needs HOST:PORT");
        } else if (a == "--serial") {
            if (!value(&serial) || serial.isEmpty())
                return usage("--serial needs a device");
        } else if (a == "--id") {
            if (!value(&v) || !parseInt(v, 0, 255, &id))
                return usage("--id needs a slave address 0..255");
        } else if (a == "--baud") {
            if (!value(&v) || !parseInt(v, 1, 10000000, &baud))
                return usage("--baud needs a baud rate");
        } else if (a == "--format") {
            if (!value(&v) || !parseInt(v, 0, 3, &format))
                return usage("--format needs 0..3");
        } else if (a == "--equipment-password" || a == "--relay-password") {
            PasswordSource *src = a == "--equipment-password" ? &equipmentSrc : &relaySrc;
            if (!value(&v) || v.isEmpty())
                return usage(a + " needs a number, or - for standard input");
            if (!setSource(src, v == "-" ? PasswordSource::Stdin : PasswordSource::Value, v))
                return usage(a + " is given twice");
        } else if (a == "--equipment-password-env" || a == "--relay-password-env") {
            PasswordSource *src = a == "--equipment-password-env" ? &equipmentSrc : &relaySrc;
            if (!value(&v) || v.isEmpty() || v.contains('='))
                return usage(a + " needs the name of an environment variable");
            if (!setSource(src, PasswordSource::Env, v))
                return usage(a + " is given twice");
        } else if (a.startsWith("--")) {
            return usage("unknown option " + a);
        } else {
            positional << a;
        }
    }
    // show FILE and diff FILE1 FILE2 read files only: no link, no password.
    const bool offline = !positional.isEmpty()
                         && (positional[0] == "show" || (positional[0] == "diff" && positional.size() == 3));
    if (json && (positional.isEmpty()
                 || (positional[0] != "show" && positional[0] != "diff" && positional[0] != "history")))
        return usage("--json goes with show, diff and history");
    if (noVerify && (positional.isEmpty() || positional[0] != "restore"))
        return usage("--no-verify goes with restore");
    if (offline) {
        if (!tcp.isEmpty() || !serial.isEmpty() || mbap || quick || verbose
            || equipmentSrc.kind != PasswordSource::None || relaySrc.kind != PasswordSource::None)
            return usage(positional[0] + " " + (positional[0] == "show" ? "FILE" : "FILE1 FILE2")
                         + " reads files only: it takes no LINK, password, --quick or --verbose");
        if (positional[0] == "show" && positional.size() != 2)
            return usage("show takes one FILE");
        configfile::Image images[2]{};
        for (int i = 1; i < positional.size(); ++i) {
            QString why;
            const configfile::Result r = configfile::readFile(positional[i], &images[i - 1], &why);
            if (r == configfile::Result::NotConfig)
                return usage(positional[i] + " is not a configuration file: " + why);
            if (r != configfile::Result::Ok)
                return usage(positional[i] + ": " + why);
        }
        loadEnglishLabels();
        if (positional[0] == "show")
            return showImage(images[0], json);
        return diffImages(images[0], images[1], json, {});
    }
    if (!positional.isEmpty() && positional[0] == "history") {
        if (positional.size() != 1)
            return usage("history takes only --json");
        // Meanings and units as the English section of the language file names them.
        loadEnglishLabels();
        return history(json);
    }
    if (tcp.isEmpty() == serial.isEmpty())
        return usage("give exactly one of --tcp and --serial");
    if (mbap && tcp.isEmpty())
        return usage("--mbap goes with --tcp");
    if (positional.isEmpty())
        return usage("no command");

    // Check the command before touching the link.
    const QString command = positional[0];
    const ReadCmd *read = nullptr;
    const WriteCmd *write = nullptr;
    int rangeStart = 0, rangeCount = 0;
    QByteArray data;
    journal::Record undoRecord;
    if (command == "read") {
        if (positional.size() != 2)
            return usage("read takes one BLOCK");
        for (const ReadCmd &r : kReads)
            if (positional[1] == r.name())
                read = &r;
        if (!read)
            return usage("unknown block " + positional[1]);
    } else if (command == "write") {
        if (positional.size() != 3)
            return usage("write takes BLOCK HEX");
        for (const WriteCmd &w : kWrites)
            if (positional[1] == w.name())
                write = &w;
        if (!write)
            return usage("unknown block " + positional[1]);
        if (!parseHex(positional[2], &data) || data.size() != write->bytes())
            return usage(QStringLiteral("%1 takes %2 bytes in hex").arg(write->name()).arg(write->bytes()));
    } else if (command == "read-range") {
        if (positional.size() != 3 || !parseInt(positional[1], 0, 65535, &rangeStart)
            || !parseInt(positional[2], 1, 125, &rangeCount))
            return usage("read-range takes START COUNT (1..125)");
    } else if (command == "write-range") {
        if (positional.size() != 3 || !parseInt(positional[1], 0, 65535, &rangeStart)
            || !parseHex(positional[2], &data) || data.isEmpty() || data.size() > 246
            || data.size() % 2)
            return usage("write-range takes START and 2..246 bytes in hex (whole registers)");
        rangeCount = int(data.size() / 2);
    } else if (command == "diff") {
        if (positional.size() != 2 || positional[1].isEmpty())
            return usage("diff takes FILE (against the device) or FILE1 FILE2");
    } else if (command == "show") {
        return usage("show takes one FILE");
    } else if (command == "backup" || command == "restore") {
        if (positional.size() != 2 || positional[1].isEmpty())
            return usage(command + " takes one FILE");
        if (command == "restore" && (equipmentSrc.kind == PasswordSource::None
                                     || relaySrc.kind == PasswordSource::None))
            return usage("restore needs the equipment and the relay password");
    } else if (command == "undo") {
        qint64 undoId = 0;
        bool ok = false;
        if (positional.size() == 2)
            undoId = positional[1].toLongLong(&ok);
        if (!ok || undoId < 1)
            return usage("undo takes the ID of a record (tvk-cli history lists them)");
        const std::optional<journal::Record> found = journal::find(undoId);
        if (!found)
            return usage(QStringLiteral("undo: there is no record %1 in the change history").arg(undoId));
        undoRecord = *found;
        const journal::UndoCheck can = journal::undoable(undoRecord);
        if (can.status != journal::UndoStatus::Ready)
            return failure(QStringLiteral("undo %1: %2").arg(undoId).arg(can.why));
        const int need = journal::neededPasswords(undoRecord.start, undoRecord.count);
        if ((need & 1) && equipmentSrc.kind == PasswordSource::None)
            return usage(QStringLiteral("undo %1: the %2 block needs --equipment-password")
                             .arg(undoId).arg(journal::blockName(undoRecord.start, undoRecord.count)));
        if ((need & 2) && relaySrc.kind == PasswordSource::None)
            return usage(QStringLiteral("undo %1: the %2 block needs --relay-password")
                             .arg(undoId).arg(journal::blockName(undoRecord.start, undoRecord.count)));
    } else if (command == "scan") {
        if (positional.size() != 1)
            return usage("scan takes no arguments but --quick");
        if (equipmentSrc.kind != PasswordSource::None || relaySrc.kind != PasswordSource::None)
            return usage("scan reads only: it takes no password");
        if (id < 1 || id > finder::kMaxAddress)
            return usage("scan: --id is a slave address 1..247");
        return scan(serial, tcp, mbap, id, quick, verbose);
    } else {
        return usage("unknown command " + command);
    }
    if (quick)
        return usage("--quick goes with scan");

    // The passwords (standard input: equipment first), then the file to restore: all of it
    // is checked before the link is opened.
    QString why;
    if (!resolvePassword(equipmentSrc, &equipmentPw, &why))
        return usage("equipment password: " + why);
    if (!resolvePassword(relaySrc, &relayPw, &why))
        return usage("relay password: " + why);
    configfile::Image image{};
    if (command == "restore" || command == "diff") {
        const configfile::Result r = configfile::readFile(positional[1], &image, &why);
        if (r == configfile::Result::NotConfig)
            return usage(positional[1] + " is not a configuration file: " + why);
        if (r != configfile::Result::Ok)
            return usage(positional[1] + ": " + why);
    }

    // Messages in English when the language file is there.
    loadEnglishLabels();
    bindHost();
    if (verbose)
        link_set_observer({printExchange, nullptr, nullptr});
    // Every write below is recorded in the change history.
    journal::start();
    const journal::Source source("tvk-cli " + command);

    // The link.
    Identidad = (unsigned char)id;
    if (!tcp.isEmpty()) {
        const int colon = tcp.lastIndexOf(':');
        int port = 0;
        if (colon <= 0 || !parseInt(tcp.mid(colon + 1), 1, 65535, &port))
            return usage("--tcp needs HOST:PORT");
        const QByteArray host = tcp.left(colon).toLatin1();
        if (host.size() > 15)
            return usage("HOST has at most 15 characters (an IPv4 address or a short name)");
        Puerto = mbap ? 100 : 99;
        TCP_Puerto = port;
        std::strcpy(IP, host.constData());
        if (Brix_Abrir_Puerto(Puerto, Velocidad, Bits, Paridad, Stops, TCP_Puerto, IP) < 0)
            return failure(QStringLiteral("TCP Client: Connection to server failed ! (%1)").arg(tcp));
    } else {
        Puerto = 1;
        link_set_port_path(Puerto, serial);
        Velocidad = baud;
        Modo = format;
        link_apply_format(Modo);
        TCP_Puerto = 0;
        IP[0] = 0;
        const int r = Brix_Abrir_Puerto(Puerto, Velocidad, Bits, Paridad, Stops, 0, "");
        if (r < 0)
            return failure(QStringLiteral("Apertura del Puerto: %1").arg(QString::fromUtf8(link_port_error_text(r))));
    }
    struct Closer {
        ~Closer() { Brix_Cerrar_Puerto(Puerto); }
    } closer;

    using Unlock = std::tuple<int, ByteAccessor, const char *>;
    for (auto [pw, fn, name] : {Unlock{equipmentPw, TVK_new_Brix_Escribir_Contrasena_E, "equipment"},
                                Unlock{relayPw, TVK_new_Brix_Escribir_Contrasena_R, "relay"}}) {
        if (pw < 0)
            continue;
        unsigned char b[2] = {(unsigned char)(pw >> 8), (unsigned char)(pw & 0xFF)};
        if (fn(Puerto, Identidad, b, Telefono, TCP_Puerto, IP) != 1)
            return failure(engineFailure(QStringLiteral("%1 password").arg(name)));
    }

    const QString what = command + (positional.size() > 1 && (read || write) ? " " + positional[1] : QString());
    struct JournalNote {
        ~JournalNote() { sayJournalFailure(); }
    } journalNote;
    if (command == "undo") {
        // The record belongs to the device it was written to.
        if (undoRecord.address != Identidad || undoRecord.ip != QString::fromLatin1(IP)
            || undoRecord.tcpPort != TCP_Puerto)
            return failure(QStringLiteral("undo %1: the record was written to %2, not to this "
                                          "link and address")
                               .arg(undoRecord.id)
                               .arg(undoRecord.deviceText()));
        const journal::UndoCheck check = journal::checkUndo(undoRecord);
        if (check.status == journal::UndoStatus::ReadFailed)
            return failure(engineFailure(QStringLiteral("undo %1: reading the block").arg(undoRecord.id)));
        if (check.status == journal::UndoStatus::Differs) {
            std::fprintf(stderr, "tvk-cli: undo %lld: %s\n", undoRecord.id,
                         check.why.toLocal8Bit().constData());
            for (const journal::Change &c : check.differences)
                std::fprintf(stderr, "    %s: record wrote %s, device holds %s\n",
                             c.key.toLocal8Bit().constData(), c.before.toLocal8Bit().constData(),
                             c.after.toLocal8Bit().constData());
            return 1;
        }
        if (check.status != journal::UndoStatus::Ready)
            return failure(QStringLiteral("undo %1: %2").arg(undoRecord.id).arg(check.why));
        if (journal::applyUndo(undoRecord, check) != 1)
            return failure(engineFailure(QStringLiteral("undo %1: writing the block").arg(undoRecord.id)));
        std::printf("undone: record %lld; the undo is record %lld\n", undoRecord.id,
                    journal::lastRecordId());
        return 0;
    }
    if (read) {
        const size_t values = size_t(read->values());
        std::vector<float> f(values);
        std::vector<int> n(values);
        std::vector<unsigned char> b(values);
        const int r = read->floats ? read->floats(Puerto, Identidad, f.data(), Telefono, TCP_Puerto, IP)
                      : read->ints ? read->ints(Puerto, Identidad, n.data(), Telefono, TCP_Puerto, IP)
                                   : read->bytes(Puerto, Identidad, b.data(), Telefono, TCP_Puerto, IP);
        if (r != 1)
            return failure(engineFailure(what));
        if (read->bytes) {
            std::printf("%s\n", QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())).toHex().constData());
        } else {
            for (size_t i = 0; i < values; ++i)
                printValue(read->floats ? double(f[i]) : double(n[i]));
        }
    } else if (write) {
        QByteArray buffer(write->offset(), '\0');
        buffer += data;
        if (write->fn(Puerto, Identidad, reinterpret_cast<unsigned char *>(buffer.data()),
                      Telefono, TCP_Puerto, IP) != 1)
            return failure(engineFailure(what));
    } else if (command == "read-range") {
        std::vector<unsigned char> b(size_t(2 * rangeCount));
        if (TVK_new_Brix_Leer_Rango(Puerto, Identidad, rangeStart, rangeCount, b.data(), Telefono,
                                    TCP_Puerto, IP) != 1)
            return failure(engineFailure(what));
        std::printf("%s\n", QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())).toHex().constData());
    } else if (command == "backup") {
        int failed = 0;
        switch (configfile::save(positional[1], &why, &failed)) {
        case configfile::Result::Ok:
            break;
        case configfile::Result::DeviceFailed:
            return failure(engineFailure(rangeWhat("backup: reading", failed)));
        default:
            std::fprintf(stderr, "tvk-cli: backup: %s: %s\n",
                         positional[1].toLocal8Bit().constData(), why.toLocal8Bit().constData());
            return 2;
        }
    } else if (command == "restore") {
        int failed = 0;
        if (configfile::writeDevice(image, &failed) != 1)
            return failure(engineFailure(rangeWhat("restore: writing", failed)));
        if (!noVerify) {
            // What the device holds now, range by range, against what was sent.
            configfile::Image back = image;
            if (settingsview::readRanges(&back, settingsview::allRanges(), &failed) != 1)
                return failure(engineFailure(rangeWhat("restore: written, but reading back", failed)));
            const auto differ = settingsview::verify(image, back, settingsview::allRanges());
            for (const settingsview::Setting *s : differ)
                std::fprintf(stderr, "tvk-cli: restore: %s: sent %s, the device holds %s\n",
                             s->key.c_str(),
                             valueLine(settingsview::valueOf(*s, image)).toUtf8().constData(),
                             valueLine(settingsview::valueOf(*s, back)).toUtf8().constData());
            if (!differ.empty())
                return 1;
        }
    } else if (command == "diff") {
        configfile::Image device{};
        int failed = 0;
        if (configfile::readDevice(&device, &failed) != 1)
            return failure(engineFailure(rangeWhat("diff: reading", failed)));
        unsigned char mv[16] = {};
        QString header;
        if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, mv, Telefono, TCP_Puerto, IP) == 1) {
            const modelversion::Texts t = modelversion::shown(mv);
            header = QStringLiteral("device: model %1, version %2").arg(t.model, t.version);
        }
        return diffImages(image, device, json, header);
    } else {
        if (TVK_new_Brix_Escribir_Rango(Puerto, Identidad, rangeStart, rangeCount,
                                        reinterpret_cast<const unsigned char *>(data.constData()),
                                        Telefono, TCP_Puerto, IP) != 1)
            return failure(engineFailure(what));
    }
    std::fflush(stdout);
    for (const QString &n : g_notes)
        std::fprintf(stderr, "tvk-cli: %s\n", n.toLocal8Bit().constData());
    return 0;
}
