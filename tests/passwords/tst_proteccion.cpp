// The password protection switch in both directions: prompts, the writes the device sees,
// every early stop, the marker in the settings store and the menu text.
#include "tests/passwords/pwfixture.h"

#include "screens/kit/navigation.h"
#include "screens/passwords/passwords.h"
#include "ui/store.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

using namespace pwtest;

namespace {

constexpr int U = 4242; // the unprotected-mode password of these tests

class Proteccion : public PwFixture {
protected:
    void SetUp() override
    {
        PwFixture::SetUp();
        store::writeString("Passwords", "Unprotected", QString::number(U));
    }

    // The program and the device as a removal leaves them.
    void unprotected()
    {
        kit::setProtectionOff(true, principal);
        store::writeString("Backup", "Perm_Contr", "647");
        sim->setReg(802, U);
        sim->setReg(803, U);
    }

    static QString marker()
    {
        QString m;
        return store::readString("Backup", "Perm_Contr", &m) ? m : QStringLiteral("<none>");
    }
    void expectState(int flag, int menuLabel, const QString &mark)
    {
        EXPECT_EQ(Sin_Contrasena, flag);
        EXPECT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(menuLabel));
        EXPECT_EQ(marker(), mark);
    }

    static std::vector<Write> sequence(int reg, int a, int b)
    {
        return {{reg, {a}}, {reg, {9999}}, {reg, {b}}};
    }
    static std::vector<Write> cat(std::vector<Write> a, const std::vector<Write> &b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    QString refused() const { return label(325) + " | " + label(326); }
    QString promptOf(int title, int text) const { return label(title) + " | " + label(text); }
};

TEST_F(Proteccion, RemovalSetsBothPasswordsToTheUnprotectedOne)
{
    ASSERT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(467));
    script({"1234", "5678"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, 1234, U), sequence(803, 5678, U)));
    EXPECT_EQ(prompts(), QStringList({promptOf(211, 215), promptOf(212, 215)}));
    for (const ui::PopupRequest &r : promptRequests()) {
        EXPECT_TRUE(r.masked);
        EXPECT_EQ(r.maxLength, 4);
    }
    EXPECT_TRUE(messages().isEmpty());
    expectState(1, 468, "647");
    EXPECT_EQ(sim->password(0), U);
    EXPECT_EQ(sim->password(1), U);
}

TEST_F(Proteccion, RestorationSetsTheNewPasswords)
{
    unprotected();
    script({"1111", "2222"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, U, 1111), sequence(803, U, 2222)));
    EXPECT_EQ(prompts(), QStringList({promptOf(211, 213), promptOf(212, 213)}));
    EXPECT_TRUE(messages().isEmpty());
    expectState(0, 467, "653");
    EXPECT_EQ(sim->password(0), 1111);
    EXPECT_EQ(sim->password(1), 2222);
}

TEST_F(Proteccion, ARemovalThatStopsPartWayChangesNeitherFlagNorMenuNorMarker)
{
    struct Case {
        const char *name;
        QStringList answers;
        std::vector<Write> sent;
        QStringList shown;
    };
    const QString notANumber = "ERROR | " + label(530);
    const Case cases[] = {
        {"first prompt cancelled", {kCancel}, {}, {}},
        {"equipment password refused", {"1"}, {{802, {1}}}, {refused()}},
        {"not a number, then cancelled", {"12x", "", "9999", kCancel}, {},
         {notANumber, notANumber, notANumber}},
        {"relay prompt cancelled", {"1234", kCancel}, sequence(802, 1234, U),
         {label(210) + " | " + label(534)}},
        {"relay password refused", {"1234", "1"}, cat(sequence(802, 1234, U), {{803, {1}}}),
         {refused()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim->setReg(802, 1234);
        sim->setReg(803, 5678);
        sim->lockAll();
        sim->clearRequests();
        popups->seen.clear();
        script(c.answers);
        menu("MENU_QUITAR_CONTRASENA");
        EXPECT_EQ(writes(), c.sent);
        EXPECT_EQ(messages(), c.shown);
        expectState(0, 467, "<none>");
        EXPECT_EQ(sim->password(1), 5678); // nothing ever reaches the relay password
    }
}

TEST_F(Proteccion, RestorationStopsAndItsPartialOutcomes)
{
    struct Case {
        const char *name;
        QStringList answers;
        std::vector<Write> sent;
        QStringList shown;
        int flag, menuLabel;
    };
    const Case cases[] = {
        {"first prompt cancelled", {kCancel}, {}, {}, 1, 468},
        {"9999 as the equipment password", {"9999"}, {}, {}, 1, 468},
        // Protected for this run once the equipment password is the operator's again; the
        // marker still says unprotected, so the next start is unprotected again.
        {"relay prompt cancelled", {"1111", kCancel}, sequence(802, U, 1111), {}, 0, 467},
        {"9999 as the relay password", {"1111", "9999"}, sequence(802, U, 1111), {}, 0, 467},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        unprotected();
        sim->lockAll();
        sim->clearRequests();
        popups->seen.clear();
        script(c.answers);
        menu("MENU_QUITAR_CONTRASENA");
        EXPECT_EQ(writes(), c.sent);
        EXPECT_EQ(messages(), c.shown);
        expectState(c.flag, c.menuLabel, "647");
        EXPECT_EQ(sim->password(1), U);
    }

    // The device does not take the unprotected-mode password: nothing changes.
    unprotected();
    sim->setReg(802, 1234);
    sim->lockAll();
    sim->clearRequests();
    popups->seen.clear();
    script({"1111"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), (std::vector<Write>{{802, {U}}}));
    EXPECT_EQ(messages(), QStringList{refused()});
    expectState(1, 468, "647");

    // The relay sequence fails at its change command.
    unprotected();
    sim->lockAll();
    sim->clearRequests();
    popups->seen.clear();
    script({"1111", "2222"});
    faultAfter(4, sim::Fault::Exception, 4);
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, U, 1111), {{803, {U}}, {803, {9999}}}));
    EXPECT_EQ(messages(), QStringList{refused()});
    expectState(0, 467, "647");
}

TEST_F(Proteccion, AMarkerThatCannotBeStoredIsReported)
{
    // A settings file that cannot be written: its name is taken by a folder.
    QTemporaryDir broken;
    ASSERT_TRUE(QDir(broken.path()).mkdir("tvk.ini"));
    qputenv("TVK_CONFIG_DIR", broken.path().toUtf8());
    store::reload();
    const int u = contrasena_sin_proteccion(); // the default: nothing can be read either
    const QString error = "ERROR | " + label(466);

    script({"1234", "5678"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, 1234, u), sequence(803, 5678, u)));
    EXPECT_EQ(messages(), QStringList{error});
    EXPECT_EQ(Sin_Contrasena, 0); // the device is unprotected, the program still says not
    EXPECT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(467));

    Sin_Contrasena = 1;
    sim->lockAll();
    sim->clearRequests();
    popups->seen.clear();
    script({"1111", "2222"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, u, 1111), sequence(803, u, 2222)));
    EXPECT_EQ(messages(), QStringList{error});
    EXPECT_EQ(Sin_Contrasena, 0);
    EXPECT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(467));

    // Once the file can be written again, the marker is stored and nothing is reported.
    ASSERT_TRUE(QDir(broken.path()).rmdir("tvk.ini"));
    sim->lockAll();
    popups->seen.clear();
    script({"1111", "2222"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_TRUE(messages().isEmpty());
    expectState(1, 468, "647");
}

TEST_F(Proteccion, TypedPasswordsStayOutOfTheFrameLog)
{
    QStringList logged;
    static QStringList *sink = nullptr;
    sink = &logged;
    QLoggingCategory::setFilterRules("tvk.link.frames.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });
    script({"1234", "5678"});
    menu("MENU_QUITAR_CONTRASENA");
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("tvk.link.frames.debug=false");
    sink = nullptr;

    ASSERT_GE(logged.size(), 12); // six requests and their replies
    // 1234 = 04 d2, 5678 = 16 2e, U = 10 92: only ever "**" in a password register.
    for (const QString &line : logged)
        for (const char *bytes : {"04 d2", "16 2e", "10 92"})
            EXPECT_FALSE(line.contains(bytes)) << line.toStdString();
}

} // namespace
