// Potentiometer relay configuration screen against the simulated device: what it shows,
// the exact registers a save leaves on the device, the function pictures, the state line, a
// device that does not answer the opening's reads, and closing with unsaved changes.
#include "tests/relays/potfixture.h"

#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/relays/reles.h"
#include "screens/relays/potenciometros.h"
#include "ui/number_field.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QStandardItemModel>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace pottest;
using kit::State;

namespace {

QString label(int n) { return QString::fromUtf8(Label(n)); }
QString wording(State s) { return label(kit::stateLabel(s)); }

const char *const kMin[] = {"CONF_POT_MIN_1", "CONF_POT_MIN_2", "CONF_POT_MIN_3",
                            "CONF_POT_MIN_4", "CONF_POT_MIN_5"};
const char *const kMax[] = {"CONF_POT_MAX_1", "CONF_POT_MAX_2", "CONF_POT_MAX_3",
                            "CONF_POT_MAX_4", "CONF_POT_MAX_5"};

class Potenciometros : public PotFixture {
protected:
    void setEnds(std::initializer_list<int> e)
    {
        int reg = 153;
        for (int v : e)
            sim->setReg(reg++, quint16(v));
    }
    void saveYes(int panel)
    {
        popups->seen.clear();
        sim->clearRequests();
        commit(TVK_new_Guardar_Conf_Pot, panel, "CONF_POT_GUARDAR");
    }
};

TEST_F(Potenciometros, OpensOverTheHubShowsTheEndValuesInTenthsAndClosesBack)
{
    setEnds({0, 1000, 5, 995, 123, 456, 1, 2, 999, 1000});
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    EXPECT_EQ(panelConfReles1, hub);
    EXPECT_FALSE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
    EXPECT_FALSE(GetCtrlAttribute(p, "CONF_POT_TIMER", ATTR_ENABLED).toBool()); // one read

    const double shown[10] = {0.0, 100.0, 0.5, 99.5, 12.3, 45.6, 0.1, 0.2, 99.9, 100.0};
    for (int n = 0; n < 5; ++n) {
        EXPECT_DOUBLE_EQ(number(p, kMin[n]), shown[2 * n]) << kMin[n];
        EXPECT_DOUBLE_EQ(number(p, kMax[n]), shown[2 * n + 1]) << kMax[n];
        EXPECT_EQ(GetCtrlAttribute(p, kMin[n], ATTR_LABEL_TEXT).toString(), label(344));
        EXPECT_EQ(GetCtrlAttribute(p, kMax[n], ATTR_LABEL_TEXT).toString(), label(345));
        // The numerics take what a range register holds in tenths, 0.0 to 100.0, as decimal
        // numbers (the screen multiplies by ten and rounds).
        auto *num = qobject_cast<TvkNumber *>(CtrlWidget(p, kMax[n]));
        ASSERT_NE(num, nullptr);
        EXPECT_FALSE(num->singlePrecision());
        EXPECT_EQ(num->minimum(), 0.0);
        EXPECT_EQ(num->maximum(), 100.0);
        EXPECT_FALSE(dimmed(p, kMin[n]));
    }
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), label(447));
    EXPECT_EQ(text(p, "CONF_POT_TEXTO_RELE"), label(75));
    EXPECT_EQ(text(p, "CONF_POT_TEXTO_RELE_2"), label(75));
    // Both function rings of each relay carry the caption: the mode-3 one stands in the
    // other's place.
    for (const char *ring : {"CONF_POT_R1_FUNCION", "CONF_POT_R1_FUNCION_M3", "CONF_POT_R2_FUNCION",
                             "CONF_POT_R2_FUNCION_M3"})
        EXPECT_EQ(GetCtrlAttribute(p, ring, ATTR_LABEL_TEXT).toString(), label(301)) << ring;
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Read));
    EXPECT_FALSE(dimmed(p, "CONF_POT_GUARDAR"));
    EXPECT_EQ(ui::missingControls(), QStringList());

    commit(TVK_new_Terminar_Conf_Pot, p, "CONF_POT_SALIR");
    EXPECT_FALSE(PanelExists(p));
    EXPECT_EQ(panelConfPot, 0);
    EXPECT_TRUE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
}

TEST_F(Potenciometros, SaveWritesTheEndValuesAndARelayBlockWithOnlyModeAndFunction)
{
    setEnds({0, 1000, 5, 995, 123, 456, 1, 2, 999, 1000});
    // Relay 1 in mode 2 with function 4; relay 2 in mode 3 with function 501. Every other
    // relay value is set, so a save that leaves one of them shows.
    sim->setReg(816, 2);
    sim->setReg(819, 4);
    sim->setReg(827, 3);
    sim->setReg(830, 501);
    for (int reg : {817, 818, 820, 821, 822, 828, 829, 831, 832, 833})
        sim->setReg(reg, 1);
    const int p = openAndRead();
    ASSERT_GT(p, 0);

    // Unchanged: every register comes back as it was.
    saveYes(p);
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Confirm);
    EXPECT_EQ(popups->seen[0].title, "SAVE CHANGES");
    EXPECT_EQ(popups->seen[0].text, "Are you sure you want to save changes?");
    const QByteArray ends = testsupport::be16({0, 1000, 5, 995, 123, 456, 1, 2, 999, 1000});
    const QByteArray relays = testsupport::be16({2, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,  //
                                                 3, 0, 0, 501, 0, 0, 0, 0, 0, 0, 0});
    auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].start, 153);
    EXPECT_EQ(w[0].data.toHex(' '), ends.toHex(' '));
    EXPECT_EQ(w[1].start, 816);
    EXPECT_EQ(w[1].data.toHex(' '), relays.toHex(' '));
    EXPECT_EQ(regBytes(153, 10).toHex(' '), ends.toHex(' '));
    // The software-only values are zero: scaled values, state NC, follower, option, reals.
    EXPECT_EQ(regBytes(816, 22).toHex(' '), relays.toHex(' '));
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Saved));

    // Typed values: 12.34 keeps one decimal and goes as 123; 4.1 as 41 (not 40).
    QWidget *min2 = CtrlWidget(p, "CONF_POT_MIN_2");
    type(p, "CONF_POT_MIN_2", "12.34");
    type(p, "CONF_POT_MAX_5", "4.1");
    EXPECT_TRUE(min2->property("edited").toBool()); // an edited field stands out...
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Edited));
    saveYes(p);
    EXPECT_EQ(sim->reg(155), 123);
    EXPECT_EQ(sim->reg(162), 41);
    EXPECT_FALSE(min2->property("edited").toBool()); // ...until it has been saved
    EXPECT_TRUE(reportedErrors.empty());
}

TEST_F(Potenciometros, ModeFloorAndFunctionRingChosenByTheMode)
{
    struct Case {
        int deviceMode, deviceFunction;
        int ringMode;                  // the mode ring as the operator leaves it (-1: as read)
        bool m3Shown;                  // which function ring the read shows
        int savedMode, savedFunction;
    };
    const Case cases[] = {
        {0, 4, -1, false, 2, 4},     // modes 0 and 1 are saved as 2
        {1, 13, -1, false, 2, 13},
        {2, 7, -1, false, 2, 7},
        {3, 500, -1, true, 3, 500},  // mode 3 takes the mode-3 ring
        {5, 501, -1, true, 5, 501},  // 5 stays 5 (no folding to 4 here)
        {2, 7, 0, false, 2, 7},      // the floor applies to the ring's value at the save
        {3, 501, 4, true, 4, 501},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "device mode " << c.deviceMode << " function "
                                        << c.deviceFunction << " ring " << c.ringMode);
        sim->setReg(816, quint16(c.deviceMode));
        sim->setReg(819, quint16(c.deviceFunction));
        const int p = openAndRead();
        ASSERT_GT(p, 0);
        EXPECT_EQ(GetCtrlVal(p, "CONF_POT_R1_MODO").toInt(), c.deviceMode);
        EXPECT_EQ(visible(p, "CONF_POT_R1_FUNCION_M3"), c.m3Shown);
        EXPECT_EQ(visible(p, "CONF_POT_R1_FUNCION"), !c.m3Shown);
        // The caption goes with the ring shown: "Function" stays on screen in every mode.
        EXPECT_EQ(visible(p, "CONF_POT_R1_FUNCION_M3_LABEL"), c.m3Shown);
        EXPECT_EQ(visible(p, "CONF_POT_R1_FUNCION_LABEL"), !c.m3Shown);
        EXPECT_EQ(GetCtrlVal(p, c.m3Shown ? "CONF_POT_R1_FUNCION_M3" : "CONF_POT_R1_FUNCION").toInt(),
                  c.deviceFunction);
        if (c.ringMode >= 0)
            SetCtrlVal(p, "CONF_POT_R1_MODO", c.ringMode);
        saveYes(p);
        EXPECT_EQ(sim->reg(816), c.savedMode);
        EXPECT_EQ(sim->reg(819), c.savedFunction);
        EXPECT_EQ(GetCtrlVal(p, "CONF_POT_R1_MODO").toInt(), c.savedMode); // what the device holds
        commit(TVK_new_Terminar_Conf_Pot, p);
    }
}

// The operator picks a mode on the ring as on the screen: the ring's own commit runs.
void pickMode(int panel, const char *ring, int mode)
{
    auto *c = qobject_cast<QComboBox *>(CtrlWidget(panel, ring));
    ASSERT_NE(c, nullptr);
    const int i = c->findData(mode);
    ASSERT_GE(i, 0);
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// After a change of mode what a relay shows is what the save writes: the visible function
// ring holds the function the save sends for that mode, its picture and description are
// that function's, and the state line says the screen holds unsaved changes.
TEST_F(Potenciometros, AfterAModeChangeTheShownFunctionIsTheSavedOne)
{
    struct Case {
        int deviceMode, deviceFunction;
        int pickedMode;
        int savedMode;
    };
    const Case cases[] = {
        {3, 500, 2, 2}, // the function of modes 0..2 shows, not "500"
        {5, 501, 2, 2},
        {2, 7, 3, 3},   // the mode-3 ring shows, not function 7
        {2, 12, 5, 5},
        {3, 501, 4, 4}, // the same ring: nothing moves
    };
    const struct {
        const char *mode, *ring, *ringM3, *picture, *text;
        int modeReg, functionReg;
    } relays[] = {
        {"CONF_POT_R1_MODO", "CONF_POT_R1_FUNCION", "CONF_POT_R1_FUNCION_M3",
         "CONF_POT_R1_ESQUEMA", "CONF_POT_R1_DESCRIPCION", 816, 819},
        {"CONF_POT_R2_MODO", "CONF_POT_R2_FUNCION", "CONF_POT_R2_FUNCION_M3",
         "CONF_POT_R2_ESQUEMA", "CONF_POT_R2_DESCRIPCION", 827, 830},
    };
    const QStringList pictures = {"Esquema.png", "Esquema KOV.png", "Esquema KOV.png",
                                  "Esquema TAZ2.png", "Esquema TAZD.png", "Esquema TAZE.png",
                                  "Esquema LEPO.png", "Esquema LEPO.png", "Esquema LEPO.png",
                                  "Esquema LEPO.png", "Esquema KAG.png", "Esquema KAG.png",
                                  "Esquema TAZ2.png", "Esquema TAZ2.png"};
    for (const auto &r : relays)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << r.mode << " device " << c.deviceMode << "/"
                                            << c.deviceFunction << " picked " << c.pickedMode);
            sim->setReg(r.modeReg, quint16(c.deviceMode));
            sim->setReg(r.functionReg, quint16(c.deviceFunction));
            const int p = openAndRead();
            ASSERT_GT(p, 0);
            pickMode(p, r.mode, c.pickedMode);
            EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Edited));

            // What the relay shows now.
            const bool m3 = c.pickedMode >= 3;
            const char *shownRing = m3 ? r.ringM3 : r.ring;
            EXPECT_TRUE(visible(p, shownRing));
            EXPECT_FALSE(visible(p, m3 ? r.ring : r.ringM3));
            const int shown = GetCtrlVal(p, shownRing).toInt();
            auto *ring = qobject_cast<QComboBox *>(CtrlWidget(p, shownRing));
            ASSERT_NE(ring, nullptr);
            EXPECT_TRUE(ring->currentText().startsWith(QString::number(shown) + "  "))
                << ring->currentText().toStdString();

            // What the save sends, decoded from the request the device received.
            saveYes(p);
            const auto w = writes();
            ASSERT_EQ(w.size(), 2u);
            ASSERT_EQ(w[1].start, 816);
            const int off = 2 * (r.modeReg - 816);
            const auto at = [&](int o) { return testsupport::be16At(w[1].data, o); };
            EXPECT_EQ(at(off), c.savedMode);
            EXPECT_EQ(at(off + 6), shown);
            const QString picture = shown >= 500 ? QString("Esquema.png") : pictures.value(shown);
            EXPECT_EQ(PotFixture::picture(p, r.picture), picture);
            const int description = shown == 500 ? 464 : shown == 501 ? 465
                                  : shown == 12  ? 469 : shown == 13  ? 470 : 452 + shown;
            EXPECT_EQ(text(p, r.text), label(description));
            commit(TVK_new_Terminar_Conf_Pot, p);
        }
}

// Modes 0 and 1 are saved as 2: the ring shows them when the device holds them, but does not
// offer them to the operator.
TEST_F(Potenciometros, TheModeRingOffersOnlyModesTheSaveWrites)
{
    sim->setReg(816, 0);
    sim->setReg(819, 3);
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    auto *ring = qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_POT_R1_MODO"));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->currentData().toInt(), 0); // as read
    auto *items = qobject_cast<QStandardItemModel *>(ring->model());
    ASSERT_NE(items, nullptr);
    for (int m = 0; m <= 5; ++m)
        EXPECT_EQ(items->item(ring->findData(m))->isEnabled(), m >= 2) << m;
}

TEST_F(Potenciometros, FunctionHandlerPictureAndDescription)
{
    struct Case {
        int function;
        const char *picture;
        int description;
    };
    const Case cases[] = {
        {0, "Esquema.png", 452},       {1, "Esquema KOV.png", 453},
        {2, "Esquema KOV.png", 454},   {3, "Esquema TAZ2.png", 455},
        {4, "Esquema TAZD.png", 456},  {5, "Esquema TAZE.png", 457},
        {6, "Esquema LEPO.png", 458},  {7, "Esquema LEPO.png", 459},
        {8, "Esquema LEPO.png", 460},  {9, "Esquema LEPO.png", 461},
        {10, "Esquema KAG.png", 462},  {11, "Esquema KAG.png", 463},
        {12, "Esquema TAZ2.png", 469}, {13, "Esquema TAZ2.png", 470}, // TAZ2 on this screen
        {500, "Esquema.png", 464},     {501, "Esquema.png", 465},
    };
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    struct Relay {
        int (*handler)(int, const char *, int, void *, int, int);
        const char *ring, *ringM3, *picture, *text;
    };
    const Relay relays[] = {
        {TVK_new_Funcion_R1_Pot, "CONF_POT_R1_FUNCION", "CONF_POT_R1_FUNCION_M3",
         "CONF_POT_R1_ESQUEMA", "CONF_POT_R1_DESCRIPCION"},
        {TVK_new_Funcion_R2_Pot, "CONF_POT_R2_FUNCION", "CONF_POT_R2_FUNCION_M3",
         "CONF_POT_R2_ESQUEMA", "CONF_POT_R2_DESCRIPCION"},
    };
    for (const Relay &r : relays) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << r.ring << " " << c.function);
            const char *ring = c.function >= 500 ? r.ringM3 : r.ring;
            SetCtrlVal(p, ring, c.function);
            EXPECT_EQ(commit(r.handler, p, ring), 0);
            EXPECT_EQ(picture(p, r.picture), c.picture);
            EXPECT_EQ(text(p, r.text), label(c.description));
            EXPECT_FALSE(label(c.description).isEmpty());
        }
        // A value outside the list (a device value the ring shows as a number) changes nothing.
        SetCtrlVal(p, r.ring, 14);
        commit(r.handler, p, r.ring);
        EXPECT_EQ(picture(p, r.picture), "Esquema.png");
        EXPECT_EQ(text(p, r.text), label(465));
    }
    // Each picture ships beside the program and is drawn at the size the screen shows it.
    QStringList files;
    for (const Case &c : cases)
        files << c.picture;
    files << "Alarma Follower.png" << "Alarma Lock.png";
    for (const QString &f : files) {
        const QImage img(QDir(testsupport::binDir()).filePath(f));
        EXPECT_EQ(img.size(), QSize(360, 240)) << f.toStdString();
    }
}

TEST_F(Potenciometros, TheReadShowsEachRelaysFunctionWithItsPicture)
{
    sim->setReg(816, 2);
    sim->setReg(819, 12);
    sim->setReg(827, 3);
    sim->setReg(830, 501);
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    EXPECT_EQ(picture(p, "CONF_POT_R1_ESQUEMA"), "Esquema TAZ2.png");
    EXPECT_EQ(text(p, "CONF_POT_R1_DESCRIPCION"), label(469));
    EXPECT_EQ(picture(p, "CONF_POT_R2_ESQUEMA"), "Esquema.png");
    EXPECT_EQ(text(p, "CONF_POT_R2_DESCRIPCION"), label(465));
    EXPECT_TRUE(visible(p, "CONF_POT_R2_FUNCION_M3"));
    EXPECT_FALSE(visible(p, "CONF_POT_R2_FUNCION"));
    // The rings list the modes 0..5, the functions 0..13 and the mode-3 functions.
    auto *mode = qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_POT_R1_MODO"));
    auto *function = qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_POT_R2_FUNCION"));
    auto *m3 = qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_POT_R2_FUNCION_M3"));
    ASSERT_TRUE(mode && function && m3);
    EXPECT_EQ(mode->count(), 6);
    EXPECT_EQ(mode->itemData(5).toInt(), 5);
    EXPECT_EQ(function->count(), 14);
    EXPECT_EQ(function->itemData(13).toInt(), 13);
    EXPECT_EQ(m3->count(), 2);
    EXPECT_EQ(m3->itemData(1).toInt(), 501);
}

// What the operator sees, not only the file named: after each mode change the wiring picture
// on screen is the schematic of the function the relay now shows (every schematic has the
// same size, so a picture kept from the last function would look like any other).
TEST_F(Potenciometros, TheWiringPictureOnScreenFollowsAModeChange)
{
    // The schematics beside the program, as an installation has them.
    const QDir bin(testsupport::binDir());
    for (const QString &pic : bin.entryList({"Esquema*.png"}))
        ASSERT_TRUE(QFile::copy(bin.filePath(pic), QDir(GetProjectDir()).filePath(pic)));
    sim->setReg(816, 2);
    sim->setReg(819, 3); // function 3: its own schematic
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    auto *w = qobject_cast<TvkPicture *>(CtrlWidget(p, "CONF_POT_R1_ESQUEMA"));
    ASSERT_NE(w, nullptr);
    PanelWidget(p)->show();
    QApplication::processEvents();
    const auto shownIs = [&](const QString &file) {
        const QImage shown = w->pixmap().toImage();
        const QPixmap source(QDir(GetProjectDir()).filePath(file));
        if (shown.isNull() || source.isNull())
            return false;
        const QImage fitted =
            (source.size() == shown.size()
                 ? source
                 : source.scaled(shown.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation))
                .toImage();
        return fitted.convertToFormat(QImage::Format_ARGB32)
               == shown.convertToFormat(QImage::Format_ARGB32);
    };
    ASSERT_TRUE(shownIs("Esquema TAZ2.png"));
    const struct {
        int mode;
        int function; // picked on the ring the mode shows; -1: as the ring holds it
        const char *picture;
    } steps[] = {
        {3, -1, "Esquema.png"},       // the mode-3 ring: function 500
        {2, -1, "Esquema TAZ2.png"},  // back: function 3 again
        {2, 10, "Esquema KAG.png"},
        {5, -1, "Esquema.png"},
        {2, -1, "Esquema KAG.png"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.picture);
        pickMode(p, "CONF_POT_R1_MODO", s.mode);
        if (s.function >= 0)
            change(TVK_new_Funcion_R1_Pot, p, "CONF_POT_R1_FUNCION", s.function);
        QApplication::processEvents();
        EXPECT_EQ(picture(p, "CONF_POT_R1_ESQUEMA"), s.picture);
        EXPECT_TRUE(shownIs(s.picture)) << "the picture on screen is the schematic named";
    }
}

TEST_F(Potenciometros, DeclinedConfirmationWritesNothing)
{
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    saveYes(p);
    EXPECT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(sim->requestCount(), 0);
}

TEST_F(Potenciometros, ASilentDeviceAtTheReadBlocksTheSaveUntilAReopenedScreenReads)
{
    // Values the device really holds; the layout's defaults differ from them.
    setEnds({10, 900, 20, 800, 30, 700, 40, 600, 50, 500});
    sim->setReg(816, 3);
    sim->setReg(819, 500);
    const QByteArray before = regBytes(153, 10) + regBytes(816, 22);

    sim->setFault(sim::Fault::Silence, 0, true);
    int p = openAndRead();
    ASSERT_GT(p, 0);
    EXPECT_FALSE(wording(State::ReadFailed).isEmpty());
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::ReadFailed));
    EXPECT_EQ(CtrlWidget(p, "CONF_POT_LECTURA")->property("screenState").toString(), "error");
    EXPECT_TRUE(dimmed(p, "CONF_POT_GUARDAR"));
    EXPECT_TRUE(dimmed(p, "CONF_POT_MIN_1"));
    EXPECT_TRUE(dimmed(p, "CONF_POT_R1_MODO"));
    sim->setFault(sim::Fault::None);
    saveYes(p); // the handler itself refuses too, without asking
    EXPECT_TRUE(popups->seen.isEmpty());
    EXPECT_EQ(sim->requestCount(), 0);
    commit(TVK_new_Terminar_Conf_Pot, p);
    EXPECT_TRUE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());

    // The end values arrive, the relay block does not: still no save.
    faultAfter(1, sim::Fault::Silence, 0, true);
    p = openAndRead();
    ASSERT_GT(p, 0);
    EXPECT_DOUBLE_EQ(number(p, "CONF_POT_MIN_1"), 1.0);
    EXPECT_FALSE(dimmed(p, "CONF_POT_MIN_1"));
    EXPECT_TRUE(dimmed(p, "CONF_POT_R1_MODO"));
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::ReadPartial));
    sim->setFault(sim::Fault::None);
    saveYes(p);
    EXPECT_EQ(sim->requestCount(), 0);
    EXPECT_EQ(regBytes(153, 10) + regBytes(816, 22), before);
    commit(TVK_new_Terminar_Conf_Pot, p);

    // Reopened with the device answering: everything is read and the save goes out.
    p = openAndRead();
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Read));
    EXPECT_EQ(GetCtrlVal(p, "CONF_POT_R1_MODO").toInt(), 3);
    saveYes(p);
    EXPECT_EQ(writes().size(), 2u);
    EXPECT_EQ(regBytes(153, 10), before.left(20));
    EXPECT_EQ(sim->reg(816), 3);
    EXPECT_EQ(sim->reg(819), 500);
}

TEST_F(Potenciometros, AFailedWriteIsReportedAndSaidOnTheScreen)
{
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    sim->setFault(sim::Fault::Exception, 4, true);
    saveYes(p);
    EXPECT_EQ(writes().size(), 2u); // the relay block is still written after a failed end block
    EXPECT_EQ(reportedErrors.size(), 2u);
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::SaveRefused));
}

TEST_F(Potenciometros, SaysReadingUntilBothBlocksAreRead)
{
    commit(TVK_new_Conf_Reles_Pot, hub, "CONF_RELES_1_POT");
    const int p = panelConfPot;
    ASSERT_GT(p, 0);
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Reading));
    EXPECT_EQ(CtrlWidget(p, "CONF_POT_LECTURA")->property("screenState").toString(), "reading");
    EXPECT_TRUE(dimmed(p, "CONF_POT_GUARDAR"));
    tick(TVK_new_Conf_Pot, p, "CONF_POT_TIMER");
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Read));
    EXPECT_EQ(CtrlWidget(p, "CONF_POT_LECTURA")->property("screenState").toString(), "ok");
}

// An end value beyond the field's range (a device set elsewhere) is shown as it is and goes
// back unchanged on a save the operator made no change to.
TEST_F(Potenciometros, AnEndValueBeyondTheFieldsRangeGoesBackUnchanged)
{
    setEnds({0, 1500, 5, 995, 123, 456, 1, 2, 999, 65535});
    const QByteArray before = regBytes(153, 10);
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    EXPECT_DOUBLE_EQ(number(p, "CONF_POT_MAX_1"), 150.0);
    EXPECT_DOUBLE_EQ(number(p, "CONF_POT_MAX_5"), 6553.5);
    saveYes(p);
    EXPECT_EQ(regBytes(153, 10).toHex(' '), before.toHex(' '));
    EXPECT_EQ(text(p, "CONF_POT_LECTURA"), wording(State::Saved));
}

TEST_F(Potenciometros, EndValuesTypedWithTheLanguagesSeparatorAndClosingAsksFirst)
{
    useLanguage(4); // Portuguese: decimal comma
    const int p = openAndRead();
    ASSERT_GT(p, 0);
    type(p, "CONF_POT_MIN_3", "1,5");
    type(p, "CONF_POT_MAX_3", "2.5");
    EXPECT_EQ(number(p, "CONF_POT_MIN_3"), 1.5);

    // Unsaved: closing asks, "no" keeps the screen and the typed values.
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    commit(TVK_new_Terminar_Conf_Pot, p, "CONF_POT_SALIR");
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].title, label(620));
    EXPECT_TRUE(PanelExists(p));

    popups->answer = nullptr;
    saveYes(p);
    EXPECT_EQ(sim->reg(157), 15);
    EXPECT_EQ(sim->reg(158), 25);
    popups->seen.clear();
    commit(TVK_new_Terminar_Conf_Pot, p, "CONF_POT_SALIR");
    EXPECT_TRUE(popups->seen.isEmpty()); // saved: nothing to lose
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(GetPanelAttribute(hub, ATTR_VISIBLE).toBool());
}

} // namespace
