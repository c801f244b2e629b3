#include "tests/config/iofixture.h"

#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/config/config.h"
#include "screens/config/in_out.h"
#include "ui/runtime.h"
#include "ui/store.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <cstring>
#include <thread>

namespace iotest {

std::vector<std::pair<std::string, std::string>> reportedErrors;

struct IoFixture::Watcher {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Watcher()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

void IoFixture::SetUp()
{
    testsupport::freshStore();
    testsupport::quickLinkSettings();

    ui::resetForTests();
    io_reset_for_tests();
    io_register();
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

void IoFixture::TearDown()
{
    m_watcher.reset();
    Brix_Cerrar_Puerto(Puerto);
    sim.reset();
    popups.reset();
    ui::resetForTests();
    io_reset_for_tests();
    Brix_SetLinkHost(LinkHost{});
    if (etiqueta)
        Brix_LiberarEtiquetas(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    programDir.reset();
}

std::vector<Request> IoFixture::requests() const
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

std::vector<Request> IoFixture::writes() const
{
    std::vector<Request> out;
    for (const Request &r : requests())
        if (r.function == 16)
            out.push_back(r);
    return out;
}

std::vector<int> IoFixture::readStarts() const
{
    std::vector<int> out;
    for (const Request &r : requests())
        if (r.function == 3)
            out.push_back(r.start);
    return out;
}

void IoFixture::faultAfter(int n, sim::Fault f)
{
    m_watcher = std::make_shared<Watcher>();
    const int target = sim->requestCount() + n;
    sim::Simulator *s = sim.get();
    Watcher *w = m_watcher.get();
    w->thread = std::thread([=] {
        while (!w->stop && s->requestCount() < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!w->stop)
            s->setFault(f, 0, true);
    });
}

QByteArray IoFixture::regBytes(int start, int count) const
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const quint16 v = sim->reg(start + i);
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    }
    return out;
}

void IoFixture::setBytes(int start, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint8 hi = quint8(bytes.at(i));
        const quint8 lo = i + 1 < bytes.size() ? quint8(bytes.at(i + 1)) : 0;
        sim->setReg(start + i / 2, quint16(hi << 8 | lo));
    }
}

QString IoFixture::text(int panel, const char *id) { return GetCtrlVal(panel, id).toString(); }
double IoFixture::number(int panel, const char *id) { return GetCtrlVal(panel, id).toDouble(); }
bool IoFixture::visible(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_VISIBLE).toBool();
}
bool IoFixture::dimmed(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_DIMMED).toBool();
}
double IoFixture::attr(int panel, const char *id, int a)
{
    return GetCtrlAttribute(panel, id, UiAttr(a)).toDouble();
}
bool IoFixture::edited(int panel, const char *id)
{
    QWidget *w = CtrlWidget(panel, id);
    return w && w->property("editado").toBool();
}

void IoFixture::type(int panel, const char *id, const QString &t)
{
    auto *le = qobject_cast<QLineEdit *>(CtrlWidget(panel, id));
    ASSERT_NE(le, nullptr) << id;
    le->selectAll();
    QTest::keyClick(le, Qt::Key_Delete);
    QTest::keyClicks(le, t);
}

int IoFixture::tick(Callback cb, int panel, const char *timer)
{
    return cb(panel, timer, EVENT_TIMER_TICK, nullptr, 0, 0);
}

int IoFixture::commit(Callback cb, int panel, const char *ctrl)
{
    return cb(panel, ctrl, EVENT_COMMIT, nullptr, 0, 0);
}

int IoFixture::openHub()
{
    commit(TVK_new_IN_OUT, origin, "PRINCIPAL_IN_OUT");
    return panelInOut;
}

std::string hex(const QByteArray &b) { return b.toHex(' ').toUpper().toStdString(); }

} // namespace iotest
