// tvk-cli's command line: one table of commands (name, arguments, options, help, handler),
// Qt's parser for the options, one line for a usage error.
#include "cli/cli.h"
#include "cli/commands.h"

#include <QCommandLineParser>
#include <cstdio>

namespace cli {
namespace {

// Table order is the order of the full help, and findCommand returns the first row whose name
// matches. minArgs and maxArgs bound the positional arguments after the command's name, both
// inclusive: diff takes one or two files, fleet exactly three (the sub-command and its two
// operands). The options bits decide which rows of kOptions the command accepts. The handler
// pointer is also compared in entry and commandHelp to add block lists and keys to read, write and
// watch.
const Command kCommands[] = {
    {"read", "BLOCK [--names | --json]", kLinkOptions | kTimeOptions | kPasswords | kJson | kNames, 1, 1,
     "read one register block; print its decoded values one per line in index order (%.9g);\n"
     "model-version prints its 16 raw bytes as 32 hex digits. --names: one \"KEY = VALUE [UNIT]\"\n"
     "line per value; --json: an array of {key, name, unit, value} (tvk-cli help read lists\n"
     "each block's keys)",
     readCommand},
    {"write", "BLOCK HEX", kLinkOptions | kTimeOptions | kPasswords, 2, 2,
     "write one block from its register bytes in wire order (hex)", writeCommand},
    {"read-range", "START COUNT", kLinkOptions | kTimeOptions | kPasswords, 2, 2,
     "read COUNT (1..125) registers; print their bytes as hex", readRangeCommand},
    {"write-range", "START HEX", kLinkOptions | kTimeOptions | kPasswords, 2, 2,
     "write registers from START with the bytes in HEX", writeRangeCommand},
    {"backup", "FILE", kLinkOptions | kTimeOptions | kPasswords, 1, 1,
     "read the device's configuration (eight register ranges, 238 bytes) into FILE: 238\n"
     "decimal numbers, each followed by one space; an existing FILE is replaced only when every\n"
     "range was read. FILE - : standard output",
     backupCommand},
    {"restore", "FILE [--no-verify]", kLinkOptions | kTimeOptions | kPasswords | kNoVerify, 1, 1,
     "write a configuration file into the device; needs both passwords (equipment and relay);\n"
     "the file is checked before anything is sent. Then the ranges are read back: each setting\n"
     "the device does not hold as sent is one line on stderr and the exit status is 1\n"
     "(--no-verify: no read-back). FILE - : standard input",
     restoreCommand},
    {"show", "FILE [--json]", kJson, 1, 1,
     "print the settings of a configuration file, one a line in file order:\n"
     "KEY = VALUE [UNIT] [(MEANING)] [[not a value the device takes]]; no LINK (the file alone).\n"
     "--json: one object per setting. FILE - : standard input",
     showCommand},
    {"diff", "FILE | FILE1 FILE2 [--json]", kLinkOptions | kTimeOptions | kJson, 1, 2,
     "compare a configuration file with the device (read as backup reads it), or two files (no\n"
     "LINK). One line per setting that differs: KEY: FIRST -> SECOND (FILE -> device, or FILE1\n"
     "-> FILE2); a last line \"# N differ, M same\". --json: model and version of the device as\n"
     "two fields. Exit 0 when nothing differs, 3 when something does. One FILE may be -\n"
     "(standard input)",
     diffCommand},
    {"scan", "[--quick] [--from A] [--to B] [--json]", kLinkOptions | kTimeOptions | kQuick | kAddressRange | kJson, 0, 0,
     "look for devices: print one line per device found (address, then baud rate and format or\n"
     "the TCP framing); reads only; progress on stderr. Serial: every baud rate and format,\n"
     "address 1 and --id first, then 1..247 (--quick: the first pass only); TCP: both framings\n"
     "(--mbap: Modbus TCP only). --from/--to: only the addresses A..B. A TCP device that answers\n"
     "every address is one line, \"address 1 (answers every address)\". Replies that are no TVK\n"
     "are named (exception, another address, damaged). Reply time-out: --timeout, else [Link]\n"
     "FinderReplyTimeout. --json: one array of {address, framing, baud, format, model, version}.\n"
     "Exit 0 when a device was found",
     scanCommand},
    {"history", "[--json]", kJson, 0, 0,
     "the change history: every configuration write the program and tvk-cli sent (write,\n"
     "write-range, restore, the program's saves), newest first, with the settings each one\n"
     "changed; no LINK needed. --json: one JSON array, each record with id, time, link, block,\n"
     "start, count, outcome (taken, refused, no-reply), undoOf and the changed settings (key,\n"
     "name, before, after, and rawBefore, rawAfter: the values as the device holds them). File:\n"
     "journal.jsonl in $TVK_DATA_DIR, else $TVK_CONFIG_DIR, else ~/.local/share/tvk",
     historyCommand},
    {"undo", "ID", kLinkOptions | kTimeOptions | kPasswords, 1, 1,
     "take back record ID: the block is read; only when it still holds what that record wrote\n"
     "are the bytes it held before written (with the password the block needs); otherwise\n"
     "nothing is written and the differences are shown (exit 1). Only configuration is undone\n"
     "(never a password, never the energy reset); an ID that names no single consistent record\n"
     "is refused (exit 1)",
     undoCommand},
    {"fleet", "backup INVENTORY DIR | diff INVENTORY FILE | read INVENTORY BLOCK [--jobs N]",
     kTimeOptions | kJobs, 3, 3,
     "the same command on every device of an inventory: a CSV file whose first line is\n"
     "name,link,id (optional columns equipment-password-env, relay-password-env: the names of\n"
     "environment variables holding the passwords); link as on this command line (--tcp\n"
     "host:502, --tcp 127.0.0.1:5020 --mbap, --serial /dev/ttyUSB0 --baud 19200). backup: one\n"
     "file DIR/NAME.cfg per device (an existing one replaced only by a whole backup); diff: which\n"
     "devices differ from FILE, and how; read: BLOCK of every device as KEY = VALUE lines.\n"
     "Devices on different links run in parallel, at most N at a time (--jobs, default 1);\n"
     "devices on one serial line or TCP server one after another. One summary line per device,\n"
     "a table at the end. Exit 0 when every device succeeded (diff: and none differs), 3 when\n"
     "some differ, 1 when one failed",
     fleetCommand},
    {"watch", "BLOCK [--interval S] [--count N] [--csv FILE]", kLinkOptions | kTimeOptions | kWatch, 1, 1,
     "read a block of measured values again and again: every S seconds (default 1, the status\n"
     "screen's rate; at least the link's pause, [Link] Pause; at most 86400), N times (default:\n"
     "until Ctrl+C or a termination request). One line per read on standard output: the time\n"
     "(ISO 8601 with the offset from UTC), then KEY=VALUE [UNIT] per value; a failed read is\n"
     "the time and the failure, never old values. Reads keep to their schedule (start + k x S):\n"
     "a read that overruns skips the reads it missed. --csv FILE: every read also one row of a\n"
     "CSV file (a first line \"# \" with the device's model and version, the link and the\n"
     "address; then \"time,NAME [UNIT],...\"; a failed read is a row of empty cells); an existing\n"
     "FILE is appended to only when it has the same header. The file is complete when watch\n"
     "ends, by N reads or by Ctrl+C. Exit 0 when every read succeeded, 1 when one failed or the\n"
     "file could not be written (watch then stops), 2 when FILE cannot be used",
     watchCommand},
};

// The full help's head. It ends with "  COMMAND:" so that fullHelp can append each command's
// entry, indented by four, directly under it.
const char kLinkHelp[] =
    "usage: tvk-cli LINK [--id N] [PASSWORDS] [--timeout S] [--retries N] COMMAND [ARGS]\n"
    "       tvk-cli help [COMMAND]   tvk-cli COMMAND --help   tvk-cli --version\n"
    "  LINK, exactly one of:\n"
    "    --tcp HOST:PORT     TCP link (HOST a name, an IPv4 address or an IPv6 address, [::1]:502);\n"
    "                        Modbus TCP framing when PORT is 502, RTU frames with CRC otherwise\n"
    "                        (tvk-sim --tcp HOST:PORT answers by the same rule)\n"
    "    --mbap              with --tcp: Modbus TCP framing whatever the port (as port number 100 does)\n"
    "    --serial DEVICE     serial link on DEVICE (/dev/ttyUSB0, /dev/pts/7, COM3), with\n"
    "                        --baud N (default 9600) and --format 0..3 (character format code, default 0:\n"
    "                        0 8N1, 1 8O1, 2 8E1, 3 8N2)\n"
    "  --id N                slave address, default 1\n"
    "  --verbose             every frame on stderr in hex with its time, round trip and result\n"
    "                        (password values shown as **)\n"
    "  --timeout S           for this run: every time-out of the link (reply, connect, the scan's\n"
    "                        probe) S seconds instead of the settings file's\n"
    "  --retries N           for this run: a request is sent again up to N times while no reply\n"
    "                        begins (the link's own rule: serial 2, TCP 0)\n"
    "  PASSWORDS: --equipment-password N, --relay-password N\n"
    "                        write the password first (unlocks the protected registers); N is\n"
    "                        the number, or - to read it from the first line of standard input\n"
    "                        (both -: equipment on the first line, relays on the second)\n"
    "  --equipment-password-env VAR, --relay-password-env VAR\n"
    "                        the same, the number taken from environment variable VAR (a number\n"
    "                        on the command line can be seen by other users of the machine)\n"
    "  COMMAND:\n";

// Appended after the last command's entry in the full help; the per-command help does not carry
// it.
const char kTail[] =
    "  Every write, write-range and restore is recorded in the change history (password values\n"
    "  never); a history that cannot be written is said on stderr, the write goes on.\n"
    "  LINK options, --id and the passwords at most once each. Numbers (ports, --id, --baud,\n"
    "  START, COUNT) are decimal, leading zeros allowed, or hexadecimal after 0x; values are\n"
    "  printed with a decimal point whatever the locale.\n"
    "  Exit status: 0 success; 1 device or link failure (one line on stderr), or a restore the\n"
    "  device did not take as sent; 2 usage error, or a file that cannot be read or written or is\n"
    "  not a configuration file; 3 diff: the configurations differ\n"
    "  Time constants of the link: [Link] group of the settings file (see link/timing.h).\n";

// Widest line blockList builds, counting its 24-space indent; a single name longer than the room
// left after the indent still makes a line wider than this.
constexpr int kWidth = 95;

// "BLOCK: a b c ..." under a command, wrapped to the width.
QByteArray blockList(const QStringList &names)
{
    // Each line, the first and every continuation, starts with the same 24 spaces; only the first
    // carries "BLOCK:".
    const QByteArray indent(24, ' ');
    QByteArray out, line = indent + "BLOCK:";
    for (const QString &n : names) {
        const QByteArray word = n.toLatin1();
        // The 1 is the space before the word. With the first line at 30 characters (24 +
        // "BLOCK:"), a 10-character name gives 30 + 1 + 10 = 41, which fits. A line at 90 plus a
        // 6-character name gives 97 > 95, so the line is flushed and the name starts the next one.
        if (line.size() + 1 + word.size() > kWidth) {
            out += line + '\n';
            line = indent + word;
        } else {
            line += ' ' + word;
        }
    }
    // The unfinished line is always flushed, so an empty list still yields one line, the indent
    // and "BLOCK:".
    return out + line + '\n';
}

// A command's entry: "    name synopsis" and its help lines indented under it.
QByteArray entry(const Command &c)
{
    // The help text is split on its own line breaks so that every line of it gets the same 8-space
    // indent under the name line.
    QByteArray out = QByteArray("    ") + c.name + ' ' + c.synopsis + '\n';
    for (const QByteArray &line : QByteArray(c.help).split('\n'))
        out += QByteArray(8, ' ') + line + '\n';
    // Chosen by handler, not by name: only the read, watch and write rows get a list, and fleet's
    // "read" sub-command gets none because its handler is fleetCommand.
    if (c.handler == readCommand)
        out += blockList(readBlockNames());
    else if (c.handler == watchCommand)
        out += blockList(watchBlockNames());
    else if (c.handler == writeCommand)
        out += blockList(writeBlockNames());
    return out;
}

// The link help, then every row of kCommands in table order, then the tail; printed for "help"
// alone and for --help with no command.
QByteArray fullHelp()
{
    QByteArray out = kLinkHelp;
    for (const Command &c : kCommands)
        out += entry(c);
    return out + kTail;
}

// The usage prefix depends on the row's options. For show (kJson only) it is "usage: tvk-cli show
// FILE [--json]"; for read it is "usage: tvk-cli LINK [--id N] [PASSWORDS] read BLOCK [--names |
// --json]". The entry that follows repeats the name and synopsis with the help under them.
QByteArray commandHelp(const Command &c)
{
    QByteArray out = QByteArray("usage: tvk-cli ")
                     + ((c.options & kLinkOptions) ? "LINK [--id N] " : "")
                     + ((c.options & kPasswords) ? "[PASSWORDS] " : "") + c.name + ' ' + c.synopsis
                     + "\n" + entry(c);
    // Only read lists every block's keys, taken from readBlockKeys.
    if (c.handler == readCommand)
        out += "  The values' keys, block by block, in the order they are printed:\n" + readBlockKeys();
    if (c.options & kLinkOptions)
        out += "  LINK, --id, PASSWORDS, --timeout, --retries: see tvk-cli --help\n";
    return out;
}

// Exact, case-sensitive match. The pointer is into the static table, so it stays valid for the
// program's life; nullptr when no row matches.
const Command *findCommand(const QString &name)
{
    for (const Command &c : kCommands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// value: whether the option takes an argument. set is tested against Command::options to decide
// whether a command accepts it.
struct OptionRow {
    const char *name;
    bool value;
    unsigned set; // the OptionSet it belongs to (0: every command)
};
// Every row is registered with the parser in this order. The same order decides which misplaced
// option is reported first when several are given.
const OptionRow kOptions[] = {
    {"tcp", true, kLinkOptions},          {"serial", true, kLinkOptions},
    {"mbap", false, kLinkOptions},        {"baud", true, kLinkOptions},
    {"format", true, kLinkOptions},       {"id", true, kLinkOptions},
    {"verbose", false, kLinkOptions},     {"timeout", true, kTimeOptions},
    {"retries", true, kTimeOptions},      {"equipment-password", true, kPasswords},
    {"relay-password", true, kPasswords}, {"equipment-password-env", true, kPasswords},
    {"relay-password-env", true, kPasswords},
    {"json", false, kJson},               {"names", false, kNames},
    {"quick", false, kQuick},             {"from", true, kAddressRange},
    {"to", true, kAddressRange},          {"no-verify", false, kNoVerify},
    {"jobs", true, kJobs},
    {"interval", true, kWatch},           {"count", true, kWatch},
    {"csv", true, kWatch},
};

// The range is inclusive, 0.02 to 600 seconds. A value that is not a number fails both
// comparisons, so the negated test rejects it too. On failure *out is left as it was, so
// Run::timeout keeps its -1.
bool parseSeconds(const QString &s, double *out)
{
    bool ok = false;
    const double v = s.toDouble(&ok); // QString reads the C locale's point
    if (!ok || !(v >= 0.02 && v <= 600))
        return false;
    *out = v;
    return true;
}

} // namespace

int usage(const QString &why, const QString &command)
{
    // With a command, the hint points to that command's help ("Try 'tvk-cli help read'"); without
    // one, to the full help.
    const QString help = command.isEmpty() ? QStringLiteral("Try 'tvk-cli --help'")
                                           : QStringLiteral("Try 'tvk-cli help %1'").arg(command);
    std::fprintf(stderr, "tvk-cli: %s\n%s.\n", why.toLocal8Bit().constData(), help.toLocal8Bit().constData());
    return kUsage;
}

// The range is inclusive, and *out is untouched on failure. "0X1f" is 31, since the prefix test
// ignores case. "010" is read base 10 as 10. A bare "0x" leaves an empty string, which does not
// parse, and "-5" parses but then fails any range whose low end is above -5.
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

} // namespace cli

using namespace cli;

// Order matters: parse, --version, the help forms, the command's name, repeated options, options
// the command does not take, the argument count, each option's value, the passwords, then the
// handler. Every check before the handler returns kUsage or kOk without touching a link.
int tvkCliMain(int argc, char **argv)
{
    // QCommandLineParser::parse takes the first element as the program's name and skips it, so one
    // is put in front of the real arguments.
    QStringList args{QStringLiteral("tvk-cli")};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // "-tcp" is then the same as "--tcp", and a single-dash word is never split into letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options may follow the command and its arguments, as in "read status --json".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringLiteral("version")));
    for (const OptionRow &o : kOptions)
        parser.addOption(o.value ? QCommandLineOption(QString::fromLatin1(o.name), QString(), QStringLiteral("V"))
                                 : QCommandLineOption(QString::fromLatin1(o.name)));
    // Fails on an unknown option or a value option with no value. Qt's text ends with a period
    // that is dropped, because usage prints its own line and hint.
    if (!parser.parse(args)) {
        QString why = parser.errorText();
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        return usage(why);
    }
    QStringList positional = parser.positionalArguments();
    const bool help = parser.isSet(QStringLiteral("help"));
    // Checked before any command, so --version wins over everything else on the line.
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("tvk-cli %s\n", TVK_VERSION);
        return kOk;
    }
    // "help" as the first positional is handled before --help: "help" alone gives the full help,
    // "help NAME" that command's help, and an unknown NAME or a third word a usage error.
    if (!positional.isEmpty() && positional[0] == QLatin1String("help")) {
        if (positional.size() == 1) {
            std::fputs(fullHelp().constData(), stdout);
            return kOk;
        }
        const Command *c = findCommand(positional[1]);
        if (!c || positional.size() > 2)
            return usage(QStringLiteral("help takes the name of a command"));
        std::fputs(commandHelp(*c).constData(), stdout);
        return kOk;
    }
    if (help && positional.isEmpty()) {
        std::fputs(fullHelp().constData(), stdout);
        return kOk;
    }
    if (positional.isEmpty())
        return usage(QStringLiteral("no command"));
    const Command *command = findCommand(positional[0]);
    if (!command)
        return usage(QStringLiteral("unknown command ") + positional[0]);
    // "COMMAND --help" prints that command's help even when its arguments or options would not
    // pass the checks below.
    if (help) {
        std::fputs(commandHelp(*command).constData(), stdout);
        return kOk;
    }

    // Every option at most once: a link or device option given twice is a mistake, never
    // "the last one wins".
    const QStringList given = parser.optionNames();
    // optionNames lists each occurrence as given, so "--id 1 --id 2" has "id" twice and is refused
    // before any value is read.
    for (const QString &name : given)
        if (given.count(name) > 1)
            return usage(QStringLiteral("--%1 given twice").arg(name));
    // Options where they do not belong.
    Run run;
    run.command = command->name;
    // For the first option, in kOptions order, that is set but not in the command's set: a command
    // without link options that is given a link or password option gets the "reads files only"
    // message, and anything else gets the generic one.
    for (const OptionRow &o : kOptions) {
        const QString name = QString::fromLatin1(o.name);
        if (!parser.isSet(name) || (command->options & o.set))
            continue;
        if (!(command->options & kLinkOptions) && (o.set & (kLinkOptions | kPasswords)))
            return usage(QStringLiteral("%1 reads files only: it takes no LINK, password or --verbose")
                             .arg(run.command), run.command);
        return usage(QStringLiteral("--%1 does not go with %2").arg(name, run.command), run.command);
    }
    // The arguments after the command's name. diff with three files, or read with none, fails here
    // and repeats the synopsis.
    run.args = positional.mid(1);
    if (run.args.size() < command->minArgs || run.args.size() > command->maxArgs)
        return usage(QStringLiteral("%1 takes %2").arg(run.command, QString::fromLatin1(command->synopsis)),
                     run.command);

    const auto value = [&](const char *name) { return parser.value(QString::fromLatin1(name)); };
    const auto isSet = [&](const char *name) { return parser.isSet(QString::fromLatin1(name)); };
    run.tcp = value("tcp");
    run.serial = value("serial");
    // "--tcp=" sets the option with an empty value; it is refused here rather than left for the
    // link to fail on.
    if (isSet("tcp") && run.tcp.isEmpty())
        return usage(QStringLiteral("--tcp needs HOST:PORT"));
    if (isSet("serial") && run.serial.isEmpty())
        return usage(QStringLiteral("--serial needs a device"));
    run.mbap = isSet("mbap");
    run.verbose = isSet("verbose");
    run.json = isSet("json");
    run.names = isSet("names");
    run.quick = isSet("quick");
    run.noVerify = isSet("no-verify");
    // --id accepts 0..255, while --from and --to accept only 1..247. Each field keeps its Run
    // default (id 1, baud 9600, format 0) when the option is absent.
    if (isSet("id") && !parseInt(value("id"), 0, 255, &run.id))
        return usage(QStringLiteral("--id needs a slave address 0..255"));
    if (isSet("baud") && !parseInt(value("baud"), 1, 10000000, &run.baud))
        return usage(QStringLiteral("--baud needs a baud rate"));
    if (isSet("format") && !parseInt(value("format"), 0, 3, &run.format))
        return usage(QStringLiteral("--format needs 0..3"));
    if (isSet("timeout") && !parseSeconds(value("timeout"), &run.timeout))
        return usage(QStringLiteral("--timeout needs seconds, 0.02..600"));
    if (isSet("retries") && !parseInt(value("retries"), 0, 99, &run.retries))
        return usage(QStringLiteral("--retries needs a number 0..99"));
    if (isSet("from") && !parseInt(value("from"), 1, 247, &run.from))
        return usage(QStringLiteral("--from needs a slave address 1..247"), run.command);
    if (isSet("to") && !parseInt(value("to"), 1, 247, &run.to))
        return usage(QStringLiteral("--to needs a slave address 1..247"), run.command);
    if (isSet("jobs") && !parseInt(value("jobs"), 1, 64, &run.jobs))
        return usage(QStringLiteral("--jobs needs a number 1..64"), run.command);
    // watch checks these itself (its messages are labels of the language file).
    run.watchOptions = {{isSet("interval"), value("interval")}, {isSet("count"), value("count")},
                        {isSet("csv"), value("csv")}};
    // Both set at once is refused, whether or not the command takes both.
    if (run.json && run.names)
        return usage(QStringLiteral("--json and --names: one of them"), run.command);

    // The passwords' sources; one source each.
    struct PasswordOption {
        const char *value, *env;
        PasswordSource *source;
    };
    // The same rules for both kinds of password. The number and the -env form together are
    // refused. "-" selects standard input, and any other non-empty text is kept as the number,
    // unchecked here. An -env name must be non-empty and contain no '='; whether the variable
    // exists is not checked here.
    for (const PasswordOption &p : {PasswordOption{"equipment-password", "equipment-password-env", &run.equipment},
                                    PasswordOption{"relay-password", "relay-password-env", &run.relay}}) {
        if (isSet(p.value) && isSet(p.env))
            return usage(QStringLiteral("--%1 is given twice (as --%2)").arg(QLatin1String(p.value), QLatin1String(p.env)));
        if (isSet(p.value)) {
            const QString v = value(p.value);
            if (v.isEmpty())
                return usage(QStringLiteral("--%1 needs a number, or - for standard input").arg(QLatin1String(p.value)));
            *p.source = {v == QLatin1String("-") ? PasswordSource::Stdin : PasswordSource::Value, v};
        } else if (isSet(p.env)) {
            const QString v = value(p.env);
            if (v.isEmpty() || v.contains(QLatin1Char('=')))
                return usage(QStringLiteral("--%1 needs the name of an environment variable").arg(QLatin1String(p.env)));
            *p.source = {PasswordSource::Env, v};
        }
    }
    // The handler's return value is the process's exit code.
    return command->handler(run);
}
