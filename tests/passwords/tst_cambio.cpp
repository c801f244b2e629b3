// Password change popups from the password menu: the writes the device sees, in order, the
// early stops, the messages, and the protection state after "back".
#include "tests/passwords/pwfixture.h"

#include "i18n/labels.h"
#include "i18n/language.h"
#include "screens/kit/navigation.h"
#include "screens/monitoring/monitoring.h"
#include "screens/passwords/cambio.h"
#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

using namespace pwtest;

namespace {

using Guardar = int (*)(int, const char *, int, void *, int, int);

struct Twin {
    const char *menuItem;
    int reg;
    int titleLabel;
    int devicePassword; // the simulator's index: 0 equipment, 1 relays
    Guardar saveChange;
    Guardar volver;
};

const Twin kEquipment{"MENU_CONTRASENA_EQUIPO", 802, 211, 0, TVK_new_Guardar_Cambio_Cont_E,
                      TVK_new_Volver_Contra_E};
const Twin kRelays{"MENU_CONTRASENA_RELES", 803, 212, 1, TVK_new_Guardar_Cambio_Cont_R,
                   TVK_new_Volver_Contra_R};

class Cambio : public PwFixture {
protected:
    int open(const Twin &t)
    {
        menu(t.menuItem);
        return password_change_popup();
    }
    // Saves with the new password typed twice the same way.
    int save(const Twin &t, const QString &current, const QString &fresh)
    {
        return save(t, current, fresh, fresh);
    }
    int save(const Twin &t, const QString &current, const QString &fresh, const QString &again)
    {
        SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_ACTUAL", current);
        SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_NUEVA", fresh);
        SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_REPETIR", again);
        return t.saveChange(password_change_popup(), "CAMBIO_CONTRASENA_GUARDAR", EVENT_COMMIT,
                         nullptr, 0, 0);
    }
    QLineEdit *field(const char *id) const
    {
        return qobject_cast<QLineEdit *>(CtrlWidget(password_change_popup(), id));
    }
    // The popup made the active window, so that keys go where its focus is.
    void activate()
    {
        QWidget *w = PanelWidget(password_change_popup());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static std::vector<Write> sequence(int reg, int a, int b)
    {
        return {{reg, {a}}, {reg, {9999}}, {reg, {b}}};
    }
};

TEST_F(Cambio, TheMenuOpensAMaskedPopupOverTheHiddenMainWindow)
{
    for (const Twin *t : {&kEquipment, &kRelays}) {
        const int popup = open(*t);
        ASSERT_GT(popup, 0);
        EXPECT_EQ(panelOrigen, principal);
        EXPECT_FALSE(PanelWidget(principal)->isVisible());
        EXPECT_TRUE(PanelWidget(popup)->isVisible());
        EXPECT_EQ(PanelWidget(popup)->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(GetPanelAttribute(popup, ATTR_TITLE).toString(), label(t->titleLabel));
        EXPECT_EQ(GetCtrlAttribute(popup, "CAMBIO_CONTRASENA_ACTUAL", ATTR_LABEL_TEXT).toString(), label(215));
        EXPECT_EQ(GetCtrlAttribute(popup, "CAMBIO_CONTRASENA_NUEVA", ATTR_LABEL_TEXT).toString(), label(213));
        EXPECT_EQ(GetCtrlAttribute(popup, "CAMBIO_CONTRASENA_REPETIR", ATTR_LABEL_TEXT).toString(), label(661));
        for (const char *id : {"CAMBIO_CONTRASENA_ACTUAL", "CAMBIO_CONTRASENA_NUEVA",
                               "CAMBIO_CONTRASENA_REPETIR"}) {
            auto *field = qobject_cast<QLineEdit *>(CtrlWidget(popup, id));
            ASSERT_NE(field, nullptr) << id;
            EXPECT_EQ(field->echoMode(), QLineEdit::Password) << id;
            EXPECT_EQ(field->maxLength(), 4) << id;
        }
        t->volver(popup, "CAMBIO_CONTRASENA_VOLVER", EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_FALSE(PanelExists(popup)); // the typed passwords go with it
        EXPECT_EQ(password_change_popup(), 0);
        EXPECT_TRUE(PanelWidget(principal)->isVisible());
    }
    // Escape goes back too.
    const int popup = open(kRelays);
    PanelWidget(popup)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(PanelWidget(popup)));
    QTest::keyClick(CtrlWidget(popup, "CAMBIO_CONTRASENA_ACTUAL"), Qt::Key_Escape);
    EXPECT_FALSE(PanelExists(popup));
    EXPECT_TRUE(PanelWidget(principal)->isVisible());
    EXPECT_TRUE(writes().empty());
}

TEST_F(Cambio, EachTwinWritesCurrentCommandAndNewToItsOwnRegisterOnly)
{
    open(kEquipment);
    EXPECT_EQ(save(kEquipment, "1234", "4321"), 0);
    EXPECT_EQ(writes(), sequence(802, 1234, 4321));
    EXPECT_EQ(sim->password(0), 4321);
    // Said under a title of its own, not the title again as the text.
    EXPECT_EQ(messages(), QStringList{label(670) + " | " + label(669)});
    EXPECT_EQ(label(670), "Password change");
    EXPECT_EQ(label(669), "The device has taken the new password.");
    // The popup stays open, emptied for another change.
    EXPECT_TRUE(PanelWidget(password_change_popup())->isVisible());
    EXPECT_EQ(GetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_ACTUAL").toString(), "");
    kEquipment.volver(password_change_popup(), "", EVENT_COMMIT, nullptr, 0, 0);

    sim->clearRequests();
    open(kRelays);
    // The save button itself, as the operator presses it.
    SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_ACTUAL", "5678");
    SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_NUEVA", "0");
    SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_REPETIR", "0");
    qobject_cast<QAbstractButton *>(CtrlWidget(password_change_popup(), "CAMBIO_CONTRASENA_GUARDAR"))->click();
    EXPECT_EQ(writes(), sequence(803, 5678, 0));
    EXPECT_EQ(sim->password(1), 0);
    EXPECT_EQ(sim->password(0), 4321);
}

TEST_F(Cambio, ValuesAreCheckedCurrentFirstBeforeAnythingIsSent)
{
    const QString notANumber = "ERROR | " + label(530);
    struct Case {
        const char *current, *fresh;
        QString message;
    } cases[] = {
        {"9999", "1", "ERROR | MAx value for Password is 9998"},
        {"1", "9999", "ERROR | MAx value for New Password is 9998"},
        {"9999", "9999", "ERROR | MAx value for Password is 9998"},
        {"", "1", notANumber},
        {"12a", "1", notANumber},
        {"-1", "1", notANumber},
        {"1", "", notANumber},
        {"9999", "", "ERROR | MAx value for Password is 9998"},
    };
    EXPECT_FALSE(label(530).isEmpty());
    for (const Twin *t : {&kEquipment, &kRelays}) {
        open(*t);
        for (const Case &c : cases) {
            popups->seen.clear();
            EXPECT_EQ(save(*t, c.current, c.fresh), -2) << c.current << " / " << c.fresh;
            EXPECT_EQ(messages(), QStringList{c.message}) << c.current << " / " << c.fresh;
        }
        t->volver(password_change_popup(), "", EVENT_COMMIT, nullptr, 0, 0);
    }
    EXPECT_TRUE(writes().empty());

    // 9998 passes both checks: it is sent (and refused by the device as a wrong password).
    open(kEquipment);
    EXPECT_EQ(save(kEquipment, "9998", "9998"), -1);
    EXPECT_EQ(writes(), (std::vector<Write>{{802, {9998}}}));
}

TEST_F(Cambio, TheSequenceStopsAtTheFirstWriteNotAccepted)
{
    const QString refused = label(325) + " | " + label(326);
    // A wrong current password: the device refuses it, nothing more is sent.
    open(kEquipment);
    EXPECT_EQ(save(kEquipment, "1", "2"), -1);
    EXPECT_EQ(writes(), (std::vector<Write>{{802, {1}}}));
    EXPECT_EQ(messages(), QStringList{refused});

    // The change command, then the new password, not accepted.
    for (int accepted : {1, 2}) {
        sim->clearRequests();
        popups->seen.clear();
        faultAfter(accepted, sim::Fault::Exception, 4);
        EXPECT_EQ(save(kEquipment, "1234", "2"), -1) << accepted;
        const std::vector<Write> all = sequence(802, 1234, 2);
        EXPECT_EQ(writes(), std::vector<Write>(all.begin(), all.begin() + accepted + 1)) << accepted;
        EXPECT_EQ(messages(), QStringList{refused});
        EXPECT_EQ(sim->password(0), 1234);
        sim->lockAll();
    }
    // The popup stays open for another try.
    EXPECT_TRUE(PanelWidget(password_change_popup())->isVisible());
}

TEST_F(Cambio, ASuccessfulChangeTurnsProtectionBackOnWhenThePopupCloses)
{
    kit::setProtectionOff(true, principal);
    ASSERT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(468));

    // A failed change leaves both alone.
    open(kRelays);
    EXPECT_EQ(save(kRelays, "1", "2"), -1);
    kRelays.volver(password_change_popup(), "", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(Sin_Contrasena, 1);
    EXPECT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(468));

    open(kRelays);
    EXPECT_EQ(save(kRelays, "5678", "1"), 0);
    EXPECT_EQ(Sin_Contrasena, 0);
    kRelays.volver(password_change_popup(), "", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(467));
    EXPECT_TRUE(PanelWidget(principal)->isVisible());
}

TEST_F(Cambio, ANewPasswordNotTypedTheSameTwiceSendsNothing)
{
    const QString differ = "ERROR | " + label(662);
    EXPECT_FALSE(label(662).isEmpty());
    struct Case {
        const char *fresh, *again;
    } cases[] = {{"4321", "4322"}, {"4321", ""}, {"4321", "432"}, {"0", "9998"}, {"12", "21"}};
    for (const Twin *t : {&kEquipment, &kRelays}) {
        const int current = sim->password(t->devicePassword);
        open(*t);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.fresh) + " / " + c.again);
            sim->clearRequests();
            popups->seen.clear();
            EXPECT_EQ(save(*t, "1234", c.fresh, c.again), -2);
            EXPECT_EQ(sim->requestCount(), 0);
            EXPECT_EQ(messages(), QStringList{differ});
            // Both new entries are emptied to be typed again; the current one stays.
            EXPECT_EQ(field("CAMBIO_CONTRASENA_NUEVA")->text(), "");
            EXPECT_EQ(field("CAMBIO_CONTRASENA_REPETIR")->text(), "");
            EXPECT_EQ(field("CAMBIO_CONTRASENA_ACTUAL")->text(), "1234");
        }
        EXPECT_EQ(sim->password(t->devicePassword), current);
        t->volver(password_change_popup(), "", EVENT_COMMIT, nullptr, 0, 0);
    }
}

TEST_F(Cambio, FromTheKeyboardEnterMovesOnAndTheAgreedPasswordIsWrittenAsTheDeviceTakesIt)
{
    open(kEquipment);
    activate();
    // Tab order: current, new, repeated, save, back.
    const char *order[] = {"CAMBIO_CONTRASENA_ACTUAL", "CAMBIO_CONTRASENA_NUEVA",
                           "CAMBIO_CONTRASENA_REPETIR", "CAMBIO_CONTRASENA_GUARDAR",
                           "CAMBIO_CONTRASENA_VOLVER"};
    ASSERT_EQ(QApplication::focusWidget(), field(order[0]));
    for (int i = 1; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), CtrlWidget(password_change_popup(), order[i])) << order[i];
    }
    field(order[0])->setFocus();

    // Enter in the first two fields moves on and sends nothing; in the last it saves. A
    // slip in the repetition is refused with nothing sent.
    sim->clearRequests();
    const auto enter = [](const char *keys) {
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    enter("1234");
    EXPECT_EQ(QApplication::focusWidget(), field("CAMBIO_CONTRASENA_NUEVA"));
    enter("4321");
    EXPECT_EQ(QApplication::focusWidget(), field("CAMBIO_CONTRASENA_REPETIR"));
    EXPECT_EQ(sim->requestCount(), 0);
    enter("4312");
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(messages(), QStringList{"ERROR | " + label(662)});
    EXPECT_EQ(QApplication::focusWidget(), field("CAMBIO_CONTRASENA_NUEVA"));

    enter("4321");
    enter("4321");
    // Register 802, one register, high byte first: 1234 = 04 d2, 9999 = 27 0f, 4321 = 10 e1.
    const QList<QByteArray> expected = {QByteArray::fromHex("100322000102" "04d2"),
                                        QByteArray::fromHex("100322000102" "270f"),
                                        QByteArray::fromHex("100322000102" "10e1")};
    EXPECT_EQ(sim->requests(), expected);
    EXPECT_EQ(sim->password(0), 4321);
    EXPECT_EQ(messages().last(), label(670) + " | " + label(669));

    // Escape leaves without sending anything more.
    sim->clearRequests();
    QTest::keyClicks(field("CAMBIO_CONTRASENA_ACTUAL"), "43");
    QTest::keyClick(field("CAMBIO_CONTRASENA_ACTUAL"), Qt::Key_Escape);
    EXPECT_EQ(password_change_popup(), 0);
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Cambio, AKeyAPasswordFieldCannotTakeIsRefusedVisibly)
{
    open(kRelays);
    const QString says = label(663);
    ASSERT_FALSE(says.isEmpty());
    auto *line = qobject_cast<QLabel *>(CtrlWidget(password_change_popup(), "CAMBIO_CONTRASENA_AVISO"));
    ASSERT_NE(line, nullptr);
    for (const char *id : {"CAMBIO_CONTRASENA_ACTUAL", "CAMBIO_CONTRASENA_NUEVA",
                           "CAMBIO_CONTRASENA_REPETIR"}) {
        SCOPED_TRACE(id);
        QLineEdit *f = field(id);
        QTest::keyClicks(f, "1234");
        EXPECT_EQ(line->text(), "");
        EXPECT_FALSE(f->property("refused").toBool());
        // A fifth digit: the field keeps four and says why.
        QTest::keyClicks(f, "5");
        EXPECT_EQ(f->text(), "1234");
        EXPECT_EQ(line->text(), says);
        EXPECT_TRUE(line->isVisible());
        EXPECT_TRUE(f->property("refused").toBool());
        // The next key the field takes clears it.
        QTest::keyClick(f, Qt::Key_Backspace);
        EXPECT_EQ(line->text(), "");
        EXPECT_FALSE(f->property("refused").toBool());
        // A letter, and a paste longer than four digits: the part taken is shown as cut.
        QTest::keyClicks(f, "x");
        EXPECT_EQ(f->text(), "123");
        EXPECT_EQ(line->text(), says);
        f->clear();
        QApplication::clipboard()->setText("98765");
        f->paste();
        EXPECT_EQ(f->text(), "9876");
        EXPECT_EQ(line->text(), says);
        f->clear();
        QApplication::clipboard()->clear();
    }
    // One line serves the three fields: an edit taken in another field clears the line
    // and the frame of the field that refused.
    QTest::keyClicks(field("CAMBIO_CONTRASENA_ACTUAL"), "12345");
    EXPECT_EQ(line->text(), says);
    QTest::keyClicks(field("CAMBIO_CONTRASENA_NUEVA"), "1");
    EXPECT_EQ(line->text(), "");
    EXPECT_FALSE(field("CAMBIO_CONTRASENA_ACTUAL")->property("refused").toBool());
    kRelays.volver(password_change_popup(), "", EVENT_COMMIT, nullptr, 0, 0);

    // The password entry of the guarded paths refuses the same way (there 9999 too).
    Sin_Contrasena = 0;
    ASSERT_EQ(password_gate_open(1, principal), 0);
    ASSERT_GT(panelContrasena, 0);
    auto *value = qobject_cast<QLineEdit *>(CtrlWidget(panelContrasena, "CONTRASENA_VALOR"));
    auto *aviso = qobject_cast<QLabel *>(CtrlWidget(panelContrasena, "CONTRASENA_AVISO"));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(aviso, nullptr);
    for (const char *typed : {"99999", "12345"}) {
        value->clear();
        QTest::keyClicks(value, typed);
        EXPECT_EQ(value->text(), QString(typed).left(typed[0] == '9' ? 3 : 4)) << typed;
        EXPECT_EQ(aviso->text(), says) << typed;
        EXPECT_TRUE(aviso->isVisible());
    }
    TVK_Terminar_Contrasena(panelContrasena, "", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(writes().empty());
}

TEST_F(Cambio, ItsOwnTextsStayReadableWhereTheLabelTableStopsShort)
{
    // The shipped file as it is: its newest labels lie beyond a gap in the item numbers,
    // where the loader stops; the English text is shown instead of an empty message.
    const QString lang = testsupport::shippedLanguageFile();
    ASSERT_FALSE(lang.isEmpty()) << "language.ini beside the tests";
    programDir.reset();
    programDir = std::make_unique<testsupport::ProgramDir>(lang);
    language_free_table(etiqueta, etiqueta_slots);
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);

    open(kEquipment);
    EXPECT_EQ(save(kEquipment, "", "1"), -2);
    EXPECT_EQ(messages(), QStringList{"ERROR | The password must be a number from 0 to 9998."});
}

} // namespace
