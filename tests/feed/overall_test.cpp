/*
 * Feeds $O messages through a FeedSession and checks the car's figures, the running orders, the
 * session's pass total and the debug output. OverallLine supplies a complete set of fields that a
 * test overrides one by one, and StartPractice must prepare the session before the first message
 * because the protocol version, run type and clock decide how the fields are read. Tests that loop
 * over cases build a new session for each one, so neither cars nor debug lines carry over. The
 * cases cover the field layouts, the rules that depend on session and track, figures that may only
 * rise, and messages that are refused or stop part way.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/elementat.h"
#include "support/feedsession.h"
#include "support/feedtext.h"

#include <QFile>

#include <map>
#include <string>

namespace {

using Fields = std::map<int, std::string>;

// An $O message of the full layout (fields 0 to 50), numbers in decimal; `changes` replaces or
// adds fields.
std::string OverallLine(const Fields& changes = {}, int count = 51)
{
    // Values are chosen to differ where fields could be confused: the rank in field 8 is 4, the
    // start position in field 9 is 6, and the points in fields 36 and 37 are 10 and 20.
    Fields fields{{3, "P1"},     {4, "6699"},    {6, "3"},      {7, "2"},     {8, "4"},       {9, "6"},
                  {10, "60000"}, {11, "5"},      {12, "61000"}, {13, "3"},    {14, "200000"}, {15, "60000"},
                  {16, "61000"}, {17, "62000"},  {18, "0"},     {19, "0"},    {20, "123000"}, {21, "201"},
                  {22, "1.234"}, {23, "0.500"},  {25, "2"},     {26, "9"},    {29, "7"},      {30, "Ann"},
                  {31, "Lee"},   {32, "GTP"},    {33, "DAHAC"}, {35, "Blue"}, {36, "10"},     {37, "20"},
                  {39, "3"},     {40, "4"},      {41, "0"},     {42, "5"},    {43, "1"},      {44, "2"},
                  {45, "221.5"}, {46, "220.25"}, {48, "X"},     {50, "12"}};
    // Changes are applied last, so an empty string blanks a default field instead of leaving the
    // default in place.
    for (const auto& [field, text] : changes)
        fields[field] = text;
    return FieldsMessage("$O", count, fields);
}

// A practice session on a road course whose clock runs, with a decimal feed and a debug output.
void StartPractice(FeedSession& run)
{
    // This version makes the numbers decimal. With an empty version a field "10" is read as 16, as
    // the position test shows.
    run.Rig.ProtocolVersion = "1.5.3";
    run.Model.CurrentSession.RunType = QStringLiteral("P");
    run.Model.CurrentSession.TimeOfDayText = QStringLiteral("14:05:00");
    // The log is opened before any message is fed, since the tests compare its whole content with
    // the lines they expect.
    run.Model.DebugLog.open(run.Folder.filePath(QStringLiteral("debug.txt")));
}

// Reads the debug file afresh on each call, so a test can compare the output before and after
// another message. A file that cannot be opened gives an empty list, and skipping empty parts
// removes the piece after the last line break.
QStringList DebugLines(FeedSession& run)
{
    QFile file(run.Folder.filePath(QStringLiteral("debug.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// SetUp prepares only the shared feed; a test that builds its own FeedSession has to call
// StartPractice itself.
class OverallTest : public ::testing::Test
{
protected:
    void SetUp() override { StartPractice(feed); }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    TCompetitorInfo& car(int index = 0) { return ElementAt(feed.Model.CompetitorList, index); }
    // Car 7 made before the first message.
    TCompetitorInfo& knownCar() { return car(FindCompetitor(feed.Model, QStringLiteral("7"), true)); }

    FeedSession feed;
};

TEST_F(OverallTest, AppliesQualifyingFiguresIdentityAndExtras)
{
    ASSERT_EQ(feed.Feed(OverallLine()), FeedResult::LapCompleted(0));
    const TCompetitorInfo& c = car();
    EXPECT_EQ(c.TransponderID, 6699);
    EXPECT_EQ(c.QRank, 4);
    EXPECT_EQ(c.StartPosition, 6);
    EXPECT_EQ(c.QualifyingLapCount, 3);
    ASSERT_EQ(c.QualifyingLaps.size(), 5);
    // The five laps are fields 15 to 19, so index 2 is field 17.
    EXPECT_EQ(c.QualifyingLaps[2].LapTime, 62000);
    // This is the total sent in field 20; the three laps driven would add up to 183000.
    EXPECT_EQ(c.QualifyingTotal, 123000);
    EXPECT_EQ(c.QStatus, "Single Lap");
    EXPECT_EQ(c.Laps, 0);
    EXPECT_EQ(c.FastTime, 0); // lap figures belong to the lap-progress sessions
    EXPECT_EQ(c.Position, 0); // a road course whose clock runs
    EXPECT_EQ(c.ElapsedTime, 200000);
    EXPECT_EQ(c.PitStops, 2);
    EXPECT_EQ(c.LastPitLap, 9);
    EXPECT_EQ(c.ClassName, "GTP");
    EXPECT_EQ(c.Vehicle, "DAHAC");
    // The five-letter code in field 33 names the engine by its third letter, here H. The car had
    // no engine before, which a code of this length requires.
    EXPECT_EQ(c.Engine, "Honda");
    EXPECT_EQ(c.Marker, 3);
    EXPECT_EQ(c.DriverName, "Ann Lee");
    EXPECT_EQ(c.Points, 20);
    EXPECT_EQ(c.DriverPoints, 20);
    EXPECT_EQ(c.EntrantPoints, 10);
    EXPECT_EQ(c.EnginePoints, 4);
    EXPECT_EQ(c.DriverIndex, 12);
    EXPECT_EQ(c.PushToPass, 5);
    EXPECT_TRUE(c.PushToPassActive);
    EXPECT_EQ(c.Tire, "Wo");
    EXPECT_DOUBLE_EQ(c.FastLapSpeed, 221.5);
    EXPECT_DOUBLE_EQ(c.LastLapSpeed, 220.25);
    EXPECT_TRUE(feed.Model.MainOrder.isEmpty()); // no position to place
    // The order is indexed by the rank in field 8. The entry pairs car index 0 with 3, the lap
    // count of field 13.
    EXPECT_EQ(feed.Model.RollingQualifyingOrder.value(4), (TScoreboard{0, 3}));
    EXPECT_EQ(feed.Model.OverallRankOrder.value(4), (TScoreboard{0, 3}));
    // The line records the old and the new push-to-pass count, so it also shows that the car
    // started from 0.
    EXPECT_EQ(DebugLines(feed), QStringList{"using eRP $O P2P for Car #7 Push2Pass:0 new P2P:5"});
    EXPECT_TRUE(feed.Rows(QStringLiteral("Session")).isEmpty());

    // The same count again writes no further line.
    ASSERT_EQ(feed.Feed(OverallLine()), FeedResult::LapCompleted(0));
    EXPECT_EQ(DebugLines(feed).size(), 1);
}

TEST_F(OverallTest, LastFieldsAreReadByLayout)
{
    struct Case
    {
        const char* name;
        Fields fields;
        int count;
        int32_t passes, extra, pushToPass, driver;
        const char* tyre;
        bool overtake;
        // Expected QStatus for field 21 "201": the name of the code, or the field's own text where
        // the layout does not treat it as a code.
        const char* status;
        const char* debugLine;
    };
    // With 48 fields, passes, push-to-pass and tyre code are fields 45 to 47, and code 1 gives
    // "Ao". The second case puts an extra count in field 46 and moves push-to-pass and tyre to 47
    // and 48; it has 51 fields like the full layout, so the count alone cannot tell them apart.
    // "One place early" holds push-to-pass, its active flag and the tyre code in fields 41 to 43
    // instead of 42 to 44, and the driver in 49 instead of 50.
    const Case cases[] = {
        {"48 fields: passes, push-to-pass and tyre code",
         {{45, "7"}, {46, "2"}, {47, "1"}},
         48,
         7,
         0,
         2,
         0,
         "Ao",
         false,
         "Single Lap",
         "using $O P2P for Car #7 Push2Pass:0 new P2P:2"},
        {"tyre letter and a text with a point",
         {{45, "7"}, {46, "9"}, {47, "3"}, {48, "P"}, {49, "12"}, {50, "v1.2"}},
         51,
         7,
         9,
         3,
         12,
         "P",
         false,
         "Single Lap",
         "using eRP $O P2P for Car #7 Push2Pass:0 new P2P:3"},
        {"one place early",
         {{41, "1"}, {42, "1"}, {43, "2"}, {44, ""}, {45, ""}, {46, ""}, {48, "X"}, {49, "12"}},
         50,
         0,
         0,
         1,
         12,
         "Wo",
         true,
         "201",
         "using eRP $O P2P for Car #7 Push2Pass:0 new P2P:1"},
        {"full", {}, 51, 0, 0, 5, 12, "Wo", true, "Single Lap", "using eRP $O P2P for Car #7 Push2Pass:0 new P2P:5"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FeedSession run(false);
        StartPractice(run);
        ASSERT_EQ(run.Feed(OverallLine(test.fields, test.count)), FeedResult::LapCompleted(0));
        ASSERT_EQ(run.Model.CompetitorList.size(), 1);
        const TCompetitorInfo& c = run.Model.CompetitorList[0];
        EXPECT_EQ(c.Passes, test.passes);
        EXPECT_EQ(c.ExtraCount, test.extra);
        EXPECT_EQ(c.PushToPass, test.pushToPass);
        EXPECT_EQ(c.DriverIndex, test.driver);
        EXPECT_EQ(c.Tire, test.tyre);
        EXPECT_EQ(c.PushToPassActive, test.overtake);
        EXPECT_FALSE(c.OffTrack);
        EXPECT_EQ(c.QStatus, test.status);
        EXPECT_EQ(DebugLines(run), QStringList{test.debugLine});
        // The session total equals the car's own passes because the run has a single car.
        EXPECT_EQ(run.Model.CurrentSession.TotalPasses, test.passes);
    }
}

TEST_F(OverallTest, IndianapolisQualifyingIsLeftAlone)
{
    struct Case
    {
        const char* runName;
        const char* series;
        const char* runType;
        const char* venue;
        int32_t result;
    };
    const Case cases[] = {
        {"Indy Qualifying", "", "P", "", FeedResult::NoMessage},
        {"", "INDY", "Q", "I", FeedResult::NoMessage},
        {"", "INDY", "Q", "R", FeedResult::LapCompleted(0)},
        {"", "INDY", "P", "I", FeedResult::LapCompleted(0)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.runName) + "/" + test.series + "/" + test.runType + "/" + test.venue);
        FeedSession run(false);
        StartPractice(run);
        // These assignments have to follow StartPractice, which would set the run type back to P.
        run.Model.CurrentSession.RunName = QString::fromLatin1(test.runName);
        run.Model.CurrentSession.Series = QString::fromLatin1(test.series);
        run.Model.CurrentSession.RunType = QString::fromLatin1(test.runType);
        run.Model.TrackModel.Venue = QString::fromLatin1(test.venue);
        EXPECT_EQ(run.Feed(OverallLine()), test.result);
        // A skipped message does not even create the car.
        EXPECT_EQ(run.Model.CompetitorList.size(), test.result == FeedResult::NoMessage ? 0 : 1);
    }
}

TEST_F(OverallTest, QualifyingAtVenueIGivesLapProgressThatOnlyGrows)
{
    session().RunType = QStringLiteral("Q");
    feed.Model.TrackModel.Venue = QStringLiteral("I");
    ASSERT_EQ(feed.Feed(OverallLine()), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().Laps, 3);
    EXPECT_EQ(car().Status, "201");
    EXPECT_EQ(car().LastLapTime, 61000);
    EXPECT_EQ(car().FastTime, 60000);
    EXPECT_EQ(car().FastLap, 5);
    EXPECT_EQ(car().QRank, 0);
    EXPECT_TRUE(car().QStatus.isEmpty());
    EXPECT_TRUE(car().QualifyingLaps.isEmpty());

    // The lap count is 3 again, so the new last lap time and status are ignored; an equal count is
    // no progress.
    ASSERT_EQ(feed.Feed(OverallLine({{13, "3"}, {12, "70000"}, {21, "Active"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().LastLapTime, 61000);
    EXPECT_EQ(car().Status, "201");
}

TEST_F(OverallTest, PositionCountsOnOvalsOrBeforeTheClockRuns)
{
    struct Case
    {
        const char* version;
        bool oval;
        const char* clock;
        int32_t position; // from a position field "10"
    };
    // Each case changes one condition: a road course with a running clock ignores the position,
    // while an oval or a clock at 0:00:00 accepts it. The last case reads "10" as hexadecimal,
    // which gives 16.
    const Case cases[] = {
        {"1.5.3", false, "14:05:00", 0},
        {"1.5.3", true, "14:05:00", 10},
        {"1.5.3", false, "0:00:00", 10},
        {"", true, "14:05:00", 16},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.version) + (test.oval ? " oval " : " road ") + test.clock);
        FeedSession run(false);
        StartPractice(run);
        run.Rig.ProtocolVersion = test.version;
        run.Model.TrackModel.Oval = test.oval;
        run.Model.CurrentSession.TimeOfDayText = QString::fromLatin1(test.clock);
        ASSERT_EQ(run.Feed(OverallLine({{7, "10"}})), FeedResult::LapCompleted(0));
        ASSERT_EQ(run.Model.CompetitorList.size(), 1);
        EXPECT_EQ(run.Model.CompetitorList[0].Position, test.position);
        // An accepted position is also the index in MainOrder; an ignored one must leave the order
        // without entries.
        if (test.position)
            EXPECT_EQ(run.Model.MainOrder.value(test.position).CompetitorIndex, 0);
        else
            EXPECT_TRUE(run.Model.MainOrder.isEmpty());
    }
}

TEST_F(OverallTest, DifferenceAndGapBySession)
{
    struct Case
    {
        const char* runType;
        const char* difference;
        const char* gap;
        const char* shownDifference;
        const char* shownGap;
    };
    // A race leaves both texts alone. Elsewhere both are rewritten in seconds with two decimals,
    // so 1:01.236 becomes 61.24, but only if both fields can be read as times. With "1 LAP" the
    // gap "2.000" keeps its three decimals.
    const Case cases[] = {
        {"R", "1.234", "0.500", "old", "old"},       {"P", "1.234", "0.500", "1.23", "0.50"},
        {"Q", "1:01.236", "0.500", "61.24", "0.50"}, {"P", "1 LAP", "2.000", "1 LAP", "2.000"},
        {"P", "--.---", "0.500", "--.---", "0.500"}, {"P", "1.234", "n/a", "1.234", "n/a"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.runType) + " " + test.difference);
        FeedSession run(false);
        StartPractice(run);
        run.Model.CurrentSession.RunType = QString::fromLatin1(test.runType);
        run.Model.ResultsDigits = 2;
        // The car exists before the message, so the feed finds it and adds none to the list while
        // this reference is held.
        TCompetitorInfo& c = run.Model.CompetitorList[FindCompetitor(run.Model, QStringLiteral("7"), true)];
        // A text the message cannot produce, so an untouched field is told apart from one that was
        // cleared.
        c.DiffText = c.GapText = QStringLiteral("old");
        ASSERT_EQ(run.Feed(OverallLine({{22, test.difference}, {23, test.gap}})), FeedResult::LapCompleted(0));
        EXPECT_EQ(c.DiffText, test.shownDifference);
        EXPECT_EQ(c.GapText, test.shownGap);
    }
}

TEST_F(OverallTest, ElapsedTimeAndPitFiguresOnlyRise)
{
    TCompetitorInfo& c = knownCar();
    c.ElapsedTime = 300000;
    c.PitStops = 3;
    c.LastPitLap = 12;
    ASSERT_EQ(feed.Feed(OverallLine()), FeedResult::LapCompleted(0));
    EXPECT_EQ(c.ElapsedTime, 300000);
    EXPECT_EQ(c.PitStops, 3);
    EXPECT_EQ(c.LastPitLap, 12);
    // Each figure is judged by itself: the pit stops rise from 3 to 4 although the last pit lap
    // sent with them, 0, is below the stored 12 and is ignored.
    ASSERT_EQ(feed.Feed(OverallLine({{14, "300000"}, {25, "4"}, {26, "0"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(c.PitStops, 4);
    EXPECT_EQ(c.LastPitLap, 12);
}

TEST_F(OverallTest, RecentTelemetryKeepsItsPushToPassAndTyre)
{
    struct Case
    {
        double age; // seconds since the car's last telemetry
        double telemetryCount;
        int32_t pushToPass;
        const char* tyre;
    };
    // The message brings count 5 and tyre "Wo", the car starts with 4 and "P". At 60 seconds the
    // telemetry keeps both, but a count of -1 protects only the tyre; at 121 seconds the message
    // replaces both.
    const Case cases[] = {
        {60, 4, 4, "P"},
        {60, -1, 5, "P"}, // no count from the telemetry yet
        {121, 4, 5, "Wo"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.age);
        FeedSession run(false);
        StartPractice(run);
        TCompetitorInfo& c = run.Model.CompetitorList[FindCompetitor(run.Model, QStringLiteral("7"), true)];
        // The session time counts in days, so the age in seconds is divided by 86400.
        c.Telemetry.SampleTime = run.Now - test.age / 86400.0;
        c.Telemetry.PushToPassCount = test.telemetryCount;
        c.PushToPass = 4;
        c.Tire = QStringLiteral("P");
        ASSERT_EQ(run.Feed(OverallLine()), FeedResult::LapCompleted(0));
        EXPECT_EQ(c.PushToPass, test.pushToPass);
        EXPECT_EQ(c.Tire, test.tyre);
        // The debug line is written only when the message's count is taken, so a kept 4 leaves the
        // log empty.
        EXPECT_EQ(DebugLines(run).size(), test.pushToPass == 4 ? 0 : 1);
    }
}

TEST_F(OverallTest, TelemetryWithoutACountLeavesPushToPassToThisMessage)
{
    knownCar().Tire = QStringLiteral("P");
    // The telemetry is recent, but none of its fields gives a push-to-pass count.
    ASSERT_EQ(feed.Feed("$P|7|a|b|c"), FeedResult::Telemetry);
    ASSERT_EQ(feed.Feed(OverallLine()), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().PushToPass, 5);
    EXPECT_EQ(car().Tire, "P"); // the tyre follows the age of the telemetry alone
}

TEST_F(OverallTest, LapSpeedsFromTheTrackLengthWhenTheMessageHasNone)
{
    session().TrackLength = 2.5;
    TCompetitorInfo& c = knownCar();
    // Set by hand because a practice message does not store lap times. A lap of 90000 ms over a
    // length of 2.5 gives 2.5 * 3600 / 90 = 100 per hour.
    c.LastLapTime = 90000;
    c.FastLapSpeed = 150;
    ASSERT_EQ(feed.Feed(OverallLine({{45, ""}, {46, ""}})), FeedResult::LapCompleted(0));
    EXPECT_DOUBLE_EQ(c.LastLapSpeed, 100.0);
    EXPECT_DOUBLE_EQ(c.FastLapSpeed, 150.0); // no fastest lap to measure
}

TEST_F(OverallTest, UnreadableFigureStopsTheMessageButPassesAreStillSummed)
{
    ASSERT_EQ(feed.Feed(OverallLine({{45, "7"}, {46, "2"}, {47, "1"}}, 48)), FeedResult::LapCompleted(0));
    // Adding a car can grow the list, so car() is called again afterwards instead of keeping a
    // reference from before.
    const int other = FindCompetitor(feed.Model, QStringLiteral("8"), true);
    car(other).Passes = 6;
    // The empty field 25 stops the reading. The rank in field 8 comes earlier and is stored, while
    // the 9 passes in field 45 are never reached.
    EXPECT_EQ(feed.Feed(OverallLine({{8, "1"}, {25, ""}, {45, "9"}, {46, "2"}, {47, "1"}}, 48)), FeedResult::NoMessage);
    EXPECT_EQ(car().QRank, 1);
    EXPECT_EQ(car().Passes, 7); // read after the pit stops
    // The sum of 7 for the first car and 6 for the second is made although the message failed.
    EXPECT_EQ(session().TotalPasses, 13);
    // Placing the car comes after the figures, so the new rank 1 reaches the car but not the
    // order.
    EXPECT_EQ(feed.Model.RollingQualifyingOrder.value(1).CompetitorIndex, -1);
}

TEST_F(OverallTest, MessageThatCannotBePlacedChangesNoOrder)
{
    // Without the oval, a road course with a running clock would ignore the position, and the
    // value 10001 would not be tested.
    feed.Model.TrackModel.Oval = true;
    EXPECT_EQ(feed.Feed(OverallLine({{29, " "}})), FeedResult::NoMessage);
    EXPECT_TRUE(feed.Model.CompetitorList.isEmpty());
    EXPECT_EQ(feed.Feed(OverallLine({{7, "10001"}})), FeedResult::NoMessage);
    EXPECT_EQ(feed.Feed(OverallLine({{8, "-2"}})), FeedResult::NoMessage);
    EXPECT_TRUE(feed.Model.MainOrder.isEmpty());
    EXPECT_TRUE(feed.Model.RollingQualifyingOrder.isEmpty());
    EXPECT_TRUE(feed.Model.OverallRankOrder.isEmpty());
}

} // namespace
