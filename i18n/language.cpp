#include "i18n/language.h"

#include "i18n/ini.h"
#include "i18n/labels.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QDir>
#include <QLocale>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char *const kFontValues[] = {"MessageBoxFontName", "AppFontName", "DialogFontName",
                                   "MenuFontName", "EditorFontName"};
const QString kRuntimeGroup = QStringLiteral("Runtime");
const QString kLanguageGroup = QStringLiteral("Language");

const char *const kChooserList = "IDIOMA_LIST";

// The runtime's font overrides: set by other programs, they break our panels' layout.
// Returns true when the guard tripped (values cleared, restart popup shown).
bool fontGuardTripped()
{
    QString font;
    if (!store::readString(kRuntimeGroup, "DialogFontName", &font) || font.isEmpty())
        return false;
    for (const char *v : kFontValues)
        store::writeString(kRuntimeGroup, v, QString());
    MessagePopup("Restart", "You must restart your software\nto apply language configuration");
    return true;
}

void errorPopup(const QString &text)
{
    SetMouseCursor(-1);
    MessagePopup("Error", text);
}

// Numbers are typed and shown the way the chosen language writes them (the decimal comma
// in most of them). The section's name tells the language; its position in the shipped file
// is the fallback. A language the program does not know keeps the point.
void applyNumberLocale(const IniFile &ini, int n)
{
    static const struct {
        const char *name;
        QLocale::Language language;
    } kNames[] = {{"Español", QLocale::Spanish},     {"English", QLocale::English},
                  {"Deutsch", QLocale::German},      {"Português", QLocale::Portuguese},
                  {"Italiano", QLocale::Italian}};
    const IniSection *sec = ini.section(n);
    QLocale::Language language = QLocale::C;
    if (sec)
        for (const auto &k : kNames)
            if (sec->name.trimmed().compare(QString::fromUtf8(k.name), Qt::CaseInsensitive) == 0)
                language = k.language;
    if (language == QLocale::C && n >= 1 && n <= 5)
        language = kNames[n - 1].language;
    QLocale locale(language);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
}

// Steps shared by start-up and the language commands: section n of the file into a new
// table. Slots are filled from 0 up to the first missing item; later nslots stay null.
char **buildTable(const IniFile &ini, int n, int *nslots)
{
    const IniSection *sec = ini.section(n);
    if (!sec) {
        errorPopup(QString("Language section not found at : %1").arg(
            QDir::toNativeSeparators(GetProjectDir() + "/language.ini")));
        return nullptr;
    }
    char **table = iniLabelTable(*sec, nslots);
    if (!table)
        errorPopup("Not enough memory");
    return table;
}

// Number of labels a section gives from 0000 on without a gap.
int consecutiveItems(const IniSection &s)
{
    QString v;
    int n = 0;
    while (IniFile::lookup(s, iniLabelKey(n), &v))
        ++n;
    return n;
}

// Labels past the end of a broken section borrow the texts of the most complete other
// section (English first), so no window is left half labelled; the table keeps the gap.
// The fallback is built the first time a label is missing from the chosen table: a
// complete section (the shipped file's) never needs it, so its file is read only then.
int g_fallbackFor = 0;             // the chosen section
int g_fallbackHave = 0;            // its labels from 0000 on without a gap
char **g_fallbackTable = nullptr;  // its table: a table put in place by other means has none

void buildFallback()
{
    if (etiqueta != g_fallbackTable)
        return;
    IniFile ini;
    if (!ini.read(language_file_path()))
        return; // no fallback: a missing text stays empty
    int best = 0, bestCount = g_fallbackHave;
    QList<int> order = {2, 1};
    for (int n = 1; n <= ini.sectionCount(); ++n)
        if (!order.contains(n))
            order.append(n);
    for (int n : order) {
        if (n == g_fallbackFor || !ini.section(n))
            continue;
        const int c = consecutiveItems(*ini.section(n));
        if (c > bestCount) {
            best = n;
            bestCount = c;
        }
    }
    if (!best)
        return;
    int nslots = 0;
    if (char **t = iniLabelTable(*ini.section(best), &nslots)) {
        etiqueta_reserva = t;
        etiqueta_reserva_slots = nslots;
    }
}

void fallbackOnFirstMiss(int chosen, char **table, int tableSlots)
{
    language_free_table(etiqueta_reserva, etiqueta_reserva_slots);
    etiqueta_reserva = nullptr;
    etiqueta_reserva_slots = 0;
    int have = 0; // the chosen section's labels without a gap: its table says
    while (have < tableSlots && table[have])
        ++have;
    g_fallbackFor = chosen;
    g_fallbackHave = have;
    g_fallbackTable = table;
    label_fallback_loader = buildFallback;
}

// Reads the language file; with a section number, only that section's items.
bool readIni(IniFile *ini, int onlySection = 0)
{
    QString err;
    IniFile::SectionFilter keep;
    if (onlySection > 0)
        keep = [onlySection](int number, const QString &) { return number == onlySection; };
    if (!ini->read(language_file_path(), &err, keep)) {
        errorPopup(QString("File not valid : %1 (%2)")
                       .arg(QDir::toNativeSeparators(language_file_path()), err));
        return false;
    }
    return true;
}

} // namespace

QString language_file_path() { return QDir(GetProjectDir()).filePath("language.ini"); }

void language_free_table(char **table, int nslots)
{
    if (!table)
        return;
    if (table == g_fallbackTable) { // its fallback will not be wanted
        g_fallbackTable = nullptr;
        label_fallback_loader = nullptr;
    }
    for (int i = 0; i < nslots; ++i)
        delete[] table[i];
    delete[] table;
}

int language_stored(bool *found)
{
    QString v;
    const bool ok = store::readString(kLanguageGroup, "Language", &v);
    if (found)
        *found = ok;
    // The leading decimal number, as a C library would scan it; anything that is not a
    // small positive number ends up out of range and brings up the chooser.
    const QByteArray b = v.trimmed().toLatin1();
    long long n = 0;
    qsizetype i = 0;
    bool neg = false;
    if (i < b.size() && (b[i] == '-' || b[i] == '+'))
        neg = b[i++] == '-';
    for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i) {
        n = n * 10 + (b[i] - '0');
        if (n > 1000000)
            n = 1000000;
    }
    return int(neg ? -n : n);
}

int Brix_NumeroDeIdiomas(int *count)
{
    IniFile ini;
    ini.read(language_file_path());
    *count = ini.sectionCount();
    return 0;
}

int Brix_ObtenerIdiomas(char names[][kLanguageNameSize])
{
    IniFile ini;
    ini.read(language_file_path());
    const int n = std::min(ini.sectionCount(), kMaxLanguages);
    for (int i = 0; i < n; ++i) {
        // Cut on a character boundary so the name stays valid text.
        QString name = ini.sections[i].name;
        QByteArray b = name.toUtf8();
        while (b.size() > kLanguageNameSize - 1) {
            name.chop(1);
            b = name.toUtf8();
        }
        std::memcpy(names[i], b.constData(), size_t(b.size()) + 1);
    }
    return 0;
}

int AceptarIdioma(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const QVariant v = GetCtrlVal(panel, kChooserList);
    if (!v.isValid()) // an empty list: nothing to accept
        return 0;
    DiscardPanel(panel);
    QuitUserInterface(v.toInt());
    return 0;
}

int Salir_de_Instalacion(int, const char *, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        QuitUserInterface(-1);
    return 0;
}

int Brix_SeleccionarIdioma(int *language)
{
    static char names[kMaxLanguages][kLanguageNameSize];
    int count = 0;
    std::memset(names, 0, sizeof names);
    Brix_ObtenerIdiomas(names);
    Brix_NumeroDeIdiomas(&count);
    count = std::min(count, kMaxLanguages);

    const int panel = NewPanel(0, "Idioma / Language", 0, 0, 120, 220);
    CenterPanel(panel);
    NewCtrl(panel, CTRL_RING, kChooserList, QString(), 25, 35);
    SetCtrlAttribute(panel, kChooserList, ATTR_WIDTH, 150);
    NewCtrl(panel, CTRL_COMMAND_BUTTON, "IDIOMA_OK", "OK", 80, 25);
    NewCtrl(panel, CTRL_COMMAND_BUTTON, "IDIOMA_QUIT", "Quit", 80, 120);
    SetCtrlAttribute(panel, "IDIOMA_OK", ATTR_WIDTH, 75);
    SetCtrlAttribute(panel, "IDIOMA_QUIT", ATTR_WIDTH, 75);
    InstallCtrlCallback(panel, "IDIOMA_OK", AceptarIdioma, nullptr);
    InstallCtrlCallback(panel, "IDIOMA_QUIT", Salir_de_Instalacion, nullptr);
    // The panel's close button and Escape mean Quit; Enter means OK.
    SetPanelCloseControl(panel, "IDIOMA_QUIT");
    SetPanelDefaultControl(panel, "IDIOMA_OK");
    for (int i = 0; i < count; ++i)
        InsertListItem(panel, kChooserList, -1, QString::fromUtf8(names[i]), i + 1);

    SetMouseCursor(-1);
    DisplayPanel(panel);
    ui::notifyPanelPopup(panel, "Idioma / Language", {});
    const int chosen = RunUserInterface();
    if (chosen < 0 && PanelExists(panel))
        DiscardPanel(panel);
    *language = chosen;
    return chosen;
}

// The popups' standard buttons in the table's language: yes, no, OK and cancel.
static void applyPopupButtons(char **table, int nslots)
{
    const auto text = [&](int n) {
        return n < nslots && table[n] ? QString::fromUtf8(table[n]) : QString();
    };
    ui::setPopupButtonTexts({text(698), text(699), text(303), text(595)});
    // What a screen reader says of a lamp and of a relay contact picture.
    ui::setAccessibleTexts({text(920), text(921), text(922), text(923), text(930)});
}

char **Brix_AsignarIdioma()
{
    if (fontGuardTripped())
        return nullptr;
    const QString path = language_file_path();
    if (!QFileInfo(path).isFile()) {
        errorPopup(QString("File not found : %1").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    // Only the stored language's labels are read; the chooser's path reads its pick's.
    bool found = false;
    int lang = language_stored(&found);
    const int wanted = found && lang >= 1 ? lang : 0;
    IniFile ini;
    if (!readIni(&ini, wanted))
        return nullptr;
    const int n = ini.sectionCount();
    if (!found || lang < 1 || lang > n) {
        if (Brix_SeleccionarIdioma(&lang) == -1)
            return nullptr;
        store::writeString(kLanguageGroup, "Language", QString::number(lang));
        if (wanted != 0 && !readIni(&ini, lang))
            return nullptr;
    }
    int nslots = 0;
    char **table = buildTable(ini, lang, &nslots);
    if (table) {
        etiqueta_slots = nslots;
        fallbackOnFirstMiss(lang, table, nslots);
        applyNumberLocale(ini, lang);
        applyPopupButtons(table, nslots);
    }
    return table;
}

bool language_load(int n, const QString &restartTitle, const QString &restartText)
{
    if (fontGuardTripped())
        return false;
    const QString path = language_file_path();
    if (!QFileInfo(path).isFile()) {
        errorPopup(QString("File not found : %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    store::writeString(kLanguageGroup, "Language", QString::number(n));
    IniFile ini;
    if (!readIni(&ini, n))
        return false;
    int nslots = 0;
    char **table = buildTable(ini, n, &nslots);
    if (!table)
        return false; // the previous table stays in use
    language_free_table(etiqueta, etiqueta_slots);
    etiqueta = table;
    etiqueta_slots = nslots;
    fallbackOnFirstMiss(n, table, nslots);
    applyNumberLocale(ini, n);
    applyPopupButtons(table, nslots);
    if (!restartTitle.isEmpty())
        MessagePopup(restartTitle, restartText);
    return true;
}
