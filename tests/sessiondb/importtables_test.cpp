/*
 * Saves a race model with SaveSessionToDatabase and compares the rows it leaves in the
 * Competitors, SessionInfo and Session tables. SetUp opens the database and fills the session,
 * track and class data; a test then typically adds cars with AddCar, changes the fields it is
 * about, saves, and reads columns back as text through Rows. A car gets a Competitors row and,
 * given a number and a place, a Session row, while SessionInfo has one row for each session code.
 * Saving also writes some results back into the cars of the model.
 */
#include "sessiondb/importtables.h"

#include "model/classrecords.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessioninforows.h"
#include "sessiondb/sqlite.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ImportTablesTest : public ::testing::Test, protected TestDatabaseModel
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenModelDatabase(QStringLiteral("I.abs")));
        TSessionInfo& s = model.CurrentSession;
        s.SessionCode = QStringLiteral("R1");
        s.EventName = QStringLiteral("Harbour 6 Hours");
        s.EventShortName = QStringLiteral("H6H");
        s.RunName = QStringLiteral("Race");
        s.Series = QStringLiteral("Endurance");
        s.RunType = QStringLiteral("R");
        s.StartDate = 20260530;
        s.StartTimeOfDay = 43200000;
        s.StartDateTime = 46172.5;
        s.QualifyingLaps = 3;
        s.PitLaps = 2;
        s.TrackStatus = QStringLiteral("G");
        s.TimeDivisor = 1;
        model.TrackModel.TrackName = QStringLiteral("Harbour Circuit");
        model.TrackModel.Venue = QStringLiteral("Portside");
        model.TrackModel.TrackLength = 2.5;
        model.TrackModel.SectionCount = 4;
        // Index 0 is GTO and 1 is LMP2, so the class indexes -1 and 5 used further down lie
        // outside the table.
        model.ClassTable.resize(2);
        model.ClassTable[0].ClassName = QStringLiteral("GTO");
        model.ClassTable[1].ClassName = QStringLiteral("LMP2");
    }

    // A car with a result: position, laps, times and texts of a finished race.
    TCompetitorInfo& AddCar(const QString& number, int32_t position, int32_t laps)
    {
        // The values follow from position and laps, so expected rows can be worked out: position 1
        // with 10 laps has transponder 1001, class 1 (LMP2), elapsed time 900001 and fast time
        // 89001.
        TCompetitorInfo car;
        car.Number = number;
        car.ActiveNumber = number;
        car.TransponderID = 1000 + position;
        car.FirstName = QStringLiteral("Ann");
        car.LastName = QStringLiteral("Lee");
        car.ClassIndex = position % 2;
        car.Position = position;
        car.Laps = laps;
        car.ElapsedTime = 90000LL * laps + position;
        car.LastLapTime = 90000;
        car.FastTime = 89000 + position;
        car.FastLap = 2;
        car.LapStatus = QStringLiteral("T");
        car.Status = QStringLiteral("Active");
        car.StartPosition = position;
        car.DiffText = QStringLiteral("1.500");
        car.GapText = QStringLiteral("0.750");
        // One entry more than laps, so that index laps exists. Its LeaderLap is one above the
        // car's own laps, 11 for 10, which tells the two apart in the row.
        car.LapTimes.resize(laps + 1);
        car.LapTimes[laps].LeaderLap = laps + 1;
        model.CompetitorList.append(car);
        SetOrderingEntry(model.MainOrder, position, int32_t(model.CompetitorList.size() - 1), laps);
        // Refers into CompetitorList, where the next append may move the cars, so a caller must
        // finish its changes before adding another one.
        return model.CompetitorList.last();
    }

    // Rows of a table as "col|col|...", in row order; "-" for null.
    QStringList Rows(const char* table, const char* columns)
    {
        // The columns text goes into the SELECT as it stands, so a test may pass quoted names like
        // "Group" or expressions like TimeStamp IS NOT NULL.
        return QueryRowTexts(db.Session, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY IDX")
                                             .arg(QLatin1String(columns), QLatin1String(table))
                                             .toUtf8());
    }
};

// With no cars the session row is left out too, although SetUp has filled the session data.
TEST_F(ImportTablesTest, EmptyCompetitorListWritesNothing)
{
    SaveSessionToDatabase(model);
    EXPECT_TRUE(Rows("Competitors", "Number").isEmpty());
    EXPECT_TRUE(Rows("SessionInfo", "SessionCode").isEmpty());
    EXPECT_TRUE(Rows("Session", "Number").isEmpty());
}

TEST_F(ImportTablesTest, WritesCompetitorsSessionInfoAndResults)
{
    TCompetitorInfo& car = AddCar(QStringLiteral("7"), 1, 10);
    car.HomeTown = QStringLiteral("Leeds");
    car.Nation = QStringLiteral("GBR");
    car.Sponsor = QStringLiteral("Acme");
    car.Chassis = QStringLiteral("C-7");
    car.Engine = QStringLiteral("V8");
    car.TireSupplier = QStringLiteral("Softco");
    car.Points = 25;
    car.PracticeTime = 91000;
    car.TeamName = QStringLiteral("Blue Heron");
    car.QRank = 4;
    car.OverallRank = 2;
    car.PitStops = 1;
    car.LastPitLap = 6;
    car.LapsLed = 8;
    car.DiffText = QString();
    car.GapText = QString();
    SaveSessionToDatabase(model);

    // FirstName and LastName stay null, and the names appear joined in ShortName and FullName.
    // QRank arrives as QualifyingPosition. Nothing between two bars is an empty text, a dash is
    // null.
    EXPECT_EQ(
        Rows("Competitors", "SessionCode, Number, TransponderID, ShortName, StartPosition, ClassNr, Class, "
                            "HomeTown, Nation, Sponsor, Chassis, Engine, Tires, Points, PrevBestTime, FullName, "
                            "TeamName, AbreviatedName, QualifyingPosition, \"Group\", FirstName, LastName"),
        QStringList{"R1|7|1001|Ann Lee|1|1|LMP2|Leeds|GBR|Acme|C-7|V8|Softco|25|91000|Ann Lee|Blue Heron||4|-|-|-"});
    EXPECT_EQ(Rows("SessionInfo", "SessionCode, EventName, EventShortName, RunName, Series, RunType, StartDate, "
                                  "StartTime, StartDateTime, QLaps, PitLaps, TrackName, Venue, TrackLength, Sections, "
                                  "RunNr"),
              QStringList{"R1|Harbour 6 Hours|H6H|Race|Endurance|R|20260530|43200000|46172.5|3|2|Harbour "
                          "Circuit|Portside|2.5|4|-"});
    // OverallBestTime is the lower of PracticeTime 91000 and FastTime 89001, and LeaderLap 11
    // comes from LapTimes[10]. The time stamp varies, so the query asks just whether it is set.
    // QRank is null in this table.
    EXPECT_EQ(Rows("Session", "SessionCode, Number, TransponderID, Class, Laps, Rank, ElapsedTime, LapTime, "
                              "LapStatus, FastTime, FastLap, TimeBLeader, LapsBLeader, TimeBPrec, LapsBPrec, "
                              "TrackStatus, OverallRank, OverallBestTime, Status, PitStops, LastPitLap, "
                              "StartPosition, LapsLed, LeaderLap, TimeStamp IS NOT NULL, TOD, ClassRank, QRank"),
              QStringList{"R1|7|1001|LMP2|10|1|900001|90000|T|89001|2|0|0|0|0|G|2|89001|Active|1|6|1|8|11|1|-|-|-"});
    // The car record takes the session's track status and the recomputed overall best.
    EXPECT_EQ(model.CompetitorList[0].TrackStatus, QStringLiteral("G"));
    EXPECT_EQ(model.CompetitorList[0].OverallBestTime, 89001);
}

// Competitors takes all three cars, even the one with the empty number. Session leaves out that
// car and the one whose Position is 0, though the running order still has the latter at place 3.
TEST_F(ImportTablesTest, CarWithoutNumberOrPositionGetsNoResultRow)
{
    AddCar(QStringLiteral("7"), 1, 10);
    AddCar(QString(), 2, 9);
    TCompetitorInfo& unranked = AddCar(QStringLiteral("9"), 3, 8);
    unranked.Position = 0;
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Competitors", "Number"), (QStringList{"7", "", "9"}));
    EXPECT_EQ(Rows("Session", "Number"), QStringList{"7"});
}

// Saving again under the same session code updates the rows in place: their number stays the same
// and changed values replace the old ones.
TEST_F(ImportTablesTest, SecondCallOverwritesTheRows)
{
    AddCar(QStringLiteral("7"), 1, 10);
    AddCar(QStringLiteral("8"), 2, 10);
    SaveSessionToDatabase(model);
    model.CompetitorList[0].Laps = 11;
    model.CompetitorList[0].TeamName = QStringLiteral("Renamed");
    model.CurrentSession.RunName = QStringLiteral("Race 2");
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Competitors", "Number, TeamName"), (QStringList{"7|Renamed", "8|"}));
    EXPECT_EQ(Rows("SessionInfo", "SessionCode, RunName"), QStringList{"R1|Race 2"});
    EXPECT_EQ(Rows("Session", "Number, Laps"), (QStringList{"7|11", "8|10"}));
}

// The session code is part of what identifies a row, so the same car number under R2 gets rows of
// its own and those of R1 are kept.
TEST_F(ImportTablesTest, AnotherSessionsRowsStay)
{
    AddCar(QStringLiteral("7"), 1, 10);
    SaveSessionToDatabase(model);
    model.CurrentSession.SessionCode = QStringLiteral("R2");
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Competitors", "SessionCode, Number"), (QStringList{"R1|7", "R2|7"}));
    EXPECT_EQ(Rows("SessionInfo", "SessionCode"), (QStringList{"R1", "R2"}));
    EXPECT_EQ(Rows("Session", "SessionCode, Number"), (QStringList{"R1|7", "R2|7"}));
}

// Without a usable class name the index itself is written as text: -1 and 5 lie outside the two
// classes, and 0 is inside but has its name cleared.
TEST_F(ImportTablesTest, ClassTextFallsBackToTheClassIndex)
{
    AddCar(QStringLiteral("1"), 1, 10).ClassIndex = -1;
    AddCar(QStringLiteral("2"), 2, 10).ClassIndex = 5;
    model.ClassTable[0].ClassName.clear();
    AddCar(QStringLiteral("3"), 3, 10).ClassIndex = 0;
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Competitors", "Number, ClassNr, Class"), (QStringList{"1|-1|-1", "2|5|5", "3|0|0"}));
    EXPECT_EQ(Rows("Session", "Number, Class"), (QStringList{"1|-1", "2|5", "3|0"}));
}

TEST_F(ImportTablesTest, LapTextsCountLapsBehindTheLeaderAndTheCarAhead)
{
    AddCar(QStringLiteral("1"), 1, 12);
    AddCar(QStringLiteral("2"), 2, 11).DiffText = QStringLiteral("1 L");
    TCompetitorInfo& third = AddCar(QStringLiteral("3"), 3, 9);
    third.DiffText = QStringLiteral("3 L");
    third.GapText = QStringLiteral("2 L");
    // A lap text on a car with no car ahead in the running order counts 0 laps.
    TCompetitorInfo& stray = AddCar(QStringLiteral("4"), 9, 9);
    stray.GapText = QStringLiteral("1 L");
    SaveSessionToDatabase(model);
    // A lap text puts a lap count in its column and 0 in the time column: car 3 is 12 - 9 = 3 laps
    // behind the leader and 11 - 9 = 2 behind car 2. A time text such as 1.500 becomes 1500 with a
    // lap count of 0.
    EXPECT_EQ(Rows("Session", "Number, TimeBLeader, LapsBLeader, TimeBPrec, LapsBPrec"),
              (QStringList{"1|1500|0|750|0", "2|0|1|750|0", "3|0|3|0|2", "4|1500|0|0|0"}));
}

// A time of 0 means none: 95000 with 0 gives 95000, and 0 with 94500 gives 94500. When both are
// set the lower one counts. The result goes into the Session row and back into the car.
TEST_F(ImportTablesTest, OverallBestIsTheBetterOfPracticeAndFastTime)
{
    struct Case
    {
        int64_t practice;
        int64_t fast;
        int64_t expected;
    };
    const Case cases[] = {{95000, 0, 95000}, {95000, 94500, 94500}, {93000, 94500, 93000}, {0, 94500, 94500}};
    int place = 0;
    for (const Case& c : cases) {
        ++place;
        TCompetitorInfo& car = AddCar(QString::number(place), place, 10);
        car.PracticeTime = c.practice;
        car.FastTime = c.fast;
    }
    SaveSessionToDatabase(model);
    QStringList expected;
    place = 0;
    for (const Case& c : cases) {
        expected << QStringLiteral("%1|%2").arg(++place).arg(c.expected);
        EXPECT_EQ(model.CompetitorList[place - 1].OverallBestTime, c.expected);
    }
    EXPECT_EQ(Rows("Session", "Number, OverallBestTime"), expected);
}

// LeaderLap belongs to the LapTimes entry at index Laps. With 3 entries index 10 is past the end,
// and -1 lies before the start; both must give 0.
TEST_F(ImportTablesTest, LapRecordBeyondTheLapListGivesLeaderLapZero)
{
    TCompetitorInfo& car = AddCar(QStringLiteral("7"), 1, 10);
    car.LapTimes.resize(3);
    TCompetitorInfo& negative = AddCar(QStringLiteral("8"), 2, 10);
    negative.Laps = -1;
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Session", "Number, LeaderLap"), (QStringList{"7|0", "8|0"}));
}

// The car's own status comes first and is shortened, YELLOW to Y. Car 8 has none and the session's
// is cleared, so its column is null.
TEST_F(ImportTablesTest, CarTrackStatusWinsOverTheSessions)
{
    AddCar(QStringLiteral("7"), 1, 10).TrackStatus = QStringLiteral("YELLOW");
    AddCar(QStringLiteral("8"), 2, 10);
    model.CurrentSession.TrackStatus.clear();
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Session", "Number, TrackStatus"), (QStringList{"7|Y", "8|-"}));
}

// The save has to open the three tables itself. Rows can query them either way, because it goes
// through the connection, which stays open.
TEST_F(ImportTablesTest, ClosedTablesAreOpened)
{
    db.CompetitorsTable->close();
    db.SessionInfoTable->close();
    db.SessionTable->close();
    AddCar(QStringLiteral("7"), 1, 10);
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Competitors", "Number"), QStringList{"7"});
    EXPECT_EQ(Rows("SessionInfo", "SessionCode"), QStringList{"R1"});
    EXPECT_EQ(Rows("Session", "Number"), QStringList{"7"});
}

TEST_F(ImportTablesTest, SessionInfoWithoutStartDateColumnIsStillWritten)
{
    // The table is closed before its column is dropped, so that the save opens it again and meets
    // the changed set of columns.
    db.SessionInfoTable->close();
    db.Session.exec("ALTER TABLE SessionInfo DROP COLUMN StartDate");
    AddCar(QStringLiteral("7"), 1, 10);
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("SessionInfo", "SessionCode, StartTime"), QStringList{"R1|43200000"});
}

// A missing SessionInfo table must neither raise an error out of the save nor stop the two other
// tables from being written.
TEST_F(ImportTablesTest, BrokenSessionInfoTableIsSkipped)
{
    db.SessionInfoTable->close();
    db.Session.exec("DROP TABLE SessionInfo");
    AddCar(QStringLiteral("7"), 1, 10);
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("Competitors", "Number"), QStringList{"7"});
    EXPECT_EQ(Rows("Session", "Number"), QStringList{"7"});
}

// Each call sets some of the fields under the same session code. The second must leave EventName
// and RunType from the first as they are and add its own, ending in one row.
TEST_F(ImportTablesTest, SessionInfoWritesOfSomeColumnsShareTheSessionsOneRow)
{
    SqlTable& table = *db.SessionInfoTable;
    if (!table.isOpen())
        table.open();
    SessionInfoRow run;
    run.SessionCode = QStringLiteral("R1");
    run.EventName = QStringLiteral("Harbour 6 Hours");
    run.RunType = QStringLiteral("R");
    WriteSessionInfoRow(table, run);
    SessionInfoRow track;
    track.SessionCode = QStringLiteral("R1");
    track.TrackName = QStringLiteral("Harbour Circuit");
    track.Sections = 4;
    WriteSessionInfoRow(table, track);
    EXPECT_EQ(Rows("SessionInfo", "SessionCode, EventName, RunType, TrackName, Sections"),
              QStringList{"R1|Harbour 6 Hours|R|Harbour Circuit|4"});
}

// Does for a text column what the StartDate case does for a number: the rest of the row is still
// written.
TEST_F(ImportTablesTest, SessionInfoWithoutVenueColumnIsStillWritten)
{
    db.SessionInfoTable->close();
    db.Session.exec("ALTER TABLE SessionInfo DROP COLUMN Venue");
    AddCar(QStringLiteral("7"), 1, 10);
    SaveSessionToDatabase(model);
    EXPECT_EQ(Rows("SessionInfo", "SessionCode, TrackName"), QStringList{"R1|Harbour Circuit"});
}

} // namespace
