// Saving the relay configuration screen: the confirmation, the 44-byte relay block image
// and the multi-function images read back from the device's registers, the refresh after
// it, and a device that does not answer.
#include "tests/relays/relfixture.h"

#include "screens/relays/reles.h"
#include "ui/runtime.h"

#include <QComboBox>
#include <QDoubleSpinBox>

#include <cstring>

using namespace reltest;

namespace {

QByteArray be16(int v) { return QByteArray::fromHex(QByteArray::number(v & 0xFFFF, 16).rightJustified(4, '0')); }
QByteArray be32f(float f)
{
    quint32 b = 0;
    std::memcpy(&b, &f, 4);
    return QByteArray::fromHex(QByteArray::number(b, 16).rightJustified(8, '0'));
}

class Guardar : public RelFixture {
protected:
    int openAndRead()
    {
        const int p = openScreen();
        readScreen(p);
        EXPECT_TRUE(reles_leido());
        sim->clearRequests();
        popups->seen.clear();
        return p;
    }
    int save(int p) { return commit(TVK_new_Guardar_Conf_Reles, p, "CONF_RELES_GUARDAR"); }
    QByteArray regs(int start, int count) const
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += be16(sim->reg(start + i));
        return out;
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
                          be16(1) + be32f(1.5f) + be32f(-3.25f);
    const QByteArray r2bytes = be16(3) + be16(65535) + be16(0) + be16(501) + be16(0) + be16(0) +
                               be16(0) + be32f(1.2345678f) + be32f(0.0f);
    EXPECT_EQ(writes()[0].data.toHex(), (r1 + r2bytes).toHex());
    EXPECT_EQ(regs(816, 22).toHex(), (r1 + r2bytes).toHex());
    EXPECT_EQ(popups->titles(), QStringList{"SAVE CHANGES"});
    EXPECT_EQ(popups->texts(), QStringList{"Are you sure you want to save changes?"});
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
            slots1 += be32f(0.5f * float(n + 1));
        EXPECT_EQ(writes()[1].count, 15);
        EXPECT_EQ(writes()[1].data.toHex(), slots1.toHex());
        EXPECT_EQ(regs(900, 15).toHex(), slots1.toHex());
        if (c.starts.size() == 3) {
            QByteArray slots2 = QByteArray::fromHex("0c01" "000d" "0307");
            for (int n = 0; n < 6; ++n)
                slots2 += be32f(-0.25f * float(n + 1));
            EXPECT_EQ(regs(915, 15).toHex(), slots2.toHex());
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
    const QByteArray relayBlock = regs(816, 22);
    const QByteArray slotRegs = regs(900, 15);

    const int p = openAndRead();
    save(p);
    EXPECT_EQ(regs(816, 22).toHex(), relayBlock.toHex());
    EXPECT_EQ(regs(900, 15).toHex(), slotRegs.toHex());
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
    EXPECT_TRUE(reles_leido());
    EXPECT_EQ(text(p, "CONF_RELES_AVISO"), L(519));
}

TEST_F(Guardar, ADeviceThatDoesNotAnswerGetsEveryWriteThenTheRefreshStops)
{
    // A silent device and one refusing everything: each write is attempted (the refusals
    // are reported one per write; a silent link is a routine failure the error filter
    // keeps quiet), then the refresh stops at its first read and the screen is incomplete.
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
        EXPECT_FALSE(reles_leido());
        EXPECT_TRUE(dimmed(p, "CONF_RELES_GUARDAR"));
        EXPECT_EQ(text(p, "CONF_RELES_AVISO"), L(517));
        commit(TVK_new_Terminar_Conf_Reles, p);
        commit(TVK_new_Terminar_Conf_Rele_1, panelConfReles1);
    }
}

TEST_F(Guardar, OperatorEditsStandOutUntilSaved)
{
    const int p = openAndRead();
    auto *valor = qobject_cast<QDoubleSpinBox *>(CtrlWidget(p, "CONF_RELES_R2_VALOR_2"));
    auto *modo = qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_RELES_R1_MODO"));
    ASSERT_TRUE(valor && modo);
    valor->setValue(12.5); // as typed
    emit modo->activated(2);
    EXPECT_TRUE(valor->property("editado").toBool());
    EXPECT_TRUE(modo->property("editado").toBool());
    EXPECT_EQ(text(p, "CONF_RELES_AVISO"), L(522));

    // A refused save keeps them marked; a save the device takes clears them.
    sim->setFault(sim::Fault::Exception, 4);
    save(p);
    EXPECT_TRUE(valor->property("editado").toBool());
    save(p);
    EXPECT_FALSE(valor->property("editado").toBool());
    EXPECT_FALSE(modo->property("editado").toBool());
    EXPECT_EQ(text(p, "CONF_RELES_AVISO"), L(519));
    EXPECT_EQ(sim->reg(829), 1250);
}

TEST_F(Guardar, EditsOnAnIncompleteScreenLeaveItsWarning)
{
    const int p = openScreen();
    faultAfter(0, sim::Fault::Silence);
    readScreen(p);
    qobject_cast<QDoubleSpinBox *>(CtrlWidget(p, "CONF_RELES_R1_VALOR_1"))->setValue(3.0);
    EXPECT_EQ(text(p, "CONF_RELES_AVISO"), L(517));
}

TEST_F(Guardar, AWriteTheDeviceRefusesIsSaidInTheStatusLine)
{
    const int p = openAndRead();
    sim->setFault(sim::Fault::Exception, 4); // the relay block only
    save(p);
    EXPECT_EQ(reportedErrors.size(), 1u);
    EXPECT_TRUE(reles_leido()); // the refresh after it came in whole
    EXPECT_EQ(text(p, "CONF_RELES_AVISO"), L(520));
}

} // namespace
