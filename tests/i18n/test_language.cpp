// Language file reading, the label table, the chooser and the font guard.
#include "i18n/ini.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <cstring>
#include <QFile>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/system.h"

using namespace testsupport;

namespace {

// Test fixture for the language start-up tests. Each test begins from a fresh store and a reset
// UI, so one test's stored language or open panels cannot leak into the next. Tests that keep
// their table in a local pointer free it themselves, because TearDown frees only the global one.
class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshStore();
        ui::resetForTests();
    }
    // Frees the global label table using its own slot count, then clears the pointer and the
    // count, so a later TearDown cannot free the same table a second time.
    void TearDown() override
    {
        language_free_table(etiqueta, etiqueta_slots);
        etiqueta = nullptr;
        etiqueta_slots = 0;
        ui::resetForTests();
    }
    static QString stored()
    {
        QString v;
        return store::readString("Language", "Language", &v) ? v : QString("<none>");
    }
};

// Answers the chooser (a real panel with a nested loop) once its loop runs: picks the
// item with the given language number, or presses Quit for -1.
void answerChooser(PopupRecorder &rec, int choice, QStringList *listed = nullptr)
{
    // Only the panel titled "Idioma / Language" is answered; every other popup gets a default
    // answer. The clicks are queued with a zero-delay timer so that they run inside the panel's
    // nested loop, after the panel exists, not inside this request callback.
    rec.answer = [choice, listed](const ui::PopupRequest &r) {
        if (r.kind == ui::PopupKind::Panel && r.title == "Idioma / Language") {
            const int panel = r.panel;
            QTimer::singleShot(0, [panel, choice, listed] {
                auto *list = qobject_cast<QComboBox *>(CtrlWidget(panel, "IDIOMA_LIST"));
                // The item texts are copied only when the caller asked for them and the combo box
                // was found.
                for (int i = 0; listed && list && i < list->count(); ++i)
                    listed->append(list->itemText(i));
                // Any choice that is not positive, such as -1 or 0, presses Quit instead of
                // selecting an item.
                if (choice > 0)
                    SetCtrlVal(panel, "IDIOMA_LIST", choice);
                qobject_cast<QPushButton *>(
                    CtrlWidget(panel, choice > 0 ? "IDIOMA_OK" : "IDIOMA_QUIT"))
                    ->click();
            });
        }
        return ui::PopupAnswer{};
    };
}

} // namespace

TEST(IniReader, DecodesEscapes)
{
    // Each row pairs raw text with its decoded form. For example, \x41 gives 'A', the two escapes
    // \xC3\xA9 together form UTF-8 'é', an unknown escape such as \q keeps only its letter, a
    // trailing lone backslash is kept, and \x without hex digits leaves "xZZ".
    const struct {
        const char *raw, *decoded;
    } rows[] = {
        {R"(a\nb)", "a\nb"},       {R"(tab\there)", "tab\there"}, {R"(cr\r)", "cr\r"},
        {R"(\x41BC)", "ABC"},      {R"(caf\xC3\xA9)", "café"},     {R"(\q\\x)", "q\\x"},
        {R"(100\%)", "100%"},      {R"(end\)", "end\\"},          {R"(\xZZ)", "xZZ"},
        {R"(plain)", "plain"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(iniDecodeEscapes(QString::fromUtf8(r.raw)), QString::fromUtf8(r.decoded))
            << r.raw;
}

TEST(IniReader, KeepsSectionsInFileOrder)
{
    IniFile ini;
    // The input mixes a comment line, a blank line, CRLF line ends, spaces around '=' and around
    // the value (" a " must come back as "a"), and a last section with no items.
    ini.parse("; comment\n[Zulu]\n0000=z\n\n[Alpha]\r\n0000 = a \r\n[Mike]\n");
    ASSERT_EQ(ini.sectionCount(), 3);
    EXPECT_EQ(ini.section(1)->name, "Zulu");
    EXPECT_EQ(ini.section(2)->name, "Alpha");
    EXPECT_EQ(ini.section(3)->name, "Mike");
    // Sections are numbered from 1, so section 0 and any number past the count both give null.
    EXPECT_EQ(ini.section(4), nullptr);
    EXPECT_EQ(ini.section(0), nullptr);
    QString v;
    ASSERT_TRUE(IniFile::lookup(*ini.section(2), "0000", &v));
    EXPECT_EQ(v, "a");
}

TEST(IniReader, OneSectionAloneReadsAsInTheWholeFile)
{
    // Covers a UTF-8 BOM, a quoted value, an indented section header with a trailing space, an
    // escaped value, and a second [Zulu]. The second Zulu counts as a section of its own, which
    // makes five, ending with Empty.
    const QString text = QString::fromUtf8(
        "\xEF\xBB\xBF; comment\n[Zulu]\n0000=z\n0001 = \"quoted\" \r\n[Alpha]\n0000=a\\nb\n"
        "0001=caf\\xC3\\xA9\n  [Mike] \n0000=m\n[Zulu]\n0000=second zulu\n[Empty]\n");
    IniFile whole;
    whole.parse(text);
    ASSERT_EQ(whole.sectionCount(), 5);
    // The loop goes one past the count, so that the last pass selects no section: every name must
    // still be present, and every item list must be empty.
    for (int only = 1; only <= whole.sectionCount() + 1; ++only) {
        IniFile one;
        // The filter receives the section's number and name. Returning false keeps the section's
        // name and place but skips its items.
        one.parse(text, [only](int number, const QString &) { return number == only; });
        ASSERT_EQ(one.sectionCount(), whole.sectionCount()) << only;
        for (int n = 1; n <= whole.sectionCount(); ++n) {
            EXPECT_EQ(one.section(n)->name, whole.section(n)->name) << only << " " << n;
            if (n != only) {
                EXPECT_TRUE(one.section(n)->items.isEmpty()) << only << " " << n;
                continue;
            }
            EXPECT_EQ(one.section(n)->items, whole.section(n)->items) << n;
            for (const auto &[key, value] : whole.section(n)->items) {
                QString v;
                EXPECT_TRUE(IniFile::lookup(*one.section(n), key, &v) && v == value) << n;
            }
        }
    }
}

// The chosen section alone is read at start; the texts of another section stand in only
// for labels the chosen one lacks, and they are read the first time such a label is asked.
TEST_F(Language, TheFallbackIsReadWhenALabelIsMissing)
{
    // Zulu has 5 labels and English has 10. The stored value "1" selects Zulu, so English can only
    // serve as the fallback.
    ProgramDir dir(languageFile({"Zulu"}, 5) + languageFile({"English"}, 10));
    store::writeString("Language", "Language", "1");
    PopupRecorder rec;
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(etiqueta_reserva, nullptr);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(QString(Label(n)), QString("Zulu:%1").arg(n));
    EXPECT_EQ(etiqueta_reserva, nullptr); // nothing missing yet
    // Label 7 lies past Zulu's five, so this call is the first to need the fallback, and it loads
    // it.
    EXPECT_STREQ(Label(7), "English:7");
    EXPECT_NE(etiqueta_reserva, nullptr);
    EXPECT_STREQ(Label(2), "Zulu:2");
    // Label 10 is missing from both sections, so it reads as an empty string.
    EXPECT_STREQ(Label(10), "");
    // The chosen section is the longest: nothing stands in for what it lacks.
    language_free_table(etiqueta, etiqueta_slots);
    // Selecting English, the section with more labels, means the other section is never loaded,
    // even for the missing label 10.
    store::writeString("Language", "Language", "2");
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(etiqueta_reserva, nullptr);
    EXPECT_STREQ(Label(9), "English:9");
    EXPECT_STREQ(Label(10), "");
    EXPECT_EQ(etiqueta_reserva, nullptr); // the other section has fewer labels
    EXPECT_TRUE(rec.seen.isEmpty());
}

TEST_F(Language, StoredLanguageIsTheLeadingNumber)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    PopupRecorder rec;
    // "2x" and " 2" must read as language 2 just like "2": only the leading number counts, and a
    // leading space is tolerated.
    for (const char *value : {"2", "2x", " 2"}) {
        store::writeString("Language", "Language", value);
        char **t = Brix_AsignarIdioma();
        ASSERT_NE(t, nullptr) << value;
        EXPECT_STREQ(t[7], "Alpha:7") << value;
        language_free_table(t, etiqueta_slots);
    }
    EXPECT_TRUE(rec.seen.isEmpty());
}

TEST_F(Language, ChooserAppearsForAnUnusableValueAndStoresTheChoice)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    // Each value is unusable: absent, empty, zero, not a number, negative, past the two sections,
    // or too large for an int. In each case the chooser must appear exactly once, and its answer
    // (2) is both loaded and stored.
    for (const char *value : {"<none>", "", "0", "abc", "-1", "3", "99999999999"}) {
        // The store is reset on every pass, because the previous pass stored "2", which would
        // otherwise skip the chooser.
        freshStore();
        if (QString(value) != "<none>")
            store::writeString("Language", "Language", value);
        PopupRecorder rec;
        answerChooser(rec, 2);
        char **t = Brix_AsignarIdioma();
        ASSERT_NE(t, nullptr) << value;
        EXPECT_STREQ(t[0], "Alpha:0") << value;
        EXPECT_EQ(stored(), "2") << value;
        ASSERT_EQ(rec.seen.size(), 1) << value;
        language_free_table(t, etiqueta_slots);
    }
}

TEST_F(Language, ChooserWorksFromTheKeyboard)
{
    // Down then Enter takes the second language; Escape quits. A chooser that ignores the
    // keys is quit by the test after a while, so the failure shows instead of hanging.
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    // Each row lists the keys pressed, the expected first label (null when no table may result)
    // and the expected stored value.
    struct Row { QList<Qt::Key> keys; const char *first; const char *stored; };
    // Enter alone keeps the first item, so Zulu is loaded and "1" is stored. Escape must leave
    // both the table and the store empty.
    for (const Row &row : {Row{{Qt::Key_Down, Qt::Key_Return}, "Alpha:0", "2"},
                           Row{{Qt::Key_Enter}, "Zulu:0", "1"},
                           Row{{Qt::Key_Escape}, nullptr, "<none>"}}) {
        freshStore();
        PopupRecorder rec;
        rec.answer = [&row](const ui::PopupRequest &r) {
            if (r.kind == ui::PopupKind::Panel) {
                const int panel = r.panel;
                QTimer::singleShot(0, [panel, &row] {
                    QWidget *list = CtrlWidget(panel, "IDIOMA_LIST");
                    list->setFocus();
                    for (Qt::Key k : row.keys)
                        QTest::keyClick(list, k);
                });
                // A safety net: if the panel still exists after 3 s, the UI loop is quit with -1,
                // so that a chooser ignoring the keys fails the test instead of hanging it.
                QTimer::singleShot(3000, [panel] {
                    if (PanelExists(panel))
                        QuitUserInterface(-1);
                });
            }
            return ui::PopupAnswer{};
        };
        char **t = Brix_AsignarIdioma();
        EXPECT_EQ(stored(), row.stored);
        if (!row.first) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr) << row.first;
        EXPECT_STREQ(t[0], row.first);
        language_free_table(t, etiqueta_slots);
    }
}

TEST_F(Language, FileAtTheSizeLimitLoadsInLinearTime)
{
    // 80,000 labels, just under the 8 MiB a language file may have. Looking every label up
    // by walking its section took 17 to 25 s here; the bound is generous on purpose.
    QString text = "[Big]\n";
    int labels = 0;
    // The keys are padded to at least four digits, so 7 becomes "0007" while 79999 stays five
    // digits. The small second section follows, so the big one is not the last in the file.
    for (; labels < 80000; ++labels)
        text += QString("%1=Label %2 with an escape \\t and an accent \\xC3\\xA9, padded to size ............................\n")
                    .arg(labels, 4, 10, QChar('0')).arg(labels);
    text += "[Small]\n0000=small\n";
    const qsizetype bytes = text.toUtf8().size();
    // These two bounds keep the file between 7 and 8 MiB, so the load runs close to the size limit
    // without crossing it.
    ASSERT_GT(bytes, 7 * 1024 * 1024);
    ASSERT_LE(bytes, 8 * 1024 * 1024);
    ProgramDir dir(text);
    store::writeString("Language", "Language", "1");
    PopupRecorder rec;
    QElapsedTimer clock;
    clock.start();
    char **t = Brix_AsignarIdioma();
    const qint64 ms = clock.elapsed();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(etiqueta_slots, labels);
    // The last label must come back fully decoded: \t becomes a tab and \xC3\xA9 becomes 'é'.
    EXPECT_STREQ(t[labels - 1], QString("Label %1 with an escape \t and an accent \u00e9, padded to size ............................")
                                    .arg(labels - 1).toUtf8().constData());
    language_free_table(t, etiqueta_slots);
    // The printed timing is informational; only the 5 s bound decides the result.
    EXPECT_LT(ms, 5000) << "loading took " << ms << " ms";
    std::printf("language file of %lld bytes, %d labels: loaded in %lld ms\n",
                (long long)bytes, labels, (long long)ms);
    EXPECT_TRUE(rec.seen.isEmpty());
}

TEST_F(Language, QuittingTheChooserEndsWithoutMessageOrStore)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    PopupRecorder rec;
    answerChooser(rec, -1);
    EXPECT_EQ(Brix_AsignarIdioma(), nullptr);
    EXPECT_EQ(stored(), "<none>");
    // Quitting must show no error or restart message after the chooser.
    ASSERT_EQ(rec.seen.size(), 1); // only the chooser itself
    EXPECT_EQ(rec.seen[0].kind, ui::PopupKind::Panel);
}

TEST_F(Language, ChooserListsAtMostTwentyNamesInFileOrder)
{
    QStringList names;
    // Names run from Lang22 down to Lang0 in file order. Twenty-three sections exceed the twenty
    // the chooser keeps.
    for (int i = 0; i < 23; ++i)
        names << QString("Lang%1").arg(22 - i);
    names[0] = QString(120, QChar(0x00E9)); // a name far longer than the chooser keeps
    ProgramDir dir(languageFile(names, 3));
    char buf[kMaxLanguages][kLanguageNameSize] = {};
    Brix_ObtenerIdiomas(buf);
    EXPECT_EQ(QString::fromUtf8(buf[1]), "Lang21");
    // The 120-character name is cut to fit its buffer together with a terminator. Since each 'é'
    // takes two UTF-8 bytes, at least ten of them must survive.
    EXPECT_LT(std::strlen(buf[0]), size_t(kLanguageNameSize));
    EXPECT_TRUE(QString::fromUtf8(buf[0]).startsWith(QString(10, QChar(0x00E9))));

    PopupRecorder rec;
    QStringList listed;
    // Choice 20 is the last listed item. It is names[19], which is Lang(22-19) = Lang3, so label 1
    // of the table must read "Lang3:1".
    answerChooser(rec, 20, &listed);
    char **t = Brix_AsignarIdioma();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(listed.size(), 20);
    EXPECT_EQ(listed[1], "Lang21");
    EXPECT_STREQ(t[1], "Lang3:1");
    EXPECT_EQ(stored(), "20");
    language_free_table(t, etiqueta_slots);
}

TEST_F(Language, SectionStopsAtTheFirstMissingItem)
{
    // In [Broken], key 0004 is missing, so reading stops there. Key 0005 is never reached, and the
    // table has 5 slots, with slot 4 left null.
    ProgramDir dir("[Broken]\n0000=a\n0001=b\n0002=c\n0003=d\n0005=f\n" +
                   languageFile({"Full"}, 10));
    store::writeString("Language", "Language", "1");
    PopupRecorder rec;
    etiqueta = Brix_AsignarIdioma();
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(etiqueta_slots, 5);
    EXPECT_STREQ(etiqueta[3], "d");
    EXPECT_EQ(etiqueta[4], nullptr);
    // The window still gets a text: the complete section's.
    EXPECT_STREQ(Label(3), "d");
    // Labels 4 and 5 both come from the complete [Full] section, even though [Broken] itself
    // contains 0005.
    EXPECT_STREQ(Label(4), "Full:4");
    EXPECT_STREQ(Label(5), "Full:5");
    EXPECT_STREQ(Label(470), "");
    EXPECT_TRUE(rec.seen.isEmpty());
}

TEST_F(Language, FailuresShowTheirErrorAndGiveNoTable)
{
    {
        // No language.ini is written here, so the start must show the exact "File not found" path.
        ProgramDir dir{QString()};
        PopupRecorder rec;
        EXPECT_EQ(Brix_AsignarIdioma(), nullptr);
        ASSERT_EQ(rec.seen.size(), 1);
        EXPECT_EQ(rec.seen[0].title, "Error");
        EXPECT_EQ(rec.seen[0].text,
                  "File not found : " + QDir::toNativeSeparators(dir.path() + "/language.ini"));
    }
    {
        // A file far too large to be a language file is refused, not read.
        ProgramDir dir("");
        QFile f(dir.path() + "/language.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A 9 MiB file, above the 8 MiB a language file may have, must be refused with an error
        // instead of being read.
        f.write(QByteArray(9 * 1024 * 1024, 'x'));
        f.close();
        PopupRecorder rec;
        EXPECT_EQ(Brix_AsignarIdioma(), nullptr);
        ASSERT_EQ(rec.seen.size(), 1);
        EXPECT_EQ(rec.seen[0].title, "Error");
    }
    {
        // A file without sections: the chooser has nothing to offer; Quit ends cleanly.
        ProgramDir dir("just text\n");
        PopupRecorder rec;
        answerChooser(rec, -1);
        EXPECT_EQ(Brix_AsignarIdioma(), nullptr);
    }
}

TEST_F(Language, ALanguageFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    // Read directly (as tvk-cli does), a FIFO blocked for ever and a link to /dev/zero
    // passed the size check (a device's size is 0) and was read until memory ran out.
    if (testsupport::endlessDevice().isEmpty())
        GTEST_SKIP() << "no FIFO or endless device on this system";
    // Covers a FIFO and a link to a device whose reads never end. Both must be rejected before any
    // read begins.
    for (const QString &kind : {QStringLiteral("fifo"), testsupport::endlessDevice()}) {
        SCOPED_TRACE(kind.toStdString());
        ProgramDir dir{QString()};
        const QString path = dir.path() + "/language.ini";
        if (kind == "fifo")
            ASSERT_TRUE(testsupport::makeFifo(path));
        else
            ASSERT_TRUE(QFile::link(kind, path));
        IniFile ini;
        QString error;
        EXPECT_FALSE(ini.read(path, &error));
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
        EXPECT_EQ(ini.sectionCount(), 0);
        // The program's start refuses it as it refuses a missing file.
        PopupRecorder rec;
        // At program start such a file is reported exactly like a missing one, and no languages
        // are counted.
        EXPECT_EQ(Brix_AsignarIdioma(), nullptr);
        ASSERT_EQ(rec.seen.size(), 1);
        EXPECT_EQ(rec.seen[0].text, "File not found : " + QDir::toNativeSeparators(path));
        int count = -1;
        Brix_NumeroDeIdiomas(&count);
        EXPECT_EQ(count, 0);
    }
}

TEST(IniFile, OneSectionReadWholeTheOthersByNameAndPlaceOnly)
{
    // tvk-cli needs one language's labels: the other sections keep their places (a language
    // is a section's number), their items are skipped.
    const QString text = languageFile({"Deutsch", "English", "English", "Zulu"}, 5);
    IniFile all, one;
    all.parse(text);
    // "English" matches both section 2 and section 3, and number 4 keeps Zulu. Only Deutsch,
    // section 1, loses its items.
    one.parse(text, [](int number, const QString &name) { return name == "English" || number == 4; });
    ASSERT_EQ(one.sectionCount(), 4);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(one.section(n)->name, all.section(n)->name) << n;
        const bool kept = n != 1;
        EXPECT_EQ(one.section(n)->items, kept ? all.section(n)->items : decltype(all.section(n)->items){}) << n;
    }
    QString v;
    EXPECT_TRUE(IniFile::lookup(*one.section(4), "0003", &v));
    EXPECT_EQ(v, "Zulu:3");
    // Looking up by name gives the first section with that name, here section 2.
    EXPECT_EQ(one.section("English"), one.section(2));
    EXPECT_FALSE(IniFile::lookup(*one.section(1), "0000", &v));
}

TEST_F(Language, LegacyCodePageFileIsReadAsLatin1)
{
    ProgramDir dir{QString()};
    QFile f(dir.path() + "/language.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes \xf1 and \xf3 are not valid UTF-8. Read as Latin-1, they give 'ñ' and 'ó'.
    f.write("[Espa\xf1ol]\n0000=Tensi\xf3n\n");
    f.close();
    store::writeString("Language", "Language", "1");
    char **t = Brix_AsignarIdioma();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(QString::fromUtf8(t[0]), QString::fromUtf8("Tensión"));
    // The table holds the single label 0000, so one slot is freed.
    language_free_table(t, 1);
}

TEST_F(Language, FontGuardClearsTheFontsAndAsksForARestart)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    store::writeString("Language", "Language", "2");
    // Setting font names in the Runtime group triggers the guard. The call then returns no table
    // and asks for a restart instead.
    store::writeString("Runtime", "DialogFontName", "Comic");
    store::writeString("Runtime", "AppFontName", "Comic");
    PopupRecorder rec;
    EXPECT_EQ(Brix_AsignarIdioma(), nullptr);
    ASSERT_EQ(rec.seen.size(), 1);
    EXPECT_EQ(rec.seen[0].title, "Restart");
    EXPECT_EQ(rec.seen[0].text, "You must restart your software\nto apply language configuration");
    for (const char *v : {"MessageBoxFontName", "AppFontName", "DialogFontName", "MenuFontName",
                          "EditorFontName"}) {
        QString s = "x";
        // Each font entry must still exist but be empty, and the stored language must stay "2" for
        // the next start.
        EXPECT_TRUE(store::readString("Runtime", v, &s)) << v;
        EXPECT_TRUE(s.isEmpty()) << v;
    }
    EXPECT_EQ(stored(), "2");
    // The next start goes on normally.
    char **t = Brix_AsignarIdioma();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t[0], "Alpha:0");
    language_free_table(t, etiqueta_slots);
}

TEST_F(Language, CommandsStoreFirstAndKeepTheTableOnFailure)
{
    ProgramDir dir(languageFile({"Zulu", "Alpha"}));
    PopupRecorder rec;
    ASSERT_TRUE(language_load(1, {}, {}));
    EXPECT_STREQ(Label(0), "Zulu:0");
    // A language the file does not have: stored anyway, error shown, table kept.
    EXPECT_FALSE(language_load(3, "Warning!!!", "restart"));
    EXPECT_EQ(stored(), "3");
    EXPECT_STREQ(Label(0), "Zulu:0");
    ASSERT_EQ(rec.seen.size(), 1);
    EXPECT_EQ(rec.seen[0].title, "Error");
    EXPECT_EQ(rec.seen[0].text, "Language section not found at : " +
                                    QDir::toNativeSeparators(dir.path() + "/language.ini"));
    // A good one replaces the table and shows its restart popup last.
    EXPECT_TRUE(language_load(2, "Avvertenza!!!", "riavviare"));
    EXPECT_STREQ(Label(0), "Alpha:0");
    // After a successful load, the restart popup, with the title passed in, is the last popup
    // shown.
    EXPECT_EQ(rec.seen.last().title, "Avvertenza!!!");
}

TEST_F(Language, ShippedFileHasFiveCompleteSections)
{
    IniFile ini;
    ASSERT_TRUE(ini.read(binDir() + "/language.ini"));
    ASSERT_EQ(ini.sectionCount(), 5);
    const QStringList names = {"Español", "English", "Deutsch", "Português", "Italiano"};
    for (int s = 1; s <= 5; ++s) {
        EXPECT_EQ(ini.section(s)->name, names[s - 1]);
        // Each of the five shipped sections must have every key from 0000 through 0470, that is
        // 471 labels, and none may be blank.
        for (int n = 0; n <= 470; ++n) {
            QString v;
            ASSERT_TRUE(IniFile::lookup(*ini.section(s), QString("%1").arg(n, 4, 10, QChar('0')), &v))
                << names[s - 1].toStdString() << " " << n;
            EXPECT_FALSE(v.trimmed().isEmpty()) << n;
        }
    }
}
