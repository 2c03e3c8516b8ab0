/*
 * Checks the texts that LiveSectionsRows writes into a results grid, from which cars get a row to
 * the markers in front of a time. LiveRowsWorld holds a small hand-made race; a test adds cars,
 * times sections of the lap in progress, changes options, settings or hooks, calls Refresh and
 * reads cells by column title. Grid and rows object live on between refreshes, so tests that
 * refresh twice check what is cleared, kept or moved, and the order of their steps matters. Lap
 * and section times are in milliseconds, the session clock is in seconds. The last test uses a
 * generated race and sets no hooks.
 */
#include "grids/core/livesectionsrows.h"

#include "model/racemodel.h"
#include "shared/optionset.h"
#include "shared/rounding.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>

namespace {

using P = ProgramOption;

// A race at 1000 s without a P1 (an empty overall rank order) on a 2.5-mile track (4023 m) with
// the sections S1 (ends at 1000 m on L1), S2 (2500 m, L2), S3 (3500 m, L3: the last quarter) and
// S4 (the start/finish line), and the standard live sections layout.
struct LiveRowsWorld
{
    static constexpr int64_t LineAt = 980000; // every car crossed the line 20 s ago

    RaceModel model;
    ResultsGrid grid;
    OptionSet options;
    // Declared after the model, grid and options it is constructed from, since members are
    // initialised in declaration order.
    LiveSectionsRows rows{model, grid, options};
    LiveSectionsRowSettings settings;

    LiveRowsWorld()
    {
        const struct
        {
            const char* name;
            const char* endLine;
            double end;
        } sections[] = {{"S1", "L1", 1000}, {"S2", "L2", 2500}, {"S3", "L3", 3500}, {"S4", "SF", 4023}};
        // The end distances decide which sections fall in the last quarter of the lap: three
        // quarters of 4023 m is about 3017 m, so S3 (3500 m) is beyond it and S2 (2500 m) is not.
        // Length is the same 0.5 mile for each section, whatever its end distance, and serves the
        // speed figures.
        for (const auto& s : sections) {
            TSectionData data;
            data.Name = QString::fromLatin1(s.name);
            data.EndLine = QString::fromLatin1(s.endLine);
            data.EndDistance = s.end;
            data.Kind = QStringLiteral("S");
            data.Length = 0.5;
            model.TrackModel.Sections.append(data);
        }
        model.TrackModel.SFLine = QStringLiteral("SF");
        model.TrackModel.TrackLength = 2.5;
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.CurrentSession.ElapsedSeconds = 1000;
        model.CurrentSession.TrackLength = 2.5;
        model.LiveSectionDigits = 3;
        ResetOrdering(model.MainOrder);
        ResetOrdering(model.OverallRankOrder);
        // Each section's delta column stands directly right of its time column, which the
        // freshness bar test relies on when it asks for column s1 + 1.
        grid.SetTitles({"P",    "Nr", "Name", "Time", "Proj.", "P+", "± FLT", "Gap", "FL",  "FastTime", "Lap",
                        "± P1", "S1", "DS1",  "S2",   "DS2",   "S3", "DS3",   "S4",  "DS4", "Rolling"});
        // The hook reads the settings at each call, so a test can change them after construction.
        // It captures this, so a world must not be copied or moved: the hook would still read the
        // old object.
        rows.hooks.settings = [this] { return settings; };
    }

    // A car that completed `laps` laps of 120 s (sections of 30 s), the last ending at LineAt, its
    // best lap lap 1; the lap in progress holds the records of the sections, none timed yet.
    TCompetitorInfo& AddCar(const char* number, int laps)
    {
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QString::fromLatin1(number);
        car.Status = QStringLiteral("Active");
        car.LastName = QStringLiteral("Driver") + car.Number;
        car.Laps = laps;
        // Records are indexed by lap number: entry 0 belongs to no lap, 1 to laps are complete and
        // laps + 1 is in progress. With 3 laps that makes 5 entries, with 0 laps 2.
        car.LapTimes.resize(laps + 2);
        for (int lap = 1; lap <= laps + 1; ++lap) {
            TLapTimes& record = car.LapTimes[lap];
            record.Lap = lap;
            record.Sections.resize(4);
            // For 3 laps, lap 1 ends at 980000 - 2 * 120000 = 740000, and its sections end at
            // 650000, 680000, 710000 and 740000.
            const int64_t lapEnd = LineAt - int64_t(laps - lap) * 120000;
            for (int i = 0; i < 4 && lap <= laps; ++i) {
                record.Sections[i].SectionTime = 30000;
                record.Sections[i].ElapsedTime = static_cast<int32_t>(lapEnd - 120000 + 30000 * (i + 1));
            }
            if (lap <= laps)
                record.LapTime = 120000;
        }
        car.ElapsedTime = laps > 0 ? LineAt : 0;
        car.LastLapTime = laps > 0 ? 120000 : 0;
        car.FastTime = laps > 0 ? 120000 : 0;
        car.FastLap = laps > 0 ? 1 : 0;
        // The best lap is a copy, so a test can alter the records of later laps without moving the
        // reference that deltas are measured against.
        if (laps > 0)
            car.BestLap = car.LapTimes[1];
        const int index = static_cast<int>(model.CompetitorList.size());
        // Position and place in MainOrder must agree, because the running order leaves a row empty
        // when they differ.
        car.Position = index + 1;
        model.CompetitorList.append(car);
        SetOrderingEntry(model.MainOrder, index + 1, index);
        return model.CompetitorList.last();
    }

    // Times the section of the lap in progress of car `index`.
    void Time(int index, int section, int32_t time, int32_t end, const char* flag = "G")
    {
        TCompetitorInfo& car = model.CompetitorList[index];
        TSectionTimes& record = car.LapTimes[car.Laps + 1].Sections[section];
        record.SectionTime = time;
        record.ElapsedTime = end;
        record.TrackStatus = QString::fromLatin1(flag);
    }

    // Fills an ordering with the competitor indexes, from place 1.
    static void Order(TArrayOfScoreboard& order, std::initializer_list<int> indexes)
    {
        ResetOrdering(order);
        for (int index : indexes)
            SetOrderingEntry(order, PlacesInOrdering(order) + 1, index);
    }

    // The numbers in rows 1 to 3.
    QStringList Numbers() const { return {Cell("Nr", 1), Cell("Nr", 2), Cell("Nr", 3)}; }

    // Tests change the lists, the orders and the replay state between refreshes, so the model's
    // views are pointed anew before the rows are written.
    void Refresh()
    {
        PointViews(model);
        rows.RefreshLiveSections();
    }

    // Titles are matched whole, and indexOf gives -1 for one that the grid lacks, so a renamed
    // column must be asked for by its new title. Decoding as UTF-8 is needed for the titles with a
    // plus-minus sign.
    QString Cell(const char* title, int row = 1) const
    {
        return grid.Cell(static_cast<int>(grid.Titles().indexOf(QString::fromUtf8(title))), row);
    }
};

TEST(LiveSectionsRows, WritesOneRowPerCarInRunningOrder)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.AddCar("12", 3);
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr", 1), "7");
    EXPECT_EQ(w.Cell("Nr", 2), "12");
    EXPECT_EQ(w.Cell("P", 2), "2");
    EXPECT_EQ(w.Cell("Name", 2), "Driver12");
    EXPECT_EQ(w.Cell("Time", 1), "120.000");
    // RowCompetitor gives the index in CompetitorList, counted from 0, while rows count from 1
    // below the titles.
    EXPECT_EQ(w.rows.RowCompetitor(2), 1);
}

// "Name" is the results grid's: an entry's whole name (a team's "Premium Dudes 1988 BMW 325is",
// split at its first blank into first and last name) under "Full Name", never its last name alone.
TEST(LiveSectionsRows, NameFollowsTheResultsGridsNameRule)
{
    // The third case shows the fallback: without a driver name, even the full name option gives
    // initial and last name. The fourth has no first name, so no initial or blank is put in front.
    const struct
    {
        bool fullName;
        const char* first;
        const char* last;
        const char* driver;
        const char* expected;
    } cases[] = {
        {true, "Premium", "Dudes 1988 BMW 325is", "Premium Dudes 1988 BMW 325is", "Premium Dudes 1988 BMW 325is"},
        {false, "Premium", "Dudes 1988 BMW 325is", "Premium Dudes 1988 BMW 325is", "P Dudes 1988 BMW 325is"},
        {true, "Yuri", "Nakamura", "", "Y Nakamura"},
        {false, "", "Anders/Berg", "Anders/Berg", "Anders/Berg"},
    };
    for (const auto& c : cases) {
        LiveRowsWorld w;
        TCompetitorInfo& car = w.AddCar("7", 3);
        car.FirstName = QString::fromLatin1(c.first);
        car.LastName = QString::fromLatin1(c.last);
        car.DriverName = QString::fromLatin1(c.driver);
        w.options.setChecked(P::FullName, c.fullName);
        w.Refresh();
        EXPECT_EQ(w.Cell("Name"), QString::fromLatin1(c.expected)) << c.first << "|" << c.last << "|" << c.fullName;
    }
}

TEST(LiveSectionsRows, RunningOrderPositionMismatchGivesAnEmptyRow)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.AddCar("12", 3);
    w.Refresh();
    // The car still has place 1 in MainOrder but no longer position 1. Its filled row is emptied,
    // and car 12 stays in row 2 instead of moving up.
    w.model.CompetitorList[0].Position = 0;
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr", 1), "");
    EXPECT_EQ(w.Cell("P", 1), "");
    EXPECT_EQ(w.Cell("Nr", 2), "12");
    EXPECT_EQ(w.rows.RowCompetitor(1), -1);
}

TEST(LiveSectionsRows, TrackPositionOrderSkipsCarsWithoutPositionOrCrossing)
{
    LiveRowsWorld w;
    w.AddCar("7", 3).Telemetry.LineElapsed = 100;
    w.AddCar("12", 3).Telemetry.LineElapsed = 0;
    w.AddCar("4", 3).Telemetry.LineElapsed = 200;
    // The order names cars 4, 12 and 7. Car 12 has no line crossing (LineElapsed 0) and takes no
    // row, so car 7 moves up to row 2, unlike in the running order, where a gap stays.
    w.Order(w.model.LeaderTrackOrder, {2, 1, 0});
    w.options.setChecked(P::LiveSectionsByTrackPosition, true);
    w.Refresh();
    EXPECT_EQ(w.Numbers(), QStringList({"4", "7", ""}));
}

TEST(LiveSectionsRows, ProjectedRankOrderSkipsCarsWithoutPosition)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.AddCar("12", 3).Position = 0;
    w.AddCar("4", 3);
    // The order names cars 12, 4 and 7, and 12 drops out for its position 0. The others need not
    // have a position equal to their place here: car 4 has position 3 and gets row 1.
    w.Order(w.model.LiveProjectedOrder, {1, 2, 0});
    w.options.setChecked(P::LiveSectionsByProjRank, true);
    w.Refresh();
    EXPECT_EQ(w.Numbers(), QStringList({"4", "7", ""}));
}

TEST(LiveSectionsRows, ShowAllOffShowsTeamAndSelectedCarsOnly)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.AddCar("12", 3).Selected = true;
    w.AddCar("4", 3);
    // A comma-separated list of numbers. Car 99 is not in the race and takes no row; car 4 is
    // shown for being listed, car 12 for being selected.
    w.model.TeamCars = QStringLiteral("4,99");
    w.options.setChecked(P::ShowAllLiveSections, false);
    w.Refresh();
    EXPECT_EQ(w.Numbers(), QStringList({"12", "4", ""}));
    EXPECT_FALSE(w.options.isChecked(P::ShowAllLiveSections));
}

TEST(LiveSectionsRows, ShowAllTurnsItselfOnWhenNoCarWouldShow)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.options.setChecked(P::ShowAllLiveSections, false);
    // The refresh that finds no car to show only switches the option on and leaves the row empty;
    // the car appears with the following refresh.
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr", 1), "");
    EXPECT_TRUE(w.options.isChecked(P::ShowAllLiveSections));
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr", 1), "7");
}

TEST(LiveSectionsRows, ClassFiltersDropCarsOfOtherClasses)
{
    LiveRowsWorld w;
    w.AddCar("7", 3).ClassName = QStringLiteral("GTD");
    w.AddCar("12", 3).ClassName = QStringLiteral("LMP");
    w.AddCar("4", 3).ClassName = QStringLiteral("GTD");
    w.model.ClassTable.resize(2);
    w.model.ReferenceCompetitor.ClassName = QStringLiteral("GTD");
    // The option that excludes other classes is on without being set, so only cars of the
    // reference competitor's class remain.
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr", 1), "7");
    EXPECT_EQ(w.Cell("Nr", 2), "4");

    // With that option off the classShown hook alone decides. It rejects GTD, so one car is left
    // and the second row has to be cleared.
    w.options.setChecked(P::LiveSectionsExcludeOtherClasses, false);
    w.rows.hooks.classShown = [](const QString& name) { return name != QLatin1StringView("GTD"); };
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr", 1), "12");
    EXPECT_EQ(w.Cell("Nr", 2), "");
}

TEST(LiveSectionsRows, NothingIsWrittenOffTheTabOrWithoutSections)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.rows.hooks.tabActive = [] { return false; };
    w.Refresh();
    EXPECT_EQ(w.grid.RowCount(), 1);
    // An unset hook counts as an active tab, so the next refresh can be stopped only by the
    // missing sections. The single row counted is that of the titles.
    w.rows.hooks.tabActive = nullptr;
    w.model.TrackModel.Sections.clear();
    w.Refresh();
    EXPECT_EQ(w.grid.RowCount(), 1);
}

TEST(LiveSectionsRows, ColumnsOfWidthZeroAreNotWritten)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    const int name = w.grid.FindTitle(QStringLiteral("Name"));
    w.rows.hooks.columnShown = [name](int column) { return column != name; };
    w.Refresh();
    EXPECT_EQ(w.Cell("Name"), "");
    EXPECT_EQ(w.Cell("Nr"), "7");
}

TEST(LiveSectionsRows, TrailingRowsAreCleared)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.AddCar("12", 3);
    w.Refresh();
    // Entry 0 of an ordering is no place, so two entries leave only place 1, car 7.
    w.model.MainOrder.resize(2);
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr", 2), "");
    EXPECT_EQ(w.Cell("Time", 2), "");
}

// --- Projection cells

TEST(LiveSectionsRows, CarWithoutLapShowsOutLap)
{
    LiveRowsWorld w;
    w.AddCar("7", 0);
    w.Time(0, 0, 30000, 30000);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "Out Lap");
}

// The same car without a lap as in the test above, but the pace lap text wins while the race clock
// is below one second.
TEST(LiveSectionsRows, RaceBelowOneSecondShowsPaceLap)
{
    LiveRowsWorld w;
    w.AddCar("7", 0);
    w.Time(0, 0, 30000, 30000);
    w.model.CurrentSession.ElapsedSeconds = 0.5;
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "Pace Lap");
}

TEST(LiveSectionsRows, ProjectionWritesPaceRatioAndDeltas)
{
    LiveRowsWorld w;
    TCompetitorInfo& car = w.AddCar("7", 3);
    car.ProjectedLapTime = 88000;
    car.LiveDelta = -2000;
    car.LiveDeltaKnown = true;
    car.ReferenceDelta = 500;
    // With this option off, the difference to P1 is taken from ReferenceDelta (500 gives 0.500)
    // and not worked out from the projection.
    w.options.setChecked(P::UseProjTimeForP1, false);
    w.Time(0, 0, 29000, 1009000);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "**88.000"); // below the leader's (its own) fast lap of 120 s
    EXPECT_EQ(w.Cell("± FLT"), "**-2.000");
    EXPECT_EQ(w.Cell("± P1"), "0.500");
    // A delta not measured against the own best lap is unknown: an empty cell, not 0.000.
    w.model.CompetitorList[0].LiveDeltaKnown = false;
    w.Refresh();
    EXPECT_EQ(w.Cell("± FLT"), "");
    // A refresh also leaves a value in the model: here 120000 / 88000, about 1.364, so above 1 for
    // a projection quicker than the 120 s lap.
    EXPECT_DOUBLE_EQ(w.model.CompetitorList[0].Telemetry.PaceRatio, 120000.0 / 88000.0);
}

TEST(LiveSectionsRows, ProjectionMarkersAndP1AndP6)
{
    LiveRowsWorld w;
    w.AddCar("1", 3).FastTime = 85000; // the leader
    for (const char* number : {"2", "3", "4", "5", "6"})
        w.AddCar(number, 3);
    w.model.CompetitorList[5].FastTime = 87000; // P6
    TCompetitorInfo& car = w.AddCar("7", 3);
    // The projection of 86000 misses the leader's 85000, so there is one star and not two, but it
    // beats the car's own 120000. The plus comes with it here: 86000 lies within the margin of
    // 2000 from 85000, and 2000 m is past a third of the lap (1341 m).
    car.ProjectedLapTime = 86000;
    car.LiveDelta = -1000;
    car.LiveDeltaKnown = true;
    car.Telemetry.EstimatedDistance = 2000; // beyond a third of the lap
    w.settings.FastLapMargin = 2000;
    w.Time(6, 0, 29000, 1009000);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj.", 7), "*+86.000");
    EXPECT_EQ(w.Cell("± P1", 7), "1.000"); // projection minus the leader's fast lap
    // The new column goes at the end, so the others keep their indexes. Its value is 86000 - 87000
    // = -1000, quicker than P6 and therefore starred.
    w.grid.SetTitles(w.grid.Titles() << QStringLiteral("± P6"));
    w.Refresh();
    EXPECT_EQ(w.Cell("± P6", 7), "*-1.000");
}

TEST(LiveSectionsRows, HoldTimeShowsTheLastLapAfterTheCrossing)
{
    LiveRowsWorld w;
    TCompetitorInfo& car = w.AddCar("7", 3);
    car.ProjectedLapTime = 91000;
    // A fast lap below both the last lap and the projection keeps markers out of the expected
    // texts. The two checks put the end of the hold between 3 s and 5.5 s after the crossing.
    car.FastTime = 90000;
    car.ElapsedTime = 997000; // crossed the line 3 s ago
    car.LastLapTime = 92000;
    w.Time(0, 0, 31000, 1028000);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "92.000");
    w.model.CurrentSession.ElapsedSeconds = 1002.5; // 5.5 s after the crossing
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "91.000");
}

TEST(LiveSectionsRows, ProjectionOfAnHourOrMoreIsASlash)
{
    LiveRowsWorld w;
    TCompetitorInfo& car = w.AddCar("7", 3);
    // Exactly one hour, so the limit itself already gives the slash.
    car.ProjectedLapTime = 3600000;
    w.Time(0, 0, 31000, 1011000);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "/");
}

// --- Section cells

TEST(LiveSectionsRows, CurrentLapTimeWinsWithItsDelta)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    // The completed laps have 30.000 in S1. The slower time of the lap in progress is shown all
    // the same, with 30500 - 30000 = 500 as its delta and no star.
    w.Time(0, 0, 30500, 1010500);
    w.Refresh();
    EXPECT_EQ(w.Cell("S1"), "30.500");
    EXPECT_EQ(w.Cell("DS1"), "0.500");
}

TEST(LiveSectionsRows, LastQuarterSectionKeepsThePreviousLap)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    // Only lap 3 changes; the reference is the copy of lap 1, which still has 30000 for S3.
    w.model.CompetitorList[0].LapTimes[3].Sections[2].SectionTime = 29000; // S3 of lap 3
    w.Time(0, 0, 30500, 1010500);
    w.Refresh();
    EXPECT_EQ(w.Cell("S3"), "*29.000"); // the completed lap, beating the best lap's 30 s
    EXPECT_EQ(w.Cell("DS3"), "*-1.000");
    EXPECT_EQ(w.Cell("S4"), "*30.000"); // the section up to the line: the completed lap
    EXPECT_EQ(w.Cell("S2"), "");        // not in the last quarter: cleared
}

TEST(LiveSectionsRows, UntimedSectionIsClearedOrCarriedByClearOnNewLap)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.model.CompetitorList[0].LapTimes[3].Sections[1].SectionTime = 31000; // S2 of lap 3
    w.Time(0, 0, 30500, 1010500);
    // The grid has only its title row before the first refresh, so row 1 must be made before a
    // text can be put in it.
    w.grid.SetRowCount(2);
    w.grid.SetCell(w.grid.FindTitle(QStringLiteral("S2")), 1, QStringLiteral("old"));
    w.Refresh();
    EXPECT_EQ(w.Cell("S2"), "");

    // With the option off, the time of the completed lap is carried into the new one. Its delta
    // has the opposite sign to that of a current time: 30000 - 31000 = -1000, though the lap was
    // slower. A carried time gets no freshness bar.
    w.options.setChecked(P::ClearSectionsOnNewLap, false);
    w.Refresh();
    EXPECT_EQ(w.Cell("S2"), "31.000");
    EXPECT_EQ(w.Cell("DS2"), "-1.000"); // the reference minus the carried time
    EXPECT_FALSE(w.rows.FreshnessBar(w.grid.FindTitle(QStringLiteral("S2")), 1));
}

TEST(LiveSectionsRows, CarriedTimeWithoutReferenceShowsNoDelta)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    // An empty best lap takes the reference away. The carried time still shows, but without a
    // star, and the delta becomes dashes instead of an empty cell.
    w.model.CompetitorList[0].BestLap = TLapTimes();
    w.options.setChecked(P::ClearSectionsOnNewLap, false);
    w.Time(0, 0, 30500, 1010500);
    w.Refresh();
    EXPECT_EQ(w.Cell("S2"), "30.000");
    EXPECT_EQ(w.Cell("DS2"), "-.---");
}

TEST(LiveSectionsRows, EqualToTheReferenceClearsTheDeltaAndMarks)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.Time(0, 0, 30000, 1010000);
    w.grid.SetRowCount(2);
    // The old text proves that a zero delta empties the cell and does not merely skip it. The time
    // itself is starred, so equalling the reference counts like beating it.
    w.grid.SetCell(w.grid.FindTitle(QStringLiteral("DS1")), 1, QStringLiteral("old"));
    w.Refresh();
    EXPECT_EQ(w.Cell("S1"), "*30.000");
    EXPECT_EQ(w.Cell("DS1"), "");
}

TEST(LiveSectionsRows, NoReferenceClearsEveryDeltaAndMarksNothing)
{
    LiveRowsWorld w;
    w.AddCar("1", 3).BestLap.Sections[0].SectionTime = 28000; // P1 faster: no "**"
    w.AddCar("7", 3);
    // With all five comparisons off there is nothing to measure against: 29.000 gets no star
    // although it beats the car's own 30.000.
    for (ProgramOption option : {P::VsBestLap, P::VsBestSplits, P::VsP1, P::VsCarBestSplits, P::VsCarBestLap})
        w.options.setChecked(option, false);
    w.Time(1, 0, 29000, 1009000);
    w.Refresh();
    EXPECT_EQ(w.Cell("S1", 2), "29.000");
    EXPECT_EQ(w.Cell("DS1", 2), "");
}

TEST(LiveSectionsRows, SessionBestAndYellowMarkers)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    // Three entries for four sections, so S4 has no session best here.
    w.model.SessionBestSections.Sections.resize(3);
    w.model.SessionBestSections.Sections[0].SectionTime = 29500;
    // The reference becomes the session best of 29500 instead of the car's own 30000, hence the
    // delta of -0.500 and the double star. The flag letter comes before the stars in both cells.
    w.options.setChecked(P::VsBestSplits, true);
    w.Time(0, 0, 29000, 1009000, "Y");
    w.Refresh();
    EXPECT_EQ(w.Cell("S1"), "Y**29.000");
    EXPECT_EQ(w.Cell("DS1"), "Y**-0.500");
}

TEST(LiveSectionsRows, DeltaPercentageAndSpeedDifference)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.Time(0, 0, 33000, 1013000);
    // (33000 - 30000) / 30000 is 10 percent, written with the same three digits as a time.
    w.options.setChecked(P::DeltaPercentage, true);
    w.Refresh();
    EXPECT_EQ(w.Cell("DS1"), "10.000");

    w.options.setChecked(P::DeltaPercentage, false);
    // A star in the title turns the time column into speed, and its delta column follows: 54.545 -
    // 60 = -5.455, so here a negative delta means slower. DS1 keeps its own title.
    w.grid.SetTitle(w.grid.FindTitle(QStringLiteral("S1")), QStringLiteral("S1*"));
    w.Refresh();
    // 0.5 mile in 33 s against 30 s: 54.545 against 60 mph.
    EXPECT_EQ(w.Cell("S1*"), "54.545");
    EXPECT_EQ(w.Cell("DS1"), "-5.455");
}

TEST(LiveSectionsRows, FreshnessBarOnlyWithClearOnNewLapOff)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.Time(0, 0, 30500, 1010500);
    w.Refresh();
    const int s1 = w.grid.FindTitle(QStringLiteral("S1"));
    EXPECT_FALSE(w.rows.FreshnessBar(s1, 1));
    w.options.setChecked(P::ClearSectionsOnNewLap, false);
    w.Refresh();
    EXPECT_TRUE(w.rows.FreshnessBar(s1, 1));
    // The delta column beside the time has the bar too.
    EXPECT_TRUE(w.rows.FreshnessBar(s1 + 1, 1));
}

TEST(LiveSectionsRows, ReplayClearsSectionsNotYetRun)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.Time(0, 0, 30500, 1010500);
    w.model.ReplayState.Active = true;
    w.model.ReplayState.Session = w.model.CurrentSession;
    w.model.ReplayState.Session.ElapsedSeconds = 1010; // before S1 ended
    // The replay has its own copies of the session, cars and running order, so they are taken
    // after the car and its section are set up. S1 ends at 1010500 ms: its time is already in the
    // copied record but stays hidden at 1010 s and shows at 1011 s.
    w.model.ReplayState.Competitors = w.model.CompetitorList;
    w.model.ReplayState.MainOrder = w.model.MainOrder;
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr"), "7");
    EXPECT_EQ(w.Cell("S1"), "");
    w.model.ReplayState.Session.ElapsedSeconds = 1011;
    w.Refresh();
    EXPECT_EQ(w.Cell("S1"), "30.500");
}

TEST(LiveSectionsRows, HideSectionsBlanksTheSectionsAndKeepsTheCommonCells)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    w.Time(0, 0, 30500, 1010500);
    // The sections are filled first, so that the next refresh has texts to blank.
    w.Refresh();
    EXPECT_EQ(w.Cell("S1"), "30.500");
    w.options.setChecked(P::HideSections, true);
    w.Refresh();
    EXPECT_EQ(w.Cell("S1"), "");
    EXPECT_EQ(w.Cell("S4"), "");
    EXPECT_EQ(w.Cell("P"), "1"); // the frozen column stays
    EXPECT_EQ(w.Cell("Nr"), "7");
}

TEST(LiveSectionsRows, LapWithoutSectionRecordsClearsOrKeepsTheProjection)
{
    LiveRowsWorld w;
    TCompetitorInfo& car = w.AddCar("7", 3);
    car.ProjectedLapTime = 121000;
    w.Time(0, 0, 30500, 1010500);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "121.000");
    // The list now ends with lap 3, so there is no record for lap Laps + 1. The section cells are
    // emptied with the option on or off; only the projection depends on it.
    w.model.CompetitorList[0].LapTimes.removeLast(); // the car has just crossed the line

    w.options.setChecked(P::ClearSectionsOnNewLap, false);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "121.000"); // left as it was
    EXPECT_EQ(w.Cell("S1"), "");
    EXPECT_EQ(w.Cell("DS1"), "");

    // The completed lap has a time for S4, yet it is not carried over, because the lap in progress
    // has no section records.
    w.options.setChecked(P::ClearSectionsOnNewLap, true);
    w.Refresh();
    EXPECT_EQ(w.Cell("Proj."), "");
    EXPECT_EQ(w.Cell("S4"), ""); // ends at the line
}

// A car whose lap has no section records writes no section cell: its row holds no time that the
// car that had the row at the last refresh left there, with "ClearSectionsOnNewLap" on or off.
TEST(LiveSectionsRows, ARowThatShowedAnotherCarKeepsNoneOfItsCells)
{
    for (const bool clearOnNewLap : {true, false}) {
        SCOPED_TRACE(clearOnNewLap);
        LiveRowsWorld w;
        w.options.setChecked(P::ClearSectionsOnNewLap, clearOnNewLap);
        TCompetitorInfo& timed = w.AddCar("7", 3);
        // The reference to the first car must not be used once the second is added, so its
        // projection is set here.
        timed.ProjectedLapTime = 121000;
        w.Time(0, 0, 30500, 1010500, "Y");
        TCompetitorInfo& untimed = w.AddCar("12", 3);
        untimed.LapTimes.resize(untimed.Laps + 1); // no record of the lap in progress
        w.Refresh();
        ASSERT_EQ(w.Cell("S1", 1), "Y30.500");
        ASSERT_EQ(w.Cell("Proj.", 1), "121.000");

        // Positions and order are swapped together; otherwise both rows would be empty for not
        // matching, and the test would pass for the wrong reason.
        w.model.CompetitorList[0].Position = 2;
        w.model.CompetitorList[1].Position = 1;
        LiveRowsWorld::Order(w.model.MainOrder, {1, 0});
        w.Refresh();
        EXPECT_EQ(w.Cell("Nr", 1), "12");
        for (const char* title : {"S1", "DS1", "S2", "S3", "Proj.", "± FLT"})
            EXPECT_EQ(w.Cell(title, 1), "") << title;
        EXPECT_EQ(w.Cell("S1", 2), "Y30.500");
        // The same car keeps what a rule leaves standing.
        w.model.CompetitorList[0].LapTimes.removeLast();
        w.Refresh();
        EXPECT_EQ(w.Cell("Proj.", 2), clearOnNewLap ? "" : "121.000");
    }
}

TEST(LiveSectionsRows, SectionNamedLapIsNeverWritten)
{
    LiveRowsWorld w;
    TSectionData lap;
    lap.Name = QStringLiteral("LAP");
    lap.EndLine = QStringLiteral("SF");
    lap.Kind = QStringLiteral("L");
    w.model.TrackModel.Sections.append(lap);
    w.grid.SetTitles(w.grid.Titles() << QStringLiteral("LAP") << QStringLiteral("DLAP"));
    TCompetitorInfo& car = w.AddCar("7", 3);
    // The fifth slot holds the lap time in each record, so there is a value that could be shown.
    // The section also ends at the start/finish line like S4, whose completed time is carried, so
    // only its name or kind sets it apart.
    for (TLapTimes& record : car.LapTimes) {
        record.Sections.resize(5);
        record.Sections[4].SectionTime = static_cast<int32_t>(record.LapTime);
    }
    w.Refresh();
    EXPECT_EQ(w.Cell("S4"), "*30.000");
    EXPECT_EQ(w.Cell("LAP"), "");
    EXPECT_EQ(w.Cell("DLAP"), "");
}

// --- Common cells

TEST(LiveSectionsRows, NumberCarriesTheCautionLetter)
{
    LiveRowsWorld w;
    w.AddCar("7", 3).TrackStatus = QStringLiteral("K");
    w.model.CurrentSession.TrackStatus = QStringLiteral("K");
    w.Refresh();
    EXPECT_EQ(w.Cell("Nr"), "7K");
}

TEST(LiveSectionsRows, GapAndLapCarryTheLappedMarkers)
{
    LiveRowsWorld w;
    // The gap text already has a star and ends up with two, and so does the lap cell. The lap
    // shown is the one in progress, 3 + 1 = 4.
    w.AddCar("1", 3).GapOnTrackText = QStringLiteral("*0.4");
    TCompetitorInfo& second = w.AddCar("7", 2);
    // A difference of one lap gives a single star to a gap text that had none, and to the lap cell
    // (2 + 1 = 3). Both texts are set before the next AddCar, which may move this car.
    second.DiffText = QStringLiteral("1 L");
    second.GapOnTrackText = QStringLiteral("1.2");
    // A car in the pits shows its status in place of a gap.
    w.AddCar("9", 2).Status = QStringLiteral("In Pit");
    w.model.CurrentSession.TrackStatus = QStringLiteral("G");
    w.Refresh();
    EXPECT_EQ(w.Cell("Gap", 1), "**0.4");
    EXPECT_EQ(w.Cell("Lap", 1), "**4");
    EXPECT_EQ(w.Cell("Gap", 2), "*1.2");
    EXPECT_EQ(w.Cell("Lap", 2), "*3");
    EXPECT_EQ(w.Cell("Gap", 3), "In Pit");
}

TEST(LiveSectionsRows, ProjectedPositionGainIsMarked)
{
    LiveRowsWorld w;
    for (const char* number : {"1", "2", "3", "4"})
        w.AddCar(number, 3);
    TCompetitorInfo& car = w.AddCar("7", 3);
    // The car runs fifth and is projected third, so the rank is starred as a gain. Car 1 has no
    // projected rank and its cell stays empty.
    car.LiveProjectedRank = 3;
    w.Refresh();
    EXPECT_EQ(w.Cell("P+", 5), "*3");
    EXPECT_EQ(w.Cell("P+", 1), "");
}

// --- The fastest-splits hook

TEST(LiveSectionsRows, FailingFastestSplitsUpdateShowsCaptionAndKeepsRows)
{
    LiveRowsWorld w;
    w.AddCar("7", 3);
    QString caption;
    // The exception must be caught inside the refresh: it costs only the caption, and the rows are
    // still written.
    w.rows.hooks.updateFastestSplits = [] { throw std::runtime_error("broken"); };
    w.rows.hooks.setCaption = [&caption](const QString& text) { caption = text; };
    EXPECT_NO_THROW(w.Refresh());
    EXPECT_EQ(caption, "Error updateFastestSplits");
    EXPECT_EQ(w.Cell("Nr"), "7");
}

// --- A generated race with laps in progress

TEST(LiveSectionsRows, GeneratedRaceFillsEveryCarWithoutError)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 12;
    params.laps = 8;
    params.sections = 5;
    BuildRaceModel(model, params);
    for (TCompetitorInfo& car : model.CompetitorList) {
        // The first section of the lap in progress is done.
        ASSERT_EQ(car.CurrentLapIndex, car.LapTimes.size() - 1);
        TLapTimes& next = car.LapTimes[car.CurrentLapIndex];
        next.Lap = car.Laps + 1;
        next.Sections.resize(model.TrackModel.Sections.size());
        // value(0) gives an empty section if the best lap has none, where an index would be out of
        // range. The extra 100 ms keeps the time above zero in that case too.
        next.Sections[0].SectionTime = car.BestLap.Sections.value(0).SectionTime + 100;
        next.Sections[0].ElapsedTime = ClampToInt32(car.ElapsedTime + next.Sections[0].SectionTime);
        car.ProjectedLapTime = ClampToInt32(car.FastTime + 300);
    }
    model.LiveSectionDigits = 3;
    ResultsGrid grid;
    QStringList titles = {"P", "Nr", "Name", "Time", "Proj.", "P+", "± FLT", "Gap", "FL", "FastTime", "Lap", "± P1"};
    for (const TSectionData& s : model.TrackModel.Sections)
        titles << s.Name << QStringLiteral("D") + s.Name;
    titles << QStringLiteral("Rolling");
    grid.SetTitles(titles);
    OptionSet options;
    LiveSectionsRows rows(model, grid, options);
    PointViews(model);
    rows.RefreshLiveSections();
    // One row per car plus the title row. This is an ASSERT because the loop below reads each of
    // these rows.
    ASSERT_EQ(grid.RowCount(), params.cars + 1);
    for (int row = 1; row <= params.cars; ++row) {
        EXPECT_FALSE(grid.Cell(1, row).isEmpty()) << row;
        // Column 4 is "Proj."; column 12 is the first after the twelve fixed titles, the time of
        // the first section.
        EXPECT_FALSE(grid.Cell(4, row).isEmpty()) << row;
        EXPECT_FALSE(grid.Cell(12, row).isEmpty()) << row; // S1 of the lap in progress
    }
}

} // namespace
