// The change history of the relay screen: its save and the NO/NC switch each leave one
// record with the bytes the screen read as the bytes before, without a request more.
#include "tests/relays/relfixture.h"

#include "journal/decode.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "screens/relays/reles.h"
#include "ui/runtime.h"

#include <QTemporaryDir>

using namespace reltest;

namespace {

// Gives each test its own journal in a temporary data directory and a relay screen that has
// already been read.
class RelayJournal : public RelFixture {
protected:
    void SetUp() override
    {
        RelFixture::SetUp();
        // TVK_DATA_DIR is set before journal::start so that every record goes to this test's empty
        // directory and not to a shared history.
        ASSERT_TRUE(data.isValid());
        qputenv("TVK_DATA_DIR", data.path().toUtf8());
        journal::start();
        journal::takeWriteFailure();
    }
    void TearDown() override
    {
        // The journal is stopped before its directory variable is removed, which is the reverse of
        // SetUp.
        journal::stop();
        qunsetenv("TVK_DATA_DIR");
        RelFixture::TearDown();
    }
    int openAndRead()
    {
        RelayRegs r;
        r.mode = 2;
        // Value 1 is kept in hundredths: 1250 shows as 12.5, the "before" of the change checked
        // below.
        r.v1 = 1250;
        setRelay(1, r);
        const int p = openScreen();
        readScreen(p);
        // The read's requests are cleared, so later checks see only what the save or switch sends.
        sim->clearRequests();
        popups->seen.clear();
        return p;
    }
    QTemporaryDir data;
};

TEST_F(RelayJournal, ASaveIsOneRecordWithTheBytesTheScreenRead)
{
    const int p = openAndRead();
    // Taken before the edit, this is what the device held and what the record must give as the
    // bytes before.
    const QByteArray before = regBytes(816, 22);
    SetCtrlVal(p, "CONF_RELES_R1_VALOR_1", 13.5);
    EXPECT_EQ(commit(TVK_new_Guardar_Conf_Reles, p, "CONF_RELES_GUARDAR"), 0);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].start, 816);
    // The block is never read again after the screen's own read, so the record's bytes before must
    // come from that read.
    for (int start : readStarts())
        EXPECT_NE(start, 816) << "the screen's read stands for the bytes before";
    // The first request is already the write (function 16), with no read before it.
    EXPECT_EQ(requests()[0].function, 16) << "nothing read before the write";

    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 1);
    const journal::Record &r = all[0];
    EXPECT_EQ(r.start, 816);
    EXPECT_EQ(r.count, 22);
    EXPECT_EQ(r.outcome, journal::Outcome::Taken);
    ASSERT_TRUE(r.before.has_value());
    EXPECT_EQ(r.before->toHex(), before.toHex());
    EXPECT_EQ(r.written.toHex(), regBytes(816, 22).toHex());
    const QList<journal::Change> changed = journal::changes(r);
    QStringList keys;
    for (const journal::Change &c : changed)
        keys << c.key + "=" + c.before + ">" + c.after;
    // The edited value, named; the block also carries the NO/NC state the screen shows (from
    // the digital block), which this fixture leaves apart from register 820.
    EXPECT_TRUE(keys.contains("relay1.value1=12.5>13.5")) << keys.join(';').toStdString();
    for (const journal::Change &c : changed)
        EXPECT_TRUE(c.key == "relay1.value1" || c.key == "relay1.contact") << c.key.toStdString();
}

TEST_F(RelayJournal, TheNoNcSwitchIsOneRecordOfItsRegisterAlone)
{
    const int p = openAndRead();
    const quint16 was = sim->reg(820);
    SetCtrlVal(p, "CONF_RELES_R1_ESTADO", was ? 0 : 1);
    EXPECT_EQ(commit(TVK_new_Estado_R1, p, "CONF_RELES_R1_ESTADO"), 0);
    // Toggling the switch sends only a write of register 820, not the whole 22-register relay
    // block.
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].function, 16);
    EXPECT_EQ(requests()[0].start, 820);

    // Then relay 2's switch, refused by the device: recorded as refused.
    faultAfter(0, sim::Fault::Exception, 4);
    SetCtrlVal(p, "CONF_RELES_R2_ESTADO", sim->reg(831) ? 0 : 1);
    commit(TVK_new_Estado_R2, p, "CONF_RELES_R2_ESTADO");

    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].start, 820);
    EXPECT_EQ(all[0].count, 1);
    ASSERT_TRUE(all[0].before.has_value());
    // The bytes before are the one register read earlier, big-endian, and the bytes written are
    // its new value.
    EXPECT_EQ(all[0].before->toHex(), be16(was).toHex());
    EXPECT_EQ(all[0].written.toHex(), be16(sim->reg(820)).toHex());
    EXPECT_NE(sim->reg(820), was);
    const QList<journal::Change> changed = journal::changes(all[0]);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].key, "relay1.contact");
    EXPECT_EQ(all[1].start, 831);
    EXPECT_EQ(all[1].outcome, journal::Outcome::Refused);
    EXPECT_EQ(all[1].exceptionCode, 4);
}

} // namespace
