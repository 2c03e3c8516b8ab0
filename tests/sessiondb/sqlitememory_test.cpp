/*
 * Exercises the allocator placed under SQLite, first through SQLite's own malloc, realloc and free
 * calls, then through databases that must give back the rows written to them. The block tests
 * write a position-dependent pattern with one helper and check it with the other, so a lost, moved
 * or overwritten byte shows up. SQLite takes an allocator only before it is initialized, and the
 * setting holds for the whole process, so the tests that install it do so before their first
 * SQLite call. The database tests compare counts and sums with values worked out from the insert
 * loops.
 */
#include "sessiondb/sqlite.h"
#include "sessiondb/sqlitememory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <vector>

namespace {

// Fills a block with a pattern that tells where each byte was.
void Fill(void* block, int bytes, unsigned char seed)
{
    auto* p = static_cast<unsigned char*>(block);
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
}

// The seed and length must be those given to the fill. The step of 7 shares no factor with 256, so
// the pattern repeats only after 256 bytes: with seed 3, bytes 0, 1 and 37 hold 3, 10 and 6 (262 -
// 256).
bool Holds(const void* block, int bytes, unsigned char seed)
{
    const auto* p = static_cast<const unsigned char*>(block);
    for (int i = 0; i < bytes; ++i)
        if (p[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

TEST(SqliteMemory, BlocksOfEverySizeHoldWhatWasWrittenThroughReallocation)
{
    InstallSqliteMemory();
    // Sizes at and around the edges of the small classes, the page-sized buffer, the rebalance
    // scratch space and beyond.
    const std::vector<int> sizes = {0,    1,    15,   16,   17,   1000, 1024,  1025,  2048,  2049,
                                    4095, 4096, 4097, 4300, 8192, 8193, 14000, 20480, 20481, 100000};
    for (int from : sizes) {
        for (int to : sizes) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            void* block = sqlite3_malloc(from);
            // SQLite returns null for a request of 0 bytes, so null is a failure only for larger
            // sizes, and there is then nothing to reallocate.
            ASSERT_TRUE(block != nullptr || from == 0);
            if (!block)
                continue;
            EXPECT_GE(sqlite3_msize(block), sqlite3_uint64(from));
            Fill(block, from, 3);
            void* moved = sqlite3_realloc(block, to);
            if (to == 0) {
                EXPECT_EQ(moved, nullptr); // a size of 0 frees the block
                // The block is already gone here, so falling through to the free below would
                // release it twice.
                continue;
            }
            ASSERT_NE(moved, nullptr);
            EXPECT_GE(sqlite3_msize(moved), sqlite3_uint64(to));
            // A reallocation keeps only the bytes both sizes share: from 4096 to 1025, the first
            // 1025 are compared.
            EXPECT_TRUE(Holds(moved, std::min(from, to), 3));
            Fill(moved, to, 5);
            sqlite3_free(moved);
        }
    }
    EXPECT_EQ(SqliteMemoryBlockSize(1), 16u);
    EXPECT_EQ(SqliteMemoryBlockSize(4096), 4096u);
    // 4300 lies between 67 and 68 steps of 64, so it rounds up to 68 * 64 = 4352.
    EXPECT_EQ(SqliteMemoryBlockSize(4300), 4352u); // a page-cache line: 64-byte steps
    EXPECT_EQ(SqliteMemoryBlockSize(8192), 8192u);
    EXPECT_EQ(SqliteMemoryBlockSize(30000), 30000u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(SqliteMemory, KeptBlocksStayOffLimitsToTheAddressSanitizer)
{
    if (!InstallSqliteMemory())
        GTEST_SKIP() << "SQLite started before its allocator could be set";
    for (int bytes : {1, 100, 1024, 4096, 12000}) {
        SCOPED_TRACE(bytes);
        void* block = sqlite3_malloc(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_FALSE(__asan_region_is_poisoned(block, size_t(bytes)));
        sqlite3_free(block);
        // Only the address is computed and asked about; reading the freed byte itself would make
        // the sanitizer abort the test.
        EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(block) + bytes - 1));
        void* again = sqlite3_malloc(bytes); // the same class hands the kept block out again
        EXPECT_FALSE(__asan_region_is_poisoned(again, size_t(bytes)));
        sqlite3_free(again);
    }
}
#endif

TEST(SqliteMemory, BlocksMoveBetweenThreadsAndConnections)
{
    InstallSqliteMemory();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Blocks allocated on one thread are freed on others, and each thread ends with blocks
    // in its lists; every connection still reads back what it wrote.
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) {
        // With 2000 blocks the sizes run from 16 to 2015 bytes.
        blocks.push_back(sqlite3_malloc(16 + i % 5000));
        Fill(blocks.back(), 16 + i % 5000, static_cast<unsigned char>(i));
    }
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element without a lock and the
    // vector never reallocates under them.
    std::vector<int> rows(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes blocks t, t + 4, t + 8 and so on, so each block is checked and freed
            // by exactly one thread.
            for (size_t i = size_t(t); i < blocks.size(); i += 4) {
                EXPECT_TRUE(Holds(blocks[i], 16 + int(i) % 5000, static_cast<unsigned char>(i)));
                sqlite3_free(blocks[i]);
            }
            SqlDatabase db;
            db.open(dir.filePath(QStringLiteral("t%1.db").arg(t)));
            db.exec("CREATE TABLE t(a INTEGER, b TEXT)");
            SqlBatch batch(db);
            SqlStatement& insert = db.cached("INSERT INTO t VALUES (?, ?)");
            for (int i = 0; i < 3000; ++i) {
                insert.bindInt64(1, i);
                insert.bindText(2, QString(i % 300, QLatin1Char('x')));
                insert.execute();
            }
            batch.commit();
            SqlStatement& count = db.cached("SELECT count(*), sum(length(b)) FROM t");
            EXPECT_TRUE(count.step());
            rows[size_t(t)] = int(count.int64(0));
            // The 3000 rows are ten rounds of text lengths 0 to 299, and each round adds up to
            // 44850, giving 448500.
            EXPECT_EQ(count.int64(1), 10 * (299 * 300 / 2));
            count.reset();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(rows, std::vector<int>(4, 3000));
}

TEST(SqliteMemory, FilesOfEveryPageSizeKeepTheirRows)
{
    // Lines of 4 KiB pages come from the huge-page region; smaller and larger ones from the classes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int pageSize : {512, 4096, 16384}) {
        SCOPED_TRACE(pageSize);
        const QString file = dir.filePath(QStringLiteral("p%1.db").arg(pageSize));
        {
            SqlDatabase db;
            db.open(file);
            // The order matters: SQLite cannot change the page size in WAL mode, so the journal
            // mode is switched away first, VACUUM applies the new size, and only then is WAL
            // turned on.
            db.exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=" + QByteArray::number(pageSize) +
                    "; VACUUM; PRAGMA journal_mode=WAL; CREATE TABLE t(a INTEGER, b TEXT); CREATE INDEX t_b ON t(b)");
            SqlBatch batch(db);
            SqlStatement& insert = db.cached("INSERT INTO t VALUES (?, ?)");
            for (int i = 0; i < 20000; ++i) {
                insert.bindInt64(1, i);
                // 7919 shares no factor with 20000, so the products modulo 20000 hit each value
                // once, in scattered order: 0, 7919, 15838, 3757. The index gets inserts all over
                // its range, and the distinct count must be 20000.
                insert.bindText(2, QString::number(i * 7919 % 20000));
                insert.execute();
            }
            batch.commit();
        }
        // A second connection, opened after the first has gone out of scope, has to fetch the rows
        // through a page cache of its own.
        SqlDatabase db;
        db.open(file);
        SqlStatement& q = db.cached("SELECT count(*), sum(a), count(DISTINCT b) FROM t");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.int64(0), 20000);
        EXPECT_EQ(q.int64(1), int64_t(19999) * 20000 / 2);
        EXPECT_EQ(q.int64(2), 20000);
        q.reset();
        SqlStatement& size = db.cached("PRAGMA page_size");
        ASSERT_TRUE(size.step());
        EXPECT_EQ(size.int64(0), pageSize);
        size.reset();
    }
}

} // namespace
