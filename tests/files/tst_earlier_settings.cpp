// The settings an earlier installation kept outside the settings file (the language, the
// analog input's unit, the protection marker), taken into the file on the first start: only
// while there is no file, only values the program can use, and read back through the store
// as any value it wrote itself.
#include "tests/support/fixtures.h"
#include "platform/store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// A namespace of its own: the area's files are compiled together.
namespace earliertest {

using Earlier = QList<platform::EarlierSetting>;

QString iniPath() { return QDir(qEnvironmentVariable("TVK_CONFIG_DIR")).filePath("tvk.ini"); }

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The three values as the store reads them; "<unset>" for a missing one.
QStringList stored()
{
    QStringList out;
    for (const auto &[group, name] : {std::pair{"Language", "Language"}, {"Backup", "Unit"},
                                      {"Backup", "Perm_Contr"}}) {
        QString v;
        out << (store::readString(group, name, &v) ? v : QString("<unset>"));
    }
    return out;
}

platform::EarlierSetting language(const QString &v) { return {"Language", "Language", v}; }
platform::EarlierSetting unit(const QString &v) { return {"Backup", "Unit", v}; }
platform::EarlierSetting marker(const QString &v) { return {"Backup", "Perm_Contr", v}; }

TEST(EarlierSettings, TakenIntoANewFileOnly)
{
    const QString u = "\u00b0C";                                 // beyond ASCII
    const QString longUnit = QString(400, 'k');                  // cut to 299
    const QString pairAtCut = QString(298, 'a') + "\U0001F600z"; // the cut falls in a pair
    const QString unset = "<unset>";
    const struct {
        const char *name;
        QByteArray file; // null: no file
        Earlier given;
        int written;
        QStringList expected; // Language, Unit, Perm_Contr
    } cases[] = {
        {"no file: all three", {}, {language("2"), unit("mA"), marker("647")}, 3,
         {"2", "mA", "647"}},
        {"no file: texts kept as they are", {},
         {unit(u + " @Variant(x) a=b;c\\d \"q\""), marker("")}, 2,
         {unset, u + " @Variant(x) a=b;c\\d \"q\"", ""}},
        {"a file already", "[Link]\nPause=1\n", {language("2"), unit("mA"), marker("647")}, 0,
         {unset, unset, unset}},
        {"an empty file already", "", {language("3")}, 0, {unset, unset, unset}},
        {"nothing given: no file made", {}, {}, 0, {unset, unset, unset}},
        {"names of no earlier value", {}, {{"Link", "Pause", "0"}, {"Language", "Unit", "2"}}, 0,
         {unset, unset, unset}},
        {"language 0", {}, {language("0"), unit("mA")}, 1, {unset, "mA", unset}},
        {"language 21", {}, {language("21"), unit("mA")}, 1, {unset, "mA", unset}},
        {"language with a letter", {}, {language("2x"), unit("mA")}, 1, {unset, "mA", unset}},
        {"language with a space", {}, {language(" 2"), unit("mA")}, 1, {unset, "mA", unset}},
        {"language negative", {}, {language("-2"), unit("mA")}, 1, {unset, "mA", unset}},
        {"language huge", {}, {language("4294967298"), unit("mA")}, 1, {unset, "mA", unset}},
        {"language in other digits", {}, {language("\u0662")}, 0, {unset, unset, unset}},
        {"language empty", {}, {language("")}, 0, {unset, unset, unset}},
        {"language 20, then another", {}, {language("20"), language("3")}, 1, {"20", unset, unset}},
        {"language 07 as 7", {}, {language("07")}, 1, {"7", unset, unset}},
        {"the first usable value of each", {},
         {language("0"), unit("first"), language("5"), unit("second"), language("6")}, 2,
         {"5", "first", unset}},
        {"over-long unit cut to 299", {}, {unit(longUnit)}, 1, {unset, longUnit.left(299), unset}},
        {"no half character at the cut", {}, {unit(pairAtCut)}, 1,
         {unset, QString(298, 'a'), unset}},
        {"up to a null character", {},
         {unit(QString("mA") + QChar(0) + "junk"), language(QString("4") + QChar(0) + "x")}, 2,
         {"4", "mA", unset}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::freshStore();
        if (!c.file.isNull()) {
            QFile f(iniPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        // Read before: the store has looked at the folder (and found no value) already.
        EXPECT_EQ(stored(), (QStringList{unset, unset, unset}));
        const QByteArray before = contents(iniPath());
        EXPECT_EQ(store::importEarlierSettings(c.given), c.written);
        EXPECT_EQ(stored(), c.expected);
        if (c.written == 0)
            EXPECT_EQ(contents(iniPath()), before);
        // In the file for the next run; a second import writes only while there is no file.
        store::reload();
        EXPECT_EQ(stored(), c.expected);
        EXPECT_EQ(store::importEarlierSettings({language("9"), unit("x"), marker("y")}),
                  c.file.isNull() && c.written == 0 ? 3 : 0);
    }
    testsupport::freshStore();
}

} // namespace earliertest
