/*
 * Builds the finder's candidate lists and runs them. serialOrder and tcpOrder expand line settings
 * into a quick pass of likely addresses followed by a full address sweep. The Prober opens the
 * link for each candidate's line setting and reads the 16-byte model and version block. run walks
 * a list, narrows to one line once a device is found, and collapses a TCP endpoint that answers
 * every unit id. While a Prober lives it installs a quiet link host and sits in front of the
 * previous link observer to see raw replies; its destructor restores both.
 */
#include "device/finder.h"

#include "device/accessors.h"
#include "device/model_version.h"
#include "link/engine.h"
#include "link/exchange_text.h"
#include "link/link.h"
#include "link/timing.h"

#include <algorithm>
#include <cstring>

namespace finder {

namespace {

std::vector<int> quickAddresses(int preferred)
{
    // Address 1 always comes first; a preferred address is added only when it is valid and
    // distinct, so 17 gives {1, 17} while 0 or 1 gives {1}.
    std::vector<int> a{1};
    if (preferred >= 1 && preferred <= kMaxAddress && preferred != 1)
        a.push_back(preferred);
    return a;
}

// Both passes over a list of line settings.
std::vector<Candidate> passes(const std::vector<Candidate> &lines, int preferred, bool quick)
{
    const std::vector<int> first = quickAddresses(preferred);
    std::vector<Candidate> out;
    // Quick pass: each line setting with its quick addresses, one line after another, so
    // consecutive candidates share a line.
    for (Candidate c : lines)
        for (int a : first) {
            c.address = a;
            out.push_back(c);
        }
    if (quick)
        return out;
    // Full pass: every other address 1..247 for each line; 32 serial lines with preferred 17 give
    // 64 quick candidates, then 32 * 245 = 7840 more.
    for (Candidate c : lines)
        for (int a = 1; a <= kMaxAddress; ++a) {
            if (std::find(first.begin(), first.end(), a) != first.end())
                continue;
            c.address = a;
            out.push_back(c);
        }
    return out;
}

} // namespace

std::vector<Candidate> serialOrder(int preferredAddress, bool quick)
{
    std::vector<Candidate> lines;
    // Baud rate outer and format inner: 8 rates times 4 formats make 32 line settings; the address
    // given here is overwritten by passes.
    for (int baud : kBauds)
        for (int f = 0; f < kFormats; ++f)
            lines.push_back({Framing::Serial, baud, f, 1});
    return passes(lines, preferredAddress, quick);
}

std::vector<Candidate> tcpOrder(int tcpPort, int preferredAddress, bool quick,
                                bool modbusTcpFirst)
{
    std::vector<Candidate> lines;
    // Port 502 gets only Modbus TCP; any other port tries both framings, in the order
    // modbusTcpFirst picks.
    if (tcpPort == 502)
        lines.push_back({Framing::ModbusTcp, 0, 0, 1});
    else if (modbusTcpFirst)
        lines = {{Framing::ModbusTcp, 0, 0, 1}, {Framing::RtuTcp, 0, 0, 1}};
    else
        lines = {{Framing::RtuTcp, 0, 0, 1}, {Framing::ModbusTcp, 0, 0, 1}};
    return passes(lines, preferredAddress, quick);
}

const char *formatName(int format)
{
    static const char *const names[] = {"8N1", "8O1", "8E1", "8N2"};
    // The format code indexes the table, and anything outside 0..3 gives "?" instead of reading
    // past it.
    return format >= 0 && format < kFormats ? names[format] : "?";
}

const char *framingName(Framing f)
{
    switch (f) {
    case Framing::ModbusTcp: return "Modbus TCP";
    case Framing::RtuTcp: return "RTU over TCP";
    case Framing::Serial: break;
    }
    // Serial, and any value the switch does not name, gives "RTU".
    return "RTU";
}

int tcpPortNumber(Framing f) { return f == Framing::ModbusTcp ? 100 : 99; }

// --- prober ----------------------------------------------------------------------------

Prober::Prober(const Target &t) : m_target(t), m_host(link_host())
{
    // Finder timings begin first; only setIcon is copied into an otherwise default host, so
    // notices stay silent while the light keeps working.
    linktiming::beginFinder();
    LinkHost quiet;
    quiet.setIcon = m_host.setIcon;
    link_set_host(quiet);
    // The frames are no notices: whoever watched the link before goes on seeing them.
    m_previousObserver = link_set_observer({observe, observeOpened, this});
}

Prober::~Prober()
{
    // Teardown mirrors setup: the link is closed while the prober still observes, then the
    // previous observer, the normal timings and the saved host come back.
    close();
    link_set_observer(m_previousObserver);
    linktiming::endFinder();
    link_set_host(m_host);
}

void Prober::observe(const LinkExchange &e, void *context)
{
    auto *self = static_cast<Prober *>(context);
    // A Modbus TCP reply starts with a 7-byte MBAP header; dropping 6 bytes keeps the unit id as
    // byte 0, so m_lastReply reads like an RTU reply, and a reply of 6 bytes or fewer becomes
    // empty.
    QByteArray rx = QByteArray::fromHex(e.rxHex);
    if (std::strcmp(e.path, "mbap") == 0)
        rx = rx.size() > 6 ? rx.mid(6) : QByteArray();
    self->m_lastReply = rx;
    // The prober keeps its copy first, then every exchange still reaches the previous observer.
    if (self->m_previousObserver.exchange)
        self->m_previousObserver.exchange(e, self->m_previousObserver.context);
}

void Prober::observeOpened(int port, void *context)
{
    auto *self = static_cast<Prober *>(context);
    if (self->m_previousObserver.opened)
        self->m_previousObserver.opened(port, self->m_previousObserver.context);
}

void Prober::close()
{
    if (m_open)
        Brix_Cerrar_Puerto(m_target.serialPort > 0 ? m_target.serialPort : 99);
    m_open = false;
}

bool Prober::open(const Candidate &c)
{
    // A line that is already open, or already failed, with the same settings is not reopened, so
    // every address on a line that cannot be opened returns NoLink at once.
    if ((m_open || m_openFailed) && m_line.sameLine(c))
        return m_open;
    close();
    m_line = c;
    m_openFailed = false;
    int r;
    if (c.framing == Framing::Serial) {
        // The link's own table turns the format code into parity and stop bits; the link
        // globals are left as they were (the main window sets them when it connects).
        const int bits = Bits, parity = Paridad, stops = Stops;
        link_apply_format(c.format);
        const int b = Bits, p = Paridad, s = Stops;
        Bits = bits;
        Paridad = parity;
        Stops = stops;
        r = Brix_Abrir_Puerto(m_target.serialPort, c.baud, b, p, s, 0, "");
        if (r < 0)
            m_openError = QString::fromUtf8(link_port_error_text(r));
    } else {
        const QByteArray host = m_target.host.toUtf8().left(kHostMax);
        r = Brix_Abrir_Puerto(tcpPortNumber(c.framing), 0, 8, 0, 1, m_target.tcpPort,
                              host.constData());
        if (r < 0)
            m_openError = QStringLiteral("Connection to %1:%2 failed: %3").arg(m_target.host)
                              .arg(m_target.tcpPort).arg(QString::fromUtf8(link_port_error_text(r)));
    }
    m_open = r >= 0;
    // m_openFailed feeds the same-line shortcut above, and m_openError keeps the failure text for
    // lastOpenError.
    m_openFailed = !m_open;
    return m_open;
}

Probe Prober::probe(const Candidate &c, QByteArray *block)
{
    if (!open(c))
        return Probe::NoLink;
    const int port = c.framing == Framing::Serial ? m_target.serialPort : tcpPortNumber(c.framing);
    const QByteArray host = c.framing == Framing::Serial ? QByteArray()
                                                          : m_target.host.toUtf8().left(kHostMax);
    unsigned char b[16] = {};
    char telephone[1] = {0};
    // Both are reset before the read, so an Answer never reports what an earlier probe saw; the
    // observer refills m_lastReply during the exchange.
    m_answer = {};
    m_lastReply.clear();
    // An empty telephone string is passed; serial probes send TCP port 0 and an empty host, and
    // the address is cast to the slave byte.
    const int r = TVK_new_Brix_Leer_Modelo_Version(port, (unsigned char)c.address, b, telephone,
                                                   c.framing == Framing::Serial ? 0 : m_target.tcpPort,
                                                   host.constData());
    if (r == 1) {
        if (block)
            *block = QByteArray(reinterpret_cast<const char *>(b), 16);
        return Probe::Device;
    }
    // Only the failure codes -2 and -3 count as something answering; every other code is Silence.
    const int code = link_last_result;
    // A server that closed the connection is reconnected for the next candidate.
    if (c.framing != Framing::Serial && (code == -5 || code <= -100))
        close();
    if (code != -2 && code != -3)
        return Probe::Silence;
    // -3 is an exception reply that carries its code; for -2, a reply whose first byte names
    // another address and whose second byte is function 3 is OtherAddress, and anything else is
    // Damaged.
    if (code == -3) {
        m_answer.kind = Answer::Exception;
        m_answer.code = link_last_exception_code;
    } else if (m_lastReply.size() >= 2 && (unsigned char)m_lastReply[0] != c.address
               && m_lastReply[1] == 0x03) {
        // The reply's head is whole but it names another slave.
        m_answer.kind = Answer::OtherAddress;
        m_answer.address = (unsigned char)m_lastReply[0];
    } else {
        m_answer.kind = Answer::Damaged;
    }
    return Probe::Answer;
}

QString describeAnswer(const Answer &a)
{
    switch (a.kind) {
    case Answer::Exception:
        if (a.code < 0)
            return QStringLiteral("an exception reply without its code");
        return QStringLiteral("exception reply, code %1 (%2)").arg(a.code)
            .arg(QString::fromLatin1(exchangetext::exceptionMeaning(a.code)));
    case Answer::OtherAddress:
        return QStringLiteral("a reply from address %1").arg(a.address);
    case Answer::Damaged:
        return QStringLiteral("a damaged reply (bad CRC, cut short, or not an answer to the request)");
    case Answer::None:
        break;
    }
    // None, or any value outside the enum, gives an empty string.
    return QString();
}

// --- the search ------------------------------------------------------------------------

std::vector<Found> run(const std::vector<Candidate> &order, Prober &prober, const Progress &p,
                       bool *cancelled)
{
    std::vector<Found> found;
    if (cancelled)
        *cancelled = false;
    // Matches on address only, because by then the loop only lets through candidates on the found
    // line.
    auto known = [&](const Candidate &c) {
        return std::any_of(found.begin(), found.end(),
                           [&](const Found &f) { return f.where.address == c.address; });
    };
    // TCP: whether every probe of the found line since the first find read the same block.
    bool allSame = true;
    for (size_t i = 0; i < order.size(); ++i) {
        const Candidate &c = order[i];
        // Once something is found, other line settings and addresses already found are skipped
        // without calling before, so the index passed to it jumps.
        if (!found.empty() && (!c.sameLine(found.front().where) || known(c)))
            continue;
        // before receives the index into order, not a count of probes; a false result sets
        // *cancelled and ends the walk with what was found so far.
        if (p.before && !p.before(int(i), c)) {
            if (cancelled)
                *cancelled = true;
            break;
        }
        QByteArray block;
        const Probe r = prober.probe(c, &block);
        if (p.after)
            p.after(c, r, block);
        // allSame can only turn false after the first find, when a later probe misses or reads a
        // different block.
        if (!found.empty() && (r != Probe::Device || block != found.front().block))
            allSame = false;
        if (r == Probe::Device)
            found.push_back({c, block});
        // Triggers once found holds three entries: for example, if addresses 1, 17 and 2 read the
        // same block over TCP, 247 is probed next, or 246 if 247 is among them.
        if (found.size() == 3 && allSame && c.framing != Framing::Serial) {
            // Three neighbours with the same block may be a bus of identical devices behind
            // a gateway: only a far address answering the same makes it one device that
            // answers every address.
            Candidate far = c;
            far.address = 247;
            for (const Found &f : found)
                if (f.where.address == far.address)
                    far.address = 246;
            QByteArray farBlock;
            const Probe fr = prober.probe(far, &farBlock);
            if (p.after)
                p.after(far, fr, farBlock);
            // A matching far block cuts the list to the first find, marks it everyAddress and ends
            // the search.
            if (fr == Probe::Device && farBlock == found.front().block) {
                found.resize(1);
                found.front().everyAddress = true;
                break;
            }
            // Otherwise allSame stays false, so the far probe is not repeated, and a far device
            // that did answer is kept as a fourth find.
            allSame = false;
            if (fr == Probe::Device)
                found.push_back({far, farBlock});
        }
    }
    return found;
}

QString blockText(const QByteArray &block)
{
    unsigned char b[modelversion::kBlockBytes] = {};
    // At most kBlockBytes are copied, and a shorter block leaves the remaining bytes zero.
    std::memcpy(b, block.constData(), size_t(std::min<qsizetype>(block.size(), sizeof b)));
    const modelversion::Texts t = modelversion::shown(b);
    // Trimming removes the joining space when model or version is empty.
    return (t.model + QLatin1Char(' ') + t.version).trimmed();
}

QString describe(const Found &f)
{
    QString s = QStringLiteral("address %1, ").arg(f.where.address);
    if (f.everyAddress)
        s = QStringLiteral("address %1 (answers every address), ").arg(f.where.address);
    if (f.where.framing == Framing::Serial)
        s += QStringLiteral("%1 baud, %2").arg(f.where.baud).arg(QString::fromLatin1(formatName(f.where.format)));
    else
        s += QString::fromLatin1(framingName(f.where.framing));
    const QString text = blockText(f.block);
    // The quoted text is left out when the block shows nothing.
    if (!text.isEmpty())
        s += QStringLiteral(", \"%1\"").arg(text);
    return s;
}

} // namespace finder
