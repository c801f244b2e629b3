#include "tests/monitoring/monfixture.h"

#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "ui/store.h"

#include <QFile>
#include <atomic>
#include <cstring>
#include <thread>

namespace montest {

std::vector<std::pair<std::string, std::string>> reportedErrors;

struct MonFixture::Watcher {
    std::atomic<bool> stop{false};
    std::atomic<bool> armed{false};
    std::thread thread;
    ~Watcher()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

void MonFixture::SetUp()
{
    testsupport::freshStore();
    testsupport::quickLinkSettings();

    ui::resetForTests();
    monitoring_reset_for_tests();
    monitoring_register();
    popups = std::make_unique<testsupport::PopupRecorder>();

    const QString lang = testsupport::shippedLanguageFile();
    ASSERT_FALSE(lang.isEmpty()) << "language.ini beside the tests";
    programDir = std::make_unique<testsupport::ProgramDir>(lang);
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);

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

    origin = NewPanel(0, "origin", 0, 0, 120, 200);
    DisplayPanel(origin);
    sim->clearRequests();
}

void MonFixture::TearDown()
{
    m_watcher.reset();
    Brix_Cerrar_Puerto(Puerto);
    sim.reset();
    popups.reset();
    ui::resetForTests();
    monitoring_reset_for_tests();
    Brix_SetLinkHost(LinkHost{});
    if (etiqueta)
        Brix_LiberarEtiquetas(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    programDir.reset();
}

std::vector<Request> MonFixture::requests() const
{
    std::vector<Request> out;
    for (const QByteArray &pdu : sim->requests()) {
        Request r;
        r.function = quint8(pdu.at(0));
        r.start = (quint8(pdu.at(1)) << 8) | quint8(pdu.at(2));
        if (r.function == 16 && pdu.size() > 6)
            r.data = pdu.mid(6);
        out.push_back(r);
    }
    return out;
}

std::vector<int> MonFixture::readStarts() const
{
    std::vector<int> out;
    for (const Request &r : requests())
        if (r.function == 3)
            out.push_back(r.start);
    return out;
}

void MonFixture::faultAfter(int n, sim::Fault f, int param)
{
    m_watcher = std::make_shared<Watcher>();
    if (n == 0) {
        sim->setFault(f, param);
        m_watcher->armed = true;
        return;
    }
    const int target = sim->requestCount() + n;
    sim::Simulator *s = sim.get();
    Watcher *w = m_watcher.get();
    w->thread = std::thread([=] {
        while (!w->stop && s->requestCount() < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!w->stop) {
            s->setFault(f, param);
            w->armed = true;
        }
    });
}

void MonFixture::waitFaultArmed()
{
    ASSERT_TRUE(m_watcher);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_watcher->armed.load(); }, 2000));
}

void MonFixture::setRelay(int relay, int mode, int function, int alarm, int option)
{
    const int base = relay == 1 ? 816 : 827;
    sim->setReg(base + 0, quint16(mode));
    sim->setReg(base + 3, quint16(function));
    sim->setReg(base + 5, quint16(alarm));
    sim->setReg(base + 6, quint16(option));
}

void MonFixture::setBytes(int start, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint8 hi = quint8(bytes.at(i));
        const quint8 lo = i + 1 < bytes.size() ? quint8(bytes.at(i + 1)) : 0;
        sim->setReg(start + i / 2, quint16(hi << 8 | lo));
    }
}

QString MonFixture::text(int panel, const char *id) { return GetCtrlVal(panel, id).toString(); }
double MonFixture::number(int panel, const char *id) { return GetCtrlVal(panel, id).toDouble(); }
bool MonFixture::visible(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_VISIBLE).toBool();
}
bool MonFixture::dimmed(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_DIMMED).toBool();
}
double MonFixture::attr(int panel, const char *id, int a)
{
    return GetCtrlAttribute(panel, id, UiAttr(a)).toDouble();
}

int MonFixture::page(int panel, int index)
{
    int p = 0;
    GetPanelHandleFromTabPage(panel, "ESTADO_SALIDAS", index, &p);
    return p;
}

int MonFixture::tick(int (*cb)(int, const char *, int, void *, int, int), int panel,
                     const char *timer)
{
    return cb(panel, timer, EVENT_TIMER_TICK, nullptr, 0, 0);
}

int MonFixture::commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                       const char *ctrl)
{
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

} // namespace montest
