/*
 * Drives cars over the start/finish line and L1 and checks the averages of section S1 that result.
 * Green laps feed the car's own averages in CurrentLap, which for the leader also reach
 * LeaderLastLap. Yellow laps feed SessionAverageSections, which belongs to the model and is shared
 * by all cars.
 */
#include "crossingtestkit.h"

#include <gtest/gtest.h>

using namespace crossingkit;

namespace {

class CrossingAverages : public testing::Test
{
protected:
    void SetUp() override { BuildTrack(model); }

    // Runs the car from the start/finish line at `start` to L1, `sector` later (section S1).
    void RunSector(TCompetitorInfo& car, int64_t start, int64_t sector, const QString& flag = QStringLiteral("G"))
    {
        // A lap that already has crossings must be closed by the finish line before the next
        // sector starts; a car's first run only needs a plain crossing. The size is tested first
        // so that the lap index stays within the list.
        if (car.LapTimes.size() > car.CurrentLapIndex && !car.LapTimes[car.CurrentLapIndex].Crossings.isEmpty())
            CrossFinishLine(model, car, start, flag);
        else
            Cross(model, car, {"SF", start, flag});
        Cross(model, car, {"L1", start + sector, flag});
    }

    RaceModel model;
};

TEST_F(CrossingAverages, GreenAverageLeavesOutAnOutlier)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    for (int lap = 1; lap <= 3; ++lap)
        RunSector(car, lap * 90000, 30000);
    ASSERT_FALSE(car.CurrentLap.Sections.isEmpty());
    EXPECT_EQ(car.CurrentLap.Sections[0].SectionTime, 30000);

    // The average so far is 30000, so the limit is 45000 and 46000 is dropped.
    RunSector(car, 4 * 90000, 46000); // 1.5 times the average or more: left out
    EXPECT_EQ(car.CurrentLap.Sections[0].SectionTime, 30000);
    // (31500 + 30000 + 30000) / 3 = 30500; lap 3 and lap 2 fill the places that lap 4 leaves.
    RunSector(car, 5 * 90000, 31500); // laps 5, 3 and 2
    ASSERT_FALSE(car.CurrentLap.Sections.isEmpty());
    EXPECT_EQ(car.CurrentLap.Sections[0].SectionTime, 30500);
    EXPECT_EQ(car.CurrentLap.Sections[0].Lap, 5);
    EXPECT_EQ(car.CurrentLap.Lap, 5);
    ASSERT_FALSE(model.LeaderLastLap.Sections.isEmpty());
    EXPECT_EQ(model.LeaderLastLap.Sections[0].SectionTime, 30500);
    EXPECT_EQ(model.LeaderLastLap.Sections[0].SectionName, QStringLiteral("S1"));
}

TEST_F(CrossingAverages, GreenAverageTakesLapsToAverage)
{
    model.LapsToAverage = 2;
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    // With two laps to average this first one drops out: (32000 + 34000) / 2 = 33000.
    RunSector(car, 90000, 30000);
    RunSector(car, 180000, 32000);
    RunSector(car, 270000, 34000);
    ASSERT_FALSE(car.CurrentLap.Sections.isEmpty());
    EXPECT_EQ(car.CurrentLap.Sections[0].SectionTime, 33000);
}

TEST_F(CrossingAverages, YellowAverageComesFromTheLeaderOrFillsAnEmptyEntry)
{
    struct Step
    {
        const char* car;
        int32_t position;
        int64_t sector;
        int32_t average; // SessionAverageSections of S1 afterwards
    };
    // Car 21 fills the empty entry from second place, car 22 changes nothing, the leader replaces
    // it with 44000, and car 23 again changes nothing.
    for (const Step& s : {Step{"21", 2, 40000, 40000}, Step{"22", 3, 42000, 40000}, Step{"1", 1, 44000, 44000},
                          Step{"23", 4, 39000, 44000}}) {
        TCompetitorInfo& car = AddCar(model, QString::fromLatin1(s.car), 1);
        car.Position = s.position;
        RunSector(car, 1000, s.sector, QStringLiteral("Y"));
        ASSERT_GE(model.SessionAverageSections.Sections.size(), 1);
        EXPECT_EQ(model.SessionAverageSections.Sections[0].SectionTime, s.average) << s.car;
        EXPECT_EQ(model.SessionAverageSections.Sections[0].SectionName, QStringLiteral("S1"));
    }
    // Yellow laps add nothing to a car's own averages.
    EXPECT_TRUE(model.CompetitorList[0].CurrentLap.Sections.isEmpty());
}

} // namespace
