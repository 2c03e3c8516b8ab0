/*
 * Feeds $Q messages through a FeedSession and checks the car's qualifying state, the orders it is
 * placed in and the Session row written for it. QualifyingLine supplies a complete hexadecimal
 * message whose fields a test overrides. The run type must be Q or empty before a message is fed,
 * otherwise it is ignored. The path under test runs from finding or creating the car, through
 * reading its figures, to placing it and writing its row, and several cases stop it at different
 * points to show what has been changed by then.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/elementat.h"
#include "support/feedsession.h"
#include "support/feedtext.h"

#include <map>
#include <string>

namespace {

using Fields = std::map<int, std::string>;

// A $Q message of the full layout (fields 0 to 52), numbers in hexadecimal; `changes` replaces or
// adds fields.
std::string QualifyingLine(const Fields& changes = {}, int count = 53)
{
    // In decimal, EA60 is 60000, EB28 is 60200, 3E8 is 1000, 1D4C3 is 120003 and C9 is 201. The
    // spaces around the car number check that the car is stored as "7".
    Fields fields{{3, "Q1"},    {4, "1A2B"},   {7, "3"},    {8, "2"},      {9, "5"},       {10, "EA60"}, {11, "4"},
                  {12, "EB28"}, {13, "2"},     {14, "3E8"}, {15, "EA60"},  {16, "EA61"},   {17, "EA62"}, {18, "0"},
                  {19, "0"},    {20, "1D4C3"}, {21, "C9"},  {22, "1.234"}, {23, "0.500"},  {25, "1"},    {26, "3"},
                  {29, " 7 "},  {30, "Ann"},   {31, "Lee"}, {32, "GTP"},   {34, "Rookie"}, {35, "Blue"}, {36, "A"},
                  {37, "14"},   {39, "3"},     {40, "4"},   {41, "0"},     {42, "0"},      {43, "0"},    {44, "0"},
                  {45, "0"},    {46, "2"},     {49, "1"},   {50, "0"},     {51, "2"},      {52, "1"}};
    for (const auto& [field, text] : changes)
        fields[field] = text;
    return FieldsMessage("$Q", count, fields);
}

class QualifyingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().RunType = QStringLiteral("Q");
        // The written row carries this code, which the first test reads back.
        session().SessionCode = QStringLiteral("Q1");
    }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    TCompetitorInfo& car(int index = 0) { return ElementAt(feed.Model.CompetitorList, index); }
    QList<QVariantMap> rows() { return feed.Rows(QStringLiteral("Session")); }

    FeedSession feed;
};

TEST_F(QualifyingTest, AppliesTheCarsQualifyingStateAndWritesItsSessionRow)
{
    ASSERT_EQ(feed.Feed(QualifyingLine()), FeedResult::LapCompleted(0));
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    const TCompetitorInfo& c = car();
    EXPECT_EQ(c.Number, "7");
    EXPECT_EQ(c.TransponderID, 0x1A2B);
    EXPECT_EQ(c.Position, 3);
    EXPECT_EQ(c.QRank, 2);
    EXPECT_EQ(c.StartPosition, 5);
    EXPECT_EQ(c.FastTime, 60000);
    EXPECT_EQ(c.FastLap, 4);
    EXPECT_EQ(c.LastLapTime, 60200);
    EXPECT_EQ(c.Laps, 0); // the qualifying message never counts laps
    EXPECT_EQ(c.ElapsedTime, 1000);
    EXPECT_EQ(c.QualifyingLapCount, 2);
    ASSERT_EQ(c.QualifyingLaps.size(), 5);
    EXPECT_EQ(c.QualifyingLaps[0].LapTime, 60000);
    EXPECT_EQ(c.QualifyingLaps[2].LapTime, 60002);
    EXPECT_EQ(c.QualifyingTotal, 120003);
    // Field 21 holds C9, which is 201: the car gets the name of the code and the session a run of
    // one lap.
    EXPECT_EQ(c.QStatus, "Single Lap");
    EXPECT_EQ(session().QualifyingLaps, 1);
    EXPECT_EQ(c.DiffText, "1.234");
    EXPECT_EQ(c.GapText, "0.500");
    EXPECT_EQ(c.PitStops, 1);
    EXPECT_EQ(c.LastPitLap, 3);
    EXPECT_EQ(c.DriverName, "Ann Lee");
    EXPECT_EQ(c.ClassName, "GTP");
    EXPECT_TRUE(c.Rookie);
    EXPECT_EQ(c.TeamName, "Blue");
    EXPECT_EQ(c.Points, 20);
    EXPECT_EQ(c.DriverPoints, 20);
    EXPECT_EQ(c.EntrantPoints, 10);
    EXPECT_EQ(c.ChassisPoints, 3);
    EXPECT_EQ(c.EnginePoints, 4);
    EXPECT_EQ(c.ExtraCount, 2);
    EXPECT_EQ(c.QAttempt, 1);
    EXPECT_EQ(c.QualID, 2);
    EXPECT_EQ(c.QDay, 1);
    EXPECT_FALSE(c.OffTrack);
    // The position is the index, so placing a car third needs four entries.
    ASSERT_EQ(feed.Model.MainOrder.size(), 4);
    EXPECT_EQ(feed.Model.MainOrder[3].CompetitorIndex, 0);
    EXPECT_EQ(feed.Model.MainOrder[1].CompetitorIndex, -1); // places nobody holds yet
    EXPECT_EQ(feed.Model.RollingQualifyingOrder.value(2), (TScoreboard{0, 2}));
    EXPECT_EQ(feed.Model.OverallRankOrder.value(2), (TScoreboard{0, 2}));

    QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].value("SessionCode").toString(), "Q1");
    EXPECT_EQ(written[0].value("Number").toString(), " 7 "); // the row keeps the number as received
    EXPECT_EQ(written[0].value("TransponderID").toInt(), 0x1A2B);
    EXPECT_EQ(written[0].value("QRank").toInt(), 2);
    // WUTime, L2Time and L4Time are the laps at index 0, 2 and 4, taken from fields 15, 17 and 19.
    EXPECT_EQ(written[0].value("WUTime").toLongLong(), 60000);
    EXPECT_EQ(written[0].value("L2Time").toLongLong(), 60002);
    EXPECT_EQ(written[0].value("L4Time").toLongLong(), 0);
    EXPECT_EQ(written[0].value("QTime").toInt(), 120003);
    EXPECT_EQ(written[0].value("QLaps").toInt(), 2);
    // The row stores the numeric status code, while the car holds its name.
    EXPECT_EQ(written[0].value("QStatus").toInt(), 201);
    EXPECT_DOUBLE_EQ(written[0].value("TimeStamp").toDouble(), feed.Now);

    // The next message for the car edits its row.
    feed.Wait(5);
    ASSERT_EQ(feed.Feed(QualifyingLine({{8, "1"}, {21, "Qualified"}})), FeedResult::LapCompleted(0));
    written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].value("QRank").toInt(), 1);
    // A status that is text has no code, and the row stores -1 for it.
    EXPECT_EQ(written[0].value("QStatus").toInt(), -1);
    EXPECT_DOUBLE_EQ(written[0].value("TimeStamp").toDouble(), feed.Now);
}

TEST_F(QualifyingTest, NewTransponderOfTheCarKeepsItsOneSessionRow)
{
    ASSERT_EQ(feed.Feed(QualifyingLine()), FeedResult::LapCompleted(0));
    // A changed transponder must not start a second row; the existing one takes the new number and
    // rank.
    ASSERT_EQ(feed.Feed(QualifyingLine({{4, "3C4D"}, {8, "1"}})), FeedResult::LapCompleted(0));
    const QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].value("TransponderID").toInt(), 0x3C4D);
    EXPECT_EQ(written[0].value("QRank").toInt(), 1);
}

TEST_F(QualifyingTest, AppliesOnlyInQualifyingOrAnUnnamedSession)
{
    // The comparison is case-sensitive, so "q" is refused like a race or practice session. The
    // message is ignored before a car is created or a row written.
    for (const char* runType : {"R", "P", "q"}) {
        SCOPED_TRACE(runType);
        session().RunType = QString::fromLatin1(runType);
        EXPECT_EQ(feed.Feed(QualifyingLine()), FeedResult::None);
        EXPECT_TRUE(feed.Model.CompetitorList.isEmpty());
    }
    EXPECT_TRUE(rows().isEmpty());
    session().RunType.clear();
    EXPECT_EQ(feed.Feed(QualifyingLine()), FeedResult::LapCompleted(0));
}

TEST_F(QualifyingTest, LastFieldsAreReadByLayout)
{
    struct Case
    {
        const char* name;
        Fields fields;
        int count;
        // The driver is read as decimal even in this hexadecimal feed: "42" gives 42 and not 66,
        // "17" gives 17 and not 23.
        int32_t attempt, qualId, day, driver;
        bool highlight, offTrack;
        const char* status; // of status field "C9"
    };
    // The full layout holds attempt, highlight, id and day in fields 49 to 52. If fields 51 and 52
    // are 2 and 5, they are taken as day 2 and id 5. With a driver in field 49 the four values
    // start at field 51. With a driver in field 50 the status stays text, the id is -1 and the
    // attempt 0. In the short layout field 41 also serves as the off-track flag, so that case
    // expects both.
    const Case cases[] = {
        // 42 to 45 fields: attempt, highlight, id and day sit in fields 41 to 44.
        {"short", {{41, "1"}, {42, "1"}, {43, "5"}, {44, "3"}}, 45, 1, 5, 3, 0, true, true, "Single Lap"},
        {"full", {{49, "2"}, {50, "1"}, {51, "6"}, {52, "2"}}, 53, 2, 6, 2, 0, true, false, "Single Lap"},
        {"day and id swapped", {{51, "2"}, {52, "5"}}, 53, 1, 5, 2, 0, false, false, "Single Lap"},
        {"shifted by a driver id",
         {{49, "42"}, {50, "1.0"}, {51, "3"}, {52, "1"}, {53, "7"}, {54, "2"}},
         55,
         3,
         7,
         2,
         42,
         true,
         false,
         "Single Lap"},
        {"text status without id", {{50, "17"}, {51, ""}}, 53, 0, -1, 1, 17, false, false, "C9"},
        {"text status with a last field", {{50, "17"}, {53, "9"}}, 55, 0, -1, 1, 17, false, false, "C9"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FeedSession run;
        run.Model.CurrentSession.RunType = QStringLiteral("Q");
        ASSERT_EQ(run.Feed(QualifyingLine(test.fields, test.count)), FeedResult::LapCompleted(0));
        ASSERT_EQ(run.Model.CompetitorList.size(), 1);
        const TCompetitorInfo& c = run.Model.CompetitorList[0];
        EXPECT_EQ(c.QAttempt, test.attempt);
        EXPECT_EQ(c.QualID, test.qualId);
        EXPECT_EQ(c.QDay, test.day);
        EXPECT_EQ(c.DriverIndex, test.driver);
        EXPECT_EQ(c.QualifyingHighlight, test.highlight);
        EXPECT_EQ(c.OffTrack, test.offTrack);
        EXPECT_EQ(c.QStatus, test.status);
    }
}

TEST_F(QualifyingTest, StatusCodeFollowsTheVersionRuleAndTheStatusTable)
{
    struct Case
    {
        const char* version;
        const char* field;
        const char* status;
        int32_t runLaps; // the session's QualifyingLaps; 9 = left alone
        bool qualifier;  // the car becomes CurrentQualifier
        const char* carStatus;
        int32_t rowStatus; // the code in the Session row
    };
    // The same field changes meaning with the version: "64" is code 100 in hexadecimal, a known
    // status, but code 64 in decimal, an unknown one. "CB" is 203 in hexadecimal and plain text in
    // decimal. Text leaves the session's lap count alone and gives -1 in the row, while an unknown
    // code still sets the count to 1. Codes 100 and 200 make the car the current qualifier, and
    // 115 turns its status to DQ.
    const Case cases[] = {
        {"", "64", "Qualifying", 2, true, "IN PIT", 100},
        {"1.5.3", "64", "UNKNOWN (64)", 1, false, "IN PIT", 64},
        {"1.5.3", "200", "Qualifying", 1, true, "IN PIT", 200},
        {"", "CB", "UNKNOWN (203)", 1, false, "IN PIT", 203},
        {"", "CC", "Four Lap", 2, false, "IN PIT", 204},
        {"", "12E", "Round 2", 1, false, "IN PIT", 302},
        {"", "Qualified", "Qualified", 9, false, "IN PIT", -1},
        {"1.5.3", "CB", "CB", 9, false, "IN PIT", -1},
        {"", "", "", 9, false, "IN PIT", -1},
        {"", "73", "Retired Attempt", 2, false, "DQ", 115},
        {"1.5.3", "115", "Retired Attempt", 2, false, "DQ", 115},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.version) + " / " + test.field);
        FeedSession run;
        run.Model.CurrentSession.RunType = QStringLiteral("Q");
        // None of the codes produces 9, so a 9 afterwards means the message did not touch the
        // count.
        run.Model.CurrentSession.QualifyingLaps = 9;
        run.Rig.ProtocolVersion = test.version;
        ASSERT_EQ(run.Feed(QualifyingLine({{21, test.field}})), FeedResult::LapCompleted(0));
        ASSERT_EQ(run.Model.CompetitorList.size(), 1);
        const TCompetitorInfo& c = run.Model.CompetitorList[0];
        EXPECT_EQ(c.QStatus, test.status);
        EXPECT_EQ(run.Model.CurrentSession.QualifyingLaps, test.runLaps);
        // The index 0 is the only car in the run; -1 means that nobody is qualifying.
        EXPECT_EQ(run.Model.CurrentQualifier, test.qualifier ? 0 : -1);
        EXPECT_EQ(c.Status, test.carStatus);
        // A missing row would read as 0, which no case expects, so this also checks that the row
        // was written.
        EXPECT_EQ(run.Rows(QStringLiteral("Session")).value(0).value("QStatus").toInt(), test.rowStatus);
    }
}

TEST_F(QualifyingTest, EntryCodeLettersNameTheMakes)
{
    struct Case
    {
        const char* code;
        const char* engineBefore;
        const char* chassis;
        const char* aero;
        const char* engine;
        const char* tyres;
    };
    // Seven letters name chassis, aero, engine and tyres with the first, third, fifth and seventh
    // letter. Five letters leave out the aero, so "ZACAF" gives chassis Z, engine Chevy and tyres
    // Firestone. A letter without a known name stands for itself, as X and Q do, except that an
    // unknown engine letter keeps the engine the car already had. Four letters name nothing.
    const Case cases[] = {
        {"DAHACAB", "", "Dallara", "Honda", "Chevy", "Bridgestone"},
        {"LAXAZAQ", "Honda", "Lotus", "X", "Honda", "Q"}, // an engine letter it does not know
        {"ZACAF", "", "Z", "", "Chevy", "Firestone"},
        {"ZAQAF ", "", "Z", "", "Q", "Firestone"},
        {"ZACAF", "Honda", "", "", "Honda", ""}, // five letters name the makes of a car without engine only
        {"DAHA", "", "", "", "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        FeedSession run(false);
        run.Model.CurrentSession.RunType = QStringLiteral("Q");
        // The car is created before the message so that it can already have an engine, which
        // decides whether a five-letter code is used.
        run.Model.CompetitorList[FindCompetitor(run.Model, QStringLiteral("7"), true)].Engine =
            QString::fromLatin1(test.engineBefore);
        ASSERT_EQ(run.Feed(QualifyingLine({{33, test.code}})), FeedResult::LapCompleted(0));
        ASSERT_EQ(run.Model.CompetitorList.size(), 1);
        const TCompetitorInfo& c = run.Model.CompetitorList[0];
        // The code itself is stored without outer spaces in every case, even when it names no
        // makes.
        EXPECT_EQ(c.Vehicle, QString::fromLatin1(test.code).trimmed());
        EXPECT_EQ(c.Chassis, test.chassis);
        EXPECT_EQ(c.Aero, test.aero);
        EXPECT_EQ(c.Engine, test.engine);
        EXPECT_EQ(c.TireSupplier, test.tyres);
    }
}

TEST_F(QualifyingTest, MissingRankOnAnOvalIsThePositionHeldBefore)
{
    feed.Model.TrackModel.Oval = true;
    ASSERT_EQ(feed.Feed(QualifyingLine({{7, "4"}})), FeedResult::LapCompleted(0));
    // Rank 0 counts as missing. The car takes 4, the position it held before this message, and not
    // the 3 that arrives with it or its earlier rank of 2.
    ASSERT_EQ(feed.Feed(QualifyingLine({{7, "3"}, {8, "0"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().QRank, 4);
    EXPECT_EQ(car().Position, 3);
    EXPECT_EQ(feed.Model.RollingQualifyingOrder.value(4).CompetitorIndex, 0);

    // On a road course there is no such replacement, and the rank really becomes 0.
    feed.Model.TrackModel.Oval = false;
    ASSERT_EQ(feed.Feed(QualifyingLine({{8, "0"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().QRank, 0);
}

TEST_F(QualifyingTest, StartPositionsKeepTheBestAndTheWorst)
{
    // The car keeps the latest start position, 8, while the best and worst remember the range of 3
    // to 8 over all three messages.
    for (const char* start : {"5", "3", "8"})
        ASSERT_EQ(feed.Feed(QualifyingLine({{9, start}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().StartPosition, 8);
    EXPECT_EQ(car().BestPosition, 3);
    EXPECT_EQ(car().WorstPosition, 8);
}

TEST_F(QualifyingTest, OffTrackFlagTurnsOnlyAnActiveCarOffTrack)
{
    ASSERT_EQ(feed.Feed(QualifyingLine()), FeedResult::LapCompleted(0));
    // Set by hand, because only a car with this status is renamed to "Off-Track"; the flag itself
    // is stored for a car in the pits too.
    car().Status = QStringLiteral("Active");
    ASSERT_EQ(feed.Feed(QualifyingLine({{41, "1"}})), FeedResult::LapCompleted(0));
    EXPECT_TRUE(car().OffTrack);
    EXPECT_EQ(car().Status, "Off-Track");

    car().Status = QStringLiteral("IN PIT");
    ASSERT_EQ(feed.Feed(QualifyingLine({{41, "1"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().Status, "IN PIT");
    ASSERT_EQ(feed.Feed(QualifyingLine()), FeedResult::LapCompleted(0));
    EXPECT_FALSE(car().OffTrack);
}

TEST_F(QualifyingTest, UnreadableFigureEndsTheMessageWhereItStands)
{
    // The empty field 25 fails the message after the car has been created.
    ASSERT_EQ(feed.Feed(QualifyingLine({{25, ""}})), FeedResult::NoMessage);
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(car().ElapsedTime, 1000); // read before the pit stops
    EXPECT_EQ(car().Position, 3);
    EXPECT_TRUE(car().ClassName.isEmpty());
    EXPECT_TRUE(car().DriverName.isEmpty());
    // The position is already stored in the car, but placing it and writing the row come after all
    // figures have been read, so neither has happened.
    EXPECT_TRUE(feed.Model.MainOrder.isEmpty());
    EXPECT_TRUE(feed.Model.RollingQualifyingOrder.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(QualifyingTest, MessageThatCannotBePlacedChangesNoOrder)
{
    struct Case
    {
        const char* name;
        std::string line;
        // Tells apart messages refused before the car is looked up from those refused only when
        // the car is to be placed.
        int cars; // cars in the list afterwards
    };
    // A message needs at least 42 fields and a car number that is not blank. The last two have
    // both, so the car is created, but 2711 is position 10001 and FFFFFFFF is -1 as a signed
    // 32-bit number, and neither can be placed.
    const Case cases[] = {
        {"41 fields", QualifyingLine({}, 41), 0},
        {"empty car number", QualifyingLine({{29, "  "}}), 0},
        {"position past the bound", QualifyingLine({{7, "2711"}}), 1},
        {"negative rank", QualifyingLine({{8, "FFFFFFFF"}}), 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FeedSession run;
        run.Model.CurrentSession.RunType = QStringLiteral("Q");
        EXPECT_EQ(run.Feed(test.line), FeedResult::NoMessage);
        EXPECT_EQ(run.Model.CompetitorList.size(), test.cars);
        EXPECT_TRUE(run.Model.MainOrder.isEmpty());
        EXPECT_TRUE(run.Model.RollingQualifyingOrder.isEmpty());
        EXPECT_TRUE(run.Model.OverallRankOrder.isEmpty());
        EXPECT_TRUE(run.Rows(QStringLiteral("Session")).isEmpty());
    }
}

TEST_F(QualifyingTest, DifferenceAndGapTakeTheResultsDecimals)
{
    feed.Model.ResultsDigits = 2;
    // Minutes are folded into seconds before rounding: 1:01.236 is 61.236 and becomes 61.24.
    ASSERT_EQ(feed.Feed(QualifyingLine({{22, "1:01.236"}, {23, "0.500"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().DiffText, "61.24");
    EXPECT_EQ(car().GapText, "0.50");
    // If one of the two fields is not a time, both are kept as received, so the gap shows three
    // decimals again.
    ASSERT_EQ(feed.Feed(QualifyingLine({{22, "--.---"}, {23, "0.500"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().DiffText, "--.---");
    EXPECT_EQ(car().GapText, "0.500");
    ASSERT_EQ(feed.Feed(QualifyingLine({{22, "1 Lap"}, {23, "0.500"}})), FeedResult::LapCompleted(0));
    EXPECT_EQ(car().DiffText, "1 Lap");
    EXPECT_EQ(car().GapText, "0.500");
}

} // namespace
