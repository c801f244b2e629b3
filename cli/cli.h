#pragma once
// tvk-cli inside: what a command line asked for (Run), the command table's row (Command),
// and the commands' handlers. The table and the parsing are in command_line.cpp, the
// handlers of the device and file commands in commands.cpp, the fleet in fleet.cpp.
#include <QString>
#include <QStringList>

namespace cli {

// Where a password comes from: the command line, an environment variable, or a line of
// standard input ("-").
struct PasswordSource {
    enum Kind { None, Value, Env, Stdin } kind = None;
    QString text; // the number, or the variable's name
};

// The options a command takes (Command::options).
enum OptionSet : unsigned {
    kLinkOptions = 1u << 0,  // --tcp --serial --mbap --baud --format --id --verbose
    kTimeOptions = 1u << 1,  // --timeout --retries
    kPasswords = 1u << 2,    // --equipment-password[-env] --relay-password[-env]
    kJson = 1u << 3,
    kNames = 1u << 4,
    kQuick = 1u << 5,
    kAddressRange = 1u << 6, // --from --to
    kNoVerify = 1u << 7,
    kJobs = 1u << 8,
    kWatch = 1u << 9,        // --interval --count --csv
};

struct Run {
    QString command;
    QStringList args; // the command's arguments, after its name

    QString tcp, serial;
    bool mbap = false, verbose = false;
    int id = 1, baud = 9600, format = 0;
    double timeout = -1; // seconds; < 0: the settings' time constants
    int retries = -1;    // < 0: the link's own number of attempts
    PasswordSource equipment, relay;

    bool json = false, names = false, quick = false, noVerify = false;
    int from = -1, to = -1; // scan's address range (-1: not given)
    int jobs = 1;

    // watch: --interval, --count, --csv as given (whether given, the text).
    struct Given {
        bool set = false;
        QString text;
    };
    struct {
        Given interval, count, csv;
    } watchOptions;

    bool hasLink() const { return !tcp.isEmpty() || !serial.isEmpty(); }
};

struct Command {
    const char *name;
    const char *synopsis; // the arguments and options after the name
    unsigned options;     // OptionSet
    int minArgs, maxArgs;
    const char *help;     // the lines under "name synopsis" in the help, indented by 4
    int (*handler)(Run &);
};

// Exit codes.
inline constexpr int kOk = 0, kFailed = 1, kUsage = 2, kDiffer = 3;

// "tvk-cli: WHY" and where help is; returns kUsage.
int usage(const QString &why, const QString &command = {});
// One line "tvk-cli: WHAT" with the link's notices; returns kFailed.
int failure(const QString &what);

// A number as a person writes it: decimal, leading zeros included ("010" is ten, as in a
// spreadsheet), or hexadecimal after "0x".
bool parseInt(const QString &s, int lo, int hi, int *out);

// The handlers.
int readCommand(Run &);
int writeCommand(Run &);
int readRangeCommand(Run &);
int writeRangeCommand(Run &);
int backupCommand(Run &);
int restoreCommand(Run &);
int showCommand(Run &);
int diffCommand(Run &);
int scanCommand(Run &);
int historyCommand(Run &);
int undoCommand(Run &);
int fleetCommand(Run &);
int watchCommand(Run &);

// For help read: each readable block with its values' keys.
QByteArray readBlockKeys();
// The readable and writable blocks' names, for the help's lists.
QStringList readBlockNames();
QStringList writeBlockNames();
QStringList watchBlockNames();

} // namespace cli
