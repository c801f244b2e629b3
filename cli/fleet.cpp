/*
 * Reads a CSV inventory of devices, then runs one child copy of this program per device to back it
 * up, diff it against a config file, or read a block. parseInventory checks the header and each
 * row into Device records, using splitCsv, checkLink, deviceName and variableName. fleetCommand
 * groups the devices by their link's line key into queues. It starts children from those queues up
 * to run.jobs at a time, but never two on one line. Each child's finish handler records a Job,
 * prints its summary and starts more work; a local event loop runs until every job is done, then a
 * table is printed. The exit code is kFailed if any device failed, otherwise kDiffer if any
 * differ, otherwise kOk.
 */
#include "cli/fleet.h"

#include "cli/cli.h"
#include "device/configfile.h"
#include "platform/file_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace fleet {
namespace {

// One CSV line into its fields; quotes as in RFC 4180 ("" inside quotes is one quote).
bool splitCsv(const QString &line, QStringList *fields)
{
    // quoted means inside quotes; wasQuoted means the field began with a quote, so its text is
    // kept untrimmed and only whitespace may follow the closing quote. Example: ` "a,b" , c` gives
    // the fields `a,b` and `c`.
    fields->clear();
    QString field;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote, and the second is skipped:
                // "x""y" gives x"y.
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            // A quote opens quoting only if the field so far is whitespace and was not already
            // quoted; clear() drops that leading whitespace. Elsewhere a quote is plain text, so
            // a"b stays a"b.
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == QLatin1Char(',')) {
            *fields << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            field += c;
        } else if (!c.isSpace()) {
            return false; // text after a closing quote
        }
    }
    // The last field is added after the loop, so an empty line yields one empty field and a
    // trailing comma yields a final empty field.
    if (quoted)
        return false;
    *fields << (wasQuoted ? field : field.trimmed());
    return true;
}

// Splits the link cell on whitespace and accepts only the five link options, each at most once.
// --mbap takes no value; the others need a following word that does not start with "--". The words
// go into link unchanged, to be handed to the child. line becomes a queue key. Example: "--tcp
// Host:502 --mbap" gives the link [--tcp, Host:502, --mbap] and the line "tcp:host:502".
bool checkLink(const QString &text, QStringList *link, QString *line, QString *why)
{
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString tcp, serial;
    QSet<QString> seen;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        const bool takesValue = w == QLatin1String("--tcp") || w == QLatin1String("--serial")
                                || w == QLatin1String("--baud") || w == QLatin1String("--format");
        if (!takesValue && w != QLatin1String("--mbap")) {
            *why = QStringLiteral("link: %1 is not a link option (--tcp, --serial, --mbap, --baud, --format)").arg(w);
            return false;
        }
        if (seen.contains(w)) {
            *why = QStringLiteral("link: %1 given twice").arg(w);
            return false;
        }
        seen.insert(w);
        *link << w;
        if (!takesValue)
            continue;
        if (i + 1 >= words.size() || words[i + 1].startsWith(QLatin1String("--"))) {
            *why = QStringLiteral("link: %1 needs a value").arg(w);
            return false;
        }
        const QString v = words[++i];
        *link << v;
        if (w == QLatin1String("--tcp"))
            tcp = v;
        else if (w == QLatin1String("--serial"))
            serial = v;
    }
    // Rejects both missing and both given; a value is never empty because empty words are skipped.
    if (tcp.isEmpty() == serial.isEmpty()) {
        *why = QStringLiteral("link: exactly one of --tcp and --serial");
        return false;
    }
    *line = tcp.isEmpty() ? QStringLiteral("serial:") + serial : QStringLiteral("tcp:") + tcp.toLower();
    return true;
}

bool variableName(const QString &s)
{
    // 1 to 128 characters, not starting with a digit.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return re.match(s).hasMatch();
}

// A device's name becomes a file name: letters, digits, '.', '_', '-', not starting with '.'.
bool deviceName(const QString &s)
{
    // The first character class leaves out '.', and the total length is 1 to 64.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$"));
    return re.match(s).hasMatch();
}

} // namespace

// The first line that is neither blank nor a '#' comment is the header. Its columns may come in
// any order and any case; name, link and id are required, and absent columns read as empty. On
// failure, why gets "line N: ...", and devices may still hold the rows parsed before it.
bool parseInventory(const QByteArray &text, std::vector<Device> *devices, QString *why)
{
    devices->clear();
    if (text.size() > kMaxInventoryBytes) {
        *why = QStringLiteral("more than %1 bytes").arg(kMaxInventoryBytes);
        return false;
    }
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // column[k] is the field index of kColumns[k] in each row, or -1 when the header lacks it.
    int column[5] = {-1, -1, -1, -1, -1}; // name, link, id, equipment env, relay env
    static const char *const kColumns[5] = {"name", "link", "id", "equipment-password-env",
                                            "relay-password-env"};
    bool header = false;
    QSet<QString> names;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // Strips the carriage return from CRLF line endings.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blank and comment lines are skipped anywhere, including before the header.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const auto fail = [&](const QString &what) {
            *why = QStringLiteral("line %1: %2").arg(n + 1).arg(what);
            return false;
        };
        QStringList fields;
        if (!splitCsv(line, &fields))
            return fail(QStringLiteral("unbalanced quotes"));
        if (!header) {
            for (int c = 0; c < int(fields.size()); ++c) {
                int known = -1;
                for (int k = 0; k < 5; ++k)
                    if (fields[c].toLower() == QLatin1String(kColumns[k]))
                        known = k;
                if (known < 0)
                    return fail(QStringLiteral("unknown column \"%1\" (name, link, id, "
                                               "equipment-password-env, relay-password-env)").arg(fields[c]));
                if (column[known] >= 0)
                    return fail(QStringLiteral("column %1 twice").arg(QLatin1String(kColumns[known])));
                column[known] = c;
            }
            if (column[0] < 0 || column[1] < 0 || column[2] < 0)
                return fail(QStringLiteral("the header needs the columns name, link and id"));
            header = true;
            continue;
        }
        // Checked before a row is added, so only the row after the kMaxDevices-th fails.
        if (devices->size() >= size_t(kMaxDevices))
            return fail(QStringLiteral("more than %1 devices").arg(kMaxDevices));
        // fields.value gives an empty string past the row's end, so a short row leaves its later
        // columns empty. An empty name or link is rejected; empty env columns are allowed.
        const auto field = [&](int k) { return column[k] >= 0 ? fields.value(column[k]) : QString(); };
        Device d;
        d.name = field(0);
        if (!deviceName(d.name))
            return fail(QStringLiteral("name \"%1\": 1 to 64 letters, digits, '.', '_' or '-', "
                                       "not starting with '.'").arg(d.name.left(80)));
        // Names are compared lowercased because they become file names: "A" and "a" clash.
        if (names.contains(d.name.toLower()))
            return fail(QStringLiteral("name %1 is given twice").arg(d.name));
        names.insert(d.name.toLower());
        QString reason;
        if (!checkLink(field(1), &d.link, &d.line, &reason))
            return fail(d.name + ": " + reason);
        // The slave address must be in 1..247, the range passed to cli::parseInt.
        if (!cli::parseInt(field(2), 1, 247, &d.id))
            return fail(d.name + QStringLiteral(": id is a slave address 1..247"));
        d.equipmentEnv = field(3);
        d.relayEnv = field(4);
        for (const QString &env : {d.equipmentEnv, d.relayEnv})
            if (!env.isEmpty() && !variableName(env))
                return fail(d.name + QStringLiteral(": \"%1\" is no environment variable name").arg(env.left(80)));
        devices->push_back(d);
    }
    // A file with only comments or blank lines has no header and is rejected.
    if (!header) {
        *why = QStringLiteral("no header line (name,link,id)");
        return false;
    }
    return true;
}

} // namespace fleet

namespace cli {
namespace {

using fleet::Device;

enum class Outcome { Ok, Differ, Failed };

// One Job per device, at the same index as in devices.
struct Job {
    const Device *device = nullptr;
    Outcome outcome = Outcome::Failed;
    QString detail;  // the failure's line, or "N differ"
    QByteArray out;  // the child's standard output
    double seconds = 0;
};

// Bounds on a child: its output, and its time (a device that hangs is given up).
constexpr qint64 kMaxChildOutput = 1024 * 1024;
// 15 minutes, in milliseconds (900000).
constexpr int kChildMs = 15 * 60 * 1000;

// Takes the first line of at most 4096 bytes of the child's stderr, trimmed. The 9-character
// "tvk-cli: " prefix is dropped so the summary does not repeat it.
QString firstLine(const QByteArray &err)
{
    QString s = QString::fromUtf8(err.left(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (s.startsWith(QLatin1String("tvk-cli: ")))
        s = s.mid(9);
    return s;
}

// Prints "name: result (1.23 s)", then each non-empty line of the child's stdout indented by four
// spaces. The bytes go through fwrite, so the child's output is written as it came.
void printSummary(const Job &j, const QString &verb)
{
    QString line = j.device->name + QStringLiteral(": ");
    // (no QString::arg on texts from the inventory: a '%' in them is no marker)
    switch (j.outcome) {
    case Outcome::Ok: line += verb; break;
    case Outcome::Differ: line += j.detail; break;
    case Outcome::Failed: line += QStringLiteral("failed: ") + j.detail; break;
    }
    line += QStringLiteral(" (") + QString::number(j.seconds, 'f', 2) + QStringLiteral(" s)");
    QByteArray text = line.toUtf8() + '\n';
    for (const QByteArray &l : j.out.split('\n'))
        if (!l.isEmpty())
            text += "    " + l + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// Column widths start at 4, the length of the headers "name" and "link", and grow to the longest
// entry. leftJustified pads but never truncates. The result column is 7 wide and the id column 3.
void printTable(const std::vector<Job> &jobs)
{
    int nameWidth = 4, linkWidth = 4;
    for (const Job &j : jobs) {
        nameWidth = std::max(nameWidth, int(j.device->name.size()));
        linkWidth = std::max(linkWidth, int(j.device->link.join(' ').size()));
    }
    const auto row = [&](const QString &name, const QString &link, const QString &id,
                         const QString &result, const QString &seconds) {
        return name.leftJustified(nameWidth) + QStringLiteral("  ") + link.leftJustified(linkWidth)
               + QStringLiteral("  ") + id.rightJustified(3) + QStringLiteral("  ")
               + result.leftJustified(7) + QStringLiteral("  ") + seconds.rightJustified(7) + QLatin1Char('\n');
    };
    QString out = row(QStringLiteral("name"), QStringLiteral("link"), QStringLiteral("id"),
                      QStringLiteral("result"), QStringLiteral("seconds"));
    int ok = 0, differ = 0, failed = 0;
    for (const Job &j : jobs) {
        // One ternary names the result, and the same choice picks which counter to increment.
        const char *result = j.outcome == Outcome::Ok ? "ok" : j.outcome == Outcome::Differ ? "differ" : "failed";
        (j.outcome == Outcome::Ok ? ok : j.outcome == Outcome::Differ ? differ : failed)++;
        out += row(j.device->name, j.device->link.join(' '), QString::number(j.device->id),
                   QLatin1String(result), QString::number(j.seconds, 'f', 2));
    }
    // The footer starts with '#', like a comment line.
    out += QStringLiteral("# %1 devices: %2 ok, %3 differ, %4 failed\n").arg(jobs.size()).arg(ok).arg(differ).arg(failed);
    std::fputs(out.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

// Expects run.args to hold the action, the inventory path and the target. Bad arguments or
// inventories go through usage, which ends the command before any child starts.
int fleetCommand(Run &run)
{
    const QString action = run.args[0], inventoryPath = run.args[1], target = run.args[2];
    if (action != QLatin1String("backup") && action != QLatin1String("diff") && action != QLatin1String("read"))
        return usage(QStringLiteral("fleet takes backup, diff or read, not %1").arg(action), run.command);
    if (inventoryPath == QLatin1String("-") || target == QLatin1String("-"))
        return usage(QStringLiteral("fleet reads and writes files, not standard input or output"), run.command);
    QByteArray text;
    QString why;
    if (!fileio::readRegularFile(inventoryPath, fleet::kMaxInventoryBytes, &text, &why))
        return usage(inventoryPath + ": " + why, run.command);
    std::vector<Device> devices;
    if (!fleet::parseInventory(text, &devices, &why))
        return usage(inventoryPath + ": " + why, run.command);
    if (devices.empty())
        return usage(inventoryPath + QStringLiteral(": no device"), run.command);

    // What each child runs after its link options.
    QStringList tail;
    QString verb = QStringLiteral("ok");
    if (action == QLatin1String("backup")) {
        // mkpath also succeeds if the folder exists; the isDir check rejects a target that is an
        // existing file.
        if (!QDir().mkpath(target) || !QFileInfo(target).isDir())
            return usage(target + QStringLiteral(": not a folder that can be made"), run.command);
        verb = QStringLiteral("backed up");
    } else if (action == QLatin1String("diff")) {
        // The config file is read here only to check it, so a bad file is one usage error rather
        // than a failure per device; image is then discarded.
        configfile::Image image{};
        const configfile::Result r = configfile::readFile(target, &image, &why);
        if (r != configfile::Result::Ok)
            return usage(target + ": " + why, run.command);
        verb = QStringLiteral("same");
        tail << QStringLiteral("diff") << QFileInfo(target).absoluteFilePath();
    } else {
        // A block name unknown to readBlockNames is a usage error.
        if (!readBlockNames().contains(target))
            return usage(QStringLiteral("unknown block ") + target, run.command);
        tail << QStringLiteral("read") << target << QStringLiteral("--names");
    }
    // --timeout is passed only when positive and --retries only when non-negative; otherwise the
    // children use their own defaults. 'g' with 9 digits writes 2.5 as "2.5".
    QStringList timeOptions;
    if (run.timeout > 0)
        timeOptions << QStringLiteral("--timeout") << QString::number(run.timeout, 'g', 9);
    if (run.retries >= 0)
        timeOptions << QStringLiteral("--retries") << QString::number(run.retries);

    // One queue per line: the devices of one serial line or TCP server one after another.
    std::map<QString, std::deque<size_t>> queues;
    // lineOrder keeps the order in which lines first appear in the inventory; the std::map alone
    // would walk its keys in sorted order.
    std::vector<QString> lineOrder;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (!queues.count(devices[i].line))
            lineOrder.push_back(devices[i].line);
        queues[devices[i].line].push_back(i);
    }
    // jobs[i].device is set only when device i finishes.
    std::vector<Job> jobs(devices.size());
    QSet<QString> busy;
    int running = 0;
    size_t finished = 0;
    QEventLoop loop;
    const QString program = QCoreApplication::applicationFilePath();

    // Walks the lines in inventory order and starts the front device of each idle line, stopping
    // once running reaches run.jobs. It runs once at the start and again from each finish handler,
    // so a freed line or slot is refilled at once.
    std::function<void()> startMore = [&] {
        for (const QString &line : lineOrder) {
            if (running >= run.jobs)
                return;
            auto &q = queues[line];
            if (busy.contains(line) || q.empty())
                continue;
            const size_t index = q.front();
            q.pop_front();
            busy.insert(line);
            ++running;
            const Device &d = devices[index];
            // The child gets the link options, --id, the time options and the names (not values)
            // of the password variables, then the action. For backup the action is "backup
            // <target>/<name>.cfg".
            QStringList args = d.link;
            args << QStringLiteral("--id") << QString::number(d.id) << timeOptions;
            if (!d.equipmentEnv.isEmpty())
                args << QStringLiteral("--equipment-password-env") << d.equipmentEnv;
            if (!d.relayEnv.isEmpty())
                args << QStringLiteral("--relay-password-env") << d.relayEnv;
            if (action == QLatin1String("backup"))
                args << QStringLiteral("backup") << QDir(target).absoluteFilePath(d.name + QStringLiteral(".cfg"));
            else
                args << tail;
            // p has no parent and is deleted by deleteLater in done; limit is p's child and goes
            // with it.
            auto *p = new QProcess;
            // The clock is shared so that it lives as long as the copies of done that use it.
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            auto *limit = new QTimer(p);
            limit->setSingleShot(true);
            // A child that runs past kChildMs is killed. It then finishes with a crash exit, which
            // done records as failed.
            QObject::connect(limit, &QTimer::timeout, p, [p] { p->kill(); });
            // done captures fleetCommand's locals by reference, which stay valid because loop.exec
            // runs inside fleetCommand. p, index, line and clock are captured by value because
            // they change each iteration.
            const auto done = [&, p, index, line, clock](bool crashed) {
                Job &j = jobs[index];
                j.device = &devices[index];
                j.seconds = double(clock->nsecsElapsed()) / 1e9;
                // Only the first 1 MiB of each stream is kept.
                j.out = p->readAllStandardOutput().left(kMaxChildOutput);
                const QByteArray err = p->readAllStandardError().left(kMaxChildOutput);
                // A crash maps to -1, which matches no success code and so counts as a failure.
                const int code = crashed ? -1 : p->exitCode();
                if (code == kOk) {
                    j.outcome = Outcome::Ok;
                    if (action == QLatin1String("diff"))
                        j.out.clear(); // "# 0 differ" says nothing the summary does not
                } else if (code == kDiffer && action == QLatin1String("diff")) {
                    // kDiffer counts as "differ" only for the diff action; from any other action
                    // it is a failure.
                    j.outcome = Outcome::Differ;
                    // Non-comment lines are kept as the differences. The "# N differ, ..." line,
                    // without its "# ", becomes the detail shown in the summary.
                    const QList<QByteArray> lines = j.out.split('\n');
                    QByteArray kept;
                    for (const QByteArray &l : lines)
                        if (!l.startsWith('#') && !l.isEmpty())
                            kept += l + '\n';
                        else if (l.startsWith("# ") && l.contains(" differ, "))
                            j.detail = QString::fromUtf8(l.mid(2));
                    j.out = kept;
                } else {
                    j.outcome = Outcome::Failed;
                    // On a crash or failed start the detail is QProcess's error text; otherwise it
                    // is the first stderr line, or the exit status if stderr was empty.
                    j.detail = crashed ? QStringLiteral("tvk-cli did not finish (%1)").arg(p->errorString())
                                       : firstLine(err);
                    if (j.detail.isEmpty())
                        j.detail = QStringLiteral("exit status %1").arg(code);
                    j.out.clear();
                }
                printSummary(j, verb);
                // deleteLater, because this runs inside one of p's own signals.
                p->deleteLater();
                busy.remove(line);
                --running;
                ++finished;
                // After the last job the loop quits; otherwise the freed slot and line are filled.
                if (finished == jobs.size())
                    loop.quit();
                else
                    startMore();
            };
            // Disconnecting after done keeps any later signal from p from calling done again for
            // the same job.
            QObject::connect(p, &QProcess::finished, p, [done, p](int, QProcess::ExitStatus status) {
                done(status != QProcess::NormalExit);
                QObject::disconnect(p, nullptr, nullptr, nullptr);
            });
            QObject::connect(p, &QProcess::errorOccurred, p, [done, p](QProcess::ProcessError e) {
                // Qt does not emit finished for a process that failed to start, so this is the
                // only place such a job is completed.
                if (e == QProcess::FailedToStart) {
                    QObject::disconnect(p, nullptr, nullptr, nullptr);
                    done(true);
                }
            });
            // The child reads end-of-file from stdin instead of the terminal.
            p->setStandardInputFile(QProcess::nullDevice());
            p->start(program, args);
            limit->start(kChildMs);
        }
    };
    // If every child fails to start, done may run inside start() and count all jobs before exec.
    // quit() would then be called before the loop runs, so exec is skipped when nothing is left.
    startMore();
    if (finished < jobs.size())
        loop.exec();
    // The table comes after all per-device summaries.
    printTable(jobs);
    bool anyFailed = false, anyDiffer = false;
    for (const Job &j : jobs) {
        anyFailed = anyFailed || j.outcome == Outcome::Failed;
        anyDiffer = anyDiffer || j.outcome == Outcome::Differ;
    }
    // Failure outranks difference: one failed device and one differing device give kFailed.
    return anyFailed ? kFailed : anyDiffer ? kDiffer : kOk;
}

} // namespace cli
