#include "tests/relays/relfixture.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/relays/reles.h"
#include "screens/relays/relays.h"
#include "ui/runtime.h"
#include "ui/store.h"

#include <atomic>
#include <cstring>
#include <thread>

extern int panelLlamante;

namespace reltest {

std::vector<std::pair<std::string, std::string>> reportedErrors;

struct RelFixture::Watcher {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Watcher()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

void RelFixture::SetUp()
{
    testsupport::freshStore();
    testsupport::quickLinkSettings();

    ui::resetForTests();
    relays_reset_for_tests();
    relays_register();
    popups = std::make_unique<testsupport::PopupRecorder>();
    programDir = std::make_unique<testsupport::ProgramDir>(
        testsupport::languageFile({"Español", "English"}, 525));
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);

    opened.clear();
    reles_set_abrir_documento([this](const QString &path) {
        opened << path;
        return viewerTakes;
    });

    reportedErrors.clear();
    LinkHost host;
    host.showError = [](const char *t, const char *m) { reportedErrors.emplace_back(t, m); };
    Brix_SetLinkHost(host);

    sim::Options o;
    o.moving = false;
    sim = std::make_unique<sim::Simulator>(o);
    const quint16 port = sim->listenTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);
    Brix_Reiniciar_Enlace();
    Puerto = 100;
    Identidad = 1;
    TCP_Puerto = port;
    std::strcpy(IP, "127.0.0.1");
    ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
    // The relay registers take writes once the relay password was given, as after the gate.
    unsigned char clave[2] = {quint8(o.relayPassword >> 8), quint8(o.relayPassword & 0xFF)};
    ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_R(Puerto, Identidad, clave, Telefono, TCP_Puerto,
                                                 IP),
              1);

    origin = NewPanel(0, "origin", 0, 0, 120, 200);
    DisplayPanel(origin);
    panelLlamante = origin;
    sim->clearRequests();
}

void RelFixture::TearDown()
{
    m_watcher.reset();
    Brix_Cerrar_Puerto(Puerto);
    sim.reset();
    popups.reset();
    ui::resetForTests();
    relays_reset_for_tests();
    panelLlamante = 0;
    Brix_SetLinkHost(LinkHost{});
    if (etiqueta)
        Brix_LiberarEtiquetas(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    programDir.reset();
}

int RelFixture::openHub()
{
    if (reles_abrir_hub(origin) != 0)
        return 0;
    return panelConfReles1;
}

int RelFixture::openScreen()
{
    const int hub = openHub();
    if (hub <= 0)
        return 0;
    commit(TVK_new_Conf_Reles_Soft, hub, "CONF_RELES_1_SOFT");
    return panelConfReles;
}

void RelFixture::readScreen(int panel)
{
    TVK_new_Timeloop_Conf_Reles(panel, "CONF_RELES_TIMER", EVENT_TIMER_TICK, nullptr, 0, 0);
}

void RelFixture::readHub(int panel)
{
    TVK_new_Conf_Reles_1(panel, "CONF_RELES_1_TIMER", EVENT_TIMER_TICK, nullptr, 0, 0);
}

std::vector<Request> RelFixture::requests() const
{
    std::vector<Request> out;
    for (const QByteArray &pdu : sim->requests()) {
        Request r;
        r.function = quint8(pdu.at(0));
        r.start = (quint8(pdu.at(1)) << 8) | quint8(pdu.at(2));
        if (pdu.size() >= 5)
            r.count = (quint8(pdu.at(3)) << 8) | quint8(pdu.at(4));
        if (r.function == 16 && pdu.size() > 6)
            r.data = pdu.mid(6);
        out.push_back(r);
    }
    return out;
}

std::vector<Request> RelFixture::writes() const
{
    std::vector<Request> out;
    for (const Request &r : requests())
        if (r.function == 16)
            out.push_back(r);
    return out;
}

std::vector<int> RelFixture::readStarts() const
{
    std::vector<int> out;
    for (const Request &r : requests())
        if (r.function == 3)
            out.push_back(r.start);
    return out;
}

void RelFixture::faultAfter(int n, sim::Fault f, int param)
{
    m_watcher = std::make_shared<Watcher>();
    if (n == 0) {
        sim->setFault(f, param);
        return;
    }
    const int target = sim->requestCount() + n;
    sim::Simulator *s = sim.get();
    Watcher *w = m_watcher.get();
    w->thread = std::thread([=] {
        while (!w->stop && s->requestCount() < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!w->stop)
            s->setFault(f, param);
    });
}

void RelFixture::setRelay(int relay, const RelayRegs &r)
{
    const int base = relay == 1 ? 816 : 827;
    sim->setReg(base + 0, quint16(r.mode));
    sim->setReg(base + 1, quint16(r.v1));
    sim->setReg(base + 2, quint16(r.v2));
    sim->setReg(base + 3, quint16(r.function));
    sim->setReg(base + 4, quint16(r.state));
    sim->setReg(base + 5, quint16(r.alarm));
    sim->setReg(base + 6, quint16(r.option));
    sim->setF32(base + 7, r.v7);
    sim->setF32(base + 9, r.v8);
}

void RelFixture::setSlots(int relay, const std::vector<int> &sel, const std::vector<float> &val)
{
    const int base = relay == 1 ? 900 : 915;
    for (int k = 0; k < 3; ++k)
        sim->setReg(base + k, quint16(sel.at(2 * k + 1) << 8 | sel.at(2 * k)));
    for (int n = 0; n < 6; ++n)
        sim->setF32(base + 3 + 2 * n, val.at(n));
}

QString RelFixture::L(int n) { return QString::fromUtf8(Label(n)); }
QString RelFixture::text(int panel, const char *id) { return GetCtrlVal(panel, id).toString(); }
double RelFixture::number(int panel, const char *id) { return GetCtrlVal(panel, id).toDouble(); }
bool RelFixture::visible(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_VISIBLE).toBool();
}
bool RelFixture::dimmed(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_DIMMED).toBool();
}
QString RelFixture::picture(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_IMAGE_FILE).toString();
}

int RelFixture::commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                       const char *ctrl)
{
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

int RelFixture::change(int (*cb)(int, const char *, int, void *, int, int), int panel,
                       const char *ctrl, const QVariant &value)
{
    SetCtrlVal(panel, ctrl, value);
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

} // namespace reltest
