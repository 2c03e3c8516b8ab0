/*
 * Compares the tables of a newly opened session database with fixed expectations for their
 * columns, declared types, indexes and current order. The fixture opens the database in a
 * temporary directory for each test, and the tests read the schema back from the database itself,
 * so they see what was really created. Index names in that schema differ from the short names used
 * in the expectations; SqlIndexName and TableIndexName translate between the two.
 */
#include "sessiondb/catalogue.h"
#include "sessiondb/sessiondatabase.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running, so the tests can use db without
        // checking that it is open.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("c.abs")));
    }

    SqlTableSchema read(const SqlTable& table)
    {
        return ReadTableSchema(table.database(), table.tableName(), table.schemaName());
    }

    // Looks up an index by its short name, which is first turned into the name used in the
    // database. Returns null if there is none. The result points into the schema passed in, so
    // that schema has to outlive it; do not pass a temporary.
    static const SqlIndex* findIndex(const SqlTableSchema& s, const QString& name)
    {
        for (const SqlIndex& i : s.indexes)
            if (i.name == SqlIndexName(s.name, name))
                return &i;
        return nullptr;
    }

    // Writes the columns in index order, marking only the descending ones, as in "Laps,ElapsedTime
    // DESC".
    static QString describe(const SqlIndex& index)
    {
        QStringList parts;
        for (const SqlIndexColumn& c : index.columns)
            parts << c.name + (c.descending ? QStringLiteral(" DESC") : QString());
        return parts.join(QLatin1Char(','));
    }

    // Declared before db, so it is destroyed after it: the database goes first and the directory
    // with its file is removed last.
    QTemporaryDir dir;
    SessionDatabase db;
};

TEST_F(CatalogueTest, EveryTableHasItsColumnsInOrder)
{
    struct Expect
    {
        const char* table;
        int columns;
        const char* spot; // "name:type" of a few columns
    };
    const Expect cases[] = {
        {"Competitors", 25, "IDX:INTEGER,Nation:VARCHAR(3),FuelEconomy_Y:DOUBLE"},
        {"Session", 48,
         "TOD:BIGINT,TimeStamp:DATETIME,QRank:INTEGER,RainYesterday:DOUBLE,WUTime:BIGINT,"
         "L4Time:BIGINT,QTime:INTEGER,QLaps:INTEGER,QStatus:INTEGER"},
        {"SessionLog", 45, "Driver:VARCHAR(50),ClassLeaderLap:INTEGER,WindChill:DOUBLE,RainYesterday:DOUBLE"},
        {"SessionInfo", 23,
         "StartDate:BIGINT,StartDateTime:DATETIME,Sections:INTEGER,TimeDivisor:INTEGER,ClockTOD:DATETIME,"
         "ClockElapsed:DOUBLE,TimeLines:VARCHAR(2000),FeedTail:VARCHAR(1024),ClockRemaining:DOUBLE"},
        {"SectionInfo", 7, "Name:VARCHAR(4),End:VARCHAR(6)"},
        {"SectionLog", 17, "Section:VARCHAR(5),LapStatus:VARCHAR(1),TireType:VARCHAR(20),OT_Status:INTEGER"},
        {"LineCrossingLog", 20, "TimeToLine:INTEGER,OT_Event:INTEGER,OT_Remain:INTEGER,QTimeToLine:BIGINT"},
        {"Stints", 15, "StartTOD:DATETIME,EndRank:INTEGER"},
        {"FlagTimes", 17, "TOD:DATETIME,ElapsedTime:DOUBLE,Comment:VARCHAR(80)"},
        {"Weather", 12, "AmbientTemp:DOUBLE,WindSpeed:INTEGER,WindDirection:VARCHAR(3)"},
    };
    std::vector<SqlTable*> tables = db.sessionTables();
    // The weather table is not among the session tables and is added at the end. The cases are
    // matched by position, so they must keep the order of sessionTables() with Weather last.
    tables.push_back(db.WeatherTable.get());
    ASSERT_EQ(tables.size(), std::size(cases));
    for (size_t t = 0; t < tables.size(); ++t) {
        const Expect& e = cases[t];
        SCOPED_TRACE(e.table);
        ASSERT_NE(tables[t], nullptr);
        EXPECT_EQ(tables[t]->tableName(), QString::fromLatin1(e.table));
        const SqlTableSchema s = read(*tables[t]);
        // Must stop the test on a mismatch, because the loop below reads that many columns by
        // number.
        ASSERT_EQ(s.columns.size(), e.columns);
        EXPECT_EQ(s.columns.first().name, QStringLiteral("IDX"));
        EXPECT_TRUE(s.columns.first().primaryKey);
        const CatalogueTable* def = FindCatalogueTable(s.name);
        ASSERT_NE(def, nullptr);
        // The catalogue may define more columns than the table has, but the ones they share must
        // have the same names at the same positions.
        ASSERT_GE(def->columns.size(), e.columns);
        for (int c = 0; c < e.columns; ++c)
            EXPECT_EQ(s.columns[c].name, def->columns[c].name);
        for (const QString& spot : QString::fromLatin1(e.spot).split(QLatin1Char(','))) {
            // Splits at the first colon: "Nation:VARCHAR(3)" gives the name "Nation" and the type
            // "VARCHAR(3)". A type with a comma in it could not be listed, since the comma
            // separates the entries.
            const QString name = spot.section(QLatin1Char(':'), 0, 0);
            auto it =
                std::find_if(s.columns.cbegin(), s.columns.cend(), [&](const SqlColumn& c) { return c.name == name; });
            ASSERT_NE(it, s.columns.cend()) << name.toStdString();
            EXPECT_EQ(it->declaredType, spot.section(QLatin1Char(':'), 1)) << name.toStdString();
        }
    }
}

TEST_F(CatalogueTest, IndexesAndCurrentOrder)
{
    struct Expect
    {
        SqlTable* table;
        const char* indexes; // "Name=Columns" separated by ';', in creation order
        const char* current;
    };
    // "Primary" is the current order of tables on which no other index is selected, even if they
    // have some, as SectionLog does.
    const Expect cases[] = {
        {db.CompetitorsTable.get(), "Number=Number", "Number"},
        {db.SessionTable.get(), "Rank=Rank;CRank=OverallRank;Number=Number;Laps=Laps;RRank=Laps,ElapsedTime DESC",
         "Rank"},
        {db.SessionLogTable.get(), "Rank=Rank;CRank=OverallRank;RRank=Laps,ElapsedTime DESC", "Rank"},
        {db.SessionInfoTable.get(), "", "Primary"},
        {db.SectionInfoTable.get(), "ID=ID", "Primary"},
        {db.SectionLogTable.get(),
         "Number=Number;LastSection=ElapsedTime DESC;FastSection=SectionTime;Lap=Lap;Section=Section;"
         "CarLap=Number,Lap,Section",
         "Primary"},
        {db.LineCrossingLogTable.get(),
         "Number=Number;LastLine=ElapsedTime DESC;ElapsedTime=ElapsedTime;TimeLine=TimeLine", "Primary"},
        {db.StintsTable.get(),
         "Number=Number;Car=Number,StartTime,EndTime;CarStart=Number,StartLap;CarEnd=Number,EndLap", "Primary"},
        {db.FlagTimesTable.get(), "Flag=TrackStatus;TOD=TOD", "TOD"},
        {db.WeatherTable.get(), "TOD=TOD", "TOD"},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.table->tableName().toStdString());
        const SqlTableSchema s = read(*e.table);
        QStringList found;
        // Joined into one string, the indexes are compared by name, columns, direction and order
        // of creation at once. A table without indexes gives an empty string.
        for (const SqlIndex& i : s.indexes)
            found << TableIndexName(s.name, i.name) + QLatin1Char('=') + describe(i);
        EXPECT_EQ(found.join(QLatin1Char(';')), QString::fromLatin1(e.indexes));
        EXPECT_EQ(e.table->currentIndex(), QString::fromLatin1(e.current));
    }
}

// Read from its end, this index gives the race order: most laps first and, for equal laps, the
// shortest time first. Cars with 9 laps in 880.0, 10 in 900.0 and 10 in 890.5 are stored in just
// that order, so the leader is the last entry.
TEST_F(CatalogueTest, RankOfLapsThenElapsedDescending)
{
    const SqlTableSchema session = read(*db.SessionTable);
    const SqlIndex* rrank = findIndex(session, QStringLiteral("RRank"));
    ASSERT_NE(rrank, nullptr);
    ASSERT_EQ(rrank->columns.size(), 2);
    EXPECT_EQ(rrank->columns[0].name, QStringLiteral("Laps"));
    EXPECT_FALSE(rrank->columns[0].descending);
    EXPECT_EQ(rrank->columns[1].name, QStringLiteral("ElapsedTime"));
    EXPECT_TRUE(rrank->columns[1].descending);
    // Two cars can have the same laps and time, so a unique index would refuse the second one.
    EXPECT_FALSE(rrank->unique);
}

} // namespace
