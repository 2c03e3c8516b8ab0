// A table handle answers some locates without asking SQLite (a filter of the stored keys, a memo
// of located rows): its answers must be SQLite's own wherever they could differ.

#include "sessiondb/catalogue.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Column names are matched to the values of a locate by position, so these lists and the helpers
// that build the keys, sectionKey and running, must keep the same order.
const QString SectionKeys = QStringLiteral("SessionCode;Number;TransponderID;Section;Lap;SectionTime");
const QString RunningStint = QStringLiteral("SessionCode;Number;StartLap;EndLap");
const QString SessionKey = QStringLiteral("SessionCode;Number");

// Runs a table handle and plain SQL side by side on a temporary file. Most tests compare the two
// answers; the trace callback counts statements for those that also require an answer to come
// without SQL. The counters run on from the start of a test, so a test sets them to 0 just before
// the stretch it measures.
class LocateWithoutSqlTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(file());
        // The trace belongs to the connection, so it has to be set again after the file is
        // reopened. Cases that close and open the database themselves don't do so, and therefore
        // can't use the counters afterwards.
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &LocateWithoutSqlTest::countProbe, this);
    }

    QString file() const { return dir.filePath(QStringLiteral("k.abs")); }

    // A new empty file, without handles.
    void reopenEmpty()
    {
        // The handles work on this connection, so they go before it is closed.
        tables.clear();
        db.close();
        // The empty suffix is the database itself; the other two are SQLite's write-ahead log and
        // its shared-memory index, which belong to the deleted file and must not meet the new one.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(file() + QLatin1String(suffix));
        db.open(file());
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &LocateWithoutSqlTest::countProbe, this);
    }

    // A catalogue table of the file, opened through a handle of its own.
    SqlTable& open(const QString& name)
    {
        // The name must be one the catalogue has, since the definition is used without a test.
        const CatalogueTable* def = FindCatalogueTable(name);
        // The vector holds pointers, so a reference returned earlier stays valid when a further
        // handle makes the vector grow.
        tables.push_back(std::make_unique<SqlTable>(db, name));
        SqlTable& t = *tables.back();
        t.setSelectiveColumns(def->selectiveColumns);
        // An existing table is kept with its rows, which lets a case open a second handle on it or
        // come back to it after reopening the file.
        if (!t.exists())
            t.create(CatalogueSchema(*def));
        t.setCurrentIndex(def->currentIndex);
        t.open();
        // Of the tables used here, SectionLog alone has its rows held back until the commit; in
        // the others an insert isn't set to wait.
        t.setRowsWaitForCommit(name == QLatin1String("SectionLog"));
        return t;
    }

    // The locate of the handle, then SQLite's first match in the handle's index order: the same
    // row, with the same values in every column.
    void expectAsSqlite(SqlTable& t, const QString& columns, const QVariantList& values)
    {
        // The handle answers before the comparison query is run. The locate also leaves the handle
        // on the row it found, and several cases go straight on to edit that row.
        const bool found = t.locate(columns, values);
        const int64_t row = found ? t.rowId() : -1;
        QByteArray sql = "SELECT rowid, * FROM " + QuoteSqlName(t.tableName()).toUtf8() + " WHERE ";
        const QStringList names = columns.split(QLatin1Char(';'));
        // IS rather than = because a key may hold NULL, such as the missing EndLap of a running
        // stint; NULL = NULL isn't true in SQL and would match no row.
        for (qsizetype i = 0; i < names.size(); ++i)
            sql += (i ? " AND " : "") + QuoteSqlName(names[i]).toUtf8() + " IS ?";
        // Several rows may share a key. The handle's own order clause decides which is first, so
        // the comparison follows whatever index is current.
        sql += " ORDER BY " + t.orderByClause().toUtf8() + " LIMIT 1";
        SqlStatement q = t.database().prepare(sql);
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bind(int(i + 1), values[i]);
        const bool sqliteFound = q.step();
        // Both sides use -1 for no row, so finding nothing is compared too. A failure leaves this
        // helper but not the case that called it.
        ASSERT_EQ(row, sqliteFound ? q.int64(0) : -1) << qPrintable(columns);
        if (!found)
            return;
        // The query has the rowid in front, so column c of the handle is column c + 1 there. The
        // type is compared besides the text, as an integer 7 and a text 7 would otherwise pass for
        // the same value.
        for (int c = 0; c < t.columnNames().size(); ++c) {
            const QVariant mine = t.field(c);
            const QVariant theirs = q.value(c + 1);
            EXPECT_EQ(mine.typeId(), theirs.typeId()) << qPrintable(t.columnNames()[c]);
            EXPECT_EQ(mine.toString(), theirs.toString()) << qPrintable(t.columnNames()[c]);
        }
    }

    // Session, transponder and section are fixed and must agree with sectionKey. Two calls with
    // the same arguments write twins that differ in nothing but their row number, which is what
    // the tests of duplicate keys rely on.
    static void insertSection(SqlTable& t, const QString& car, int lap, int time)
    {
        t.insert();
        t.setField(u"SessionCode", QStringLiteral("R1"));
        t.setField(u"Number", car);
        t.setField(u"TransponderID", 4400);
        t.setField(u"Section", QStringLiteral("S1"));
        t.setField(u"Lap", lap);
        t.setField(u"SectionTime", time);
        t.setField(u"ElapsedTime", qlonglong(lap) * 100000);
        t.post();
    }

    static QVariantList sectionKey(const QString& car, int lap, int time)
    {
        return {QStringLiteral("R1"), car, 4400, QStringLiteral("S1"), lap, time};
    }

    // Without an end lap the field is set to NULL, and the row is then the one that running finds
    // for the same car and start lap. With an end lap, as in 5 to 9, running doesn't match it.
    static void insertStint(SqlTable& t, const QString& car, int startLap, QVariant endLap = QVariant())
    {
        t.insert();
        t.setField(u"SessionCode", QStringLiteral("R1"));
        t.setField(u"Number", car);
        t.setField(u"StartLap", startLap);
        t.setField(u"EndLap", endLap);
        t.setField(u"StartTOD", 0.5);
        t.setField(u"Status", QStringLiteral("RUNNING"));
        t.post();
    }

    static QVariantList running(const QString& car, int startLap)
    {
        return {QStringLiteral("R1"), car, startLap, QVariant()};
    }

    // The last row by number, then SQLite's: the same row, with the same values in every column.
    void expectLastAsSqlite(SqlTable& t)
    {
        // last goes by the handle's current index while the query goes by row number, so the
        // caller has to make Primary current first.
        const bool found = t.last();
        const int64_t row = found ? t.rowId() : -1;
        SqlStatement q = t.database().prepare("SELECT rowid, * FROM " + QuoteSqlName(t.tableName()).toUtf8() +
                                              " ORDER BY rowid DESC LIMIT 1");
        const bool sqliteFound = q.step();
        ASSERT_EQ(row, sqliteFound ? q.int64(0) : -1);
        if (!found)
            return;
        for (int c = 0; c < t.columnNames().size(); ++c) {
            const QVariant mine = t.field(c);
            const QVariant theirs = q.value(c + 1);
            EXPECT_EQ(mine.typeId(), theirs.typeId()) << qPrintable(t.columnNames()[c]);
            EXPECT_EQ(mine.toString(), theirs.toString()) << qPrintable(t.columnNames()[c]);
        }
    }

    // A new flag period's row, or an edit of the last one, as the flag messages write them.
    static void writeFlagRow(SqlTable& t, bool newPeriod, const QString& status, double duration)
    {
        // The last row is wanted by number, whatever index is shown, so Primary is made current
        // for the search and the former index is put back before the write. The edit that follows
        // relies on the handle still being on the row that last found.
        const QString shown = t.currentIndex();
        t.setCurrentIndex(QStringLiteral("Primary"));
        // For a new period last isn't called at all. If an edit is asked for but the table is
        // empty, the row is inserted instead.
        const bool found = !newPeriod && t.last();
        t.setCurrentIndex(shown);
        if (found)
            t.edit();
        else
            t.insert();
        t.setField(u"SessionCode", QStringLiteral("R1"));
        t.setField(u"TrackStatus", status);
        t.setField(u"Duration", duration);
        t.setField(u"GreenLaps", int(duration));
        t.post();
    }

    // SQLite calls this as a statement starts, with the fixture as its context pointer. A probe is
    // recognised by the text of the handle's own lookup: it selects the rowid with all columns and
    // names its index with INDEXED BY. Changing that text in the handle would leave the probe
    // count at 0 and make the checks on it pass without meaning. Reads count whatever begins with
    // SELECT, probes and the comparison queries of this fixture included.
    static int countProbe(unsigned, void* fixture, void* statement, void*)
    {
        auto* f = static_cast<LocateWithoutSqlTest*>(fixture);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::strstr(sql, "SELECT rowid, *") && std::strstr(sql, "INDEXED BY"))
            ++f->probes;
        if (sql && std::strncmp(sql, "SELECT", 6) == 0)
            ++f->reads;
        return 0;
    }

    // Destroyed from the bottom up: the handles, then the connection they use, then the directory
    // with the file.
    QTemporaryDir dir;
    SqlDatabase db{QStringLiteral("VoR")};
    std::vector<std::unique_ptr<SqlTable>> tables;
    int probes = 0;
    int reads = 0; // statements that read rows
};

// Each case brings the handle to a point where what it remembers could be out of date, then
// compares its answer with SQLite's. An ASSERT inside a case ends that case alone; the next one
// starts again with an empty file.
TEST_F(LocateWithoutSqlTest, AnswersAreSqlitesWhereTheyCouldDiffer)
{
    struct Case
    {
        const char* name;
        std::function<void(LocateWithoutSqlTest&)> run;
    };
    const std::vector<Case> cases = {
        {"a key stored in an earlier drain comes before its waiting twin",
         [](LocateWithoutSqlTest& f) {
             SqlTable& t = f.open(QStringLiteral("SectionLog"));
             {
                 SqlBatch batch(f.db);
                 // Asked before the row exists, so that the handle has met the key as absent.
                 f.expectAsSqlite(t, SectionKeys, sectionKey(QStringLiteral("7"), 1, 100));
                 insertSection(t, QStringLiteral("7"), 1, 100);
                 batch.commit();
             }
             SqlBatch batch(f.db);
             // The twin waits for the commit while the first row is already stored. Both match the
             // key, and the stored one is first, so finding the waiting row would be wrong.
             insertSection(t, QStringLiteral("7"), 1, 100);
             f.expectAsSqlite(t, SectionKeys, sectionKey(QStringLiteral("7"), 1, 100));
         }},
        {"rows written by plain SQL",
         [](LocateWithoutSqlTest& f) {
             SqlTable& t = f.open(QStringLiteral("SectionLog"));
             SqlBatch batch(f.db);
             // The handle learns here that the key is absent. The INSERT that follows goes past
             // the handle, which must not go on answering from what it learned.
             f.expectAsSqlite(t, SectionKeys, sectionKey(QStringLiteral("7"), 1, 100));
             f.db.exec("INSERT INTO SectionLog (SessionCode, Number, TransponderID, Section, Lap, SectionTime) "
                       "VALUES ('R1', '7', 4400, 'S1', 1, 100)");
             f.expectAsSqlite(t, SectionKeys, sectionKey(QStringLiteral("7"), 1, 100));
             // A second way past the handle, a cached statement. The row moves from lap 1 to lap
             // 2, a key that the handle hasn't seen written.
             SqlStatement& q = f.db.cached("UPDATE SectionLog SET Lap = 2 WHERE Lap = 1");
             q.execute();
             f.expectAsSqlite(t, SectionKeys, sectionKey(QStringLiteral("7"), 2, 100));
         }},
        {"a reopened file, another connection's commit, another handle of the table",
         [](LocateWithoutSqlTest& f) {
             {
                 SqlTable& t = f.open(QStringLiteral("Stints"));
                 SqlBatch batch(f.db);
                 insertStint(t, QStringLiteral("7"), 1);
                 batch.commit();
             }
             f.db.close();
             f.db.open(f.file());
             // A new handle on a table that already has a row: car 7 must be found although this
             // handle didn't write it.
             SqlTable& t = f.open(QStringLiteral("Stints"));
             {
                 SqlBatch batch(f.db);
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
                 // Car 8 is absent at this point; the other connection then adds it between two
                 // batches, and the next batch has to see it.
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("8"), 1));
                 batch.commit();
             }
             {
                 SqlDatabase other;
                 other.open(f.file());
                 SqlTable o(other, QStringLiteral("Stints"));
                 o.open();
                 insertStint(o, QStringLiteral("8"), 1);
             }
             {
                 SqlBatch batch(f.db);
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("8"), 1));
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("9"), 1));
                 // Two handles on one connection: the second writes car 9 just after the first was
                 // told there is none, within the same batch.
                 SqlTable& second = f.open(QStringLiteral("Stints"));
                 insertStint(second, QStringLiteral("9"), 1);
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("9"), 1));
             }
         }},
        {"rollbacks of a savepoint and of the transaction",
         [](LocateWithoutSqlTest& f) {
             SqlTable& t = f.open(QStringLiteral("Stints"));
             {
                 SqlBatch batch(f.db);
                 insertStint(t, QStringLiteral("7"), 1);
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
                 {
                     // Left without a commit, so the edit is undone at the end of the block while
                     // the outer batch lives on.
                     SqlTransaction inner(f.db);
                     ASSERT_TRUE(t.locate(RunningStint, running(QStringLiteral("7"), 1)));
                     t.edit();
                     t.setField(u"Class", QStringLiteral("GT"));
                     t.setField(u"StartLap", 2);
                     t.post();
                     f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 2));
                 }
                 // After the rollback the row is back at start lap 1, and lap 2, found a moment
                 // ago, must be gone again.
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
                 f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 2));
                 batch.commit();
             }
             {
                 // Class isn't part of the key, so the locate finds the row either way. It is the
                 // comparison of every column that would show a P2 kept from the undone edit.
                 SqlTransaction rolledBack(f.db);
                 ASSERT_TRUE(t.locate(RunningStint, running(QStringLiteral("7"), 1)));
                 t.edit();
                 t.setField(u"Class", QStringLiteral("P2"));
                 t.post();
             }
             SqlBatch batch(f.db);
             f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
         }},
        {"edits that change a key column, of the located row and of another",
         [](LocateWithoutSqlTest& f) {
             SqlTable& t = f.open(QStringLiteral("Stints"));
             SqlBatch batch(f.db);
             // The first row runs from lap 1; the second, 5 to 9, is there to be given the first
             // one's key later.
             insertStint(t, QStringLiteral("7"), 1);
             insertStint(t, QStringLiteral("7"), 5, 9);
             f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
             // Edits the row that the check above has just located. Its key goes from no end lap
             // to 4, so the old key must fail and the new one succeed.
             t.edit();
             t.setField(u"EndLap", 4);
             t.post();
             f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
             f.expectAsSqlite(t, RunningStint, {QStringLiteral("R1"), QStringLiteral("7"), 1, 4});
             // The later row takes the key the first one had.
             ASSERT_TRUE(t.locate(QStringLiteral("StartLap"), {5}));
             t.edit();
             t.setField(u"StartLap", 1);
             t.setField(u"EndLap", 4);
             t.post();
             f.expectAsSqlite(t, RunningStint, {QStringLiteral("R1"), QStringLiteral("7"), 1, 4});
             // A new row with the key of a located one: the first in index order is found.
             insertStint(t, QStringLiteral("7"), 1, 4);
             f.expectAsSqlite(t, RunningStint, {QStringLiteral("R1"), QStringLiteral("7"), 1, 4});
             // Three rows now hold laps 1 to 4. With one of them deleted, the answer has to be the
             // first of the two that remain.
             ASSERT_TRUE(t.locate(QStringLiteral("StartLap"), {1}));
             t.deleteRow();
             f.expectAsSqlite(t, RunningStint, {QStringLiteral("R1"), QStringLiteral("7"), 1, 4});
         }},
        {"a later row first in the current index order",
         [](LocateWithoutSqlTest& f) {
             SqlTable& t = f.open(QStringLiteral("Session")); // ordered by Rank
             SqlBatch batch(f.db);
             // The row of rank 5 is written first and located in the second round; then rank 1 is
             // written with the same key. From then on rank 1 is the answer, although it came
             // later.
             for (int rank : {5, 1}) {
                 f.expectAsSqlite(t, SessionKey, {QStringLiteral("R1"), QStringLiteral("7")});
                 t.insert();
                 t.setField(u"SessionCode", QStringLiteral("R1"));
                 t.setField(u"Number", QStringLiteral("7"));
                 t.setField(u"Rank", rank);
                 t.post();
             }
             f.expectAsSqlite(t, SessionKey, {QStringLiteral("R1"), QStringLiteral("7")});
             t.edit();
             // Moves the located row from rank 1 to 9, behind the row of rank 5, which must now be
             // found. Rank isn't in the search key, yet editing it changes the answer.
             t.setField(u"Rank", 9);
             t.post();
             f.expectAsSqlite(t, SessionKey, {QStringLiteral("R1"), QStringLiteral("7")});
         }},
        {"values as each column stores them, edited after a locate",
         [](LocateWithoutSqlTest& f) {
             SqlTable& t = f.open(QStringLiteral("Session"));
             SqlBatch batch(f.db);
             // Car 7 gets values whose storing the handle knows, car 8 numbers for a text column
             // and texts for number columns (what the column makes of them is read back).
             for (const QString& car : {QStringLiteral("7"), QStringLiteral("8")}) {
                 t.insert();
                 t.setField(u"SessionCode", QStringLiteral("R1"));
                 t.setField(u"Number", car);
                 t.post();
             }
             const double nan = std::numeric_limits<double>::quiet_NaN();
             // Values chosen for what SQLite's column types do to them: 3.0 becomes an integer in
             // an INTEGER column and 2.5 doesn't, NaN is stored as NULL, and the two large doubles
             // are 2^63, just beyond a 64-bit integer, and -2^63, the smallest one.
             const std::vector<QVariant> values = {3.0,
                                                   2.5,
                                                   -0.0,
                                                   nan,
                                                   1e300,
                                                   9.2233720368547758e18,
                                                   -9.2233720368547758e18,
                                                   7,
                                                   qlonglong(-9),
                                                   true,
                                                   QVariant(),
                                                   QString::fromUtf8("Zoë"),
                                                   QString(),
                                                   QByteArray("\xe9t\xe9")};
             for (const QVariant& value : values) {
                 const bool text = value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
                 for (const QString& car : {QStringLiteral("7"), QStringLiteral("8")}) {
                     // Puts the handle on the row for the edit and at the same time checks what
                     // the previous value became. The last value has no next round, hence the two
                     // checks after the loop.
                     f.expectAsSqlite(t, SessionKey, {QStringLiteral("R1"), car});
                     t.edit();
                     // True when car and value kind agree. Car 7 with a text takes this branch and
                     // with 2.5 the other, so its values suit the columns. Car 8 with 2.5 comes
                     // here, a number into text columns, and with a text goes to the number
                     // columns.
                     if ((car == QLatin1String("7")) == text) {
                         t.setField(u"Class", value);
                         t.setField(u"WindDirection", value);
                         if (value.typeId() == QMetaType::QString)
                             t.setField(u"Status", value.toString());
                     } else {
                         // DATETIME, INTEGER, BIGINT and DOUBLE columns.
                         for (const char16_t* column : {u"TimeStamp", u"Laps", u"TOD", u"TrackTemp"})
                             t.setField(column, value);
                         // The same value again, passed as a plain double instead of a QVariant;
                         // the string above and the int below are treated alike.
                         if (value.typeId() == QMetaType::Double) {
                             t.setField(u"AmbTemp", value.toDouble());
                             t.setField(u"WUTime", value.toDouble());
                         }
                         if (value.typeId() == QMetaType::Int)
                             t.setField(u"Rank", value.toInt());
                     }
                     t.post();
                 }
             }
             f.expectAsSqlite(t, SessionKey, {QStringLiteral("R1"), QStringLiteral("7")});
             f.expectAsSqlite(t, SessionKey, {QStringLiteral("R1"), QStringLiteral("8")});
         }},
        {"an emptied table",
         [](LocateWithoutSqlTest& f) {
             SqlTable& t = f.open(QStringLiteral("Stints"));
             SqlBatch batch(f.db);
             insertStint(t, QStringLiteral("7"), 1);
             f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
             // The key was found just before, so the handle must forget its rows along with the
             // table's.
             t.empty();
             f.expectAsSqlite(t, RunningStint, running(QStringLiteral("7"), 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopenEmpty();
        c.run(*this);
    }
}

TEST_F(LocateWithoutSqlTest, LastRowIsSqlitesWhereTheyCouldDiffer)
{
    struct Case
    {
        const char* name;
        std::function<void(LocateWithoutSqlTest&, SqlTable&)> run;
    };
    // Leaves the handle on the TOD index after the check, so that the steps between checks don't
    // run with Primary already current. A case that needs the last row by number sets Primary
    // itself.
    auto lastInPrimary = [](LocateWithoutSqlTest& f, SqlTable& t) {
        t.setCurrentIndex(QStringLiteral("Primary"));
        f.expectLastAsSqlite(t);
        t.setCurrentIndex(QStringLiteral("TOD"));
    };
    const std::vector<Case> cases = {
        {"rows written by plain SQL",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             SqlBatch batch(f.db);
             // Follows the row Green 2.0 that the loop below prepared. Red becomes the last row,
             // its duration changes from 9.5 to 1.5, and after the DELETE the answer has to go
             // back to Green.
             f.db.exec("INSERT INTO FlagTimes (SessionCode, TrackStatus, Duration) VALUES ('R1', 'Red', 9.5)");
             lastInPrimary(f, t);
             SqlStatement& q = f.db.cached("UPDATE FlagTimes SET Duration = 1.5 WHERE TrackStatus = 'Red'");
             q.execute();
             lastInPrimary(f, t);
             SqlStatement& d = f.db.cached("DELETE FROM FlagTimes WHERE TrackStatus = 'Red'");
             d.execute();
             lastInPrimary(f, t);
         }},
        {"a reopened file and another connection's commit",
         [&](LocateWithoutSqlTest& f, SqlTable&) {
             // The prepared handle is left alone here; a new one is opened on the reopened file.
             f.db.close();
             f.db.open(f.file());
             SqlTable& t = f.open(QStringLiteral("FlagTimes"));
             {
                 SqlBatch batch(f.db);
                 lastInPrimary(f, t);
                 // Edits the last row instead of adding one, so there is still one row when the
                 // other connection adds Red. The next batch must report Red, not the Yellow row
                 // that this handle wrote.
                 writeFlagRow(t, false, QStringLiteral("Yellow"), 3.0);
                 batch.commit();
             }
             {
                 SqlDatabase other;
                 other.open(f.file());
                 SqlTable o(other, QStringLiteral("FlagTimes"));
                 o.open();
                 writeFlagRow(o, true, QStringLiteral("Red"), 4.0);
             }
             SqlBatch batch(f.db);
             lastInPrimary(f, t);
         }},
        {"rollbacks of a savepoint and of the transaction",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             {
                 SqlBatch batch(f.db);
                 lastInPrimary(f, t);
                 {
                     // An added row undone: Red is last inside the block, Green again after it.
                     SqlTransaction inner(f.db);
                     writeFlagRow(t, true, QStringLiteral("Red"), 4.0);
                     lastInPrimary(f, t);
                 }
                 lastInPrimary(f, t);
                 {
                     // An edit undone: the last row is the same before and after, but its duration
                     // must read 2.0 again, not 7.0.
                     SqlTransaction inner(f.db);
                     writeFlagRow(t, false, QStringLiteral("Green"), 7.0);
                 }
                 lastInPrimary(f, t);
                 batch.commit();
             }
             {
                 SqlTransaction rolledBack(f.db);
                 writeFlagRow(t, true, QStringLiteral("Red"), 4.0);
             }
             SqlBatch batch(f.db);
             lastInPrimary(f, t);
         }},
        {"an emptied table, a deleted last row and a row given a lower number",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             SqlBatch batch(f.db);
             lastInPrimary(f, t);
             // With no rows left, both sides must report none; the next flag rows start from an
             // empty table.
             t.empty();
             lastInPrimary(f, t);
             writeFlagRow(t, true, QStringLiteral("Yellow"), 3.0);
             writeFlagRow(t, true, QStringLiteral("Red"), 4.0);
             lastInPrimary(f, t);
             t.setCurrentIndex(QStringLiteral("Primary"));
             ASSERT_TRUE(t.last());
             t.deleteRow();
             lastInPrimary(f, t);
             t.insert();
             // A row number chosen by the caller, which makes this row the last one.
             t.setField(u"IDX", 1000);
             t.setField(u"TrackStatus", QStringLiteral("White"));
             t.post();
             lastInPrimary(f, t);
             t.insert();
             // Written later than row 1000 but numbered below it, so the last row must stay 1000.
             // The edit that follows has to reach that row too.
             t.setField(u"IDX", 500);
             t.post();
             lastInPrimary(f, t);
             writeFlagRow(t, false, QStringLiteral("White"), 5.0);
             lastInPrimary(f, t);
             t.setCurrentIndex(QStringLiteral("Primary"));
             ASSERT_TRUE(t.last());
             t.edit();
             // The last row itself is renumbered from 1000 to 2000, so a remembered number would
             // point to a row that no longer exists.
             t.setField(u"IDX", 2000);
             t.post();
             lastInPrimary(f, t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopenEmpty();
        SqlTable& t = open(QStringLiteral("FlagTimes"));
        {
            SqlBatch batch(db);
            // Leaves a single committed row: Green is inserted with 1.0, then found as the last
            // row and edited to 2.0. The cases count on it as the row to fall back to.
            writeFlagRow(t, true, QStringLiteral("Green"), 1.0);
            writeFlagRow(t, false, QStringLiteral("Green"), 2.0);
            batch.commit();
        }
        c.run(*this, t);
    }
}

// While writes are queued to the database thread, the rows written at an earlier commit are found
// without waiting for their inserts; whatever may since have given an earlier row their key, or
// changed them, makes the handle ask SQLite again.
TEST_F(LocateWithoutSqlTest, QueuedRowsOfAnEarlierDrainAreSqlitesAnswer)
{
    // Every case starts with two committed rows, lap 1 and then lap 2, and the handle standing on
    // the second one.
    struct Case
    {
        const char* name;
        std::function<void(LocateWithoutSqlTest&, SqlTable&)> run;
    };
    const QString car = QStringLiteral("7");
    const std::vector<Case> cases = {
        {"found, edited, then found by its new key",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
             // The row moves from lap 2 to lap 5, so the old key must find nothing and the new one
             // this row.
             t.edit();
             t.setField(u"Lap", 5);
             t.post();
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 5, 100));
         }},
        {"an earlier row edited to its key comes first",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             // Row 1 takes the key of row 2. Both now match, and the answer changes to row 1
             // although row 2 itself was left alone.
             ASSERT_TRUE(t.locate(SectionKeys, sectionKey(car, 1, 100)));
             t.edit();
             t.setField(u"Lap", 2);
             t.post();
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
         }},
        {"a later row with its key comes after it",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             // The new twin waits for the commit; the stored row has the lower number and stays
             // the answer.
             insertSection(t, car, 2, 100);
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
         }},
        {"deleted",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             ASSERT_TRUE(t.locate(SectionKeys, sectionKey(car, 2, 100)));
             t.deleteRow();
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
         }},
        {"changed by plain SQL",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             // Has the same effect as editing row 1 through the handle, but comes past it, so the
             // handle can't tell which keys changed.
             f.db.exec("UPDATE SectionLog SET Lap = 2 WHERE Lap = 1");
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
         }},
        {"an earlier row's edit to its key rolled back",
         [&](LocateWithoutSqlTest& f, SqlTable& t) {
             {
                 // Inside the block row 1 holds lap 2 and comes first. Once it is undone, lap 2
                 // must lead to row 2 again and lap 1 to row 1.
                 SqlTransaction inner(f.db);
                 ASSERT_TRUE(t.locate(SectionKeys, sectionKey(car, 1, 100)));
                 t.edit();
                 t.setField(u"Lap", 2);
                 t.post();
                 f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
             }
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 2, 100));
             f.expectAsSqlite(t, SectionKeys, sectionKey(car, 1, 100));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopenEmpty();
        // Set before the table is opened, so that both drains below go through the queue.
        db.setDeferredWrites(true);
        SqlTable& t = open(QStringLiteral("SectionLog"));
        // Two drains, a row each; the later row's key is new when it is written.
        for (int lap : {1, 2}) {
            SqlBatch batch(db);
            // The failed locate tells the handle that the key is new, which is the condition for
            // finding the row later without SQL.
            EXPECT_FALSE(t.locate(SectionKeys, sectionKey(car, lap, 100)));
            insertSection(t, car, lap, 100);
            batch.commit();
        }
        SqlBatch batch(db);
        // Counted from here, so that opening the table and the drains don't matter. If this locate
        // needed SQL, the cases would no longer test the shortcut they are meant for.
        probes = 0;
        ASSERT_TRUE(t.locate(SectionKeys, sectionKey(car, 2, 100)));
        EXPECT_EQ(probes, 0) << "the row of the earlier drain needed SQL";
        c.run(*this, t);
    }
}

TEST_F(LocateWithoutSqlTest, KnownKeysNeedNoSql)
{
    // The counterpart of the comparisons above: here the answers are simple and the point is that
    // they cost no lookup. One batch spans the whole test, and the counter is set to 0 before each
    // stretch that has to manage without SQL.
    SqlTable& sections = open(QStringLiteral("SectionLog"));
    SqlTable& stints = open(QStringLiteral("Stints"));
    SqlTable& session = open(QStringLiteral("Session"));
    SqlBatch batch(db);
    // The section-time message finds the row the lap engine has just written among the waiting rows.
    insertSection(sections, QStringLiteral("7"), 1, 100);
    ASSERT_TRUE(sections.locate(SectionKeys, sectionKey(QStringLiteral("7"), 1, 100)));
    insertSection(sections, QStringLiteral("7"), 2, 100);
    probes = 0;
    ASSERT_TRUE(sections.locate(SectionKeys, sectionKey(QStringLiteral("7"), 2, 100)));
    // Lap 3 was never written; its absence has to be known without SQL as well.
    ASSERT_FALSE(sections.locate(SectionKeys, sectionKey(QStringLiteral("7"), 3, 100)));
    EXPECT_EQ(probes, 0);
    // The running stint, written before the plan was made: the plan's reading of the small table
    // keeps it, edited or not.
    insertStint(stints, QStringLiteral("7"), 1);
    probes = 0;
    for (int lap = 0; lap < 5; ++lap) {
        ASSERT_TRUE(stints.locate(RunningStint, running(QStringLiteral("7"), 1)));
        stints.edit();
        // StartTOD isn't part of the key, so the row must stay known through all five edits.
        stints.setField(u"StartTOD", 0.25 * lap);
        stints.post();
    }
    EXPECT_EQ(probes, 0);
    // A car's running row (no end lap), looked for at each pit stop of a table too large to be
    // read whole: once SQLite has found none, the memo knows the key is absent until this handle
    // writes a row with it.
    const QString runningRow = QStringLiteral("SessionCode;Number;EndLap");
    const QVariantList car8 = {QStringLiteral("R1"), QStringLiteral("8"), QVariant()};
    // 1200 finished stints, so none of them matches a search for a missing end lap.
    for (int car = 100; car < 1300; ++car)
        insertStint(stints, QString::number(car), 1, 10);
    insertStint(stints, QStringLiteral("8"), 1);
    ASSERT_FALSE(stints.locate(runningRow, {QStringLiteral("R1"), QStringLiteral("9"), QVariant()}));
    ASSERT_TRUE(stints.locate(RunningStint, running(QStringLiteral("8"), 1)));
    // Ends the stint of car 8 at lap 9, leaving that car without a running row before the counted
    // part begins.
    stints.edit();
    stints.setField(u"EndLap", 9);
    stints.post();
    ASSERT_FALSE(stints.locate(runningRow, car8)); // SQLite finds none
    probes = 0;
    // Stop 1 opens a stint at lap 10 and ends it at 19, stop 2 runs from 20 to 29, stop 3 from 30
    // to 39. In each round the key goes from absent to present and back, and the next round's
    // first locate checks that the end was noticed.
    for (int stop = 1; stop <= 3; ++stop) {
        ASSERT_FALSE(stints.locate(runningRow, car8));
        insertStint(stints, QStringLiteral("8"), stop * 10);
        ASSERT_TRUE(stints.locate(runningRow, car8));
        stints.edit();
        stints.setField(u"EndLap", stop * 10 + 9);
        stints.post();
    }
    EXPECT_EQ(probes, 0);
    // A car's first Session row has a key no stored row has; the next locates find it in the memo.
    probes = 0;
    for (int lap = 1; lap <= 3; ++lap) {
        // Returns false when it starts a new row and true when it found one, so lap 1 inserts and
        // laps 2 and 3 edit the same row. Even the first, unsuccessful search may not cost a
        // probe.
        EXPECT_EQ(session.EditOrInsert(SessionKey, {QStringLiteral("R1"), QStringLiteral("7")}), lap > 1);
        session.setField(u"SessionCode", QStringLiteral("R1"));
        session.setField(u"Number", QStringLiteral("7"));
        session.setField(u"Laps", lap);
        session.post();
    }
    EXPECT_EQ(probes, 0);
    // A flag period's row is the last one: after the first edit found it, it is known.
    SqlTable& flags = open(QStringLiteral("FlagTimes"));
    // This pair comes before the count, as the first search for the last row may still read.
    writeFlagRow(flags, true, QStringLiteral("Green"), 1.0);
    writeFlagRow(flags, false, QStringLiteral("Green"), 2.0);
    // Reads are counted here instead of probes, because finding the last row is no keyed lookup
    // and a query for it need not name an index.
    reads = 0;
    // Each period adds a row and edits it twice. The row just inserted has to be known as the last
    // one at once, or the first edit would already cost a SELECT.
    for (int period = 0; period < 4; ++period) {
        writeFlagRow(flags, true, period % 2 ? QStringLiteral("Green") : QStringLiteral("Yellow"), 3.0);
        writeFlagRow(flags, false, period % 2 ? QStringLiteral("Green") : QStringLiteral("Yellow"), 4.0);
        writeFlagRow(flags, false, period % 2 ? QStringLiteral("Green") : QStringLiteral("Yellow"), 5.0);
    }
    EXPECT_EQ(reads, 0);
}

} // namespace
