// The help command, the About box and the model and version screen, with real widgets
// offscreen and the simulated device on loopback Modbus TCP.
#include "app/info.h"
#include "app/shell.h"
#include "i18n/ini.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "tests/support/device_fixture.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Register 839 on: the model and version block as the device reads it back (the writes to
// 0x20E4 land there too).
constexpr int kModelVersionRead = 839;
constexpr int kModelVersionWrite = 0x20E4;

// The device fixture's label file names each label's section and number ("English:18");
// its window standing for the caller is the main window, titled as the program titles it.
class Info : public DeviceFixture {
protected:
    void registerArea() override { tvk_register_all(); }
    void resetArea() override { info_reset_for_tests(); }
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (HasFatalFailure())
            return;
        mainWindow = origin;
        SetPanelAttribute(mainWindow, ATTR_TITLE, "TVK");
    }

    void setBlock(const QByteArray &bytes) // 16 bytes, high byte of each register first
    {
        for (int i = 0; i < 16; i += 2)
            sim->setReg(kModelVersionRead + i / 2,
                        quint16(quint8(bytes.at(i)) << 8 | quint8(bytes.at(i + 1))));
    }
    QByteArray writtenBlock() const // the data of the last function-16 request to 0x20E4
    {
        QByteArray last;
        for (const DeviceRequest &r : DeviceFixture::writes())
            if (r.start == kModelVersionWrite)
                last = r.data;
        return last;
    }
    int writes() const { return int(DeviceFixture::writes().size()); }
    // Opens the version screen and runs its read tick; returns the screen's panel.
    int openVersion()
    {
        TVK_cambiar_Version(mainWindow, "PRINCIPAL_VERSION", EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_GT(panelVersion, 0);
        EXPECT_TRUE(GetCtrlAttribute(panelVersion, "VERSION_TIMER", ATTR_ENABLED).toBool());
        TVK_new_Timeloop_Version(panelVersion, "VERSION_TIMER", EVENT_TIMER_TICK, nullptr, 0, 0);
        EXPECT_FALSE(GetCtrlAttribute(panelVersion, "VERSION_TIMER", ATTR_ENABLED).toBool());
        return panelVersion;
    }
    static bool shown(int panel) { return PanelWidget(panel) && PanelWidget(panel)->isVisible(); }

    int linkErrors() const { return int(reportedErrors.size()); }
    int mainWindow = 0;
};

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
}

} // namespace

TEST_F(Info, HelpOpensTheManualOfTheStoredLanguage)
{
    touch(programDir->path() + "/" + kManualSpanish);
    touch(programDir->path() + "/" + kManualEnglish);
    QStringList opened;
    help_set_viewer([&](const QString &p) {
        opened << p;
        return true;
    });
    const struct {
        const char *stored; // null: no value at all
        const char *manual;
    } rows[] = {{"1", kManualSpanish}, {"1x", kManualSpanish}, {"2", kManualEnglish},
                {"5", kManualEnglish}, {"", kManualEnglish},   {"abc", kManualEnglish},
                {nullptr, kManualEnglish}};
    for (const auto &r : rows) {
        opened.clear();
        if (r.stored)
            store::writeString("Language", "Language", r.stored);
        else
            store::remove("Language", "Language");
        TVK_New_Help(GetPanelMenuBar(mainWindow), "MENU_AYUDA_MANUAL", nullptr, mainWindow);
        EXPECT_EQ(opened, QStringList{programDir->path() + "/" + r.manual}) << (r.stored ? r.stored : "<none>");
    }
    EXPECT_TRUE(popups->seen.isEmpty());
}

TEST_F(Info, HelpTellsAMissingManualFromOneWithoutAViewer)
{
    touch(programDir->path() + "/" + kManualEnglish); // only the English one ships here
    int calls = 0;
    bool viewerWorks = true;
    help_set_viewer([&](const QString &) {
        ++calls;
        return viewerWorks;
    });
    const QString spanish = QDir::toNativeSeparators(programDir->path() + "/" + kManualSpanish);
    const QString english = QDir::toNativeSeparators(programDir->path() + "/" + kManualEnglish);

    // Missing, no address set: the popup says where the manuals are installed.
    store::writeString("Language", "Language", "1");
    TVK_New_Help(0, "", nullptr, mainWindow);
    EXPECT_EQ(calls, 0) << "no viewer started for a file that is not there";
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].title, "ERROR");
    EXPECT_TRUE(popups->seen[0].text.contains(spanish)) << popups->seen[0].text.toStdString();
    EXPECT_FALSE(popups->seen[0].text.contains("Visit"));

    // Missing, an address set: the message names it.
    store::writeString("Help", "WebSite", "  https://service.example.net/tvk  ");
    TVK_New_Help(0, "", nullptr, mainWindow);
    ASSERT_EQ(popups->seen.size(), 2);
    EXPECT_EQ(popups->seen[1].text,
              "File not found. Visit https://service.example.net/tvk for find the lastest manuals.");

    // There, but the desktop has nothing to open it with: the file's place, not "not found".
    store::writeString("Language", "Language", "2");
    viewerWorks = false;
    TVK_New_Help(0, "", nullptr, mainWindow);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(popups->seen.size(), 3);
    EXPECT_TRUE(popups->seen[2].text.contains(english)) << popups->seen[2].text.toStdString();
    EXPECT_FALSE(popups->seen[2].text.contains("not found"));

    // A setting that is no address to show counts as none.
    for (const QString &bad : {QString(), QString(300, 'w'), QString("a\x07")}) {
        store::writeString("Help", "WebSite", bad);
        EXPECT_EQ(help_web_site(), QString()) << bad.size();
    }
}

TEST_F(Info, AboutOpensOverTheMainWindowAndClosesBackToIt)
{
    PanelWidget(mainWindow)->setGeometry(300, 200, 500, 400);
    const QPoint mainCentre = PanelWidget(mainWindow)->frameGeometry().center();
    TVK_new_info(GetPanelMenuBar(mainWindow), "MENU_INFO_ACERCA", nullptr, mainWindow);
    const int about = panelInfo;
    ASSERT_GT(about, 0);
    EXPECT_EQ(panelOrigen, mainWindow);
    EXPECT_TRUE(shown(about));
    EXPECT_FALSE(shown(mainWindow));
    EXPECT_EQ(PanelWidget(about)->windowModality(), Qt::ApplicationModal);
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Panel);
    EXPECT_LT((PanelWidget(about)->frameGeometry().center() - mainCentre).manhattanLength(), 40);

    EXPECT_EQ(GetPanelAttribute(about, ATTR_TITLE).toString(), "English:18");
    EXPECT_EQ(text(about, "INFO_PRODUCTO"), "TVK");
    EXPECT_EQ(text(about, "INFO_EMPRESA"), QString::fromUtf8(kMakerName));
    EXPECT_EQ(text(about, "INFO_LINEA"), QString::fromUtf8(kMakerLine));
    EXPECT_EQ(text(about, "INFO_VERSION"), QString("English:550 ") + TVK_TEST_PROJECT_VERSION);
    EXPECT_EQ(about_program_version(), TVK_TEST_PROJECT_VERSION);
    EXPECT_EQ(GetPanelAttribute(mainWindow, ATTR_TITLE).toString(), "TVK");

    // The window's close button is the box's own button.
    PanelWidget(about)->close();
    EXPECT_FALSE(PanelExists(about));
    EXPECT_EQ(panelInfo, 0);
    EXPECT_TRUE(shown(mainWindow));
    EXPECT_EQ(GetPanelAttribute(mainWindow, ATTR_TITLE).toString(), "TVK");
    EXPECT_TRUE(ui::missingControls().isEmpty()) << ui::missingControls().join(", ").toStdString();
}

TEST_F(Info, VersionScreenReadsItsOwnPairSwappedLayout)
{
    const struct {
        QByteArray block;
        const char *version, *model;
    } rows[] = {
        // Register k holds characters 2k+1 and 2k (high byte, low byte).
        {QByteArray("1V2.-35476" "BT0KX1", 16), "V1.23-4567", "TBK01X"},
        // A zero byte ends a text early, even with characters behind it; the model starts
        // at byte 10 whatever the version holds.
        {QByteArray("2V\0\0" "xxxxxx" "M\0" "zzzz", 16), "V2", ""},
        {QByteArray("\0A" "CB" "\0\0" "\0\0" "\0\0" "1M" "32" "54", 16), "A", "M12345"},
    };
    for (const auto &r : rows) {
        setBlock(r.block);
        const int p = openVersion();
        EXPECT_EQ(text(p, "VERSION_VERSION"), r.version);
        EXPECT_EQ(text(p, "VERSION_MODELO"), r.model);
        EXPECT_FALSE(dimmed(p, "VERSION_GUARDAR"));
        EXPECT_EQ(text(p, "VERSION_ESTADO"), "English:611");
        EXPECT_EQ(panelOrigen, mainWindow);
        EXPECT_FALSE(shown(mainWindow));
        TVK_Terminar_Cambiar_Ver(p, "VERSION_CERRAR", EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_FALSE(PanelExists(p));
        EXPECT_TRUE(shown(mainWindow));
    }
    // One read per opening, of the block at 839, nothing written.
    int reads = 0;
    for (const QByteArray &pdu : sim->requests())
        reads += quint8(pdu.at(0)) == 3 && ((quint8(pdu.at(1)) << 8) | quint8(pdu.at(2))) == kModelVersionRead;
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(writes(), 0);
}

TEST_F(Info, VersionScreenWritesTheSameLayoutWithoutConfirmation)
{
    setBlock(QByteArray("1V.023-XXXXMDL001"));
    const struct {
        const char *version, *model;
        QByteArray wire;
        const char *readBackVersion, *readBackModel;
    } rows[] = {
        // A two-character version: its second character, its first, then zeros.
        {"AB", "XYZ123", QByteArray("BA\0\0\0\0\0\0\0\0" "YX1Z32", 16), "AB", "XYZ123"},
        // A model longer than six characters is cut; an odd length leaves a zero low byte.
        {"V1.2.3", "ABCDEFGH", QByteArray("1V2.3.\0\0\0\0" "BADCFE", 16), "V1.2.3", "ABCDEF"},
        {"0123456789", "M", QByteArray("1032547698" "\0M\0\0\0\0", 16), "0123456789", "M"},
    };
    for (const auto &r : rows) {
        int p = openVersion();
        SetCtrlVal(p, "VERSION_VERSION", r.version);
        // The layout's field keeps six characters; the block is cut the same either way.
        if (auto *f = PanelWidget(p)->findChild<QWidget *>("VERSION_MODELO"))
            f->setProperty("maxLength", 32767);
        SetCtrlVal(p, "VERSION_MODELO", r.model);
        EXPECT_EQ(TVK_new_cambiar_Vers(p, "VERSION_GUARDAR", EVENT_COMMIT, nullptr, 0, 0), 0);
        EXPECT_TRUE(popups->seen.isEmpty()); // no confirmation
        EXPECT_EQ(writtenBlock().toHex(' '), r.wire.toHex(' ')) << r.version;
        EXPECT_EQ(text(p, "VERSION_ESTADO"), "English:616");
        TVK_Terminar_Cambiar_Ver(p, "VERSION_CERRAR", EVENT_COMMIT, nullptr, 0, 0);

        // The device mirrors the write at 839: the screen reads back what it wrote.
        p = openVersion();
        EXPECT_EQ(text(p, "VERSION_VERSION"), r.readBackVersion);
        EXPECT_EQ(text(p, "VERSION_MODELO"), r.readBackModel);
        TVK_Terminar_Cambiar_Ver(p, "VERSION_CERRAR", EVENT_COMMIT, nullptr, 0, 0);
    }
    EXPECT_EQ(writes(), 3);
}

TEST_F(Info, VersionScreenMarksAnEditedTextUntilItIsSaved)
{
    setBlock(QByteArray("1V.023-XXXXMDL001"));
    const int p = openVersion();
    const auto ground = [p](const char *id) {
        return CtrlWidget(p, id)->palette().color(QPalette::Base);
    };
    const QColor plain = ground("VERSION_VERSION");
    ASSERT_EQ(ground("VERSION_MODELO"), plain);

    type(p, "VERSION_MODELO", "NEW1");
    EXPECT_EQ(text(p, "VERSION_ESTADO"), "English:614");
    EXPECT_TRUE(CtrlWidget(p, "VERSION_MODELO")->property("edited").toBool());
    EXPECT_NE(ground("VERSION_MODELO"), plain) << "the mark must show, not only be set";
    EXPECT_EQ(ground("VERSION_VERSION"), plain);

    EXPECT_EQ(TVK_new_cambiar_Vers(p, "VERSION_GUARDAR", EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(text(p, "VERSION_ESTADO"), "English:616");
    EXPECT_EQ(ground("VERSION_MODELO"), plain);
    TVK_Terminar_Cambiar_Ver(p, "VERSION_CERRAR", EVENT_COMMIT, nullptr, 0, 0);
}

TEST_F(Info, VersionScreenRefusesToSaveWhatItNeverRead)
{
    setBlock(QByteArray("1V.023-XXXXMDL001"));
    sim->setFault(sim::Fault::Silence, 0, true);
    const int p = openVersion();
    EXPECT_TRUE(dimmed(p, "VERSION_GUARDAR"));
    EXPECT_EQ(text(p, "VERSION_ESTADO"), "English:612");
    EXPECT_TRUE(popups->seen.isEmpty()); // said in the window, not in a popup
    sim->setFault(sim::Fault::None);
    sim->clearRequests();
    // Even a commit that reaches the callback writes nothing over the device's texts.
    SetCtrlVal(p, "VERSION_VERSION", "junk");
    EXPECT_EQ(TVK_new_cambiar_Vers(p, "VERSION_GUARDAR", EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(sim->requestCount(), 0);
    TVK_Terminar_Cambiar_Ver(p, "VERSION_CERRAR", EVENT_COMMIT, nullptr, 0, 0);

    // Read, then the write fails: the window says so and the link reports it.
    const int q = openVersion();
    ASSERT_FALSE(dimmed(q, "VERSION_GUARDAR"));
    sim->setFault(sim::Fault::Exception, 4, true);
    EXPECT_EQ(TVK_new_cambiar_Vers(q, "VERSION_GUARDAR", EVENT_COMMIT, nullptr, 0, 0), -1);
    EXPECT_EQ(text(q, "VERSION_ESTADO"), "English:617");
    EXPECT_EQ(linkErrors(), 1);
    sim->setFault(sim::Fault::None);
}

TEST_F(Info, ItsTextsShipInEveryLanguageAndFallBackToEnglish)
{
    IniFile ini;
    ASSERT_TRUE(ini.read(binDir() + "/language.ini"));
    for (int s = 1; s <= 5; ++s)
        for (int n = 550; n <= 557; ++n) {
            QString v;
            EXPECT_TRUE(IniFile::lookup(*ini.section(s), QString("%1").arg(n, 4, 10, QChar('0')), &v) &&
                        !v.trimmed().isEmpty())
                << ini.section(s)->name.toStdString() << " " << n;
        }
    // A language file that stops before these labels: the English texts stand in.
    language_free_table(etiqueta, etiqueta_slots);
    programDir.reset(); // its folder is forgotten when it goes
    programDir = std::make_unique<ProgramDir>(languageFile({"Zulu", "English"}, 471));
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(info_label(550, "Program version"), "Program version");
    EXPECT_EQ(info_label(18, "x"), "English:18");
    sim->setFault(sim::Fault::Silence, 0, true);
    const int p = openVersion();
    EXPECT_TRUE(text(p, "VERSION_ESTADO").startsWith("The device did not answer"));
    EXPECT_EQ(GetCtrlAttribute(p, "VERSION_GUARDAR", ATTR_LABEL_TEXT).toString(), "Save");
    sim->setFault(sim::Fault::None);
}
