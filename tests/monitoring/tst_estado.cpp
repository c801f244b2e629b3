// Status screen: opening, closing and the configuration snapshot against the simulated device.
#include "tests/monitoring/monfixture.h"

#include "i18n/labels.h"
#include "screens/kit/stale.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"
#include "ui/widgets.h"

#include <QByteArray>
#include <QWidget>
#include <algorithm>

using namespace montest;

namespace {

// Shared steps for the status screen: open() hands back the new panel, snapshot() runs one tick of
// the snapshot timer, and id() builds relay control names, so id(2, "_F5") gives "ESTADO_R2_F5".
class Estado : public MonFixture {
protected:
    int open()
    {
        // Fires TVK_new_Estado as a commit on the origin panel's PRINCIPAL_ESTADO control, then
        // reads the handle from panelEstado, which the first test expects to be positive.
        commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
        return panelEstado;
    }
    // Calls the snapshot callback once on ESTADO_TIMER, so its reads and their effects are
    // complete when it returns; no real timer is involved.
    void snapshot() { tick(TVK_new_Timeloop_Estado, panelEstado, "ESTADO_TIMER"); }
    QByteArray id(int relay, const char *suffix) const
    {
        return "ESTADO_R" + QByteArray::number(relay) + suffix;
    }
};

// Opening records the origin in panelOrigen, hides it and shows the new panel. ESTADO_TIMER and
// ESTADO_TIMER_HORA start enabled, while the live poll on ESTADO_TIMER_2 waits for the snapshot.
// Slot captions are numbered from one, so slot F5 of relay 2 reads L(105) followed by " 6".
TEST_F(Estado, OpensLabelledHidingItsOriginAndClosesBackToIt)
{
    const int p = open();
    ASSERT_GT(p, 0);
    EXPECT_EQ(panelOrigen, origin);
    EXPECT_FALSE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    EXPECT_TRUE(GetPanelAttribute(p, ATTR_VISIBLE).toBool());
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), L(300));
    EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER", ATTR_ENABLED).toBool());
    EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER_HORA", ATTR_ENABLED).toBool());
    EXPECT_FALSE(GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED).toBool());
    EXPECT_EQ(GetCtrlAttribute(p, "ESTADO_IDENTIDAD", ATTR_LABEL_TEXT).toString(), L(7));
    EXPECT_EQ(GetCtrlAttribute(p, "ESTADO_R2_F5", ATTR_LABEL_TEXT).toString(), L(105) + " 6");
    EXPECT_EQ(GetCtrlAttribute(p, "ESTADO_R1_OPCION", ATTR_ON_TEXT).toString(), L(38));
    EXPECT_EQ(GetCtrlAttribute(p, "ESTADO_R1_OPCION", ATTR_OFF_TEXT).toString(), L(39));
    EXPECT_EQ(text(p, "ESTADO_TEXTO_RELES"), L(75));
    EXPECT_EQ(text(p, "ESTADO_TEXTO_RELES_2"), L(75));
    EXPECT_EQ(text(p, "ESTADO_TEXTO_445"), L(445));
    // Both analog output pages, indices 0 and 1, carry the same captions.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetCtrlAttribute(page(p, i), "SALIDA_VALOR", ATTR_LABEL_TEXT).toString(), L(61));
        EXPECT_EQ(GetCtrlAttribute(page(p, i), "SALIDA_MANUAL", ATTR_LABEL_TEXT).toString(), L(65));
    }
    // As loaded: the single-function elements shown, the multi-function ones hidden.
    for (int r = 1; r <= 2; ++r) {
        for (const char *s : {"_TEXTO", "_ADORNO", "_FUNCION", "_ALARMA"})
            EXPECT_TRUE(visible(p, id(r, s))) << s;
        EXPECT_FALSE(visible(p, id(r, "_MULTI")));
        // Each relay has six function slots F0..F5, and each slot has an _ESTADO LED and a _LIBRE
        // marker; none of these eighteen controls per relay is visible before a snapshot picks the
        // layout.
        for (int k = 0; k < 6; ++k) {
            const QByteArray f = id(r, "_F") + QByteArray::number(k);
            EXPECT_FALSE(visible(p, f));
            EXPECT_FALSE(visible(p, f + "_ESTADO"));
            EXPECT_FALSE(visible(p, f + "_LIBRE"));
        }
    }

    // Closing through ESTADO_SALIR destroys the panel and shows the origin again; with no tick
    // driven, nothing has been asked of the device.
    commit(TVK_new_Terminar_Estado, p, "ESTADO_SALIR");
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    EXPECT_EQ(sim->requestCount(), 0);
}

// Closing the panel's window from its title bar goes the same way as ESTADO_SALIR: the panel is
// gone and the origin is visible again.
TEST_F(Estado, TitleBarCloseActsAsTheCloseButton)
{
    const int p = open();
    QWidget *w = PanelWidget(p);
    ASSERT_NE(w, nullptr);
    w->close();
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
}

// A full snapshot starts seven reads in this fixed order, the six blocks plus the potentiometer
// range read at 153. Afterwards the snapshot timer is off, the live poll timer is on, and no
// message box was shown.
TEST_F(Estado, SnapshotReadsSixBlocksInOrderThenStartsTheLivePoll)
{
    const int p = open();
    snapshot();
    const std::vector<int> expected = {816, 153, 804, 839, 124, 163, 900};
    EXPECT_EQ(readStarts(), expected);
    EXPECT_FALSE(GetCtrlAttribute(p, "ESTADO_TIMER", ATTR_ENABLED).toBool());
    EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED).toBool());
    EXPECT_TRUE(popups->seen.isEmpty());
}

// Relay mode and function: what the relay's elements show.
struct RelayCase {
    int mode, function;
    int shownMode;
    int label;    // description label, -1 when the text stays as loaded
    bool inactive;
    int multiLed; // -1: single-function layout
};

class EstadoRelays : public Estado, public ::testing::WithParamInterface<RelayCase> {};

// Each row runs twice, once per relay, with a fresh screen each time. The _TEXTO text is taken
// before the snapshot, so a label of -1 can be checked as unchanged. The other relay, 3 - r, gets
// mode 0 and must show label 452 and its badge, as row {0, 0} does.
TEST_P(EstadoRelays, ModeFunctionDescriptionAndMarkers)
{
    const RelayCase c = GetParam();
    for (int r = 1; r <= 2; ++r) {
        // The relay under test with the case, the other one inactive in mode 0.
        setRelay(r, c.mode, c.function, 1, 1);
        setRelay(3 - r, 0, 0);
        const int p = open();
        const QString asLoaded = text(p, id(r, "_TEXTO"));
        snapshot();
        SCOPED_TRACE("relay " + std::to_string(r));
        EXPECT_EQ(GetCtrlVal(p, id(r, "_MODO")).toInt(), c.shownMode);
        EXPECT_EQ(text(p, id(r, "_TEXTO")), c.label < 0 ? asLoaded : L(c.label));
        EXPECT_EQ(visible(p, id(r, "_INACTIVO")), c.inactive);
        const bool multi = c.multiLed >= 0;
        // The two layouts exclude each other: the single-function elements show exactly when
        // _MULTI and the six slots with their LEDs are hidden.
        for (const char *s : {"_TEXTO", "_ADORNO", "_FUNCION", "_ALARMA"})
            EXPECT_EQ(visible(p, id(r, s)), !multi) << s;
        EXPECT_EQ(visible(p, id(r, "_MULTI")), multi);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(visible(p, id(r, "_F") + QByteArray::number(k)), multi);
            EXPECT_EQ(visible(p, id(r, "_F") + QByteArray::number(k) + "_ESTADO"), multi);
        }
        // In the multi-function layout the _MULTI LED holds the row's value; otherwise _FUNCION
        // holds the raw function number, e.g. 13 for row {2, 13}.
        if (multi)
            EXPECT_EQ(GetCtrlVal(p, id(r, "_MULTI")).toInt(), c.multiLed);
        else
            EXPECT_EQ(GetCtrlVal(p, id(r, "_FUNCION")).toInt(), c.function);
        // Both read 1 because the relay under test was given 1 and 1 as the last two arguments of
        // setRelay.
        EXPECT_EQ(GetCtrlVal(p, id(r, "_ALARMA")).toInt(), 1);
        EXPECT_EQ(GetCtrlVal(p, id(r, "_OPCION")).toInt(), 1);
        // The other relay, in mode 0.
        EXPECT_EQ(text(p, id(3 - r, "_TEXTO")), L(452));
        EXPECT_TRUE(visible(p, id(3 - r, "_INACTIVO")));
        // Closed without naming a control, so the next pass opens a new panel that reads the new
        // relay settings.
        commit(TVK_new_Terminar_Estado, p);
    }
}

// Read from the rows: mode 0 gives label 452 and the badge whatever the function. Mode 1 gives
// 421, with the badge only for function 0. In mode 2, function 0 gives 452 with the badge, 1, 11,
// 12 and 13 each give their own label, and 14 leaves the text as loaded. Mode 3 maps 500 to 464
// and both 501 and 0 to 465. Modes 4 and 5 use the multi-function layout, with mode 5 shown as 4
// and _MULTI at 1 and 0 respectively.
INSTANTIATE_TEST_SUITE_P(
    DescriptionTable, EstadoRelays,
    ::testing::Values(RelayCase{0, 0, 0, 452, true, -1}, RelayCase{0, 7, 0, 452, true, -1},
                      RelayCase{1, 0, 1, 421, true, -1}, RelayCase{1, 3, 1, 421, false, -1},
                      RelayCase{2, 0, 2, 452, true, -1}, RelayCase{2, 1, 2, 453, false, -1},
                      RelayCase{2, 11, 2, 463, false, -1}, RelayCase{2, 12, 2, 469, false, -1},
                      RelayCase{2, 13, 2, 470, false, -1}, RelayCase{2, 14, 2, -1, false, -1},
                      RelayCase{3, 500, 3, 464, false, -1}, RelayCase{3, 501, 3, 465, false, -1},
                      RelayCase{3, 0, 3, 465, true, -1}, RelayCase{4, 2, 4, -1, false, 1},
                      RelayCase{5, 2, 4, -1, false, 0}));

// The five gauges take their ranges from registers 153..162, one low/high pair per gauge divided
// by ten. In these rows, mode 0 on relay 1 dims gauges 1 and 2, mode 1 on relay 2 dims 3 and 4,
// and modes 4 and 3 together dim all five.
TEST_F(Estado, PotentiometerGaugesFollowTheRelayModesAndTheirRanges)
{
    struct Case {
        int mode1, mode2;
        bool enabled[5];
    };
    const Case cases[] = {
        {2, 2, {true, true, true, true, true}},
        {0, 2, {false, false, true, true, true}},
        {2, 1, {true, true, false, false, true}},
        {4, 3, {false, false, false, false, false}},
    };
    const int ends[10] = {15, 1234, 0, 1000, 100, 200, 0, 65535, 500, 50};
    for (int i = 0; i < 10; ++i)
        sim->setReg(153 + i, quint16(ends[i]));
    for (const Case &c : cases) {
        setRelay(1, c.mode1, 1);
        setRelay(2, c.mode2, 1);
        const int p = open();
        snapshot();
        for (int n = 1; n <= 5; ++n) {
            const QByteArray g = "ESTADO_POT_" + QByteArray::number(n);
            EXPECT_EQ(dimmed(p, g), !c.enabled[n - 1]) << c.mode1 << "/" << c.mode2 << " " << n;
            // Gauge n uses ends[2n-2] and ends[2n-1]. Gauge 3 gets 100 and 200, so 10.0 to 20.0.
            // Gauge 5 gets 500 and 50, so its minimum of 50.0 sits above its maximum of 5.0, the
            // pair kept as given.
            EXPECT_DOUBLE_EQ(attr(p, g, ATTR_MIN_VALUE), ends[2 * n - 2] / 10.0);
            EXPECT_DOUBLE_EQ(attr(p, g, ATTR_MAX_VALUE), ends[2 * n - 1] / 10.0);
        }
        commit(TVK_new_Terminar_Estado, p);
    }
}

// Identity, line settings and equipment values come from the 804 block, model and version from the
// block at 839, and the unit from the local store rather than the device.
TEST_F(Estado, EquipmentModelVersionAndUnit)
{
    // Register 804 is also the simulated device's own address, so it stays 1 here.
    sim->setReg(805, 0x0502); // baud rate code 5, character format 2
    sim->setReg(806, 0x0003);
    sim->setReg(807, 0x0001);
    // The model/version screen's layout: version in bytes 0-9, model in 10-15, the two
    // characters of each register swapped. Version "V 1.2" (then a zero byte and "zzzz"),
    // model "TVK-4a".
    setBytes(839, QByteArray(" V.1\0" "2zzzz", 10) + QByteArray("VT-Ka4", 6));
    // The unit is read from the store's Backup/Unit key; removing the key below leaves
    // ESTADO_UNIDAD empty.
    store::writeString("Backup", "Unit", "bar");
    const int p = open();
    snapshot();
    EXPECT_EQ(text(p, "ESTADO_IDENTIDAD"), "1");
    // Of register 805, the low byte lands in ESTADO_MODO and the high byte in ESTADO_VELOCIDAD.
    EXPECT_EQ(GetCtrlVal(p, "ESTADO_MODO").toInt(), 2);
    EXPECT_EQ(text(p, "ESTADO_VELOCIDAD"), "5");
    EXPECT_EQ(text(p, "ESTADO_EQUIPO_806"), "3");
    EXPECT_EQ(text(p, "ESTADO_EQUIPO_807"), "1");
    EXPECT_EQ(text(p, "ESTADO_MODELO"), "TVK-4a");   // as they come, not trimmed
    EXPECT_EQ(text(p, "ESTADO_VERSION"), "V 1.2");   // a zero byte ends the text
    EXPECT_EQ(text(p, "ESTADO_UNIDAD"), "bar");
    commit(TVK_new_Terminar_Estado, p);

    // With no zero byte, the version keeps all ten characters, trailing spaces included, and the
    // model keeps its padding too.
    setBytes(839, QByteArray(".201      ", 10) + QByteArray("M    1", 6)); // "2.10      ", " M  1 "
    store::remove("Backup", "Unit");
    const int q = open();
    snapshot();
    EXPECT_EQ(text(q, "ESTADO_MODELO"), " M  1 ");
    EXPECT_EQ(text(q, "ESTADO_VERSION"), "2.10      ");
    EXPECT_EQ(text(q, "ESTADO_UNIDAD"), "");
}

// Each output block is a flags register, a variable register and a register with full scale in the
// high byte and type in the low byte. Eight floats follow from the fourth register: three curve
// points as x/y pairs, the manual value and the present value. Output 1 sits at 124 and output 2
// at 163.
TEST_F(Estado, AnalogOutputsOnTheirPagesWithTheTransferCurve)
{
    // Output 1: two-point curve, manual off. Output 2: three points, manual on.
    sim->setReg(124, 0x0000);
    sim->setReg(125, 6);
    sim->setReg(126, 0x1401); // full scale 20, type 1
    const float c1[8] = {0, 4, 50, 12, 100, 20, 7.5f, 13.25f};
    for (int i = 0; i < 8; ++i)
        sim->setF32(127 + 2 * i, c1[i]);
    // The high flag byte turns manual on; a low byte of 1 makes the curve use all three points.
    sim->setReg(163, 0x0101);
    sim->setReg(164, 3);
    sim->setReg(165, 0x0A00); // full scale 10, type 0
    const float c2[8] = {-10, 0, 0, 5, 10, 10, 2.5f, 3.0f};
    for (int i = 0; i < 8; ++i)
        sim->setF32(166 + 2 * i, c2[i]);

    const int p = open();
    snapshot();
    const int a = page(p, 0), b = page(p, 1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_NE(a, b);

    auto curves = [](int pg) {
        return qobject_cast<TvkGraph *>(CtrlWidget(pg, "SALIDA_GRAFICO"))->curves();
    };
    const auto ca = curves(a), cb = curves(b);
    ASSERT_EQ(ca.size(), 1);
    // With the low flag byte at 0, the middle pair (50, 12) is left out, so the two-point curve
    // joins the first and third pairs.
    EXPECT_EQ(ca[0], (QList<QPointF>{{0, 4}, {100, 20}}));
    ASSERT_EQ(cb.size(), 1);
    EXPECT_EQ(cb[0], (QList<QPointF>{{-10, 0}, {0, 5}, {10, 10}}));

    EXPECT_EQ(GetCtrlVal(a, "SALIDA_MANUAL").toInt(), 0);
    EXPECT_TRUE(dimmed(a, "SALIDA_VALOR_MANUAL"));
    EXPECT_DOUBLE_EQ(attr(a, "SALIDA_VALOR", ATTR_MIN_VALUE), 0.0);
    EXPECT_DOUBLE_EQ(attr(a, "SALIDA_VALOR", ATTR_MAX_VALUE), 20.0);
    EXPECT_DOUBLE_EQ(number(a, "SALIDA_VALOR"), 13.25);
    EXPECT_EQ(text(a, "SALIDA_TIPO"), "1");
    EXPECT_EQ(text(a, "SALIDA_VARIABLE"), "6");
    EXPECT_EQ(text(a, "SALIDA_VALOR_MANUAL"), "7.5");

    EXPECT_EQ(GetCtrlVal(b, "SALIDA_MANUAL").toInt(), 1);
    EXPECT_FALSE(dimmed(b, "SALIDA_VALOR_MANUAL"));
    // With manual on, the gauge minimum is -20 even though this output's full scale is only 10.
    EXPECT_DOUBLE_EQ(attr(b, "SALIDA_VALOR", ATTR_MIN_VALUE), -20.0);
    EXPECT_DOUBLE_EQ(attr(b, "SALIDA_VALOR", ATTR_MAX_VALUE), 10.0);
    EXPECT_DOUBLE_EQ(number(b, "SALIDA_VALOR"), 3.0);
    EXPECT_EQ(text(b, "SALIDA_TIPO"), "0");
    EXPECT_EQ(text(b, "SALIDA_VARIABLE"), "3");
    EXPECT_EQ(text(b, "SALIDA_VALOR_MANUAL"), "2.5");
}

// In each language of the shipped file: the relay badge and the multi-function LED's tooltip
// are its labels, and the numbers of the analog output page (the manual value's field, the
// gauge's readout and scale end) carry the language's decimal separator.
TEST_F(Estado, TheScreenSpeaksTheChosenLanguage)
{
    // Relay 1 in mode 0 shows its inactive badge. Relay 2 in mode 4 switches to the multi-function
    // layout, and the _MULTI tooltip is checked on both relays, even on relay 1 where it is
    // hidden.
    setRelay(1, 0, 0);
    setRelay(2, 4, 2);
    sim->setReg(124, 0x0000);
    sim->setReg(126, 0x0A01); // full scale 10, type 1
    sim->setF32(127 + 2 * 6, 7.5f);  // manual value
    sim->setF32(127 + 2 * 7, 13.5f); // present value, above the full scale
    const struct {
        int language;
        const char *badge;
        const char *manual, *readout, *scaleEnd;
    } languages[] = {
        {1, "inactivo", "7,5", "13,50", "12,5"}, {2, "inactive", "7.5", "13.50", "12.5"},
        {3, "inaktiv", "7,5", "13,50", "12,5"},  {4, "inativo", "7,5", "13,50", "12,5"},
        {5, "inattivo", "7,5", "13,50", "12,5"},
    };
    // The present value of 13.5 is above the full scale of 10, so the gauge's scale end becomes
    // 12.5, a quarter above full scale. The readout shows two decimals and the manual field one,
    // each with the language's separator.
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        useLanguage(l.language);
        const int p = open();
        snapshot();
        tick(TVK_new_Timeloop_Estado_2, p, "ESTADO_TIMER_2");
        EXPECT_TRUE(visible(p, "ESTADO_R1_INACTIVO"));
        EXPECT_EQ(text(p, "ESTADO_R1_INACTIVO"), l.badge);
        EXPECT_EQ(text(p, "ESTADO_R2_INACTIVO"), L(702));
        EXPECT_TRUE(visible(p, "ESTADO_R2_MULTI"));
        EXPECT_EQ(CtrlWidget(p, "ESTADO_R2_MULTI")->toolTip(), L(703));
        EXPECT_EQ(CtrlWidget(p, "ESTADO_R1_MULTI")->toolTip(), L(703));
        EXPECT_FALSE(L(703).isEmpty());
        const int a = page(p, 0);
        EXPECT_EQ(text(a, "SALIDA_VALOR_MANUAL"), l.manual);
        auto *gauge = qobject_cast<TvkGauge *>(CtrlWidget(a, "SALIDA_VALOR"));
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->readoutText(), l.readout);
        EXPECT_EQ(gauge->maximumText(), l.scaleEnd);
        commit(TVK_new_Terminar_Estado, p);
    }
    // Language 2 is selected again so that later tests do not inherit the last language of the
    // loop.
    useLanguage(2);
}

// Relay 1's slots are packed two per register at 900-902 and relay 2's at 915-917, low byte first,
// so 0x0D00 gives F4 = 0 and F5 = 13. Register 930 carries relay 1's slot LEDs in its high byte
// and relay 2's in its low byte, one bit per slot.
TEST_F(Estado, FunctionSlotsTheirLedsAndFreeMarkers)
{
    setRelay(1, 4, 0);
    setRelay(2, 2, 1);
    // Relay 1 slots F0..F5 = 3, 0, 5, 0, 0, 13; relay 2 = 1, 2, 0, 0, 0, 0.
    sim->setReg(900, 0x0003);
    sim->setReg(901, 0x0005);
    sim->setReg(902, 0x0D00);
    sim->setReg(915, 0x0201);
    sim->setReg(916, 0);
    sim->setReg(917, 0);
    sim->setReg(930, 0x2503); // relay 1: F0, F2, F5; relay 2: F0, F1
    const int p = open();
    snapshot();
    const int sel1[6] = {3, 0, 5, 0, 0, 13}, sel2[6] = {1, 2, 0, 0, 0, 0};
    const bool on1[6] = {true, false, true, false, false, true};
    const bool on2[6] = {true, true, false, false, false, false};
    for (int k = 0; k < 6; ++k) {
        const QByteArray k1 = "ESTADO_R1_F" + QByteArray::number(k);
        const QByteArray k2 = "ESTADO_R2_F" + QByteArray::number(k);
        EXPECT_EQ(GetCtrlVal(p, k1).toInt(), sel1[k]);
        EXPECT_EQ(GetCtrlVal(p, k2).toInt(), sel2[k]);
        EXPECT_EQ(GetCtrlVal(p, k1 + "_ESTADO").toBool(), on1[k]) << k;
        EXPECT_EQ(GetCtrlVal(p, k2 + "_ESTADO").toBool(), on2[k]) << k;
        // Free markers only for a relay in a multi-function mode.
        EXPECT_EQ(visible(p, k1 + "_LIBRE"), sel1[k] == 0) << k;
        EXPECT_FALSE(visible(p, k2 + "_LIBRE")) << k;
    }
}

TEST_F(Estado, AFailedReadEndsTheSnapshotSilently)
{
    // Each of the six reads of the snapshot failing in turn: the ones before it are filled,
    // nothing after it is asked, the live poll does not start (the snapshot's own timer tries
    // again) and no message appears.
    setRelay(1, 2, 3);
    sim->setReg(806, 9);
    setBytes(839, QByteArray("EVSROI N.1" "OMEDOL", 16)); // version "VERSION 1.", model "MODELO"
    sim->setReg(930, 0x3F00);
    const std::vector<int> order = {816, 153, 804, 839, 124, 163, 900};
    // The fault index counts the range read too. faultAfter(n) lets n requests through and fails
    // the next, so failing = 2 lets 816 and 153 answer and fails 804.
    for (size_t failing = 0; failing < order.size(); ++failing) {
        if (order[failing] == 153)
            continue; // the range read is not one of the six (see the next test)
        SCOPED_TRACE("failing read at " + std::to_string(order[failing]));
        const int p = open();
        sim->clearRequests();
        faultAfter(int(failing), sim::Fault::Exception, 4);
        snapshot();
        sim->setFault(sim::Fault::None);
        // The failing read is itself requested, so it ends the list of starts.
        const std::vector<int> expected(order.begin(), order.begin() + failing + 1);
        EXPECT_EQ(readStarts(), expected);
        EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER", ATTR_ENABLED).toBool());
        EXPECT_FALSE(GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED).toBool());
        EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER_HORA", ATTR_ENABLED).toBool());
        // Each field fills only when its block answered: relay 1's label 455 needs 816, the 806
        // value needs the 804 block, the model needs 839 and output 1's curve needs 124. The block
        // at 900 answers in no pass, so the slot LED stays 0.
        EXPECT_EQ(text(p, "ESTADO_R1_TEXTO"), failing > 0 ? L(455) : QString());
        EXPECT_EQ(text(p, "ESTADO_EQUIPO_806"), failing > 2 ? "9" : "");
        EXPECT_EQ(text(p, "ESTADO_MODELO"), failing > 3 ? "MODELO" : "");
        EXPECT_EQ(qobject_cast<TvkGraph *>(CtrlWidget(page(p, 0), "SALIDA_GRAFICO"))->curves().size(),
                  failing > 4 ? 1 : 0);
        EXPECT_EQ(GetCtrlVal(p, "ESTADO_R1_F0_ESTADO").toInt(), 0);
        EXPECT_TRUE(popups->seen.isEmpty());
        EXPECT_TRUE(reportedErrors.empty());
        commit(TVK_new_Terminar_Estado, p);
    }
}

// A failed range read at 153 is passed over: the gauges keep the ranges they had on opening, yet
// the remaining reads follow and the live poll starts.
TEST_F(Estado, AFailedRangeReadOnlyLeavesTheGaugeRanges)
{
    for (int i = 0; i < 10; ++i)
        sim->setReg(153 + i, quint16(100 * i));
    const int p = open();
    const double min1 = attr(p, "ESTADO_POT_1", ATTR_MIN_VALUE);
    const double max1 = attr(p, "ESTADO_POT_1", ATTR_MAX_VALUE);
    faultAfter(1, sim::Fault::Exception, 4);
    snapshot();
    EXPECT_DOUBLE_EQ(attr(p, "ESTADO_POT_1", ATTR_MIN_VALUE), min1);
    EXPECT_DOUBLE_EQ(attr(p, "ESTADO_POT_1", ATTR_MAX_VALUE), max1);
    EXPECT_EQ(readStarts(), (std::vector<int>{816, 153, 804, 839, 124, 163, 900}));
    EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED).toBool());
}

// Here the timers run for real, and waitUntil checks its condition for up to the given
// milliseconds. Setting ESTADO_TIMER_2 to a 0.05 interval and restarting it brings the thirty
// requests quickly. A single start at 816 shows the snapshot ran only once.
TEST_F(Estado, RunsByItsOwnTimerOnceAndAnUnansweredDeviceIsMarked)
{
    // Real timers: the snapshot runs once; after it the live poll keeps reading.
    const int p = open();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED).toBool(); }, 5000));
    SetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_INTERVAL, 0.05);
    ResetTimer(p, "ESTADO_TIMER_2");
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim->requestCount() > 30; }, 10000));
    const std::vector<int> starts = readStarts();
    EXPECT_EQ(std::count(starts.begin(), starts.end(), 816), 1);

    // The device falls silent: the live values are marked, the poll keeps asking, the
    // snapshot is not taken again.
    sim->setFault(sim::Fault::Silence, 0, true);
    // In Silence, requests go unanswered. The live values get the stale mark, while lastGoodRead
    // keeps a text and the clock timer stays on.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return kit::isStale(CtrlWidget(p, "ESTADO_POT_1")); }, 10000));
    const int markedAt = sim->requestCount();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim->requestCount() > markedAt; }, 10000));
    EXPECT_FALSE(text(p, "lastGoodRead").isEmpty());
    EXPECT_TRUE(popups->seen.isEmpty());
    EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER_HORA", ATTR_ENABLED).toBool());
    // The clock goes on.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !text(p, "ESTADO_HORA").isEmpty(); }, 3000));

    // Once the device answers again, the stale mark leaves the last slot LED and the gauge, and
    // the snapshot still has not been repeated.
    sim->setFault(sim::Fault::None);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !kit::isStale(CtrlWidget(p, "ESTADO_R2_F5_ESTADO")); }, 10000));
    EXPECT_FALSE(kit::isStale(CtrlWidget(p, "ESTADO_POT_1")));
    const std::vector<int> after = readStarts();
    EXPECT_EQ(std::count(after.begin(), after.end(), 816), 1);
}

} // namespace
