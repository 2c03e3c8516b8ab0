/*
 * Exercises three ways of running SQL typed by a user against one session file: a connection for
 * reading, a runner that delivers rows in pages through signals, and a function that runs changes
 * on the program's own connection. The fixture builds a fresh file for each test through the
 * program's connection and then opens the user connection on the same path. Refusals come back as
 * SqlError and are matched by the start of their message. After a batch of refusals the tests
 * query the program's connection again, to show that nothing of the refused statements stayed
 * behind.
 */
#include "sessiondb/sqlite.h"
#include "sessiondb/userqueryrunner.h"
#include "sessiondb/usersql.h"
#include "support/manualtickclock.h"
#include "support/sessiondbsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Several tests count on exactly four columns here. Extra has a default, so the inserts below that
// name only Number and Lap still make whole rows.
const QByteArray kLapsSchema = "CREATE TABLE Laps (IDX INTEGER PRIMARY KEY AUTOINCREMENT, Number TEXT, Lap INTEGER "
                               "NOT NULL, Extra INTEGER DEFAULT 7)";

// The program's connection to a session file, and the user connection beside it.
class UserSqlTest : public ::testing::Test
{
protected:
    // The program's connection must open first: the directory is new, so it is the one that makes
    // the file and the table the user connection then finds. The two rows get IDX 1 and 2, and
    // both have Lap 1, which is why an update with WHERE Lap = 1 later changes two rows.
    void SetUp() override
    {
        // A fatal failure in SetUp keeps googletest from running the test body, so no test works
        // on a path that was never made.
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("live.abs"));
        program.open(file);
        program.exec(kLapsSchema + ";INSERT INTO Laps (Number, Lap, Extra) VALUES ('1', 1, 1), ('2', 1, 2);");
        user.open(file);
    }

    // Runs one statement on the user connection and flattens each row to its column texts joined
    // by a bar, so the row ('2', 1) becomes "2|1". A refusal leaves as an exception whether
    // preparing or stepping raises it, which lets the callers catch both in one place.
    QStringList rows(const QString& sql)
    {
        UserSqlQuery q = user.prepareUser(sql);
        QStringList texts;
        while (q.Statement.step()) {
            QStringList values;
            for (int c = 0; c < q.Statement.columnCount(); ++c)
                values << q.Statement.text(c);
            texts << values.join(QLatin1Char('|'));
        }
        return texts;
    }

    // Members are destroyed in reverse order, so both connections go before dir removes its
    // folder. Declaring dir after them would delete the files while they are still open.
    QTemporaryDir dir;
    QString file;
    SqlDatabase program{QStringLiteral("VoR")};
    UserSqlConnection user;
};

TEST_F(UserSqlTest, QueriesThatReadRunWithTheirRows)
{
    // What follows the first semicolon is a comment and an empty statement, which must not count
    // as a second query. Compare "SELECT 1; DELETE FROM Laps" in the next test, which is refused
    // for that reason.
    EXPECT_EQ(rows("select Number, Lap from Laps order by IDX; -- both\n;"), (QStringList{"1|1", "2|1"}));
    // The recursion yields 1, 2 and 3, whose sum is 6. It shows that a WITH clause is accepted
    // when what it feeds is a read.
    EXPECT_EQ(rows("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3) SELECT sum(x) FROM n"),
              QStringList{"6"});
    EXPECT_EQ(rows("PRAGMA table_info(Laps)").size(), 4);
    EXPECT_EQ(rows("PRAGMA user_version"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT upper(Number) || '-' || abs(-Lap) FROM Laps WHERE IDX = 1"), QStringList{"1-1"});
    const UserSqlQuery typed = user.prepareUser("SELECT Number, Lap * 2 AS Twice FROM Laps");
    EXPECT_EQ(typed.Columns, (QStringList{"Number", "Twice"}));
    // SQLite gives a declared type only for a result that comes straight from a table column. Lap
    // * 2 is computed, so its type is empty while its alias still names the column.
    EXPECT_EQ(typed.DeclaredTypes, (QStringList{"TEXT", ""}));
    // Rows the program commits later are read by the next statement.
    program.exec("INSERT INTO Laps (Number, Lap) VALUES ('3', 2)");
    // Two rows from SetUp and the one just inserted. A user connection still holding an older read
    // open would count 2.
    EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"3"});
}

// Each refusal is told by what was refused, ahead of the statement that every message quotes.
TEST_F(UserSqlTest, StatementsThatWouldReachBeyondAReadAreRefusedNamingWhatTheyDo)
{
    // The stored CREATE text is kept before any case runs, so the comparison at the end catches
    // even a change that leaves the column count alone.
    const QByteArray schemaBefore =
        QueryRowTexts(program, "SELECT sql FROM sqlite_master WHERE name = 'Laps'").join("").toUtf8();
    // The bracket that ends most of these prefixes pins the end of the name: "Refused: DROP TABLE
    // Laps (" would not match a message about a table called Laps2. The sqlite_master message is
    // SQLite's own and has no such prefix.
    const struct
    {
        const char* sql;
        const char* refusal; // the message's start
    } cases[] = {
        // A tokenizer at an address of the statement's choosing, and the call through it.
        {"SELECT hex(fts3_tokenizer('simple'))", "Refused: the function fts3_tokenizer ("},
        {"SELECT fts3_tokenizer('evil', X'4141414141414141')", "Refused: the function fts3_tokenizer ("},
        {"CREATE VIRTUAL TABLE notes USING fts3(a, tokenize=evil)", "Refused: CREATE VIRTUAL TABLE notes USING fts3 ("},
        // A rewrite of the stored schema.
        {"PRAGMA writable_schema=ON", "Refused: PRAGMA writable_schema=ON ("},
        {"UPDATE sqlite_master SET sql='CREATE TABLE Laps(IDX INTEGER PRIMARY KEY, Car TEXT, Lap INTEGER, Injected)' "
         "WHERE name='Laps'",
         "table sqlite_master may not be modified"},
        // Settings that would outlive the statement.
        {"PRAGMA query_only=ON", "Refused: PRAGMA query_only=ON ("},
        {"PRAGMA journal_mode=OFF", "Refused: PRAGMA journal_mode=OFF ("},
        {"PRAGMA synchronous=OFF", "Refused: PRAGMA synchronous=OFF ("},
        {"PRAGMA locking_mode=EXCLUSIVE", "Refused: PRAGMA locking_mode=EXCLUSIVE ("},
        {"PRAGMA user_version=5", "Refused: PRAGMA user_version=5 ("},
        // Writes, files and transactions.
        {"UPDATE Laps SET Extra = 0 WHERE Lap = 1", "Refused: UPDATE of Laps ("},
        {"DELETE FROM Laps", "Refused: DELETE from Laps ("},
        {"INSERT INTO Laps (Number, Lap) VALUES ('9', 9)", "Refused: INSERT into Laps ("},
        {"DROP TABLE Laps", "Refused: DROP TABLE Laps ("},
        {"CREATE TEMP TABLE Junk (a)", "Refused: CREATE TEMP TABLE Junk ("},
        {"ATTACH DATABASE 'other.abs' AS other", "Refused: ATTACH"},
        {"DETACH DATABASE main", "Refused: DETACH ("},
        {"SELECT load_extension('x')", "Refused: the function load_extension ("},
        {"BEGIN", "Refused: transaction control (BEGIN) ("},
        {"SAVEPOINT s", "Refused: SAVEPOINT ("},
        {"VACUUM", "Refused: a statement that writes or returns no rows ("},
        {"SELECT 1; DELETE FROM Laps", "Only one query can run at a time"},
        // Table-valued functions beyond JSON and the reporting pragmas, at their first use and after.
        {"SELECT name, count(*) FROM dbstat GROUP BY name", "Refused: the table-valued function dbstat ("},
        {"SELECT * FROM pragma_writable_schema", "Refused: the table-valued function pragma_writable_schema ("},
        {"SELECT * FROM pragma_writable_schema", "Refused: the table-valued function pragma_writable_schema ("},
        {"SELECT * FROM pragma_hard_heap_limit", "Refused: the table-valued function pragma_hard_heap_limit ("},
    };
    // ADD_FAILURE is not fatal, so a statement that wrongly runs is reported and the remaining
    // cases are still tried. The trace adds the SQL to each failure, which the shared expectation
    // could not tell by itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            rows(QString::fromLatin1(c.sql));
            ADD_FAILURE() << "ran";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String(c.refusal))) << e.text().toStdString();
        }
    }
    // Nothing reached the program's connection or the file: it writes as before, its schema is the same.
    program.exec("INSERT INTO Laps (Number, Lap) VALUES ('3', 2)");
    // The two first rows and the one just inserted make 3. Had the DELETE run there would be 1,
    // and had the refused INSERT run there would be 4.
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM Laps"), QStringList{"3"});
    EXPECT_EQ(QueryRowTexts(program, "PRAGMA query_only"), QStringList{"0"});
    // WAL mode is recorded in the database file, so a change of it made through the user
    // connection could show here on the program's connection too.
    EXPECT_EQ(QueryRowTexts(program, "PRAGMA journal_mode"), QStringList{"wal"});
    EXPECT_EQ(QueryRowTexts(program, "SELECT sql FROM sqlite_master WHERE name = 'Laps'").join("").toUtf8(),
              schemaBefore);
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM pragma_database_list"), QStringList{"1"});
    // The user connection must also come through all the refusals in working order and see the row
    // committed after them.
    EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"3"});
}

// JSON and the reporting pragmas read as table-valued functions; a pragma that changes the
// connection stays refused when it runs through one.
TEST_F(UserSqlTest, TableValuedFunctionsThatReadShowTheirRows)
{
    EXPECT_EQ(rows("SELECT key, value FROM json_each('{\"a\":1}')"), QStringList{"a|1"});
    // The same query again on purpose: the answer must not depend on whether this is the
    // connection's first use of the function.
    EXPECT_EQ(rows("SELECT key, value FROM json_each('{\"a\":1}')"), QStringList{"a|1"});
    // json_tree visits containers as well as leaves: the outer array, 1, the inner array, 2 and 3
    // make five rows.
    EXPECT_EQ(rows("SELECT count(*) FROM json_tree('[1,[2,3]]')"), QStringList{"5"});
    EXPECT_EQ(rows("SELECT name FROM pragma_table_info('Laps') ORDER BY cid"),
              (QStringList{"IDX", "Number", "Lap", "Extra"}));
    // An INTEGER PRIMARY KEY is the rowid itself and needs no index, so this table has none to
    // list. An empty list read without an error is the point of the check.
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_index_list('Laps')"), QStringList{"0"});
}

// The limits on the tokenizer function and on the schema hold for the program's connection as
// well, not just for the user's.
TEST_F(UserSqlTest, TheProgramsOwnConnectionTakesNoTokenizerAndNoSchemaRewrite)
{
    EXPECT_THROW(program.exec("SELECT fts3_tokenizer('evil', X'4141414141414141')"), SqlError);
    try {
        program.exec("PRAGMA writable_schema=ON;"
                     "UPDATE sqlite_master SET sql='CREATE TABLE Laps(IDX INTEGER PRIMARY KEY, Injected)' "
                     "WHERE name='Laps'");
        ADD_FAILURE() << "the schema was rewritten";
    } catch (const SqlError&) {
    }
    program.exec("PRAGMA writable_schema=OFF");
    // The rewritten text declares two columns, so a count of 4 shows that the stored schema held.
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM pragma_table_info('Laps')"), QStringList{"4"});
}

// A table handed over as names, types and rows can be queried by the user connection, even joined
// with tables of the session file.
TEST_F(UserSqlTest, AReportTableOfTheProgramsConnectionIsReadThroughItsCopy)
{
    UserSqlTable card;
    card.Name = QStringLiteral("TimeCard_1");
    card.Columns = {QStringLiteral("Car"), QStringLiteral("LapTime")};
    card.Types = {QStringLiteral("VARCHAR(10)"), QStringLiteral("DOUBLE")};
    card.Rows = {{QStringLiteral("7"), 83.5}, {QStringLiteral("8"), 84.25}};
    user.shareTable(card);
    // Only one lap has Number '1', so the join does not multiply the rows of the card. Of 83.5 and
    // 84.25 only the second passes the filter, leaving car 8.
    EXPECT_EQ(rows("SELECT Car FROM TimeCard_1 T1 JOIN Laps L ON L.Number = '1' WHERE LapTime > 84"), QStringList{"8"});
    // Sharing under a name already in use replaces the copy. One row is left in the card, so the
    // count is 1, where appending to the earlier copy would give 3.
    card.Rows.pop_back();
    user.shareTable(card); // made again with the rows of now
    EXPECT_EQ(rows("SELECT count(*) FROM TimeCard_1"), QStringList{"1"});
    // The copy is not the user's to change.
    EXPECT_THROW(rows("DELETE FROM TimeCard_1"), SqlError);
}

// Waits for the runner's signals, recording them.
struct RunnerRecord
{
    // The lambdas keep the address of this record, and the connections last as long as the runner,
    // so the record must stay where it is while signals can arrive. With the runner as context the
    // lambdas run in the runner's thread, which lets the test read the fields without a lock.
    explicit RunnerRecord(UserQueryRunner& runner)
    {
        QObject::connect(&runner, &UserQueryRunner::Started, &runner,
                         [this](const QStringList& c, const QStringList&) { columns = c; });
        QObject::connect(&runner, &UserQueryRunner::RowsRead, &runner,
                         [this](const std::vector<QVariantList>& rows, bool end) {
                             pages.push_back(int(rows.size()));
                             atEnd = end;
                         });
        QObject::connect(&runner, &UserQueryRunner::Failed, &runner, [this](const QString& m, bool c) {
            failure = m;
            cancelled = c;
        });
    }
    // Assigns an unconnected record over this one. Only the fields change; the connections hold
    // the address and go on filling them for the next query.
    void Reset() { *this = RunnerRecord(); }
    QStringList columns;
    std::vector<int> pages;
    bool atEnd = false;
    QString failure;
    bool cancelled = false;

private:
    RunnerRecord() = default;
};

TEST_F(UserSqlTest, TheRunnerReadsPagesBesideTheWriterAndStopsALongQueryAtOnce)
{
    // 1200 rows against a page of 500 give two full pages and a remainder, so the test sees a full
    // page, a following page and the end.
    program.exec("CREATE TABLE Many (IDX INTEGER PRIMARY KEY, V INTEGER);"
                 "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1200) "
                 "INSERT INTO Many (V) SELECT x FROM n");
    UserQueryRunner runner;
    RunnerRecord record(runner);
    runner.Start(file, 1, QStringLiteral("SELECT * FROM Many"), 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return record.pages.size() == 1; }));
    EXPECT_EQ(record.columns, (QStringList{"IDX", "V"}));
    EXPECT_FALSE(record.atEnd);
    // Between pages the query stays open and counts as running, although no rows are being read.
    EXPECT_TRUE(runner.Running());
    // The program writes while the query is open between its pages.
    program.exec("INSERT INTO Many (V) VALUES (0)");
    // Two fetches are asked for without waiting in between; both must be served, in order, for the
    // end to be reached.
    runner.Fetch(500);
    runner.Fetch(500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return record.atEnd; }));
    // The row written between the pages is not among them: a read in WAL mode keeps the snapshot
    // it began with. Otherwise the last page would hold 201 rows.
    EXPECT_EQ(record.pages, (std::vector<int>{500, 500, 200})); // the rows of the query's start
    EXPECT_FALSE(runner.Running());

    // A query that would run for ever stops when cancelled.
    record.Reset();
    // The recursion has no limit, so count(*) never produces its row. The columns are announced
    // before any row is read, and waiting for them makes sure Cancel meets a query that has
    // already started.
    runner.Start(
        file, 1,
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n"), 10);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !record.columns.isEmpty(); }));
    runner.Cancel();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !record.failure.isEmpty(); }));
    EXPECT_TRUE(record.cancelled);
    EXPECT_EQ(record.failure, UserQueryRunner::CancelledMessage);
    EXPECT_FALSE(runner.Running());

    // A refused statement fails with its reason; a query replaced by another says nothing more.
    RunnerRecord refused(runner);
    runner.Start(file, 1, QStringLiteral("PRAGMA query_only=ON"), 10);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !refused.failure.isEmpty(); }));
    EXPECT_FALSE(refused.cancelled);
    EXPECT_TRUE(refused.failure.contains(QLatin1String("PRAGMA query_only"))) << refused.failure.toStdString();
}

// A value is bounded: a statement that would make a larger one fails naming the bound, before its
// values take the program's memory; a page of rows ends at its byte budget and the next page goes
// on from there.
TEST_F(UserSqlTest, ValuesAndPagesOfRowsAreBoundedAndWhatWasTooLargeIsNamed)
{
    program.exec("CREATE TABLE Many (IDX INTEGER PRIMARY KEY, V INTEGER);"
                 "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 600) "
                 "INSERT INTO Many (V) SELECT x FROM n");
    UserQueryRunner runner;
    RunnerRecord record(runner);
    // The first statement makes a value about six times the bound. The second passes the bound
    // already in its innermost zeroblob, before hex doubles the length and replace doubles it
    // again.
    for (const char* sql :
         {"SELECT zeroblob(100000000) FROM Many", "SELECT length(replace(hex(zeroblob(400000000)),'0','00'))"}) {
        SCOPED_TRACE(sql);
        record.Reset();
        runner.Start(file, 1, QString::fromLatin1(sql), 500);
        // Waiting for the end as well as for a failure lets a query that wrongly succeeds fall
        // through to the expectations below.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !record.failure.isEmpty() || record.atEnd; }));
        EXPECT_FALSE(record.cancelled);
        EXPECT_TRUE(record.failure.startsWith(
            QLatin1String("A value of the query is larger than 16 MB, the most a value may take here")))
            << record.failure.toStdString();
        EXPECT_FALSE(runner.Running());
    }

    // A text that printf would make larger comes out empty (SQLite's printf drops it).
    record.Reset();
    std::vector<QVariantList> values;
    // A second listener on the same signal, since the record keeps only the page sizes and this
    // case needs the value itself.
    QObject::connect(&runner, &UserQueryRunner::RowsRead, &runner,
                     [&values](const std::vector<QVariantList>& rows, bool, bool) { values = rows; });
    runner.Start(file, 1, QStringLiteral("SELECT printf('%.*c', 900000000, 'x')"), 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !record.failure.isEmpty() || record.atEnd; }));
    EXPECT_TRUE(record.failure.isEmpty()) << record.failure.toStdString();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_LE(values[0].value(0).toString().size(), UserSqlConnection::MaxValueBytes);

    // Rows of 10 MB each: a page holds what fits in the budget, the rows after it come with the next.
    record.Reset();
    std::vector<bool> full;
    QObject::connect(&runner, &UserQueryRunner::RowsRead, &runner,
                     [&full](const std::vector<QVariantList>&, bool, bool f) { full.push_back(f); });
    runner.Start(file, 1, QStringLiteral("SELECT zeroblob(10485760) FROM Many WHERE IDX <= 20"), 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return record.pages.size() == 1; }));
    // The row that passes the budget still belongs to its page, hence the added one. With a budget
    // of 64 MB, for example, six rows take 60 MB and the seventh ends the page, giving 6 + 1.
    EXPECT_EQ(record.pages.front(), int(UserQueryRunner::PageBytes / 10485760) + 1);
    EXPECT_TRUE(full.front());
    EXPECT_FALSE(record.atEnd);
    int read = record.pages.front();
    // The page count is taken before each fetch, so the wait ends on a new page rather than on the
    // one already there. A failure ends the loop too and is reported after it.
    while (!record.atEnd && record.failure.isEmpty()) {
        const size_t pages = record.pages.size();
        runner.Fetch(500);
        ASSERT_TRUE(ProcessEventsUntil([&] { return record.pages.size() > pages || !record.failure.isEmpty(); }));
        read += record.pages.back();
    }
    EXPECT_TRUE(record.failure.isEmpty()) << record.failure.toStdString();
    // Exactly 20 means no row was lost or read twice where one page ends and the next begins.
    EXPECT_EQ(read, 20);
}

// Row changes and the user's own tables, views and indexes run on the program's connection; what
// reaches beyond them is refused by name, and a query is only checked there.
TEST_F(UserSqlTest, RowChangesAndTheUsersOwnTablesRunOnTheProgramsConnection)
{
    // Tables named here keep their structure: their rows may be changed, but dropping, altering or
    // indexing them is refused, as the cases further down show for Laps.
    const QStringList own{QStringLiteral("Laps")};
    // The order matters, as each statement builds on those before it. Lap '3' is inserted and
    // deleted again, so Mine receives two rows, and Mine must exist before its index and view. The
    // zeros after that insert matter too: SQLite's own change counter keeps its last value across
    // a CREATE or DROP, so the 2 must not be carried over.
    const struct
    {
        const char* sql;
        int64_t changes;
    } runs[] = {
        {"UPDATE Laps SET Extra = 0 WHERE Lap = 1", 2},
        {"insert into Laps (Number, Lap) values ('3', 2)", 1},
        {"DELETE FROM Laps WHERE Number = '3' RETURNING *", 1},
        {"CREATE TABLE Mine (A TEXT)", 0},
        {"INSERT INTO Mine SELECT Number FROM Laps", 2},
        {"CREATE INDEX MineA ON Mine (A)", 0},
        {"CREATE VIEW MineView AS SELECT A FROM Mine", 0},
        {"DROP VIEW MineView", 0},
        {"DROP INDEX MineA", 0},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.sql);
        const UserSqlChange change = RunUserSqlChange(program, QString::fromLatin1(r.sql), own);
        EXPECT_FALSE(change.Reads);
        EXPECT_EQ(change.Changes, r.changes);
    }
    EXPECT_EQ(QueryRowTexts(program, "SELECT Extra FROM Laps ORDER BY IDX"), (QStringList{"0", "0"}));
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM Mine"), QStringList{"2"});
    // A query comes back marked as a read, which tells the caller to run it elsewhere for its
    // rows.
    EXPECT_TRUE(RunUserSqlChange(program, QStringLiteral("select * from Mine"), own).Reads);

    // These run after the list above, so Mine exists and the refusals concern the operation and
    // not a missing table. The trigger has a semicolon inside its body and must still be judged as
    // one statement. ANALYZE is named by the statistics table it would create first.
    const struct
    {
        const char* sql;
        const char* refusal;
    } refused[] = {
        {"DROP TABLE Laps", "Refused: DROP TABLE Laps ("},
        {"CREATE INDEX LapsLap ON Laps (Lap)", "Refused: CREATE INDEX LapsLap ("},
        {"ALTER TABLE Laps ADD COLUMN Injected", "Refused: ALTER TABLE Laps ("},
        {"ALTER TABLE Mine RENAME TO Yours", "Refused: ALTER TABLE Mine ("},
        {"CREATE TRIGGER T AFTER INSERT ON Mine BEGIN DELETE FROM Laps; END", "Refused: CREATE TRIGGER T ("},
        {"CREATE TEMP TABLE Junk (a)", "Refused: CREATE TEMP TABLE Junk ("},
        {"CREATE TABLE sqlite_x (a)", "object name reserved for internal use"},
        {"CREATE VIRTUAL TABLE notes USING fts3(a, tokenize=evil)", "Refused: CREATE VIRTUAL TABLE notes USING fts3 ("},
        {"ATTACH DATABASE 'other.abs' AS other", "Refused: ATTACH of other.abs ("},
        {"DETACH DATABASE main", "Refused: DETACH ("},
        {"VACUUM", "Refused: VACUUM ("},
        {"VACUUM INTO 'copy.abs'", "Refused: VACUUM ("},
        {"PRAGMA writable_schema=ON", "Refused: PRAGMA writable_schema=ON ("},
        {"PRAGMA journal_mode=OFF", "Refused: PRAGMA journal_mode=OFF ("},
        {"PRAGMA user_version=7", "Refused: PRAGMA user_version=7 ("},
        {"UPDATE sqlite_master SET sql = 'x' WHERE name = 'Mine'", "table sqlite_master may not be modified"},
        {"INSERT INTO Laps (Number, Lap) SELECT load_extension('x'), 1", "Refused: the function load_extension ("},
        {"UPDATE Laps SET Number = fts3_tokenizer('simple')", "Refused: the function fts3_tokenizer ("},
        {"INSERT INTO Mine SELECT name FROM dbstat", "Refused: the table-valued function dbstat ("},
        {"UPDATE Laps SET Number = zeroblob(100000000)", "string or blob too big"},
        {"BEGIN", "Refused: transaction control (BEGIN) ("},
        {"SAVEPOINT s", "Refused: SAVEPOINT ("},
        {"ANALYZE", "Refused: CREATE TABLE sqlite_stat1 ("},
        {"UPDATE Laps SET Lap = 9; DELETE FROM Laps", "Only one query can run at a time"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql);
        try {
            RunUserSqlChange(program, QString::fromLatin1(r.sql), own);
            ADD_FAILURE() << "ran";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String(r.refusal))) << e.text().toStdString();
        }
    }
    // Nothing of it stays on the connection: the program writes and reads as before.
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM Laps WHERE Lap = 9"), QStringList{"0"});
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM Mine"), QStringList{"2"});
    EXPECT_EQ(QueryRowTexts(program, "PRAGMA journal_mode"), QStringList{"wal"});
    // One row stands for the main database alone; an attached file would add another. The count
    // must be taken before the temporary table below is made, because that adds the temp database
    // to the list.
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM pragma_database_list"), QStringList{"1"});
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), QStringList{"0"});
    // The program itself does here what the user was just refused, a temporary table and an index
    // on Laps, so the checks must have been lifted from the connection again.
    program.exec("CREATE TEMP TABLE Report (a); CREATE INDEX LapsNumber ON Laps (Number); DROP INDEX LapsNumber");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("copy.abs"))));
}

} // namespace
