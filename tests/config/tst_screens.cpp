// What every configuration screen does alike, screen by screen: a save tells whether the
// device took it, refused it or never answered; closing with unsaved edits asks first and
// "no" keeps the screen; real numbers are typed with the chosen language's decimal
// separator or the point, and values the operator leaves alone go back bit for bit.
#include "screens/config/config.h"
#include "screens/config/equipo.h"
#include "screens/config/in_out.h"
#include "screens/kit/device_screen.h"
#include "screens/passwords/passwords.h"
#include "tests/config/screensfixture.h"
#include "ui/number_field.h"
#include "ui/runtime.h"

#include <QSpinBox>
#include <array>
#include <cstring>

using testsupport::f32;

namespace {

using namespace cfgtest;
using kit::State;

struct Screen {
    const char *name;
    Which which;
    int panel; // the resource; its open panel from kit::DeviceScreen::openPanel
    Callback save, close;
    const char *status, *saveButton;
    const char *field; // a field the test changes as the operator would
    int reg;           // the register that field is written to (its first one)
};

const Screen kScreens[] = {
    {"equipment", Which::Equipment, PANEL_CONF_EQUIPO, TVK_new_Guardar_Conf_Equipo,
     TVK_new_Terminar_Conf_Equipo, "CONF_EQUIPO_ESTADO", "CONF_EQUIPO_GUARDAR",
     "CONF_EQUIPO_813", 813},
    {"analogInput", Which::AnalogInput, PANEL_IN_ANAL, TVK_new_Guardar_Anal_In,
     TVK_new_Terminar_In_Anal, "IN_ANAL_ORIGEN", "IN_ANAL_GUARDAR", "IN_ANAL_X1", 108},
    {"output1", Which::Output1, PANEL_OUT_ANAL, TVK_new_Guardar_Anal_Out,
     TVK_new_Terminar_Out_Anal, "OUT_ANAL_ORIGEN", "OUT_ANAL_GUARDAR", "OUT_ANAL_Y3", 124 + 13},
    {"output2", Which::Output2, PANEL_OUT_ANAL_2, TVK_new_Guardar_Anal_Out_2,
     TVK_new_Terminar_Out_Anal_2, "OUT_ANAL_ORIGEN", "OUT_ANAL_GUARDAR", "OUT_ANAL_Y3", 163 + 13},
    {"digitalInputs", Which::DigitalInputs, PANEL_OUT_DIGITAL, TVK_new_Guardar_Out_Digital,
     TVK_new_Terminar_Out_Digital, "OUT_DIGITAL_ORIGEN", "OUT_DIGITAL_GUARDAR",
     "OUT_DIGITAL_CONF_ENTRADA_1", 815},
};

class ConfigScreens : public ScreensFixture {
protected:
    // Opens a screen as the operator does; it has read the device.
    int open(Which w)
    {
        const int p = ScreensFixture::open(w);
        EXPECT_EQ(state(p), State::Read);
        return p;
    }
    static State state(int p)
    {
        const kit::DeviceScreen *s = kit::DeviceScreen::of(p);
        return s ? s->state() : State::Reading;
    }
    static bool edited(int p, const char *id)
    {
        return CtrlWidget(p, id)->property("edited").toBool();
    }
    // The colour a field's text stands on.
    static QColor ground(int p, const char *id)
    {
        return CtrlWidget(p, id)->palette().color(QPalette::Base);
    }
    static bool shown(int p)
    {
        return PanelExists(p) && GetPanelAttribute(p, ATTR_VISIBLE).toBool();
    }
    // The six points' registers from X1 on, high byte first.
    QByteArray pointBytes(int firstPoint) const
    {
        QByteArray b;
        for (int i = 0; i < 12; ++i)
            b.append(char(sim->reg(firstPoint + i) >> 8)).append(char(sim->reg(firstPoint + i)));
        return b;
    }
    void answerNo()
    {
        popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    }
};

// The device takes the write, refuses it with an exception, or never answers: the state
// line says which, and only a write the device took clears the marks.
TEST_F(ConfigScreens, ASaveReportsWhatTheDeviceDidWithIt)
{
    const struct {
        sim::Fault fault;
        State state;
    } outcomes[] = {
        {sim::Fault::Exception, State::SaveRefused},
        {sim::Fault::Silence, State::SaveUnreachable},
        {sim::Fault::None, State::Saved},
    };
    for (const Screen &s : kScreens) {
        SCOPED_TRACE(s.name);
        const int p = open(s.which);
        const QColor unmarked = ground(p, s.field);
        edit(p, s.field);
        ASSERT_TRUE(edited(p, s.field));
        EXPECT_NE(ground(p, s.field), unmarked) << "the mark shows";
        for (const auto &o : outcomes) {
            SCOPED_TRACE(int(o.fault));
            const quint16 before = sim->reg(s.reg);
            sim->clearRequests();
            popups->seen.clear();
            faultAfter(0, o.fault, 2);
            EXPECT_EQ(commit(s.save, p), 0);
            ASSERT_EQ(popups->titles(), QStringList{"SAVE CHANGES"});
            ASSERT_EQ(writes().size(), 1u) << "one write, nothing read back";
            EXPECT_EQ(requests().size(), 1u);
            EXPECT_EQ(state(p), o.state);
            EXPECT_EQ(text(p, s.status), L(kit::stateLabel(o.state)));
            EXPECT_FALSE(dimmed(p, s.saveButton)) << "saving again is offered";
            if (o.state == State::Saved) {
                EXPECT_NE(sim->reg(s.reg), before);
                EXPECT_FALSE(edited(p, s.field));
                EXPECT_EQ(ground(p, s.field), unmarked);
            } else {
                EXPECT_EQ(sim->reg(s.reg), before) << "nothing changed in the device";
                EXPECT_TRUE(edited(p, s.field)) << "still to be saved";
            }
        }
        EXPECT_TRUE(shown(p));
        commit(s.close, p);
        EXPECT_FALSE(PanelExists(p));
    }
}

// Closing asks only while edits are unsaved; "no" keeps the screen as it is, from its close
// button and from the window's close box alike; "yes" closes it and the edits are lost.
TEST_F(ConfigScreens, ClosingWithUnsavedEditsAsksAndNoKeepsTheScreen)
{
    for (const Screen &s : kScreens) {
        SCOPED_TRACE(s.name);
        popups->answer = nullptr;
        popups->seen.clear();
        int p = open(s.which);
        commit(s.close, p);
        EXPECT_TRUE(popups->seen.isEmpty()) << "nothing to lose: no question";
        EXPECT_FALSE(PanelExists(p));
        EXPECT_TRUE(shown(opener(s.which)));

        p = open(s.which);
        edit(p, s.field);
        const QVariant typed = GetCtrlVal(p, s.field);
        answerNo();
        sim->clearRequests();
        commit(s.close, p);
        ASSERT_EQ(popups->seen.size(), 1);
        EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Confirm);
        EXPECT_EQ(popups->seen[0].title, L(620));
        EXPECT_EQ(popups->seen[0].text, L(621));
        ASSERT_TRUE(PanelExists(p));
        EXPECT_TRUE(shown(p));
        EXPECT_FALSE(shown(opener(s.which)));
        EXPECT_EQ(kit::DeviceScreen::openPanel(s.panel), p);
        EXPECT_EQ(GetCtrlVal(p, s.field), typed);
        EXPECT_TRUE(edited(p, s.field));

        PanelWidget(p)->close(); // the window's close box
        EXPECT_EQ(popups->seen.size(), 2);
        ASSERT_TRUE(PanelExists(p));
        EXPECT_TRUE(shown(p));
        EXPECT_TRUE(requests().empty()) << "answering no writes nothing either";

        popups->answer = nullptr; // yes
        commit(s.close, p);
        EXPECT_EQ(popups->seen.size(), 3);
        EXPECT_FALSE(PanelExists(p));
        EXPECT_EQ(kit::DeviceScreen::openPanel(s.panel), 0);
        EXPECT_TRUE(shown(opener(s.which)));
        EXPECT_TRUE(requests().empty());
    }
}

// A curve point of an analog output and of the analog input, typed in each of the five
// languages: the language's decimal separator and the point both mean the decimal point;
// in English a comma is no decimal separator and the save names the field instead of
// writing a different number. The values read are shown with the language's separator, and
// the ones left alone go back to the device bit for bit.
TEST_F(ConfigScreens, DecimalCommaAndPointInEveryLanguage)
{
    const struct {
        int language;
        const char *name;
        bool comma;
    } languages[] = {
        {1, "Spanish", true}, {2, "English", false}, {3, "German", true},
        {4, "Portuguese", true}, {5, "Italian", true},
    };
    const struct {
        const char *name;
        Which which;
        const char *field; // a curve point
        int firstPoint;    // register of X1
        int reg;           // the point's register
        int writeStart;    // the first register the save writes
        Callback save, close;
        const char *status;
    } fields[] = {
        {"analog input Y3", Which::AnalogInput, "IN_ANAL_Y3", 108, 118, 106,
         TVK_new_Guardar_Anal_In, TVK_new_Terminar_In_Anal, "IN_ANAL_ORIGEN"},
        {"output 1 Y1", Which::Output1, "OUT_ANAL_Y1", 127, 129, 124, TVK_new_Guardar_Anal_Out,
         TVK_new_Terminar_Out_Anal, "OUT_ANAL_ORIGEN"},
        {"output 2 X3", Which::Output2, "OUT_ANAL_X3", 166, 174, 163, TVK_new_Guardar_Anal_Out_2,
         TVK_new_Terminar_Out_Anal_2, "OUT_ANAL_ORIGEN"},
    };
    // Floats whose shortest text is long or special: tiny, huge, beyond 24 bits, minus zero.
    const std::array<float, 6> points{0.1f, -1e-7f, 3.4028235e38f, 16777216.0f,
                                      1.17549435e-38f, -0.0f};
    for (const auto &lang : languages) {
        SCOPED_TRACE(lang.name);
        useLanguage(lang.language);
        for (const auto &f : fields) {
            SCOPED_TRACE(f.name);
            for (int i = 0; i < 6; ++i)
                sim->setF32(f.firstPoint + 2 * i, points[i]);
            sim->setF32(f.reg, 10.5f);
            const QByteArray before = pointBytes(f.firstPoint);
            const int p = open(f.which);
            auto *field = qobject_cast<TvkNumber *>(CtrlWidget(p, f.field));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), lang.comma ? "10,5" : "10.5");

            // Untouched: the device gets back exactly what it sent.
            for (int i = 0; i < 12; ++i)
                sim->setReg(f.firstPoint + i, 0);
            commit(f.save, p);
            EXPECT_EQ(pointBytes(f.firstPoint).toHex(), before.toHex());

            const struct {
                const char *typed;
                bool readable;
                float value;
            } typings[] = {
                {"1,5", lang.comma, 1.5f},
                {"0,25", lang.comma, 0.25f},
                {"1.5", true, 1.5f},
                {"-0.25", true, -0.25f},
                {"1,5e3", lang.comma, 1500.0f},
            };
            for (const auto &t : typings) {
                SCOPED_TRACE(t.typed);
                sim->setF32(f.reg, 99.0f);
                type(p, f.field, t.typed);
                sim->clearRequests();
                popups->seen.clear();
                commit(f.save, p);
                if (t.readable) {
                    EXPECT_EQ(popups->titles(), QStringList{"SAVE CHANGES"});
                    ASSERT_EQ(writes().size(), 1u);
                    EXPECT_EQ(sim->f32(f.reg), t.value);
                    EXPECT_EQ(writes()[0].start, f.writeStart);
                    EXPECT_EQ(writes()[0].data.mid((f.reg - f.writeStart) * 2, 4).toHex(),
                              f32(t.value).toHex());
                    EXPECT_EQ(state(p), State::Saved);
                } else {
                    EXPECT_TRUE(popups->seen.isEmpty());
                    EXPECT_TRUE(requests().empty()) << "no other number is written instead";
                    EXPECT_EQ(sim->f32(f.reg), 99.0f);
                    EXPECT_EQ(state(p), State::Invalid);
                    // The field is named by the last part of its id ("IN_ANAL_Y3": "Y3").
                    EXPECT_TRUE(text(p, f.status).contains(
                        QString::fromLatin1(f.field).section('_', -1)))
                        << text(p, f.status).toStdString();
                    EXPECT_TRUE(field->property("invalid").toBool());
                    EXPECT_EQ(field->text(), t.typed) << "the text stays as typed";
                }
            }
            popups->answer = nullptr;
            commit(f.close, p);
            EXPECT_FALSE(PanelExists(p));
        }
        commit(TVK_new_Terminar_In_Out, hub);
        hub = 0;
    }
}

} // namespace
