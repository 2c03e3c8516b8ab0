/*
 * Checks the sample texts that stand for the contents of time card columns. One function picks a
 * sample from the title, the field, the section kind and the switches for optional columns; the
 * other picks it from the title alone. The tests run tables of cases through both functions and
 * share just two expected texts, one for a number and one for a hidden column. A section kind of
 * std::nullopt stands for a column that is no section.
 */
#include <gtest/gtest.h>

#include "reports/timecards/core/timecardcolumns.h"

namespace {

const QString kNumber = QStringLiteral("000.0000");
const QString kHidden;

} // namespace

TEST(TimeCardColumns, ResetGivesFixedColumnsTheirSamples)
{
    const TimeCardColumnChecks checks;
    const struct
    {
        const char* title;
        const char* field;
        QString sample;
    } cases[] = {
        {"TOD", "TOD", QStringLiteral("00:00:00.000")},
        {"ElapsedTime", "ElapsedTime", QStringLiteral("00:00:00.000")},
        {"Driver", "Driver", QStringLiteral("XXXXXXXXXXXXXXX")},
        {"Lap", "Lap", QStringLiteral("000")},
        {"P", "P", QStringLiteral("000")},
        {"Flag", "Flag", QStringLiteral("000")},
        {"PIT_STOPTIME", "PIT_STOPTIME", kHidden},
        {"Lap_OT", "Lap_OT", kHidden},
        {"OT_Used", "OT_Used", kHidden},
        {"Remaining", "OT_Remain", kHidden},
        {"Tire", "Tire", kHidden},
        {"Humidity", "Humidity", kHidden},
        {"Engine", "Engine", kHidden},
        {"Team", "Team", kHidden},
        {"LapTime", "LapTime", kNumber},
        {"lap", "lap", kNumber}, // titles compare exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeCardResetSample(QString::fromLatin1(c.title), QString::fromLatin1(c.field), std::nullopt, checks),
                  c.sample)
            << c.title;

    TimeCardColumnChecks shown;
    // Weather is the switch behind "Humidity", while Engine and Team have their own. With the
    // three on, columns that were hidden in the table above get a sample.
    shown.Weather = shown.Engine = shown.Team = true;
    EXPECT_EQ(TimeCardResetSample("Humidity", "Humidity", std::nullopt, shown), kNumber);
    EXPECT_EQ(TimeCardResetSample("Engine", "Engine", std::nullopt, shown), "XXXXXXXXXXXX");
    EXPECT_EQ(TimeCardResetSample("Team", "Team", std::nullopt, shown), "XXXXXXXXXXXX");
    // The fixed titles come before a section of the same name.
    EXPECT_EQ(TimeCardResetSample("Lap", "Lap", QStringLiteral("S"), checks), "000");
}

TEST(TimeCardColumns, EachSectionKindFollowsItsItem)
{
    // Pointers to members let one loop switch an item by its index. The order must match itemNames
    // and the six values of shownBy.
    bool TimeCardColumnChecks::*const items[] = {
        &TimeCardColumnChecks::TrackSections,        &TimeCardColumnChecks::TrackTrapSections,
        &TimeCardColumnChecks::PitSections,          &TimeCardColumnChecks::LogicalSections,
        &TimeCardColumnChecks::IntermediateSections, &TimeCardColumnChecks::CustomSections};
    const char* const itemNames[] = {"Track", "Trap", "Pit", "Logical", "Intermediate", "Custom"};
    // Kind letters, and for each of the six items whether it shows the section.
    const struct
    {
        const char* kind;
        bool shownBy[6];
    } kinds[] = {
        {"S", {true, false, false, false, false, false}},  {"SP", {false, false, true, false, false, false}},
        {"P", {false, false, true, false, false, false}},  {"L", {false, false, false, true, false, false}},
        {"LP", {false, false, true, false, false, false}}, {"T", {false, true, false, false, false, false}},
        {"ST", {true, true, false, false, false, false}},  {"I", {false, false, false, false, true, false}},
        {"C", {false, false, false, false, false, true}},  {"X", {false, false, false, false, false, false}},
    };
    // "LP" goes with the pit item and not with the logical one, "ST" shows with either the track
    // or the trap item, and "X" is a kind that none of the six shows.
    for (const auto& k : kinds) {
        for (int item = 0; item < 6; ++item) {
            TimeCardColumnChecks checks;
            // Cleared before the item under test is set, so that this item alone is on.
            // TrackSections left on would show "S" and "ST" for the other items too; in the round
            // for item 0 the next line turns it on again.
            checks.TrackSections = false;
            checks.*items[item] = true;
            EXPECT_EQ(TimeCardResetSample("S1", "S1", QString::fromLatin1(k.kind), checks),
                      k.shownBy[item] ? kNumber : kHidden)
                << k.kind << " with " << itemNames[item];
        }
        // The single value in braces reaches the first declared member, so this check depends on
        // the order of the members.
        EXPECT_EQ(TimeCardResetSample("S1", "S1", QString::fromLatin1(k.kind), TimeCardColumnChecks{false}), kHidden)
            << k.kind << " with no item";
    }
}

TEST(TimeCardColumns, FirstWidthsLetLaterRulesWin)
{
    const struct
    {
        const char* title;
        // std::nullopt means that the title gives no sample, which differs from the empty sample
        // expected for "L_OT".
        std::optional<QString> sample;
    } cases[] = {
        {"LapTime", QStringLiteral("0:00.000")},
        {"Lap", QStringLiteral("000")},
        {"LSP", QStringLiteral("0:00.000")},
        {"TOD", QStringLiteral("00:00:00.000")},
        {"Speed", QStringLiteral("000.000")},
        {"sp1", QStringLiteral("000.000")},
        {"L_OT", QString()},
        {"Class", QStringLiteral("XXXXX")},
        {"Driver", std::nullopt},
        {"S1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeCardFirstSample(QString::fromLatin1(c.title)), c.sample) << c.title;
}
