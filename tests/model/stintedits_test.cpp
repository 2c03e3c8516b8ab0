#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/stintedits.h"
#include "model/stints.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

namespace {

class StintEditsTest : public ::testing::Test
{
protected:
    // Cars "1" .. "3" of 40 laps with two pit visits each: three stints, the last running.
    void SetUp() override
    {
        ModelBuildParams params;
        params.cars = 3;
        params.laps = 40;
        params.pitStops = 2;
        BuildRaceModel(model, params);
        ASSERT_EQ(car().Stints.size(), 3);
    }
    TCompetitorInfo& car(const char* number = "1")
    {
        return model.CompetitorList[FindCompetitor(model, QString::fromLatin1(number), false)];
    }
    // The first lap of the car with a crossing of the line.
    int32_t LapCrossing(int line)
    {
        for (int32_t lap = 1; lap < car().LapTimes.size(); ++lap)
            if (LapLineCrossing(car(), lap, line))
                return lap;
        return -1;
    }

    RaceModel model;
};

TEST_F(StintEditsTest, LineCrossingOfALapWhenThereIsOne)
{
    const int32_t pitLap = LapCrossing(model.PitOutLineIndex);
    ASSERT_GT(pitLap, 0);
    EXPECT_EQ(*LapLineCrossing(car(), pitLap, model.PitOutLineIndex),
              int32_t(car().LapTimes[pitLap].Crossings[model.PitOutLineIndex].ElapsedTime));
    EXPECT_FALSE(LapLineCrossing(car(), pitLap, -1));
    EXPECT_FALSE(LapLineCrossing(car(), int32_t(car().LapTimes.size()), model.PitOutLineIndex));
    EXPECT_FALSE(LapLineCrossing(car(), -1, model.PitOutLineIndex));
    car().LapTimes[pitLap].Crossings[model.PitOutLineIndex].ElapsedTime = 0;
    EXPECT_FALSE(LapLineCrossing(car(), pitLap, model.PitOutLineIndex));
}

// A start lap moved onto the previous stint's end lap cuts that stint back; an end time moved
// earlier pulls the next stint's start back to it.
TEST_F(StintEditsTest, NeighboursGiveWayToAnEditedStint)
{
    TCompetitorInfo& c = car();
    const TStint first = c.Stints[0];
    StintChange start;
    start.StartLap = first.EndLap;
    start.StartTime = first.EndTime - 5000;
    ASSERT_TRUE(EditStint(model, c, 1, start));
    EXPECT_EQ(c.Stints[0].EndLap, first.EndLap - 1);
    // The previous stint ends at its end lap's pit-in crossing when there is one, else at the start.
    const std::optional<int32_t> pitIn = LapLineCrossing(c, first.EndLap - 1, model.PitInLineIndex);
    EXPECT_EQ(c.Stints[0].EndTime, pitIn.value_or(first.EndTime - 5000));
    EXPECT_EQ(c.Stints[0].EndTOD, ElapsedToDateTime(model.CurrentSession, c.Stints[0].EndTime));

    const TStint third = c.Stints[2];
    StintChange end;
    end.EndTime = c.Stints[1].EndTime - 20000;
    ASSERT_TRUE(EditStint(model, c, 1, end));
    const std::optional<int32_t> pitOut = LapLineCrossing(c, third.StartLap, model.PitOutLineIndex);
    EXPECT_EQ(c.Stints[2].StartTime, pitOut.value_or(*end.EndTime));
    EXPECT_EQ(c.Stints[1].EndTime, *end.EndTime);

    // An end lap before the start lap is refused.
    StintChange backwards;
    backwards.EndLap = c.Stints[1].StartLap - 1;
    const QList<TStint> before = c.Stints;
    EXPECT_FALSE(EditStint(model, c, 1, backwards));
    EXPECT_EQ(c.Stints, before);
}

TEST_F(StintEditsTest, InsertBehindTheLastChangesNoOtherStint)
{
    TCompetitorInfo& c = car();
    const QList<TStint> before = c.Stints;
    StintChange change;
    change.StartLap = before.last().StartLap + 3;
    change.StartTime = before.last().StartTime + 300000;
    change.Driver = QStringLiteral("New Driver");
    EXPECT_EQ(InsertStint(model, c, 2, change), 3);
    ASSERT_EQ(c.Stints.size(), 4);
    EXPECT_EQ(c.Stints.mid(0, 2), before.mid(0, 2));
    EXPECT_EQ(c.Stints[3].DriverName, "New Driver");
    EXPECT_EQ(c.Stints[3].StartLap, *change.StartLap);
}

// A change that would cut a neighbour back to before its own start (a stint inserted at the start
// lap of the one it is copied from, a start moved below the previous stint's start) changes
// nothing.
TEST_F(StintEditsTest, NoChangeLeavesAStintEndingBeforeItStarts)
{
    TCompetitorInfo& c = car();
    const QList<TStint> before = c.Stints;
    StintChange copy;
    EXPECT_EQ(InsertStint(model, c, 0, copy), -1);
    EXPECT_EQ(c.Stints, before);
    StintChange sameLapLater;
    sameLapLater.StartTime = before[0].StartTime + 1000;
    EXPECT_EQ(InsertStint(model, c, 0, sameLapLater), -1);
    EXPECT_EQ(c.Stints, before);
    StintChange earlierTime;
    earlierTime.StartLap = before[0].StartLap + 2;
    earlierTime.StartTime = before[0].StartTime - 1000;
    EXPECT_EQ(InsertStint(model, c, 0, earlierTime), -1);
    EXPECT_EQ(c.Stints, before);
    StintChange belowPrevious;
    belowPrevious.StartLap = before[0].StartLap;
    EXPECT_FALSE(EditStint(model, c, 1, belowPrevious));
    EXPECT_EQ(c.Stints, before);
    // Inside the stint it is copied from, the new stint is taken and that one ends before it.
    StintChange inside;
    inside.StartLap = before[0].StartLap + 2;
    inside.StartTime = before[0].StartTime + 60000;
    ASSERT_EQ(InsertStint(model, c, 0, inside), 1);
    EXPECT_EQ(c.Stints[0].EndLap, *inside.StartLap - 1);
    EXPECT_GE(c.Stints[0].EndLap, c.Stints[0].StartLap);
    EXPECT_GE(c.Stints[0].EndTime, c.Stints[0].StartTime);
}

TEST_F(StintEditsTest, DeleteMergesIntoTheNeighbour)
{
    TCompetitorInfo& c = car();
    // The second of three: the first ends where the second ended, with its driver and end lap.
    QList<TStint> s = c.Stints;
    c.Stints[1].EndRank = 7;
    ASSERT_TRUE(DeleteStint(c, 1));
    ASSERT_EQ(c.Stints.size(), 2);
    EXPECT_EQ(c.Stints[0].StartLap, s[0].StartLap);
    EXPECT_EQ(c.Stints[0].EndLap, s[1].EndLap);
    EXPECT_EQ(c.Stints[0].DriverName, s[1].DriverName);
    EXPECT_EQ(c.Stints[0].EndTime, s[1].EndTime);
    EXPECT_EQ(c.Stints[0].EndRank, 7);
    EXPECT_EQ(c.Stints[1], s[2]);
    // The first of two: it keeps its start and driver and takes the second's end lap and time.
    s = c.Stints;
    ASSERT_TRUE(DeleteStint(c, 0));
    ASSERT_EQ(c.Stints.size(), 1);
    EXPECT_EQ(c.Stints[0].StartLap, s[0].StartLap);
    EXPECT_EQ(c.Stints[0].DriverName, s[0].DriverName);
    EXPECT_EQ(c.Stints[0].EndLap, s[1].EndLap);
    EXPECT_EQ(c.Stints[0].EndTime, s[1].EndTime);
    EXPECT_EQ(c.Stints[0].EndTOD, s[1].EndTOD);
    // The only stint.
    ASSERT_TRUE(DeleteStint(c, 0));
    EXPECT_TRUE(c.Stints.isEmpty());
    EXPECT_FALSE(DeleteStint(c, 0));
}

TEST_F(StintEditsTest, EmptyPitStopsAreRemoved)
{
    TCompetitorInfo& c = car("2");
    const QList<TStint> stints = c.Stints;
    TSectionTimes empty;
    TSectionTimes kept;
    kept.SectionTime = 31000;
    c.PitLaneTimes = {empty, empty, kept, empty, kept};
    c.PitStops = 5;
    model.Changes.clear();
    EXPECT_EQ(RemoveEmptyPitStops(model), 1);
    ASSERT_EQ(c.PitLaneTimes.size(), 2);
    EXPECT_EQ(c.PitLaneTimes[0].SectionTime, 31000);
    EXPECT_EQ(c.PitStops, 2);
    EXPECT_EQ(c.Stints, stints);
    const int index = FindCompetitor(model, QStringLiteral("2"), false);
    EXPECT_TRUE(model.Changes.carChanges(index) & CarChangeSections);
    EXPECT_EQ(RemoveEmptyPitStops(model), 0);
}

// The statistics of an edited earlier stint are counted again: the remembered sums are dropped.
TEST_F(StintEditsTest, RecountCountsAnEditedEarlierStintAgain)
{
    RaceModel race;
    ModelBuildParams params;
    params.cars = 2;
    params.laps = 300;
    params.pitStops = 3;
    BuildRaceModel(race, params);
    TCompetitorInfo& c = race.CompetitorList[0];
    ASSERT_GE(c.Stints.size(), 3);
    // Scans remembered as the lap engine keeps them.
    CalculateStintStatistics(race, c);
    CalculateStintStatistics(race, c);
    const TStint first = c.Stints[0];
    StintChange change;
    change.EndLap = first.EndLap - 20;
    ASSERT_TRUE(EditStint(race, c, 0, change));
    RecountStints(race, c);
    EXPECT_NE(c.Stints[0].GreenLaps, first.GreenLaps);
    EXPECT_NE(c.Stints[0].AverageLap, first.AverageLap);
    EXPECT_TRUE(race.Changes.carChanges(0) & CarChangeEntry);
    EXPECT_TRUE(race.Changes.carChanges(0) & CarChangeStanding);
}

} // namespace
