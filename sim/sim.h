#pragma once
// The simulated TVK field device: a Modbus slave (functions 3 and 16) serving the whole TVK
// register map over Modbus TCP, RTU frames over TCP, a serial port or a pseudo-terminal it
// creates itself. It runs its sockets on a thread of its own, so a master that blocks its
// caller's thread (as the TVK program does while it waits for a reply) still gets answers.
//
// Device rules (see device.cpp and regmap.cpp for the details):
// - exception 1: function other than 3 and 16; 2: a register outside the map (gaps included)
//   or a read-only register in a write; 3: quantity 0 or above 125 (123 for 16), byte count
//   that does not match, wrong password, bad value (address 0 or above 247 in 804, a value
//   other than 0 in 1000, a new password above 9998); 4: a write that needs the equipment
//   (804-814, 1000) or relay (816-838, 900-929) unlock which has not been given;
//   11: Modbus TCP unit id other than the device's address, 0 or 255.
// - RTU: no reply to a bad CRC or to another slave address; address 0 is a broadcast
//   (a write is executed, nothing is answered).
// - A refused write changes nothing; an accepted one may span several write rules (each
//   register is checked by its own rule, passwords written earlier in the request count).
// - Passwords: writing the password to 802 (803) unlocks the equipment (relay) registers
//   until the device is restarted or lockAll() is called; writing 9999 while unlocked starts
//   a change, and the next write to the same register (0..9998) is the new password.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QThread;

namespace sim {

enum class Framing {
    Mbap, // Modbus TCP: 7-byte MBAP header, no CRC
    Rtu,  // RTU frames (address, PDU, CRC-16), on TCP or on a serial line
};

// Misbehaviour on purpose, for the master's tests. A fault applies to requests addressed to
// this device; one-shot faults are used up by the next such request, persistent ones stay
// until setFault(Fault::None). Every request still counts in requestCount()/requests().
enum class Fault {
    None,           // behave
    Silence,        // no reply; the request is not executed either (a lost request)
    Delay,          // execute, then reply after param ms (default 1000)
    BadCrc,         // RTU: reply with both CRC bytes inverted; Modbus TCP: last reply byte inverted
    Exception,      // do not execute; reply exception code param (default 4)
    Split,          // reply in param pieces (default 3, at least 2), 30 ms apart, each flushed alone
    Close,          // do not execute; close the connection, dropping the requests already
                    // sent behind this one (serial line and pty: like Silence)
    Truncated,      // execute; send only the first half of the reply (MBAP length still full)
    WrongFunction,  // execute; reply with another function code (3 <-> 16, 0x83 <-> 0x90)
    WrongByteCount, // execute; function 3 reply with its byte count 2 too high (function 16
                    // reply: register count + 1); the CRC matches the damaged reply
    WrongId,        // execute; RTU: reply from address + 1; Modbus TCP: transaction id + 1
    Clamp,          // execute; after an accepted write, register param (default 817) holds at
                    // most 100: a device that quietly clamps a value it does not take, and
                    // still answers the write as done (use persistent for several writes)
};

struct Options {
    quint8 id = 1;                    // slave address, register 804
    quint16 equipmentPassword = 1234; // register 802
    quint16 relayPassword = 5678;     // register 803
    bool moving = true;               // measurements move; false: frozen, exact values stay
    QString imagePath;                // loaded at start if present (it wins over the fields
                                      // above), saved after every accepted write, and at exit
                                      // when changed since; a file there that is not an image
                                      // is refused (imageRefused()) and never written
    // TCP connections, as a device keeps them: one that has sent nothing and taken no reply
    // for idleTimeoutMs is closed (0: kept for ever); at most maxConnections are open at once,
    // and one more closes the connection that has been idle longest to make room. A
    // connection at work (a request under way, or one sent within idleTimeoutMs, or within
    // kDefaultIdleTimeoutMs when that is 0) is never closed for a newcomer: when every one is
    // at work, the newcomer is turned away.
    static constexpr int kDefaultIdleTimeoutMs = 5 * 60 * 1000;
    static constexpr int kDefaultMaxConnections = 100;
    int idleTimeoutMs = kDefaultIdleTimeoutMs;
    int maxConnections = kDefaultMaxConnections;
};

// The framing a TCP server port speaks unless told otherwise: the program's rule for port
// number 99 (link/tcp_framing.h), so that tvk-sim and tvk-cli given the same HOST:PORT pair up:
// Modbus TCP on port 502, RTU frames with CRC on any other port.
Framing defaultFramingForPort(quint16 port);

class Server;
struct Core;

// Needs a Q(Core)Application to exist. The thread and its servers live from construction to
// destruction; the caller's thread may block on a socket meanwhile.
class Simulator { // owns a worker thread; every method is safe from any thread
public:
    explicit Simulator(const Options &o = {});
    ~Simulator(); // stops servers and the thread, saves the image when it changed
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Starts a TCP server; returns the bound port, 0 on failure. May be called several times.
    quint16 listenTcp(Framing f = Framing::Mbap, const QString &host = "127.0.0.1", quint16 port = 0);
    // Creates a pseudo-terminal serving RTU; returns the path of its slave side ("" on failure).
    QString openPty(int baud = 9600, int format = 0);
    // Serves RTU on a serial device. format: 0 = 8N1, 1 = 8O1, 2 = 8E1, 3 = 8N2.
    bool openSerial(const QString &device, int baud, int format);
    void close(); // stops every server, connection, serial port and pty

    void setFault(Fault f, int param = 0, bool persistent = false);
    // The same fault, armed now but applied only after `served` more requests addressed to
    // this device have been answered normally: deterministic, decided in the request path.
    void setFaultAfter(int served, Fault f, int param = 0, bool persistent = false);
    void setMoving(bool on); // freeze/unfreeze the measurements

    // Direct access to the register image, bypassing the map and the locks. setReg(802/803)
    // sets a password; setReg on a measurement only sticks while frozen.
    quint16 reg(int addr) const;
    void setReg(int addr, quint16 v);
    float f32(int addr) const; // big-endian pair addr, addr+1
    void setF32(int addr, float v);
    qint32 s32(int addr) const;
    void setS32(int addr, qint32 v);
    quint16 password(int which /*0 equipment, 1 relay*/) const;
    bool unlocked(int which) const; // the password has been given since start / lockAll()
    void lockAll();
    quint8 address() const;

    // The request log. A device left running for days keeps only the most recent
    // kRequestLogSize request PDUs (a request PDU is at most 253 bytes, so the log stays
    // near 1 MB at worst); requestCount() counts every one.
    static constexpr int kRequestLogSize = 4096;
    int requestCount() const;          // requests addressed to this device so far
    QList<QByteArray> requests() const; // the last kRequestLogSize raw request PDUs (function
                                        // code on), oldest first
    void clearRequests();               // also sets requestCount() back to 0

    // Register image file: text, a '#' comment line, then one "address value" line (both
    // decimal) for every mapped register but 1000. Loading applies nothing from a file with a
    // malformed line or an address outside the map, and locks both passwords again.
    bool saveImage(const QString &path) const;
    bool loadImage(const QString &path);
    // Why the file of Options::imagePath could not be read as an image; "" when it was read,
    // did not exist yet or none was given. A refused file is left as it is: nothing is saved.
    QString imageRefused() const;

private:
    std::shared_ptr<Core> m_core;
    std::unique_ptr<QThread> m_thread;
    Server *m_server = nullptr; // lives on m_thread
};

} // namespace sim
