#include <gtest/gtest.h>

#include "grids/core/resultrowbuilder.h"
#include "model/racemodel.h"

namespace {

// A 2.5-mile track with 40 laps to go; car "4" holds 30 gallons and has used 5 gallons on each of
// its two laps since the start.
class FuelColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.TrackModel.TrackLength = 2.5;
        model.CurrentSession.LapsToGo = 40;
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QStringLiteral("4");
        car.FuelCapacity = 30;
        car.LapTimes.resize(3);
        for (int lap = 1; lap < 3; ++lap)
            car.LapTimes[lap].Lap = lap; // received laps carry their numbers
        car.LapTimes[1].FuelUsed = 5;
        car.LapTimes[2].FuelUsed = 10;
        car.Laps = 2;
        model.CompetitorList.append(car);
        PointViews(model);
    }

    TCompetitorInfo& Car() { return model.CompetitorList[0]; }

    QStringList Cells()
    {
        QStringList cells;
        for (const char* title : {"TMPG", "LMPG", "MPG", "TotalFuel", "FuelUsed", "LFuelUsed"})
            cells << RenderResultCell(model, 0, QString::fromLatin1(title));
        return cells;
    }

    RaceModel model;
};

} // namespace

TEST_F(FuelColumnsTest, GallonsAndMilesPerGallonOrLitresAndLitresPer100Km)
{
    // TMPG 2.5 x 40 / 20 left; LMPG and MPG 2.5 miles per 5 gallons.
    EXPECT_EQ(Cells(), QStringList({"5.000", "0.500", "0.500", "10.00", "10.00", "5.00"}));
    model.CurrentSession.Metric = true;
    EXPECT_EQ(Cells(), QStringList({"47.043", "470.429", "470.429", "37.85", "37.85", "18.93"}));
}

TEST_F(FuelColumnsTest, ARefuelStartsTheCountAgainWhileTheSessionTotalGoesOn)
{
    Car().LapTimes.resize(5);
    Car().LapTimes[3].FuelUsed = 0; // refuelled in the pit
    Car().LapTimes[4].FuelUsed = 4;
    Car().LastPitLap = 3;
    Car().Laps = 3;
    // The lap of the refuel: no stint mileage, and the session total did not grow.
    EXPECT_EQ(Cells(), QStringList({"3.333", "", "", "10.00", "0.00", "0.00"}));
    Car().Laps = 4;
    EXPECT_EQ(Cells(), QStringList({"3.846", "0.625", "0.625", "14.00", "4.00", "4.00"}));
}

TEST_F(FuelColumnsTest, EmptyCellsWhereThereIsNoFigure)
{
    // No fuel left: no target mileage.
    Car().FuelCapacity = 10;
    EXPECT_EQ(Cells().at(0), "");

    // No laps completed: the figures of lap record 0.
    Car().FuelCapacity = 30;
    Car().Laps = 0;
    EXPECT_EQ(Cells(), QStringList({"3.333", "", "", "0.00", "0.00", ""}));

    // No lap record for the laps completed: nothing at all.
    for (const int laps : {7, -1}) {
        Car().Laps = laps;
        EXPECT_EQ(Cells(), QStringList({"", "", "", "", "", ""})) << laps;
    }
}

TEST_F(FuelColumnsTest, MetricMileageOverNoLapsIsEmptyWhereMilesPerGallonShowZero)
{
    model.CurrentSession.LapsToGo = 0;
    Car().LastPitLap = 2;
    EXPECT_EQ(Cells().mid(0, 3), QStringList({"0.000", "0.500", "0.000"}));
    model.CurrentSession.Metric = true;
    EXPECT_EQ(Cells().mid(0, 3), QStringList({"", "470.429", ""}));
}
