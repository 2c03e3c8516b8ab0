/*
 * Checks how ProjectLapsToGo turns lap times into laps to go, and how AverageLapTime filters and
 * rounds. The time left, up to the session's length or the leader's projected finish, is divided
 * by a lap time, and the whole part plus 1 is the result, which announced or total laps can cap. A
 * car in position 1 also stores the projected finish in the session and projects the cars behind
 * it. The helpers build on each other: Lap makes the entries, GreenLaps and CarWithLaps the car,
 * and TimedSession the model with its views pointed.
 */
#include <gtest/gtest.h>

#include "model/projections.h"
#include "ordertestcars.h"

namespace {

// With the defaults the lap counts towards the green average, provided the lap before it was green
// too.
TLapTimes Lap(int64_t time, const QString& trackStatus = QStringLiteral("G"),
              const QString& status = QStringLiteral("T"))
{
    TLapTimes lap;
    lap.LapTime = time;
    lap.TrackStatus = trackStatus;
    lap.Status = status;
    return lap;
}

// A car whose lap list holds entry 0 and the given laps; Laps and ElapsedTime follow them.
TCompetitorInfo CarWithLaps(const QString& number, const QList<TLapTimes>& laps, int64_t elapsed)
{
    // The count leaves out entry 0, so LapTimes[n] is lap n and the list is one longer than Laps.
    TCompetitorInfo car = RaceCar(number, static_cast<int32_t>(laps.size()), elapsed);
    car.LapTimes = {TLapTimes{}};
    car.LapTimes.append(laps);
    car.LastLapTime = laps.isEmpty() ? 0 : laps.last().LapTime;
    car.TrackStatus = "G";
    // Not the leader: projecting this car leaves the other cars alone. Tests of the leader set the
    // position to 1 themselves.
    car.Position = 2;
    return car;
}

// The first lap never counts (nothing green before it): start with a green lap to lean on.
QList<TLapTimes> GreenLaps(std::initializer_list<int64_t> times)
{
    // The car has therefore done one lap more than the times given: seven times make eight laps.
    QList<TLapTimes> laps{Lap(99000)};
    for (int64_t time : times)
        laps << Lap(time);
    return laps;
}

// A live timed session of an hour with views pointed and the car in it.
void TimedSession(RaceModel& model, const ArrayOfCompetitors& cars, int32_t announced = 0)
{
    SetRaceSession(model);
    // In seconds, while lap and elapsed times are in milliseconds.
    model.CurrentSession.SessionLength = 3600;
    model.CurrentSession.LapsToGo = announced;
    model.CompetitorList = cars;
    TArrayOfScoreboard order;
    // Slot 0 of an ordering is unused, so the car at list index i takes place i + 1.
    ResetOrdering(order);
    for (qsizetype i = 0; i < cars.size(); ++i)
        order.append(TScoreboard{static_cast<int32_t>(i), 0});
    model.MainOrder = order;
    PointViews(model);
}

} // namespace

TEST(Projection, AveragesTheLastGreenLapsThatFollowGreenLaps)
{
    RaceModel model;
    QList<TLapTimes> laps{Lap(90000), Lap(91000), Lap(92000), Lap(120000, "Y"), Lap(93000), Lap(80000, "G", "TOWLAP"),
                          Lap(94000), Lap(95000)};
    TimedSession(model, {CarWithLaps("7", laps, 800000)});
    ProjectLapsToGo(model, model.CompetitorList[0]);

    const TCompetitorInfo& car = model.CompetitorList[0];
    // Laps 5 and 7 are green but follow the yellow and the towed lap, so they drop out: (95,000 +
    // 92,000 + 91,000) / 3 = 92,666.7, rounded up.
    EXPECT_EQ(car.AverageGreenLap, 92667); // laps 8, 3 and 2: a yellow or towed lap breaks the chain
    EXPECT_EQ(car.LapsToGo, 31);           // whole part of (3,600,000 - 800,000) / 92,667, plus 1
}

TEST(Projection, CarWithTheChequeredFlagHasNoLapsToGo)
{
    RaceModel model;
    TimedSession(model, {CarWithLaps("7", GreenLaps({90000, 90000}), 300000)}, 12);
    // The flag overrides the 12 announced laps and the time left, but the average is still worked
    // out.
    model.CompetitorList[0].TrackStatus = "K";
    ProjectLapsToGo(model, model.CompetitorList[0]);
    EXPECT_EQ(model.CompetitorList[0].AverageGreenLap, 90000);
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 0);
}

// The laps announced and the session's total, with the laps to go expected for a car that has done
// 8.
struct LapsCase
{
    int32_t announced;
    int32_t totalLaps;
    int32_t lapsToGo;
};

TEST(Projection, ShortSessionFollowsTheAnnouncedAndTheTotalLaps)
{
    // The announced count holds unless the total leaves fewer: 30 - 8 = 22 caps 40 but not 5, and
    // a total of 0 caps nothing. An announced 0 or 99999 gives 0 laps to go, even though the total
    // would leave 22.
    const LapsCase cases[] = {{5, 0, 5}, {5, 30, 5}, {40, 30, 22}, {99999, 30, 0}, {0, 30, 0}};
    for (const LapsCase& c : cases) {
        RaceModel model;
        TimedSession(model, {CarWithLaps("7", GreenLaps({90000, 90000, 90000, 90000, 90000, 90000, 90000}), 8)},
                     c.announced);
        // Set after the views were pointed, yet it must take effect. Reckoned by time, 60 s with 8
        // ms gone would give 1 lap, which none of the cases expects.
        model.CurrentSession.SessionLength = 60; // not above 60 s
        model.CurrentSession.TotalLaps = c.totalLaps;
        ProjectLapsToGo(model, model.CompetitorList[0]);
        EXPECT_EQ(model.CompetitorList[0].LapsToGo, c.lapsToGo) << c.announced << " of " << c.totalLaps;
    }
}

TEST(Projection, TimedSessionFallsBackToFastThenLastLapTime)
{
    RaceModel model;
    // No green lap means no green average, which forces the fallback to the fast lap, or to the
    // last lap for the car without one.
    QList<TLapTimes> yellow{Lap(100000, "Y"), Lap(100000, "Y")};
    TimedSession(model, {CarWithLaps("fast", yellow, 1000000), CarWithLaps("last", yellow, 1000000)}, 20);
    model.CompetitorList[0].FastTime = 95000;
    ProjectLapsToGo(model, model.CompetitorList[0]);
    ProjectLapsToGo(model, model.CompetitorList[1]);
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 20); // 28 by the fast lap, capped by the announced 20
    model.CurrentSession.LapsToGo = 0;
    ProjectLapsToGo(model, model.CompetitorList[0]);
    ProjectLapsToGo(model, model.CompetitorList[1]);
    // 2,600,000 ms are left: over 95,000 that is 27 whole laps plus 1. The 100 s car divides
    // evenly into 26 and still gets the extra lap.
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 28);
    EXPECT_EQ(model.CompetitorList[1].LapsToGo, 27); // by its last lap of 100 s
}

TEST(Projection, LeaderWithoutGreenAverageProjectsByItsLastLap)
{
    RaceModel model;
    TimedSession(model, {CarWithLaps("L", {Lap(100000, "Y"), Lap(100000, "Y")}, 1000000)});
    TCompetitorInfo& leader = model.CompetitorList[0];
    leader.Position = 1;
    // Two lap times are at work: the laps to go come from this fast lap (27 + 1 = 28), while the
    // projected finish uses the last lap of 100 s, giving 3,800 s.
    leader.FastTime = 95000;
    ProjectLapsToGo(model, leader);
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 28);
    EXPECT_EQ(model.ProjectionLapTime, 100000);
    EXPECT_EQ(model.CurrentSession.ProjectedLaps, 28);
    EXPECT_DOUBLE_EQ(model.CurrentSession.ProjectedFinish, (28 * 100000 + 1000000) / 1000.0);
}

TEST(Projection, LeaderWithGreenAverageProjectsByItAndAnHourLapChangesNothing)
{
    RaceModel model;
    TimedSession(model, {CarWithLaps("L", GreenLaps({90000, 90000, 90000}), 1000000)});
    model.CompetitorList[0].Position = 1;
    ProjectLapsToGo(model, model.CompetitorList[0]);
    // 2,600,000 / 90,000 is 28.9, so 28 + 1; the finish is then 3,610 s, past the session's 3,600
    // s because the last lap is completed.
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 29);
    EXPECT_EQ(model.ProjectionLapTime, 90000);
    EXPECT_DOUBLE_EQ(model.CurrentSession.ProjectedFinish, (29 * 90000 + 1000000) / 1000.0);

    RaceModel stalled;
    TimedSession(stalled, {CarWithLaps("L", {Lap(3600000, "Y")}, 3600000)});
    // Ten hours, so that time is left after the hour-long lap. That lap time is recorded, but the
    // earlier finish must survive it.
    stalled.CurrentSession.SessionLength = 36000;
    stalled.CurrentSession.ProjectedFinish = 1234.5;
    stalled.CompetitorList[0].Position = 1;
    ProjectLapsToGo(stalled, stalled.CompetitorList[0]);
    EXPECT_EQ(stalled.ProjectionLapTime, 3600000);
    EXPECT_DOUBLE_EQ(stalled.CurrentSession.ProjectedFinish, 1234.5);
}

TEST(Projection, LeaderProjectsTheFieldToItsFinish)
{
    RaceModel model;
    ArrayOfCompetitors cars{CarWithLaps("L", GreenLaps({90000, 90000, 90000}), 1000000), TestCar("same"),
                            TestCar("lapped"), TestCar("none"), TestCar("team")};
    cars[0].Position = 1;
    // The limit for the gap to the leader. "lapped" is 150,000 ms behind, more than this, so it is
    // reckoned from the leader's elapsed time; from its own it would get 21 laps instead of 19.
    cars[0].LastLapTime = 100000;
    cars[1].ElapsedTime = 950000; // less than a last lap of the leader behind: its own time counts
    cars[1].AverageGreenLap = 100000;
    cars[2].ElapsedTime = 850000;
    cars[2].AverageGreenLap = 95000;
    // Without an average there is nothing to project by, so this value must stay.
    cars[3].LapsToGo = 77;
    cars[4].ElapsedTime = 900000;
    cars[4].AverageLapOverride = 120000;
    TimedSession(model, cars, 20);
    // Makes "team" the reference car, whose override is used as its average.
    model.ReferenceCompetitor.Number = "team";
    ProjectLapsToGo(model, model.CompetitorList[0]);

    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 20);
    // The leader's 29 laps by time are capped at the announced 20: 20 * 90,000 + 1,000,000 ms.
    EXPECT_DOUBLE_EQ(model.CurrentSession.ProjectedFinish, 2800.0);
    EXPECT_EQ(model.CompetitorList[1].LapsToGo, 19); // (2,800,000 - 950,000) / 100,000 + 1
    EXPECT_EQ(model.CompetitorList[2].LapsToGo, 19); // from the leader's time: 1,800,000 / 95,000 + 1
    EXPECT_EQ(model.CompetitorList[3].LapsToGo, 77);
    EXPECT_EQ(model.CompetitorList[4].LapsToGo, 16); // its own average: 1,900,000 / 120,000 + 1
}

TEST(Projection, CarBehindProjectsToTheLeadersFinish)
{
    RaceModel model;
    TimedSession(model, {CarWithLaps("7", GreenLaps({100000, 100000}), 950000)}, 20);
    // In seconds. (2,800,000 - 950,000) / 100,000 gives 18 + 1 = 19; by the session's length it
    // would be 27, capped at 20.
    model.CurrentSession.ProjectedFinish = 2800;
    ProjectLapsToGo(model, model.CompetitorList[0]);
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 19);
}

TEST(Projection, TeamCarOverrideInATimedSessionWithoutTotalLaps)
{
    RaceModel model;
    TimedSession(model, {CarWithLaps("team", GreenLaps({90000}), 1000000)});
    // 26 + 1 = 27 laps by this time; its green average of 90 s would give 29.
    model.CompetitorList[0].AverageLapOverride = 100000;
    model.CompetitorList[0].Position = 3;
    model.ReferenceCompetitor.Number = "team";
    ProjectLapsToGo(model, model.CompetitorList[0]);
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 27); // by its override, not the missing total laps

    model.CurrentSession.TotalLaps = 20;
    ProjectLapsToGo(model, model.CompetitorList[0]);
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 18); // 20 laps less the 2 done
}

TEST(Projection, ReplayLeavesTheLiveSessionUnchanged)
{
    RaceModel model;
    TimedSession(model, {RaceCar("live", 1, 1000)});
    const TSessionInfo live = model.CurrentSession;
    model.ReplayState.Active = true;
    // Copied so that the replay has the same session length; from here on the two sessions are
    // separate.
    model.ReplayState.Session = model.CurrentSession;
    model.ReplayState.Competitors = {CarWithLaps("L", GreenLaps({90000, 90000, 90000}), 1000000)};
    model.ReplayState.Competitors[0].Position = 1;
    model.ReplayState.MainOrder = OrderOf({0});
    ProjectLapsToGo(model, model.ReplayState.Competitors[0]);

    EXPECT_EQ(model.CurrentSession, live);
    EXPECT_EQ(model.ReplayState.Session.ProjectedLaps, 29);
    EXPECT_DOUBLE_EQ(model.ReplayState.Session.ProjectedFinish, (29 * 90000 + 1000000) / 1000.0);
    // The views were last pointed at the live lists, so the projection itself must have pointed
    // them at the replay.
    EXPECT_EQ(&model.ViewCompetitors(), &model.ReplayState.Competitors);
}

TEST(Projection, CarWhoseLapListLacksLapsIsNotProjected)
{
    RaceModel model;
    TCompetitorInfo car = CarWithLaps("7", GreenLaps({90000, 90000}), 300000);
    // The list ends at lap 3, so laps up to 9 cannot be read and the earlier 5 laps to go must
    // stay.
    car.Laps = 9;
    car.LapsToGo = 5;
    TimedSession(model, {car});
    ProjectLapsToGo(model, model.CompetitorList[0]);
    EXPECT_EQ(model.CompetitorList[0].LapsToGo, 5);

    // A list one short of its last lap: that lap is not read.
    model.CompetitorList[0].Laps = 4;
    ProjectLapsToGo(model, model.CompetitorList[0]);
    EXPECT_EQ(model.CompetitorList[0].AverageGreenLap, 90000);
}

TEST(AverageLapTime, CountsLapsBelowTheThresholdThatMatchTheFilters)
{
    RaceModel model;
    model.MaxLapTime = 100000;
    const TLapTimesArray none;
    EXPECT_EQ(AverageLapTime(model, none, 0, "", ""), 0);
    // A threshold of 0 stands for MaxLapTime, and a lap equal to the threshold is not below it, so
    // neither lap counts. A threshold of 200,000 takes both.
    const TLapTimesArray slow{Lap(100000), Lap(150000)};
    EXPECT_EQ(AverageLapTime(model, slow, 0, "", ""), 0);
    EXPECT_EQ(AverageLapTime(model, slow, 200000, "", ""), 125000);

    const TLapTimesArray laps{TLapTimes{}, Lap(90001, "G"), Lap(90002, "g", "t"), Lap(95000, "Y"),
                              Lap(80000, "G", "P")};
    EXPECT_EQ(AverageLapTime(model, laps, 0, "g", ""), 86668);    // (90001 + 90002 + 80000) / 3
    EXPECT_EQ(AverageLapTime(model, laps, 0, "G", "T"), 90002);   // 90001.5 to the even neighbour
    // The lap of 90,002 equals the threshold and drops out, as does entry 0, so the sum is divided
    // by 2: 85,000.5 goes down to the even 85,000.
    EXPECT_EQ(AverageLapTime(model, laps, 90002, "", ""), 85000); // (90001 + 80000) / 2, half to even
}
