// The panel runtime: timers, values shown truthfully, nested loops, popups through the seam.
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QImage>
#include <QTest>
#include <cmath>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr int kTestPanel = 900;
int g_ticks = 0;

int onTick(int, CtrlId, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK)
        ++g_ticks;
    return 0;
}

QWidget *makeTestPanel()
{
    auto *w = new QWidget;
    w->setObjectName("PANEL_TEST");
    auto *lay = new QVBoxLayout(w);
    auto *t = new TvkTimer(w);
    t->setObjectName("TEST_TIMER");
    t->setInterval(0.01);
    t->setProperty("callback", "onTick");
    auto *ring = new QComboBox(w);
    ring->setObjectName("TEST_RING");
    ring->addItem("zero", 0);
    ring->addItem("one", 1);
    auto *spin = new QSpinBox(w);
    spin->setObjectName("TEST_NUM");
    spin->setRange(0, 10);
    lay->addWidget(ring);
    lay->addWidget(spin);
    return w;
}

class Runtime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::resetForTests();
        ui::registerPanel(kTestPanel, "PANEL_TEST", makeTestPanel);
        ui::registerCallback("onTick", onTick);
        g_ticks = 0;
    }
    void TearDown() override { ui::resetForTests(); }
};

} // namespace

TEST_F(Runtime, TimersTickOnlyWhileEnabledAndWhileTheirPanelExists)
{
    const int p = LoadPanel(0, kPanelFile, kTestPanel);
    ASSERT_GT(p, 0);
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(g_ticks, 0); // loaded disabled
    SetCtrlAttribute(p, "TEST_TIMER", ATTR_ENABLED, 1);
    ASSERT_TRUE(waitUntil([] { return g_ticks >= 2; }));
    SetCtrlAttribute(p, "TEST_TIMER", ATTR_ENABLED, 0);
    const int stopped = g_ticks;
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(g_ticks, stopped);

    SetCtrlAttribute(p, "TEST_TIMER", ATTR_ENABLED, 1);
    DiscardPanel(p);
    const int discarded = g_ticks;
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(g_ticks, discarded);
    EXPECT_FALSE(PanelExists(p));
    EXPECT_EQ(SetCtrlVal(p, "TEST_RING", 1), -1);
}

TEST_F(Runtime, ValuesAreShownAsTheyAreNeverClampedOrMisplaced)
{
    const int p = LoadPanel(0, kPanelFile, kTestPanel);
    SetCtrlVal(p, "TEST_NUM", 250.9); // beyond the layout's range: shown, truncated
    EXPECT_EQ(GetCtrlVal(p, "TEST_NUM").toInt(), 250);
    SetCtrlVal(p, "TEST_NUM", -3.7);
    EXPECT_EQ(GetCtrlVal(p, "TEST_NUM").toInt(), -3);

    auto *ring = qobject_cast<QComboBox *>(CtrlWidget(p, "TEST_RING"));
    SetCtrlVal(p, "TEST_RING", 7); // a value the ring does not list
    EXPECT_EQ(ring->currentText(), "7");
    EXPECT_EQ(GetCtrlVal(p, "TEST_RING").toInt(), 7);
    SetCtrlVal(p, "TEST_RING", 1);
    EXPECT_EQ(ring->currentText(), "one");
    EXPECT_EQ(ring->count(), 2); // the stand-in item is gone again

    EXPECT_EQ(SetCtrlVal(p, "NO_SUCH_CONTROL", 1), -1);
    EXPECT_TRUE(ui::missingControls().contains(QString::number(kTestPanel) + ":NO_SUCH_CONTROL"));
}

TEST_F(Runtime, NestedLoopsEndInnermostFirst)
{
    int inner = 0, outer = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QuitUserInterface(5); });
        inner = RunUserInterface();
        QuitUserInterface(9);
    });
    outer = RunUserInterface();
    EXPECT_EQ(inner, 5);
    EXPECT_EQ(outer, 9);
}

TEST_F(Runtime, PopupsGoThroughTheSeam)
{
    PopupRecorder rec;
    rec.answer = [](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        if (r.kind == ui::PopupKind::Prompt) {
            a.result = 0;
            a.text = "123456";
        }
        if (r.kind == ui::PopupKind::FileSelect)
            a.text = "/tmp/tvk-new-file.bin";
        return a;
    };
    MessagePopup("T", "message");
    EXPECT_EQ(ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?"), 0);
    QString answer;
    EXPECT_EQ(PromptPopup("P", "password", &answer, 4, true), 0);
    EXPECT_EQ(answer, "1234"); // cut to the prompt's length
    QString path;
    EXPECT_EQ(FileSelectPopupEx("", "*.bin", "*.*", "Select file name", true, &path), 2);
    ASSERT_EQ(rec.seen.size(), 4);
    EXPECT_TRUE(rec.seen[2].masked);
    EXPECT_TRUE(rec.seen[3].save);
    EXPECT_EQ(rec.seen[3].fileSpec, "*.bin");
}

// The real boxes, as the operator gets them: a warning shows the warning sign, and a
// question whose "yes" loses something answers Enter with "no".
TEST_F(Runtime, WarningsAndQuestionsThatDefaultToNoAsShown)
{
    ASSERT_FALSE(ui::hasPopupHandler());
    struct Seen {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool shown = false;
    };
    // Reads the box once it waits for the operator, then presses Enter on it.
    const auto enterWhenShown = [](Seen *seen) {
        const auto look = [seen](auto &&self) -> void {
            QTimer::singleShot(10, [seen, self] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return self(self);
                seen->shown = true;
                seen->icon = box->icon();
                seen->defaultButton =
                    box->defaultButton() ? box->standardButton(box->defaultButton())
                                         : QMessageBox::NoButton;
                QTest::keyClick(box, Qt::Key_Return);
            });
        };
        look(look);
    };
    Seen warning, question, lossy, message;
    enterWhenShown(&warning);
    WarningPopup("T", "the device refused");
    enterWhenShown(&message);
    MessagePopup("T", "done");
    enterWhenShown(&question);
    EXPECT_EQ(ConfirmPopup("T", "save?"), 1);
    enterWhenShown(&lossy);
    EXPECT_EQ(ConfirmPopupDefaultNo("T", "close and lose the changes?"), 0);
    for (const Seen *s : {&warning, &message, &question, &lossy})
        EXPECT_TRUE(s->shown);
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(message.icon, QMessageBox::Information);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(lossy.defaultButton, QMessageBox::No);

    // Through the seam the same marks reach the handler.
    PopupRecorder rec;
    WarningPopup("T", "w");
    ConfirmPopupDefaultNo("T", "q");
    ConfirmPopup("T", "q");
    ASSERT_EQ(rec.seen.size(), 3);
    EXPECT_TRUE(rec.seen[0].warning);
    EXPECT_TRUE(rec.seen[1].defaultNo);
    EXPECT_FALSE(rec.seen[2].defaultNo);
}

namespace {
QStringList g_pressed;
int onPress(int, CtrlId ctrl, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        g_pressed << QString::fromUtf8(ctrl);
    return 0;
}
} // namespace

TEST_F(Runtime, DialogsAndScreensTakeEnterAndEscape)
{
    // A dialog built at run time: a ring, a text field, OK (default) and Cancel (close).
    const int d = NewPanel(0, "dialog", 0, 0, 120, 220);
    NewCtrl(d, CTRL_RING, "D_RING", {}, 10, 10);
    NewCtrl(d, CTRL_STRING, "D_TEXT", {}, 40, 10);
    NewCtrl(d, CTRL_COMMAND_BUTTON, "D_OK", "OK", 80, 10);
    NewCtrl(d, CTRL_COMMAND_BUTTON, "D_CANCEL", "Cancel", 80, 110);
    InsertListItem(d, "D_RING", -1, "a", 1);
    for (const char *b : {"D_OK", "D_CANCEL"})
        InstallCtrlCallback(d, b, onPress, nullptr);
    SetPanelCloseControl(d, "D_CANCEL");
    SetPanelDefaultControl(d, "D_OK");
    DisplayPanel(d);
    struct Key { const char *focus; Qt::Key key; const char *pressed; };
    for (const Key k : {Key{"D_RING", Qt::Key_Return, "D_OK"}, Key{"D_TEXT", Qt::Key_Enter, "D_OK"},
                        Key{"D_RING", Qt::Key_Escape, "D_CANCEL"},
                        Key{"D_TEXT", Qt::Key_Escape, "D_CANCEL"},
                        Key{"D_CANCEL", Qt::Key_Return, "D_CANCEL"}}) {
        g_pressed.clear();
        QWidget *w = CtrlWidget(d, k.focus);
        w->setFocus();
        QTest::keyClick(w, k.key);
        EXPECT_EQ(g_pressed, QStringList{k.pressed}) << k.focus << " " << k.key;
    }
    // Without a named default, a dialog's only button is it.
    const int one = NewPanel(0, "one button", 0, 0, 80, 120);
    NewCtrl(one, CTRL_COMMAND_BUTTON, "D_ONLY", "OK", 40, 20);
    InstallCtrlCallback(one, "D_ONLY", onPress, nullptr);
    g_pressed.clear();
    QTest::keyClick(PanelWidget(one), Qt::Key_Return);
    EXPECT_EQ(g_pressed, QStringList{"D_ONLY"});

    // A screen is no dialog: it has no default button, so Enter presses only the focused
    // button; Escape does what its close control does.
    const int screen = LoadPanel(0, kPanelFile, kTestPanel);
    auto *close = new QPushButton("Exit", PanelWidget(screen));
    close->setObjectName("TEST_EXIT");
    InstallCtrlCallback(screen, "TEST_EXIT", onPress, nullptr);
    SetPanelCloseControl(screen, "TEST_EXIT");
    g_pressed.clear();
    QTest::keyClick(CtrlWidget(screen, "TEST_RING"), Qt::Key_Return);
    EXPECT_TRUE(g_pressed.isEmpty());
    QTest::keyClick(CtrlWidget(screen, "TEST_RING"), Qt::Key_Escape);
    EXPECT_EQ(g_pressed, QStringList{"TEST_EXIT"});
    g_pressed.clear();
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_EQ(g_pressed, QStringList{"TEST_EXIT"});
    // Shown as a popup it is a dialog: Escape the same.
    g_pressed.clear();
    InstallPopup(screen);
    QTest::keyClick(CtrlWidget(screen, "TEST_RING"), Qt::Key_Escape);
    EXPECT_EQ(g_pressed, QStringList{"TEST_EXIT"});
}

// --- the settings store -------------------------------------------------------------------

// Until it writes, the store reads a plain file without the settings library. Whatever the
// file holds (written by the library or by hand, plain or not), every answer must be the
// library's own reading of that file.
TEST(Store, AnswersAsTheSettingsLibraryReadsTheFile)
{
    const QString path = QDir(qEnvironmentVariable("TVK_CONFIG_DIR")).filePath("tvk.ini");
    const QList<QPair<QString, QString>> plain = {
        {"Link/Pause", "0.15"}, {"Link/Empty", ""}, {"SerialPorts/7", "/dev/ttyUSB0"},
        {"Language/Language", "2"}, {"Backup/Perm_Contr", "647"}, {"Link/Negative", "-1e-3"}};
    const QList<QPair<QString, QString>> special = {
        {"Backup/Unit", "mA h"}, {"Backup/Comma", "a,b"}, {"Backup/Quote", "say \"x\""},
        {"Backup/Semicolon", "x;y"}, {"Backup/Accent", "\u00b0C"}, {"Backup/At", "@x"},
        {"Backup/Lead", " 5"}, {"Help/WebSite", "http://x/y?a=b"}, {"Odd key/Name", "1"}};
    auto writtenByTheLibrary = [&](const QList<QPair<QString, QString>> &values) {
        QFile::remove(path);
        {
            QSettings s(path, QSettings::IniFormat);
            for (const auto &[k, v] : values)
                s.setValue(k, v);
        }
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const struct {
        const char *name;
        QByteArray file; // null: no file at all
    } files[] = {
        {"the library's, plain values", writtenByTheLibrary(plain)},
        {"the library's, every value", writtenByTheLibrary(plain + special)},
        {"by hand, plain", "[Link]\nPause = 0\r\nReplyTimeout=2.5\n\n[Language]\nLanguage=3x\n"},
        {"by hand, a comment", "; note\n[Link]\nPause=0.5\n"},
        {"by hand, a name twice", "[Link]\nPause=1\nPause=2\n"},
        {"by hand, a group twice", "[Link]\nPause=1\n[Language]\nLanguage=4\n[Link]\nReplyTimeout=3\n"},
        {"by hand, General", "[General]\nPause=1\n[Link]\nPause=3\n"},
        {"by hand, quoted", "[Link]\nPause=\"0.25\"\n"},
        {"by hand, no name", "[Link]\n=4\nPause=5\n"},
        {"by hand, before any group", "Pause=6\n[Link]\nPause=7\n"},
        {"by hand, escaped group", "[Li%6Ek]\nPause=8\n"},
        {"empty", ""},
        {"none", QByteArray()},
    };
    // Names the plain reading does not take come last: asking for one hands the store to the
    // library for good.
    QStringList keys;
    for (const auto &[k, v] : plain + special)
        keys << k;
    keys.removeOne("Odd key/Name");
    keys << "Link/ReplyTimeout" << "Missing/Key" << "Odd key/Name" << "Link/Pause ";
    for (const auto &f : files) {
        QFile::remove(path);
        if (!f.file.isNull()) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(f.file);
        }
        store::reload();
        const QSettings library(path, QSettings::IniFormat);
        for (const QString &k : keys) {
            const QString group = k.section('/', 0, 0), name = k.section('/', 1);
            const QVariant expected = library.value(k);
            QString got;
            EXPECT_EQ(store::readString(group, name, &got), expected.isValid()) << f.name << " " << k.toStdString();
            EXPECT_EQ(got, expected.isValid() ? expected.toString() : QString()) << f.name << " " << k.toStdString();
            bool ok = false;
            const double number = expected.toDouble(&ok);
            EXPECT_EQ(store::readNumber(group, name, -42.0), ok ? number : -42.0) << f.name << " " << k.toStdString();
        }
    }
    // Once the store writes, the library answers everything, the new value included.
    ASSERT_TRUE(store::writeString("Link", "Pause", "0.75"));
    EXPECT_EQ(store::readNumber("Link", "Pause", -1), 0.75);
    QFile::remove(path);
    store::reload();
}

namespace {

// Pixels of the gauge drawn in (nearly) its warning colour.
int warningPixels(TvkGauge &g)
{
    const QImage img = g.grab().toImage();
    const QColor w = TvkGauge::warningColor();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += std::abs(c.red() - w.red()) + std::abs(c.green() - w.green())
                     + std::abs(c.blue() - w.blue()) < 40;
        }
    return n;
}

} // namespace

// A value beyond the gauge's scale pins the needle at the end; the gauge then says so in its
// warning colour (readout, needle, filled scale, the passed end's number) and nowhere else.
TEST(Gauge, ValueBeyondTheScaleIsShownAsSuch)
{
    struct Case {
        double value, min, max;
        int out;
    } const cases[] = {
        {13.25, 0, 3.75, 1}, {3.75, 0, 3.75, 0}, {0, 0, 3.75, 0},   {1.2, 0, 3.75, 0},
        {-0.5, 0, 3.75, -1}, {25, 4, 20, 1},     {3.9, 4, 20, -1},  {qInf(), 0, 10, 1},
        {-qInf(), 0, 10, -1}, {qQNaN(), 0, 10, 0}, {5, 10, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 on %2..%3").arg(c.value).arg(c.min).arg(c.max).toStdString());
        TvkGauge g;
        g.resize(160, 130);
        g.setCaption("Analog output");
        g.setMinimum(c.min);
        g.setMaximum(c.max);
        g.setDecimals(2);
        g.setValue(c.value);
        EXPECT_EQ(g.outOfRange(), c.out);
        const int warned = warningPixels(g);
        if (c.out)
            EXPECT_GT(warned, 60);
        else
            EXPECT_EQ(warned, 0);
    }
}
