// The language commands of the main window's menu, through every outcome: the font guard,
// a missing language file, a missing section and the successful loads, each with what it
// does to the stored language, the label table and the main window.
#include "app/language_menu.h"
#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using Command = void (*)(int, const char *, void *, int);

// One case of the table: the language file to start from, an optional spoiler run once the main
// window is up, the menu command to fire, and every effect checked after it.
struct Row {
    const char *what;
    QStringList sections;               // the language file (started in its first section)
    std::function<void(const QString &dir)> before; // spoils something before the command
    // Called as the loop calls it: the main panel's menu bar, the menu name "MENU_IDIOMA", a null
    // pointer and the main panel.
    Command command;
    // The titles of every popup the command shows, in order; an empty list means no popup may
    // appear at all.
    QStringList popupTitles;
    QString popupText;                  // of the last popup; "{dir}" is the program folder
    const char *stored;                 // "Language" afterwards
    const char *label0;                 // label 0 afterwards
    bool rebuilt;                       // a fresh main window replaced the old one
    const char *portCaption;            // the main window's port caption afterwards
};

// ASSERT_TRUE inside this void helper returns from the helper only, so a file that will not open
// marks the test failed but does not stop it.
void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

} // namespace

// Every row starts from "Language" stored as "1", so each expectation is a change from language 1,
// whose label 0 reads "Zulu:0".
TEST(LanguageMenu, EveryOutcomeOfTheCommands)
{
    const QStringList two = {"Zulu", "Alpha"};
    const QStringList five = {"Zulu", "Alpha", "Mike", "Papa", "India"};
    // Writing a dialog font name trips the font guard: the rows using it expect a "Restart" popup
    // and "Language" left at "1".
    const auto fontSet = [](const QString &) {
        store::writeString("Runtime", "DialogFontName", "Comic");
    };
    const auto fileGone = [](const QString &dir) { QFile::remove(dir + "/language.ini"); };
    // Leaves only the "Zulu" section, so a request for language 2 finds the file but not its
    // section.
    const auto oneSection = [](const QString &dir) {
        writeFile(dir + "/language.ini", languageFile({"Zulu"}));
    };
    // For example, "English" with two sections stores "2", label 0 becomes "Alpha:0" and a rebuilt
    // window shows "Alpha:17". Languages 3 to 5 with five sections store the choice and switch
    // label 0, but they keep the old window and its "Zulu:17" caption behind a warning in the new
    // language.
    const Row rows[] = {
        {"font guard, English", two, fontSet, TVK_new_Cambia_Idioma_ENG, {"Restart"},
         "You must restart your software\nto apply language configuration", "1", "Zulu:0",
         true, "Zulu:17"},
        {"font guard, Italian", five, fontSet, TVK_new_Cambia_Idioma_ITA, {"Restart"},
         "You must restart your software\nto apply language configuration", "1", "Zulu:0",
         false, "Zulu:17"},
        {"file missing, English", two, fileGone, TVK_new_Cambia_Idioma_ENG, {"Error"},
         "File not found : " + QDir::toNativeSeparators("{dir}/language.ini"), "1", "Zulu:0",
         true, "Zulu:17"},
        {"file missing, Portuguese", two, fileGone, TVK_new_Cambia_Idioma_POR, {"Error"},
         "File not found : " + QDir::toNativeSeparators("{dir}/language.ini"), "1", "Zulu:0",
         false, "Zulu:17"},
        {"section missing, English", two, oneSection, TVK_new_Cambia_Idioma_ENG, {"Error"},
         "Language section not found at : " + QDir::toNativeSeparators("{dir}/language.ini"),
         "2", "Zulu:0", true, "Zulu:17"},
        {"section missing, German (no restart popup)", two, nullptr, TVK_new_Cambia_Idioma_ALE,
         {"Error"},
         "Language section not found at : " + QDir::toNativeSeparators("{dir}/language.ini"),
         "3", "Zulu:0", false, "Zulu:17"},
        {"English", two, nullptr, TVK_new_Cambia_Idioma_ENG, {}, {}, "2", "Alpha:0", true,
         "Alpha:17"},
        {"Spanish again", two, nullptr, TVK_new_Cambia_Idioma_ESP, {}, {}, "1", "Zulu:0", true,
         "Zulu:17"},
        {"German", five, nullptr, TVK_new_Cambia_Idioma_ALE, {"Warning!!!"},
         "Bitte, Starten Sie die Software, um die Änderungen zu übernehmen", "3", "Mike:0",
         false, "Zulu:17"},
        {"Portuguese", five, nullptr, TVK_new_Cambia_Idioma_POR, {"Atenção!!!"},
         "Por favor, Reinicie o software para aplicar as alterações", "4", "Papa:0", false,
         "Zulu:17"},
        {"Italian", five, nullptr, TVK_new_Cambia_Idioma_ITA, {"Avvertenza!!!"},
         "Per favore, Riavviare il software per applicare le modifiche", "5", "India:0", false,
         "Zulu:17"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        freshStore();
        ui::resetForTests();
        tvk_register_all();
        ProgramDir dir(languageFile(r.sections));
        // The language is stored before the table is built, so etiqueta holds language 1 when the
        // main window is labelled.
        store::writeString("Language", "Language", "1");
        etiqueta = Brix_AsignarIdioma();
        ASSERT_NE(etiqueta, nullptr);
        const int main = principal_load();
        ASSERT_GT(main, 0);
        panelPrincipal = main;
        panelLlamante = 0;
        TVK_new_Poner_Etiquetas_PRINCIPAL(main, etiqueta);
        DisplayPanel(main);
        // The spoiler runs after the window is labelled and shown, so only the command meets the
        // spoiled state.
        if (r.before)
            r.before(dir.path());

        PopupRecorder rec;
        r.command(GetPanelMenuBar(main), "MENU_IDIOMA", nullptr, main);

        EXPECT_EQ(rec.titles(), r.popupTitles);
        // The text is compared only when one is expected and a popup was recorded; a missing popup
        // already fails on the titles above.
        if (!r.popupText.isEmpty() && !rec.seen.isEmpty())
            EXPECT_EQ(rec.seen.last().text, QString(r.popupText).replace("{dir}", QDir::toNativeSeparators(dir.path())));
        QString stored;
        store::readString("Language", "Language", &stored);
        EXPECT_EQ(stored, r.stored);
        EXPECT_STREQ(Label(0), r.label0);
        // Rebuilt means panelPrincipal moved to a new panel, the old one is gone and panelLlamante
        // points at the new one; otherwise the old panel survives and panelLlamante stays 0.
        const int now = panelPrincipal;
        EXPECT_EQ(now != main, r.rebuilt);
        EXPECT_EQ(PanelExists(main), !r.rebuilt);
        EXPECT_EQ(panelLlamante, r.rebuilt ? now : 0);
        EXPECT_TRUE(PanelWidget(now) && PanelWidget(now)->isVisible());
        EXPECT_EQ(GetCtrlAttribute(now, "PRINCIPAL_PUERTO", ATTR_LABEL_TEXT).toString(),
                  r.portCaption);
        // The menu marks the language in use, and only that one.
        const char *items[] = {"MENU_IDIOMA_ESP", "MENU_IDIOMA_ENG", "MENU_IDIOMA_ALE",
                               "MENU_IDIOMA_POR", "MENU_IDIOMA_ITA"};
        // n runs 1 to 5 in the order ESP, ENG, ALE, POR, ITA, so a stored "2" must check
        // MENU_IDIOMA_ENG alone.
        for (int n = 1; n <= 5; ++n) {
            auto *a = PanelWidget(now)->findChild<QAction *>(items[n - 1]);
            ASSERT_NE(a, nullptr) << items[n - 1];
            EXPECT_EQ(a->isChecked(), QString::number(n) == r.stored) << items[n - 1];
        }
        // Rows with no spoiler, or whose popup is not "Restart", must leave the dialog font empty.
        // The font-guard rows must read every font key back empty.
        if (r.before == nullptr || r.popupTitles != QStringList{"Restart"}) {
            QString font;
            store::readString("Runtime", "DialogFontName", &font);
            EXPECT_TRUE(font.isEmpty());
        } else {
            for (const char *v : {"MessageBoxFontName", "AppFontName", "DialogFontName",
                                  "MenuFontName", "EditorFontName"}) {
                // The "x" seed makes a read that succeeds without writing anything fail the check.
                QString s = "x";
                EXPECT_TRUE(store::readString("Runtime", v, &s) && s.isEmpty()) << v;
            }
        }
        // The table is freed and the globals are zeroed, so the next row starts with no table.
        language_free_table(etiqueta, etiqueta_slots);
        etiqueta = nullptr;
        etiqueta_slots = 0;
        ui::resetForTests();
    }
}
