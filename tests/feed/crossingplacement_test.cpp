/*
 * Feeds line crossings to a small track and checks where each one ends up: in the line's history,
 * in the car's lap record and in its position on the track. A crossing that arrives after a later
 * one of the same car or line is late. It is still filed in the history, in elapsed order, but
 * past the first laps it no longer moves the car. Passes, pit stops, stints, the status note and
 * the copy of the team car all follow from the same messages, so the order in which a test sends
 * them is part of the case.
 */
#include <gtest/gtest.h>

#include "feed/crossingtrack.h"
#include "feed/feedresult.h"
#include "model/lapflags.h"
#include "support/elementat.h"
#include "support/feedsession.h"

namespace {

class CrossingPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override { SetCrossingTrack(feed.Model); }

    // Elapsed times are milliseconds, written into the message as hexadecimal. The default
    // transponder of the message, 100, matches the 0x100 that RunningCar gives a car.
    int32_t Cross(const std::string& number, const std::string& line, int64_t elapsed, const std::string& flag = "G",
                  const std::string& status = "T")
    {
        return feed.Feed(CrossingMessageText(number, line, elapsed, flag, status));
    }
    // Cars are numbered in the order of their RunningCar calls, so the first one made is 0.
    TCompetitorInfo& car(int index) { return ElementAt(feed.Model.CompetitorList, index); }
    // One list per timing line, found by the line's index in the track; it holds the crossings of
    // all cars there.
    const TCrossingEntryList& history(int line)
    {
        return ElementAt(feed.Model.CrossingHistory.Lines(), line).Crossings;
    }

    FeedSession feed;
};

// These are positions in the lists that SetCrossingTrack builds and must change with them. S2
// counts sections, the others timing lines.
constexpr int SF = 0;
constexpr int T1 = 1;
constexpr int T2 = 2;
constexpr int S2 = 1; // section T1 - T2

struct PassCase
{
    const char* name;
    bool bLate;    // B's crossing of T2 arrives after A's later one
    bool race;     // a race session
    int passesOfB; // B passes A in lap 6
};

class PassFixture : public CrossingPlacementTest, public ::testing::WithParamInterface<PassCase>
{
};

} // namespace

// Cars A (7) and B (8) on lap 6: A leads at T1; B is first at T2.
TEST_P(PassFixture, LateArrivalRevealsAPassInRaces)
{
    const PassCase& c = GetParam();
    feed.Model.CurrentSession.RunType = QString::fromLatin1(c.race ? "R" : "P");
    // Five completed laps put both cars on lap 6, which is why the checks read index 6.
    RunningCar(feed.Model, "7", 5, 450000);
    RunningCar(feed.Model, "8", 5, 451000);
    Cross("7", "T1", 470000);
    Cross("8", "T1", 470400);
    // A is 400 ahead at T1 and B is 300 ahead at T2. When B's crossing comes in last, it is placed
    // before A's, and that change of order counts as a pass. If the crossings arrive in order none
    // is counted here, and a practice session counts none either way.
    if (c.bLate) {
        Cross("7", "T2", 490300);
        Cross("8", "T2", 490000);
    } else {
        Cross("8", "T2", 490000);
        Cross("7", "T2", 490300);
    }
    ASSERT_GT(car(0).LapTimes.size(), 6);
    ASSERT_GT(car(1).LapTimes.size(), 6);
    ASSERT_GT(car(0).LapTimes[6].Sections.size(), S2);
    ASSERT_GT(car(1).LapTimes[6].Sections.size(), S2);
    // A pass is entered four times: for the car that made it and the one that was passed, each in
    // the lap and in the section ending at T2.
    EXPECT_EQ(car(1).LapTimes[6].PassesMade, c.passesOfB);
    EXPECT_EQ(car(0).LapTimes[6].TimesPassed, c.passesOfB);
    EXPECT_EQ(car(1).LapTimes[6].Sections[S2].PassesMade, c.passesOfB);
    EXPECT_EQ(car(0).LapTimes[6].Sections[S2].TimesPassed, c.passesOfB);
    // Nothing may be counted in the opposite direction.
    EXPECT_EQ(car(0).LapTimes[6].PassesMade + car(1).LapTimes[6].TimesPassed, 0);

    // The line's history is in elapsed order whatever the order of arrival.
    ASSERT_EQ(history(T2).size(), 2);
    EXPECT_EQ(feed.Model.CrossingHistory.Text(history(T2)[0].Number), "8");
    EXPECT_EQ(history(T2)[0].ElapsedTime, 490000);
    EXPECT_EQ(history(T2)[1].ElapsedTime, 490300);
    // The last car is the one with the highest elapsed time, even when B's message was the last to
    // arrive.
    EXPECT_EQ(feed.Model.CrossingHistory.Lines()[T2].LastCar, "7");
}

INSTANTIATE_TEST_SUITE_P(Crossings, PassFixture,
                         ::testing::Values(PassCase{"InOrder", false, true, 0}, PassCase{"LateInRace", true, true, 1},
                                           PassCase{"LateInPractice", true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The late crossing alone is not enough for a pass. B was already 400 ahead at T1, so being ahead
// at T2 changes nothing, even in a race.
TEST_F(CrossingPlacementTest, LateCrossingWithoutTheOtherCarAheadBeforeCountsNoPass)
{
    RunningCar(feed.Model, "7", 5, 450000);
    RunningCar(feed.Model, "8", 5, 451000);
    Cross("8", "T1", 470000); // B already ahead at T1
    Cross("7", "T1", 470400);
    Cross("7", "T2", 490300);
    Cross("8", "T2", 490000);
    ASSERT_GT(car(0).LapTimes.size(), 6);
    ASSERT_GT(car(1).LapTimes.size(), 6);
    EXPECT_EQ(car(1).LapTimes[6].PassesMade, 0);
    EXPECT_EQ(car(0).LapTimes[6].TimesPassed, 0);
}

TEST_F(CrossingPlacementTest, FreshCrossingPlacesTheCarOnTheTrack)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 5, 450000);
    Cross("7", "T1", 470000, "Y");
    EXPECT_EQ(c.Telemetry.LastLine, "T1");
    EXPECT_EQ(c.Telemetry.CurrentTimeLine, T1);
    EXPECT_EQ(c.Telemetry.CurrentGroupLine, T1);
    EXPECT_EQ(c.Telemetry.LineElapsed, 470000);
    EXPECT_EQ(c.Telemetry.LineTrackStatus, "Y");
    // T1 lies 1000 m from the start, and the car is now in S2, the section that begins there.
    EXPECT_DOUBLE_EQ(c.Telemetry.EstimatedDistance, 1000.0);
    EXPECT_DOUBLE_EQ(c.Telemetry.LastEstimateTime, feed.Now);
    EXPECT_EQ(c.Telemetry.CurrentSection, S2);
    ASSERT_GT(c.LapTimes.size(), 6);
    ASSERT_GT(c.LapTimes[6].Crossings.size(), T1);
    EXPECT_EQ(c.LapTimes[6].Crossings[T1].TimeLine, "T1");
    EXPECT_EQ(c.LapTimes[6].Crossings[T1].TrackPosition, c.TrackPosition);

    // A line of unknown distance leaves the car where it was but still files the crossing.
    feed.Model.TrackModel.TimeLines[T2].Distance = -1.0;
    Cross("7", "T2", 490000);
    EXPECT_EQ(c.Telemetry.LastLine, "T1");
    EXPECT_EQ(history(T2).size(), 1);
}

// The stored status joins the flag of the crossing with the session's pit state, so "Y" and "C"
// give "YC". The pit state stays "C" for the second crossing, which therefore gives "GC"; its
// green flag clears the note.
TEST_F(CrossingPlacementTest, CrossingAtThePitInCommitmentLineUnderCautionLeavesANote)
{
    feed.Model.PitInCommit = QStringLiteral("PIC");
    feed.Model.CurrentSession.PitState = u'C';
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 5, 450000);
    Cross("7", "PIC", 520000, "Y");
    EXPECT_EQ(feed.Model.StatusLine, "Car 7 Crossed PIC under Caution.");
    EXPECT_EQ(c.PitInCommitElapsed, 520000);
    EXPECT_EQ(c.PitInCommitStatus, "YC");

    Cross("7", "PIC", 620000, "G");
    EXPECT_EQ(feed.Model.StatusLine, "");
    EXPECT_EQ(c.PitInCommitStatus, "GC");
}

TEST_F(CrossingPlacementTest, PitInLineCountsAStopOnlyWithAStartFinishLineSharedWithThePitLane)
{
    // The session clock is not running here, so the lap engine's pit visits stay out of the count.
    feed.Model.CurrentSession.ElapsedSeconds = 0;
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared);
        // A new car starts with no pit stops, so the count of the first case does not carry over.
        ClearCars(feed.Model);
        SetCrossingTrack(feed.Model, shared);
        // SetCrossingTrack sets the clock to 1, so it has to be put back to 0 after each call.
        feed.Model.CurrentSession.ElapsedSeconds = 0;
        TCompetitorInfo& c = RunningCar(feed.Model, "7", 5, 450000);
        Cross("7", "PitIn", 520000, "G", "P");
        Cross("7", "PitIn", 620000, "C", "P"); // no stop under "C"
        EXPECT_EQ(c.PitStops, shared ? 1 : 0);
    }
}

// Leaving the pit lane starts a stint only if none is running. The first PitOut finds the car
// active with an open stint and keeps it; the second follows a stop whose stint has ended and
// opens one at 660000.
TEST_F(CrossingPlacementTest, PitOutStartsAStintUnlessTheActiveCarsStintRuns)
{
    feed.Model.CurrentSession.ElapsedSeconds = 0;
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 5, 450000);
    Cross("7", "SF", 540000); // lap 6 done: the car has a running stint now
    const qsizetype stints = c.Stints.size();
    ASSERT_GE(stints, 1);
    Cross("7", "PitOut", 560000, "G", "T");
    EXPECT_EQ(c.Stints.size(), stints); // active with a running stint: kept

    Cross("7", "PitIn", 620000, "G", "P");
    ASSERT_EQ(c.Status, "In Pit");
    // Ended by hand, since the crossing of PitIn alone is not relied on to close the stint. An end
    // time of 0 or less means the stint is still running.
    c.Stints.last().EndTime = 625000; // the stint ended in the pit lane
    Cross("7", "PitOut", 660000, "G", "P");
    ASSERT_EQ(c.Stints.size(), stints + 1);
    EXPECT_EQ(c.Stints.last().StartTime, 660000);
    EXPECT_LE(c.Stints.last().EndTime, 0);
}

// Car "7" is on lap 2, so its crossing of T1 at 100000 moves it back from T2 although it is older
// than 120000. Car "8" is on lap 6, where the same order leaves it at T2.
TEST_F(CrossingPlacementTest, LateCrossingsInTheFirstThreeLapsAreStillFresh)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 1, 90000);
    Cross("7", "T2", 120000);
    Cross("7", "T1", 100000); // late, but lap 2
    EXPECT_EQ(c.Telemetry.LastLine, "T1");

    TCompetitorInfo& d = RunningCar(feed.Model, "8", 5, 450000);
    Cross("8", "T2", 490000);
    Cross("8", "T1", 470000); // late on lap 6
    EXPECT_EQ(d.Telemetry.LastLine, "T2");
    EXPECT_EQ(d.Telemetry.LineElapsed, 490000);
    // One crossing from each car: being late keeps a crossing from moving the car but not from
    // being filed.
    EXPECT_EQ(history(T1).size(), 2); // the history still takes it
}

TEST_F(CrossingPlacementTest, TeamCarIsCopiedAtEveryCrossingAlsoLateOnes)
{
    // The team car is the first entry, read without the spaces around it; car "7", also listed, is
    // not copied. The index of -1 points at no car, so it has to be found from this text.
    feed.Model.TeamCars = QStringLiteral(" 8 ,7");
    feed.Model.TeamCarIndex = -1;
    RunningCar(feed.Model, "7", 5, 450000);
    TCompetitorInfo& d = RunningCar(feed.Model, "8", 5, 451000);
    Cross("8", "T2", 490000);
    EXPECT_EQ(feed.Model.ReferenceCompetitor.Number, "8");
    EXPECT_EQ(feed.Model.ReferenceCompetitor.Telemetry.LineElapsed, 490000);

    // Emptied so that a copy made by the next crossings can be told from the earlier one.
    feed.Model.ReferenceCompetitor = TCompetitorInfo();
    Cross("7", "T2", 491000);
    EXPECT_TRUE(feed.Model.ReferenceCompetitor.Number.isEmpty());
    Cross("8", "T1", 470000); // late
    // The whole car must match, so the copy is taken after the late crossing has been filed.
    EXPECT_EQ(feed.Model.ReferenceCompetitor, d);
}

// A history entry holds keys for its texts, and Expand rebuilds the full record from the model,
// the line's index and the entry. The result must agree with the crossing kept in the car's lap.
TEST_F(CrossingPlacementTest, HistoryEntriesExpandToTheCrossingRecord)
{
    RunningCar(feed.Model, "7", 5, 450000);
    Cross("7", "SF", 540000, "Y");
    ASSERT_EQ(history(SF).size(), 1);
    const TCrossingEntry& entry = history(SF).at(0);
    const TCrossingInfo expanded = feed.Model.CrossingHistory.Expand(feed.Model, SF, entry);
    // Crossing SF completes lap 6, so the crossing is stored as the first one of lap 7.
    ASSERT_GT(car(0).LapTimes.size(), 7);
    ASSERT_GT(car(0).LapTimes[7].Crossings.size(), SF);
    const TCrossingInfo& stored = car(0).LapTimes[7].Crossings[SF];
    EXPECT_EQ(expanded.Number, "7");
    EXPECT_EQ(expanded.TimeLine, "SF");
    EXPECT_EQ(expanded.ElapsedTime, stored.ElapsedTime);
    EXPECT_EQ(expanded.TimeOfDay, stored.TimeOfDay);
    EXPECT_EQ(expanded.TrackStatus, "Y");
    EXPECT_EQ(expanded.Lap, stored.Lap);
    EXPECT_DOUBLE_EQ(expanded.CrossingTime, stored.CrossingTime);
    // Keeps the entry small; a text stored directly in it could push it over this limit.
    EXPECT_LE(sizeof(TCrossingEntry), 64u);
}

// Both crossings were sent under green. The yellow period starts at 480000, so T1 at 470000 keeps
// "G" and T2 at 490000 turns to "Y". Applying the flags to the laps must change the history too,
// or the two would disagree.
TEST_F(CrossingPlacementTest, HistoryTakesTheFlagPeriodsLikeTheLaps)
{
    RunningCar(feed.Model, "7", 5, 450000);
    Cross("7", "T1", 470000, "G");
    Cross("7", "T2", 490000, "G");
    TFlagInfo green;
    green.TrackStatus = QStringLiteral("G");
    TFlagInfo yellow;
    yellow.TrackStatus = QStringLiteral("Y");
    yellow.Elapsed = 480000;
    feed.Model.FlagHistory = {green, yellow};
    ApplyFlagHistoryToLaps(feed.Model);
    const LineCrossingHistory& h = feed.Model.CrossingHistory;
    ASSERT_EQ(history(T1).size(), 1);
    ASSERT_EQ(history(T2).size(), 1);
    EXPECT_EQ(h.Text(history(T1).at(0).TrackStatus), "G");
    EXPECT_EQ(h.Text(history(T2).at(0).TrackStatus), "Y");
}
