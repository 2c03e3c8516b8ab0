// Section rows that wait in memory for the commit (SqlTable::setRowsWaitForCommit) end up in the
// file exactly as rows written at once would.

#include "sessiondb/catalogue.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString Keys = QStringLiteral("SessionCode;Number;TransponderID;Section;Lap;SectionTime");

// A SectionLog table in a file of its own, rows waiting or written at once.
struct LogFile
{
    explicit LogFile(const QString& file, bool wait)
    {
        db.open(file);
        const CatalogueTable* def = FindCatalogueTable(QStringLiteral("SectionLog"));
        table = std::make_unique<SqlTable>(db, def->name);
        table->setSelectiveColumns(def->selectiveColumns);
        table->create(CatalogueSchema(*def));
        table->setCurrentIndex(def->currentIndex);
        table->open();
        table->setRowsWaitForCommit(wait);
    }

    // Every row with its number and the storage class of every value.
    QStringList rows()
    {
        QStringList all;
        SqlStatement q = db.prepare("SELECT rowid, * FROM SectionLog ORDER BY rowid");
        while (q.step()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << QString::number(q.columnType(i)) + QLatin1Char(':') + q.value(i).toString();
            all << row.join(QLatin1Char('|'));
        }
        return all;
    }

    int64_t count()
    {
        SqlStatement q = db.prepare("SELECT count(*) FROM SectionLog");
        return q.step() ? q.int64(0) : -1;
    }

    SqlDatabase db;
    std::unique_ptr<SqlTable> table;
};

// The lap engine's row of a section.
void InsertSection(SqlTable& t, const QString& car, const QString& section, int lap, int time, qlonglong elapsed)
{
    t.insert();
    t.setField(u"SessionCode", QStringLiteral("R1"));
    t.setField(u"Number", car);
    t.setField(u"Driver", QStringLiteral("Zoë"));
    t.setField(u"TransponderID", 4400 + car.toInt());
    t.setField(u"ElapsedTime", elapsed);
    t.setField(u"Section", section);
    t.setField(u"TOD", elapsed + 50000);
    t.setField(u"SectionTime", time);
    t.setField(u"Lap", lap);
    t.setField(u"Status", QStringLiteral("T"));
    t.post();
}

// The section-time message's row: found by its six keys and edited, or inserted.
void SectionMessage(SqlTable& t, const QString& car, const QString& section, int lap, int time, qlonglong elapsed)
{
    t.EditOrInsert(Keys, {QStringLiteral("R1"), car, 4400 + car.toInt(), section, lap, time});
    t.setField(u"SessionCode", QStringLiteral("R1"));
    t.setField(u"Number", car);
    t.setField(u"TransponderID", 4400 + car.toInt());
    t.setField(u"Section", section);
    t.setField(u"SectionTime", time);
    t.setField(u"Lap", lap);
    t.setField(u"ElapsedTime", elapsed + 3);
    t.setField(u"TireType", QStringLiteral("Soft"));
    t.setField(u"OT_Status", 1);
    t.post();
}

class WaitingRowsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Runs the same writes on a table whose rows wait and on one whose rows are written at once,
    // each in two transactions, and expects the same file contents.
    void ExpectSameRows(const std::function<void(SqlTable&, int transaction)>& writes)
    {
        LogFile waiting(dir.filePath(QStringLiteral("waiting.abs")), true);
        LogFile direct(dir.filePath(QStringLiteral("direct.abs")), false);
        for (LogFile* file : {&waiting, &direct}) {
            for (int transaction = 0; transaction < 2; ++transaction) {
                SqlBatch batch(file->db);
                writes(*file->table, transaction);
                batch.commit();
            }
            EXPECT_EQ(file->table->waitingRowCount(), 0u);
        }
        const QStringList rows = direct.rows();
        EXPECT_FALSE(rows.isEmpty());
        EXPECT_EQ(waiting.rows(), rows);
    }

    QTemporaryDir dir;
};

TEST_F(WaitingRowsTest, RowsWrittenAtTheCommitMatchRowsWrittenAtOnce)
{
    // Inserts, edits of rows of this transaction and of the one before, keys met twice (the first
    // row in row order is edited), keys not met (a new row), a message before its lap-engine row.
    ExpectSameRows([](SqlTable& t, int transaction) {
        const int base = transaction * 10;
        for (int lap = base + 1; lap <= base + 3; ++lap)
            for (const QString& car : {QStringLiteral("7"), QStringLiteral("12")}) {
                InsertSection(t, car, QStringLiteral("S1"), lap, 30000 + lap, lap * 100000);
                InsertSection(t, car, QStringLiteral("S2"), lap, 40000 + lap, lap * 100000 + 40000);
            }
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), base + 1, 30000 + base + 1,
                      5); // the same key again
        SectionMessage(t, QStringLiteral("7"), QStringLiteral("S1"), base + 1, 30000 + base + 1, 111);
        SectionMessage(t, QStringLiteral("7"), QStringLiteral("S1"), base + 1, 30000 + base + 1, 222);
        SectionMessage(t, QStringLiteral("12"), QStringLiteral("S2"), base + 2, 40000 + base + 2, 333);
        SectionMessage(t, QStringLiteral("12"), QStringLiteral("S3"), base + 2, 1234, 444); // no such row
        SectionMessage(t, QStringLiteral("12"), QStringLiteral("S3"), base + 2, 1234, 555); // the row just added
        if (transaction == 1) // rows of the transaction before are stored rows now
            SectionMessage(t, QStringLiteral("7"), QStringLiteral("S2"), 2, 40002, 666);
    });
}

TEST_F(WaitingRowsTest, ALongWaitWritesItsOldestRowsEarlyInTheirPlace)
{
    ExpectSameRows([](SqlTable& t, int transaction) {
        for (int lap = 1; lap <= 12000; ++lap) {
            InsertSection(t, QString::number(lap % 60), QStringLiteral("S1"), transaction * 20000 + lap, 100, lap);
            EXPECT_LE(t.waitingRowCount(), 8193u);
        }
        // The first rows went in early: their message edits the stored row; the last still wait.
        SectionMessage(t, QStringLiteral("1"), QStringLiteral("S1"), transaction * 20000 + 1, 100, 7);
        SectionMessage(t, QStringLiteral("0"), QStringLiteral("S1"), transaction * 20000 + 12000, 100, 8);
    });
}

TEST_F(WaitingRowsTest, ReadsAndValuesTheColumnWouldConvertSeeTheRowsInTheirPlace)
{
    ExpectSameRows([](SqlTable& t, int transaction) {
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), 1, 100, 1000);
        InsertSection(t, QStringLiteral("8"), QStringLiteral("S1"), 1, 100, 1001);
        // A text for an integer column is converted by SQLite: that row goes in at once, after the others.
        t.insert();
        t.setField(u"Number", QStringLiteral("9"));
        t.setField(u"Lap", QStringLiteral("1"));
        t.post();
        // A locate by a text for an integer column finds the row as SQLite compares it.
        EXPECT_TRUE(t.locate(QStringLiteral("Number;Lap"), {QStringLiteral("8"), QStringLiteral("1")}));
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S2"), 1, 200, 2000);
        // Reading a field of a waiting row, then editing it.
        SectionMessage(t, QStringLiteral("7"), QStringLiteral("S2"), 1, 200, 2000);
        EXPECT_EQ(t.field(u"TireType").toString(), QStringLiteral("Soft"));
        t.edit();
        t.setField(u"Status", QStringLiteral("P"));
        t.post();
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S3"), 1, 300, 3000);
        // SQL that names the table counts the waiting rows too.
        SqlStatement& count = t.database().cached("SELECT count(*) FROM SectionLog");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.int64(0), transaction == 0 ? 5 : 11);
        count.reset();
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S4"), 1, 400, 4000);
        // Another index order: the stored rows and the waiting ones are ordered together by SQLite.
        t.setCurrentIndex(QStringLiteral("LastSection"));
        EXPECT_TRUE(t.locate(QStringLiteral("Number"), {QStringLiteral("7")}));
        t.setCurrentIndex(QStringLiteral("Primary"));
    });
}

TEST_F(WaitingRowsTest, RowsWaitOnlyInTheOutermostTransactionAndGoWithItsRollback)
{
    LogFile log(dir.filePath(QStringLiteral("w.abs")), true);
    SqlTable& t = *log.table;
    InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), 1, 100, 1000); // no transaction: at once
    EXPECT_EQ(t.waitingRowCount(), 0u);
    {
        SqlBatch batch(log.db);
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), 2, 100, 2000);
        EXPECT_EQ(t.waitingRowCount(), 1u);
        {
            // A savepoint has the rows written first: its rollback does not take them.
            SqlTransaction inner(log.db);
            EXPECT_EQ(t.waitingRowCount(), 0u);
            InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), 3, 100, 3000);
            EXPECT_EQ(t.waitingRowCount(), 0u);
        }
        EXPECT_EQ(log.count(), 2);
    }
    {
        SqlTransaction rolledBack(log.db);
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), 4, 100, 4000);
        EXPECT_EQ(t.waitingRowCount(), 1u);
    }
    EXPECT_EQ(t.waitingRowCount(), 0u);
    EXPECT_EQ(log.count(), 2);
    {
        SqlBatch batch(log.db);
        InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), 5, 100, 5000);
        log.db.close(); // closing writes and commits them
    }
    log.db.open(dir.filePath(QStringLiteral("w.abs")));
    EXPECT_EQ(log.count(), 3);
}

TEST_F(WaitingRowsTest, CommitThatCannotWriteTheRowsSaysSoAndKeepsThemForTheNext)
{
    LogFile log(dir.filePath(QStringLiteral("full.abs")), true);
    SqlTable& t = *log.table;
    SqlStatement pages = log.db.prepare("PRAGMA page_count");
    ASSERT_TRUE(pages.step());
    const int64_t full = pages.int64(0);
    pages.reset();
    constexpr int Rows = 2000;
    {
        SqlBatch batch(log.db);
        for (int lap = 1; lap <= Rows; ++lap)
            InsertSection(t, QStringLiteral("7"), QStringLiteral("S1"), lap, 100, lap * 1000);
        EXPECT_EQ(t.waitingRowCount(), size_t(Rows));
        // The file may not grow: as on a full disk, the rows cannot be written.
        log.db.exec("PRAGMA max_page_count=" + QByteArray::number(full));
        try {
            batch.commit();
            ADD_FAILURE() << "the commit succeeded on a full file";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("rows of SectionLog waiting for the commit not written")))
                << e.what();
            EXPECT_TRUE(e.text().contains(QStringLiteral("full"))) << e.what();
        }
    }
    // SQLite may have rolled the whole transaction back: the rows it took are waiting again too.
    EXPECT_EQ(log.db.transactionDepth(), 0);
    EXPECT_GT(t.waitingRowCount(), 0u);
    // Room again: the next transaction's commit writes the kept rows before its own.
    log.db.exec("PRAGMA max_page_count=1073741823");
    {
        SqlBatch batch(log.db);
        InsertSection(t, QStringLiteral("8"), QStringLiteral("S1"), 1, 100, 1);
        batch.commit();
    }
    EXPECT_EQ(t.waitingRowCount(), 0u);
    EXPECT_EQ(log.count(), Rows + 1);
    SqlStatement last = log.db.prepare("SELECT Number, Lap FROM SectionLog ORDER BY rowid DESC LIMIT 2");
    ASSERT_TRUE(last.step());
    EXPECT_EQ(last.text(0), QStringLiteral("8"));
    ASSERT_TRUE(last.step());
    EXPECT_EQ(last.int64(1), Rows);
}

} // namespace
