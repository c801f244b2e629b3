// A device screen's lifecycle on a small panel: the state line through a read, edits that
// come and go, a save refused before a complete read or with a field that holds no number,
// the write's three outcomes against the simulated device, and the question on closing.
#include "screens/kit/device_screen.h"

#include "device/accessors.h"
#include "link/link.h"
#include "tests/support/device_fixture.h"
#include "ui/number_field.h"
#include "ui/runtime.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>
#include <limits>

namespace {

using kit::DeviceScreen;
using kit::State;

// A small panel with a status line, a save button and three fields of different kinds, run against
// the fixture's simulated device.
class DeviceScreenTest : public testsupport::DeviceFixture {
protected:
    testsupport::DeviceSetup setup() const override
    {
        testsupport::DeviceSetup s;
        // With this flag the writes below reach the equipment block.
        s.unlockEquipment = true; // the writes below reach the equipment block
        return s;
    }

    void SetUp() override
    {
        DeviceFixture::SetUp();
        panel = NewPanel(0, "screen", 0, 0, 300, 400);
        // The screen watches COUNT (numeric), MODE (a ring with "zero"=0 and "one"=1) and REAL, a
        // TvkNumber made directly as a child of the panel.
        NewCtrl(panel, CTRL_TEXT_MSG, "STATUS", "", 10, 10);
        NewCtrl(panel, CTRL_COMMAND_BUTTON, "SAVE", "Save", 40, 10);
        NewCtrl(panel, CTRL_NUMERIC, "COUNT", "", 70, 10);
        NewCtrl(panel, CTRL_RING, "MODE", "", 100, 10);
        InsertListItem(panel, "MODE", -1, "zero", 0);
        InsertListItem(panel, "MODE", -1, "one", 1);
        auto *real = new TvkNumber(PanelWidget(panel));
        real->setObjectName("REAL");
        screen = new DeviceScreen(panel, {"STATUS", "SAVE"});
        // trackFields is called only once every field exists.
        screen->trackFields();
    }

    // What a screen's tick does after its read succeeded.
    void read(int count, int mode, float real)
    {
        SetCtrlVal(panel, "COUNT", count);
        SetCtrlVal(panel, "MODE", mode);
        SetCtrlVal(panel, "REAL", double(real));
        // The values set just before a complete read are the baseline: a field counts as edited
        // only while it differs from them.
        screen->endRead(kit::ReadOutcome::Complete);
    }

    QString status() const { return text(panel, "STATUS"); }
    QString wordingOf(State s) const { return L(kit::stateLabel(s)); }

    int panel = 0;
    DeviceScreen *screen = nullptr;
};

TEST_F(DeviceScreenTest, SaysReadingUntilTheReadEndsAndRefusesToSaveUntilItIsComplete)
{
    // Before any read the screen is Reading, save is dimmed, and confirmSave refuses without
    // asking.
    EXPECT_EQ(screen->state(), State::Reading);
    EXPECT_EQ(status(), wordingOf(State::Reading));
    EXPECT_TRUE(dimmed(panel, "SAVE"));
    EXPECT_FALSE(screen->confirmSave());
    EXPECT_TRUE(popups->seen.isEmpty()) << "no confirmation for a screen that read nothing";

    // A partial read still keeps save dimmed; only a complete read after beginRead enables it.
    screen->endRead(kit::ReadOutcome::Partial);
    EXPECT_EQ(status(), wordingOf(State::ReadPartial));
    EXPECT_TRUE(dimmed(panel, "SAVE"));
    EXPECT_FALSE(screen->confirmSave());

    screen->beginRead();
    read(3, 1, 2.5f);
    EXPECT_EQ(status(), wordingOf(State::Read));
    EXPECT_FALSE(dimmed(panel, "SAVE"));
    EXPECT_EQ(DeviceScreen::of(panel), screen);
}

TEST_F(DeviceScreenTest, MarksAnEditUntilTheValueReturnsToWhatWasRead)
{
    read(3, 1, 2.5f);
    auto *mode = qobject_cast<QComboBox *>(CtrlWidget(panel, "MODE"));
    auto *count = qobject_cast<QSpinBox *>(CtrlWidget(panel, "COUNT"));
    mode->setCurrentIndex(0); // as the operator picks an item
    count->setValue(4);
    // MODE was changed first, yet the list reads COUNT then MODE, so the order is not the order of
    // the edits.
    EXPECT_EQ(screen->editedFields(), QStringList({"COUNT", "MODE"})) << screen->editedFields().join(",").toStdString();
    EXPECT_EQ(screen->state(), State::Edited);
    EXPECT_TRUE(mode->property("edited").toBool());

    // Returning a field to its read value drops its mark; once no marks are left the state goes
    // back to Read.
    mode->setCurrentIndex(1);
    EXPECT_EQ(screen->editedFields(), QStringList({"COUNT"}));
    count->setValue(3);
    EXPECT_TRUE(screen->editedFields().isEmpty());
    EXPECT_FALSE(screen->hasUnsavedEdits());
    EXPECT_EQ(screen->state(), State::Read);
    EXPECT_EQ(status(), wordingOf(State::Read));
}

namespace {
double luminance(const QColor &c)
{
    // WCAG relative luminance: each sRGB channel is made linear, then weighted. White gives 1.0
    // and black 0.
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(const QColor &a, const QColor &b)
{
    const double x = luminance(a), y = luminance(b);
    // WCAG contrast ratio from 1 to 21: white on black is 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
} // namespace

// A marked field reads well in every state: text against its ground when edited, when a
// mode dims it (and then it looks dimmed), and an edited ring's open list keeps the normal
// selection colours.
TEST_F(DeviceScreenTest, EditMarksLeaveEveryStateReadable)
{
    read(3, 1, 2.5f);
    auto *mode = qobject_cast<QComboBox *>(CtrlWidget(panel, "MODE"));
    auto *count = qobject_cast<QSpinBox *>(CtrlWidget(panel, "COUNT"));
    mode->setCurrentIndex(0);
    count->setValue(4);
    ASSERT_EQ(screen->editedFields().size(), 2);
    // A ring draws with ButtonText on Button, a spin box with Text on Base, so each is checked in
    // its own roles.
    struct Field {
        QWidget *w;
        QPalette::ColorRole text, ground;
    } const fields[] = {{mode, QPalette::ButtonText, QPalette::Button},
                        {count, QPalette::Text, QPalette::Base}};
    for (const Field &f : fields) {
        SCOPED_TRACE(f.w->objectName().toStdString() + " " + f.w->metaObject()->className());
        // The field is polished first, so the palette read is the one the style applied.
        f.w->ensurePolished();
        const QPalette p = f.w->palette();
        // 7:1 when active and 4.5:1 when dimmed, the WCAG AAA and AA thresholds.
        EXPECT_GE(contrast(p.color(QPalette::Active, f.text), p.color(QPalette::Active, f.ground)), 7.0);
        EXPECT_GE(contrast(p.color(QPalette::Disabled, f.text), p.color(QPalette::Disabled, f.ground)), 4.5);
        EXPECT_NE(p.color(QPalette::Disabled, f.text), p.color(QPalette::Active, f.text))
            << "a dimmed field looks dimmed";
    }
    // The edit mark must not reach the ring's open list, which keeps the application's selection
    // colours.
    const QPalette list = mode->view()->palette(), plain = QApplication::palette();
    EXPECT_EQ(list.color(QPalette::Highlight), plain.color(QPalette::Highlight));
    EXPECT_EQ(list.color(QPalette::HighlightedText), plain.color(QPalette::HighlightedText));
    EXPECT_GE(contrast(list.color(QPalette::Text), list.color(QPalette::Base)), 7.0);
}

TEST_F(DeviceScreenTest, ANumberTheDeviceHoldsAsNaNIsNoEditByItself)
{
    // NaN never equals itself, yet reading it back must leave no mark and raise no question on
    // closing.
    read(3, 1, std::numeric_limits<float>::quiet_NaN());
    screen->refreshMarks();
    EXPECT_FALSE(screen->hasUnsavedEdits());
    EXPECT_TRUE(screen->confirmClose());
    EXPECT_TRUE(popups->seen.isEmpty());
}

TEST_F(DeviceScreenTest, NamesAFieldThatHoldsNoNumberAndSendsNothing)
{
    read(3, 1, 2.5f);
    // "2,5x" holds no number, so the save is refused and the status line names REAL, with no
    // popup.
    type(panel, "REAL", "2,5x");
    EXPECT_FALSE(screen->confirmSave());
    EXPECT_EQ(screen->state(), State::Invalid);
    EXPECT_TRUE(status().contains("REAL")) << status().toStdString();
    EXPECT_TRUE(popups->seen.isEmpty());

    type(panel, "REAL", "2.5");
    EXPECT_FALSE(screen->hasUnsavedEdits()) << "2.5 is the value read";
    // The value typed back equals the one read, so there is no edit; confirmSave still asks its
    // question.
    EXPECT_TRUE(screen->confirmSave());
    ASSERT_EQ(popups->titles(), QStringList({"SAVE CHANGES"}));
}

TEST_F(DeviceScreenTest, TellsAWriteTheDeviceRefusedFromOneItNeverAnswered)
{
    read(3, 1, 2.5f);
    // A zeroed device image with one byte set, sent whole by each write below.
    unsigned char image[4 + 22] = {};
    image[4 + 1] = 1;
    const auto write = [&] {
        return TVK_new_Brix_Escribir_Conf_Equipo(Puerto, Identidad, image, Telefono, TCP_Puerto, IP);
    };
    const struct {
        sim::Fault fault;
        kit::WriteOutcome outcome;
        State state;
    } cases[] = {
        {sim::Fault::Exception, kit::WriteOutcome::Refused, State::SaveRefused},
        {sim::Fault::Silence, kit::WriteOutcome::Unreachable, State::SaveUnreachable},
        {sim::Fault::None, kit::WriteOutcome::Saved, State::Saved},
    };
    // Each case first makes COUNT differ from the read, so there are marks to keep or clear. Saved
    // comes last, so the earlier cases still have edits.
    for (const auto &c : cases) {
        SetCtrlVal(panel, "COUNT", 9);
        screen->refreshMarks();
        faultAfter(0, c.fault, 2);
        const kit::WriteOutcome got = kit::writeOutcome(write());
        EXPECT_EQ(got, c.outcome);
        screen->endSave(got);
        EXPECT_EQ(screen->state(), c.state);
        EXPECT_EQ(status(), wordingOf(c.state));
        // Only a write the device took clears the marks.
        EXPECT_EQ(screen->hasUnsavedEdits(), c.outcome != kit::WriteOutcome::Saved);
    }
    // The worst outcome ranks Unreachable above Refused above Saved.
    EXPECT_EQ(kit::worse(kit::WriteOutcome::Saved, kit::WriteOutcome::Refused),
              kit::WriteOutcome::Refused);
    EXPECT_EQ(kit::worse(kit::WriteOutcome::Unreachable, kit::WriteOutcome::Refused),
              kit::WriteOutcome::Unreachable);
}

TEST_F(DeviceScreenTest, AsksBeforeClosingOnlyWithUnsavedEdits)
{
    read(3, 1, 2.5f);
    EXPECT_TRUE(screen->confirmClose());
    EXPECT_TRUE(popups->seen.isEmpty());

    type(panel, "REAL", "7");
    // Answer 0 declines, so the screen stays open.
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    EXPECT_FALSE(screen->confirmClose());
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].title, L(620));
    // For closing, No is the default, unlike the save question.
    EXPECT_TRUE(popups->seen[0].defaultNo) << "Enter keeps the edits";
    popups->answer = nullptr;
    // With the recorder's answer cleared, confirmClose returns true.
    EXPECT_TRUE(screen->confirmClose());
}

// The same screen with the shipped language file.
class DeviceScreenShipped : public DeviceScreenTest {
protected:
    testsupport::DeviceSetup setup() const override
    {
        testsupport::DeviceSetup s = DeviceScreenTest::setup();
        s.languageIni = testsupport::shippedLanguageFile();
        return s;
    }
};

// The save question in each language of the shipped file; the English label keeps the
// program's own wording.
TEST_F(DeviceScreenShipped, TheSaveQuestionSpeaksEveryLanguage)
{
    const struct {
        int language;
        const char *title, *text;
    } languages[] = {
        {1, "GUARDAR CAMBIOS", "¿Está seguro de que desea guardar los cambios?"},
        {2, "SAVE CHANGES", "Are you sure you want to save changes?"},
        {3, "ÄNDERUNGEN SPEICHERN", "Möchten Sie die Änderungen wirklich speichern?"},
        {4, "GUARDAR ALTERAÇÕES", "Tem a certeza de que pretende guardar as alterações?"},
        {5, "SALVA MODIFICHE", "Salvare davvero le modifiche?"},
    };
    read(3, 1, 2.5f);
    type(panel, "REAL", "7");
    for (const auto &l : languages) {
        SCOPED_TRACE(l.title);
        // The language changes while the same edit stays pending, so only the question's wording
        // differs from case to case.
        useLanguage(l.language);
        popups->seen.clear();
        EXPECT_TRUE(screen->confirmSave());
        ASSERT_EQ(popups->seen.size(), 1);
        EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Confirm);
        EXPECT_EQ(popups->seen[0].title, QString::fromUtf8(l.title));
        EXPECT_EQ(popups->seen[0].text, QString::fromUtf8(l.text));
        EXPECT_FALSE(popups->seen[0].defaultNo);
    }
    // English is restored so the shared state ends where it started.
    useLanguage(2);
}

// In German, 2.5 is shown as "2,5" and the control value stays numeric. A typed "0,25" is read as
// 0.25, which differs from the read and so marks REAL.
TEST_F(DeviceScreenTest, ReadsTheDecimalCommaInGerman)
{
    useLanguage(3);
    read(3, 1, 2.5f);
    EXPECT_EQ(GetCtrlVal(panel, "REAL").toString(), "2.5"); // the value, not the text
    EXPECT_EQ(qobject_cast<TvkNumber *>(CtrlWidget(panel, "REAL"))->text(), "2,5");
    type(panel, "REAL", "0,25");
    EXPECT_EQ(GetCtrlVal(panel, "REAL").toDouble(), 0.25);
    EXPECT_EQ(screen->editedFields(), QStringList({"REAL"}));
}

} // namespace
