/*
 * Registers the password and configuration screens for the gate tests, resets password state
 * between tests, and reads panel visibility and timer state.
 */
#include "tests/config/equipofixture.h"

#include "screens/config/config.h"
#include "screens/passwords/passwords.h"
#include "ui/runtime.h"

namespace equipotest {

void EquipoFixture::registerArea()
{
    passwords_register();
    config_register();
}

void EquipoFixture::resetArea()
{
    passwords_reset_for_tests();
}

bool EquipoFixture::visible(int panel)
{
    // A released panel counts as hidden; its attribute is read only while the panel exists.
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
