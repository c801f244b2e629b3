// The File menu's windows by setting name, with real widgets against the simulated device:
// a file opened without a device, the compare window (differences, counts, model, ticked
// writes of whole ranges) and the check after a load or a write that lists what a device
// which clamps a register did not take.
#include "tests/passwords/pwfixture.h"
#include "tests/files/file_helpers.h"

#include "device/configfile.h"
#include "device/registers.h"
#include "device/settings_view.h"
#include "screens/passwords/config_windows.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace pwtest;
using namespace filetest;

namespace {

class ConfigWindows : public PwFixture {
protected:
    void SetUp() override
    {
        PwFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        fillConfigRanges(*sim, 37, true);
        file = dir.filePath("customer.bin");
        ASSERT_EQ(configfile::save(file), configfile::Result::Ok);
        sim->clearRequests();
    }

    // The keys of a table's setting rows (group rows have none), in order.
    static QStringList keys(QTableWidget *t, int column)
    {
        QStringList out;
        for (int row = 0; row < t->rowCount(); ++row)
            if (QTableWidgetItem *i = t->item(row, column); i && i->data(Qt::UserRole).isValid())
                out << i->data(Qt::UserRole).toString();
        return out;
    }
    static int rowOf(QTableWidget *t, int column, const QString &key)
    {
        for (int row = 0; row < t->rowCount(); ++row)
            if (QTableWidgetItem *i = t->item(row, column); i && i->data(Qt::UserRole) == key)
                return row;
        return -1;
    }
    template <class W>
    static W *child(QWidget *w, const char *name)
    {
        return w ? w->findChild<W *>(name) : nullptr;
    }

    QTemporaryDir dir;
    QString file;
};

TEST_F(ConfigWindows, OpenFileShowsEverySettingWithoutTheDevice)
{
    configview_label_menu(GetPanelMenuBar(principal)); // as the program labels its menu
    EXPECT_EQ(menuText("MENU_OPEN_CONFIG"), label(730));
    EXPECT_EQ(menuText("MENU_COMPARE_CONFIG"), label(731));
    script({file});
    menu("MENU_OPEN_CONFIG");
    QWidget *w = configview_file_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowTitle().contains("customer.bin"));
    auto *t = child<QTableWidget>(w, "CONFIG_FILE_TABLE");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(keys(t, 0).size(), int(settingsview::settings().size()));
    const int mode = rowOf(t, 0, "relay1.mode");
    ASSERT_GE(mode, 0);
    EXPECT_EQ(t->item(mode, 0)->text(), label(406));
    EXPECT_EQ(t->item(mode, 1)->text(), "4");
    EXPECT_EQ(t->item(mode, 3)->text(), label(219));
    EXPECT_EQ(t->item(rowOf(t, 0, "relay1.value1"), 1)->text(), "23.05");
    EXPECT_FALSE(t->item(mode, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(requests().empty()); // the file alone
    EXPECT_TRUE(messages().isEmpty());

    // Not a configuration file: the load's message, no window.
    configview_reset_for_tests();
    const QString bad = dir.filePath("bad.bin");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1 2 3");
    f.close();
    script({bad});
    menu("MENU_OPEN_CONFIG");
    EXPECT_EQ(configview_file_window(), nullptr);
    EXPECT_EQ(messages(), QStringList{label(733) + " | " + label(531) + "\n" + bad});
}

// One setting changed in each range of the device: exactly those are listed with the counts;
// two of them ticked are written as their two ranges, whole, from the device's bytes.
TEST_F(ConfigWindows, CompareListsTheDifferencesAndWritesOnlyTheTicked)
{
    const std::pair<int, const char *> changes[] = {
        {107, "analog-input.curve-mode"}, {125, "analog-output-1.variable"},
        {160, "potentiometer4.maximum"},  {814, "equipment.demand-period"},
        {828, "relay2.value1"},           {838, "relays.source"},
        {929, "relay2.f5.value"},         {164, "analog-output-2.variable"}};
    QStringList changed;
    for (auto [reg, key] : changes) {
        sim->setReg(reg, quint16(sim->reg(reg) ^ 0x0100));
        changed << key;
    }
    script({file});
    menu("MENU_COMPARE_CONFIG");
    QWidget *w = configview_compare_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(readStarts(), (std::vector<int>{106, 124, 153, 806, 821, 832, 900, 163, 839}));
    EXPECT_TRUE(writes().empty());
    auto *t = child<QTableWidget>(w, "CONFIG_COMPARE_TABLE");
    ASSERT_NE(t, nullptr);
    QStringList listed = keys(t, 1), expected = changed;
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(child<QLabel>(w, "CONFIG_COMPARE_COUNTS")->text(), label(737).arg(8).arg(85));
    // The device named as its model/version screen reads it.
    EXPECT_EQ(child<QLabel>(w, "CONFIG_COMPARE_DEVICE")->text(), label(738).arg("TVK-A1", "V2.07-b113"));

    // Tick only the curve mode (range 1) and the relay source (range 6).
    child<QPushButton>(w, "CONFIG_COMPARE_NONE")->click();
    for (const char *key : {"relays.source", "analog-input.curve-mode"})
        t->item(rowOf(t, 1, key), 0)->setCheckState(Qt::Checked);
    const quint16 unticked828 = sim->reg(828), unticked107file = quint16((107 * 37) & 0xFFFF);
    sim->clearRequests();
    popups->seen.clear();
    script({"1234", "5678"});
    child<QPushButton>(w, "CONFIG_COMPARE_WRITE")->click();

    EXPECT_EQ(prompts(), QStringList({label(191) + " | " + label(192), label(191) + " | " + label(190)}));
    const std::vector<Write> sent = writes();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], (Write{802, {1234}}));
    EXPECT_EQ(sent[1], (Write{803, {5678}}));
    EXPECT_EQ(sent[2].start, 106);
    EXPECT_EQ(sent[3].start, 832);
    EXPECT_EQ(sent[3].values.size(), 7u); // the whole range
    EXPECT_EQ(sim->reg(107), unticked107file);   // ticked: the file's value
    EXPECT_EQ(sim->reg(838), quint16(838 * 37)); // ticked
    EXPECT_EQ(sim->reg(828), unticked828);       // not ticked: the device's value stays
    EXPECT_EQ(sim->reg(125), quint16((125 * 37) ^ 0x0100));
    EXPECT_EQ(messages(), QStringList{label(753) + " | " + label(749)});
    EXPECT_EQ(configview_check_window(), nullptr); // the device took both
    // The window now holds what the device holds: six left.
    EXPECT_EQ(keys(t, 1).size(), 6);
    EXPECT_EQ(child<QLabel>(w, "CONFIG_COMPARE_COUNTS")->text(), label(737).arg(6).arg(87));
}

// A device that clamps relay 1's value 1: after a load and after a write from the compare
// window the check window names that setting and nothing else.
TEST_F(ConfigWindows, TheCheckNamesWhatTheDeviceDidNotTake)
{
    for (const regmap::Range &r : regmap::kConfigRanges)
        for (int k = 0; k < r.count; ++k)
            sim->setReg(r.start + k, 0);
    sim->setFault(sim::Fault::Clamp, 817, true);
    script({"1234", "5678", file});
    menu("MENU_CARGAR_CONF");
    EXPECT_EQ(messages(), QStringList{label(287) + " | " + label(285)});
    QWidget *check = configview_check_window();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(child<QLabel>(check, "CONFIG_CHECK_TEXT")->text(), label(744));
    auto *t = child<QTableWidget>(check, "CONFIG_CHECK_TABLE");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(keys(t, 0), QStringList{"relay1.value1"});
    EXPECT_EQ(t->item(0, 1)->text(), "23.05");
    EXPECT_EQ(t->item(0, 2)->text(), "1");
    // The load's own requests first, then the eight ranges read back.
    std::vector<int> order;
    for (const testsupport::DeviceRequest &r : requests())
        order.push_back(r.function * 10000 + r.start);
    EXPECT_EQ(order, (std::vector<int>{160802, 160803, 160106, 160124, 160153, 160806, 160821,
                                       160832, 160900, 160163, 30106, 30124, 30153, 30806,
                                       30821, 30832, 30900, 30163}));

    // The compare window: relay 1's value 1 differs again; writing it is caught the same way.
    configview_reset_for_tests();
    popups->seen.clear();
    script({file});
    menu("MENU_COMPARE_CONFIG");
    QWidget *w = configview_compare_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(keys(child<QTableWidget>(w, "CONFIG_COMPARE_TABLE"), 1), QStringList{"relay1.value1"});
    script({"1234", "5678"});
    child<QPushButton>(w, "CONFIG_COMPARE_WRITE")->click();
    check = configview_check_window();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(keys(child<QTableWidget>(check, "CONFIG_CHECK_TABLE"), 0), QStringList{"relay1.value1"});

    // A load into a device that takes everything: no check window.
    sim->setFault(sim::Fault::None);
    configview_reset_for_tests();
    popups->seen.clear();
    script({"1234", "5678", file});
    menu("MENU_CARGAR_CONF");
    EXPECT_EQ(messages(), QStringList{label(287) + " | " + label(285)});
    EXPECT_EQ(configview_check_window(), nullptr);

    // A device that stops answering after the load's writes: the check says it is not checked.
    sim->setFaultAfter(10, sim::Fault::Silence, 0, true);
    popups->seen.clear();
    script({"1234", "5678", file});
    menu("MENU_CARGAR_CONF");
    EXPECT_EQ(messages(), QStringList{label(287) + " | " + label(285)});
    check = configview_check_window();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(child<QLabel>(check, "CONFIG_CHECK_TEXT")->text(), label(747));
    sim->setFault(sim::Fault::None);
}

// A write from the compare window that the device stops: a warning names the ticked setting
// of the range it did not take, the range's registers and the device's reason; the range
// before it was written, nothing after it was sent.
TEST_F(ConfigWindows, AStoppedWriteNamesTheSettingTheRangeAndTheReason)
{
    const struct {
        const char *what;
        sim::Fault fault;
        int param;
        QStringList reason; // what the warning says of the device's reason
    } cases[] = {
        {"refused", sim::Fault::Exception, 2, {label(21), label(586) + " 2", label(706)}},
        {"silent", sim::Fault::Silence, 0, {label(24)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One setting differs from the file in each of three ranges: the analog input's curve
        // mode (106..119), relay 2's value 1 (821..830) and the relay source (832..838).
        for (int reg : {107, 828, 838})
            sim->setReg(reg, quint16(((reg * 37) & 0xFFFF) ^ 0x0100));
        configview_reset_for_tests();
        script({file});
        menu("MENU_COMPARE_CONFIG");
        QWidget *w = configview_compare_window();
        ASSERT_NE(w, nullptr);
        auto *t = child<QTableWidget>(w, "CONFIG_COMPARE_TABLE");
        ASSERT_EQ(keys(t, 1).size(), 3);
        child<QPushButton>(w, "CONFIG_COMPARE_ALL")->click();
        sim->clearRequests();
        popups->seen.clear();
        // The two passwords and the first range are taken; the second range is not.
        sim->setFaultAfter(3, c.fault, c.param);
        script({"1234", "5678"});
        child<QPushButton>(w, "CONFIG_COMPARE_WRITE")->click();
        sim->setFault(sim::Fault::None);

        std::vector<int> starts;
        for (const Write &x : writes())
            starts.push_back(x.start);
        EXPECT_EQ(starts, (std::vector<int>{802, 803, 106, 821})) << "nothing after the stop";
        const QList<ui::PopupRequest> said = [&] {
            QList<ui::PopupRequest> out;
            for (const ui::PopupRequest &r : popups->seen)
                if (r.kind == ui::PopupKind::Message)
                    out << r;
            return out;
        }();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].warning) << "a warning, not an information";
        EXPECT_EQ(said[0].title, label(753));
        const QString text = said[0].text;
        const settingsview::Setting *stopped = settingsview::find("relay2.value1");
        ASSERT_NE(stopped, nullptr);
        EXPECT_TRUE(text.contains(settingsview::name(*stopped))) << text.toStdString();
        EXPECT_FALSE(text.contains(settingsview::name(*settingsview::find("relays.source"))))
            << "only the range that was stopped";
        EXPECT_TRUE(text.contains("821")) << text.toStdString();
        EXPECT_TRUE(text.contains("830")) << text.toStdString();
        for (const QString &r : c.reason)
            EXPECT_TRUE(text.contains(r)) << r.toStdString() << " in " << text.toStdString();
        EXPECT_NE(text, label(286));
        EXPECT_EQ(configview_check_window(), nullptr);
    }
}

} // namespace
