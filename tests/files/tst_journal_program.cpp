// The change history of the program's writes outside the screens: File → Load records each
// range with the bytes the device held, read just before its write (the only added request);
// password changes are recorded without their values; a record is undone only while the
// device still holds what it wrote; a history that cannot be written never stops a load.
#include "tests/passwords/pwfixture.h"

#include "device/accessors.h"
#include "device/configfile.h"
#include "device/registers.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "journal/undo.h"
#include "link/link.h"
#include "screens/kit/device_screen.h"
#include "screens/passwords/cambio.h"
#include "screens/passwords/config_windows.h"
#include "screens/passwords/passwords.h"
#include "ui/runtime.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace pwtest;

namespace {

class JournalProgram : public PwFixture {
protected:
    void SetUp() override
    {
        PwFixture::SetUp();
        ASSERT_TRUE(data.isValid() && files.isValid());
        qputenv("TVK_DATA_DIR", data.path().toUtf8());
        journal::start();
        journal::takeWriteFailure();
        kit::reportJournalFailures();
        for (const regmap::Range &r : regmap::kConfigRanges)
            for (int k = 0; k < r.count; ++k)
                sim->setReg(r.start + k, quint16((r.start + k) * 41));
    }
    void TearDown() override
    {
        journal::setFailureListener(nullptr);
        journal::stop();
        qunsetenv("TVK_DATA_DIR");
        PwFixture::TearDown();
    }
    QByteArray device(int start, int count) const
    {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b.append(char(sim->reg(start + i) >> 8)).append(char(sim->reg(start + i)));
        return b;
    }
    QByteArray journalText() const
    {
        QFile f(journal::filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A file with every configuration byte changed.
    QString changedFile()
    {
        configfile::Image image{};
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = (unsigned char)(i * 7 + 3);
        const QString path = files.filePath("load.bin");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(configfile::format(image));
        return path;
    }

    QTemporaryDir data, files;
};

TEST_F(JournalProgram, LoadRecordsEachRangeWithTheBytesReadJustBeforeItsWrite)
{
    const QString file = changedFile();
    std::vector<QByteArray> before;
    for (const regmap::Range &r : regmap::kConfigRanges)
        before.push_back(device(r.start, r.count));
    sim->clearRequests();
    script({"1234", "5678", file});
    menu("MENU_CARGAR_CONF");
    EXPECT_EQ(messages(), QStringList{label(287) + " | " + label(285)});

    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 8) << "the two unlocking passwords are no change";
    for (int i = 0; i < 8; ++i) {
        const regmap::Range &r = regmap::kConfigRanges[i];
        SCOPED_TRACE(r.start);
        EXPECT_EQ(all[i].start, r.start);
        EXPECT_EQ(all[i].count, r.count);
        ASSERT_TRUE(all[i].before.has_value());
        EXPECT_EQ(all[i].before->toHex(), before[size_t(i)].toHex());
        EXPECT_EQ(all[i].written.toHex(), device(r.start, r.count).toHex());
        EXPECT_EQ(all[i].source, "file-load");
        EXPECT_EQ(all[i].outcome, journal::Outcome::Taken);
    }
    // The requests: the two passwords, then per range one read of it and its write, then the
    // check of what the device took: every range read back, in the same order (not recorded).
    const std::vector<testsupport::DeviceRequest> sent = requests();
    ASSERT_EQ(sent.size(), 2u + 16u + 8u);
    for (int i = 0; i < 8; ++i) {
        const testsupport::DeviceRequest &check = sent[size_t(18 + i)];
        EXPECT_EQ(check.function, 3);
        EXPECT_EQ(check.start, regmap::kConfigRanges[i].start);
        EXPECT_EQ(check.count, regmap::kConfigRanges[i].count);
    }
    for (int i = 0; i < 8; ++i) {
        const testsupport::DeviceRequest &read = sent[size_t(2 + 2 * i)];
        const testsupport::DeviceRequest &write = sent[size_t(3 + 2 * i)];
        EXPECT_EQ(read.function, 3);
        EXPECT_EQ(read.start, regmap::kConfigRanges[i].start);
        EXPECT_EQ(write.function, 16);
        EXPECT_EQ(write.start, regmap::kConfigRanges[i].start);
    }
}

// A write of ticked settings from the compare window: one record per range sent, the bytes
// before being the device's as the window read them (no read of its own before a write).
TEST_F(JournalProgram, CompareWindowWritesAreRecordedWithTheBytesTheWindowRead)
{
    const QString file = changedFile();
    script({file});
    menu("MENU_COMPARE_CONFIG");
    QWidget *w = configview_compare_window();
    ASSERT_NE(w, nullptr);
    auto *t = w->findChild<QTableWidget *>("CONFIG_COMPARE_TABLE");
    ASSERT_NE(t, nullptr);
    w->findChild<QPushButton *>("CONFIG_COMPARE_NONE")->click();
    // Tick the first setting of the analog input (range 1) and of the relay source (range 6).
    int ticked = 0;
    for (const char *key : {"analog-input.type", "relays.source"})
        for (int row = 0; row < t->rowCount(); ++row)
            if (QTableWidgetItem *i = t->item(row, 1); i && i->data(Qt::UserRole) == QString(key)) {
                t->item(row, 0)->setCheckState(Qt::Checked);
                ++ticked;
            }
    ASSERT_EQ(ticked, 2);
    const QByteArray before106 = device(106, 14), before832 = device(832, 7);
    sim->clearRequests();
    script({"1234", "5678"});
    w->findChild<QPushButton *>("CONFIG_COMPARE_WRITE")->click();

    // Passwords, the two writes, then the two ranges read back: nothing read before a write.
    std::vector<int> functions, starts;
    for (const testsupport::DeviceRequest &r : requests()) {
        functions.push_back(r.function);
        starts.push_back(r.start);
    }
    EXPECT_EQ(functions, (std::vector<int>{16, 16, 16, 16, 3, 3}));
    EXPECT_EQ(starts, (std::vector<int>{802, 803, 106, 832, 106, 832}));

    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].start, 106);
    EXPECT_EQ(all[1].start, 832);
    ASSERT_TRUE(all[0].before && all[1].before);
    EXPECT_EQ(all[0].before->toHex(), before106.toHex());
    EXPECT_EQ(all[1].before->toHex(), before832.toHex());
    EXPECT_EQ(all[0].written.toHex(), device(106, 14).toHex());
    EXPECT_EQ(all[0].source, "file-compare");
}

TEST_F(JournalProgram, ARefusedRangeIsRecordedAsRefused)
{
    const QString file = changedFile();
    sim->clearRequests();
    // Passwords (2), then range 1's read and write, range 2's read: its write is refused.
    faultAfter(5, sim::Fault::Exception, 3);
    script({"1234", "5678", file});
    menu("MENU_CARGAR_CONF");
    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].outcome, journal::Outcome::Taken);
    EXPECT_EQ(all[1].outcome, journal::Outcome::Refused);
    EXPECT_EQ(all[1].exceptionCode, 3);
    EXPECT_EQ(all[1].start, 124);
}

TEST_F(JournalProgram, PasswordChangesAreRecordedWithoutTheirValues)
{
    menu("MENU_CONTRASENA_EQUIPO");
    SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_ACTUAL", "1234");
    SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_NUEVA", "4321");
    SetCtrlVal(password_change_popup(), "CAMBIO_CONTRASENA_REPETIR", "4321");
    EXPECT_EQ(TVK_new_Guardar_Cambio_Cont_E(password_change_popup(), "CAMBIO_CONTRASENA_GUARDAR",
                                            EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(sim->password(0), 4321);
    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 3) << "current, change command, new";
    for (const journal::Record &r : all) {
        EXPECT_TRUE(r.password);
        EXPECT_EQ(r.start, 802);
        EXPECT_TRUE(r.written.isEmpty());
    }
    const QByteArray text = journalText();
    for (const char *secret : {"1234", "4321", "04d2", "10e1", "04D2", "10E1", "9999", "270f"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // The protection switch uses the same sequence: recorded the same way, no value either.
    script({"4321", "5678"});
    menu("MENU_QUITAR_CONTRASENA");
    EXPECT_EQ(journal::readAll().size(), 9);
    EXPECT_FALSE(journalText().contains("4321"));
    EXPECT_FALSE(journalText().contains("5678"));
    EXPECT_FALSE(journalText().contains("162e"));
}

TEST_F(JournalProgram, UndoRestoresTheDeviceExactlyOnlyWhileItHoldsWhatWasWritten)
{
    const QByteArray before = device(106, 14);
    QByteArray fresh = before;
    for (char &c : fresh)
        c = char(c ^ 0x5A);
    ASSERT_EQ(TVK_new_Brix_Escribir_Rango(Puerto, Identidad, 106, 14,
                                          reinterpret_cast<const unsigned char *>(fresh.constData()),
                                          Telefono, TCP_Puerto, IP), 1);
    const journal::Record written = journal::readAll().last();
    EXPECT_EQ(*written.before, before);

    // Someone else changed one register since: nothing is written, the difference is named.
    sim->setReg(108, quint16(sim->reg(108) ^ 1));
    sim->clearRequests();
    journal::UndoCheck check = journal::checkUndo(written);
    EXPECT_EQ(check.status, journal::UndoStatus::Differs);
    ASSERT_FALSE(check.differences.isEmpty());
    EXPECT_EQ(check.differences[0].key, "analog-input.x1");
    EXPECT_EQ(journal::applyUndo(written, check), -1);
    EXPECT_TRUE(writes().empty());

    // Back as the record left it: the undo writes the bytes before, and is recorded.
    sim->setReg(108, quint16(sim->reg(108) ^ 1));
    check = journal::checkUndo(written);
    ASSERT_EQ(check.status, journal::UndoStatus::Ready);
    sim->clearRequests();
    EXPECT_EQ(journal::applyUndo(written, check), 1);
    EXPECT_EQ(device(106, 14).toHex(), before.toHex());
    EXPECT_EQ(requests().size(), 1u) << "the check's read stands for the bytes before";
    const journal::Record undo = journal::readAll().last();
    EXPECT_EQ(undo.undoOf, written.id);
    EXPECT_EQ(*undo.before, fresh);
    EXPECT_EQ(undo.written, before);

    // A password write is never undone.
    journal::Record password = written;
    password.password = true;
    EXPECT_EQ(journal::undoable(password).status, journal::UndoStatus::NotUndoable);
    journal::Record wide = written;
    wide.start = 801;
    EXPECT_EQ(journal::undoable(wide).status, journal::UndoStatus::NotUndoable);
}

TEST_F(JournalProgram, AHistoryThatCannotBeWrittenNeverStopsALoad)
{
    QFile blocker(data.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TVK_DATA_DIR", data.filePath("blocker/history").toUtf8());
    const QString file = changedFile();
    script({"1234", "5678", file});
    menu("MENU_CARGAR_CONF");
    EXPECT_EQ(device(106, 14), QByteArray::fromHex("030a11181f262d343b424950575e656c737a81888f969da4abb2b9c0")
                                   .left(28));
    ASSERT_TRUE(testsupport::waitUntil([&] { return messages().size() >= 2; }, 5000));
    EXPECT_EQ(messages()[0], label(287) + " | " + label(285));
    EXPECT_TRUE(messages()[1].startsWith(label(801) + " | " + label(802))) << messages()[1].toStdString();
    // Known before the writes: none of them pays for a read the history cannot keep.
    std::vector<int> functions;
    for (const testsupport::DeviceRequest &r : requests())
        functions.push_back(r.function);
    ASSERT_EQ(functions.size(), 2u + 8u + 8u) << "passwords, the eight writes, the eight read back";
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(functions[i], 16) << i;
}

// A record whose line names another place to read the block back than where it was written
// (the model/version registers at 839 for a record of the equipment's 804) is no record: the
// check never reads 839 to let a write at 804 through, and the device is not touched.
TEST_F(JournalProgram, AForgedRecordIsNeverUndoneAndTheDeviceIsUntouched)
{
    QByteArray at839 = device(839, 8), at804 = device(804, 8);
    QByteArray line = QByteArrayLiteral(
        R"({"id":1,"time":"2024-05-01T10:00:00.000Z","link":{"port":%P,"address":%A,"ip":"%I","tcpPort":%T},)"
        R"("start":804,"count":8,"readStart":839,"before":"00110000000000000000000000000000","written":"%W","outcome":"taken"})");
    line.replace("%P", QByteArray::number(Puerto)).replace("%A", QByteArray::number(Identidad))
        .replace("%I", IP).replace("%T", QByteArray::number(TCP_Puerto)).replace("%W", at839.toHex());
    QFile f(journal::filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(line + "\n");
    f.close();

    sim->clearRequests();
    EXPECT_TRUE(journal::readAll().isEmpty());
    const journal::Lookup found = journal::lookUp(1);
    EXPECT_EQ(found.kind, journal::Lookup::Damaged);
    // The same record put together in memory is read back at 804, where it is written: the
    // device holds something else there, and nothing is written.
    journal::Record r;
    r.id = 1;
    r.port = Puerto;
    r.address = Identidad;
    r.start = 804;
    r.count = 8;
    r.written = at839;
    r.before = QByteArray::fromHex("00110000000000000000000000000000");
    EXPECT_EQ(r.readFrom(), 804);
    const journal::UndoCheck check = journal::checkUndo(r);
    EXPECT_EQ(check.status, journal::UndoStatus::Differs);
    EXPECT_EQ(journal::applyUndo(r, check), -1);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(device(804, 8).toHex(), at804.toHex());
    EXPECT_EQ(device(839, 8).toHex(), at839.toHex());
}

// A write over the energy counter reset is in the history, without a read before it, and is
// never undone.
TEST_F(JournalProgram, TheEnergyResetIsRecordedAndNeverUndone)
{
    unsigned char password[2] = {0x04, 0xD2}; // 1234: the reset needs it
    ASSERT_EQ(TVK_new_Brix_Escribir_Contrasena_E(Puerto, Identidad, password, Telefono, TCP_Puerto, IP), 1);
    sim->clearRequests();
    const unsigned char zero[2] = {0, 0};
    ASSERT_EQ(TVK_new_Brix_Escribir_Rango(Puerto, Identidad, 1000, 1, zero, Telefono, TCP_Puerto, IP), 1);
    EXPECT_EQ(requests().size(), 1u) << "nothing read before a command";
    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].start, 1000);
    EXPECT_EQ(all[0].written, QByteArray::fromHex("0000"));
    const journal::UndoCheck c = journal::undoable(all[0]);
    EXPECT_EQ(c.status, journal::UndoStatus::NotUndoable);
    EXPECT_EQ(c.label, 850);
    sim->clearRequests();
    EXPECT_EQ(journal::applyUndo(all[0], journal::checkUndo(all[0])), -1);
    EXPECT_TRUE(requests().empty());
}

} // namespace
