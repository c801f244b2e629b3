// Network parameters screen: thirty measurements with their units, polled.
#include "tests/monitoring/monfixture.h"

#include "i18n/labels.h"
#include "screens/kit/stale.h"
#include "screens/monitoring/internal.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"

#include <QByteArray>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>
#include <cmath>
#include <limits>

using namespace montest;

namespace {

class Parametros : public MonFixture {
protected:
    int open()
    {
        commit(TVK_parametros_red, origin, "PRINCIPAL_PARAMETROS");
        return panelParametros;
    }
    void poll(int p) { tick(TVK_new_datos_timeloop, p, "PARAMETROS_TIMER"); }
    static QByteArray valor(int i) { return "PARAMETROS_VALOR_" + QByteArray::number(i); }
    static QByteArray unidad(int i) { return "PARAMETROS_UNIDAD_" + QByteArray::number(i); }
};

TEST_F(Parametros, OpensLabelledAndClosesBackToItsOrigin)
{
    const int p = open();
    ASSERT_GT(p, 0);
    EXPECT_EQ(panelOrigen, origin);
    EXPECT_FALSE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
    EXPECT_EQ(GetPanelAttribute(p, ATTR_TITLE).toString(), L(0));
    EXPECT_EQ(text(p, "PARAMETROS_ENCABEZADO_1"), L(12));
    EXPECT_EQ(text(p, "PARAMETROS_ENCABEZADO_2"), L(13));
    EXPECT_EQ(text(p, "PARAMETROS_ENCABEZADO_3"), L(11));
    EXPECT_EQ(GetCtrlAttribute(p, valor(27), ATTR_LABEL_TEXT).toString(), L(27) + " =");
    EXPECT_EQ(GetCtrlAttribute(p, valor(29), ATTR_LABEL_TEXT).toString(), L(28) + " =");
    EXPECT_EQ(GetCtrlAttribute(p, valor(28), ATTR_LABEL_TEXT).toString(), L(29) + " =");
    EXPECT_TRUE(GetCtrlAttribute(p, "PARAMETROS_TIMER", ATTR_ENABLED).toBool());

    PanelWidget(p)->close(); // the window's own close button
    EXPECT_FALSE(PanelExists(p));
    EXPECT_TRUE(GetPanelAttribute(origin, ATTR_VISIBLE).toBool());
}

TEST_F(Parametros, UnitRule)
{
    struct Case {
        int index;
        float value;
        const char *shown;
        const char *unit; // null: the value has no unit element
    };
    const Case cases[] = {
        {0, 1000.0f, "1000.0000", "V"},        {1, 1000.5f, "1.0005", "kV"},
        {5, 230.25f, "230.2500", "V"},      {3, 400000.0f, "400.0000", "kV"},
        {6, 999.99f, "999.9900", "A"},      {9, 1500.0f, "1.5000", "kA"},
        {10, -2500000.0f, "-2500000.0000", "kW"}, {11, 2500.0f, "2.5000", "MW"},
        {13, 0.0f, "0.0000", "kW"},            {14, 1.0e6f, "1000.0000", "MVar"},
        {17, -1001.0f, "-1001.0000", "kVar"},  {18, 1000.001f, "1.0000", "MVA"},
        {21, 12.5f, "12.5000", "kVA"},       {22, 5000.0f, "5000.0000", nullptr},
        {25, -0.98f, "-0.9800", nullptr},   {26, 50.02f, "50.0200", nullptr},
        {27, 10500.0f, "10.5000", "kV"},     {28, 1000.0f, "1000.0000", "V"},
        {29, 2000.0f, "2.0000", "kA"},         {2, 2.5e9f, "2500000.0000", "kV"},
    };
    for (const Case &c : cases)
        sim->setF32(6 + 2 * c.index, c.value);
    const int p = open();
    poll(p);
    for (const Case &c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.index));
        EXPECT_EQ(text(p, valor(c.index)), c.shown);
        if (c.unit)
            EXPECT_EQ(text(p, unidad(c.index)), c.unit);
    }
    // Values 22 to 26 have no unit element; the others all have one.
    ui::clearMissingControls();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(CtrlWidget(p, unidad(i)) != nullptr, i < 22 || i > 26) << i;
    EXPECT_TRUE(GetCtrlAttribute(p, "PARAMETROS_TIMER", ATTR_ENABLED).toBool());
}

TEST_F(Parametros, AValueCrossing1000ChangesUnitOnTheNextTick)
{
    const int p = open();
    for (float v : {999.0f, 1001.0f, 1000.0f, 3000.0f}) {
        sim->setF32(6 + 2 * 7, v);
        poll(p);
        EXPECT_EQ(text(p, unidad(7)), v > 1000.0f ? "kA" : "A") << v;
        EXPECT_EQ(text(p, valor(7)), QString::number(double(v > 1000.0f ? v / 1000.0f : v), 'f', 4));
    }
    EXPECT_EQ(readStarts(), (std::vector<int>{6, 6, 6, 6}));
}

TEST_F(Parametros, AnUnansweredDeviceIsMarkedAndPollingResumesByItself)
{
    // Real timers.
    sim->setF32(6, 231.0f);
    const int p = open();
    SetCtrlAttribute(p, "PARAMETROS_TIMER", ATTR_INTERVAL, 0.02);
    ResetTimer(p, "PARAMETROS_TIMER");
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim->requestCount() >= 5; }, 5000));
    EXPECT_EQ(text(p, valor(0)), "231.0000");

    sim->setF32(6, 2400.0f);
    sim->setFault(sim::Fault::Silence, 0, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return kit::isStale(CtrlWidget(p, valor(0))); }, 5000));
    EXPECT_EQ(text(p, valor(0)), "231.0000");
    EXPECT_EQ(text(p, unidad(0)), "V");
    EXPECT_FALSE(text(p, "lastGoodRead").isEmpty());
    // The timer goes on: the silent device is asked again.
    const int markedAt = sim->requestCount();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim->requestCount() > markedAt; }, 5000));
    EXPECT_TRUE(popups->seen.isEmpty());

    // The device answers again: the values are live without reopening the screen.
    sim->setFault(sim::Fault::None);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !kit::isStale(CtrlWidget(p, valor(0))); }, 5000));
    EXPECT_EQ(text(p, valor(0)), "2.4000");
    EXPECT_EQ(text(p, unidad(0)), "kV");
    EXPECT_TRUE(text(p, "lastGoodRead").isEmpty());
}

// Values a device of another make, a broken sensor or an unset register may send. Whatever
// the field's width, it shows the whole value or the no-value marker, never a tail.
const float kExtremos[] = {1.0e30f, -1.0e30f, 1.0e27f, 123456789.5f, 1.5e-05f, -0.5f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};

TEST(TextoMedida, FitsOrTurnsScientificAndNeverShowsDigitsForNoNumber)
{
    const QLocale before;
    QLocale english(QLocale::English);
    english.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(english);
    const QFont font;
    const QFontMetrics fm(font);
    const int narrow = fm.horizontalAdvance("-000000.0000");
    struct Case {
        float value;
        const char *shown; // in a field as wide as twelve characters
    };
    const Case cases[] = {
        {1.0e30f, "1.000000E+30"},   {-1.0e30f, "-1.000000E+30"}, {1.0e27f, "1.000000E+27"},
        {123456789.5f, "1.2345679E+08"}, {1.5e-05f, "0.0000"},     {-0.5f, "-0.5000"},
        {230.25f, "230.2500"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mon::fittedMeasurementText(c.value, fm, narrow), c.shown) << c.value;
    // Scientific texts give back the very float they stand for.
    for (float v : {1.0e30f, 123456789.5f, 16777217.0f, 3.4028235e38f, 1.17549435e-38f})
        EXPECT_EQ(float(mon::scientificText(v).toDouble()), v) << v;
    // A wide field keeps four decimals.
    EXPECT_EQ(mon::fittedMeasurementText(123456789.5f, fm, 1000), "123456792.0000");
    const QString marker = QString::fromUtf8(mon::kNoValue);
    for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(mon::fittedMeasurementText(v, fm, 1000), marker);
    QLocale::setDefault(before);
}

// The measurements read with the chosen language's decimal separator, as the configuration
// screens' numbers do: a comma in the four languages that write one, the point in English;
// scientific texts and tooltips alike, and every text still reads back as the value shown.
TEST_F(Parametros, MeasurementsUseTheLanguagesDecimalSeparator)
{
    sim->setF32(6, 229.5f);      // V1
    sim->setF32(6 + 2, 1.0e30f); // V2: too long for four decimals
    const struct {
        int language;
        const char *v1, *v2, *tip;
    } rows[] = {
        {1, "229,5000", "1,000000E+27", "229,5"}, {2, "229.5000", "1.000000E+27", "229.5"},
        {3, "229,5000", "1,000000E+27", "229,5"}, {4, "229,5000", "1,000000E+27", "229,5"},
        {5, "229,5000", "1,000000E+27", "229,5"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.language);
        useLanguage(r.language);
        const int p = open();
        poll(p);
        EXPECT_EQ(text(p, valor(0)), r.v1);
        EXPECT_EQ(text(p, valor(1)), r.v2); // 1.0e30 V shown as 1.0e27 kV
        EXPECT_EQ(text(p, unidad(1)), "kV");
        auto *v1 = qobject_cast<QLineEdit *>(CtrlWidget(p, valor(0)));
        ASSERT_NE(v1, nullptr);
        EXPECT_EQ(v1->toolTip(), r.tip);
        EXPECT_EQ(QLocale().toFloat(text(p, valor(1))), 1.0e27f);
        PanelWidget(p)->close();
    }
    useLanguage(2);
}

TEST_F(Parametros, ExtremeValuesShowWholeInTheirFields)
{
    for (int i = 0; i < 30; ++i)
        sim->setF32(6 + 2 * i, kExtremos[i % 8]);
    const int p = open();
    poll(p);
    const QString marker = QString::fromUtf8(mon::kNoValue);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE("value " + std::to_string(i));
        auto *le = qobject_cast<QLineEdit *>(CtrlWidget(p, valor(i)));
        ASSERT_NE(le, nullptr);
        const QString shown = le->text();
        const float v = kExtremos[i % 8];
        if (!std::isfinite(v)) {
            EXPECT_EQ(shown, marker);
            EXPECT_FALSE(le->toolTip().isEmpty());
            continue;
        }
        // Whole: no more wide than the field's text area.
        EXPECT_LE(le->fontMetrics().horizontalAdvance(shown), le->contentsRect().width() - 4);
        // And exact: the text stands for the value after the unit rule.
        float expected = v;
        if (i < 22 || i > 26) // values 22 to 26 have no unit to change
            monitoring_large_unit(&expected);
        const bool scientific = shown.contains('E');
        if (scientific)
            EXPECT_EQ(float(shown.toDouble()), expected);
        else
            EXPECT_EQ(shown, mon::measurementText(expected));
    }
    // 1.0e27 V in the large unit is 1.0e24 kV: too long for four decimals.
    EXPECT_EQ(text(p, valor(2)), "1.000000E+24");
    EXPECT_EQ(text(p, unidad(2)), "kV");
}

} // namespace
