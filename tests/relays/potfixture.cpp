#include "tests/relays/potfixture.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/relays/potenciometros.h"
#include "screens/relays/relays.h"
#include "ui/runtime.h"
#include "ui/store.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cstring>
#include <thread>

namespace pottest {

std::vector<std::pair<std::string, std::string>> reportedErrors;

namespace {

// The shipped language file with every missing item below 0525 filled in: the loader stops
// at the first missing item, and this screen's own texts are numbered above items that
// other screens may not have yet.
QString completeLanguageFile(const QString &text)
{
    QString out;
    const QStringList lines = text.split('\n');
    QSet<int> have;
    const QRegularExpression key("^(\\d{4})=");
    const auto flush = [&] {
        for (int n = 0; n < 525; ++n)
            if (!have.contains(n))
                out += QString("%1=\n").arg(n, 4, 10, QChar('0'));
        have.clear();
    };
    bool inSection = false;
    for (const QString &l : lines) {
        if (l.startsWith('[')) {
            if (inSection)
                flush();
            inSection = true;
        } else if (const auto m = key.match(l); m.hasMatch()) {
            have.insert(m.captured(1).toInt());
        }
        out += l + '\n';
    }
    if (inSection)
        flush();
    return out;
}

} // namespace

struct PotFixture::Watcher {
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

void PotFixture::SetUp()
{
    testsupport::freshStore();
    testsupport::quickLinkSettings();

    ui::resetForTests();
    potenciometros_reset_for_tests();
    potenciometros_register();
    popups = std::make_unique<testsupport::PopupRecorder>();

    const QString lang = testsupport::shippedLanguageFile();
    ASSERT_FALSE(lang.isEmpty()) << "language.ini beside the tests";
    programDir = std::make_unique<testsupport::ProgramDir>(
        completeLanguageFile(lang));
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
    // The hub is reached through the relay password: the relay registers are unlocked.
    unsigned char clave[2] = {quint8(o.relayPassword >> 8), quint8(o.relayPassword & 0xFF)};
    ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_R(Puerto, Identidad, clave, Telefono, TCP_Puerto, IP), 1);

    hub = NewPanel(0, "hub", 0, 0, 120, 200);
    DisplayPanel(hub);
    sim->clearRequests();
}

void PotFixture::TearDown()
{
    m_watcher.reset();
    Brix_Cerrar_Puerto(Puerto);
    sim.reset();
    popups.reset();
    ui::resetForTests();
    potenciometros_reset_for_tests();
    Brix_SetLinkHost(LinkHost{});
    if (etiqueta)
        Brix_LiberarEtiquetas(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    programDir.reset();
}

int PotFixture::openAndRead()
{
    commit(TVK_new_Conf_Reles_Pot, hub, "CONF_RELES_1_POT");
    const int p = panelConfPot;
    if (p > 0)
        TVK_new_Conf_Pot(p, "CONF_POT_TIMER", EVENT_TIMER_TICK, nullptr, 0, 0);
    return p;
}

std::vector<Request> PotFixture::requests() const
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

std::vector<Request> PotFixture::writes() const
{
    std::vector<Request> out;
    for (const Request &r : requests())
        if (r.function == 16)
            out.push_back(r);
    return out;
}

void PotFixture::faultAfter(int n, sim::Fault f)
{
    m_watcher = std::make_shared<Watcher>();
    const int target = sim->requestCount() + n;
    sim::Simulator *s = sim.get();
    Watcher *w = m_watcher.get();
    w->thread = std::thread([=] {
        while (!w->stop && s->requestCount() < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!w->stop) {
            s->setFault(f, 0, true);
            w->armed = true;
        }
    });
}

void PotFixture::waitFaultArmed()
{
    ASSERT_TRUE(m_watcher);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_watcher->armed.load(); }, 2000));
}

QByteArray PotFixture::regBytes(int start, int count) const
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const quint16 v = sim->reg(start + i);
        out.append(char(v >> 8)).append(char(v & 0xFF));
    }
    return out;
}

QString PotFixture::text(int panel, const char *id) { return GetCtrlVal(panel, id).toString(); }
double PotFixture::number(int panel, const char *id) { return GetCtrlVal(panel, id).toDouble(); }
bool PotFixture::visible(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_VISIBLE).toBool();
}
bool PotFixture::dimmed(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_DIMMED).toBool();
}
QString PotFixture::picture(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_IMAGE_FILE).toString();
}

int PotFixture::commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                       const char *ctrl)
{
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

} // namespace pottest
