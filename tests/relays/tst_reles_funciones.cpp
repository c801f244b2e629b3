// What the relay screen makes of modes, functions, alarm types and slots, and the two
// document buttons: the tables as case tables, for both relays.
#include "tests/relays/relfixture.h"

#include "screens/relays/reles.h"
#include "ui/number_field.h"
#include "ui/runtime.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

using namespace reltest;

namespace {

using Cb = int (*)(int, const char *, int, void *, int, int);

// Relay holds, for one relay, its number (used to build control ids) and the handlers the tests
// drive; kRelays lets each test run the same case table on relay 1 and relay 2.
struct Relay {
    int n;
    // Each pointer shares the callback signature; slot is indexed by slot number 0..5 to match the
    // F0..F5 control ids.
    Cb applyMode, applyFunction, alarm, open, openAlarma;
    Cb slot[6];
};
// Entries are in relay order, so kRelays[0] is relay 1 and kRelays[1] is relay 2; tests that use
// one relay index this array directly.
const Relay kRelays[2] = {
    {1, TVK_new_Modo_R1, TVK_new_Funcion_R1, TVK_new_Funcion_Rele_R1, TVK_new_Open_R1,
     TVK_new_Open_Mode_R1,
     {TVK_new_Cambiar_F0_R1, TVK_new_Cambiar_F1_R1, TVK_new_Cambiar_F2_R1,
      TVK_new_Cambiar_F3_R1, TVK_new_Cambiar_F4_R1, TVK_new_Cambiar_F5_R1}},
    {2, TVK_new_Modo_R2, TVK_new_Funcion_R2, TVK_new_Funcion_Rele_R2, TVK_new_Open_R2,
     TVK_new_Open_Mode_R2,
     {TVK_new_Cambiar_F0_R2, TVK_new_Cambiar_F1_R2, TVK_new_Cambiar_F2_R2,
      TVK_new_Cambiar_F3_R2, TVK_new_Cambiar_F4_R2, TVK_new_Cambiar_F5_R2}},
};

// Fixture that opens the relay screen, reads it, then sets the alarm type to 0 on both relays
// through the alarm handler, so every test starts with the first scaled value visible.
class Funciones : public RelFixture {
protected:
    void SetUp() override
    {
        RelFixture::SetUp();
        p = openScreen();
        // ASSERT stops SetUp on failure, so no test body runs against a screen that did not open.
        ASSERT_GT(p, 0);
        readScreen(p); // both relays in the device's default mode
        // Checked before any handler runs, so a failed read stops here instead of surfacing later
        // as wrong element states.
        ASSERT_TRUE(relay_screen_has_read());
        for (const Relay &r : kRelays) // follower: the first scaled value is shown
            change(r.alarm, p, id(r, "_ALARMA"), 0);
    }
    // Builds a control id from the relay number; relay 2 with "_MODO" gives "CONF_RELES_R2_MODO".
    QByteArray id(const Relay &r, const char *suffix) const
    {
        return "CONF_RELES_R" + QByteArray::number(r.n) + suffix;
    }
    // Slot control id; relay 1, slot 3, "_ECO" gives "CONF_RELES_R1_F3_ECO", and the empty default
    // suffix names the slot ring itself.
    QByteArray slot(const Relay &r, int n, const char *suffix = "") const
    {
        return id(r, "_F") + QByteArray::number(n) + suffix;
    }
    // The function and mode-3 function rings are set before the mode handler fires, so the mode
    // handler sees them; the defaults 3 and 500 are what the mode table expects.
    void setMode(const Relay &r, int ring, int function = 3, int m3 = 500)
    {
        SetCtrlVal(p, id(r, "_FUNCION"), function);
        SetCtrlVal(p, id(r, "_FUNCION_M3"), m3);
        change(r.applyMode, p, id(r, "_MODO"), ring);
    }
    // Panel handle from openScreen; it stays 0 until SetUp runs, which asserts that it is
    // positive.
    int p = 0;
};

TEST_F(Funciones, EachModeSetsItsElements)
{
    // D dimmed, L live, H hidden, S shown (and live), after the mode's last step: modes 2 and
    // 3 run the function handler (function 3, mode-3 function 500), which makes the four
    // value fields live again.
    struct Row {
        const char *suffix;
        const char *byMode; // ring values 0..4
    };
    // Each string is indexed by mode number: "DDLLL" for _VALOR_1 means dimmed in modes 0 and 1
    // and live in modes 2 to 4.
    const Row rows[] = {
        {"_VALOR_1", "DDLLL"},     {"_VALOR_2", "DDLLL"},     {"_ESTADO", "DLDDD"},
        {"_FUNCION", "DDLHH"},     {"_FUNCION_M3", "HHHSH"},  {"_VALOR_7", "DDLLH"},
        {"_VALOR_8", "DDLLL"},     {"_ALARMA", "DDLDL"},      {"_OPCION", "DDLLL"},
        {"_DESCRIPCION", "DDLLH"}, {"_ESQUEMA", "DDLLH"},     {"_IMAGEN_ALARMA", "DDLDL"},
        {"_INACTIVO", "SHHHH"},    {"_ADORNO_1", "SSSSH"},    {"_ADORNO_2", "SSSSH"},
        {"_AUX_1", "SSSSH"},       {"_CODIGO", "SSSSH"},      {"_TEXTO", "SSSSH"},
        {"_MULTI", "HHHHS"},       {"_MULTI_ADORNO_1", "HHHHS"}, {"_MULTI_ADORNO_6", "HHHHS"},
        {"_F0", "HHHHS"},          {"_F5_VALOR", "HHHHS"},    {"_F3_ECO", "HHHHS"},
        {"_F2_AUX", "HHHHS"},      {"_F4_ESTADO", "HHHHS"},
    };
    for (const Relay &r : kRelays)
        for (int m : {4, 0, 3, 1, 2, 4, 3}) { // every mode, from several others
            SCOPED_TRACE("relay " + std::to_string(r.n) + " mode " + std::to_string(m));
            setMode(r, m);
            for (const Row &row : rows) {
                // The letter for this element in the current mode; m is always 0..4, inside every
                // five-letter string.
                const char a = row.byMode[m];
                const QByteArray c = id(r, row.suffix);
                // For a hidden element only visibility is asserted; its dim state is not checked.
                if (a == 'H') {
                    EXPECT_FALSE(visible(p, c)) << row.suffix;
                    continue;
                }
                EXPECT_TRUE(visible(p, c)) << row.suffix;
                // An 'S' element is only checked for visibility; dim state is asserted just for
                // 'D' and 'L'.
                if (a == 'D' || a == 'L')
                    EXPECT_EQ(dimmed(p, c), a == 'D') << row.suffix;
            }
            // What each mode does last.
            const int group[] = {0, 0, 2, 500, 10};
            // Indexed by mode: mode 3 expects 500, the mode-3 function setMode supplies, and mode
            // 4 expects 10.
            EXPECT_EQ(number(p, id(r, "_GRUPO")), group[m]);
            // Modes 0 and 1 leave the code field at 0.
            if (m < 2)
                EXPECT_EQ(number(p, id(r, "_CODIGO")), 0);
            // Mode 3 shows plain Esquema.png, the same picture function 500 gets in the function
            // table.
            if (m == 3)
                EXPECT_EQ(picture(p, id(r, "_ESQUEMA")), "Esquema.png");
        }
}

// Mode 2 with function 0 must dim the four values and show the inactive marker, so leaving mode 0
// for mode 2 does not make the values live.
TEST_F(Funciones, ModeZeroThenModeTwoWithNoFunctionDimsTheValuesAgain)
{
    for (const Relay &r : kRelays) {
        setMode(r, 0);
        setMode(r, 2, 0);
        for (const char *v : {"_VALOR_1", "_VALOR_2", "_VALOR_7", "_VALOR_8"})
            EXPECT_TRUE(dimmed(p, id(r, v))) << v;
        EXPECT_TRUE(visible(p, id(r, "_INACTIVO")));
    }
}

TEST_F(Funciones, EachFunctionShowsItsSchematicDescriptionCodeAndGroup)
{
    struct Case {
        int function;
        const char *picture;
        int label, code, group, aux1, aux2;
    };
    // label is the L() text index expected in _DESCRIPCION; functions 10 and 11 share group 9, and
    // 12 and 13 are the only rows with aux1 and aux2 both 2.
    const Case cases[] = {
        {0, "Esquema.png", 452, 0, 0, 1, 0},          {1, "Esquema KOV.png", 453, 1, 1, 1, 0},
        {2, "Esquema KOV.png", 454, 2, 1, 1, 0},      {3, "Esquema TAZ2.png", 455, 3, 2, 1, 0},
        {4, "Esquema TAZD.png", 456, 4, 3, 1, 0},     {5, "Esquema TAZE.png", 457, 5, 4, 1, 0},
        {6, "Esquema LEPO.png", 458, 6, 5, 1, 0},     {7, "Esquema LEPO.png", 459, 7, 6, 1, 0},
        {8, "Esquema LEPO.png", 460, 8, 7, 1, 0},     {9, "Esquema LEPO.png", 461, 9, 8, 1, 0},
        {10, "Esquema KAG.png", 462, 10, 9, 1, 0},    {11, "Esquema KAG.png", 463, 11, 9, 1, 0},
        {12, "Esquema LEPO.png", 469, 12, 12, 2, 2},  {13, "Esquema LEPO.png", 470, 13, 12, 2, 2},
        {500, "Esquema.png", 464, 500, 500, 1, 0},    {501, "Esquema.png", 465, 501, 501, 1, 0},
    };
    for (const Relay &r : kRelays)
        for (const Case &c : cases) {
            SCOPED_TRACE("relay " + std::to_string(r.n) + " function " + std::to_string(c.function));
            // 500 and 501 are offered only on the _FUNCION_M3 ring, so they are tested in mode 3
            // and the rest in mode 2.
            setMode(r, c.function >= 500 ? 3 : 2);
            const QByteArray ring = id(r, c.function >= 500 ? "_FUNCION_M3" : "_FUNCION");
            change(r.applyFunction, p, ring, c.function);
            EXPECT_EQ(picture(p, id(r, "_ESQUEMA")), c.picture);
            EXPECT_EQ(text(p, id(r, "_DESCRIPCION")), L(c.label));
            EXPECT_EQ(number(p, id(r, "_CODIGO")), c.code);
            EXPECT_EQ(number(p, id(r, "_GRUPO")), c.group);
            EXPECT_EQ(number(p, id(r, "_AUX_1")), c.aux1);
            EXPECT_EQ(number(p, id(r, "_AUX_2")), c.aux2);
            // Only function 0 shows the marker and dims the four value fields; every other listed
            // function hides and undims them.
            const bool none = c.function == 0;
            EXPECT_EQ(visible(p, id(r, "_INACTIVO")), none);
            for (const char *v : {"_VALOR_1", "_VALOR_2", "_VALOR_7", "_VALOR_8"})
                EXPECT_EQ(dimmed(p, id(r, v)), none) << v;
        }
}

TEST_F(Funciones, AFunctionOutsideTheListOnlyClearsTheMarker)
{
    const Relay &r = kRelays[0];
    // Function 4 and then function 0 leave function 0's picture and code in place before the
    // unlisted value arrives.
    setMode(r, 2, 4);
    change(r.applyFunction, p, id(r, "_FUNCION"), 0);
    change(r.applyFunction, p, id(r, "_FUNCION"), 77); // a device value the ring does not list
    // The unlisted value undoes function 0's marker and dimming, but picture and code stay as
    // function 0 left them.
    EXPECT_FALSE(visible(p, id(r, "_INACTIVO")));
    EXPECT_FALSE(dimmed(p, id(r, "_VALOR_1")));
    EXPECT_EQ(number(p, id(r, "_AUX_1")), 1);
    EXPECT_EQ(picture(p, id(r, "_ESQUEMA")), "Esquema.png"); // function 0's, untouched
    EXPECT_EQ(number(p, id(r, "_CODIGO")), 0);
}

TEST_F(Funciones, TheAlarmTypeShowsItsPictureAndTheFirstValueOnlyForFollower)
{
    for (const Relay &r : kRelays) {
        setMode(r, 2);
        // The value is set before the type changes, so the check at the end shows it survives
        // being hidden and shown again.
        SetCtrlVal(p, id(r, "_VALOR_1"), 12.5);
        change(r.alarm, p, id(r, "_ALARMA"), 1);
        // Type 1 (lock) hides the first value and both of its aux elements.
        EXPECT_EQ(picture(p, id(r, "_IMAGEN_ALARMA")), "Alarma Lock.png");
        for (const char *e : {"_VALOR_1", "_VALOR_1_AUX1", "_VALOR_1_AUX2"})
            EXPECT_FALSE(visible(p, id(r, e))) << e;
        change(r.alarm, p, id(r, "_ALARMA"), 0);
        EXPECT_EQ(picture(p, id(r, "_IMAGEN_ALARMA")), "Alarma Follower.png");
        for (const char *e : {"_VALOR_1", "_VALOR_1_AUX1", "_VALOR_1_AUX2"})
            EXPECT_TRUE(visible(p, id(r, e))) << e;
        EXPECT_EQ(number(p, id(r, "_VALOR_1")), 12.5);
    }
}

TEST_F(Funciones, SlotsEchoTheirSelectionAndMarkEmptySlots)
{
    // Relay 1's slots start their aux indicator at 1; relay 2's F0 at 0; relay 2's F1..F5
    // never touch theirs (7 stays 7).
    const int sentinel = 7;
    for (const Relay &r : kRelays) {
        setMode(r, 4);
        for (int n = 0; n < 6; ++n)
            for (int s : {0, 5, 12, 13, 1}) {
                SCOPED_TRACE("relay " + std::to_string(r.n) + " F" + std::to_string(n) +
                             " selection " + std::to_string(s));
                // The aux is reset to 7 before each change, so a 7 afterwards means the handler
                // did not write it.
                SetCtrlVal(p, slot(r, n, "_AUX"), sentinel);
                change(r.slot[n], p, slot(r, n), s);
                EXPECT_EQ(number(p, slot(r, n, "_ECO")), s);
                // Only selection 0 shows the slot's _LIBRE marker and dims its value.
                EXPECT_EQ(visible(p, slot(r, n, "_LIBRE")), s == 0);
                EXPECT_EQ(dimmed(p, slot(r, n, "_VALOR")), s == 0);
                const bool doble = s == 12 || s == 13;
                // Expected aux: relay 1, any slot, gives 2 for 12 or 13 and 1 otherwise; relay 2's
                // F0 gives 2 or 0; relay 2, F0, selection 5 expects 0, and relay 2's other slots
                // expect 7.
                int aux = sentinel;
                if (r.n == 1)
                    aux = doble ? 2 : 1;
                else if (n == 0)
                    aux = doble ? 2 : 0;
                EXPECT_EQ(number(p, slot(r, n, "_AUX")), aux);
            }
    }
}

// Relay 2's slot rings are filled before mode 4 is entered, so the checks show that entering mode
// 4 ran each slot handler: slot 2 holds 0, the others 12.
TEST_F(Funciones, TheMultiFunctionModeRunsEverySlotHandler)
{
    const Relay &r = kRelays[1];
    for (int n = 0; n < 6; ++n)
        SetCtrlVal(p, slot(r, n), n == 2 ? 0 : 12);
    setMode(r, 4);
    EXPECT_EQ(number(p, id(r, "_GRUPO")), 10);
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(visible(p, slot(r, n, "_LIBRE")), n == 2) << n;
        EXPECT_EQ(number(p, slot(r, n, "_ECO")), n == 2 ? 0 : 12) << n;
    }
    // Relay 2's F0 handler writes 2 for selection 12, so this shows F0's handler ran during the
    // mode change.
    EXPECT_EQ(number(p, slot(r, 0, "_AUX")), 2);
    // Switching to mode 2 hides every _LIBRE marker, including slot 2's.
    setMode(r, 2);
    for (int n = 0; n < 6; ++n)
        EXPECT_FALSE(visible(p, slot(r, n, "_LIBRE"))) << n;
}

// Creates empty files with the picture names in programDir so the open buttons find their
// documents; a test deletes one to reach the missing-file message.
class Documentos : public Funciones {
protected:
    void SetUp() override
    {
        Funciones::SetUp();
        for (const char *f : {"Esquema.png", "Esquema KOV.png", "Esquema TAZ2.png",
                              "Esquema TAZD.png", "Esquema TAZE.png", "Esquema LEPO.png",
                              "Esquema KAG.png", "Alarma Follower.png", "Alarma Lock.png"}) {
            QFile file(programDir->path() + "/" + f);
            // Each file is opened write-only and closed at scope end, leaving an empty file; only
            // its existence matters to these tests.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // The path form the opened list is compared against.
    QString doc(const char *name) const { return programDir->path() + "/" + name; }
    // As a message names it: in the system's own way of writing paths.
    QString shownDoc(const char *name) const { return QDir::toNativeSeparators(doc(name)); }
};

TEST_F(Documentos, TheSchematicButtonOpensTheDocumentOfTheModeOrFunction)
{
    struct Case {
        int mode, function;
        const char *document; // null: nothing opens
    };
    // Modes 0, 3 and 4 open Esquema.png whatever the function; functions 12 and 13 open the TAZ2
    // document although their displayed picture is LEPO; the unlisted 77 opens nothing.
    const Case cases[] = {
        {3, 5, "Esquema.png"},      {4, 5, "Esquema.png"},      {0, 0, "Esquema.png"},
        {2, 1, "Esquema KOV.png"},  {1, 2, "Esquema KOV.png"},  {2, 3, "Esquema TAZ2.png"},
        {2, 4, "Esquema TAZD.png"}, {2, 5, "Esquema TAZE.png"}, {2, 6, "Esquema LEPO.png"},
        {2, 9, "Esquema LEPO.png"}, {2, 10, "Esquema KAG.png"}, {2, 11, "Esquema KAG.png"},
        {2, 12, "Esquema TAZ2.png"}, {2, 13, "Esquema TAZ2.png"}, {2, 77, nullptr},
    };
    for (const Relay &r : kRelays)
        for (const Case &c : cases) {
            SCOPED_TRACE("relay " + std::to_string(r.n) + " mode " + std::to_string(c.mode) +
                         " function " + std::to_string(c.function));
            // The rings are set without running their handlers, so the document chosen depends
            // only on the ring values when the button is pressed.
            SetCtrlVal(p, id(r, "_MODO"), c.mode);
            SetCtrlVal(p, id(r, "_FUNCION"), c.function);
            // Cleared per case, so each case expects at most one opened path.
            opened.clear();
            commit(r.open, p, id(r, "_ABRIR"));
            EXPECT_EQ(opened, c.document ? QStringList{doc(c.document)} : QStringList());
        }
    // No case shows a message, including the unlisted function 77.
    EXPECT_TRUE(popups->seen.isEmpty());
}

TEST_F(Documentos, TheAlarmButtonOpensTheDocumentOfTheType)
{
    // Three presses with types 0, 1 and 3 yield only two paths, so type 3 opens nothing.
    for (const Relay &r : kRelays) {
        opened.clear();
        SetCtrlVal(p, id(r, "_ALARMA"), 0);
        commit(r.openAlarma, p);
        SetCtrlVal(p, id(r, "_ALARMA"), 1);
        commit(r.openAlarma, p);
        SetCtrlVal(p, id(r, "_ALARMA"), 3);
        commit(r.openAlarma, p);
        EXPECT_EQ(opened, (QStringList{doc("Alarma Follower.png"), doc("Alarma Lock.png")}));
    }
}

TEST_F(Documentos, AMissingDocumentOrARefusingViewerIsSaid)
{
    const Relay &r = kRelays[0];
    // With the KAG file gone, mode 2 and function 10 reach the missing-document message.
    QFile::remove(doc("Esquema KAG.png"));
    SetCtrlVal(p, id(r, "_MODO"), 2);
    SetCtrlVal(p, id(r, "_FUNCION"), 10);
    commit(r.open, p);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, L(523));
    // The message names the file (after the text when a translation leaves out "%1").
    EXPECT_TRUE(popups->seen[0].text.startsWith(L(521)));
    // The message shows the path with native separators (shownDoc), while opened is compared in
    // doc's form.
    EXPECT_TRUE(popups->seen[0].text.contains(shownDoc("Esquema KAG.png")));

    // The file exists now, the viewer refuses it; the alarm type is still 0 from SetUp, so the
    // follower document is tried, and the title differs from the missing-file case while the text
    // starts the same.
    viewerTakes = false;
    commit(r.openAlarma, p);
    ASSERT_EQ(popups->seen.size(), 2u);
    EXPECT_EQ(popups->seen[1].title, L(524));
    EXPECT_TRUE(popups->seen[1].text.startsWith(L(521)));
    EXPECT_TRUE(popups->seen[1].text.contains(shownDoc("Alarma Follower.png")));
}

// Uses Funciones, not Documentos, so none of the picture files exist beside the program.
TEST_F(Funciones, AMissingPictureShowsNothing)
{
    const Relay &r = kRelays[0];
    setMode(r, 2, 3); // "Esquema TAZ2.png" is not beside the program here
    auto *pic = qobject_cast<QLabel *>(CtrlWidget(p, id(r, "_ESQUEMA")));
    ASSERT_NE(pic, nullptr);
    // The picture name is still recorded even though no image could be loaded.
    EXPECT_EQ(picture(p, id(r, "_ESQUEMA")), "Esquema TAZ2.png");
    EXPECT_TRUE(pic->pixmap().isNull());
}

TEST_F(Funciones, TheRingsOfferOnlyWhatTheRegistersTake)
{
    // Collects each item's data value, not its text; yields an empty list if the control is not a
    // QComboBox.
    const auto values = [&](const QByteArray &ring) {
        QList<int> out;
        auto *c = qobject_cast<QComboBox *>(CtrlWidget(p, ring));
        for (int i = 0; c && i < c->count(); ++i)
            out << c->itemData(i).toInt();
        return out;
    };
    QList<int> functions;
    // Functions 0..13 make up the main and slot rings; 500 and 501 appear only on the mode-3 ring,
    // and 77 is on none.
    for (int f = 0; f <= 13; ++f)
        functions << f;
    for (const Relay &r : kRelays) {
        EXPECT_EQ(values(id(r, "_MODO")), (QList<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(values(id(r, "_FUNCION")), functions);
        EXPECT_EQ(values(id(r, "_FUNCION_M3")), (QList<int>{500, 501}));
        EXPECT_EQ(values(id(r, "_ALARMA")), (QList<int>{0, 1}));
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(values(slot(r, n)), functions);
        // The scaled values: hundredths of a 16-bit register, 0 to 655.35.
        for (const char *v : {"_VALOR_1", "_VALOR_2"}) {
            auto *field = qobject_cast<TvkNumber *>(CtrlWidget(p, id(r, v)));
            ASSERT_NE(field, nullptr) << v;
            EXPECT_FALSE(field->singlePrecision()) << v;
            EXPECT_EQ(field->minimum(), 0.0) << v;
            // 655.35 is 65535 hundredths, the largest value a 16-bit register holds.
            EXPECT_EQ(field->maximum(), 655.35) << v;
        }
        auto *mode = qobject_cast<QComboBox *>(CtrlWidget(p, id(r, "_MODO")));
        // Each mode item's text is its value, " - ", then the translated label.
        EXPECT_EQ(mode->itemText(4), "4 - " + L(219));
        EXPECT_EQ(mode->itemText(0), "0 - " + L(510));
    }
}

} // namespace
