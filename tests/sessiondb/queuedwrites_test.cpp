// Writes queued to the connection's database thread (SqlDatabase::setDeferredWrites) end up in the
// file exactly as writes stepped at once; a write the database refuses there is reported by the
// next commit, the writes after it are kept, and a refused waiting row waits for the next commit.

#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A table of laps in a file of its own, its writes queued or stepped at once.
struct QueuedLapFile
{
    // lapCheck: a constraint of the Laps table that refuses some rows.
    QueuedLapFile(const QString& file, bool queued, bool rowsWait = false, const QByteArray& lapCheck = {})
    {
        db.open(file);
        db.exec("CREATE TABLE Laps (Number TEXT, Lap INTEGER, Time INTEGER, Driver TEXT, Speed REAL" +
                (lapCheck.isEmpty() ? QByteArray() : ", " + lapCheck) +
                ");"
                "CREATE INDEX Laps_Car ON Laps (Number, Lap);"
                "CREATE TABLE Crossings (IDX INTEGER PRIMARY KEY, Number TEXT, Line TEXT, Time INTEGER);"
                "CREATE INDEX Crossings_Time ON Crossings (Time)");
        db.setDeferredWrites(queued);
        table = std::make_unique<SqlTable>(db, QStringLiteral("Laps"));
        table->open();
        table->setRowsWaitForCommit(rowsWait);
        crossings = std::make_unique<SqlTable>(db, QStringLiteral("Crossings"));
        crossings->open();
    }

    // Every row with its number and the storage class of every value.
    QStringList rows()
    {
        QStringList all;
        SqlStatement q = db.prepare("SELECT rowid, typeof(Number), Number, Lap, Time, Driver, typeof(Speed), Speed "
                                    "FROM Laps ORDER BY rowid");
        while (q.step()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.value(i).toString();
            all << row.join(QLatin1Char('|'));
        }
        SqlStatement c = db.prepare("SELECT IDX, Number, Line, Time FROM Crossings ORDER BY IDX");
        while (c.step())
            all << QStringLiteral("crossing %1|%2|%3|%4").arg(c.int64(0)).arg(c.text(1), c.text(2)).arg(c.int64(3));
        return all;
    }

    SqlDatabase db;
    std::unique_ptr<SqlTable> table;
    std::unique_ptr<SqlTable> crossings;
};

void InsertLap(SqlTable& t, const QString& car, int lap, int time)
{
    t.insert();
    t.setField(u"Number", car);
    t.setField(u"Lap", lap);
    t.setField(u"Time", time);
    t.post();
}

// One row inserted and committed in a transaction of its own.
void CommitLap(QueuedLapFile& file, const QString& car, int lap, int time)
{
    SqlBatch batch(file.db);
    InsertLap(*file.table, car, lap, time);
    batch.commit();
}

bool LocateQueuedLap(SqlTable& t, const char* car, int lap)
{
    return t.locate(QStringLiteral("Number;Lap"), {QString::fromLatin1(car), lap});
}

// The same writes on a file whose writes are queued and on one whose writes are stepped at once,
// each in three transactions, give the same rows.
void ExpectSameRowsQueued(const QTemporaryDir& dir, bool rowsWait,
                          const std::function<void(SqlTable& laps, SqlTable& crossings, int transaction)>& writes)
{
    const QString waits = rowsWait ? QStringLiteral("-waiting") : QString();
    QueuedLapFile queued(dir.filePath(QStringLiteral("queued%1.abs").arg(waits)), true, rowsWait);
    QueuedLapFile direct(dir.filePath(QStringLiteral("direct%1.abs").arg(waits)), false, rowsWait);
    for (QueuedLapFile* file : {&queued, &direct}) {
        for (int transaction = 0; transaction < 3; ++transaction) {
            SqlBatch batch(file->db);
            writes(*file->table, *file->crossings, transaction);
            batch.commit();
        }
        file->db.finishWrites();
    }
    const QStringList rows = direct.rows();
    EXPECT_GT(rows.size(), 10);
    EXPECT_EQ(queued.rows(), rows);
}

TEST(QueuedWrites, StoreTheSameRowsAsWritesSteppedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool rowsWait : {false, true}) {
        ExpectSameRowsQueued(dir, rowsWait, [](SqlTable& t, SqlTable&, int transaction) {
            const int base = transaction * 1000;
            // Enough rows that the database thread runs some while this thread goes on.
            for (int lap = 1; lap <= 700; ++lap)
                InsertLap(t, QString::number(lap % 30), base + lap, 90000 + lap);
            // The row just inserted: its number, a field, an edit of it.
            InsertLap(t, QStringLiteral("7"), base + 900, 1);
            const int64_t row = t.rowId();
            EXPECT_GT(row, 0);
            EXPECT_EQ(t.field(u"Time").toLongLong(), 1);
            t.edit();
            t.setField(u"Driver", QStringLiteral("Zoë Ångström")); // not ASCII
            t.setField(u"Speed", 201.5);
            t.post();
            EXPECT_EQ(t.rowId(), row);
            // Found again by its keys and edited; a long text; a null.
            ASSERT_TRUE(t.locate(QStringLiteral("Number;Lap"), {QStringLiteral("7"), base + 900}));
            t.edit();
            t.setField(u"Driver", QString(100, QLatin1Char('x')));
            t.setField(u"Speed", QVariant());
            t.post();
            // A locate of a row written a moment ago, then one deleted.
            ASSERT_TRUE(t.locate(QStringLiteral("Number;Lap"), {QStringLiteral("3"), base + 3}));
            t.deleteRow();
            InsertLap(t, QStringLiteral("8"), base + 901, 2);
            t.deleteRow();
            // SQL run by hand sees every row written before it.
            SqlStatement& count = t.database().cached("SELECT count(*) FROM Laps");
            ASSERT_TRUE(count.step());
            EXPECT_EQ(count.int64(0), transaction * 701 + 700);
            count.reset();
            t.database().exec("UPDATE Laps SET Time = Time + 1 WHERE Lap = " + QByteArray::number(base + 10));
            InsertLap(t, QStringLiteral("9"), base + 902, 3);
        });
    }
}

TEST(QueuedWrites, InsertsOfTwoTablesInTurnStoreTheSameRowsAsWritesSteppedAtOnce)
{
    // The database thread inserts a table's rows several at a time, before the other table's
    // writes between them: each row still gets its own number, and edits by it (queued before
    // the row's number is known) find it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ExpectSameRowsQueued(dir, false, [](SqlTable& laps, SqlTable& crossings, int transaction) {
        const int base = transaction * 1000;
        for (int i = 1; i <= 300; ++i) {
            crossings.insert();
            crossings.setField(u"Number", QString::number(i % 7));
            crossings.setField(u"Line", QStringLiteral("SF"));
            crossings.setField(u"Time", base + i);
            crossings.post();
            InsertLap(laps, QString::number(i % 7), base + i, 90000 + i);
            if (i % 40 == 0) {
                // The lap row just inserted is edited, after the crossing row is.
                crossings.edit();
                crossings.setField(u"Line", QStringLiteral("P1"));
                crossings.post();
                laps.edit();
                laps.setField(u"Driver", QStringLiteral("Driver %1").arg(i));
                laps.post();
            }
        }
    });
}

TEST(QueuedWrites, ARefusedWriteIsReportedByTheNextCommitAndTheWritesAfterItAreKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QueuedLapFile file(dir.filePath(QStringLiteral("refuse.abs")), true);
    file.db.exec("CREATE TRIGGER RefuseCar13 BEFORE INSERT ON Laps WHEN NEW.Number = '13' "
                 "BEGIN SELECT RAISE(ABORT, 'car 13 refused'); END");
    SqlTable& t = *file.table;
    {
        SqlBatch batch(file.db);
        InsertLap(t, QStringLiteral("7"), 1, 100);
        InsertLap(t, QStringLiteral("13"), 1, 100);
        InsertLap(t, QStringLiteral("8"), 1, 100);
        // Nothing failed in a transaction before this one.
        EXPECT_NO_THROW(batch.commit());
    }
    {
        SqlBatch batch(file.db);
        InsertLap(t, QStringLiteral("9"), 1, 100);
        try {
            batch.commit();
            ADD_FAILURE() << "the refused write was not reported";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("car 13 refused"))) << e.what();
            EXPECT_TRUE(e.text().contains(QStringLiteral("Laps"))) << e.what(); // the step names its table
        }
    }
    // Reported once.
    EXPECT_NO_THROW(file.db.finishWrites());
    EXPECT_EQ(file.rows(), QStringList({"1|text|7|1|100||null|", "2|text|8|1|100||null|", "3|text|9|1|100||null|"}));
}

TEST(QueuedWrites, ARefusedRowAmongManyQueuedInsertsIsTheOnlyOneLeftOut)
{
    // The database thread inserts runs of rows of one statement together: a row refused among
    // them leaves out that row alone, wherever it is in the run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int Rows = 40;
    for (const int refused : {0, 7, 15, 16, Rows - 1}) {
        QueuedLapFile file(dir.filePath(QStringLiteral("refuse%1.abs").arg(refused)), true, false,
                           "CONSTRAINT car13refused CHECK (Number <> '13')");
        SqlTable& t = *file.table;
        QStringList expected;
        {
            SqlBatch batch(file.db);
            for (int i = 0; i < Rows; ++i) {
                const bool refuse = i == refused;
                InsertLap(t, refuse ? QStringLiteral("13") : QStringLiteral("7"), i, 100 + i);
                if (!refuse)
                    expected << QStringLiteral("%1|text|7|%2|%3||null|").arg(expected.size() + 1).arg(i).arg(100 + i);
            }
            EXPECT_NO_THROW(batch.commit());
        }
        try {
            file.db.finishWrites();
            ADD_FAILURE() << "the refused write was not reported";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("car13refused"))) << e.what();
            EXPECT_FALSE(e.text().contains(QStringLiteral("failed in all"))) << e.what(); // that row alone
        }
        EXPECT_EQ(file.rows(), expected) << "refused row " << refused;
    }
}

TEST(QueuedWrites, ARefusedWaitingRowWaitsForTheNextCommit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A few rows, and enough that the database thread inserts them in runs.
    for (const int rows : {3, 40}) {
        QueuedLapFile file(dir.filePath(QStringLiteral("full%1.abs").arg(rows)), true, true);
        SqlTable& t = *file.table;
        file.db.exec("CREATE TRIGGER Full BEFORE INSERT ON Laps BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
        {
            SqlBatch batch(file.db);
            for (int lap = 1; lap <= rows; ++lap)
                InsertLap(t, QStringLiteral("7"), lap, 100 + lap);
            EXPECT_EQ(t.waitingRowCount(), size_t(rows));
            batch.commit(); // the rows are queued with the commit and refused
        }
        file.db.exec("DROP TRIGGER Full"); // room again
        {
            SqlBatch batch(file.db);
            InsertLap(t, QStringLiteral("8"), 1, 200);
            try {
                batch.commit();
                ADD_FAILURE() << "the refused rows were not reported";
            } catch (const SqlError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("rows of Laps waiting for the commit not written")))
                    << e.what();
                EXPECT_TRUE(e.text().contains(QStringLiteral("disk is full"))) << e.what();
            }
        }
        EXPECT_NO_THROW(file.db.finishWrites());
        // The refused rows went in first, then the row of the second transaction.
        QStringList expected;
        for (int lap = 1; lap <= rows; ++lap)
            expected << QStringLiteral("%1|text|7|%1|%2||null|").arg(lap).arg(100 + lap);
        expected << QStringLiteral("%1|text|8|1|200||null|").arg(rows + 1);
        EXPECT_EQ(file.rows(), expected);
    }
}

TEST(QueuedWrites, AQueuedInsertIsFoundAndEditedWithoutWaitingForIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QueuedLapFile file(dir.filePath(QStringLiteral("found.abs")), true);
    SqlTable& t = *file.table;
    CommitLap(file, QStringLiteral("7"), 1, 100);
    {
        SqlBatch batch(file.db);
        ASSERT_TRUE(LocateQueuedLap(t, "7", 1)); // asks SQLite
        ASSERT_TRUE(t.last());                   // so does the last row, once
        InsertLap(t, QStringLiteral("8"), 1, 200);
        ASSERT_TRUE(file.db.writesPending());
        // The new row comes last.
        ASSERT_TRUE(t.last());
        EXPECT_EQ(t.field(u"Number").toString(), QStringLiteral("8"));
        // The new row is known by the handle: found, read and edited while its insert is queued.
        ASSERT_TRUE(LocateQueuedLap(t, "8", 1));
        EXPECT_EQ(t.field(u"Time").toLongLong(), 200);
        t.edit();
        t.setField(u"Time", 201);
        t.setField(u"Driver", QStringLiteral("Ann"));
        t.post();
        EXPECT_FALSE(LocateQueuedLap(t, "9", 1));
        EXPECT_TRUE(file.db.writesPending()); // nothing waited for the database thread
        // Its number, when asked for, is the one the database gave it.
        ASSERT_TRUE(LocateQueuedLap(t, "8", 1));
        EXPECT_EQ(t.rowId(), 2);
        t.edit();
        t.setField(u"Lap", 2);
        t.post();
        batch.commit();
    }
    EXPECT_NO_THROW(file.db.finishWrites());
    EXPECT_EQ(file.rows(), QStringList({"1|text|7|1|100||null|", "2|text|8|2|201|Ann|null|"}));
}

TEST(QueuedWrites, AnInsertRefusedOnTheDatabaseThreadIsReportedAndNotFoundAfterwards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QueuedLapFile file(dir.filePath(QStringLiteral("refused-found.abs")), true);
    SqlTable& t = *file.table;
    CommitLap(file, QStringLiteral("7"), 1, 100);
    file.db.exec("CREATE TRIGGER RefuseCar13 BEFORE INSERT ON Laps WHEN NEW.Number = '13' "
                 "BEGIN SELECT RAISE(ABORT, 'car 13 refused'); END");
    {
        SqlBatch batch(file.db);
        ASSERT_TRUE(LocateQueuedLap(t, "7", 1));
        InsertLap(t, QStringLiteral("13"), 1, 100);
        // An edit of the row may be queued behind its insert; it changes nothing when that fails.
        if (LocateQueuedLap(t, "13", 1)) {
            t.edit();
            t.setField(u"Time", 101);
            t.post();
        }
        InsertLap(t, QStringLiteral("8"), 1, 100);
        batch.commit();
    }
    {
        SqlBatch batch(file.db);
        try {
            batch.commit();
            ADD_FAILURE() << "the refused insert was not reported";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("car 13 refused"))) << e.what();
        }
    }
    file.db.waitForWrites();
    {
        SqlBatch batch(file.db);
        EXPECT_FALSE(LocateQueuedLap(t, "13", 1));
        ASSERT_TRUE(LocateQueuedLap(t, "8", 1));
        EXPECT_EQ(t.rowId(), 2);
        batch.commit();
    }
    EXPECT_NO_THROW(file.db.finishWrites());
    EXPECT_EQ(file.rows(), QStringList({"1|text|7|1|100||null|", "2|text|8|1|100||null|"}));
}

TEST(QueuedWrites, AnotherConnectionsCommitBetweenTransactionsIsSeenOnceTheNextHasBegun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("shared.abs"));
    QueuedLapFile file(name, true);
    SqlTable& t = *file.table;
    CommitLap(file, QStringLiteral("7"), 1, 100);
    {
        SqlBatch batch(file.db);
        ASSERT_TRUE(LocateQueuedLap(t, "7", 1)); // now known
        batch.commit();
    }
    file.db.waitForWrites();
    {
        SqlDatabase other;
        other.open(name);
        other.exec("UPDATE Laps SET Lap = 5 WHERE Number = '7'");
    }
    SqlBatch batch(file.db);
    file.db.waitForWrites(); // the queued BEGIN ran: it read what changed in the file
    EXPECT_FALSE(LocateQueuedLap(t, "7", 1));
    EXPECT_TRUE(LocateQueuedLap(t, "7", 5));
    batch.commit();
}

TEST(QueuedWrites, ClosingRunsTheQueuedWritesAndCommits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("close.abs"));
    {
        QueuedLapFile file(name, true, true);
        SqlBatch batch(file.db);
        for (int lap = 1; lap <= 1000; ++lap)
            InsertLap(*file.table, QStringLiteral("7"), lap, lap);
        file.db.close();
    }
    SqlDatabase db;
    db.open(name);
    SqlStatement count = db.prepare("SELECT count(*), sum(Time) FROM Laps");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 1000);
    EXPECT_EQ(count.int64(1), 500500);
}

} // namespace
