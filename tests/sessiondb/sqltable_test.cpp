/*
 * Checks SqlTable's record-style editing (locate, edit or insert, setField, post) against a real
 * SQLite file in a temporary directory, together with the transactions, batches and file opening
 * of SqlDatabase beneath it. The base fixture opens one connection per test and builds catalogue
 * tables on it through make(), so a close, rollback or batch on that connection affects the tables
 * made there. One derived fixture logs through triggers which columns an UPDATE names, and another
 * counts the committed rows through a second connection. Whether a transaction is open matters to
 * the edit tests: inside one, an edit may leave out unchanged columns, and outside one it names
 * each column set.
 */
#include "sessiondb/catalogue.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <map>
#include <string>

namespace {

class SqlTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp(), and GoogleTest then skips the test body, so no test
        // runs without a directory for its file.
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath(QStringLiteral("t.abs")));
    }

    // A catalogue table made in the file, open, in its catalogue order.
    SqlTable& make(const QString& name, bool inMemory = false)
    {
        // The name must be one the catalogue holds, because the definition found is used directly
        // for the selective columns, the schema and the index.
        const CatalogueTable* def = FindCatalogueTable(name);
        // Held by pointer so that a table keeps its address when the vector grows: tests keep the
        // reference from one make() call while they make a second table.
        tables.push_back(std::make_unique<SqlTable>(db, name, inMemory));
        SqlTable& t = *tables.back();
        t.setSelectiveColumns(def->selectiveColumns);
        t.create(CatalogueSchema(*def));
        t.setCurrentIndex(def->currentIndex);
        t.open();
        return t;
    }

    // Adds one row and leaves its other columns unset. It works for tables that have these three
    // columns, here Session and SessionLog, and needs the table to be open.
    static void addLap(SqlTable& t, const QString& number, int laps, int elapsed)
    {
        t.insert();
        t.setField(u"Number", number);
        t.setField(u"Laps", laps);
        t.setField(u"ElapsedTime", elapsed);
        t.post();
    }

    // The order of these members matters: they are destroyed from last to first, so the tables go
    // before the connection they were made on, and the connection goes before the directory that
    // holds its file.
    QTemporaryDir dir;
    SqlDatabase db{QStringLiteral("VoR")};
    std::vector<std::unique_ptr<SqlTable>> tables;
};

// Six posts must leave two rows: lap 1 inserts cars 7 and 77, while laps 2 and 3 find and edit
// them, so Laps ends at 3. Car 7 is the start of 77, so a lookup that matched by prefix would mix
// the two rows.
TEST_F(SqlTableTest, LocateEditOrInsertPostKeepsOneRowPerKey)
{
    SqlTable& t = make(QStringLiteral("Session"));
    const QString keys = QStringLiteral("SessionCode;Number;TransponderID");
    for (int lap = 1; lap <= 3; ++lap) {
        for (const QString& car : {QStringLiteral("7"), QStringLiteral("77")}) {
            if (t.locate(keys, {QStringLiteral("R"), car, 1234}))
                t.edit();
            else
                t.insert();
            t.setField(u"SessionCode", QStringLiteral("R"));
            t.setField(u"Number", car);
            t.setField(u"TransponderID", 1234);
            t.setField(u"Laps", lap);
            t.post();
        }
    }
    EXPECT_EQ(t.recordCount(), 2);
    ASSERT_TRUE(t.locate(keys, {QStringLiteral("R"), QStringLiteral("77"), 1234}));
    EXPECT_EQ(t.field(u"Laps").toInt(), 3);
    // Exact comparison: case and type count.
    EXPECT_FALSE(t.locate(keys, {QStringLiteral("r"), QStringLiteral("77"), 1234}));
    EXPECT_FALSE(t.locate(keys, {QStringLiteral("R"), QStringLiteral("77"), 4321}));
}

// EditOrInsert() does the locate and the choice between edit and insert in one call, and its
// result says which it was. Lap 1 finds nothing, returns false and leaves the table in Insert; lap
// 2 returns true with the table in Edit. One row remains, with Laps 2.
TEST_F(SqlTableTest, EditOrInsertEditsTheRowOfTheKeyOrAddsOne)
{
    SqlTable& t = make(QStringLiteral("Session"));
    const QString key = QStringLiteral("SessionCode;Number");
    for (int lap = 1; lap <= 2; ++lap) {
        const bool found = t.EditOrInsert(key, {QStringLiteral("R"), QStringLiteral("7")});
        EXPECT_EQ(found, lap > 1);
        EXPECT_EQ(t.state(), found ? SqlTable::State::Edit : SqlTable::State::Insert);
        t.setField(u"SessionCode", QStringLiteral("R"));
        t.setField(u"Number", QStringLiteral("7"));
        t.setField(u"Laps", lap);
        t.post();
    }
    EXPECT_EQ(t.recordCount(), 1);
    ASSERT_TRUE(t.locate(key, {QStringLiteral("R"), QStringLiteral("7")}));
    EXPECT_EQ(t.field(u"Laps").toInt(), 2);
}

// In SQL, "= NULL" is true for no row, so a null key value needs a comparison of its own. The
// first row runs from lap 1 to 12; the second starts at 12 and never has EndLap set, and it is the
// one an empty QVariant must find.
TEST_F(SqlTableTest, NullKeyValueFindsRowsWithoutValue)
{
    SqlTable& t = make(QStringLiteral("Stints"));
    for (int endLap : {12, 0}) {
        t.insert();
        t.setField(u"Number", QStringLiteral("5"));
        t.setField(u"StartLap", endLap ? 1 : 12);
        if (endLap)
            t.setField(u"EndLap", endLap);
        t.post();
    }
    ASSERT_TRUE(t.locate(QStringLiteral("Number;EndLap"), {QStringLiteral("5"), QVariant()}));
    EXPECT_EQ(t.field(u"StartLap").toInt(), 12);
    EXPECT_TRUE(t.field(u"EndLap").isNull());
}

TEST_F(SqlTableTest, TextsAreStoredWholeAndLiterally)
{
    SqlTable& t = make(QStringLiteral("Competitors"));
    // 306 characters for a column declared as three: SQLite does not enforce a declared text
    // length, and the table must not cut the text either.
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(" Zoë ß");
    // The quote would end an SQL literal if the value were pasted into the statement. It has to
    // come back as plain data: the row is found by this very text, and the table is still there
    // afterwards.
    const QString hostile = QStringLiteral("1'); DROP TABLE Competitors; --");
    t.insert();
    t.setField(u"Number", hostile);
    t.setField(u"Nation", longName); // String(3) in the catalogue
    t.post();
    ASSERT_TRUE(t.locate(QStringLiteral("Number"), {hostile}));
    EXPECT_EQ(t.field(u"Nation").toString(), longName);
    EXPECT_TRUE(db.tableExists(QStringLiteral("Competitors")));
}

TEST_F(SqlTableTest, FeedBytesAreStoredAsLatin1Text)
{
    SqlTable& t = make(QStringLiteral("Competitors"));
    t.insert();
    // Byte FC is "ü" in Latin-1 but is not valid UTF-8 on its own, so a QByteArray must be decoded
    // as Latin-1 before it is stored. The escape ends by itself before the "l", which is not a hex
    // digit.
    t.setField(u"ShortName", QByteArray("M\xfcller"));
    t.post();
    EXPECT_EQ(t.field(u"ShortName").toString(), QStringLiteral("Müller"));
}

TEST_F(SqlTableTest, UnknownColumnsAndClosedTablesFail)
{
    SqlTable& t = make(QStringLiteral("SectionLog"));
    t.insert();
    EXPECT_THROW(t.setField(u"NoSuchColumn", 1), SqlError);
    // Column names cannot be bound as values in SQL, so a name in the key list that is not a
    // column of the table must be refused rather than passed on.
    EXPECT_THROW(t.locate(QStringLiteral("Number;Bogus\" OR 1=1 --"), {1, 2}), SqlError);
    // Leaves insert mode without writing the row. The next setField() then fails because of the
    // table's state, although its column exists.
    t.cancel();
    EXPECT_THROW(t.setField(u"Lap", 1), SqlError); // not in edit or insert mode
    t.close();
    EXPECT_FALSE(t.isOpen());
    EXPECT_THROW(t.insert(), SqlError);
    EXPECT_THROW(t.locate(QStringLiteral("Number"), {QStringLiteral("1")}), SqlError);
}

// The column numbers belong to the table passed to of(), not to the one asked before. The loop
// goes from sections to crossings and back, so numbers kept from the previous table would show up
// as wrong.
TEST_F(SqlTableTest, ColumnNumbersFollowTheTableTheyAreAskedFor)
{
    SqlColumnNumbers<3> numbers({u"Lap", u"number", u"NoSuchColumn"});
    SqlTable& sections = make(QStringLiteral("SectionLog"));
    SqlTable& crossings = make(QStringLiteral("LineCrossingLog"));
    for (SqlTable* t : {&sections, &crossings, &sections}) {
        const std::array<int, 3>& c = numbers.of(*t);
        EXPECT_EQ(c[0], t->columnIndex(u"Lap"));
        EXPECT_EQ(c[1], t->columnIndex(u"Number"));
        // A name the table lacks gets -1 instead of an error at lookup time; the error comes when
        // that number is used in setField(). The failed call leaves the insert open, so the row
        // can still be posted.
        EXPECT_EQ(c[2], -1);
        t->insert();
        t->setField(c[0], 12);
        EXPECT_THROW(t->setField(c[2], 1), SqlError); // refused as the name is
        t->post();
        EXPECT_EQ(t->field(u"Lap").toInt(), 12);
    }
    // The same table opened again after a column was added: the numbers are looked up again.
    const uint64_t before = sections.columnsId();
    sections.close();
    // The new table numbers its columns IDX 0, Extra 1, Number 2, Lap 3, which is why the numbers
    // expected below are 3 for Lap, 2 for Number and -1 for the unknown name.
    db.exec("DROP TABLE SectionLog; CREATE TABLE SectionLog (IDX INTEGER PRIMARY KEY, Extra TEXT, Number TEXT, Lap "
            "INTEGER)");
    sections.open();
    EXPECT_NE(sections.columnsId(), before);
    EXPECT_EQ(numbers.of(sections), (std::array<int, 3>{3, 2, -1}));
}

// The column is SectionTime; the value goes in under a lower-case name and is searched under an
// upper-case one, so both setField() and the key list of locate() have to ignore case.
TEST_F(SqlTableTest, ColumnNamesMatchWithoutRegardToCase)
{
    SqlTable& t = make(QStringLiteral("SectionLog"));
    t.insert();
    t.setField(u"sectiontime", 4711);
    t.post();
    EXPECT_EQ(t.field(u"SectionTime").toInt(), 4711);
    EXPECT_TRUE(t.locate(QStringLiteral("SECTIONTIME"), {4711}));
}

// Among equal laps the longer time sorts first, so last() gives the most laps in the shortest
// time: car 1 (10 laps), car 2 (11 laps, 650000), car 3 (11 laps, 640000). The rowid that ends the
// clause settles full ties by order of insertion.
TEST_F(SqlTableTest, CurrentIndexOrdersFirstAndLast)
{
    SqlTable& t = make(QStringLiteral("SessionLog"));
    addLap(t, QStringLiteral("1"), 10, 600000);
    addLap(t, QStringLiteral("2"), 11, 650000);
    addLap(t, QStringLiteral("3"), 11, 640000);
    t.setCurrentIndex(QStringLiteral("RRank")); // Laps, then ElapsedTime descending
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.field(u"Number").toString(), QStringLiteral("1"));
    ASSERT_TRUE(t.last());
    EXPECT_EQ(t.field(u"Number").toString(), QStringLiteral("3"));
    EXPECT_EQ(t.orderByClause(), QStringLiteral("\"Laps\", \"ElapsedTime\" DESC, rowid"));
    EXPECT_THROW(t.setCurrentIndex(QStringLiteral("NoSuchIndex")), SqlError);
}

// Car 8 has three rows, inserted with ranks 3, 1, 2. In Rank order locate() must stop at rank 1;
// under the Primary index it must stop at rank 3, the row inserted first. The choice therefore
// depends on the current index and not on the columns searched.
TEST_F(SqlTableTest, LocateOfSeveralMatchesTakesTheFirstInCurrentIndexOrder)
{
    SqlTable& t = make(QStringLiteral("Session")); // ordered by Rank, looked up by Number
    for (const int rank : {3, 1, 2}) {
        t.insert();
        t.setField(u"Number", QStringLiteral("8"));
        t.setField(u"Rank", rank);
        t.post();
    }
    addLap(t, QStringLiteral("9"), 4, 1000);
    ASSERT_TRUE(t.locate(QStringLiteral("Number"), {QStringLiteral("8")}));
    EXPECT_EQ(t.field(u"Rank").toInt(), 1);
    t.setCurrentIndex(QStringLiteral("Primary"));
    ASSERT_TRUE(t.locate(QStringLiteral("Number"), {QStringLiteral("8")}));
    EXPECT_EQ(t.field(u"Rank").toInt(), 3);
    ASSERT_TRUE(t.locate(QStringLiteral("Number"), {QStringLiteral("9")}));
    EXPECT_EQ(t.field(u"Laps").toInt(), 4);
    EXPECT_FALSE(t.locate(QStringLiteral("Number"), {QStringLiteral("10")}));
    EXPECT_EQ(t.field(u"Laps").toInt(), 4); // a row not found leaves the current row
}

// The three rows tie on the index, so only the order of insertion can make last() land on the
// third. The edit then puts Duration on that row, and its IDX of 3 proves it. 12.5 has an exact
// binary form, so searching for it by equality works.
TEST_F(SqlTableTest, LastRowOfEqualKeysIsTheNewest)
{
    // Flag periods of the first feed family carry no TOD: the last row is the latest period.
    SqlTable& t = make(QStringLiteral("FlagTimes"));
    for (const char* flag : {"G", "Y", "G"}) {
        t.insert();
        t.setField(u"TrackStatus", QString::fromLatin1(flag));
        t.post();
    }
    ASSERT_TRUE(t.last());
    t.edit();
    t.setField(u"Duration", 12.5);
    t.post();
    ASSERT_TRUE(t.locate(QStringLiteral("Duration"), {12.5}));
    EXPECT_EQ(t.field(u"IDX").toInt(), 3);
}

// lookup() reads a column of another row while the current row stays where it is: after one hit on
// car 9 and one miss, the table is still on car 4. A miss gives a null QVariant. deleteRow() then
// removes car 4 and leaves no current row, with car 9 still stored.
TEST_F(SqlTableTest, LookupDoesNotMoveAndDeleteRemovesCurrentRow)
{
    SqlTable& t = make(QStringLiteral("Competitors"));
    for (const char* car : {"4", "9"}) {
        t.insert();
        t.setField(u"Class", QStringLiteral("GT"));
        t.setField(u"Number", QString::fromLatin1(car));
        t.setField(u"Engine", QStringLiteral("V") + QString::fromLatin1(car));
        t.post();
    }
    ASSERT_TRUE(t.locate(QStringLiteral("Number"), {QStringLiteral("4")}));
    EXPECT_EQ(
        t.lookup(QStringLiteral("Class;Number"), {QStringLiteral("GT"), QStringLiteral("9")}, QStringLiteral("Engine")),
        QVariant(QStringLiteral("V9")));
    EXPECT_TRUE(
        t.lookup(QStringLiteral("Class;Number"), {QStringLiteral("GT"), QStringLiteral("1")}, QStringLiteral("Engine"))
            .isNull());
    EXPECT_EQ(t.field(u"Number").toString(), QStringLiteral("4"));
    t.deleteRow();
    EXPECT_FALSE(t.hasRow());
    EXPECT_EQ(t.recordCount(), 1);
}

// The in-memory table lives in SQLite's temp schema, which an unqualified table name is searched
// in first. Each handle must therefore keep to its own schema: the file's table still counts 1 row
// while the temporary one counts 0. The temporary table disappears with its connection, so after
// reopening only the file's table is left.
TEST_F(SqlTableTest, InMemoryTableShadowsTheFileTableOfTheSameName)
{
    SqlTable& file = make(QStringLiteral("SessionInfo"));
    file.insert();
    file.setField(u"SessionCode", QStringLiteral("Q1"));
    file.post();
    SqlTable& memory = make(QStringLiteral("SessionInfo"), true);
    EXPECT_EQ(memory.recordCount(), 0);
    EXPECT_EQ(file.recordCount(), 1);
    db.close();
    db.open(dir.filePath(QStringLiteral("t.abs")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("SessionInfo"), QStringLiteral("temp")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("SessionInfo")));
}

// A handle does not carry over to the new connection. It reports itself closed after the database
// is reopened, and the same object can then be opened again.
TEST_F(SqlTableTest, ReconnectClosesTheHandles)
{
    SqlTable& t = make(QStringLiteral("Stints"));
    EXPECT_TRUE(t.isOpen());
    db.close();
    db.open(dir.filePath(QStringLiteral("t.abs")));
    EXPECT_FALSE(t.isOpen());
    t.open();
    EXPECT_TRUE(t.isOpen());
}

TEST_F(SqlTableTest, EmptyRemovesEveryRow)
{
    SqlTable& t = make(QStringLiteral("SessionLog"));
    addLap(t, QStringLiteral("1"), 1, 1);
    addLap(t, QStringLiteral("1"), 2, 2);
    t.close();
    // Called while the table is closed; the rows are gone when it is opened again, and opening an
    // empty table leaves no current row.
    t.empty();
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_FALSE(t.hasRow());
}

// ---- edits that write only what changed ----

// A SectionLog row, and temporary triggers that note each column an UPDATE names: SQLite rewrites
// the indexes over exactly those columns.
class SqlTableEditTest : public SqlTableTest
{
protected:
    void SetUp() override
    {
        // Must come first, since it opens the database in which the table and the triggers are
        // made.
        SqlTableTest::SetUp();
        log = &make(QStringLiteral("SectionLog"));
        log->insert();
        log->setField(u"Number", QStringLiteral("7"));
        log->setField(u"Driver", QStringLiteral("Zoë Ünal"));
        log->setField(u"Lap", 5);
        log->setField(u"Status", QStringLiteral("T"));
        log->setField(u"ElapsedTime", 1000);
        log->post();
        // The log table and its triggers are temporary, so they belong to this connection and
        // leave the schema in the file as make() created it.
        db.exec("CREATE TEMP TABLE written(name TEXT)");
        // An UPDATE OF trigger fires when the statement names the column, even if the value stays
        // the same, so it shows what was written rather than what changed. Columns outside this
        // list are not logged.
        for (const char* column : {"Number", "Driver", "Lap", "Status", "ElapsedTime", "TrackStatus"})
            db.exec(QByteArray("CREATE TEMP TRIGGER written_") + column + " AFTER UPDATE OF " + column +
                    " ON main.SectionLog BEGIN INSERT INTO written VALUES('" + column + "'); END");
    }

    // Locates the row, sets the values and posts; returns the columns the UPDATE named. With
    // plainTexts, texts are set as QStrings, as the writers set them, rather than as QVariants.
    QStringList edit(const QList<std::pair<QString, QVariant>>& values, bool plainTexts = false)
    {
        db.exec("DELETE FROM written");
        // Read after the DELETE, whose removed rows would otherwise count as changes made by the
        // edit.
        const int64_t before = db.totalChanges();
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
        // returning a list does not allow.
        EXPECT_TRUE(log->locate(QStringLiteral("Number"), {QStringLiteral("7")}));
        log->edit();
        for (const auto& [column, value] : values) {
            // Text literals in the cases become QString variants and take this branch, while a
            // QByteArray keeps its own type and goes in as a QVariant either way.
            if (plainTexts && value.typeId() == QMetaType::QString)
                log->setField(column, value.toString());
            else
                log->setField(column, value);
        }
        log->post();
        QStringList names;
        // The sort gives the names in alphabetical order, whatever order the triggers fired in, so
        // expected lists have to be written that way.
        SqlStatement q = db.prepare("SELECT name FROM written ORDER BY name");
        while (q.step())
            names << q.text(0);
        // An empty log could also mean an UPDATE of a column without a trigger, or one that named
        // nothing of note. The change counter tells that apart from an edit that wrote nothing.
        if (names.isEmpty()) {
            EXPECT_EQ(db.totalChanges(), before) << "an edit that named no column still wrote";
        }
        return names;
    }

    // Points to a table owned by the base fixture's list, so it stays valid for the whole test and
    // is not deleted here.
    SqlTable* log = nullptr;
};

TEST_F(SqlTableEditTest, EditInsideATransactionWritesOnlyChangedColumns)
{
    struct Case
    {
        const char* what;
        QList<std::pair<QString, QVariant>> values;
        QStringList written;
    };
    const QString driver = QStringLiteral("Zoë Ünal");
    // The cases build on one another, each starting from the row the one before left. Status, for
    // example, goes T, ABC, AB, A, empty, empty, A, A, and just the steps that alter it may name
    // it. Moving or removing a case changes what the later ones expect.
    const QList<Case> cases = {
        {"nothing changes", {{"Lap", 5}, {"Status", "T"}, {"Driver", driver}, {"ElapsedTime", qint64(1000)}}, {}},
        {"a text grows", {{"Status", "ABC"}}, {"Status"}},
        // A text that is the start of the stored one is still another text.
        {"a text cut to its start", {{"Status", "AB"}}, {"Status"}},
        {"feed bytes cut to the start of the stored text", {{"Status", QByteArray("A")}}, {"Status"}},
        {"a text cleared", {{"Status", ""}}, {"Status"}},
        {"an empty text stays empty", {{"Status", ""}}, {}},
        {"one column changes", {{"Lap", 5}, {"Status", "A"}, {"Driver", driver}}, {"Status"}},
        {"feed bytes equal to the stored text", {{"Status", QByteArray("A")}}, {}},
        {"a text differs only in an accent", {{"Driver", QStringLiteral("Zoe Ünal")}}, {"Driver"}},
        {"null stays null", {{"TrackStatus", QVariant()}}, {}},
        {"null gets a value", {{"TrackStatus", "G"}, {"Lap", 6}}, {"Lap", "TrackStatus"}},
        {"a value becomes null", {{"TrackStatus", QVariant()}}, {"TrackStatus"}},
        // A whole real is stored in an integer column as the integer: the one held is no change.
        {"a whole real for the integer held", {{"Lap", 6.0}}, {}},
        {"a whole real for another integer", {{"Lap", 7.0}}, {"Lap"}},
        {"back to the integer", {{"Lap", 6}}, {"Lap"}},
        // Values that SQLite would convert otherwise are written, whatever they become.
        {"a text for an integer", {{"ElapsedTime", "1000"}}, {"ElapsedTime"}},
        {"an integer for a text", {{"Number", 7}}, {"Number"}},
    };
    // The open transaction is what allows an edit to leave out unchanged columns; without it the
    // cases that expect no write would fail.
    SqlBatch batch(db);
    for (const bool plainTexts : {false, true}) {
        SCOPED_TRACE(plainTexts ? "texts set as QStrings" : "texts set as QVariants");
        // Puts the row back to its starting values for the second pass. The triggers log this
        // statement too, but edit() clears the log before it begins.
        db.exec("UPDATE SectionLog SET Number='7', Driver='Zoë Ünal', Lap=5, Status='T', ElapsedTime=1000, "
                "TrackStatus=NULL");
        for (const Case& c : cases)
            EXPECT_EQ(edit(c.values, plainTexts), c.written) << c.what;
    }
    ASSERT_TRUE(log->locate(QStringLiteral("Number"), {QStringLiteral("7")}));
    EXPECT_EQ(log->field(u"Driver").toString(), QStringLiteral("Zoe Ünal"));
    EXPECT_EQ(log->field(u"Status").toString(), QStringLiteral("A"));
    // Integers come back from the table as 64-bit values. The text "1000" set for ElapsedTime also
    // reads back as an integer, because SQLite converted it for the column.
    EXPECT_EQ(log->field(u"Lap"), QVariant(qint64(6)));
    EXPECT_EQ(log->field(u"ElapsedTime"), QVariant(qint64(1000)));
    EXPECT_TRUE(log->field(u"TrackStatus").isNull());
}

// Without triggers an edit names, beside the changed columns, the set columns that no index holds
// (SQLite writes the whole row anyway), never an unchanged indexed column; an edit that changes
// nothing still writes nothing.
TEST_F(SqlTableTest, EditAlsoWritesTheSetColumnsNoIndexHolds)
{
    SqlTable& log = make(QStringLiteral("SectionLog"));
    std::vector<std::string> updates;
    // SQLite calls the function as each statement starts and hands it the vector as its context. A
    // captureless lambda is needed for a C callback, so the vector has to travel through that
    // pointer.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* list, void* statement, void*) {
            // This is the statement's text with its question marks still in place, so the cases
            // compare column names and not bound values.
            const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            const size_t set = sql.find(" SET ");
            // rfind() from position 0 tests for a start with UPDATE. The cut skips the 5
            // characters of " SET " and stops before " WHERE", so SET "Status"=? WHERE yields
            // "Status"=? alone.
            if (sql.rfind("UPDATE", 0) == 0 && set != std::string::npos)
                static_cast<std::vector<std::string>*>(list)->push_back(
                    sql.substr(set + 5, sql.find(" WHERE") - set - 5));
            return 0;
        },
        &updates);
    const QString driver = QStringLiteral("Zoë Ünal");
    SqlBatch batch(db);
    log.insert();
    log.setField(u"Number", QStringLiteral("7"));
    log.setField(u"Driver", driver);
    log.setField(u"Lap", 5);
    log.setField(u"Status", QStringLiteral("T"));
    log.post();
    struct Case
    {
        const char* what;
        QList<std::pair<QString, QVariant>> values;
        std::vector<std::string> written; // the SET clause, none when nothing changes
    };
    // These cases also run on one row in sequence. In the second, Status changes and Driver is
    // named along with it, though its value is the same, while the unchanged Number and Lap stay
    // out. In the last, Lap already holds 6 and is left out, and Driver and Status were not set,
    // so TrackStatus stands alone.
    const QList<Case> cases = {
        {"nothing changes", {{"Number", "7"}, {"Lap", 5}, {"Status", "T"}, {"Driver", driver}}, {}},
        {"a column no index holds", {{"Number", "7"}, {"Lap", 5}, {"Status", "A"}, {"Driver", driver}},
         {R"("Driver"=?,"Status"=?)"}},
        {"an indexed column", {{"Number", "7"}, {"Lap", 6}, {"Status", "A"}, {"Driver", driver}},
         {R"("Driver"=?,"Lap"=?,"Status"=?)"}},
        {"a column not set is left alone", {{"Lap", 6}, {"TrackStatus", "G"}}, {R"("TrackStatus"=?)"}},
    };
    for (const Case& c : cases) {
        updates.clear();
        ASSERT_TRUE(log.locate(QStringLiteral("Number"), {QStringLiteral("7")}));
        log.edit();
        for (const auto& [column, value] : c.values)
            log.setField(column, value);
        log.post();
        EXPECT_EQ(updates, c.written) << c.what;
    }
    // Ends the tracing while the vector still exists: the connection belongs to the fixture and
    // outlives this function's locals.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    SqlStatement q = db.prepare("SELECT Number, Driver, Lap, Status, TrackStatus FROM SectionLog");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0) + '|' + q.text(1) + '|' + q.text(2) + '|' + q.text(3) + '|' + q.text(4),
              QStringLiteral("7|Zoë Ünal|6|A|G"));
    EXPECT_FALSE(q.step());
}

// The writers set texts and plain numbers without a QVariant; what is stored, what field() shows
// and what an edit counts as a change must not depend on that.
TEST_F(SqlTableEditTest, PlainValuesActAsTheirQVariants)
{
    // Sets the value as the writers do: as a QString, int, qlonglong or double itself.
    auto setPlain = [](SqlTable& t, const QString& column, const QVariant& value) {
        switch (value.typeId()) {
        case QMetaType::Int:
            t.setField(column, value.toInt());
            break;
        case QMetaType::LongLong:
            t.setField(column, value.toLongLong());
            break;
        case QMetaType::Double:
            t.setField(column, value.toDouble());
            break;
        case QMetaType::QString:
            t.setField(column, value.toString());
            break;
        default:
            FAIL() << "no plain form for " << value.typeName();
        }
    };
    // Gives the storage class and the exact literal, such as "integer 5" or "text '7'", so that a
    // 7 stored as text is not taken for a number 7.
    auto stored = [&](int64_t row, const QString& column) {
        SqlStatement q = db.prepare("SELECT typeof(" + column.toUtf8() + "), quote(" + column.toUtf8() +
                                    ") FROM SectionLog WHERE rowid=" + QByteArray::number(row));
        EXPECT_TRUE(q.step());
        return q.text(0) + QLatin1Char(' ') + q.text(1);
    };
    struct Case
    {
        QString column;
        QVariant value;
        QVariant other; // a different value of the same type
    };
    const QList<Case> cases = {
        {"Lap", 5, 6},
        {"TOD", qlonglong(1) << 40, qlonglong(-1)},
        {"Lap", 6.0, 6.5}, // a real for an integer column: SQLite converts it
        {"GapOnTrack", 2.25, -0.5},
        {"Number", QStringLiteral("7"), QStringLiteral("07")},
        {"Driver", QStringLiteral("Zoë Ünal"), QStringLiteral("Zoe Ünal")},
        {"Status", QString(), QStringLiteral(" ")}, // a null text is stored as an empty text
        {"ElapsedTime", QStringLiteral("1000"), QStringLiteral("1000.5")},
        {"Section", 12, 13}, // an integer for a text column
    };
    SqlBatch batch(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.toStdString() + " " + c.value.toString().toStdString());
        log->insert();
        log->setField(c.column, c.value);
        log->post();
        const int64_t viaVariant = log->rowId();
        log->insert();
        setPlain(*log, c.column, c.value);
        // Before the post, field() must show the value just as it was set. The type is checked
        // separately because QVariant compares numbers across types, so an integer 6 equals a real
        // 6.0.
        EXPECT_EQ(log->field(c.column), c.value);
        EXPECT_EQ(log->field(c.column).typeId(), c.value.typeId());
        log->post();
        const int64_t plain = log->rowId();
        EXPECT_EQ(stored(plain, c.column), stored(viaVariant, c.column));

        // An edit with the value the row holds writes the same whether set plainly or as a QVariant.
        for (const QVariant& value : {c.value, c.other}) {
            // Both rows get the same edit, one through a QVariant and one plainly, first with the
            // value they hold and then with the other one. The maps keep, per row, the number of
            // changes and the stored value marked "same" or "new", and the two entries must agree.
            std::map<int64_t, int64_t> rowWrites;
            std::map<int64_t, QString> rowValues;
            for (int64_t row : {viaVariant, plain}) {
                const QString before = stored(row, c.column);
                const int64_t changes = db.totalChanges();
                // IDX holds the number that rowId() returned after the post, which makes it a key
                // for exactly this row.
                ASSERT_TRUE(log->locate(QStringLiteral("IDX"), {qlonglong(row)}));
                log->edit();
                if (row == plain)
                    setPlain(*log, c.column, value);
                else
                    log->setField(c.column, value);
                log->post();
                rowWrites[row] = db.totalChanges() - changes;
                rowValues[row] = stored(row, c.column) + (before == stored(row, c.column) ? " same" : " new");
            }
            EXPECT_EQ(rowWrites[plain], rowWrites[viaVariant]);
            EXPECT_EQ(rowValues[plain], rowValues[viaVariant]);
        }
    }
}

// A number set in an edit counts as unchanged when the column would store it as the value the row
// holds: a whole real in a date-time (numeric) or integer column is stored as an integer, an integer
// in a real column as a real, a NaN as null. A number a text column keeps as digits, and a text a
// numeric column would convert, are still written.
TEST_F(SqlTableTest, EditWithTheValueTheColumnWouldStoreWritesNothing)
{
    SqlTable& t = make(QStringLiteral("FlagTimes"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* column;
        QVariant inserted;
        QVariant edited;
        bool writes;
        const char* stored; // typeof and quote of the value after the edit
    };
    // The expected result depends on the column's type. The integer 2 in ElapsedTime is stored as
    // real 2.0, so setting 2.0 is no change, whereas 0.0 in TOD is stored as integer 0. The last
    // two pairs are written although the stored value stays the same, since a text for an integer
    // column and a number for a text column are not compared.
    const QList<Case> cases = {
        {"TOD", 0, 0.0, false, "integer 0"},
        {"TOD", 0.0, qlonglong(0), false, "integer 0"},
        {"TOD", -0.0, 0.0, false, "integer 0"},
        {"TOD", 45000.25, 45000.25, false, "real 45000.25"},
        {"TOD", 45000.25, 45000.5, true, "real 45000.5"},
        {"ElapsedTime", 2, 2.0, false, "real 2.0"},
        {"ElapsedTime", 2.0, 2, false, "real 2.0"},
        {"ElapsedTime", nan, nan, false, "null NULL"},
        {"ElapsedTime", QVariant(), nan, false, "null NULL"},
        {"ElapsedTime", 2.0, nan, true, "null NULL"},
        {"LeaderLap", 6, 6.0, false, "integer 6"},
        {"LeaderLap", 6, 6.5, true, "real 6.5"},
        {"LeaderLap", QStringLiteral("7"), QStringLiteral("7"), true, "integer 7"},
        {"Leader", 12, 12, true, "text '12'"},
    };
    // Numbers use their own overload when plain is set; texts and null values go in as a QVariant
    // in both passes.
    auto setValue = [](SqlTable& table, const QString& column, const QVariant& value, bool plain) {
        if (plain && value.typeId() == QMetaType::Int)
            table.setField(column, value.toInt());
        else if (plain && value.typeId() == QMetaType::LongLong)
            table.setField(column, value.toLongLong());
        else if (plain && value.typeId() == QMetaType::Double)
            table.setField(column, value.toDouble());
        else
            table.setField(column, value);
    };
    SqlBatch batch(db);
    for (const Case& c : cases) {
        for (const bool plain : {false, true}) {
            SCOPED_TRACE(std::string(c.column) + " " + c.inserted.toString().toStdString() + " -> " +
                         c.edited.toString().toStdString() + (plain ? " (plain)" : " (QVariant)"));
            const QString column = QString::fromLatin1(c.column);
            t.insert();
            t.setField(u"SessionCode", QStringLiteral("R"));
            setValue(t, column, c.inserted, plain);
            t.post();
            const int64_t row = t.rowId();
            const int64_t before = db.totalChanges();
            ASSERT_TRUE(t.locate(QStringLiteral("IDX"), {qlonglong(row)}));
            t.edit();
            // Set to the value the row already holds, so this column must not cause a write by
            // itself.
            t.setField(u"SessionCode", QStringLiteral("R"));
            setValue(t, column, c.edited, plain);
            t.post();
            // No triggers exist in this fixture, so an UPDATE of the one row adds exactly 1 to the
            // counter.
            EXPECT_EQ(db.totalChanges() - before, c.writes ? 1 : 0);
            SqlStatement q = db.prepare("SELECT typeof(" + QByteArray(c.column) + ") || ' ' || quote(" +
                                        QByteArray(c.column) + ") FROM FlagTimes WHERE rowid=" +
                                        QByteArray::number(row));
            ASSERT_TRUE(q.step());
            EXPECT_EQ(q.text(0).toStdString(), c.stored);
        }
    }
}

// Lap 5 and Status T are what SetUp() stored, yet both are named here. In a batch the same edit
// would write nothing.
TEST_F(SqlTableEditTest, EditOutsideATransactionWritesEveryColumnSet)
{
    // Another connection may have changed the row since it was read.
    EXPECT_EQ(edit({{"Lap", 5}, {"Status", "T"}}), (QStringList{"Lap", "Status"}));
}

TEST_F(SqlTableEditTest, EditComparesWithTheRowAsItIsNow)
{
    SqlBatch batch(db);
    // The row changes after the locate read it: setting the old value back is a change.
    ASSERT_TRUE(log->locate(QStringLiteral("Number"), {QStringLiteral("7")}));
    // Goes past the table object on the same connection: locate() read Lap as 5 and the row now
    // holds 9. Comparing the new 5 with the value read earlier would skip the write and leave 9 in
    // place.
    db.exec("UPDATE SectionLog SET Lap=9");
    log->edit();
    log->setField(u"Lap", 5);
    log->post();
    ASSERT_TRUE(log->locate(QStringLiteral("Number"), {QStringLiteral("7")}));
    EXPECT_EQ(log->field(u"Lap").toInt(), 5);

    // A rolled-back change puts the old value back without counting as a change of the row.
    {
        // Never committed, so leaving the scope undoes the edit: Lap goes from 8 back to 5 while
        // the outer batch stays open.
        SqlTransaction inner(db);
        EXPECT_EQ(edit({{"Lap", 8}}), QStringList{"Lap"});
        ASSERT_TRUE(log->locate(QStringLiteral("Number"), {QStringLiteral("7")}));
        EXPECT_EQ(log->field(u"Lap").toInt(), 8);
    }
    // No locate() comes before this edit on purpose. The table last read Lap as 8 inside the
    // undone transaction; if it trusted that, setting 8 would look like no change and the row
    // would keep 5.
    log->edit();
    log->setField(u"Lap", 8);
    log->post();
    ASSERT_TRUE(log->locate(QStringLiteral("Number"), {QStringLiteral("7")}));
    EXPECT_EQ(log->field(u"Lap").toInt(), 8);
}

TEST_F(SqlTableEditTest, LocatedRowReadsBackEveryKindOfValue)
{
    SqlTable& t = make(QStringLiteral("LineCrossingLog"));
    // The Polish letters lie outside Latin-1 and take more than one byte each in UTF-8, so the
    // text's length in bytes differs from its length in characters.
    const QString driver = QString(200, QLatin1Char('y')) + QStringLiteral(" Łukasz Żółć");
    SqlBatch batch(db);
    t.insert();
    t.setField(u"Number", QStringLiteral("12"));
    t.setField(u"Driver", driver);
    t.setField(u"TOD", qint64(1) << 40);
    t.setField(u"TimeStamp", 46000.123456789);
    t.setField(u"Lap", -3);
    t.post();
    ASSERT_TRUE(t.locate(QStringLiteral("Number"), {QStringLiteral("12")}));
    EXPECT_EQ(t.field(u"Driver").toString(), driver);
    EXPECT_EQ(t.field(u"TOD"), QVariant(qint64(1) << 40));
    EXPECT_EQ(t.field(u"TimeStamp"), QVariant(46000.123456789));
    EXPECT_EQ(t.field(u"Lap"), QVariant(qint64(-3)));
    EXPECT_TRUE(t.field(u"TimeLine").isNull());
    // A change made after the locate shows.
    ASSERT_TRUE(t.locate(QStringLiteral("Number"), {QStringLiteral("12")}));
    // No new locate() follows, so field() has to report the row as it is now and not a copy taken
    // when it was located.
    db.exec("UPDATE LineCrossingLog SET Lap=4");
    EXPECT_EQ(t.field(u"Lap"), QVariant(qint64(4)));
}

// ---- transactions ----

class SqlTransactionTest : public SqlTableTest
{
protected:
    // Opens a separate connection on each call and closes it on return. Another connection sees
    // committed rows only, so this count shows what has really been committed, unlike
    // recordCount(), which also sees the open transaction's rows.
    int64_t rowsOnDisk()
    {
        SqlDatabase reader;
        reader.open(dir.filePath(QStringLiteral("t.abs")));
        SqlStatement q = reader.prepare("SELECT count(*) FROM SessionLog");
        q.step();
        return q.int64(0);
    }
};

// The first scope ends without commit() and its row is gone; the second calls commit() and its row
// can be seen from another connection.
TEST_F(SqlTransactionTest, TransactionRollsBackUnlessCommitted)
{
    SqlTable& t = make(QStringLiteral("SessionLog"));
    {
        SqlTransaction tr(db);
        addLap(t, QStringLiteral("1"), 1, 1);
    }
    EXPECT_EQ(t.recordCount(), 0);
    {
        SqlTransaction tr(db);
        addLap(t, QStringLiteral("1"), 1, 1);
        tr.commit();
    }
    EXPECT_EQ(rowsOnDisk(), 1);
}

TEST_F(SqlTransactionTest, BatchRowsReachOtherConnectionsAtCommit)
{
    SqlTable& t = make(QStringLiteral("SessionLog"));
    addLap(t, QStringLiteral("1"), 1, 1); // outside a batch: committed at once
    EXPECT_EQ(rowsOnDisk(), 1);
    {
        SqlBatch batch(db);
        addLap(t, QStringLiteral("1"), 2, 2);
        addLap(t, QStringLiteral("1"), 3, 3);
        // The two rows of the batch exist by now on this connection, but the other one still
        // counts just the row added before it.
        EXPECT_EQ(rowsOnDisk(), 1);
    } // leaving the scope commits, also on an error
    EXPECT_EQ(rowsOnDisk(), 3);
}

// The inner rollback may undo its own row and no more. Depth 1 afterwards is the batch, still open
// with the first row, and its commit brings the count on disk to 1.
TEST_F(SqlTransactionTest, InnerRollbackKeepsTheOuterBatch)
{
    SqlTable& t = make(QStringLiteral("SessionLog"));
    SqlBatch batch(db);
    addLap(t, QStringLiteral("1"), 1, 1);
    {
        SqlTransaction inner(db);
        addLap(t, QStringLiteral("1"), 2, 2);
    }
    EXPECT_EQ(db.transactionDepth(), 1);
    batch.commit();
    EXPECT_EQ(rowsOnDisk(), 1);
}

TEST_F(SqlTransactionTest, ClosingInsideABatchKeepsItsRows)
{
    SqlTable& t = make(QStringLiteral("SessionLog"));
    SqlBatch batch(db);
    addLap(t, QStringLiteral("1"), 1, 1);
    // Closing in the middle of a batch commits the rows written so far, in contrast to a
    // SqlTransaction left without commit(). The new connection starts at depth 0, and the old
    // batch must not change that.
    db.close();
    db.open(dir.filePath(QStringLiteral("t.abs")));
    batch.commit(); // the batch belonged to the closed connection: nothing to do
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(rowsOnDisk(), 1);
}

// ---- files ----

TEST(SqlDatabaseTest, DamagedFileDoesNotOpen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("damaged.abs"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes do not start with SQLite's file header. SQLite itself opens a file without
    // reading it and reports such damage at the first access, so open() has to read something
    // before it can succeed.
    f.write(QByteArray(8192, 'Z'));
    // Closing flushes the bytes to disk, so the database finds the full 8192 bytes.
    f.close();
    SqlDatabase db;
    EXPECT_THROW(db.open(file), SqlError);
    EXPECT_FALSE(db.isOpen());
}

TEST(SqlDatabaseTest, ExclusiveOpenFailsWhileAnotherConnectionHasTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("w.abs"));
    SqlDatabase first;
    first.open(file);
    first.exec("CREATE TABLE t(x)");
    SqlDatabase::OpenOptions exclusive;
    exclusive.exclusive = true;
    // A short wait keeps the expected failure quick, as the other connection holds on to the file
    // until further down.
    exclusive.busyTimeoutMs = 50;
    SqlDatabase second;
    // A try block instead of EXPECT_THROW, because the error's text is checked as well: it has to
    // say that the file is locked.
    try {
        second.open(file, exclusive);
        ADD_FAILURE() << "exclusive open succeeded";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("locked"))) << e.what();
    }
    first.close();
    // The same object is used again, so a failed open must leave it able to open once the other
    // connection is gone.
    EXPECT_NO_THROW(second.open(file, exclusive));
}

} // namespace
