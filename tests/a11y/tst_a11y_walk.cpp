// The program from the keyboard alone, against the simulated device: Tab to the connect
// switch and the space bar connect; each screen opens with its button's mnemonic (a password
// typed where the screen asks one) and closes with Escape back to the main window; on the
// equipment screen a value is changed with the arrow keys and saved with the Save button's
// mnemonic, and the device receives it.
#include "tests/a11y/a11y_fixture.h"

#include "link/link.h"
#include "tests/support/device_fixture.h"

#include <QAbstractSpinBox>
#include <QPushButton>
#include <QSpinBox>

using namespace a11ytest;
using namespace testsupport;

namespace {

class KeyboardWalk : public DeviceFixture {
protected:
    void registerArea() override { tvk_register_all(); }
    DeviceSetup setup() const override { return DeviceSetup::program(); }

    // The program's window shown over the main window, if any (the fixture's own stand-in
    // for a calling window left aside).
    QWidget *screen() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main && w->windowTitle() != QLatin1String("origin")
                && !w->inherits("QMenu"))
                return w;
        return nullptr;
    }

    // Presses Alt and the mnemonic letter of a button of the window.
    static void mnemonic(QWidget *window, const char *button)
    {
        auto *b = window->findChild<QAbstractButton *>(button);
        ASSERT_NE(b, nullptr) << button;
        const QChar letter = ui::mnemonicOf(b->text());
        ASSERT_FALSE(letter.isNull()) << button;
        ASSERT_TRUE(activate(window));
        key(Qt::Key(QKeySequence(QString(letter.toUpper()))[0].key()), Qt::AltModifier);
    }

    // Opens a screen with its main-window button, typing the password where one is asked.
    QWidget *open(const char *button, const QString &password = {})
    {
        mnemonic(main, button);
        if (!waitUntil([&] { return screen() != nullptr; }, 3000))
            return nullptr;
        if (!password.isEmpty()) {
            QWidget *gate = screen();
            activate(gate);
            focusFirst(gate);
            QTest::keyClicks(QApplication::focusWidget(), password);
            key(Qt::Key_Return);
            waitUntil([&] { return screen() && screen() != gate; }, 3000);
        }
        settle();
        return screen();
    }

    // Escape in the screen: it closes and the main window comes back.
    bool closeWithEscape(QWidget *w)
    {
        activate(w);
        focusFirst(w);
        key(Qt::Key_Escape);
        return waitUntil([&] { return !w->isVisible() && main->isVisible(); }, 3000);
    }

    QWidget *main = nullptr;
};

} // namespace

TEST_F(KeyboardWalk, ConnectOpenEachScreenEditSaveAndEscape)
{
    const quint16 port = serveTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);
    const int h = principal_load();
    TVK_new_Poner_Etiquetas_PRINCIPAL(h, etiqueta);
    panelPrincipal = h;
    SetCtrlVal(h, "PRINCIPAL_PUERTO", 100);
    SetCtrlVal(h, "PRINCIPAL_IP", "127.0.0.1");
    SetCtrlVal(h, "PRINCIPAL_TCP_PUERTO", int(port));
    DisplayPanel(h);
    main = PanelWidget(h);
    ASSERT_TRUE(activate(main));

    // Tab to the connect switch; the space bar connects.
    focusFirst(main);
    QWidget *connect = CtrlWidget(h, "PRINCIPAL_CONECTAR");
    for (int n = 0; n < 30 && QApplication::focusWidget() != connect; ++n)
        key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), connect);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return link_is_open(); }, 3000));

    // Every screen opens from its button and closes with Escape.
    const struct {
        const char *button;
        QString password;
    } screens[] = {{"PRINCIPAL_ESTADO", {}},       {"PRINCIPAL_PARAMETROS", {}},
                   {"PRINCIPAL_ENERGIA", {}},      {"PRINCIPAL_IN_OUT", {}},
                   {"PRINCIPAL_VERSION", {}},      {"PRINCIPAL_CONF_RELES", "5678"}};
    for (const auto &s : screens) {
        QWidget *w = open(s.button, s.password);
        ASSERT_NE(w, nullptr) << s.button;
        EXPECT_FALSE(main->isVisible()) << s.button;
        EXPECT_TRUE(closeWithEscape(w)) << s.button << ": " << w->objectName().toStdString();
    }

    // The equipment screen: a value changed from the keyboard, saved, the screen closed.
    QWidget *equipment = open("PRINCIPAL_CONF_EQUIPO", "1234");
    ASSERT_NE(equipment, nullptr);
    ASSERT_EQ(equipment->objectName(), "PANEL_CONF_EQUIPO");
    auto *save = equipment->findChild<QPushButton *>("CONF_EQUIPO_GUARDAR");
    auto *field = equipment->findChild<QSpinBox *>("CONF_EQUIPO_808");
    ASSERT_TRUE(save && field);
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 3000)) << "the screen read the device";
    const int before = field->value();
    activate(equipment);
    focusFirst(equipment);
    for (int n = 0; n < 30 && controlOf(QApplication::focusWidget()) != field; ++n)
        key(Qt::Key_Tab);
    ASSERT_EQ(controlOf(QApplication::focusWidget()), field);
    key(field->value() < field->maximum() ? Qt::Key_Up : Qt::Key_Down);
    key(Qt::Key_Tab); // the edit is committed when the field is left
    const int after = field->value();
    ASSERT_NE(after, before);
    sim->clearRequests();
    mnemonic(equipment, "CONF_EQUIPO_GUARDAR");
    ASSERT_TRUE(waitUntil([&] { return !writes().empty(); }, 3000)) << "Save wrote nothing";
    EXPECT_TRUE(popups->titles().contains("SAVE CHANGES")) << popups->titles().join(", ").toStdString();
    EXPECT_TRUE(closeWithEscape(equipment));
}
