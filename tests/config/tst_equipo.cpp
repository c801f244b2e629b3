// The equipment configuration screen against the simulated device: the one read, the
// fields, the confirmed write of the exact 22 bytes, and what the screen says about where
// its values come from.
#include "tests/config/equipofixture.h"

#include "link/link.h"
#include "screens/config/equipo.h"
#include "screens/passwords/contrasena.h"
#include "ui/runtime.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <cstring>
#include <limits>

using namespace equipotest;

namespace {

class Equipo : public EquipoFixture {
protected:
    void SetUp() override
    {
        EquipoFixture::SetUp();
        // 804: address 1; 805: baud rate code 6, format 2; 806 and 807 with something in
        // their high bytes.
        setBytes(804, QByteArray::fromHex("0001" "0602" "0203" "0132"
                                          "FFFFB1E0" "0001E240" "FFFF" "0005" "000F"));
        ASSERT_EQ(sim->s32(808), -20000);
    }
    // Through the equipment gate (protection on, the device's password typed) to the
    // screen, its read timer taken over by the test.
    int open()
    {
        EXPECT_EQ(commit(TVK_new_Conf_Equipo, origin, "PRINCIPAL_CONF_EQUIPO"), 0);
        const int gate = panelContrasena;
        EXPECT_GT(gate, 0);
        SetCtrlAttribute(gate, "CONTRASENA_TIMER", ATTR_ENABLED, false);
        SetCtrlVal(gate, "CONTRASENA_VALOR", "1234");
        EXPECT_EQ(commit(TVK_new_contrasena, gate, "CONTRASENA_ACEPTAR"), 0);
        const int p = panelConfEquipo;
        EXPECT_GT(p, 0);
        if (p > 0)
            takeTimer(p, "CONF_EQUIPO_TIMER");
        sim->clearRequests();
        return p;
    }
    void read(int p) { tick(TVK_new_Timeloop_Conf_Equipo, p, "CONF_EQUIPO_TIMER"); }
    int save(int p) { return commit(TVK_new_Guardar_Conf_Equipo, p, "CONF_EQUIPO_GUARDAR"); }
    static QString status(int p) { return GetCtrlVal(p, "CONF_EQUIPO_ESTADO").toString(); }
    static bool edited(int p, const char *id)
    {
        return CtrlWidget(p, id)->property("edited").toBool();
    }
    std::vector<Request> reads() const
    {
        std::vector<Request> out;
        for (const Request &r : requests())
            if (r.function == 3)
                out.push_back(r);
        return out;
    }
};

// One read of registers 804..814; each field shows its part of the block under its caption.
TEST_F(Equipo, FieldsShowTheBlockAsRead)
{
    sim->setReg(804, 0x0101); // address 1 in the low byte, 1 in the high byte too
    const int p = open();
    EXPECT_EQ(status(p), says(kit::State::Reading));
    EXPECT_TRUE(dimmed(p, "CONF_EQUIPO_GUARDAR"));
    read(p);
    EXPECT_FALSE(timerOn(p, "CONF_EQUIPO_TIMER"));
    auto r = requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].function, 3);
    EXPECT_EQ(r[0].start, 804);
    EXPECT_EQ(r[0].count, 11);

    struct Field {
        const char *id;
        int caption; // label, or -1
        QVariant value;
    };
    const Field fields[] = {
        {"CONF_EQUIPO_IDENTIDAD", 7, 1}, // low byte of 804
        {"CONF_EQUIPO_IDENTIDAD_16", -1, "257"},
        {"CONF_EQUIPO_MODO", 406, 2},
        {"CONF_EQUIPO_VELOCIDAD", 225, 6},
        {"CONF_EQUIPO_806", 381, 3},
        {"CONF_EQUIPO_807", 16, 0x32},
        {"CONF_EQUIPO_808", 304, -20000},
        {"CONF_EQUIPO_810", 306, 123456},
        {"CONF_EQUIPO_812", 305, 65535},
        {"CONF_EQUIPO_813", 307, 5},
        {"CONF_EQUIPO_814", 14, 15},
    };
    for (const Field &f : fields) {
        SCOPED_TRACE(f.id);
        EXPECT_EQ(GetCtrlVal(p, f.id).toString(), f.value.toString());
        if (f.caption >= 0)
            EXPECT_EQ(GetCtrlAttribute(p, f.id, ATTR_LABEL_TEXT).toString(), L(f.caption));
        EXPECT_FALSE(edited(p, f.id));
    }
    EXPECT_EQ(qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_EQUIPO_MODO"))->currentText(), "8E1");
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), L(1));
    EXPECT_EQ(GetCtrlVal(p, "CONF_EQUIPO_TEXTO_299").toString(), L(299));
    EXPECT_EQ(GetCtrlVal(p, "CONF_EQUIPO_TEXTO_298").toString(), L(298));
    EXPECT_EQ(status(p), says(kit::State::Read));
    EXPECT_FALSE(status(p).isEmpty());
    EXPECT_FALSE(dimmed(p, "CONF_EQUIPO_GUARDAR"));
}

// The controls offer what the device takes; values from elsewhere are still shown as they
// are (the ranges widen) and the image keeps its truncation rules.
TEST_F(Equipo, ControlsOfferWhatTheDeviceTakes)
{
    const int p = open();
    struct Range {
        const char *id;
        long long min, max;
    };
    const Range ranges[] = {
        {"CONF_EQUIPO_IDENTIDAD", 1, 247},
        {"CONF_EQUIPO_VELOCIDAD", 0, 255},
        {"CONF_EQUIPO_806", 0, 255},
        {"CONF_EQUIPO_807", 0, 255},
        {"CONF_EQUIPO_808", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
        {"CONF_EQUIPO_810", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
        {"CONF_EQUIPO_812", 0, 65535},
        {"CONF_EQUIPO_813", 0, 65535},
        {"CONF_EQUIPO_814", 0, 65535},
    };
    for (const Range &r : ranges) {
        auto *s = qobject_cast<QSpinBox *>(CtrlWidget(p, r.id));
        ASSERT_NE(s, nullptr) << r.id;
        EXPECT_EQ(s->minimum(), r.min) << r.id;
        EXPECT_EQ(s->maximum(), r.max) << r.id;
    }
    auto *modo = qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_EQUIPO_MODO"));
    ASSERT_NE(modo, nullptr);
    ASSERT_EQ(modo->count(), 4);
    const char *names[] = {"8N1", "8O1", "8E1", "8N2"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(modo->itemText(i), names[i]);
        EXPECT_EQ(modo->itemData(i).toInt(), i);
    }
    EXPECT_TRUE(qobject_cast<QLineEdit *>(CtrlWidget(p, "CONF_EQUIPO_IDENTIDAD_16"))->isReadOnly());
}

// The byte image, rule by rule: one byte for the address, 806 and 807 (their high bytes as
// read), the baud rate code and the format sharing 805, whole 32-bit values, 16-bit values
// cut to their low 16 bits.
TEST_F(Equipo, WriteImageRules)
{
    struct Case {
        const char *rule;
        EquipmentFields c;
        const char *hex;
    };
    auto campos = [](long long id, long long modo, long long vel, long long a, long long b,
                     long long c808, long long c810, long long c812, long long c813,
                     long long c814) {
        EquipmentFields c;
        c.address = id, c.format = modo, c.baudRate = vel, c.r806 = a, c.r807 = b;
        c.r808 = c808, c.r810 = c810, c.r812 = c812, c.r813 = c813, c.r814 = c814;
        return c;
    };
    auto highBytes = [](EquipmentFields c, unsigned char h804, unsigned char h806,
                        unsigned char h807) {
        c.high804 = h804, c.high806 = h806, c.high807 = h807;
        return c;
    };
    const Case cases[] = {
        {"plain values", campos(1, 0, 3, 1, 50, 400, 5, 110, 100, 15),
         "0001" "0300" "0001" "0032" "00000190" "00000005" "006E" "0064" "000F"},
        {"address 300 is 44", campos(300, 0, 0, 0, 0, 0, 0, 0, 0, 0),
         "002C" "0000" "0000" "0000" "00000000" "00000000" "0000" "0000" "0000"},
        {"bytes keep their low 8 bits", campos(0x1F7, 0x103, 0x2FF, 0x1FF, 0x13C, 0, 0, 0, 0, 0),
         "00F7" "FF03" "00FF" "003C" "00000000" "00000000" "0000" "0000" "0000"},
        {"negative 32-bit values", campos(1, 0, 0, 0, 0, -1, -20000, 0, 0, 0),
         "0001" "0000" "0000" "0000" "FFFFFFFF" "FFFFB1E0" "0000" "0000" "0000"},
        {"16-bit values above 65535", campos(1, 0, 0, 0, 0, 0, 0, 70000, 65536, 131071),
         "0001" "0000" "0000" "0000" "00000000" "00000000" "1170" "0000" "FFFF"},
        {"largest 32-bit values", campos(1, 0, 0, 0, 0, 2147483647, -2147483647 - 1, 0, 0, 0),
         "0001" "0000" "0000" "0000" "7FFFFFFF" "80000000" "0000" "0000" "0000"},
        // 804 = 261, 806 = 263 and 807 = 0x802C as read: each comes back whole.
        {"high bytes as read beside the one-byte fields",
         highBytes(campos(5, 0, 0, 7, 44, 0, 0, 0, 0, 0), 0x01, 0x01, 0x80),
         "0105" "0000" "0107" "802C" "00000000" "00000000" "0000" "0000" "0000"},
    };
    for (const Case &k : cases) {
        unsigned char out[22];
        std::memset(out, 0xAA, sizeof out);
        equipmentImage(k.c, out);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), 22).toHex().toUpper(),
                  QByteArray(k.hex))
            << k.rule;
    }
}

// Saving: the confirmation, the exact bytes on the wire and in the device, no read after,
// and the operator's values stay on screen.
TEST_F(Equipo, SaveWritesTheExactImage)
{
    ui::clearMissingControls();
    const int p = open();
    read(p);
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, QVariant>> set; // values put in the fields
        const char *hex;
    };
    const Case cases[] = {
        // The high bytes the device held in 804, 806 and 807 go back as they were.
        {"untouched", {}, "0001" "0602" "0203" "0132" "FFFFB1E0" "0001E240" "FFFF" "0005" "000F"},
        {"edited, some beyond the controls' ranges",
         {{"CONF_EQUIPO_IDENTIDAD", 257},
          {"CONF_EQUIPO_MODO", 3},
          {"CONF_EQUIPO_VELOCIDAD", 9},
          {"CONF_EQUIPO_806", 511},
          {"CONF_EQUIPO_807", 60},
          {"CONF_EQUIPO_808", -1},
          {"CONF_EQUIPO_810", 2000000},
          {"CONF_EQUIPO_812", 70000},
          {"CONF_EQUIPO_813", 1},
          {"CONF_EQUIPO_814", 65535}},
         "0001" "0903" "02FF" "013C" "FFFFFFFF" "001E8480" "1170" "0001" "FFFF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[id, v] : c.set)
            SetCtrlVal(p, id, v);
        sim->clearRequests();
        popups->seen.clear();
        EXPECT_EQ(save(p), 0);
        ASSERT_EQ(popups->seen.size(), 1);
        EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Confirm);
        EXPECT_EQ(popups->seen[0].title, "SAVE CHANGES");
        EXPECT_EQ(popups->seen[0].text, "Are you sure you want to save changes?");
        auto r = requests();
        ASSERT_EQ(r.size(), 1u) << "one write, nothing read back";
        EXPECT_EQ(r[0].function, 16);
        EXPECT_EQ(r[0].start, 804);
        EXPECT_EQ(r[0].count, 11);
        EXPECT_EQ(r[0].data.toHex().toUpper(), QByteArray(c.hex));
        EXPECT_EQ(regBytes(804, 11).toHex().toUpper(), QByteArray(c.hex));
        EXPECT_EQ(status(p), says(kit::State::Saved));
        for (const auto &[id, v] : c.set)
            EXPECT_EQ(GetCtrlVal(p, id).toString(), v.toString()) << id;
    }
    EXPECT_TRUE(reportedErrors.empty());
    EXPECT_TRUE(visible(p));
    commit(TVK_new_Terminar_Conf_Equipo, p, "CONF_EQUIPO_SALIR");
    QTRY_VERIFY(!PanelExists(p));
    EXPECT_TRUE(visible(origin));
    EXPECT_EQ(ui::missingControls(), QStringList());
}

// A device that keeps something in the high bytes beside the one-byte fields (806 = 263,
// 807 = 0x802C) gets them back from every save: untouched, the registers stay as they were;
// after an edit, the edited byte is the only change. (The simulated device takes only 1..247
// as a whole in 804, so the address register's high byte is shown by the image rules.)
TEST_F(Equipo, TheOperatorsChangeIsTheOnlyChange)
{
    sim->setReg(806, 263);
    sim->setReg(807, 0x802C);
    const QByteArray before = regBytes(804, 11);
    const int p = open();
    read(p);
    EXPECT_EQ(GetCtrlVal(p, "CONF_EQUIPO_806").toInt(), 7);
    EXPECT_EQ(GetCtrlVal(p, "CONF_EQUIPO_807").toInt(), 44);

    EXPECT_EQ(save(p), 0);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].data.toHex(), before.toHex());
    EXPECT_EQ(regBytes(804, 11).toHex(), before.toHex());
    EXPECT_EQ(status(p), says(kit::State::Saved));
    EXPECT_EQ(sim->reg(806), 263);
    EXPECT_EQ(sim->reg(807), 0x802C);

    struct Edit {
        const char *id;
        int value;
        int reg, expected;
    } const edits[] = {
        {"CONF_EQUIPO_806", 9, 806, 0x0109},
        {"CONF_EQUIPO_807", 50, 807, 0x8032},
        {"CONF_EQUIPO_812", 7, 812, 7},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.id);
        QByteArray expected = regBytes(804, 11);
        expected[2 * (e.reg - 804)] = char(e.expected >> 8);
        expected[2 * (e.reg - 804) + 1] = char(e.expected & 0xFF);
        SetCtrlVal(p, e.id, e.value);
        sim->clearRequests();
        EXPECT_EQ(save(p), 0);
        EXPECT_EQ(sim->reg(e.reg), e.expected);
        EXPECT_EQ(regBytes(804, 11).toHex(), expected.toHex()) << "nothing else changed";
        EXPECT_EQ(status(p), says(kit::State::Saved));
    }

    // The address register with a high byte: a device at address 5 holding 804 = 261 is
    // sent 261 back by an untouched save, never 5.
    commit(TVK_new_Terminar_Conf_Equipo, p, "CONF_EQUIPO_SALIR");
    sim->setReg(804, 261);
    Identidad = 5;
    const int at5 = open();
    read(at5);
    EXPECT_EQ(GetCtrlVal(at5, "CONF_EQUIPO_IDENTIDAD_16").toString(), "261");
    EXPECT_EQ(GetCtrlVal(at5, "CONF_EQUIPO_IDENTIDAD").toInt(), 5);
    sim->clearRequests();
    EXPECT_EQ(save(at5), 0);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].data.left(8).toHex().toUpper(), QByteArray("0105" "0602" "0109" "8032"));
    EXPECT_EQ(sim->reg(804), 261) << "the device took the address register back whole";
    commit(TVK_new_Terminar_Conf_Equipo, at5, "CONF_EQUIPO_SALIR");
    sim->setReg(804, 1);
    Identidad = 1;

    // Opened again, the screen takes the high bytes of the new read, not of the last screen.
    sim->setReg(806, 0x0A07);
    const int again = open();
    read(again);
    save(again);
    EXPECT_EQ(sim->reg(806), 0x0A07);
}

// Values beyond the 24 bits a float holds come back whole when saved untouched.
TEST_F(Equipo, WideThirtyTwoBitValuesSurviveAnUntouchedSave)
{
    sim->setS32(808, 16777217);
    sim->setS32(810, -2147483647);
    const int p = open();
    read(p);
    EXPECT_EQ(GetCtrlVal(p, "CONF_EQUIPO_808").toLongLong(), 16777217);
    save(p);
    EXPECT_EQ(sim->s32(808), 16777217);
    EXPECT_EQ(sim->s32(810), -2147483647);
}

TEST_F(Equipo, AnsweringNoSendsNothing)
{
    const int p = open();
    read(p);
    SetCtrlVal(p, "CONF_EQUIPO_814", 30);
    popups->answer = [](const ui::PopupRequest &) { return ui::PopupAnswer{0, {}}; };
    sim->clearRequests();
    EXPECT_EQ(save(p), 0);
    EXPECT_EQ(popups->seen.size(), 1);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(sim->reg(814), 15);
}

// A read that fails: the window says so, the fields hold nothing of the device and saving is
// off, so the layout's defaults never overwrite the device; opening again reads again.
TEST_F(Equipo, SilentDeviceAtTheReadWritesNothing)
{
    const QByteArray before = regBytes(804, 11);
    const int p = open();
    sim->setFault(sim::Fault::Silence, 0, true);
    read(p);
    sim->setFault(sim::Fault::None);
    EXPECT_FALSE(timerOn(p, "CONF_EQUIPO_TIMER"));
    EXPECT_EQ(status(p), says(kit::State::ReadFailed));
    EXPECT_FALSE(status(p).isEmpty());
    EXPECT_TRUE(dimmed(p, "CONF_EQUIPO_GUARDAR"));
    EXPECT_TRUE(dimmed(p, "CONF_EQUIPO_808"));
    EXPECT_TRUE(popups->seen.isEmpty()) << "said in the window, not in a popup";

    sim->clearRequests();
    EXPECT_EQ(save(p), 0);
    EXPECT_TRUE(popups->seen.isEmpty()) << "nothing to confirm";
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(regBytes(804, 11), before);

    commit(TVK_new_Terminar_Conf_Equipo, p, "CONF_EQUIPO_SALIR");
    EXPECT_TRUE(visible(origin));
    const int again = open();
    read(again);
    EXPECT_EQ(status(again), says(kit::State::Read));
    EXPECT_EQ(GetCtrlVal(again, "CONF_EQUIPO_810").toInt(), 123456);
    EXPECT_FALSE(dimmed(again, "CONF_EQUIPO_GUARDAR"));
}

// The operator's changes are marked until a save the device takes; a save that fails says so
// and keeps them marked.
TEST_F(Equipo, EditsStayMarkedUntilTheDeviceTakesThem)
{
    const int p = open();
    read(p);
    auto *s = qobject_cast<QSpinBox *>(CtrlWidget(p, "CONF_EQUIPO_813"));
    s->setValue(25); // as the operator's typing does
    EXPECT_TRUE(edited(p, "CONF_EQUIPO_813"));
    EXPECT_TRUE(edited(p, "CONF_EQUIPO_813_LABEL")) << "its caption stands out too";
    EXPECT_FALSE(edited(p, "CONF_EQUIPO_812"));
    EXPECT_EQ(status(p), says(kit::State::Edited));
    qobject_cast<QComboBox *>(CtrlWidget(p, "CONF_EQUIPO_MODO"))->setCurrentIndex(0);
    EXPECT_TRUE(edited(p, "CONF_EQUIPO_MODO"));

    // A silent device at the save.
    sim->clearRequests();
    sim->setFault(sim::Fault::Silence, 0, true);
    EXPECT_EQ(save(p), 0);
    sim->setFault(sim::Fault::None);
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_TRUE(reads().empty());
    EXPECT_EQ(sim->reg(813), 5) << "nothing changed in the device";
    EXPECT_EQ(status(p), says(kit::State::SaveUnreachable));
    EXPECT_TRUE(edited(p, "CONF_EQUIPO_813"));
    EXPECT_EQ(GetCtrlVal(p, "CONF_EQUIPO_813").toInt(), 25);
    EXPECT_TRUE(visible(p));

    // Saved: the marks go, the values stay.
    EXPECT_EQ(save(p), 0);
    EXPECT_EQ(sim->reg(813), 25);
    EXPECT_EQ(sim->reg(805), 0x0600);
    EXPECT_EQ(status(p), says(kit::State::Saved));
    EXPECT_FALSE(edited(p, "CONF_EQUIPO_813"));
    EXPECT_FALSE(edited(p, "CONF_EQUIPO_MODO"));
    EXPECT_FALSE(edited(p, "CONF_EQUIPO_813_LABEL"));
    EXPECT_TRUE(reads().empty());
}

} // namespace
