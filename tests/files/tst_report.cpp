// The device report: File → Export report… against the simulated device and the button of the
// file window, the PDF read back as text (pdftotext) in two languages, and failed writes
// that say so and leave nothing under the chosen name.
#include "tests/passwords/pwfixture.h"
#include "tests/files/file_helpers.h"

#include "device/configfile.h"
#include "device/registers.h"
#include "device/report.h"
#include "device/settings_view.h"
#include "link/link.h"
#include "screens/passwords/config_windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pwtest;
using namespace filetest;

namespace {

// Whether pdftotext can be run here (a Windows test program under Wine cannot start it).
bool pdftotextRuns()
{
    QProcess p;
    p.start("pdftotext", {"-v"});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit;
}

// The text of a PDF as pdftotext lays it out (poppler-utils, installed by tools/setup.sh).
QString pdfText(const QString &path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's lines, each with its runs of white space made one space.
QStringList lines(const QString &text)
{
    QStringList out;
    for (QString line : text.split('\n')) {
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

void setText(sim::Simulator &sim, int reg, const QByteArray &text16)
{
    for (int k = 0; k < 8; ++k)
        sim.setReg(reg + k, quint16(testsupport::be16At(text16, 2 * k)));
}

void setF32(sim::Simulator &sim, int reg, float v)
{
    const QByteArray b = testsupport::f32(v);
    sim.setReg(reg, quint16(testsupport::be16At(b, 0)));
    sim.setReg(reg + 1, quint16(testsupport::be16At(b, 2)));
}

class Report : public PwFixture {
protected:
    void SetUp() override
    {
        PwFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        fillConfigRanges(*sim, 37, true);
        // Version "V2.31-2024", model "TVK-96", as the model/version screen lays them out.
        setText(*sim, regmap::rd::ModelVersion.start, QByteArray("2V3.-10242" "VT-K69", 16));
        setF32(*sim, regmap::rd::Network.start, 230.5f);          // V1 in V
        setF32(*sim, regmap::rd::Network.start + 2 * 10, 2500.f); // P1: 2.5 MW
        setF32(*sim, regmap::rd::Energy.start, 1234567.f);        // active energy +: MWh
        sim->setReg(102, 0x0001); // pulse count of input 1: 0x0001E240 = 123456
        sim->setReg(103, 0xE240);
        sim->setReg(104, 0xFFFF); // input 2: -2
        sim->setReg(105, 0xFFFE);
        configview_label_menu(GetPanelMenuBar(principal));
    }

    // The image the device holds, read as a backup reads it.
    configfile::Image deviceImage()
    {
        configfile::Image image{};
        EXPECT_EQ(configfile::readDevice(&image), 1);
        return image;
    }

    // A relay's function slots in the report's order: slot by slot, each function before its
    // value, in the places the slots take in file order (the image holds 2, 1, 4, 3, 6, 5).
    static std::vector<const settingsview::Setting *> reportOrder(int group)
    {
        std::vector<const settingsview::Setting *> all, slotSettings;
        std::vector<std::size_t> places;
        for (const settingsview::Setting &s : settingsview::settings()) {
            if (int(s.group) != group)
                continue;
            const std::size_t f = s.key.find(".f");
            if (s.key.rfind("relay", 0) == 0 && f != std::string::npos && std::isdigit(s.key[f + 2])) {
                places.push_back(all.size());
                slotSettings.push_back(&s);
            }
            all.push_back(&s);
        }
        std::stable_sort(slotSettings.begin(), slotSettings.end(), [](auto *a, auto *b) {
            const auto slot = [](const std::string &k) {
                return 2 * (k[k.find(".f") + 2] - '0') + (k.ends_with(".value") ? 1 : 0);
            };
            return slot(a->key) < slot(b->key);
        });
        for (std::size_t i = 0; i < places.size(); ++i)
            all[places[i]] = slotSettings[i];
        return all;
    }

    // Every group heading in the screens' order, and under each its settings with their
    // names and values as the named view gives them: each on one line of the PDF, in order.
    void expectEverySetting(const QStringList &text, const configfile::Image &image)
    {
        int at = 0;
        for (int g = 0; g < settingsview::kGroupCount; ++g) {
            const QString title = settingsview::groupName(settingsview::Group(g));
            const int heading = int(text.indexOf(title, at));
            ASSERT_GE(heading, 0) << "group " << title.toStdString();
            at = heading + 1;
            for (const settingsview::Setting *setting : reportOrder(g)) {
                const settingsview::Setting &s = *setting;
                const QString name = settingsview::name(s);
                const QString value = settingsview::valueOf(s, image).text(QLocale());
                const QString row = name + " " + value;
                int found = -1;
                for (int i = at; i < text.size() && found < 0; ++i)
                    if (text[i] == row || text[i].startsWith(row + " "))
                        found = i;
                ASSERT_GE(found, 0) << s.key << ": no line \"" << row.toStdString() << "\" under "
                                    << title.toStdString();
                at = found + 1;
            }
        }
    }

    QTemporaryDir dir;
};

// From the device, in English and in German: the model and version, the link and address,
// every setting with its value under its group, the snapshot; read only, nothing written.
TEST_F(Report, FromTheDeviceHoldsEverySettingAndTheSnapshot)
{
    if (!pdftotextRuns())
        GTEST_SKIP() << "pdftotext cannot be run here";
    for (int language : {2, 3}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        configview_label_menu(GetPanelMenuBar(principal));
        EXPECT_EQ(menuText("MENU_EXPORT_REPORT"), label(732));
        const QString pdf = dir.filePath(QString("device-%1.pdf").arg(language));
        popups->seen.clear();
        sim->clearRequests();
        script({pdf});
        menu("MENU_EXPORT_REPORT");
        EXPECT_EQ(messages(), QStringList{label(759) + " | " + label(771) + "\n"
                                          + QDir::toNativeSeparators(pdf)});
        // The eight ranges as a backup reads them, the model and version, one snapshot.
        EXPECT_EQ(readStarts(), (std::vector<int>{106, 124, 153, 806, 821, 832, 900, 163, 839,
                                                  804, 6, 66, 100}));
        EXPECT_TRUE(writes().empty());

        const QStringList text = lines(pdfText(pdf));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.contains(label(759)));
        EXPECT_TRUE(text.contains(label(231) + " TVK-96"));
        EXPECT_TRUE(text.contains(label(405) + " V2.31-2024"));
        EXPECT_TRUE(text.contains(label(755) + " 1"));
        EXPECT_TRUE(text.contains(QString("%1 Modbus TCP, 127.0.0.1:%2").arg(label(754)).arg(TCP_Puerto)))
            << text.join('\n').toStdString();
        expectEverySetting(text, deviceImage());
        // The snapshot, in the measuring screens' units.
        const QLocale here;
        EXPECT_TRUE(text.contains("V1 " + here.toString(230.5, 'f', 4) + " V"));
        EXPECT_TRUE(text.contains("P1 " + here.toString(2.5, 'f', 4) + " MW"));
        EXPECT_TRUE(text.contains(label(762) + " " + here.toString(1234.567, 'f', 4) + " MWh"));
        EXPECT_TRUE(text.contains(label(768).arg(1) + " 123456"));
        EXPECT_TRUE(text.contains(label(768).arg(2) + " -2"));
        for (int heading : {757, 758, 769})
            EXPECT_TRUE(text.contains(label(heading))) << label(heading).toStdString();
    }
}

// The equipment table opens with the device's own link settings; a relay's function slots
// are listed 1 to 6, each function before its value (the image holds them 2, 1, 4, 3, 6, 5);
// a measurement whose four decimals would not fit its column is written as the screens write
// it, in scientific notation on one line.
TEST_F(Report, LinkSettingsSlotsInOrderAndValuesThatDoNotFit)
{
    if (!pdftotextRuns())
        GTEST_SKIP() << "pdftotext cannot be run here";
    useLanguage(2);
    setF32(*sim, regmap::rd::Network.start, 1e30f); // V1: 1e27 kV
    sim->setReg(805, 0x0502); // baud rate code 5, format 2 (8E1); the address stays 1
    const QString pdf = dir.filePath("device.pdf");
    script({pdf});
    menu("MENU_EXPORT_REPORT");
    const QStringList text = lines(pdfText(pdf));
    ASSERT_FALSE(text.isEmpty());

    const int equipment = int(text.indexOf(settingsview::groupName(settingsview::Group::Equipment)));
    ASSERT_GE(equipment, 0);
    // The caption row, then the three link settings before the configuration's first one.
    const QStringList linkRows = {label(7) + " 1", label(406) + " 2 8E1", label(225) + " 5"};
    EXPECT_EQ(text.mid(equipment + 2, 3), linkRows) << text.join('\n').toStdString();
    EXPECT_TRUE(text.value(equipment + 5).startsWith(settingsview::name(*settingsview::find("equipment.wiring"))));

    for (const char *relay : {"relay1", "relay2"}) {
        SCOPED_TRACE(relay);
        int at = int(text.indexOf(settingsview::groupName(
            std::string(relay) == "relay1" ? settingsview::Group::Relay1 : settingsview::Group::Relay2)));
        ASSERT_GE(at, 0);
        for (int k = 0; k < 6; ++k)
            for (const char *part : {"", ".value"}) {
                const std::string key = std::string(relay) + ".f" + std::to_string(k) + part;
                const QString name = settingsview::name(*settingsview::find(key)) + " ";
                int found = -1;
                for (int i = at + 1; i < text.size() && found < 0; ++i)
                    if (text[i].startsWith(name))
                        found = i;
                ASSERT_GT(found, at) << key << " not after the slot before it";
                at = found;
            }
    }

    const QString point = QLocale().decimalPoint();
    EXPECT_TRUE(text.contains("V1 1" + point + "000000E+27 kV")) << text.join('\n').toStdString();
}

// From the file window: the file's settings and where they came from, no snapshot, and the
// device is not asked.
TEST_F(Report, FromAFileHoldsItsSettingsOnly)
{
    if (!pdftotextRuns())
        GTEST_SKIP() << "pdftotext cannot be run here";
    const QString file = dir.filePath("customer.bin");
    ASSERT_EQ(configfile::save(file), configfile::Result::Ok);
    const configfile::Image image = deviceImage();
    for (int k = 0; k < 8; ++k) // the device changes after the save: the file is reported
        sim->setReg(816 + k, 0);
    script({file});
    menu("MENU_OPEN_CONFIG");
    QWidget *w = configview_file_window();
    ASSERT_NE(w, nullptr);
    auto *button = w->findChild<QPushButton *>("CONFIG_FILE_REPORT");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), label(732));
    const QString pdf = dir.filePath("customer.pdf");
    sim->clearRequests();
    script({pdf});
    button->click();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(messages().last(), label(759) + " | " + label(771) + "\n" + QDir::toNativeSeparators(pdf));

    const QStringList text = lines(pdfText(pdf));
    expectEverySetting(text, image);
    EXPECT_TRUE(text.join('\n').contains(QDir::toNativeSeparators(file)));
    for (int absent : {231, 405, 754, 757, 758, 769})
        EXPECT_FALSE(text.contains(label(absent)) || text.join('\n').contains(label(absent) + " "))
            << label(absent).toStdString();
}

// A report that cannot be written says so and leaves nothing under the chosen name; an
// existing file there stays as it was.
TEST_F(Report, AFailedWriteSaysSoAndLeavesNothing)
{
    const QString plain = dir.filePath("plain.txt");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept");
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const struct {
        const char *what;
        QString path;
    } cases[] = {
        {"inside a file", plain + "/report.pdf"},
        {"in a missing folder", dir.filePath("missing/report.pdf")},
        {"over a folder", dir.filePath("folder")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        popups->seen.clear();
        script({c.path});
        menu("MENU_EXPORT_REPORT");
        const QStringList shown = messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(label(759) + " | " + label(760) + "\n"
                                        + QDir::toNativeSeparators(c.path)))
            << shown[0].toStdString();
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept");
    EXPECT_EQ(QDir(dir.filePath("folder")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{"folder", "plain.txt"})); // no temporary file left behind
}

// A device that stops answering during the read, and no device at all: a message, no file.
TEST_F(Report, NoReportWithoutAWholeRead)
{
    // The snapshot's last read (the digital state) goes unanswered.
    const QString pdf = dir.filePath("device.pdf");
    faultAfter(12, sim::Fault::Exception);
    script({pdf});
    menu("MENU_EXPORT_REPORT");
    EXPECT_EQ(messages(), QStringList{label(759) + " | " + label(773)});
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(readStarts().back(), 100);

    Brix_Cerrar_Puerto(Puerto);
    popups->seen.clear();
    menu("MENU_EXPORT_REPORT"); // no file chooser either
    EXPECT_EQ(messages(), QStringList{label(759) + " | " + label(772)});
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

} // namespace
