/*
 * Checks the search for a car's fastest run of consecutive clean green laps and the ranking of a
 * field by such runs. Most tests build one car with QCar, call CalcRollingQualifying with a start
 * lap and read the results back from the car itself. The stored run is also input for the next
 * call on that car, so the order of calls within a test matters. The ranking test skips the search
 * and writes totals and lap counts by hand before it calls ComputeRollingQualifyingRank.
 */
#include <gtest/gtest.h>

#include "model/rollingqualifying.h"
#include "ordertestcars.h"

namespace {

// A lap of the given time; clean green with a large gap unless said otherwise.
TLapTimes QLap(int64_t time, const QString& trackStatus = QStringLiteral("G"), int32_t gap = 500000)
{
    TLapTimes lap;
    lap.LapTime = time;
    lap.Status = "T";
    lap.TrackStatus = trackStatus;
    lap.GapOnTrack = gap;
    lap.Lap = 0;
    return lap;
}

// A car with entry 0 and laps 1.. as given (their Lap numbers set), Laps = the laps given.
TCompetitorInfo QCar(const QString& number, QList<TLapTimes> laps)
{
    TCompetitorInfo car = RaceCar(number, static_cast<int32_t>(laps.size()), 100000 * laps.size());
    // Entry 0 is a filler, so that lap n stands at index n of LapTimes.
    car.LapTimes = {TLapTimes{}};
    for (qsizetype k = 0; k < laps.size(); ++k) {
        laps[k].Lap = static_cast<int32_t>(k + 1);
        car.LapTimes.append(laps[k]);
    }
    return car;
}

} // namespace

TEST(RollingQualifying, KeepsTheRunAndTheLapBeforeIt)
{
    RaceModel model;
    model.CurrentSession.QualifyingLaps = 2;
    TCompetitorInfo car = QCar("7", {QLap(50000, "Y"), QLap(50000, "Y"), QLap(50000, "Y"), QLap(45000, "Y"),
                                     QLap(40000), QLap(40500), QLap(39000, "Y")});
    car.Laps = 6; // lap 7 is in the list but not yet completed
    CalcRollingQualifying(model, car, 1);

    // Laps 5 and 6 are the only green pair among the completed laps: 40000 + 40500 = 80500.
    EXPECT_EQ(car.QualifyingTotal, 80500);
    EXPECT_EQ(car.RollingQualifyingFirstLap, 5);
    EXPECT_EQ(car.QualifyingLapCount, 2);
    EXPECT_EQ(car.QStatus, "Calc.");
    // The list is one longer than the run: lap 4 comes first, though it is yellow and its 45000 is
    // not in the total.
    ASSERT_EQ(car.QualifyingLaps.size(), 3);
    EXPECT_EQ(car.QualifyingLaps[0].Lap, 4);
    EXPECT_EQ(car.QualifyingLaps[1].Lap, 5);
    EXPECT_EQ(car.QualifyingLaps[2].Lap, 6);
}

TEST(RollingQualifying, LapInATowBreaksTheRun)
{
    RaceModel model;
    model.CurrentSession.QualifyingLaps = 2;
    // Lap 2 is green and as fast as its neighbours, but its gap of 70000 is too small to count.
    // Laps 1 and 3 are then single clean laps, and no two in a row remain.
    TCompetitorInfo car = QCar("7", {QLap(40000), QLap(40000, "G", 70000), QLap(40000), QLap(50000, "Y")});
    CalcRollingQualifying(model, car, 1);
    EXPECT_EQ(car.QualifyingTotal, 0);
    EXPECT_EQ(car.QStatus, "N/A");
    EXPECT_EQ(car.QualifyingLapCount, 0);
}

TEST(RollingQualifying, WorseRecentRunKeepsTheBetterRunFoundBefore)
{
    RaceModel model;
    model.CurrentSession.QualifyingLaps = 2;
    TCompetitorInfo car = QCar("7", {QLap(40000), QLap(40000), QLap(60000, "Y"), QLap(45000), QLap(45000), QLap(46000),
                                     QLap(60000, "Y"), QLap(60000, "Y")});
    CalcRollingQualifying(model, car, 0); // the automatic start: laps 7 and 8 only
    EXPECT_EQ(car.QualifyingTotal, 0);
    CalcRollingQualifying(model, car, 3); // from lap 3: laps 4 and 5 are the best run
    // Laps 4 and 5 give 90000 and beat laps 5 and 6 with 91000. The faster pair at laps 1 and 2
    // lies before the start lap and is not seen.
    EXPECT_EQ(car.QualifyingTotal, 90000);
    EXPECT_EQ(car.RollingQualifyingFirstLap, 4);
    CalcRollingQualifying(model, car, 1);
    EXPECT_EQ(car.QualifyingTotal, 80000);
    EXPECT_EQ(car.RollingQualifyingFirstLap, 1);

    for (const int64_t time : {41000, 42000})
        car.LapTimes.append(QLap(time));
    car.LapTimes.append(QLap(0)); // the lap in progress
    car.Laps = 10;
    CalcRollingQualifying(model, car, 0); // laps 9 and 10: 83,000
    // 83000 is slower than the 80000 stored by the call before, so the total, the first lap and
    // the list of laps all stay as they were.
    EXPECT_EQ(car.QualifyingTotal, 80000);
    EXPECT_EQ(car.RollingQualifyingFirstLap, 1);
    EXPECT_EQ(car.QStatus, "Calc.");
    ASSERT_GT(car.QualifyingLaps.size(), 1);
    EXPECT_EQ(car.QualifyingLaps[1].LapTime, 40000);
}

TEST(RollingQualifying, EqualLaterRunDoesNotReplaceTheEarlierOne)
{
    RaceModel model;
    model.CurrentSession.QualifyingLaps = 2;
    // Laps 1 and 2 and laps 4 and 5 both add up to 81000. A later run has to be strictly faster to
    // take over.
    TCompetitorInfo car =
        QCar("7", {QLap(40000), QLap(41000), QLap(60000, "Y"), QLap(41000), QLap(40000), QLap(60000, "Y")});
    CalcRollingQualifying(model, car, 1);
    EXPECT_EQ(car.RollingQualifyingFirstLap, 1);
}

TEST(RollingQualifying, RankPutsCompleteRunsFirstTiesAndTheRestByPosition)
{
    RaceModel model;
    model.CurrentSession.QualifyingLaps = 2;
    ArrayOfCompetitors cars{RaceCar("na2", 3, 1), RaceCar("tieB", 3, 1), RaceCar("fast", 3, 1), RaceCar("tieA", 3, 1),
                            RaceCar("na1", 3, 1), RaceCar("P9", 3, 1),   RaceCar("pit", 0, -1)};
    // The three arrays run parallel to the cars. "na1" is first on the road but has counted only
    // one of the two laps, so its run is incomplete and it ranks behind the three complete ones.
    const int32_t position[] = {5, 4, 2, 3, 1, 6, 7};
    const int32_t total[] = {0, 81000, 79000, 81000, 0, 70000, 0};
    const int32_t counted[] = {0, 2, 2, 2, 1, 2, 0};
    for (int i = 0; i < 7; ++i) {
        cars[i].Position = position[i];
        cars[i].QualifyingTotal = total[i];
        cars[i].QualifyingLapCount = counted[i];
    }
    cars[6].Status = "IN PIT";
    model.CompetitorList = cars;
    // Filled with another order beforehand, so that the last check shows it being replaced by the
    // new ranking.
    model.OverallRankOrder = OrderOf({6, 5});
    ComputeRollingQualifyingRank(model);

    // "P9" has the lowest total, 70000, and still stands behind cars without a complete run, as
    // does the car in the pit.
    EXPECT_EQ(OrderedNumbers(model.CompetitorList, model.RollingQualifyingOrder),
              (QStringList{"fast", "tieA", "tieB", "na1", "na2", "P9", "pit"}));
    EXPECT_EQ(model.CompetitorList[5].QRank, 6);
    ASSERT_GT(model.RollingQualifyingOrder.size(), 1);
    EXPECT_EQ(model.RollingQualifyingOrder[1].Value, 2); // entry values are the laps counted
    EXPECT_EQ(model.OverallRankOrder, model.RollingQualifyingOrder);
}
