/*
 * Checks the logic behind the line chart grid without opening a window: the details for a selected
 * cell, cell colours, which part of the grid stays in view as it grows, and the changes the chart
 * model reports. The fixture feeds crossings into a real chart model through AddLineCrossing, and
 * the detail and title functions then read that model by column and row. Each group has one column
 * per timing line, so with three lines column = group * 3 + line, counting lines from 1; crossings
 * start at row 2. The crossing colour, follow, page and car number tests pass plain values
 * instead.
 */
#include "reports/live/core/linechartcells.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/live/core/linechartmodel.h"
#include "shared/timetext.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kLcYellow = RgbColour(255, 255, 0);
constexpr uint32_t kLcRed = RgbColour(255, 0, 0);
constexpr uint32_t kLcSilver = RgbColour(192, 192, 192);

// A practice session with the timing lines SF, T1 and T2 whose crossings are placed directly.
struct LineChartCellsFixture
{
    // The order of the names sets the column order within a group: SF is 1, T1 is 2, T2 is 3.
    // SFLine has to match one of these names for that line to count as start/finish. With a
    // divisor of 1 the elapsed times are plain milliseconds, and the fixed clock keeps results
    // independent of when the test runs.
    LineChartCellsFixture()
    {
        for (const char* name : {"SF", "T1", "T2"}) {
            TTimeLine line;
            line.Name = QString::fromLatin1(name);
            line.TrackLine = line.Name;
            model.TrackModel.TimeLines.append(line);
        }
        model.TrackModel.SFLine = QStringLiteral("SF");
        model.CurrentSession.RunType = QStringLiteral("P");
        model.CurrentSession.TimeDivisor = 1;
        chart.clock = [] { return 45000.0; };
    }
    void Cross(const char* number, const char* line, int32_t elapsed, int32_t lap, const char* track = "G")
    {
        // The result of FindCompetitor is used directly as a list index, so it has to be valid
        // even for a number not seen before. Crossing again with the same number just writes the
        // same names again.
        TCompetitorInfo& car = model.CompetitorList[FindCompetitor(model, QString::fromLatin1(number), true)];
        car.FirstName = QStringLiteral("Ann");
        // The number doubles as the last name, so a test can tell from "Ann 1" which car was
        // found.
        car.LastName = QString::fromLatin1(number);
        LineChartCrossingRow row;
        row.Number = QString::fromLatin1(number);
        row.TimeLine = QString::fromLatin1(line);
        row.ElapsedTime = elapsed;
        row.TimeOfDay = 36000000 + elapsed;
        row.Lap = lap;
        row.TrackStatus = QString::fromLatin1(track);
        row.CrossingStatus = QStringLiteral("T");
        chart.AddLineCrossing(row);
    }
    // Three cars over the start/finish line on three laps: groups 0, 1 and 2.
    void ThreeLaps()
    {
        // Elapsed times are 1100, 1200, 1300 for lap 1, then 2100 to 2300 and 3100 to 3300. Cars
        // are thus 0.1 s apart within a lap, and 0.8 s lie between the last car of one lap and the
        // first of the next. The temporary string behind c_str() lives until Cross returns.
        for (int lap = 1; lap <= 3; ++lap)
            for (int car = 1; car <= 3; ++car)
                Cross(std::to_string(car).c_str(), "SF", lap * 1000 + car * 100, lap);
    }

    // Has to stay declared before chart: members are initialised in declaration order, and chart's
    // initialiser uses model.
    RaceModel model;
    LineChartModel chart{model, nullptr};
};

// Builds the expected gap with the shared formatter, so a test states only the sign and the
// seconds.
QString Gap(char sign, double seconds)
{
    return QLatin1Char(sign) + FormatSeconds(seconds, true, 0);
}

} // namespace

TEST(LineChartDetail, FirstAndLastCrossingOfAGroupLookAcrossToTheNeighbouringGroups)
{
    LineChartCellsFixture f;
    f.ThreeLaps();
    ASSERT_EQ(f.chart.Laps().size(), 3);
    const int group1 = 1 * 3 + 1; // group 1, line SF
    const LineChartDetail first = LineChartDetailOf(f.chart, f.model, group1, 2, f.chart.CellText(group1, 2));
    EXPECT_EQ(first.Nr, QStringLiteral("1"));
    EXPECT_EQ(first.Driver, QStringLiteral("Ann 1"));
    EXPECT_EQ(first.Lap, QStringLiteral("2 - SF"));
    EXPECT_EQ(first.CarInFront, QStringLiteral("# 3")); // the last of group 0
    // GapBehind belongs to the car in front and carries a minus; GapLead belongs to the car behind
    // and carries a plus, here 2200 - 2100 = 0.1 s.
    EXPECT_EQ(first.GapBehind, Gap('-', 0.8));          // 2100 - 1300
    EXPECT_EQ(first.CarBehind, QStringLiteral("# 2"));
    EXPECT_EQ(first.GapLead, Gap('+', 0.1));

    const LineChartDetail last = LineChartDetailOf(f.chart, f.model, group1, 4, f.chart.CellText(group1, 4));
    EXPECT_EQ(last.Nr, QStringLiteral("3"));
    EXPECT_EQ(last.CarInFront, QStringLiteral("# 2"));
    EXPECT_EQ(last.CarBehind, QStringLiteral("# 1")); // the first of group 2
    EXPECT_EQ(last.GapLead, Gap('+', 0.8));           // 3100 - 2300

    // The very first crossing has nothing in front, the very last nothing behind.
    EXPECT_EQ(LineChartDetailOf(f.chart, f.model, 1, 2, QStringLiteral("1")).CarInFront, QString());
    // Column 7 is 2 * 3 + 1, the SF column of group 2, and row 4 holds its last crossing.
    EXPECT_EQ(LineChartDetailOf(f.chart, f.model, 7, 4, QStringLiteral("3")).GapLead, QString());
}

TEST(LineChartDetail, TitlesEmptyCellsUnknownCarsAndThePaceCar)
{
    LineChartCellsFixture f;
    f.ThreeLaps();
    // A title cell clears all but the two car labels; row 0 sends the grid to its top.
    const LineChartDetail title = LineChartDetailOf(f.chart, f.model, 1, 0, QString());
    // The fields are optionals with three states: nullopt leaves a label alone, an empty string
    // clears it, and other text replaces it. Comparing with QString() therefore also proves that
    // the field is set.
    EXPECT_EQ(title.Nr, QString());
    EXPECT_FALSE(title.CarInFront.has_value());
    EXPECT_TRUE(title.ScrollToTop);
    // An empty crossing cell clears all nine.
    EXPECT_EQ(LineChartDetailOf(f.chart, f.model, 2, 2, QString()).CarBehind, QString());
    // A car that is not found leaves the car labels as they were.
    const LineChartDetail unknown = LineChartDetailOf(f.chart, f.model, 1, 2, QStringLiteral("99Y"));
    EXPECT_FALSE(unknown.Nr.has_value());
    EXPECT_FALSE(unknown.Driver.has_value());
    EXPECT_EQ(unknown.Lap, QStringLiteral("1 - SF"));
    const LineChartDetail pace = LineChartDetailOf(f.chart, f.model, 1, 2, QStringLiteral("PC1"));
    EXPECT_EQ(pace.Nr, QStringLiteral("PC1"));
    EXPECT_EQ(pace.Driver, QStringLiteral("Pace Car"));
    // A cell past the crossings of its column.
    const LineChartDetail beyond = LineChartDetailOf(f.chart, f.model, 2, 3, QStringLiteral("1"));
    EXPECT_EQ(beyond.Lap, QStringLiteral("[0]"));
    EXPECT_EQ(beyond.ElapsedTime, QStringLiteral("N/A"));
}

TEST(LineChartCellLook, CrossingCellsTurnTheirMarkersIntoColours)
{
    LineChartCrossingStyle style;
    style.Colours.Shaded = kLcSilver;
    style.Colours.Window = ColourWhite;
    style.Colours.Highlight = 42495;
    style.HighlightedCar = QStringLiteral("8");
    // Only car 5 has a class colour; nullopt lets the usual row colours apply.
    style.classColour = [](const QString& number) -> std::optional<uint32_t> {
        return number == QLatin1String("5") ? std::optional<uint32_t>(0x00FF0000) : std::nullopt;
    };
    struct Case
    {
        const char* text;
        int row;
        bool sf;
        bool classColours;
        uint32_t background;
        uint32_t foreground;
        bool pit;
    };
    // Row 2 takes the shaded background and row 3 the window colour, so the same text is tried on
    // both. The last case shows that the highlight wins over the yellow flag marker.
    const Case cases[] = {
        {"12", 3, false, false, ColourWhite, ColourBlack, false},
        {"12", 2, false, false, kLcSilver, ColourBlack, false},
        {"12Y-", 3, false, false, kLcYellow, kLcRed, false},          // lapped on yellow: red text
        {"12-", 3, false, false, 11119017, kLcYellow, false},          // lapped on white: grey, yellow text
        {"12-", 2, false, false, kLcSilver, kLcYellow, false},         // lapped elsewhere: yellow text
        {"12R", 3, false, false, kLcRed, ColourWhite, false},
        {"12P", 3, false, false, ColourWhite, ColourBlack, true},      // pit-lane frame
        {"5", 3, false, true, 0x00FF0000, ColourWhite, false},         // class colour
        {"5", 3, false, false, ColourWhite, ColourBlack, false},       // class colours off
        {"8Y", 3, true, false, 42495, ColourBlack, false},             // the highlighted car
    };
    for (const Case& c : cases) {
        // The style is shared by all cases, so the switch has to be set again on each pass.
        style.UseClassColours = c.classColours;
        const LineChartCellLook look = LineChartCrossingLook(QString::fromLatin1(c.text), c.row, c.sf, style);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(look.Background, c.background);
        EXPECT_EQ(look.Foreground, c.foreground);
        EXPECT_EQ(look.PitFrame, c.pit);
        EXPECT_EQ(look.Bold, c.sf);
        // The lapped and pit markers must not reach the displayed text; they show only as colours
        // and the frame.
        EXPECT_FALSE(look.Text.contains(QLatin1Char('-')) || look.Text.contains(QLatin1Char('P')));
    }
}

TEST(LineChartCellLook, TimingLineTitlesTakeTheFlagOfTheirFirstCrossingAndSfIsBold)
{
    LineChartCellsFixture f;
    // Both crossings fall into group 0, so columns 1 and 2 have a flag to show while column 3, for
    // T2, keeps the plain title colour.
    f.Cross("1", "SF", 100, 1, "Y");
    f.Cross("1", "T1", 200, 1, "C");
    LineChartColours colours;
    const LineChartCellLook sf = LineChartLineTitleLook(f.chart, 1, colours);
    EXPECT_EQ(sf.Text, QStringLiteral("S/F"));
    EXPECT_TRUE(sf.Bold);
    EXPECT_EQ(sf.Background, kLcYellow);
    const LineChartCellLook t1 = LineChartLineTitleLook(f.chart, 2, colours);
    EXPECT_EQ(t1.Text, QStringLiteral("T1"));
    EXPECT_FALSE(t1.Bold);
    EXPECT_EQ(t1.Background, RgbColour(0, 0, 128));
    EXPECT_EQ(t1.Foreground, ContrastColour(RgbColour(0, 0, 128), ColourBlack));
    EXPECT_EQ(LineChartLineTitleLook(f.chart, 3, colours).Background, colours.Title); // no crossing yet
}

TEST(LineChartFollow, PausedStaysAndFollowingResumesOnlyNearTheRightEnd)
{
    LineChartViewport view;
    view.TopRow = 2;
    view.LeftColumn = 10;
    view.VisibleRows = 10;
    view.VisibleColumns = 12;
    const int n = 3;
    // Within one group of the right end (10 + 12 + 3 >= 25): follows the new last group.
    LineChartFollow follow = LineChartFollowBefore(view, 8, 25, n, false);
    EXPECT_FALSE(follow.KeepLeftColumn.has_value());
    EXPECT_EQ(LineChartFollowAfter(follow, view, 8, 28).LeftColumn, 28 - 12);
    // Paused: stays.
    follow = LineChartFollowBefore(view, 8, 25, n, true);
    EXPECT_EQ(LineChartFollowAfter(follow, view, 8, 28).LeftColumn, 10);
    // Scrolled away by more than a group: stays when resumed.
    follow = LineChartFollowBefore(view, 8, 26, n, false);
    EXPECT_EQ(LineChartFollowAfter(follow, view, 8, 29).LeftColumn, 10);
    // Rows: scrolled up keeps the top row, else the newest rows come into view.
    view.TopRow = 3;
    EXPECT_EQ(LineChartFollowBefore(view, 30, 25, n, false).KeepTopRow, 3);
    view.TopRow = 20;
    // Rows 20 to 29 include the last of 30, so the view follows; with 34 rows the top becomes 34 -
    // 10 = 24.
    follow = LineChartFollowBefore(view, 30, 25, n, false);
    EXPECT_FALSE(follow.KeepTopRow.has_value());
    EXPECT_EQ(LineChartFollowAfter(follow, view, 34, 25).TopRow, 24);
}

TEST(LineChartFollow, PagesMoveByAPageAndStayInTheGrid)
{
    LineChartViewport view;
    view.LeftColumn = 5;
    view.VisibleColumns = 10;
    // A page is one column less than the visible width, so one column stays in sight. From 5,
    // going left would give -4 and stops at 0, while going right gives 5 + 9 = 14.
    EXPECT_EQ(LineChartPageLeft(view), 0);
    EXPECT_EQ(LineChartPageRight(view, 100), 14);
    view.LeftColumn = 85;
    EXPECT_EQ(LineChartPageLeft(view), 76);
    // 85 + 9 = 94 would run past the end, so the move stops at 91.
    EXPECT_EQ(LineChartPageRight(view, 100), 91);
}

TEST(LineChartModelChanges, ReportsTheFirstChangedGroupAndCountsRebuilds)
{
    LineChartCellsFixture f;
    f.ThreeLaps();
    // Taking the value also resets it, so the second call returns -1 for no change. The value
    // after the next crossing then comes from that crossing alone.
    EXPECT_EQ(f.chart.TakeFirstChangedGroup(), 0);
    EXPECT_EQ(f.chart.TakeFirstChangedGroup(), -1);
    f.Cross("4", "T1", 3500, 3); // an empty column of the last group: placed in the group before
    EXPECT_EQ(f.chart.TakeFirstChangedGroup(), 1);
    // Read before clearing, since the test compares the counter across the rebuild.
    const uint64_t generation = f.chart.Generation();
    f.chart.ClearLineChart();
    EXPECT_GT(f.chart.Generation(), generation);
    EXPECT_TRUE(f.chart.Laps().isEmpty());
}

TEST(LineChartCarNumber, RemovesTheFirstOfEachMarkerOnce)
{
    // The caller chooses which markers are stripped: the select set covers Y, P and -, the hover
    // set R and *. A number without markers comes back unchanged.
    EXPECT_EQ(LineChartCarNumber(QStringLiteral("12YP-"), kLineChartSelectMarkers), QStringLiteral("12"));
    EXPECT_EQ(LineChartCarNumber(QStringLiteral("1R*"), kLineChartHoverMarkers), QStringLiteral("1"));
    EXPECT_EQ(LineChartCarNumber(QStringLiteral("12"), kLineChartSelectMarkers), QStringLiteral("12"));
}
