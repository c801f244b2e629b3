#include "tests/config/equipofixture.h"

#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/config/config.h"
#include "screens/passwords/passwords.h"
#include "ui/runtime.h"
#include "ui/store.h"

#include <QFile>
#include <cstring>

namespace equipotest {

namespace {
EquipoFixture *g_current = nullptr;
}

QString L(int n) { return QString::fromUtf8(Label(n)); }

void EquipoFixture::SetUp()
{
    testsupport::freshStore();
    testsupport::quickLinkSettings();

    ui::resetForTests();
    passwords_reset_for_tests();
    config_reset_for_tests();
    passwords_register();
    config_register();
    Sin_Contrasena = 0;
    panelLlamante = 0;
    popups = std::make_unique<testsupport::PopupRecorder>();

    const QString lang = testsupport::shippedLanguageFile();
    ASSERT_FALSE(lang.isEmpty()) << "language.ini beside the tests";
    programDir = std::make_unique<testsupport::ProgramDir>(lang);
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);

    g_current = this;
    LinkHost host;
    host.showError = [](const char *t, const char *m) {
        if (g_current)
            g_current->reportedErrors.emplace_back(t, m);
    };
    Brix_SetLinkHost(host);

    sim::Options o;
    o.moving = false;
    sim = std::make_unique<sim::Simulator>(o); // passwords 1234 (equipment), 5678 (relays)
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

void EquipoFixture::TearDown()
{
    Brix_Cerrar_Puerto(Puerto);
    sim.reset();
    popups.reset();
    ui::resetForTests();
    passwords_reset_for_tests();
    config_reset_for_tests();
    Sin_Contrasena = 0;
    panelLlamante = 0;
    Brix_SetLinkHost(LinkHost{});
    g_current = nullptr;
    if (etiqueta)
        Brix_LiberarEtiquetas(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    programDir.reset();
}

std::vector<Request> EquipoFixture::requests() const
{
    std::vector<Request> out;
    for (const QByteArray &pdu : sim->requests()) {
        Request r;
        r.function = quint8(pdu.at(0));
        if (pdu.size() >= 5) {
            r.start = (quint8(pdu.at(1)) << 8) | quint8(pdu.at(2));
            r.count = (quint8(pdu.at(3)) << 8) | quint8(pdu.at(4));
        }
        if (r.function == 16 && pdu.size() > 6)
            r.data = pdu.mid(6);
        out.push_back(r);
    }
    return out;
}

std::vector<Request> EquipoFixture::writes() const
{
    std::vector<Request> out;
    for (const Request &r : requests())
        if (r.function == 16)
            out.push_back(r);
    return out;
}

void EquipoFixture::setBytes(int start, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint8 hi = quint8(bytes.at(i));
        const quint8 lo = i + 1 < bytes.size() ? quint8(bytes.at(i + 1)) : 0;
        sim->setReg(start + i / 2, quint16(hi << 8 | lo));
    }
}

QByteArray EquipoFixture::regBytes(int start, int count) const
{
    QByteArray out;
    for (int a = start; a < start + count; ++a) {
        out.append(char(sim->reg(a) >> 8));
        out.append(char(sim->reg(a) & 0xFF));
    }
    return out;
}

int EquipoFixture::tick(int (*cb)(int, const char *, int, void *, int, int), int panel,
                        const char *timer)
{
    return cb(panel, timer, EVENT_TIMER_TICK, nullptr, 0, 0);
}

int EquipoFixture::commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                          const char *ctrl)
{
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

bool EquipoFixture::visible(int panel)
{
    return PanelExists(panel) && GetPanelAttribute(panel, ATTR_VISIBLE).toBool();
}

bool EquipoFixture::timerOn(int panel, const char *timer)
{
    return GetCtrlAttribute(panel, timer, ATTR_ENABLED).toBool();
}

void EquipoFixture::takeTimer(int panel, const char *timer)
{
    EXPECT_TRUE(timerOn(panel, timer)) << timer << " armed on opening";
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, false);
}

} // namespace equipotest
