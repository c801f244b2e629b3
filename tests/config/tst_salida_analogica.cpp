// Analog output screens against the simulated device, every test run for output 1 and
// output 2: fields, the manual / mode / type rules, the graph and value timers in strict
// alternation with the gauge's headroom, the exact 34 bytes written, and a silent device.
#include "tests/config/iofixture.h"

#include "screens/config/in_out.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QTest>
#include <array>
#include <cstring>

using namespace iotest;

using testsupport::f32;

namespace {

// One output's entry points, panel and registers.
struct Output {
    const char *name;
    int number;
    int base;  // first register of the block
    int other; // first register of the other output's block
    int panel; // the resource; its open panel from io_open_panel
    // open runs on the hub. snapshot, graph and value are timer ticks. mode is committed together
    // with the mode control, and the rest are the screen's button callbacks.
    Callback open, snapshot, graph, value, manual, mode, type, fullScale, save, close;
};

// The blocks start at 124 and 163, 17 registers each. other names the sibling block, so the tests
// can check that a save leaves it untouched.
const Output kOutputs[] = {
    {"output1", 1, 124, 163, PANEL_OUT_ANAL, TVK_new_Anal_Output, TVK_new_Timeloop_Out_anal,
     Grafico, TVK_new_Timeloop_AO_Valor, TVK_new_Estado_control_manual, TVK_new_Anal_Out_Modo,
     TVK_new_Salida_Anal, TVK_new_Fondo_Escala_OUT, TVK_new_Guardar_Anal_Out,
     TVK_new_Terminar_Out_Anal},
    {"output2", 2, 163, 124, PANEL_OUT_ANAL_2, TVK_new_Anal_Output_2, TVK_new_Timeloop_Out_anal_2,
     Grafico_2, TVK_new_Timeloop_AO_Valor_2, TVK_new_Estado_control_manual_2,
     TVK_new_Anal_Out_Modo_2, TVK_new_Salida_Anal_2, TVK_new_Fondo_Escala_OUT_2,
     TVK_new_Guardar_Anal_Out_2, TVK_new_Terminar_Out_Anal_2},
};

// The X and Y ids of the three curve points in register order. kCurva adds the mode selector;
// these are the seven controls that manual control dims.
const char *const kOutputPoints[6] = {"OUT_ANAL_X1", "OUT_ANAL_Y1", "OUT_ANAL_X2",
                                "OUT_ANAL_Y2", "OUT_ANAL_X3", "OUT_ANAL_Y3"};
const char *const kCurva[7] = {"OUT_ANAL_MODO", "OUT_ANAL_X1", "OUT_ANAL_Y1", "OUT_ANAL_X2",
                               "OUT_ANAL_Y2",   "OUT_ANAL_X3", "OUT_ANAL_Y3"};

// One output's block as the test writes it into the simulator. The defaults give automatic
// control, mode 0, type 0, code 20, and the points (0,4), (150,12) and (300,20).
struct Config {
    // manual and code go in the high bytes of registers base and base+2, mode and type in their
    // low bytes, and variable fills base+1.
    int manual = 0, mode = 0, variable = 0, type = 0, code = 20;
    std::array<float, 6> pts{0, 4, 150, 12, 300, 20};
    float manualValue = 0, live = 0;
};

void PrintTo(const Output &o, std::ostream *os) { *os << o.name; }

class SalidaAnalogica : public IoFixture, public testing::WithParamInterface<Output> {
protected:
    const Output &o() const { return GetParam(); }
    // Writes the block in the device's layout. The six points take two registers each from base+3
    // to base+14, the manual value takes base+15, and the live value takes base+17. The live value
    // lies past the 17 registers base..base+16 that a save writes. With the defaults, base holds 0
    // and base+2 holds 0x1400.
    void set(const Config &c)
    {
        const int b = o().base;
        sim->setReg(b, quint16(c.manual << 8 | c.mode));
        sim->setReg(b + 1, quint16(c.variable));
        sim->setReg(b + 2, quint16(c.code << 8 | c.type));
        for (int i = 0; i < 6; ++i)
            sim->setF32(b + 3 + 2 * i, c.pts[i]);
        sim->setF32(b + 15, c.manualValue);
        sim->setF32(b + 17, c.live);
    }
    // Opens the hub only once per test, then runs the output's open callback on it. Unless
    // snapshot is false, one tick of the snapshot timer makes the read, so callers get a screen
    // already filled.
    int open(bool snapshot = true)
    {
        if (!hub)
            hub = openHub();
        commit(o().open, hub);
        const int p = io_open_panel(o().panel);
        if (snapshot)
            tick(o().snapshot, p, "OUT_ANAL_TIMER");
        return p;
    }
    // Whether a control, here a timer, is enabled.
    bool on(int p, const char *t) { return GetCtrlAttribute(p, t, ATTR_ENABLED).toBool(); }
    // The first curve of the graph, or an empty list when nothing is drawn, so comparisons do not
    // index an empty list.
    QList<QPointF> curve(int p)
    {
        auto *g = qobject_cast<TvkGraph *>(CtrlWidget(p, "OUT_ANAL_GRAFICO"));
        const auto c = g->curves();
        return c.isEmpty() ? QList<QPointF>() : c.first();
    }
    // Zero until the first open() creates the hub.
    int hub = 0;
};

// Shows the screen before the read, with the save button dimmed. One snapshot tick then makes a
// single read at the block's start and fills every field. After the read only the graph timer is
// left running.
TEST_P(SalidaAnalogica, ShowsTheDeviceValues)
{
    Config c;
    c.mode = 1;
    c.variable = 6;
    c.pts = {0, 4, 10, 12, 20, 20};
    c.manualValue = 3.5f;
    c.live = 11.25f;
    set(c);
    const int p = open(false);
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(),
              QString("Analog output %1").arg(o().number));
    EXPECT_TRUE(dimmed(p, "OUT_ANAL_GUARDAR"));
    EXPECT_EQ(text(p, "OUT_ANAL_TEXTO"), "Manual control");
    tick(o().snapshot, p, "OUT_ANAL_TIMER");
    EXPECT_EQ(readStarts(), std::vector<int>{o().base});
    EXPECT_EQ(number(p, "OUT_ANAL_VALOR"), 11.25);
    EXPECT_EQ(number(p, "OUT_ANAL_MANUAL"), 0);
    EXPECT_EQ(number(p, "OUT_ANAL_MODO"), 1);
    EXPECT_EQ(number(p, "OUT_ANAL_VARIABLE"), 6);
    EXPECT_EQ(number(p, "OUT_ANAL_TIPO"), 0);
    EXPECT_EQ(number(p, "OUT_ANAL_FONDO_ESCALA_B"), 20);
    EXPECT_EQ(text(p, "OUT_ANAL_VALOR_MANUAL"), "3.5");
    // Points are shown in their shortest form, so 10.0f reads "10".
    const char *shown[6] = {"0", "4", "10", "12", "20", "20"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(p, kOutputPoints[i]), shown[i]) << kOutputPoints[i];
    EXPECT_EQ(text(p, "OUT_ANAL_ORIGEN"), says(kit::State::Read));
    EXPECT_FALSE(dimmed(p, "OUT_ANAL_GUARDAR"));
    // The snapshot timer stops after its single read, and the graph timer starts the alternation.
    EXPECT_FALSE(on(p, "OUT_ANAL_TIMER"));
    EXPECT_TRUE(on(p, "OUT_ANAL_TIMER_GRAFICO"));
    EXPECT_FALSE(on(p, "OUT_ANAL_TIMER_VALOR"));
}

// Manual and mode rules: manual dims the mode and the six points and frees the manual
// value; automatic does the reverse and then applies the mode rule.
TEST_P(SalidaAnalogica, ManualAndModeRules)
{
    // For example, manual 0 with mode 0 frees the curve but dims X2 and Y2 (two points), and mode
    // 1 frees them too. Any manual flag dims all seven curve controls and frees the manual value.
    const struct {
        int manual, mode;
        bool manualValueDimmed, curveDimmed, middleDimmed;
    } cases[] = {
        {0, 0, true, false, true},
        {0, 1, true, false, false},
        {1, 0, false, true, true},
        {1, 1, false, true, true},
        {2, 1, false, true, true}, // any non-zero flag is manual
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " mode " << c.mode);
        Config cfg;
        cfg.manual = c.manual;
        cfg.mode = c.mode;
        set(cfg);
        const int p = open();
        EXPECT_EQ(dimmed(p, "OUT_ANAL_VALOR_MANUAL"), c.manualValueDimmed);
        for (const char *id : {"OUT_ANAL_MODO", "OUT_ANAL_X1", "OUT_ANAL_Y1", "OUT_ANAL_X3",
                               "OUT_ANAL_Y3"})
            EXPECT_EQ(dimmed(p, id), c.curveDimmed) << id;
        EXPECT_EQ(dimmed(p, "OUT_ANAL_X2"), c.middleDimmed);
        EXPECT_EQ(dimmed(p, "OUT_ANAL_Y2"), c.middleDimmed);
        // Closing before the next case lets open() build the screen again from the new registers.
        commit(o().close, p);
    }
}

// With the default automatic mode 0, turning manual on dims the mode and all six points. Turning
// it off gives back X1 but keeps X2 dimmed, as mode 0 requires.
TEST_P(SalidaAnalogica, SwitchingManualBackReappliesTheModeRule)
{
    set(Config{}); // automatic, two points
    const int p = open();
    auto *manual = qobject_cast<TvkSwitch *>(CtrlWidget(p, "OUT_ANAL_MANUAL"));
    QTest::mouseClick(manual, Qt::LeftButton);
    for (const char *id : kCurva)
        EXPECT_TRUE(dimmed(p, id)) << id;
    EXPECT_FALSE(dimmed(p, "OUT_ANAL_VALOR_MANUAL"));
    QTest::mouseClick(manual, Qt::LeftButton);
    EXPECT_TRUE(dimmed(p, "OUT_ANAL_VALOR_MANUAL"));
    EXPECT_FALSE(dimmed(p, "OUT_ANAL_X1"));
    EXPECT_TRUE(dimmed(p, "OUT_ANAL_X2"));
    SetCtrlVal(p, "OUT_ANAL_MODO", 1);
    // SetCtrlVal alone only changes the value; the rule is applied when the mode callback is
    // committed.
    commit(o().mode, p, "OUT_ANAL_MODO");
    EXPECT_FALSE(dimmed(p, "OUT_ANAL_X2"));
    EXPECT_FALSE(dimmed(p, "OUT_ANAL_Y2"));
}

// Type rule: type 0 uses selector B, any other type A; the code read lands in it and the
// gauge's maximum follows it. The layout's values are A 10, B 20.
TEST_P(SalidaAnalogica, TypeRuleAndFullScale)
{
    // Traces: type 0 with code 20 shows B holding 20, A keeps the layout's 10, and the gauge goes
    // to 20. Type 1 with code 5 shows A holding 5, B keeps 20, and the gauge goes to 5.
    const struct {
        int type, code;
        bool bShown;
        double a, b, gaugeMax;
    } cases[] = {
        {0, 20, true, 10, 20, 20}, {0, 0, true, 10, 0, 0}, {1, 5, false, 5, 20, 5},
        {3, 255, false, 255, 20, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
        Config cfg;
        cfg.type = c.type;
        cfg.code = c.code;
        set(cfg);
        const int p = open();
        EXPECT_EQ(visible(p, "OUT_ANAL_FONDO_ESCALA_B"), c.bShown);
        EXPECT_EQ(visible(p, "OUT_ANAL_FONDO_ESCALA_A"), !c.bShown);
        EXPECT_EQ(number(p, "OUT_ANAL_FONDO_ESCALA_A"), c.a);
        EXPECT_EQ(number(p, "OUT_ANAL_FONDO_ESCALA_B"), c.b);
        EXPECT_EQ(attr(p, "OUT_ANAL_VALOR", ATTR_MAX_VALUE), c.gaugeMax);
        // Changing the type swaps the selectors and takes the gauge maximum from the other.
        QTest::mouseClick(qobject_cast<TvkSwitch *>(CtrlWidget(p, "OUT_ANAL_TIPO")),
                          Qt::LeftButton);
        EXPECT_EQ(visible(p, "OUT_ANAL_FONDO_ESCALA_B"), !c.bShown);
        // After the switch, the gauge maximum is the value the newly shown selector already held:
        // A's value when B was shown, B's value otherwise.
        EXPECT_EQ(attr(p, "OUT_ANAL_VALOR", ATTR_MAX_VALUE), c.bShown ? c.a : c.b);
        commit(o().close, p);
    }
}

// Value tick: minimum -20 with the device's manual flag exactly 1; the maximum is the
// selector in use, with a quarter more when the live value is above the code read.
TEST_P(SalidaAnalogica, GaugeScaleFromTheValueTick)
{
    // Traces: live 20.5 above code 20 with selector 20 gives a maximum of 20 × 1.25 = 25. Live 25
    // above code 20 with selector 16 gives 16 × 1.25 = 20. Live 20 is not above 20, so the maximum
    // stays 20. Manual 1 sets the minimum to -20, but manual 2 leaves it at 0.
    const struct {
        int manual;
        float live;
        int code;
        double selector; // what the operator left in the selector in use
        double min, max;
    } cases[] = {
        {0, 10, 20, 20, 0, 20},     {0, 20, 20, 20, 0, 20},     {0, 20.5f, 20, 20, 0, 25},
        {1, -5, 20, 20, -20, 20},   {2, 5, 20, 20, 0, 20},      {0, 25, 20, 16, 0, 20},
        {1, 30, 10, 10, -20, 12.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " live " << c.live
                                        << " code " << c.code);
        Config cfg;
        cfg.manual = c.manual;
        cfg.code = c.code;
        set(cfg);
        const int p = open();
        // The selector is changed after the read, so the tick must take the value now in the field
        // and not the code it read.
        SetCtrlVal(p, "OUT_ANAL_FONDO_ESCALA_B", c.selector);
        // The live value is changed after open(), so only the value tick can show it. The graph
        // ticks first, because the value timer runs only after a graph tick.
        sim->setF32(o().base + 17, c.live);
        tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO");
        tick(o().value, p, "OUT_ANAL_TIMER_VALOR");
        EXPECT_EQ(number(p, "OUT_ANAL_VALOR"), double(c.live));
        EXPECT_EQ(attr(p, "OUT_ANAL_VALOR", ATTR_MIN_VALUE), c.min);
        EXPECT_EQ(attr(p, "OUT_ANAL_VALOR", ATTR_MAX_VALUE), c.max);
        commit(o().close, p);
    }
}

// The graph and value timers run in turn, one at a time; a failed value read stops both.
TEST_P(SalidaAnalogica, GraphAndValueAlternate)
{
    set(Config{});
    const int p = open();
    // In each round, the graph tick reads nothing and hands over to the value timer, whose tick
    // reads the block again from base.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(on(p, "OUT_ANAL_TIMER_GRAFICO"));
        ASSERT_FALSE(on(p, "OUT_ANAL_TIMER_VALOR"));
        sim->clearRequests();
        tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO");
        EXPECT_TRUE(requests().empty()) << "the graph reads nothing";
        EXPECT_FALSE(on(p, "OUT_ANAL_TIMER_GRAFICO"));
        EXPECT_TRUE(on(p, "OUT_ANAL_TIMER_VALOR"));
        tick(o().value, p, "OUT_ANAL_TIMER_VALOR");
        EXPECT_EQ(readStarts(), std::vector<int>{o().base});
    }
    // From here on the simulator gives no replies, so the value read fails and no timer is left
    // running.
    silent();
    tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO");
    tick(o().value, p, "OUT_ANAL_TIMER_VALOR");
    EXPECT_FALSE(on(p, "OUT_ANAL_TIMER_GRAFICO"));
    EXPECT_FALSE(on(p, "OUT_ANAL_TIMER_VALOR"));
}

TEST_P(SalidaAnalogica, GraphDrawsTheFieldsAsTheyStand)
{
    Config cfg;
    cfg.pts = {0, 4, 150, 12, 300, 20};
    set(cfg);
    const int p = open();
    tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO");
    // In mode 0 the curve is drawn from (X1,Y1) to (X3,Y3), and the middle point is skipped.
    EXPECT_EQ(curve(p), (QList<QPointF>{{0, 4}, {300, 20}})) << "two points skip the middle";

    SetCtrlVal(p, "OUT_ANAL_MODO", 1);
    commit(o().mode, p, "OUT_ANAL_MODO");
    type(p, "OUT_ANAL_Y2", "8");
    // The value tick comes first, since the previous graph tick handed the turn to the value
    // timer.
    tick(o().value, p, "OUT_ANAL_TIMER_VALOR");
    tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO");
    EXPECT_EQ(curve(p), (QList<QPointF>{{0, 4}, {150, 8}, {300, 20}}));
    auto *g = qobject_cast<TvkGraph *>(CtrlWidget(p, "OUT_ANAL_GRAFICO"));
    EXPECT_EQ(g->curves().size(), 1) << "the old curve is gone";

    // A field being typed into that holds no number: the last curve stays drawn until the
    // field holds one again, whatever field it is.
    const std::pair<const char *, const char *> fields[] = {
        {"OUT_ANAL_Y2", "8"}, {"OUT_ANAL_X1", "0"}, {"OUT_ANAL_Y3", "20"}};
    for (const auto &[id, number] : fields) {
        SCOPED_TRACE(id);
        for (const char *typing : {"", "-", "1e", "abc"}) {
            type(p, id, typing);
            tick(o().value, p, "OUT_ANAL_TIMER_VALOR");
            tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO");
            EXPECT_EQ(g->curves().size(), 1) << typing;
            EXPECT_EQ(curve(p), (QList<QPointF>{{0, 4}, {150, 8}, {300, 20}})) << typing;
        }
        // Puts the field's number back before the next field, so each loop compares against the
        // same three-point curve.
        type(p, id, number);
    }
    type(p, "OUT_ANAL_Y2", "9");
    tick(o().value, p, "OUT_ANAL_TIMER_VALOR");
    tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO");
    EXPECT_EQ(curve(p), (QList<QPointF>{{0, 4}, {150, 9}, {300, 20}})) << "the new curve";
    EXPECT_EQ(g->curves().size(), 1);
}

// Trace of the expected 34 bytes: 01 01 for manual and mode 1, 00 1D for variable 29, then 0A 01
// for code 10 from selector A and type 1. Next come seven floats of four bytes: the six points,
// with X2 at 140 even though it is dimmed, and the manual value 12.5. That makes 6 + 28 bytes, or
// 17 registers, and the live value is not among them.
TEST_P(SalidaAnalogica, SaveWritesTheThirtyFourBytes)
{
    Config cfg;
    cfg.variable = 2;
    set(cfg);
    const QByteArray otherBefore = regBytes(o().other, 17);
    const int p = open();
    SetCtrlVal(p, "OUT_ANAL_X2", "140"); // dimmed, written all the same
    QTest::mouseClick(qobject_cast<TvkSwitch *>(CtrlWidget(p, "OUT_ANAL_MANUAL")),
                      Qt::LeftButton);
    type(p, "OUT_ANAL_VALOR_MANUAL", "12.5");
    SetCtrlVal(p, "OUT_ANAL_MODO", 1);
    SetCtrlVal(p, "OUT_ANAL_VARIABLE", 29);
    QTest::mouseClick(qobject_cast<TvkSwitch *>(CtrlWidget(p, "OUT_ANAL_TIPO")),
                      Qt::LeftButton); // type 1: selector A
    SetCtrlVal(p, "OUT_ANAL_FONDO_ESCALA_A", 10);
    sim->clearRequests();
    commit(o().save, p);
    // One confirmation titled "SAVE CHANGES" comes before the write; the default answer lets the
    // save go on.
    ASSERT_EQ(popups->titles(), QStringList{"SAVE CHANGES"});

    QByteArray expected;
    expected.append(char(1)).append(char(1)).append(char(0)).append(char(29));
    expected.append(char(10)).append(char(1));
    for (float v : {0.0f, 4.0f, 140.0f, 12.0f, 300.0f, 20.0f, 12.5f})
        expected += f32(v);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].start, o().base);
    EXPECT_EQ(hex(writes()[0].data), hex(expected));
    EXPECT_EQ(hex(regBytes(o().base, 17)), hex(expected));
    // The sibling block, read before the screen opened, must match byte for byte.
    EXPECT_EQ(hex(regBytes(o().other, 17)), hex(otherBefore)) << "the other output untouched";
    EXPECT_EQ(text(p, "OUT_ANAL_ORIGEN"), says(kit::State::Saved));
}

// The registers are zeroed after the read, yet the save writes the original bytes back. This shows
// the save takes unedited values from the screen's read image and does not read again. Oversized
// entries are then cut to their field's size.
TEST_P(SalidaAnalogica, UneditedValuesGoBackUnchangedAndImagesTruncate)
{
    Config cfg;
    cfg.manual = 1;
    cfg.mode = 9;
    cfg.variable = 0xBEEF; // a variable the list does not hold stays what it was
    cfg.type = 1;
    cfg.code = 200;
    cfg.pts = {0.1f, -1e-7f, 3.4028235e38f, 16777216.0f, 1.17549435e-38f, -0.0f};
    cfg.manualValue = 1.0f / 3.0f;
    set(cfg);
    const QByteArray before = regBytes(o().base, 17);
    const int p = open();
    // Mode 9 with extreme floats still gives a three-point curve.
    tick(o().graph, p, "OUT_ANAL_TIMER_GRAFICO"); // extreme points still draw
    EXPECT_EQ(curve(p).size(), 3);
    for (int i = 0; i < 17; ++i)
        sim->setReg(o().base + i, 0);
    commit(o().save, p);
    EXPECT_EQ(hex(regBytes(o().base, 17)), hex(before));

    SetCtrlVal(p, "OUT_ANAL_FONDO_ESCALA_A", 0x1FF);
    SetCtrlVal(p, "OUT_ANAL_VARIABLE", 0x12345);
    SetCtrlVal(p, "OUT_ANAL_MODO", 0x101);
    commit(o().save, p);
    // Mode 0x101 keeps its low byte 01 beside manual 1, giving 0x0101. Variable 0x12345 keeps
    // 0x2345. Selector A's 0x1FF keeps 0xFF above type 1, giving 0xFF01.
    EXPECT_EQ(sim->reg(o().base), 0x0101);
    EXPECT_EQ(sim->reg(o().base + 1), 0x2345);
    EXPECT_EQ(sim->reg(o().base + 2), 0xFF01);
}

TEST_P(SalidaAnalogica, CancelledSaveWritesNothing)
{
    set(Config{});
    const int p = open();
    // Answer 0 declines the confirmation. The save must stop after that single popup without
    // sending a request.
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    sim->clearRequests();
    commit(o().save, p);
    EXPECT_EQ(popups->seen.size(), 1);
    EXPECT_TRUE(requests().empty());
}

// A read that got no reply leaves the screen empty and the save dimmed, with no timer running.
// Even once the device answers, a save sends nothing and asks nothing, because there is no image
// to save. Reopening the screen reads again and fills it.
TEST_P(SalidaAnalogica, SilentDeviceAtTheReadLeavesNothingToSave)
{
    set(Config{});
    silent();
    const int p = open();
    EXPECT_EQ(text(p, "OUT_ANAL_ORIGEN"), says(kit::State::ReadFailed));
    EXPECT_TRUE(dimmed(p, "OUT_ANAL_GUARDAR"));
    EXPECT_EQ(text(p, "OUT_ANAL_X3"), "");
    for (const char *t : {"OUT_ANAL_TIMER", "OUT_ANAL_TIMER_GRAFICO", "OUT_ANAL_TIMER_VALOR"})
        EXPECT_FALSE(on(p, t)) << t;
    healthy();
    sim->clearRequests();
    commit(o().save, p);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(popups->seen.isEmpty());

    commit(o().close, p);
    const int again = open();
    EXPECT_EQ(text(again, "OUT_ANAL_X3"), "300");
    EXPECT_FALSE(dimmed(again, "OUT_ANAL_GUARDAR"));
}

// The link's popup filter drops a routine "no reply": the window itself says the save
// failed, and the edits stay marked.
TEST_P(SalidaAnalogica, SilentDeviceAtTheSaveSaysSoInTheWindow)
{
    set(Config{});
    const int p = open();
    type(p, "OUT_ANAL_Y3", "10");
    silent();
    commit(o().save, p);
    EXPECT_EQ(text(p, "OUT_ANAL_ORIGEN"), says(kit::State::SaveUnreachable));
    EXPECT_TRUE(edited(p, "OUT_ANAL_Y3"));
    healthy();
    EXPECT_EQ(sim->f32(o().base + 13), 20.0f);
}

// Runs every test once per output; the name generator uses Output::name, so test names end in
// output1 or output2.
INSTANTIATE_TEST_SUITE_P(BothOutputs, SalidaAnalogica, testing::ValuesIn(kOutputs),
                         [](const testing::TestParamInfo<Output> &i) { return i.param.name; });

} // namespace
