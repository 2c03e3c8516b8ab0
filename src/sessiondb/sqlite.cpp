#include "sessiondb/sqlite.h"

#include <QDebug>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/resource.h>

namespace {

// Page cache of a connection, 32 MB (a negative size is in KiB): it holds the index pages that
// adding a long race's section and crossing rows keeps touching; a day-long race ran as fast as
// with 128 MB, which held 100 MB more memory. The WAL is
// copied back into the file every 10,000 pages instead of 1,000: fewer file syncs, and a page
// that many commits change is copied once.
constexpr const char* kConnectionSetup = "PRAGMA synchronous=NORMAL;"
                                         "PRAGMA cache_size=-32768;"
                                         "PRAGMA wal_autocheckpoint=10000;"
                                         "PRAGMA temp_store=MEMORY;";

QString ErrorText(sqlite3* db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

QByteArray SavepointName(int depth)
{
    return "corvalo_sp" + QByteArray::number(depth);
}

void CountRollback(void* rollbacks)
{
    static_cast<std::atomic<uint64_t>*>(rollbacks)->fetch_add(1, std::memory_order_acq_rel);
}

// Binds a value held for a write that runs later (a text as UTF-8 bytes, or as UTF-16 ones), which
// stay valid until the statement is reset; SQLite's result code.
int BindHeldValue(sqlite3_stmt* stmt, int parameter, int type, int64_t integer, double real, const char* text,
                  size_t size, bool utf16)
{
    switch (type) {
    case SQLITE_INTEGER:
        return sqlite3_bind_int64(stmt, parameter, integer);
    case SQLITE_FLOAT:
        return sqlite3_bind_double(stmt, parameter, real);
    case SQLITE_TEXT:
        return utf16 ? sqlite3_bind_text16(stmt, parameter, text, int(size), SQLITE_STATIC)
                     : sqlite3_bind_text(stmt, parameter, text, int(size), SQLITE_STATIC);
    default:
        return sqlite3_bind_null(stmt, parameter);
    }
}

// Runs a bound write to its end when binding went well (rc): SQLITE_DONE or the failure's code.
int StepToEnd(sqlite3_stmt* stmt, int rc)
{
    if (rc != SQLITE_OK)
        return rc;
    do
        rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW);
    return rc;
}

} // namespace

bool SqlTextHasWord(const QByteArray& sql, const QByteArray& name)
{
    // Quoted ("Name", [Name], `Name`) or not, a name is bounded by characters no name holds.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto partOfName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               uchar(c) >= 0x80;
    };
    if (name.isEmpty())
        return false;
    for (auto from = sql.cbegin();;) {
        const auto at = std::search(from, sql.cend(), name.cbegin(), name.cend(),
                                    [&](char a, char b) { return lower(a) == lower(b); });
        if (at == sql.cend())
            return false;
        const auto end = at + name.size();
        if ((at == sql.cbegin() || !partOfName(at[-1])) && (end == sql.cend() || !partOfName(*end)))
            return true;
        from = at + 1;
    }
}

void DefendConnection(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

SqlError::SqlError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), text_(message), code_(code)
{
}

int BoundValueClass(const QVariant& value, int64_t& integer, double& real)
{
    // QVariant::isNull() read in place for the value types (it also holds a null pointer null).
    if (value.data_ptr().is_null || value.typeId() == QMetaType::UnknownType)
        return SQLITE_NULL;
    switch (value.typeId()) {
    // The types the row writers use most are read in place.
    case QMetaType::Int:
        integer = *static_cast<const int*>(value.constData());
        return SQLITE_INTEGER;
    case QMetaType::LongLong:
        integer = *static_cast<const qlonglong*>(value.constData());
        return SQLITE_INTEGER;
    case QMetaType::QString:
    case QMetaType::QByteArray: // feed text, taken as Latin-1
        return SQLITE_TEXT;
    case QMetaType::Bool:
        integer = value.toBool() ? 1 : 0;
        return SQLITE_INTEGER;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
        integer = value.toLongLong();
        return SQLITE_INTEGER;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        integer = int64_t(value.toULongLong());
        return SQLITE_INTEGER;
    case QMetaType::Double:
        real = *static_cast<const double*>(value.constData());
        return SQLITE_FLOAT;
    case QMetaType::Float:
        real = value.toDouble();
        return SQLITE_FLOAT;
    default:
        return value.isNull() ? SQLITE_NULL : 0;
    }
}

QString QuoteSqlName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---- SqlWriteQueue ----

// The writes a connection queues (SqlDatabase::setDeferredWrites) and the database thread that
// runs them. The caller fills a batch of jobs with copies of the bound values; a full batch, the
// commit and a wait hand it to the thread. At most MaxQueuedBatches wait (the caller waits for a
// free one beyond that), so the queue holds at most 8,192 writes (and the batch being filled).
// The connection is used by one thread at a time: the thread runs batches only while the caller
// makes no SQLite call (each such call first waits until the queue is empty), and the mutex
// orders the two.
class SqlWriteQueue final : public SqlQueueState
{
public:
    enum class JobKind : uint8_t { Step, Begin, Commit };

    SqlWriteQueue() : detailedWaits_(std::getenv("CORVALO_SQL_WAITS") != nullptr) {}
    ~SqlWriteQueue() override { stop(); }

    void setConnection(sqlite3* db) { db_ = db; }
    uint64_t transaction = 0; // the caller's outermost transaction, stamped on each job
    // PRAGMA data_version as last read: by each queued BEGIN on the thread that runs it, or by
    // readDataVersion() on the caller's thread with nothing queued.
    std::atomic<int64_t> dataVersion{-1};
    void readDataVersion();

    void enqueue(const SqlStatement& statement);
    void enqueueControl(JobKind kind);
    // Runs a statement that may be queued at once, on the caller's thread (nothing is queued).
    void runNow(SqlStatement& statement);
    void receiveRowId(int64_t* target) { rowIdTarget_ = target; }
    void tagNextWrite(SqlWaitingRows* owner, uint64_t tag)
    {
        tagOwner_ = owner;
        tag_ = tag;
    }
    bool hasRefused() const { return refusedCount_.load(std::memory_order_acquire) > 0; }
    // The refused rows known by now, by table, in their order.
    std::vector<std::pair<SqlWaitingRows*, std::vector<SqlRefusedRow>>> takeRefused();
    // Forgets the refused rows of one table (all tables when null); returns how many.
    size_t forgetRefused(SqlWaitingRows* owner);
    // Hands the batch being filled to the thread.
    void submit();
    // Waits until every queued job ran; with the thread idle the last batch runs right here.
    // `reason` names the use of the connection that waits (counted, see SqlWaitCounts).
    void catchUp(const char* reason = "connection");
    // Number of jobs queued so far: the ticket of the last one.
    uint64_t ticket() const { return enqueued_; }
    // Whether the job with this ticket ran, without waiting.
    bool ran(uint64_t ticket) const { return ran_.load(std::memory_order_acquire) >= ticket; }
    // Waits until the job with this ticket ran.
    void waitFor(uint64_t ticket, const char* reason);
    SqlWaitCounts waitCounts() const { return waits_; }
    // The waits by reason, one line each (only with CORVALO_SQL_WAITS set in the environment).
    std::string describeWaits() const;
    // The failures of jobs of transactions up to `transaction`, as one error.
    std::optional<SqlError> takeFailures(uint64_t upTo);
    // The number of the last transaction a failure rolled back.
    uint64_t lostTransaction() const { return lostTransaction_.load(std::memory_order_relaxed); }
    // Waits for the queued work and ends the thread.
    void stop();
    // A statement of the connection is finalized (after catchUp()), or all of them are: the
    // statements the runner made from them go too.
    void forgetStatement(sqlite3_stmt* single);
    void forgetStatements();

private:
    struct Value
    {
        int type = 0;
        bool utf16 = false;
        const int64_t* integerFrom = nullptr; // read when the job runs
        int64_t integer = 0;
        double real = 0;
        size_t offset = 0;
        size_t size = 0;
    };
    struct Job
    {
        JobKind kind = JobKind::Step;
        uint32_t valueCount = 0;
        size_t firstValue = 0;
        uint64_t transaction = 0;
        sqlite3_stmt* statement = nullptr;
        int64_t* rowIdOut = nullptr;
        SqlWaitingRows* owner = nullptr; // a waiting row of this table, with its tag
        uint64_t tag = 0;
    };
    struct Batch
    {
        std::vector<Job> jobs;
        std::vector<Value> values;
        std::string bytes;
        void clear()
        {
            jobs.clear();
            values.clear();
            bytes.clear();
        }
    };
    struct Failure
    {
        uint64_t transaction = 0;
        QString text;
        int code = 0;
    };

    // A batch's jobs fill up to this many, or this many bytes of text.
    static constexpr size_t BatchJobs = 256;
    static constexpr size_t BatchBytes = 256 * 1024;
    static constexpr size_t MaxQueuedBatches = 32;
    static constexpr size_t GroupRows = 16;

    // Waits (with the lock) until the thread has run enough; the thread signals each batch it ran
    // while the caller waits.
    template <class Ready> void waitUntil(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        while (!ready()) {
            waiting_ = true;
            done_.wait(lock);
        }
        waiting_ = false;
    }
    void run();
    void runBatch(Batch& batch);
    // Binds a job's values to the statement from parameter `parameter` + 1 on; SQLite's result.
    static int bindJob(sqlite3_stmt* stmt, int parameter, const Batch& batch, const Job& job);
    // Runs one job (a write).
    void runJob(const Batch& batch, const Job& job);
    int stepTimed(sqlite3_stmt* stmt, int rc);
    // Inserts of one statement run GroupRows at a time as one statement with that many rows (see
    // StatementInfo): SQLite then opens the table and its indexes once for them. The rows of a
    // group are the next GroupRows inserts of the statement in the batch; writes of other tables
    // between them run after the group, as they would change nothing the group reads or writes.
    struct StatementInfo
    {
        sqlite3_stmt* group = nullptr; // the insert with GroupRows rows; null when it cannot be grouped
        std::string table;             // the table it writes, lower case without schema ("" unknown)
        // Its rows get the next row numbers, one after the other: it sets no primary key column.
        bool numbered = false;
    };
    enum class JobState : uint8_t { Waiting, Ran, Single };
    enum class GroupResult { NotGrouped, Ran, Refused, FirstLost };
    GroupResult runGroup(const Batch& batch, size_t first);
    const StatementInfo& statementInfo(sqlite3_stmt* single);
    // Whether a trigger exists (a write may then change other tables): writes keep their order.
    // The file's own and temporary triggers count; one of an attached file reaches only that
    // file's tables (and a write never passes a write of a table of the same name).
    bool hasTriggers();
    void countWait(const char* reason, std::chrono::steady_clock::time_point since);
    void record(uint64_t transaction, sqlite3_stmt* statement, int rc, bool keptRow);
    void keepRefused(const Batch& batch, const Job& job);
    Batch& filling()
    {
        if (!filling_)
            filling_ = std::make_unique<Batch>();
        return *filling_;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* dataVersionStatement_ = nullptr; // of whichever thread runs the jobs
    // Caller's side.
    std::unique_ptr<Batch> filling_;
    int64_t* rowIdTarget_ = nullptr;
    SqlWaitingRows* tagOwner_ = nullptr;
    uint64_t tag_ = 0;
    uint64_t enqueued_ = 0;
    bool inTransaction_ = false; // runner's side: a transaction begun by a job is open
    // Runner's side: what runBatch() knows of the statements, and of the batch it runs.
    std::unordered_map<sqlite3_stmt*, StatementInfo> statements_;
    sqlite3_stmt* triggersStatement_ = nullptr;
    std::vector<const StatementInfo*> jobInfo_;
    std::vector<JobState> jobState_;
    std::vector<size_t> groupJobs_;
    int reorder_ = -1;         // writes may run out of their order in this batch (-1: not asked yet)
    uint64_t groupedRows_ = 0; // rows inserted in groups
    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::unique_ptr<Batch>> queued_; // batches the thread has not started
    bool running_ = false;                      // the thread runs a batch
    bool stealing_ = false;                     // the caller takes the queued batches: the thread waits
    std::vector<std::unique_ptr<Batch>> free_;
    // Jobs that ran (changed under mutex_; read without it by ran(): what the jobs counted wrote,
    // such as a row number, is seen by a reader that sees the count).
    std::atomic<uint64_t> ran_{0};
    bool waiting_ = false;
    bool stop_ = false;
    std::vector<Failure> failures_;
    std::vector<std::pair<SqlWaitingRows*, SqlRefusedRow>> refused_;
    std::atomic<size_t> refusedCount_{0};
    std::atomic<uint64_t> lostTransaction_{0};
    std::thread thread_;
    // Caller's side: how often and how long it waited for queued work.
    SqlWaitCounts waits_;
    uint64_t callerNanoseconds_ = 0; // queued jobs the caller ran itself while it waited
    uint64_t callerJobs_ = 0;
    std::atomic<uint64_t> threadNanoseconds_{0}; // jobs the thread ran
    // With detailed waits: the time the runners spent in sqlite3_step, and the processor time
    // (user, system) of the database thread.
    std::atomic<uint64_t> stepNanoseconds_{0};
    std::atomic<uint64_t> threadUserNanoseconds_{0};
    std::atomic<uint64_t> threadSystemNanoseconds_{0};
    bool detailedWaits_ = false;
    std::map<std::string, SqlWaitCounts> waitsByReason_;
};

void SqlWriteQueue::countWait(const char* reason, std::chrono::steady_clock::time_point since)
{
    const uint64_t ns = uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count());
    ++waits_.waits;
    waits_.nanoseconds += ns;
    if (!detailedWaits_)
        return;
    SqlWaitCounts& counts = waitsByReason_[std::string(reason).substr(0, 110)];
    ++counts.waits;
    counts.nanoseconds += ns;
}

std::string SqlWriteQueue::describeWaits() const
{
    std::string text;
    if (!detailedWaits_ || waits_.waits == 0)
        return text;
    char line[256];
    std::snprintf(line, sizeof line, "waits for the database thread: %llu, %.3f s\n", (unsigned long long)waits_.waits,
                  double(waits_.nanoseconds) / 1e9);
    text += line;
    std::snprintf(line, sizeof line,
                  "  queued jobs %llu: %.3f s run by the database thread, %llu in %.3f s by the caller\n",
                  (unsigned long long)enqueued_, double(threadNanoseconds_.load(std::memory_order_relaxed)) / 1e9,
                  (unsigned long long)callerJobs_, double(callerNanoseconds_) / 1e9);
    text += line;
    std::snprintf(line, sizeof line,
                  "  %.3f s of it in sqlite3_step; the database thread's processor time %.3f s user, %.3f s system\n",
                  double(stepNanoseconds_.load(std::memory_order_relaxed)) / 1e9,
                  double(threadUserNanoseconds_.load(std::memory_order_relaxed)) / 1e9,
                  double(threadSystemNanoseconds_.load(std::memory_order_relaxed)) / 1e9);
    text += line;
    std::snprintf(line, sizeof line, "  %llu rows inserted %zu at a time\n", (unsigned long long)groupedRows_,
                  GroupRows);
    text += line;
    std::vector<std::pair<std::string, SqlWaitCounts>> sorted(waitsByReason_.begin(), waitsByReason_.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.nanoseconds > b.second.nanoseconds; });
    for (const auto& [reason, counts] : sorted) {
        std::snprintf(line, sizeof line, "  %8llu %9.3f s  %s\n", (unsigned long long)counts.waits,
                      double(counts.nanoseconds) / 1e9, reason.c_str());
        text += line;
    }
    return text;
}

void SqlWriteQueue::enqueue(const SqlStatement& statement)
{
    Batch& batch = filling();
    const std::vector<SqlStatement::Bound>& bound = statement.bound_;
    Job& job = batch.jobs.emplace_back();
    job.kind = JobKind::Step;
    job.statement = statement.stmt_;
    job.transaction = transaction;
    job.firstValue = batch.values.size();
    job.valueCount = uint32_t(bound.size());
    job.rowIdOut = std::exchange(rowIdTarget_, nullptr);
    job.owner = std::exchange(tagOwner_, nullptr);
    job.tag = tag_;
    // The values and their texts' bytes are appended each in one piece.
    size_t textBytes = 0;
    for (const SqlStatement::Bound& b : bound)
        if (b.type == SQLITE_TEXT)
            textBytes += size_t(b.size < 0 ? -b.size : b.size);
    size_t offset = batch.bytes.size();
    batch.bytes.resize(offset + textBytes);
    char* bytes = batch.bytes.data();
    batch.values.resize(job.firstValue + bound.size());
    Value* value = batch.values.data() + job.firstValue;
    for (const SqlStatement::Bound& b : bound) {
        value->type = b.type;
        value->integer = b.integer;
        value->integerFrom = b.integerFrom;
        value->real = b.real;
        if (b.type == SQLITE_TEXT) {
            const size_t size = size_t(b.size < 0 ? -b.size : b.size);
            value->utf16 = b.size < 0;
            value->offset = offset;
            value->size = size;
            if (size > 0)
                std::memcpy(bytes + offset, b.data, size);
            offset += size;
        }
        ++value;
    }
    ++enqueued_;
    outstanding = true;
    if (batch.jobs.size() >= BatchJobs || batch.bytes.size() >= BatchBytes)
        submit();
}

void SqlWriteQueue::enqueueControl(JobKind kind)
{
    Job job;
    job.kind = kind;
    job.transaction = transaction;
    filling().jobs.push_back(job);
    ++enqueued_;
    outstanding = true;
}

void SqlWriteQueue::runNow(SqlStatement& statement)
{
    catchUp("a write run at once");
    int64_t* rowIdOut = std::exchange(rowIdTarget_, nullptr);
    tagOwner_ = nullptr; // a row written at once that fails is the caller's to keep
    sqlite3_stmt* stmt = statement.stmt_;
    int rc = SQLITE_OK;
    int parameter = 0;
    for (const SqlStatement::Bound& b : statement.bound_) {
        rc = BindHeldValue(stmt, ++parameter, b.type, b.integerFrom ? *b.integerFrom : b.integer, b.real, b.data,
                           size_t(b.size < 0 ? -b.size : b.size), b.size < 0);
        if (rc != SQLITE_OK)
            break;
    }
    rc = StepToEnd(stmt, rc);
    QString message;
    if (rc != SQLITE_DONE)
        message = ErrorText(sqlite3_db_handle(stmt), rc);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE)
        throw SqlError(message, rc);
    if (rowIdOut)
        *rowIdOut = sqlite3_last_insert_rowid(sqlite3_db_handle(stmt));
}

void SqlWriteQueue::submit()
{
    if (!filling_ || filling_->jobs.empty())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
        stop_ = false;
        thread_ = std::thread([this] { run(); });
    }
    if (queued_.size() >= MaxQueuedBatches) {
        const auto since = std::chrono::steady_clock::now();
        waitUntil(lock, [&] { return queued_.size() < MaxQueuedBatches; });
        countWait("the queue is full", since);
    }
    queued_.push_back(std::move(filling_));
    if (!free_.empty()) {
        filling_ = std::move(free_.back());
        free_.pop_back();
    }
    wake_.notify_one();
}

void SqlWriteQueue::catchUp(const char* reason)
{
    if (!outstanding)
        return;
    const auto since = std::chrono::steady_clock::now();
    // The batch the thread runs now is waited for; the batches it has not started run here, in
    // their order (the thread takes none meanwhile), and then the one being filled.
    std::unique_lock<std::mutex> lock(mutex_);
    std::deque<std::unique_ptr<Batch>> taken;
    if (running_ || !queued_.empty()) {
        stealing_ = true;
        waitUntil(lock, [&] { return !running_; });
        stealing_ = false;
        taken.swap(queued_);
    }
    lock.unlock();
    uint64_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::unique_ptr<Batch>& batch : taken) {
        runBatch(*batch);
        count += batch->jobs.size();
    }
    if (filling_) {
        runBatch(*filling_);
        count += filling_->jobs.size();
        filling_->clear();
    }
    callerNanoseconds_ += uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    callerJobs_ += count;
    lock.lock();
    ran_.fetch_add(count, std::memory_order_release);
    for (std::unique_ptr<Batch>& batch : taken) {
        batch->clear();
        free_.push_back(std::move(batch));
    }
    outstanding = false;
    lock.unlock();
    countWait(reason, since);
}

void SqlWriteQueue::waitFor(uint64_t ticket, const char* reason)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ran_ >= ticket)
            return;
        const uint64_t queuedThrough = enqueued_ - (filling_ ? filling_->jobs.size() : 0);
        if (ticket <= queuedThrough) {
            const auto since = std::chrono::steady_clock::now();
            waitUntil(lock, [&] { return ran_ >= ticket; });
            lock.unlock();
            countWait(reason, since);
            return;
        }
    }
    catchUp(reason);
}

std::optional<SqlError> SqlWriteQueue::takeFailures(uint64_t upTo)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<SqlError> error;
    size_t count = 0;
    auto kept = failures_.begin();
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->transaction > upTo) {
            *kept++ = std::move(*it);
            continue;
        }
        if (!error)
            error.emplace(it->text, it->code);
        ++count;
    }
    failures_.erase(kept, failures_.end());
    if (count > 1)
        error.emplace(error->text() + QStringLiteral(" (%1 queued writes failed in all)").arg(count), error->code());
    return error;
}

void SqlWriteQueue::stop()
{
    catchUp();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
    sqlite3_finalize(dataVersionStatement_);
    dataVersionStatement_ = nullptr;
}

void SqlWriteQueue::readDataVersion()
{
    if (!db_)
        return;
    if (!dataVersionStatement_ && sqlite3_prepare_v3(db_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                                                     &dataVersionStatement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(dataVersionStatement_);
        dataVersionStatement_ = nullptr;
        dataVersion.store(-1, std::memory_order_release);
        return;
    }
    const int64_t version =
        sqlite3_step(dataVersionStatement_) == SQLITE_ROW ? sqlite3_column_int64(dataVersionStatement_, 0) : -1;
    sqlite3_reset(dataVersionStatement_);
    dataVersion.store(version, std::memory_order_release);
}

void SqlWriteQueue::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (!queued_.empty() && !stealing_); });
        if (queued_.empty()) {
            if (detailedWaits_) {
                rusage usage{};
                if (getrusage(RUSAGE_THREAD, &usage) == 0) {
                    const auto ns = [](const timeval& t) {
                        return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_usec) * 1000u;
                    };
                    threadUserNanoseconds_.fetch_add(ns(usage.ru_utime), std::memory_order_relaxed);
                    threadSystemNanoseconds_.fetch_add(ns(usage.ru_stime), std::memory_order_relaxed);
                }
            }
            return;
        }
        std::unique_ptr<Batch> batch = std::move(queued_.front());
        queued_.pop_front();
        running_ = true;
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        runBatch(*batch);
        threadNanoseconds_.fetch_add(
            uint64_t(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()),
            std::memory_order_relaxed);
        lock.lock();
        running_ = false;
        ran_.fetch_add(batch->jobs.size(), std::memory_order_release);
        batch->clear();
        free_.push_back(std::move(batch));
        if (waiting_)
            done_.notify_all();
    }
}

void SqlWriteQueue::record(uint64_t transaction, sqlite3_stmt* statement, int rc, bool keptRow)
{
    // The message names the step: the statement up to its column list (which table it wrote).
    QString text = ErrorText(db_, rc);
    if (keptRow) {
        // INSERT INTO "schema"."table" (...): the table is the last name before the columns.
        const QString sql = QString::fromUtf8(sqlite3_sql(statement));
        const qsizetype end = sql.indexOf(QLatin1String("\" ("));
        const qsizetype start = end > 0 ? sql.lastIndexOf(QLatin1Char('"'), end - 1) : -1;
        const QString table = start >= 0 ? sql.mid(start + 1, end - start - 1) : sql;
        text = QStringLiteral("rows of %1 waiting for the commit not written (they wait for the next): %2")
                   .arg(table, text);
    } else if (statement) {
        QString sql = QString::fromUtf8(sqlite3_sql(statement));
        for (const char* end : {" (", " SET ", " WHERE ", " VALUES", " DEFAULT"}) {
            const qsizetype at = sql.indexOf(QLatin1String(end));
            if (at > 0)
                sql.truncate(at);
        }
        text += QStringLiteral(" (") + sql + QLatin1Char(')');
    }
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back({transaction, text, rc});
}

void SqlWriteQueue::keepRefused(const Batch& batch, const Job& job)
{
    SqlRefusedRow row;
    row.tag = job.tag;
    row.values.resize(job.valueCount);
    for (uint32_t i = 0; i < job.valueCount; ++i) {
        const Value& value = batch.values[job.firstValue + i];
        SqlRefusedRow::Value& kept = row.values[i];
        kept.type = value.type;
        kept.integer = value.integer;
        kept.real = value.real;
        if (value.type == SQLITE_TEXT) {
            const char* bytes = batch.bytes.data() + value.offset;
            kept.text = value.utf16 ? QString(reinterpret_cast<const QChar*>(bytes), qsizetype(value.size / 2)).toUtf8()
                                    : QByteArray(bytes, qsizetype(value.size));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    refused_.emplace_back(job.owner, std::move(row));
    refusedCount_.store(refused_.size(), std::memory_order_release);
}

std::vector<std::pair<SqlWaitingRows*, std::vector<SqlRefusedRow>>> SqlWriteQueue::takeRefused()
{
    std::vector<std::pair<SqlWaitingRows*, SqlRefusedRow>> refused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refused.swap(refused_);
        refusedCount_.store(0, std::memory_order_release);
    }
    std::vector<std::pair<SqlWaitingRows*, std::vector<SqlRefusedRow>>> byTable;
    for (auto& [owner, row] : refused) {
        // A copy: clang 14 cannot capture a structured binding in a lambda.
        SqlWaitingRows* const table = owner;
        auto it =
            std::find_if(byTable.begin(), byTable.end(), [table](const auto& entry) { return entry.first == table; });
        if (it == byTable.end())
            it = byTable.insert(byTable.end(), {owner, {}});
        it->second.push_back(std::move(row));
    }
    return byTable;
}

size_t SqlWriteQueue::forgetRefused(SqlWaitingRows* owner)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t before = refused_.size();
    refused_.erase(std::remove_if(refused_.begin(), refused_.end(),
                                  [&](const auto& entry) { return !owner || entry.first == owner; }),
                   refused_.end());
    refusedCount_.store(refused_.size(), std::memory_order_release);
    return before - refused_.size();
}

int SqlWriteQueue::stepTimed(sqlite3_stmt* stmt, int rc)
{
    if (!detailedWaits_)
        return StepToEnd(stmt, rc);
    const auto start = std::chrono::steady_clock::now();
    rc = StepToEnd(stmt, rc);
    stepNanoseconds_.fetch_add(
        uint64_t(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()),
        std::memory_order_relaxed);
    return rc;
}

int SqlWriteQueue::bindJob(sqlite3_stmt* stmt, int parameter, const Batch& batch, const Job& job)
{
    const Value* values = batch.values.data() + job.firstValue;
    int rc = SQLITE_OK;
    for (uint32_t i = 0; i < job.valueCount && rc == SQLITE_OK; ++i) {
        const Value& v = values[i];
        rc = BindHeldValue(stmt, ++parameter, v.type, v.integerFrom ? *v.integerFrom : v.integer, v.real,
                           batch.bytes.data() + v.offset, v.size, v.utf16);
    }
    return rc;
}

void SqlWriteQueue::runJob(const Batch& batch, const Job& job)
{
    sqlite3_stmt* stmt = job.statement;
    const int rc = stepTimed(stmt, bindJob(stmt, 0, batch, job));
    if (rc != SQLITE_DONE) {
        // A waiting row that the database refused waits again, unless the failure rolled
        // the whole transaction back (that is reported, as every row written in it is lost).
        const bool lost = inTransaction_ && sqlite3_get_autocommit(db_);
        const bool keep = job.owner && !lost;
        if (keep)
            keepRefused(batch, job);
        record(job.transaction, stmt, rc, keep);
        if (lost)
            lostTransaction_.store(job.transaction, std::memory_order_relaxed);
    }
    if (job.rowIdOut)
        *job.rowIdOut = rc == SQLITE_DONE ? sqlite3_last_insert_rowid(db_) : -1;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt); // the texts were bound from the batch, which is reused
}

namespace {

// The table an INSERT INTO, UPDATE or DELETE FROM statement writes, lower case without its schema
// (the schema named before it, if any, into *schema); "" for any other statement.
std::string WrittenTable(const char* sql, std::string* schema = nullptr)
{
    const std::string_view text(sql ? sql : "");
    const auto startsWith = [&](std::string_view prefix) {
        return text.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), text.begin(),
                          [](char a, char b) { return a == (b >= 'a' && b <= 'z' ? char(b - 'a' + 'A') : b); });
    };
    size_t at = 0;
    for (std::string_view prefix : {"INSERT INTO ", "UPDATE ", "DELETE FROM "})
        if (startsWith(prefix))
            at = prefix.size();
    if (at == 0)
        return {};
    // A name, or schema.name; each part bare or in double quotes.
    std::string part;
    for (;;) {
        part.clear();
        if (at < text.size() && text[at] == '"') {
            for (++at;; ++at) {
                if (at >= text.size())
                    return {};
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        part += '"';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                part += text[at];
            }
        } else {
            while (at < text.size() && (std::isalnum(uchar(text[at])) || text[at] == '_' || text[at] == '$'))
                part += text[at++];
        }
        if (part.empty())
            return {};
        if (at < text.size() && text[at] == '.') {
            if (schema)
                *schema = part;
            ++at;
            continue;
        }
        break;
    }
    if (at < text.size() && text[at] != ' ' && text[at] != '(')
        return {};
    std::transform(part.begin(), part.end(), part.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return part;
}

} // namespace

const SqlWriteQueue::StatementInfo& SqlWriteQueue::statementInfo(sqlite3_stmt* single)
{
    auto it = statements_.find(single);
    if (it != statements_.end())
        return it->second;
    StatementInfo info;
    const std::string sql = sqlite3_sql(single);
    info.table = WrittenTable(sql.c_str());
    // Only a plain "INSERT INTO table (columns) VALUES (?,...,?)" is grouped: the same statement
    // with GroupRows rows in its VALUES inserts them one after the other, exactly as GroupRows runs
    // of it would, each row getting the next row number.
    const int parameters = sqlite3_bind_parameter_count(single);
    std::string row = "(";
    for (int i = 0; i < parameters; ++i)
        row += i ? ",?" : "?";
    row += ')';
    const std::string values = " VALUES " + row;
    if (parameters > 0 && !info.table.empty() && sql.rfind("INSERT INTO ", 0) == 0 && sql.size() > values.size() &&
        sql.compare(sql.size() - values.size(), values.size(), values) == 0 && sqlite3_column_count(single) == 0) {
        std::string text = sql;
        for (size_t i = 1; i < GroupRows; ++i)
            text += ',' + row;
        if (sqlite3_prepare_v3(db_, text.c_str(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &info.group, nullptr) !=
                SQLITE_OK ||
            sqlite3_bind_parameter_count(info.group) != parameters * int(GroupRows)) {
            sqlite3_finalize(info.group);
            info.group = nullptr;
        }
    }
    if (info.group) {
        // The columns it sets, against the table's primary key (an INTEGER PRIMARY KEY column is
        // the row number).
        std::string schema = "main";
        WrittenTable(sql.c_str(), &schema);
        std::vector<std::string> keys = {"rowid", "oid", "_rowid_"};
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT lower(name), pk FROM pragma_table_info(?1, ?2)", -1, &q, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(q, 1, info.table.c_str(), int(info.table.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(q, 2, schema.c_str(), int(schema.size()), SQLITE_TRANSIENT);
            int rc = SQLITE_ROW;
            int columns = 0;
            while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
                ++columns;
                if (sqlite3_column_int(q, 1) > 0)
                    keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
            }
            info.numbered = rc == SQLITE_DONE && columns > 0;
        }
        sqlite3_finalize(q);
        const size_t open = sql.find(" (");
        const size_t close = sql.size() - values.size();
        if (open == std::string::npos || open >= close)
            info.numbered = false;
        for (size_t at = open + 2; info.numbered && at < close;) {
            size_t end = sql.find(',', at);
            if (end == std::string::npos || end > close)
                end = close - 1; // the closing parenthesis
            std::string name = sql.substr(at, end - at);
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
            if (std::find(keys.begin(), keys.end(), name) != keys.end())
                info.numbered = false;
            at = end + 1;
        }
    }
    return statements_.emplace(single, std::move(info)).first->second;
}

bool SqlWriteQueue::hasTriggers()
{
    if (!triggersStatement_ &&
        sqlite3_prepare_v3(db_,
                           "SELECT 1 FROM main.sqlite_master WHERE type='trigger' "
                           "UNION ALL SELECT 1 FROM temp.sqlite_master WHERE type='trigger' LIMIT 1",
                           -1, SQLITE_PREPARE_PERSISTENT, &triggersStatement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(triggersStatement_);
        triggersStatement_ = nullptr;
        return true;
    }
    const int rc = sqlite3_step(triggersStatement_);
    sqlite3_reset(triggersStatement_);
    return rc != SQLITE_DONE;
}

void SqlWriteQueue::forgetStatement(sqlite3_stmt* single)
{
    auto it = statements_.find(single);
    if (it == statements_.end())
        return;
    sqlite3_finalize(it->second.group);
    statements_.erase(it);
}

void SqlWriteQueue::forgetStatements()
{
    for (const auto& [single, info] : statements_)
        sqlite3_finalize(info.group);
    statements_.clear();
    sqlite3_finalize(triggersStatement_);
    triggersStatement_ = nullptr;
}

SqlWriteQueue::GroupResult SqlWriteQueue::runGroup(const Batch& batch, size_t first)
{
    const std::vector<Job>& jobs = batch.jobs;
    const Job& lead = jobs[first];
    const StatementInfo* info = jobInfo_[first];
    if (!info->group || jobs.size() - first < GroupRows)
        return GroupResult::NotGrouped;
    // A row whose number is wanted: the rows of a group get consecutive numbers unless a trigger
    // inserts rows too.
    const auto numbersKnown = [&] {
        if (!info->numbered)
            return false;
        if (reorder_ < 0)
            reorder_ = hasTriggers() ? 0 : 1;
        return reorder_ == 1;
    };
    if (lead.rowIdOut && !numbersKnown())
        return GroupResult::NotGrouped;
    // The rows: the lead's statement's next inserts, none of which reads a row number when it
    // runs. Other tables' writes between them are passed over.
    const auto readsNumber = [&](const Job& job) {
        const Value* values = batch.values.data() + job.firstValue;
        for (uint32_t i = 0; i < job.valueCount; ++i)
            if (values[i].integerFrom)
                return true;
        return false;
    };
    if (readsNumber(lead))
        return GroupResult::NotGrouped;
    groupJobs_.clear();
    groupJobs_.push_back(first);
    constexpr size_t LookAhead = 6 * GroupRows;
    for (size_t i = first + 1; i < jobs.size() && i <= first + LookAhead && groupJobs_.size() < GroupRows; ++i) {
        const Job& job = jobs[i];
        if (jobState_[i] == JobState::Ran)
            continue; // ran already, in an earlier group
        if (job.kind != JobKind::Step)
            break;
        if (job.statement == lead.statement) {
            if (jobState_[i] != JobState::Waiting || (job.rowIdOut && !numbersKnown()) ||
                job.valueCount != lead.valueCount || readsNumber(job))
                break;
            groupJobs_.push_back(i);
            continue;
        }
        // Another statement: it may run after the group when it writes another table and no
        // trigger can make either write reach further.
        if (jobInfo_[i]->table.empty() || jobInfo_[i]->table == info->table)
            break;
        if (reorder_ < 0)
            reorder_ = hasTriggers() ? 0 : 1;
        if (!reorder_)
            break;
    }
    if (groupJobs_.size() < GroupRows)
        return GroupResult::NotGrouped;
    sqlite3_stmt* group = info->group;
    int rc = SQLITE_OK;
    for (size_t i = 0; i < GroupRows && rc == SQLITE_OK; ++i)
        rc = bindJob(group, int(i * lead.valueCount), batch, jobs[groupJobs_[i]]);
    const bool wasOpen = !sqlite3_get_autocommit(db_);
    rc = stepTimed(group, rc);
    sqlite3_reset(group);
    // The group statement is run only here, with every parameter bound first: the texts bound
    // from the batch (not copied, and never read after the step) need not be cleared.
    if (rc == SQLITE_DONE) {
        const int64_t last = sqlite3_last_insert_rowid(db_);
        for (size_t i = 0; i < GroupRows; ++i) {
            const Job& job = jobs[groupJobs_[i]];
            if (job.rowIdOut)
                *job.rowIdOut = last - int64_t(GroupRows - 1 - i);
            jobState_[groupJobs_[i]] = JobState::Ran;
        }
        groupedRows_ += GroupRows;
        return GroupResult::Ran;
    }
    // None of the rows went in: they run one by one, each in its place, so that each failure is
    // the row's own, as without the group. When the failure rolled the whole transaction back, it
    // counts as the first row's, as if that had failed so.
    for (size_t i : groupJobs_)
        jobState_[i] = JobState::Single;
    if (!(wasOpen && sqlite3_get_autocommit(db_)))
        return GroupResult::Refused;
    record(lead.transaction, lead.statement, rc, false);
    lostTransaction_.store(lead.transaction, std::memory_order_relaxed);
    jobState_[first] = JobState::Ran;
    return GroupResult::FirstLost;
}

void SqlWriteQueue::runBatch(Batch& batch)
{
    const std::vector<Job>& jobs = batch.jobs;
    jobState_.assign(jobs.size(), JobState::Waiting);
    jobInfo_.resize(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        jobInfo_[i] = jobs[i].kind == JobKind::Step ? &statementInfo(jobs[i].statement) : nullptr;
    reorder_ = -1;
    for (size_t at = 0; at < jobs.size();) {
        const Job& job = jobs[at];
        if (jobState_[at] == JobState::Ran) {
            ++at;
            continue;
        }
        switch (job.kind) {
        case JobKind::Begin:
            // A transaction whose COMMIT failed is still open: the rows go on into it.
            if (sqlite3_get_autocommit(db_)) {
                const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK)
                    record(job.transaction, nullptr, rc, false);
            }
            inTransaction_ = true;
            // With the write lock held no other connection commits until this transaction ends:
            // what changed since the last transaction shows now (see externalDataVersion()).
            readDataVersion();
            ++at;
            continue;
        case JobKind::Commit:
            if (sqlite3_get_autocommit(db_)) {
                std::lock_guard<std::mutex> lock(mutex_);
                failures_.push_back(
                    {job.transaction, QStringLiteral("The transaction was rolled back by the database"), SQLITE_ABORT});
            } else {
                // A failed commit leaves the transaction open: the next one commits its rows.
                const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK)
                    record(job.transaction, nullptr, rc, false);
            }
            inTransaction_ = false;
            ++at;
            continue;
        case JobKind::Step:
            break;
        }
        if (jobState_[at] == JobState::Waiting) {
            switch (runGroup(batch, at)) {
            case GroupResult::Ran:
            case GroupResult::FirstLost:
                ++at;
                continue;
            case GroupResult::Refused:
            case GroupResult::NotGrouped:
                break;
            }
        }
        runJob(batch, job);
        if (jobInfo_[at]->table.empty())
            reorder_ = -1; // it may have made a trigger
        ++at;
    }
}

namespace {

// The connection, once its queued writes ran (before a statement is prepared on it).
sqlite3* CaughtUp(sqlite3* db, SqlQueueState* queue)
{
    if (queue && queue->outstanding)
        static_cast<SqlWriteQueue*>(queue)->catchUp("preparing a statement");
    return db;
}

} // namespace

// ---- SqlStatement ----

SqlStatement::SqlStatement(sqlite3* db, const QByteArray& sql)
{
    if (!db)
        throw SqlError(QStringLiteral("Database is not open"));
    int rc = sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        QString message = ErrorText(db, rc);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw SqlError(message, rc);
    }
    if (!stmt_)
        throw SqlError(QStringLiteral("Empty SQL statement"));
}

SqlStatement::SqlStatement(sqlite3* db, const QByteArray& sql, std::shared_ptr<SqlQueueState> queue)
    : SqlStatement(CaughtUp(db, queue.get()), sql)
{
    queue_ = std::move(queue);
    setUp();
}

void SqlStatement::setUp()
{
    if (!queue_)
        return;
    writes_ = !sqlite3_stmt_readonly(stmt_);
    deferrable_ = writes_ && sqlite3_column_count(stmt_) == 0;
    if (deferrable_)
        bound_.resize(size_t(sqlite3_bind_parameter_count(stmt_)));
}

SqlStatement::~SqlStatement()
{
    finalize();
}

void SqlStatement::finalize()
{
    if (!stmt_)
        return;
    catchUp();
    if (deferrable_)
        static_cast<SqlWriteQueue*>(queue_.get())->forgetStatement(stmt_);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), queue_(std::move(other.queue_)), deferrable_(other.deferrable_),
      writes_(other.writes_), bound_(std::move(other.bound_))
{
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        finalize();
        stmt_ = std::exchange(other.stmt_, nullptr);
        queue_ = std::move(other.queue_);
        deferrable_ = other.deferrable_;
        writes_ = other.writes_;
        bound_ = std::move(other.bound_);
    }
    return *this;
}

bool SqlStatement::isReadOnly() const
{
    return sqlite3_stmt_readonly(stmt_) != 0;
}

void SqlStatement::waitForQueue() const
{
    static_cast<SqlWriteQueue*>(queue_.get())->catchUp(sqlite3_sql(stmt_));
}

void SqlStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqlError(ErrorText(sqlite3_db_handle(stmt_), rc), rc);
}

SqlStatement::Bound& SqlStatement::bound(int index)
{
    if (index < 1 || size_t(index) > bound_.size())
        throw SqlError(QStringLiteral("column index out of range"), SQLITE_RANGE);
    Bound& b = bound_[size_t(index - 1)];
    b.integerFrom = nullptr;
    return b;
}

void SqlStatement::bind(int index, const QVariant& value)
{
    int64_t integer = 0;
    double real = 0;
    switch (BoundValueClass(value, integer, real)) {
    case SQLITE_NULL:
        bindNull(index);
        break;
    case SQLITE_INTEGER:
        bindInt64(index, integer);
        break;
    case SQLITE_FLOAT:
        bindDouble(index, real);
        break;
    case SQLITE_TEXT:
        if (value.typeId() == QMetaType::QString)
            bindText(index, *static_cast<const QString*>(value.constData()));
        else
            bindText(index, QString::fromLatin1(value.toByteArray()));
        break;
    default:
        throw SqlError(QStringLiteral("Unsupported value type %1 for a database column").arg(value.typeName()));
    }
}

void SqlStatement::bindNull(int index)
{
    if (deferrable_) {
        bound(index).type = SQLITE_NULL;
        return;
    }
    catchUp();
    check(sqlite3_bind_null(stmt_, index));
}

void SqlStatement::bindInt64(int index, int64_t value)
{
    if (deferrable_) {
        Bound& b = bound(index);
        b.type = SQLITE_INTEGER;
        b.integer = value;
        return;
    }
    catchUp();
    check(sqlite3_bind_int64(stmt_, index, value));
}

void SqlStatement::bindInt64From(int index, const int64_t* value)
{
    if (deferrable_) {
        Bound& b = bound(index);
        b.type = SQLITE_INTEGER;
        b.integerFrom = value;
        return;
    }
    catchUp();
    check(sqlite3_bind_int64(stmt_, index, *value));
}

void SqlStatement::bindDouble(int index, double value)
{
    if (deferrable_) {
        Bound& b = bound(index);
        b.type = SQLITE_FLOAT;
        b.real = value;
        return;
    }
    catchUp();
    check(sqlite3_bind_double(stmt_, index, value));
}

void SqlStatement::bindText(int index, const QString& value)
{
    // Short ASCII texts (codes, numbers, names) go in as UTF-8, the file's encoding: SQLite
    // neither keeps a UTF-16 copy nor converts it when it stores the row.
    constexpr qsizetype ShortText = 64;
    const qsizetype size = value.size();
    if (size <= ShortText) {
        char bytes[ShortText];
        const QChar* text = value.constData();
        qsizetype i = 0;
        while (i < size && text[i].unicode() < 0x80) {
            bytes[i] = char(text[i].unicode());
            ++i;
        }
        if (i == size) {
            if (deferrable_) {
                Bound& b = bound(index);
                b.type = SQLITE_TEXT;
                b.own = QByteArray(bytes, size);
                b.data = b.own.constData();
                b.size = size;
                return;
            }
            catchUp();
            check(sqlite3_bind_text(stmt_, index, bytes, int(size), SQLITE_TRANSIENT));
            return;
        }
    }
    if (deferrable_) {
        // Kept as UTF-16 (a negative size in bytes), which SQLite converts as it would have.
        Bound& b = bound(index);
        b.type = SQLITE_TEXT;
        b.own = QByteArray(reinterpret_cast<const char*>(value.utf16()), size * qsizetype(sizeof(char16_t)));
        b.data = b.own.constData();
        b.size = -b.own.size();
        return;
    }
    catchUp();
    check(sqlite3_bind_text16(stmt_, index, value.utf16(), int(size * sizeof(char16_t)), SQLITE_TRANSIENT));
}

void SqlStatement::bindStaticUtf8(int index, const char* data, qsizetype size)
{
    if (deferrable_) {
        Bound& b = bound(index);
        b.type = SQLITE_TEXT;
        b.data = data;
        b.size = size;
        return;
    }
    catchUp();
    check(sqlite3_bind_text(stmt_, index, data, int(size), SQLITE_STATIC));
}

bool SqlStatement::step()
{
    if (deferrable_) {
        auto* queue = static_cast<SqlWriteQueue*>(queue_.get());
        ++queue->changeStamp;
        if (queue->deferring)
            queue->enqueue(*this);
        else
            queue->runNow(*this);
        return false;
    }
    catchUp();
    if (writes_)
        ++queue_->changeStamp;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    QString message = ErrorText(sqlite3_db_handle(stmt_), rc);
    sqlite3_reset(stmt_);
    throw SqlError(message, rc);
}

void SqlStatement::execute()
{
    while (step()) {
    }
    reset();
}

void SqlStatement::reset()
{
    if (deferrable_) {
        // Queued or run statements are left reset by the runner; only the values are forgotten.
        for (Bound& b : bound_) {
            b.type = SQLITE_NULL;
            b.data = nullptr;
            b.integerFrom = nullptr;
        }
        return;
    }
    catchUp();
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void SqlStatement::rewind()
{
    if (deferrable_)
        return;
    catchUp();
    sqlite3_reset(stmt_);
}

int SqlStatement::columnCount() const
{
    catchUp();
    return sqlite3_column_count(stmt_);
}

QString SqlStatement::columnName(int column) const
{
    catchUp();
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

bool SqlStatement::isNull(int column) const
{
    catchUp();
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QVariant SqlStatement::value(int column) const
{
    catchUp();
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt_, column)));
    }
    default:
        return QVariant();
    }
}

int64_t SqlStatement::int64(int column) const
{
    catchUp();
    return sqlite3_column_int64(stmt_, column);
}

double SqlStatement::real(int column) const
{
    catchUp();
    return sqlite3_column_double(stmt_, column);
}

int SqlStatement::columnType(int column) const
{
    catchUp();
    return sqlite3_column_type(stmt_, column);
}

const char* SqlStatement::utf8(int column, qsizetype& size) const
{
    catchUp();
    const char* data = sqlite3_column_type(stmt_, column) == SQLITE_BLOB
                           ? static_cast<const char*>(sqlite3_column_blob(stmt_, column))
                           : reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    size = sqlite3_column_bytes(stmt_, column);
    return data;
}

QString SqlStatement::text(int column) const
{
    catchUp();
    const void* data = sqlite3_column_text16(stmt_, column);
    int bytes = sqlite3_column_bytes16(stmt_, column);
    return QString(static_cast<const QChar*>(data), bytes / int(sizeof(char16_t)));
}

// ---- SqlDatabase ----

SqlDatabase::SqlDatabase(QString databaseName)
    : databaseName_(std::move(databaseName)), queue_(std::make_shared<SqlWriteQueue>()), queueState_(queue_.get())
{
}

SqlDatabase::~SqlDatabase()
{
    close();
}

void SqlDatabase::open(const QString& fileName, const OpenOptions& options)
{
    close();
    fileName_ = fileName;
    // Memory statistics of the library cost a process-wide lock at every allocation; nothing
    // here reads them. Set before SQLite starts up (afterwards the call is refused, harmlessly).
    static const int noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(noMemoryStatistics);
    // A connection is used by one thread at a time (its statement cache is not shared either):
    // no lock per call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString message = ErrorText(db, rc);
        sqlite3_close_v2(db);
        throw SqlError(message + QStringLiteral(": ") + fileName, rc);
    }
    // A file this process may not write is opened read-only by SQLite. It is refused before the
    // first read: reading a WAL file makes its -wal and -shm files, which a read-only connection
    // leaves behind when it closes.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        throw SqlError(QStringLiteral("Database file is read-only: ") + fileName, SQLITE_READONLY);
    }
    sqlite3_extended_result_codes(db, 1);
    // A file the user chose (a restored or merged session) is read as data, never as code: no
    // schema change through writable_schema, no function of its schema that is not harmless, no
    // tokenizer registered at an address.
    DefendConnection(db);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    sqlite3_rollback_hook(db, CountRollback, &rollbacks_);
    db_ = db;
    queue_->setConnection(db_);
    ++generation_;
    ++writeEpoch_;
    try {
        // The locking mode is chosen before the first read; an exclusive connection then takes
        // its lock with an empty write transaction, which fails while another one has the file.
        if (options.exclusive)
            exec("PRAGMA locking_mode=EXCLUSIVE");
        // Reading the journal mode touches the file: a damaged or foreign file fails here.
        SqlStatement wal(db_, "PRAGMA journal_mode=WAL");
        wal.step();
        wal.reset();
        exec(kConnectionSetup);
        if (options.exclusive)
            exec("BEGIN EXCLUSIVE; COMMIT");
        queue_->readDataVersion();
        triggersSeen_ = false;
        SqlStatement triggers(db_, "SELECT count(*) FROM main.sqlite_master WHERE type='trigger'");
        triggersSeen_ = !triggers.step() || triggers.int64(0) != 0;
    } catch (const SqlError& e) {
        close();
        throw SqlError(e.text() + QStringLiteral(": ") + fileName, e.code());
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        close();
        throw SqlError(QStringLiteral("Database file is read-only: ") + fileName, SQLITE_READONLY);
    }
}

void SqlDatabase::close()
{
    if (!db_)
        return;
    // From here everything runs on this thread, once the queued work ran. Rows the database
    // refused are tried once more with the rows still waiting for the commit; those that cannot
    // be written are reported, and so are queued writes that failed.
    const bool defer = deferEnabled_;
    deferEnabled_ = false;
    updateDeferring();
    queue_->stop();
    const std::string waits = queue_->describeWaits();
    if (!waits.empty())
        std::fprintf(stderr, "%s: %s", qPrintable(fileName_), waits.c_str());
    returnRefusedRows();
    try {
        writeWaitingRows();
    } catch (const SqlError& e) {
        qWarning() << "*** Error in SqlDatabase::close:" << e.text();
    }
    if (std::optional<SqlError> failure = queue_->takeFailures(UINT64_MAX))
        qWarning() << "*** Error in SqlDatabase::close:" << failure->text();
    if (const size_t dropped = queue_->forgetRefused(nullptr))
        qWarning() << "*** Error in SqlDatabase::close:" << dropped << "refused rows not written";
    if (depth_ > 0 && !sqlite3_get_autocommit(db_)) {
        // An open batch is committed: rows already written are kept.
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    depth_ = 0;
    deferEnabled_ = defer;
    updateDeferring();
    cache_.clear();
    queue_->forgetStatements();
    // The handles register again when they open on the next connection.
    tables_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    queue_->setConnection(nullptr);
    ++generation_;
    ++writeEpoch_;
    rollbacks_.fetch_add(1, std::memory_order_acq_rel);
}

int64_t SqlDatabase::externalDataVersion()
{
    if (queueState_->deferring)
        return queue_->dataVersion.load(std::memory_order_acquire);
    if (!inWriteTransaction() || dataVersionEpoch_ != writeEpoch_) {
        queue_->catchUp("PRAGMA data_version");
        queue_->readDataVersion();
        dataVersionEpoch_ = writeEpoch_;
    }
    return queue_->dataVersion.load(std::memory_order_acquire);
}

sqlite3* SqlDatabase::handle() const
{
    queue_->catchUp("the connection handle");
    return db_;
}

void SqlDatabase::setDeferredWrites(bool defer)
{
    // A connection the library does not let two threads use one after the other runs every write
    // on the caller's thread.
    deferEnabled_ = defer && sqlite3_threadsafe() != 0;
    updateDeferring();
}

void SqlDatabase::updateDeferring()
{
    queueState_->deferring = deferEnabled_ && db_ && depth_ > 0;
}

void SqlDatabase::waitForWrites(const char* reason)
{
    queue_->catchUp(reason);
}

SqlWaitCounts SqlDatabase::waitCounts() const
{
    return queue_->waitCounts();
}

void SqlDatabase::finishWrites()
{
    queue_->catchUp();
    if (std::optional<SqlError> failure = queue_->takeFailures(UINT64_MAX))
        throw *failure;
}

void SqlDatabase::receiveInsertRowId(int64_t* target)
{
    queue_->receiveRowId(target);
}

uint64_t SqlDatabase::writeTicket() const
{
    return queue_->ticket();
}

bool SqlDatabase::commitPending() const
{
    return !queue_->ran(previousCommitTicket_);
}

bool SqlDatabase::writeRan(uint64_t ticket) const
{
    return queue_->ran(ticket);
}

void SqlDatabase::waitForWrite(uint64_t ticket, const char* reason)
{
    queue_->waitFor(ticket, reason);
}

void SqlDatabase::tagNextWrite(SqlWaitingRows* rows, uint64_t tag)
{
    queue_->tagNextWrite(rows, tag);
}

bool SqlDatabase::hasRefusedRows() const
{
    return queue_->hasRefused();
}

void SqlDatabase::returnRefusedRows()
{
    if (!queue_->hasRefused())
        return;
    for (auto& [rows, refused] : queue_->takeRefused()) {
        rows->takeBackRefusedRows(std::move(refused));
        addWaitingRows(rows);
    }
}

void SqlDatabase::forgetRefusedRows(SqlWaitingRows* rows)
{
    if (queue_->hasRefused())
        queue_->forgetRefused(rows);
}

void SqlDatabase::throwEarlierFailures()
{
    // The transaction before this one has run to its COMMIT by now, nearly always: waiting for it
    // keeps the report at the same place whatever the threads' pace.
    queue_->waitFor(previousCommitTicket_, "the commit of the transaction before");
    if (std::optional<SqlError> failure = queue_->takeFailures(transaction_ - 1))
        throw *failure;
}

int64_t SqlDatabase::lastInsertRowId() const
{
    queue_->catchUp("lastInsertRowId");
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int64_t SqlDatabase::totalChanges() const
{
    queue_->catchUp("totalChanges");
    return db_ ? sqlite3_total_changes64(db_) : 0;
}

bool SqlDatabase::inWriteTransaction() const
{
    // While writes are queued the transaction is open unless a queued write's failure rolled it
    // back (the commit reports that).
    if (queueState_->deferring)
        return queue_->lostTransaction() != transaction_;
    queue_->catchUp("inWriteTransaction");
    return db_ && depth_ > 0 && !sqlite3_get_autocommit(db_);
}

void SqlDatabase::setBusyTimeout(int ms)
{
    queue_->catchUp();
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

void SqlDatabase::exec(const QByteArray& sql)
{
    if (!db_)
        throw SqlError(QStringLiteral("Database is not open"));
    noteTriggersIn(sql);
    if (!waiting_.empty())
        writeWaitingRowsNamedIn(sql);
    if (!tables_.empty())
        noteTablesChangedBy(sql, false);
    queue_->catchUp(sql.constData());
    ++queueState_->changeStamp;
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        QString message = error ? QString::fromUtf8(error) : ErrorText(db_, rc);
        sqlite3_free(error);
        throw SqlError(message, rc);
    }
}

SqlStatement& SqlDatabase::cached(const QByteArray& sql)
{
    if (!db_)
        throw SqlError(QStringLiteral("Database is not open"));
    if (!waiting_.empty())
        writeWaitingRowsNamedIn(sql);
    std::string key(sql.constData(), size_t(sql.size()));
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        noteTriggersIn(sql);
        it = cache_.emplace(std::move(key), std::make_unique<SqlStatement>(db_, sql, queue_)).first;
    } else
        it->second->reset();
    if (!tables_.empty() && !it->second->isReadOnly())
        noteTablesChangedBy(sql, false);
    return *it->second;
}

void SqlDatabase::noteTriggersIn(const QByteArray& sql)
{
    // A trigger made here, or one of a file attached here (a read that names the word, as a look
    // for triggers does, makes none).
    if (!triggersSeen_ &&
        ((SqlTextHasWord(sql, "CREATE") && SqlTextHasWord(sql, "TRIGGER")) || SqlTextHasWord(sql, "ATTACH")))
        triggersSeen_ = true;
}

SqlStatement SqlDatabase::prepare(const QByteArray& sql)
{
    noteTriggersIn(sql);
    if (!waiting_.empty())
        writeWaitingRowsNamedIn(sql);
    SqlStatement statement(db_, sql, queue_);
    // The caller may run it at any time later.
    if (!tables_.empty() && !statement.isReadOnly())
        noteTablesChangedBy(sql, true);
    return statement;
}

void SqlDatabase::addWaitingRows(SqlWaitingRows* rows)
{
    if (std::find(waiting_.begin(), waiting_.end(), rows) == waiting_.end())
        waiting_.push_back(rows);
}

void SqlDatabase::removeWaitingRows(SqlWaitingRows* rows)
{
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), rows), waiting_.end());
}

void SqlDatabase::writeWaitingRows()
{
    // Each handle removes itself once its rows are written: work on a copy of the list.
    const std::vector<SqlWaitingRows*> waiting = waiting_;
    std::optional<SqlError> failure;
    for (SqlWaitingRows* rows : waiting) {
        try {
            rows->writeWaitingRows();
        } catch (const SqlError& e) {
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

void SqlDatabase::writeWaitingRowsNamedIn(const QByteArray& sql)
{
    const std::vector<SqlWaitingRows*> waiting = waiting_;
    for (SqlWaitingRows* rows : waiting)
        if (SqlTextHasWord(sql, rows->waitingTableName().toUtf8()))
            rows->writeWaitingRows();
}

void SqlDatabase::addTableHandle(SqlWaitingRows* table)
{
    if (std::find(tables_.begin(), tables_.end(), table) != tables_.end())
        return;
    // Two handles of one table do not see each other's writes.
    for (SqlWaitingRows* other : tables_)
        if (other->waitingTableName().compare(table->waitingTableName(), Qt::CaseInsensitive) == 0) {
            other->tableChangedElsewhere(true);
            table->tableChangedElsewhere(true);
        }
    tables_.push_back(table);
}

void SqlDatabase::removeTableHandle(SqlWaitingRows* table)
{
    tables_.erase(std::remove(tables_.begin(), tables_.end(), table), tables_.end());
}

void SqlDatabase::noteTablesChangedBy(const QByteArray& sql, bool lasting)
{
    const bool everyTable = SqlTextHasWord(sql, "VACUUM");
    const std::vector<SqlWaitingRows*> tables = tables_;
    for (SqlWaitingRows* table : tables)
        if (everyTable || SqlTextHasWord(sql, table->waitingTableName().toUtf8()))
            table->tableChangedElsewhere(lasting);
}

bool SqlDatabase::tableExists(const QString& table, const QString& schema)
{
    SqlStatement& q = cached(schema == QLatin1String("temp")
                                 ? "SELECT 1 FROM temp.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"
                                 : "SELECT 1 FROM main.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
    q.bindText(1, table);
    bool found = q.step();
    q.reset();
    return found;
}

QStringList SqlDatabase::tableNames()
{
    QStringList names;
    // SQLite's own tables (sqlite_sequence ...) are left out.
    for (const char* sql : {"SELECT name FROM temp.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' "
                            "ESCAPE '!' ORDER BY rowid",
                            "SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' "
                            "ESCAPE '!' ORDER BY rowid"}) {
        SqlStatement& q = cached(sql);
        while (q.step()) {
            QString name = q.text(0);
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
        q.reset();
    }
    return names;
}

void SqlDatabase::begin()
{
    if (!db_)
        throw SqlError(QStringLiteral("Database is not open"));
    if (depth_ == 0) {
        ++writeEpoch_;
        ++transaction_;
        queue_->transaction = transaction_;
        if (deferEnabled_) {
            // Its failure is reported by the commit, with the rows' own.
            queue_->enqueueControl(SqlWriteQueue::JobKind::Begin);
            ++depth_;
            updateDeferring();
            return;
        }
        exec("BEGIN IMMEDIATE");
    } else {
        // Rows wait only at the outermost level: what a savepoint rolls back was written. A row
        // that cannot be written now keeps waiting for the commit, which reports it.
        try {
            writeWaitingRows();
        } catch (const SqlError&) {
        }
        exec("SAVEPOINT " + SavepointName(depth_ + 1));
    }
    ++depth_;
    updateDeferring();
}

void SqlDatabase::commit()
{
    if (depth_ == 0 || !db_)
        return;
    if (depth_ == 1) {
        // The rows tables keep waiting go in first. Rows that cannot be written keep waiting for
        // the next transaction (in their order); what was written is committed all the same and
        // the failure is thrown afterwards.
        std::optional<SqlError> waitingFailure;
        // Rows the database refused from earlier queued inserts are tried again with the rest:
        // those of the transaction before are known once its writes ran.
        if (queueState_->deferring) {
            queue_->waitFor(previousCommitTicket_, "the commit of the transaction before");
            returnRefusedRows();
        }
        try {
            writeWaitingRows();
        } catch (const SqlError& e) {
            waitingFailure = e;
        }
        if (queueState_->deferring) {
            // The COMMIT runs on the database thread while the caller goes on; what failed in
            // the transaction before is thrown now.
            ++writeEpoch_;
            queue_->enqueueControl(SqlWriteQueue::JobKind::Commit);
            const uint64_t ticket = queue_->ticket();
            depth_ = 0;
            updateDeferring();
            queue_->submit();
            std::optional<SqlError> earlier;
            try {
                throwEarlierFailures();
            } catch (const SqlError& e) {
                earlier = e;
            }
            previousCommitTicket_ = ticket;
            if (waitingFailure && earlier)
                throw SqlError(earlier->text() + QStringLiteral("; ") + waitingFailure->text(), earlier->code());
            if (earlier)
                throw *earlier;
            if (waitingFailure)
                throw *waitingFailure;
            return;
        }
        try {
            ++writeEpoch_;
            queue_->catchUp();
            if (sqlite3_get_autocommit(db_)) {
                depth_ = 0;
                updateDeferring();
                throw SqlError(QStringLiteral("The transaction was rolled back by the database"));
            }
            // A failed commit leaves the transaction open: a later commit or close() retries it.
            exec("COMMIT");
            depth_ = 0;
            updateDeferring();
            previousCommitTicket_ = queue_->ticket();
            throwEarlierFailures();
        } catch (const SqlError& e) {
            if (!waitingFailure)
                throw;
            throw SqlError(waitingFailure->text() + QStringLiteral("; ") + e.text(), waitingFailure->code());
        }
        if (waitingFailure)
            throw *waitingFailure;
        return;
    }
    ++writeEpoch_;
    QByteArray name = SavepointName(depth_);
    --depth_;
    exec("RELEASE " + name);
}

void SqlDatabase::rollback()
{
    if (depth_ == 0 || !db_)
        return;
    ++writeEpoch_;
    rollbacks_.fetch_add(1, std::memory_order_acq_rel);
    queue_->catchUp("rollback");
    if (depth_ == 1) {
        // Rows waiting for this transaction go with it.
        const std::vector<SqlWaitingRows*> waiting = waiting_;
        for (SqlWaitingRows* rows : waiting)
            rows->dropWaitingRows();
        queue_->forgetRefused(nullptr);
        depth_ = 0;
        updateDeferring();
        if (!sqlite3_get_autocommit(db_))
            exec("ROLLBACK");
        return;
    }
    QByteArray name = SavepointName(depth_);
    --depth_;
    exec("ROLLBACK TO " + name + "; RELEASE " + name);
}

// ---- guards ----

SqlScope::SqlScope(SqlDatabase& db, bool requireOpen) : db_(db)
{
    if (!requireOpen && !db_.isOpen())
        return;
    db_.begin();
    generation_ = db_.generation();
    active_ = true;
}

void SqlScope::commit()
{
    if (!active_)
        return;
    active_ = false;
    if (db_.generation() == generation_)
        db_.commit();
}

void SqlScope::finish(bool keep) noexcept
{
    try {
        if (keep)
            commit();
        else if (active_ && db_.generation() == generation_)
            db_.rollback();
    } catch (const SqlError& e) {
        qWarning() << "*** Error in" << (keep ? "SqlBatch:" : "SqlTransaction:") << e.text();
    }
    active_ = false;
}
