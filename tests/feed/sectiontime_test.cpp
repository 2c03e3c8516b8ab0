/*
 * Sends $S section messages through a feed session and checks what they leave in the car's laps,
 * averages, pit stops and fuel, in the session clock and in the SectionLog table. A message names
 * car, transponder and section, then gives time of day, section time and completed laps in
 * hexadecimal; the section normally belongs to completed laps plus one. One pass can feed several
 * figures, each with its own conditions on flag, position, last line or track layout, so tests
 * arrange car and session before sending. Times of day are milliseconds after midnight, and
 * elapsed times count from DayStart.
 */
#include <gtest/gtest.h>

#include "feed/crossingtrack.h"
#include "feed/feedresult.h"
#include "support/elementat.h"
#include "support/feedsession.h"

namespace {

// Positions in a lap's Sections list; they have to agree with the order of sections that
// SetCrossingTrack sets up.
constexpr int S1 = 0;
constexpr int S3 = 2;
constexpr int PIT = 3;
constexpr int64_t DayStart = 36000000; // 10:00

// The track has to be in place before a message is fed, because section names are matched to list
// positions through it. Feed version 1.3 is the one under which a message may also create a car.
class SectionTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCrossingTrack(feed.Model);
        feed.Rig.FeedVersion = "1.3";
    }

    // Takes completed laps, not the lap to be filed: with laps 4 the section normally lands in
    // LapTimes[5]. The return value is the feed's result code.
    int32_t Section(const std::string& number, const std::string& section, int64_t tod, int64_t time, int laps)
    {
        return feed.Feed(SectionMessageText(number, section, tod, time, laps));
    }
    TSessionInfo& session() { return feed.Model.CurrentSession; }
    TCompetitorInfo& car(int index = 0) { return ElementAt(feed.Model.CompetitorList, index); }
    QList<QVariantMap> rows() { return feed.Rows(QStringLiteral("SectionLog")); }

    // Section `s` of lap `lap` of the car as the feed would have left it.
    void SetPass(TCompetitorInfo& c, int lap, int s, int32_t time, const char* status, const char* flag)
    {
        // Grows the list only when needed, since resizing to a smaller count would drop later
        // laps. Growing can move the laps, so don't hold a reference into LapTimes across this
        // call.
        if (c.LapTimes.size() <= lap)
            c.LapTimes.resize(lap + 1);
        c.LapTimes[lap].Sections.resize(4);
        TSectionTimes& section = c.LapTimes[lap].Sections[s];
        section.SectionTime = time;
        section.Status = QString::fromLatin1(status);
        section.TrackStatus = QString::fromLatin1(flag);
    }

    FeedSession feed;
};

} // namespace

TEST_F(SectionTimeTest, IgnoredMessagesChangeNothingAndStillAnswerSectionTime)
{
    RunningCar(feed.Model, "7", 4, 360000);
    // A full copy, so the comparison below catches a change in whichever field of the car takes
    // part in equality.
    const TCompetitorInfo before = car();
    // The three reasons for ignoring a message: a filled first field, a section time of 0 and an
    // empty section time. The result is SectionTime all the same, so the result code alone doesn't
    // show that something was filed.
    for (const std::string& text :
         {std::string("$S|R||R24|7|100|S1|2255D00|4E20|4"), std::string("$S|||R24|7|100|S1|2255D00|0|4"),
          std::string("$S|||R24|7|100|S1|2255D00||4")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(feed.Feed(text), FeedResult::SectionTime);
        EXPECT_EQ(car(), before);
        EXPECT_TRUE(rows().isEmpty());
    }
}

TEST_F(SectionTimeTest, UnreadableTimeOfDayStopsWithWhatWasFiledBefore)
{
    RunningCar(feed.Model, "7", 4, 360000);
    // The colon makes 10:00 unreadable as a hexadecimal number. By then the lap has been created
    // with its four sections and the name stored, which is why lap 5 exists with a section time of
    // 0 and no row.
    EXPECT_EQ(feed.Feed("$S|||R24|7|100|S1|10:00|4E20|4"), FeedResult::NoMessage);
    ASSERT_GT(car().LapTimes.size(), 5);
    ASSERT_EQ(car().LapTimes[5].Sections.size(), 4);
    EXPECT_EQ(car().LapTimes[5].Sections[S1].SectionName, "S1");
    EXPECT_EQ(car().LapTimes[5].Sections[S1].SectionTime, 0);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(SectionTimeTest, OnlyFeedVersionOnePointThreeCreatesCars)
{
    struct Case
    {
        QByteArray version;
        qsizetype cars;
    };
    for (const Case& c : {Case{"1.3", 1}, Case{"1.4", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.version.toStdString());
        // The cases share one model, so the car made under 1.3 has to go before the next version
        // is tried.
        ClearCars(feed.Model);
        feed.Rig.FeedVersion = c.version;
        EXPECT_EQ(Section("9", "S1", DayStart + 20000, 20000, 0), FeedResult::SectionTime);
        ASSERT_EQ(feed.Model.CompetitorList.size(), c.cars);
        if (c.cars) {
            EXPECT_EQ(car().TransponderID, 0x100);
        }
    }
}

TEST_F(SectionTimeTest, FilesTheSectionInItsLap)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
    c.GapOnTrack = 800;
    c.PriorCar = QStringLiteral("8");
    c.PushToPass = 3;
    // With 4 laps completed this files lap 5. Entry is time of day less section time: 380000 -
    // 20000 gives 360000 after DayStart, just when the car's fourth lap ended.
    ASSERT_EQ(Section("7", "S1", DayStart + 380000, 20000, 4), FeedResult::SectionTime);
    ASSERT_GT(c.LapTimes.size(), 5);
    ASSERT_GT(c.LapTimes[5].Sections.size(), S1);
    // Refers into the lap list, so it is read only before the next message, which may grow that
    // list.
    const TSectionTimes& s = c.LapTimes[5].Sections[S1];
    EXPECT_EQ(s.Lap, 5);
    EXPECT_EQ(s.SectionName, "S1");
    EXPECT_EQ(s.SectionTime, 20000);
    EXPECT_EQ(s.ElapsedTime, 380000);
    EXPECT_EQ(s.TimeOfDay, DayStart + 380000);
    EXPECT_EQ(s.EntryTime, DayStart + 360000);
    EXPECT_EQ(s.ExitTime, DayStart + 380000);
    EXPECT_EQ(s.Status, "T");
    EXPECT_EQ(s.TrackStatus, "G");
    EXPECT_EQ(s.GapOnTrack, 800);
    EXPECT_EQ(s.PriorCar, "8");
    EXPECT_EQ(s.PushToPassLeft, 3);
    EXPECT_EQ(c.MinimumGap, 800);
    EXPECT_EQ(c.MinimumGapCar, "8");
    ASSERT_GT(c.BestSections.Sections.size(), S1);
    EXPECT_EQ(c.BestSections.Sections[S1].SectionTime, 20000);
    EXPECT_DOUBLE_EQ(c.Telemetry.PaceRatio, 1.0);

    // Laps 0 before the session clock runs: one lap less.
    session().ElapsedSeconds = 0;
    // The same lap count of 4 now lands in lap 4 instead of lap 5, because the session has no
    // elapsed time.
    Section("7", "S2", DayStart + 400000, 20000, 4);
    ASSERT_GT(c.LapTimes[4].Sections.size(), 1);
    EXPECT_EQ(c.LapTimes[4].Sections[1].SectionTime, 20000);
}

// The lap's entry takes the section's name as each message writes it, one after the other
// naming the same section in other ways.
TEST_F(SectionTimeTest, EachLapKeepsTheSectionNameItsMessageGave)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
    const char* names[] = {"S1", "s1", "S1", "s1"};
    // Completed laps run from 4 to 7, so the names go to laps 5 to 8. Both spellings must find the
    // same section position, yet each lap keeps the text it was sent; a name shared between laps
    // would fail here.
    for (int k = 0; k < 4; ++k)
        Section("7", names[k], DayStart + 380000 + k * 60000, 20000, 4 + k);
    for (int k = 0; k < 4; ++k) {
        ASSERT_GT(c.LapTimes.size(), 5 + k);
        ASSERT_GT(c.LapTimes[5 + k].Sections.size(), S1);
        EXPECT_EQ(c.LapTimes[5 + k].Sections[S1].SectionName.text(), QLatin1String(names[k])) << k;
    }
}

TEST_F(SectionTimeTest, LapsBeyondTheBoundsAreSkipped)
{
    RunningCar(feed.Model, "7", 4, 360000);
    // FFFFFFFF is -1 as a signed 32-bit number, and 186A1 is 100001. Both are refused before the
    // lap list is resized, so a wild count can't make it huge.
    EXPECT_EQ(feed.Feed("$S|||R24|7|100|S1|2255D00|4E20|FFFFFFFF"), FeedResult::None);
    EXPECT_EQ(feed.Feed("$S|||R24|7|100|S1|2255D00|4E20|186A1"), FeedResult::None);
    EXPECT_EQ(car().LapTimes.size(), 0);
    EXPECT_TRUE(feed.Model.StatusLine.contains("Skipped $S"));

    // An unreadable lap count takes the car's next lap.
    EXPECT_EQ(feed.Feed("$S|||R24|7|100|S1|2255D00|4E20|x"), FeedResult::SectionTime);
    // The car has completed 4 laps, so its next lap is 5.
    ASSERT_GT(car().LapTimes.size(), 5);
    ASSERT_GT(car().LapTimes[5].Sections.size(), S1);
    EXPECT_EQ(car().LapTimes[5].Sections[S1].SectionTime, 20000);
}

TEST_F(SectionTimeTest, StartTimeOfDayIsLearntAtTheStartFinishLineUnderASetFlag)
{
    // Only the first of the three flags lets the start time be learnt; U and an empty flag leave
    // both start values at 0.
    for (const char* flag : {"G", "U", ""}) {
        SCOPED_TRACE(flag);
        ClearCars(feed.Model);
        session().StartTimeOfDay = 0;
        session().StartDate = 46000;
        session().StartDateTime = 0;
        session().TrackStatus = QString::fromLatin1(flag);
        TCompetitorInfo& c = RunningCar(feed.Model, "7", 1, 90000);
        c.Telemetry.LastLine = QStringLiteral("SF");
        // Completed laps 0 files S3 in lap 1, the lap the car has just finished in 90000. The
        // start is therefore 41490000 - 90000 = 41400000, which is 11:30, and StartDateTime adds
        // that part of a day to day 46000.
        Section("7", "S3", 41490000, 30000, 0);
        const bool learns = std::string(flag) == "G";
        EXPECT_EQ(session().StartTimeOfDay, learns ? 41400000 : 0);
        EXPECT_DOUBLE_EQ(session().StartDateTime, learns ? 46000 + 41400000 / 86400000.0 : 0.0);
        // The section's elapsed time needs the start time of day first.
        ASSERT_GT(c.LapTimes.size(), 1);
        ASSERT_GT(c.LapTimes[1].Sections.size(), S3);
        // Zero even when the start time is learnt, because the section is filed first and the
        // start time is worked out afterwards.
        EXPECT_EQ(c.LapTimes[1].Sections[S3].ElapsedTime, 0);
    }
}

TEST_F(SectionTimeTest, ClockOffsetFollowsTheStartFinishLineAfterRedFlagTime)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 3, 270000);
    c.Telemetry.LastLine = QStringLiteral("SF");
    // Lap 3 ended at 270000 by the car's total, but the message puts it 275000 after DayStart. The
    // 5000 between them is the offset, which is taken over only once the session has red time.
    Section("7", "S3", DayStart + 275000, 30000, 2);
    EXPECT_EQ(session().TimeOfDayOffset, 0); // no red time yet

    session().RedTime = 300;
    Section("7", "S3", DayStart + 275000, 30000, 2);
    EXPECT_EQ(session().TimeOfDayOffset, 5000);
    // The difference goes into the offset alone; the start time of day stays as it was.
    EXPECT_EQ(session().StartTimeOfDay, DayStart);
}

TEST_F(SectionTimeTest, GreenAverageTakesTheLastThreeGreenPasses)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 6, 540000);
    SetPass(c, 0, S1, 10000, "T", "G"); // lap 0 never counts
    SetPass(c, 1, S1, 21000, "T", "G");
    SetPass(c, 2, S1, 22000, "T", "G");
    SetPass(c, 3, S1, 36000000, "T", "G"); // too long
    SetPass(c, 4, S1, 25000, "P", "G");    // a pit pass
    SetPass(c, 5, S1, 26000, "U", "G");    // neither on track nor in the lane
    SetPass(c, 6, S1, 24000, "T", "G");
    // Lap 7's own S1 (20000, green, on track) is the reference: 20000, 24000, 22000.
    Section("7", "S1", DayStart + 560000, 20000, 6);
    // The search goes back from lap 7 and skips laps 5, 4 and 3 for the reasons given above. It
    // stops at three passes, so lap 1 with 21000 is never reached.
    ASSERT_GT(c.CurrentLap.Sections.size(), S1);
    EXPECT_EQ(c.CurrentLap.Sections[S1].SectionTime, (20000 + 24000 + 22000) / 3);
    EXPECT_EQ(c.CurrentLap.Sections[S1].Lap, 7);
    EXPECT_EQ(c.CurrentLap.Lap, 7);
    ASSERT_GT(feed.Model.LeaderLastLap.Sections.size(), S1);
    EXPECT_EQ(feed.Model.LeaderLastLap.Sections[S1].SectionTime, 22000);
    EXPECT_EQ(feed.Model.LeaderLastLap.Sections[S1].SectionName, "S1");

    // A truncated average, and the session's reference keeps its time once set.
    SetPass(c, 6, S1, 24001, "T", "G");
    // 20000 + 24001 + 22000 = 66001, and a third of that is cut to 22000.
    Section("7", "S1", DayStart + 560000, 20000, 6);
    EXPECT_EQ(c.CurrentLap.Sections[S1].SectionTime, 22000);
    EXPECT_EQ(feed.Model.LeaderLastLap.Sections[S1].SectionTime, 22000);
}

TEST_F(SectionTimeTest, CautionTimeIsTakenFromTheLeaderOrWhileUnset)
{
    session().TrackStatus = QStringLiteral("Y");
    TCompetitorInfo& second = RunningCar(feed.Model, "8", 6, 541000);
    // Set before the next car is added, since adding to the list can move its elements and leave
    // this reference dangling.
    second.Position = 2;
    TCompetitorInfo& leader = RunningCar(feed.Model, "7", 6, 540000);
    leader.Position = 1;

    // Car 8 is second, but its 40000 is accepted because no caution time for S1 exists yet.
    Section("8", "S1", DayStart + 580000, 40000, 6);
    ASSERT_GT(feed.Model.SessionAverageSections.Sections.size(), S1);
    EXPECT_EQ(feed.Model.SessionAverageSections.Sections[S1].SectionTime, 40000);
    EXPECT_EQ(feed.Model.SessionAverageSections.Sections[S1].SectionName, "S1");

    Section("8", "S1", DayStart + 680000, 41000, 7);
    EXPECT_EQ(feed.Model.SessionAverageSections.Sections[S1].SectionTime, 40000); // set, and 8 does not lead

    // The leader's time replaces the stored one, here 35000 in place of 40000.
    Section("7", "S1", DayStart + 575000, 35000, 6);
    EXPECT_EQ(feed.Model.SessionAverageSections.Sections[S1].SectionTime, 35000);
    EXPECT_TRUE(feed.Model.CompetitorList[1].CurrentLap.Sections.isEmpty()); // no green average
}

TEST_F(SectionTimeTest, PitLaneTimeMakesOneStopPerLap)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 6, 540000);
    c.Status = QStringLiteral("In Pit");
    // Both messages file lap 7 and share the entry time 560000, so the second updates the stop
    // rather than adding one: its 50000 and the exit at 610000 replace the first values.
    Section("7", "PIT", DayStart + 600000, 40000, 6);
    Section("7", "PIT", DayStart + 610000, 50000, 6); // the same stop again
    ASSERT_EQ(c.PitLaneTimes.size(), 1);
    // Valid only until another stop is added, as that may move the list's elements; its checks
    // come before the next message.
    const TSectionTimes& stop = c.PitLaneTimes[0];
    EXPECT_EQ(stop.Lap, 7);
    EXPECT_EQ(stop.SectionTime, 50000);
    EXPECT_EQ(stop.EntryTime, DayStart + 560000);
    EXPECT_EQ(stop.ExitTime, DayStart + 610000);
    EXPECT_EQ(stop.ElapsedTime, 610000);
    EXPECT_EQ(stop.Status, "In Pit");
    EXPECT_EQ(stop.TrackStatus, "G");
    EXPECT_EQ(c.LastPitLap, 7);
    ASSERT_GT(c.LapTimes.size(), 7);
    ASSERT_GT(c.LapTimes[7].Sections.size(), PIT);
    // The lap's section carries the pass status P, while the stop itself carries the car's status,
    // In Pit.
    EXPECT_EQ(c.LapTimes[7].Sections[PIT].Status, "P");

    // The pit lane has its own start/finish line: a time in the next lap is still the same stop.
    Section("7", "PIT", DayStart + 620000, 60000, 7);
    EXPECT_EQ(c.PitLaneTimes.size(), 1);
    // Completed laps 8 means lap 9, two laps after the stop filed in lap 7, so this one counts as
    // new.
    Section("7", "PIT", DayStart + 720000, 30000, 8);
    EXPECT_EQ(c.PitLaneTimes.size(), 2);

    // Not under a flag other than green, red or yellow.
    session().TrackStatus = QStringLiteral("K");
    // Lap 13 is far enough on to be a new stop, so only the flag K can keep the count at 2.
    Section("7", "PIT", DayStart + 900000, 30000, 12);
    EXPECT_EQ(c.PitLaneTimes.size(), 2);
}

TEST_F(SectionTimeTest, PitLaneTimeOnASharedStartFinishLineIsANewStopNextLap)
{
    // The second argument makes pit lane and track share one start/finish line. A car then can't
    // change lap in the middle of a stop, so times in laps 7 and 8 are two stops, where the
    // separate line of the test above gives one.
    SetCrossingTrack(feed.Model, true);
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 6, 540000);
    Section("7", "PIT", DayStart + 600000, 40000, 6);
    Section("7", "PIT", DayStart + 700000, 40000, 7);
    EXPECT_EQ(c.PitLaneTimes.size(), 2);
}

TEST_F(SectionTimeTest, ShortStopCarriesTheFuelOnAndALongOneRefuels)
{
    feed.Model.MinimumPitStopTime = 30000;
    session().TrackLength = 2.5;
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 6, 540000);
    c.GreenEconomy = 5;
    c.YellowEconomy = 10;
    // Laps 0 to 7 have to exist before the fuel of laps 6 and 7 is set or read.
    c.LapTimes.resize(8);
    c.LapTimes[6].FuelUsed = 3;
    c.LapTimes[6].TrackStatus = QStringLiteral("G");
    // 20000 is below the minimum of 30000, so no refuelling is assumed: lap 7 gets lap 6's 3 plus
    // one lap's use, 2.5 / 5 = 0.5, together 3.5.
    Section("7", "PIT", DayStart + 600000, 20000, 6); // lap 7, short
    EXPECT_DOUBLE_EQ(c.LapTimes[7].FuelUsed, 3 + 2.5 / 5);

    // Only the previous lap's flag changes, and it picks the economy: 2.5 / 10 = 0.25 gives 3.25.
    // Lap 7's fuel is cleared first so that the old 3.5 can't be mistaken for a result.
    c.LapTimes[6].TrackStatus = QStringLiteral("Y");
    c.LapTimes[7].FuelUsed = 0;
    Section("7", "PIT", DayStart + 600000, 25000, 6);
    EXPECT_DOUBLE_EQ(c.LapTimes[7].FuelUsed, 3 + 2.5 / 10);

    // A long stop with a pit-in crossing on the lap: the last completed lap's fuel starts afresh.
    c.LapTimes[7].Crossings.resize(7);
    c.LapTimes[7].Crossings[feed.Model.PitInLineIndex].TimeLine = QStringLiteral("PitIn");
    c.LapTimes[7].Crossings[feed.Model.PitInLineIndex].TrackStatus = QStringLiteral("G");
    // 60000 is above the minimum, and the reset goes to lap 6, the last completed lap, not to lap
    // 7 in which the stop is filed.
    Section("7", "PIT", DayStart + 640000, 60000, 6);
    EXPECT_DOUBLE_EQ(c.LapTimes[6].FuelUsed, 0);

    // Not when the crossing was made under red.
    c.LapTimes[6].FuelUsed = 3;
    // The crossing's flag decides, not the session's: the fuel of 3 stays, and the stop itself is
    // marked R as well.
    c.LapTimes[7].Crossings[feed.Model.PitInLineIndex].TrackStatus = QStringLiteral("R");
    Section("7", "PIT", DayStart + 640000, 60000, 6);
    EXPECT_DOUBLE_EQ(c.LapTimes[6].FuelUsed, 3);
    ASSERT_FALSE(c.PitLaneTimes.isEmpty());
    EXPECT_EQ(c.PitLaneTimes.last().TrackStatus, "R");
}

TEST_F(SectionTimeTest, TheSameMessageTwiceWritesOneRow)
{
    TCompetitorInfo& c = RunningCar(feed.Model, "7", 4, 360000);
    c.DriverName = QStringLiteral("A Driver");
    c.LapStatus = QStringLiteral("T");
    c.Tire = QStringLiteral("Soft");
    c.PushToPassActive = true;
    c.GapOnTrack = 900;
    c.PriorCar = QStringLiteral("12");
    // The first two messages are identical and give one row. The third differs by a single
    // millisecond in section time, which is enough for a second row.
    Section("7", "S1", DayStart + 380000, 20000, 4);
    Section("7", "S1", DayStart + 380000, 20000, 4);
    Section("7", "S1", DayStart + 380000, 20001, 4);
    const QList<QVariantMap> all = rows();
    ASSERT_EQ(all.size(), 2);
    const QVariantMap& row = all[0];
    EXPECT_EQ(row["SessionCode"].toString(), "R24");
    EXPECT_EQ(row["Number"].toString(), "7");
    EXPECT_EQ(row["Driver"].toString(), "A Driver");
    EXPECT_EQ(row["TransponderID"].toInt(), 0x100);
    EXPECT_EQ(row["Section"].toString(), "S1");
    EXPECT_EQ(row["ElapsedTime"].toInt(), 380000);
    EXPECT_EQ(row["TOD"].toLongLong(), DayStart + 380000);
    EXPECT_EQ(row["SectionTime"].toInt(), 20000);
    EXPECT_EQ(row["Lap"].toInt(), 5);
    EXPECT_EQ(row["Status"].toString(), "Active");
    EXPECT_EQ(row["LapStatus"].toString(), "T");
    EXPECT_EQ(row["TrackStatus"].toString(), "G");
    EXPECT_EQ(row["GapOnTrack"].toInt(), 900);
    EXPECT_EQ(row["PriorCar"].toString(), "12");
    EXPECT_EQ(row["TireType"].toString(), "Soft");
    EXPECT_EQ(row["OT_Status"].toInt(), 1);

    // An unknown section still reaches the table; a negative elapsed time is written as 0.
    Section("7", "X9", DayStart - 1000, 5000, 4);
    // X9 is no section of the track, so it has no place in a lap, but it is still logged. Its time
    // of day lies 1000 before the start, and the resulting -1000 is stored as 0.
    ASSERT_EQ(rows().size(), 3);
    EXPECT_EQ(rows()[2]["ElapsedTime"].toInt(), 0);
}
