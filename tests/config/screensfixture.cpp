/*
 * Opens each configuration screen as the operator does and changes its fields as typing would, so
 * shared tests treat every screen alike. The equipment screen opens from origin, already unlocked;
 * the others open from the inputs-and-outputs hub, which is opened on first need and kept in hub.
 * Each open runs the screen's read once.
 */
#include "tests/config/screensfixture.h"

#include "screens/config/config.h"
#include "screens/config/equipo.h"
#include "screens/config/in_out.h"
#include "screens/passwords/passwords.h"
#include "ui/runtime.h"

#include <QSpinBox>

namespace cfgtest {

testsupport::DeviceSetup ScreensFixture::setup() const
{
    testsupport::DeviceSetup s;
    s.unlockEquipment = true; // as after the equipment gate
    return s;
}

void ScreensFixture::registerArea()
{
    passwords_register();
    config_register();
}

void ScreensFixture::resetArea()
{
    passwords_reset_for_tests();
}

int ScreensFixture::open(Which w)
{
    int p = 0;
    if (w == Which::Equipment) {
        EXPECT_EQ(equipment_open(origin), 0);
        p = panelConfEquipo;
        tick(TVK_new_Timeloop_Conf_Equipo, p, "CONF_EQUIPO_TIMER");
    } else {
        // Opened once per test and reused by later opens.
        if (!hub) {
            commit(TVK_new_IN_OUT, origin, "PRINCIPAL_IN_OUT");
            hub = io_open_panel(PANEL_IN_OUT);
        }
        const struct {
            Which which;
            Callback open, read;
            int panel; // the resource; its open panel from io_open_panel
        } ways[] = {
            {Which::AnalogInput, TVK_new_Anal_Input, TVK_new_Timeloop_In_anal, PANEL_IN_ANAL},
            {Which::Output1, TVK_new_Anal_Output, TVK_new_Timeloop_Out_anal, PANEL_OUT_ANAL},
            {Which::Output2, TVK_new_Anal_Output_2, TVK_new_Timeloop_Out_anal_2, PANEL_OUT_ANAL_2},
            {Which::DigitalInputs, TVK_new_Digital_Input, TVK_new_Timeloop_Out_digital,
             PANEL_OUT_DIGITAL},
        };
        // A Which with no row leaves p at 0, which the check below flags.
        for (const auto &way : ways)
            if (way.which == w) {
                commit(way.open, hub);
                p = io_open_panel(way.panel);
                tick(way.read, p);
            }
    }
    EXPECT_GT(p, 0);
    return p;
}

void ScreensFixture::edit(int panel, const char *field)
{
    // Spin boxes step up by one; other controls get "7" typed into them.
    if (auto *spin = qobject_cast<QSpinBox *>(CtrlWidget(panel, field)))
        spin->setValue(spin->value() + 1);
    else
        type(panel, field, "7");
}

} // namespace cfgtest
