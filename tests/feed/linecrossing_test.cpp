#include <gtest/gtest.h>

#include "feed/crossingmessage.h"
#include "feed/crossingtrack.h"
#include "feed/feedresult.h"
#include "model/trackorder.h"
#include "support/elementat.h"
#include "support/feedsession.h"

#include <cmath>

namespace {

class LineCrossingTest : public ::testing::Test
{
protected:
    void SetUp() override { SetCrossingTrack(feed.Model); }

    int32_t Cross(const std::string& number, const std::string& line, int64_t elapsed, const std::string& flag = "G",
                  const std::string& status = "T")
    {
        return feed.Feed(CrossingMessageText(number, line, elapsed, flag, status));
    }
    TSessionInfo& session() { return feed.Model.CurrentSession; }
    TCompetitorInfo& car(int index = 0) { return ElementAt(feed.Model.CompetitorList, index); }
    const TTimeLine& line(int index) { return ElementAt(feed.Model.TrackModel.TimeLines, index); }

    FeedSession feed;
};

constexpr int T1 = 1;
constexpr int T2 = 2;

} // namespace

TEST_F(LineCrossingTest, ClockFormatIsChosenByTransponderMinusOneOrByLength)
{
    // The feed's clock: microseconds since 1970. The session started at `start`; its last heartbeat
    // came 10 minutes later; the crossing is 90 s after that heartbeat.
    const double start = 46000.5;
    const double crossingDay = start + (600.0 + 90.0) / 86400.0;
    const auto microseconds = static_cast<int64_t>(std::llround((crossingDay - 25569.0) * 86400000000.0));
    struct Case
    {
        std::string transponder;
        std::string time;
        bool clock;
    };
    const std::string clockText = FeedHex(microseconds);
    ASSERT_GT(clockText.size(), 8u);
    const Case cases[] = {
        {"-1", clockText, true},
        {"100", clockText, true},
        {"100", "927C0", false},
        {"-1", "927C0", true}, // a short time is still read as microseconds since 1970
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transponder + " " + c.time);
        ClearCars(feed.Model);
        session().StartDateTime = start;
        session().TimeOfDay = start + 600.0 / 86400.0;
        const std::string text = "$L|||R24|7|" + c.transponder + "|T1|L|" + c.time + "|G|T";
        ASSERT_EQ(feed.Feed(text), FeedResult::LineCrossed(0));
        ASSERT_GT(car().LapTimes.size(), car().CurrentLapIndex);
        ASSERT_GT(car().LapTimes[car().CurrentLapIndex].Crossings.size(), T1);
        const int64_t elapsed = car().LapTimes[car().CurrentLapIndex].Crossings[T1].ElapsedTime;
        if (!c.clock) {
            EXPECT_EQ(elapsed, 0x927C0);
        } else if (c.time == clockText) {
            // 690 s since the start, less the whole minute between the heartbeat and the crossing.
            EXPECT_NEAR(double(elapsed), 630000.0, 1.0);
        } else {
            // 0x927C0 microseconds lie in 1970: the whole minutes to the heartbeat are taken off,
            // so the crossing lands within the minute before the heartbeat.
            EXPECT_NE(elapsed, 0x927C0);
            EXPECT_GT(elapsed, 540000);
            EXPECT_LE(elapsed, 600000);
        }
    }
}

TEST_F(LineCrossingTest, FirstClockCrossingMakesTheLocalClockTheSessionStart)
{
    session().StartDateTime = 0;
    session().TimeOfDay = feed.Now;
    feed.Feed("$L|||R24|7|-1|T1|L|" + FeedHex(1716739200LL * 1000000) + "|G|T");
    EXPECT_DOUBLE_EQ(session().StartDateTime, feed.Now);
}

TEST_F(LineCrossingTest, CrossingEarlierThanTheLinesLastHasNoGapAndLeavesTheLine)
{
    RunningCar(feed.Model, "7", 4, 360000);
    RunningCar(feed.Model, "8", 4, 361000);
    ASSERT_EQ(Cross("7", "T1", 380000), FeedResult::LineCrossed(0));
    ASSERT_EQ(Cross("8", "T1", 379000), FeedResult::LineCrossed(1));
    EXPECT_EQ(car(1).GapOnTrack, 0);
    EXPECT_TRUE(car(1).PriorCar.isEmpty());
    EXPECT_EQ(line(T1).LastCrossingElapsed, 380000);
    EXPECT_EQ(line(T1).LastCar, "8");

    ASSERT_EQ(Cross("8", "T2", 400000), FeedResult::LineCrossed(1));
    ASSERT_EQ(Cross("7", "T2", 400750), FeedResult::LineCrossed(0));
    EXPECT_EQ(car(0).GapOnTrack, 750);
    EXPECT_EQ(car(0).PriorCar, "8");
    // T1 is one of the straight-line lines of the tow measure, T2 is not: the measure stays what
    // the first crossing of T1 gave (none), where T2's 750 would have replaced it.
    EXPECT_EQ(car(0).MinGapOnStraights, 0);
}

// Joining a session two and a half hours in, the first car at each line has no car ahead that the
// program saw: its gap is none, not the session time, and the next car's gap is measured from it.
TEST_F(LineCrossingTest, FirstCrossingOfALineHasNoGapToMeasure)
{
    const int64_t joined = (2 * 3600 + 27 * 60 + 27) * 1000 + 126; // 2:27:27.126
    RunningCar(feed.Model, "109", 40, joined - 90000);
    RunningCar(feed.Model, "8", 40, joined - 90000);
    for (const char* name : {"T1", "T2"}) {
        SCOPED_TRACE(name);
        const int at = std::string(name) == "T1" ? 0 : 10000;
        ASSERT_EQ(Cross("109", name, joined + at), FeedResult::LineCrossed(0));
        EXPECT_EQ(car(0).GapOnTrack, 0);
        EXPECT_TRUE(car(0).PriorCar.isEmpty());
        UpdateGapOnTrackText(feed.Model, car(0));
        EXPECT_EQ(car(0).GapOnTrackText, QString());
        ASSERT_EQ(Cross("8", name, joined + at + 1500), FeedResult::LineCrossed(1));
        EXPECT_EQ(car(1).GapOnTrack, 1500);
        EXPECT_EQ(car(1).PriorCar, "109");
    }
}

TEST_F(LineCrossingTest, StartFinishCrossingCountsTheLapAndAdvancesTheLapInProgress)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
    Cross("7", "T1", 380000);
    Cross("7", "SF", 450000);
    EXPECT_EQ(c.Laps, 5);
    EXPECT_EQ(c.ElapsedTime, 450000);
    EXPECT_EQ(c.TimeOfDay, 450000 + 36000000);
    EXPECT_EQ(c.CurrentLapIndex, 6);
    EXPECT_EQ(c.LapStartElapsed, 450000);
    ASSERT_GT(c.LapTimes.size(), 6);
    ASSERT_FALSE(c.LapTimes[6].Crossings.isEmpty());
    EXPECT_EQ(c.LapTimes[5].TrackStatus, "G");
    EXPECT_EQ(c.LapTimes[6].Crossings[0].ElapsedTime, 450000);
    EXPECT_EQ(c.LapTimes[6].Crossings[0].Lap, 6);
    EXPECT_EQ(c.Telemetry.LastLine, "SF");

    // A crossing that is not a new lap (the same elapsed time again) changes nothing more.
    Cross("7", "SF", 450000);
    EXPECT_EQ(c.Laps, 5);
}

TEST_F(LineCrossingTest, ChequeredCarKeepsItsLapCount)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 10, 900000);
    Cross("7", "SF", 990000, "K");
    EXPECT_EQ(c.Laps, 10);
    EXPECT_EQ(c.TrackStatus, "K");
    EXPECT_EQ(c.ElapsedTime, 990000);
    Cross("7", "SF", 1080000, "K");
    EXPECT_EQ(c.Laps, 10);
}

TEST_F(LineCrossingTest, UnflaggedOrRedSessionLeavesTheCarWithoutElapsedTime)
{
    for (const char* flag : {"U", "R"}) {
        SCOPED_TRACE(flag);
        ClearCars(feed.Model);
        session().TrackStatus = QString::fromLatin1(flag);
        session().TimeOfDayMs = 37000000;
        TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
        Cross("7", "SF", 450000, flag);
        EXPECT_EQ(c.Laps, 5);
        EXPECT_EQ(c.ElapsedTime, -1);
        EXPECT_EQ(c.TimeOfDay, 37000000);
    }
}

TEST_F(LineCrossingTest, PitLaneLineKeepsTheGapOnTrackOutsideRaces)
{
    for (const char* runType : {"P", "R"}) {
        SCOPED_TRACE(runType);
        ClearCars(feed.Model);
        session().RunType = QString::fromLatin1(runType);
        TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
        c.GapOnTrack = 1234;
        Cross("7", "PitIn", 440000, "G", "P");
        EXPECT_EQ(c.GapOnTrack == 1234, std::string(runType) == "P");
        EXPECT_EQ(c.Status, "In Pit");
    }
}

TEST_F(LineCrossingTest, PitStatusFollowsTheLinesBetweenPitInAndPitOut)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
    Cross("7", "PitIn", 440000, "G", "P");
    EXPECT_EQ(c.Status, "In Pit");
    Cross("7", "SFP", 450000, "G", "P");
    EXPECT_EQ(c.Status, "In Pit");
    Cross("7", "PitOut", 480000, "G", "P");
    EXPECT_EQ(c.Status, "Active");        // the pit-out line is no longer in the lane
    Cross("7", "PitIn", 540000, "G", ""); // an empty crossing status: "P" for a line named with a P
    EXPECT_EQ(c.Status, "In Pit");
    Cross("7", "T1", 560000, "C", "T"); // no status change under "C"
    EXPECT_EQ(c.Status, "In Pit");
}

TEST_F(LineCrossingTest, OvalQualifyingUnderYellowDoesNotStartTheFirstLap)
{
    feed.Model.TrackModel.Oval = true;
    session().RunType = QStringLiteral("Q");
    session().TrackStatus = QStringLiteral("YELLOW");
    Cross("7", "T1", 10000, "Y");
    EXPECT_EQ(car().CurrentLapIndex, 0);

    session().TrackStatus = QStringLiteral("G");
    Cross("7", "T2", 20000, "G");
    EXPECT_EQ(car().CurrentLapIndex, 1); // a car without elapsed time moves on at every crossing
}

TEST_F(LineCrossingTest, IndyQualifyingTakesTheEntryOnItsQualifyingRun)
{
    session().RunName = QStringLiteral("Indy Qualifying");
    RunningCar(feed.Model, "7", 1, 1000);
    ArrayOfCompetitors& cars = feed.Model.CompetitorList;
    cars.append(cars[0]);
    cars.append(cars[0]);
    feed.Model.CompetitorNumbers.Rebuild(cars);
    cars[1].QStatus = QStringLiteral("Qualifying");
    cars[2].QStatus = QStringLiteral("Qualified");
    EXPECT_EQ(Cross("7", "T1", 5000), FeedResult::LineCrossed(1));

    session().RunName = QStringLiteral("Qualifying");
    EXPECT_EQ(Cross("7", "T1", 6000), FeedResult::LineCrossed(2)); // the last entry of the number
}

TEST_F(LineCrossingTest, UnknownTimingLineGivesNothingButKeepsTheNewCar)
{
    EXPECT_EQ(Cross("7", "T9", 5000), FeedResult::None);
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(car().Number, "7");
    EXPECT_TRUE(car().LapTimes.isEmpty());
    EXPECT_TRUE(feed.Rows(QStringLiteral("LineCrossingLog")).isEmpty());

    EXPECT_EQ(Cross(" ", "T1", 5000), FeedResult::None); // an empty car number
    EXPECT_EQ(feed.Model.CompetitorList.size(), 1);
}

TEST_F(LineCrossingTest, UnreadableTimeIsZeroAndUnreadableTransponderMinusOne)
{
    ASSERT_EQ(feed.Feed("$L|||R24|7|zz|T1|L|xyz|G|T"), FeedResult::LineCrossed(0));
    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("LineCrossingLog"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["ElapsedTime"].toLongLong(), 0);
    EXPECT_EQ(rows[0]["TransponderID"].toInt(), -1);
}

TEST_F(LineCrossingTest, CrossingRowCarriesTheCrossing)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
    c.DriverName = QStringLiteral("A Driver");
    c.PushToPass = 5;
    c.PushToPassSeconds = 120;
    c.QualifyingTotal = 100;
    session().CurrentLap = 9;
    Cross("8", "T1", 379000);
    feed.Feed("$L|||LONGCODE|7|1A2B|T1|L|" + FeedHex(380000) + "|G|T");
    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("LineCrossingLog"));
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap& row = rows[1];
    EXPECT_EQ(row["SessionCode"].toString(), "R24"); // a code of more than 5 characters is replaced
    EXPECT_EQ(row["Number"].toString(), "7");
    EXPECT_EQ(row["TransponderID"].toInt(), 0x1A2B);
    EXPECT_EQ(row["Driver"].toString(), "A Driver");
    EXPECT_EQ(row["TimeLine"].toString(), "T1");
    EXPECT_EQ(row["Source"].toString(), "L");
    EXPECT_EQ(row["ElapsedTime"].toLongLong(), 380000);
    EXPECT_EQ(row["TOD"].toLongLong(), 380000 + 36000000);
    EXPECT_EQ(row["TrackStatus"].toString(), "G");
    EXPECT_EQ(row["CrossingStatus"].toString(), "T");
    EXPECT_EQ(row["Lap"].toInt(), 5);
    EXPECT_EQ(row["LeaderLap"].toInt(), 9);
    EXPECT_EQ(row["OT_Event"].toInt(), 120);
    EXPECT_EQ(row["OT_Remain"].toInt(), 5);
    EXPECT_EQ(row["GapOnTrack"].toInt(), 1000);
    EXPECT_EQ(row["PriorCar"].toString(), "8");
    EXPECT_EQ(row["TimeToLine"].toLongLong(), 20000);
    EXPECT_EQ(row["QTimeToLine"].toLongLong(), 20100);
}

TEST_F(LineCrossingTest, LateCrossingRowTakesTheLapTheLeaderWasOn)
{
    // Leader 1 completed laps 1 to 4 at 100 s intervals; the lap chart knows three cars per lap.
    for (const char* number : {"1", "2", "3"})
        RunningCar(feed.Model, number, 4, 400000);
    RunningCar(feed.Model, "7", 3, 250000);
    feed.Model.LapChartOrders.resize(5);
    for (int lap = 1; lap <= 4; ++lap) {
        QList<TLapInfo>& order = feed.Model.LapChartOrders[lap];
        order.resize(4);
        for (int i = 1; i <= 3; ++i) {
            order[i].Number = QString::number(i);
            order[i].ElapsedTime = lap * 100000 + (i - 1) * 1000;
        }
    }
    EXPECT_EQ(LeaderLapAt(feed.Model, 1, 250000), 3);
    EXPECT_EQ(LeaderLapAt(feed.Model, 2, 99999), 2);
    EXPECT_EQ(LeaderLapAt(feed.Model, 4, 450000), 5);

    // Car 7 has elapsed 250000; a crossing at 210000 arrives late.
    Cross("7", "T1", 210000);
    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("LineCrossingLog"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["LeaderLap"].toInt(), 4); // lap 4 from the car's lap in progress, not yet led at 210 s
}

// Cars met in the middle of a race: the feed's unflagged snapshot gave their completed laps, while
// the session's lap comes only with the leader's next flagged lap. Until then the rows carry the
// lap the leader of the order is on, not the lap of the crossing car nor of the first car of the
// list (here the second car).
TEST_F(LineCrossingTest, RowsOfARaceMetInProgressCarryTheLeadersLap)
{
    for (const auto& [number, laps] : {std::pair{"7", 52}, std::pair{"1", 56}}) {
        TCompetitorInfo& joined = RunningCar(feed.Model, number, laps, -1);
        joined.CurrentLapIndex = 0;
    }
    session().CurrentLap = 0;
    feed.Model.MainOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{0, 0}};
    Cross("7", "T1", 8800000);
    Cross("1", "T2", 8801000);
    Cross("7", "SF", 8830000);
    session().CurrentLap = 58; // the leader's flagged lap: the session's lap holds from here
    Cross("7", "T1", 8850000);
    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("LineCrossingLog"));
    ASSERT_EQ(rows.size(), 4);
    const int expected[] = {57, 57, 57, 58};
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]["LeaderLap"].toInt(), expected[i]) << "row " << i;
}

TEST_F(LineCrossingTest, StintsOpenAtTheStartAndCloseAtTheChequeredFlag)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 0, -1);
    c.ElapsedTime = -1;
    Cross("7", "SF", 2000); // the rolling start: no lap, the first stint
    EXPECT_EQ(c.Laps, 0);
    ASSERT_EQ(c.Stints.size(), 1);
    EXPECT_EQ(c.Stints[0].EndTime, 0);
    c.Laps = 9;
    c.ElapsedTime = 900000;
    Cross("7", "SF", 990000, "K");
    ASSERT_EQ(c.Stints.size(), 1);
    EXPECT_GT(c.Stints[0].EndTime, 0);
}

TEST_F(LineCrossingTest, RowsStopWithoutTheCrossingTableButNotWithLoggingOff)
{
    RunningCar(feed.Model, "7", 4, 360000);
    feed.Database.LineCrossingLogTable->close();
    Cross("7", "T1", 380000);
    EXPECT_TRUE(feed.Model.CrossingHistory.Lines().isEmpty()); // the message ended at its row

    feed.Model.DatabaseLoggingEnabled = false;
    Cross("7", "T2", 390000);
    ASSERT_GT(feed.Model.CrossingHistory.Lines().size(), T2);
    EXPECT_EQ(feed.Model.CrossingHistory.Lines()[T2].Crossings.size(), 1);
}
