#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/teamcarwrite.h"

namespace {

// A session with the team car "7" (three laps) as the first car, its copy taken as the reference.
void StartTeamCar(RaceModel& model)
{
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}});
    TCompetitorInfo car = TestCar("7");
    GiveLaps(car, {TestLap(1, {40000, 41000}), TestLap(2, {39000, 41000}), TestLap(3, {39500, 40500})});
    car.LapsByTime = {2, 3, 1};
    StartSession(model, {car});
    model.TeamCarIndex = 0;
    model.ReferenceCompetitor = model.CompetitorList[0];
}

} // namespace

// A copy of the team car taken while its laps are being written (the track order takes one at
// every crossing) must not make the next write copy every lap of the car; when the write ends the
// reference holds the car and its laps as they are then.
TEST(TeamCarWrite, CopyTakenDuringAWriteLeavesTheLapsToTheEnd)
{
    RaceModel model;
    StartTeamCar(model);
    TCompetitorInfo& car = model.CompetitorList[0];
    const TLapTimes* laps = car.LapTimes.constData();
    {
        const TeamCarWrite write(model, car);
        EXPECT_TRUE(model.ReferenceCompetitor.LapTimes.isEmpty());
        car.Position = 4;
        TakeReferenceCopy(model, car);
        EXPECT_EQ(model.ReferenceCompetitor.Position, 4);
        EXPECT_TRUE(model.ReferenceCompetitor.LapTimes.isEmpty());
        EXPECT_TRUE(model.ReferenceCompetitor.LapsByTime.isEmpty());
        car.LapTimes[3].Sections[0].SectionTime = 38000;
        EXPECT_EQ(car.LapTimes.constData(), laps); // written in place, not copied
    }
    EXPECT_TRUE(model.ReferenceCompetitor.LapTimes.isSharedWith(car.LapTimes));
    EXPECT_EQ(model.ReferenceCompetitor, car);
}

TEST(TeamCarWrite, InnerWriteOfTheSameCarLeavesTheSharingToTheOuter)
{
    RaceModel model;
    StartTeamCar(model);
    TCompetitorInfo& car = model.CompetitorList[0];
    {
        const TeamCarWrite outer(model, car);
        {
            const TeamCarWrite inner(model, car);
            TakeReferenceCopy(model, car);
        }
        EXPECT_TRUE(model.ReferenceCompetitor.LapTimes.isEmpty());
        const TLapTimes* laps = car.LapTimes.constData();
        car.LapTimes[1].Status = QStringLiteral("P");
        EXPECT_EQ(car.LapTimes.constData(), laps);
    }
    EXPECT_EQ(model.ReferenceCompetitor, car);
}

TEST(TeamCarWrite, CopyOutsideAWriteTakesTheWholeCar)
{
    RaceModel model;
    StartTeamCar(model);
    model.ReferenceCompetitor = TCompetitorInfo{};
    TakeReferenceCopy(model, model.CompetitorList[0]);
    EXPECT_EQ(model.ReferenceCompetitor, model.CompetitorList[0]);
    EXPECT_TRUE(model.ReferenceCompetitor.LapTimes.isSharedWith(model.CompetitorList[0].LapTimes));
}
