// The change journal's file: records written and read back, a torn last line, hostile lines,
// rotation, a folder that cannot be written, password registers never stored; and what a
// record changed, in the register map's words.
#include "journal/decode.h"
#include "journal/journal.h"
#include "journal/undo.h"
#include "i18n/ini.h"
#include "i18n/labels.h"
#include "tests/support/fixtures.h"
#include "tests/support/shipped_labels.h"
#include "tests/support/system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class JournalFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("TVK_DATA_DIR", dir.path().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("TVK_DATA_DIR");
        journal::setMaxFileBytes(journal::kMaxFileBytes);
    }

    static journal::Record sample(int start, QByteArray before, QByteArray written)
    {
        journal::Record r;
        r.port = 99;
        r.address = 7;
        r.ip = "127.0.0.1";
        r.tcpPort = 1502;
        r.model = "TVK-A";
        r.version = "1.02";
        r.source = "test";
        r.start = start;
        r.count = int(written.size() / 2);
        r.before = before;
        r.written = written;
        return r;
    }
    // A record as one line of the file.
    static QByteArray line(qint64 id, int start = 806, const char *written = "0002")
    {
        journal::Record r = sample(start, QByteArray(int(std::strlen(written) / 2), '\0'),
                                   QByteArray::fromHex(written));
        r.id = id;
        r.time = QDateTime::currentDateTimeUtc();
        return QJsonDocument(journal::toJson(r)).toJson(QJsonDocument::Compact) + '\n';
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static qint64 nextId()
    {
        journal::Record r = sample(806, QByteArray::fromHex("0001"), QByteArray::fromHex("0002"));
        QString why;
        EXPECT_TRUE(journal::append(&r, &why)) << why.toStdString();
        return r.id;
    }
    static QByteArray fileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(JournalFile, RecordsReadBackInOrderWithEveryField)
{
    journal::Record a = sample(806, QByteArray::fromHex("00010002"), QByteArray::fromHex("00030004"));
    journal::Record b = sample(838, QByteArray::fromHex("0000"), QByteArray::fromHex("0001"));
    b.outcome = journal::Outcome::Refused;
    b.exceptionCode = 4;
    journal::Record c = sample(124, {}, QByteArray::fromHex("ffff"));
    c.before.reset();
    c.outcome = journal::Outcome::NoReply;
    c.result = -4;
    c.undoOf = 1;
    for (journal::Record *r : {&a, &b, &c})
        ASSERT_TRUE(journal::append(r));
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(c.id, 3);
    EXPECT_EQ(journal::filePath(), dir.filePath("journal.jsonl"));

    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].ip, "127.0.0.1");
    EXPECT_EQ(all[0].tcpPort, 1502);
    EXPECT_EQ(all[0].address, 7);
    EXPECT_EQ(all[0].model, "TVK-A");
    EXPECT_EQ(all[0].version, "1.02");
    EXPECT_EQ(all[0].start, 806);
    EXPECT_EQ(all[0].count, 2);
    EXPECT_EQ(*all[0].before, QByteArray::fromHex("00010002"));
    EXPECT_EQ(all[0].written, QByteArray::fromHex("00030004"));
    EXPECT_EQ(all[1].outcome, journal::Outcome::Refused);
    EXPECT_EQ(all[1].exceptionCode, 4);
    EXPECT_FALSE(all[2].before.has_value());
    EXPECT_EQ(all[2].outcome, journal::Outcome::NoReply);
    EXPECT_EQ(all[2].undoOf, 1);
    // One line per record.
    EXPECT_EQ(fileText(journal::filePath()).count('\n'), 3);
}

TEST_F(JournalFile, TornLastLineIsSkippedAndTheNextRecordStartsItsOwnLine)
{
    journal::Record a = sample(806, QByteArray::fromHex("0001"), QByteArray::fromHex("0002"));
    ASSERT_TRUE(journal::append(&a));
    {
        QFile f(journal::filePath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(R"({"id":2,"time":"2024-01-01T00:00:00.000Z","link":{"port")");
    }
    EXPECT_EQ(journal::readAll().size(), 1);
    journal::Record b = sample(807, QByteArray::fromHex("0003"), QByteArray::fromHex("0004"));
    ASSERT_TRUE(journal::append(&b));
    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].start, 807);
    EXPECT_EQ(all[1].id, 2);
}

TEST_F(JournalFile, LinesThatAreNoRecordAreSkipped)
{
    const QByteArray good =
        R"({"id":5,"time":"2024-01-01T00:00:00.000Z","link":{"port":1,"address":1,"ip":"","tcpPort":0},"start":806,"count":1,"before":"0001","written":"0002","outcome":"taken"})";
    const QByteArray lines[] = {
        "not json",
        "[1,2,3]",
        R"({"id":6,"time":"yesterday","link":{"port":1,"address":1,"ip":"","tcpPort":0},"start":806,"count":1,"before":"0001","written":"0002","outcome":"taken"})",
        R"({"id":7,"time":"2024-01-01T00:00:00.000Z","link":{"port":1,"address":1,"ip":"","tcpPort":0},"start":806,"count":2,"before":"0001","written":"0002","outcome":"taken"})",
        R"({"id":8,"time":"2024-01-01T00:00:00.000Z","link":{"port":1,"address":1,"ip":"","tcpPort":0},"start":806,"count":1,"before":"0001","written":"zz02","outcome":"taken"})",
        R"({"id":9,"time":"2024-01-01T00:00:00.000Z","link":{"port":1,"address":1,"ip":"","tcpPort":0},"start":806,"count":1,"before":"0001","written":"----","outcome":"taken"})",
        R"({"id":10,"time":"2024-01-01T00:00:00.000Z","link":{"port":1,"address":1,"ip":"","tcpPort":0},"start":806,"count":1,"before":"0001","written":"0002","outcome":"maybe"})",
        R"({"id":-1,"time":"2024-01-01T00:00:00.000Z","link":{"port":1,"address":1,"ip":"","tcpPort":0},"start":806,"count":1,"before":"0001","written":"0002","outcome":"taken"})",
        QByteArray(200000, 'x'),
    };
    QFile f(journal::filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QByteArray &l : lines)
        f.write(l + "\n");
    f.write(good + "\n");
    f.close();
    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].id, 5);
    journal::Record next = sample(806, QByteArray::fromHex("0002"), QByteArray::fromHex("0003"));
    ASSERT_TRUE(journal::append(&next));
    // Past the ids the damaged lines claim (6 to 10): an undo of the new record is never
    // ambiguous with one of them.
    EXPECT_EQ(next.id, 11);
    EXPECT_EQ(journal::lookUp(11).kind, journal::Lookup::Found);
}

TEST_F(JournalFile, RotatesPastItsSizeAndKeepsTheIdsGoing)
{
    journal::setMaxFileBytes(64 * 1024); // the rule, not the size: a small file rotates soon
    const QByteArray bytes(240, '\x11');
    qint64 last = 0;
    int written = 0;
    while (!QFile::exists(journal::rotatedFilePath())) {
        journal::Record r = sample(900, bytes, bytes);
        ASSERT_TRUE(journal::append(&r));
        EXPECT_EQ(r.id, last + 1);
        last = r.id;
        ASSERT_LT(++written, 100000);
    }
    EXPECT_LE(QFileInfo(journal::rotatedFilePath()).size(), journal::maxFileBytes());
    EXPECT_EQ(journal::readAll().size(), written);
    EXPECT_EQ(journal::readAll().last().id, last);
    // A second rotation drops the oldest file.
    while (QFileInfo(journal::filePath()).size() + 2000 < journal::maxFileBytes()) {
        journal::Record r = sample(900, bytes, bytes);
        ASSERT_TRUE(journal::append(&r));
        last = r.id;
    }
    for (int i = 0; i < 5; ++i) {
        journal::Record r = sample(900, bytes, bytes);
        ASSERT_TRUE(journal::append(&r));
        last = r.id;
    }
    EXPECT_LT(journal::readAll().size(), last);
    EXPECT_EQ(journal::readAll().last().id, last);
    EXPECT_LE(QFileInfo(journal::filePath()).size() + QFileInfo(journal::rotatedFilePath()).size(),
              2 * journal::maxFileBytes());
}

// The reason is told in the language in use: the program shows it under its own message.
TEST_F(JournalFile, AFolderThatCannotBeMadeIsAFailureWithAReasonInTheLanguageInUse)
{
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir.filePath("file/journal");
    qputenv("TVK_DATA_DIR", folder.toUtf8());
    const struct {
        const char *language;
        const char *reason;
    } rows[] = {{"English", "the folder %1 cannot be created"},
                {"Deutsch", "der Ordner %1 kann nicht angelegt werden"}};
    for (const auto &row : rows) {
        testsupport::useShippedLanguage(QString::fromUtf8(row.language));
        journal::Record r = sample(806, QByteArray::fromHex("0001"), QByteArray::fromHex("0002"));
        QString why;
        EXPECT_FALSE(journal::append(&r, &why));
        EXPECT_EQ(why, QString::fromUtf8(row.reason).arg(folder)) << row.language;
        EXPECT_TRUE(journal::readAll().isEmpty());
    }
    testsupport::useShippedLanguage(QStringLiteral("English"));
}

TEST_F(JournalFile, PasswordRegistersInsideARangeAreNeverStored)
{
    journal::Record r = sample(801, QByteArray::fromHex("0001" "04d2" "162e" "0005"),
                               QByteArray::fromHex("0002" "04d2" "162e" "0006"));
    r.written[2] = r.written[3] = r.written[4] = r.written[5] = 0; // as the recorder hands it
    r.before->replace(2, 4, QByteArray(4, '\0'));
    ASSERT_TRUE(journal::append(&r));
    const QByteArray text = fileText(journal::filePath());
    EXPECT_TRUE(text.contains(R"("written":"0002--------0006")")) << text.constData();
    EXPECT_FALSE(text.contains("04d2"));
    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 1);
    const QList<journal::Change> c = journal::changes(all[0]);
    QStringList keys;
    for (const journal::Change &x : c)
        keys << x.key;
    EXPECT_EQ(keys, QStringList({"register-801", "equipment.address"}));
}


// The next id is one more than the largest id of both files, whatever their order and however
// long a torn line; an id past the bound is no record and hides nothing after it.
TEST_F(JournalFile, TheNextIdIsOneMoreThanTheLargestOfBothFiles)
{
    struct Case {
        const char *what;
        QByteArray rotated, current;
        qint64 next;
        int readable;
    };
    const QByteArray torn = R"({"id":99,"time":"2024-01-01T00:00:00.000Z","source":")" + QByteArray(100 * 1024, 'x');
    const Case cases[] = {
        {"a torn tail longer than a record", line(1) + line(2) + line(3) + torn, {}, 4, 3},
        {"the same in the current file", line(1), line(2) + torn, 3, 2},
        {"ids out of order", {}, line(7) + line(9) + line(8), 10, 3},
        {"the rotated file holds the largest", line(20) + line(21), line(3), 22, 3},
        {"an id past the bound", {}, line(4) + line(qint64(1) << 52) + line(5), 6, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(journal::filePath());
        QFile::remove(journal::rotatedFilePath());
        if (!c.rotated.isEmpty())
            writeFile(journal::rotatedFilePath(), c.rotated);
        writeFile(journal::filePath(), c.current);
        EXPECT_EQ(journal::readAll().size(), c.readable);
        EXPECT_EQ(nextId(), c.next);
        EXPECT_EQ(journal::readAll().last().id, c.next);
        EXPECT_EQ(journal::lookUp(c.next).kind, journal::Lookup::Found);
    }
    // The largest id there may be: the history says its numbering is used up.
    writeFile(journal::filePath(), line(journal::kMaxId));
    journal::Record r = sample(806, QByteArray::fromHex("0001"), QByteArray::fromHex("0002"));
    QString why;
    EXPECT_FALSE(journal::append(&r, &why));
    EXPECT_TRUE(why.contains("numbering")) << why.toStdString();
}

// A record is taken only when consistent with itself: a line that names another place to read
// the block back than where it was written is no record, and an undo of its id says it is
// damaged; an id several records carry names no single change.
TEST_F(JournalFile, ALineInconsistentWithItselfIsNoRecordAndAnIdMustNameOneRecord)
{
    const char *text = "31302e32300000000000315 64b540000";
    const QByteArray bytes = QByteArray(text).replace(" ", "");
    QByteArray forged = line(2, 804, bytes.constData());
    forged.replace(R"("start":804)", R"("readStart":839,"start":804)");
    const QByteArray version = line(3, 0x20E4, bytes.constData());
    ASSERT_TRUE(version.contains(R"("readStart":839)"));
    QByteArray versionElsewhere = version;
    versionElsewhere.replace(R"("id":3)", R"("id":4)").replace(R"("readStart":839)", R"("readStart":8420)");
    QByteArray shortBytes = line(6, 806, "00020003");
    shortBytes.replace(R"("count":2)", R"("count":3)");
    writeFile(journal::rotatedFilePath(), line(1) + forged + line(5));
    writeFile(journal::filePath(), version + versionElsewhere + line(5, 807) + shortBytes);

    QList<qint64> ids;
    for (const journal::Record &r : journal::readAll())
        ids << r.id;
    EXPECT_EQ(ids, (QList<qint64>{1, 5, 3, 5}));
    const journal::Record model = journal::readAll()[2];
    EXPECT_EQ(model.readFrom(), 839);

    struct Expect {
        qint64 id;
        journal::Lookup::Kind kind;
        const char *says;
    };
    for (const Expect &e : {Expect{1, journal::Lookup::Found, ""},
                            Expect{2, journal::Lookup::Damaged, "damaged"},
                            Expect{4, journal::Lookup::Damaged, "damaged"},
                            Expect{5, journal::Lookup::Several, "2 records"},
                            Expect{6, journal::Lookup::Damaged, "damaged"},
                            Expect{7, journal::Lookup::Absent, "no record 7"}}) {
        SCOPED_TRACE(e.id);
        const journal::Lookup found = journal::lookUp(e.id);
        EXPECT_EQ(found.kind, e.kind);
        EXPECT_TRUE(found.why().contains(e.says)) << found.why().toStdString();
    }
    EXPECT_EQ(nextId(), 7) << "the id a damaged record claims is not given again";
    EXPECT_EQ(journal::lookUp(7).kind, journal::Lookup::Found);
}

// Undo writes configuration only: never a password, never a command such as the energy
// counter reset, never a range reaching outside the configuration; the model/version block
// only whole.
TEST(JournalUndo, OnlyConfigurationRangesAreUndoable)
{
    struct Row {
        int start, count;
        bool undoable;
    };
    const Row rows[] = {
        {106, 14, true}, {124, 17, true}, {153, 10, true}, {163, 17, true}, {804, 11, true},
        {806, 14, true}, {815, 1, true},  {816, 22, true}, {838, 1, true},  {900, 30, true},
        {0x20E4, 8, true},
        {1000, 1, false}, {999, 2, false}, {100, 8, false}, {118, 8, false}, {801, 4, false},
        {802, 1, false},  {839, 8, false}, {0x20E4, 4, false}, {0x20E5, 1, false}, {929, 2, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "+" + std::to_string(row.count));
        journal::Record r;
        r.start = row.start;
        r.count = row.count;
        r.written = QByteArray(2 * row.count, '\1');
        r.before = QByteArray(2 * row.count, '\0');
        const journal::UndoCheck c = journal::undoable(r);
        EXPECT_EQ(c.status == journal::UndoStatus::Ready, row.undoable) << c.why.toStdString();
        // Whatever the device holds, a range that is not undoable is never let through.
        EXPECT_EQ(journal::compareUndo(r, r.written).status == journal::UndoStatus::Ready, row.undoable);
    }
    journal::Record reset;
    reset.start = 1000;
    reset.count = 1;
    reset.written = QByteArray::fromHex("0001");
    reset.before = QByteArray::fromHex("0000");
    EXPECT_EQ(journal::undoable(reset).label, 850);
    // Bytes that are not twice the count: damaged.
    journal::Record damaged;
    damaged.start = 806;
    damaged.count = 2;
    damaged.written = QByteArray::fromHex("0001");
    damaged.before = QByteArray::fromHex("0000");
    EXPECT_EQ(journal::undoable(damaged).label, 834);
}

// A file of the history that is not a regular file (a FIFO, a link to a device) is refused
// for reading and writing, at once and with the reason; a file far larger than a history is
// not read into memory; a lock held by another program is said as such.
TEST_F(JournalFile, FilesOfTheWrongKindAreRefusedAtOnceWithTheReason)
{
    QStringList kinds;
    if (testsupport::makeFifo(dir.filePath("fifo")))
        kinds << "fifo";
    if (QFileInfo::exists("/dev/null"))
        kinds << "/dev/null";
    if (!testsupport::endlessDevice().isEmpty())
        kinds << testsupport::endlessDevice();
    if (kinds.isEmpty())
        GTEST_SKIP() << "no FIFO or device on this system";
    for (const QString &kind : kinds) {
        for (const QString &path : {journal::filePath(), journal::rotatedFilePath()}) {
            SCOPED_TRACE((kind + " as " + path).toStdString());
            QFile::remove(journal::filePath());
            QFile::remove(journal::rotatedFilePath());
            writeFile(path == journal::filePath() ? journal::rotatedFilePath() : journal::filePath(), line(1));
            if (kind == "fifo")
                ASSERT_TRUE(QFile::rename(dir.filePath("fifo"), path));
            else
                ASSERT_TRUE(QFile::link(kind, path));
            QString why;
            EXPECT_FALSE(journal::writable(&why));
            EXPECT_TRUE(why.contains("not a regular file")) << why.toStdString();
            journal::Record r = sample(806, QByteArray::fromHex("0001"), QByteArray::fromHex("0002"));
            why.clear();
            EXPECT_FALSE(journal::append(&r, &why));
            EXPECT_TRUE(why.contains(path + " is not a regular file")) << why.toStdString();
            const journal::History h = journal::read();
            EXPECT_EQ(h.records.size(), 1) << "the other file is still read";
            ASSERT_EQ(h.problems.size(), 1);
            EXPECT_EQ(h.problems[0].kind, journal::ReadProblem::NotRegular);
            EXPECT_EQ(h.problems[0].path, path);
            if (kind == "fifo")
                ASSERT_TRUE(QFile::rename(path, dir.filePath("fifo")));
        }
    }

    // Far larger than a history: not read, not written to.
    QFile::remove(journal::filePath());
    QFile::remove(journal::rotatedFilePath());
    {
        QFile big(journal::filePath());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(journal::kMaxReadBytes + 1));
    }
    const journal::History h = journal::read();
    ASSERT_EQ(h.problems.size(), 1);
    EXPECT_EQ(h.problems[0].kind, journal::ReadProblem::TooLarge);
    journal::Record r = sample(806, QByteArray::fromHex("0001"), QByteArray::fromHex("0002"));
    QString why;
    EXPECT_FALSE(journal::append(&r, &why));
    EXPECT_TRUE(why.contains("larger than a change history")) << why.toStdString();
    EXPECT_EQ(QFileInfo(journal::filePath()).size(), journal::kMaxReadBytes + 1);

    // The lock held by another program.
    QFile::remove(journal::filePath());
    QLockFile other(dir.filePath("journal.lock"));
    ASSERT_TRUE(other.tryLock(0));
    why.clear();
    EXPECT_FALSE(journal::append(&r, &why));
    EXPECT_TRUE(why.contains("in use by another program")) << why.toStdString();
}

struct DecodeRow {
    int start;
    const char *before; // hex, "" unknown
    const char *after;
    const char *block;   // the stable name
    const char *title;   // English, German
    const char *titleDe;
    const char *changes; // "key=name:old>new;..." in English
    const char *changesDe;
};

// What a record changed, named by the named view of the configuration (keys, names in the
// chosen language, units and meanings), the few registers outside the file by name, any
// other by number; the block by the screens' groups.
TEST(JournalDecode, BlocksAndChangedSettingsByNameInTwoLanguages)
{
    const DecodeRow rows[] = {
        // Equipment from 804: the rated frequency (807) from code 4 to 5.
        {804, "00010002000300040000000000000000000000000000", "00010002000300050000000000000000000000000000",
         "equipment", "Equipment configuration", "Gerätekonfiguration",
         "equipment.rated-frequency=Equipment configuration: Rated frequency:4>5",
         "equipment.rated-frequency=Gerätekonfiguration: Nennfrequenz:4>5"},
        // The address and the baud rate code (805's high byte); the character format kept.
        {804, "00010003", "00020103", "equipment", "Equipment configuration", "Gerätekonfiguration",
         "equipment.address=Equipment configuration: Modbus address:1>2;"
         "equipment.baud-rate=Equipment configuration: Baud rate:0>1",
         "equipment.address=Gerätekonfiguration: Modbus-Adresse:1>2;"
         "equipment.baud-rate=Gerätekonfiguration: Baudrate:0>1"},
        // Relay 1's third value (float at 823) from 1.5 to 2.25: German writes a comma.
        {816, "00000000000000000000000000003fc000000000000000000000000000000000000000000000000000000000",
         "0000000000000000000000000000401000000000000000000000000000000000000000000000000000000000",
         "relays", "Relay 1, Relay 2", "Relais 1, Relais 2",
         "relay1.value3=Relay 1: Value 3:1.5>2.25", "relay1.value3=Relais 1: Wert 3:1,5>2,25"},
        // A code with a meaning.
        {838, "0000", "0001", "relay-source", "Relays", "Relais",
         "relays.source=Relays: Relays set by:0 (Potentiometers)>1 (Software)", ""},
        // The NO/NC switch's register, outside the file.
        {820, "0000", "0001", "relays", "Relay 1", "Relais 1",
         "relay1.contact=Relay 1: NO/NC contact:0>1", "relay1.contact=Relais 1: Kontakt Schließer/Öffner:0>1"},
        // A register nothing names.
        {2000, "0001", "0002", "registers 2000-2000", "Registers 2000–2000", "Register 2000–2000",
         "register-2000=Register 2000:0001>0002", "register-2000=Register 2000:0001>0002"},
        // Before unknown: every setting with its new value.
        {815, "", "0102", "digital-config", "Digital inputs", "",
         "digital-inputs.input1=Digital inputs: Configuration of input 1:>1;"
         "digital-inputs.input2=Digital inputs: Configuration of input 2:>2", ""},
    };
    for (const char *language : {"English", "Deutsch"}) {
        testsupport::useShippedLanguage(QString::fromUtf8(language));
        const bool de = QByteArray(language) == "Deutsch";
        const QLocale locale(de ? QLocale::German : QLocale::English);
        for (const DecodeRow &row : rows) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(row.start));
            const QByteArray after = QByteArray::fromHex(row.after);
            const QByteArray before = QByteArray::fromHex(row.before);
            const int count = int(after.size() / 2);
            EXPECT_EQ(journal::blockName(row.start, count), row.block);
            QStringList got;
            for (const journal::Change &c : journal::changes(row.start, count, *row.before ? &before : nullptr, after, locale))
                got << c.key + "=" + c.name + ":" + c.before + ">" + c.after;
            const char *title = de ? row.titleDe : row.title;
            const char *expected = de ? row.changesDe : row.changes;
            if (*title)
                EXPECT_EQ(journal::blockTitle(row.start, count), QString::fromUtf8(title));
            if (*expected)
                EXPECT_EQ(got.join(';'), QString::fromUtf8(expected));
        }
    }
    // Model and version: written at 0x20E4, read at 839, shown as texts.
    testsupport::useShippedLanguage("English");
    EXPECT_EQ(journal::blockName(0x20E4, 8), "model-version");
    EXPECT_EQ(journal::blockTitle(0x20E4, 8), "Model / Version");
    const QByteArray was = QByteArray::fromHex("2e31" "3230" "0000" "0000" "0000" "5654" "414b" "0000");
    const QByteArray now = QByteArray::fromHex("2e31" "3330" "0000" "0000" "0000" "5654" "414b" "0000");
    const QList<journal::Change> c = journal::changes(839, 8, &was, now);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].key, "version");
    EXPECT_EQ(c[0].name, "Version");
    EXPECT_EQ(c[0].before, "1.02");
    EXPECT_EQ(c[0].after, "1.03");
    // A password register alone is named as the screens name it.
    EXPECT_EQ(journal::blockTitle(802, 1), "Equipment password");
    EXPECT_EQ(journal::blockTitle(803, 1), "Relay password");
}

} // namespace
