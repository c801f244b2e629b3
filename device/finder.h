#pragma once
// The device finder: looks for a TVK on one serial port or one TCP server by reading the
// model and version block (registers 839..846, which every device answers) with a short
// reply time-out, over the line settings and slave addresses a device can have. It only
// reads; nothing is ever written to a device.
//
// Two parts: the search order (a pure function: which line settings and addresses, in
// which order) and the prober (opens the link with given settings and asks one address).
// run() walks an order with a prober; the main window's finder and `tvk-cli scan` use it.
#include "link/observer.h"
#include "link/report.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace finder {

// The line settings the device offers (the main window offers the same).
inline constexpr int kBauds[] = {9600, 19200, 38400, 57600, 115200, 4800, 2400, 1200};
inline constexpr int kFormats = 4; // character format codes 0..3 (8N1 8O1 8E1 8N2)
inline constexpr int kMaxAddress = 247;

enum class Framing { Serial, ModbusTcp, RtuTcp };

struct Candidate {
    Framing framing = Framing::Serial;
    int baud = 0;   // serial only
    int format = 0; // serial only
    int address = 1;
    bool sameLine(const Candidate &o) const
    {
        return framing == o.framing && baud == o.baud && format == o.format;
    }
    bool operator==(const Candidate &) const = default;
};

// Serial: the quick pass first (address 1 and the preferred address, at every baud rate
// in kBauds order and every format), then, unless quick, addresses 1..247 at every baud
// rate and format, skipping what the quick pass tried. Candidates of one line setting are
// consecutive within each pass, so the port is reopened only when the setting changes.
std::vector<Candidate> serialOrder(int preferredAddress, bool quick);

// TCP: both framings, RTU frames first unless modbusTcpFirst (the main window's port
// number 100 asks for Modbus TCP). RTU frames cannot be sent to port 502 (the link speaks
// Modbus TCP there), so that port gets Modbus TCP only. Quick pass and full pass as for
// serial.
std::vector<Candidate> tcpOrder(int tcpPort, int preferredAddress, bool quick,
                                bool modbusTcpFirst = false);

// "8N1" for format code 0, ...; "?" outside 0..3.
const char *formatName(int format);
// "Modbus TCP" / "RTU over TCP" / "RTU".
const char *framingName(Framing f);
// The link's port number for a TCP framing: 100 Modbus TCP, 99 RTU frames.
int tcpPortNumber(Framing f);

// Where to look: a serial port number (1..98, resolved by link/ports.h) or a TCP server.
struct Target {
    int serialPort = 0;   // 1..98, or 0 for TCP
    QString host;         // TCP server address: a name or an IPv4 or IPv6 address
    int tcpPort = 0;
};

struct Found {
    Candidate where;
    QByteArray block; // the 16 bytes of the model and version block
    // TCP: the same block came from every address tried (a gateway or a device that
    // answers whatever unit id it is sent); where.address is the first that answered.
    bool everyAddress = false;
};

// What one probe found.
enum class Probe {
    Device,   // the block was read: a device answers at this address with these settings
    Answer,   // something answered, but not with the block (exception, damaged reply)
    Silence,  // nothing answered
    NoLink,   // the port or connection could not be opened with these settings
};

// What answered when a probe's result was Answer: the reply was not the block.
struct Answer {
    enum Kind {
        None,         // the last probe was not an Answer
        Exception,    // an exception reply; code is its exception code (-1: none given)
        OtherAddress, // a well-formed reply from another slave address (address)
        Damaged,      // a damaged reply: bad CRC, cut short, or not an answer to the request
    };
    Kind kind = None;
    int code = -1;
    int address = -1;
};
// "exception reply, code 2 (illegal data address)", "a reply from address 5", "a damaged
// reply (...)".
QString describeAnswer(const Answer &a);

// Opens the target's link as a candidate needs it (reopening only when the line setting
// changes), reads the block, closes the link when destroyed. While a prober lives, the
// link's reply waits are the FinderReplyTimeout setting (link/timing.h) and its pauses 0,
// and the link's notices are held back (a server that drops a connection on a frame in the
// other framing is an expected answer here, not news for a popup); the light still works.
class Prober {
public:
    explicit Prober(const Target &t);
    ~Prober();
    Prober(const Prober &) = delete;
    Prober &operator=(const Prober &) = delete;
    Probe probe(const Candidate &c, QByteArray *block);
    // Text of the last failed open, for the one who asked.
    QString lastOpenError() const { return m_openError; }
    // What answered on the last probe, when it returned Answer.
    Answer lastAnswer() const { return m_answer; }

private:
    bool open(const Candidate &c);
    void close();
    Target m_target;
    bool m_open = false;
    bool m_openFailed = false;
    Candidate m_line;
    QString m_openError;
    LinkHost m_host; // the host bound before, given back when done
    Answer m_answer;
    // The reply of the last exchange, taken from the link's observer (which still reaches
    // whoever listened before the prober: tvk-cli --verbose, the traffic monitor).
    QByteArray m_lastReply; // RTU form: address, function, ... (no MBAP header)
    LinkObserver m_previousObserver;
    static void observe(const LinkExchange &e, void *context);
    static void observeOpened(int port, void *context);
};

// Walks an order: before each candidate it calls progress(index, candidate); a false result
// stops the search (cancelled). After a device is found, only candidates with the same line
// setting and other addresses are tried (a bus runs one setting). On TCP, when the first
// address found and the next two tried all answered with the same block, the search stops
// there with one Found marked everyAddress (a device or gateway that answers every unit id
// would otherwise be listed 247 times). Candidates of a line
// setting that cannot be opened are skipped. Returns what was found, in the order found.
struct Progress {
    std::function<bool(int index, const Candidate &c)> before;        // false: cancel
    std::function<void(const Candidate &c, Probe result, const QByteArray &block)> after; // may be empty
};
std::vector<Found> run(const std::vector<Candidate> &order, Prober &prober, const Progress &p,
                       bool *cancelled = nullptr);

// One line for a device found: "address 17, 9600 baud, 8N1" / "address 17, Modbus TCP"
// ("address 1 (answers every address), Modbus TCP" when everyAddress), then the block's
// text in quotes when it has any.
QString describe(const Found &f);

// The model and version block as every place that names the device reads it
// (device/model_version.h): "model version", "" when both are empty.
QString blockText(const QByteArray &block);

} // namespace finder
