#include <gtest/gtest.h>

#include "model/orderinginsertion.h"
#include "model/rankorders.h"
#include "ordertestcars.h"

TEST(LastLapRank, StoppedActiveCarFallsBehindRunningCars)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("slow", 10, 995000, 95000), RaceCar("stopped", 9, 700000, 80000),
                            RaceCar("fast", 10, 990000, 90000), RaceCar("pit", 9, 900000, 85000),
                            RaceCar("gone", 9, 900000, 70000)};
    cars[1].Position = 3;
    cars[3].Status = "In Pit";
    cars[3].Position = 2;
    cars[4].ActiveNumber.clear();
    cars[4].LastLapRank = 42;
    cars[0].ClassIndex = 1;
    cars[2].ClassIndex = 1;
    cars[3].ClassIndex = 0;
    cars[1].ClassIndex = 5; // outside the class table: no class rank
    StartSession(model, cars);
    model.ClassTable.resize(2);
    model.ViewSession.ElapsedSeconds = 1000.0; // 1,000,000 units; "stopped" last crossed 300 s ago
    ComputeLastLapRank(model);

    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LastLapOrder),
              (QStringList{"fast", "slow", "pit", "stopped"}));
    const ArrayOfCompetitors& ranked = model.CompetitorList;
    EXPECT_EQ(ranked[2].LastLapRank, 1);
    EXPECT_EQ(ranked[1].LastLapRank, 4);
    EXPECT_EQ(ranked[4].LastLapRank, 42); // in no order: keeps its rank
    EXPECT_EQ(ranked[2].LastLapClassRank, 1);
    EXPECT_EQ(ranked[0].LastLapClassRank, 2);
    EXPECT_EQ(ranked[3].LastLapClassRank, 1);
    EXPECT_EQ(ranked[1].LastLapClassRank, 0);
}

TEST(LastLapRank, HugeLastLapTimeIsLeftWhereItWasAppended)
{
    RaceModel model;
    StartSession(model, {RaceCar("a", 5, 500000, 100000), RaceCar("huge", 5, 500000, 2000000000),
                         RaceCar("b", 5, 500000, 90000)});
    model.ViewSession.ElapsedSeconds = 500.0;
    ComputeLastLapRank(model);
    // "huge" stays in slot 2; "b" then passes it and the pass goes on past "a".
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LastLapOrder), (QStringList{"b", "a", "huge"}));
}

namespace {

// The last-lap order as inserting the cars in list order, one step per car passed, gives.
TArrayOfScoreboard LastLapOrderByInsertion(const RaceModel& model)
{
    const ArrayOfCompetitors& list = model.CompetitorList;
    const double now = model.ViewSession.ElapsedSeconds * 1000.0;
    const auto running = [&](int32_t i) {
        const TCompetitorInfo& car = list.at(i);
        return car.LastLapTime > 0 && car.Status == QLatin1String("Active") &&
               double(car.ElapsedTime) + 2.0 * double(car.LastLapTime) > now;
    };
    TArrayOfScoreboard expected;
    OrderingInsertion insertion(expected, list.size());
    for (int32_t i = 0; i < list.size(); ++i) {
        if (list.at(i).ActiveNumber.isEmpty())
            continue;
        insertion.Insert(i, [&](int32_t a, int32_t b) {
            return running(a) ? !running(b) || list.at(a).LastLapTime < list.at(b).LastLapTime
                              : list.at(a).Position < list.at(b).Position;
        });
    }
    insertion.CutToPlaced();
    return expected;
}

// The non-tow order as inserting the cars in list order gives.
TArrayOfScoreboard NonTowOrderByInsertion(const ArrayOfCompetitors& list)
{
    TArrayOfScoreboard expected;
    OrderingInsertion insertion(expected, list.size());
    for (int32_t i = 0; i < list.size(); ++i) {
        const TCompetitorInfo& car = list.at(i);
        if (car.ActiveNumber.isEmpty() || (car.NonTowFastTime <= 0 && car.ElapsedTime < 0))
            continue;
        insertion.Insert(i, [&](int32_t a, int32_t b) {
            const TCompetitorInfo& carA = list.at(a);
            const TCompetitorInfo& carB = list.at(b);
            if (carA.NonTowFastTime >= 1)
                return carB.NonTowFastTime < 1 || carB.NonTowFastTime > carA.NonTowFastTime;
            if (carB.NonTowFastTime >= 1)
                return false;
            return carA.Laps > carB.Laps || (carA.Laps == carB.Laps && carA.ElapsedTime < carB.ElapsedTime);
        });
    }
    insertion.CutToPlaced();
    return expected;
}

} // namespace

TEST(LastLapRank, OrderIsTheOneOfStableInsertionForAnyField)
{
    // Fields of every size with ties in last lap times and positions, cars in the pits, cars
    // that stopped and cars without a number, at random clocks: the order is the one that
    // inserting the cars in list order, one step per car passed, gives.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 60; ++round) {
        const int count = 1 + int(next(round < 50 ? 40 : 400));
        ArrayOfCompetitors cars;
        for (int i = 0; i < count; ++i) {
            TCompetitorInfo car = RaceCar(QString::number(i), 1 + int(next(30)), 1000 * int64_t(next(2000)),
                                          80000 + 1000 * int64_t(next(8)));
            car.Position = 1 + int(next(uint32_t(count)));
            if (next(6) == 0)
                car.Status = QStringLiteral("In Pit");
            if (next(10) == 0)
                car.LastLapTime = 0;
            if (next(15) == 0)
                car.ActiveNumber.clear();
            car.ClassIndex = int(next(3));
            cars.append(car);
        }
        RaceModel model;
        StartSession(model, cars);
        model.ClassTable.resize(3);
        model.ViewSession.ElapsedSeconds = double(next(2200));
        ComputeLastLapRank(model);

        const ArrayOfCompetitors& list = model.CompetitorList;
        const TArrayOfScoreboard expected = LastLapOrderByInsertion(model);
        ASSERT_EQ(OrderedNumbers(list, model.LastLapOrder), OrderedNumbers(list, expected)) << "round " << round;
        for (qsizetype k = 1; k < expected.size(); ++k)
            EXPECT_EQ(list.at(expected[k].CompetitorIndex).LastLapRank, k);
    }
}

TEST(LastLapRank, PlacesOfCarsThatAreNotRunning)
{
    // Cars a to e; "-" marks a car that is not running (its last crossing too long ago).
    struct Case
    {
        const char* name;
        QList<int64_t> lastLaps; // 0: not running
        QList<int32_t> positions;
        QStringList expected;
    };
    const QList<Case> cases{
        {"equal last laps stay in list order",
         {91000, 90000, 91000, 90000, 92000},
         {1, 2, 3, 4, 5},
         {"b", "d", "a", "c", "e"}},
        {"stopped cars behind, by position", {90000, 0, 91000, 0, 0}, {1, 5, 2, 3, 3}, {"a", "c", "d", "e", "b"}},
        {"a stopped car level with the last running car",
         {90000, 0, 91000, 92000, 0},
         {1, 3, 2, 3, 4},
         {"a", "c", "d", "b", "e"}},
        {"a stopped car among the running cars",
         {91000, 0, 90000, 92000, 93000},
         {1, 3, 4, 2, 5},
         {"c", "a", "d", "e", "b"}},
        {"a stopped car listed ahead of a running car below it",
         {0, 92000, 91000, 90000, 0},
         {2, 1, 3, 4, 5},
         {"d", "c", "b", "a", "e"}},
        {"a stopped car ahead of the running cars listed before it",
         {90000, 0, 91000, 92000, 0},
         {3, 2, 1, 4, 5},
         {"b", "a", "c", "d", "e"}},
        {"cars without a position before their first lap",
         {0, 90000, 0, 0, 91000},
         {0, 1, 0, 0, 2},
         {"b", "e", "a", "c", "d"}},
    };
    for (const Case& c : cases) {
        ArrayOfCompetitors cars;
        for (int i = 0; i < 5; ++i) {
            const bool running = c.lastLaps[i] > 0;
            TCompetitorInfo car =
                RaceCar(QString(QLatin1Char('a' + i)), 5, running ? 500000 : 100000, running ? c.lastLaps[i] : 95000);
            car.Position = c.positions[i];
            cars.append(car);
        }
        RaceModel model;
        StartSession(model, cars);
        model.ViewSession.ElapsedSeconds = 500.0;
        ComputeLastLapRank(model);
        EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LastLapOrder), c.expected) << c.name;
        EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LastLapOrder),
                  OrderedNumbers(model.CompetitorList, LastLapOrderByInsertion(model)))
            << c.name;
    }
}

TEST(LastLapRank, RebuiltAfterEveryLapEqualsStableInsertion)
{
    // A field lapping for a while: after each car's lap only that car's figures change (now and
    // then a car pits, stops or comes back), and each rebuild starts from the order kept from the
    // last one. Every rebuild gives the order and ranks of the stable insertion.
    uint32_t seed = 777;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    ArrayOfCompetitors cars;
    for (int i = 0; i < 14; ++i) {
        TCompetitorInfo car = RaceCar(QString::number(i), 0, 0);
        car.Position = i + 1;
        car.ClassIndex = i % 3;
        cars.append(car);
    }
    RaceModel model;
    StartSession(model, cars);
    model.ClassTable.resize(3);
    for (int step = 0; step < 600; ++step) {
        ArrayOfCompetitors& list = model.CompetitorList;
        TCompetitorInfo& car = list[next(uint32_t(list.size()))];
        model.ViewSession.ElapsedSeconds += 1.0 + double(next(9));
        car.Laps += 1;
        car.ElapsedTime = int64_t(model.ViewSession.ElapsedSeconds * 1000.0);
        car.LastLapTime = 60000 + 500 * int64_t(next(6)); // ties are common
        car.Position = 1 + int(next(uint32_t(list.size())));
        car.Status = next(12) == 0 ? QStringLiteral("In Pit") : QStringLiteral("Active");
        if (next(40) == 0)
            car.ActiveNumber = car.ActiveNumber.isEmpty() ? car.Number : QString();
        ComputeLastLapRank(model);

        const TArrayOfScoreboard expected = LastLapOrderByInsertion(model);
        ASSERT_EQ(OrderedNumbers(list, model.LastLapOrder), OrderedNumbers(list, expected)) << "step " << step;
        QList<int32_t> classCounts(3, 0);
        for (qsizetype k = 1; k < expected.size(); ++k) {
            const TCompetitorInfo& ranked = list.at(expected[k].CompetitorIndex);
            EXPECT_EQ(ranked.LastLapRank, k) << "step " << step;
            EXPECT_EQ(ranked.LastLapClassRank, ++classCounts[ranked.ClassIndex]) << "step " << step;
        }
    }
}

TEST(LiveProjectedRank, TrackStatusCOrUOrNoneLeavesTheOrderAsItWas)
{
    for (const char* status : {"C", "U", "COLD", ""}) {
        RaceModel model;
        StartSession(model, {RaceCar("a", 1, 1000), RaceCar("b", 2, 2000)});
        model.ViewSession.TrackStatus = status;
        model.LiveProjectedOrder = OrderOf({0, 1});
        model.CompetitorList[1].LiveProjectedRank = 2;
        ComputeLiveProjectedRank(model);
        EXPECT_EQ(model.LiveProjectedOrder, OrderOf({0, 1})) << status;
        EXPECT_EQ(model.CompetitorList[1].LiveProjectedRank, 2) << status;
    }
}

TEST(LiveProjectedRank, RaceOrdersByLapLineAndCrossingTime)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("behind", 4, 1), RaceCar("later", 4, 1), RaceCar("first", 4, 1),
                            RaceCar("lapup", 5, 1),  RaceCar("clock", 4, 1), RaceCar("noline", 4, 1)};
    const int32_t line[] = {1, 3, 3, 0, 3, -1};
    const int64_t entry[] = {100, 500, 400, 0, 500, 0};
    const int64_t timeOfDay[] = {0, 90, 0, 0, 80, 0};
    for (int i = 0; i < 6; ++i) {
        cars[i].Telemetry.CurrentTimeLine = line[i];
        cars[i].SectionEntryElapsed = entry[i];
        cars[i].TimeOfDay = timeOfDay[i];
        cars[i].ClassIndex = i % 2;
        cars[i].ClassName = i % 2 ? "GT" : "P";
    }
    StartSession(model, cars);
    model.ClassTable.resize(2);
    ComputeLiveProjectedRank(model);

    // A car with no line passes nobody on its lap.
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LiveProjectedOrder),
              (QStringList{"lapup", "first", "clock", "later", "behind", "noline"}));
    EXPECT_EQ(model.CompetitorList[3].ProjectedRank, 1);
    EXPECT_EQ(model.CompetitorList[5].LiveProjectedRank, 6);
    // Class leaders of the projected order: "lapup" (GT, index 1) and "first" (P, index 0).
    ASSERT_EQ(model.ProjectedClassTable.size(), 2);
    EXPECT_EQ(model.ProjectedClassTable[1].ClassName, "GT");
    EXPECT_EQ(model.ProjectedClassTable[1].LeaderIndex, 3);
    EXPECT_EQ(model.ProjectedClassTable[1].LeaderLaps, 5);
    EXPECT_EQ(model.ProjectedClassTable[0].LeaderIndex, 2);
    EXPECT_EQ(model.CompetitorList[1].ProjectedClassRank, 2); // GT: lapup, later, noline
    EXPECT_EQ(model.CompetitorList[5].ProjectedClassRank, 3);
}

// Seeded fields with many ties and cars without a line anywhere in the list: the live projected
// order is the stable order of the rule (in a race by lap, line, time at the line and time of day,
// a car without a line passing nobody on its lap; else by projected best time), each car moved
// forward one slot at a time from the end.
TEST(LiveProjectedRank, SeededFieldsGetTheOneByOneOrder)
{
    uint32_t state = 777;
    const auto next = [&](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % bound);
    };
    for (int round = 0; round < 120; ++round) {
        const bool race = round % 3 != 0;
        const int count = 1 + next(60);
        ArrayOfCompetitors cars;
        for (int i = 0; i < count; ++i) {
            TCompetitorInfo car = RaceCar(QString::number(i), 3 + next(2), 1000);
            car.Telemetry.CurrentTimeLine = next(12) == 0 && round % 2 ? -1 : next(4);
            car.SectionEntryElapsed = 100 * next(3);
            car.TimeOfDay = next(2);
            car.ProjectedBestTime = next(4) == 0 ? 0 : 90000 + 100 * next(5);
            if (next(20) == 0)
                car.ActiveNumber.clear();
            cars.append(car);
        }
        RaceModel model;
        StartSession(model, cars, race ? "R" : "Q");
        ComputeLiveProjectedRank(model);

        const auto ahead = [&](int32_t a, int32_t b) {
            const TCompetitorInfo& x = cars.at(a);
            const TCompetitorInfo& y = cars.at(b);
            if (!race)
                return x.ProjectedBestTime >= 1 &&
                       (y.ProjectedBestTime < 1 || y.ProjectedBestTime > x.ProjectedBestTime);
            if (x.CurrentLapIndex != y.CurrentLapIndex)
                return x.CurrentLapIndex > y.CurrentLapIndex;
            const int32_t lineX = x.Telemetry.CurrentTimeLine;
            const int32_t lineY = y.Telemetry.CurrentTimeLine;
            if (lineX < 0 || lineY < 0)
                return false;
            if (lineX != lineY)
                return lineX > lineY;
            if (x.SectionEntryElapsed != y.SectionEntryElapsed)
                return x.SectionEntryElapsed < y.SectionEntryElapsed;
            return x.TimeOfDay < y.TimeOfDay;
        };
        TArrayOfScoreboard expected;
        OrderingInsertion insertion(expected, count);
        for (int32_t i = 0; i < count; ++i)
            if (!cars.at(i).ActiveNumber.isEmpty())
                insertion.Insert(i, ahead);
        insertion.CutToPlaced();
        EXPECT_EQ(model.LiveProjectedOrder, expected) << round;
    }
}

TEST(LiveProjectedRank, OtherSessionsOrderByProjectedBestTime)
{
    RaceModel model;
    ArrayOfCompetitors cars{TestCar("none"), TestCar("slow"), TestCar("fast")};
    cars[1].ProjectedBestTime = 91000;
    cars[2].ProjectedBestTime = 89000;
    cars[0].ProjectedRank = 9;
    StartSession(model, cars, "Q");
    ComputeLiveProjectedRank(model);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.LiveProjectedOrder), (QStringList{"fast", "slow", "none"}));
    EXPECT_EQ(model.CompetitorList[0].LiveProjectedRank, 3);
    EXPECT_EQ(model.CompetitorList[0].ProjectedRank, 9); // written in races only
}

TEST(NonTowRank, NoCarTakingPartGivesNoFastestCar)
{
    RaceModel model;
    StartSession(model, {TestCar("a"), TestCar("b")}); // no non-tow time, no elapsed time
    model.ViewSession.NonTowFastestIndex = 1;
    model.ViewSession.NonTowFastestTime = 88000;
    ComputeNonTowRank(model);
    EXPECT_EQ(model.NonTowOrder.size(), 1);
    EXPECT_EQ(model.ViewSession.NonTowFastestIndex, -1);
    EXPECT_EQ(model.ViewSession.NonTowFastestTime, 0);
}

TEST(NonTowRank, OrdersByNonTowTimeThenLapsAndElapsedTime)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("notime", 6, 600000), RaceCar("tie1", 5, 500000), RaceCar("best", 5, 500000),
                            RaceCar("tie2", 5, 500000),   RaceCar("more", 7, 700000), RaceCar("out", 0, -1)};
    cars[1].NonTowFastTime = 90000;
    cars[2].NonTowFastTime = 88000;
    cars[3].NonTowFastTime = 90000;
    StartSession(model, cars);
    ComputeNonTowRank(model);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.NonTowOrder),
              (QStringList{"best", "tie1", "tie2", "more", "notime"}));
    EXPECT_EQ(model.CompetitorList[3].NonTowRank, 3);
    EXPECT_EQ(model.ViewSession.NonTowFastestIndex, 2);
    EXPECT_EQ(model.ViewSession.NonTowFastestTime, 88000);
}

TEST(OverallRank, OrdersByOverallBestTimeWithLapsAsValues)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("x", 3, 300000), RaceCar("y", 4, 400000), TestCar("practice")};
    cars[0].OverallBestTime = 91000;
    cars[1].OverallBestTime = 90000;
    cars[2].OverallBestTime = 89500; // a practice time without an elapsed time takes part
    StartSession(model, cars);
    ComputeOverallRank(model);
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.OverallRankOrder), (QStringList{"practice", "y", "x"}));
    ASSERT_GT(model.OverallRankOrder.size(), 2);
    EXPECT_EQ(model.OverallRankOrder[2].Value, 4);
    EXPECT_EQ(model.CompetitorList[0].OverallRank, 3);
}

// A session read back keeps the overall order its ranks give, also where the overall best times
// are equal (a recount would place those cars in list order, which the read-back list need not
// share with the live one).
TEST(OverallRank, ASessionReadBackPlacesTheCarsByTheirOwnRanks)
{
    RaceModel model;
    ArrayOfCompetitors cars{RaceCar("a", 12, 900000), RaceCar("b", 13, 950000), RaceCar("c", 13, 940000),
                            RaceCar("gone", 2, 100000)};
    for (TCompetitorInfo& car : cars)
        car.OverallBestTime = 59519;
    cars[0].OverallRank = 3;
    cars[1].OverallRank = 1;
    cars[2].OverallRank = 2;
    cars[3].OverallRank = 4;
    cars[3].ActiveNumber.clear();
    StartSession(model, cars);
    ASSERT_TRUE(PlaceByOverallRank(model));
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.OverallRankOrder), (QStringList{"b", "c", "a"}));
    ASSERT_EQ(model.OverallRankOrder.size(), 4);
    EXPECT_EQ(model.OverallRankOrder[1].Value, 13);

    // Without any rank there is nothing to keep: the order is left empty for the recount.
    for (TCompetitorInfo& car : model.CompetitorList)
        car.OverallRank = 0;
    EXPECT_FALSE(PlaceByOverallRank(model));
    EXPECT_EQ(model.OverallRankOrder.size(), 1);
}

TEST(NonTowRank, RebuiltAfterEveryLapEqualsStableInsertion)
{
    // After each lap one car's laps and elapsed time change and now and then its non-tow time
    // (equal times are common): every rebuild from the kept order gives the order of the stable
    // insertion, the ranks and the fastest car.
    uint32_t seed = 4242;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    ArrayOfCompetitors cars;
    for (int i = 0; i < 12; ++i)
        cars.append(RaceCar(QString::number(i), 0, i % 4 == 0 ? -1 : 0));
    RaceModel model;
    StartSession(model, cars);
    for (int step = 0; step < 500; ++step) {
        ArrayOfCompetitors& list = model.CompetitorList;
        TCompetitorInfo& car = list[next(uint32_t(list.size()))];
        car.Laps += 1;
        car.ElapsedTime = 1000 * int64_t(step / 4); // cars level on laps and time now and then
        if (next(4) == 0)
            car.NonTowFastTime = 88000 + 500 * int32_t(next(4));
        if (next(50) == 0)
            car.ActiveNumber = car.ActiveNumber.isEmpty() ? car.Number : QString();
        ComputeNonTowRank(model);

        const TArrayOfScoreboard expected = NonTowOrderByInsertion(list);
        ASSERT_EQ(OrderedNumbers(list, model.NonTowOrder), OrderedNumbers(list, expected)) << "step " << step;
        for (qsizetype k = 1; k < expected.size(); ++k)
            EXPECT_EQ(list.at(expected[k].CompetitorIndex).NonTowRank, k) << "step " << step;
        EXPECT_EQ(model.ViewSession.NonTowFastestIndex, expected.size() > 1 ? expected[1].CompetitorIndex : -1);
    }
}
