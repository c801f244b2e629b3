// Analog input screen against the simulated device: the fields it shows, the type /
// full-scale / mode rules, the exact 28 bytes it writes, and what it does when the device
// does not answer.
#include "tests/config/iofixture.h"

#include "screens/config/in_out.h"
#include "ui/runtime.h"
#include "platform/store.h"
#include "ui/widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstring>

using namespace iotest;

using testsupport::f32;

namespace {

const char *const kInputPoints[6] = {"IN_ANAL_X1", "IN_ANAL_Y1", "IN_ANAL_X2",
                                "IN_ANAL_Y2", "IN_ANAL_X3", "IN_ANAL_Y3"};

class EntradaAnalogica : public IoFixture {
protected:
    void setInput(int type, int code, int mode, const std::array<float, 6> &pts, float live = 0)
    {
        sim->setReg(106, quint16(code << 8 | type));
        sim->setReg(107, quint16(mode));
        for (int i = 0; i < 6; ++i)
            sim->setF32(108 + 2 * i, pts[i]);
        sim->setF32(120, live);
    }
    // Opens the screen from the hub and runs its snapshot.
    int open(bool snapshot = true)
    {
        if (!hub)
            hub = openHub();
        commit(TVK_new_Anal_Input, hub);
        const int p = panelInAnal;
        if (snapshot)
            tick(TVK_new_Timeloop_In_anal, p, "IN_ANAL_TIMER");
        return p;
    }
    bool timer(int p, const char *t) { return GetCtrlAttribute(p, t, ATTR_ENABLED).toBool(); }
    int hub = 0;
};

TEST_F(EntradaAnalogica, ShowsTheDeviceValuesAndTheStoredUnit)
{
    store::writeString("Backup", "Unit", "bar");
    setInput(0, 20, 1, {4, 0, 12, 5, 20, 10.5f}, 7.25f);
    const int p = open(false);
    EXPECT_TRUE(dimmed(p, "IN_ANAL_GUARDAR")) << "nothing read yet";
    EXPECT_EQ(text(p, "IN_ANAL_ORIGEN"), says(kit::State::Reading));
    EXPECT_TRUE(timer(p, "IN_ANAL_TIMER"));

    tick(TVK_new_Timeloop_In_anal, p, "IN_ANAL_TIMER");
    EXPECT_EQ(readStarts(), (std::vector<int>{106}));
    EXPECT_EQ(text(p, "IN_ANAL_UNIDAD"), "bar");
    EXPECT_EQ(number(p, "IN_ANAL_TIPO"), 0);
    EXPECT_EQ(number(p, "IN_ANAL_FONDO_ESCALA_B"), 20);
    EXPECT_EQ(number(p, "IN_ANAL_MODO"), 1);
    EXPECT_EQ(number(p, "IN_ANAL_VALOR"), 7.25);
    EXPECT_EQ(attr(p, "IN_ANAL_VALOR", ATTR_MAX_VALUE), 20);
    const char *shown[6] = {"4", "0", "12", "5", "20", "10.5"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(p, kInputPoints[i]), shown[i]) << kInputPoints[i];
    EXPECT_FALSE(dimmed(p, "IN_ANAL_GUARDAR"));
    EXPECT_EQ(text(p, "IN_ANAL_ORIGEN"), says(kit::State::Read));
    EXPECT_FALSE(timer(p, "IN_ANAL_TIMER"));
    EXPECT_TRUE(timer(p, "IN_ANAL_TIMER_VALOR"));
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), "Analog input");
}

// Type rule and full-scale placement: the device's code lands in the selector its type
// uses, which is the one shown, the one the gauge follows and the one saved; the other
// selector keeps the layout's value (A 10, B 20).
TEST_F(EntradaAnalogica, FullScaleGoesToTheSelectorOfTheType)
{
    const struct {
        int type, code;
        bool aShown;
        double a, b, gaugeMax;
    } cases[] = {
        {0, 0, false, 10, 0, 0},   {0, 20, false, 10, 20, 20}, {1, 0, true, 0, 20, 0},
        {1, 100, true, 100, 20, 100}, {1, 255, true, 255, 20, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
        setInput(c.type, c.code, 0, {4, 0, 12, 50, 20, 100});
        const int p = open();
        EXPECT_EQ(visible(p, "IN_ANAL_FONDO_ESCALA_A"), c.aShown);
        EXPECT_EQ(visible(p, "IN_ANAL_FONDO_ESCALA_B"), !c.aShown);
        EXPECT_EQ(number(p, "IN_ANAL_FONDO_ESCALA_A"), c.a);
        EXPECT_EQ(number(p, "IN_ANAL_FONDO_ESCALA_B"), c.b);
        EXPECT_EQ(attr(p, "IN_ANAL_VALOR", ATTR_MAX_VALUE), c.gaugeMax);

        // Saved untouched, the device keeps its type and code.
        sim->setReg(106, 0);
        commit(TVK_new_Guardar_Anal_In, p);
        EXPECT_EQ(sim->reg(106), quint16(c.code << 8 | c.type));
        commit(TVK_new_Terminar_In_Anal, p);
    }
}

TEST_F(EntradaAnalogica, TypeSwitchSwapsTheSelectorsAndTheGaugeFollows)
{
    setInput(1, 100, 0, {4, 0, 12, 50, 20, 100});
    const int p = open();
    ASSERT_TRUE(visible(p, "IN_ANAL_FONDO_ESCALA_A"));
    QTest::mouseClick(qobject_cast<TvkSwitch *>(CtrlWidget(p, "IN_ANAL_TIPO")), Qt::LeftButton);
    EXPECT_EQ(number(p, "IN_ANAL_TIPO"), 0);
    EXPECT_FALSE(visible(p, "IN_ANAL_FONDO_ESCALA_A"));
    EXPECT_TRUE(visible(p, "IN_ANAL_FONDO_ESCALA_B"));
    EXPECT_EQ(attr(p, "IN_ANAL_VALOR", ATTR_MAX_VALUE), 20); // B's own value
    SetCtrlVal(p, "IN_ANAL_FONDO_ESCALA_B", 50);
    commit(TVK_new_Fondo_Escala, p, "IN_ANAL_FONDO_ESCALA_B");
    EXPECT_EQ(attr(p, "IN_ANAL_VALOR", ATTR_MAX_VALUE), 50);
    EXPECT_TRUE(edited(p, "IN_ANAL_TIPO"));
}

TEST_F(EntradaAnalogica, ModeZeroDimsTheMiddlePoint)
{
    const struct {
        int mode;
        bool dimmed;
    } cases[] = {{0, true}, {1, false}, {7, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        setInput(0, 20, c.mode, {4, 0, 12, 50, 20, 100});
        const int p = open();
        EXPECT_EQ(dimmed(p, "IN_ANAL_X2"), c.dimmed);
        EXPECT_EQ(dimmed(p, "IN_ANAL_Y2"), c.dimmed);
        EXPECT_FALSE(dimmed(p, "IN_ANAL_X1"));
        EXPECT_FALSE(dimmed(p, "IN_ANAL_Y3"));
        // The operator's choice applies the same rule.
        SetCtrlVal(p, "IN_ANAL_MODO", c.dimmed ? 1 : 0);
        commit(TVK_new_Anal_In_Modo, p, "IN_ANAL_MODO");
        EXPECT_EQ(dimmed(p, "IN_ANAL_X2"), !c.dimmed);
        commit(TVK_new_Terminar_In_Anal, p);
    }
}

TEST_F(EntradaAnalogica, SaveWritesTheTwentyEightBytesAndTheUnit)
{
    setInput(1, 100, 0, {4, 0, 12, 50, 20, 100}, 33);
    const int p = open();
    QTest::mouseClick(qobject_cast<TvkSwitch *>(CtrlWidget(p, "IN_ANAL_TIPO")), Qt::LeftButton);
    SetCtrlVal(p, "IN_ANAL_FONDO_ESCALA_B", 25);
    SetCtrlVal(p, "IN_ANAL_X2", "13.5"); // dimmed in mode 0, written all the same
    type(p, "IN_ANAL_Y3", "-2.5e3");
    type(p, "IN_ANAL_UNIDAD", "°C");
    EXPECT_TRUE(edited(p, "IN_ANAL_Y3"));
    EXPECT_EQ(text(p, "IN_ANAL_ORIGEN"), says(kit::State::Edited));

    sim->clearRequests();
    commit(TVK_new_Guardar_Anal_In, p, "IN_ANAL_GUARDAR");
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Confirm);
    EXPECT_EQ(popups->seen[0].title, "SAVE CHANGES");
    EXPECT_EQ(popups->seen[0].text, "Are you sure you want to save changes?");

    QByteArray expected;
    expected.append(char(25)).append(char(0)).append(char(0)).append(char(0));
    for (float v : {4.0f, 0.0f, 13.5f, 50.0f, 20.0f, -2500.0f})
        expected += f32(v);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].start, 106);
    EXPECT_EQ(hex(writes()[0].data), hex(expected));
    EXPECT_EQ(hex(regBytes(106, 14)), hex(expected));
    EXPECT_EQ(readStarts(), std::vector<int>{}) << "nothing is read back";
    QString unit;
    EXPECT_TRUE(store::readString("Backup", "Unit", &unit)) << "saving creates the value";
    EXPECT_EQ(unit, "°C");
    EXPECT_EQ(text(p, "IN_ANAL_ORIGEN"), says(kit::State::Saved));
    EXPECT_FALSE(edited(p, "IN_ANAL_Y3"));
}

// Values read and saved unchanged go back bit for bit, whatever float they are.
TEST_F(EntradaAnalogica, UneditedValuesGoBackUnchanged)
{
    setInput(1, 7, 1, {0.1f, -1e-7f, 3.4028235e38f, 16777216.0f, 1.17549435e-38f, -0.0f});
    sim->setReg(107, 0x1234); // a mode the list does not hold stays what it was
    const QByteArray before = regBytes(106, 14);
    const int p = open();
    for (int i = 106; i < 120; ++i)
        sim->setReg(i, 0);
    commit(TVK_new_Guardar_Anal_In, p);
    EXPECT_EQ(hex(regBytes(106, 14)), hex(before));
}

// Values that reach the controls other than from the device or the lists keep the image's
// truncation: the low 8 bits of the full scale, the low 16 bits of the mode.
TEST_F(EntradaAnalogica, ImageTruncatesOutOfRangeControlValues)
{
    setInput(0, 20, 0, {4, 0, 12, 50, 20, 100});
    const int p = open();
    SetCtrlVal(p, "IN_ANAL_FONDO_ESCALA_B", 300);
    SetCtrlVal(p, "IN_ANAL_MODO", 0x12345);
    commit(TVK_new_Guardar_Anal_In, p);
    EXPECT_EQ(sim->reg(106), quint16(300 & 0xFF) << 8);
    EXPECT_EQ(sim->reg(107), 0x2345);
}

TEST_F(EntradaAnalogica, CancelledSaveWritesNeitherDeviceNorUnit)
{
    setInput(0, 20, 0, {4, 0, 12, 50, 20, 100});
    const int p = open();
    type(p, "IN_ANAL_UNIDAD", "kPa");
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    sim->clearRequests();
    commit(TVK_new_Guardar_Anal_In, p);
    EXPECT_EQ(popups->seen.size(), 1);
    EXPECT_TRUE(requests().empty());
    QString unit;
    EXPECT_FALSE(store::readString("Backup", "Unit", &unit));
    EXPECT_TRUE(edited(p, "IN_ANAL_UNIDAD"));
}

// A silent device at the read: the window says so, the fields show no device values, no
// live polling starts, and nothing can be written until a reopened screen has read.
TEST_F(EntradaAnalogica, SilentDeviceAtTheReadLeavesNothingToSave)
{
    store::writeString("Backup", "Unit", "bar");
    setInput(0, 20, 0, {4, 0, 12, 50, 20, 100});
    silent();
    const int p = open();
    EXPECT_EQ(text(p, "IN_ANAL_UNIDAD"), "bar") << "the unit is this PC's";
    EXPECT_EQ(text(p, "IN_ANAL_ORIGEN"), says(kit::State::ReadFailed));
    EXPECT_TRUE(dimmed(p, "IN_ANAL_GUARDAR"));
    EXPECT_EQ(text(p, "IN_ANAL_X1"), "") << "no value is shown as if read";
    EXPECT_FALSE(timer(p, "IN_ANAL_TIMER"));
    EXPECT_FALSE(timer(p, "IN_ANAL_TIMER_VALOR"));

    healthy();
    sim->clearRequests();
    commit(TVK_new_Guardar_Anal_In, p);
    QTest::mouseClick(qobject_cast<QPushButton *>(CtrlWidget(p, "IN_ANAL_GUARDAR")),
                      Qt::LeftButton);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(popups->seen.isEmpty()) << "no popup either way";

    commit(TVK_new_Terminar_In_Anal, p);
    const int again = open();
    EXPECT_EQ(text(again, "IN_ANAL_X3"), "20");
    EXPECT_FALSE(dimmed(again, "IN_ANAL_GUARDAR"));
}

// The link's popup filter drops a routine "no reply": the window itself says the save
// failed, and the edits stay marked.
TEST_F(EntradaAnalogica, SilentDeviceAtTheSaveSaysSoInTheWindow)
{
    setInput(0, 20, 0, {4, 0, 12, 50, 20, 100});
    const int p = open();
    type(p, "IN_ANAL_X1", "5");
    silent();
    commit(TVK_new_Guardar_Anal_In, p);
    EXPECT_EQ(text(p, "IN_ANAL_ORIGEN"), says(kit::State::SaveUnreachable));
    EXPECT_TRUE(edited(p, "IN_ANAL_X1"));
    EXPECT_EQ(text(p, "IN_ANAL_X1"), "5");
    healthy();
    EXPECT_EQ(sim->f32(108), 4.0f);
}

TEST_F(EntradaAnalogica, FieldWithoutANumberStopsTheSave)
{
    setInput(0, 20, 0, {4, 0, 12, 50, 20, 100});
    const int p = open();
    for (const char *bad : {"1e39", "", "12abc", "nan"}) {
        SCOPED_TRACE(bad);
        // Y2 is dimmed in mode 0 (typing does not reach it) and is saved all the same.
        qobject_cast<QLineEdit *>(CtrlWidget(p, "IN_ANAL_Y2"))->setText(QString(bad));
        sim->clearRequests();
        commit(TVK_new_Guardar_Anal_In, p);
        EXPECT_TRUE(requests().empty());
        EXPECT_TRUE(popups->seen.isEmpty());
        EXPECT_EQ(text(p, "IN_ANAL_ORIGEN"), saysNoNumberIn("IN_ANAL_Y2"));
        EXPECT_TRUE(invalid(p, "IN_ANAL_Y2"));
    }
}

// The live tick changes the gauge only; a failed one stops the polling for the visit.
TEST_F(EntradaAnalogica, LiveValuePollsTheGaugeOnly)
{
    setInput(0, 20, 0, {4, 0, 12, 50, 20, 100}, 1.5f);
    const int p = open();
    type(p, "IN_ANAL_X1", "6");
    sim->setF32(120, 17.75f);
    sim->setF32(108, 99);
    tick(TVK_new_Timeloop_AI_Val, p, "IN_ANAL_TIMER_VALOR");
    EXPECT_EQ(number(p, "IN_ANAL_VALOR"), 17.75);
    EXPECT_EQ(text(p, "IN_ANAL_X1"), "6");
    EXPECT_TRUE(timer(p, "IN_ANAL_TIMER_VALOR"));

    silent();
    tick(TVK_new_Timeloop_AI_Val, p, "IN_ANAL_TIMER_VALOR");
    EXPECT_FALSE(timer(p, "IN_ANAL_TIMER_VALOR"));
    EXPECT_EQ(number(p, "IN_ANAL_VALOR"), 17.75);
}

} // namespace
