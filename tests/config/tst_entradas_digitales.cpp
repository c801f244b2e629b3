// Digital inputs screen against the simulated device: one read per opening (registers 100
// to 105, then 815), the 2-byte image of register 815, and a silent device.
#include "tests/config/iofixture.h"

#include "screens/config/in_out.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace iotest;

namespace {

// Fixture for the digital inputs screen: set() loads the simulated device's registers, and open()
// brings up the panel from a hub opened once per test. The tests then check the panel's controls
// and the requests the simulator recorded.
class EntradasDigitales : public IoFixture {
protected:
    // Each state and each configuration value fills one byte of a shared register, with the first
    // value in the high byte; set(1, 0, 123456, -42, 3, 250) puts 0x0100 in 100 and 0x03FA in 815.
    void set(int state1, int state2, qint32 count1, qint32 count2, int conf1, int conf2)
    {
        sim->setReg(100, quint16(state1 << 8 | state2));
        // Each count is a signed 32-bit value spread over two registers, so the counts take
        // 102-103 and 104-105.
        sim->setS32(102, count1);
        sim->setS32(104, count2);
        sim->setReg(815, quint16(conf1 << 8 | conf2));
    }
    // With read false the panel is returned before its first timer tick, so nothing has been read
    // from the device yet; the handle is taken from panelOutDigital after the commit.
    int open(bool read = true)
    {
        // The hub is opened only on the first call and then reused, so a loop that reopens the
        // screen, or a reopening after closing it, goes back through the same hub.
        if (!hub)
            hub = openHub();
        commit(TVK_new_Digital_Input, hub);
        const int p = panelOutDigital;
        // One tick of the screen's timer runs the opening's single read.
        if (read)
            tick(TVK_new_Timeloop_Out_digital, p, "OUT_DIGITAL_TIMER");
        return p;
    }
    // Zero until the first open(); gtest builds a new fixture for each test, so each test starts
    // with no hub.
    int hub = 0;
};

TEST_F(EntradasDigitales, ReadsOncePerOpeningAndShowsBothInputs)
{
    set(1, 0, 123456, -42, 3, 250);
    const int p = open(false);
    EXPECT_TRUE(GetCtrlAttribute(p, "OUT_DIGITAL_TIMER", ATTR_ENABLED).toBool())
        << "the layout's timer runs from the load";
    EXPECT_TRUE(dimmed(p, "OUT_DIGITAL_GUARDAR"));
    // The first tick does the read and turns the timer off, which is what limits the screen to one
    // read per opening.
    tick(TVK_new_Timeloop_Out_digital, p, "OUT_DIGITAL_TIMER");
    EXPECT_FALSE(GetCtrlAttribute(p, "OUT_DIGITAL_TIMER", ATTR_ENABLED).toBool());
    // Two requests: the block from 100 holding both states and both counts, then register 815
    // alone.
    EXPECT_EQ(readStarts(), (std::vector<int>{100, 815}));
    EXPECT_EQ(text(p, "OUT_DIGITAL_ENTRADA_1"), "1");
    EXPECT_EQ(text(p, "OUT_DIGITAL_ENTRADA_2"), "0");
    EXPECT_EQ(text(p, "OUT_DIGITAL_PULSOS_1"), "123456");
    EXPECT_EQ(text(p, "OUT_DIGITAL_PULSOS_2"), "-42");
    EXPECT_EQ(number(p, "OUT_DIGITAL_CONF_ENTRADA_1"), 3);
    EXPECT_EQ(number(p, "OUT_DIGITAL_CONF_ENTRADA_2"), 250);
    EXPECT_EQ(text(p, "OUT_DIGITAL_ORIGEN"), says(kit::State::Read));
    EXPECT_FALSE(dimmed(p, "OUT_DIGITAL_GUARDAR"));
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), "Digital inputs");

    // No refresh while open; the next opening reads again.
    sim->setS32(102, 7);
    // Closing the panel and opening it again triggers a new read, and only that read brings the
    // changed count in as 7.
    commit(TVK_new_Terminar_Out_Digital, p);
    const int again = open();
    EXPECT_EQ(readStarts(), (std::vector<int>{100, 815, 100, 815}));
    EXPECT_EQ(text(again, "OUT_DIGITAL_PULSOS_1"), "7");
}

TEST_F(EntradasDigitales, SaveWritesRegister815)
{
    // Each expected register packs the low 8 bits of conf1 above those of conf2: 7 and 200 give
    // 0x07 and 0xC8, and 300 and 257 give 0x2C and 0x01.
    const struct {
        int conf1, conf2; // what the controls hold when saved
        quint16 reg;
    } cases[] = {
        {7, 200, 0x07C8},
        {0, 0, 0x0000},
        {255, 1, 0xFF01},
        {300, 257, 0x2C01}, // values that reach the controls another way: low 8 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.conf1 << " " << c.conf2);
        set(0, 0, 0, 0, 1, 1);
        const int p = open();
        SetCtrlVal(p, "OUT_DIGITAL_CONF_ENTRADA_1", c.conf1);
        SetCtrlVal(p, "OUT_DIGITAL_CONF_ENTRADA_2", c.conf2);
        // Clearing the recorded requests and popups drops those left by the opening, so the checks
        // below see only what the save did.
        sim->clearRequests();
        popups->seen.clear();
        commit(TVK_new_Guardar_Out_Digital, p);
        EXPECT_EQ(popups->titles(), QStringList{"SAVE CHANGES"});
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0].start, 815);
        EXPECT_EQ(writes()[0].data.size(), 2);
        EXPECT_EQ(sim->reg(815), c.reg);
        EXPECT_EQ(readStarts(), std::vector<int>{}) << "nothing is read back";
        commit(TVK_new_Terminar_Out_Digital, p);
    }
}

TEST_F(EntradasDigitales, OperatorEditIsMarkedUntilSaved)
{
    set(0, 0, 0, 0, 1, 1);
    const int p = open();
    auto *spin = qobject_cast<QSpinBox *>(CtrlWidget(p, "OUT_DIGITAL_CONF_ENTRADA_2"));
    spin->selectAll();
    QTest::keyClicks(spin, "9");
    EXPECT_TRUE(edited(p, "OUT_DIGITAL_CONF_ENTRADA_2"));
    EXPECT_FALSE(edited(p, "OUT_DIGITAL_CONF_ENTRADA_1"));
    EXPECT_EQ(text(p, "OUT_DIGITAL_ORIGEN"), says(kit::State::Edited));
    QTest::mouseClick(qobject_cast<QPushButton *>(CtrlWidget(p, "OUT_DIGITAL_GUARDAR")),
                      Qt::LeftButton);
    // Conf 1 keeps the 1 from set() and the typing replaced conf 2 with 9, so the register reads
    // 0x0109.
    EXPECT_EQ(sim->reg(815), 0x0109);
    EXPECT_FALSE(edited(p, "OUT_DIGITAL_CONF_ENTRADA_2"));
    EXPECT_EQ(text(p, "OUT_DIGITAL_ORIGEN"), says(kit::State::Saved));
}

TEST_F(EntradasDigitales, CancelledSaveWritesNothing)
{
    set(0, 0, 0, 0, 1, 1);
    const int p = open();
    SetCtrlVal(p, "OUT_DIGITAL_CONF_ENTRADA_1", 5);
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    sim->clearRequests();
    commit(TVK_new_Guardar_Out_Digital, p);
    EXPECT_EQ(popups->seen.size(), 1);
    EXPECT_TRUE(requests().empty());
    // 0x0101 is the image set() wrote, with both configurations at 1.
    EXPECT_EQ(sim->reg(815), 0x0101);
}

// A read that fails, at its first or at its second request, shows nothing from the device
// and leaves nothing to save: the panel's own values never reach register 815.
TEST_F(EntradasDigitales, FailedReadLeavesNothingToSave)
{
    for (int failAt : {0, 1}) {
        SCOPED_TRACE(failAt);
        set(1, 1, 99, 99, 4, 4);
        if (failAt == 0) {
            silent();
        } else {
            faultAfter(1, sim::Fault::Silence, 0, true); // register 815 goes unanswered
        }
        const int p = open();
        EXPECT_EQ(text(p, "OUT_DIGITAL_ORIGEN"), says(kit::State::ReadFailed));
        EXPECT_TRUE(dimmed(p, "OUT_DIGITAL_GUARDAR"));
        EXPECT_EQ(text(p, "OUT_DIGITAL_PULSOS_1"), "");
        EXPECT_NE(number(p, "OUT_DIGITAL_CONF_ENTRADA_1"), 4);

        healthy();
        // The panel shows no 4 after the failed read, so any write of its values would change this
        // 0x0404.
        sim->setReg(815, 0x0404);
        sim->clearRequests();
        // The save is tried both through the commit and through a click on the dimmed button;
        // neither may send a request or ask for confirmation.
        commit(TVK_new_Guardar_Out_Digital, p);
        QTest::mouseClick(qobject_cast<QPushButton *>(CtrlWidget(p, "OUT_DIGITAL_GUARDAR")),
                          Qt::LeftButton);
        EXPECT_TRUE(requests().empty());
        EXPECT_TRUE(popups->seen.isEmpty());
        EXPECT_EQ(sim->reg(815), 0x0404);
        commit(TVK_new_Terminar_Out_Digital, p);
    }
}

TEST_F(EntradasDigitales, SilentDeviceAtTheSaveSaysSoInTheWindow)
{
    set(0, 0, 0, 0, 1, 1);
    const int p = open();
    SetCtrlVal(p, "OUT_DIGITAL_CONF_ENTRADA_1", 6);
    // The device goes silent after the edit, so the save's write is the request that goes
    // unanswered.
    silent();
    commit(TVK_new_Guardar_Out_Digital, p);
    EXPECT_EQ(text(p, "OUT_DIGITAL_ORIGEN"),
              says(kit::State::SaveUnreachable));
    healthy();
    // The failed save leaves 815 at the 0x0101 from set(), not the 0x0601 the edit would have
    // written.
    EXPECT_EQ(sim->reg(815), 0x0101);
}

} // namespace
