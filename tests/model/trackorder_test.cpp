#include <gtest/gtest.h>

#include "model/trackorder.h"
#include "ordertestcars.h"

namespace {

// A car that last crossed timing line `line` at `elapsed`.
TCompetitorInfo CarAtLine(const QString& number, int32_t line, int32_t elapsed, int32_t laps = 3)
{
    TCompetitorInfo car = RaceCar(number, laps, 100000 * laps);
    car.Telemetry.LineIndex = line;
    car.Telemetry.CurrentTimeLine = line;
    car.Telemetry.LineElapsed = elapsed;
    car.SectionEntryElapsed = elapsed;
    return car;
}

TCompetitorInfo PitCar(const QString& number, int32_t line, int32_t pitEntry = 0)
{
    TCompetitorInfo car = CarAtLine(number, line, 0);
    car.Status = "IN PIT";
    if (pitEntry > 0) {
        TSectionTimes stop;
        stop.EntryTime = pitEntry;
        car.PitLaneTimes = {stop};
    }
    return car;
}

QList<int32_t> TrackPositions(const ArrayOfCompetitors& cars)
{
    return FieldOf(cars, &TCompetitorInfo::TrackPosition);
}

// A track of three timing lines; gaps with `divisor` time units a millisecond.
void GapSession(RaceModel& model, int32_t divisor, int32_t timeDigits, int32_t liveDigits)
{
    model.CurrentSession.TimeDivisor = divisor;
    model.CurrentSession.TimeDigits = timeDigits;
    model.LiveSectionDigits = liveDigits;
    model.TrackModel.TimeLines.resize(3);
}

} // namespace

TEST(TrackOrder, CarsAtTheSameLineStandByCrossingTimeOrElseByPosition)
{
    RaceModel model;
    ArrayOfCompetitors cars{CarAtLine("late", 2, 5000), CarAtLine("ahead", 3, 9000), CarAtLine("early", 2, 4000),
                            CarAtLine("p2", 1, 0),      CarAtLine("p1", 1, 0),       CarAtLine("zero", 2, 0)};
    cars[3].Position = 2;
    cars[4].Position = 1;
    StartSession(model, cars, "P");
    ComputeTrackOrder(model, false);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.TrackOrder),
              (QStringList{"ahead", "zero", "early", "late", "p1", "p2"}));
    ASSERT_GT(model.TrackOrder.size(), 1);
    EXPECT_EQ(model.TrackOrder[1].Value, 4); // entry values are the current laps
    // Outside races the order from the leader is the track order.
    EXPECT_EQ(model.LeaderTrackOrder, model.TrackOrder);
    EXPECT_EQ(TrackPositions(model.CompetitorList), (QList<int32_t>{4, 1, 3, 6, 5, 2}));
}

TEST(TrackOrder, CarBackAtTheBlendLineRunsOnTrackAndPpsIsInNoOrder)
{
    RaceModel model;
    model.BlendLineName = "BL";
    ArrayOfCompetitors cars{CarAtLine("run", 2, 500), PitCar("blend", 4),       PitCar("PPS", 4),
                            PitCar("lane", 4),        CarAtLine("off", 5, 100), CarAtLine("gone", 5, 100)};
    cars[1].Telemetry.LastLine = "BL";
    cars[3].Telemetry.LastLine = "PI";
    cars[4].Status = "(Active)";
    cars[5].ActiveNumber.clear();
    cars[5].TrackPosition = 8;
    StartSession(model, cars, "P");
    ComputeTrackOrder(model, false);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.TrackOrder), (QStringList{"blend", "run"}));
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.PitLaneOrder), (QStringList{"lane"}));
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LeaderTrackOrder), (QStringList{"blend", "run", "lane"}));
    EXPECT_EQ(TrackPositions(model.CompetitorList), (QList<int32_t>{2, 1, 0, 3, 0, 0}));
}

TEST(TrackOrder, MergedPitLaneStandsByPitEntryTime)
{
    RaceModel model;
    ArrayOfCompetitors cars{PitCar("none", 7), PitCar("second", 5, 3000), PitCar("zero", 7), PitCar("first", 4, 2000)};
    cars[2].PitLaneTimes = {TSectionTimes{}}; // a stop without a pit entry time
    StartSession(model, cars);
    ComputeTrackOrder(model, true);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.PitLaneOrder),
              (QStringList{"first", "second", "none", "zero"}));
}

TEST(TrackOrder, PitLaneByLineWithCarsPastThePitInLineFirst)
{
    RaceModel model;
    model.PitInLineIndex = 6;
    ArrayOfCompetitors cars{PitCar("early", 3), PitCar("in", 6), PitCar("out", 7), PitCar("late", 3)};
    cars[0].Telemetry.SampleTime = 10.0;
    cars[3].Telemetry.SampleTime = 9.0;
    StartSession(model, cars);
    ComputeTrackOrder(model, false);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.PitLaneOrder), (QStringList{"out", "in", "late", "early"}));
}

TEST(TrackOrder, RaceOrderFromTheLeaderWrapsRoundTheLapThenThePitLane)
{
    RaceModel model;
    ArrayOfCompetitors cars{CarAtLine("lapped", 5, 1000, 9), CarAtLine("leader", 3, 900, 10),
                            CarAtLine("second", 2, 800, 10), PitCar("pit", 1), CarAtLine("last", 1, 700, 9)};
    cars[0].LapsBehindLeader = 0;
    cars[4].LapsBehindLeader = 0;
    StartSession(model, cars);
    model.MainOrder = OrderOf({1, 2, 0, 4, 3});
    model.MainOrder[1].Value = 10;                              // the leader of the running order has laps
    model.LeaderTrackOrder = OrderOf({0, 1, 2, 3, 4, 0, 1, 2}); // an earlier, longer moment
    ComputeTrackOrder(model, false);

    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.TrackOrder),
              (QStringList{"lapped", "leader", "second", "last"}));
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LeaderTrackOrder),
              (QStringList{"leader", "second", "last", "lapped", "pit"}));
    EXPECT_EQ(TrackPositions(model.CompetitorList), (QList<int32_t>{4, 1, 2, 5, 3}));
    EXPECT_EQ(model.CompetitorList[4].LapsBehindLeader, 1); // behind the leader within the lap, a lap down
    EXPECT_EQ(model.CompetitorList[0].LapsBehindLeader, 0); // ahead of the leader on the track: not refined
}

// The leader is the first car on the track on the highest lap wherever it stands in the track
// order, near its head, at its end or anywhere between; a later car on that lap is not the leader.
TEST(TrackOrder, LeaderIsTheFirstCarOnTheHighestLapWhereverItStands)
{
    constexpr int count = 21;
    for (const int leaderSlot : {1, 2, 7, 8, 9, 10, 16, 17, 18, 20, 21}) {
        // The car in track slot k has crossed line count + 1 - k: further round the lap first.
        ArrayOfCompetitors cars;
        for (int k = 1; k <= count; ++k) {
            const bool onHighestLap = k == leaderSlot || k == leaderSlot + 3;
            cars.append(CarAtLine(QString::number(k), count + 1 - k, 1000 * k, onHighestLap ? 10 : 9));
        }
        RaceModel model;
        StartSession(model, cars);
        model.MainOrder = OrderOf({0, 1});
        model.MainOrder[1].Value = 10; // the leader of the running order has laps
        ForgetKeptTrackOrder();
        ComputeTrackOrder(model, false);

        QStringList expected;
        for (int k = leaderSlot; k <= count; ++k)
            expected << QString::number(k);
        for (int k = 1; k < leaderSlot; ++k)
            expected << QString::number(k);
        EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LeaderTrackOrder), expected) << leaderSlot;
        EXPECT_EQ(model.CompetitorList[leaderSlot - 1].TrackPosition, 1) << leaderSlot;
    }
}

// From one rebuild to the next, the leader follows the highest lap as cars gain a lap and as one
// that had the highest lap goes back to the lap before.
TEST(TrackOrder, LeaderFollowsTheHighestLapFromOneRebuildToTheNext)
{
    struct Step
    {
        const char* name;
        int car;  // the car (its number) whose current lap changes; 0: none
        int laps; // laps it gains, or loses when negative
        QString leader;
    };
    const Step steps[] = {
        {"first rebuild", 0, 0, "3"},
        {"the last car on the track gains two laps", 5, 2, "5"},
        {"and loses them again", 5, -2, "3"},
        {"the first car on the track gains a lap", 1, 1, "1"},
        {"the car that led goes back a lap", 3, -1, "1"},
        {"and the first car too: every car on the same lap", 1, -1, "1"},
    };
    ArrayOfCompetitors cars;
    for (int k = 1; k <= 5; ++k)
        cars.append(CarAtLine(QString::number(k), 6 - k, 1000 * k, k == 3 ? 10 : 9));
    RaceModel model;
    StartSession(model, cars);
    model.MainOrder = OrderOf({0, 1});
    model.MainOrder[1].Value = 10; // the leader of the running order has laps
    ForgetKeptTrackOrder();
    for (const Step& step : steps) {
        if (step.car > 0)
            model.CompetitorList[step.car - 1].CurrentLapIndex += step.laps;
        ComputeTrackOrder(model, false);
        ASSERT_GE(model.LeaderTrackOrder.size(), 2) << step.name;
        EXPECT_EQ(model.CompetitorList[model.LeaderTrackOrder[1].CompetitorIndex].Number, step.leader) << step.name;
    }
}

TEST(TrackOrder, BeforeTheStartTheLeaderIsTheCarAtPositionOne)
{
    RaceModel model;
    ArrayOfCompetitors cars{CarAtLine("front", 3, 300, 0), CarAtLine("pole", 2, 200, 0), CarAtLine("back", 1, 100, 0)};
    cars[1].Position = 1;
    cars[0].Position = 2;
    StartSession(model, cars);
    model.MainOrder = OrderOf({1, 0, 2}); // its leader has no lap (value 0)
    ComputeTrackOrder(model, false);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LeaderTrackOrder), (QStringList{"pole", "back", "front"}));

    // Without a car at position 1 on the track no leader is found: only the pit lane is placed.
    model.CompetitorList[1].Position = 4;
    model.CompetitorList.append(PitCar("pit", 1));
    PointViews(model);
    ComputeTrackOrder(model, false);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LeaderTrackOrder), (QStringList{"pit"}));
    EXPECT_EQ(TrackPositions(model.CompetitorList), (QList<int32_t>{0, 0, 0, 1}));
}

TEST(TrackOrder, CarWithoutLapsIsOnItsFirstLapOnceStarted)
{
    RaceModel model;
    ArrayOfCompetitors cars{CarAtLine("timed", 1, 50, 0), CarAtLine("sampled", 1, 40, 0), CarAtLine("waiting", 1, 0, 0),
                            CarAtLine("crossed", 1, 30, 0)};
    cars[0].ElapsedTime = 5;
    cars[1].ElapsedTime = -1;
    cars[1].Telemetry.SampleTime = 45000.5;
    cars[2].ElapsedTime = -1;
    cars[2].Telemetry.SampleTime = 44999.0;
    cars[2].CurrentLapIndex = 7;
    // Its crossing after the start began its first lap, before the start date-time is known.
    cars[3].ElapsedTime = -1;
    cars[3].CurrentLapIndex = 1;
    StartSession(model, cars, "P");
    model.CurrentSession.StartDateTime = 45000.0;
    ComputeTrackOrder(model, false);
    EXPECT_EQ(model.CompetitorList[0].CurrentLapIndex, 1);
    EXPECT_EQ(model.CompetitorList[1].CurrentLapIndex, 1);
    EXPECT_EQ(model.CompetitorList[2].CurrentLapIndex, 0);
    EXPECT_EQ(model.CompetitorList[3].CurrentLapIndex, 1);
    model.CurrentSession.StartDateTime = 0;
    ComputeTrackOrder(model, false);
    EXPECT_EQ(model.CompetitorList[3].CurrentLapIndex, 1);
}

TEST(TrackOrder, TeamCarCopyIsTaken)
{
    RaceModel model;
    StartSession(model, {CarAtLine("a", 1, 10), CarAtLine("team", 2, 20)});
    model.TeamCarIndex = 1;
    ComputeTrackOrder(model, false);
    EXPECT_EQ(model.ReferenceCompetitor, model.CompetitorList[1]);
    model.TeamCarIndex = 5; // not a car: the copy stays
    model.CompetitorList[1].Laps = 99;
    ComputeTrackOrder(model, false);
    EXPECT_EQ(model.ReferenceCompetitor.Laps, 3);
}

struct GapCase
{
    int32_t gap;
    const char* text;
};

TEST(GapOnTrackText, ClosenessMarkers)
{
    RaceModel model;
    GapSession(model, 10, 4, 3);
    const GapCase cases[] = {
        {500, "**0.050"}, {3000, "*0.300"}, {12000, "1.200"}, {1500, "+0.150"},
        {2500, "*0.250"}, {5000, "0.500"},  {999, "**0.100"}}; // rounds to 0.100 s but is still below it
    for (const GapCase& c : cases) {
        TCompetitorInfo car = CarAtLine("1", 2, 100);
        car.GapOnTrack = c.gap;
        UpdateGapOnTrackText(model, car);
        EXPECT_EQ(car.GapOnTrackText, QString::fromLatin1(c.text)) << c.gap;
    }
}

TEST(GapOnTrackText, OneCarsTextFollowsItsGaps)
{
    RaceModel model;
    GapSession(model, 10, 4, 3);
    TCompetitorInfo car = CarAtLine("1", 2, 100);
    const GapCase cases[] = {
        {500, "**0.050"}, {612340, "1:01.234"}, {3000, "*0.300"}, {3000, "*0.300"}, {1500, "+0.150"}};
    for (const GapCase& c : cases) {
        car.GapOnTrack = c.gap;
        UpdateGapOnTrackText(model, car);
        EXPECT_EQ(car.GapOnTrackText, QString::fromLatin1(c.text)) << c.gap;
    }
}

TEST(GapOnTrackText, NoGapKeepsTheTextAndAnInactiveCarLosesIt)
{
    RaceModel model;
    GapSession(model, 1, 3, 4);
    TCompetitorInfo car = CarAtLine("1", 2, 100);
    car.GapOnTrackText = "*0.300";
    UpdateGapOnTrackText(model, car);
    EXPECT_EQ(car.GapOnTrackText, "*0.300");

    car.Telemetry.CurrentTimeLine = 3; // a line the track does not have
    car.GapOnTrack = 1200;
    UpdateGapOnTrackText(model, car);
    EXPECT_TRUE(car.GapOnTrackText.isEmpty());

    car.Telemetry.CurrentTimeLine = 1;
    UpdateGapOnTrackText(model, car);
    EXPECT_EQ(car.GapOnTrackText, "1.200");
    car.Status = "In Pit";
    UpdateGapOnTrackText(model, car);
    EXPECT_TRUE(car.GapOnTrackText.isEmpty());
}
