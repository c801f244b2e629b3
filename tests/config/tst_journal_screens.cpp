// The change history of the configuration screens: a save on each screen leaves one record
// with the bytes the screen read as the bytes before and the bytes the device now holds as
// the bytes written, without one request more; a refused save is recorded as refused; a
// history that cannot be written never stops a save, and the screen says so.
#include "journal/journal.h"
#include "journal/recorder.h"
#include "link/link.h"
#include "screens/config/config.h"
#include "screens/config/equipo.h"
#include "screens/config/in_out.h"
#include "screens/kit/device_screen.h"
#include "screens/passwords/passwords.h"
#include "tests/config/screensfixture.h"
#include "ui/runtime.h"

#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

using namespace cfgtest;

// One screen's test data. It holds how to open the screen, its save callback, the status label, a
// field to edit, and the register block the save writes. The history record must report that same
// block.
struct JournalScreen {
    const char *name;
    Which which;
    int panel; // the resource; its open panel from kit::DeviceScreen::openPanel
    Callback save;
    const char *status;
    const char *field;
    int start, count; // the block the save writes
};

// Output 1 and output 2 share their status and field ids and differ only in their blocks: 17
// registers each, from 124 and from 163. Equipment writes 11 registers from 804, and the digital
// inputs one register at 815.
const JournalScreen kJournalScreens[] = {
    {"equipment", Which::Equipment, PANEL_CONF_EQUIPO, TVK_new_Guardar_Conf_Equipo,
     "CONF_EQUIPO_ESTADO", "CONF_EQUIPO_813", 804, 11},
    {"analogInput", Which::AnalogInput, PANEL_IN_ANAL, TVK_new_Guardar_Anal_In, "IN_ANAL_ORIGEN",
     "IN_ANAL_X1", 106, 14},
    {"output1", Which::Output1, PANEL_OUT_ANAL, TVK_new_Guardar_Anal_Out, "OUT_ANAL_ORIGEN",
     "OUT_ANAL_Y3", 124, 17},
    {"output2", Which::Output2, PANEL_OUT_ANAL_2, TVK_new_Guardar_Anal_Out_2, "OUT_ANAL_ORIGEN",
     "OUT_ANAL_Y3", 163, 17},
    {"digitalInputs", Which::DigitalInputs, PANEL_OUT_DIGITAL, TVK_new_Guardar_Out_Digital,
     "OUT_DIGITAL_ORIGEN", "OUT_DIGITAL_CONF_ENTRADA_1", 815, 1},
};

class JournalScreens : public ScreensFixture {
protected:
    // Keeps the base screens setup and changes only labelCount.
    testsupport::DeviceSetup setup() const override
    {
        testsupport::DeviceSetup s = ScreensFixture::setup();
        s.labelCount = 860;
        return s;
    }
    // TVK_DATA_DIR is pointed at a fresh temporary directory before journal::start, so each test's
    // history goes there. takeWriteFailure is called once right after the start, and its result is
    // not used.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ASSERT_TRUE(data.isValid());
        qputenv("TVK_DATA_DIR", data.path().toUtf8());
        journal::start();
        journal::takeWriteFailure();
    }
    // Runs in the reverse order of SetUp: the journal stops before the directory variable is
    // removed and the device fixture is torn down.
    void TearDown() override
    {
        journal::stop();
        qunsetenv("TVK_DATA_DIR");
        DeviceFixture::TearDown();
    }

    // Reads the simulator's registers directly, without a request, as big-endian bytes. For
    // example, a register holding 0x1234 appends 0x12 and then 0x34, and a count of 11 gives 22
    // bytes.
    QByteArray device(int start, int count) const
    {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b.append(char(sim->reg(start + i) >> 8)).append(char(sim->reg(start + i)));
        return b;
    }

    // The temporary directory is removed with the fixture, so no history outlives a test.
    QTemporaryDir data;
};

TEST_F(JournalScreens, EachSaveLeavesOneRecordWithTheBytesBeforeAndAfter)
{
    // All screens run in one journal, one after the other, so record counts are checked against
    // had and not as absolute numbers.
    for (const JournalScreen &s : kJournalScreens) {
        SCOPED_TRACE(s.name);
        const int p = open(s.which);
        const QByteArray before = device(s.start, s.count);
        edit(p, s.field);
        // A refused save first: recorded as refused, with the device's exception code.
        sim->clearRequests();
        // faultAfter makes the save's write come back as an exception with code 4, and the record
        // must carry that code.
        faultAfter(0, sim::Fault::Exception, 4);
        const qsizetype had = journal::readAll().size();
        commit(s.save, p);
        QList<journal::Record> all = journal::readAll();
        ASSERT_EQ(all.size(), had + 1);
        EXPECT_EQ(all.last().outcome, journal::Outcome::Refused);
        EXPECT_EQ(all.last().exceptionCode, 4);
        // The one request is the refused write itself; nothing is read to fill in the bytes
        // before.
        EXPECT_EQ(requests().size(), 1u) << "the screen's read image stands for the bytes before";

        sim->clearRequests();
        commit(s.save, p);
        EXPECT_EQ(requests().size(), 1u) << "one write, nothing read for the history";
        all = journal::readAll();
        ASSERT_EQ(all.size(), had + 2);
        const journal::Record &r = all.last();
        EXPECT_EQ(r.outcome, journal::Outcome::Taken);
        EXPECT_EQ(r.start, s.start);
        EXPECT_EQ(r.count, s.count);
        ASSERT_TRUE(r.before.has_value());
        // The bytes before are the block as it stood before the edit, which the screen took from
        // its own read. The bytes written must equal what the device holds afterwards.
        EXPECT_EQ(r.before->toHex(), before.toHex());
        EXPECT_EQ(r.written.toHex(), device(s.start, s.count).toHex());
        // The edit must have changed the block; otherwise the before and after comparison would
        // prove nothing.
        EXPECT_NE(r.written, *r.before);
        EXPECT_EQ(r.tcpPort, TCP_Puerto);
        EXPECT_EQ(r.address, Identidad);
        EXPECT_FALSE(r.source.isEmpty());

        // Saved again with no edit: the image now holds what was written.
        sim->clearRequests();
        // The success above updated the screen's image to the written bytes, so this save records
        // equal bytes before and after.
        commit(s.save, p);
        all = journal::readAll();
        EXPECT_EQ(all.last().before, all.last().written);
    }
}

// A plain file named "blocker" sits where the history path needs a directory, so blocker/history
// cannot be created. The save must still reach the device and end as Saved. The status must begin
// with the Saved label and also hold label 800.
TEST_F(JournalScreens, AHistoryThatCannotBeWrittenNeverStopsASave)
{
    QFile blocker(data.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TVK_DATA_DIR", data.filePath("blocker/history").toUtf8());
    // Entry 1 is the analog input screen.
    const JournalScreen &s = kJournalScreens[1];
    const int p = open(s.which);
    const QByteArray before = device(s.start, s.count);
    edit(p, s.field);
    commit(s.save, p);
    EXPECT_NE(device(s.start, s.count), before) << "the save went on";
    EXPECT_EQ(kit::DeviceScreen::of(p)->state(), kit::State::Saved);
    EXPECT_TRUE(text(p, s.status).startsWith(L(kit::stateLabel(kit::State::Saved))));
    EXPECT_TRUE(text(p, s.status).contains(L(800))) << text(p, s.status).toStdString();
}

TEST_F(JournalScreens, ATornLastLineNeverStopsASave)
{
    {
        // Scoped so the QFile closes and flushes the torn line before the screen saves.
        QFile f(journal::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A record cut off in the middle of an object, with no closing brace and no newline.
        f.write(R"({"id":41,"time":"2024-01-01T00:00:00.000Z","link":{"po)");
    }
    const JournalScreen &s = kJournalScreens[0];
    const int p = open(s.which);
    edit(p, s.field);
    commit(s.save, p);
    EXPECT_EQ(kit::DeviceScreen::of(p)->state(), kit::State::Saved);
    EXPECT_FALSE(text(p, s.status).contains(L(800)));
    const QList<journal::Record> all = journal::readAll();
    // Only the new record is read back: the torn line is not returned as a record.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].start, 804);
}

} // namespace
