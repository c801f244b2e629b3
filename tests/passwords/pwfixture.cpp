#include "tests/passwords/pwfixture.h"

#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "link/report.h"
#include "screens/monitoring/monitoring.h"
#include "screens/passwords/passwords.h"
#include "ui/runtime.h"
#include "ui/store.h"

#include <QAction>
#include <QFile>
#include <QSet>
#include <QWidget>
#include <cstring>
#include <ostream>

namespace pwtest {

std::ostream &operator<<(std::ostream &os, const Write &w)
{
    os << "write " << w.start << ":";
    for (int v : w.values)
        os << ' ' << v;
    return os;
}

QString contiguousLanguageFile(const QString &text)
{
    const QStringList lines = text.split('\n');
    QStringList out;
    QSet<int> keys;
    const auto fill = [&] {
        int top = -1;
        for (int k : keys)
            top = qMax(top, k);
        for (int k = 0; k < top; ++k)
            if (!keys.contains(k))
                out << QStringLiteral("%1=").arg(k, 4, 10, QChar('0'));
        keys.clear();
    };
    for (const QString &line : lines) {
        if (line.startsWith('['))
            fill();
        bool ok = false;
        const int k = line.section('=', 0, 0).toInt(&ok);
        if (ok && line.contains('='))
            keys.insert(k);
        out << line;
    }
    fill();
    return out.join('\n');
}

void PwFixture::SetUp()
{
    testsupport::freshStore();
    testsupport::quickLinkSettings();
    store::writeString("Link", "ErrorPopupSeconds", "0.0");

    ui::resetForTests();
    tvk_register_all();
    monitoring_reset_for_tests();
    passwords_reset_for_tests();
    Sin_Contrasena = 0;

    popups = std::make_unique<testsupport::PopupRecorder>();
    popups->answer = [this](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        if (r.kind != ui::PopupKind::Prompt && r.kind != ui::PopupKind::FileSelect)
            return a;
        if (m_script.empty()) {
            ++unexpected;
            a.result = r.kind == ui::PopupKind::Prompt ? -1 : 0;
            return a;
        }
        const QString next = m_script.front();
        m_script.pop_front();
        if (r.kind == ui::PopupKind::Prompt) {
            a.result = next == kCancel ? -1 : 0;
            a.text = next == kCancel ? QString() : next;
        } else {
            a.text = next == kCancel ? QString() : next;
        }
        return a;
    };

    const QString lang = testsupport::shippedLanguageFile();
    ASSERT_FALSE(lang.isEmpty()) << "language.ini beside the tests";
    programDir = std::make_unique<testsupport::ProgramDir>(
        contiguousLanguageFile(lang));
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);

    // Link failures are only recorded (the program shows them in its error popup).
    Brix_SetLinkHost(LinkHost{[](const char *, const char *) {}, nullptr, nullptr});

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

    principal = principal_load();
    ASSERT_GT(principal, 0);
    panelPrincipal = principal;
    TVK_new_Poner_Etiquetas_PRINCIPAL(principal, etiqueta);
    principal_protection_item(principal);
    DisplayPanel(principal);
    sim->clearRequests();
}

void PwFixture::TearDown()
{
    m_watcher.reset();
    Brix_Cerrar_Puerto(Puerto);
    sim.reset();
    popups.reset();
    ui::resetForTests();
    passwords_reset_for_tests();
    monitoring_reset_for_tests();
    Brix_SetLinkHost(LinkHost{});
    if (etiqueta)
        Brix_LiberarEtiquetas(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    programDir.reset();
    Sin_Contrasena = 0;
    EXPECT_EQ(unexpected, 0) << "prompts or file choosers nobody expected";
    EXPECT_TRUE(m_script.empty()) << "answers left unused: " << m_script.size();
}

void PwFixture::script(const QStringList &answers)
{
    for (const QString &a : answers)
        m_script.push_back(a);
}

QStringList PwFixture::messages() const
{
    QStringList out;
    for (const auto &r : popups->seen)
        if (r.kind == ui::PopupKind::Message)
            out << r.title + " | " + r.text;
    return out;
}

QList<ui::PopupRequest> PwFixture::promptRequests() const
{
    QList<ui::PopupRequest> out;
    for (const auto &r : popups->seen)
        if (r.kind == ui::PopupKind::Prompt)
            out << r;
    return out;
}

QStringList PwFixture::prompts() const
{
    QStringList out;
    for (const auto &r : promptRequests())
        out << r.title + " | " + r.text;
    return out;
}

std::vector<Write> PwFixture::writes() const
{
    std::vector<Write> out;
    for (const QByteArray &pdu : sim->requests()) {
        if (quint8(pdu.at(0)) != 16)
            continue;
        Write w;
        w.start = (quint8(pdu.at(1)) << 8) | quint8(pdu.at(2));
        for (int i = 6; i + 1 < pdu.size(); i += 2)
            w.values.push_back((quint8(pdu.at(i)) << 8) | quint8(pdu.at(i + 1)));
        out.push_back(w);
    }
    return out;
}

std::vector<int> PwFixture::readStarts() const
{
    std::vector<int> out;
    for (const QByteArray &pdu : sim->requests())
        if (quint8(pdu.at(0)) == 3)
            out.push_back((quint8(pdu.at(1)) << 8) | quint8(pdu.at(2)));
    return out;
}

void PwFixture::menu(const char *item)
{
    auto *a = PanelWidget(principal)->findChild<QAction *>(item);
    ASSERT_NE(a, nullptr) << item;
    a->trigger();
}

QString PwFixture::menuText(const char *item) const
{
    return GetMenuBarAttribute(GetPanelMenuBar(principal), item, ATTR_ITEM_NAME).toString();
}

void PwFixture::faultAfter(int n, sim::Fault f, int param)
{
    store::writeString("Link", "Pause", "0.05");
    if (n == 0) {
        sim->setFault(f, param);
        return;
    }
    m_watcher = std::make_unique<Watcher>();
    const int target = sim->requestCount() + n;
    sim::Simulator *s = sim.get();
    Watcher *w = m_watcher.get();
    w->thread = std::thread([=] {
        while (!w->stop && s->requestCount() < target)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!w->stop)
            s->setFault(f, param);
    });
}

QString PwFixture::label(int n) { return QString::fromUtf8(Label(n)); }

} // namespace pwtest
