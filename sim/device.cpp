#include "sim/device.h"

#include "sim/framing.h"
#include "sim/regmap.h"
#include "platform/file_io.h"

#include <QTextStream>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sim {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr quint16 kChangeCommand = 9999; // written to 802/803 while unlocked: next write is the new password
constexpr quint16 kMaxPassword = 9998;


QByteArray exception(quint8 fc, quint8 code)
{
    QByteArray r;
    r.append(char(fc | 0x80));
    r.append(char(code));
    return r;
}

// Piecewise-linear transfer curve through (x1,y1),(x2,y2),(x3,y3); two-point mode uses the
// first and last point. Outside the points the end values hold.
double curve(double x, bool threePoints, const double px[3], const double py[3])
{
    double xs[3], ys[3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        if (!threePoints && i == 1)
            continue;
        xs[n] = px[i];
        ys[n] = py[i];
        ++n;
    }
    if (xs[0] > xs[n - 1]) {
        std::reverse(xs, xs + n);
        std::reverse(ys, ys + n);
    }
    if (x <= xs[0])
        return ys[0];
    for (int i = 1; i < n; ++i) {
        if (x <= xs[i]) {
            const double span = xs[i] - xs[i - 1];
            return span == 0 ? ys[i] : ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / span;
        }
    }
    return ys[n - 1];
}
} // namespace

Device::Device(quint8 id, quint16 equipmentPassword, quint16 relayPassword)
    : m_regs(65536, 0)
{
    m_clock.start();
    factoryReset(id, equipmentPassword, relayPassword);
}

void Device::factoryReset(quint8 id, quint16 equipmentPassword, quint16 relayPassword)
{
    QMutexLocker lock(&m_mutex);
    std::fill(m_regs.begin(), m_regs.end(), 0);
    m_locks = {};

    // Analog input: type 1, full scale 100 (the scaled value's range: the status screen's
    // gauge ends there), two-point curve 4..20 mA -> 0..100.
    m_regs[106] = quint16(100 << 8 | 1);
    m_regs[107] = 0;
    const float in[6] = {4, 0, 12, 50, 20, 100};
    for (int i = 0; i < 6; ++i)
        setF32Locked(108 + 2 * i, in[i]);
    // Analog outputs: two-point curves to 0..20 mA; output 1 follows voltage L1 (0..300 V),
    // output 2 current L1 (0..20 A). Register base+0: lo8 curve mode, hi8 manual.
    const float out1[7] = {0, 0, 150, 10, 300, 20, 4};
    const float out2[7] = {0, 0, 10, 10, 20, 20, 0};
    for (int base : {reg::AnalogOut1, reg::AnalogOut2}) {
        const float *pts = base == reg::AnalogOut1 ? out1 : out2;
        m_regs[base] = 0;
        m_regs[base + 1] = base == reg::AnalogOut1 ? 0 : 6; // driving variable = measurement index
        m_regs[base + 2] = quint16(20 << 8);                 // lo8 type 0, hi8 full scale 20 mA
        for (int i = 0; i < 7; ++i)
            setF32Locked(base + 3 + 2 * i, pts[i]);
    }
    // Potentiometer ranges: each 0.0 .. 100.0 (tenths).
    for (int n = 0; n < 5; ++n) {
        m_regs[reg::PotRanges + 2 * n] = 0;
        m_regs[reg::PotRanges + 2 * n + 1] = 1000;
    }
    m_regs[reg::EquipmentPassword] = equipmentPassword;
    m_regs[reg::RelayPassword] = relayPassword;
    // Equipment: address, hi8 baud code 3 / lo8 format 0 (8N1), further values.
    m_regs[804] = id;
    m_regs[805] = 0x0300;
    m_regs[806] = 1;
    m_regs[807] = 0;
    setS32Locked(808, 1000);
    setS32Locked(810, 0);
    m_regs[812] = 100;
    m_regs[813] = 5;
    m_regs[814] = 0;
    m_regs[reg::DigitalConfig] = 0x0101;
    // Relay 1: mode 0, thresholds 253.00 / 207.00 (hundredths), function 1, NO, follower.
    const quint16 r1[7] = {0, 25300, 20700, 1, 1, 0, 0};
    const quint16 r2[7] = {1, 1500, 1000, 6, 0, 1, 0};
    for (int i = 0; i < 7; ++i) {
        m_regs[reg::Relay1 + i] = r1[i];
        m_regs[reg::Relay2 + i] = r2[i];
    }
    setF32Locked(823, 5.0f);
    setF32Locked(825, 1.0f);
    setF32Locked(834, 2.0f);
    setF32Locked(836, 0.5f);
    m_regs[reg::RelaySource] = 1; // set by software
    // Model and version as a real device holds them: the version in bytes 0-9, the model in
    // bytes 10-15, each register with its first character in the low byte (the program's
    // device/model_version.h). Version "V2.07-b113", model "TVK-A1".
    const char text[16] = {'2', 'V', '0', '.', '-', '7', '1', 'b', '3', '1',
                           'V', 'T', '-', 'K', '1', 'A'};
    for (int k = 0; k < 8; ++k) {
        const quint16 v = quint16(quint8(text[2 * k]) << 8 | quint8(text[2 * k + 1]));
        m_regs[reg::ModelVersion + k] = v;
        m_regs[reg::ModelVersionWrite + k] = v;
    }
    // Function slots of relay 1: F0 = 1, F1 = 2, F2 = 3 with parameters; relay 2 empty.
    m_regs[900] = 0x0201;
    m_regs[901] = 0x0003;
    m_regs[902] = 0;
    setF32Locked(903, 250.0f);
    setF32Locked(905, 210.0f);
    setF32Locked(907, 15.0f);

    const double energy[9] = {1523.4, 2.1, 610.7, 12.5, 1660.2, 610.7, 0, 0, 12.5};
    for (int i = 0; i < 9; ++i) {
        m_energy[i] = energy[i];
        setF32Locked(reg::Energy + 2 * i, float(energy[i]));
    }
    m_pulses[0] = 1000;
    m_pulses[1] = 250;
    setS32Locked(102, 1000);
    setS32Locked(104, 250);

    // Live values as at time 0, so a frozen device still shows plausible numbers.
    const bool was = m_moving;
    m_moving = true;
    m_lastMs = m_clock.elapsed();
    advanceLocked();
    m_moving = was;
}

quint8 Device::address() const
{
    QMutexLocker lock(&m_mutex);
    return quint8(m_regs[reg::Address]);
}

quint16 Device::reg(int addr) const
{
    QMutexLocker lock(&m_mutex);
    return m_regs[quint16(addr)];
}

void Device::setReg(int addr, quint16 v)
{
    QMutexLocker lock(&m_mutex);
    m_regs[quint16(addr)] = v;
    if (addr >= reg::ModelVersionWrite && addr < reg::ModelVersionWrite + 8)
        m_regs[reg::ModelVersion + addr - reg::ModelVersionWrite] = v;
}

void Device::setPair(int addr, quint16 hi, quint16 lo)
{
    QMutexLocker lock(&m_mutex);
    m_regs[quint16(addr)] = hi;
    m_regs[quint16(addr + 1)] = lo;
}

quint32 Device::pair(int addr) const
{
    QMutexLocker lock(&m_mutex);
    return quint32(m_regs[quint16(addr)]) << 16 | m_regs[quint16(addr + 1)];
}

quint16 Device::password(int which) const
{
    return reg(which ? reg::RelayPassword : reg::EquipmentPassword);
}

bool Device::unlocked(int which) const
{
    QMutexLocker lock(&m_mutex);
    return m_locks.state[which ? 1 : 0] != Pw::Locked;
}

void Device::lockAll()
{
    QMutexLocker lock(&m_mutex);
    m_locks = {};
}

void Device::setMoving(bool on)
{
    QMutexLocker lock(&m_mutex);
    if (on && !m_moving)
        m_lastMs = m_clock.elapsed(); // no jump in the counters for the frozen time
    m_moving = on;
}

bool Device::moving() const
{
    QMutexLocker lock(&m_mutex);
    return m_moving;
}

void Device::setF32Locked(int addr, float v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    m_regs[addr] = quint16(u >> 16);
    m_regs[addr + 1] = quint16(u);
}

float Device::f32Locked(int addr) const
{
    const quint32 u = quint32(m_regs[addr]) << 16 | m_regs[addr + 1];
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void Device::setS32Locked(int addr, qint32 v)
{
    m_regs[addr] = quint16(quint32(v) >> 16);
    m_regs[addr + 1] = quint16(quint32(v));
}

qint32 Device::s32Locked(int addr) const
{
    return qint32(quint32(m_regs[addr]) << 16 | m_regs[addr + 1]);
}

void Device::advanceLocked()
{
    if (!m_moving)
        return;
    const qint64 now = m_clock.elapsed();
    const double dt = (now - m_lastMs) / 1000.0; // hours below: dt / 3600
    m_lastMs = now;
    const double t = now / 1000.0;

    // Network: 0-2 phase voltages, 3-5 line voltages, 6-8 phase currents, 9 neutral current,
    // 10-13 P (three phases, total) kW, 14-17 Q kVar, 18-21 S kVA, 22-25 power factors,
    // 26 frequency, 27 mean phase voltage, 28 mean line voltage, 29 mean current.
    double v[3], i[3], pf[3], p[3], q[3], s[3];
    for (int k = 0; k < 3; ++k) {
        v[k] = 230 + 1.2 * std::sin(kTwoPi * t / 7 + 2.1 * k) + 0.3 * std::sin(kTwoPi * t / 1.3 + k);
        i[k] = 12 + 3 * std::sin(kTwoPi * t / 40 + 1.3 * k) + 0.2 * std::sin(kTwoPi * t / 2.1 + k);
        pf[k] = 0.92 + 0.03 * std::sin(kTwoPi * t / 60 + k);
        s[k] = v[k] * i[k] / 1000;
        p[k] = s[k] * pf[k];
        q[k] = s[k] * std::sqrt(1 - pf[k] * pf[k]);
    }
    double m[30];
    for (int k = 0; k < 3; ++k) {
        m[k] = v[k];
        m[3 + k] = (v[k] + v[(k + 1) % 3]) / 2 * std::numbers::sqrt3;
        m[6 + k] = i[k];
        m[10 + k] = p[k];
        m[14 + k] = q[k];
        m[18 + k] = s[k];
        m[22 + k] = pf[k];
    }
    m[9] = 0.6 + 0.2 * std::sin(kTwoPi * t / 11);
    m[13] = p[0] + p[1] + p[2];
    m[17] = q[0] + q[1] + q[2];
    m[21] = s[0] + s[1] + s[2];
    m[25] = m[13] / m[21];
    m[26] = 50 + 0.02 * std::sin(kTwoPi * t / 13);
    m[27] = (m[0] + m[1] + m[2]) / 3;
    m[28] = (m[3] + m[4] + m[5]) / 3;
    m[29] = (m[6] + m[7] + m[8]) / 3;
    for (int k = 0; k < 30; ++k)
        setF32Locked(reg::Network + 2 * k, float(m[k]));

    // Energy (kWh, kVArh, kVAh): the counters that follow the load grow, the others stay.
    // A value set from outside (setF32, the reset command) is taken over as the new start.
    const double grow[9] = {m[13], 0, m[17], 0, m[21], m[17], 0, 0, 0};
    for (int k = 0; k < 9; ++k) {
        const int a = reg::Energy + 2 * k;
        if (f32Locked(a) != float(m_energy[k]))
            m_energy[k] = f32Locked(a);
        m_energy[k] += grow[k] * dt / 3600;
        setF32Locked(a, float(m_energy[k]));
    }

    // Digital inputs: input 1 toggles every 2 s, input 2 every 5 s; pulses at 2/s and 0.5/s.
    const int in1 = int(t / 2) % 2, in2 = int(t / 5) % 2;
    m_regs[100] = quint16(in1 << 8 | in2);
    const double rate[2] = {2, 0.5};
    for (int k = 0; k < 2; ++k) {
        const int a = 102 + 2 * k;
        if (s32Locked(a) != qint32(m_pulses[k]))
            m_pulses[k] = s32Locked(a);
        m_pulses[k] += rate[k] * dt;
        setS32Locked(a, qint32(m_pulses[k]));
    }

    // Analog input: raw 4..20 mA signal, scaled by the configured curve.
    const double raw = 12 + 4 * std::sin(kTwoPi * t / 30);
    double px[3], py[3];
    for (int k = 0; k < 3; ++k) {
        px[k] = f32Locked(108 + 4 * k);
        py[k] = f32Locked(110 + 4 * k);
    }
    setF32Locked(reg::AnalogInValue, float(curve(raw, m_regs[107] != 0, px, py)));
    setF32Locked(reg::AnalogInRaw, float(raw));

    // Analog outputs: the manual value, or the driving measurement through the curve.
    for (int base : {reg::AnalogOut1, reg::AnalogOut2}) {
        const bool manual = (m_regs[base] >> 8) != 0;
        const bool three = (m_regs[base] & 0xFF) != 0;
        double value;
        if (manual) {
            value = f32Locked(base + 15);
        } else {
            for (int k = 0; k < 3; ++k) {
                px[k] = f32Locked(base + 3 + 4 * k);
                py[k] = f32Locked(base + 5 + 4 * k);
            }
            const int var = m_regs[base + 1];
            value = curve(var < 30 ? m[var] : 0, three, px, py);
        }
        setF32Locked(base + 17, float(value));
    }

    // Potentiometers: slow sweeps between 10 and 90 %.
    for (int k = 0; k < 5; ++k)
        setF32Locked(reg::Pots + 2 * k, float(50 + 40 * std::sin(kTwoPi * t / (20 + 7 * k) + k)));

    deriveLocked();
}

void Device::deriveLocked()
{
    // Register 101: hi8 bit 0/1 = contacts of relays 1/2 (their state registers); lo8 unused.
    const int contacts = (m_regs[reg::RelayState1] & 1) | (m_regs[reg::RelayState2] & 1) << 1;
    m_regs[101] = quint16(contacts << 8);
    // Register 930: a slot counts as active when it holds a function and its relay is in a
    // multi-function mode (4 or 5). hi8 relay 1, lo8 relay 2.
    quint16 states = 0;
    for (int r = 0; r < 2; ++r) {
        const int base = r ? reg::Slots2 : reg::Slots1;
        const int mode = m_regs[r ? reg::Relay2 : reg::Relay1];
        int bits = 0;
        for (int k = 0; k < 6; ++k) {
            const quint16 pair = m_regs[base + k / 2];
            const int sel = (k % 2) ? pair >> 8 : pair & 0xFF;
            if (sel && mode >= 4)
                bits |= 1 << k;
        }
        states |= r ? bits : bits << 8;
    }
    m_regs[reg::SlotStates] = states;
}

QByteArray Device::process(const QByteArray &pdu, bool *wrote)
{
    if (pdu.isEmpty()) {
        if (wrote)
            *wrote = false;
        return {};
    }
    QByteArray r;
    processInto(pdu, &r, 0, wrote);
    return r;
}

void Device::processInto(const QByteArray &pdu, QByteArray *out, qsizetype at, bool *wrote)
{
    if (wrote)
        *wrote = false;
    if (pdu.isEmpty()) {
        out->resize(at);
        return;
    }
    QMutexLocker lock(&m_mutex);
    if (quint8(pdu[0]) == 3) {
        advanceLocked();
        readLocked(pdu, out, at);
        return;
    }
    const QByteArray r = quint8(pdu[0]) == 16 ? writeLocked(pdu, wrote)
                                              : exception(quint8(pdu[0]), ex::IllegalFunction);
    out->resize(at);
    out->append(r);
}

void Device::readLocked(const QByteArray &pdu, QByteArray *out, qsizetype at)
{
    auto refuse = [&](quint8 code) {
        out->resize(at + 2);
        out->data()[at] = char(3 | 0x80);
        out->data()[at + 1] = char(code);
    };
    if (pdu.size() != 5)
        return refuse(ex::IllegalValue);
    const int start = be16(pdu, 1), count = be16(pdu, 3);
    if (count < 1 || count > 125)
        return refuse(ex::IllegalValue);
    // Row by row: every register of the range must lie in a row of the map.
    for (int a = start; a < start + count;) {
        const Block *b = a <= 0xFFFF ? findBlock(a) : nullptr;
        if (!b)
            return refuse(ex::IllegalAddress);
        a = b->start + b->count;
    }
    out->resize(at + 2 + 2 * count);
    char *p = out->data() + at;
    p[0] = char(3);
    p[1] = char(2 * count);
    qToBigEndian<quint16>(m_regs.data() + start, count, p + 2);
}

QByteArray Device::writeLocked(const QByteArray &pdu, bool *wrote)
{
    if (pdu.size() < 6)
        return exception(16, ex::IllegalValue);
    const int start = be16(pdu, 1), count = be16(pdu, 3), bytes = quint8(pdu[5]);
    if (count < 1 || count > 123 || bytes != 2 * count || pdu.size() != 6 + bytes)
        return exception(16, ex::IllegalValue);
    for (int a = start; a < start + count; ++a) {
        const Block *b = a <= 0xFFFF ? findBlock(a) : nullptr;
        if (!b || b->access == Access::ReadOnly)
            return exception(16, ex::IllegalAddress);
    }

    // Register by register in order, on a staged copy of the locks: a password written
    // early in the request counts for the registers after it. A refused request changes
    // nothing at all (no register, no lock).
    Locks locks = m_locks;
    quint16 passwords[2] = {m_regs[reg::EquipmentPassword], m_regs[reg::RelayPassword]};
    bool clearEnergy = false;
    for (int a = start; a < start + count; ++a) {
        const quint16 v = be16(pdu, 6 + 2 * (a - start));
        switch (findBlock(a)->access) {
        case Access::Equipment:
            if (locks.state[0] == Pw::Locked)
                return exception(16, ex::Locked);
            break;
        case Access::Relay:
            if (locks.state[1] == Pw::Locked)
                return exception(16, ex::Locked);
            break;
        case Access::Password: {
            const int w = a - reg::EquipmentPassword;
            Pw &st = locks.state[w];
            if (st == Pw::Changing) {
                if (v > kMaxPassword)
                    return exception(16, ex::IllegalValue);
                passwords[w] = v;
                st = Pw::Unlocked;
            } else if (v == passwords[w]) {
                st = Pw::Unlocked;
            } else if (v == kChangeCommand && st == Pw::Unlocked) {
                st = Pw::Changing;
            } else {
                return exception(16, ex::IllegalValue); // wrong password
            }
            break;
        }
        default:
            break;
        }
        // The device answers at the low byte of its address register; the high byte is
        // kept as written.
        if (a == reg::Address && ((v & 0xFF) < 1 || (v & 0xFF) > 247))
            return exception(16, ex::IllegalValue);
        if (a == reg::EnergyReset) {
            if (v != 0)
                return exception(16, ex::IllegalValue);
            clearEnergy = true;
        }
    }

    // Accepted: commit.
    m_locks = locks;
    for (int a = start; a < start + count; ++a) {
        const quint16 v = be16(pdu, 6 + 2 * (a - start));
        if (a == reg::EquipmentPassword || a == reg::RelayPassword || a == reg::EnergyReset)
            continue;
        m_regs[a] = v;
        if (a >= reg::ModelVersionWrite && a < reg::ModelVersionWrite + 8)
            m_regs[reg::ModelVersion + a - reg::ModelVersionWrite] = v;
    }
    m_regs[reg::EquipmentPassword] = passwords[0];
    m_regs[reg::RelayPassword] = passwords[1];
    if (clearEnergy) {
        for (int k = 0; k < 9; ++k) {
            m_energy[k] = 0;
            setF32Locked(reg::Energy + 2 * k, 0.0f);
        }
    }
    if (m_moving)
        deriveLocked();
    if (wrote)
        *wrote = true;
    return pdu.left(5); // function, start, count
}

// Image file: text, one "address value" pair per line, both decimal, for every mapped
// register except the reset command 1000; lines starting with '#' and blank lines are
// ignored. Example:
//   # tvk-sim register image
//   802 1234
//   804 1
bool Device::saveImage(const QString &path, QString *why) const
{
    QByteArray text = "# tvk-sim register image: \"address value\" per line, decimal\n";
    {
        QMutexLocker lock(&m_mutex);
        for (const Block &b : registerMap()) {
            if (b.start == reg::EnergyReset)
                continue;
            for (int a = b.start; a < b.start + b.count; ++a)
                text += QByteArray::number(a) + ' ' + QByteArray::number(m_regs[a]) + '\n';
        }
    }
    return fileio::saveFile(path, text, why);
}

bool Device::loadImage(const QString &path, QString *why)
{
    QByteArray bytes;
    if (!fileio::readRegularFile(path, kMaxImageBytes, &bytes, why))
        return false;
    if (bytes.size() > kMaxImageBytes) {
        if (why)
            *why = QStringLiteral("larger than %1 bytes").arg(kMaxImageBytes);
        return false;
    }
    std::vector<std::pair<int, quint16>> values;
    QTextStream in(bytes);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okA = false, okV = false;
        const int a = parts.size() == 2 ? parts[0].toInt(&okA) : -1;
        const uint v = parts.size() == 2 ? parts[1].toUInt(&okV) : 0;
        if (!okA || !okV || v > 0xFFFF || a < 0 || a > 0xFFFF || !findBlock(a)) {
            if (why)
                *why = QStringLiteral("a line is not \"address value\" of a mapped register");
            return false; // nothing is applied from a damaged file
        }
        values.emplace_back(a, quint16(v));
    }
    if (values.empty()) {
        if (why)
            *why = QStringLiteral("no \"address value\" line");
        return false;
    }
    QMutexLocker lock(&m_mutex);
    for (auto [a, v] : values) {
        m_regs[a] = v;
        if (a >= reg::ModelVersionWrite && a < reg::ModelVersionWrite + 8)
            m_regs[reg::ModelVersion + a - reg::ModelVersionWrite] = v;
    }
    m_locks = {}; // a device that starts again is locked
    return true;
}

} // namespace sim
