// Relay hub: opening through the gate's opener, register 838 read once per opening, the
// switch and the two buttons, saving with its confirmation, closing back to the main window.
#include "tests/relays/relfixture.h"

#include "screens/kit/device_screen.h"
#include "screens/kit/navigation.h"
#include "screens/relays/reles.h"
#include "ui/runtime.h"

#include <QAbstractButton>

using namespace reltest;
using kit::State;

namespace {

// Adds two helpers to RelFixture. One gives the state line's wording for a kit::State through its
// label in the current language. The other gives the hub's state line as shown. Each test compares
// the second with the first.
class Hub : public RelFixture {
protected:
    static QString wording(State s) { return L(kit::stateLabel(s)); }
    static QString status(int hub) { return text(hub, "CONF_RELES_1_AVISO"); }
};

TEST_F(Hub, OpensLabelledOverTheMainWindowAndClosesBackToIt)
{
    const int hub = openHub();
    ASSERT_GT(hub, 0);
    // Opening hides the window the hub came from and leaves the hub's timer enabled, so the device
    // is read on its tick and not during the open itself.
    EXPECT_FALSE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    EXPECT_TRUE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
    EXPECT_TRUE(GetCtrlAttribute(hub, "CONF_RELES_1_TIMER", ATTR_ENABLED).toBool());
    EXPECT_EQ(GetCtrlAttribute(hub, "CONF_RELES_1_TITULO", ATTR_LABEL_TEXT).toString(), L(212));
    EXPECT_EQ(GetCtrlAttribute(hub, "CONF_RELES_1_ORIGEN", ATTR_LABEL_TEXT).toString(), L(406));
    EXPECT_EQ(GetCtrlAttribute(hub, "CONF_RELES_1_SOFT", ATTR_LABEL_TEXT).toString(), L(2));
    EXPECT_EQ(GetCtrlAttribute(hub, "CONF_RELES_1_POT", ATTR_LABEL_TEXT).toString(), L(448));
    EXPECT_EQ(text(hub, "CONF_RELES_1_TEXTO"), L(100));
    // Nothing read yet: nothing to open and nothing to save.
    for (const char *c : {"CONF_RELES_1_SOFT", "CONF_RELES_1_POT", "CONF_RELES_1_GUARDAR",
                          "CONF_RELES_1_ORIGEN"})
        EXPECT_TRUE(dimmed(hub, c)) << c;

    commit(TVK_new_Terminar_Conf_Rele_1, hub, "CONF_RELES_1_SALIR");
    EXPECT_FALSE(PanelExists(hub));
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    // Opening and closing a hub that never ticked sends no request at all: the timer is the only
    // thing that reads.
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Hub, Register838MakesTheMatchingButtonLive)
{
    struct Case {
        int reg838;
        bool software;
    };
    // A zero in 838 means the hardware side and any non-zero value means software; 7 is checked
    // besides 1, so a test for 838 == 1 alone would fail here.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{7, true}}) {
        SCOPED_TRACE(c.reg838);
        sim->setReg(838, quint16(c.reg838));
        sim->clearRequests();
        const int hub = openHub();
        readHub(hub);
        // Requests are cleared before each opening, so this shows register 838 is read exactly
        // once per opening.
        EXPECT_EQ(readStarts(), std::vector<int>{838});
        // After a read the timer is switched off, so the hub does not read again while it stays
        // open.
        EXPECT_FALSE(GetCtrlAttribute(hub, "CONF_RELES_1_TIMER", ATTR_ENABLED).toBool());
        EXPECT_EQ(number(hub, "CONF_RELES_1_ORIGEN"), c.software ? 1 : 0);
        EXPECT_EQ(dimmed(hub, "CONF_RELES_1_SOFT"), !c.software);
        EXPECT_EQ(dimmed(hub, "CONF_RELES_1_POT"), c.software);
        EXPECT_FALSE(dimmed(hub, "CONF_RELES_1_GUARDAR"));
        EXPECT_EQ(status(hub), wording(State::Read));

        // The operator's switch moves the live button.
        change(TVK_new_Reles_On_Off, hub, "CONF_RELES_1_ORIGEN", c.software ? 0 : 1);
        EXPECT_EQ(dimmed(hub, "CONF_RELES_1_SOFT"), c.software);
        EXPECT_EQ(dimmed(hub, "CONF_RELES_1_POT"), !c.software);
        commit(TVK_new_Terminar_Conf_Rele_1, hub);
    }
    // None of the openings, reads or switch moves above wrote to the device.
    EXPECT_TRUE(writes().empty());
}

TEST_F(Hub, ItsOwnTimerReadsTheDevice)
{
    sim->setReg(838, 1);
    const int hub = openHub();
    // Here readHub is not called, so only the hub's own timer can have made the read this waits
    // for.
    ASSERT_TRUE(testsupport::waitUntil([] { return relay_hub_has_read(); }));
    EXPECT_FALSE(dimmed(hub, "CONF_RELES_1_SOFT"));
    EXPECT_EQ(readStarts(), std::vector<int>{838});
}

TEST_F(Hub, SavesTheSwitchTo838OnlyWhenConfirmed)
{
    sim->setReg(838, 0);
    const int hub = openHub();
    readHub(hub);
    auto *source = qobject_cast<QAbstractButton *>(CtrlWidget(hub, "CONF_RELES_1_ORIGEN"));
    ASSERT_NE(source, nullptr);
    // Each click toggles the switch, and the edited mark follows whether it differs from the value
    // read: on, off when it is back at 0, then on again.
    source->click(); // the operator's click: the switch's callback runs, the edit is marked
    EXPECT_FALSE(dimmed(hub, "CONF_RELES_1_SOFT"));
    EXPECT_TRUE(source->property("edited").toBool());
    EXPECT_EQ(status(hub), wording(State::Edited));
    // Moved back to what was read: no longer an edit.
    source->click();
    EXPECT_FALSE(source->property("edited").toBool());
    EXPECT_EQ(status(hub), wording(State::Read));
    source->click();
    EXPECT_TRUE(source->property("edited").toBool());

    // An answer of 0 declines the confirmation, so nothing is written and register 838 keeps its
    // 0.
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    commit(TVK_new_Guardar_Conf_Rele1, hub, "CONF_RELES_1_GUARDAR");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(sim->reg(838), 0);

    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{1, {}}; };
    sim->clearRequests();
    commit(TVK_new_Guardar_Conf_Rele1, hub, "CONF_RELES_1_GUARDAR");
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].start, 838);
    EXPECT_EQ(writes()[0].count, 1);
    // The one register carries the switch's software side, 1, big-endian.
    EXPECT_EQ(writes()[0].data, QByteArray::fromHex("0001"));
    EXPECT_EQ(sim->reg(838), 1);
    // This save does not refresh, unlike the relay screen's save, which reads 100, 815 and 900
    // again.
    EXPECT_TRUE(readStarts().empty()); // nothing is read again
    // One confirmation is shown per save attempt: the declined one and the accepted one.
    EXPECT_EQ(popups->titles(), (QStringList{"SAVE CHANGES", "SAVE CHANGES"}));
    EXPECT_EQ(popups->texts().last(), "Are you sure you want to save changes?");
    EXPECT_EQ(status(hub), wording(State::Saved));
    EXPECT_FALSE(source->property("edited").toBool());
    EXPECT_TRUE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
}

TEST_F(Hub, ASaveTheDeviceRefusesIsSaidAndClosingAsksFirst)
{
    sim->setReg(838, 1);
    const int hub = openHub();
    readHub(hub);
    auto *source = qobject_cast<QAbstractButton *>(CtrlWidget(hub, "CONF_RELES_1_ORIGEN"));
    ASSERT_NE(source, nullptr);
    source->click();
    // The device answers the next write with an exception, so the save is refused.
    sim->setFault(sim::Fault::Exception, 4);
    commit(TVK_new_Guardar_Conf_Rele1, hub, "CONF_RELES_1_GUARDAR");
    EXPECT_EQ(status(hub), wording(State::SaveRefused));
    // After a refused save the edit stays marked and register 838 keeps the value the hub read.
    EXPECT_TRUE(source->property("edited").toBool());
    EXPECT_EQ(sim->reg(838), 1);

    // The setting is not on the device: closing asks, and "no" keeps the hub.
    popups->seen.clear();
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    commit(TVK_new_Terminar_Conf_Rele_1, hub, "CONF_RELES_1_SALIR");
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].title, L(620));
    EXPECT_TRUE(PanelExists(hub));
    // With the answer hook cleared, the same close goes ahead and the main window shows again.
    popups->answer = nullptr;
    commit(TVK_new_Terminar_Conf_Rele_1, hub, "CONF_RELES_1_SALIR");
    EXPECT_FALSE(PanelExists(hub));
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
}

TEST_F(Hub, ASilentDeviceLeavesTheHubIncompleteAndUnsaveableUntilReopened)
{
    sim->setReg(838, 1);
    const int hub = openHub();
    // The device is made silent for the hub's read.
    faultAfter(0, sim::Fault::Silence);
    readHub(hub);
    // The timer is off even after a failed read, so the hub stays incomplete until it is closed
    // and opened again.
    EXPECT_FALSE(GetCtrlAttribute(hub, "CONF_RELES_1_TIMER", ATTR_ENABLED).toBool());
    EXPECT_EQ(status(hub), wording(State::ReadFailed));
    for (const char *c : {"CONF_RELES_1_SOFT", "CONF_RELES_1_POT", "CONF_RELES_1_GUARDAR"})
        EXPECT_TRUE(dimmed(hub, c)) << c;
    EXPECT_TRUE(reportedErrors.empty()); // reads are silent; the status line says it

    // The layout's default is never written over the device's setting: refused without
    // asking, the line still saying why.
    commit(TVK_new_Guardar_Conf_Rele1, hub, "CONF_RELES_1_GUARDAR");
    // Saving is refused before any question is asked, so no confirmation appears and nothing is
    // written.
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(popups->seen.isEmpty());
    EXPECT_EQ(status(hub), wording(State::ReadFailed));

    commit(TVK_new_Terminar_Conf_Rele_1, hub);
    // A new opening reads 838 again; this time it succeeds, and the buttons and the save become
    // live.
    const int again = openHub();
    readHub(again);
    EXPECT_TRUE(relay_hub_has_read());
    EXPECT_FALSE(dimmed(again, "CONF_RELES_1_SOFT"));
    EXPECT_FALSE(dimmed(again, "CONF_RELES_1_GUARDAR"));
}

TEST_F(Hub, TheRelayButtonActsOnItsCommitOnly)
{
    // A timer tick on the main window's relay button returns 0, opens no hub and sends nothing;
    // only a commit acts.
    EXPECT_EQ(TVK_new_Conf_Reles(origin, "PRINCIPAL_CONF_RELES", EVENT_TIMER_TICK, nullptr, 0, 0),
              0);
    EXPECT_EQ(panelConfReles1, 0);
    EXPECT_EQ(sim->requestCount(), 0);
}

// With protection off the relay button unlocks with the unprotected-mode password and goes
// straight to the hub.
TEST_F(Hub, WithoutProtectionTheRelayButtonGoesStraightToTheHub)
{
    // The global is reset right after the commit so that no later check or test runs without
    // protection.
    Sin_Contrasena = 1;
    sim->setReg(803, 0); // the device's relay password while protection is off
    EXPECT_EQ(commit(TVK_new_Conf_Reles, origin, "PRINCIPAL_CONF_RELES"), 0);
    Sin_Contrasena = 0;
    // The unlock is the only request: a single write to register 803. The hub then opens over the
    // main window, which is recorded as its caller and hidden.
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].start, 803);
    EXPECT_GT(panelConfReles1, 0);
    EXPECT_EQ(panelLlamante, origin);
    EXPECT_FALSE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    commit(TVK_new_Terminar_Conf_Rele_1, panelConfReles1);
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
}

} // namespace
