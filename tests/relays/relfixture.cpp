/*
 * Sets up the relay screens' tests with relay registers unlocked, the relay area registered and
 * reset, and a recording document opener. openScreen opens the hub, then presses its software
 * button; readScreen and readHub run one timer tick each; setRelay and setSlots write straight
 * into the simulated device.
 */
#include "tests/relays/relfixture.h"

#include "screens/relays/reles.h"
#include "screens/relays/relays.h"
#include "ui/runtime.h"

namespace reltest {

testsupport::DeviceSetup RelFixture::setup() const
{
    testsupport::DeviceSetup s;
    s.unlockRelays = true; // the relay registers take writes, as after the gate
    return s;
}

void RelFixture::registerArea() { relays_register(); }

void RelFixture::resetArea() { relays_reset_for_tests(); }

void RelFixture::SetUp()
{
    DeviceFixture::SetUp();
    opened.clear();
    // Each path is recorded, and viewerTakes is the opener's answer, so a test sets it false to
    // have the viewer refuse.
    relay_set_document_opener([this](const QString &path) {
        opened << path;
        return viewerTakes;
    });
}

int RelFixture::openHub()
{
    if (relay_hub_open(origin) != 0)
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

void RelFixture::readScreen(int panel) { tick(TVK_new_Timeloop_Conf_Reles, panel, "CONF_RELES_TIMER"); }

void RelFixture::readHub(int panel) { tick(TVK_new_Conf_Reles_1, panel, "CONF_RELES_1_TIMER"); }

void RelFixture::setRelay(int relay, const RelayRegs &r)
{
    // Relay 1 starts at 816, any other number at 827; the floats take two registers each, giving
    // an 11-register block.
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
    // Two selections per register, the odd index in the high byte: {3, 7, …} puts 0x0703 at base.
    for (int k = 0; k < 3; ++k)
        sim->setReg(base + k, quint16(sel.at(2 * k + 1) << 8 | sel.at(2 * k)));
    for (int n = 0; n < 6; ++n)
        sim->setF32(base + 3 + 2 * n, val.at(n));
}

QString RelFixture::picture(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_IMAGE_FILE).toString();
}

} // namespace reltest
