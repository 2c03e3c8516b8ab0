/*
 * Merges small SQLite files into an open target database and checks which rows arrive, what is
 * reported and what stays untouched. Each test builds its file with plain SQL, closes it, hands
 * its path to the merge and then queries the target through the same connection. The cases cover
 * shared and missing columns, quoted names, a failure after some rows were appended, unreadable
 * paths and files that are refused. Several tests also look for a leftover attached database,
 * since one that stayed behind would hold on to the merged file.
 */
#include "sessiondb/sessionmerge.h"
#include "sessiondb/sqlite.h"
#include "support/sessiondbsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SessionMergeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a temporary folder no path below would be usable, so the fixture stops here
        // instead of failing later in each query.
        ASSERT_TRUE(dir.isValid());
        target.open(dir.filePath(QStringLiteral("live.abs")));
        // The single Laps row takes number 1, so the first merged row must get 2. Extra has a
        // default that no merged file supplies, and the second table carries a double quote in
        // both its own name and a column's name.
        target.exec("CREATE TABLE Laps (IDX INTEGER PRIMARY KEY AUTOINCREMENT, Number TEXT, Lap INTEGER NOT NULL,"
                    " Extra INTEGER DEFAULT 7);"
                    "CREATE TABLE \"Odd \"\"T\" (IDX INTEGER PRIMARY KEY AUTOINCREMENT, \"a\"\"b\" TEXT);"
                    "INSERT INTO Laps (Number, Lap, Extra) VALUES ('1', 1, 1);");
    }

    // A file to merge, made by the SQL given.
    QString source(const QString& name, const QByteArray& sql)
    {
        const QString file = dir.filePath(name);
        SqlDatabase db;
        db.open(file);
        db.exec(sql);
        // Closed before the path is returned, so the merge meets a finished file with no other
        // connection on it.
        db.close();
        return file;
    }

    // One string for each result row, its columns joined by a vertical bar: IDX 2, Number 7, Lap
    // 3, Extra 7 reads "2|7|3|7".
    QStringList rows(const QByteArray& sql) { return QueryRowTexts(target, sql); }

    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first, while the folder that holds its file still
    // exists.
    SqlDatabase target{QStringLiteral("VoR")};
};

TEST_F(SessionMergeTest, AppendsSharedColumnsWithDefaultsAndOwnNumbers)
{
    // The file's column Only is unknown to the target and Extra is absent from the file. Its
    // numbers 1 and 9 would clash with the target's row 1 or leave a gap if they were copied.
    const QString file = source(QStringLiteral("old.abs"),
                                "CREATE TABLE Laps (IDX INTEGER PRIMARY KEY, Number TEXT, Lap INTEGER, Only TEXT);"
                                "INSERT INTO Laps VALUES (1, '7', 3, 'x'), (9, '8', 4, 'y');");
    const SessionMergeResult result = MergeSessionDatabase(target, file);
    EXPECT_TRUE(result.Merged);
    EXPECT_EQ(result.Rows, 2);
    EXPECT_TRUE(result.Messages.isEmpty()) << result.Messages.join('\n').toStdString();
    // The rows numbered 1 and 9 in the file arrive as 2 and 3. Only is dropped, and Extra takes
    // the default 7, while the row that was there keeps its 1.
    EXPECT_EQ(rows("SELECT IDX, Number, Lap, Extra FROM Laps ORDER BY IDX"),
              (QStringList{"1|1|1|1", "2|7|3|7", "3|8|4|7"}));
    // Merging the same file again appends its rows again; the file stays detached.
    EXPECT_TRUE(MergeSessionDatabase(target, file).Merged);
    // One row from the fixture and two from each of the two merges. Nothing compares the new rows
    // with those already present.
    EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"5"});
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_database_list WHERE name = 'tmpDB'"), QStringList{"0"});
}

TEST_F(SessionMergeTest, QuotedNamesAndMissingTables)
{
    // The apostrophe in the file name breaks any SQL that puts the path between single quotes
    // without doubling it. The table and column names do the same for double-quoted identifiers.
    const QString file = source(QStringLiteral("odd's file.abs"),
                                "CREATE TABLE \"Odd \"\"T\" (IDX INTEGER PRIMARY KEY, \"a\"\"b\" TEXT);"
                                "CREATE TABLE Weather (IDX INTEGER PRIMARY KEY, T REAL);"
                                "INSERT INTO \"Odd \"\"T\" VALUES (5, 'q''uote');");
    const SessionMergeResult result = MergeSessionDatabase(target, file);
    EXPECT_TRUE(result.Merged);
    // A table that the target lacks is reported and left out, and the merge still counts as done.
    EXPECT_EQ(result.Messages, QStringList{"ERROR, could not find table Weather"});
    EXPECT_EQ(rows("SELECT IDX, \"a\"\"b\" FROM \"Odd \"\"T\""), QStringList{"1|q'uote"});
}

TEST_F(SessionMergeTest, AnErrorHalfWayMergesNothing)
{
    // The second table's row breaks the target's NOT NULL after the first table was appended.
    const QString file =
        source(QStringLiteral("bad.abs"), "CREATE TABLE \"Odd \"\"T\" (IDX INTEGER PRIMARY KEY, \"a\"\"b\" TEXT);"
                                          "INSERT INTO \"Odd \"\"T\" VALUES (1, 'kept out');"
                                          "CREATE TABLE Laps (IDX INTEGER PRIMARY KEY, Lap INTEGER);"
                                          "INSERT INTO Laps VALUES (1, NULL);");
    // The table that can be merged comes first in the file, so its row has been appended by the
    // time Laps fails. Only undoing the whole merge gives the counts expected below.
    const SessionMergeResult result = MergeSessionDatabase(target, file);
    EXPECT_FALSE(result.Merged);
    EXPECT_EQ(result.Rows, 0);
    ASSERT_FALSE(result.Messages.isEmpty());
    // The failure text is looked for in the last message, which leaves room for reports on single
    // tables before it.
    EXPECT_TRUE(result.Messages.last().startsWith("Merge failed, nothing was merged: "));
    EXPECT_EQ(rows("SELECT count(*) FROM \"Odd \"\"T\""), QStringList{"0"});
    // The one row is the fixture's own.
    EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_database_list WHERE name = 'tmpDB'"), QStringList{"0"});
}

TEST_F(SessionMergeTest, AFileThatIsNoDatabaseIsReportedAndLeftAlone)
{
    const QString file = dir.filePath(QStringLiteral("notes.abs"));
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // 4096 bytes without the SQLite header, so the file exists but cannot be read as a database.
    text.write(QByteArray(4096, 'x'));
    text.close();
    for (const QString& name : {file, dir.filePath(QStringLiteral("missing.abs"))}) {
        const SessionMergeResult result = MergeSessionDatabase(target, name);
        EXPECT_FALSE(result.Merged);
        EXPECT_EQ(result.Messages.size(), 1);
    }
    // SQLite by default creates a database that it is asked to open and cannot find. A failed
    // merge must not leave such an empty file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.abs"))));
    EXPECT_EQ(QFile(file).size(), 4096);
    EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"1"});
}

TEST_F(SessionMergeTest, AFileWithVirtualTablesOrNoneOfTheSessionTablesIsRefusedNamingThem)
{
    // The first file has a table name and layout that match the target beside its virtual table,
    // so it is the virtual table that causes the refusal. The second shares no table name with the
    // target.
    const struct
    {
        const char* name;
        QByteArray sql;
        const char* named;
    } cases[] = {
        // A "Laps" that is a full-text table: merging would read it through its module.
        {"fts.abs",
         "CREATE VIRTUAL TABLE Laps USING fts4(Number, Lap); INSERT INTO Laps VALUES ('7', '3');"
         "CREATE TABLE \"Odd \"\"T\" (IDX INTEGER PRIMARY KEY, \"a\"\"b\" TEXT);",
         "Laps"},
        {"foreign.abs", "CREATE TABLE Budget (Item TEXT); INSERT INTO Budget VALUES ('tires');", "Budget"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = source(QString::fromLatin1(c.name), c.sql);
        const SessionMergeResult result = MergeSessionDatabase(target, file);
        EXPECT_FALSE(result.Merged);
        // A refusal gives one message, which must name the offending table and say why. The ASSERT
        // also guards the index 0 used next.
        ASSERT_EQ(result.Messages.size(), 1);
        EXPECT_TRUE(result.Messages[0].contains(QLatin1String(c.named))) << result.Messages[0].toStdString();
        EXPECT_TRUE(result.Messages[0].contains(QLatin1String("not a session database")))
            << result.Messages[0].toStdString();
        EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"1"});
        EXPECT_EQ(rows("SELECT count(*) FROM \"Odd \"\"T\""), QStringList{"0"});
        EXPECT_EQ(rows("SELECT count(*) FROM pragma_database_list WHERE name = 'tmpDB'"), QStringList{"0"});
    }
}

} // namespace
