// tvk-sim: the simulated TVK field device as a program of its own.
#include "sim/sim.h"
#include "platform/file_io.h"

#include "platform/process.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// Printed alone for --help, and after the reason of every argument error.
const char kUsage[] =
    "usage: tvk-sim [--id N] [--equipment-password P] [--relay-password Q] [--image FILE] [--still] "
    "(--tcp HOST:PORT [--framing mbap|rtu] [--idle-timeout S] [--max-connections N] | --pty | "
    "--serial DEVICE [--baud N] [--format F]); --tcp speaks Modbus TCP on port 502 and RTU "
    "frames on any other port unless --framing says otherwise";

// Exit code 2 keeps bad arguments apart from run-time failures, which return 1.
int usage(const QString &why)
{
    std::fprintf(stderr, "tvk-sim: %s; %s\n", qPrintable(why), kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::plainStandardStreams();
    const QStringList args = app.arguments().mid(1);

    sim::Options o;
    // -1 marks an option not given, so only given values are written into the options and later
    // over the loaded image.
    int id = -1, equipmentPw = -1, relayPw = -1, baud = 9600, format = 0;
    QString tcp, serial, framing; // framing: by the port's rule unless given
    bool pty = false;
    // Counts transport options as given, so the same one given twice also fails the check for
    // exactly one.
    int links = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument as the option's value and steps past it; false when the option
        // is the last argument.
        auto value = [&](QString *out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        // Fails for text that is not an integer and for numbers outside lo..hi; *out may already
        // hold the bad number, but the caller then stops with usage.
        auto number = [&](int lo, int hi, int *out) {
            QString v;
            bool ok = false;
            if (value(&v))
                *out = v.toInt(&ok);
            return ok && *out >= lo && *out <= hi;
        };
        if (a == "--help" || a == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        } else if (a == "--version") {
            std::printf("tvk-sim %s\n", TVK_VERSION);
            return 0;
        } else if (a == "--id") {
            if (!number(1, 247, &id))
                return usage("--id needs an address 1..247");
        } else if (a == "--equipment-password") {
            if (!number(0, 9998, &equipmentPw))
                return usage("--equipment-password needs 0..9998");
        } else if (a == "--relay-password") {
            if (!number(0, 9998, &relayPw))
                return usage("--relay-password needs 0..9998");
        } else if (a == "--image") {
            if (!value(&o.imagePath))
                return usage("--image needs a file");
        } else if (a == "--still") {
            o.moving = false;
        } else if (a == "--tcp") {
            if (!value(&tcp) || !tcp.contains(':'))
                return usage("--tcp needs HOST:PORT");
            ++links;
        } else if (a == "--framing") {
            if (!value(&framing) || (framing != "mbap" && framing != "rtu"))
                return usage("--framing is mbap or rtu");
        } else if (a == "--idle-timeout") {
            QString v;
            bool ok = false;
            const double seconds = value(&v) ? v.toDouble(&ok) : 0;
            // The negated comparison also refuses NaN, which a plain seconds < 0 test would let
            // through.
            if (!ok || !(seconds >= 0) || seconds > 86400)
                return usage("--idle-timeout needs seconds 0..86400 (0: never)");
            // Rounded to milliseconds: 1.5 s gives 1500, and 0.0004 s rounds to 0, so it is raised
            // to 1 to keep a positive time-out from meaning never.
            o.idleTimeoutMs = int(seconds * 1000 + 0.5);
            if (seconds > 0 && o.idleTimeoutMs == 0)
                o.idleTimeoutMs = 1;
        } else if (a == "--max-connections") {
            if (!number(1, 10000, &o.maxConnections))
                return usage("--max-connections needs 1..10000");
        } else if (a == "--pty") {
            pty = true;
            ++links;
        } else if (a == "--serial") {
            if (!value(&serial))
                return usage("--serial needs a device");
            ++links;
        } else if (a == "--baud") {
            if (!number(50, 4000000, &baud))
                return usage("--baud needs a rate");
        } else if (a == "--format") {
            if (!number(0, 3, &format))
                return usage("--format is 0 (8N1), 1 (8O1), 2 (8E1) or 3 (8N2)");
        } else {
            return usage("unknown argument " + a);
        }
    }
    // Exactly one of the three transports must be given; none or two end with usage.
    if (links != 1)
        return usage("give exactly one of --tcp, --pty, --serial");
    // The image is read at start and replaced after every accepted write: a FIFO or a device
    // there would block the start or be replaced by a regular file.
    if (!o.imagePath.isEmpty() && !fileio::absentOrRegular(o.imagePath))
        return usage("--image " + o.imagePath + ": " + fileio::notRegularText());

    // Quit cleanly (and save the image) when asked to end (Ctrl+C, a termination signal).
    if (!platform::quitOnTerminationRequest())
        return 1;

    // Given values go into the options before the simulator is built, so an image that starts from
    // the factory state starts with them.
    if (id > 0)
        o.id = quint8(id);
    if (equipmentPw >= 0)
        o.equipmentPassword = quint16(equipmentPw);
    if (relayPw >= 0)
        o.relayPassword = quint16(relayPw);
    sim::Simulator simulator(o);
    // A file that is not an image (a configuration backup given by mistake) is left alone.
    if (!simulator.imageRefused().isEmpty()) {
        std::fprintf(stderr, "tvk-sim: --image %s is not a register image (%s); the file is left as it is\n",
                     qPrintable(o.imagePath), qPrintable(simulator.imageRefused()));
        return 1;
    }
    // Options given on the command line win over a loaded image.
    if (id > 0)
        simulator.setReg(804, quint16(id));
    if (equipmentPw >= 0)
        simulator.setReg(802, quint16(equipmentPw));
    if (relayPw >= 0)
        simulator.setReg(803, quint16(relayPw));

    if (!tcp.isEmpty()) {
        // The port follows the last colon, so a host part that holds colons stays whole.
        const int colon = int(tcp.lastIndexOf(':'));
        bool ok = false;
        const int port = tcp.mid(colon + 1).toInt(&ok);
        // Port 0 passes; the port actually bound is what gets printed.
        if (!ok || port < 0 || port > 65535)
            return usage("--tcp needs HOST:PORT");
        // An explicit --framing wins; otherwise the port decides, Modbus TCP on 502 as the usage
        // text says.
        const sim::Framing f = framing.isEmpty() ? sim::defaultFramingForPort(quint16(port))
                               : framing == "rtu"  ? sim::Framing::Rtu
                                                   : sim::Framing::Mbap;
        const quint16 bound = simulator.listenTcp(f, tcp.left(colon), quint16(port));
        if (!bound) {
            std::fprintf(stderr, "tvk-sim: cannot listen on %s\n", qPrintable(tcp));
            return 1;
        }
        // The bound port, or below it the pty path, is the only line written to standard output.
        std::printf("%u\n", bound);
    } else if (pty) {
        const QString path = simulator.openPty(baud, format);
        if (path.isEmpty()) {
            std::fprintf(stderr, "tvk-sim: cannot create a pseudo-terminal\n");
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    } else if (!simulator.openSerial(serial, baud, format)) {
        std::fprintf(stderr, "tvk-sim: cannot open %s\n", qPrintable(serial));
        return 1;
    }
    // Flushed before the event loop starts, so a reader on a pipe gets the line at once and not
    // when the buffer fills.
    std::fflush(stdout);
    return app.exec();
}
