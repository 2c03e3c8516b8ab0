#include <gtest/gtest.h>

#include "grids/core/teamcargaps.h"
#include "gridtimeunits.h"

namespace {

struct Car
{
    const char* number;
    int32_t laps = 0;
    int64_t elapsed = 0;
    int64_t lastLap = 0;
    int64_t fast = 0;
};

// A session of `runType` with the cars in list order; car 0 is the team car. The live view is
// pointed and the track order is empty.
void SetField(RaceModel& model, const QList<Car>& cars, const char* runType = "R")
{
    model.CurrentSession.RunType = runType;
    model.CurrentSession.TimeDivisor = 1;
    model.CurrentSession.TimeDigits = 3;
    model.ResultsDigits = 3;
    model.CompetitorList.clear();
    for (const Car& c : cars) {
        TCompetitorInfo car;
        car.Number = c.number;
        car.ActiveNumber = c.number;
        car.Status = QStringLiteral("Active");
        car.Laps = c.laps;
        car.ElapsedTime = c.elapsed;
        car.LastLapTime = c.lastLap;
        car.FastTime = c.fast;
        model.CompetitorList.append(car);
    }
    model.TeamCarIndex = 0;
    PointViews(model);
}

// Places the cars round the track in the given order of competitor indexes, each with its gap to
// the car ahead on track.
void PlaceOnTrack(RaceModel& model, const QList<std::pair<int32_t, int64_t>>& placesAndGaps)
{
    model.LeaderTrackOrder = TArrayOfScoreboard(1);
    for (const auto& [index, gap] : placesAndGaps) {
        TCompetitorInfo& car = model.CompetitorList[index];
        car.TrackPosition = static_cast<int32_t>(model.LeaderTrackOrder.size());
        car.GapOnTrack = static_cast<int32_t>(gap);
        model.LeaderTrackOrder.append(TScoreboard{index, 0});
    }
}

// Gives the car a crossing of `line` on lap `lap` at `elapsed`.
void Cross(TCompetitorInfo& car, int32_t lap, int32_t line, int64_t elapsed)
{
    if (car.LapTimes.size() <= lap)
        car.LapTimes.resize(lap + 1);
    QList<TCrossingInfo>& crossings = car.LapTimes[lap].Crossings;
    if (crossings.size() <= line)
        crossings.resize(line + 1);
    crossings[line].ElapsedTime = elapsed;
}

} // namespace

TEST(TeamCarGaps, Gap2UsInARaceByLapsAndCrossings)
{
    struct Case
    {
        const char* what;
        Car car;
        const char* expected;
    };
    const Case cases[] = {
        {"same laps", {"7", 10, 612 * S, 61 * S}, "12.000"},
        {"a lap fewer, crossed before the team car", {"7", 9, 590 * S, 60 * S}, "52.000"},
        {"a lap more, crossed after the team car", {"7", 11, 605 * S, 61 * S}, "-56.000"},
        {"three laps fewer, crossed before", {"7", 7, 590 * S, 60 * S}, "3 L"},
        {"three laps fewer, crossed after", {"7", 7, 610 * S, 60 * S}, "4 L"},
        {"three laps more, crossed after", {"7", 13, 610 * S, 60 * S}, "-2 L"},
        {"a lap fewer, crossed after", {"7", 9, 601 * S, 60 * S}, "2 L"},
    };
    for (const Case& c : cases) {
        RaceModel model;
        SetField(model, {{"1", 10, 600 * S, 62 * S}, c.car});
        EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[1]), c.expected) << c.what;
    }
}

TEST(TeamCarGaps, Gap2UsOfTheTeamCarItselfIsZero)
{
    RaceModel model;
    SetField(model, {{"1", 10, 600 * S, 62 * S}});
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[0]), "0.000");
}

TEST(TeamCarGaps, Gap2UsOutsideRacesByBestLap)
{
    RaceModel model;
    SetField(model, {{"1", 5, 600 * S, 90 * S, 89900}, {"7", 5, 610 * S, 91 * S, 90100}, {"8", 5, 620 * S, 0, 0}}, "P");
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[1]), "0.200");
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[2]), "-.---");
}

TEST(TeamCarGaps, Gap2UsInClockFormWithMinutes)
{
    RaceModel model;
    SetField(model, {{"1", 10, 600 * S, 62 * S}, {"7", 10, 524500, 61 * S}});
    model.ShowMinutes = true;
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[1]), "-1:15.500");
}

TEST(TeamCarGaps, NoTextsWithoutATeamCarThatCompletedALap)
{
    RaceModel model;
    SetField(model, {{"1", 0, 0, 0}, {"7", 3, 300 * S, 90 * S}});
    PlaceOnTrack(model, {{1, 0}, {0, 10 * S}});
    for (int32_t teamIndex : {0, -1, 5}) {
        model.TeamCarIndex = teamIndex;
        const TCompetitorInfo& car = model.CompetitorList[1];
        EXPECT_EQ(PresentTeamCar(model), nullptr) << teamIndex;
        EXPECT_EQ(FormatGap2Us(model, car), "") << teamIndex;
        EXPECT_EQ(TrackGap2UsText(model, car, true), "") << teamIndex;
        EXPECT_EQ(TrackGap2UsText(model, car, false), "") << teamIndex;
        EXPECT_EQ(AheadUsText(model, car), "") << teamIndex;
        EXPECT_EQ(BehindUsText(model, car), "") << teamIndex;
    }
}

TEST(TeamCarGaps, BehindAndAheadCountForwardRoundTheLap)
{
    RaceModel model;
    SetField(
        model,
        {{"1", 5, 450 * S, 90 * S}, {"7", 5, 455 * S, 91 * S}, {"8", 5, 449 * S, 91 * S}, {"9", 5, 440 * S, 91 * S}});
    // On track: 9, 8, the team car 1 (4 s behind 8), 7 (6 s behind the team car, 10 s behind 8 in all).
    PlaceOnTrack(model, {{3, 0}, {2, 3 * S}, {0, 4 * S}, {1, 6 * S}});
    const TCompetitorInfo& behind = model.CompetitorList[1];
    EXPECT_EQ(BehindUsText(model, behind), "6.000");
    EXPECT_EQ(AheadUsText(model, behind), "84.000");
    EXPECT_EQ(TrackGap2UsText(model, behind, true), "6.000");

    const TCompetitorInfo& ahead = model.CompetitorList[3]; // 7 s ahead of the team car
    EXPECT_EQ(AheadUsText(model, ahead), "7.000");
    EXPECT_EQ(BehindUsText(model, ahead), "83.000");
    EXPECT_EQ(TrackGap2UsText(model, ahead, true), "-7.000");
}

TEST(TeamCarGaps, CarTenSecondsBehindOnANinetySecondLap)
{
    RaceModel model;
    SetField(model, {{"1", 5, 450 * S, 90 * S}, {"7", 5, 460 * S, 91 * S}});
    PlaceOnTrack(model, {{0, 0}, {1, 10 * S}});
    EXPECT_EQ(BehindUsText(model, model.CompetitorList[1]), "10.000");
    EXPECT_EQ(AheadUsText(model, model.CompetitorList[1]), "80.000");
}

TEST(TeamCarGaps, TrackTextsShowADashForTheTeamCarAndCarsNotActive)
{
    RaceModel model;
    SetField(model, {{"1", 5, 450 * S, 90 * S}, {"7", 5, 460 * S, 91 * S}});
    PlaceOnTrack(model, {{0, 0}, {1, 10 * S}});
    const TCompetitorInfo& team = model.CompetitorList[0];
    EXPECT_EQ(TrackGap2UsText(model, team, true), "-");
    EXPECT_EQ(AheadUsText(model, team), "-");
    EXPECT_EQ(BehindUsText(model, team), "-");

    TCompetitorInfo inPit = model.CompetitorList[1];
    inPit.Status = QStringLiteral("In Pit");
    EXPECT_EQ(TrackGap2UsText(model, inPit, true), "-");
    EXPECT_EQ(TrackGap2UsText(model, inPit, false), "-");
    EXPECT_EQ(AheadUsText(model, inPit), "-");
    EXPECT_EQ(BehindUsText(model, inPit), "-");

    model.CompetitorList[0].Status = QStringLiteral("In Pit");
    PointViews(model);
    EXPECT_EQ(BehindUsText(model, model.CompetitorList[1]), "-");
}

TEST(TeamCarGaps, WalkSkipsPlacesBeyondTheOrderAndUnknownCars)
{
    RaceModel model;
    SetField(model, {{"1", 5, 450 * S, 90 * S}, {"7", 5, 460 * S, 91 * S}});
    PlaceOnTrack(model, {{0, 0}, {1, 10 * S}});
    model.LeaderTrackOrder.insert(2, TScoreboard{42, 0}); // names no competitor
    TCompetitorInfo far = model.CompetitorList[1];
    far.TrackPosition = 9; // beyond the end of the order
    EXPECT_EQ(BehindUsText(model, far), "10.000");
}

TEST(TeamCarGaps, TrackGapByCrossingsOfTheTeamCarsLastLine)
{
    RaceModel model;
    SetField(
        model,
        {{"1", 5, 450 * S, 90 * S}, {"7", 5, 455 * S, 91 * S}, {"8", 4, 380 * S, 91 * S}, {"9", 5, 455 * S, 91 * S}});
    TCompetitorInfo& team = model.CompetitorList[0];
    team.CurrentLapIndex = 6;
    team.Telemetry.CurrentTimeLine = 2;
    Cross(team, 6, 2, 480 * S);

    // Car 7 crossed line 2 of the same lap 4 s after the team car.
    TCompetitorInfo& same = model.CompetitorList[1];
    same.CurrentLapIndex = 6;
    Cross(same, 6, 2, 484 * S);
    // Car 8 runs a lap down: its latest crossing of line 2 is on lap 5, 30 s before the team car's,
    // so it runs 60 s behind on the team car's 90 s lap.
    TCompetitorInfo& lapDown = model.CompetitorList[2];
    lapDown.CurrentLapIndex = 6;
    Cross(lapDown, 5, 2, 450 * S);
    // Car 9 has not crossed line 2 on any lap.
    TCompetitorInfo& none = model.CompetitorList[3];
    none.CurrentLapIndex = 6;
    Cross(none, 6, 1, 470 * S);
    PointViews(model);

    EXPECT_EQ(TrackGap2UsText(model, model.CompetitorList[1], false), "4.000");
    EXPECT_EQ(TrackGap2UsText(model, model.CompetitorList[2], false), "60.000");
    EXPECT_EQ(TrackGap2UsText(model, model.CompetitorList[3], false), "");

    // Without a crossing of the team car on its lap in progress, nothing is compared.
    model.CompetitorList[0].Telemetry.CurrentTimeLine = 4;
    PointViews(model);
    EXPECT_EQ(TrackGap2UsText(model, model.CompetitorList[1], false), "");
}

TEST(TeamCarGaps, ReplayedCarsWalkTheReplayedTrackOrder)
{
    RaceModel model;
    SetField(model, {{"1", 5, 450 * S, 90 * S}, {"7", 5, 460 * S, 91 * S}});
    PlaceOnTrack(model, {{0, 0}, {1, 10 * S}});
    // The replayed moment: car 7 runs 4 s behind the team car; the live order is left as it was.
    model.ReplayState.Competitors = model.CompetitorList;
    model.ReplayState.Competitors[1].GapOnTrack = 4 * S;
    model.ReplayState.LeaderTrackOrder = model.LeaderTrackOrder;
    model.LeaderTrackOrder = TArrayOfScoreboard(1);
    model.ReplayState.Active = true;
    PointViews(model);
    EXPECT_EQ(BehindUsText(model, model.ReplayState.Competitors[1]), "4.000");
}

TEST(TeamCarGaps, MissingCrossingOrLapTimesGiveNoGap)
{
    RaceModel model;
    // The team car has its laps but neither a crossing time nor a lap time yet, as a feed that
    // starts in the middle of a race gives them.
    SetField(model, {{"1", 56, -1, 0}, {"7", 56, 500 * S, 90 * S}, {"8", 55, -1, 0}, {"9", 53, 400 * S, 90 * S}});
    PlaceOnTrack(model, {{0, 0}, {1, 4 * S}, {2, 5 * S}, {3, 6 * S}});
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[1]), "-.---");
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[2]), "-.---");
    EXPECT_EQ(BehindUsText(model, model.CompetitorList[1]), "4.000");
    EXPECT_EQ(AheadUsText(model, model.CompetitorList[1]), "-");

    // One lap apart, the lap time of the car that is a lap up is needed.
    model.CompetitorList[0].ElapsedTime = 450 * S;
    model.CompetitorList[1].Laps = 57;
    model.CompetitorList[1].LastLapTime = 0;
    PointViews(model);
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[1]), "-.---");
    EXPECT_EQ(FormatGap2Us(model, model.CompetitorList[3]), "3 L");
}
