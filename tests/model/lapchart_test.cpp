/*
 * Checks how the lap chart is built, one row of TLapInfo entries per lap, and how the places found
 * are written back into the cars' lap records. BuildLapOrder sorts by elapsed time.
 * UpdateLapChartOrders does the same for the whole chart when given true, and when given false
 * places laps by the Position already in their records. Rows and lap lists are indexed from 1,
 * with slot 0 as a filler, so the helpers build and read them that way.
 */
#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/lapchart.h"

#include <algorithm>

namespace {

// A car whose laps end at the given elapsed times (0: the lap is listed but not completed).
TCompetitorInfo ChartCar(const QString& number, QList<int64_t> elapsedAtLaps)
{
    TCompetitorInfo car = TestCar(number);
    // Index 0 is a blank record, so that lap n is found at LapTimes[n]; the size read before an
    // append is therefore the number of the new lap.
    car.LapTimes = {TLapTimes{}};
    for (const int64_t elapsed : elapsedAtLaps) {
        TLapTimes lap;
        lap.Lap = static_cast<int32_t>(car.LapTimes.size());
        lap.ElapsedTime = elapsed;
        lap.Status = QStringLiteral("T");
        lap.TrackStatus = QStringLiteral("G");
        car.LapTimes.append(lap);
    }
    // Counts the listed laps, completed or not: {1000, 0} gives 2.
    car.Laps = static_cast<int32_t>(elapsedAtLaps.size());
    return car;
}

// Starts at slot 1 and gives "" for a slot without a car; a row with no slots gives an empty list.
QStringList ChartNumbers(const QList<TLapInfo>& entries)
{
    QStringList numbers;
    for (qsizetype place = 1; place < entries.size(); ++place)
        numbers << entries[place].Number;
    return numbers;
}

// A race whose running order holds every car.
void StartChartRace(RaceModel& model, const ArrayOfCompetitors& cars)
{
    StartSession(model, cars);
    ResetOrdering(model.MainOrder);
    // Cars enter in list order with their lap counts; nothing sorts them by place.
    for (qsizetype i = 0; i < cars.size(); ++i)
        model.MainOrder.append(TScoreboard{static_cast<int32_t>(i), cars[i].Laps});
}

// Tests build this race twice and compare the two models, so equal parameters have to give an
// equal race.
ModelBuildParams ChartRace()
{
    ModelBuildParams params = SeededRace(15, 25, 5);
    params.classes = 3;
    return params;
}

} // namespace

TEST(LapChart, LapOrderFollowsElapsedTimesWithTiesInListOrder)
{
    RaceModel model;
    StartChartRace(model, {ChartCar("a", {1000, 2100}), ChartCar("b", {900, 2000}), ChartCar("c", {1000, 0}),
                           ChartCar("d", {950})});
    // A mark in lap 1 of "b", looked for below in the chart entry made from it.
    model.CompetitorList[1].LapTimes[1].Reserved310.bytes[0] = 0x5A;
    // Lap 2 goes first, so the chart has to grow past a lap not built yet, and building lap 1
    // afterwards must not shorten it.
    BuildLapOrder(model, 2);
    BuildLapOrder(model, 1);

    ASSERT_EQ(model.LapChartOrders.size(), 3);
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[1]), (QStringList{"b", "d", "a", "c"}));
    ASSERT_GT(model.LapChartOrders[1].size(), 1);
    EXPECT_EQ(model.LapChartOrders[1][1].ElapsedTime, 900);
    EXPECT_EQ(model.LapChartOrders[1][1].Status, "T");
    EXPECT_EQ(model.LapChartOrders[1][1].Reserved28.bytes[0], 0x5A); // the lap record's trailing bytes
    // "c" did not complete lap 2 and "d" has no lap 2: the slots after the last car are empty.
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[2]), (QStringList{"b", "a", "", ""}));
    ASSERT_GT(model.LapChartOrders[2].size(), 3);
    EXPECT_EQ(model.LapChartOrders[2][3].ElapsedTime, 0);

    const ArrayOfCompetitors& cars = model.CompetitorList;
    EXPECT_EQ(cars[0].LapTimes[1].Position, 3);
    EXPECT_EQ(cars[2].LapTimes[1].Position, 4); // tied with "a", listed after it
    EXPECT_EQ(cars[3].LapTimes[1].Position, 2);
    EXPECT_EQ(cars[2].LapTimes[2].Position, 0); // not completed: no place
}

TEST(LapChart, NegativeLapRebuildsEveryLapOfTheChart)
{
    RaceModel model;
    StartChartRace(model, {ChartCar("a", {1000, 2100}), ChartCar("b", {900, 2000})});
    // A negative lap works through the rows the chart already has, so rows 0 to 2 are made
    // beforehand.
    model.LapChartOrders.resize(3);
    BuildLapOrder(model, -1);
    ASSERT_EQ(model.LapChartOrders.size(), 3);
    EXPECT_TRUE(model.LapChartOrders[0].isEmpty()); // lap 0 is not built
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[1]), (QStringList{"b", "a"}));
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[2]), (QStringList{"b", "a"}));
}

TEST(LapChart, NothingChangesOutsideRacesOrWithoutCars)
{
    RaceModel built;
    BuildRaceModel(built, ChartRace());
    for (const char* runType : {"P", "Q", ""}) {
        RaceModel model;
        BuildRaceModel(model, ChartRace());
        model.CurrentSession.RunType = runType;
        // Gives all cars the same place on lap 3, which an update that went ahead would carry into
        // the chart or overwrite in the records. The seeded cars need at least three laps for this
        // index.
        for (TCompetitorInfo& car : model.CompetitorList)
            car.LapTimes[3].Position = 1;
        const auto positionsBefore = model.CompetitorList;
        UpdateLapChartOrders(model, false);
        UpdateLapChartOrders(model, true);
        EXPECT_EQ(model.LapChartOrders, built.LapChartOrders) << runType;
        EXPECT_EQ(model.CompetitorList, positionsBefore) << runType;
    }
    RaceModel oneSlot;
    BuildRaceModel(oneSlot, ChartRace());
    // The cars stay in CompetitorList; it is the running order that no longer holds them.
    ResetOrdering(oneSlot.MainOrder);
    oneSlot.LapChartOrders.clear();
    UpdateLapChartOrders(oneSlot, true);
    EXPECT_TRUE(oneSlot.LapChartOrders.isEmpty());
}

TEST(LapChart, RebuildOfASeededRaceGivesItsOrderAndPositions)
{
    RaceModel built;
    BuildRaceModel(built, ChartRace());
    RaceModel model;
    BuildRaceModel(model, ChartRace());
    for (TCompetitorInfo& car : model.CompetitorList) {
        for (TLapTimes& lap : car.LapTimes) {
            // Cleared so that the places compared below can come from the rebuild alone.
            lap.Position = 0;
            lap.ClassPosition = 0;
        }
    }
    model.LapChartOrders.clear();
    UpdateLapChartOrders(model, true);

    // Room for the laps the cars hold, whatever the session's total laps say.
    qsizetype lapsHeld = 0;
    // One less than the size, as index 0 is no lap.
    for (const TCompetitorInfo& car : model.CompetitorList)
        lapsHeld = std::max(lapsHeld, car.LapTimes.size() - 1);
    ASSERT_EQ(model.LapChartOrders.size(), lapsHeld + 1);
    // Guards the indexing in the next loop, which runs over the rows of built.
    ASSERT_GE(model.LapChartOrders.size(), built.LapChartOrders.size());
    for (qsizetype lap = 1; lap < built.LapChartOrders.size(); ++lap)
        EXPECT_EQ(ChartNumbers(model.LapChartOrders[lap]), ChartNumbers(built.LapChartOrders[lap])) << lap;
    for (qsizetype c = 0; c < built.CompetitorList.size(); ++c) {
        for (qsizetype lap = 1; lap < built.CompetitorList[c].LapTimes.size(); ++lap) {
            const TLapTimes& want = built.CompetitorList[c].LapTimes[lap];
            const TLapTimes& got = model.CompetitorList[c].LapTimes[lap];
            EXPECT_EQ(got.Position, want.Position) << c << " " << lap;
            EXPECT_EQ(got.ClassPosition, want.ClassPosition) << c << " " << lap;
        }
    }
}

TEST(LapChart, UpdatePlacesLapsByTheirPositionsAndKeepsTheFirstLeaderLap)
{
    RaceModel model;
    StartChartRace(model, {ChartCar("a", {1000, 2100}), ChartCar("b", {900, 2000}), ChartCar("c", {1100})});
    model.CurrentSession.TotalLaps = 3;
    ArrayOfCompetitors& cars = model.CompetitorList;
    cars[0].LapTimes[1].Position = 2;
    cars[1].LapTimes[1].Position = 1;
    cars[2].LapTimes[1].Position = 3;
    cars[0].LapTimes[2].Position = 2;
    cars[1].LapTimes[2].Position = 1;
    // Differs from the 1234 stored for lap 2 below, so that a replaced leader lap would show.
    cars[1].LapTimes[2].LapTime = 1100;
    TLapTimes earlierLeader;
    earlierLeader.LapTime = 1234;
    model.LapLeaderLaps = {TLapTimes{}, TLapTimes{}, earlierLeader};
    // A stale entry beyond the cars of lap 2.
    model.LapChartOrders.resize(4);
    // Five slots, while three cars fill at most slots 1 to 3; slot 4 has to be emptied, not cut
    // off.
    model.LapChartOrders[2].resize(5);
    model.LapChartOrders[2][4].Number = "old";
    model.LapChartOrders[2][4].Reserved28.bytes[0] = 7;
    UpdateLapChartOrders(model, false);

    ASSERT_EQ(model.LapChartOrders.size(), 4); // a chart already longer than the laps held keeps its laps
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[1]), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[2]), (QStringList{"b", "a", "", ""}));
    ASSERT_GT(model.LapChartOrders[2].size(), 4);
    EXPECT_EQ(model.LapChartOrders[2][4].Reserved28.bytes[0], 0);
    EXPECT_TRUE(model.LapChartOrders[3].isEmpty()); // no car has a place on lap 3
    ASSERT_EQ(model.LapLeaderLaps.size(), 4);
    EXPECT_EQ(model.LapLeaderLaps[1], cars[1].LapTimes[1]);
    EXPECT_EQ(model.LapLeaderLaps[2].LapTime, 1234); // a lap with a time is kept
}

TEST(LapChart, ChartGrowsToTheLeadersLapsWithOneSlotPerCar)
{
    RaceModel model;
    StartChartRace(model, {ChartCar("a", {1000, 2100, 3000, 4000}), ChartCar("b", {900})});
    model.MainOrder[1].Value = 4;
    // Both dimensions have to grow: from one row to five, laps 0 to 4, and from one slot to three,
    // slot 0 and two cars.
    model.LapChartOrders = {QList<TLapInfo>(1)};
    UpdateLapChartOrders(model, true);
    ASSERT_EQ(model.LapChartOrders.size(), 5);
    for (const QList<TLapInfo>& entries : model.LapChartOrders)
        EXPECT_EQ(entries.size(), 3);
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[4]), (QStringList{"a", ""}));
}

TEST(LapChart, ClassPlacesOfEveryLapFollowTheChart)
{
    RaceModel model;
    StartChartRace(model, {ChartCar("a", {1000, 2100}), ChartCar("b", {900, 2000}), ChartCar("c", {950, 1900})});
    model.ClassTable.resize(2);
    ArrayOfCompetitors& cars = model.CompetitorList;
    cars[0].ClassIndex = 0;
    cars[1].ClassIndex = 1;
    cars[2].ClassIndex = 0;
    UpdateLapChartOrders(model, true);
    ASSERT_GT(model.LapChartOrders.size(), 2);
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[1]), (QStringList{"b", "c", "a"}));
    // Class 1 holds "b" alone and class 0 holds "c" and "a", so the overall places 1, 2, 3 become
    // 1, 1, 2.
    EXPECT_EQ(cars[1].LapTimes[1].ClassPosition, 1);
    EXPECT_EQ(cars[2].LapTimes[1].ClassPosition, 1);
    EXPECT_EQ(cars[0].LapTimes[1].ClassPosition, 2);

    // The fast path places by the records' positions and recounts the classes the same way.
    cars[0].LapTimes[2].Position = 1;
    cars[2].LapTimes[2].Position = 2;
    cars[1].LapTimes[2].Position = 3;
    // By elapsed time lap 2 would run c, b, a (1900, 2000, 2100); the positions say a, c, b, so
    // the result shows which of the two was used.
    UpdateLapChartOrders(model, false);
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[2]), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(cars[0].LapTimes[2].ClassPosition, 1);
    EXPECT_EQ(cars[2].LapTimes[2].ClassPosition, 2);
    EXPECT_EQ(cars[1].LapTimes[2].ClassPosition, 1);
}

TEST(LapChart, SessionTotalLapsDoNotSizeTheChart)
{
    // A stored total far beyond the laps driven (a damaged or hostile file) takes no rows.
    RaceModel model;
    StartChartRace(model, {ChartCar("a", {1000}), ChartCar("b", {900})});
    model.CurrentSession.TotalLaps = 65535;
    // Both counts say 65535, yet the chart gets two rows, lap 0 and the single lap the cars hold.
    model.MainOrder[1].Value = 65535;
    UpdateLapChartOrders(model, true);
    ASSERT_EQ(model.LapChartOrders.size(), 2);
    EXPECT_EQ(ChartNumbers(model.LapChartOrders[1]), (QStringList{"b", "a"}));
}
