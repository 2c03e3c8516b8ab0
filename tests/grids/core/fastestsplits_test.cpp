/*
 * Checks the titles, rows and cell texts of the FastestSplits grid against a small hand-built
 * race. The fixture holds one model, one option set, one live column layout and a threshold. A
 * test fills these with cars and sections, calls Run, and reads the texts back through Cell. Run
 * can be repeated within a test, because it hands over the current state of all four each time.
 * Sections have to be added before their best times are set, since adding them sizes the list
 * those times go into.
 */
#include "grids/core/fastestsplits.h"
#include "model/bestsections.h"

#include "model/racemodel.h"
#include "shared/optionset.h"

#include <gtest/gtest.h>

namespace {

// Race times in milliseconds (divisor 1), three decimals everywhere, seconds not clock texts.
struct SplitsFixture : ::testing::Test
{
    RaceModel model;
    OptionSet options;
    LiveSectionsLayout live;
    FastestSplits splits;
    // Handed over afresh by Run, so a test only has to change it and run again.
    double threshold = 1.05;

    SplitsFixture()
    {
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.LiveSectionDigits = 3;
        // The minutes switch exists in the model and in the options. Both are set here, so the
        // expected texts rest on neither default.
        model.ShowMinutes = false;
        model.ExcludeOtherClasses = false;
        options.setChecked(ProgramOption::ShowMinutes, false);
        options.setChecked(ProgramOption::HideDeltas, false);
        // Section columns are missing here because they belong to the sections a test adds;
        // AddColumns puts them after these.
        live.SetColumns({{"P", 20},
                         {"Nr", 20},
                         {"Name", 60},
                         {"Time", 40},
                         {"Proj.", 40},
                         {"P+", 20},
                         {"\u00B1 FLT", 40},
                         {"Gap", 40},
                         {"FL", 20},
                         {"FastTime", 40},
                         {"Lap", 20},
                         {"\u00B1 P1", 40},
                         {"Rolling", 40}});
    }

    // Keeps three things in step: the section list, its count and the session's best sections. The
    // cars' own section lists are not touched, so a test must size those before it writes to them.
    void AddSection(const QString& name, const QString& kind, double miles = 0.5)
    {
        TSectionData section;
        section.Name = name;
        section.Kind = kind;
        section.Length = miles;
        model.TrackModel.Sections.append(section);
        model.TrackModel.SectionCount = int32_t(model.TrackModel.Sections.size());
        model.SessionBestSections.Sections.resize(model.TrackModel.Sections.size());
    }
    // The layout is replaced as a whole, so the present columns are read first and the new ones
    // added behind them; the earlier columns keep their places.
    void AddColumns(const QStringList& titles)
    {
        ColumnLayout columns = live.Columns();
        for (const QString& t : titles)
            columns.append(ColumnSetting{t, 50});
        live.SetColumns(columns);
    }
    // A car at the end of the list; its index.
    int AddCar(const QString& number, int64_t bestLap = 0)
    {
        // The driver of the best lap gets another name than the car's LastName, so a Name cell
        // shows which of the two was used. Append may move the cars already in the list: take
        // references only after the last car is added.
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = number;
        car.LastName = QStringLiteral("Driver") + number;
        car.BestLap.LapTime = bestLap;
        car.BestLap.DriverName = QStringLiteral("Best ") + number;
        model.CompetitorList.append(car);
        return int(model.CompetitorList.size() - 1);
    }
    // The rank lists count from 1: entry 0 is a placeholder with index -1, and entry 1 is the
    // leader. A race is ordered by OverallRankOrder, other runs by MainOrder.
    void MakeP1(int index, bool race)
    {
        TArrayOfScoreboard& order = race ? model.OverallRankOrder : model.MainOrder;
        order = {TScoreboard{-1, 0}, TScoreboard{index, 0}};
    }
    // ReferenceCompetitor receives the car as it stands at this moment, so the car's records
    // should be filled in before the call.
    void SetTeam(int index)
    {
        model.TeamCars = model.CompetitorList[index].Number;
        model.TeamCarIndex = index;
        model.ReferenceCompetitor = model.CompetitorList[index];
    }
    void Run()
    {
        // The strip reads the viewed session, as the display tick points the views first.
        PointViews(model);
        const FastestSplitsInputs inputs{live, threshold};
        splits.UpdateTitles(model, options, inputs);
        splits.Fill(model, options, inputs);
    }
    // Uses the column's place in the live layout as its place in the splits grid. This holds only
    // while both have the same columns in the same order, hidden ones included.
    QString Cell(const QString& liveTitle, int row) const
    {
        return splits.Grid().Cell(live.FindColumn(liveTitle), row);
    }
};

// Turns the flags into ascending row numbers, so that a failed comparison names the rows.
std::vector<int> ShownRowList(const std::array<bool, kFastestSplitsRows>& shown)
{
    std::vector<int> rows;
    for (int r = 0; r < kFastestSplitsRows; ++r)
        if (shown[size_t(r)])
            rows.push_back(r);
    return rows;
}

} // namespace

TEST_F(SplitsFixture, RowsFollowTheHideItemsAndTheTeamList)
{
    using Rows = std::vector<int>;
    EXPECT_EQ(ShownRowList(FastestSplits::ShownRows(model, options)), (Rows{0, 1, 4}));
    // Without a team car, row 7 is added on an oval in both of these run types. The loop leaves
    // the run type at I, and the checks below build on that.
    model.TrackModel.Oval = true;
    for (const char* runType : {"Q", "I"}) {
        model.CurrentSession.RunType = runType;
        EXPECT_EQ(ShownRowList(FastestSplits::ShownRows(model, options)), (Rows{0, 1, 4, 7})) << runType;
    }
    model.TeamCars = "7";
    EXPECT_EQ(ShownRowList(FastestSplits::ShownRows(model, options)), (Rows{0, 1, 2, 3, 4, 5, 6, 7}));
    // Hiding the team car gives the same rows as having none: 2, 3, 5 and 6 go, while row 7 stays
    // for the oval run.
    options.setChecked(ProgramOption::HideTeamCar, true);
    options.setChecked(ProgramOption::HideDeltaRank, false);
    EXPECT_EQ(ShownRowList(FastestSplits::ShownRows(model, options)), (Rows{0, 1, 4, 7}));
    options.setChecked(ProgramOption::HideTeamCar, false);
    // With the team car back, these two options together take out rows 3, 6 and 7 and leave the
    // team's rows 2 and 5.
    options.setChecked(ProgramOption::HideDeltaRank, true);
    options.setChecked(ProgramOption::HideLiveTeam, true);
    EXPECT_EQ(ShownRowList(FastestSplits::ShownRows(model, options)), (Rows{0, 1, 2, 4, 5}));
}

// P1's best lap is 100.000. A threshold of 1.05 gives 100.000 x 1.05 = 105.000 in row 4 and the
// 5.000 on top of P1's lap in row 5. At 1.0 the title still reads 100% but both cells are empty,
// and at 0 the column also keeps its own title.
TEST_F(SplitsFixture, GapColumnFollowsTheDiffThreshold)
{
    const int p1 = AddCar("1", 100000);
    MakeP1(p1, false);
    struct Case
    {
        double x;
        const char* title;
        const char* row4;
        const char* row5;
    };
    for (const Case& c : {Case{1.05, "105%", "105.000", "5.000"}, Case{110, "Threshold", "110.000", "10.000"},
                          Case{1.0, "100%", "", ""}, Case{0, "Gap", "", ""}}) {
        threshold = c.x;
        Run();
        EXPECT_EQ(Cell("Gap", 0), c.title) << c.x;
        EXPECT_EQ(Cell("Gap", 4), c.row4) << c.x;
        EXPECT_EQ(Cell("Gap", 5), c.row5) << c.x;
    }
}

// The percentage is the session's optimal lap less the team's, divided by the team's
// BestSectionsDelta: (100210 - 100000) / 500 = 42%. An optimal lap of 99790 turns the sign round.
// A rank of 0 means no rank and leaves the cell empty, even with the loss switched on.
TEST_F(SplitsFixture, RankRowsCarryTheShareOfTheLossUnderPercentLoss)
{
    const int team = AddCar("7", 101000);
    model.CompetitorList[team].BestSections.LapTime = 100000;
    model.CompetitorList[team].BestSections.Position = 3;
    model.CompetitorList[team].BestSectionsDelta.LapTime = 500;
    model.CompetitorList[team].Laps = 5;
    SetTeam(team);
    struct Case
    {
        int64_t optimal;
        int32_t rank;
        bool loss;
        const char* text;
    };
    for (const Case& c : {Case{100210, 3, true, "3 (42%)"}, Case{99790, 3, true, "3 (-42%)"},
                          Case{100210, 3, false, "3"}, Case{100210, 0, true, ""}}) {
        model.SessionBestSections.LapTime = c.optimal;
        model.CompetitorList[team].BestSections.Position = c.rank;
        options.setChecked(ProgramOption::ShowLoss, c.loss);
        Run();
        EXPECT_EQ(Cell("Time", 3), c.text) << c.optimal << " " << c.rank << " " << c.loss;
    }
    // The last case left ShowLoss on but the rank at 0, so the label follows the option and not
    // the cell's content.
    EXPECT_EQ(Cell("Name", 3), "Rank (% Loss)");
    // Halves go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(RankWithLossText(2, 2.5), "2 (2%)");
    EXPECT_EQ(RankWithLossText(2, 3.5), "2 (4%)");
}

// Row 2 is the team's time less the session's best, 30.000 - 30.250 = -0.250. Row 5 is taken the
// other way round, P1's 30.250 less the team's 30.000, so there a positive figure means the team
// is faster. Rows 1 and 3 hold no difference but tell where the best times came from: section name
// and lap for the session, lap alone for the team.
TEST_F(SplitsFixture, DeltaColumnInTheTimeFormComparesTheTeamWithEachReference)
{
    AddSection("S1", "S");
    AddColumns({"S1", "DS1"});
    const int p1 = AddCar("1", 90000);
    model.CompetitorList[p1].BestLap.Sections.resize(1);
    model.CompetitorList[p1].BestLap.Sections[0].SectionTime = 30250;
    MakeP1(p1, false);
    model.SessionBestSections.Sections[0].SectionTime = 30250;
    model.SessionBestSections.Sections[0].SectionName = QStringLiteral("1");
    model.SessionBestSections.Sections[0].Lap = 4;
    const int team = AddCar("7", 91000);
    // Taken after the last AddCar, as a further append could leave the reference dangling.
    TCompetitorInfo& car = model.CompetitorList[team];
    car.Laps = 6;
    car.BestSections.Sections.resize(1);
    car.BestSections.Sections[0].SectionTime = 30000;
    car.BestSections.Sections[0].Lap = 5;
    car.BestLap.Sections.resize(1);
    car.BestLap.Sections[0].SectionTime = 30000;
    SetTeam(team);
    Run();
    EXPECT_EQ(Cell("DS1", 1), "#1 - L4");
    EXPECT_EQ(Cell("DS1", 2), "-0.250");
    EXPECT_EQ(Cell("DS1", 3), "L5");
    EXPECT_EQ(Cell("DS1", 5), "0.250");
    EXPECT_EQ(Cell("S1", 1), "30.250");
    EXPECT_EQ(Cell("S1", 4), "30.250");
}

// Both rows get the same 95123 ms, so the texts can differ only in form: 95.123 in seconds,
// 1:35.123 on the clock. Only the model's switch is turned on; the option stays off.
TEST_F(SplitsFixture, DeltaP1RowOneIsAlwaysSecondsAndRowFourFollowsTheClockSwitch)
{
    const int p1 = AddCar("1", 95123);
    MakeP1(p1, false);
    model.SessionBestSections.LapTime = 95123;
    model.ShowMinutes = true;
    Run();
    EXPECT_EQ(Cell("\u00B1 P1", 0), "P1 Time");
    EXPECT_EQ(Cell("\u00B1 P1", 1), "95.123");
    EXPECT_EQ(Cell("\u00B1 P1", 4), "1:35.123");
}

// A P1 whose laps were all untimed (a recording that starts mid-session) keeps the one-hour "no
// time" as its best lap: no 105 % time, no P1 time and no difference against an hour.
TEST_F(SplitsFixture, ABestLapNotRunYetShowsNoGapOrP1Time)
{
    const int p1 = AddCar("1", OneHourTime(model.CurrentSession));
    MakeP1(p1, false);
    // This factor fills both Gap rows for a timed lap, so the empty cells must come from the
    // one-hour lap.
    threshold = 1.05;
    Run();
    EXPECT_EQ(Cell("Gap", 4), "");
    EXPECT_EQ(Cell("Gap", 5), "");
    EXPECT_EQ(Cell("\u00B1 P1", 4), "");
}

// A known delta shows as projection less best lap, 91.500 - 90.000 = 1.500. In the second run that
// sum would be 0.000, so only LiveDeltaKnown can tell an unmeasured lap from one that is exactly
// level.
TEST_F(SplitsFixture, LiveFltRowShowsAMeasuredDeltaOnly)
{
    const int team = AddCar("7", 90000);
    TCompetitorInfo& car = model.CompetitorList[team];
    car.Laps = 3;
    car.ProjectedLapTime = 91500;
    car.LiveDeltaKnown = true;
    SetTeam(team);
    Run();
    EXPECT_EQ(Cell("\u00B1 FLT", 7), "1.500");
    // Not measured against the own best lap: the projection is that lap, the delta unknown.
    model.CompetitorList[team].ProjectedLapTime = 90000;
    model.CompetitorList[team].LiveDeltaKnown = false;
    Run();
    EXPECT_EQ(Cell("\u00B1 FLT", 7), "");
}

TEST_F(SplitsFixture, TeamSectionValueIsHeldForAQuarterLapThenBlank)
{
    AddSection("S1", "S");
    AddColumns({"S1", "DS1"});
    const int team = AddCar("7", 90000);
    TCompetitorInfo& car = model.CompetitorList[team];
    // With three laps completed, LapTimes[3] is the last lap and LapTimes[4] the one in progress.
    // Its section time is not set yet, which makes the section one that is still to be driven.
    car.Laps = 3;
    car.LastLapTime = 80000;
    car.LapTimes.resize(5);
    car.LapTimes[3].Sections.resize(1);
    car.LapTimes[3].Sections[0].SectionTime = 29000;
    // In milliseconds, while ElapsedSeconds is in seconds: the section ended at 1000 s, so its
    // time is held until 1020 s.
    car.LapTimes[3].Sections[0].ExitTime = 1000000;
    car.LapTimes[4].Sections.resize(1);
    car.BestSections.Sections.resize(1);
    car.BestSections.Sections[0].SectionTime = 28000;
    SetTeam(team);
    // Within a quarter of the last lap (20 s) after the section ended: the last lap's time.
    model.CurrentSession.ElapsedSeconds = 1010;
    Run();
    EXPECT_EQ(Cell("S1", 7), "29.000");
    EXPECT_EQ(Cell("S1", 2), "28.000");
    // Now 30 s after the exit and past the 20 s hold. The team's best in row 2 goes together with
    // the live value in row 7.
    model.CurrentSession.ElapsedSeconds = 1030;
    Run();
    EXPECT_EQ(Cell("S1", 7), "");
    EXPECT_EQ(Cell("S1", 2), "");
    // A lap-in-progress time of exactly one hour counts as neither driven nor waiting.
    model.CurrentSession.ElapsedSeconds = 1010;
    // The clock is back inside the hold, so a section still waiting would show 29.000 here; the
    // empty cell proves that the hour is treated differently.
    model.CompetitorList[team].LapTimes[4].Sections[0].SectionTime = 3600000;
    Run();
    EXPECT_EQ(Cell("S1", 7), "");
    // Driven now: the live value.
    model.CompetitorList[team].LapTimes[4].Sections[0].SectionTime = 28500;
    Run();
    EXPECT_EQ(Cell("S1", 7), "28.500");
}

// None of these cars is given a FastTime, so in the race the overall order decides. Each source
// names a different car, and the number in row 4 tells which one was read.
TEST_F(SplitsFixture, P1ComesFromTheOrderOfTheSessionKindOrTheClassLeader)
{
    const int overall = AddCar("11", 90000);
    const int running = AddCar("22", 91000);
    const int classLeader = AddCar("33", 92000);
    const int team = AddCar("7", 93000);
    model.OverallRankOrder = {TScoreboard{-1, 0}, TScoreboard{overall, 0}};
    model.MainOrder = {TScoreboard{-1, 0}, TScoreboard{running, 0}};
    model.CurrentSession.RunType = "R";
    Run();
    EXPECT_EQ(Cell("Nr", 4), "11");
    model.CurrentSession.RunType = "P";
    Run();
    EXPECT_EQ(Cell("Nr", 4), "22");
    // With other classes excluded, the team car's ClassIndex picks the entry of ClassTable whose
    // LeaderIndex becomes P1. The class is therefore set before SetTeam, and the two rank lists no
    // longer count.
    model.ClassTable.resize(1);
    model.ClassTable[0].LeaderIndex = classLeader;
    model.CompetitorList[team].ClassIndex = 0;
    SetTeam(team);
    model.ExcludeOtherClasses = true;
    Run();
    EXPECT_EQ(Cell("Nr", 4), "33");
    EXPECT_EQ(Cell("Nr", 2), "7");
    EXPECT_EQ(Cell("Name", 4), "Best 33");
}

// A race's P1 is the car with the best time of its own, whatever the overall order holds: none
// (the live program orders it only in a run named "Race"), or a slower car first where the feed
// gave every car the session's best as its overall best time (a session read back orders by it).
// The best-lap row shows that car's best lap, never the optimal lap of the session's best sections.
TEST_F(SplitsFixture, RaceP1IsTheCarWithTheBestTimeOfItsOwn)
{
    const int slower = AddCar("11", 99800);
    const int fastest = AddCar("505", 99328);
    // Has no FastTime; a car without a time must not win as the fastest.
    AddCar("7");
    model.CompetitorList[slower].FastTime = 99800;
    model.CompetitorList[fastest].FastTime = 99328;
    // The shared 98.678 is quicker than any car's own lap and equals the session's optimal lap, so
    // a cell reading 99.328 can come only from the car's own best.
    for (TCompetitorInfo& car : model.CompetitorList)
        car.OverallBestTime = 98678;
    model.SessionBestSections.LapTime = 98678;
    model.CurrentSession.RunType = "R";
    for (const bool ordered : {false, true}) {
        SCOPED_TRACE(ordered ? "ordered by the feed's time" : "no overall order");
        if (ordered)
            MakeP1(slower, true);
        else
            model.OverallRankOrder.clear();
        Run();
        EXPECT_EQ(Cell("Nr", 4), "505");
        EXPECT_EQ(Cell("Name", 4), "Best 505");
        EXPECT_EQ(Cell("Time", 4), "99.328");
    }
    // A best lap the feed's snapshot gave (run before the program joined) names no driver: the
    // row keeps its label.
    model.CompetitorList[fastest].BestLap.DriverName.clear();
    Run();
    EXPECT_EQ(Cell("Nr", 4), "505");
    EXPECT_EQ(Cell("Name", 4), "BEST LAP");
}

// With no cars there is no P1 whose optimal lap could be used, so row 4 falls back to the
// session's 88.500 while both rows keep their plain labels.
TEST_F(SplitsFixture, P1OptimalWithoutP1OrClassShowsTheSessionBestInRowsOneAndFour)
{
    options.setChecked(ProgramOption::VsP1Optimal, true);
    model.SessionBestSections.LapTime = 88500;
    Run();
    EXPECT_EQ(Cell("Time", 1), "88.500");
    EXPECT_EQ(Cell("Time", 4), "88.500");
    EXPECT_EQ(Cell("Name", 1), "OPTIMAL LAP");
    EXPECT_EQ(Cell("Name", 4), "BEST LAP");
}

// A delta column takes over the name of its section. The star marks a section that has no column
// of its own in the layout, as S2 here; columns not tied to a section keep their titles.
TEST_F(SplitsFixture, OnlyDeltasTitlesDeltaColumnsAsTheirSection)
{
    AddSection("S1", "S");
    AddSection("S2", "S");
    AddColumns({"S1", "DS1", "DS2"}); // no "S2" column
    options.setChecked(ProgramOption::OnlyDeltas, true);
    Run();
    EXPECT_EQ(Cell("DS1", 0), "S1");
    EXPECT_EQ(Cell("DS2", 0), "S2*");
    EXPECT_EQ(Cell("Name", 0), "FASTEST");
    EXPECT_EQ(Cell("\u00B1 FLT", 0), "\u00B1 FLT");
}

// A hidden column loses its title and its width but is still found and counted. Removing it
// instead would shift the columns behind it, and Cell would read the wrong ones.
TEST_F(SplitsFixture, HiddenColumnsHaveNoTitleAndKeepTheirWidth)
{
    live.HideColumn(live.FindColumn("FL"));
    Run();
    EXPECT_EQ(Cell("FL", 0), "");
    EXPECT_EQ(splits.Width(live.FindColumn("FL")), 0);
    EXPECT_EQ(splits.Width(live.FindColumn("Name")), 60);
    EXPECT_EQ(splits.Grid().ColumnCount(), live.ColumnCount());
    EXPECT_EQ(splits.Grid().RowCount(), kFastestSplitsRows);
}

TEST_F(SplitsFixture, MetricSpeedColumnShowsKilometresPerHour)
{
    AddSection("SP1", "T", 0.1);
    AddColumns({"SP1", "DSP1"});
    model.SessionBestSections.Sections[0].SectionTime = 3600; // 0.1 mile in 3.6 s: 100 mph
    model.CurrentSession.Metric = true;
    Run();
    // 100 mph x 1.609344 = 160.934 km/h. Turning Metric off again brings back 100.000 from the
    // same stored section time.
    EXPECT_EQ(Cell("SP1", 1), "160.934");
    model.CurrentSession.Metric = false;
    Run();
    EXPECT_EQ(Cell("SP1", 1), "100.000");
}

// The section name is filled in, yet row 1 stays a speed (0.1 mile in 3.6 s) and does not become a
// text such as the "#1 - L4" of a delta column.
TEST_F(SplitsFixture, WithoutADeltaColumnTheSpeedColumnKeepsItsSpeeds)
{
    AddSection("S1", "S", 0.1);
    AddColumns({"S1*"});
    model.SessionBestSections.Sections[0].SectionTime = 3600;
    model.SessionBestSections.Sections[0].SectionName = QStringLiteral("1");
    Run();
    EXPECT_EQ(Cell("S1*", 1), "100.000");
}

// Values from 1.0 to below 5 are titled as percentages, 4.99 being 499%, and 5 is the first to
// read Threshold. Zero or less leaves the plain Gap.
TEST(FastestSplitsTexts, GapTitles)
{
    EXPECT_EQ(FastestSplitsGapTitle(1.05), "105%");
    EXPECT_EQ(FastestSplitsGapTitle(1.0), "100%");
    EXPECT_EQ(FastestSplitsGapTitle(4.99), "499%");
    EXPECT_EQ(FastestSplitsGapTitle(5), "Threshold");
    EXPECT_EQ(FastestSplitsGapTitle(-1), "Gap");
}
