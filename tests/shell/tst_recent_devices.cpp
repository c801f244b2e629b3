// The link remembered: the whole program over one settings folder, started again as the
// operator would, against simulated devices on loopback. The main window comes back with the
// link settings last used; File > Recent devices lists the devices reached, newest first,
// with the model and version last read, and fills the link settings from one; a settings
// value that the window could not hold is refused, never taken.
#include "app/connect.h"
#include "app/info.h"
#include "app/language_menu.h"
#include "app/recent_devices.h"
#include "app/shell.h"
#include "device/accessors.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "screens/kit/link_args.h"
#include "sim/sim.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

const char *const kFields[] = {"PRINCIPAL_PUERTO", "PRINCIPAL_VELOCIDAD", "PRINCIPAL_MODO",
                               "PRINCIPAL_IP", "PRINCIPAL_TCP_PUERTO", "PRINCIPAL_IDENTIDAD"};

// The program's own warnings, kept while a test runs.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;
void keepWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith("tvk:"))
        g_warnings << text;
    else if (g_previousHandler)
        g_previousHandler(type, context, text);
}

class RecentDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshStore();
        quickLinkSettings();
        ui::resetForTests();
        tvk_register_all();
        dir = std::make_unique<ProgramDir>(languageFile({"Zulu", "Alpha"}, 900));
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(keepWarning);
    }
    void TearDown() override
    {
        qInstallMessageHandler(g_previousHandler);
        Brix_Cerrar_Puerto(Puerto);
        link_reset();
        language_free_table(etiqueta, etiqueta_slots);
        etiqueta = nullptr;
        etiqueta_slots = 0;
        ui::resetForTests();
        popups.reset();
        dir.reset();
    }

    // One run of the program, started afresh over the same settings folder: `inside` runs
    // with the main window once the loop is up; the run ends with the quit button.
    void runProgram(const std::function<void(int)> &inside)
    {
        Brix_Cerrar_Puerto(Puerto);
        link_reset();
        popups.reset();
        ui::resetForTests();
        popups = std::make_unique<PopupRecorder>(); // messages acknowledged
        ui::setProjectDir(dir->path());
        store::reload(); // a new process reads the file anew
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            inside(panelPrincipal);
            QuitUserInterface(0);
        });
        ASSERT_EQ(tvk_main(0, nullptr), 0);
    }

    static void flip(int panel, int on)
    {
        SetCtrlVal(panel, "PRINCIPAL_CONECTAR", on);
        TVK_new_Abrir_Puerto(panel, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
    }
    static QStringList fields(int panel)
    {
        QStringList values;
        for (const char *f : kFields)
            values << GetCtrlVal(panel, f).toString();
        return values;
    }
    static QMenu *recentMenu(int panel)
    {
        QMenu *menu = PanelWidget(panel)->findChild<QMenu *>("MENU_RECENT_DEVICES");
        if (menu)
            emit menu->aboutToShow(); // as when the operator opens it
        return menu;
    }
    static QList<QAction *> entries(QMenu *menu)
    {
        QList<QAction *> list;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                break;
            list << a;
        }
        return list;
    }
    static QStringList entryTexts(QMenu *menu)
    {
        QStringList texts;
        for (QAction *a : entries(menu))
            texts << ui::withoutMnemonic(a->text());
        return texts;
    }

    std::unique_ptr<ProgramDir> dir;
    std::unique_ptr<PopupRecorder> popups;
};

} // namespace

TEST_F(RecentDevices, ARestartBringsBackTheLinkSettingsLastUsed)
{
    sim::Simulator device;
    const quint16 port = device.listenTcp(sim::Framing::Mbap);
    ASSERT_NE(port, 0);

    QStringList used;
    runProgram([&](int panel) {
        // A first start has nothing remembered: the window's own defaults.
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_IP").toString(), "");
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO").toInt(), 502);
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(panel, "PRINCIPAL_VELOCIDAD", 19200);
        SetCtrlVal(panel, "PRINCIPAL_MODO", 2);
        SetCtrlVal(panel, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(port));
        SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", 1);
        flip(panel, 1);
        ASSERT_TRUE(link_is_open());
        used = fields(panel);
    });
    runProgram([&](int panel) {
        EXPECT_EQ(fields(panel), used);
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_CONECTAR").toInt(), 0); // not connected by itself
        // What was typed for an attempt that failed is what the next start shows.
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 3);
        SetCtrlVal(panel, "PRINCIPAL_IP", "device.example");
        SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", 200);
        store::writeString("SerialPorts", "3", "/dev/tvk-no-such-port");
        flip(panel, 1);
        EXPECT_FALSE(link_is_open());
        used = fields(panel);
    });
    runProgram([&](int panel) {
        EXPECT_EQ(fields(panel), used);
        // The main window built again in another language shows the same settings.
        TVK_new_Cambia_Idioma_ESP(GetPanelMenuBar(panel), "MENU_IDIOMA_ESP", nullptr, panel);
        ASSERT_NE(panelPrincipal, panel);
        EXPECT_EQ(fields(panelPrincipal), used);
    });
}

TEST_F(RecentDevices, PickingARecentDeviceFillsTheLinkSettings)
{
    sim::Options second;
    second.id = 9;
    sim::Simulator a, b(second);
    const quint16 portA = a.listenTcp(sim::Framing::Mbap);
    const quint16 portB = b.listenTcp(sim::Framing::Rtu);
    ASSERT_NE(portA, 0);
    ASSERT_NE(portB, 0);

    runProgram([&](int panel) {
        EXPECT_EQ(entries(recentMenu(panel)).size(), 1); // "no recent devices", not pickable
        EXPECT_FALSE(entries(recentMenu(panel)).value(0)->isEnabled());

        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(panel, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(portA));
        SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", 1);
        flip(panel, 1);
        ASSERT_TRUE(link_is_open());
        // The version screen's save, then its read: the list learns the device's texts.
        unsigned char block[16];
        version_to_block("V2.07", "EM3", block);
        ASSERT_EQ(TVK_new_Brix_Escribir_Modelo_Version(Puerto, Identidad, block, DEVICE_LINK), 1);
        ASSERT_EQ(TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, block, DEVICE_LINK), 1);
        flip(panel, 0);

        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 99);
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(portB));
        SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", 9);
        flip(panel, 1);
        ASSERT_TRUE(link_is_open());
        // While connected the link settings cannot change: nor can a pick change them.
        for (QAction *entry : entries(recentMenu(panel)))
            EXPECT_FALSE(entry->isEnabled());
        flip(panel, 0);
    });
    runProgram([&](int panel) {
        QMenu *menu = recentMenu(panel);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(ui::withoutMnemonic(menu->title()), "Alpha:710");
        const QStringList texts = entryTexts(menu);
        ASSERT_EQ(texts.size(), 2);
        // Newest first; where it is, its address, and what it said it was.
        EXPECT_EQ(texts[0], QString("127.0.0.1:%1 · Alpha:471 · Alpha:7 9").arg(portB));
        EXPECT_EQ(texts[1], QString("127.0.0.1:%1 · Alpha:472 · Alpha:7 1 · Alpha:231 EM3, "
                                    "Alpha:405 V2.07").arg(portA));

        entries(menu)[1]->trigger();
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_PUERTO").toInt(), 100);
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO").toInt(), int(portA));
        EXPECT_EQ(GetCtrlVal(panel, "PRINCIPAL_IDENTIDAD").toInt(), 1);
        flip(panel, 1);
        EXPECT_TRUE(link_is_open());
        flip(panel, 0);
        // Reached again, it is the newest, listed once.
        EXPECT_EQ(entryTexts(recentMenu(panel)), (QStringList{texts[1], texts[0]}));

        // The list can be emptied.
        QAction *clear = recentMenu(panel)->actions().last();
        EXPECT_EQ(ui::withoutMnemonic(clear->text()), "Alpha:712");
        clear->trigger();
        EXPECT_EQ(entryTexts(recentMenu(panel)), QStringList{"Alpha:711"});
    });
}

TEST_F(RecentDevices, ValuesTheWindowCouldNotHoldAreRefused)
{
    struct Case {
        const char *name, *value;
    };
    // Each refused: the field keeps its default, the other values are taken.
    const Case cases[] = {
        {"Host", nullptr}, // filled below: longer than any server address
        {"Host", "10.0.0.1 rm"},
        {"Host", "bad\tname"},
        {"TcpPort", "abc"},
        {"TcpPort", "70000"},
        {"TcpPort", "0"},
        {"Address", "-1"},
        {"Address", "1e2"},
        {"Address", "256"},
        {"Address", "@Point(1 2)"}, // written into the file as it is: a value of another kind
        {"BaudRate", "12345"},
        {"BaudRate", "9600.0"},
        {"Format", "4"},
        {"Port", "1, 2"},
        {"Port", "101"},
        {"Port", "99999999999999999999"},
    };
    const QString longHost(100000, 'a');
    for (const Case &c : cases) {
        const QString value = c.value ? QString::fromLatin1(c.value) : longHost;
        SCOPED_TRACE(std::string(c.name) + "=" + value.left(40).toStdString());
        freshStore();
        quickLinkSettings();
        store::writeGroup("LastLink", {{"Port", "100"}, {"BaudRate", "38400"}, {"Format", "1"},
                                       {"Host", "10.1.2.3"}, {"TcpPort", "1502"}, {"Address", "17"}});
        if (value.startsWith('@')) {
            QFile file(store::filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Append));
            file.write(QString("[LastLink]\n%1=%2\n").arg(c.name, value).toUtf8());
        } else {
            store::writeString("LastLink", c.name, value);
        }
        g_warnings.clear();
        QStringList shown;
        runProgram([&](int panel) { shown = fields(panel); });
        QStringList expected = {"100", "38400", "1", "10.1.2.3", "1502", "17"};
        const int at = QStringList{"Port", "BaudRate", "Format", "Host", "TcpPort", "Address"}
                           .indexOf(c.name);
        expected[at] = QStringList{"100", "9600", "0", "", "502", "1"}[at];
        EXPECT_EQ(shown, expected);
        ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join('\n').toStdString();
        EXPECT_TRUE(g_warnings[0].contains(QString("[LastLink] %1 refused").arg(c.name)));
    }

    // A recent device with a refused link setting is not offered; a refused model text
    // leaves the device offered without it.
    freshStore();
    quickLinkSettings();
    store::writeGroup("RecentDevices",
                      {{"1.Port", "100"}, {"1.Host", "10.1.2.3"}, {"1.TcpPort", "502"},
                       {"1.Address", "999"}, {"1.BaudRate", "9600"}, {"1.Format", "0"},
                       {"2.Port", "4"}, {"2.BaudRate", "9600"}, {"2.Format", "0"},
                       {"2.Address", "5"}, {"2.Model", QString(5000, 'M')}, {"2.Version", "1.0"}});
    runProgram([&](int panel) {
        EXPECT_EQ(entryTexts(recentMenu(panel)),
                  QStringList{"Alpha:17 4 · 9600 8N1 · Alpha:7 5 · Alpha:405 1.0"});
    });
}
