#include "reports/analyses/splitgridkit.h"

#include "model/tracklookups.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Grid columns of the normal layout: the theoretical lap, its delta, FL-OL, then S1's group.
constexpr int kTheoretical = 5;
constexpr int kLapDelta = 6;
constexpr int kFlol = 7;
constexpr int kS1 = 8;
constexpr int kS1Delta = 9;
constexpr int kS2 = 14;

QString Text(const SplitGridKit& kit, int column, const QString& number)
{
    return kit.grid.Cell(column, kit.RowOf(number));
}

} // namespace

// Every number format of the fill, one case per line of the rules: the table's values of car 1
// are set, the grid filled, and one cell read.
TEST(SplitGrid, WritesTimesSpeedsDeltasAndPercentagesInTheFormatsOfTheOptions)
{
    struct Case
    {
        const char* name;
        std::function<void(SplitGridKit&)> set;
        int column;
        const char* expected;
    };
    const auto lap = [](int64_t lapTime, int64_t deltaLap, int64_t flol) {
        return [=](SplitGridKit& kit) {
            kit.Set(QStringLiteral("1"),
                    {QStringLiteral("LapTime"), QStringLiteral("DeltaLap"), QStringLiteral("DeltaFL2OL")},
                    {qlonglong(lapTime), qlonglong(deltaLap), qlonglong(flol)});
        };
    };
    const Case cases[] = {
        {"seconds with the session's 4 decimals", lap(834567, 0, 0), kTheoretical, "83.4567"},
        {"m:ss.nnn",
         [&](SplitGridKit& kit) {
             lap(834567, 0, 0)(kit);
             kit.options.ShowMinutes = true;
         },
         kTheoretical, "1:23.4567"},
        {"lap speed over 2.5 miles",
         [&](SplitGridKit& kit) {
             lap(900000, 0, 0)(kit);
             kit.options.ShowAsSpeed = true;
         },
         kTheoretical, "100.000"},
        {"lap speed in km/h when metric",
         [&](SplitGridKit& kit) {
             lap(900000, 0, 0)(kit);
             kit.options.ShowAsSpeed = true;
             kit.model.ViewSession.Metric = true;
         },
         kTheoretical, "160.934"},
        {"lap delta in seconds", lap(900000, 9000, 0), kLapDelta, "0.9000"},
        {"lap delta %",
         [&](SplitGridKit& kit) {
             lap(909000, 9000, 0)(kit);
             kit.model.SessionBestSections.LapTime = 900000;
             kit.options.DeltaPercentage = true;
         },
         kLapDelta, "-1.000"},
        {"lap delta % against a reference of 0",
         [&](SplitGridKit& kit) {
             lap(909000, 9000, 0)(kit);
             kit.model.SessionBestSections.LapTime = 0;
             kit.options.DeltaPercentage = true;
         },
         kLapDelta, ""},
        {"lap speed difference against a reference of 0",
         [&](SplitGridKit& kit) {
             lap(909000, 9000, 0)(kit);
             kit.model.SessionBestSections.LapTime = 0;
             kit.options.ShowAsSpeed = true;
         },
         kLapDelta, ""},
        {"no theoretical lap: empty", lap(0, 9000, 100), kLapDelta, ""},
        {"FL-OL", lap(900000, 0, 5000), kFlol, "0.5000"},
        {"negative FL-OL: empty", lap(900000, 0, -5000), kFlol, ""},
        {"negative FL-OL under Average Times",
         [&](SplitGridKit& kit) {
             lap(900000, 0, -5000)(kit);
             kit.options.AverageTimes = true;
         },
         kFlol, "-0.5000"},
        {"FL-OL %",
         [&](SplitGridKit& kit) {
             lap(900000, 0, 9000)(kit);
             kit.options.DeltaPercentage = true;
         },
         kFlol, "-1.000"},
        {"section time",
         [](SplitGridKit& kit) { kit.Set(QStringLiteral("1"), {QStringLiteral("S1")}, {qlonglong(301234)}); }, kS1,
         "30.1234"},
        {"section of 999999: the group is empty",
         [](SplitGridKit& kit) { kit.Set(QStringLiteral("1"), {QStringLiteral("S1")}, {qlonglong(999999)}); }, kS1Delta,
         ""},
        {"trap section as a speed with Show as Speed off",
         [](SplitGridKit& kit) { kit.Set(QStringLiteral("1"), {QStringLiteral("S2")}, {qlonglong(36000)}); }, kS2,
         "100.000"},
        {"section delta % against a best section of 0",
         [](SplitGridKit& kit) {
             kit.Set(QStringLiteral("1"), {QStringLiteral("S1"), QStringLiteral("Delta0")},
                     {qlonglong(301234), qlonglong(1000)});
             kit.model.SessionBestSections.Sections[0].SectionTime = 0;
             kit.options.DeltaPercentage = true;
         },
         kS1Delta, ""},
        {"section delta %",
         [](SplitGridKit& kit) {
             kit.Set(QStringLiteral("1"), {QStringLiteral("S1"), QStringLiteral("Delta0")},
                     {qlonglong(303000), qlonglong(3000)});
             kit.model.SessionBestSections.Sections[0].SectionTime = 300000;
             kit.options.DeltaPercentage = true;
         },
         kS1Delta, "-1.000"},
    };
    for (const Case& c : cases) {
        SplitGridKit kit;
        ASSERT_TRUE(kit.opened);
        // S2 is a speed trap of a tenth of a mile.
        kit.model.TrackModel.Sections[1].Kind = QStringLiteral("T");
        kit.model.TrackModel.Sections[1].Length = 0.1;
        kit.model.CurrentSession.TrackLength = 2.5;
        kit.Rebuild();
        ASSERT_EQ(kit.grid.Title(kS1), "S1");
        ASSERT_EQ(kit.grid.Title(kS2), "S2");
        c.set(kit);
        ASSERT_EQ(kit.Fill(), SplitFillEnd::Filled) << c.name;
        EXPECT_EQ(Text(kit, c.column, QStringLiteral("1")), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Under Sort by Individual Sections each group is written in the row of its own section rank: the
// number, time and delta; a rank past the last row is out of view; a car without a rank writes
// nothing in that group.
TEST(SplitGrid, SortedLayoutPutsEachGroupInTheRowOfItsRank)
{
    SplitGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.options.SortByIndividualSections = true;
    kit.Rebuild();
    ASSERT_EQ(kit.grid.Title(kS1), "Nr");
    ASSERT_EQ(kit.grid.Title(kS1 + 1), "S1");
    const struct
    {
        const char* number;
        QVariant rank;
        qlonglong time;
    } ranks[] = {{"1", 3, 301000},          {"2", 1, 302000}, {"3", 99, 303000},
                 {"4", QVariant(), 304000}, {"5", 2, 305000}, {"6", 6, 306000}};
    for (const auto& r : ranks)
        ASSERT_TRUE(
            kit.Set(QString::fromLatin1(r.number), {QStringLiteral("SR0"), QStringLiteral("S1")}, {r.rank, r.time}));
    ASSERT_EQ(kit.Fill(), SplitFillEnd::Filled);
    ASSERT_EQ(kit.grid.RowCount(), 7);
    QStringList numbers;
    QStringList times;
    for (int row = 1; row < kit.grid.RowCount(); ++row) {
        numbers << kit.grid.Cell(kS1, row);
        times << kit.grid.Cell(kS1 + 1, row);
    }
    EXPECT_EQ(numbers, (QStringList{"2", "5", "1", "", "", "6"}));
    EXPECT_EQ(times, (QStringList{"30.2000", "30.5000", "30.1000", "", "", "30.6000"}));
}

// A track that gains a section after the table was made: the fill stops and asks for one rebuild,
// after which the new group shows; a fill that still misses a column asks for no second one.
TEST(SplitGrid, AMissingSectionColumnAsksForOneRebuild)
{
    SplitGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.Rebuild();
    int attempts = 0;
    ASSERT_EQ(kit.Fill(), SplitFillEnd::Filled);
    EXPECT_FALSE(SplitRebuildAsked(SplitFillEnd::Filled, attempts));

    TSectionData added = kit.model.TrackModel.Sections.at(0);
    added.Name = QStringLiteral("S7");
    kit.model.TrackModel.Sections.append(added);
    const SplitFillEnd missing = kit.Fill();
    EXPECT_EQ(missing, SplitFillEnd::MissingSection);
    EXPECT_TRUE(SplitRebuildAsked(missing, attempts));
    kit.Rebuild();
    ASSERT_TRUE(kit.Set(QStringLiteral("1"), {QStringLiteral("S7")}, {qlonglong(301000)}));
    const SplitFillEnd after = kit.Fill();
    EXPECT_EQ(after, SplitFillEnd::Filled);
    EXPECT_FALSE(SplitRebuildAsked(after, attempts));
    EXPECT_EQ(attempts, 0);
    const int column = kit.grid.FindExactTitle(QStringLiteral("S7"));
    ASSERT_GT(column, kS1);
    EXPECT_EQ(Text(kit, column, QStringLiteral("1")), "30.1000");

    // Still missing after the rebuild (the track changed again): no further rebuild.
    added.Name = QStringLiteral("S8");
    kit.model.TrackModel.Sections.append(added);
    EXPECT_TRUE(SplitRebuildAsked(kit.Fill(), attempts));
    EXPECT_FALSE(SplitRebuildAsked(kit.Fill(), attempts));
}

// Rows of an earlier fill do not stay: a fill with fewer rows (a class filter) empties the rest,
// and an empty table leaves one empty data row.
TEST(SplitGrid, AFillClearsTheRowsOfTheFillBefore)
{
    SplitGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.Rebuild();
    ASSERT_EQ(kit.Fill(), SplitFillEnd::Filled);
    ASSERT_EQ(kit.grid.RowCount(), 7);
    kit.model.ReferenceCompetitor = kit.model.CompetitorList.at(0);
    kit.options.ExcludeOtherClasses = true;
    ASSERT_EQ(kit.Fill(), SplitFillEnd::Filled);
    EXPECT_EQ(kit.grid.RowCount(), 4); // three cars of each class
    for (int row = 1; row < kit.grid.RowCount(); ++row)
        EXPECT_EQ(kit.grid.Cell(3, row), kit.model.CompetitorList.at(0).ClassName);

    kit.Split().Table()->empty();
    ASSERT_EQ(kit.Fill(), SplitFillEnd::Filled);
    ASSERT_EQ(kit.grid.RowCount(), 2);
    for (int column = 0; column < kit.grid.ColumnCount(); ++column)
        EXPECT_TRUE(kit.grid.Cell(column, 1).isEmpty()) << column;
    EXPECT_EQ(kit.grid.Title(1), "Pos");
}

// The width rules: Hide Deltas hides the delta of every group but never the lap delta; a section
// named "LAP" keeps its whole group hidden whatever kinds are checked; the four columns of
// Average Times stay hidden; Lap, Elapsed and TOD show with their items.
TEST(SplitGrid, ColumnSamplesHideByItemsKindsAndTitles)
{
    SplitGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.model.TrackModel.Sections[2].Name = QStringLiteral("LAP");
    kit.Rebuild();
    SplitGridOptions options;
    options.HideDeltas = true;
    options.StandardSections = options.IntermediateSections = options.LogicalSections = options.SpeedTraps =
        options.PitSections = options.CustomSections = true;
    options.IncludeLap = true;
    const QStringList titles = kit.grid.Titles();
    const QStringList samples = SplitColumnSamples(kit.model, titles, options, 8, 6);
    ASSERT_EQ(samples.size(), titles.size());
    EXPECT_TRUE(samples.at(0).isEmpty());
    EXPECT_EQ(samples.at(kLapDelta), "000.000");
    EXPECT_EQ(samples.at(1), "XX");
    EXPECT_EQ(samples.at(4), QString(16, QLatin1Char('X')));
    const int lap = titles.indexOf(QStringLiteral("LAP"));
    ASSERT_GT(lap, kS1);
    for (int c = kS1; c < titles.size(); ++c) {
        const bool hidden = titles.at(c).startsWith(u"Delta") || (c >= lap && c < lap + 6);
        if (hidden) {
            EXPECT_TRUE(samples.at(c).isEmpty()) << c;
        }
    }
    EXPECT_EQ(samples.at(kS1), "000.000");
    EXPECT_EQ(samples.at(kS1 + 2), "000");      // the rank
    EXPECT_EQ(samples.at(kS1 + 3), "000");      // Lap, included
    EXPECT_TRUE(samples.at(kS1 + 4).isEmpty()); // Elapsed, not included
    EXPECT_EQ(samples.at(titles.indexOf(QStringLiteral("Engine"))), QString(10, QLatin1Char('X')));
    EXPECT_TRUE(samples.at(titles.indexOf(QStringLiteral("Rating"))).isEmpty());

    options.HideSectionRank = true;
    options.ShowByDrivers = true;
    options.Engine = false;
    const QStringList ranked = SplitColumnSamples(kit.model, titles, options, 8, 6);
    EXPECT_TRUE(ranked.at(kS1 + 2).isEmpty());
    EXPECT_EQ(ranked.at(titles.indexOf(QStringLiteral("Rating"))), QString(10, QLatin1Char('X')));
    EXPECT_TRUE(ranked.at(titles.indexOf(QStringLiteral("Engine"))).isEmpty());

    kit.options.AverageTimes = true;
    kit.Rebuild();
    const QStringList averageTitles = kit.grid.Titles();
    options.AverageTimes = true;
    const QStringList average = SplitColumnSamples(kit.model, averageTitles, options, 8, 7);
    int hiddenAverages = 0;
    for (int c = 0; c < averageTitles.size(); ++c)
        for (const char* title : {"Top 5", "Top 10", "SD", "Median"})
            if (averageTitles.at(c) == QLatin1String(title)) {
                EXPECT_TRUE(average.at(c).isEmpty()) << title;
                ++hiddenAverages;
            }
    EXPECT_GE(hiddenAverages, 4);
}
