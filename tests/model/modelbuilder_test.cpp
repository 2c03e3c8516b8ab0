/*
 * Builds small generated races and checks the models that come out: the same parameters repeat
 * exactly, the asked sizes are met, lap, sector and crossing times agree with each other,
 * orderings start at place 1, and edge sizes still build. Each test fills a ModelBuildParams,
 * passes it with a fresh RaceModel to BuildRaceModel and reads the model's lists directly. No
 * model outlives its test, so the tests can run in any order. Sizes are asserted before the lists
 * are indexed, because a failed ASSERT ends the test before the access.
 */
#include <gtest/gtest.h>

#include "support/modelbuilder.h"

#include <set>

namespace {

// Fields not set here, such as timeDivisor, keep the defaults of ModelBuildParams. The section
// count includes the pit lane, so 4 sections are three sectors and "PIT".
ModelBuildParams SmallRace(uint64_t seed)
{
    ModelBuildParams p;
    p.cars = 6;
    p.laps = 12;
    p.sections = 4;
    p.lines = 6;
    p.seed = seed;
    return p;
}

} // namespace

TEST(ModelBuilder, SameSeedGivesTheSameModel)
{
    RaceModel a, b;
    BuildRaceModel(a, SmallRace(42));
    BuildRaceModel(b, SmallRace(42));
    EXPECT_TRUE(SameModelData(a, b));
}

TEST(ModelBuilder, OtherSeedGivesAnotherModel)
{
    RaceModel a, b;
    BuildRaceModel(a, SmallRace(42));
    BuildRaceModel(b, SmallRace(43));
    EXPECT_FALSE(SameModelData(a, b));
    ASSERT_FALSE(a.CompetitorList.isEmpty());
    ASSERT_FALSE(b.CompetitorList.isEmpty());
    ASSERT_GT(a.CompetitorList[0].LapTimes.size(), 1);
    ASSERT_GT(b.CompetitorList[0].LapTimes.size(), 1);
    // Any differing field would make the models unequal; this shows that the seed reaches the lap
    // times themselves.
    EXPECT_NE(a.CompetitorList[0].LapTimes[1].LapTime, b.CompetitorList[0].LapTimes[1].LapTime);
}

TEST(ModelBuilder, BuildsTheAskedCarsLapsSectionsAndLines)
{
    RaceModel m;
    BuildRaceModel(m, SmallRace(7));
    ASSERT_EQ(m.CompetitorList.size(), 6);
    EXPECT_EQ(m.TrackModel.Sections.size(), 4);
    EXPECT_EQ(m.TrackModel.TimeLines.size(), 6);
    ASSERT_GT(m.TrackModel.Sections.size(), m.PitSectionIndex);
    ASSERT_GT(m.TrackModel.TimeLines.size(), m.PitInLineIndex);
    EXPECT_EQ(m.TrackModel.Sections[m.PitSectionIndex].Name, "PIT");
    EXPECT_EQ(m.TrackModel.TimeLines[m.PitInLineIndex].Name, "PI");
    bool sawYellowLap = false;
    for (const TCompetitorInfo& car : m.CompetitorList) {
        ASSERT_EQ(car.LapTimes.size(), 14); // entry 0 before the first lap, lap 13 in progress
        EXPECT_EQ(car.Laps, 12);
        EXPECT_EQ(car.CurrentLapIndex, 13);
        // Two stops split the race into three stints, and the driver must change at the first
        // stop.
        EXPECT_EQ(car.PitStops, 2);
        EXPECT_EQ(car.PitLaneTimes.size(), 2);
        ASSERT_EQ(car.Stints.size(), 3);
        EXPECT_NE(car.Stints[0].DriverName, car.Stints[1].DriverName);
        int64_t sum = 0;
        for (int l = 1; l <= 12; ++l) {
            const TLapTimes& lap = car.LapTimes[l];
            ASSERT_EQ(lap.Sections.size(), 4);
            ASSERT_EQ(lap.Crossings.size(), 6);
            int64_t sectors = 0; // the sectors cover the lap; the pit lane overlaps the last one
            for (int k = 0; k < m.PitSectionIndex; ++k)
                sectors += lap.Sections[k].SectionTime;
            EXPECT_EQ(sectors, lap.LapTime) << "car " << car.Number.toStdString() << " lap " << l;
            // The start/finish crossing that ends the lap opens the next one.
            const TCrossingInfo& lapEnd = car.LapTimes[l + 1].Crossings.at(0);
            EXPECT_EQ(lapEnd.ElapsedTime, lap.ElapsedTime) << "car " << car.Number.toStdString() << " lap " << l;
            EXPECT_EQ(lapEnd.Lap, l + 1);
            sum += lap.LapTime;
            sawYellowLap = sawYellowLap || lap.TrackStatus == "Y";
        }
        // Lap 1 need not start at zero. If it ends at 95000 with a lap time of 90000, the car
        // began it at 5000, and the twelve lap times are added to that.
        EXPECT_EQ(car.ElapsedTime, car.LapTimes[1].ElapsedTime - car.LapTimes[1].LapTime + sum);
    }
    // Gathered over all cars, so one yellow lap anywhere in the field is enough.
    EXPECT_TRUE(sawYellowLap);
    EXPECT_EQ(m.FlagHistory.size(), 5); // green, then a yellow and a green per yellow period
    EXPECT_EQ(m.CurrentSession.NumYellows, 2);
}

TEST(ModelBuilder, EveryOrderingLeavesSlotZeroUnused)
{
    RaceModel m;
    BuildRaceModel(m, SmallRace(3));
    for (const TArrayOfScoreboard* order : m.Orderings()) {
        ASSERT_FALSE(order->isEmpty());
        // An ordering may stay unfilled, but one that places any car must place all six.
        if (PlacesInOrdering(*order) == 0)
            continue;
        ASSERT_EQ(PlacesInOrdering(*order), 6);
        // The set drops repeats: a car listed twice would leave five entries and fail the count.
        std::set<int> cars;
        for (int place = 1; place < order->size(); ++place)
            cars.insert(order->at(place).CompetitorIndex);
        EXPECT_EQ(cars.size(), 6u); // places 1..6 hold every car once, so entry 0 holds none
    }
    for (int place = 1; place < m.MainOrder.size(); ++place) {
        const int32_t c = m.MainOrder[place].CompetitorIndex;
        ASSERT_TRUE(c >= 0 && c < m.CompetitorList.size()) << "place " << place << " holds " << c;
        // The ordering and the car's own Position must tell the same place.
        EXPECT_EQ(m.CompetitorList[c].Position, place);
    }
    ASSERT_GT(m.LapChartOrders.size(), 1);
    ASSERT_FALSE(m.LapChartOrders[1].isEmpty());
    EXPECT_TRUE(m.LapChartOrders[1][0].Number.isEmpty());
}

TEST(ModelBuilder, TimesAreInTimeUnits)
{
    RaceModel ms, tenths;
    ModelBuildParams p = SmallRace(11);
    BuildRaceModel(ms, p);
    // Only the divisor changes between the builds. With the same seed each time is exactly ten
    // times larger, so 90000 becomes 900000, with a fourth decimal digit.
    p.timeDivisor = 10;
    BuildRaceModel(tenths, p);
    EXPECT_EQ(tenths.CurrentSession.TimeDivisor, 10);
    EXPECT_EQ(tenths.CurrentSession.TimeDigits, 4);
    ASSERT_GT(tenths.CompetitorList.size(), 2);
    ASSERT_GT(ms.CompetitorList.size(), 2);
    EXPECT_EQ(tenths.CompetitorList[2].FastTime, 10 * ms.CompetitorList[2].FastTime);
    EXPECT_EQ(tenths.CompetitorList[2].ElapsedTime, 10 * ms.CompetitorList[2].ElapsedTime);
}

TEST(ModelBuilder, SmallAndOddShapesStillBuild)
{
    const struct
    {
        int cars, laps, sections, lines;
        qsizetype expectSections, expectLines;
    } cases[] = {
        {0, 10, 4, 6, 4, 6}, // no cars
        {3, 0, 4, 6, 4, 6},  // no laps
        {3, 1, 2, 3, 2, 3},  // one lap, one sector, one track line
        {2, 5, 10, 4, 3, 4}, // more sections than the lines can bound: clamped
    };
    for (const auto& c : cases) {
        ModelBuildParams p;
        p.cars = c.cars;
        p.laps = c.laps;
        p.sections = c.sections;
        p.lines = c.lines;
        RaceModel m;
        BuildRaceModel(m, p);
        EXPECT_EQ(m.CompetitorList.size(), c.cars);
        EXPECT_EQ(m.TrackModel.Sections.size(), c.expectSections);
        EXPECT_EQ(m.TrackModel.TimeLines.size(), c.expectLines);
        // Cars without a completed lap are still placed, and a field of none gives no places.
        EXPECT_EQ(PlacesInOrdering(m.MainOrder), c.cars);
    }
}
