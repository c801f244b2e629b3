// One way to change a two-state control: a screen reader's toggle or press action, a mouse
// click and the space bar each run its callback once, with the state it shows; the connect
// switch connects to the simulated device (or fails against a closed port and goes back to
// Off) the same way whichever way it was flipped.
#include "tests/a11y/a11y_fixture.h"

#include "app/connect.h"
#include "link/link.h"
#include "tests/support/device_fixture.h"
#include "ui/widgets.h"

#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QTcpServer>

using namespace a11ytest;
using namespace testsupport;

namespace {

struct Commit {
    QString control;
    int state; // the control's value when its callback ran
};
QList<Commit> g_seen;

int recordCommit(int panel, const char *control, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        g_seen.append({QString::fromUtf8(control), GetCtrlVal(panel, control).toInt()});
    return 0;
}

// The ways an operator flips a switch.
enum class Way { ToggleAction, PressAction, Click, SpaceBar };
const Way kWays[] = {Way::ToggleAction, Way::PressAction, Way::Click, Way::SpaceBar};
const char *wayName(Way w)
{
    switch (w) {
    case Way::ToggleAction: return "toggle action";
    case Way::PressAction: return "press action";
    case Way::Click: return "click";
    case Way::SpaceBar: return "space bar";
    }
    return "";
}

void flip(QAbstractButton *b, Way way)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(b);
    switch (way) {
    case Way::ToggleAction:
        i->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        break;
    case Way::PressAction:
        i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
    case Way::Click:
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
        break;
    case Way::SpaceBar:
        activate(b->window());
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Space);
        break;
    }
    // The press action shows the button down a moment and then clicks it: that is awaited.
    testsupport::waitUntil([&] { return !b->isDown(); }, 2000);
    settle();
}

class Switches : public DeviceFixture {
protected:
    void registerArea() override { tvk_register_all(); }
    DeviceSetup setup() const override { return DeviceSetup::program(); }
    // The main window as the program shows it, with the link settings for a TCP server.
    int mainWindow(quint16 port)
    {
        const int h = principal_load();
        TVK_new_Poner_Etiquetas_PRINCIPAL(h, etiqueta);
        DisplayPanel(h);
        panelPrincipal = h;
        SetCtrlVal(h, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(h, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(h, "PRINCIPAL_TCP_PUERTO", int(port));
        SetCtrlVal(h, "PRINCIPAL_IDENTIDAD", 1);
        settle();
        return h;
    }
};

} // namespace

TEST_F(Switches, EverySwitchAndCheckBoxCommitsOnceWhicheverWayItIsFlipped)
{
    ui::registerCallback("a11y_record_commit", recordCommit);
    QStringList offenders;
    int checked = 0;
    for (const ShownPanel &p : everyPanel()) {
        const int h = show(p);
        QWidget *top = PanelWidget(h);
        for (QAbstractButton *b : top->findChildren<QAbstractButton *>()) {
            if (!b->isCheckable() || b->property("callback").isNull())
                continue;
            b->setProperty("callback", "a11y_record_commit"); // recorded, not run
            b->setEnabled(true);
            b->show();
            for (Way way : kWays) {
                g_seen.clear();
                const bool before = b->isChecked();
                flip(b, way);
                const QString where = QStringLiteral("%1 %2 by %3").arg(p.where(), b->objectName(),
                                                                       wayName(way));
                if (b->isChecked() == before)
                    offenders << where + ": its state did not change";
                if (g_seen.size() != 1)
                    offenders << where + QStringLiteral(": committed %1 times").arg(g_seen.size());
                else if (g_seen.first().state != int(b->isChecked()))
                    offenders << where + ": its callback saw the state before the change";
            }
            ++checked;
        }
        DiscardPanel(h);
    }
    EXPECT_GE(checked, 10); // every switch of every screen, the connect switch among them
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
}

TEST_F(Switches, TheConnectSwitchConnectsAndDisconnectsWhicheverWayItIsFlipped)
{
    const quint16 port = serveTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);
    const int h = mainWindow(port);
    auto *sw = qobject_cast<QAbstractButton *>(CtrlWidget(h, "PRINCIPAL_CONECTAR"));
    ASSERT_NE(sw, nullptr);
    for (Way way : kWays) {
        g_seen.clear();
        flip(sw, way);
        ASSERT_TRUE(waitUntil([] { return link_is_open(); }, 3000)) << wayName(way);
        EXPECT_TRUE(sw->isChecked()) << wayName(way);
        EXPECT_TRUE(GetCtrlAttribute(h, "PRINCIPAL_IP", ATTR_DIMMED).toBool()) << wayName(way);
        flip(sw, way);
        EXPECT_TRUE(waitUntil([] { return !link_is_open(); }, 3000)) << wayName(way);
        EXPECT_FALSE(sw->isChecked()) << wayName(way);
        EXPECT_FALSE(GetCtrlAttribute(h, "PRINCIPAL_IP", ATTR_DIMMED).toBool()) << wayName(way);
    }
    EXPECT_TRUE(popups->seen.isEmpty()) << popups->texts().join('\n').toStdString();
}

TEST_F(Switches, TheConnectSwitchFailsAgainstAClosedPortWhicheverWayItIsFlipped)
{
    QTcpServer closed; // a port nothing listens on any more
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const int h = mainWindow(port);
    auto *sw = qobject_cast<QAbstractButton *>(CtrlWidget(h, "PRINCIPAL_CONECTAR"));
    ASSERT_NE(sw, nullptr);
    for (Way way : kWays) {
        popups->seen.clear();
        g_seen.clear();
        flip(sw, way);
        waitUntil([&] { return !popups->seen.isEmpty(); }, 3000);
        EXPECT_FALSE(link_is_open()) << wayName(way);
        EXPECT_FALSE(sw->isChecked()) << wayName(way) << " stays On after the failure";
        EXPECT_FALSE(GetCtrlAttribute(h, "PRINCIPAL_IP", ATTR_DIMMED).toBool()) << wayName(way);
        ASSERT_EQ(popups->seen.size(), 1) << wayName(way);
        EXPECT_EQ(popups->seen.first().text, "Connection to server failed !") << wayName(way);
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(sw);
        EXPECT_FALSE(i->state().checked) << wayName(way);
    }
}
