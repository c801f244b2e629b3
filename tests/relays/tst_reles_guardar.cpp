// Saving the relay configuration screen: the confirmation, the 44-byte relay block image
// and the multi-function images read back from the device's registers, real values given
// back bit for bit, numbers typed in every language, the refresh after it, the write's
// outcome on the state line, and a device that does not answer.
#include "tests/relays/relfixture.h"

#include "screens/kit/device_screen.h"
#include "screens/relays/reles.h"
#include "ui/runtime.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstring>
#include <limits>

using namespace reltest;

namespace {

class Guardar : public RelFixture {
protected:
    static QString wording(kit::State s) { return L(kit::stateLabel(s)); }
    static QString status(int p) { return text(p, "CONF_RELES_AVISO"); }
    static bool marked(int p, const char *ctrl)
    {
        return CtrlWidget(p, ctrl)->property("edited").toBool();
    }
    int openAndRead()
    {
        const int p = openScreen();
        readScreen(p);
        EXPECT_TRUE(relay_screen_has_read());
        sim->clearRequests();
        popups->seen.clear();
        return p;
    }
    int save(int p) { return commit(TVK_new_Guardar_Conf_Reles, p, "CONF_RELES_GUARDAR"); }
    // The operator picks an item of a ring: the ring's own commit runs, as on the screen.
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

TEST_F(Guardar, WritesTheRelayBlockAsTheOperatorSetIt)
{
    RelayRegs r2;
    r2.mode = 3;
    r2.function = 500;
    setRelay(2, r2);
    const int p = openAndRead();

    SetCtrlVal(p, "CONF_RELES_R1_MODO", 2);
    SetCtrlVal(p, "CONF_RELES_R1_FUNCION", 11);
    SetCtrlVal(p, "CONF_RELES_R1_FUNCION_M3", 501); // not the ring of mode 2
    SetCtrlVal(p, "CONF_RELES_R1_VALOR_1", 2.5);
    SetCtrlVal(p, "CONF_RELES_R1_VALOR_2", 0.29); // held just below 0.29: still 29
    SetCtrlVal(p, "CONF_RELES_R1_ESTADO", 1);
    SetCtrlVal(p, "CONF_RELES_R1_ALARMA", 1);
    SetCtrlVal(p, "CONF_RELES_R1_OPCION", 1);
    SetCtrlVal(p, "CONF_RELES_R1_VALOR_7", 1.5);
    SetCtrlVal(p, "CONF_RELES_R1_VALOR_8", -3.25);
    SetCtrlVal(p, "CONF_RELES_R2_FUNCION_M3", 501);
    SetCtrlVal(p, "CONF_RELES_R2_FUNCION", 9);
    SetCtrlVal(p, "CONF_RELES_R2_VALOR_1", 655.35);
    SetCtrlVal(p, "CONF_RELES_R2_VALOR_7", 1.2345678);

    EXPECT_EQ(save(p), 0);
    ASSERT_EQ(writes().size(), 1u); // mode 2 and mode 3: no multi-function block
    EXPECT_EQ(writes()[0].start, 816);
    EXPECT_EQ(writes()[0].count, 22);
    const QByteArray r1 = be16(2) + be16(250) + be16(29) + be16(11) + be16(1) + be16(1) +
                          be16(1) + f32(1.5f) + f32(-3.25f);
    const QByteArray r2bytes = be16(3) + be16(65535) + be16(0) + be16(501) + be16(0) + be16(0) +
                               be16(0) + f32(1.2345678f) + f32(0.0f);
    EXPECT_EQ(writes()[0].data.toHex(), (r1 + r2bytes).toHex());
    EXPECT_EQ(regBytes(816, 22).toHex(), (r1 + r2bytes).toHex());
    EXPECT_EQ(popups->titles(), QStringList{"SAVE CHANGES"});
    EXPECT_EQ(popups->texts(), QStringList{"Are you sure you want to save changes?"});
}

// After a change of mode the relay shows the function its save writes: in modes 0 and 1 the
// dimmed schematic and description are those of the function ring the save reads, never a
// description left over from the mode before.
TEST_F(Guardar, AfterAModeChangeTheDescriptionIsOfTheSavedFunction)
{
    struct Case {
        int deviceMode, deviceFunction;
        std::vector<std::pair<int, int>> steps; // (ring, function picked there; -1: none)
        int savedMode, savedFunction;
    };
    const Case cases[] = {
        {3, 501, {{1, -1}}, 1, 0},             // the mode-3 function does not stay described
        {3, 500, {{0, -1}}, 0, 0},
        {2, 5, {{3, 501}, {1, -1}}, 1, 5},     // back to the ring of modes 0..2 and its function
        {2, 12, {{3, 500}, {2, -1}, {0, -1}}, 0, 12},
        {2, 4, {{1, -1}, {3, -1}}, 3, 500},    // mode 3 describes the mode-3 ring's function
    };
    const struct {
        const char *mode, *ring, *ringM3, *text, *picture;
        int offset;
    } relays[] = {
        {"CONF_RELES_R1_MODO", "CONF_RELES_R1_FUNCION", "CONF_RELES_R1_FUNCION_M3",
         "CONF_RELES_R1_DESCRIPCION", "CONF_RELES_R1_ESQUEMA", 0},
        {"CONF_RELES_R2_MODO", "CONF_RELES_R2_FUNCION", "CONF_RELES_R2_FUNCION_M3",
         "CONF_RELES_R2_DESCRIPCION", "CONF_RELES_R2_ESQUEMA", 22},
    };
    for (const auto &r : relays)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << r.mode << " device " << c.deviceMode << "/"
                                            << c.deviceFunction);
            RelayRegs regsSet;
            regsSet.mode = c.deviceMode;
            regsSet.function = c.deviceFunction;
            setRelay(r.offset ? 2 : 1, regsSet);
            const int p = openAndRead();
            for (const auto &[ring, function] : c.steps) {
                pick(p, r.mode, ring);
                if (function >= 0)
                    pick(p, ring < 3 ? r.ring : r.ringM3, function);
            }
            EXPECT_EQ(status(p), wording(kit::State::Edited));

            // What the relay shows: the function ring the save reads for the mode on screen,
            // with that function's description and schematic.
            const int ringNow = GetCtrlVal(p, r.mode).toInt();
            const char *saved = ringNow < 3 ? r.ring : r.ringM3;
            EXPECT_TRUE(visible(p, saved));
            const int shown = GetCtrlVal(p, saved).toInt();
            const int description = shown == 500 ? 464 : shown == 501 ? 465
                                  : shown == 12  ? 469 : shown == 13  ? 470 : 452 + shown;
            EXPECT_EQ(text(p, r.text), L(description));
            EXPECT_FALSE(L(description).isEmpty());
            if (shown == 0 || shown >= 500)
                EXPECT_EQ(picture(p, r.picture), "Esquema.png");

            // What the save sends, decoded from the request the device received.
            save(p);
            ASSERT_FALSE(writes().empty());
            const QByteArray block = writes()[0].data;
            ASSERT_EQ(block.size(), 44);
            EXPECT_EQ(block.mid(r.offset, 2).toHex(), be16(c.savedMode).toHex());
            EXPECT_EQ(block.mid(r.offset + 6, 2).toHex(), be16(shown).toHex());
            EXPECT_EQ(shown, c.savedFunction);
            commit(TVK_new_Terminar_Conf_Reles, p, "CONF_RELES_SALIR");
        }
}

TEST_F(Guardar, MultiFunctionModesFoldBackAndWriteTheirSlots)
{
    struct Case {
        int r1Multi, r2Ring, r2Multi;
        int r1Saved, r2Saved;
        std::vector<int> starts; // the writes, in order
    };
    const Case cases[] = {
        {1, 2, 0, 4, 2, {816, 900}},
        {0, 2, 0, 5, 2, {816, 900}},
        {1, 4, 0, 4, 5, {816, 900, 915}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.r1Saved * 10 + c.r2Saved);
        RelayRegs r;
        r.mode = 4;
        setRelay(1, r);
        const int p = openAndRead();
        SetCtrlVal(p, "CONF_RELES_R1_MULTI", c.r1Multi);
        SetCtrlVal(p, "CONF_RELES_R2_MODO", c.r2Ring);
        SetCtrlVal(p, "CONF_RELES_R2_MULTI", c.r2Multi);
        const int sel[6] = {3, 7, 0, 13, 12, 1};
        for (int n = 0; n < 6; ++n) {
            const QByteArray f = "_F" + QByteArray::number(n);
            SetCtrlVal(p, "CONF_RELES_R1" + f, sel[n]);
            SetCtrlVal(p, "CONF_RELES_R1" + f + "_VALOR", 0.5 * (n + 1));
            SetCtrlVal(p, "CONF_RELES_R2" + f, sel[5 - n]);
            SetCtrlVal(p, "CONF_RELES_R2" + f + "_VALOR", -0.25 * (n + 1));
        }
        save(p);
        std::vector<int> starts;
        for (const Request &w : writes())
            starts.push_back(w.start);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(sim->reg(816), c.r1Saved);
        EXPECT_EQ(sim->reg(827), c.r2Saved);
        // Slots two to a register, the lower slot in the low byte: F0 = 3, F1 = 7 make
        // register 900 0x0703.
        QByteArray slots1 = QByteArray::fromHex("0703" "0d00" "010c");
        for (int n = 0; n < 6; ++n)
            slots1 += f32(0.5f * float(n + 1));
        EXPECT_EQ(writes()[1].count, 15);
        EXPECT_EQ(writes()[1].data.toHex(), slots1.toHex());
        EXPECT_EQ(regBytes(900, 15).toHex(), slots1.toHex());
        if (c.starts.size() == 3) {
            QByteArray slots2 = QByteArray::fromHex("0c01" "000d" "0307");
            for (int n = 0; n < 6; ++n)
                slots2 += f32(-0.25f * float(n + 1));
            EXPECT_EQ(regBytes(915, 15).toHex(), slots2.toHex());
        }
        commit(TVK_new_Terminar_Conf_Reles, p);
        commit(TVK_new_Terminar_Conf_Rele_1, panelConfReles1);
    }
}

TEST_F(Guardar, DecliningSendsNothing)
{
    const int p = openAndRead();
    SetCtrlVal(p, "CONF_RELES_R1_VALOR_1", 9.0);
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    save(p);
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Guardar, SavingUnchangedGivesTheDeviceBackWhatItHeld)
{
    RelayRegs r1;
    // Hundredths that a truncated product would each send back one lower.
    r1.mode = 5;
    r1.v1 = 1;
    r1.v2 = 29;
    r1.function = 501;
    r1.alarm = 1;
    r1.option = 1;
    r1.v7 = 0.1f;
    r1.v8 = 123456.789f;
    setRelay(1, r1);
    RelayRegs r2;
    r2.mode = 2;
    r2.function = 13;
    r2.v1 = 65535;
    r2.v2 = 57;
    r2.v7 = -7.0e-3f;
    setRelay(2, r2);
    setSlots(1, {1, 2, 3, 4, 5, 13}, {0.3f, 1e6f, -2.5f, 3.14159f, 0, 42});
    sim->setReg(101, 0x0100); // relay 1 NO: the state register holds what the contact shows
    sim->setReg(820, 1);
    const QByteArray relayBlock = regBytes(816, 22);
    const QByteArray slotRegs = regBytes(900, 15);

    const int p = openAndRead();
    save(p);
    EXPECT_EQ(regBytes(816, 22).toHex(), relayBlock.toHex());
    EXPECT_EQ(regBytes(900, 15).toHex(), slotRegs.toHex());
}

TEST_F(Guardar, RefreshesAfterwardsWithoutReadingTheRelayBlock)
{
    const int p = openAndRead();
    SetCtrlVal(p, "CONF_RELES_R1_MODO", 2);
    SetCtrlVal(p, "CONF_RELES_R1_FUNCION", 0);
    save(p);
    EXPECT_EQ(readStarts(), (std::vector<int>{100, 815, 900}));
    // The handlers ran again with the operator's mode and function.
    EXPECT_TRUE(visible(p, "CONF_RELES_R1_INACTIVO"));
    EXPECT_TRUE(relay_screen_has_read());
    EXPECT_EQ(status(p), wording(kit::State::Saved));
}

TEST_F(Guardar, ADeviceThatDoesNotAnswerGetsEveryWriteThenTheRefreshStops)
{
    // A silent device and one refusing everything: each write is attempted (the refusals
    // are reported one per write; a silent link is a routine failure the error filter
    // keeps quiet), then the refresh stops at its first read and the screen is incomplete.
    // The state line tells what became of the save.
    for (const sim::Fault fault : {sim::Fault::Silence, sim::Fault::Exception}) {
        SCOPED_TRACE(int(fault));
        RelayRegs r;
        r.mode = 4;
        setRelay(1, r);
        r.mode = 5;
        setRelay(2, r);
        reportedErrors.clear();
        const int p = openAndRead();
        sim->setFault(fault, 4, true);
        EXPECT_EQ(save(p), 0);
        sim->setFault(sim::Fault::None);
        std::vector<int> starts;
        for (const Request &q : requests())
            starts.push_back(q.start);
        EXPECT_EQ(starts, (std::vector<int>{816, 900, 915, 100}));
        if (fault == sim::Fault::Exception)
            EXPECT_EQ(reportedErrors.size(), 3u);
        EXPECT_FALSE(relay_screen_has_read());
        EXPECT_TRUE(dimmed(p, "CONF_RELES_GUARDAR"));
        EXPECT_EQ(status(p), wording(fault == sim::Fault::Silence ? kit::State::SaveUnreachable
                                                                  : kit::State::SaveRefused));
        commit(TVK_new_Terminar_Conf_Reles, p);
        commit(TVK_new_Terminar_Conf_Rele_1, panelConfReles1);
    }
}

TEST_F(Guardar, OperatorEditsStandOutUntilSaved)
{
    RelayRegs r2;
    r2.mode = 2; // with a function: the scaled values are live
    r2.function = 4;
    setRelay(2, r2);
    const int p = openAndRead();
    auto *applyMode = qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_RELES_R1_MODO"));
    ASSERT_NE(applyMode, nullptr);
    ASSERT_EQ(number(p, "CONF_RELES_R1_MODO"), 0);
    type(p, "CONF_RELES_R2_VALOR_2", "12.5");
    applyMode->setCurrentIndex(applyMode->findData(2)); // the operator picks mode 2
    EXPECT_TRUE(marked(p, "CONF_RELES_R2_VALOR_2"));
    EXPECT_TRUE(marked(p, "CONF_RELES_R1_MODO"));
    EXPECT_EQ(status(p), wording(kit::State::Edited));

    // A refused save keeps them marked; a save the device takes clears them.
    sim->setFault(sim::Fault::Exception, 4);
    save(p);
    EXPECT_TRUE(marked(p, "CONF_RELES_R2_VALOR_2"));
    EXPECT_EQ(status(p), wording(kit::State::SaveRefused));
    save(p);
    EXPECT_FALSE(marked(p, "CONF_RELES_R2_VALOR_2"));
    EXPECT_FALSE(marked(p, "CONF_RELES_R1_MODO"));
    EXPECT_EQ(status(p), wording(kit::State::Saved));
    EXPECT_EQ(sim->reg(829), 1250);
    EXPECT_EQ(sim->reg(816), 2);
}

TEST_F(Guardar, EditsOnAnIncompleteScreenLeaveItsWarning)
{
    const int p = openScreen();
    faultAfter(0, sim::Fault::Silence);
    readScreen(p);
    EXPECT_EQ(status(p), wording(kit::State::ReadFailed));
    type(p, "CONF_RELES_R1_VALOR_1", "3");
    EXPECT_EQ(text(p, "CONF_RELES_R1_VALOR_1"), "3");
    EXPECT_EQ(status(p), wording(kit::State::ReadFailed));
    EXPECT_FALSE(marked(p, "CONF_RELES_R1_VALOR_1"));
}

TEST_F(Guardar, AWriteTheDeviceRefusesIsSaidInTheStatusLine)
{
    const int p = openAndRead();
    sim->setFault(sim::Fault::Exception, 4); // the relay block only
    save(p);
    EXPECT_EQ(reportedErrors.size(), 1u);
    EXPECT_TRUE(relay_screen_has_read()); // the refresh after it came in whole
    EXPECT_EQ(status(p), wording(kit::State::SaveRefused));
}

// The real values of the device go back bit for bit on a save the operator made no change
// to, however small: a value that reads back as another float, rounds to zero or is
// subnormal would change the device's configuration behind the operator's back.
TEST_F(Guardar, RealValuesGoBackBitForBitHoweverSmall)
{
    const float denormal = std::numeric_limits<float>::denorm_min();
    RelayRegs r1;
    r1.mode = 4; // multi switch on: saved as 4, with its slots
    r1.v7 = 1.2345678e-07f;
    r1.v8 = 4e-11f;
    setRelay(1, r1);
    RelayRegs r2;
    r2.mode = 5; // multi switch off: saved as 5, with its slots
    r2.v7 = denormal;
    r2.v8 = -0.0f;
    setRelay(2, r2);
    setSlots(1, {1, 2, 3, 4, 5, 6},
             {1.2345678e-07f, 4e-11f, denormal, -3.0e-39f, std::numeric_limits<float>::min(),
              std::numeric_limits<float>::max()});
    setSlots(2, {7, 8, 9, 10, 11, 12},
             {-1.2345678e-07f, 1.0e-38f, 123456.789f, 0.1f, -4e-11f, 5e-11f});
    sim->setReg(101, 0x0000); // both contacts NC, as their state registers hold
    const QByteArray relays = regBytes(816, 22);
    const QByteArray slots1 = regBytes(900, 15);
    const QByteArray slots2 = regBytes(915, 15);

    const int p = openAndRead();
    EXPECT_EQ(qobject_cast<QLineEdit *>(CtrlWidget(p, "CONF_RELES_R1_VALOR_8"))->text(), "4e-11");
    save(p);
    ASSERT_EQ(writes().size(), 3u);
    EXPECT_EQ(regBytes(816, 22).toHex(' ').toStdString(), relays.toHex(' ').toStdString());
    EXPECT_EQ(regBytes(900, 15).toHex(' ').toStdString(), slots1.toHex(' ').toStdString());
    EXPECT_EQ(regBytes(915, 15).toHex(' ').toStdString(), slots2.toHex(' ').toStdString());
    EXPECT_EQ(status(p), wording(kit::State::Saved));
}

// A real value and a scaled value typed in each language: the language's decimal separator
// and the point both give the decimal number, so "1,5" is never 15. Where the comma is not
// the decimal separator (English), "1,5" holds no number and the save is refused.
TEST_F(Guardar, TypedNumbersReadTheLanguagesSeparatorAndThePoint)
{
    struct Case {
        int language; // 1 Spanish, 2 English, 3 German, 4 Portuguese, 5 Italian
        const char *real, *scaled;
        bool readable;
    };
    const Case cases[] = {
        {1, "1,5", "2,25", true},  {1, "1.5", "2.25", true},  {2, "1.5", "2.25", true},
        {2, "1,5", "2,25", false}, {3, "1,5", "2,25", true},  {3, "1.5", "2.25", true},
        {4, "1,5", "2,25", true},  {4, "1.5", "2.25", true},  {5, "1,5", "2,25", true},
        {5, "1.5", "2.25", true},
    };
    RelayRegs r1;
    r1.mode = 2; // with a function: the values are live
    r1.function = 4;
    r1.v1 = 100;
    r1.v7 = 9.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " typed " << c.real);
        setRelay(1, r1);
        useLanguage(c.language);
        const int p = openAndRead();
        type(p, "CONF_RELES_R1_VALOR_7", QString::fromLatin1(c.real));
        type(p, "CONF_RELES_R1_VALOR_1", QString::fromLatin1(c.scaled));
        // The text stays as typed, whether or not it reads as a number.
        EXPECT_EQ(qobject_cast<QLineEdit *>(CtrlWidget(p, "CONF_RELES_R1_VALOR_7"))->text(),
                  QString::fromLatin1(c.real));
        save(p);
        if (c.readable) {
            ASSERT_EQ(writes().size(), 1u);
            EXPECT_EQ(sim->f32(823), 1.5f);
            EXPECT_EQ(sim->reg(817), 225);
            EXPECT_EQ(status(p), wording(kit::State::Saved));
        } else {
            EXPECT_TRUE(writes().empty());
            EXPECT_TRUE(popups->seen.isEmpty()); // refused before the question
            EXPECT_EQ(sim->f32(823), 9.0f);
            EXPECT_EQ(sim->reg(817), 100);
            EXPECT_EQ(kit::DeviceScreen::of(p)->state(), kit::State::Invalid);
            EXPECT_TRUE(CtrlWidget(p, "CONF_RELES_R1_VALOR_7")->property("invalid").toBool());
        }
        commit(TVK_new_Terminar_Conf_Reles, p);
        commit(TVK_new_Terminar_Conf_Rele_1, panelConfReles1);
    }
}

} // namespace
