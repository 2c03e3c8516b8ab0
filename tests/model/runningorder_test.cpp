/*
 * Checks how ComputeRunningOrder ranks the cars in view and what it derives from the ranking:
 * positions, the gaps to the leader and to the car in front, and the session's leader and lap. A
 * test fills a model, has its views pointed through StartSession or PointViews, computes, and then
 * compares car numbers by place and fields by list index. Run type, track status and session state
 * choose between race order, order by fast time and the starting grid. The last test covers
 * FindBiggestMover, which reads only start and current positions.
 */
#include <gtest/gtest.h>

#include "model/runningorder.h"
#include "ordertestcars.h"
#include "support/modelbuilder.h"

namespace {

// The result is in list order, not in order of place: {4, 1, 2, 3, 5} means that the first car of
// the list is fourth.
QList<int32_t> Positions(const ArrayOfCompetitors& cars)
{
    return FieldOf(cars, &TCompetitorInfo::Position);
}

} // namespace

TEST(RunningOrder, RaceOrdersByLapsThenElapsedTimeAndTiesKeepListOrder)
{
    RaceModel model;
    // B leads on laps despite the longest elapsed time. C and D tie at 990000 and stay in list
    // order ahead of A, and E, with no lap and no elapsed time, comes last.
    StartSession(model, {RaceCar("A", 10, 1000000), RaceCar("B", 11, 1100000), RaceCar("C", 10, 990000),
                         RaceCar("D", 10, 990000), RaceCar("E", 0, -1)});
    ComputeRunningOrder(model);

    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), (QStringList{"B", "C", "D", "A", "E"}));
    EXPECT_EQ(Positions(model.CompetitorList), (QList<int32_t>{4, 1, 2, 3, 5}));
    ASSERT_GT(model.MainOrder.size(), 1);
    EXPECT_EQ(model.MainOrder[1].Value, 11); // entry values are the laps
    // The addresses are compared: the view is the main order itself, not an equal copy.
    EXPECT_EQ(&model.ViewOrder(), &model.MainOrder);
    EXPECT_EQ(model.CurrentSession.LeaderNumber, "B");
    // The leader has completed 11 laps, so the session is on lap 12.
    EXPECT_EQ(model.CurrentSession.CurrentLap, 12); // the leader's current lap
}

TEST(RunningOrder, SeededRaceGivesTheLapsAndElapsedTimeOrder)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 25;
    params.laps = 30;
    params.seed = 11;
    BuildRaceModel(model, params);
    // The builder's own order is the expected result. It has to be copied before the reset below,
    // which makes the computation start without it.
    const TArrayOfScoreboard built = model.MainOrder;
    ResetOrdering(model.MainOrder);
    PointViews(model);
    ComputeRunningOrder(model);
    ASSERT_EQ(model.MainOrder.size(), built.size());
    // Places count from 1; entry 0 of an order holds no place.
    for (qsizetype k = 1; k < built.size(); ++k)
        EXPECT_EQ(model.MainOrder[k].CompetitorIndex, built[k].CompetitorIndex) << "place " << k;
}

TEST(RunningOrder, GridBeforeTheStartStandsByStartPositionInTheViewOnly)
{
    RaceModel model;
    ArrayOfCompetitors cars{TestCar("A"), TestCar("B"), TestCar("C"), TestCar("D")};
    cars[0].StartPosition = 3;
    cars[1].StartPosition = 0; // takes its list place: 2
    cars[2].StartPosition = 1;
    cars[3].StartPosition = 9; // beyond the field: positioned, but in no slot
    StartSession(model, cars);
    // This status together with this session state selects the grid instead of the race order.
    model.ViewSession.TrackStatus = "U";
    model.ViewSession.SessionState = "Waiting to Begin";
    // The reverse of the list puts car 0 in the fourth place, which is what slot 4 of the view
    // still shows after the grid is laid over it.
    model.MainOrder = OrderOf({3, 2, 1, 0});
    ComputeRunningOrder(model);

    // A appears twice: in slot 3 by its start position and in slot 4 as the entry left over from
    // the main order. D, with start position 9, appears nowhere.
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.ViewOrder()), (QStringList{"C", "B", "A", "A"}));
    ASSERT_GT(model.ViewOrder().size(), 4);
    EXPECT_EQ(model.ViewOrder()[4].CompetitorIndex, 0); // no car claimed slot 4: it keeps what it held
    EXPECT_EQ(Positions(model.CompetitorList), (QList<int32_t>{3, 2, 1, 9}));
    EXPECT_EQ(model.CompetitorList[1].StartPosition, 2);
    // The grid went into a separate order, so the main order keeps the sequence set above.
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), (QStringList{"D", "C", "B", "A"}));

    PointViews(model); // pointed again, the view shows the main order
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.ViewOrder()), (QStringList{"D", "C", "B", "A"}));
}

TEST(RunningOrder, OrderAfterTheGridIsTheMainOrderAgain)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("A", 1, 95000), RaceCar("B", 1, 90000)};
    cars[0].StartPosition = 1;
    cars[1].StartPosition = 2;
    StartSession(model, cars);
    model.ViewSession.TrackStatus = "U";
    model.ViewSession.SessionState = "Waiting to Begin";
    ComputeRunningOrder(model);
    // Arranging the grid wrote nothing to the main order.
    EXPECT_TRUE(model.MainOrder.isEmpty());

    // The track status alone ends the grid, as the session state still reads as waiting.
    model.ViewSession.TrackStatus = "G";
    ComputeRunningOrder(model);
    // B started second but has the shorter elapsed time, 90000 against 95000, so this is the race
    // order and no longer the grid.
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), (QStringList{"B", "A"}));
    // The view returned to the main order within the computation, without another call to
    // PointViews.
    EXPECT_EQ(&model.ViewOrder(), &model.MainOrder);
}

TEST(RunningOrder, RaceWhoseLeaderHasNoLapKeepsTheFeedOrder)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("A", 1, 95000), RaceCar("B", 0, -1)};
    // Positions 7 and 8 do not exist in a field of two, so any new numbering would show.
    cars[0].Position = 7;
    cars[1].Position = 8;
    StartSession(model, cars);
    // B, without a lap, heads the order held so far. A has completed a lap and would go ahead if
    // the cars were ranked.
    model.MainOrder = OrderOf({1, 0});
    ComputeRunningOrder(model);

    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), (QStringList{"B", "A"}));
    EXPECT_EQ(Positions(model.CompetitorList), (QList<int32_t>{7, 8}));
    // The computation sets no leader either when it leaves the order alone.
    EXPECT_TRUE(model.CurrentSession.LeaderNumber.isEmpty());
}

TEST(RunningOrder, UnrankedCarsStandOnceAfterTheRankedOnes)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("P1", 12, 1000), RaceCar("7", 3, 300000), RaceCar("8", 0, -1),
                            RaceCar("9", 5, 500000), RaceCar("10", 4, 400000)};
    cars[2].Status = "In Pit"; // no elapsed time and in the pit
    // An empty active number is enough to leave a car unranked: with its 4 laps it would otherwise
    // stand second.
    cars[4].ActiveNumber.clear();
    StartSession(model, cars);
    model.MainOrder = OrderOf({0, 1, 2, 3, 4, 0, 1}); // longer than the field: cut
    ComputeRunningOrder(model);

    // Only "9" and "7" are ranked. "P1" has the most laps of all, 12, yet follows them, and the
    // unranked cars keep their sequence among themselves.
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), (QStringList{"9", "7", "P1", "8", "10"}));
    EXPECT_EQ(Positions(model.CompetitorList), (QList<int32_t>{3, 2, 4, 1, 5}));
    ASSERT_GT(model.MainOrder.size(), 3);
    EXPECT_EQ(model.MainOrder[3].Value, 12); // an unranked car's entry holds its laps too
}

TEST(RunningOrder, PracticeOrdersByFastTimeThenSecondTimeThenLaps)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("slow", 5, 500000), RaceCar("second", 8, 800000), RaceCar("first", 8, 810000),
                            RaceCar("best", 3, 300000), RaceCar("busy", 7, 700000),   RaceCar("none", 7, 650000),
                            RaceCar("nowhere", 7, -1)};
    cars[1].FastTime = 90000;
    cars[1].SecondFastTime = 91000;
    cars[2].FastTime = 90000;
    cars[2].SecondFastTime = 90500;
    cars[3].FastTime = 89000;
    StartSession(model, cars);
    model.ViewSession.RunType = "P";
    ComputeRunningOrder(model);

    // "first" beats "second" on the second time, 90500 against 91000. The cars without a fast time
    // go by laps and then by elapsed time, so "none" with 650000 precedes "busy" with 700000.
    // "nowhere" has no elapsed time but as many laps, which keeps it ahead of "slow" with 5.
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder),
              (QStringList{"best", "first", "second", "none", "busy", "nowhere", "slow"}));
    const TCompetitorInfo& first = model.CompetitorList[2];
    EXPECT_EQ(first.TimeBehindLeader, 1000);
    EXPECT_EQ(first.DiffText, "1.000");
    // The car in front is also the leader, so both differences are 90000 - 89000.
    EXPECT_EQ(first.TimeBehindNext, 1000);
    EXPECT_TRUE(model.CompetitorList[1].GapText.isEmpty());  // the same fast time as the car in front: no text
    EXPECT_TRUE(model.CompetitorList[3].DiffText.isEmpty()); // the leader's texts are empty
    EXPECT_EQ(model.ViewSession.TotalLaps, 5);               // laps of the car in the last slot
    EXPECT_EQ(model.CurrentSession.LeaderNumber, "best");
    EXPECT_EQ(model.CurrentSession.CurrentLap, 0); // only a race sets the session lap
}

TEST(RunningOrder, PracticeTieGoesBySecondTimeOnlyWhenBothCarsHaveOne)
{
    // Same fastest time; only "timed" has a second timed lap. Neither goes ahead of the other (not
    // the car with the second time, nor the one without it or with more laps): they keep list order.
    TCompetitorInfo timed = RaceCar("timed", 5, 500000);
    timed.FastTime = 90000;
    timed.SecondFastTime = 91000;
    TCompetitorInfo untimed = RaceCar("untimed", 6, 600000);
    untimed.FastTime = 90000;
    // Two timed laps do not help this car, since the fastest time is compared first.
    TCompetitorInfo slower = RaceCar("slower", 9, 900000);
    slower.FastTime = 95000;
    slower.SecondFastTime = 96000;
    struct Case
    {
        const char* runType;
        ArrayOfCompetitors cars;
        QStringList order;
    };
    // Each tie is listed both ways round, for practice and for qualifying, so a preference for
    // either car would fail one case of the pair.
    const Case cases[] = {
        {"P", {slower, timed, untimed}, {"timed", "untimed", "slower"}},
        {"P", {slower, untimed, timed}, {"untimed", "timed", "slower"}},
        {"Q", {timed, untimed, slower}, {"timed", "untimed", "slower"}},
        {"Q", {untimed, timed, slower}, {"untimed", "timed", "slower"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runType) + ": " + c.order.join(" ").toStdString());
        RaceModel model;
        StartSession(model, c.cars, c.runType);
        ComputeRunningOrder(model);
        EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), c.order);
    }
}

TEST(RunningOrder, EmptyRunTypeCountsAsT)
{
    RaceModel model;
    StartSession(model, {RaceCar("1", 2, 2000)});
    model.ViewSession.RunType = "";
    ComputeRunningOrder(model);
    // The default is written back to the session in view, and the car is still placed.
    EXPECT_EQ(model.ViewSession.RunType, "T");
    EXPECT_EQ(model.CompetitorList[0].Position, 1);
}

TEST(RunningOrder, RaceDifferencesInLapsAndTimes)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("L", 10, 1000000), RaceCar("prev", 9, 950000), RaceCar("two", 8, 800000),
                            RaceCar("one", 8, 810000), RaceCar("far", 6, 700000)};
    cars[0].Telemetry.CurrentTimeLine = 2;
    cars[2].Telemetry.CurrentTimeLine = 1; // behind the leader within the lap: 2 laps
    cars[3].Telemetry.CurrentTimeLine = 4; // ahead of the leader within the lap: 1 lap
    StartSession(model, cars);
    ComputeRunningOrder(model);

    // The checks below take the list index for the place, so the test stops here if the order is
    // different.
    ASSERT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), (QStringList{"L", "prev", "two", "one", "far"}));
    const TCompetitorInfo& leader = model.CompetitorList[0];
    EXPECT_EQ(leader.DiffText, "0.000");
    EXPECT_EQ(leader.GapText, "---");
    EXPECT_EQ(leader.TimeBehindNext, 0);

    // Not yet at the line the leader crossed: behind the leader's previous crossing.
    const TCompetitorInfo& previous = model.CompetitorList[1];
    EXPECT_EQ(previous.LapsBehindLeader, 0);
    // The leader's last lap took 90000, which puts its previous crossing at 910000. The car
    // crossed at 950000, 40000 later, and counts as on the same lap although it has one lap fewer.
    EXPECT_EQ(previous.TimeBehindLeader, 950000 - (1000000 - 90000));
    EXPECT_EQ(previous.DiffText, "40.000");

    const TCompetitorInfo& two = model.CompetitorList[2];
    EXPECT_EQ(two.LapsBehindLeader, 2);
    EXPECT_EQ(two.DiffText, "2L");
    // This gives -110000. The time can be negative for a lapped car, whose text then shows the
    // laps instead.
    EXPECT_EQ(two.TimeBehindLeader, 800000 - 1000000 + 90000);
    const TCompetitorInfo& one = model.CompetitorList[3];
    EXPECT_EQ(one.LapsBehindLeader, 1);
    EXPECT_EQ(one.DiffText, "1L");
    EXPECT_EQ(one.LapsBehindNext, 0); // the same lap as the car in front
    EXPECT_EQ(one.TimeBehindNext, 10000);
    EXPECT_EQ(one.GapText, "10.000");
    // Two laps down on the car in front, at a smaller elapsed time: the times at the next line.
    const TCompetitorInfo& far = model.CompetitorList[4];
    EXPECT_EQ(far.LapsBehindNext, 2);
    EXPECT_EQ(far.GapText, "2L");
    // One lap of 90000 is added on both sides, so the result is 790000 - 900000 = -110000.
    EXPECT_EQ(far.TimeBehindNext, (700000 + 90000) - (810000 + 90000));
}

TEST(RunningOrder, GapTextReadsInMinutesWithShowMinutes)
{
    for (const bool minutes : {true, false}) {
        RaceModel model;
        // Must be set before the computation, because the texts are formatted there and stored on
        // the cars.
        model.ShowMinutes = minutes;
        StartSession(model, {RaceCar("1", 10, 1000000), RaceCar("2", 10, 1075500)});
        ComputeRunningOrder(model);
        // The difference is 75500 thousandths, which is 75.5 seconds or one minute and 15.5
        // seconds.
        EXPECT_EQ(model.CompetitorList[1].GapText, minutes ? "1:15.500" : "75.500");
        EXPECT_EQ(model.CompetitorList[1].DiffText, minutes ? "1:15.500" : "75.500");
    }
}

TEST(RunningOrder, ReplayedRaceIsOrderedInTheReplayAndLeavesTheLiveSessionAlone)
{
    RaceModel model;
    SetRaceSession(model);
    model.CompetitorList = {RaceCar("live", 3, 300000)};
    model.MainOrder = OrderOf({0});
    model.CurrentSession.LeaderNumber = "live";
    model.CurrentSession.CurrentLap = 4;
    model.ReplayState.Active = true;
    // The copy starts with "live" as its leader, so finding "b" there later shows that the
    // replay's own session was written.
    model.ReplayState.Session = model.CurrentSession;
    model.ReplayState.Competitors = {RaceCar("a", 2, 200000), RaceCar("b", 3, 250000)};
    // The replay has to be active and filled before this call, which directs the views to it.
    PointViews(model);
    ComputeRunningOrder(model);

    EXPECT_EQ(OrderedNumbers(model.ReplayState.Competitors, model.ReplayState.MainOrder), (QStringList{"b", "a"}));
    EXPECT_EQ(model.ReplayState.Session.LeaderNumber, "b");
    // The replay's leader "b" has completed 3 laps, so it is on lap 4.
    EXPECT_EQ(model.ViewSession.CurrentLap, 4);
    EXPECT_EQ(model.CurrentSession.LeaderNumber, "live");
    EXPECT_EQ(model.CurrentSession.CurrentLap, 4);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.MainOrder), (QStringList{"live"}));
}

TEST(RunningOrder, NothingHappensBeforeTheViewsArePointed)
{
    RaceModel model;
    SetRaceSession(model);
    model.CompetitorList = {RaceCar("1", 3, 300000)};
    model.MainOrder = OrderOf({0});
    // Neither StartSession nor PointViews was called, so there are no cars in view and the model
    // stays as it is.
    ComputeRunningOrder(model);
    EXPECT_EQ(model.MainOrder, OrderOf({0}));
    EXPECT_EQ(model.CompetitorList[0].Position, 0);
}

TEST(RunningOrder, BiggestMoverGainsMostPlacesAndTiesGoToTheBetterPosition)
{
    RaceModel model;
    // Without cars there is no mover, and the result is -1 instead of an index.
    EXPECT_EQ(FindBiggestMover(model), -1);
    model.CompetitorList = {TestCar("a"), TestCar("b"), TestCar("c"), TestCar("d")};
    // Start minus current position gives -1, 4, 4 and 3 places gained.
    const int64_t start[] = {1, 9, 6, 3};
    const int32_t now[] = {2, 5, 2, 0};
    for (int i = 0; i < 4; ++i) {
        model.CompetitorList[i].StartPosition = start[i];
        model.CompetitorList[i].Position = now[i];
    }
    EXPECT_EQ(FindBiggestMover(model), 2); // b and c gain 4; c stands better
    model.CompetitorList[3].StartPosition = 5;
    EXPECT_EQ(FindBiggestMover(model), 3); // an unplaced car gains its whole start position
}
