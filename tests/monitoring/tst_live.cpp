// Polling screens never show an old value as live: what a failed pass did not refresh is
// greyed with the time of its last good read, the timer goes on, and the next pass that reads
// a block clears its marks. Real widgets offscreen, the simulated device on loopback, its
// faults armed inside it.
#include "tests/monitoring/monfixture.h"

#include "link/link.h"
#include "screens/kit/stale.h"
#include "screens/monitoring/live_screen.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QWidget>
#include <string>
#include <vector>

using namespace montest;

namespace {

class Live : public MonFixture {
protected:
    int openStatus()
    {
        commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
        const int p = panelEstado;
        stopTimers(p);
        return p;
    }
    int openNetwork()
    {
        commit(TVK_parametros_red, origin, "PRINCIPAL_PARAMETROS");
        stopTimers(panelParametros);
        return panelParametros;
    }
    // Only the test's own calls tick.
    static void stopTimers(int p)
    {
        for (const char *t : {"ESTADO_TIMER", "ESTADO_TIMER_2", "ESTADO_TIMER_HORA", "PARAMETROS_TIMER"})
            if (CtrlWidget(p, t))
                SetCtrlAttribute(p, t, ATTR_ENABLED, false);
    }
    static void snapshot(int p) { tick(TVK_new_Timeloop_Estado, p, "ESTADO_TIMER"); }
    static void live(int p) { tick(TVK_new_Timeloop_Estado_2, p, "ESTADO_TIMER_2"); }
    static void poll(int p) { tick(TVK_new_datos_timeloop, p, "PARAMETROS_TIMER"); }
    static bool enabled(int p, const char *timer)
    {
        return GetCtrlAttribute(p, timer, ATTR_ENABLED).toBool();
    }
    static bool stale(int p, const char *id) { return kit::isStale(CtrlWidget(p, id)); }
    static QString notice(int p) { return text(p, "lastGoodRead"); }

    // One control of each block of the status screen's live pass, in the order read.
    std::vector<bool> liveMarks(int p)
    {
        return {stale(p, "ESTADO_POT_1"),          stale(p, "ESTADO_ENTRADA_1"),
                stale(p, "ESTADO_AI"),             stale(page(p, 0), "SALIDA_VALOR"),
                stale(page(p, 1), "SALIDA_VALOR"), stale(p, "ESTADO_R2_F5_ESTADO")};
    }
};

TEST_F(Live, ADeviceThatAnswersSomeBlocksMarksOnlyWhatItDidNotRefresh)
{
    // The live pass's eight requests: potentiometers (2), digital inputs (2), analog input,
    // output 1, output 2, function slots. The failing request's block and those after it
    // (not asked: the pass ends there) are marked; those before it are live.
    struct Case {
        int failingRequest;
        std::vector<bool> marked;
    };
    const Case cases[] = {
        {0, {true, true, true, true, true, true}},
        {3, {false, true, true, true, true, true}},
        {5, {false, false, false, true, true, true}},
        {7, {false, false, false, false, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("failing request " + std::to_string(c.failingRequest));
        const int p = openStatus();
        snapshot(p);
        live(p);
        EXPECT_EQ(liveMarks(p), std::vector<bool>(6, false));
        EXPECT_TRUE(notice(p).isEmpty());
        const QString lastGood = L(713).arg(QString()); // the label before the time

        sim->setF32(143, 70.0f);
        faultAfter(c.failingRequest, sim::Fault::Exception, 4);
        live(p);
        EXPECT_EQ(liveMarks(p), c.marked);
        EXPECT_TRUE(notice(p).startsWith(lastGood.trimmed())) << notice(p).toStdString();
        EXPECT_TRUE(enabled(p, "ESTADO_TIMER_2")); // the next tick tries again
        // The one place every pass's outcome passes through holds it, block by block.
        const mon::PassOutcome &pass = mon::LiveScreen::of(p)->lastPass("ESTADO_TIMER_2");
        ASSERT_EQ(pass.blocks.size(), 6u);
        EXPECT_EQ(pass.blocks[0].ok, c.failingRequest > 1);
        if (pass.blocks[0].ok)
            EXPECT_EQ(pass.blocks[0].values[0], 70.0f);
        EXPECT_FALSE(pass.complete());

        // The device answers again: every mark clears.
        live(p);
        EXPECT_EQ(liveMarks(p), std::vector<bool>(6, false));
        EXPECT_TRUE(notice(p).isEmpty());
        EXPECT_TRUE(popups->seen.isEmpty());
        commit(TVK_new_Terminar_Estado, p, "ESTADO_SALIR");
    }
}

TEST_F(Live, AFailedSnapshotIsTriedAgainAndThenHandsOverToTheLivePoll)
{
    setRelay(1, 2, 3);
    const int p = openStatus();
    sim->clearRequests();
    faultAfter(2, sim::Fault::Silence); // the equipment block's read goes unanswered
    snapshot(p);
    EXPECT_EQ(readStarts(), (std::vector<int>{816, 153, 804}));
    // The relays were read; what the snapshot did not reach was never read at all.
    EXPECT_FALSE(stale(p, "ESTADO_R1_MODO"));
    EXPECT_TRUE(stale(p, "ESTADO_IDENTIDAD"));
    EXPECT_TRUE(stale(p, "ESTADO_MODELO"));
    EXPECT_TRUE(stale(page(p, 1), "SALIDA_GRAFICO"));
    EXPECT_EQ(notice(p), L(714));
    EXPECT_TRUE(enabled(p, "ESTADO_TIMER"));
    EXPECT_FALSE(enabled(p, "ESTADO_TIMER_2"));
    // It tries again no faster than the live poll it hands over to.
    EXPECT_GE(GetCtrlAttribute(p, "ESTADO_TIMER", ATTR_INTERVAL).toDouble(),
              GetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_INTERVAL).toDouble());

    snapshot(p);
    EXPECT_FALSE(stale(p, "ESTADO_IDENTIDAD"));
    EXPECT_FALSE(stale(page(p, 1), "SALIDA_GRAFICO"));
    EXPECT_TRUE(notice(p).isEmpty());
    EXPECT_FALSE(enabled(p, "ESTADO_TIMER"));
    EXPECT_TRUE(enabled(p, "ESTADO_TIMER_2"));
    EXPECT_EQ(text(p, "ESTADO_R1_TEXTO"), L(455));
}

TEST_F(Live, ADropWithinOneTickIsMarkedAndTheNextTickReadsAgain)
{
    sim->setF32(6, 231.0f);
    const int p = openNetwork();
    poll(p);
    ASSERT_EQ(text(p, "PARAMETROS_VALOR_0"), "231.0000");

    // The device closes the connection instead of answering, and takes the next one.
    sim->setF32(6, 232.0f);
    faultAfter(0, sim::Fault::Close);
    poll(p);
    EXPECT_EQ(text(p, "PARAMETROS_VALOR_0"), "231.0000");
    EXPECT_TRUE(stale(p, "PARAMETROS_VALOR_0"));
    EXPECT_TRUE(stale(p, "PARAMETROS_UNIDAD_0"));
    EXPECT_TRUE(stale(p, "PARAMETROS_VALOR_29"));
    EXPECT_FALSE(notice(p).isEmpty());
    EXPECT_TRUE(enabled(p, "PARAMETROS_TIMER"));

    poll(p); // the link is opened again by this tick's exchange
    EXPECT_TRUE(link_is_open());
    EXPECT_EQ(text(p, "PARAMETROS_VALOR_0"), "232.0000");
    EXPECT_FALSE(stale(p, "PARAMETROS_VALOR_0"));
    EXPECT_FALSE(stale(p, "PARAMETROS_UNIDAD_0"));
    EXPECT_TRUE(notice(p).isEmpty());
}

TEST_F(Live, ADropForSeveralTicksKeepsTheTimeOfTheLastGoodRead)
{
    sim->setF32(6, 231.0f);
    const int p = openNetwork();
    poll(p);
    sim->setFault(sim::Fault::Close, 0, true); // every connection is dropped at its request
    poll(p);
    const QString since = notice(p);
    ASSERT_TRUE(since.contains(QRegularExpression("\\d:\\d\\d:\\d\\d"))) << since.toStdString();
    testsupport::waitUntil([] { return false; }, 1100); // the clock moves on
    for (int i = 0; i < 3; ++i) {
        poll(p);
        EXPECT_TRUE(stale(p, "PARAMETROS_VALOR_0"));
        EXPECT_EQ(notice(p), since); // still the last good read's time
        EXPECT_TRUE(enabled(p, "PARAMETROS_TIMER"));
    }
    sim->setF32(6, 240.0f);
    sim->setFault(sim::Fault::None);
    poll(p);
    EXPECT_EQ(text(p, "PARAMETROS_VALOR_0"), "240.0000");
    EXPECT_FALSE(stale(p, "PARAMETROS_VALOR_0"));
    EXPECT_TRUE(notice(p).isEmpty());
}

TEST_F(Live, ADeviceAwayIsTriedOncePerTickAndALinkNotHeldIsNotAsked)
{
    const int p = openStatus();
    snapshot(p);
    live(p);
    sim->close(); // the device is gone: opening the link again after the drop fails
    live(p);
    // The open screen keeps the link: still the program's, tried again on the next tick.
    EXPECT_TRUE(link_in_use());
    EXPECT_FALSE(link_is_open());
    EXPECT_EQ(liveMarks(p), std::vector<bool>(6, true));
    EXPECT_TRUE(enabled(p, "ESTADO_TIMER_2"));
    live(p);
    EXPECT_TRUE(link_in_use());
    EXPECT_EQ(liveMarks(p), std::vector<bool>(6, true));

    // A link the program let go of is not asked: no exchange, not even a blink of the light.
    Brix_Cerrar_Puerto(Puerto);
    reported.clear();
    live(p);
    live(p);
    EXPECT_TRUE(reported.icons.empty());
    EXPECT_EQ(liveMarks(p), std::vector<bool>(6, true));
    EXPECT_FALSE(notice(p).isEmpty());
    // The snapshot's values were read and stay as they are.
    EXPECT_FALSE(stale(p, "ESTADO_R1_MODO"));
}

TEST_F(Live, TheTimeIsWrittenTheChosenLanguagesWay)
{
    useLanguage(3); // German: 24-hour clock
    const int p = openNetwork();
    poll(p);
    faultAfter(0, sim::Fault::Exception, 4);
    poll(p);
    const QRegularExpression german("^" + QRegularExpression::escape(L(713).arg(QString())) + "\\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(german.match(notice(p)).hasMatch()) << notice(p).toStdString();
    EXPECT_TRUE(L(713).startsWith("Letzte"));
}

} // namespace
