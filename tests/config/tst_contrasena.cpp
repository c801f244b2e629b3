// The password gate of the guarded paths: the entry screen while protection is on, the
// unlock without it while protection is off.
#include "tests/config/equipofixture.h"

#include "device/accessors.h"
#include "link/link.h"
#include "screens/kit/navigation.h"
#include "screens/config/equipo.h"
#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QLineEdit>
#include <QTest>

using namespace equipotest;

namespace {

// A stand-in for the relay hub's opener, recording what it was asked to hide.
int g_hubHidden = 0;
int g_hubResult = 0;
int hubOpener(int hidePanel)
{
    g_hubHidden = hidePanel;
    if (g_hubResult == 0)
        HidePanel(hidePanel);
    return g_hubResult;
}

class Contrasena : public EquipoFixture {
protected:
    void SetUp() override
    {
        EquipoFixture::SetUp();
        g_hubHidden = 0;
        g_hubResult = 0;
    }
    QLineEdit *field(int p) { return qobject_cast<QLineEdit *>(CtrlWidget(p, "CONTRASENA_VALOR")); }
    // Opens the gate of a target from the main window and returns the password panel.
    int open(int target)
    {
        EXPECT_EQ(contrasena_abrir(target, origin), 0);
        const int p = panelContrasena;
        if (p > 0)
            takeTimer(p, "CONTRASENA_TIMER");
        return p;
    }
    int accept(int p) { return commit(TVK_new_contrasena, p, "CONTRASENA_ACEPTAR"); }
    static QByteArray be16(int v)
    {
        QByteArray b;
        b.append(char((v >> 8) & 0xFF));
        b.append(char(v & 0xFF));
        return b;
    }
};

// The screen's texts and register per target; the right password opens what the target
// unlocks and the password panel goes.
TEST_F(Contrasena, EachTargetWritesItsRegisterAndOpensItsScreen)
{
    struct Case {
        int target;
        int title, caption;
        const char *password;
        int reg;
        bool hubRegistered;
    };
    const Case cases[] = {
        {1, 211, 312, "1234", 802, false},
        {2, 212, 311, "5678", 803, true},
        {2, 212, 311, "5678", 803, false}, // no relay hub yet: unlocked, back to the main window
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        SCOPED_TRACE(c.hubRegistered);
        contrasena_set_destino(2, c.hubRegistered ? hubOpener : nullptr);
        sim->lockAll();
        sim->clearRequests();
        g_hubHidden = 0;

        const int p = open(c.target);
        ASSERT_GT(p, 0);
        EXPECT_EQ(Destino_Contrasena, c.target);
        EXPECT_EQ(panelLlamante, origin);
        EXPECT_TRUE(visible(p));
        EXPECT_FALSE(visible(origin));
        EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), L(c.title));
        EXPECT_EQ(GetCtrlAttribute(p, "CONTRASENA_VALOR", ATTR_LABEL_TEXT).toString(), L(c.caption));
        EXPECT_EQ(GetCtrlAttribute(p, "CONTRASENA_ACEPTAR", ATTR_LABEL_TEXT).toString(), L(303));

        // One read of the password block on the first tick, none after.
        tick(TVK_new_Timeloop_Contrasena, p, "CONTRASENA_TIMER");
        EXPECT_FALSE(timerOn(p, "CONTRASENA_TIMER"));
        auto r = requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].function, 3);
        EXPECT_EQ(r[0].start, 802);
        EXPECT_EQ(r[0].count, 2);

        QTest::keyClicks(field(p), c.password);
        EXPECT_EQ(accept(p), 0);
        auto w = writes();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].start, c.reg);
        EXPECT_EQ(w[0].data, be16(QByteArray(c.password).toInt()));
        EXPECT_TRUE(sim->unlocked(c.reg - 802));
        EXPECT_TRUE(popups->seen.isEmpty());

        // The password panel is released; the guarded screens return to the main window.
        QTRY_VERIFY(!PanelExists(p));
        EXPECT_EQ(panelContrasena, 0);
        if (c.target == 1) {
            ASSERT_GT(panelConfEquipo, 0);
            EXPECT_TRUE(visible(panelConfEquipo));
            EXPECT_FALSE(visible(origin));
            EXPECT_TRUE(timerOn(panelConfEquipo, "CONF_EQUIPO_TIMER"));
            commit(TVK_new_Terminar_Conf_Equipo, panelConfEquipo, "CONF_EQUIPO_SALIR");
            EXPECT_TRUE(visible(origin));
        } else if (c.hubRegistered) {
            EXPECT_EQ(g_hubHidden, p);
            EXPECT_FALSE(visible(origin));
            DisplayPanel(origin);
        } else {
            EXPECT_TRUE(visible(origin));
        }
    }
}

// A refused password: the message, the screen stays for another try (three times), and
// closing it shows the main window again with nothing opened.
TEST_F(Contrasena, WrongPasswordKeepsTheScreenOpen)
{
    struct Case {
        const char *name;
        sim::Fault fault;
    };
    const Case cases[] = {{"wrong password", sim::Fault::None},
                          {"exception answer", sim::Fault::Exception},
                          {"silent device", sim::Fault::Silence}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        popups->seen.clear();
        reportedErrors.clear();
        const int p = open(1);
        sim->clearRequests();
        sim->setFault(c.fault, 0, true);
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTest::keyClicks(field(p), c.fault == sim::Fault::None ? "1111" : "1234");
            EXPECT_EQ(accept(p), -1);
            EXPECT_TRUE(field(p)->text().isEmpty()) << "a refused password is typed again";
        }
        sim->setFault(sim::Fault::None);
        ASSERT_EQ(popups->seen.size(), 3);
        for (const auto &m : popups->seen) {
            EXPECT_EQ(m.kind, ui::PopupKind::Message);
            EXPECT_EQ(m.title, L(325));
            EXPECT_EQ(m.text, L(326));
        }
        EXPECT_EQ(writes().size(), 3u);
        EXPECT_FALSE(sim->unlocked(0));
        EXPECT_TRUE(visible(p));
        EXPECT_FALSE(visible(origin));
        EXPECT_EQ(panelConfEquipo, 0);

        EXPECT_EQ(commit(TVK_Terminar_Contrasena, p, "CONTRASENA_SALIR"), 0);
        QTRY_VERIFY(!PanelExists(p));
        EXPECT_TRUE(visible(origin));
        EXPECT_EQ(panelConfEquipo, 0);
    }
}

// Protection off: no screen, the unprotected-mode password goes straight to the target's
// register; a device that refuses it leaves the main window shown with a message.
TEST_F(Contrasena, UnlockWithoutTheScreenWhileProtectionIsOff)
{
    Sin_Contrasena = 1;
    store::writeString("Passwords", "Unprotected", "4321");
    contrasena_set_destino(2, hubOpener);
    struct Case {
        int target;
        int devicePassword; // the device's password for that target
        sim::Fault fault;
        bool opens;
    };
    const Case cases[] = {
        {1, 4321, sim::Fault::None, true},
        {2, 4321, sim::Fault::None, true},
        {1, 1234, sim::Fault::None, false},     // the device still holds another password
        {2, 4321, sim::Fault::Exception, false},
        {1, 4321, sim::Fault::Silence, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        SCOPED_TRACE(int(c.fault));
        sim->lockAll();
        sim->setReg(801 + c.target, quint16(c.devicePassword));
        sim->setFault(c.fault, 0, true);
        sim->clearRequests();
        popups->seen.clear();
        g_hubHidden = 0;

        const int r = contrasena_abrir(c.target, origin);
        sim->setFault(sim::Fault::None);
        EXPECT_EQ(panelContrasena, 0) << "the password screen is never shown";
        auto w = writes();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].start, 801 + c.target);
        EXPECT_EQ(w[0].data, be16(4321));
        if (c.opens) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(popups->seen.isEmpty());
            EXPECT_FALSE(visible(origin));
            if (c.target == 1) {
                ASSERT_GT(panelConfEquipo, 0);
                EXPECT_TRUE(visible(panelConfEquipo));
                commit(TVK_new_Terminar_Conf_Equipo, panelConfEquipo, "CONF_EQUIPO_SALIR");
            } else {
                EXPECT_EQ(g_hubHidden, origin);
            }
            DisplayPanel(origin);
        } else {
            EXPECT_EQ(r, -1);
            ASSERT_EQ(popups->seen.size(), 1);
            EXPECT_EQ(popups->seen[0].title, L(325));
            EXPECT_EQ(popups->seen[0].text, L(326));
            EXPECT_TRUE(visible(origin));
            EXPECT_EQ(panelConfEquipo, 0);
            EXPECT_EQ(g_hubHidden, 0);
        }
    }
    // The equipment button on the main window takes the same road.
    sim->setReg(802, 1234);
    popups->seen.clear();
    EXPECT_EQ(commit(TVK_new_Conf_Equipo, origin, "PRINCIPAL_CONF_EQUIPO"), -1);
    EXPECT_EQ(popups->seen.size(), 1);
    EXPECT_TRUE(visible(origin));
}

// The field shows dots, takes digits up to 9998 only (9999 is the device's change command),
// and Enter accepts. A value that reaches it another way goes out as its low 16 bits.
TEST_F(Contrasena, TheFieldIsMaskedAndBounded)
{
    const int p = open(1);
    QLineEdit *f = field(p);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->echoMode(), QLineEdit::Password);

    struct Typed {
        const char *keys, *kept;
    };
    const Typed typed[] = {{"9999", "999"}, {"12a34", "1234"}, {"99999", "999"},
                           {"9998", "9998"}, {"-5", "5"},      {"0", "0"}};
    for (const Typed &t : typed) {
        f->clear();
        QTest::keyClicks(f, t.keys);
        EXPECT_EQ(f->text(), t.kept) << t.keys;
        EXPECT_NE(f->displayText(), f->text());
    }

    // 66770 = 65536 + 1234: the device gets 1234 and accepts it.
    sim->clearRequests();
    SetCtrlVal(p, "CONTRASENA_VALOR", 66770);
    EXPECT_EQ(accept(p), 0);
    auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].data, be16(1234));
    ASSERT_GT(panelConfEquipo, 0);
    commit(TVK_new_Terminar_Conf_Equipo, panelConfEquipo, "CONF_EQUIPO_SALIR");

    // Enter in the field accepts, as the button does.
    sim->lockAll();
    const int q = open(1);
    sim->clearRequests();
    QTest::keyClicks(field(q), "1234");
    QTest::keyClick(field(q), Qt::Key_Return);
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_GT(panelConfEquipo, 0);
    EXPECT_TRUE(sim->unlocked(0));
}

// Once unlocked, the energy reset is taken; before, the device refuses it like any other
// guarded register.
TEST_F(Contrasena, TheEnergyResetNeedsTheEquipmentPassword)
{
    auto reset = [&] {
        unsigned char zero[2] = {0, 0};
        return TVK_new_Reset_Cont_Energias(Puerto, Identidad, zero, Telefono, TCP_Puerto, IP);
    };
    sim->setF32(66, 500.0f);
    EXPECT_EQ(reset(), -1);
    EXPECT_EQ(sim->f32(66), 500.0f);
    const int p = open(1);
    QTest::keyClicks(field(p), "1234");
    EXPECT_EQ(accept(p), 0);
    EXPECT_EQ(reset(), 1);
    EXPECT_EQ(sim->f32(66), 0.0f);
}

} // namespace
