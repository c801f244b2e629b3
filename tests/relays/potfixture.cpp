/*
 * Sets up the potentiometer screen's tests: relay registers unlocked, the screen registered, and a
 * hub window shown before each test. openAndRead presses the hub's button, then runs one tick on
 * the opened screen.
 */
#include "tests/relays/potfixture.h"

#include "screens/relays/potenciometros.h"
#include "screens/relays/relays.h"
#include "ui/runtime.h"

namespace pottest {

testsupport::DeviceSetup PotFixture::setup() const
{
    testsupport::DeviceSetup s;
    s.unlockRelays = true; // the hub is reached through the relay password
    return s;
}

void PotFixture::registerArea() { potentiometer_screen_register(); }


void PotFixture::SetUp()
{
    DeviceFixture::SetUp();
    hub = NewPanel(0, "hub", 0, 0, 120, 200);
    DisplayPanel(hub);
}

int PotFixture::openAndRead()
{
    commit(TVK_new_Conf_Reles_Pot, hub, "CONF_RELES_1_POT");
    const int p = panelConfPot;
    // A non-positive panelConfPot skips the tick and is returned as it is.
    if (p > 0)
        tick(TVK_new_Conf_Pot, p, "CONF_POT_TIMER");
    return p;
}


QString PotFixture::picture(int panel, const char *id)
{
    return GetCtrlAttribute(panel, id, ATTR_IMAGE_FILE).toString();
}

} // namespace pottest
