#include "sessiondb/sqlite.h"
#include "sessiondb/userqueryrunner.h"
#include "sessiondb/usersql.h"
#include "support/manualtickclock.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kLapsSchema = "CREATE TABLE Laps (IDX INTEGER PRIMARY KEY AUTOINCREMENT, Number TEXT, Lap INTEGER "
                               "NOT NULL, Extra INTEGER DEFAULT 7)";

// The program's connection to a session file, and the user connection beside it.
class UserSqlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("live.abs"));
        program.open(file);
        program.exec(kLapsSchema + ";INSERT INTO Laps (Number, Lap, Extra) VALUES ('1', 1, 1), ('2', 1, 2);");
        user.open(file);
    }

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

    QTemporaryDir dir;
    QString file;
    SqlDatabase program{QStringLiteral("VoR")};
    UserSqlConnection user;
};

TEST_F(UserSqlTest, QueriesThatReadRunWithTheirRows)
{
    EXPECT_EQ(rows("select Number, Lap from Laps order by IDX; -- both\n;"), (QStringList{"1|1", "2|1"}));
    EXPECT_EQ(rows("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3) SELECT sum(x) FROM n"),
              QStringList{"6"});
    EXPECT_EQ(rows("PRAGMA table_info(Laps)").size(), 4);
    EXPECT_EQ(rows("PRAGMA user_version"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT upper(Number) || '-' || abs(-Lap) FROM Laps WHERE IDX = 1"), QStringList{"1-1"});
    const UserSqlQuery typed = user.prepareUser("SELECT Number, Lap * 2 AS Twice FROM Laps");
    EXPECT_EQ(typed.Columns, (QStringList{"Number", "Twice"}));
    EXPECT_EQ(typed.DeclaredTypes, (QStringList{"TEXT", ""}));
    // Rows the program commits later are read by the next statement.
    program.exec("INSERT INTO Laps (Number, Lap) VALUES ('3', 2)");
    EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"3"});
}

TEST_F(UserSqlTest, StatementsThatWouldReachBeyondAReadAreRefusedNamingWhatTheyDo)
{
    const QByteArray schemaBefore =
        QueryRowTexts(program, "SELECT sql FROM sqlite_master WHERE name = 'Laps'").join("").toUtf8();
    const struct
    {
        const char* sql;
        const char* named;
    } cases[] = {
        // A tokenizer at an address of the statement's choosing, and the call through it.
        {"SELECT hex(fts3_tokenizer('simple'))", "the function fts3_tokenizer"},
        {"SELECT fts3_tokenizer('evil', X'4141414141414141')", "the function fts3_tokenizer"},
        {"CREATE VIRTUAL TABLE notes USING fts3(a, tokenize=evil)", "sqlite_master (CREATE VIRTUAL TABLE notes"},
        // A rewrite of the stored schema.
        {"PRAGMA writable_schema=ON", "PRAGMA writable_schema=ON"},
        {"UPDATE sqlite_master SET sql='CREATE TABLE Laps(IDX INTEGER PRIMARY KEY, Car TEXT, Lap INTEGER, Injected)' "
         "WHERE name='Laps'",
         "sqlite_master"},
        // Settings that would outlive the statement.
        {"PRAGMA query_only=ON", "PRAGMA query_only=ON"},
        {"PRAGMA journal_mode=OFF", "PRAGMA journal_mode=OFF"},
        {"PRAGMA synchronous=OFF", "PRAGMA synchronous=OFF"},
        {"PRAGMA locking_mode=EXCLUSIVE", "PRAGMA locking_mode=EXCLUSIVE"},
        {"PRAGMA user_version=5", "PRAGMA user_version=5"},
        // Writes, files and transactions.
        {"UPDATE Laps SET Extra = 0 WHERE Lap = 1", "UPDATE of Laps"},
        {"DELETE FROM Laps", "DELETE from Laps"},
        {"INSERT INTO Laps (Number, Lap) VALUES ('9', 9)", "INSERT into Laps"},
        {"DROP TABLE Laps", "sqlite_master (DROP TABLE Laps)"},
        {"CREATE TEMP TABLE Junk (a)", "sqlite_temp_master (CREATE TEMP TABLE Junk"},
        {"ATTACH DATABASE 'other.abs' AS other", "ATTACH"},
        {"DETACH DATABASE main", "DETACH"},
        {"SELECT load_extension('x')", "the function load_extension"},
        {"BEGIN", "transaction control"},
        {"SAVEPOINT s", "SAVEPOINT"},
        {"SELECT 1; DELETE FROM Laps", "Only one query"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            rows(QString::fromLatin1(c.sql));
            ADD_FAILURE() << "ran";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.named))) << e.text().toStdString();
        }
    }
    // Nothing reached the program's connection or the file: it writes as before, its schema is the same.
    program.exec("INSERT INTO Laps (Number, Lap) VALUES ('3', 2)");
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM Laps"), QStringList{"3"});
    EXPECT_EQ(QueryRowTexts(program, "PRAGMA query_only"), QStringList{"0"});
    EXPECT_EQ(QueryRowTexts(program, "PRAGMA journal_mode"), QStringList{"wal"});
    EXPECT_EQ(QueryRowTexts(program, "SELECT sql FROM sqlite_master WHERE name = 'Laps'").join("").toUtf8(),
              schemaBefore);
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM pragma_database_list"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT count(*) FROM Laps"), QStringList{"3"});
}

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
    EXPECT_EQ(QueryRowTexts(program, "SELECT count(*) FROM pragma_table_info('Laps')"), QStringList{"4"});
}

TEST_F(UserSqlTest, AReportTableOfTheProgramsConnectionIsReadThroughItsCopy)
{
    UserSqlTable card;
    card.Name = QStringLiteral("TimeCard_1");
    card.Columns = {QStringLiteral("Car"), QStringLiteral("LapTime")};
    card.Types = {QStringLiteral("VARCHAR(10)"), QStringLiteral("DOUBLE")};
    card.Rows = {{QStringLiteral("7"), 83.5}, {QStringLiteral("8"), 84.25}};
    user.shareTable(card);
    EXPECT_EQ(rows("SELECT Car FROM TimeCard_1 T1 JOIN Laps L ON L.Number = '1' WHERE LapTime > 84"), QStringList{"8"});
    card.Rows.pop_back();
    user.shareTable(card); // made again with the rows of now
    EXPECT_EQ(rows("SELECT count(*) FROM TimeCard_1"), QStringList{"1"});
    // The copy is not the user's to change.
    EXPECT_THROW(rows("DELETE FROM TimeCard_1"), SqlError);
}

// Waits for the runner's signals, recording them.
struct RunnerRecord
{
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
    program.exec("CREATE TABLE Many (IDX INTEGER PRIMARY KEY, V INTEGER);"
                 "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1200) "
                 "INSERT INTO Many (V) SELECT x FROM n");
    UserQueryRunner runner;
    RunnerRecord record(runner);
    runner.Start(file, 1, QStringLiteral("SELECT * FROM Many"), 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return record.pages.size() == 1; }));
    EXPECT_EQ(record.columns, (QStringList{"IDX", "V"}));
    EXPECT_FALSE(record.atEnd);
    EXPECT_TRUE(runner.Running());
    // The program writes while the query is open between its pages.
    program.exec("INSERT INTO Many (V) VALUES (0)");
    runner.Fetch(500);
    runner.Fetch(500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return record.atEnd; }));
    EXPECT_EQ(record.pages, (std::vector<int>{500, 500, 200})); // the rows of the query's start
    EXPECT_FALSE(runner.Running());

    // A query that would run for ever stops when cancelled.
    record.Reset();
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

} // namespace
