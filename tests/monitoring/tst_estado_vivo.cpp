// Status screen after its snapshot: the live values and the PC clock.
#include "tests/monitoring/monfixture.h"

#include "screens/kit/stale.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QByteArray>
#include <QDate>
#include <QRegularExpression>

using namespace montest;

namespace {

// Fixture for the live poll. openAfterSnapshot opens the status screen, runs its snapshot, then
// stops both real timers and clears the request log, so readStarts afterwards lists only what
// live() asked.
class EstadoVivo : public MonFixture {
protected:
    // The status screen with its snapshot taken; the real timers are stopped so that only
    // the test's own calls tick.
    int openAfterSnapshot()
    {
        commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
        const int p = panelEstado;
        tick(TVK_new_Timeloop_Estado, p, "ESTADO_TIMER");
        EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED).toBool());
        SetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED, false);
        SetCtrlAttribute(p, "ESTADO_TIMER_HORA", ATTR_ENABLED, false);
        sim->clearRequests();
        return p;
    }
    // live() runs the poll callback once. polling() reports whether the callback left
    // ESTADO_TIMER_2 enabled, which is how a finished tick re-arms the poll.
    void live(int p) { tick(TVK_new_Timeloop_Estado_2, p, "ESTADO_TIMER_2"); }
    bool polling(int p) { return GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED).toBool(); }
    // Builds an output block as the live poll reads it: flags at base, full scale in the high byte
    // of base + 2 with type 0, and the present value at base + 17, the eighth float of the block.
    void setOutput(int base, int flags, int fullScale, float present)
    {
        sim->setReg(base, quint16(flags));
        sim->setReg(base + 2, quint16(fullScale << 8));
        sim->setF32(base + 17, present);
    }
};

// One live tick reads potentiometer positions at 143 and their ranges at 153, the digital reads at
// 100 and 815, the analog input at 106, both output blocks and the slot block at 900, then
// re-enables its timer.
TEST_F(EstadoVivo, ReadsEightBlocksAndRestartsItsTimer)
{
    const int p = openAfterSnapshot();
    live(p);
    EXPECT_EQ(readStarts(), (std::vector<int>{143, 153, 100, 815, 106, 124, 163, 900}));
    EXPECT_TRUE(polling(p));
}

// Each position is a percentage of the range from low/10 to high/10. For example, 15, 1015 at 50
// gives 1.5 + 0.5 × 100 = 51.5. The reversed pair 200, 100 at 25 gives 20 + 0.25 × (10 − 20) =
// 17.5. And 0, 65535 at 10 gives 655.35.
TEST_F(EstadoVivo, PotentiometerPositionsMappedIntoTheirRanges)
{
    struct Case {
        int low, high;
        float position;
        double shown;
    };
    const Case cases[5] = {{15, 1015, 50, 51.5}, {15, 1015, 0, 1.5}, {0, 1000, 100, 100.0},
                           {200, 100, 25, 17.5}, {0, 65535, 10, 655.35}};
    for (int n = 0; n < 5; ++n) {
        sim->setReg(153 + 2 * n, quint16(cases[n].low));
        sim->setReg(154 + 2 * n, quint16(cases[n].high));
        sim->setF32(143 + 2 * n, cases[n].position);
    }
    const int p = openAfterSnapshot();
    live(p);
    for (int n = 0; n < 5; ++n) {
        const QByteArray g = "ESTADO_POT_" + QByteArray::number(n + 1);
        EXPECT_NEAR(number(p, g), cases[n].shown, 1e-9) << n;
    }
    // Position 0 lands exactly on the gauge's minimum, here 1.5.
    EXPECT_DOUBLE_EQ(number(p, "ESTADO_POT_2"), attr(p, "ESTADO_POT_2", ATTR_MIN_VALUE));
}

// Register 100 holds input 1 in its high byte and input 2 in its low byte. In 101, bits 0 and 1 of
// the high byte drive contacts 1 and 2, and the same bits of the low byte drive indicators 1 and
// 2, so 0x0102 gives contact 1 and indicator 2. Register 815 splits into the two input
// configurations, high byte first.
TEST_F(EstadoVivo, DigitalInputsContactsAndIndicators)
{
    struct Case {
        quint16 reg100, reg101;
        qint32 pulses1, pulses2;
        quint16 reg815;
        int in1, in2, rele1, rele2, ind1, ind2;
    };
    const Case cases[] = {
        {0x0100, 0x0300, 12, 0, 0x0201, 1, 0, 1, 1, 0, 0},
        {0x0001, 0x0000, 2147483647, -5, 0x0000, 0, 1, 0, 0, 0, 0},
        {0x0101, 0x0102, 0, 7, 0x0103, 1, 1, 1, 0, 0, 1},
        {0x0000, 0x0201, 16777216, 1, 0x0000, 0, 0, 0, 1, 1, 0},
    };
    const int p = openAfterSnapshot();
    for (const Case &c : cases) {
        sim->setReg(100, c.reg100);
        sim->setReg(101, c.reg101);
        sim->setS32(102, c.pulses1);
        sim->setS32(104, c.pulses2);
        sim->setReg(815, c.reg815);
        live(p);
        SCOPED_TRACE(QString::number(c.reg101, 16).toStdString());
        EXPECT_EQ(GetCtrlVal(p, "ESTADO_ENTRADA_1").toInt(), c.in1);
        EXPECT_EQ(GetCtrlVal(p, "ESTADO_ENTRADA_2").toInt(), c.in2);
        // Counters arrive as floats: what the float holds is shown, as a whole number.
        EXPECT_EQ(text(p, "ESTADO_PULSOS_1"), QString::number(qint64(float(c.pulses1))));
        EXPECT_EQ(text(p, "ESTADO_PULSOS_2"), QString::number(qint64(float(c.pulses2))));
        EXPECT_EQ(text(p, "ESTADO_CONF_ENTRADA_1"), QString::number(c.reg815 >> 8));
        EXPECT_EQ(text(p, "ESTADO_CONF_ENTRADA_2"), QString::number(c.reg815 & 0xFF));
        EXPECT_EQ(GetCtrlVal(p, "ESTADO_RELE_1").toInt(), c.rele1);
        EXPECT_EQ(GetCtrlVal(p, "ESTADO_RELE_2").toInt(), c.rele2);
        // A set contact shows NO.ico and a clear one shows NC.ico.
        EXPECT_EQ(GetCtrlAttribute(p, "ESTADO_RELE_1", ATTR_IMAGE_FILE).toString(),
                  c.rele1 ? "NO.ico" : "NC.ico");
        EXPECT_EQ(GetCtrlAttribute(p, "ESTADO_RELE_2", ATTR_IMAGE_FILE).toString(),
                  c.rele2 ? "NO.ico" : "NC.ico");
        EXPECT_EQ(GetCtrlVal(p, "ESTADO_INDICADOR_1").toInt(), c.ind1);
        EXPECT_EQ(GetCtrlVal(p, "ESTADO_INDICADOR_2").toInt(), c.ind2);
    }
    // 16777216 is exact as a float, so the last case shows it unchanged; the second case's
    // 2147483647 is shown as 2147483648, the nearest float.
    EXPECT_EQ(text(p, "ESTADO_PULSOS_1"), "16777216");
}

// Register 106 gives the analog input's full scale in its high byte, so the gauge spans up to 20.
// The float at 120 is the gauge value, and the one at 122 is shown with four decimals.
TEST_F(EstadoVivo, AnalogInputGauge)
{
    sim->setReg(106, 0x1401); // full-scale 20, type 1
    sim->setF32(120, 12.75f);
    sim->setF32(122, 3.5f);
    const int p = openAfterSnapshot();
    live(p);
    EXPECT_DOUBLE_EQ(number(p, "ESTADO_AI"), 12.75);
    EXPECT_DOUBLE_EQ(attr(p, "ESTADO_AI", ATTR_MAX_VALUE), 20.0);
    EXPECT_EQ(text(p, "ESTADO_AI_VALOR_10"), "3.5000");
    EXPECT_EQ(text(p, "ESTADO_AI_VALOR_0"), "1");
}

// Above the full scale the maximum grows to 1.25 times it: 21.5 over 20 gives 25, and 5.01 over 5
// gives 6.25. A value equal to the full scale keeps the scale. Only a high flag byte of 1 moves
// the minimum to -20, whatever the full scale; 0x0200 or a set low byte leaves it at 0.
TEST_F(EstadoVivo, AnalogOutputGaugeHeadroomAndManualMinimum)
{
    struct Case {
        int flags; // hi8 manual flag
        int fullScale;
        float present;
        double min, max;
    };
    const Case cases[] = {
        {0x0000, 20, 21.5f, 0.0, 25.0},  {0x0000, 20, 20.0f, 0.0, 20.0},
        {0x0100, 20, 19.0f, -20.0, 20.0}, {0x0200, 20, 19.0f, 0.0, 20.0},
        {0x0100, 10, -3.0f, -20.0, 10.0}, {0x0001, 5, 5.01f, 0.0, 6.25},
    };
    const int p = openAfterSnapshot();
    for (const Case &c : cases) {
        // The same case on output 1 and, swapped round, output 2 with the first case.
        setOutput(124, c.flags, c.fullScale, c.present);
        // Output 2 holds the first case throughout, so its constant 25.0 maximum shows the outputs
        // are scaled independently.
        setOutput(163, cases[0].flags, cases[0].fullScale, cases[0].present);
        live(p);
        const int a = page(p, 0), b = page(p, 1);
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.present));
        EXPECT_DOUBLE_EQ(number(a, "SALIDA_VALOR"), double(c.present));
        EXPECT_DOUBLE_EQ(attr(a, "SALIDA_VALOR", ATTR_MIN_VALUE), c.min);
        EXPECT_DOUBLE_EQ(attr(a, "SALIDA_VALOR", ATTR_MAX_VALUE), c.max);
        EXPECT_DOUBLE_EQ(number(b, "SALIDA_VALOR"), 21.5);
        EXPECT_DOUBLE_EQ(attr(b, "SALIDA_VALOR", ATTR_MAX_VALUE), 25.0);
    }
    // Back below the full scale, the gauge returns to it.
    setOutput(124, 0, 20, 21.5f);
    live(p);
    setOutput(124, 0, 20, 3.0f);
    live(p);
    EXPECT_DOUBLE_EQ(attr(page(p, 0), "SALIDA_VALOR", ATTR_MAX_VALUE), 20.0);
}

// Register 930's high byte drives relay 1's slot LEDs and its low byte relay 2's, bit k for slot
// Fk. For example, 0x3F25 sets all six on relay 1 and F0, F2 and F5 on relay 2.
TEST_F(EstadoVivo, SlotLedsFollowTheStateBitsEvenWhenHidden)
{
    const int p = openAfterSnapshot(); // both relays single-function: slot LEDs hidden
    for (quint16 states : {quint16(0x3F25), quint16(0x003F), quint16(0x0000)}) {
        sim->setReg(930, states);
        live(p);
        for (int k = 0; k < 6; ++k) {
            const QByteArray k1 = "ESTADO_R1_F" + QByteArray::number(k) + "_ESTADO";
            const QByteArray k2 = "ESTADO_R2_F" + QByteArray::number(k) + "_ESTADO";
            EXPECT_EQ(GetCtrlVal(p, k1).toInt(), (states >> (8 + k)) & 1) << states << " " << k;
            EXPECT_EQ(GetCtrlVal(p, k2).toInt(), (states >> k) & 1) << states << " " << k;
        }
    }
}

TEST_F(EstadoVivo, AFailedReadMarksTheValuesSilentlyAndTheTimerGoesOn)
{
    sim->setF32(143, 40);
    sim->setReg(100, 0x0100);
    const int p = openAfterSnapshot();
    live(p);
    const double pot = number(p, "ESTADO_POT_1");
    ASSERT_EQ(GetCtrlVal(p, "ESTADO_ENTRADA_1").toInt(), 1);

    // First read unanswered: nothing else is asked, the values stay and are marked.
    sim->setF32(143, 80);
    sim->clearRequests();
    sim->setFault(sim::Fault::Silence);
    live(p);
    EXPECT_EQ(sim->requestCount(), 1);
    EXPECT_TRUE(polling(p));
    EXPECT_DOUBLE_EQ(number(p, "ESTADO_POT_1"), pot);
    EXPECT_TRUE(kit::isStale(CtrlWidget(p, "ESTADO_POT_1")));

    // In the middle of a tick: the second request of the digital-input read fails after
    // the potentiometers were written; the inputs keep their values, nothing further is read.
    sim->setReg(100, 0x0000);
    sim->clearRequests();
    // faultAfter(3, ...) lets 143, 153 and 100 answer and fails 815. The potentiometers, already
    // written, lose their stale mark. Input 1 keeps 1 even though 100 now holds 0, because the
    // digital values are applied only after both of their requests answer.
    faultAfter(3, sim::Fault::Exception, 2);
    live(p);
    EXPECT_EQ(readStarts(), (std::vector<int>{143, 153, 100, 815}));
    EXPECT_NE(number(p, "ESTADO_POT_1"), pot);
    EXPECT_FALSE(kit::isStale(CtrlWidget(p, "ESTADO_POT_1")));
    EXPECT_EQ(GetCtrlVal(p, "ESTADO_ENTRADA_1").toInt(), 1);
    EXPECT_TRUE(kit::isStale(CtrlWidget(p, "ESTADO_ENTRADA_1")));
    EXPECT_TRUE(polling(p));
    EXPECT_TRUE(popups->seen.isEmpty());
}

// With the snapshot timer off, one tick of timer_hora fills ESTADO_FECHA in the chosen language's
// pattern.
TEST_F(EstadoVivo, ClockShowsThePcDateAndTime)
{
    // The date as the chosen language writes it, whatever the system's own settings say.
    const struct {
        int language;
        const char *pattern; // d, m: day and month without leading zero; dd, mm: with
    } languages[] = {
        {1, "d/m/yyyy"}, {2, "m/d/yyyy"}, {3, "dd.mm.yyyy"}, {4, "dd/mm/yyyy"}, {5, "dd/mm/yyyy"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.pattern);
        useLanguage(l.language);
        commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
        const int p = panelEstado;
        SetCtrlAttribute(p, "ESTADO_TIMER", ATTR_ENABLED, false);
        tick(timer_hora, p, "ESTADO_TIMER_HORA");
        const QDate today = QDate::currentDate();
        const auto two = [](int n) { return QString("%1").arg(n, 2, 10, QChar('0')); };
        QString expected = QString::fromLatin1(l.pattern);
        // yyyy, dd and mm are replaced before the single letters, since replacing d first would
        // turn dd into two copies of the day.
        expected.replace("yyyy", QString::number(today.year()))
            .replace("dd", two(today.day()))
            .replace("mm", two(today.month()))
            .replace("d", QString::number(today.day()))
            .replace("m", QString::number(today.month()));
        EXPECT_EQ(text(p, "ESTADO_FECHA"), expected);
        commit(TVK_new_Terminar_Estado, p, "ESTADO_SALIR");
    }
    // Language 2 is selected again for the time check and for the tests that follow.
    useLanguage(2);

    commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
    const int p = panelEstado;
    SetCtrlAttribute(p, "ESTADO_TIMER", ATTR_ENABLED, false);
    tick(timer_hora, p, "ESTADO_TIMER_HORA");
    EXPECT_TRUE(GetCtrlAttribute(p, "ESTADO_TIMER_HORA", ATTR_ENABLED).toBool());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(text(p, "ESTADO_HORA")).hasMatch());
    EXPECT_EQ(sim->requestCount(), 0); // the clock never asks the device

    // On its own timer, also while the device is silent and the screen frozen.
    sim->setFault(sim::Fault::Silence, 0, true);
    // The snapshot tick sends its first request, which the silent device leaves unanswered, so the
    // count stays at one. Meanwhile the clock, on its own real timer, refills the cleared
    // ESTADO_HORA.
    tick(TVK_new_Timeloop_Estado, p, "ESTADO_TIMER");
    SetCtrlVal(p, "ESTADO_HORA", "");
    SetCtrlAttribute(p, "ESTADO_TIMER_HORA", ATTR_INTERVAL, 0.05);
    ResetTimer(p, "ESTADO_TIMER_HORA");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !text(p, "ESTADO_HORA").isEmpty(); }, 3000));
    EXPECT_EQ(sim->requestCount(), 1);
}

} // namespace
