/*
 * Checks the text and number conversions behind the settings dialog, and the tables that tie its
 * controls to option items and hints. Several value tests walk a table of inputs and compare one
 * conversion's outcome, with an empty optional standing for refused input. Expected decimals pass
 * through one helper first, so the tables hold whatever the decimal separator is. The binding
 * tests look up the item and hint that belong to each control in the tables.
 */
#include <gtest/gtest.h>

#include "app/setup/core/setupbindings.h"
#include "app/setup/core/setupvalues.h"
#include "shared/numberformat.h"
#include "shared/optionset.h"

#include <optional>

namespace {

// The tests write decimals with a point; a locale with a comma writes them its way.
QString SetupValuesDecimal(const char* text)
{
    QString result = QString::fromLatin1(text);
    return result.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
}

} // namespace

TEST(SetupValues, TimesShowInSecondsWithTheSessionsDivisorAndDigits)
{
    struct Case
    {
        double units;
        int32_t divisor;
        int precision;
        int decimals;
        const char* shown;
    };
    // The seconds are units / divisor / 1000: 25000 units at divisor 10 are 2500 ms, shown as 2.5.
    // Divisor 0 is taken as 1, so 1200000 units give 1200 s and no division by zero.
    const Case cases[] = {
        {25000, 10, 3, 1, "2.5"},       // hold time of a 0.1 ms session
        {95123, 1, 6, 3, "95.123"},     // maximum lap time
        {1200000, 0, 6, 3, "1200.000"}, // no divisor yet counts as 1
        {70000, 1, 6, 4, "70.0000"},    // tow threshold, four digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsText(c.units, c.divisor, c.precision, c.decimals), SetupValuesDecimal(c.shown)) << c.shown;
}

TEST(SetupValues, TypedSecondsBecomeRoundedTimeUnitsOrNothing)
{
    struct Case
    {
        const char* text;
        int32_t divisor;
        std::optional<int32_t> units;
    };
    // Reading runs the other way, seconds * 1000 * divisor: 0.0004 at divisor 10 gives 4. The text
    // 1e10 is a number, but its 1e13 units don't fit an int32_t, so it is refused just as plain
    // words are.
    const Case cases[] = {
        {"2.5", 1, 2500}, {"2.5", 10, 25000}, {" 95.123 ", 1, 95123}, {"0.0004", 10, 4},
        {"abc", 1, {}},   {"", 1, {}},        {"1e10", 1, {}},        {"-3", 1, -3000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadSecondsAsTimeUnits(SetupValuesDecimal(c.text), c.divisor), c.units) << c.text;
}

TEST(SetupValues, DigitCountsOutsideZeroToNineAreRefused)
{
    struct Case
    {
        const char* text;
        std::optional<int> count;
    };
    // Exactly one digit from 0 to 9 is accepted, with spaces around it allowed; 12 is refused, not
    // lowered to 9.
    const Case cases[] = {{"a", {}}, {"12", {}}, {"-1", {}}, {"", {}}, {"0", 0}, {" 4 ", 4}, {"9", 9}, {"3.5", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadDigitCount(QString::fromLatin1(c.text)), c.count) << c.text;
}

TEST(SetupValues, RowsToGroupIgnoreEmptyZeroAndWordsAndRaiseNegativesToOne)
{
    struct Case
    {
        const char* text;
        std::optional<int> rows;
    };
    // Zero and empty text give no value, while -3 is raised to 1, so a count that comes back from
    // these inputs is at least 1.
    const Case cases[] = {{"", {}}, {"0", {}}, {"-3", 1}, {"3", 3}, {"x", {}}, {" 2 ", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadRowsToGroup(QString::fromLatin1(c.text)), c.rows) << c.text;
}

TEST(SetupValues, FuelFlowShowsLitresWhenMetricAndReadsBackGallons)
{
    EXPECT_EQ(FuelFlowText(1.0, false), SetupValuesDecimal("1.000"));
    EXPECT_EQ(FuelFlowText(1.0, true), SetupValuesDecimal("3.785"));
    // 3.7854118 litres are one US gallon rounded to seven decimals, hence a tolerance and not an
    // exact match.
    EXPECT_NEAR(*ReadFuelFlow(SetupValuesDecimal("3.7854118"), true), 1.0, 1e-9);
    EXPECT_EQ(ReadFuelFlow(QStringLiteral("x"), true), std::nullopt);
}

TEST(SetupValues, OpacitiesShowAsPercentagesTruncatedForTheMapAndRoundedForCars)
{
    // 191 of 255 is 74.9 percent, a value that tells the two rules apart: 74 when truncated, 75
    // when rounded.
    EXPECT_EQ(MapTransparencyPercent(191), 74);
    EXPECT_EQ(CarTransparencyPercent(191), 75);
    EXPECT_EQ(MapTransparencyPercent(255), 100);
    EXPECT_EQ(CarTransparencyPercent(0), 0);
}

TEST(SetupValues, LineBreaksInATypedValueAreFound)
{
    EXPECT_TRUE(HoldsLineBreak(QStringLiteral("12\n[Team]")));
    EXPECT_TRUE(HoldsLineBreak(QStringLiteral("12\r")));
    EXPECT_FALSE(HoldsLineBreak(QStringLiteral("12,7,3")));
}

TEST(SetupBindings, EveryBoxMirrorsAKnownOptionItemAndHasItsHint)
{
    for (const SetupTab tab : {SetupTab::General, SetupTab::Results, SetupTab::LiveSections}) {
        for (const OptionBinding& binding : OptionBindings(tab)) {
            EXPECT_TRUE(OptionSet::FindByItemName(QString::fromLatin1(binding.item)).has_value()) << binding.item;
            EXPECT_NE(SetupHint(binding.control), nullptr) << binding.control;
        }
    }
    for (const RadioBinding* radio : {&RaceKindRadio, &DeltaCalculationRadio, &FastestSplitsRadio}) {
        EXPECT_NE(SetupHint(radio->control), nullptr) << radio->control;
        for (int i = 0; i < radio->count; ++i)
            EXPECT_TRUE(OptionSet::FindByItemName(QString::fromLatin1(radio->items[i])).has_value()) << radio->items[i];
    }
}

TEST(SetupBindings, HintsKeepTheirTextsAsWritten)
{
    EXPECT_STREQ(SetupHint("ckSortByQRank"),
                 "Show competitors in Qualifying Rank order, overriding the default order. ");
    EXPECT_STREQ(SetupHint("labHighlightColor"),
                 "Double click to set highlight color, used to highlight cars in the Follow  Cars list");
    // An unknown control gives a null pointer, which is what the check for missing hints above
    // relies on.
    EXPECT_EQ(SetupHint("edtNoSuchField"), nullptr);
}

TEST(SetupBindings, ARadioGroupShowsTheCheckedItemOrKeepsItsIndex)
{
    const bool none[3] = {false, false, false};
    const bool second[3] = {false, true, false};
    EXPECT_EQ(RadioIndexFor(DeltaCalculationRadio, second, 0), 1);
    EXPECT_EQ(RadioIndexFor(DeltaCalculationRadio, none, 2), 2);
}
