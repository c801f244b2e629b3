#include "tests/link/linkfixture.h"

#include "i18n/labels.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/report.h"
#include "tests/support/fixtures.h"
#include "platform/store.h"

#include <cstring>

namespace linktest {

Recorded rec;

std::string pathName(Path p)
{
    switch (p) {
    case Path::Serial: return "Serial";
    case Path::Mbap: return "Mbap";
    case Path::RtuTcp: return "RtuTcp";
    }
    return "?";
}

void Recorded::clear()
{
    icons.clear();
    errors.clear();
    messages.clear();
}

namespace {
std::vector<QByteArray> g_texts;
std::vector<char *> g_slots;
} // namespace

void installLabels(bool withFilterTexts)
{
    g_texts.assign(30, QByteArray());
    g_slots.assign(30, nullptr);
    auto set = [](int n, const char *t) {
        g_texts[n] = t;
        g_slots[n] = g_texts[n].data();
    };
    set(21, "Communication error");
    if (withFilterTexts) {
        set(22, "Port not open");
        set(23, "Time-out");
        set(24, "No answer from the device");
        set(25, "Damaged reply");
    }
    etiqueta = g_slots.data();
    etiqueta_slots = int(g_slots.size());
}

void LinkFixture::SetUp()
{
    testsupport::freshStore();
    setTiming("PortTimeout", 1.0);
    setTiming("ReplyTimeout", 0.3);
    setTiming("RetryTimeout", 0.3);
    setTiming("Pause", 0.0);
    setTiming("TcpPollStep", 0.01);
    setTiming("MbapPolls", 40);    // 0.4 s window
    setTiming("RtuTcpPolls", 40);
    setTiming("ConnectTimeout", 2.0);
    setTiming("DigitalInputPause", 0.01);
    installLabels();
    rec.clear();
    LinkHost h;
    h.showError = [](const char *t, const char *m) { rec.errors.emplace_back(t, m); };
    h.setIcon = [](const char *f) { rec.icons.emplace_back(f); };
    h.message = [](const char *t, const char *m) { rec.messages.emplace_back(t, m); };
    link_set_host(h);
    link_reset();
}

void LinkFixture::TearDown()
{
    close();
    sim.reset();
    link_set_host(LinkHost{});
    etiqueta = nullptr;
    etiqueta_slots = 0;
    link_set_port_path(1, {});
}

void LinkFixture::setTiming(const char *name, double value)
{
    store::writeString("Link", name, QString::number(value));
}

void LinkFixture::open(Path p, int portNumberForMbap)
{
    path = p;
    if (!sim) {
        sim::Options o;
        o.moving = false;
        sim = std::make_unique<sim::Simulator>(o);
    }
    Identidad = 1;
    if (p == Path::Serial) {
        const QString pty = sim->openPty(9600, 0);
        ASSERT_FALSE(pty.isEmpty());
        link_set_port_path(1, pty);
        Puerto = 1;
        link_apply_format(0);
        TCP_Puerto = 0;
        IP[0] = 0;
        ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 9600, Bits, Paridad, Stops, 0, ""), 0)
            << link_port_error_text(-1);
    } else {
        const quint16 port = sim->listenTcp(p == Path::Mbap ? sim::Framing::Mbap : sim::Framing::Rtu);
        ASSERT_NE(port, 0);
        // Modbus TCP framing comes from port number 100 (the server is not on 502).
        Puerto = p == Path::Mbap ? portNumberForMbap : 99;
        TCP_Puerto = port;
        std::strcpy(IP, "127.0.0.1");
        ASSERT_EQ(Brix_Abrir_Puerto(Puerto, 0, 8, 0, 1, TCP_Puerto, IP), 0);
    }
}

void LinkFixture::close() { Brix_Cerrar_Puerto(Puerto); }

int LinkFixture::rawRead(int start, int count, int report)
{
    unsigned char request[304];
    Brix_Comando_Lectura(Identidad, 3, start, (unsigned char)count, request);
    return Brix_Transmitir_Modbus(Puerto, request, 6, reply, 2 * count, report, Telefono,
                                  TCP_Puerto, IP);
}

int LinkFixture::rawWrite(int start, const QByteArray &data, int report)
{
    unsigned char request[304];
    int length = int(data.size());
    Brix_Comando_16(Identidad, start, (unsigned char)(data.size() / 2),
                    reinterpret_cast<const unsigned char *>(data.constData()), request, &length);
    return Brix_Transmitir_Modbus(Puerto, request, length, reply, 8, report, Telefono,
                                  TCP_Puerto, IP);
}

} // namespace linktest
