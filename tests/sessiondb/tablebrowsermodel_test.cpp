/*
 * Drives a table model over an SQLite file: a table is opened by name, its rows are read page by
 * page, and edits, inserts and deletes go through to the database. The tests change the data
 * through the model and then query the table itself to see that both agree.
 */
#include "sessiondb/sqlite.h"
#include "sessiondb/tablebrowsermodel.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TableBrowserModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath(QStringLiteral("b.abs")));
        // The table name holds a space and a quote, so each statement has to quote it properly.
        // The 600 rows do not fit into the first page, and the default of 4 for Laps shows up in
        // inserted rows.
        db.exec("CREATE TABLE \"Car \"\"s\" (IDX INTEGER PRIMARY KEY AUTOINCREMENT, Number TEXT, Laps INTEGER DEFAULT 4);"
                "CREATE TABLE Empty (IDX INTEGER PRIMARY KEY, A TEXT);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
                " INSERT INTO \"Car \"\"s\" (Number, Laps) SELECT i, i * 2 FROM n;");
    }

    // The order of the members matters: the model is built on db and is destroyed before it, and
    // the directory goes last, after the file is closed.
    QTemporaryDir dir;
    SqlDatabase db{QStringLiteral("VoR")};
    TableBrowserModel model{db};
};

TEST_F(TableBrowserModelTest, OpensATypedNameAndReadsPagesOnDemand)
{
    EXPECT_FALSE(model.SetTable(QStringLiteral("Nope")));
    EXPECT_FALSE(model.SetTable(QStringLiteral("x\"; DROP TABLE Empty; --")));
    // SQLite compares table names without regard to case, and TableName() then gives the name as
    // it was created.
    ASSERT_TRUE(model.SetTable(QStringLiteral("car \"s")));
    EXPECT_EQ(model.TableName(), QStringLiteral("Car \"s"));
    EXPECT_EQ(model.Columns(), (QStringList{"IDX", "Number", "Laps"}));
    EXPECT_EQ(model.rowCount(), TableBrowserModel::PageRows);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 600);
    EXPECT_EQ(model.index(599, 1).data().toString(), QStringLiteral("600"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(db.tableExists(QStringLiteral("Empty")));
}

TEST_F(TableBrowserModelTest, EditsAndInsertsAreWrittenToTheTable)
{
    ASSERT_TRUE(model.SetTable(QStringLiteral("Car \"s")));
    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("77")));
    EXPECT_EQ(QueryRowTexts(db, "SELECT Laps FROM \"Car \"\"s\" WHERE IDX = 2"), QStringList{"77"});
    EXPECT_EQ(model.index(1, 2).data().toLongLong(), 77);

    // A row inserted before the last page was read comes after the paged rows, once.
    ASSERT_TRUE(model.insertRows(model.rowCount(), 1));
    EXPECT_TRUE(model.setData(model.index(model.rowCount() - 1, 1), QStringLiteral("new")));
    // IDX 601 follows the 600 rows of SetUp, and Laps has the column's default because only Number
    // was set.
    EXPECT_EQ(QueryRowTexts(db, "SELECT IDX, Number, Laps FROM \"Car \"\"s\" WHERE IDX = 601"),
              QStringList{"601|new|4"});
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 601);
    EXPECT_EQ(model.index(600, 1).data().toString(), QStringLiteral("new"));

    EXPECT_TRUE(model.removeRows(0, 2));
    EXPECT_EQ(QueryRowTexts(db, "SELECT count(*) FROM \"Car \"\"s\""), QStringList{"599"});
    // New rows are accepted at the end only, so an insert before row 0 is refused.
    EXPECT_FALSE(model.insertRows(0, 1));
}

TEST_F(TableBrowserModelTest, ARefusedValueIsReportedAndChangesNothing)
{
    db.exec("CREATE TABLE Strict (IDX INTEGER PRIMARY KEY, N INTEGER NOT NULL); INSERT INTO Strict VALUES (1, 5)");
    ASSERT_TRUE(model.SetTable(QStringLiteral("Strict")));
    // A null QString becomes NULL, which the NOT NULL column refuses; the model must go on showing
    // the stored 5.
    EXPECT_FALSE(model.setData(model.index(0, 1), QString()));
    EXPECT_FALSE(model.LastError().isEmpty());
    EXPECT_EQ(model.index(0, 1).data().toLongLong(), 5);
}

} // namespace
