#include "reports/analyses/bestlapgridkit.h"

#include <gtest/gtest.h>

#include <functional>

// The title row of both layouts.
TEST(BestLapGrid, TitlesOfTheSectionAndTheFixedLayout)
{
    BestLapGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.options.ShowByDrivers = true;
    EXPECT_EQ(
        BestLapTitles(kit.model, kit.options),
        (QStringList{"",      "P",  "No", "Class", "Driver", "BestTime", "Delta", "S1",          "Delta", "R1",    "S2",
                     "Delta", "R2", "S3", "Delta", "R3",     "Engine",   "FL",    "ElapsedTime", "TOD",   "Rating"}));
    // One standard section: the fixed layout, whatever other sections there are.
    kit.model.TrackModel.SectorCount = 1;
    kit.options.ShowAsSpeed = true;
    kit.options.DeltaPercentage = true;
    EXPECT_EQ(BestLapTitles(kit.model, kit.options),
              (QStringList{"", "P", "No", "Class", "Driver", "BestSpeed", "Delta %", "FL", "Laps", "LapTime",
                           QString::fromUtf8("± FLT"), "PTS", "PTime", QString::fromUtf8("± PT"), "ElapsedTime", "TOD",
                           "Average"}));
}

// The cell texts, one case per rule: the table's values of car 2 are set and one cell read.
TEST(BestLapGrid, WritesTimesDeltasSpeedsAndSectionGroups)
{
    struct Case
    {
        const char* name;
        std::function<void(BestLapGridKit&)> set;
        const char* title;
        const char* expected;
    };
    const auto value = [](const char* column, QVariant v) {
        return [=](BestLapGridKit& kit) { kit.Set(QStringLiteral("2"), {QString::fromLatin1(column)}, {v}); };
    };
    const Case cases[] = {
        {"best time", value("BestTime", 83456), "BestTime", "83.456"},
        {"best time, m:ss.nnn",
         [&](BestLapGridKit& kit) {
             value("BestTime", 83456)(kit);
             kit.options.ShowMinutes = true;
         },
         "BestTime", "1:23.456"},
        {"delta", value("Delta", 1500), "Delta", "1.500"},
        {"zero delta: empty", value("Delta", 0), "Delta", ""},
        {"negative delta: empty", value("Delta", -1500), "Delta", ""},
        {"negative delta %: empty",
         [&](BestLapGridKit& kit) {
             value("Delta", -1500)(kit);
             kit.options.DeltaPercentage = true;
         },
         "Delta", ""},
        {"section time", value("S1", 30123), "S1", "30.123"},
        {"3599999: the group is empty",
         [&](BestLapGridKit& kit) {
             value("S1", 3599999)(kit);
             value("SR0", 1)(kit);
         },
         "R1", ""},
        {"999999: the group is empty",
         [&](BestLapGridKit& kit) {
             value("S1", 999999)(kit);
             value("SR0", 1)(kit);
         },
         "R1", ""},
        {"a trap section shows a speed", [&](BestLapGridKit& kit) { value("S2", 36000)(kit); }, "S2", "100.000"},
        {"elapsed time", value("ElapsedTime", 3723500), "ElapsedTime", "1:02:03.500"},
    };
    for (const Case& c : cases) {
        BestLapGridKit kit;
        ASSERT_TRUE(kit.opened);
        kit.model.TrackModel.Sections[1].Kind = QStringLiteral("T");
        kit.model.TrackModel.Sections[1].Length = 1.0;
        kit.Rebuild();
        c.set(kit);
        ASSERT_EQ(kit.Fill(), BestLapFillEnd::Filled) << c.name;
        EXPECT_EQ(kit.Cell(QString::fromLatin1(c.title), QStringLiteral("2")), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Rows without a best time are left out, and rows of an earlier fill do not stay.
TEST(BestLapGrid, RowsWithoutABestTimeAreLeftOutAndOldRowsCleared)
{
    BestLapGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.Rebuild();
    ASSERT_EQ(kit.Fill(), BestLapFillEnd::Filled);
    EXPECT_EQ(kit.grid.RowCount(), 7);
    ASSERT_TRUE(kit.Set(QStringLiteral("2"), {QStringLiteral("BestTime")}, {0}));
    ASSERT_EQ(kit.Fill(), BestLapFillEnd::Filled);
    EXPECT_EQ(kit.grid.RowCount(), 6);
    EXPECT_EQ(kit.RowOf(QStringLiteral("2")), -1);
    kit.table.Table()->empty();
    ASSERT_EQ(kit.Fill(), BestLapFillEnd::Filled);
    ASSERT_EQ(kit.grid.RowCount(), 2);
    for (int column = 0; column < kit.grid.ColumnCount(); ++column)
        EXPECT_TRUE(kit.grid.Cell(column, 1).isEmpty()) << column;
}

// A section the track gained after the table was made: the fill writes nothing and asks for the
// table anew; the rebuilt table has the column.
TEST(BestLapGrid, AMissingSectionColumnAsksForTheTableAnew)
{
    BestLapGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.Rebuild();
    TSectionData added = kit.model.TrackModel.Sections.at(0);
    added.Name = QStringLiteral("S7");
    kit.model.TrackModel.Sections.append(added);
    kit.grid.SetTitles(BestLapTitles(kit.model, kit.options));
    EXPECT_EQ(kit.Fill(), BestLapFillEnd::MissingSection);
    kit.Rebuild();
    EXPECT_EQ(kit.Fill(), BestLapFillEnd::Filled);
    EXPECT_GT(kit.grid.FindExactTitle(QStringLiteral("S7")), 6);
}

// Widths: Hide Deltas, Section Times and Section Rank empty their columns of the shown groups; an
// unchecked kind hides the whole group; Engine and Rating by their items.
TEST(BestLapGrid, ColumnSamplesFollowTheItemsAndKinds)
{
    BestLapGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.model.TrackModel.Sections[1].Kind = QStringLiteral("T");
    const QStringList titles = BestLapTitles(kit.model, kit.options);
    QStringList samples = BestLapColumnSamples(kit.model, titles, kit.options);
    ASSERT_EQ(samples.size(), titles.size());
    EXPECT_TRUE(samples.at(0).isEmpty());
    EXPECT_EQ(samples.at(7), "000.0000");  // S1
    EXPECT_EQ(samples.at(8), "000.000");   // its delta
    EXPECT_EQ(samples.at(9), "000");       // its rank
    EXPECT_TRUE(samples.at(10).isEmpty()); // S2, a trap: its kind unchecked
    EXPECT_TRUE(samples.at(12).isEmpty());
    EXPECT_TRUE(samples.at(titles.indexOf(QStringLiteral("Engine"))).isEmpty());
    kit.options.HideDeltas = kit.options.HideSectionRank = kit.options.TrapSpeedSections = kit.options.Engine = true;
    samples = BestLapColumnSamples(kit.model, titles, kit.options);
    EXPECT_EQ(samples.at(6), "000.0000");
    EXPECT_TRUE(samples.at(8).isEmpty());
    EXPECT_TRUE(samples.at(9).isEmpty());
    EXPECT_EQ(samples.at(10), "000.0000");
    EXPECT_EQ(samples.at(titles.indexOf(QStringLiteral("Engine"))), QString(10, QLatin1Char('X')));
}
