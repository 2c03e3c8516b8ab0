// One database holding two sessions of the same cars (made by Merge Sessions of two generated
// races): restoring one session, recalculating its passes, stamping its laps' flags and saving its
// line crossings read and write that session's rows only.

#include "feed/databasecommands.h"
#include "model/lapflags.h"
#include "model/passes.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessionmerge.h"
#include "sessiondb/sqlite.h"
#include "support/programdecoding.h"
#include "support/restorewait.h"
#include "support/sessiondbsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Half an hour of 10 cars with stops and yellows; the practice an hour before the race runs on the
// same numbers, lines and elapsed times but with laps and flags of its own.
RaceFeedSettings Race(const char* session, uint64_t seed, int64_t start)
{
    RaceFeedSettings race;
    race.cars = 10;
    race.classes = 2;
    race.hours = 0.5;
    race.yellowsPerHour = 6;
    race.pitEveryMinutes = 10;
    race.seed = seed;
    race.session = session;
    race.startUnixSeconds = start;
    return race;
}

// Decodes the race as the program does and keeps a copy of its session database at `copy`.
bool DecodeInto(const QString& root, const RaceFeedSettings& race, const QString& copy)
{
    ProgramDecoding program(root);
    if (!program.Start())
        return false;
    FeedInPieces(program.kit, GenerateRaceFeedText(race), 64 * 1024);
    const QString file = program.Session().fileName();
    program.Session().close();
    return QFile::copy(file, copy);
}

// The flag periods of the restored model, and the passes per car after a full recalculation.
struct RestoredSession
{
    QString Code;
    QStringList Flags;
    QStringList Passes;
};

QStringList PassesPerCar(const RaceModel& model)
{
    QStringList passes;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        int made = 0;
        int passed = 0;
        for (const TLapTimes& lap : car.LapTimes) {
            made += lap.PassesMade;
            passed += lap.TimesPassed;
        }
        passes << car.Number + QLatin1Char('|') + QString::number(made) + QLatin1Char('|') + QString::number(passed);
    }
    return passes;
}

// The other session's rows of a table, every column.
QStringList RowsOf(SqlDatabase& db, const char* table, const char* session)
{
    return QueryRowTexts(db,
                         QByteArray("SELECT * FROM ") + table + " WHERE SessionCode='" + session + "' ORDER BY IDX");
}

class SessionsKeptApart : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        ASSERT_TRUE(root->isValid());
        // The practice is the older session and the file merged into; the race is merged in after
        // it, so the practice's rows come first in every table.
        ASSERT_TRUE(DecodeInto(root->filePath(QStringLiteral("p")), Race("PRAC", 7, 1749902400), Practice()));
        ASSERT_TRUE(DecodeInto(root->filePath(QStringLiteral("r")), Race("RACE", 1, 1749906000), RaceOnly()));
        ASSERT_TRUE(QFile::copy(Practice(), Merged()));
        SqlDatabase db;
        db.open(Merged());
        const SessionMergeResult merged = MergeSessionDatabase(db, RaceOnly());
        ASSERT_TRUE(merged.Merged) << merged.Messages.join('\n').toStdString();
        ASSERT_EQ(QueryRowTexts(db, "SELECT DISTINCT SessionCode FROM SessionInfo ORDER BY 1"),
                  (QStringList{"PRAC", "RACE"}));
    }
    static void TearDownTestSuite()
    {
        delete root;
        root = nullptr;
    }

    static QString Practice() { return root->filePath(QStringLiteral("practice.abs")); }
    static QString RaceOnly() { return root->filePath(QStringLiteral("race.abs")); }
    static QString Merged() { return root->filePath(QStringLiteral("merged.abs")); }

    // Restores the latest session of a copy of `file` (the race) as Restore Session does, then
    // runs `act` on the program's model and database.
    static void Restore(const QString& file, const std::function<void(RaceModel&, SqlDatabase&)>& act)
    {
        static int copies = 0;
        const QString copy = root->filePath(QStringLiteral("restored%1.abs").arg(++copies));
        ASSERT_TRUE(QFile::copy(file, copy));
        QTemporaryDir programRoot;
        ProgramDecoding program(programRoot.path());
        ASSERT_TRUE(program.Start());
        DatabaseCommands commands(program.kit.Loop);
        commands.hooks.chooseRestoreFile = [&](const QString&) { return copy; };
        ASSERT_TRUE(WaitForRestore(commands, commands.RestoreSession()));
        ASSERT_EQ(program.kit.Model.CurrentSession.SessionCode, QStringLiteral("RACE"));
        act(program.kit.Model, program.Session());
    }

    static RestoredSession Restored(const QString& file)
    {
        RestoredSession restored;
        Restore(file, [&](RaceModel& model, SqlDatabase&) {
            restored.Code = model.CurrentSession.SessionCode;
            for (const TFlagInfo& period : model.FlagHistory)
                restored.Flags << period.TrackStatus + QLatin1Char('|') + QString::number(period.Elapsed);
            RecalculatePasses(model);
            restored.Passes = PassesPerCar(model);
        });
        return restored;
    }

    static QTemporaryDir* root;
};

QTemporaryDir* SessionsKeptApart::root = nullptr;

} // namespace

// The race restored from the merged database has the flag periods and, recalculated, the passes
// it has restored from its own file: the practice's flag rows and crossings of the same car
// numbers play no part.
TEST_F(SessionsKeptApart, RestoreAndRecalculatePassesUseOnlyTheRestoredSessionsRows)
{
    const RestoredSession alone = Restored(RaceOnly());
    ASSERT_GE(alone.Flags.size(), 2);
    int passes = 0;
    for (const QString& car : alone.Passes)
        passes += car.section(QLatin1Char('|'), 1, 1).toInt();
    ASSERT_GT(passes, 0);
    const RestoredSession merged = Restored(Merged());
    EXPECT_EQ(merged.Flags, alone.Flags);
    EXPECT_EQ(merged.Passes, alone.Passes);
}

// Populate Lap Data stamps the race's crossing rows with the race's flags and leaves every row of
// the practice as it was.
TEST_F(SessionsKeptApart, PopulateLapDataLeavesTheOtherSessionsCrossingsAlone)
{
    Restore(Merged(), [](RaceModel& model, SqlDatabase& db) {
        // The practice's rows all green, so that any stamp of the race's yellows shows.
        db.exec("UPDATE LineCrossingLog SET TrackStatus='G' WHERE SessionCode='PRAC'");
        const QStringList practice = RowsOf(db, "LineCrossingLog", "PRAC");
        ASSERT_GT(practice.size(), 100);
        db.exec("UPDATE LineCrossingLog SET TrackStatus='G' WHERE SessionCode='RACE'");
        ApplyFlagHistoryToLaps(model);
        EXPECT_EQ(RowsOf(db, "LineCrossingLog", "PRAC"), practice);
        // The race's own rows took its yellows.
        EXPECT_NE(QueryRowTexts(db, "SELECT count(*) FROM LineCrossingLog WHERE SessionCode='RACE' AND "
                                    "TrackStatus='Y'"),
                  QStringList{"0"});
    });
}

// Saving the race's line crossings updates the race's rows: a practice row of the same car, line
// and elapsed time stays the practice's, and no row is added or lost.
TEST_F(SessionsKeptApart, SaveLineCrossingsWritesOnlyTheSessionsOwnRows)
{
    Restore(Merged(), [](RaceModel& model, SqlDatabase& db) {
        // The practice's first row at the place and time of one of the race's crossings.
        db.exec("UPDATE LineCrossingLog SET (Number, TimeLine, ElapsedTime) = (SELECT Number, TimeLine, ElapsedTime"
                " FROM LineCrossingLog WHERE SessionCode='RACE' AND ElapsedTime>0 ORDER BY IDX LIMIT 1 OFFSET 50)"
                " WHERE IDX=(SELECT min(IDX) FROM LineCrossingLog WHERE SessionCode='PRAC')");
        const QStringList practice = RowsOf(db, "LineCrossingLog", "PRAC");
        const QStringList counts =
            QueryRowTexts(db, "SELECT SessionCode, count(*) FROM LineCrossingLog GROUP BY 1 ORDER BY 1");
        SaveLineCrossings(model);
        EXPECT_EQ(RowsOf(db, "LineCrossingLog", "PRAC"), practice);
        EXPECT_EQ(QueryRowTexts(db, "SELECT SessionCode, count(*) FROM LineCrossingLog GROUP BY 1 ORDER BY 1"), counts);
    });
}

// Flag rows written by the feed carry their session; a database whose flag rows have none (an
// older layout) gives them to its one session when it is opened.
TEST_F(SessionsKeptApart, FlagRowsNameTheirSessionAndAnOlderDatabasesRowsBecomeItsOnlySessions)
{
    SqlDatabase merged;
    merged.open(Merged());
    EXPECT_EQ(QueryRowTexts(merged, "SELECT count(*) FROM FlagTimes WHERE IFNULL(SessionCode,'') NOT IN "
                                    "('PRAC','RACE')"),
              QStringList{"0"});
    EXPECT_NE(QueryRowTexts(merged, "SELECT count(*) FROM FlagTimes WHERE SessionCode='PRAC'"), QStringList{"0"});
    merged.close();

    // The race's file as an older program left it: FlagTimes without the session column.
    const QString older = root->filePath(QStringLiteral("older.abs"));
    ASSERT_TRUE(QFile::copy(RaceOnly(), older));
    QStringList flags;
    {
        SqlDatabase db;
        db.open(older);
        flags = QueryRowTexts(db, "SELECT TrackStatus, ElapsedTime FROM FlagTimes ORDER BY IDX");
        db.exec("ALTER TABLE FlagTimes DROP COLUMN SessionCode");
    }
    ASSERT_GE(flags.size(), 2);
    Restore(older, [&](RaceModel& model, SqlDatabase& db) {
        EXPECT_EQ(QueryRowTexts(db, "SELECT TrackStatus, ElapsedTime FROM FlagTimes WHERE SessionCode='RACE' "
                                    "ORDER BY IDX"),
                  flags);
        EXPECT_EQ(model.FlagHistory.size(), flags.size());
    });
}
