/*
 * Checks the text that RenderResultCell gives for projection, rank, fast-lap, section, speed and
 * qualifying columns. The fixture builds a small race with known best times; a test then changes
 * cars, session or options and reads cells through Cell(), which points the model's views again
 * before it renders. Times are whole thousandths of a second, so 82345 shows as "82.345", and
 * speeds are miles per hour. Columns that read laps by speed order also need RebuildLapsByTime
 * after the lap times change.
 */
#include <gtest/gtest.h>

#include "grids/core/resultrowbuilder.h"
#include "gridtimeunits.h"
#include "model/lapsbytime.h"

namespace {

TSectionData ColumnTestSection(const char* name, const char* startLine, const char* kind, double miles)
{
    TSectionData section;
    section.Name = QString::fromLatin1(name);
    section.StartLine = QString::fromLatin1(startLine);
    section.Kind = QString::fromLatin1(kind);
    section.Length = miles;
    return section;
}

// Gives all sections the same flag and leaves the lap time itself unset. A time of 0 stands for a
// section not yet timed, and passing fewer times than the track has sections makes a lap that
// lacks the rest.
TLapTimes LapWithSections(std::initializer_list<int32_t> times, const char* flag = "G")
{
    TLapTimes lap;
    for (int32_t time : times) {
        TSectionTimes section;
        section.SectionTime = time;
        section.TrackStatus = QString::fromLatin1(flag);
        lap.Sections.append(section);
    }
    return lap;
}

// Two cars of a race on a 2.5-mile track with the sections "S1", "S2" and the speed trap "T1"
// (0.1 mile): the leader "1" (index 0) and car "7" (index 1) in second place. The session best
// sections are 30 s, 40 s and 2 s.
class RendererColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSessionInfo& session = model.CurrentSession;
        session.RunType = QStringLiteral("R");
        session.TimeDivisor = 1;
        session.TimeDigits = 3;
        session.TrackLength = 2.5;
        // The race clock stands at 600 s; tests place a car's last crossing relative to it through
        // ElapsedTime.
        session.ElapsedSeconds = 600;
        model.ResultsDigits = 3;
        // The lengths add up to the 2.5 miles of the track, and each section names the line at
        // which it starts.
        model.TrackModel.Sections = {ColumnTestSection("S1", "SF", "S", 1.2), ColumnTestSection("S2", "L1", "S", 1.2),
                                     ColumnTestSection("T1", "L2", "T", 0.1)};
        model.SessionBestSections = LapWithSections({30 * S, 40 * S, 2 * S});
        // Both cars start in class 0, whose best lap is 89 s. Class 1, led by car "7", matters
        // once a test moves that car into it.
        model.ClassTable.resize(2);
        model.ClassTable[0].BestTime = 89 * S;
        model.ClassTable[0].LeaderIndex = 0;
        model.ClassTable[1].BestTime = 92 * S;
        model.ClassTable[1].LeaderIndex = 1;
        AddCar("1", 1);
        AddCar("7", 2);
        // Entry 0 is a blank filler, so that the order can be indexed by position from 1.
        model.MainOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
        model.TeamCarIndex = -1;
        PointViews(model);
    }

    // The returned reference may dangle after the next append, which can move the list's storage.
    TCompetitorInfo& AddCar(const char* number, int32_t position)
    {
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QString::fromLatin1(number);
        car.Status = QStringLiteral("Active");
        car.Position = position;
        car.ClassIndex = 0;
        car.Marker = -1;
        model.CompetitorList.append(car);
        return model.CompetitorList.last();
    }

    TCompetitorInfo& Car(int index = 1) { return model.CompetitorList[index]; }

    // Points the views before each rendering, because tests replace or resize lists between two
    // expectations.
    QString Cell(const char* title, int competitor = 1)
    {
        PointViews(model);
        return RenderResultCell(model, competitor, QString::fromUtf8(title), options);
    }

    RaceModel model;
    ResultRenderOptions options;
};

} // namespace

TEST_F(RendererColumnsTest, ProjectionHoldsTheLastLapForHoldTimeAfterACrossing)
{
    TCompetitorInfo& car = Car();
    car.LastLapTime = 90 * S;
    car.ProjectedLapTime = 91 * S;
    car.BestLap.LapTime = 95 * S;
    options.HoldTime = 5000;
    car.ElapsedTime = 597 * S; // crossed 3 s ago
    EXPECT_EQ(Cell("Proj."), "90.000");
    car.ElapsedTime = 595 * S; // exactly 5 s ago: the hold is over
    // One star: 91 s beats the car's own best of 95 s but not the class best of 89 s.
    EXPECT_EQ(Cell("Proj."), "*91.000");
    options.HoldTime = 0;
    car.ElapsedTime = 599 * S;
    EXPECT_EQ(Cell("Proj."), "*91.000");

    options.HoldTime = 5000;
    options.ShowAsSpeed = true;
    EXPECT_EQ(Cell("Proj."), "100.000"); // 2.5 miles in 90 s
    // The hold is still running, so the missing last lap leaves the cell blank instead of letting
    // the projection through.
    car.LastLapTime = 0;
    EXPECT_EQ(Cell("Proj."), "");
}

TEST_F(RendererColumnsTest, ProjectionShowsOnlyValidProjectionsOfActiveCars)
{
    TCompetitorInfo& car = Car();
    options.HoldTime = 0;
    car.BestLap.LapTime = 85 * S;
    // Slower than both its own best of 85 s and the class best of 89 s, so no marker.
    car.ProjectedLapTime = 90 * S;
    EXPECT_EQ(Cell("Proj."), "90.000");
    car.ProjectedLapTime = 88 * S;
    EXPECT_EQ(Cell("Proj."), "**88.000"); // slower than its own best, faster than the class best
    car.ProjectedLapTime = 0;
    EXPECT_EQ(Cell("Proj."), "");
    // A projection of a full hour counts as invalid, just like 0.
    car.ProjectedLapTime = 3600 * S;
    EXPECT_EQ(Cell("Proj."), "");
    car.ProjectedLapTime = 84 * S;
    EXPECT_EQ(Cell("Proj."), "**84.000"); // beats its own best and the class best of 89 s
    car.Status = QStringLiteral("In Pit");
    EXPECT_EQ(Cell("Proj."), "");
}

TEST_F(RendererColumnsTest, ProjectedRanksByStatusAndVenue)
{
    TCompetitorInfo& car = Car();
    car.Position = 5;
    car.ProjectedRank = 3;
    EXPECT_EQ(Cell("P+"), "*3");
    model.CurrentSession.RunType = QStringLiteral("Q");
    // In qualifying at venue "O" the column shows LinePlace instead of the projected rank, with a
    // dash until there is one.
    model.TrackModel.Venue = QStringLiteral("O");
    EXPECT_EQ(Cell("P+"), "-");
    car.LinePlace = 4;
    EXPECT_EQ(Cell("P+"), "4");
    model.CurrentSession.RunType = QStringLiteral("R");
    car.Status = QStringLiteral("In Pit");
    EXPECT_EQ(Cell("P+"), "*3");
    // The status is compared by exact spelling: "In Pit" keeps the projected rank, "IN PIT" blanks
    // it.
    car.Status = QStringLiteral("IN PIT");
    EXPECT_EQ(Cell("P+"), "");

    car.LiveProjectedRank = 4;
    // Without a current position there is nothing to compare with, so rank 4 has no sign; from
    // position 2 it is a loss and gets a minus.
    car.Position = 0;
    EXPECT_EQ(Cell("LP+"), "4");
    car.Position = 2;
    EXPECT_EQ(Cell("LP+"), "-4");
}

TEST_F(RendererColumnsTest, RankMarkerAndProgressColumns)
{
    TCompetitorInfo& car = Car();
    car.StartPosition = 10;
    car.Position = 12;
    // Start position less current position, 10 - 12, so lost places are negative.
    EXPECT_EQ(Cell("Imp"), "-2");
    EXPECT_EQ(Cell("MKR"), ""); // no marker from the feed
    car.Marker = 4;
    EXPECT_EQ(Cell("MKR"), "*\u2B9D");
    car.Marker = 2;
    EXPECT_EQ(Cell("MKR"), "2");
    EXPECT_EQ(Cell("LLR"), "-");

    car.Laps = 150;
    car.LapsToGo = 60;
    model.CurrentSession.TotalLaps = 200;
    EXPECT_EQ(Cell("MaxL"), "200");
    // Outside a race the total is estimated as laps done plus laps to go, 150 + 60, and TotalLaps
    // is not used.
    model.CurrentSession.RunType = QStringLiteral("P");
    EXPECT_EQ(Cell("MaxL"), "210");
    EXPECT_EQ(Cell("L2G"), "60");
}

TEST_F(RendererColumnsTest, LapsToPassTheTeamCar)
{
    EXPECT_EQ(Cell("L2Pass"), "-"); // no team car
    model.TeamCarIndex = 0;
    // The team car is given twice, by its index and as the reference competitor, and both must
    // name the same car.
    model.ReferenceCompetitor.Number = QStringLiteral("1");
    TCompetitorInfo& team = Car(0);
    TCompetitorInfo& car = Car(1);
    team.AverageGreenLap = 90 * S;
    car.AverageGreenLap = 90 * S;
    team.ElapsedTime = 600 * S;
    car.ElapsedTime = 610 * S;
    team.LastLapTime = 90 * S;
    EXPECT_EQ(Cell("L2Pass"), "-"); // equal averages
    car.AverageGreenLap = 88 * S;   // 2 s a lap faster, 10 s behind
    // The 10 s gap shrinks by 2 s a lap, so the pass takes 5 laps; the minus marks the car that is
    // behind. Equal averages would mean dividing by zero, hence the dash above.
    EXPECT_EQ(Cell("L2Pass"), "-5.000");
    EXPECT_EQ(Cell("L2Pass", 0), "-");
}

TEST_F(RendererColumnsTest, NthFastestLapsFromTheLapsByTimeOrder)
{
    TCompetitorInfo& car = Car();
    car.LapTimes.resize(4);
    car.LapTimes[1].LapTime = 91 * S;
    car.FastTime = 91 * S;
    // The "nth fastest" columns read this order, so it must be rebuilt after the lap times are
    // changed.
    RebuildLapsByTime(car);
    EXPECT_EQ(Cell("2ndFTime"), "0.000"); // only the fast lap has a time
    car.LapTimes[2].LapTime = 92 * S;
    car.LapTimes[3].LapTime = 93 * S;
    car.Laps = 3;
    RebuildLapsByTime(car);
    EXPECT_EQ(Cell("1stFTime"), "91.000");
    EXPECT_EQ(Cell("2ndFTime"), "92.000");
    // Rendering the same cell twice must not change the result.
    EXPECT_EQ(Cell("2ndFTime"), Cell("2ndFTime"));
    EXPECT_EQ(Cell("3rdFTime"), "93.000");
    EXPECT_EQ(Cell("4thFTime"), "0.000"); // lap 0 is the last entry, never shown
    options.ShowAsSpeed = true;
    EXPECT_EQ(Cell("2ndFTime"), "97.826");
}

TEST_F(RendererColumnsTest, MeanOfTheBestLaps)
{
    TCompetitorInfo& car = Car();
    car.LapTimes.resize(7);
    const int64_t times[] = {0, 90 * S, 91 * S, 92 * S, 93 * S, 3599999, 0};
    for (int lap = 0; lap < 7; ++lap)
        car.LapTimes[lap].LapTime = times[lap];
    RebuildLapsByTime(car);
    EXPECT_EQ(Cell("TOP_5"), ""); // four valid laps; 3,599,999 does not count
    // The mean of 90, 91, 92 and 93 s. With fewer valid laps than the title asks for, the cell
    // stays blank instead of averaging those there are.
    EXPECT_EQ(Cell("TOP_4"), "91.500");
    car.LapTimes[6].LapTime = 94 * S;
    car.Laps = 6; // a lap completed
    RebuildLapsByTime(car);
    EXPECT_EQ(Cell("TOP_5"), "92.000");
}

TEST_F(RendererColumnsTest, FastestLapsOfFilteredSets)
{
    TCompetitorInfo& car = Car();
    car.LapTimes.resize(5);
    const struct
    {
        int64_t time;
        const char* tire;
        int32_t passes;
    } laps[] = {{80 * S, "P", 5}, {83 * S, "A", 0}, {82345, "A", 2}, {82345, "P", 3}, {0, "P", 0}};
    for (int lap = 0; lap < 5; ++lap) {
        car.LapTimes[lap].LapTime = laps[lap].time;
        car.LapTimes[lap].Tire = QString::fromLatin1(laps[lap].tire);
        car.LapTimes[lap].PassesMade = laps[lap].passes;
    }
    // Laps 2 and 3 tie at 82.345 s; lap 3 would have given "(3)". Lap 0 is faster but does not
    // take part.
    EXPECT_EQ(Cell("FTwOT"), "82.345(2)"); // lap 0 skipped; the earlier of equal times
    // Lap 1 is the one timed lap without a pass; lap 4 has no passes either, but its time of 0
    // must not win.
    EXPECT_EQ(Cell("FTwoOT"), "83.000");
    EXPECT_EQ(Cell("FTwoA"), "82.345");
    car.LapTimes[3].Tire = QStringLiteral("A");
    car.Laps = 1;
    EXPECT_EQ(Cell("FTwoA"), ""); // every timed lap on alternate tyres

    // A position of 0 means unknown and shows as blank.
    car.LapTimes[2].Position = 0;
    car.LapTimes[3].Position = 6;
    EXPECT_EQ(Cell("LRank_2"), "");
    EXPECT_EQ(Cell("LRank_3"), "6");
    EXPECT_EQ(Cell("LRank_4"), ""); // the last record is the lap in progress
    EXPECT_EQ(Cell("LAP_3"), "82.345");
}

TEST_F(RendererColumnsTest, NonTowAndTrapSpeeds)
{
    TCompetitorInfo& car = Car();
    EXPECT_EQ(Cell("NTFSpeed"), "---.---");
    EXPECT_EQ(Cell("NTFTime"), "0.000");
    EXPECT_EQ(Cell("NTFLap"), "-");
    EXPECT_EQ(Cell("TopSpeed"), "0.000"); // no trap times

    car.BestSections = LapWithSections({30 * S, 40 * S, 0});
    car.Laps = 1;
    // Lap 1 sits at index 1, where the car's lap count of 1 finds it as the last lap.
    car.LapTimes = {TLapTimes{}, LapWithSections({31 * S, 41 * S, 3 * S})};
    EXPECT_EQ(Cell("LastTrap"), ""); // the best sections lack the trap
    car.BestSections.Sections[2].SectionTime = 2 * S;
    EXPECT_EQ(Cell("LastTrap"), "120.000"); // 0.1 mile in 3 s
    // The best trap time of 2 s over 0.1 mile; "LastTrap" uses the 3 s of the last lap instead.
    EXPECT_EQ(Cell("TopSpeed"), "180.000");
}

TEST_F(RendererColumnsTest, SectionTimeOfTheLapInProgressOrTheLastLap)
{
    TCompetitorInfo& car = Car();
    car.BestSections = LapWithSections({31 * S, 41 * S, 2500});
    car.Laps = 1;
    car.CurrentLapIndex = 2;
    // Index 1 is the last completed lap, run under yellow; index 2 is the lap in progress, with
    // just its first section timed.
    car.LapTimes = {TLapTimes{}, LapWithSections({32 * S, 43 * S, 2500}, "Y"), LapWithSections({33 * S, 0, 0})};
    EXPECT_EQ(Cell("S1"), "33.000");   // the lap in progress wins
    EXPECT_EQ(Cell("S2"), "Y43.000");  // none yet in the lap in progress: the last lap's, under yellow
    EXPECT_EQ(Cell("T1"), "*144.000"); // own best trap time: "*" replaces the flag letter
    car.LapTimes[1].Sections[1].SectionTime = 40 * S;
    // Equal to the session best of 40 s, which is enough for "**"; the marker also displaces the
    // "Y" of that lap.
    EXPECT_EQ(Cell("S2"), "**40.000");
    car.LapTimes[2].Sections[0].TrackStatus = QStringLiteral("G");
    EXPECT_EQ(Cell("S1"), "33.000");

    // A section that the session best list does not reach must give a blank cell, not a read past
    // its end.
    model.SessionBestSections.Sections.resize(2); // shorter than the track
    EXPECT_EQ(Cell("T1"), "");
}

TEST_F(RendererColumnsTest, BestLapAndBestSectionColumns)
{
    TCompetitorInfo& car = Car();
    car.BestLap = LapWithSections({31 * S});
    car.BestSections = LapWithSections({30 * S, 41 * S, 3600000});
    EXPECT_EQ(Cell("BL_S2"), ""); // the best lap lacks the section
    EXPECT_EQ(Cell("BL_S1"), "31.000");
    // Two stars because 30 s equals the session best; 41 s in "S2" misses the 40 s there and gets
    // the single star.
    EXPECT_EQ(Cell("BS_S1"), "**30.000");
    EXPECT_EQ(Cell("BS_S2"), "*41.000");
    EXPECT_EQ(Cell("BS_T1"), ""); // never set
}

TEST_F(RendererColumnsTest, SectionDeltasToTheLeader)
{
    Car(0).BestLap = LapWithSections({31 * S, 0, 2 * S});
    Car(1).BestLap = LapWithSections({31250, 0, 2500});
    // The reference car shows its own value in angle brackets, the others their difference from
    // it: 31.250 - 31.000 gives 0.250.
    EXPECT_EQ(Cell("BLD_S1", 0), "<31.000>");
    EXPECT_EQ(Cell("BLD_S1"), "0.250");
    EXPECT_EQ(Cell("BLD_S2"), "<>"); // neither car has a time
    EXPECT_EQ(Cell("BLD_S2", 0), "<>");
    EXPECT_EQ(Cell("BLD_T1"), "-36.000"); // 144 mph against 180 mph
    EXPECT_EQ(Cell("BLD_T1", 0), "**<180.000>");

    // Under "Exclude Other Classes" the class leader is the reference.
    Car(1).ClassIndex = 1;
    // The overall leader is still the reference here, so car "7" shows 31 - 30 = 1 s although it
    // is now in another class.
    Car(0).BestSections = LapWithSections({30 * S});
    Car(1).BestSections = LapWithSections({31 * S});
    EXPECT_EQ(Cell("BSD_S1"), "1.000");
    options.ExcludeOtherClasses = true;
    // Car "7" leads class 1, so it becomes its own reference and shows its time in brackets.
    EXPECT_EQ(Cell("BSD_S1"), "<31.000>");
}

TEST_F(RendererColumnsTest, WhereTheCarIsOnTrack)
{
    TCompetitorInfo& car = Car();
    car.Telemetry.CurrentSection = -1;
    EXPECT_EQ(Cell("CurrentSection"), "N/A");
    EXPECT_EQ(Cell("SectionSpeed"), "N/A");
    // Sections count from 0, so 1 is "S2", which starts at line "L1". While the last line crossed
    // is another one, the section is doubtful and stands between question marks.
    car.Telemetry.CurrentSection = 1;
    car.Telemetry.LastLine = QStringLiteral("SF");
    EXPECT_EQ(Cell("Sec"), "?S2?");
    car.Telemetry.LastLine = QStringLiteral("L1");
    EXPECT_EQ(Cell("Section"), "S2");
    EXPECT_EQ(Cell("Line"), "L1");

    EXPECT_EQ(Cell("SecSpd"), "N/A");
    model.LeaderLastLap = LapWithSections({30 * S, 36 * S});
    // With no section time of its own, the car borrows the leader's last lap, and "~" marks the
    // speed as an estimate.
    EXPECT_EQ(Cell("SectionSpeed"), "~120.000"); // 1.2 miles in 36 s
    car.CurrentLap = LapWithSections({30 * S, 48 * S});
    // The car's own 48 s over 1.2 miles replaces the estimate, and the "~" goes.
    EXPECT_EQ(Cell("SectionSpeed"), "90.000");
}

TEST_F(RendererColumnsTest, QualifyingProjectionRanksAndAverages)
{
    TCompetitorInfo& car = Car();
    model.CurrentSession.QualifyingLaps = 4;
    car.QualifyingLapCount = 2;
    car.ProjectedQualifyingTotal = 3725100;
    model.ShowMinutes = true;
    // ShowMinutes is on, yet the total stays in seconds; "RollAvg" below does follow the setting
    // and shows 90 s as "1:30.000".
    EXPECT_EQ(Cell("QTotal+"), "3725.100"); // never the clock form
    options.ShowAsSpeed = true;
    EXPECT_EQ(Cell("QTotal+"), "9.664"); // 10 miles in 3725.1 s
    car.QualifyingLapCount = 4;
    EXPECT_EQ(Cell("QTotal+"), ""); // the run is over

    car.AverageGreenLap = 90 * S;
    EXPECT_EQ(Cell("RollAvg"), "100.000");
    options.ShowAsSpeed = false;
    EXPECT_EQ(Cell("RollAvg"), "1:30.000");

    car.QualifyingLaps.resize(3);
    car.QualifyingLaps[2].Position = 5;
    EXPECT_EQ(Cell("QRank_2"), "5"); // every entry, the last one too
    // The three entries are numbered 0 to 2, so 3 lies beyond the list and gives a blank.
    EXPECT_EQ(Cell("QRank_3"), "");

    car.ClassPosition = 3;
    car.ProjectedClassRank = 2;
    // Projected second in class from third is a gain, so the rank gets a star.
    EXPECT_EQ(Cell("PIC+"), "*2");
}
