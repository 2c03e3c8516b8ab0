#include "crossingtestkit.h"

#include <gtest/gtest.h>

using namespace crossingkit;

namespace {

class TrackPosition : public testing::Test
{
protected:
    void SetUp() override
    {
        BuildTrack(model);
        car = &AddCar(model, QStringLiteral("7"), 2);
    }

    RaceModel model;
    TCompetitorInfo* car = nullptr;
};

TEST_F(TrackPosition, WithoutALastLineTheCarIsInThePitLane)
{
    car->Telemetry.CurrentTimeLine = 2;
    UpdateTrackPosition(model, *car);
    EXPECT_EQ(car->Telemetry.CurrentSection, 3); // the section "PIT"
    EXPECT_EQ(car->Telemetry.CurrentTimeLine, 2);
}

TEST_F(TrackPosition, LastLineStartsTheCurrentSection)
{
    car->Telemetry.LastLine = QStringLiteral("L1");
    UpdateTrackPosition(model, *car);
    EXPECT_EQ(car->Telemetry.CurrentTimeLine, 1);
    EXPECT_EQ(car->Telemetry.CurrentSection, 1);
    EXPECT_EQ(car->Telemetry.LastLine, QStringLiteral("L1"));
}

TEST_F(TrackPosition, LineThatOnlyEndsASectionStepsBackToItsStart)
{
    // "L1" starts nothing once S2 is inactive: the car is placed from the start of S1, the
    // section that ends at L1, and its entry is taken from that section's times.
    model.TrackModel.Sections[1].Active = false;
    model.TrackModel.Sections.append(model.TrackModel.Sections[0]);
    model.TrackModel.Sections.last().Name = QStringLiteral("S1B"); // SF-L1 as well: ends at the old line
    TSectionData other = model.TrackModel.Sections[2];
    other.Name = QStringLiteral("SX");
    other.StartLine = QStringLiteral("SF");
    other.EndLine = QStringLiteral("L2");
    model.TrackModel.Sections.append(other);
    car->LapTimes.resize(3);
    car->LapTimes[2].Sections.resize(model.TrackModel.Sections.size());
    car->LapTimes[2].Sections[0].ElapsedTime = 131000;
    car->LapTimes[2].Sections[0].SectionTime = 30000;
    car->Telemetry.LastLine = QStringLiteral("L1");
    UpdateTrackPosition(model, *car);
    EXPECT_EQ(car->Telemetry.LastLine, QStringLiteral("SF"));
    EXPECT_EQ(car->SectionEntryElapsed, 101000);
    EXPECT_EQ(car->Telemetry.CurrentSection, 5); // "SX": starts at SF and does not end at L1
    EXPECT_EQ(car->Telemetry.CurrentTimeLine, 1);
}

TEST_F(TrackPosition, LineOfNoSectionLeavesTheSection)
{
    car->Telemetry.CurrentSection = 2;
    car->Telemetry.LastLine = QStringLiteral("T9");
    UpdateTrackPosition(model, *car);
    EXPECT_EQ(car->Telemetry.CurrentSection, 2);
    EXPECT_EQ(car->Telemetry.CurrentTimeLine, -1);
    EXPECT_EQ(car->Telemetry.LastLine, QStringLiteral("T9"));
}

} // namespace
