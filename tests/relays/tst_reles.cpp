// Relay configuration screen: opening from the hub, one reading per opening (relay block,
// digital block, multi-function block, then the layout brought in line) with the state line
// through it, the folding of device modes 4 and 5, the NO/NC switches written at once, a
// silent device at each read, marks that follow the values, closing back to the hub.
#include "tests/relays/relfixture.h"

#include "link/report.h"
#include "screens/kit/device_screen.h"
#include "screens/relays/reles.h"
#include "ui/number_field.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QComboBox>

using namespace reltest;
using kit::State;

namespace {

class Pantalla : public RelFixture {
protected:
    static QByteArray id(int relay, const char *suffix)
    {
        return "CONF_RELES_R" + QByteArray::number(relay) + suffix;
    }
    double num(int p, int relay, const char *suffix) { return number(p, id(relay, suffix)); }
    static QString wording(State s) { return L(kit::stateLabel(s)); }
    static QString status(int p) { return text(p, "CONF_RELES_AVISO"); }
    static QString tone(int p)
    {
        return CtrlWidget(p, "CONF_RELES_AVISO")->property("screenState").toString();
    }
    static bool marked(int p, const char *ctrl)
    {
        return CtrlWidget(p, ctrl)->property("edited").toBool();
    }
    // Picks the ring item holding `value`, as the operator does in the open list.
    static void pick(int p, const char *ring, int value)
    {
        auto *c = qobject_cast<QComboBox *>(CtrlWidget(p, ring));
        ASSERT_NE(c, nullptr) << ring;
        const int i = c->findData(value);
        ASSERT_GE(i, 0) << ring << " " << value;
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
};

TEST_F(Pantalla, OpensFromTheHubLabelledAndClosesBackToIt)
{
    const int p = openScreen();
    ASSERT_GT(p, 0);
    const int hub = panelConfReles1;
    EXPECT_FALSE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
    EXPECT_TRUE(GetPanelAttribute(p, ATTR_VISIBLE).toBool());
    EXPECT_TRUE(GetCtrlAttribute(p, "CONF_RELES_TIMER", ATTR_ENABLED).toBool());
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), L(2));
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(GetCtrlAttribute(p, id(r, "_MODO"), ATTR_LABEL_TEXT).toString(), L(406));
        EXPECT_EQ(GetCtrlAttribute(p, id(r, "_ESTADO"), ATTR_LABEL_TEXT).toString(), L(300));
        EXPECT_EQ(GetCtrlAttribute(p, id(r, "_FUNCION"), ATTR_LABEL_TEXT).toString(), L(301));
        EXPECT_EQ(text(p, id(r, "_TEXTO")), L(302));
        EXPECT_EQ(GetCtrlAttribute(p, id(r, "_OPCION"), ATTR_LABEL_TEXT).toString(), L(37));
        EXPECT_EQ(GetCtrlAttribute(p, id(r, "_OPCION"), ATTR_ON_TEXT).toString(), L(38));
        EXPECT_EQ(GetCtrlAttribute(p, id(r, "_OPCION"), ATTR_OFF_TEXT).toString(), L(39));
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(GetCtrlAttribute(p, id(r, "_F") + QByteArray::number(n), ATTR_LABEL_TEXT)
                          .toString(),
                      L(105) + " " + QString::number(n + 1));
    }
    for (const char *t : {"CONF_RELES_TEXTO_RELE", "CONF_RELES_TEXTO_RELE_2"})
        EXPECT_EQ(text(p, t), L(75));
    for (const char *t : {"CONF_RELES_TEXTO_219", "CONF_RELES_TEXTO_219_2"})
        EXPECT_EQ(text(p, t), L(219));
    EXPECT_TRUE(dimmed(p, "CONF_RELES_GUARDAR")); // nothing read yet

    commit(TVK_new_Terminar_Conf_Reles, p, "CONF_RELES_SALIR");
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
    EXPECT_TRUE(readStarts().empty()); // the screen reads on its timer's tick only
    EXPECT_TRUE(writes().empty());
}

TEST_F(Pantalla, ReadsEachBlockOnceAndShowsTheRelays)
{
    RelayRegs r1;
    r1.mode = 2;
    r1.v1 = 250;
    r1.v2 = 29;
    r1.function = 3;
    r1.alarm = 1;
    r1.option = 1;
    r1.v7 = 1.2345678f;
    r1.v8 = -3.25f;
    setRelay(1, r1);
    RelayRegs r2;
    r2.mode = 3;
    r2.v1 = 65535;
    r2.function = 501;
    r2.v7 = 230.0f;
    setRelay(2, r2);
    sim->setReg(101, 0x0201); // relay contacts: R1 NC, R2 NO; indicator 1 on
    setSlots(1, {3, 7, 0, 12, 13, 1}, {1.5f, 2.5f, 0, 4.0f, 5.0f, 6.0f});
    setSlots(2, {0, 2, 0, 0, 0, 0}, {0, 9.75f, 0, 0, 0, 0});
    sim->setReg(930, 0x2102); // R1: F0 and F5 active; R2: F1

    const int p = openScreen();
    sim->clearRequests();
    readScreen(p);
    EXPECT_EQ(readStarts(), (std::vector<int>{816, 100, 815, 900}));
    EXPECT_FALSE(GetCtrlAttribute(p, "CONF_RELES_TIMER", ATTR_ENABLED).toBool());
    EXPECT_TRUE(relay_screen_has_read());
    EXPECT_FALSE(dimmed(p, "CONF_RELES_GUARDAR"));
    EXPECT_EQ(status(p), wording(State::Read));

    EXPECT_EQ(num(p, 1, "_MODO"), 2);
    EXPECT_DOUBLE_EQ(num(p, 1, "_VALOR_1"), 2.5);
    EXPECT_DOUBLE_EQ(num(p, 1, "_VALOR_2"), 0.29);
    EXPECT_EQ(num(p, 1, "_FUNCION"), 3);
    EXPECT_EQ(float(num(p, 1, "_VALOR_7")), 1.2345678f);
    EXPECT_EQ(num(p, 1, "_VALOR_8"), -3.25);
    EXPECT_EQ(num(p, 1, "_ALARMA"), 1);
    EXPECT_EQ(num(p, 1, "_OPCION"), 1);
    EXPECT_EQ(num(p, 2, "_MODO"), 3);
    EXPECT_DOUBLE_EQ(num(p, 2, "_VALOR_1"), 655.35);
    EXPECT_EQ(num(p, 2, "_FUNCION_M3"), 501);
    EXPECT_EQ(num(p, 2, "_VALOR_7"), 230.0);
    // Shown with the digits of the device's value, not a fixed count of decimals.
    EXPECT_EQ(qobject_cast<TvkNumber *>(CtrlWidget(p, id(1, "_VALOR_7")))->text(), "1.2345678");
    EXPECT_EQ(qobject_cast<TvkNumber *>(CtrlWidget(p, id(2, "_VALOR_7")))->text(), "230");
    EXPECT_EQ(qobject_cast<TvkNumber *>(CtrlWidget(p, id(1, "_VALOR_2")))->text(), "0.29");
    EXPECT_EQ(qobject_cast<TvkNumber *>(CtrlWidget(p, id(2, "_VALOR_1")))->text(), "655.35");

    // The NO/NC switches and their pictures come from the digital block.
    EXPECT_EQ(num(p, 1, "_ESTADO"), 0);
    EXPECT_EQ(picture(p, id(1, "_ESTADO_IMAGEN")), "NC.ico");
    EXPECT_EQ(num(p, 2, "_ESTADO"), 1);
    EXPECT_EQ(picture(p, id(2, "_ESTADO_IMAGEN")), "NO.ico");
    EXPECT_EQ(number(p, "CONF_RELES_INDICADOR_1"), 1);
    EXPECT_EQ(number(p, "CONF_RELES_INDICADOR_2"), 0);

    const std::vector<int> sel1 = {3, 7, 0, 12, 13, 1};
    const std::vector<double> val1 = {1.5, 2.5, 0, 4.0, 5.0, 6.0};
    for (int n = 0; n < 6; ++n) {
        const QByteArray f = "_F" + QByteArray::number(n);
        EXPECT_EQ(num(p, 1, f), sel1[n]) << n;
        EXPECT_EQ(num(p, 1, f + "_VALOR"), val1[n]) << n;
        EXPECT_EQ(num(p, 1, f + "_ESTADO"), n == 0 || n == 5 ? 1 : 0) << n;
        EXPECT_EQ(num(p, 2, f + "_ESTADO"), n == 1 ? 1 : 0) << n;
    }
    EXPECT_EQ(num(p, 2, "_F1"), 2);
    EXPECT_EQ(num(p, 2, "_F1_VALOR"), 9.75);

    // The handlers ran as if committed: relay 1 shows function 3, relay 2 the mode-3 ring.
    EXPECT_EQ(picture(p, id(1, "_ESQUEMA")), "Esquema TAZ2.png");
    EXPECT_EQ(text(p, id(1, "_DESCRIPCION")), L(455));
    EXPECT_EQ(picture(p, id(1, "_IMAGEN_ALARMA")), "Alarma Lock.png");
    EXPECT_FALSE(visible(p, id(1, "_VALOR_1")));
    EXPECT_TRUE(visible(p, id(2, "_FUNCION_M3")));
    EXPECT_FALSE(visible(p, id(2, "_FUNCION")));
    EXPECT_EQ(text(p, id(2, "_DESCRIPCION")), L(465));
    EXPECT_EQ(number(p, id(2, "_GRUPO")), 501);
}

TEST_F(Pantalla, DeviceModesFourAndAboveFoldOntoTheMultiFunctionRing)
{
    struct Case {
        int device, ring, multi; // multi -1: the switch is left as the layout has it
        const char *functionRing;
    };
    const Case cases[] = {
        {0, 0, -1, "_FUNCION"}, {2, 2, -1, "_FUNCION"},    {3, 3, -1, "_FUNCION_M3"},
        {4, 4, 1, "_FUNCION_M3"}, {5, 4, 0, "_FUNCION_M3"}, {7, 4, 0, "_FUNCION_M3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        // Relay 2 carries the case, relay 1 another mode, so each relay's values are its own.
        RelayRegs r1;
        r1.mode = 2;
        r1.function = 6;
        setRelay(1, r1);
        RelayRegs r2;
        r2.mode = c.device;
        r2.function = c.device == 3 ? 500 : 11;
        setRelay(2, r2);
        const int p = openScreen();
        SetCtrlVal(p, id(2, "_MULTI"), 1);
        const QByteArray other = c.functionRing == QByteArray("_FUNCION") ? "_FUNCION_M3" : "_FUNCION";
        const double before = num(p, 2, other);
        readScreen(p);
        EXPECT_EQ(num(p, 2, "_MODO"), c.ring);
        if (c.multi >= 0)
            EXPECT_EQ(num(p, 2, "_MULTI"), c.multi);
        EXPECT_EQ(num(p, 2, c.functionRing), r2.function);
        EXPECT_EQ(num(p, 2, other), before); // the other ring is left as it was
        EXPECT_EQ(num(p, 1, "_MODO"), 2);
        EXPECT_EQ(num(p, 1, "_FUNCION"), 6);
        commit(TVK_new_Terminar_Conf_Reles, p);
        commit(TVK_new_Terminar_Conf_Rele_1, panelConfReles1);
    }
}

TEST_F(Pantalla, StateSwitchesWriteTheirRegisterAtOnce)
{
    setRelay(1, RelayRegs{1});
    setRelay(2, RelayRegs{1});
    sim->setReg(820, 0);
    sim->setReg(831, 1);
    const int p = openScreen();
    readScreen(p);
    sim->clearRequests();

    EXPECT_EQ(change(TVK_new_Estado_R1, p, "CONF_RELES_R1_ESTADO", 1), 0);
    EXPECT_EQ(change(TVK_new_Estado_R2, p, "CONF_RELES_R2_ESTADO", 0), 0);
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[0].start, 820);
    EXPECT_EQ(writes()[0].count, 1);
    EXPECT_EQ(writes()[0].data, QByteArray::fromHex("0001"));
    EXPECT_EQ(writes()[1].start, 831);
    EXPECT_EQ(writes()[1].data, QByteArray::fromHex("0000"));
    EXPECT_EQ(sim->reg(820), 1);
    EXPECT_EQ(sim->reg(831), 0);
    EXPECT_EQ(picture(p, "CONF_RELES_R1_ESTADO_IMAGEN"), "NO.ico");
    EXPECT_EQ(picture(p, "CONF_RELES_R2_ESTADO_IMAGEN"), "NC.ico");
    EXPECT_TRUE(readStarts().empty());
    // The device holds them already: the line says so, and they are not changes to save.
    EXPECT_EQ(status(p), wording(State::Saved));
    EXPECT_FALSE(marked(p, "CONF_RELES_R1_ESTADO"));

    // The operator's click on the switch: written at once, said to be saved, not marked.
    auto *sw = qobject_cast<QAbstractButton *>(CtrlWidget(p, "CONF_RELES_R2_ESTADO"));
    ASSERT_NE(sw, nullptr);
    sim->clearRequests();
    sw->click();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].start, 831);
    EXPECT_EQ(writes()[0].data, QByteArray::fromHex("0001"));
    EXPECT_EQ(status(p), wording(State::Saved));
    EXPECT_EQ(tone(p), "ok");
    EXPECT_FALSE(marked(p, "CONF_RELES_R2_ESTADO"));

    // Closing without saving keeps what was written, and asks nothing: nothing is unsaved.
    popups->seen.clear();
    commit(TVK_new_Terminar_Conf_Reles, p);
    EXPECT_TRUE(popups->seen.isEmpty());
    EXPECT_FALSE(PanelExists(p));
    EXPECT_EQ(sim->reg(820), 1);
    EXPECT_EQ(sim->reg(831), 1);
}

TEST_F(Pantalla, AStateWriteTheDeviceRefusesIsReportedAndTheSwitchStays)
{
    sim->setReg(820, 0);
    const int p = openScreen();
    readScreen(p);
    sim->setFault(sim::Fault::Exception, 4);
    EXPECT_EQ(change(TVK_new_Estado_R1, p, "CONF_RELES_R1_ESTADO", 1), -1);
    EXPECT_EQ(reportedErrors.size(), 1u);
    EXPECT_EQ(number(p, "CONF_RELES_R1_ESTADO"), 1);
    EXPECT_EQ(picture(p, "CONF_RELES_R1_ESTADO_IMAGEN"), "NO.ico");
    EXPECT_EQ(sim->reg(820), 0);
    EXPECT_EQ(status(p), wording(State::SaveRefused));
    EXPECT_EQ(tone(p), "error");
}

TEST_F(Pantalla, ASilentDeviceAtAnyReadLeavesTheScreenIncompleteAndUnsaveable)
{
    // Each read of the refresh going unanswered in turn: the blocks before it are shown,
    // nothing after it is asked, the layout keeps its defaults, the status line says that
    // nothing (the relay block) or only part was read and the save is refused.
    RelayRegs r1;
    r1.mode = 0;
    r1.v1 = 250;
    setRelay(1, r1);
    sim->setReg(101, 0x0300);
    const std::vector<int> order = {816, 100, 815, 900};
    for (size_t failing = 0; failing < order.size(); ++failing) {
        SCOPED_TRACE("silent at " + std::to_string(order[failing]));
        const int p = openScreen();
        sim->clearRequests();
        faultAfter(int(failing), sim::Fault::Silence);
        readScreen(p);
        const std::vector<int> expected(order.begin(), order.begin() + failing + 1);
        EXPECT_EQ(readStarts(), expected);
        EXPECT_FALSE(GetCtrlAttribute(p, "CONF_RELES_TIMER", ATTR_ENABLED).toBool());
        EXPECT_FALSE(relay_screen_has_read());
        EXPECT_TRUE(dimmed(p, "CONF_RELES_GUARDAR"));
        const State said = failing == 0 ? State::ReadFailed : State::ReadPartial;
        EXPECT_EQ(status(p), wording(said));
        EXPECT_EQ(tone(p), "error");
        EXPECT_DOUBLE_EQ(num(p, 1, "_VALOR_1"), failing > 0 ? 2.5 : 0.0);
        EXPECT_EQ(num(p, 2, "_ESTADO"), failing > 2 ? 1 : 0);
        // Mode 0 was read but its handler did not run: the inactive marker stays hidden.
        EXPECT_FALSE(visible(p, id(1, "_INACTIVO")));

        // The save is refused without asking; the state line keeps saying why.
        popups->seen.clear();
        sim->clearRequests();
        commit(TVK_new_Guardar_Conf_Reles, p, "CONF_RELES_GUARDAR");
        EXPECT_TRUE(writes().empty());
        EXPECT_TRUE(popups->seen.isEmpty());
        EXPECT_EQ(status(p), wording(said));
        EXPECT_TRUE(reportedErrors.empty());

        commit(TVK_new_Terminar_Conf_Reles, p);
        commit(TVK_new_Terminar_Conf_Rele_1, panelConfReles1);
        sim->setFault(sim::Fault::None);
    }

    // Reopening reads again.
    const int p = openScreen();
    readScreen(p);
    EXPECT_TRUE(relay_screen_has_read());
    EXPECT_TRUE(visible(p, id(1, "_INACTIVO")));
    EXPECT_EQ(status(p), wording(State::Read));
}

TEST_F(Pantalla, ItsOwnTimerReadsOnce)
{
    const int p = openScreen();
    ASSERT_TRUE(testsupport::waitUntil([] { return relay_screen_has_read(); }));
    EXPECT_FALSE(GetCtrlAttribute(p, "CONF_RELES_TIMER", ATTR_ENABLED).toBool());
    std::vector<int> screenReads; // the hub below has a tick of its own for register 838
    for (int start : readStarts())
        if (start != 838)
            screenReads.push_back(start);
    EXPECT_EQ(screenReads, (std::vector<int>{816, 100, 815, 900}));
}

TEST_F(Pantalla, EveryControlTheScreensUseExists)
{
    ui::clearMissingControls();
    RelayRegs r;
    r.mode = 4;
    setRelay(1, r);
    setRelay(2, r);
    const int p = openScreen();
    readScreen(p);
    for (int relay = 1; relay <= 2; ++relay)
        for (int m = 0; m <= 4; ++m) {
            SetCtrlVal(p, id(relay, "_MODO"), m);
            commit(relay == 1 ? TVK_new_Modo_R1 : TVK_new_Modo_R2, p);
        }
    commit(TVK_new_Open_R1, p);
    commit(TVK_new_Open_Mode_R2, p);
    commit(TVK_new_Guardar_Conf_Reles, p);
    commit(TVK_new_Estado_R2, p);
    commit(TVK_new_Terminar_Conf_Reles, p);
    const int hub = panelConfReles1;
    readHub(hub);
    commit(TVK_new_Guardar_Conf_Rele1, hub);
    commit(TVK_new_Terminar_Conf_Rele_1, hub);
    EXPECT_EQ(ui::missingControls(), QStringList());
}

// The line says "reading" from the opening until the tick's reads are done, in the neutral
// tone and with the save off; the red failure wording is kept for a read that failed.
TEST_F(Pantalla, TheStateLineSaysReadingUntilTheReadEnds)
{
    const int p = openScreen();
    EXPECT_EQ(status(p), wording(State::Reading));
    EXPECT_EQ(tone(p), "reading");
    EXPECT_TRUE(dimmed(p, "CONF_RELES_GUARDAR"));
    EXPECT_NE(status(p), wording(State::ReadFailed));

    // What the line says while each exchange of the tick is under way (the link's traffic
    // light changes in the middle of every exchange).
    static QStringList during;
    static int screen;
    during.clear();
    screen = p;
    LinkHost host = link_host();
    host.setIcon = [](const char *) {
        during << GetCtrlVal(screen, "CONF_RELES_AVISO").toString();
    };
    link_set_host(host);
    readScreen(p);
    ASSERT_GE(during.size(), 4); // at least once for each of the four blocks
    for (const QString &t : during)
        EXPECT_EQ(t, wording(State::Reading));

    EXPECT_EQ(status(p), wording(State::Read));
    EXPECT_EQ(tone(p), "ok");
    EXPECT_FALSE(dimmed(p, "CONF_RELES_GUARDAR"));
}

// A mark follows the value: a ring or a switch moved back to what was read is no longer
// marked, and the line goes back to "read".
TEST_F(Pantalla, MarksFollowTheValuesAndComeOffWhenAValueGoesBack)
{
    RelayRegs r;
    r.mode = 2;
    r.function = 3;
    setRelay(1, r);
    const int p = openScreen();
    readScreen(p);
    EXPECT_TRUE(kit::DeviceScreen::of(p)->editedFields().isEmpty());

    pick(p, "CONF_RELES_R1_FUNCION", 6);
    EXPECT_TRUE(marked(p, "CONF_RELES_R1_FUNCION"));
    EXPECT_EQ(status(p), wording(State::Edited));
    EXPECT_EQ(tone(p), "edited");
    auto *option = qobject_cast<QAbstractButton *>(CtrlWidget(p, "CONF_RELES_R1_OPCION"));
    ASSERT_NE(option, nullptr);
    option->click();
    EXPECT_TRUE(marked(p, "CONF_RELES_R1_OPCION"));

    pick(p, "CONF_RELES_R1_FUNCION", 3);
    EXPECT_FALSE(marked(p, "CONF_RELES_R1_FUNCION"));
    EXPECT_EQ(status(p), wording(State::Edited)); // the switch still differs
    option->click();
    EXPECT_FALSE(marked(p, "CONF_RELES_R1_OPCION"));
    EXPECT_EQ(status(p), wording(State::Read));
    EXPECT_EQ(tone(p), "ok");

    // Nothing is unsaved: closing asks nothing.
    commit(TVK_new_Terminar_Conf_Reles, p, "CONF_RELES_SALIR");
    EXPECT_TRUE(popups->seen.isEmpty());
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(writes().empty());
}

TEST_F(Pantalla, ClosingWithUnsavedChangesAsksBeforeLosingThem)
{
    RelayRegs r;
    r.function = 4; // mode 2 with a function: the real values are live
    setRelay(1, r);
    const int p = openScreen();
    readScreen(p);
    const int hub = panelConfReles1;
    type(p, "CONF_RELES_R1_VALOR_8", "2.5");
    EXPECT_TRUE(marked(p, "CONF_RELES_R1_VALOR_8"));

    // Declined: the screen stays with the change on it.
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    commit(TVK_new_Terminar_Conf_Reles, p, "CONF_RELES_SALIR");
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Confirm);
    EXPECT_EQ(popups->seen[0].title, L(620));
    EXPECT_EQ(popups->seen[0].text, L(621));
    ASSERT_TRUE(PanelExists(p));
    EXPECT_EQ(number(p, "CONF_RELES_R1_VALOR_8"), 2.5);
    EXPECT_FALSE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());

    // Confirmed: closed back to the hub, nothing written.
    popups->answer = nullptr;
    commit(TVK_new_Terminar_Conf_Reles, p, "CONF_RELES_SALIR");
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
    EXPECT_TRUE(writes().empty());
}

} // namespace
