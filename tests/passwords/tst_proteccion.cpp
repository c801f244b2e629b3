// The password protection switch in both directions: prompts, the writes the device sees,
// every early stop, the marker in the settings store and the menu text.
#include "tests/passwords/pwfixture.h"

#include "screens/kit/navigation.h"
#include "screens/passwords/passwords.h"
#include "platform/store.h"

#include "ui/runtime.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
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
    // A refused password and what it leaves in force (label `outcome`).
    QString refused(int outcome) const { return refused() + "\n\n" + label(outcome); }
    QString removed() const { return label(210) + " | " + label(664); }
    QString restored() const { return label(210) + " | " + label(665); }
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
    EXPECT_EQ(messages(), QStringList{removed()});
    expectState(1, 468, "647");
    EXPECT_EQ(sim->password(0), U);
    EXPECT_EQ(sim->password(1), U);
}

TEST_F(Proteccion, RestorationSetsTheNewPasswords)
{
    unprotected();
    script({"1111", "1111", "2222", "2222"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, U, 1111), sequence(803, U, 2222)));
    EXPECT_EQ(prompts(), QStringList({promptOf(211, 213), promptOf(211, 661),
                                      promptOf(212, 213), promptOf(212, 661)}));
    for (const ui::PopupRequest &r : promptRequests()) {
        EXPECT_TRUE(r.masked);
        EXPECT_EQ(r.maxLength, 4);
        EXPECT_EQ(r.refusedText, label(663));
    }
    EXPECT_EQ(messages(), QStringList{restored()});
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
        {"equipment password refused", {"1"}, {{802, {1}}}, {refused(666)}},
        {"not a number, then cancelled", {"12x", "", "9999", kCancel}, {},
         {notANumber, notANumber, notANumber}},
        {"relay prompt cancelled", {"1234", kCancel}, sequence(802, 1234, U),
         {label(210) + " | " + label(534)}},
        {"relay password refused", {"1234", "1"}, cat(sequence(802, 1234, U), {{803, {1}}}),
         {refused(534)}},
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
        {"relay prompt cancelled", {"1111", "1111", kCancel}, sequence(802, U, 1111), {}, 0,
         467},
        {"relay repetition cancelled", {"1111", "1111", "2222", kCancel},
         sequence(802, U, 1111), {}, 0, 467},
        {"9999 as the relay password", {"1111", "1111", "9999"}, sequence(802, U, 1111), {},
         0, 467},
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
    script({"1111", "1111"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), (std::vector<Write>{{802, {U}}}));
    EXPECT_EQ(messages(), QStringList{refused(667)});
    expectState(1, 468, "647");

    // The relay sequence fails at its change command.
    unprotected();
    sim->lockAll();
    sim->clearRequests();
    popups->seen.clear();
    script({"1111", "1111", "2222", "2222"});
    faultAfter(4, sim::Fault::Exception, 4);
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, U, 1111), {{803, {U}}, {803, {9999}}}));
    EXPECT_EQ(messages(), QStringList{refused(668)});
    expectState(0, 467, "647");
}

TEST_F(Proteccion, ANewPasswordNotTypedTheSameTwiceIsAskedAgainAndNothingIsSentMeanwhile)
{
    const QString differ = "ERROR | " + label(662);
    ASSERT_FALSE(label(662).isEmpty());

    // A slip, then cancelled: not one request.
    unprotected();
    sim->clearRequests();
    script({"1111", "1112", kCancel});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(messages(), QStringList{differ});
    EXPECT_EQ(prompts(), QStringList({promptOf(211, 213), promptOf(211, 661), promptOf(211, 213)}));
    expectState(1, 468, "647");

    // A slip on each password, each typed again: exactly the two sequences, the device's
    // bytes as it takes them (registers 802 and 803, one register, high byte first).
    sim->clearRequests();
    popups->seen.clear();
    script({"1111", "1112", "1111", "1111", "2222", "2223", "2222", "2222"});
    menu("MENU_QUITAR_CONTRASENA");
    const QByteArray e = QByteArray::fromHex("100322000102"), r = QByteArray::fromHex("100323000102");
    const QList<QByteArray> expected = {e + QByteArray::fromHex("1092"), e + QByteArray::fromHex("270f"),
                                        e + QByteArray::fromHex("0457"), r + QByteArray::fromHex("1092"),
                                        r + QByteArray::fromHex("270f"), r + QByteArray::fromHex("08ae")};
    EXPECT_EQ(sim->requests(), expected);
    EXPECT_EQ(messages(), QStringList({differ, differ, restored()}));
    expectState(0, 467, "653");
}

// Answers the real modal windows (prompts, messages) one after the other as they come up,
// from a timer: a prompt is typed into from the keyboard. A window with no step left, or
// one still up long after its step, is closed and counted.
class ModalDriver {
public:
    using Step = std::function<void(QDialog *)>;
    explicit ModalDriver(std::vector<Step> steps) : m_steps(steps.begin(), steps.end())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    int unexpected = 0;
    bool done() const { return m_steps.empty(); }

private:
    void poll()
    {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        if (d == m_current) {
            if (++m_ticks > 2000) { // ten seconds on one window: its step did not close it
                ++unexpected;
                d->reject();
            }
            return;
        }
        m_current = d;
        m_ticks = 0;
        if (m_steps.empty()) {
            ++unexpected;
            d->reject();
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(d);
    }
    std::deque<Step> m_steps;
    QTimer m_timer;
    QPointer<QDialog> m_current;
    int m_ticks = 0;
};

TEST_F(Proteccion, TheRealPromptsRefuseAFifthDigitAndASlipFromTheKeyboard)
{
    unprotected();
    sim->clearRequests();
    ui::setPopupHandler(nullptr); // the program's own windows, answered below
    const QString refusedKey = label(663);
    QStringList shown;
    const auto type = [](QDialog *d, const char *keys, Qt::Key end) {
        auto *f = d->findChild<QLineEdit *>("PROMPT_POPUP_TEXT");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->focusWidget(), f); // where the keys go
        QTest::keyClicks(f, keys);
        QTest::keyClick(f, end);
    };
    const auto prompt = [&](int title, int text, const char *keys, Qt::Key end = Qt::Key_Return) {
        return [=, &type](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), label(title));
            auto *q = d->findChild<QLabel *>();
            EXPECT_TRUE(q && q->text() == label(text)) << label(text).toStdString();
            type(d, keys, end);
        };
    };
    const auto message = [&](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        ASSERT_NE(box, nullptr);
        shown << box->windowTitle() + " | " + box->text();
        EXPECT_EQ(sim->requestCount(), 0); // the slip: nothing sent before the message
        box->accept();
    };
    const auto successMessage = [&](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        ASSERT_NE(box, nullptr);
        shown << box->windowTitle() + " | " + box->text();
        box->accept();
    };
    // Escape on the first prompt: nothing happens.
    {
        ModalDriver driver({prompt(211, 213, "", Qt::Key_Escape)});
        menu("MENU_QUITAR_CONTRASENA");
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(driver.unexpected, 0);
        EXPECT_EQ(sim->requestCount(), 0);
        expectState(1, 468, "647");
    }
    ModalDriver driver({
        [&](QDialog *d) {
            // A fifth digit: the prompt keeps four and says why, until the next key it takes.
            auto *f = d->findChild<QLineEdit *>("PROMPT_POPUP_TEXT");
            auto *line = d->findChild<QLabel *>("PROMPT_POPUP_REFUSED");
            ASSERT_TRUE(f && line);
            QTest::keyClicks(f, "11115");
            EXPECT_EQ(f->text(), "1111");
            EXPECT_EQ(line->text(), refusedKey);
            EXPECT_TRUE(line->isVisible());
            QTest::keyClicks(f, "a");
            EXPECT_EQ(f->text(), "1111");
            QTest::keyClick(f, Qt::Key_Backspace);
            EXPECT_EQ(line->text(), "");
            QTest::keyClicks(f, "1");
            QTest::keyClick(f, Qt::Key_Return);
        },
        prompt(211, 661, "1112"),
        message,
        prompt(211, 213, "1111"),
        prompt(211, 661, "1111"),
        prompt(212, 213, "2222"),
        prompt(212, 661, "2222"),
        successMessage,
    });
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(shown, QStringList({"ERROR | " + label(662), restored()}));
    EXPECT_EQ(writes(), cat(sequence(802, U, 1111), sequence(803, U, 2222)));
    expectState(0, 467, "653");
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
    script({"1111", "1111", "2222", "2222"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(writes(), cat(sequence(802, u, 1111), sequence(803, u, 2222)));
    EXPECT_EQ(messages(), QStringList{error});
    EXPECT_EQ(Sin_Contrasena, 0);
    EXPECT_EQ(menuText("MENU_QUITAR_CONTRASENA"), label(467));

    // Once the file can be written again, the marker is stored and no error is reported:
    // only that protection has been removed.
    ASSERT_TRUE(QDir(broken.path()).rmdir("tvk.ini"));
    sim->lockAll();
    popups->seen.clear();
    script({"1111", "2222"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(messages(), QStringList{removed()});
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
