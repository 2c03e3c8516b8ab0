/*
 * Feeds $C completed-lap lines and checks how they update the car, the orders, the gap texts, the
 * pit records and the session lap. CompletedLapLine builds a line for a car number and a lap
 * count, and Set or SetHex replaces single fields. A car is created by its first accepted message
 * and keeps its place in the list, so car(0) is the car sent first, not the leader. Fields are
 * applied step by step: some bad values reject the line before a car exists, while a later
 * unreadable field leaves the earlier steps in place. Times are in milliseconds, and the fixture
 * starts in a race; tests of other sessions change RunType before the first line.
 */
#include <gtest/gtest.h>

#include "feed/decoders.h"
#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/completedlapline.h"
#include "support/elementat.h"
#include "support/feedsession.h"
#include "support/feedtext.h"

#include <string>
#include <vector>

namespace {

class CompletedLapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().SessionCode = QStringLiteral("R24");
        session().RunType = QStringLiteral("R");
    }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    TCompetitorInfo& car(int index = 0) { return ElementAt(feed.Model.CompetitorList, index); }
    int32_t Feed(const CompletedLapLine& line) { return feed.Feed(line.Text()); }

    FeedSession feed{false};
};

} // namespace

TEST_F(CompletedLapTest, WithoutLapsLedNothingChanges)
{
    struct Case
    {
        const char* marker;
        int32_t result;
    };
    // An empty field 24 keeps the line from creating a car. The marker in field 1 then decides the
    // result alone: U reports an updated car, an empty marker no message.
    for (const Case& c : {Case{"U", FeedResult::CarUpdated}, Case{"", FeedResult::NoMessage}}) {
        SCOPED_TRACE(c.marker);
        EXPECT_EQ(Feed(CompletedLapLine().Set(1, c.marker).Set(24, "")), c.result);
        EXPECT_TRUE(feed.Model.CompetitorList.isEmpty());
    }
}

TEST_F(CompletedLapTest, FirstMessageCreatesTheCarAndAppliesItsStanding)
{
    // The number passed to LapCompleted is the index in the car list. Car 12 runs second but is
    // sent first, so it gets 0 and the leader, car 7, gets 1.
    ASSERT_EQ(Feed(CompletedLapLine("12", 3)
                       .Set(4, "2")
                       .Set(6, " 1F ")
                       .SetHex(11, 89000)
                       .Set(12, "2")
                       .SetHex(13, 1500)
                       .SetHex(15, 1500)
                       .Set(23, "5")
                       .Set(24, "1")
                       .Set(25, "Ann Lee")
                       .Set(26, "FFFF")),
              FeedResult::LapCompleted(0));
    ASSERT_EQ(Feed(CompletedLapLine("7", 3)), FeedResult::LapCompleted(1));

    const TCompetitorInfo& c = car(0);
    EXPECT_EQ(c.Number, "12");
    // Field 6 is hexadecimal with spaces around it: " 1F " is 31.
    EXPECT_EQ(c.TransponderID, 31);
    EXPECT_EQ(c.Position, 2);
    EXPECT_EQ(c.QRank, 2);
    EXPECT_EQ(c.Laps, 3);
    EXPECT_EQ(c.LastCompletedId, "12-3");
    // Three laps of 90000 ms, the lap time the line has by default.
    EXPECT_EQ(c.ElapsedTime, 270000);
    EXPECT_EQ(c.CurrentLapIndex, 4);
    EXPECT_EQ(c.LastLapTime, 90000);
    EXPECT_EQ(c.FastTime, 89000);
    EXPECT_EQ(c.FastLap, 2);
    EXPECT_EQ(c.TimeBehindLeader, 1500);
    EXPECT_EQ(c.TimeBehindNext, 1500);
    EXPECT_EQ(c.StartPosition, 5);
    EXPECT_EQ(c.BestPosition, 2); // the start position, then the race position of the lap
    EXPECT_EQ(c.WorstPosition, 5);
    EXPECT_EQ(c.LapsLed, 1);
    EXPECT_EQ(c.DriverName, "Ann Lee");
    EXPECT_EQ(c.PushToPass, 0); // FFFF: none
    EXPECT_EQ(c.LapStatus, "T");
    // The order is indexed by position and holds the car's index and laps: place 2 has car 0,
    // place 1 has car 1.
    EXPECT_EQ(feed.Model.MainOrder.value(2), (TScoreboard{0, 3}));
    EXPECT_EQ(feed.Model.MainOrder.value(1), (TScoreboard{1, 3}));
    EXPECT_TRUE(feed.Model.Changes.LapDataChanged);
}

TEST_F(CompletedLapTest, NewLapIsTheFirstOfFourTestsThatHolds)
{
    struct Case
    {
        const char* name;
        CompletedLapLine line;
        bool newLap;
    };
    // Each line is compared with a stored lap 1 that has the identifier 7-1, 90000 ms elapsed and
    // a 90000 ms lap. The "more laps" line keeps the old identifier, so that the identifier cannot
    // be what makes it new. A lap time counts when it differs at all, but an elapsed time only
    // when it is later.
    const std::vector<Case> cases = {
        {"repeated message", CompletedLapLine(), false},
        {"more laps", CompletedLapLine("7", 2).Set(2, "7-1"), true},
        {"new lap identifier, equal values", CompletedLapLine().Set(2, "7-1b"), true},
        {"later elapsed time", CompletedLapLine().SetHex(8, 90001), true},
        {"other lap time", CompletedLapLine().SetHex(9, 89999), true},
        {"earlier elapsed time", CompletedLapLine().SetHex(8, 89000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedSession fresh(false);
        fresh.Model.CurrentSession.RunType = QStringLiteral("P");
        ASSERT_EQ(fresh.Feed(CompletedLapLine().Text()), FeedResult::LapCompleted(0));
        // Both messages return the same result, so this flag is the only sign of a new lap. It is
        // cleared because the first message has set it.
        fresh.Model.Changes.LapDataChanged = false;
        EXPECT_EQ(fresh.Feed(c.line.Text()), FeedResult::LapCompleted(0));
        EXPECT_EQ(fresh.Model.Changes.LapDataChanged, c.newLap);
    }
}

TEST_F(CompletedLapTest, GapTextsFollowTheLapsThenTheTime)
{
    // Repeated messages outside a race refresh the gaps without completing a lap.
    struct Case
    {
        const char* time;
        const char* laps;
        int32_t resultsDigits;
        const char* diffText; // to the leader: 6 significant digits
        const char* gapText;  // to the car ahead: 7 significant digits
    };
    // The time is hexadecimal milliseconds: 5DC is 1500, shown as 1.500. A laps value from 1 to
    // FFFE hides the time, whereas FFFF lets it through. A time sent as "0" gives an empty text
    // but "0000" gives 0.000, so the form of the field matters and not only its value. 303A is
    // 12346 ms, which two digits round to 12.35.
    const Case cases[] = {
        {"5DC", "1", 3, "1 L", "1 L"},
        {"5DC", "FFFE", 3, "65534 L", "65534 L"},
        {"5DC", "FFFF", 3, "1.500", "1.500"},
        {"0", "0", 3, "", ""},
        {"0000", "0", 3, "0.000", "0.000"},
        {"75BCD15", "0", 3, "123457.000", "123456.800"},  // 123456.789 s
        {"499602D2", "0", 3, "1.23457E6", "1234568.000"}, // 1234567.89 s
        {"303A", "0", 2, "12.35", "12.35"},               // the results digits when fewer
        {"303A", "0", 5, "12.346", "12.346"},             // else the session's time digits
    };
    // The run type must be set before the first line, and that line completes the lap, so the
    // lines in the loop are repeats.
    session().RunType = QStringLiteral("P");
    Feed(CompletedLapLine());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " " + c.laps);
        feed.Model.ResultsDigits = c.resultsDigits;
        ASSERT_EQ(Feed(CompletedLapLine().Set(13, c.time).Set(14, c.laps).Set(15, c.time).Set(16, c.laps)),
                  FeedResult::LapCompleted(0));
        EXPECT_EQ(car().DiffText, c.diffText);
        EXPECT_EQ(car().GapText, c.gapText);
    }
    // The 65534 comes from the second row, FFFE.
    EXPECT_EQ(car().LapsBehindNext, 65534); // a time gap leaves the laps of the last laps gap
}

TEST_F(CompletedLapTest, GapToTheCarAheadOfANewLapHasAtMostThreeDecimalsInMilliseconds)
{
    // ProcessMessage sets one unit per millisecond and 3 digits; the decoder is called directly to
    // see the session's own resolution.
    struct Case
    {
        int32_t divisor;
        const char* diffText;
        const char* gapText;
    };
    // 0x3039 is 12345 units. With divisor 1 a unit is a millisecond, giving 12.345 s, and only the
    // gap to the leader is padded to four decimals. With divisor 10 there are 10000 units in a
    // second, giving 1.2345 s, and both texts keep four decimals.
    for (const Case& c : {Case{1, "12.3450", "12.345"}, Case{10, "1.2345", "1.2345"}}) {
        SCOPED_TRACE(c.divisor);
        FeedSession fresh(false);
        fresh.Model.ResultsDigits = 4;
        fresh.Model.CurrentSession.TimeDivisor = c.divisor;
        fresh.Model.CurrentSession.TimeDigits = 4;
        // Splitting the text, setting the cursor and filling the context are done by hand here,
        // because the direct call bypasses ProcessMessage, which would overwrite the divisor and
        // digits set above.
        const std::string text = FeedMessage(CompletedLapLine().Set(13, "3039").Set(15, "3039").Text()); // 12345
        FeedFields fields;
        fields.Split(text);
        FeedCursor cursor(fields);
        FeedContext context{fresh.Rig, fresh.Model, nullptr, cursor, fields};
        ASSERT_EQ(DecodeCompletedLap(context), FeedResult::LapCompleted(0));
        ASSERT_EQ(fresh.Model.CompetitorList.size(), 1);
        EXPECT_EQ(fresh.Model.CompetitorList[0].DiffText, c.diffText);
        EXPECT_EQ(fresh.Model.CompetitorList[0].GapText, c.gapText);
    }
}

TEST_F(CompletedLapTest, StatusFromTheFeedKeepsOffTrackPitAndStaleCars)
{
    struct Case
    {
        const char* held;
        const char* sent;
        const char* kept;
    };
    // A sent Active does not replace Off-Track, (Active) or In Pit, and Unknown does not replace
    // Off-Track. DQ does replace Off-Track. An empty status counts as Active, which is why DQ
    // turns into Active.
    const Case cases[] = {
        {"Off-Track", "Active", "Off-Track"},  {"(Active)", "Active", "(Active)"}, {"In Pit", "Active", "In Pit"},
        {"Off-Track", "Unknown", "Off-Track"}, {"Off-Track", "DQ", "DQ"},          {"DQ", "", "Active"},
        {"Active", "IN PIT", "IN PIT"},
    };
    Feed(CompletedLapLine());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " <- " + c.sent);
        car().Status = QString::fromLatin1(c.held);
        Feed(CompletedLapLine().Set(19, c.sent));
        EXPECT_EQ(car().Status, c.kept);
    }
}

TEST_F(CompletedLapTest, LongLapOnATwoSectionTrackCountsOnePitStop)
{
    feed.Model.TrackModel.SectionCount = 2;
    // 2000000 ms is 2000 s for one lap. The line goes in twice, since a repeat of the same lap
    // must not add a second stop.
    const CompletedLapLine line = CompletedLapLine("7", 4).SetHex(9, 2000000); // above MaxTrackTime
    for (int repeat = 0; repeat < 2; ++repeat) {
        SCOPED_TRACE(repeat);
        Feed(line);
        EXPECT_EQ(car().PitStops, 1);
        EXPECT_EQ(car().LastPitLap, 4);
        EXPECT_EQ(car().LapStatus, "P");
        EXPECT_EQ(car().LapTimes.value(4).Status, "P");
    }
}

TEST_F(CompletedLapTest, PitStopRecordOncePerPitLap)
{
    Feed(CompletedLapLine("7", 5).Set(21, "1").Set(22, "5"));
    // Lap 6 still names lap 5 as the last pit lap in field 22, so no second record is made.
    Feed(CompletedLapLine("7", 6).Set(21, "1").Set(22, "5"));
    ASSERT_EQ(car().PitLaneTimes.size(), 1);
    EXPECT_EQ(car().PitStops, 1);
    EXPECT_EQ(car().PitLaneTimes[0].Lap, 5);
    EXPECT_EQ(car().PitLaneTimes[0].TimeOfDay, 450000); // the elapsed time of the message
    EXPECT_EQ(car().PitLaneTimes[0].Status, "IN PIT");  // a new car's status
    // Under a flag other than green, red or yellow no pit lap is taken.
    Feed(CompletedLapLine("7", 7).Set(21, "2").Set(22, "7").Set(20, "C"));
    EXPECT_EQ(car().LastPitLap, 5);
    EXPECT_EQ(car().PitLaneTimes.size(), 1);
}

TEST_F(CompletedLapTest, RaceLeaderSetsTheSessionLapEvenWhenLower)
{
    feed.Model.TrackModel.TimeLines.resize(4);
    // Higher than the leader's next lap, 12 + 1 = 13, so the test sees the session lap go down.
    session().CurrentLap = 20;
    Feed(CompletedLapLine("7", 12));
    EXPECT_EQ(session().CurrentLap, 13);
    EXPECT_EQ(session().LeaderNumber, "7");
    ASSERT_GT(feed.Model.LapLeaderLaps.size(), 12);
    EXPECT_EQ(feed.Model.LapLeaderLaps[12].Lap, 12);
    ASSERT_GT(feed.Model.LapChartOrders.size(), 12);
    EXPECT_EQ(feed.Model.LapChartOrders[12].value(1).Number, "7");
    EXPECT_EQ(feed.Model.LapChartOrders[12].value(1).ElapsedTime, 12 * 90000);

    // A car two laps down behind the leader on the track.
    Feed(CompletedLapLine("8", 10).Set(4, "2").SetHex(8, 12 * 90000 + 5000));
    EXPECT_EQ(car(1).LapsBehindLeader, 2);
    EXPECT_EQ(session().CurrentLap, 13);
}

TEST_F(CompletedLapTest, OtherSessionsOnlyRaiseTheSessionLap)
{
    session().RunType = QStringLiteral("P");
    session().CurrentLap = 20;
    Feed(CompletedLapLine("7", 12));
    // Lap 12 would give 13, which is below 20 and is ignored; lap 25 gives 26 and is taken.
    EXPECT_EQ(session().CurrentLap, 20);
    Feed(CompletedLapLine("7", 25));
    EXPECT_EQ(session().CurrentLap, 26);
    Feed(CompletedLapLine("8", 3));
    // Car 7 has 25 laps and car 8 has 3.
    EXPECT_EQ(session().TotalLaps, 28); // every new lap outside a race sums the laps of all cars
}

TEST_F(CompletedLapTest, UnknownTrackStatusClearsTheElapsedTime)
{
    Feed(CompletedLapLine("7", 2).SetHex(13, 700));
    // Set by hand so that a gap recalculated by the next line would show. The 700 ms from the
    // first line serves the same purpose against the 900 sent with U.
    car().LapsBehindLeader = 3;
    session().TimeOfDayMs = 55000000;
    Feed(CompletedLapLine("7", 2).Set(20, "U").SetHex(13, 900));
    EXPECT_EQ(car().ElapsedTime, -1);
    EXPECT_EQ(car().CurrentLapIndex, 0);
    EXPECT_EQ(car().TimeOfDay, 55000000);
    EXPECT_EQ(car().LapsBehindLeader, 3);
    EXPECT_EQ(car().TimeBehindLeader, 700);
}

TEST_F(CompletedLapTest, OverlongTimeFieldsReadAsZero)
{
    // The sixteen digits stand for 0x15F90 = 90000, an ordinary lap time, so it is the length of
    // the field that makes it read as zero and not its value.
    Feed(CompletedLapLine().Set(8, "0000000000015F90").Set(9, "0000000000015F90"));
    EXPECT_EQ(car().ElapsedTime, 0);
    EXPECT_EQ(car().LastLapTime, 0);
}

TEST_F(CompletedLapTest, SessionRanksWriteTheOrders)
{
    struct Case
    {
        bool qualifyingSwitch;
        int32_t overallRank;
    };
    // The overall rank 3 from field 17 is dropped with the qualifying switch on. With it off, the
    // rank is stored and the order, indexed by rank, grows to 3 + 1 = 4 entries.
    for (const Case& c : {Case{true, 0}, Case{false, 3}}) {
        SCOPED_TRACE(c.qualifyingSwitch);
        FeedSession fresh(false);
        fresh.Rig.Switches[SwitchOverall] = false;
        fresh.Rig.Switches[SwitchSecondHeartbeat] = false;
        fresh.Rig.Switches[SwitchQualifying] = c.qualifyingSwitch;
        fresh.Feed(CompletedLapLine().Set(4, "0").Set(17, "3").Text());
        ASSERT_EQ(fresh.Model.CompetitorList.size(), 1);
        EXPECT_EQ(fresh.Model.CompetitorList[0].OverallRank, c.overallRank);
        EXPECT_EQ(fresh.Model.OverallRankOrder.size(), c.overallRank ? 4 : 0);
        EXPECT_EQ(fresh.Model.MainOrder.size(), 1); // rank 0 takes no place
    }
}

TEST_F(CompletedLapTest, StaleCarUnderHideInactiveBecomesInactive)
{
    feed.Model.HideInactive = true;
    feed.Model.DatabaseLoggingEnabled = false; // without rows the check still runs
    feed.Model.TrackModel.TimeLines.resize(4);
    session().TimeDivisor = 1;
    Feed(CompletedLapLine("7", 3));
    car().Status = QStringLiteral("Active");
    // The car has 270 s after three laps of 90 s, so the limit is at 540 s. A clock of 540 keeps
    // it Active and 541 marks it stale.
    session().ElapsedSeconds = 270 + 3 * 90; // exactly three laps behind the clock: still running
    Feed(CompletedLapLine("7", 3));
    EXPECT_EQ(car().Status, "Active");
    session().ElapsedSeconds += 1;
    Feed(CompletedLapLine("7", 3));
    EXPECT_EQ(car().Status, "(Active)");
}

TEST_F(CompletedLapTest, TeamCarIsCopiedSharingItsLaps)
{
    feed.Model.TrackModel.TimeLines.resize(4); // no track order, which copies the car of TeamCarIndex
    // Spaces around the numbers are ignored and the first one, 8, is the car that gets copied.
    // That is why the reference stays empty after the line for car 7.
    feed.Model.TeamCars = QStringLiteral(" 8 , 7");
    Feed(CompletedLapLine("7", 1));
    EXPECT_TRUE(feed.Model.ReferenceCompetitor.Number.isEmpty());
    for (int lap = 1; lap <= 3; ++lap)
        Feed(CompletedLapLine("8", lap));
    EXPECT_EQ(feed.Model.ReferenceCompetitor, car(1));
    EXPECT_TRUE(feed.Model.ReferenceCompetitor.LapTimes.isSharedWith(car(1).LapTimes));

    // The next lap is written into the car's own lap list: the copy does not make the car copy
    // its laps first.
    car(1).LapTimes.reserve(64);
    // Reserving gave the car a list of its own, so the copy is taken again to have both share one
    // before the next lap. The spare room also keeps the list from moving just because it grows,
    // so a changed address could only mean that the laps were copied.
    feed.Model.ReferenceCompetitor = car(1);
    const TLapTimes* laps = car(1).LapTimes.constData();
    Feed(CompletedLapLine("8", 4));
    EXPECT_EQ(car(1).LapTimes.constData(), laps);
    EXPECT_EQ(feed.Model.ReferenceCompetitor.LapTimes.size(), 5);
    EXPECT_TRUE(feed.Model.ReferenceCompetitor.LapTimes.isSharedWith(car(1).LapTimes));
}

TEST_F(CompletedLapTest, BadMessagesChangeNothing)
{
    // With these switches off the overall rank in field 17 is used, so the line with a bad one is
    // tested for real.
    feed.Rig.Switches[SwitchOverall] = false;
    feed.Rig.Switches[SwitchQualifying] = false;
    feed.Rig.Switches[SwitchSecondHeartbeat] = false;
    // FFFFFFFF reads as -1. Unlike the bad field 11 in the next test, these values are refused
    // before a car is created.
    const CompletedLapLine cases[] = {
        CompletedLapLine(" "),                  // no car number
        CompletedLapLine().Set(7, "FFFFFFFF"),  // a negative lap count
        CompletedLapLine().Set(4, "7FFFFFFF"),  // a rank beyond the feed bounds
        CompletedLapLine().Set(17, "FFFFFFFF"), // an overall rank beyond them
        CompletedLapLine().Set(4, "R1"),        // an unreadable rank
    };
    for (const CompletedLapLine& line : cases) {
        SCOPED_TRACE(line.Text());
        EXPECT_EQ(Feed(line), FeedResult::NoMessage);
        EXPECT_TRUE(feed.Model.CompetitorList.isEmpty());
        EXPECT_TRUE(feed.Model.MainOrder.isEmpty());
    }
}

TEST_F(CompletedLapTest, UnreadableFieldEndsTheMessageKeepingEarlierSteps)
{
    // Field 11 cannot be read, so the steps after it are lost: the car exists with its position,
    // laps and identifier, but no lap is stored. The result is still NoMessage, so that value does
    // not mean that the model is unchanged.
    EXPECT_EQ(Feed(CompletedLapLine("7", 2).Set(4, "3").Set(11, "fast")), FeedResult::NoMessage);
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(car().Position, 3);
    EXPECT_EQ(car().Laps, 2);
    EXPECT_EQ(car().LastCompletedId, "7-2");
    EXPECT_EQ(car().FastTime, 0);
    EXPECT_TRUE(car().LapTimes.isEmpty());
    EXPECT_TRUE(feed.Model.StatusLine.contains(QLatin1String("Bad $C")));
}

TEST_F(CompletedLapTest, MostLapsLedIsTheLargestLapsLedOfTheField)
{
    Feed(CompletedLapLine("12", 3).SetHex(24, 2));
    Feed(CompletedLapLine("7", 3).SetHex(24, 1));
    EXPECT_EQ(feed.Model.MostLapsLed, 2);
    Feed(CompletedLapLine("7", 4).SetHex(24, 3));
    EXPECT_EQ(feed.Model.MostLapsLed, 3);
    // A corrected count of the car that led most gives the mark back to the other car.
    Feed(CompletedLapLine("7", 5).SetHex(24, 1));
    // The maximum is taken over the whole field again and not just raised: car 7 drops from 3 to
    // 1, and the 2 of car 12 counts although car 12 sent nothing new.
    EXPECT_EQ(feed.Model.MostLapsLed, 2);
}
