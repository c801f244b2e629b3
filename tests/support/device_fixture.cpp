/*
 * Builds each device test's surroundings and takes them down again. SetUp resets the settings
 * store, UI runtime and area, and writes a program folder with a language file before loading the
 * label table. Unless the setup keeps the program's own host, it installs a recorder as the link
 * host, then starts the simulator and opens the link on the chosen path. TearDown clears the link
 * host, port path and label table so the next test starts clean. The other helpers decode the
 * simulator's recorded request PDUs, move bytes in and out of its registers, and drive panel
 * callbacks as an operator would.
 */
#include "tests/support/device_fixture.h"
#include "tests/support/fixtures.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/report.h"
#include "screens/kit/navigation.h"
#include "ui/runtime.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {
// The host hooks are capture-less lambdas, so they reach the running fixture only through this
// pointer. SetUp sets it and TearDown clears it, and a hook firing outside a test drops its
// report.
DeviceFixture *g_current = nullptr; // the link host's error hook is a plain function
} // namespace

std::string linkPathName(LinkPath p)
{
    switch (p) {
    case LinkPath::Serial: return "Serial";
    case LinkPath::Mbap: return "Mbap";
    case LinkPath::RtuTcp: return "RtuTcp";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return "?";
}

void LinkReports::clear()
{
    errors.clear();
    icons.clear();
    messages.clear();
}

void DeviceFixture::SetUp()
{
    // setup() is virtual, so each area's fixture picks its own framing, unlocks and language. It
    // is called again in TearDown to decide whether to clear the host.
    const DeviceSetup s = setup();
    // The store must be fresh before quickLinkSettings writes into it, so these two calls keep
    // this order.
    freshStore();
    quickLinkSettings();
    ui::resetForTests();
    // resetArea runs before registerArea so anything the area left from an earlier test is gone
    // before its panels and callbacks are registered again.
    resetArea();
    registerArea();
    popups = std::make_unique<PopupRecorder>();
    // A null languageIni gives five generated sections of labelCount labels each. An empty but
    // non-null string is written as the file text unchanged.
    programDir = std::make_unique<ProgramDir>(
        s.languageIni.isNull()
            ? languageFile({"Español", "English", "Deutsch", "Português", "Italiano"},
                           s.labelCount)
            : s.languageIni);
    // Runs after ProgramDir has pointed the runtime's project folder at the new language file. A
    // null table fails the test here.
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);

    reported.clear();
    g_current = this;
    if (!s.programHost) {
        LinkHost host;
        // Each hook turns null texts into empty strings, so a report never holds a null pointer.
        host.showError = [](const char *t, const char *m) {
            if (g_current)
                g_current->reported.errors.emplace_back(t ? t : "", m ? m : "");
        };
        host.setIcon = [](const char *f) {
            if (g_current)
                g_current->reported.icons.emplace_back(f ? f : "");
        };
        host.message = [](const char *t, const char *m) {
            if (g_current)
                g_current->reported.messages.emplace_back(t ? t : "", m ? m : "");
        };
        link_set_host(host);
    }

    sim::Options o;
    o.id = quint8(s.address);
    o.moving = s.moving;
    sim = std::make_unique<sim::Simulator>(o);
    link_reset();
    if (s.openLink)
        openLink(s.framing == sim::Framing::Mbap ? LinkPath::Mbap : LinkPath::RtuTcp);
    // An ASSERT inside openLink returns only from openLink, so a failed open is caught here, which
    // keeps the unlock writes from running against a closed link.
    if (HasFatalFailure())
        return;
    if (s.unlockEquipment) {
        // The password goes out high byte first, e.g. 0x1234 gives k = {0x12, 0x34}. The write is
        // expected to return 1.
        unsigned char k[2] = {quint8(o.equipmentPassword >> 8), quint8(o.equipmentPassword)};
        ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_E(Puerto, Identidad, k, Telefono, TCP_Puerto, IP), 1);
    }
    if (s.unlockRelays) {
        unsigned char k[2] = {quint8(o.relayPassword >> 8), quint8(o.relayPassword)};
        ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_R(Puerto, Identidad, k, Telefono, TCP_Puerto, IP), 1);
    }

    origin = NewPanel(0, "origin", 0, 0, 120, 200);
    DisplayPanel(origin);
    panelLlamante = origin;
    // Requests sent by the unlock steps are dropped so that requests() shows only the test's own
    // traffic.
    sim->clearRequests();
}

void DeviceFixture::TearDown()
{
    // The port is closed while the simulator it talks to still exists.
    Brix_Cerrar_Puerto(Puerto);
    sim.reset();
    popups.reset();
    ui::resetForTests();
    resetArea();
    panelLlamante = 0;
    Sin_Contrasena = 0;
    if (!setup().programHost)
        link_set_host(LinkHost{}); // the program's own host is bound once, for good
    link_set_port_path(1, {});
    g_current = nullptr;
    // A table installed by useLabels points into storage the fixture owns, so only a loaded table
    // goes to language_free_table.
    if (etiqueta && !m_ownLabels)
        language_free_table(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    m_ownLabels = false;
    programDir.reset();
    QLocale::setDefault(QLocale::c());
}

quint16 DeviceFixture::serveTcp(sim::Framing f, const QString &host, quint16 port)
{
    return sim->listenTcp(f, host, port);
}

QString DeviceFixture::servePty(int baud, int format) { return sim->openPty(baud, format); }

void DeviceFixture::openLink(LinkPath p, int mbapPortNumber)
{
    if (p == LinkPath::Serial) {
        const QString pty = servePty(9600, 0);
        ASSERT_FALSE(pty.isEmpty());
        link_set_port_path(1, pty);
        Puerto = 1;
        link_apply_format(0);
        // TCP_Puerto and IP are cleared because later calls, such as the unlock writes in SetUp,
        // pass them along with Puerto.
        TCP_Puerto = 0;
        IP[0] = 0;
        // On failure, the text of link_port_error_text(-1) is printed with the assertion.
        ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 9600, Bits, Paridad, Stops, 0, ""), 0)
            << link_port_error_text(-1);
        return;
    }
    const quint16 port = serveTcp(p == LinkPath::Mbap ? sim::Framing::Mbap : sim::Framing::Rtu);
    ASSERT_NE(port, 0);
    // Port number 100 speaks Modbus TCP on any server port, 99 RTU frames on any port but 502.
    Puerto = p == LinkPath::Mbap ? mbapPortNumber : 99;
    TCP_Puerto = port;
    std::strcpy(IP, "127.0.0.1");
    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
}

std::unique_ptr<sim::Simulator> DeviceFixture::anotherDevice(const sim::Options &o,
                                                             sim::Framing f, quint16 *port)
{
    auto device = std::make_unique<sim::Simulator>(o);
    *port = device->listenTcp(f);
    return device;
}

void DeviceFixture::useLabels(const std::vector<std::pair<int, const char *>> &texts)
{
    // A table loaded from a language file is freed first. A previous useLabels table is not freed,
    // since its storage is simply replaced below.
    if (etiqueta && !m_ownLabels)
        language_free_table(etiqueta, etiqueta_slots);
    int size = 0;
    for (const auto &[n, text] : texts)
        size = std::max(size, n + 1);
    m_labelTexts.assign(size_t(size), QByteArray());
    m_labelSlots.assign(size_t(size), nullptr);
    for (const auto &[n, text] : texts) {
        m_labelTexts[size_t(n)] = text;
        // Each slot points into the QByteArray held in m_labelTexts. If a number is listed twice,
        // its last text wins.
        m_labelSlots[size_t(n)] = m_labelTexts[size_t(n)].data();
    }
    etiqueta = m_labelSlots.data();
    etiqueta_slots = size;
    m_ownLabels = true;
}

void DeviceFixture::faultAfter(int served, sim::Fault f, int param, bool persistent)
{
    sim->setFaultAfter(served, f, param, persistent);
}

std::vector<DeviceRequest> DeviceFixture::requests() const
{
    std::vector<DeviceRequest> out;
    // Each PDU begins with the function code. A PDU of 3 or 4 bytes yields only start. For
    // function 16, the first six bytes (function, start, count, byte count) are skipped, e.g. 10
    // 00 05 00 02 04 AA BB CC DD gives start 5, count 2, data AA BB CC DD.
    for (const QByteArray &pdu : sim->requests()) {
        DeviceRequest r;
        r.function = quint8(pdu.at(0));
        if (pdu.size() >= 3)
            r.start = be16At(pdu, 1);
        if (pdu.size() >= 5)
            r.count = be16At(pdu, 3);
        if (r.function == 16 && pdu.size() > 6)
            r.data = pdu.mid(6);
        out.push_back(r);
    }
    return out;
}

std::vector<DeviceRequest> DeviceFixture::writes() const
{
    std::vector<DeviceRequest> out;
    for (const DeviceRequest &r : requests())
        if (r.function == 16)
            out.push_back(r);
    return out;
}

std::vector<int> DeviceFixture::readStarts() const
{
    std::vector<int> out;
    for (const DeviceRequest &r : requests())
        if (r.function == 3)
            out.push_back(r.start);
    return out;
}

QByteArray DeviceFixture::regBytes(int start, int count) const
{
    QByteArray out;
    // Each register becomes two bytes, high byte first, e.g. register 0x0102 gives 01 02.
    for (int i = 0; i < count; ++i)
        out += be16(sim->reg(start + i));
    return out;
}

void DeviceFixture::setBytes(int start, const QByteArray &bytes)
{
    // Byte pairs fill consecutive registers. An odd trailing byte becomes a high byte with a zero
    // low byte, e.g. 12 34 56 sets start to 0x1234 and start+1 to 0x5600.
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint8 hi = quint8(bytes.at(i));
        const quint8 lo = i + 1 < bytes.size() ? quint8(bytes.at(i + 1)) : 0;
        sim->setReg(start + i / 2, quint16(hi << 8 | lo));
    }
}

void DeviceFixture::useLanguage(int n) { ASSERT_TRUE(language_load(n, "", "")); }

QString DeviceFixture::L(int n) { return QString::fromUtf8(Label(n)); }
QString DeviceFixture::text(int panel, const char *id) { return GetCtrlVal(panel, id).toString(); }
double DeviceFixture::number(int panel, const char *id) { return GetCtrlVal(panel, id).toDouble(); }
bool DeviceFixture::visible(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_VISIBLE).toBool();
}
bool DeviceFixture::dimmed(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_DIMMED).toBool();
}

int DeviceFixture::commit(Callback cb, int panel, const char *ctrl)
{
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

int DeviceFixture::tick(Callback cb, int panel, const char *timer)
{
    return cb(panel, timer, EVENT_TIMER_TICK, nullptr, 0, 0);
}

int DeviceFixture::change(Callback cb, int panel, const char *ctrl, const QVariant &value)
{
    // The value is set before the callback runs so that its commit handling reads the new value.
    SetCtrlVal(panel, ctrl, value);
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

void DeviceFixture::type(int panel, const char *ctrl, const QString &typed)
{
    // Fails the test, naming the control, when the control is absent or is not a QLineEdit.
    auto *le = qobject_cast<QLineEdit *>(CtrlWidget(panel, ctrl));
    ASSERT_NE(le, nullptr) << ctrl;
    // Clearing through a key event rather than setText makes the field's edit signals fire for the
    // clear as well as for each typed character.
    le->selectAll();
    QTest::keyClick(le, Qt::Key_Delete);
    QTest::keyClicks(le, typed);
}

DeviceSetup DeviceSetup::program()
{
    DeviceSetup s;
    // If the shipped file cannot be read, this is a null string, and SetUp then uses the generated
    // five-section file instead.
    s.languageIni = shippedLanguageFile();
    s.openLink = false;
    s.programHost = true;
    return s;
}

} // namespace testsupport
