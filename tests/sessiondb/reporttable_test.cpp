/*
 * Checks report tables, temporary SQL tables of rows that can be sorted, filtered and searched,
 * against a real session database in a temporary folder. The first fixture opens a database of its
 * own and builds one table over it; its tests add rows through the table's handle, set an index or
 * filter, then walk the cursor and compare texts. The second fixture leaves opening to the
 * program's own call, so its tests can open the session database again under a live report table.
 * Such a reopen takes the temporary tables and their indexes away, and the next use or an explicit
 * ensure makes them again.
 */
#include "model/racemodel.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "support/programfolders.h"
#include "support/sessiondbsupport.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The column name holds a double quote and a closing bracket, so SQL that put it in unquoted, or
// quoted without doubling the quote, would not parse.
const QString kReportOddSection = QStringLiteral("S\"1]");

// Index names are derived from the table name as well as the column, so Laps_2 gets Laps_2_LapTime
// and two report tables in one connection don't clash.
SqlTableSchema ReportLapSchema(const QString& name)
{
    SqlTableSchema schema;
    schema.name = name;
    schema.columns = {{QStringLiteral("Car"), QStringLiteral("VARCHAR(6)")},
                      {QStringLiteral("Class"), QStringLiteral("VARCHAR(20)")},
                      {QStringLiteral("LapTime"), QStringLiteral("DOUBLE")},
                      {kReportOddSection, QStringLiteral("DOUBLE")}};
    schema.indexes = {{SqlIndexName(name, QStringLiteral("LapTime")), {{QStringLiteral("LapTime")}}},
                      {SqlIndexName(name, kReportOddSection), {{kReportOddSection}}}};
    return schema;
}

class ReportTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp before the table is made, and the test body is then
        // not run, so tests may use table without checking it.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("report.abs")));
        table = std::make_unique<ReportTable>(db.Session, ReportLapSchema(QStringLiteral("Laps_1")));
    }

    // The section is a QVariant so that a test can store a null in that column by passing an empty
    // one.
    void addRow(const QString& car, const QString& cls, double lapTime, const QVariant& section)
    {
        SqlTable& t = table->table();
        t.insert();
        t.setField(u"Car", car);
        t.setField(u"Class", cls);
        t.setField(u"LapTime", lapTime);
        t.setField(kReportOddSection, section);
        t.post();
    }

    // The cursor's rows as "Car:LapTime".
    QStringList walk()
    {
        // Restarts the cursor with first() and leaves it past the last row, so a test that reads
        // fields afterwards has to position it again. The order and choice of rows come from the
        // current index and filter. Whole numbers lose their decimals: 92.0 reads as "92".
        QStringList rows;
        for (bool more = table->first(); more; more = table->next())
            rows << table->field(u"Car").toString() + QLatin1Char(':') + table->field(u"LapTime").toString();
        return rows;
    }

    // Members are destroyed in reverse order: the table goes before the database it refers to, and
    // the folder is removed last, after the file in it is closed.
    QTemporaryDir dir;
    SessionDatabase db;
    std::unique_ptr<ReportTable> table;
};

TEST_F(ReportTableTest, SectionColumnWithQuoteAndBracketIsWrittenFilteredAndSorted)
{
    addRow(QStringLiteral("12"), QStringLiteral("GT"), 91.5, 30.25);
    addRow(QStringLiteral("34"), QStringLiteral("GT"), 90.0, 29.5);
    addRow(QStringLiteral("56"), QStringLiteral("GT"), 92.0, QVariant());

    // sortBy returns the name of the index it sorts by: the column between "Sort_" and a letter
    // for the direction, A here and D for a descending sort.
    EXPECT_EQ(table->sortBy(kReportOddSection), QStringLiteral("Sort_S\"1]_A"));
    // SQLite sorts nulls before numbers, so car 56 with no section time leads, then 29.5, then
    // 30.25.
    EXPECT_EQ(walk(), (QStringList{"56:92", "34:90", "12:91.5"}));
    // Of the sections 30.25, 29.5 and null, 30.25 alone passes: a comparison with null is not true
    // in SQL, so the null row drops out too.
    table->setFilter({{kReportOddSection, ReportCondition::Op::Greater, 30.0}});
    EXPECT_EQ(walk(), QStringList{"12:91.5"});
    ASSERT_TRUE(table->first());
    EXPECT_DOUBLE_EQ(table->field(kReportOddSection).toDouble(), 30.25);
    table->setFilter({{kReportOddSection, ReportCondition::Op::IsNull, {}}});
    EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(ReportTableTest, DescendingKeyOrdersRowsAndEqualKeysByRowNumber)
{
    addRow(QStringLiteral("1"), QStringLiteral("A"), 90.0, 1.0);
    addRow(QStringLiteral("2"), QStringLiteral("A"), 95.0, 1.0);
    addRow(QStringLiteral("3"), QStringLiteral("A"), 90.0, 1.0);
    addRow(QStringLiteral("4"), QStringLiteral("A"), 80.0, 1.0);

    table->sortBy(QStringLiteral("LapTime DESC"));
    // Cars 1 and 3 share 90.0 and stay in row number order even under a descending key; reversing
    // the whole ascending order would give 3 before 1.
    EXPECT_EQ(walk(), (QStringList{"2:95", "1:90", "3:90", "4:80"}));
    table->setCurrentIndex(QStringLiteral("LapTime"));
    EXPECT_EQ(walk(), (QStringList{"4:80", "1:90", "3:90", "2:95"}));
}

TEST_F(ReportTableTest, FilterValuesAreBoundSoQuotesAndSqlTextMatchOnlyThemselves)
{
    addRow(QStringLiteral("7"), QStringLiteral("GT'A"), 90.0, 1.0);
    addRow(QStringLiteral("8"), QStringLiteral("GT"), 91.0, 1.0);
    addRow(QStringLiteral("9"), QStringLiteral("x' OR '1'='1"), 92.0, 1.0);

    // Rows are expected in the order they were added. A text with quotes must match as a plain
    // value, an empty In list matches nothing, and two conditions must both hold: GT'A matches car
    // 7, but its 90.0 is not at most 89.0.
    const struct
    {
        ReportFilter filter;
        QStringList rows;
    } cases[] = {
        {{{QStringLiteral("Class"), ReportCondition::Op::Equal, QStringLiteral("GT'A")}}, {"7:90"}},
        {{{QStringLiteral("Class"), ReportCondition::Op::Equal, QStringLiteral("' OR 1=1 --")}}, {}},
        {{{QStringLiteral("Class"), ReportCondition::Op::NotEqual, QStringLiteral("GT")}}, {"7:90", "9:92"}},
        {{{QStringLiteral("Class"), ReportCondition::Op::In,
           QVariantList{QStringLiteral("GT"), QStringLiteral("GT'A")}}},
         {"7:90", "8:91"}},
        {{{QStringLiteral("Class"), ReportCondition::Op::In, QVariantList{}}}, {}},
        {{{QStringLiteral("Class"), ReportCondition::Op::Equal, QStringLiteral("GT'A")},
          {QStringLiteral("LapTime"), ReportCondition::Op::LessOrEqual, 89.0}},
         {}},
    };
    for (const auto& c : cases) {
        table->setFilter(c.filter);
        // The message takes the first condition's value, so a case needs at least one condition.
        EXPECT_EQ(walk(), c.rows) << c.filter.first().value.toString().toStdString();
        EXPECT_EQ(table->rowCount(), c.rows.size());
    }
    // Setting the filter doesn't check the column name; the error comes when the cursor first runs
    // the query.
    table->setFilter({{QStringLiteral("NoSuchColumn"), ReportCondition::Op::Equal, 1}});
    EXPECT_THROW(table->first(), SqlError);
}

TEST_F(ReportTableTest, RowsAreFoundAndUpdatedByRowNumber)
{
    addRow(QStringLiteral("12"), QStringLiteral("GT"), 90.0, 1.0);
    addRow(QStringLiteral("34"), QStringLiteral("GT"), 91.0, 2.0);

    // Values pair with the columns by position, and a row has to match both. A search without a
    // match gives -1, hence the check that the number is not negative.
    const int64_t row =
        table->findRow({QStringLiteral("Car"), QStringLiteral("LapTime")}, {QStringLiteral("34"), 91.0});
    ASSERT_GE(row, 0);
    EXPECT_EQ(table->findRow({QStringLiteral("Car")}, {QStringLiteral("99")}), -1);
    EXPECT_TRUE(table->updateRow(row, {QStringLiteral("LapTime"), kReportOddSection}, {89.5, QVariant()}));
    // No row has this number, as the table holds two rows, so the update changes nothing and says
    // so by returning false.
    EXPECT_FALSE(table->updateRow(row + 100, {QStringLiteral("LapTime")}, {1.0}));
    table->setCurrentIndex(QStringLiteral("LapTime"));
    EXPECT_EQ(walk(), (QStringList{"34:89.5", "12:90"}));
    // The walk ran past the end; first() goes back to the 89.5 row, which is the updated one.
    table->first();
    EXPECT_TRUE(table->field(kReportOddSection).isNull());
    EXPECT_EQ(table->rowId(), row);
}

TEST_F(ReportTableTest, NamesOfSessionTablesAreRefusedAndTakenNamesGetASuffix)
{
    // The lower case name is refused like the others, and so is an empty one. The error comes from
    // the constructor, before any use of the table.
    for (const char* name : {"SessionLog", "sectionlog", ""})
        EXPECT_THROW(ReportTable(db.Session, ReportLapSchema(QString::fromLatin1(name))), SqlError) << name;

    EXPECT_EQ(ReportTable::FreeName(db.Session, QStringLiteral("Laps_2")), QStringLiteral("Laps_2"));
    // The table has to exist before its name counts as taken, so ensure() comes before the second
    // question.
    table->ensure();
    EXPECT_EQ(ReportTable::FreeName(db.Session, QStringLiteral("Laps_1")), QStringLiteral("Laps_1_0"));
    // The table is temporary: the file holds no table of its name.
    EXPECT_TRUE(db.Session.tableExists(QStringLiteral("Laps_1"), QStringLiteral("temp")));
    EXPECT_FALSE(db.Session.tableExists(QStringLiteral("Laps_1"), QStringLiteral("main")));
    table->drop();
    EXPECT_FALSE(db.Session.tableExists(QStringLiteral("Laps_1"), QStringLiteral("temp")));
}

TEST_F(ReportTableTest, QueryJoinsReportTableWithSessionLog)
{
    SqlTable& log = *db.SessionLogTable;
    log.insert();
    log.setField(u"Number", QStringLiteral("34"));
    log.setField(u"Laps", 5);
    log.post();
    addRow(QStringLiteral("34"), QStringLiteral("GT"), 91.0, 2.0);

    // The temporary table and the session log are joined in one statement, which works because
    // both belong to the same connection.
    EXPECT_EQ(QueryRowTexts(db.Session, "SELECT r.Car, s.Laps FROM temp.Laps_1 r JOIN " +
                                            QuoteSqlName(log.tableName()).toUtf8() + " s ON s.Number = r.Car"),
              QStringList{"34|5"});
}

// The program's own session database, opened again by the program's call.
TEST_F(ReportTableTest, IndexOnDemandIsMadeWhenTheCursorFirstOrdersByIt)
{
    auto indexes = [&] {
        return QueryRowTexts(db.Session, "SELECT name FROM temp.sqlite_master WHERE type = 'index' AND "
                                         "tbl_name = 'Laps_2' ORDER BY name");
    };
    ReportTable report(db.Session, ReportLapSchema(QStringLiteral("Laps_2")), QStringLiteral("LapTime"));
    // Set before the first use, because rowCount() below creates the table together with the
    // indexes that are not left for later.
    report.setIndexesOnDemand({QStringLiteral("LapTime"), kReportOddSection});
    // The current index is made with the table, the other one waits.
    EXPECT_EQ(report.rowCount(), 0);
    EXPECT_EQ(indexes(), QStringList{"Laps_2_LapTime"});
    SqlTable& t = report.table();
    for (const auto& [car, section] : {std::pair{"1", 3.0}, {"2", 1.0}, {"3", 2.0}}) {
        t.insert();
        t.setField(u"Car", QString::fromLatin1(car));
        t.setField(kReportOddSection, section);
        t.post();
    }
    // Writing rows does not create the waiting index; ordering by it does.
    EXPECT_EQ(indexes(), QStringList{"Laps_2_LapTime"});

    report.setCurrentIndex(kReportOddSection);
    EXPECT_EQ(indexes(), (QStringList{"Laps_2_LapTime", "Laps_2_S\"1]"}));
    QStringList cars;
    for (bool more = report.first(); more; more = report.next())
        cars << report.field(u"Car").toString();
    // Sections 3, 1 and 2 belong to cars 1, 2 and 3, so ascending order gives 2, 3, 1.
    EXPECT_EQ(cars, (QStringList{"2", "3", "1"}));

    // Made again with the table after the connection was opened again.
    ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("report.abs")));
    EXPECT_TRUE(report.ensure());
    // The section index is now the current one and is made with the table; LapTime has become the
    // one that waits.
    EXPECT_EQ(indexes(), QStringList{"Laps_2_S\"1]"});
    EXPECT_EQ(report.currentIndex(), kReportOddSection);
}

TEST_F(ReportTableTest, RowWriterWritesWholeRowsThatTheHandleThenFinds)
{
    // Inside a write transaction the handle answers locates from what it knows of the rows.
    const ReportWriteBatch batch(*table);
    addRow(QStringLiteral("1"), QStringLiteral("GT"), 90.0, 1.0);
    SqlTable& t = table->table();
    // The handle has answered that there is no car 2 before the writer adds it, so an answer kept
    // from here would fail the locate after post().
    ASSERT_FALSE(t.locate(QStringLiteral("Car"), {QStringLiteral("2")}));

    ReportTable::RowWriter writer(*table);
    // start() without a number begins a new row, and post() returns the number it got. With a
    // number it rewrites that row and post() returns the same number.
    writer.start();
    writer.set(t.columnIndex(u"Car"), QStringLiteral("2"));
    writer.set(t.columnIndex(u"LapTime"), 91.5);
    writer.set(t.columnIndex(kReportOddSection), int64_t(3));
    const int64_t second = writer.post();
    EXPECT_TRUE(t.locate(QStringLiteral("Car"), {QStringLiteral("2")}));
    EXPECT_EQ(t.rowId(), second);

    // A rewrite sets every column: those given no value become null.
    writer.start(second);
    writer.set(t.columnIndex(u"Car"), QStringLiteral("3"));
    writer.set(t.columnIndex(u"Class"), QStringLiteral("GT'A"));
    EXPECT_EQ(writer.post(), second);
    EXPECT_FALSE(t.locate(QStringLiteral("Car"), {QStringLiteral("2")}));
    EXPECT_EQ(QueryRowTexts(db.Session, "SELECT Car, Class, LapTime IS NULL FROM temp.Laps_1 ORDER BY rowid"),
              (QStringList{"1|GT|0", "3|GT'A|1"}));
}

TEST_F(ReportTableTest, FillCommitsOnceAndKeepsItsRowsWhenItEndsWithAnError)
{
    ASSERT_EQ(db.Session.transactionDepth(), 0);
    try {
        // The batch is destroyed while the error leaves the block, and that commits the two rows
        // already added.
        const ReportWriteBatch batch(*table);
        addRow(QStringLiteral("1"), QStringLiteral("GT"), 90.0, 1.0);
        EXPECT_EQ(db.Session.transactionDepth(), 1);
        addRow(QStringLiteral("2"), QStringLiteral("GT"), 91.0, 1.0);
        table->setFilter({{QStringLiteral("NoSuchColumn"), ReportCondition::Op::Equal, 1}});
        // The unknown column makes this throw, so the failure below is reached only if it does
        // not.
        table->rowCount();
        ADD_FAILURE() << "an unknown column is an error";
    } catch (const SqlError&) {
    }
    EXPECT_EQ(db.Session.transactionDepth(), 0);
    // The bad filter is still set after the error, and walking the rows with it would throw again.
    table->clearFilter();
    EXPECT_EQ(walk(), (QStringList{"1:90", "2:91"}));

    // Inside a transaction already open the fill joins it.
    db.Session.begin();
    {
        const ReportWriteBatch batch(*table);
        addRow(QStringLiteral("3"), QStringLiteral("GT"), 92.0, 1.0);
        EXPECT_EQ(db.Session.transactionDepth(), 1);
    }
    // The inner batch committed nothing of its own, so the rollback takes car 3 away and two rows
    // remain.
    db.Session.rollback();
    EXPECT_EQ(table->rowCount(), 2);
}

// Has no database member: these tests use the program's single session database, reached through
// TheSessionDatabase().
class ReopenedReportTableTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(ReopenedReportTableTest, ReopenMarksTheChangeSetAndTheNextUseMakesTheTableAgain)
{
    ASSERT_TRUE(dir.isValid());
    const ScopedProgramFolders folders(dir.path());
    ASSERT_TRUE(folders.IsValid());
    RaceModel model;
    ASSERT_TRUE(CreateSessionDatabase(model, QStringLiteral("first.abs"), true).TablesPrepared);
    // Cleared so that the mark checked later can only come from the second call.
    model.Changes.clear();

    ReportTable report(TheSessionDatabase().Session, ReportLapSchema(QStringLiteral("Laps_3")));
    SqlTable& t = report.table();
    t.insert();
    t.setField(u"Car", QStringLiteral("12"));
    t.post();
    report.sortBy(QStringLiteral("Car DESC"));
    ASSERT_EQ(report.rowCount(), 1);

    ASSERT_TRUE(CreateSessionDatabase(model, QStringLiteral("second.abs"), true).TablesPrepared);
    EXPECT_TRUE(model.Changes.hasSession(SessionChangeDatabaseReopened));
    EXPECT_FALSE(report.isOpen());
    // Counting makes the table again in the new database. Its row for car 12 is not carried over,
    // but the chosen sort order is.
    EXPECT_EQ(report.rowCount(), 0);
    EXPECT_TRUE(TheSessionDatabase().Session.tableExists(QStringLiteral("Laps_3"), QStringLiteral("temp")));
    EXPECT_EQ(report.currentIndex(), QStringLiteral("Sort_Car_D"));
    EXPECT_FALSE(report.ensure()); // open now: nothing to read again
}

TEST_F(ReopenedReportTableTest, SessionLogCarIndexIsMadeAtFirstReadAndAgainAfterReopen)
{
    ASSERT_TRUE(dir.isValid());
    const ScopedProgramFolders folders(dir.path());
    ASSERT_TRUE(folders.IsValid());
    // The session tables are temporary tables: a reopen ends them and their indexes.
    ASSERT_TRUE(WriteFile(DataFolder + QStringLiteral("corvalo.ini"), "[Database]\nInMemory=1\n"));
    RaceModel model;
    ASSERT_TRUE(CreateSessionDatabase(model, QStringLiteral("first.abs"), true).TablesPrepared);
    SessionDatabase& db = TheSessionDatabase();
    ASSERT_TRUE(db.InMemory);
    // Taken before the reopen and used after it, which relies on the session log keeping its table
    // name.
    const QString index = SessionLogCarIndexName(db.SessionLogTable->tableName());
    auto indexExists = [&] {
        SqlStatement q = db.Session.prepare("SELECT name FROM temp.sqlite_master WHERE type = 'index' AND name = ?");
        q.bindText(1, index);
        return q.step();
    };

    EXPECT_FALSE(indexExists());
    EnsureSessionLogCarIndex(db);
    EXPECT_TRUE(indexExists());
    EnsureSessionLogCarIndex(db); // made once
    EXPECT_TRUE(indexExists());

    // The db reference stays usable across this call, since the same SessionDatabase object is
    // opened again.
    ASSERT_TRUE(CreateSessionDatabase(model, QStringLiteral("first.abs"), false).TablesPrepared);
    EXPECT_FALSE(indexExists());
    EnsureSessionLogCarIndex(db);
    EXPECT_TRUE(indexExists());
}

} // namespace
