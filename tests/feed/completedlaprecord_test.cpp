/*
 * Feeds completed-lap messages into a race model and checks the lap records and car totals that
 * come out: times, sections, gaps, fuel and best laps. A test first builds the state a car has
 * before the message, usually an array of laps indexed by lap number plus a record of the lap
 * still running, then feeds one line and reads the same car back. The message carries the lap and
 * elapsed times, while gaps, crossings and section times come from the state built beforehand.
 * Element 0 of a lap array is lap 0, mostly an empty placeholder, so a missing placeholder would
 * shift each lap by one.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "model/fuelmodel.h"
#include "model/lapsbytime.h"
#include "support/completedlapline.h"
#include "support/elementat.h"
#include "support/feedsession.h"

#include <string>

namespace {

// Fills just the number, time and flag and leaves the other fields at their defaults, so a test
// that needs fuel, gaps, sections or crossings sets them on the result. A time of 0 stands for a
// lap without a known time.
TLapTimes Lap(int32_t number, int64_t time, const char* trackStatus = "G")
{
    TLapTimes lap;
    lap.Lap = number;
    lap.LapTime = time;
    lap.TrackStatus = QString::fromLatin1(trackStatus);
    return lap;
}

// The car "7" with the lap records, their last one completed.
TCompetitorInfo& CarWithLapsIn(RaceModel& model, const TLapTimesArray& laps)
{
    const int index = FindCompetitor(model, QStringLiteral("7"), true);
    TCompetitorInfo& car = model.CompetitorList[index];
    car.LapTimes = laps;
    // The array starts at lap 0, so three records mean two completed laps and the id "7-2". A lap
    // still running must be appended after this call, otherwise it would count as completed.
    car.Laps = int32_t(laps.size()) - 1;
    car.LastCompletedId = QStringLiteral("7-") + QString::number(car.Laps);
    // The order by time is built from the records, so this has to come after they are in place.
    RebuildLapsByTime(car);
    return car;
}

// Records of the car's laps, as on a track of four timing lines without a "LAP" section.
class CompletedLapRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().SessionCode = QStringLiteral("R24");
        session().RunType = QStringLiteral("P");
        session().TrackLength = 2.0;
        // The names matter as well as the count: the tow test lists straight lines by name, and
        // the tests size Crossings to 4 so that index 1 is T1 and index 3 is T3.
        for (const char* name : {"SF", "T1", "T2", "T3"}) {
            TTimeLine line;
            line.Name = QString::fromLatin1(name);
            feed.Model.TrackModel.TimeLines.append(line);
        }
    }

    TCompetitorInfo& CarWithLaps(const TLapTimesArray& laps) { return CarWithLapsIn(feed.Model, laps); }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    // Index 0 is the first car added, which is car "7" in these tests.
    TCompetitorInfo& car() { return ElementAt(feed.Model.CompetitorList, 0); }
    int32_t Feed(const CompletedLapLine& line) { return feed.Feed(line.Text()); }

    FeedSession feed{false};
};

} // namespace

TEST_F(CompletedLapRecordTest, LapZeroTakesOverTheRecordFiledAsLapOne)
{
    TLapTimes filed = Lap(1, 80000, "");
    filed.Sections.resize(3);
    filed.Sections[2].SectionTime = 30000;
    CarWithLaps({TLapTimes{}, filed});
    // CarWithLaps has set one completed lap and the id "7-1". Both are undone here so that the car
    // stands before its first completed lap while the record at index 1 already holds section
    // times.
    car().Laps = 0;
    car().LastCompletedId.clear();

    ASSERT_EQ(Feed(CompletedLapLine("7", 0).Set(20, "Y")), FeedResult::LapCompleted(0));
    ASSERT_GT(car().LapTimes.size(), 1);
    const TLapTimes& zero = car().LapTimes.at(0);
    const TLapTimes& one = car().LapTimes.at(1);
    EXPECT_EQ(zero.Lap, 0);
    // The time is the 90000 of the message, not the 80000 filed earlier; the section times move
    // over with the record, and record 1 is left empty for the real lap 1.
    EXPECT_EQ(zero.LapTime, 90000);
    ASSERT_EQ(zero.Sections.size(), 3);
    EXPECT_EQ(zero.Sections[2].SectionTime, 30000);
    EXPECT_EQ(zero.TrackStatus, "Y");
    EXPECT_TRUE(one.Sections.isEmpty());
    EXPECT_EQ(one.LapTime, 0);
    EXPECT_EQ(LapByTime(car(), 0).Lap, 0); // the order follows the moved times
}

// The minimum gap is the smallest one at the lap's timing lines, and the second measure takes just
// the lines listed as straights. With gaps 1200 at T1, 800 at T2 and 500 at T3, the list SF and T2
// gives 500 overall and 800 on the straights. SF has a gap of 0, which counts as no gap and not as
// the closest one. Without crossing gaps both fall back to the car's own 2500.
TEST_F(CompletedLapRecordTest, TowMeasureIsTheClosestGapAtTheStraightLines)
{
    struct Case
    {
        const char* name;
        // Names are enclosed by commas on both sides; an empty text makes every line count.
        const char* straightLines;
        bool gaps;
        int32_t minimumGap;
        int32_t onStraights;
    };
    const Case cases[] = {
        {"listed lines", ",SF,T2,", true, 500, 800},
        {"no list: every line", "", true, 500, 500},
        {"no gap on the lap", ",SF,T2,", false, 2500, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own session, because the message completes lap 2 and changes the
        // car. The timing lines are copied over since the names in the list are matched against
        // them.
        FeedSession fresh(false);
        fresh.Model.TrackModel.TimeLines = feed.Model.TrackModel.TimeLines;
        fresh.Model.StraightLines = QString::fromLatin1(c.straightLines);
        TLapTimes done = Lap(1, 90000);
        done.GapOnTrack = c.gaps ? 3000 : 0;
        TLapTimes running = Lap(2, 0);
        running.Crossings.resize(4);
        if (c.gaps) {
            running.Crossings[1].GapOnTrack = 1200;
            running.Crossings[2].GapOnTrack = 800; // T2, listed
            running.Crossings[3].GapOnTrack = 500; // T3, not listed
        }
        const int index = FindCompetitor(fresh.Model, QStringLiteral("7"), true);
        TCompetitorInfo& car = fresh.Model.CompetitorList[index];
        // Index 2 is the running lap that the message for lap 2 completes, so its crossings supply
        // the gaps.
        car.LapTimes = {TLapTimes{}, done, running};
        car.Laps = 1;
        car.GapOnTrack = 2500;
        car.PriorCar = QStringLiteral("12");
        car.MinimumGapCar = QStringLiteral("12");

        ASSERT_EQ(fresh.Feed(CompletedLapLine("7", 2).Text()), FeedResult::LapCompleted(0));
        EXPECT_EQ(car.MinimumGap, c.minimumGap);
        EXPECT_EQ(car.MinGapOnStraights, c.onStraights);
        ASSERT_GT(car.LapTimes.size(), 2);
        const TLapTimes& lap = car.LapTimes.at(2);
        EXPECT_EQ(lap.MinimumGap, c.minimumGap);
        EXPECT_EQ(lap.MinGapOnStraights, c.onStraights);
        EXPECT_EQ(lap.GapOnTrack, 2500);
        EXPECT_EQ(lap.PriorCar, "12");
        EXPECT_EQ(lap.MinimumGapCar, "12");
    }
}

// The message for lap 8 also fills in the fuel of laps 5 to 7, which have no times. On the 2 mile
// track green laps cost 2 / 4 = 0.5 and yellow laps 2 / 8 = 0.25, counted on from the 2.0 of lap
// 4: 2.5, 2.75, 3.25 and 3.75. The car's own record of lap 6 says "G", so the yellow can come only
// from the leader.
TEST_F(CompletedLapRecordTest, FuelOfLapsWithoutTimesFollowsTheLeadersFlag)
{
    TLapTimes timed = Lap(4, 90000);
    timed.FuelUsed = 2.0;
    CarWithLaps({TLapTimes{}, Lap(1, 90000), Lap(2, 90000), Lap(3, 90000), timed, Lap(5, 0), Lap(6, 0), Lap(7, 0)});
    car().GreenEconomy = 4; // 0.5 gallons a lap
    car().YellowEconomy = 8;
    feed.Model.LapChartOrders.resize(8);
    TLapInfo yellowLeader;
    yellowLeader.Number = QStringLiteral("1");
    yellowLeader.TrackStatus = QStringLiteral("Y");
    // The order for lap 6 has an empty entry at index 0 and the leader at index 1. Laps 5 and 7
    // have no order at all and count as green.
    feed.Model.LapChartOrders[6] = {TLapInfo{}, yellowLeader};

    ASSERT_EQ(Feed(CompletedLapLine("7", 8)), FeedResult::LapCompleted(0));
    const TLapTimesArray& laps = car().LapTimes;
    ASSERT_GT(laps.size(), 8);
    EXPECT_DOUBLE_EQ(laps.at(5).FuelUsed, 2.5);
    EXPECT_DOUBLE_EQ(laps.at(6).FuelUsed, 2.75); // the leader ran lap 6 under yellow
    EXPECT_DOUBLE_EQ(laps.at(7).FuelUsed, 3.25);
    EXPECT_DOUBLE_EQ(laps.at(8).FuelUsed, 3.75);
}

// Each lap record the decoder fills carries its lap number: a car first met at lap 56 (a race
// joined in progress) has no known fuel in the stint it began at the start, until a stop the
// program sees; a car followed from lap 1 has.
TEST_F(CompletedLapRecordTest, FuelOfAStintBegunBeforeTheFirstLapReceivedIsNotKnown)
{
    session().RunType = QStringLiteral("R");
    ASSERT_EQ(Feed(CompletedLapLine("7", 56)), FeedResult::LapCompleted(0));
    ASSERT_EQ(Feed(CompletedLapLine("7", 57)), FeedResult::LapCompleted(0));
    ASSERT_EQ(car().Laps, 57);
    EXPECT_FALSE(FuelStintKnown(car()));
    // A stop at lap 56 starts a new stint within the laps received, so its fuel can be counted
    // from there.
    car().LastPitLap = 56;
    EXPECT_TRUE(FuelStintKnown(car()));

    // The number in LapCompleted is the car's index in the list: 0 for car "7", 1 for car "8", the
    // second one added.
    ASSERT_EQ(Feed(CompletedLapLine("8", 1)), FeedResult::LapCompleted(1));
    ASSERT_EQ(Feed(CompletedLapLine("8", 2)), FeedResult::LapCompleted(1));
    EXPECT_TRUE(FuelStintKnown(ElementAt(feed.Model.CompetitorList, 1)));
}

// A pit lap sets the fuel used back to 0 unless the flag at the pit-in line was red. Under red the
// count goes on: 1.0 after lap 2 plus 2 miles / 4 gives 1.5.
TEST_F(CompletedLapRecordTest, PitLapRefuelsUnlessTheCarEnteredUnderRed)
{
    struct Case
    {
        const char* pitInFlag;
        double fuelUsed;
    };
    for (const Case& c : {Case{"G", 0.0}, Case{"R", 1.5}}) {
        SCOPED_TRACE(c.pitInFlag);
        FeedSession fresh(false);
        fresh.Model.TrackModel.TimeLines = feed.Model.TrackModel.TimeLines;
        fresh.Model.CurrentSession.TrackLength = 2.0;
        fresh.Model.PitInLineIndex = 1;
        TLapTimes before = Lap(2, 90000);
        before.FuelUsed = 1.0;
        TLapTimes pit = Lap(3, 0);
        pit.Crossings.resize(4);
        // Index 1 is the pit-in line set above. The flag is read at this crossing, since the lap
        // record itself says "G" in both cases.
        pit.Crossings[1].TrackStatus = QString::fromLatin1(c.pitInFlag);
        TCompetitorInfo& car = CarWithLapsIn(fresh.Model, {TLapTimes{}, Lap(1, 90000), before});
        car.LapTimes.append(pit);
        car.GreenEconomy = 4;

        ASSERT_EQ(fresh.Feed(CompletedLapLine("7", 3).Set(10, "P").Text()), FeedResult::LapCompleted(0));
        ASSERT_GT(car.LapTimes.size(), 3);
        EXPECT_DOUBLE_EQ(car.LapTimes.at(3).FuelUsed, c.fuelUsed);
    }
}

// A section named "LAP" has no crossings of its own to measure, so its times come from the lap: it
// ends at the elapsed 180000 and starts one lap time earlier, at 90000. The other section stays
// untouched.
TEST_F(CompletedLapRecordTest, LapSectionCoversTheWholeLap)
{
    TSectionData first;
    first.Name = QStringLiteral("S1");
    TSectionData whole;
    whole.Name = QStringLiteral("LAP");
    feed.Model.TrackModel.Sections = {first, whole};
    feed.Model.TrackModel.SectionCount = 2;
    // Counted in days, so the expected entry and exit add milliseconds divided by the 86400000 of
    // a day.
    session().StartDateTime = 45000.0;

    Feed(CompletedLapLine("7", 2));
    EXPECT_TRUE(feed.Model.TrackModel.Sections[1].Active);
    ASSERT_GT(car().LapTimes.size(), 2);
    ASSERT_EQ(car().LapTimes.at(2).Sections.size(), 2);
    const TSectionTimes& lap = car().LapTimes.at(2).Sections[1];
    EXPECT_EQ(lap.Lap, 2);
    EXPECT_EQ(lap.SectionName, "LAP");
    EXPECT_EQ(lap.SectionTime, 90000);
    EXPECT_EQ(lap.ElapsedTime, 180000);
    EXPECT_EQ(lap.EntryTime, 90000); // elapsed times at the start and end of the lap
    EXPECT_EQ(lap.ExitTime, 180000);
    EXPECT_DOUBLE_EQ(lap.EntryDateTime, 45000.0 + 90000.0 / 86400000.0);
    EXPECT_DOUBLE_EQ(lap.ExitDateTime, 45000.0 + 180000.0 / 86400000.0);
    EXPECT_EQ(lap.Status, "U"); // a new car is "IN PIT"
    EXPECT_EQ(lap.TrackStatus, "G");
    EXPECT_EQ(lap.SectionRank, 1);
    EXPECT_EQ(car().LapTimes.at(2).Sections[0], TSectionTimes{});
}

// A towed lap may become the fastest lap but not the fastest without a tow. Lap 2 is towed and
// takes the best at 89000 while the other stays at 91000; lap 3 then improves that to 90000 and
// becomes second fastest overall.
TEST_F(CompletedLapRecordTest, BestLapsAndTheSecondFastest)
{
    struct Step
    {
        int lap;
        int64_t time;
        int64_t fastest;
        int fastestLap;
        int32_t crossingGap; // the closest gap to the car ahead at a timing line of the lap; 0 none
        // True for lap 3 as well, although the fastest lap stays lap 2: a better lap without a tow
        // is also a change.
        bool bestChanged;
        int32_t nonTowTime;
    };
    const Step steps[] = {
        {1, 91000, 91000, 1, 0, true, 91000},
        {2, 89000, 89000, 2, 500, true, 91000}, // towed: 0.5 s behind the car ahead at T1
        {3, 90000, 89000, 2, 0, true, 90000},
        {4, 95000, 89000, 2, 0, false, 90000},
    };
    CarWithLaps({TLapTimes{}});
    car().GapOnTrack = 80000; // far from the car ahead at the line
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lap);
        if (s.crossingGap > 0) {
            TLapTimes running = Lap(s.lap, 0);
            running.Crossings.resize(4);
            running.Crossings[1].GapOnTrack = s.crossingGap;
            // The list holds laps 0 to s.lap - 1 at this point, so the running lap lands at its
            // own index.
            car().LapTimes.append(running);
        }
        // Cleared before each message so that a change from an earlier step cannot pass for one of
        // this step.
        feed.Model.Changes.BestLapChanged = false;
        Feed(CompletedLapLine("7", s.lap).SetHex(9, s.time).SetHex(11, s.fastest).SetHex(12, s.fastestLap));
        EXPECT_EQ(feed.Model.Changes.BestLapChanged, s.bestChanged);
        EXPECT_EQ(car().NonTowFastTime, s.nonTowTime);
        EXPECT_EQ(car().BestLap.Lap, s.fastestLap);
    }
    EXPECT_EQ(car().NonTowFastLap, 3);
    EXPECT_EQ(car().NonTowBestLap.Lap, 3);
    EXPECT_EQ(car().SecondFastLap, 3);
    EXPECT_EQ(car().SecondFastTime, 90000);
}

TEST_F(CompletedLapRecordTest, FirstGreenLapWithSectionTimesBecomesTheReferenceLap)
{
    session().RunType = QStringLiteral("R");
    TLapTimes timed = Lap(2, 0);
    timed.Sections.resize(3);
    timed.Sections[0].SectionTime = 29000;
    timed.Sections[1].SectionTime = 31000;
    timed.Sections[2].SectionTime = 36000000; // not a real time
    // Appended afterwards to keep Laps at 1, which leaves lap 2 as the one the message completes.
    CarWithLaps({TLapTimes{}, Lap(1, 90000)}).LapTimes.append(timed);

    Feed(CompletedLapLine("7", 2));
    EXPECT_EQ(car().CurrentLap.Lap, 2);
    const TLapTimes& leader = feed.Model.LeaderLastLap;
    EXPECT_EQ(leader.Lap, 2);
    EXPECT_EQ(leader.LapTime, 90000);
    ASSERT_EQ(leader.Sections.size(), 3);
    EXPECT_EQ(leader.Sections[1].SectionTime, 31000);
    // The third section's 36000000 is dropped to 0 in the reference lap, while the plausible times
    // are copied.
    EXPECT_EQ(leader.Sections[2].SectionTime, 0);

    Feed(CompletedLapLine("7", 3));
    EXPECT_EQ(car().CurrentLap.Lap, 2); // only the first
}

TEST_F(CompletedLapRecordTest, OnATrackOfTwoTimingLinesEveryLapMakesTheCarActive)
{
    feed.Model.TrackModel.TimeLines.resize(2);
    Feed(CompletedLapLine("7", 1));
    // Both values are set to something the next lap must overwrite: the car is back on track and
    // at distance 0, with its section entered at the elapsed time of the message.
    car().Status = QStringLiteral("IN PIT");
    car().Telemetry.EstimatedDistance = 1200;
    Feed(CompletedLapLine("7", 2));
    EXPECT_EQ(car().Status, "Active");
    EXPECT_EQ(car().SectionEntryElapsed, 180000);
    EXPECT_EQ(car().Telemetry.EstimatedDistance, 0);
}
