/*
 * Checks that a track definition gets into the session database and back. StoreTrackDefinition
 * writes the model's track as a SessionInfo row, one SectionInfo row per section, and the section
 * aliases in an ini file beside the map. RestoreTrackDefinition fills a model from a SessionInfo
 * row and the SectionInfo rows with the same session code. The store tests read the tables through
 * rows(); the restore tests insert rows by hand or store them first, then restore into a fresh
 * RaceModel through the handle that sessionInfoRow places on the wanted row.
 */
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "sessiondb/trackdefinition.h"
#include "shared/inifile.h"
#include "support/sessiondbsupport.h"

#include "model/tracktestmodel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TrackDefinitionTest : public ::testing::Test, protected TestDatabaseModel
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenModelDatabase(QStringLiteral("T.abs")));
        model.CurrentSession.SessionCode = QStringLiteral("R1");
        // The aliases are looked for in Track.ini, the map's path with another ending, so this
        // path keeps them in the temporary directory.
        model.MapFileName = dir.filePath(QStringLiteral("Track.map"));
    }

    // Rows of a query as "a|b|c" texts.
    QStringList rows(const char* sql)
    {
        SqlStatement query = db.Session.prepare(sql);
        QStringList result;
        // Null becomes "-" while an empty text stays empty, so the expected "T1|" means an end
        // line stored as empty text, not as null.
        while (query.step()) {
            QStringList fields;
            for (int c = 0; c < query.columnCount(); ++c)
                fields << (query.isNull(c) ? QStringLiteral("-") : query.value(c).toString());
            result << fields.join(QLatin1Char('|'));
        }
        return result;
    }

    void setTrack(RaceModel& target, const QList<TSectionData>& sections)
    {
        SetTrack(target, 2.5, sections);
        target.TrackModel.TrackName = QStringLiteral("Speedway");
        target.TrackModel.Venue = QStringLiteral("O");
        target.TrackModel.SectionCount = static_cast<int32_t>(sections.size());
    }

    // The fixed values are checked after a restore: 9 sections, 4 pit laps, and noon given both as
    // 43200000 milliseconds and as the .5 of the date-time.
    void insertSessionInfo(const QString& code, const QVariant& trackLength, const QString& venue)
    {
        SqlStatement insert = db.Session.prepare(
            "INSERT INTO SessionInfo (SessionCode, TrackName, TrackLength, Venue, Sections, PitLaps, StartTime, "
            "StartDate, StartDateTime) VALUES (?, 'Ring', ?, ?, 9, 4, 43200000, 45000, 45000.5)");
        insert.bindText(1, code);
        insert.bind(2, trackLength);
        insert.bindText(3, venue);
        insert.execute();
    }

    void insertSection(const QString& code, int id, const QString& name, double miles, const QString& start,
                       const QString& end)
    {
        SqlStatement insert = db.Session.prepare(
            "INSERT INTO SectionInfo (SessionCode, ID, Name, Length, Start, \"End\") VALUES (?, ?, ?, ?, ?, ?)");
        insert.bindText(1, code);
        insert.bindInt64(2, id);
        insert.bindText(3, name);
        // Lengths are stored as whole inches, 63360 to the mile, and the cast drops the fraction:
        // 0.5 miles become 31680, and a trap of 50 metres becomes 1968 instead of 1968.5.
        insert.bindInt64(4, static_cast<int64_t>(miles * 63360));
        insert.bindText(5, start);
        insert.bindText(6, end);
        insert.execute();
    }

    // A handle of the test's own on the SessionInfo row of the session.
    SqlTable& sessionInfoRow(const QString& code)
    {
        // Each call replaces the previous table object, so a reference returned earlier must not
        // be used after the next call.
        cursor = std::make_unique<SqlTable>(db.Session, QStringLiteral("SessionInfo"));
        cursor->open();
        EXPECT_TRUE(cursor->locate(QStringLiteral("SessionCode"), {code}));
        return *cursor;
    }

    // As a member of the derived class it is destroyed before the inherited database that it works
    // on.
    std::unique_ptr<SqlTable> cursor;
};

TEST_F(TrackDefinitionTest, StoreWritesTheSessionRowTheSectionRowsAndTheAliases)
{
    TSectionData first = TrackSection("S1", 1.0, "SF", "T1");
    first.Alias = QStringLiteral("Turn One");
    setTrack(model, {first, TrackSection("S2", 1.5, "T1", "")});

    StoreTrackDefinition(model);

    EXPECT_EQ(rows("SELECT SessionCode, Venue, TrackLength, Sections, TrackName FROM SessionInfo"),
              QStringList({"R1|O|2.5|2|Speedway"}));
    // ID is the section's position in the list, and Length is in inches: 1.0 mile gives 63360 and
    // 1.5 miles give 95040.
    EXPECT_EQ(rows("SELECT SessionCode, ID, Name, Length, Start, \"End\" FROM SectionInfo ORDER BY IDX"),
              QStringList({"R1|0|S1|63360|SF|T1", "R1|1|S2|95040|T1|"}));
    EXPECT_FALSE(model.TrackModel.SectionLinesComplete); // S2 has no end line
    const IniFile aliases(dir.filePath(QStringLiteral("Track.ini")));
    EXPECT_EQ(aliases.ReadString(QStringLiteral("Alias"), QStringLiteral("S1"), QString()), QStringLiteral("Turn One"));

    // Storing again edits the row and replaces the sections.
    model.TrackModel.Sections[1].EndLine = QStringLiteral("SF");
    model.TrackModel.TrackName = QStringLiteral("Oval");
    StoreTrackDefinition(model);
    EXPECT_EQ(rows("SELECT SessionCode, TrackName FROM SessionInfo"), QStringList({"R1|Oval"}));
    // Two rows and not four: the second store removed the session's old sections before it wrote
    // the new ones.
    EXPECT_EQ(rows("SELECT Name, \"End\" FROM SectionInfo ORDER BY IDX"), QStringList({"S1|T1", "S2|SF"}));
    EXPECT_TRUE(model.TrackModel.SectionLinesComplete);
}

TEST_F(TrackDefinitionTest, StoreInAFreshSessionFileKeepsTheRunTheModelHolds)
{
    // The session's own file is made when the track is known, after the run's message was written
    // into the database open before; a run text the model does not know leaves the column as it is.
    model.CurrentSession.EventName = QStringLiteral("Summer Cup");
    model.CurrentSession.RunName = QStringLiteral("Race 1");
    model.CurrentSession.RunType = QStringLiteral("R");
    setTrack(model, {TrackSection("S1", 1.0, "SF", "")});

    StoreTrackDefinition(model);
    EXPECT_EQ(rows("SELECT EventName, EventShortName, RunName, RunType FROM SessionInfo"),
              QStringList({"Summer Cup|-|Race 1|R"}));

    model.CurrentSession.RunName.clear();
    StoreTrackDefinition(model);
    EXPECT_EQ(rows("SELECT RunName FROM SessionInfo"), QStringList({"Race 1"}));
}

TEST_F(TrackDefinitionTest, StoreAndRestoreSeeOnlyTheSessionsOwnRows)
{
    setTrack(model, {TrackSection("S1", 1.0, "SF", "A"), TrackSection("S2", 1.5, "A", "SF")});
    StoreTrackDefinition(model);

    RaceModel other;
    // Both models write into one database, so only the session code keeps their rows apart.
    other.Database = &db;
    other.CurrentSession.SessionCode = QStringLiteral("Q1");
    setTrack(other, {TrackSection("Q1S", 2.5, "SF", "SF")});
    StoreTrackDefinition(other);

    // The race stores its track again: the qualifying rows stay.
    model.TrackModel.Sections.removeLast();
    StoreTrackDefinition(model);
    EXPECT_EQ(rows("SELECT SessionCode, Name FROM SectionInfo ORDER BY SessionCode, ID"),
              QStringList({"Q1|Q1S", "R1|S1"}));

    // This model has no session code of its own; the code and the sections follow from the row
    // that the handle stands on.
    RaceModel restored;
    RestoreTrackDefinition(restored, sessionInfoRow(QStringLiteral("Q1")));
    EXPECT_EQ(SectionNames(restored), QStringList({"Q1S"}));
    EXPECT_EQ(restored.TrackModel.TrackSessionCode, QStringLiteral("Q1"));

    RaceModel race;
    RestoreTrackDefinition(race, sessionInfoRow(QStringLiteral("R1")));
    EXPECT_EQ(SectionNames(race), QStringList({"S1"}));
}

TEST_F(TrackDefinitionTest, RestoreReadsTheTrackLengthInMilesOrThousandths)
{
    struct Case
    {
        const char* code;
        double stored;
        double miles;
    };
    // A large stored length is in thousandths of a mile, so 2500 becomes 2.5, while 99.5 is taken
    // as miles and stays.
    for (const Case c : {Case{"A", 2500.0, 2.5}, Case{"B", 99.5, 99.5}}) {
        insertSessionInfo(QString::fromLatin1(c.code), c.stored, QStringLiteral("I"));
        RaceModel restored;
        RestoreTrackDefinition(restored, sessionInfoRow(QString::fromLatin1(c.code)));
        EXPECT_DOUBLE_EQ(restored.TrackModel.TrackLength, c.miles) << c.code;
        EXPECT_DOUBLE_EQ(restored.CurrentSession.TrackLength, c.miles) << c.code;
        EXPECT_TRUE(restored.TrackModel.Oval);
        EXPECT_EQ(restored.TrackModel.Venue, QStringLiteral("I"));
        EXPECT_EQ(restored.CurrentSession.Title, QStringLiteral("I"));
        EXPECT_EQ(restored.TrackModel.TrackName, QStringLiteral("Ring"));
        EXPECT_EQ(restored.CurrentSession.TrackName, QStringLiteral("Ring"));
        EXPECT_EQ(restored.CurrentSession.QLaps, 4); // kept as stored: from the PitLaps column
        EXPECT_EQ(restored.CurrentSession.StartTimeOfDay, 43200000);
        EXPECT_EQ(restored.CurrentSession.StartDate, 45000);
        EXPECT_DOUBLE_EQ(restored.CurrentSession.StartDateTime, 45000.5);
        EXPECT_EQ(restored.TrackModel.SectionCount, 9); // no section rows: the stored count stays
        EXPECT_TRUE(restored.TrackModel.SectionLinesComplete);
    }
}

TEST_F(TrackDefinitionTest, RestoreGivesTheStoredSectionsTheirKindsAndRebuilds)
{
    insertSessionInfo(QStringLiteral("R1"), 2.5, QStringLiteral("R"));
    const double trap = 50.0 / 1609.344;
    // S1A and S1B split S1 at line M, so S1 is the lap section and S1A a part of it. The short SPD
    // begins at T1, where S1 ends, and I1 and X9 both start where SPD ends. PIT touches no line of
    // the lap.
    insertSection("R1", 0, "S1A", 0.5, "SF", "M");
    insertSection("R1", 1, "S1B", 0.5, "M", "T1");
    insertSection("R1", 2, "S1", 1.0, "SF", "T1");
    insertSection("R1", 3, "SPD", trap, "T1", "T1T");
    insertSection("R1", 4, "I1", 0.5, "T1T", "T2");
    insertSection("R1", 5, "X9", 1.0 - trap, "T1T", "SF");
    insertSection("R1", 6, "PIT", 0.2, "PI", "PO");

    RaceModel restored;
    restored.TrackModel.SFLine = QStringLiteral("SF");
    // The old section, line Z and track message are there to be dropped; the restore must not mix
    // them with the stored track.
    restored.TrackModel.Sections = {TrackSection("OLD", 1.0, "SF", "Z")};
    restored.TrackModel.TimeLines = {TrackLine("Z", 5.0)};
    restored.TrackModel.LastTrackMessage = QStringLiteral("$T old");
    RestoreTrackDefinition(restored, sessionInfoRow(QStringLiteral("R1")));

    const TTrackData& track = restored.TrackModel;
    EXPECT_EQ(track.SectionCount, 7);
    EXPECT_EQ(SectionNamed(restored, "S1").Kind, QStringLiteral("L"));
    EXPECT_EQ(SectionNamed(restored, "S1A").Kind, QStringLiteral("S"));
    EXPECT_EQ(SectionNamed(restored, "SPD").Kind, QStringLiteral("T")); // a speed trap, not a pit trap
    EXPECT_EQ(SectionNamed(restored, "I1").Kind, QStringLiteral("I"));
    EXPECT_EQ(SectionNamed(restored, "X9").Kind, QStringLiteral("L"));
    EXPECT_EQ(SectionNamed(restored, "PIT").Kind, QStringLiteral("LP"));
    EXPECT_EQ(track.LapSectionCount, 3);
    EXPECT_EQ(track.SectorCount, 2);
    EXPECT_EQ(track.SpeedTrapCount, 1);
    // The stored 63360 inches come back as 1.0 mile, while the distance of a line is in metres:
    // T1, one mile after SF, lies at 1609.344.
    EXPECT_DOUBLE_EQ(SectionNamed(restored, "S1").Length, 1.0);
    EXPECT_TRUE(track.LastTrackMessage.isEmpty());
    EXPECT_FALSE(LineNames(restored).contains(QStringLiteral("Z")));
    // The rebuild ran: lines made from the sections and placed.
    EXPECT_NEAR(LineNamed(restored, "T1").Distance, 1609.344, 1e-6);
    EXPECT_TRUE(track.SectionLinesComplete);
}

TEST_F(TrackDefinitionTest, RestoredPitLaneOfTheDefaultLineNamesLiesWhereTheFeedsTrackPutIt)
{
    // The pit lane crosses the start/finish line at "SFPit", a line the fresh program does not
    // know as its pit start/finish line: the sections lie along the lap as the live track had them.
    insertSessionInfo(QStringLiteral("R1"), 2.5, QStringLiteral("R"));
    insertSection("R1", 0, "OL", 0.1, "SFPit", "PitOut");
    insertSection("R1", 1, "S1", 1.0, "SF", "T1");
    insertSection("R1", 2, "S2", 1.5, "T1", "SF");
    insertSection("R1", 3, "IL", 0.2, "PitIn", "SFPit");
    insertSection("R1", 4, "PIT", 0.3, "PitIn", "PitOut");

    RaceModel restored;
    restored.TrackModel.SFLine = QStringLiteral("SF");
    // This name differs from the "SFPit" of the stored sections on purpose: the restore has to
    // take the pit line's name from the sections and replace this one.
    restored.TrackModel.PitSFLine = QStringLiteral("SFP");
    RestoreTrackDefinition(restored, sessionInfoRow(QStringLiteral("R1")));

    QStringList order;
    for (const TSectionData& section : restored.TrackModel.Sections)
        order << section.Name;
    // OL starts at the pit start/finish line and so comes first, IL ends there and comes after the
    // lap's sections, and PIT, which spans the whole lane, is last.
    EXPECT_EQ(order, QStringList({"OL", "S1", "S2", "IL", "PIT"}));
    EXPECT_EQ(restored.TrackModel.PitSFLine, QStringLiteral("SFPit"));
}

TEST_F(TrackDefinitionTest, RestoreWithoutSectionRowsKeepsTheSectionsAndDoesNotRebuild)
{
    insertSessionInfo(QStringLiteral("R1"), 2.5, QStringLiteral("R"));
    insertSection("Q9", 0, "QS", 2.5, "SF", "SF"); // another session's row
    RaceModel restored;
    restored.TrackModel.Sections = {TrackSection("KEEP", 1.0, "SF", "A")};
    restored.TrackModel.TimeLines = {TrackLine("A", 7.0)};
    RestoreTrackDefinition(restored, sessionInfoRow(QStringLiteral("R1")));
    EXPECT_EQ(SectionNames(restored), QStringList({"KEEP"}));
    EXPECT_EQ(LineNames(restored), QStringList({"A"}));
    ASSERT_EQ(restored.TrackModel.Sections.size(), 1);
    // Kinds are given when stored sections are restored, so an empty kind and the remaining line A
    // show that nothing was rebuilt.
    EXPECT_EQ(restored.TrackModel.Sections.at(0).Kind, QString());
    EXPECT_TRUE(restored.TrackModel.SectionLinesComplete);
}

TEST_F(TrackDefinitionTest, RestoreOpensAClosedHandleOnTheFirstSessionRow)
{
    insertSessionInfo(QStringLiteral("R1"), 3.0, QStringLiteral("R"));
    insertSessionInfo(QStringLiteral("R2"), 4.0, QStringLiteral("R"));
    // The handle is closed and names another table. The restore has to point it at SessionInfo and
    // open it, which puts it on the first row: the length is the 3.0 of R1, not the 4.0 of R2.
    SqlTable table(db.Session, QStringLiteral("SectionInfo"));
    RaceModel restored;
    RestoreTrackDefinition(restored, table);
    EXPECT_DOUBLE_EQ(restored.TrackModel.TrackLength, 3.0);
    EXPECT_EQ(table.tableName(), QStringLiteral("SessionInfo"));
}

TEST_F(TrackDefinitionTest, StoreWithoutADatabaseWritesOnlyTheAliases)
{
    // Only the model loses the database; rows() still reads the open one and finds no section. The
    // aliases depend on MapFileName alone, and the section lines are checked for completeness all
    // the same.
    model.Database = nullptr;
    TSectionData section = TrackSection("S1", 1.0, "SF", "SF");
    section.Alias = QStringLiteral("Lap");
    setTrack(model, {section});
    StoreTrackDefinition(model);
    EXPECT_TRUE(rows("SELECT * FROM SectionInfo").isEmpty());
    EXPECT_TRUE(model.TrackModel.SectionLinesComplete);
    const IniFile aliases(dir.filePath(QStringLiteral("Track.ini")));
    EXPECT_EQ(aliases.ReadString(QStringLiteral("Alias"), QStringLiteral("S1"), QString()), QStringLiteral("Lap"));
}

} // namespace
