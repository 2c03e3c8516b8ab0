/*
 * Restores sessions from hand-written database rows and checks the model that results. Most tests
 * insert a session, its entries, result rows and lap rows through the fixture's helpers, then run
 * the restore and look cars up by number. Rows must be in the database before the restore starts,
 * since it reads them once into the model. Tests that vary the stored session or the state before
 * the restore use a fresh model, and often a fresh database, for each case. Progress texts are
 * recorded by a sink, which can also act in the middle of a restore.
 */
#include "model/bests.h"
#include "model/competitorregistry.h"
#include "model/sessionbounds.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/trackdefinition.h"
#include "shared/timetext.h"

#include "restoretestdb.h"

#include <gtest/gtest.h>

namespace {

// Holds one open database and one model joined to it. The small track is set in memory, so section
// and line rows in the tests must use its names: S1, S2 and PIT, and SF, A and PI.
class SessionRestore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.Open());
        model.Database = &store.db;
        // Times are whole milliseconds shown with three decimals. Tests on the divisor itself put
        // other values in before they restore.
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        // A track of two sectors, a pit lane and three lines; no SectionInfo rows, so the restore
        // keeps it.
        for (const char* line : {"SF", "A", "PI"}) {
            TTimeLine l;
            l.Name = QString::fromLatin1(line);
            model.TrackModel.TimeLines << l;
        }
        // Kind S marks the sectors that add up to an optimal lap. Kind P marks the pit lane, whose
        // times count as stops.
        model.TrackModel.Sections << Section("S1", "S") << Section("S2", "S") << Section("PIT", "P");
    }

    static TSectionData Section(const char* name, const char* kind)
    {
        TSectionData s;
        s.Name = QString::fromLatin1(name);
        s.Kind = QString::fromLatin1(kind);
        return s;
    }

    // Writes an entry row. The session code is put in last and replaces one in the map; a column
    // that the caller leaves out is not set, which is how a car without a number is made.
    void Car(const QString& code, const QVariantMap& entry)
    {
        QVariantMap row = entry;
        row.insert(QStringLiteral("SessionCode"), code);
        RestoreTestDatabase::Insert(store.db.CompetitorsTable, row);
    }

    // Writes a car's result row, the source of its final rank, lap count and fast time. Code and
    // number replace whatever the map holds under those names.
    void Result(const QString& code, const QString& number, const QVariantMap& columns)
    {
        QVariantMap row = columns;
        row.insert(QStringLiteral("SessionCode"), code);
        row.insert(QStringLiteral("Number"), number);
        RestoreTestDatabase::Insert(store.db.SessionTable, row);
    }

    // Writes a lap row for session R1. Here the caller's columns go in last and win over the
    // defaults, the other way round from the two helpers above.
    void Lap(const QString& number, const QVariantMap& columns)
    {
        QVariantMap row{{"SessionCode", "R1"}, {"Number", number}};
        row.insert(columns);
        RestoreTestDatabase::Insert(store.db.SessionLogTable, row);
    }

    // The elapsed time is made up from lap and section time alone: lap 2 with 40002 gives 240002.
    // The sections of a lap do not add up, so tests should not rely on their elapsed times
    // following each other.
    void SectionRow(const QString& number, int lap, const char* section, int time)
    {
        RestoreTestDatabase::Insert(store.db.SectionLogTable, {{"SessionCode", "R1"},
                                                               {"Number", number},
                                                               {"Lap", lap},
                                                               {"Section", section},
                                                               {"SectionTime", time},
                                                               {"ElapsedTime", lap * 100000 + time}});
    }

    // An unknown number gives an empty static entry, so a car that was not restored fails its
    // comparison instead of indexing with -1. Otherwise the reference points into the model's list
    // and must not be kept across another restore.
    const TCompetitorInfo& Restored(const char* number)
    {
        const int i = FindCompetitor(model, QString::fromLatin1(number), false);
        static const TCompetitorInfo none;
        return i >= 0 ? model.CompetitorList[i] : none;
    }

    // The default start of 0 asks for the latest session. The stored rows are left for the caller
    // to write first.
    RestoreResult Restore(double start = 0, RestoreProgressSink* sink = nullptr)
    {
        return LoadSessionFromDatabase(model, sink, false, start);
    }

    // Declared before the model, which keeps a pointer into it, so the database outlives the
    // model.
    RestoreTestDatabase store;
    RaceModel model;
};

// A start time that equals a stored one picks that session. Any other value, including 0 and -1,
// falls back to the session that started last.
TEST_F(SessionRestore, PicksTheMatchingSessionElseTheLatest)
{
    // B is written first but starts later. Picking by the order of the rows would give A for the
    // fallback cases.
    store.Session(QStringLiteral("B"), 45001.5);
    store.Session(QStringLiteral("A"), 45000.25);
    const struct
    {
        double start;
        const char* code;
    } cases[] = {{0, "B"}, {-1, "B"}, {45000.25, "A"}, {45001.5, "B"}, {12345, "B"}};
    for (const auto& c : cases) {
        // A new model for each case, so a code left from the case before cannot pass for a
        // restored one.
        RaceModel fresh;
        fresh.Database = &store.db;
        const RestoreResult r = LoadSessionFromDatabase(fresh, nullptr, false, c.start);
        EXPECT_TRUE(r.Restored);
        EXPECT_EQ(fresh.CurrentSession.SessionCode, QString::fromLatin1(c.code)) << c.start;
        EXPECT_EQ(fresh.CurrentSession.EventName, QStringLiteral("Event ") + QString::fromLatin1(c.code));
    }
}

TEST_F(SessionRestore, EmptyDatabaseRestoresNothingAndSaysSo)
{
    RecordingSink sink;
    // No session row exists at all. The closing progress text must still come, or a display would
    // stay at its loading text.
    const RestoreResult r = Restore(0, &sink);
    EXPECT_FALSE(r.Restored);
    EXPECT_FALSE(r.Warnings.isEmpty());
    ASSERT_FALSE(sink.Texts.isEmpty());
    EXPECT_TRUE(sink.Texts.last().startsWith(QStringLiteral("Loaded Session ")));
}

TEST_F(SessionRestore, EntryNamesFollowTheirRulesAndNullNumbersAreSkipped)
{
    // Names come from the first source that is filled: first and last name, then the full name,
    // then the short name. A name in one piece goes to the last name, and a full name of two words
    // is split between the two.
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"ShortName", "NoNumber"}});
    Car(QStringLiteral("R1"), {{"Number", "1"}, {"ShortName", "SHO"}});
    Car(QStringLiteral("R1"), {{"Number", "2"}, {"ShortName", "SHO"}, {"FullName", "Ann Lee"}});
    Car(QStringLiteral("R1"),
        {{"Number", "3"}, {"FullName", "Ann Lee"}, {"FirstName", "Bea"}, {"LastName", "Kay"}, {"ShortName", "SHO"}});
    Car(QStringLiteral("R1"), {{"Number", "4"}, {"FullName", "Madonna"}});
    // The vehicle text joins engine and chassis. Car 6 shows that a missing engine leaves no blank
    // in front.
    Car(QStringLiteral("R1"), {{"Number", "5"}, {"Engine", "V8"}, {"Chassis", "Dallara"}});
    Car(QStringLiteral("R1"), {{"Number", "6"}, {"Chassis", "Dallara"}});
    // This entry belongs to another session, so it must neither appear in the list nor count
    // towards the percentage.
    Car(QStringLiteral("OTHER"), {{"Number", "9"}});
    RecordingSink sink;
    Restore(0, &sink);

    // Seven rows belong to R1, and the one without a number gives no car.
    EXPECT_EQ(model.CompetitorList.size(), 6);
    EXPECT_EQ(FindCompetitor(model, QStringLiteral("9"), false), -1);
    const struct
    {
        const char* number;
        const char* first;
        const char* last;
    } names[] = {{"1", "", "SHO"}, {"2", "Ann", "Lee"}, {"3", "Bea", "Kay"}, {"4", "", "Madonna"}};
    for (const auto& n : names) {
        EXPECT_EQ(Restored(n.number).FirstName, QString::fromLatin1(n.first)) << n.number;
        EXPECT_EQ(Restored(n.number).LastName, QString::fromLatin1(n.last)) << n.number;
    }
    EXPECT_EQ(Restored("5").Vehicle, QStringLiteral("V8 Dallara"));
    EXPECT_EQ(Restored("6").Vehicle, QStringLiteral("Dallara"));
    // The row without a number still moves the phase 1 percent: seven rows, seven texts.
    EXPECT_EQ(sink.Texts.count(QStringLiteral("Loading Session \r\nTest Session\r\n0.00%")), 1);
    ASSERT_GT(sink.Texts.size(), 1);
    // One row of seven is 14.29%. Counting the other session's entry as well would make it one of
    // eight, 12.50%. The ASSERT above guards the index 1.
    EXPECT_TRUE(sink.Texts.at(1).contains(QStringLiteral("\r\n14.29%\r\nPhase 1: Elapsed: ")));
}

// A class number is an index into the class table. A number past the end makes the table longer,
// and a negative one leaves the choice to the class name.
TEST_F(SessionRestore, ClassNumberBeyondTheTableGrowsItAndNegativeFindsByName)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}, {"ClassNr", 5}, {"Class", "GT"}});
    Car(QStringLiteral("R1"), {{"Number", "2"}, {"ClassNr", -1}, {"Class", "LMP"}});
    Car(QStringLiteral("R1"), {{"Number", "3"}, {"ClassNr", 1}, {"Class", "Cup"}});
    Restore();
    // Number 5 makes slots 0 to 5. LMP with -1 is found nowhere and is appended as slot 6. Number
    // 1 then names a slot that exists, which leaves seven.
    ASSERT_EQ(model.ClassTable.size(), 7);
    EXPECT_EQ(model.ClassTable[5].ClassName, QStringLiteral("GT"));
    EXPECT_EQ(model.ClassTable[1].ClassName, QStringLiteral("Cup"));
    EXPECT_EQ(Restored("1").ClassIndex, 5);
    EXPECT_EQ(Restored("2").ClassIndex, 6);
    // The slot that the appended class took is the index car 2 was given above, so table and car
    // agree.
    EXPECT_EQ(model.ClassTable[6].ClassName, QStringLiteral("LMP"));
}

TEST_F(SessionRestore, DifferenceTextIsLapsInARaceElseSeconds)
{
    // In a race, laps behind win over time behind, so 2 and 12345 give "2 L". Any other run type
    // ignores the laps and shows 12345 ms as "12.345". Zero in both gives an empty text.
    const struct
    {
        const char* runType;
        int lapsBehind;
        int timeBehind;
        const char* diff;
    } cases[] = {{"R", 2, 12345, "2 L"},
                 {"R", 0, 12345, "12.345"},
                 {"P", 2, 12345, "12.345"},
                 // The leader: no text, as on the live screen.
                 {"R", 0, 0, ""},
                 {"P", 0, 0, ""}};
    for (const auto& c : cases) {
        // Each case has its own database, because the run type belongs to the session row and the
        // cars would otherwise pile up under one code.
        RestoreTestDatabase other;
        ASSERT_TRUE(other.Open());
        other.Session(QStringLiteral("R1"), 45000, QString::fromLatin1(c.runType));
        RestoreTestDatabase::Insert(other.db.CompetitorsTable, {{"SessionCode", "R1"}, {"Number", "7"}});
        RestoreTestDatabase::Insert(other.db.SessionTable, {{"SessionCode", "R1"},
                                                            {"Number", "7"},
                                                            {"Rank", 2},
                                                            {"LapsBLeader", c.lapsBehind},
                                                            {"TimeBLeader", c.timeBehind},
                                                            {"TimeBPrec", 1500}});
        // The lap row keeps the texts of its own message, which Go To shows at that lap.
        RestoreTestDatabase::Insert(other.db.SessionLogTable, {{"SessionCode", "R1"},
                                                               {"Number", "7"},
                                                               {"Laps", 1},
                                                               {"ElapsedTime", 90000},
                                                               {"LapsBLeader", c.lapsBehind},
                                                               {"TimeBLeader", c.timeBehind},
                                                               {"TimeBPrec", 1500}});
        RaceModel fresh;
        fresh.Database = &other.db;
        fresh.CurrentSession.TimeDivisor = 1;
        fresh.CurrentSession.TimeDigits = 3;
        // Divisor, digits and ResultsDigits are set by hand since this model does not come from
        // the fixture. Three digits turn 1500 into "1.500".
        fresh.ResultsDigits = 3;
        LoadSessionFromDatabase(fresh, nullptr, false, 0);
        // The index is looked up in the same expression. If the car is missing, at() gets -1 and
        // Qt's range check stops a debug build.
        const TCompetitorInfo& car = fresh.CompetitorList.at(FindCompetitor(fresh, QStringLiteral("7"), false));
        EXPECT_EQ(car.DiffText, QString::fromLatin1(c.diff)) << c.runType << c.lapsBehind;
        EXPECT_EQ(car.GapText, QStringLiteral("1.500"));
        // Lap 1 sits at index 1 behind the slot for lap 0, so two entries are needed before the
        // lap's texts can be read.
        ASSERT_GE(car.LapTimes.size(), 2);
        EXPECT_EQ(car.LapTimes.at(1).DiffText, QString::fromLatin1(c.diff));
        EXPECT_EQ(car.LapTimes.at(1).GapText, QStringLiteral("1.500"));
        EXPECT_EQ(car.Position, 2);
        // The order is indexed by place and slot 0 is no place. Rank 2 therefore needs three
        // slots, even with a single car in the session.
        ASSERT_GE(fresh.MainOrder.size(), 3);
        EXPECT_EQ(fresh.MainOrder[2].CompetitorIndex, FindCompetitor(fresh, QStringLiteral("7"), false));
    }
}

// The same stored number 12345 means 12.345 s with divisor 1 and 1.2345 s with divisor 10. Reading
// it with the divisor held before the restore would be wrong by a factor of ten.
TEST_F(SessionRestore, TimesAreReadInTheUnitsTheSessionWasRecordedWith)
{
    // The program starts with "use 0.1ms" (divisor 10) until its first message; a restore takes
    // the divisor of the stored session whatever the program held before.
    const struct
    {
        int before;
        int stored;
        int divisor;
        int digits;
        const char* diff;
    } cases[] = {{10, 1, 1, 3, "12.345"}, {1, 10, 10, 4, "1.2345"}, {10, 10, 10, 4, "1.2345"}};
    for (const auto& c : cases) {
        RestoreTestDatabase other;
        ASSERT_TRUE(other.Open());
        // The row is inserted directly because this test has to choose the TimeDivisor.
        RestoreTestDatabase::Insert(other.db.SessionInfoTable,
                                    {{"SessionCode", "R1"}, {"RunType", "P"}, {"TimeDivisor", c.stored}});
        RestoreTestDatabase::Insert(other.db.CompetitorsTable, {{"SessionCode", "R1"}, {"Number", "7"}});
        RestoreTestDatabase::Insert(other.db.SessionTable,
                                    {{"SessionCode", "R1"}, {"Number", "7"}, {"Rank", 2}, {"TimeBLeader", 12345}});
        RaceModel fresh;
        fresh.Database = &other.db;
        fresh.CurrentSession.TimeDivisor = c.before;
        // The digits go with the divisor held before the restore, so the model starts out
        // consistent and both values have to change together.
        fresh.CurrentSession.TimeDigits = c.before == 10 ? 4 : 3;
        // Four digits allow the finer text without forcing it: the millisecond session still shows
        // "12.345".
        fresh.ResultsDigits = 4;
        LoadSessionFromDatabase(fresh, nullptr, false, 0);
        EXPECT_EQ(fresh.CurrentSession.TimeDivisor, c.divisor) << c.before << " " << c.stored;
        EXPECT_EQ(fresh.CurrentSession.TimeDigits, c.digits);
        const TCompetitorInfo& car = fresh.CompetitorList.at(FindCompetitor(fresh, QStringLiteral("7"), false));
        EXPECT_EQ(car.DiffText, QString::fromLatin1(c.diff));
    }
}

// Two sessions share the flag table. The latest one must take state and totals from its own last
// row, although a row of the earlier session is written after it.
TEST_F(SessionRestore, TheLatestSessionTakesTheFlagAndItsTotalsFromTheLastFlagPeriod)
{
    // The last period's row of the session holds the totals of its last flag message. Flag rows
    // name their session: a row of another session written later is not the race's, and the
    // earlier session takes its own.
    store.Session(QStringLiteral("E"), 45000.25);
    store.Session(QStringLiteral("R1"), 45001.5);
    Car(QStringLiteral("R1"), {{"Number", "7"}});
    // The result row's flag is G, while the last flag row below says K. The later check for K
    // shows that the flag row decides.
    Result(QStringLiteral("R1"), QStringLiteral("7"),
           {{"Rank", 1}, {"Laps", 12}, {"ElapsedTime", 754000}, {"TrackStatus", "G"}});
    // A first period with a smaller green time. The totals are running ones, so taking this row or
    // adding both up would miss the expected 690.5.
    RestoreTestDatabase::Insert(store.db.FlagTimesTable,
                                {{"SessionCode", "R1"}, {"TrackStatus", "G"}, {"GreenTime", 300000}});
    RestoreTestDatabase::Insert(store.db.FlagTimesTable, {{"SessionCode", "R1"},
                                                          {"TrackStatus", "K"},
                                                          {"GreenTime", 690500},
                                                          {"YellowTime", 64000},
                                                          {"RedTime", 0},
                                                          {"GreenLaps", 11},
                                                          {"YellowLaps", 2},
                                                          {"NumYellows", 1},
                                                          {"LeadChanges", 3}});
    RestoreTestDatabase::Insert(store.db.FlagTimesTable,
                                {{"SessionCode", "E"}, {"TrackStatus", "Y"}, {"GreenTime", 1500}});

    // 0.0 selects R1 as the latest start, and 45000.25 selects E by its exact start.
    for (const double start : {0.0, 45000.25}) {
        RaceModel fresh;
        fresh.Database = &store.db;
        ResetSessionInfo(fresh); // as a program that has shown no session yet
        LoadSessionFromDatabase(fresh, nullptr, false, start);
        const TSessionInfo& s = fresh.CurrentSession;
        if (start > 0) {
            EXPECT_EQ(s.SessionCode, QStringLiteral("E"));
            EXPECT_EQ(s.TrackStatus, QStringLiteral("Y"));
            // Stored milliseconds become seconds: 1500 gives 1.5. E has one flag row, so its
            // history holds one period.
            EXPECT_DOUBLE_EQ(s.GreenTime, 1.5);
            ASSERT_EQ(fresh.FlagHistory.size(), 1);
            continue;
        }
        // Both periods of R1 go into the history, although the totals come from the second alone.
        EXPECT_EQ(fresh.FlagHistory.size(), 2);
        EXPECT_EQ(s.TrackStatus, QStringLiteral("K"));
        EXPECT_EQ(s.SessionState, QStringLiteral("In Progress"));
        EXPECT_DOUBLE_EQ(s.GreenTime, 690.5);
        EXPECT_DOUBLE_EQ(s.YellowTime, 64);
        EXPECT_DOUBLE_EQ(s.RedTime, 0);
        EXPECT_EQ(s.GreenLaps, 11);
        EXPECT_EQ(s.YellowLaps, 2);
        EXPECT_EQ(s.NumYellows, 1);
        EXPECT_EQ(s.LeadChanges, 3);
        // The elapsed time is the result row's 754000 ms. The sum of the green and yellow times
        // would be 754.5, so it is not derived from them.
        EXPECT_DOUBLE_EQ(s.ElapsedSeconds, 754);
        EXPECT_EQ(s.ElapsedText, FormatSeconds(754, true, 0));
    }
}

// With clock columns in the session row, these give the time of day, the elapsed time and the
// session length. Without them the elapsed time falls back to the cars' result rows.
TEST_F(SessionRestore, TheClockIsTheLastHeartbeatsElseTheLastCrossings)
{
    // A date and time as a count of days: an hour is 1/24, a minute 1/1440 and a second 1/86400.
    // The whole part is the date, which the displayed text leaves out.
    const double timeOfDay = 46000.0 + 13.0 / 24 + 18.0 / 1440 + 14.0 / 86400; // 13:18:14
    const struct
    {
        QVariant clockTod;
        QVariant clockElapsed;
        QVariant clockRemaining;
        const char* text;
        double elapsed;
        double length; // the session's length: the elapsed and the remaining seconds
    } cases[] = {{timeOfDay, 1094.0, 2506.0, "13:18:14", 1094.0, 3600.0},
                 {QVariant(), QVariant(), QVariant(), "", 1090.355, 0.0}};
    for (const auto& c : cases) {
        RestoreTestDatabase other;
        ASSERT_TRUE(other.Open());
        // The invalid variants of the second case stand for columns without a value, which must
        // not be read as a clock at zero.
        RestoreTestDatabase::Insert(other.db.SessionInfoTable, {{"SessionCode", "R1"},
                                                                {"RunType", "R"},
                                                                {"ClockTOD", c.clockTod},
                                                                {"ClockElapsed", c.clockElapsed},
                                                                {"ClockRemaining", c.clockRemaining}});
        RestoreTestDatabase::Insert(other.db.CompetitorsTable, {{"SessionCode", "R1"}, {"Number", "7"}});
        // The car's 1090.355 s is present in both cases. In the first it must give way to the 1094
        // s of the clock.
        RestoreTestDatabase::Insert(
            other.db.SessionTable,
            {{"SessionCode", "R1"}, {"Number", "7"}, {"Rank", 1}, {"Laps", 13}, {"ElapsedTime", 1090355}});
        RaceModel fresh;
        fresh.Database = &other.db;
        LoadSessionFromDatabase(fresh, nullptr, false, 0);
        EXPECT_EQ(fresh.CurrentSession.TimeOfDayText, QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(fresh.CurrentSession.ElapsedSeconds, c.elapsed);
        // Elapsed and remaining time add up to the length: 1094 + 2506 = 3600. With no clock the
        // length stays 0 and so does the remaining time.
        EXPECT_DOUBLE_EQ(fresh.CurrentSession.SessionLength, c.length);
        EXPECT_DOUBLE_EQ(fresh.CurrentSession.RemainingSeconds, c.length > 0 ? c.length - c.elapsed : 0.0);
    }
}

// This is the writing side of the divisor that a restore reads. The list holds one text, so the
// call must have made a single session row from an empty table.
TEST(SessionInfoRows, TheTrackDefinitionStoresTheSessionsTimeDivisor)
{
    for (const int divisor : {1, 10}) {
        RestoreTestDatabase store;
        ASSERT_TRUE(store.Open());
        RaceModel model;
        model.Database = &store.db;
        model.CurrentSession.SessionCode = QStringLiteral("R1");
        model.CurrentSession.TimeDivisor = divisor;
        StoreTrackDefinition(model);
        EXPECT_EQ(QueryRowTexts(store.db.Session, "SELECT TimeDivisor FROM SessionInfo"),
                  QStringList{QString::number(divisor)});
    }
}

// Values that are derived from the lap rows: best, worst and previous position, the overall best
// time and the time of day of a lap stored without one.
TEST_F(SessionRestore, PositionsAndOverallBestFromTheLapRows)
{
    store.Session(QStringLiteral("R1"), 45000);
    // Car 1's earlier best of 80000 beats its 90000 of this session, while car 2's 99000 does not.
    // The two cars cover both outcomes of that comparison.
    Car(QStringLiteral("R1"), {{"Number", "1"}, {"StartPosition", 4}, {"PrevBestTime", 80000}});
    Car(QStringLiteral("R1"), {{"Number", "2"}, {"StartPosition", 1}, {"PrevBestTime", 99000}});
    for (const char* n : {"1", "2"})
        Result(QStringLiteral("R1"), QString::fromLatin1(n),
               {{"Rank", 1}, {"Laps", 3}, {"FastTime", 90000}, {"FastLap", 2}});
    // The ranks go down and up again, so best, worst and last place all differ and cannot be
    // mistaken for one another.
    const int ranks[] = {5, 3, 7};
    for (int lap = 1; lap <= 3; ++lap)
        Lap(QStringLiteral("1"),
            {{"Laps", lap}, {"Rank", ranks[lap - 1]}, {"LapTime", 90000 + lap}, {"ElapsedTime", lap * 91000}});
    // This row has no Rank and no TOD. It drives both fallbacks checked for car 2.
    Lap(QStringLiteral("2"), {{"Laps", 1}, {"LapTime", 95000}, {"ElapsedTime", 60000}});
    // Set before the restore, and needed by it to turn an elapsed time into a time of day.
    model.CurrentSession.StartTimeOfDay = 36000000;
    Restore();

    // The best place is lap 2's and the worst is lap 3's. The start position 4 lies between them
    // and cannot show here.
    EXPECT_EQ(Restored("1").BestPosition, 3);
    EXPECT_EQ(Restored("1").WorstPosition, 7);
    EXPECT_EQ(Restored("1").OverallBestTime, 80000);
    // -1 marks a best time that belongs to no lap of this session. Car 2's best was driven here,
    // so it names lap 2.
    EXPECT_EQ(Restored("1").OverallBestLap, -1);
    EXPECT_EQ(Restored("2").OverallBestTime, 90000);
    EXPECT_EQ(Restored("2").OverallBestLap, 2);
    // The place before the last lap, as the change marker of the position shows it: lap 2's rank;
    // a car with one lap has its start position.
    EXPECT_EQ(Restored("1").PreviousPosition, 3);
    EXPECT_EQ(Restored("2").PreviousPosition, 1);
    // No TOD: the elapsed time after the session's start time of day.
    ASSERT_GT(Restored("2").LapTimes.size(), 1);
    // 36000000 is 10:00:00 in milliseconds, and a minute of elapsed time makes it 10:01:00.
    EXPECT_EQ(Restored("2").LapTimes.at(1).TimeOfDay, 36000000 + 60000);
}

// A car that crossed no line since its last lap (one standing in the pit lane) is on the lap after
// it, as the completed-lap message left it; a car without an elapsed time is on none. The overall
// order is the one the result rows' ranks give.
TEST_F(SessionRestore, LapInProgressWithoutCrossingsAndTheOverallOrderOfTheRanks)
{
    store.Session(QStringLiteral("R1"), 45000);
    for (const char* n : {"1", "2", "3"})
        Car(QStringLiteral("R1"), {{"Number", n}});
    // Car 1 is first in the entry list but second by rank, so an order that merely followed the
    // list would fail.
    Result(QStringLiteral("R1"), QStringLiteral("1"),
           {{"Rank", 2}, {"Laps", 4}, {"ElapsedTime", 400000}, {"OverallRank", 2}});
    Result(QStringLiteral("R1"), QStringLiteral("2"),
           {{"Rank", 1}, {"Laps", 5}, {"ElapsedTime", 390000}, {"OverallRank", 1}});
    Result(QStringLiteral("R1"), QStringLiteral("3"), {{"Rank", 3}, {"Laps", 0}, {"ElapsedTime", -1}});
    Restore();
    // Four completed laps put the car on lap 5, and five put the other on lap 6. Car 3 has an
    // elapsed time of -1, which counts as none, and stays at 0.
    EXPECT_EQ(Restored("1").CurrentLapIndex, 5);
    EXPECT_EQ(Restored("2").CurrentLapIndex, 6);
    EXPECT_EQ(Restored("3").CurrentLapIndex, 0);
    // Slot 0 is no place, so two ranked cars make three slots. Car 3 has no overall rank and takes
    // none.
    ASSERT_EQ(model.OverallRankOrder.size(), 3);
    EXPECT_EQ(model.OverallRankOrder[1].CompetitorIndex, FindCompetitor(model, QStringLiteral("2"), false));
    EXPECT_EQ(model.OverallRankOrder[2].CompetitorIndex, FindCompetitor(model, QStringLiteral("1"), false));
}

// A car whose last crossing lies on the lap after its lap in progress, with no start/finish
// crossing opening that lap (the crossing of the line that ended lap 4 opened lap 5): the restore
// counts no lap the car did not complete, and the car stands at that last crossing.
TEST_F(SessionRestore, ALastCrossingPastTheLapInProgressWithoutAStartFinishCrossingCountsNoLap)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "7"}});
    Result(QStringLiteral("R1"), QStringLiteral("7"), {{"Rank", 1}, {"Laps", 4}, {"ElapsedTime", 400000}});
    // Writes a crossing of car 7. Elapsed times are given in full from the start of the session,
    // not from the start of the lap.
    const auto crossing = [&](int lap, const char* line, int elapsed) {
        RestoreTestDatabase::Insert(store.db.LineCrossingLogTable, {{"SessionCode", "R1"},
                                                                    {"Number", "7"},
                                                                    {"Lap", lap},
                                                                    {"TimeLine", line},
                                                                    {"ElapsedTime", elapsed},
                                                                    {"TrackStatus", "G"}});
    };
    // The car completed lap 4 at 400000 and opened lap 5 there. The last crossing is already on
    // lap 6, but no SF crossing lies between 450000 and 560000 to end lap 5.
    crossing(5, "SF", 400000);
    crossing(5, "A", 450000);
    crossing(6, "A", 560000);
    Restore();
    const TCompetitorInfo& car = Restored("7");
    // Lap count and elapsed time stay those of the result row. Counting up to the crossing's lap
    // would give a fifth lap that has no time.
    EXPECT_EQ(car.Laps, 4);
    EXPECT_EQ(car.ElapsedTime, 400000);
    // The car's place on the track does follow the late crossing: line A at 560000, and not the
    // earlier A at 450000.
    EXPECT_EQ(car.Telemetry.LastLine, QStringLiteral("A"));
    EXPECT_EQ(car.Telemetry.LineElapsed, 560000);
}

// Where no result row holds an overall rank, the live program ranked no car: the overall order
// stays empty (no P1 of the overall order), whatever the cars' overall best times.
TEST_F(SessionRestore, NoRankedRowLeavesTheOverallOrderEmpty)
{
    store.Session(QStringLiteral("R1"), 45000);
    for (const char* n : {"1", "2"}) {
        Car(QStringLiteral("R1"), {{"Number", n}});
        // Both rows have a rank and a best time but no OverallRank, the one column that puts a car
        // into the overall order.
        Result(QStringLiteral("R1"), QString::fromLatin1(n),
               {{"Rank", QString::fromLatin1(n).toInt()}, {"Laps", 3}, {"OverallBestTime", 90000}});
    }
    Restore();
    // Makes sure that the best times were restored. The empty order below is then due to the
    // missing ranks and not to missing times.
    ASSERT_EQ(Restored("2").OverallBestTime, 90000);
    // A size of 1 is allowed, since slot 0 is no place.
    EXPECT_LE(model.OverallRankOrder.size(), 1);
}

// A class's best lap time only ever improves: a fast time that a lap's message gave and a later
// message took back (the result row names a slower fast lap again) stays the class's best.
TEST_F(SessionRestore, TheClassBestIsTheBestFastTimeOfTheLapRows)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}, {"ClassNr", 0}, {"Class", "GT"}});
    Car(QStringLiteral("R1"), {{"Number", "2"}, {"ClassNr", 0}, {"Class", "GT"}});
    // Car 1's result row names 92000, slower than the 90500 that its lap 3 reports. The two
    // sources disagree on purpose.
    Result(QStringLiteral("R1"), QStringLiteral("1"), {{"Rank", 1}, {"Laps", 3}, {"FastTime", 92000}, {"FastLap", 1}});
    Result(QStringLiteral("R1"), QStringLiteral("2"), {{"Rank", 2}, {"Laps", 1}, {"FastTime", 93000}, {"FastLap", 1}});
    // The fast time as it stood after each lap. The class best must come from the smallest of
    // these, 90500.
    const int fastTimes[] = {92000, 92000, 90500};
    for (int lap = 1; lap <= 3; ++lap)
        Lap(QStringLiteral("1"), {{"Laps", lap},
                                  {"LapTime", lap == 3 ? 90500 : 92000},
                                  {"ElapsedTime", lap * 92000},
                                  {"FastTime", fastTimes[lap - 1]},
                                  {"FastLap", lap == 3 ? 3 : 1}});
    Lap(QStringLiteral("2"), {{"Laps", 1}, {"LapTime", 93000}, {"ElapsedTime", 93000}, {"FastTime", 93000}});
    Restore();

    ASSERT_EQ(Restored("1").ClassIndex, 0);
    ASSERT_FALSE(model.ClassTable.isEmpty());
    // Taking the best of the result rows alone would give 92000.
    EXPECT_EQ(model.ClassTable.at(0).BestTime, 90500);
    EXPECT_EQ(Restored("1").FastTime, 92000); // the car keeps the fast time its result row names
}

// The second fastest lap comes from the lap times. The optimal lap adds a car's best time in each
// sector, whatever lap it was driven on.
TEST_F(SessionRestore, SecondFastestLapAndOptimalLap)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}});
    Car(QStringLiteral("R1"), {{"Number", "2"}});
    Result(QStringLiteral("R1"), QStringLiteral("1"), {{"Rank", 1}, {"Laps", 3}, {"FastTime", 90000}, {"FastLap", 2}});
    Result(QStringLiteral("R1"), QStringLiteral("2"), {{"Rank", 2}, {"Laps", 1}});
    // Sorted these are 90000, 92000 and 95000. The second best is the last lap driven, so neither
    // the order of the laps nor the lap before the best gives it.
    const int times[] = {95000, 90000, 92000};
    for (int lap = 1; lap <= 3; ++lap) {
        Lap(QStringLiteral("1"),
            {{"Laps", lap}, {"LapTime", times[lap - 1]}, {"ElapsedTime", lap * 95000}, {"LapStatus", "T"}});
        // S1 gets slower by one each lap and S2 faster by one. The best S1 is therefore on lap 1
        // and the best S2 on lap 3.
        SectionRow(QStringLiteral("1"), lap, "S1", 40000 + lap);
        SectionRow(QStringLiteral("1"), lap, "S2", 50000 - lap);
        SectionRow(QStringLiteral("1"), lap, "PIT", 20000); // a pit lane is not summed
    }
    Lap(QStringLiteral("2"), {{"Laps", 1}, {"LapTime", 99000}, {"ElapsedTime", 99000}});
    SectionRow(QStringLiteral("2"), 1, "S1", 41000); // no S2: no optimal lap
    Restore();

    EXPECT_EQ(Restored("1").SecondFastTime, 92000);
    EXPECT_EQ(Restored("1").SecondFastLap, 3);
    // 40001 from lap 1 and 49997 from lap 3 make 89998, which beats the sum of 90000 that each
    // single lap has. With the pit lane it would be 109998.
    EXPECT_EQ(Restored("1").BestSections.LapTime, 40001 + 49997);
    // A car that lacks a sector gets 0 here and not the sum of the sectors it has, which would
    // look like an unbeatable lap.
    EXPECT_EQ(Restored("2").BestSections.LapTime, 0);
    ASSERT_GE(model.SessionBestSections.Sections.size(), 1);
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionTime, 40001);
    // In the session's bests SectionName holds the number of the car that set the time. Car 2's
    // 41000 is slower, so car 1 owns S1.
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionName, QStringLiteral("1"));
    EXPECT_EQ(Restored("1").BestLap.Lap, 2);
}

TEST_F(SessionRestore, PitSectionOnACheckeredLapAddsNoStop)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}});
    Result(QStringLiteral("R1"), QStringLiteral("1"), {{"Rank", 1}, {"Laps", 3}});
    // One flag for each lap. The pit section is the same on all three, so the K of lap 3 is what
    // keeps that lap out of the stops.
    const char* flags[] = {"G", "Y", "K"};
    for (int lap = 1; lap <= 3; ++lap) {
        Lap(QStringLiteral("1"),
            {{"Laps", lap}, {"LapTime", 90000}, {"ElapsedTime", lap * 90000}, {"TrackStatus", flags[lap - 1]}});
        SectionRow(QStringLiteral("1"), lap, "PIT", 30000 + lap);
    }
    Restore();
    const TCompetitorInfo& car = Restored("1");
    // Two entries for three pit rows. Count and last pit lap follow the list, because the result
    // row gives no stops of its own.
    ASSERT_EQ(car.PitLaneTimes.size(), 2);
    EXPECT_EQ(car.PitLaneTimes[0].Lap, 1);
    EXPECT_EQ(car.PitLaneTimes[1].Lap, 2);
    EXPECT_EQ(car.PitStops, 2);
    EXPECT_EQ(car.LastPitLap, 2);
}

TEST_F(SessionRestore, StopsOfTheResultRowStandOverThePitSectionCount)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}});
    Car(QStringLiteral("R1"), {{"Number", "2"}});
    // Car 1's row says one stop, on lap 3, while its section rows show two. Car 2 has the same
    // laps without any stop columns.
    Result(QStringLiteral("R1"), QStringLiteral("1"), {{"Rank", 1}, {"Laps", 3}, {"PitStops", 1}, {"LastPitLap", 3}});
    Result(QStringLiteral("R1"), QStringLiteral("2"), {{"Rank", 2}, {"Laps", 3}});
    for (const char* number : {"1", "2"})
        for (int lap = 1; lap <= 3; ++lap) {
            Lap(QString::fromLatin1(number), {{"Laps", lap}, {"LapTime", 90000}, {"ElapsedTime", lap * 90000}});
            // Pit rows on laps 1 and 3. Skipping lap 2 separates the last pit lap from a plain
            // count of the stops.
            if (lap != 2)
                SectionRow(QString::fromLatin1(number), lap, "PIT", 30000 + lap);
        }
    Restore();
    // The feed counted one stop, on lap 3; the rows hold two pit-lane times.
    EXPECT_EQ(Restored("1").PitStops, 1);
    EXPECT_EQ(Restored("1").LastPitLap, 3);
    // The stored count does not cut the list: both pit-lane times stay although PitStops says 1.
    EXPECT_EQ(Restored("1").PitLaneTimes.size(), 2);
    // A result row without stops: they are counted from the pit-section rows.
    EXPECT_EQ(Restored("2").PitStops, 2);
    EXPECT_EQ(Restored("2").LastPitLap, 3);
}

// One good row stands among four bad ones. A lap number outside the range counts as skipped, a lap
// without any time as untimed, and a row without a lap number is passed over in silence.
TEST_F(SessionRestore, DamagedLapRowsAreSkippedAndCounted)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}});
    Result(QStringLiteral("R1"), QStringLiteral("1"), {{"Rank", 1}, {"Laps", 2}});
    Lap(QStringLiteral("1"), {{"Laps", 1}, {"LapTime", 90000}, {"ElapsedTime", 90000}});
    Lap(QStringLiteral("1"), {{"Laps", -1}, {"LapTime", 90000}, {"ElapsedTime", 90000}});
    // One past the highest lap accepted. A limit like this matters because a lap number becomes an
    // index, and a wild value would make the lap list as long.
    Lap(QStringLiteral("1"), {{"Laps", kMaxRestoredLap + 1}, {"LapTime", 90000}, {"ElapsedTime", 90000}});
    Lap(QStringLiteral("1"), {{"Laps", 2}, {"LapTime", 90000}});        // neither TOD nor elapsed time
    Lap(QStringLiteral("1"), {{"LapTime", 90000}, {"ElapsedTime", 5}}); // no lap number: not counted
    const RestoreResult r = Restore();
    EXPECT_EQ(r.SkippedLapRows, 2);
    EXPECT_EQ(r.UntimedLapRows, 1);
    EXPECT_EQ(r.Warnings.size(), 2);
    const TCompetitorInfo& car = Restored("1");
    ASSERT_EQ(car.LapTimes.size(), 3); // laps 0 to 2 from phase 3
    EXPECT_EQ(car.LapTimes[1].LapTime, 90000);
    // The slot for lap 2 exists because the result row counts two laps, but the untimed row left
    // nothing in it.
    EXPECT_EQ(car.LapTimes[2].LapTime, 0);
}

TEST_F(SessionRestore, StoredRankBeyondAnyPlaceGivesTheLapNoPlace)
{
    // A lap list of the lap chart grows to the highest place of its lap: a stored Rank of 65535
    // on every lap of a long race would make each list 65,536 slots long.
    store.Session(QStringLiteral("R1"), 45000);
    for (const char* number : {"1", "2"}) {
        Car(QStringLiteral("R1"), {{"Number", number}});
        Result(QStringLiteral("R1"), QString::fromLatin1(number), {{"Rank", number}, {"Laps", 3}});
    }
    for (int lap = 1; lap <= 3; ++lap) {
        Lap(QStringLiteral("1"), {{"Laps", lap}, {"Rank", 1}, {"LapTime", 90000}, {"ElapsedTime", lap * 90000}});
        // Lap 1 has a normal rank, lap 2 the smallest one that is refused and lap 3 the extreme
        // value. A limit off by one would show at lap 2.
        const int rank = lap == 1 ? 2 : lap == 2 ? MaxLapPosition + 1 : 65535;
        Lap(QStringLiteral("2"), {{"Laps", lap}, {"Rank", rank}, {"LapTime", 91000}, {"ElapsedTime", lap * 91000}});
    }
    const RestoreResult r = Restore();
    // The laps themselves are kept, only their place is dropped. The two refused ranks are counted
    // for the warning, whose 900 is the value of MaxLapPosition.
    EXPECT_EQ(r.SkippedRanks, 2);
    EXPECT_TRUE(r.Warnings.contains(QStringLiteral("2 lap rows with a Rank above 900 kept no place")));
    const TCompetitorInfo& car = Restored("2");
    ASSERT_GE(car.LapTimes.size(), 4);
    EXPECT_EQ(car.LapTimes[1].Position, 2);
    EXPECT_EQ(car.LapTimes[2].Position, 0);
    EXPECT_EQ(car.LapTimes[3].Position, 0);
    // Refused ranks also stay out of the worst position, which would otherwise be 901 or 65535.
    EXPECT_EQ(car.WorstPosition, 2);
    // Slot 0 and two places make three. This bounds the memory that the chart needs by the number
    // of cars and not by a stored value.
    for (const QList<TLapInfo>& lap : model.LapChartOrders)
        EXPECT_LE(lap.size(), 3); // a slot for each car
}

// The same car number occurs in both sessions, so a stint can be told apart by its session code
// alone.
TEST_F(SessionRestore, TwoSessionsKeepTheirStintsApart)
{
    store.Session(QStringLiteral("A"), 45000);
    store.Session(QStringLiteral("B"), 45001);
    for (const char* code : {"A", "B"}) {
        Car(QString::fromLatin1(code), {{"Number", "7"}});
        RestoreTestDatabase::Insert(store.db.StintsTable, {{"SessionCode", code},
                                                           {"Number", "7"},
                                                           {"DriverName", QStringLiteral("Driver ") + code},
                                                           {"StartTime", 1000},
                                                           {"EndTime", 0},
                                                           {"StartRank", 3}});
    }
    // A second stint for session B only, with both ends set, beside the first one whose end is 0.
    RestoreTestDatabase::Insert(
        store.db.StintsTable,
        {{"SessionCode", "B"}, {"Number", "7"}, {"DriverName", "Second"}, {"StartTime", 5000}, {"EndTime", 9000}});
    Restore(45001);
    const TCompetitorInfo& car = Restored("7");
    // B's two stints. Reading by number alone would bring in A's stint as a third.
    ASSERT_EQ(car.Stints.size(), 2);
    EXPECT_EQ(car.Stints[0].DriverName, QStringLiteral("Driver B"));
    EXPECT_EQ(car.Stints[0].StintDuration, 0); // still running
    EXPECT_EQ(car.Stints[0].StartRank, 3);
    EXPECT_EQ(car.Stints[1].DriverName, QStringLiteral("Second"));
    // End less start: 9000 - 5000. The first stint has no end yet, and the same sum there would
    // give -1000, hence its 0.
    EXPECT_EQ(car.Stints[1].StintDuration, 4000);
    EXPECT_EQ(car.DriverName, QStringLiteral("Second")); // the driver of its last stint
}

TEST_F(SessionRestore, DatabaseWithoutTheLaterColumnsRestores)
{
    // Imitates a database that was made before these columns existed, by taking them out of the
    // freshly created tables.
    SqlDatabase& db = store.db.Session;
    for (const char* drop :
         {"SessionInfo DROP COLUMN Series", "SessionInfo DROP COLUMN TimeDivisor", "SessionInfo DROP COLUMN ClockTOD",
          "SessionInfo DROP COLUMN ClockElapsed", "SessionLog DROP COLUMN GapOnTrack",
          "SessionLog DROP COLUMN MinGapOnStraights", "SessionLog DROP COLUMN TrackTemp",
          "SectionLog DROP COLUMN GapOnTrack", "SectionLog DROP COLUMN TOD", "Stints DROP COLUMN StartTOD",
          "Stints DROP COLUMN StartRank"})
        db.exec(QByteArray("ALTER TABLE ") + drop);
    // The table handles are reopened so that they work with the reduced set of columns. They are
    // passed as references since an initializer list would have to copy them.
    for (const auto& handle : {std::cref(store.db.SessionInfoTable), std::cref(store.db.SessionLogTable),
                               std::cref(store.db.SectionLogTable), std::cref(store.db.StintsTable)}) {
        handle.get()->close();
        handle.get()->open();
    }
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}});
    Result(QStringLiteral("R1"), QStringLiteral("1"), {{"Rank", 1}, {"Laps", 1}});
    // The lap's TOD column is still there and must be read, although the section table has lost
    // its own.
    Lap(QStringLiteral("1"), {{"Laps", 1}, {"LapTime", 90000}, {"ElapsedTime", 90000}, {"TOD", 50000000}});
    SectionRow(QStringLiteral("1"), 1, "S1", 40000);
    RestoreTestDatabase::Insert(store.db.StintsTable, {{"SessionCode", "R1"}, {"Number", "1"}, {"StartTime", 10}});
    // These two show the two ways to treat a missing column: Series stays as it was, while the
    // divisor of 10 must not survive, as it would make the times ten times too short.
    model.CurrentSession.Series = QStringLiteral("kept");
    model.CurrentSession.TimeDivisor = 10;

    const RestoreResult r = Restore();
    EXPECT_TRUE(r.Restored);
    const TCompetitorInfo& car = Restored("1");
    EXPECT_EQ(model.CurrentSession.Series, QStringLiteral("kept"));
    // Without a stored divisor the times are the feed's milliseconds.
    EXPECT_EQ(model.CurrentSession.TimeDivisor, 1);
    EXPECT_EQ(model.CurrentSession.TimeDigits, 3);
    ASSERT_GT(car.LapTimes.size(), 1);
    // Guards the index 0 below. The sections must be present even though the section table lost
    // two columns.
    ASSERT_FALSE(car.LapTimes[1].Sections.isEmpty());
    EXPECT_EQ(car.LapTimes.at(1).TimeOfDay, 50000000);
    EXPECT_EQ(car.LapTimes.at(1).Sections.at(0).SectionTime, 40000);
    ASSERT_EQ(car.Stints.size(), 1);
    // The start time is read on its own, without the StartTOD and StartRank columns that stood
    // beside it.
    EXPECT_EQ(car.Stints[0].StartTime, 10);
}

// The texts are the same in both forms and differ in the separator alone. The flag that marks a
// running restore must be up whenever the sink is called and down once the restore returns.
TEST_F(SessionRestore, ProgressFormsAndTheRestoreFlag)
{
    store.Session(QStringLiteral("R1"), 45000);
    Car(QStringLiteral("R1"), {{"Number", "1"}});
    Result(QStringLiteral("R1"), QStringLiteral("1"), {{"Rank", 1}, {"Laps", 2}});
    for (int lap = 1; lap <= 2; ++lap)
        Lap(QStringLiteral("1"), {{"Laps", lap}, {"LapTime", 90000}, {"ElapsedTime", lap * 90000}});
    for (const RestoreProgressSink::Form form :
         {RestoreProgressSink::Form::Label, RestoreProgressSink::Form::StatusBar}) {
        RaceModel fresh;
        fresh.Database = &store.db;
        RecordingSink sink(form);
        // Starts as true and is only ever cleared, so a single text sent with the flag down is
        // enough to fail.
        bool flagSeen = true;
        sink.OnText = [&](const QString&) { flagSeen = flagSeen && fresh.RestoreInProgress; };
        LoadSessionFromDatabase(fresh, &sink, true, 0);
        EXPECT_TRUE(flagSeen);
        EXPECT_FALSE(fresh.RestoreInProgress);
        ASSERT_FALSE(sink.Texts.isEmpty());
        const bool label = form == RestoreProgressSink::Form::Label;
        // The label is hidden once, at the end of its use. The status bar stays visible and gets
        // no such call.
        EXPECT_EQ(sink.Hidden, label ? 1 : 0);
        const QString end = sink.Texts.last();
        const QString lineBreak = label ? QStringLiteral("\r\n") : QStringLiteral(" - ");
        // Only the start is compared, since the load time that follows differs from run to run.
        EXPECT_TRUE(end.startsWith(QStringLiteral("Loaded Session ") + lineBreak + QStringLiteral("Test Session") +
                                   lineBreak + QStringLiteral(" Load Time: ")))
            << end.toStdString();
        EXPECT_TRUE(sink.Texts.contains(QStringLiteral("Loading Session ") + lineBreak +
                                        QStringLiteral("Test Session") + lineBreak + QStringLiteral("0.00%")));
        // One of the two lap rows is 50.00%. The elapsed time at the end varies, so the text is
        // searched for by its beginning.
        EXPECT_TRUE(std::any_of(sink.Texts.cbegin(), sink.Texts.cend(), [&](const QString& t) {
            return t.startsWith(QStringLiteral("Loading Session") + lineBreak + QStringLiteral("Test Session") +
                                lineBreak + QStringLiteral("50.00%") + lineBreak +
                                QStringLiteral("Phase 2 - Restore LapTimes") + lineBreak + QStringLiteral("Elapsed: "));
        }));
        EXPECT_TRUE(sink.Texts.contains(QStringLiteral("Restoring Session Test Session 0.00%")));
        // The short phase 3 text is one line in both forms.
        for (const QString& t : sink.Texts) {
            // The short texts are left out because they never hold a line break, which would fail
            // the label's check.
            if (!t.startsWith(QStringLiteral("Restoring Session "))) {
                EXPECT_EQ(t.contains(QStringLiteral("\r\n")), label) << t.toStdString();
            }
        }
    }
}

// The first number in the team car setting becomes the team car, with the blanks around it
// ignored. The reference is filled from that car.
TEST_F(SessionRestore, TeamCarComesFirstAndAnAbsentOneIsAdded)
{
    store.Session(QStringLiteral("R1"), 45000);
    for (const char* n : {"1", "2"}) {
        Car(QStringLiteral("R1"), {{"Number", n}});
        // The digit of the number doubles as the rank: '2' - '0' is 2.
        Result(QStringLiteral("R1"), QString::fromLatin1(n), {{"Rank", n[0] - '0'}, {"Laps", 1}});
        Lap(QString::fromLatin1(n), {{"Laps", 1}, {"LapTime", 90000}, {"ElapsedTime", 90000}});
    }
    // Car 2 is named first though it is second in both entry and rank, so neither order could
    // choose it by chance.
    model.TeamCars = QStringLiteral(" 2 ,1");
    RecordingSink sink;
    QStringList order; // the car of each phase 2 text, by its laps restored so far
    Restore(0, &sink);
    EXPECT_EQ(model.TeamCarIndex, FindCompetitor(model, QStringLiteral("2"), false));
    EXPECT_EQ(model.ReferenceCompetitor.Number, QStringLiteral("2"));
    // Laps 0 and 1. The reference must hold the restored laps and not the state of the car before
    // they were read.
    EXPECT_EQ(model.ReferenceCompetitor.LapTimes.size(), 2);
    ASSERT_GT(Restored("2").LapTimes.size(), 1);
    EXPECT_EQ(Restored("2").LapTimes.at(1).LapTime, 90000);

    RaceModel other;
    other.Database = &store.db;
    other.TeamCars = QStringLiteral("99");
    LoadSessionFromDatabase(other, nullptr, false, 0);
    // Car 99 has no row in the database. It is added to the list all the same, so that the team
    // car index points at a real entry.
    const int absent = FindCompetitor(other, QStringLiteral("99"), false);
    ASSERT_GE(absent, 0);
    EXPECT_EQ(other.TeamCarIndex, absent);
    EXPECT_EQ(other.CompetitorList[absent].LapTimes.size(), 1); // only lap 0 from its section pass
}

// Stops a restore in the middle of the lap rows. What was read must stay consistent: the closing
// text is sent, and the bests fit the laps that are present.
TEST_F(SessionRestore, AbortDuringPhaseTwoStillEndsConsistent)
{
    store.Session(QStringLiteral("R1"), 45000);
    for (int n = 1; n <= 3; ++n) {
        const QString number = QString::number(n);
        Car(QStringLiteral("R1"), {{"Number", number}});
        // The fast lap is lap 1 for each car. Its time equals that of the lap row, as 90000 + n +
        // 1 - 1 is 90000 + n.
        Result(QStringLiteral("R1"), number, {{"Rank", n}, {"Laps", 3}, {"FastTime", 90000 + n}, {"FastLap", 1}});
        for (int lap = 1; lap <= 3; ++lap) {
            Lap(number,
                {{"Laps", lap}, {"LapTime", 90000 + n + lap - 1}, {"ElapsedTime", lap * 91000}, {"LapStatus", "T"}});
            SectionRow(number, lap, "S1", 40000 + n + lap);
            SectionRow(number, lap, "S2", 50000 + n);
        }
    }
    RecordingSink sink;
    // The sink is called from inside the restore, so setting the flag here interrupts it at the
    // first matching text. The phase 2 form is the one with no blank before the line break.
    sink.OnText = [&](const QString& text) {
        if (text.contains(QStringLiteral("Phase 2")) && text.contains(QStringLiteral("Loading Session\r\n")))
            model.AbortRestore = true;
    };
    const RestoreResult r = Restore(0, &sink);
    EXPECT_TRUE(r.Aborted);
    ASSERT_FALSE(sink.Texts.isEmpty());
    EXPECT_TRUE(sink.Texts.last().startsWith(QStringLiteral("Loaded Session ")));
    // Car 1 was cut short; the others have no lap rows. Phase 3 read no sections beyond the fast laps.
    EXPECT_LT(Restored("1").LapTimes.value(3).LapTime, 1);
    EXPECT_EQ(Restored("3").LapTimes.value(2).LapTime, 0);
    // Starts at lap 2, because lap 1 is each car's fast lap and may have its sections. A failure
    // names the car and the lap.
    for (const TCompetitorInfo& car : model.CompetitorList)
        for (int lap = 2; lap < car.LapTimes.size(); ++lap)
            EXPECT_TRUE(car.LapTimes[lap].Sections.isEmpty()) << car.Number.toStdString() << lap;
    // The bests are those of what was read: a second recalculation changes nothing.
    QList<TLapTimes> bests;
    // Copies are taken first, since the recalculation works on the model itself and would
    // otherwise be compared with its own result.
    for (const TCompetitorInfo& car : model.CompetitorList)
        bests << car.BestSections;
    const TLapTimes session = model.SessionBestSections;
    RecalculateBests(model);
    for (int i = 0; i < model.CompetitorList.size(); ++i)
        EXPECT_EQ(model.CompetitorList[i].BestSections, bests[i]) << i;
    EXPECT_EQ(model.SessionBestSections, session);
}

} // namespace
