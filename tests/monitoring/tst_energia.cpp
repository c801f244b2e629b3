// Energy counters screen and the counter reset.
#include "tests/monitoring/monfixture.h"

#include "screens/kit/stale.h"

#include "i18n/labels.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QByteArray>
#include <QWidget>
#include <QLineEdit>
#include <QTest>

using namespace montest;

namespace {

// Fixture for the energy screen: open() opens it from the main window, poll() runs one tick by
// hand, and openReset(), type() and accept() drive the reset popup.
class Energia : public MonFixture {
protected:
    int open()
    {
        commit(TVK_new_Energia, origin, "PRINCIPAL_ENERGIA");
        // The timer is switched off so that only poll() reads; the tick switches it on again, as
        // the checks after each poll show.
        SetCtrlAttribute(panelEnergia, "ENERGIA_TIMER", ATTR_ENABLED, false);
        return panelEnergia;
    }
    void poll(int p) { tick(TVK_new_energia_timeloop, p, "ENERGIA_TIMER"); }
    int openReset(int p)
    {
        commit(TVK_new_Reset_Energia, p, "ENERGIA_RESET");
        return panelResetEnergia;
    }
    void type(int popup, const QString &password)
    {
        auto *field = qobject_cast<QLineEdit *>(CtrlWidget(popup, "RESET_ENERGIA_CONTRASENA"));
        ASSERT_NE(field, nullptr);
        field->setText(password);
    }
    int accept(int popup) { return commit(TQ50_reset_ener_cont, popup, "RESET_ENERGIA_ACEPTAR"); }
    QStringList messages() const
    {
        // Only message popups are kept, each as "title|text"; an empty title leaves a leading "|",
        // as in "|Energy reset".
        QStringList out;
        for (const auto &r : popups->seen)
            if (r.kind == ui::PopupKind::Message)
                out << r.title + "|" + r.text;
        return out;
    }
    static QByteArray valor(int i) { return "ENERGIA_VALOR_" + QByteArray::number(i); }
    static QByteArray unidad(int i) { return "ENERGIA_UNIDAD_" + QByteArray::number(i); }
};

TEST_F(Energia, CountersWithTheirUnits)
{
    struct Case {
        float value;
        const char *shown, *unit;
    };
    // The unit switches only above 1000: 1000.0 stays "1000.0000 kWh", 1000.5 becomes "1.0005
    // MWh". Negative values keep the small unit (-50000 stays kVArh), and nothing goes past the M
    // unit (2.5e9 shows as 2500000.0000 MVArh).
    const Case cases[9] = {
        {1000.0f, "1000.0000", "kWh"},       {1000.5f, "1.0005", "MWh"},
        {2500000.0f, "2500.0000", "MVArh"},  {-50000.0f, "-50000.0000", "kVArh"},
        {12.5f, "12.5000", "kVAh"},        {1001.0f, "1.0010", "MVArh"},
        {0.0f, "0.0000", "kVArh"},           {2.5e9f, "2500000.0000", "MVArh"},
        {999.5f, "999.5000", "kVArh"},
    };
    // Each counter is a 32-bit float over two registers, so counter i starts at 66 + 2i and
    // counter 8 at 82.
    for (int i = 0; i < 9; ++i)
        sim->setF32(66 + 2 * i, cases[i].value);
    const int p = open();
    // While the energy screen is open the main window is hidden; closing the screen shows it
    // again.
    EXPECT_FALSE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    poll(p);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(text(p, valor(i)), cases[i].shown) << i;
        EXPECT_EQ(text(p, unidad(i)), cases[i].unit) << i;
    }
    EXPECT_TRUE(GetCtrlAttribute(p, "ENERGIA_TIMER", ATTR_ENABLED).toBool());
    // All nine counters come in a single read starting at 66.
    EXPECT_EQ(readStarts(), std::vector<int>{66});

    // The units follow each reading.
    sim->setF32(66, 1500.0f);
    // The unit can also go back down: 900 on counter 1 shows as kWh after a reading of 2500000
    // MVArh there.
    sim->setF32(66 + 2, 900.0f);
    poll(p);
    EXPECT_EQ(text(p, unidad(0)), "MWh");
    EXPECT_EQ(text(p, valor(0)), "1.5000");
    EXPECT_EQ(text(p, unidad(1)), "kWh");
    EXPECT_EQ(text(p, valor(1)), "900.0000");

    PanelWidget(p)->close(); // the window's own close button acts as "close"
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
}

TEST_F(Energia, AnUnansweredReadMarksTheCountersAndTheNextTickReadsThemAgain)
{
    sim->setF32(66, 10.0f);
    const int p = open();
    poll(p);
    sim->setF32(66, 5000.0f);
    // The silence is not persistent, so only this poll goes unanswered and the next one is served.
    sim->setFault(sim::Fault::Silence);
    poll(p);
    // The failed read leaves the last good value and unit in place and marks every counter, up to
    // counter 8, as stale. A time of the last good read is shown, no popup comes up, and the timer
    // keeps running.
    EXPECT_EQ(text(p, valor(0)), "10.0000");
    EXPECT_EQ(text(p, unidad(0)), "kWh");
    EXPECT_TRUE(kit::isStale(CtrlWidget(p, valor(0))));
    EXPECT_TRUE(kit::isStale(CtrlWidget(p, unidad(8))));
    EXPECT_FALSE(text(p, "lastGoodRead").isEmpty());
    EXPECT_TRUE(GetCtrlAttribute(p, "ENERGIA_TIMER", ATTR_ENABLED).toBool());
    EXPECT_TRUE(popups->seen.isEmpty());

    // The next answered tick shows 5000 as "5.0000 MWh", removes the stale mark and empties
    // lastGoodRead.
    poll(p);
    EXPECT_EQ(text(p, valor(0)), "5.0000");
    EXPECT_EQ(text(p, unidad(0)), "MWh");
    EXPECT_FALSE(kit::isStale(CtrlWidget(p, valor(0))));
    EXPECT_TRUE(text(p, "lastGoodRead").isEmpty());
}

TEST_F(Energia, ResetWithTheEquipmentPassword)
{
    struct Case {
        QString typed;
        QByteArray sent;
    };
    // The low 16 bits of the typed number, high byte first; the device's password is 1234.
    const Case cases[] = {{"1234", QByteArray("\x04\xD2", 2)},
                          {"66770", QByteArray("\x04\xD2", 2)}, // 65536 + 1234
                          {"0001234", QByteArray("\x04\xD2", 2)}};
    // Each case opens its own screen and popup and closes the screen through ENERGIA_SALIR at the
    // end, so the cases do not share a popup.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        sim->setF32(66, 777.0f);
        sim->lockAll();
        const int p = open();
        const int popup = openReset(p);
        ASSERT_GT(popup, 0);
        // Requests are cleared after the popup opens, so writes() holds only what accepting sends:
        // the password at 802, then a zero command at 1000.
        sim->clearRequests();
        popups->seen.clear();
        type(popup, c.typed);
        EXPECT_EQ(accept(popup), 0);
        const auto w = writes();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].start, 802);
        EXPECT_EQ(w[0].data, c.sent);
        EXPECT_EQ(w[1].start, 1000);
        EXPECT_EQ(w[1].data, QByteArray("\0\0", 2));
        EXPECT_EQ(messages(), QStringList{"|Energy reset"});
        EXPECT_FALSE(PanelExists(popup)); // taken down, not just hidden
        EXPECT_EQ(panelResetEnergia, 0);
        // The reset clears the counter in the device itself; the next poll reads "0.0000" back.
        EXPECT_FLOAT_EQ(sim->f32(66), 0.0f);
        poll(p);
        EXPECT_EQ(text(p, valor(0)), "0.0000");
        commit(TVK_new_Terminar_Energia, p, "ENERGIA_SALIR");
    }
    EXPECT_TRUE(reportedErrors.empty());
}

TEST_F(Energia, PasswordFieldIsMaskedAndTakesOnlyDigits)
{
    const int p = open();
    const int popup = openReset(p);
    auto *field = qobject_cast<QLineEdit *>(CtrlWidget(popup, "RESET_ENERGIA_CONTRASENA"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // The field is in password mode, so what it displays is not the digits typed.
    EXPECT_NE(field->displayText(), "1234");
    field->setFocus();
    field->clear();
    // The letters are refused, so "12ab34" leaves only "1234".
    QTest::keyClicks(field, "12ab34");
    EXPECT_EQ(field->text(), "1234");
    // Enter in the field accepts: the password is written (1234 is the device's).
    sim->clearRequests();
    // Return in the field accepts: two writes means the password and then the reset command.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(writes().size(), 2u);
    EXPECT_FALSE(PanelExists(popup));
    bool seenPopup = false;
    // The popup counts as shown only if a panel popup request for this panel was seen.
    for (const auto &r : popups->seen)
        seenPopup |= r.kind == ui::PopupKind::Panel && r.panel == popup;
    EXPECT_TRUE(seenPopup);
    // The popup's window close button cancels.
    const int again = openReset(p);
    sim->clearRequests();
    // The window close button cancels: the popup goes away, the screen stays, and nothing reaches
    // the device.
    PanelWidget(again)->close();
    EXPECT_FALSE(PanelExists(again));
    EXPECT_TRUE(PanelExists(p));
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Energia, RefusedPasswordKeepsThePopupOpenAndClearsNothing)
{
    sim->setF32(66, 777.0f);
    const int p = open();
    const int popup = openReset(p);
    sim->clearRequests();
    type(popup, "4321");
    // A wrong password fails the accept with -1, sends no reset command, shows the message built
    // from labels 325 and 326, and leaves the counter at 777.
    EXPECT_EQ(accept(popup), -1);
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u); // the password only: no reset command
    EXPECT_EQ(w[0].start, 802);
    EXPECT_EQ(messages(), QStringList{L(325) + "|" + L(326)});
    EXPECT_EQ(reportedErrors.size(), 1u); // the writer's own report came first
    EXPECT_TRUE(PanelExists(popup));
    EXPECT_TRUE(GetPanelAttribute(popup, ATTR_VISIBLE).toBool());
    EXPECT_FLOAT_EQ(sim->f32(66), 777.0f);

    // Another try with the right password works from the same popup.
    type(popup, "1234");
    EXPECT_EQ(accept(popup), 0);
    EXPECT_FLOAT_EQ(sim->f32(66), 0.0f);
}

TEST_F(Energia, RefusedResetCommandSaysSoAndKeepsThePopupOpen)
{
    sim->setF32(66, 777.0f);
    const int p = open();
    const int popup = openReset(p);
    sim->clearRequests();
    type(popup, "1234");
    // The password is accepted, the reset command then refused.
    faultAfter(1, sim::Fault::Exception, 4);
    EXPECT_EQ(accept(popup), -1);
    const auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].start, 1000);
    // A refused command has its own message, different from the refused-password one, and the
    // counter keeps its value.
    EXPECT_EQ(messages(), QStringList{"|Borrado Fallido"});
    EXPECT_EQ(reportedErrors.size(), 1u);
    EXPECT_TRUE(PanelExists(popup));
    EXPECT_FLOAT_EQ(sim->f32(66), 777.0f);
}

TEST_F(Energia, UnansweredDeviceFailsTheUnlock)
{
    const int p = open();
    const int popup = openReset(p);
    type(popup, "1234");
    // With the device silent for good, the unlock fails just as a wrong password does: one write
    // is recorded, the popup stays open and no command follows.
    sim->setFault(sim::Fault::Silence, 0, true);
    EXPECT_EQ(accept(popup), -1);
    EXPECT_EQ(messages(), QStringList{L(325) + "|" + L(326)});
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_TRUE(PanelExists(popup));
}

TEST_F(Energia, CancelSendsNothing)
{
    const int p = open();
    const int popup = openReset(p);
    type(popup, "1234");
    sim->clearRequests();
    // Cancelling sends nothing, and the typed password is not kept: the next popup's field is
    // empty.
    commit(TQ50_Terminar_Contrasena_Ener, popup, "RESET_ENERGIA_CANCELAR");
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_FALSE(PanelExists(popup));
    EXPECT_TRUE(messages().isEmpty());
    // A new popup starts empty.
    const int again = openReset(p);
    EXPECT_EQ(text(again, "RESET_ENERGIA_CONTRASENA"), "");
}

TEST_F(Energia, ResetWorksWhileTheCountersAreFrozen)
{
    sim->setF32(66, 777.0f);
    const int p = open();
    // One unanswered poll marks the counters as stale; the reset does not need an answered read
    // first.
    sim->setFault(sim::Fault::Silence);
    poll(p);
    ASSERT_TRUE(kit::isStale(CtrlWidget(p, valor(0))));
    const int popup = openReset(p);
    type(popup, "1234");
    EXPECT_EQ(accept(popup), 0);
    EXPECT_FLOAT_EQ(sim->f32(66), 0.0f);
    // The reset does not read the counters again, so they stay marked as stale until the next
    // tick.
    EXPECT_TRUE(kit::isStale(CtrlWidget(p, valor(0)))); // until the next tick reads them
}

} // namespace
