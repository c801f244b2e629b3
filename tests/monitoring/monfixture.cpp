/*
 * Runs SetUp only once the shipped language file is found, passes that file to the device as its
 * language, and adds helpers that set relay registers and read control attributes and tab pages.
 */
#include "tests/monitoring/monfixture.h"

#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"

namespace montest {

void MonFixture::SetUp()
{
    ASSERT_FALSE(testsupport::shippedLanguageFile().isEmpty()) << "language.ini beside the tests";
    DeviceFixture::SetUp();
}

void MonFixture::registerArea() { monitoring_register(); }

testsupport::DeviceSetup MonFixture::setup() const
{
    testsupport::DeviceSetup s;
    s.languageIni = testsupport::shippedLanguageFile();
    return s;
}

void MonFixture::setRelay(int relay, int mode, int function, int alarm, int option)
{
    // Relay 1's block starts at 816 and any other relay's at 827; mode, function, alarm and option
    // sit at offsets 0, 3, 5 and 6 of it.
    const int base = relay == 1 ? 816 : 827;
    sim->setReg(base + 0, quint16(mode));
    sim->setReg(base + 3, quint16(function));
    sim->setReg(base + 5, quint16(alarm));
    sim->setReg(base + 6, quint16(option));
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

} // namespace montest
