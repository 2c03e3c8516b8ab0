/*
 * Tests the text and SQL side of the time card filters: reading answers typed into prompts,
 * finding the lap a comparison uses, sorting query rows in memory, and running statements that may
 * read but not write. The first tests call free functions on plain values. The later ones use a
 * fixture that builds a session database, a race model and four logged laps before the test body.
 * Statements then run on that database, and row counts show that refused ones changed nothing.
 */
#include "feed/feedinput.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/timecards/core/timecardfilters.h"
#include "reports/timecards/core/timecardtable.h"
#include "sessiondb/readonlyquery.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

TEST(TimeCardFilters, TopLapCountsArePositiveWholeNumbers)
{
    const struct
    {
        const char* answer;
        // std::nullopt marks a refused answer. The whole text has to be a number: "3; DROP TABLE
        // SessionLog" is refused and not read as 3.
        std::optional<int> laps;
    } cases[] = {
        {"3", 3},
        {" 12 ", 12},
        {"x", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"2.5", std::nullopt},
        {"3; DROP TABLE SessionLog", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTopLapCount(QString::fromLatin1(c.answer)), c.laps) << c.answer;
    EXPECT_EQ(InvalidTopLapCountMessage(QStringLiteral("x")), "Invalid Number of Laps x. Please try again.");
}

TEST(TimeCardFilters, CompareAnswersNameTwoCarsAndATime)
{
    const struct
    {
        const char* answer;
        const char* car1;
        // A missing part and an empty part differ. "12," counts as naming no second car, while
        // "12,34," gives a time that is present but empty. Commas after the second one belong to
        // the time, so "1,5" stays whole.
        std::optional<QString> car2;
        std::optional<QString> time;
    } cases[] = {
        {"12", "12", std::nullopt, std::nullopt},
        {"12,", "12", std::nullopt, std::nullopt},
        {" 12 , 34 ", "12", QStringLiteral("34"), std::nullopt},
        {"12,34,", "12", QStringLiteral("34"), QString()},
        {"12,34,1:00:00", "12", QStringLiteral("34"), QStringLiteral("1:00:00")},
        {"12,34,1,5", "12", QStringLiteral("34"), QStringLiteral("1,5")},
    };
    for (const auto& c : cases) {
        const CompareCarsAnswer split = SplitCompareCarsAnswer(QString::fromLatin1(c.answer));
        EXPECT_EQ(split.Car1, QString::fromLatin1(c.car1)) << c.answer;
        EXPECT_EQ(split.Car2, c.car2) << c.answer;
        EXPECT_EQ(split.ElapsedText, c.time) << c.answer;
    }
}

TEST(TimeCardFilters, CompareMomentIsTheFirstLapEndingAtOrAfterTheTime)
{
    // Entry 0 is the state before the first lap; laps end at 100, 200, 300 and 400; the lap in
    // progress is no lap yet.
    QList<TLapTimes> laps(6);
    // Fills entries 1 to 4, so entry 5 keeps its default values and stands for the lap in
    // progress.
    for (int i = 1; i < 5; ++i) {
        laps[i].Lap = i;
        laps[i].ElapsedTime = 100 * i;
    }
    EXPECT_EQ(CompletedLapCount(laps), 4);
    EXPECT_EQ(CompletedLapCount(laps.mid(0, 1)), 0);
    const struct
    {
        int64_t time;
        int64_t moment;
    } cases[] = {
        {150, 200}, {200, 200}, {201, 300}, {300, 300}, // within the laps
        {301, 400}, {400, 400}, {999, 400},             // at or beyond the last lap: the last lap
        {0, 400},   {-5, 400},                          // at or before the first entry: the last lap
    };
    // A lap that ends exactly at the time counts: 200 gives 200, while 201 has passed that lap and
    // gives 300.
    for (const auto& c : cases)
        EXPECT_EQ(CompareMoment(laps, c.time), c.moment) << c.time;
}

TEST(TimeCardFilters, QueryRowsSortByTwoFieldsAsTheDatabaseOrders)
{
    const QStringList columns{"Car", "Lap", "LapTime"};
    // The rows mix upper and lower case, tie at 90.5, hold a null and have a lap 10 beside laps 1
    // and 2, so the results show how text, ties, nulls and numbers are ordered.
    const std::vector<QVariantList> rows{
        {"b", qlonglong(1), 91.0}, {"A", qlonglong(2), 90.5},  {"b", qlonglong(2), QVariant()},
        {"a", qlonglong(1), 92.0}, {"B", qlonglong(10), 90.5},
    };
    const auto order = [&](const char* first, const char* second) {
        // Sorts a copy, so each call starts from the same row order. The result joins car and lap:
        // "B10" is car B, lap 10.
        std::vector<QVariantList> sorted = rows;
        SortQueryRows(columns, sorted, QString::fromLatin1(first), QString::fromLatin1(second));
        QStringList texts;
        for (const QVariantList& row : sorted)
            texts << row[0].toString() + row[1].toString();
        return texts.join(QLatin1Char(' '));
    };
    EXPECT_EQ(order("LapTime", ""), "b2 A2 B10 b1 a1"); // null first, ties keep their order
    // Descending order moves the null to the end, but the tied rows A2 and B10 keep their order
    // and are not reversed.
    EXPECT_EQ(order("LapTime DESC", ""), "a1 b1 A2 B10 b2");
    EXPECT_EQ(order("Lap", "LapTime DESC"), "a1 b1 A2 b2 B10");
    // Case is ignored: "A" and "a" are equal as cars, so the second field decides and lap 2 comes
    // before lap 1.
    EXPECT_EQ(order("Car", "Lap DESC"), "A2 a1 B10 b2 b1");
    // A field that is not among the columns leaves the rows as they were.
    EXPECT_EQ(order("Nothing", ""), "b1 A2 b2 a1 B10");
}

// A session of three cars of six laps in a session database with its session log.
class TimeCardQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // an open database.
        ASSERT_TRUE(fixture.dir.isValid());
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("queries.abs")));
        ModelBuildParams params;
        params.cars = 3;
        params.laps = 6;
        BuildRaceModel(fixture.model, params);
        // A few logged laps.
        SqlTable& log = *fixture.db.SessionLogTable;
        for (int lap = 1; lap <= 4; ++lap) {
            log.insert();
            log.setField(u"SessionCode", QStringLiteral("R"));
            log.setField(u"Number", QStringLiteral("1"));
            log.setField(u"Laps", lap);
            log.setField(u"ElapsedTime", lap * 90000);
            log.setField(u"LapTime", 90000);
            log.post();
        }
        // Can be read once the database is open; sql() and sessionLogRows() both build their
        // statements from it.
        logTable = fixture.db.SessionLogTable->tableName();
    }
    int64_t sessionLogRows()
    {
        // value(0) gives an empty text when no row came back, so a failed count reads as 0 and not
        // as the expected 4.
        return QueryRowTexts(fixture.db.Session, "SELECT COUNT(*) FROM " + logTable.toUtf8()).value(0).toLongLong();
    }
    // The SQL text with "SessionLog" naming the session log's table.
    QString sql(const char* text) const
    {
        return QString::fromLatin1(text).replace(QStringLiteral("SessionLog"), logTable);
    }

    TestDatabaseModel fixture;
    FeedInput input;
    QString logTable;
};

TEST_F(TimeCardQueries, OnlyOneStatementThatReadsRuns)
{
    const int64_t logged = sessionLogRows();
    const ReadOnlyQueryRows all = RunReadOnlyQuery(fixture.db.Session, sql("SELECT * FROM SessionLog"));
    EXPECT_EQ(logged, 4);
    EXPECT_EQ(int64_t(all.rows.size()), logged);
    EXPECT_TRUE(all.columns.contains(QStringLiteral("Number")));
    // Blanks, comments and semicolons may follow the statement.
    EXPECT_EQ(RunReadOnlyQuery(fixture.db.Session, sql("SELECT COUNT(*) AS N FROM SessionLog; -- all\n;"))
                  .rows.at(0)
                  .at(0)
                  .toLongLong(),
              logged);

    // Writes are refused, and so is whatever follows a first SELECT, be it a statement or plain
    // garbage.
    for (const char* refused : {
             "DELETE FROM SessionLog",
             "UPDATE SessionLog SET Laps = 0",
             "DROP TABLE SessionLog",
             "SELECT 1; DELETE FROM SessionLog",
             "SELECT 1; garbage",
             "BEGIN",
             "CREATE TABLE Junk (A INTEGER)",
         }) {
        EXPECT_THROW(RunReadOnlyQuery(fixture.db.Session, sql(refused)), SqlError) << refused;
        // Counting after each statement catches one that throws but has already done its work.
        EXPECT_EQ(sessionLogRows(), logged) << refused;
    }
    EXPECT_FALSE(fixture.db.Session.tableExists(QStringLiteral("Junk")));
    // An error of the database tells what the database says.
    try {
        RunReadOnlyQuery(fixture.db.Session, QStringLiteral("SELECT * FROM NoSuchTable"));
        ADD_FAILURE() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("NoSuchTable"))) << e.text().toStdString();
    }
}

TEST_F(TimeCardQueries, TopLapsKeepEachCarsFastestLaps)
{
    // The model has three cars and the card takes two of them, so the results below must name
    // exactly two.
    TimeCardTable card(fixture.model, fixture.db, input, 1);
    card.RefreshTimeCard(QStringLiteral("1,2"));
    ASSERT_NE(card.Table(), nullptr);
    const QString table = card.Table()->name();
    const ReadOnlyQueryRows all = RunReadOnlyQuery(fixture.db.Session, TimeCardAllRowsSql(table));
    const ReadOnlyQueryRows top = RunReadOnlyQuery(fixture.db.Session, TimeCardTopLapsSql(table, 3));
    // The positions found here are used for the rows of the other queries as well, which relies on
    // them returning the same columns in the same order.
    const int car = int(all.columns.indexOf(QStringLiteral("Car")));
    const int lapTime = int(all.columns.indexOf(QStringLiteral("LapTime")));
    ASSERT_GE(car, 0);
    std::map<QString, std::vector<double>> allTimes, topTimes;
    // Laps without a time are left out, because a null would read as 0 and pass for the fastest
    // lap.
    for (const QVariantList& row : all.rows)
        if (!row[lapTime].isNull())
            allTimes[row[car].toString()].push_back(row[lapTime].toDouble());
    for (const QVariantList& row : top.rows)
        topTimes[row[car].toString()].push_back(row[lapTime].toDouble());
    ASSERT_EQ(topTimes.size(), 2u);
    for (auto& [number, times] : allTimes) {
        std::sort(times.begin(), times.end());
        // Cuts the sorted times to the three fastest. With fewer than three, resize would pad with
        // 0 and the comparison would fail, so the cars need at least three timed laps.
        times.resize(3);
        std::vector<double> kept = topTimes[number];
        // The order in which the query returns the laps is not part of the check, so both sides
        // are sorted.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, times) << number.toStdString();
    }
    const ReadOnlyQueryRows green = RunReadOnlyQuery(fixture.db.Session, TimeCardGreenLapsSql(table));
    const ReadOnlyQueryRows other = RunReadOnlyQuery(fixture.db.Session, TimeCardNonGreenLapsSql(table));
    const int flag = int(all.columns.indexOf(QStringLiteral("Flag")));
    for (const QVariantList& row : green.rows)
        EXPECT_EQ(row[flag].toString(), "G");
    for (const QVariantList& row : other.rows)
        EXPECT_NE(row[flag].toString(), "G");
    // Without a single green row the loop over the green rows would pass and prove nothing.
    EXPECT_GT(green.rows.size(), 0u);
}

} // namespace
