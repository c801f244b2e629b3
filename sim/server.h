#pragma once
// The simulator's worker side: the shared core (device, faults, request log) and the
// servers and connections that live on the simulator's own thread.
#include "sim/device.h"
#include "sim/sim.h"

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class PseudoTerminal;
}

namespace sim {

Q_DECLARE_LOGGING_CATEGORY(lcSimFrames) // "tvk.sim.frames": frames in hex, passwords masked

// The most recent request PDUs, oldest first: a ring of at most Simulator::kRequestLogSize.
class RequestLog {
public:
    void append(const QByteArray &pdu);
    QList<QByteArray> list() const;
    void clear();
    qsizetype size() const { return qsizetype(m_ring.size()); }

private:
    std::vector<QByteArray> m_ring; // grows to the capacity, then m_next wraps
    std::size_t m_next = 0;         // slot of the next entry once the ring is full
};

// State shared by the caller's thread and the worker thread.
struct Core {
    explicit Core(const Options &o);

    struct Taken {
        Fault fault;
        int param;
    };
    // Records one request addressed to the device and takes the fault that applies to it.
    Taken take(const QByteArray &pdu);
    void saveIfWanted(); // after an accepted write, when an image path was given
    void saveAtExit();   // when the image changed since it was read or last saved

    Device device;
    QString imagePath;   // empty when no image is kept (none given, or the file was refused)
    QString imageRefused; // why the file given could not be read as an image ("" when it could)
    // The register image differs from the file: set by a direct change (setReg and the like)
    // and for a file that does not exist yet; cleared by a save that succeeded.
    std::atomic<bool> imageChanged{false};
    int idleTimeoutMs;  // Options: TCP connections
    int maxConnections;
    mutable QMutex mutex; // guards the members below
    Fault fault = Fault::None;
    int faultParam = 0;
    bool faultPersistent = false;
    int faultSkip = 0; // requests still served normally before the fault applies
    RequestLog log;
    int count = 0; // every request, also those the log no longer holds
};

// One connection, serial line or pty: assembles requests from the byte stream, answers them
// through the device and applies the faults. Requests are served one at a time: bytes that
// arrive while a delayed or split reply is under way wait for it. Once the session has closed
// its link it serves nothing more.
class Session : public QObject {
    Q_OBJECT
public:
    Session(std::shared_ptr<Core> core, Framing framing, QObject *parent);
    std::function<void(const QByteArray &)> write; // sends bytes now
    std::function<void()> closeLink;               // empty where closing is not possible
    // True while the link's replies are not being taken: requests then wait, unserved (the
    // link stops reading meanwhile, so they cannot pile up either). Empty: never.
    std::function<bool()> congested;
    void feed(const char *data, qsizetype size);
    void resume(); // the link takes replies again: serve what waits
    // A request is under way: a delayed or split reply being sent, or request bytes waiting.
    bool inFlight() const { return m_busy || !m_buf.isEmpty(); }

private:
    qsizetype serve(const char *data, qsizetype size); // returns the bytes used
    void pump();      // serves what waits in m_buf
    void settle();    // after serving: drop or keep the rest, arm the RTU silence
    void onSilence();
    void rtuFrame(const QByteArray &frame);
    void request(quint8 unit, const QByteArray &pdu, quint16 transaction);
    void sendPieces(QList<QByteArray> pieces);
    void close();
    bool held() const { return m_busy || (congested && congested()); }

    std::shared_ptr<Core> m_core;
    Framing m_framing;
    QByteArray m_buf; // bytes of a request not complete yet (or waiting for a busy reply)
    bool m_busy = false;
    bool m_closed = false;
    bool m_resync = false; // RTU: lost step in a stream without silences (see serve)
    QTimer m_silence; // RTU: ends a frame of unknown length, or drops a stale partial frame
    QByteArray m_reply; // the reply being built and sent (its storage is used again)
};

class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(std::shared_ptr<Core> core);
    ~Server() override;
    quint16 listenTcp(Framing f, const QString &host, quint16 port);
    QString openPty(int baud, int format);
    bool openSerial(const QString &device, int baud, int format);
    void closeAll();

private:
    std::shared_ptr<Core> m_core;
    QList<QObject *> m_owned;   // servers, serial ports, pty notifiers (deleted by closeAll)
    QList<std::shared_ptr<platform::PseudoTerminal>> m_terminals; // closed by closeAll
};

} // namespace sim
