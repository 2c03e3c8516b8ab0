/*
 * Checks the pure functions that turn a clicked title column into a sort key, a sort key into the
 * next sort order, and a double-clicked cell into the column holding its car number. No window or
 * database is needed: titles go in as plain string lists and keys come out as strings. The tables
 * differ in their fixed keys, so the same title can give another key in another table.
 */
#include <gtest/gtest.h>

#include "reports/analyses/core/analysiskeys.h"

namespace {

struct KeyCase
{
    int column;
    const char* key; // "" for none
};

QStringList SplitTitles()
{
    // Fixed columns, then section groups of 3 whose last column is the section's time.
    return {"", "Pos", "Nr", "Class", "Driver", "Best", "Ideal", "", "S1", "R1", "D1", "S2", "R2", "D2", "S3"};
}

} // namespace

TEST(AnalysisSortKeys, SplitTitlesSortByTheirFieldOrTheirSectionGroup)
{
    const QStringList titles = SplitTitles();
    // Every column of a group answers with the group's first title. Groups start at column 8 in
    // steps of 3, so column 13 lies in group (13 - 8) / 3 = 1, which starts at column 11 with
    // "S2". Column 7 has an empty title and column 40 lies past the list; both give no key.
    const KeyCase cases[] = {{0, ""},        {1, "Rank"},    {2, "No"},  {3, "Class"}, {4, "Driver"},
                             {5, "LapTime"}, {6, "LapTime"}, {7, ""},    {8, "S1"},    {9, "S1"},
                             {10, "S1"},     {11, "S2"},     {13, "S2"}, {14, "S3"},   {40, ""}};
    for (const KeyCase& c : cases)
        EXPECT_EQ(SplitSortKey(c.column, titles), QString::fromLatin1(c.key)) << c.column;
}

TEST(AnalysisSortKeys, TrapTitlesSortByTheirTrapGroupAndByRankPastTheTrapCount)
{
    const QStringList titles = {"", "Pos", "Nr", "Class", "Driver", "Best", "SP1", "x", "y", "SP2", "x", "y"};
    // The car number sorts by "Nr" here, while the split table above uses "No". Trap groups start
    // at column 6, so column 8 still belongs to "SP1" and column 11 to "SP2".
    const KeyCase cases[] = {{0, ""},        {1, "Rank"}, {2, "Nr"},  {3, "Class"}, {4, "Driver"},
                             {5, "LapTime"}, {6, "SP1"},  {8, "SP1"}, {9, "SP2"},   {11, "SP2"}};
    for (const KeyCase& c : cases)
        EXPECT_EQ(TrapSortKey(c.column, titles, 2), QString::fromLatin1(c.key)) << c.column;
    // Past the track's one trap: "Rank".
    EXPECT_EQ(TrapSortKey(12, titles, 1), QStringLiteral("Rank"));
    // With a trap count of 1, column 9 still answers with its own group's title; "Rank" comes at
    // column 12, one past the 12 titles.
    EXPECT_EQ(TrapSortKey(9, titles, 1), QStringLiteral("SP2"));
}

TEST(AnalysisSortKeys, BestLapTitlesSortBySectionOrGroupAndByTheTitleWithoutStandardSections)
{
    const QStringList titles = {"",   "Pos", "Nr", "Class", "Driver", "Best", "Gap",
                                "S1", "Dlt", "Rk", "S2",    "Dlt",    "Rk"};
    // The caller decides which titles name a section. "Dlt" and "Rk" do not, so columns 8 and 9
    // take "S1", the nearest section title to their left, and column 12 takes "S2".
    const auto namesSection = [](const QString& title) { return title.startsWith(QLatin1Char('S')); };
    const KeyCase cases[] = {{0, ""},         {1, "Rank"}, {2, "No"}, {3, "Class"}, {4, "Driver"}, {5, "BestTime"},
                             {6, "BestTime"}, {7, "S1"},   {8, "S1"}, {9, "S1"},    {10, "S2"},    {12, "S2"}};
    for (const KeyCase& c : cases)
        EXPECT_EQ(BestLapSortKey(c.column, titles, 2, namesSection), QString::fromLatin1(c.key)) << c.column;
    // One standard section: every title is its own key.
    for (const int column : {0, 2, 6, 8})
        EXPECT_EQ(BestLapSortKey(column, titles, 1, namesSection), titles.at(column)) << column;
}

TEST(AnalysisSortKeys, PositionTogglesDescendingThenAnotherTitleTakesRankAsSecondKey)
{
    ReportSortOrder order; // the table starts on "Rank"
    // Each step works on the order the step before returned, so the steps cannot be rearranged.
    // Repeating the first key flips its DESC and leaves the second key alone.
    order = NextSortOrder(order, QStringLiteral("Rank"));
    EXPECT_EQ(order, (ReportSortOrder{"Rank DESC", ""}));
    order = NextSortOrder(order, QStringLiteral("Rank"));
    EXPECT_EQ(order, (ReportSortOrder{"Rank", ""}));
    order = NextSortOrder(order, QStringLiteral("Nr"));
    EXPECT_EQ(order, (ReportSortOrder{"Nr", "Rank"}));
    order = NextSortOrder(order, QStringLiteral("Nr"));
    EXPECT_EQ(order, (ReportSortOrder{"Nr DESC", "Rank"}));
    // A descending key becomes the second key as it was.
    order = NextSortOrder(order, QStringLiteral("Class"));
    EXPECT_EQ(order, (ReportSortOrder{"Class", "Nr DESC"}));
}

TEST(AnalysisTimeCard, SplitDoubleClickTakesTheCarColumnOrTheSectionGroupsFirstColumn)
{
    struct Case
    {
        int column;
        bool bySections;
        int expected;
    };
    // Sorted layout: groups of 6 columns from column 5, the car number in each group's first.
    const Case cases[] = {{0, false, 2}, {9, false, 2}, {3, true, 2},   {5, true, 2},
                          {6, true, 5},  {10, true, 5}, {11, true, 11}, {16, true, 11}};
    // By sections, column 10 gives 5 + (10 - 5) / 6 * 6 = 5 and column 16 gives 5 + 6 = 11.
    // Columns up to and including 5 give the fixed car column 2.
    for (const Case& c : cases)
        EXPECT_EQ(SplitTimeCardColumn(c.column, c.bySections, 5, 6), c.expected) << c.column << c.bySections;
}
