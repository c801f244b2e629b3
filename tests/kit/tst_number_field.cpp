// The number field: what it reads in each language, what it shows, and that a value the
// program set goes back bit for bit while the operator leaves it alone.
#include "ui/number_field.h"

#include <QLocale>
#include <QTest>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One row of the parse table: the language whose QLocale reads the text, the text as typed, and
// the value expected, left empty where parse must refuse the text.
struct ParseCase {
    QLocale::Language language;
    const char *typed;
    std::optional<double> expected;
};

// Each row is parsed in its own language's QLocale. A refused text must give an empty optional,
// and an accepted one must give the expected value.
TEST(NumberField, ReadsTheLanguagesSeparatorAndThePointAndRefusesTheRest)
{
    using L = QLocale;
    const std::optional<double> none;
    const ParseCase cases[] = {
        // Decimal comma languages: the comma and the point both mean the decimal point.
        {L::German, "1,5", 1.5},        {L::German, "0,25", 0.25},
        {L::German, "1.5", 1.5},        {L::German, "-2,5", -2.5},
        {L::Portuguese, "1,5", 1.5},    {L::Spanish, "0,25", 0.25},
        {L::Italian, "3,75", 3.75},     {L::German, "1,5e-3", 0.0015},
        {L::German, " 7 ", 7.0},        {L::German, "+3", 3.0},
        // Never a character dropped: group separators, two separators, words, empty.
        {L::German, "1.000,5", none},   {L::German, "1,2,3", none},
        {L::German, "1 000", none},     {L::German, "abc", none},
        {L::German, "", none},          {L::German, "1,5x", none},
        {L::English, "1,5", none},      {L::English, "1.5", 1.5},
        {L::English, "0.25", 0.25},     {L::English, "inf", none},
        {L::English, "nan", none},      {L::English, "0x10", none},
        {L::English, "1e39", none}, // beyond single precision
    };
    for (const ParseCase &c : cases) {
        const auto got = TvkNumber::parse(QString::fromLatin1(c.typed), true, QLocale(c.language));
        // The ASSERT stops at the first row whose accept-or-refuse outcome is wrong and names its
        // language and text, so the value check below never reads an empty expected.
        ASSERT_EQ(got.has_value(), c.expected.has_value())
            << QLocale::languageToString(c.language).toStdString() << " \"" << c.typed << "\"";
        // The values are compared as floats with gtest's four-ULP tolerance, so "1,5e-3" passes
        // against 0.0015 even though neither is exact in binary.
        if (got)
            EXPECT_FLOAT_EQ(float(*got), float(*c.expected)) << c.typed;
    }
}

TEST(NumberField, ShowsTheShortestTextThatReadsBackAsTheSameFloat)
{
    // The list covers zero, negatives, the smallest denormal, the largest finite float and 0.1f,
    // which has no exact binary form. It also has 16777217.0f, which is already 16777216 as a
    // float because floats above 2^24 lie two apart.
    const float values[] = {0.0f, 1.5f, -2.25f, 1.2345678e-07f, 4.9e-11f, 1e-45f /* denormal */,
                            3.4028235e38f, 0.1f, 16777217.0f, 123456.79f};
    // Each value must survive format followed by parse in English and in two decimal-comma
    // languages.
    for (QLocale::Language lang : {QLocale::English, QLocale::German, QLocale::Portuguese}) {
        const QLocale locale(lang);
        for (float v : values) {
            const QString shown = TvkNumber::format(v, true, locale);
            const auto back = TvkNumber::parse(shown, true, locale);
            ASSERT_TRUE(back.has_value()) << shown.toStdString();
            // Comparing bit patterns instead of values makes the round trip exact, so a shown text
            // that read back one ULP off fails here.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(float(*back)), std::bit_cast<std::uint32_t>(v))
                << shown.toStdString();
        }
    }
    // format uses the locale's own decimal separator.
    EXPECT_EQ(TvkNumber::format(1.5, true, QLocale(QLocale::German)), "1,5");
    // The shortest text here needs eight significant digits and an exponent.
    EXPECT_EQ(TvkNumber::format(1.2345679e-07f, true, QLocale(QLocale::English)), "1.2345679e-07");
}

TEST(NumberField, GivesBackTheValueSetUntilEditedAndMarksWhatItCannotRead)
{
    // German is set as the default before the field is built and the C locale is put back at the
    // end. The field then shows and reads the comma.
    QLocale::setDefault(QLocale(QLocale::German));
    TvkNumber field;
    const float small = 1.2345679e-07f;
    // value must give back the same bits that were set, and the field must not be marked invalid.
    field.setValue(small);
    EXPECT_EQ(field.text(), "1,2345679e-07");
    ASSERT_TRUE(field.value());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(float(*field.value())), std::bit_cast<std::uint32_t>(small));
    EXPECT_FALSE(field.property("invalid").toBool());

    // selectAll makes the typed keys replace the whole text instead of adding to it.
    field.selectAll();
    QTest::keyClicks(&field, "1,5");
    ASSERT_TRUE(field.value());
    EXPECT_EQ(*field.value(), 1.5);

    field.selectAll();
    // The trailing semicolon makes the text unreadable, so the field keeps it as typed, gives no
    // value and sets the invalid property.
    QTest::keyClicks(&field, "1,5;");
    EXPECT_EQ(field.text(), "1,5;"); // kept as typed, never trimmed to what it can read
    EXPECT_FALSE(field.value());
    EXPECT_TRUE(field.property("invalid").toBool());

    // With a range of 0 to 10, a readable 11 still yields no value.
    field.setMinimum(0);
    field.setMaximum(10);
    field.selectAll();
    QTest::keyClicks(&field, "11");
    EXPECT_FALSE(field.value()) << "outside the field's range";
    QLocale::setDefault(QLocale::c());
}

} // namespace
