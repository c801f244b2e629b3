#pragma once
// The device behind the wire: the register image, the password locks, the motion of the
// measurements and the Modbus PDU logic (functions 3 and 16). No sockets here: the framings
// hand it PDUs and send back what it returns. Thread-safe: every public method locks.
#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <vector>

namespace sim {

// Exception codes the simulated device answers with.
namespace ex {
inline constexpr quint8 IllegalFunction = 1; // function code other than 3 and 16
inline constexpr quint8 IllegalAddress = 2;  // register outside the map, or read-only in a write
inline constexpr quint8 IllegalValue = 3;    // bad quantity or byte count, wrong password, bad value
inline constexpr quint8 Locked = 4;          // write needs the equipment or relay unlock first
inline constexpr quint8 GatewayTarget = 11;  // Modbus TCP: unit id is neither ours, 0 nor 255
} // namespace ex

class Device {
public:
    Device(quint8 id, quint16 equipmentPassword, quint16 relayPassword);

    // Puts the factory image back (measurements, configuration, passwords, locks).
    void factoryReset(quint8 id, quint16 equipmentPassword, quint16 relayPassword);

    // Executes one request PDU (function code first) and returns the reply PDU: a normal
    // reply, or function | 0x80 followed by the exception code. wrote is set when the
    // request changed the configuration (a successful function 16).
    QByteArray process(const QByteArray &pdu, bool *wrote = nullptr);
    // The same, with the reply PDU written into *out from offset at on: out ends at the
    // reply's end, the bytes before at are kept. Storage out already has is used again, so a
    // caller that keeps one buffer for its replies allocates nothing per read.
    void processInto(const QByteArray &pdu, QByteArray *out, qsizetype at, bool *wrote = nullptr);

    // The address the device answers to (register 804).
    quint8 address() const;

    quint16 reg(int addr) const;
    void setReg(int addr, quint16 v); // a backdoor: no map or lock rules, 802/803 set passwords
    void setPair(int addr, quint16 hi, quint16 lo); // addr and addr + 1 at once
    quint32 pair(int addr) const;
    quint16 password(int which) const; // 0 equipment, 1 relay
    bool unlocked(int which) const;
    void lockAll();

    void setMoving(bool on);
    bool moving() const;

    // "addr value" lines in decimal, '#' comments; see saveImage in device.cpp. Saved
    // through platform/file_io.h (the old image stays whole when the new one cannot be written);
    // loaded only from a regular file of at most kMaxImageBytes that holds at least one
    // register's line and nothing else but comments. False with the reason in English in *why.
    static constexpr qint64 kMaxImageBytes = 1024 * 1024;
    bool saveImage(const QString &path, QString *why = nullptr) const;
    bool loadImage(const QString &path, QString *why = nullptr);

private:
    enum class Pw { Locked, Unlocked, Changing };
    struct Locks { Pw state[2] = {Pw::Locked, Pw::Locked}; };

    void readLocked(const QByteArray &pdu, QByteArray *out, qsizetype at);
    QByteArray writeLocked(const QByteArray &pdu, bool *wrote);
    void advanceLocked(); // moves the measurements to "now" when moving
    void deriveLocked();  // registers that follow from others (relay contacts, slot states)
    void setF32Locked(int addr, float v);
    float f32Locked(int addr) const;
    void setS32Locked(int addr, qint32 v);
    qint32 s32Locked(int addr) const;

    mutable QMutex m_mutex;
    std::vector<quint16> m_regs; // 65536 registers, indexed by address
    Locks m_locks;
    bool m_moving = true;
    QElapsedTimer m_clock;       // time base of the motion
    qint64 m_lastMs = 0;
    double m_energy[9] = {};     // energy counters, kept in double between updates
    double m_pulses[2] = {};     // pulse counters
};

} // namespace sim
