/*
 * Checks how the timeline monitor retires lines that cars no longer cross and bridges the gap they
 * leave. A test sets the last crossing of a line to just before the lap start and runs the monitor
 * once or more. A line whose misses pass the limit goes out of use together with the sections that
 * touch it, and a combined section is inserted from the last live line before the gap to the next
 * one after it. That insertion shifts every list kept in step with the sections, so lap records,
 * the best lap and the minimum times are checked too.
 */
#include <gtest/gtest.h>

#include "feed/decodersettings.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/tracktestmodel.h"

namespace {

// The lap being checked began at this time of day.
constexpr int64_t LapStart = 100000;

// Lines A, B, C and D, each crossed since the lap began, with sections S1 (A to B), S2 (B to C),
// S3 (C to D) and S4 (D to A) on a 4-mile track, and 30 cars.
class TimelineMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTrackData& t = model.TrackModel;
        t.TrackLength = 4.0;
        for (const char* name : {"A", "B", "C", "D"}) {
            // The list size is read before the append, so the lines lie at 0, 1, 2 and 3 miles.
            TTimeLine line = TrackLine(QString::fromLatin1(name), t.TimeLines.size() * kMileMetres);
            // The monitor uses this flag as the mark of a line in use: it clears it when a line is
            // given up and sets it again when cars return.
            line.AddedByRebuild = true;
            line.LastCrossingTimeOfDay = LapStart + 10;
            t.TimeLines.append(line);
        }
        t.Sections = {TrackSection("S1", 1, "A", "B", "S"), TrackSection("S2", 1, "B", "C", "S"),
                      TrackSection("S3", 1, "C", "D", "S"), TrackSection("S4", 1, "D", "A", "S")};
        for (TSectionData& section : t.Sections)
            section.Active = true;
        t.SectionCount = 4;
        t.LapSectionCount = 0;
        t.SectorCount = 4;
        // One entry for each section; a combined section must be inserted here at the same index.
        model.MinimumSectionTimes.resize(4);
        model.CompetitorList.resize(30);
        model.CurrentSession.TimeDivisor = 1;
        rig.Switches[SwitchMonitorTimelines] = true;
    }

    TTimeLine& line(int index) { return model.TrackModel.TimeLines[index]; }
    // One tick before the lap start is enough to count as not crossed in this lap.
    void miss(int index) { line(index).LastCrossingTimeOfDay = LapStart - 1; }

    // Gives car 0 laps 1 and 2 with sections, crossing the lines at the elapsed times given.
    void crossings(const QList<int64_t>& lap1, const QList<int64_t>& lap2)
    {
        TCompetitorInfo& car = model.CompetitorList[0];
        car.LapTimes.resize(3);
        const QList<int64_t> laps[] = {lap1, lap2};
        for (int lap = 1; lap <= 2; ++lap) {
            TLapTimes& record = car.LapTimes[lap];
            record.Sections.resize(4);
            // Crossings are indexed by line, 0 for A to 3 for D; an entry left at 0 means no
            // crossing.
            record.Crossings.resize(4);
            for (int i = 0; i < laps[lap - 1].size(); ++i)
                record.Crossings[i].ElapsedTime = laps[lap - 1][i];
        }
    }

    static constexpr double kMileMetres = 1609.344;
    RaceModel model;
    TTallyrig rig{model};
};

TEST_F(TimelineMonitorTest, ChangesNothingWhenOffOrWithoutALapStart)
{
    miss(1);
    // The copy is taken after the miss, so the monitor would have something to change if it ran.
    const TTrackData before = model.TrackModel;
    rig.Switches[SwitchMonitorTimelines] = false;
    rig.TimelineMonitor(LapStart);
    rig.Switches[SwitchMonitorTimelines] = true;
    rig.TimelineMonitor(0);
    rig.TimelineMonitor(-5);
    EXPECT_EQ(model.TrackModel, before);
}

TEST_F(TimelineMonitorTest, MissedLineStopsAtOnceAndDisablesItsSections)
{
    miss(1);
    miss(3); // the last line is never counted
    rig.TimelineMonitor(LapStart);

    EXPECT_FALSE(line(1).AddedByRebuild);
    EXPECT_EQ(line(1).MissCount, 1);
    EXPECT_TRUE(line(3).AddedByRebuild);
    EXPECT_EQ(line(3).MissCount, 0);
    // B ends S1 and starts S2, so both go. S3 ends at the missed line D but stays, because D is
    // not counted.
    for (const char* name : {"S1", "S2"}) {
        EXPECT_FALSE(SectionNamed(model, name).Active) << name;
        EXPECT_EQ(SectionNamed(model, name).Kind, "X") << name;
    }
    EXPECT_TRUE(SectionNamed(model, "S3").Active);
    EXPECT_EQ(SectionNamed(model, "S3").Kind, "S");
}

TEST_F(TimelineMonitorTest, LineCrossedAgainRevivesItsSections)
{
    miss(1);
    rig.TimelineMonitor(LapStart);
    // All lines need a fresh crossing: the old ones at 100010 lie before the new lap start of
    // 199900 and would count as misses.
    for (TTimeLine& each : model.TrackModel.TimeLines)
        each.LastCrossingTimeOfDay = 2 * LapStart;
    rig.TimelineMonitor(2 * LapStart - 100);

    EXPECT_TRUE(line(1).AddedByRebuild);
    EXPECT_EQ(line(1).MissCount, 0);
    for (const char* name : {"S1", "S2"}) {
        EXPECT_TRUE(SectionNamed(model, name).Active) << name;
        EXPECT_EQ(SectionNamed(model, name).Kind, "S") << name;
    }
    // The combined section made meanwhile stays, and is active.
    EXPECT_TRUE(SectionNamed(model, "S1+").Active);
}

struct LimitCase
{
    int32_t Threshold;
    qsizetype Cars;
    int MissesKept; // misses the line survives
};

class MissLimitTable : public TimelineMonitorTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(MissLimitTable, LineStopsOnceItsMissesPassTheLimit)
{
    // With a threshold of 100 the number of cars decides: 2 cars allow 20 misses and 30 cars allow
    // 59, so the 60th stops the line. Thresholds of 0 and 5 apply as they are.
    rig.MissCountThreshold = GetParam().Threshold;
    model.CompetitorList.resize(GetParam().Cars);
    miss(1);
    for (int i = 0; i < GetParam().MissesKept; ++i) {
        rig.TimelineMonitor(LapStart);
        ASSERT_TRUE(line(1).AddedByRebuild) << "after miss " << i + 1;
    }
    rig.TimelineMonitor(LapStart);
    EXPECT_FALSE(line(1).AddedByRebuild);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, MissLimitTable,
                         ::testing::Values(LimitCase{0, 30, 0}, LimitCase{5, 30, 5}, LimitCase{100, 2, 20},
                                           LimitCase{100, 30, 59}));

TEST_F(TimelineMonitorTest, DeadLinesAreBridgedOnceByACombinedSection)
{
    // The combined section runs from A to D, giving 40000 - 10000 in lap 1 and 140000 - 110000 in
    // lap 2, both 30000. The zeros at the dead lines B and C must not matter.
    crossings({10000, 20000, 30000, 40000}, {110000, 0, 0, 140000});
    model.CompetitorList[0].BestLap.Sections.resize(4);
    miss(1);
    miss(2);
    rig.TimelineMonitor(LapStart);
    // The second run meets the same dead lines and must find the combined section instead of
    // adding another.
    rig.TimelineMonitor(LapStart);

    EXPECT_EQ(SectionNames(model), QStringList({"S1", "S1+", "S2", "S3", "S4"}));
    EXPECT_EQ(model.TrackModel.SectionCount, 5);
    ASSERT_EQ(model.TrackModel.Sections.size(), 5);
    const TSectionData& combined = model.TrackModel.Sections[1];
    EXPECT_EQ(combined.StartLine, "A");
    EXPECT_EQ(combined.EndLine, "D");
    EXPECT_EQ(combined.Kind, "C");
    EXPECT_TRUE(combined.Active);
    EXPECT_NEAR(combined.Length, 3.0, 1e-9);
    ASSERT_GT(model.MinimumSectionTimes.size(), 1);
    EXPECT_EQ(model.MinimumSectionTimes[1].SectionName, "S1+");
    // 3 miles at 250 mph take 3 / 250 * 3600 = 43.2 seconds, held here in thousandths.
    EXPECT_EQ(model.MinimumSectionTimes[1].SectionTime, 43200); // 3 miles at 250 mph
    EXPECT_EQ(model.TrackModel.LapSectionCount, 1);
    EXPECT_EQ(model.TrackModel.SectorCount, 2);

    const TCompetitorInfo& car = model.CompetitorList[0];
    ASSERT_GT(car.LapTimes.size(), 2);
    for (int lap = 1; lap <= 2; ++lap) {
        ASSERT_EQ(car.LapTimes[lap].Sections.size(), 5);
        EXPECT_EQ(car.LapTimes[lap].Sections[1].SectionName, "S1+");
        EXPECT_EQ(car.LapTimes[lap].Sections[1].SectionTime, 30000) << lap;
        EXPECT_EQ(car.LapTimes[lap].Sections[1].Lap, lap);
    }
    EXPECT_TRUE(car.LapTimes[0].Sections.isEmpty()); // a lap without sections stays so
    ASSERT_EQ(car.BestLap.Sections.size(), 5);
    // The best lap gets a placeholder at the same index, with -1 as it belongs to no numbered lap.
    EXPECT_EQ(car.BestLap.Sections[1].Lap, -1);
    ASSERT_EQ(model.LeaderLastLap.Sections.size(), 5);
    EXPECT_EQ(model.LeaderLastLap.Sections[1].SectionName, "S1+");
}

TEST_F(TimelineMonitorTest, BridgeAcrossTheFirstLineTakesTheNextLapsCrossing)
{
    // D becomes a pit line, so it cannot end the bridge over C. The search goes on past the end of
    // the list and takes A, which makes B to A 4 - 1 = 3 miles long.
    line(3).IsPitLine = true;
    line(3).TrackLine = QStringLiteral("C");
    crossings({10000, 20000, 30000, 0}, {50000, 60000, 70000, 0});
    miss(2);
    rig.TimelineMonitor(LapStart);

    const int at = FindSection(model, QStringLiteral("S2+"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(model.TrackModel.Sections[at].StartLine, "B");
    EXPECT_EQ(model.TrackModel.Sections[at].EndLine, "A");
    EXPECT_NEAR(model.TrackModel.Sections[at].Length, 3.0, 1e-9);
    const TCompetitorInfo& car = model.CompetitorList[0];
    ASSERT_GT(car.LapTimes.size(), 2);
    ASSERT_GT(car.LapTimes[1].Sections.size(), at);
    ASSERT_GT(car.LapTimes[2].Sections.size(), at);
    // A is reached at the start of the next lap, so lap 1 takes 50000 - 20000 = 30000.
    EXPECT_EQ(car.LapTimes[1].Sections[at].SectionTime, 30000);
    // The last lap has no next lap yet.
    EXPECT_EQ(car.LapTimes[2].Sections[at].SectionTime, 0);
    EXPECT_EQ(car.LapTimes[2].Sections[at].EntryTime, 60000);
}

TEST_F(TimelineMonitorTest, CombinedSectionOfOtherNamesIsFoundAgain)
{
    for (TSectionData& section : model.TrackModel.Sections)
        section.Name.replace(0, 1, QLatin1Char('T'));
    miss(1);
    rig.TimelineMonitor(LapStart);
    rig.TimelineMonitor(LapStart);
    EXPECT_EQ(SectionNames(model), QStringList({"T1", "T1+", "T2", "T3", "T4"}));
}

} // namespace
