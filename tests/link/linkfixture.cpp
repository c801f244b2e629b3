/*
 * Prepares the device fixture for the link tests: the device starts with its link closed, the
 * link's timing constants go to the store's Link section, and the label table is installed before
 * any test opens a path. rawRead and rawWrite each build one Modbus request with the engine's
 * command builders. They send it with the link globals, and the answer is left in reply.
 */
#include "tests/link/linkfixture.h"

#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/report.h"
#include "tests/support/fixtures.h"
#include "platform/store.h"

#include <cstring>

namespace linktest {

testsupport::DeviceSetup LinkFixture::setup() const
{
    testsupport::DeviceSetup s;
    // With openLink false the base SetUp leaves the link closed, and each test picks its path
    // through open.
    s.openLink = false;
    return s;
}

void LinkFixture::SetUp()
{
    DeviceFixture::SetUp();
    // A fatal failure in the base SetUp ends here, before any timing or label is written.
    if (HasFatalFailure())
        return;
    setTiming("PortTimeout", 1.0);
    setTiming("ReplyTimeout", 0.3);
    setTiming("RetryTimeout", 0.3);
    setTiming("Pause", 0.0);
    setTiming("TcpPollStep", 0.01);
    // 40 polls at the 0.01 s TcpPollStep give a 0.4 s window.
    setTiming("MbapPolls", 40);    // 0.4 s window
    setTiming("RtuTcpPolls", 40);
    setTiming("ConnectTimeout", 2.0);
    setTiming("DigitalInputPause", 0.01);
    installLabels();
}

void LinkFixture::installLabels(bool withFilterTexts)
{
    if (withFilterTexts)
        useLabels({{21, "Communication error"}, {22, "Port not open"}, {23, "Time-out"},
                   {24, "No answer from the device"}, {25, "Damaged reply"}});
    else
        useLabels({{21, "Communication error"}});
}

void LinkFixture::setTiming(const char *name, double value)
{
    // Values are stored as text, so 0.3 is written as "0.3" and 40 as "40".
    store::writeString("Link", name, QString::number(value));
}

void LinkFixture::open(Path p, int portNumberForMbap)
{
    path = p;
    openLink(p, portNumberForMbap);
}

void LinkFixture::close() { Brix_Cerrar_Puerto(Puerto); }

int LinkFixture::rawRead(int start, int count, int report)
{
    unsigned char request[304];
    // This is a function 3 read. count is cast to unsigned char, so a count of 256 would be
    // requested as 0.
    Brix_Comando_Lectura(Identidad, 3, start, (unsigned char)count, request);
    // The request is 6 bytes, and 2*count reply bytes are expected.
    return Brix_Transmitir_Modbus(Puerto, request, 6, reply, 2 * count, report, Telefono,
                                  TCP_Puerto, IP);
}

int LinkFixture::rawWrite(int start, const QByteArray &data, int report)
{
    unsigned char request[304];
    int length = int(data.size());
    // length starts at the data size, and the request length sent is whatever Brix_Comando_16
    // leaves in it. The register count is half the data size, rounded down.
    Brix_Comando_16(Identidad, start, (unsigned char)(data.size() / 2),
                    reinterpret_cast<const unsigned char *>(data.constData()), request, &length);
    // An 8-byte reply is expected for the write.
    return Brix_Transmitir_Modbus(Puerto, request, length, reply, 8, report, Telefono,
                                  TCP_Puerto, IP);
}

} // namespace linktest
