/*
 * Exercises FindOrCreateSortIndex and CopyDatabase on a real session database in a temporary
 * directory. Each test calls open() first, since SetUp only checks the directory. The index tests
 * make an index from field specs such as "SectionTime DESC" and look at its name, its columns or
 * the row order it gives. The copy tests copy the source to a file and open that file separately
 * to read what arrived, or check that the copy is refused.
 */
#include "sessiondb/catalogue.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/sessiondatabase.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DatabaseHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void open(bool inMemory = false)
    {
        db.InMemory = inMemory;
        ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("S.abs")));
    }

    static void addCrossing(SqlTable& t, const QString& line, int64_t tod)
    {
        t.insert();
        t.setField(u"TimeLine", line);
        t.setField(u"TOD", qint64(tod));
        t.post();
    }

    // The column's values in the order of the table's current index, as a reader queries them.
    static QStringList column(SqlTable& t, const QString& name)
    {
        SqlStatement q = t.database().prepare(
            ("SELECT " + QuoteSqlName(name) + " FROM " + QuoteSqlName(t.tableName()) + " ORDER BY " + t.orderByClause())
                .toUtf8());
        QStringList values;
        while (q.step())
            values << q.text(0);
        return values;
    }

    // Declared before db, so it is destroyed after it: the database goes first, then the directory
    // with its files.
    QTemporaryDir dir;
    SessionDatabase db;
};

TEST_F(DatabaseHelpersTest, SortIndexForOneDescendingField)
{
    open();
    SqlTable& t = *db.SectionLogTable;
    const QString name = FindOrCreateSortIndex(QStringLiteral("SectionTime DESC"), QString(), t);
    EXPECT_EQ(name, QStringLiteral("Sort_SectionTime_D"));
    const SqlIndex& index = t.indexes().last();
    // The caller gets the name without the table, while the index itself carries the table name in
    // front.
    EXPECT_EQ(index.name, QStringLiteral("SectionLog_Sort_SectionTime_D"));
    ASSERT_EQ(index.columns.size(), 1);
    EXPECT_EQ(index.columns[0].name, QStringLiteral("SectionTime"));
    EXPECT_TRUE(index.columns[0].descending);
    EXPECT_TRUE(index.columns[0].noCase);

    // A repeated request must find the index just made and add none.
    const qsizetype before = t.indexes().size();
    EXPECT_EQ(FindOrCreateSortIndex(QStringLiteral("SectionTime DESC"), QString(), t), name);
    EXPECT_EQ(t.indexes().size(), before);

    for (int time : {30000, 31000, 29000}) {
        t.insert();
        t.setField(u"SectionTime", time);
        t.post();
    }
    t.setCurrentIndex(name);
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.field(u"SectionTime").toInt(), 31000);
}

TEST_F(DatabaseHelpersTest, SortIndexForTwoAscendingFieldsIgnoresCase)
{
    open();
    SqlTable& t = *db.LineCrossingLogTable;
    addCrossing(t, QStringLiteral("t2"), 5);
    addCrossing(t, QStringLiteral("T1"), 9);
    addCrossing(t, QStringLiteral("t1"), 7);
    const QString name = FindOrCreateSortIndex(QStringLiteral("TimeLine"), QStringLiteral("TOD"), t);
    EXPECT_EQ(name, QStringLiteral("Sort_TimeLine_A_TOD_A"));
    t.setCurrentIndex(name);
    // T1 and t1 tie when case is ignored, so TOD decides between them: 7, 9, then 5 for t2. A
    // case-sensitive order would put T1 first and give 9, 7, 5.
    EXPECT_EQ(column(t, QStringLiteral("TOD")), QStringList({"7", "9", "5"}));
    // An index of the same fields in another direction is another index.
    EXPECT_EQ(FindOrCreateSortIndex(QStringLiteral("TimeLine"), QStringLiteral("TOD DESC"), t),
              QStringLiteral("Sort_TimeLine_A_TOD_D"));
}

// A field spec has to name a column of the table. The second call passes SQL text as a field name;
// it throws as well, and the table it mentions is still there afterwards.
TEST_F(DatabaseHelpersTest, SortIndexRejectsUnknownFields)
{
    open();
    SqlTable& t = *db.SessionLogTable;
    EXPECT_THROW(FindOrCreateSortIndex(QStringLiteral("TopSpeed DESC"), QString(), t), SqlError);
    EXPECT_THROW(FindOrCreateSortIndex(QStringLiteral("Laps"), QStringLiteral("Laps\"); DROP TABLE SessionLog; --"), t),
                 SqlError);
    EXPECT_TRUE(db.Session.tableExists(QStringLiteral("SessionLog")));
}

TEST_F(DatabaseHelpersTest, CopyIntoAnExistingFileAddsTheTables)
{
    open();
    for (SqlTable* t : db.sessionTables()) {
        t->insert();
        t->setField(u"SessionCode", QStringLiteral("R"));
        t->post();
    }
    const QString target = dir.filePath(QStringLiteral("copy.abs"));
    {
        // The target already has an unrelated table and a SessionLog with other columns. The block
        // ends this connection before the copy writes to the file.
        SqlDatabase existing;
        existing.open(target);
        existing.exec("CREATE TABLE Keep (x INTEGER); INSERT INTO Keep VALUES (42);"
                      "CREATE TABLE SessionLog (stale TEXT); INSERT INTO SessionLog VALUES ('old')");
    }
    CopyDatabase(target, db.Session);

    db.Weather.close(); // the copy's instance takes the weather file
    SessionDatabase copy;
    ASSERT_TRUE(OpenTestSessionDatabase(copy, dir.path(), target));
    for (SqlTable* t : copy.sessionTables()) {
        SCOPED_TRACE(t->tableName().toStdString());
        EXPECT_EQ(t->recordCount(), 1);
        ASSERT_TRUE(t->first());
        EXPECT_EQ(t->field(u"SessionCode").toString(), QStringLiteral("R"));
    }
    EXPECT_TRUE(copy.SessionLogTable->indexNames().contains(QStringLiteral("RRank")));
    // Equal column lists show that the stale SessionLog was replaced, not added to, while the
    // unrelated Keep table stays.
    EXPECT_EQ(copy.SessionLogTable->columnNames(), db.SessionLogTable->columnNames());
    EXPECT_TRUE(copy.Session.tableExists(QStringLiteral("Keep")));
}

// Rows of in-memory tables must reach the file just like stored ones; the copy is opened as a
// plain database to see them.
TEST_F(DatabaseHelpersTest, CopyTakesInMemoryTables)
{
    open(true);
    db.StintsTable->insert();
    db.StintsTable->setField(u"Number", QStringLiteral("12"));
    db.StintsTable->post();
    const QString target = dir.filePath(QStringLiteral("copy.abs"));
    CopyDatabase(target, db.Session);

    SqlDatabase copy;
    copy.open(target);
    SqlStatement q = copy.prepare("SELECT Number FROM Stints");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), QStringLiteral("12"));
}

// Naming the source's own file as the target throws, and the source's Session table remains open.
TEST_F(DatabaseHelpersTest, CopyOntoItselfIsRefused)
{
    open();
    EXPECT_THROW(CopyDatabase(db.Session.fileName(), db.Session), SqlError);
    EXPECT_TRUE(db.SessionTable->isOpen());
}

} // namespace
