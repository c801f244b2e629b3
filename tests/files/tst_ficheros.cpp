// The File menu of the main window: save and load of configuration files with their
// prompts, file choosers, messages and quiet cancels.
#include "tests/passwords/pwfixture.h"
#include "tests/files/file_helpers.h"
#include "tests/support/system.h"

#include "device/configfile.h"
#include "device/registers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pwtest;

using namespace filetest;

namespace {

// Adds a temporary folder for the files each test saves or loads, and fills the simulated device's
// configuration ranges with known values before every test.
class Ficheros : public PwFixture {
protected:
    void SetUp() override
    {
        PwFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Each configuration register gets its address times 41, cut to 16 bits, so a load that
        // restores them differs from zeros; register 806 holds 806 * 41 = 33046.
        fillConfigRanges(*sim, 41);
    }
    QString path(const char *name) const { return dir.filePath(name); }
    QString message(int title, int text) const { return label(title) + " | " + label(text); }
    // Only the first register of each write, in the order sent, which is enough to see where a
    // load stopped.
    std::vector<int> writeStarts() const
    {
        std::vector<int> out;
        for (const Write &w : writes())
            out.push_back(w.start);
        return out;
    }
    // The first file chooser among the popups seen, or null; tests clear popups->seen between
    // steps so an earlier chooser is not found again.
    const ui::PopupRequest *fileChooser() const
    {
        for (const auto &r : popups->seen)
            if (r.kind == ui::PopupKind::FileSelect)
                return &r;
        return nullptr;
    }

    QTemporaryDir dir;
};

TEST_F(Ficheros, SaveFromTheMenu)
{
    const QString file = path("device.bin");
    script({file});
    menu("MENU_GUARDAR_CONF");
    const ui::PopupRequest *chooser = fileChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title, "Select file name");
    EXPECT_EQ(chooser->fileSpec, "*.bin");
    EXPECT_TRUE(chooser->save);
    EXPECT_EQ(messages(), QStringList{message(288, 283)});
    EXPECT_EQ(readStarts(), std::vector<int>(std::begin(kStarts), std::end(kStarts)));
    // The saved file holds each register as its high byte and low byte in decimal, each followed
    // by a space, range after range in kConfigRanges order; 0x1234 gives "18 52 ".
    QByteArray expected;
    for (const regmap::Range &r : regmap::kConfigRanges)
        for (int k = 0; k < r.count; ++k) {
            const int v = sim->reg(r.start + k);
            expected += QByteArray::number(v >> 8) + ' ' + QByteArray::number(v & 0xFF) + ' ';
        }
    EXPECT_EQ(readAll(file), expected);
}

TEST_F(Ficheros, AFailedSaveKeepsTheBackupTheOperatorChoseToOverwrite)
{
    const QString file = path("backup.bin");
    const QByteArray old = "the good old backup";
    ASSERT_TRUE(writeFile(file, old));
    script({file});
    // The device answers with exception code 4 partway through the reads, so the save fails after
    // the operator chose to overwrite the file.
    faultAfter(4, sim::Fault::Exception, 4);
    menu("MENU_GUARDAR_CONF");
    EXPECT_EQ(messages(), QStringList{message(288, 284)});
    EXPECT_EQ(readAll(file), old);
    // No temporary or partial file is left beside the backup.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"backup.bin"});

    // A file that cannot be created: said so, and the device is not read.
    sim->clearRequests();
    popups->seen.clear();
    // The folder does not exist, so the file cannot be created; the message carries labels 288 and
    // 532 followed by the system's reason.
    script({path("missing-folder/x.bin")});
    menu("MENU_GUARDAR_CONF");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(label(288) + " | " + label(532))) << messages()[0].toStdString();
    EXPECT_EQ(sim->requestCount(), 0);

    // Nothing chosen: nothing happens.
    popups->seen.clear();
    // An empty answer to the chooser is a cancel: no message and no request.
    script({""});
    menu("MENU_GUARDAR_CONF");
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Ficheros, AFifoChosenAsTheFileIsNeitherReplacedNorWaitedOn)
{
    const QString fifo = path("pipe");
    // Where no FIFO can be made, the test is skipped rather than failed.
    if (!testsupport::makeFifo(fifo))
        GTEST_SKIP() << "no FIFO on this system";
    sim->clearRequests();
    script({fifo});
    menu("MENU_GUARDAR_CONF");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], label(288) + " | " + label(532) + "\n" + fifo);
    EXPECT_EQ(sim->requestCount(), 0); // refused before the device is read
    // The FIFO is still there and was not replaced by a regular file.
    EXPECT_TRUE(testsupport::isFifo(fifo));

    // Loading from it: refused at once, nothing written after the passwords.
    popups->seen.clear();
    // Answers are taken in prompt order: the equipment password, the relay password, then the file
    // name.
    script({"1234", "5678", fifo});
    menu("MENU_CARGAR_CONF");
    EXPECT_EQ(writeStarts(), (std::vector<int>{802, 803}));
    EXPECT_EQ(messages(), QStringList{label(287) + " | " + label(533) + "\n" + fifo});
}

TEST_F(Ficheros, LoadAsksForBothPasswordsThenWritesTheRanges)
{
    const QString file = path("device.bin");
    ASSERT_EQ(configfile::save(file), configfile::Result::Ok);
    for (const regmap::Range &r : regmap::kConfigRanges)
        for (int k = 0; k < r.count; ++k)
            sim->setReg(r.start + k, 0);
    sim->clearRequests();

    script({"1234", "5678", file});
    menu("MENU_CARGAR_CONF");
    // The equipment password (192) is asked first and the relay password (190) second, each masked
    // and at most four characters long.
    EXPECT_EQ(prompts(), QStringList({label(191) + " | " + label(192), label(191) + " | " + label(190)}));
    for (const ui::PopupRequest &r : promptRequests()) {
        EXPECT_TRUE(r.masked);
        EXPECT_EQ(r.maxLength, 4);
    }
    ASSERT_NE(fileChooser(), nullptr);
    EXPECT_FALSE(fileChooser()->save);
    EXPECT_EQ(messages(), QStringList{message(287, 285)});
    const std::vector<Write> sent = writes();
    // Two password writes (802, 803), then one write per range, in the order of kStarts.
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[0], (Write{802, {1234}}));
    EXPECT_EQ(sent[1], (Write{803, {5678}}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sent[size_t(i) + 2].start, kStarts[i]);
    for (const regmap::Range &r : regmap::kConfigRanges)
        for (int k = 0; k < r.count; ++k)
            EXPECT_EQ(sim->reg(r.start + k), quint16((r.start + k) * 41)) << r.start + k;
}

TEST_F(Ficheros, LoadStopsWhereTheOperatorOrTheDeviceSaysSo)
{
    const QString file = path("device.bin");
    ASSERT_EQ(configfile::save(file), configfile::Result::Ok);
    const QString bad = path("notes.bin");
    ASSERT_TRUE(writeFile(bad, "remember to buy milk"));
    const QString refused = message(325, 326);
    const QString notConfig = label(287) + " | " + label(531) + "\n" + bad;
    const QString notANumber = "ERROR | " + label(530);

    // The answers are given in order to the prompts and choosers; sent lists the first register of
    // each write, and shown lists the messages.
    const struct Case {
        const char *name;
        QStringList answers;
        std::vector<int> sent;
        QStringList shown;
    } cases[] = {
        {"equipment prompt cancelled", {kCancel}, {}, {}},
        {"relay prompt cancelled", {"1234", kCancel}, {802}, {}},
        {"no file chosen", {"1234", "5678", ""}, {802, 803}, {}},
        {"equipment password refused", {"1"}, {802}, {refused}},
        {"relay password refused", {"1234", "1"}, {802, 803}, {refused}},
        {"not a number, asked again", {"ab", "9999", "1234", "5678", ""}, {802, 803},
         {notANumber, notANumber}},
        {"not a configuration file", {"1234", "5678", bad}, {802, 803}, {notConfig}},
        {"a file that cannot be read", {"1234", "5678", dir.path()}, {802, 803},
         {label(287) + " | " + label(533) + "\n" + dir.path()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and popups are reset for each case, so writeStarts() and messages() show only
        // that case.
        sim->clearRequests();
        popups->seen.clear();
        script(c.answers);
        menu("MENU_CARGAR_CONF");
        EXPECT_EQ(writeStarts(), c.sent);
        EXPECT_EQ(messages(), c.shown);
    }

    // A range the device does not take stops the load there.
    sim->clearRequests();
    popups->seen.clear();
    script({"1234", "5678", file});
    // The two passwords and five ranges are taken; the sixth range, at 832, is refused, so the
    // ranges after it are never sent and the load reports failure (286).
    faultAfter(2 + 5, sim::Fault::Exception, 4);
    menu("MENU_CARGAR_CONF");
    EXPECT_EQ(writeStarts(), (std::vector<int>{802, 803, 106, 124, 153, 806, 821, 832}));
    EXPECT_EQ(messages(), QStringList{message(287, 286)});
}

} // namespace
