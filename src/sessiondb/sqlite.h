#pragma once

// A thin RAII layer over the SQLite C API: an error type, a prepared statement with bound
// parameters, a database connection with a cache of prepared statements, and transaction guards.
//
// Values cross the layer as QVariant: null (an invalid or null QVariant), integers (bool, int,
// qint64 ...), doubles and texts (QString; a QByteArray is taken as Latin-1 feed text). Nothing
// here builds SQL from values: callers pass SQL with "?" parameters and bind the values.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class SqlWriteQueue;

// Any failure of the database layer. text() is the message as the program shows it.
class SqlError : public std::runtime_error
{
public:
    explicit SqlError(const QString& message, int code = 1);
    const QString& text() const { return text_; }
    int code() const { return code_; } // SQLite result code (primary code in the low byte)

private:
    QString text_;
    int code_;
};

// The storage class a bound value gets (SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT or SQLITE_TEXT;
// 0 for a type that cannot be bound), with its value when it is an integer or a real.
int BoundValueClass(const QVariant& value, int64_t& integer, double& real);

// Sets a connection's defences: defensive mode (no writable_schema, no direct writes of the
// schema or of shadow tables), functions and virtual tables of a file's schema only when they are
// harmless (trusted_schema off), the FTS3 tokenizer function and extension loading off. Every
// connection the program opens gets them.
void DefendConnection(sqlite3* db);

// Double quotes an identifier (table, column, index or schema name) for SQL text.
QString QuoteSqlName(const QString& name);

// Whether SQL text holds `word` as a whole word, ASCII case not regarded (as a statement names a
// table or uses a keyword).
bool SqlTextHasWord(const QByteArray& sql, const QByteArray& word);
// What the statements of a connection and its write queue share on the caller's side: whether
// writes are being queued, whether queued work has not been seen done, and a count of the writes
// issued. Only the thread that uses the connection touches it.
struct SqlQueueState
{
    bool deferring = false;   // a statement that writes and returns no rows is queued, not stepped
    bool outstanding = false; // queued work may not have run yet: SQLite calls wait for it first
    uint64_t changeStamp = 0; // write statements and SQL texts run or queued so far
    virtual ~SqlQueueState() = default;
};

// How often the caller waited for the database thread (a use of the connection while queued work
// had not run), and for how long in all.
struct SqlWaitCounts
{
    uint64_t waits = 0;
    uint64_t nanoseconds = 0;
};

class SqlStatement
{
public:
    SqlStatement() = default;
    SqlStatement(sqlite3* db, const QByteArray& sql); // prepares; throws SqlError
    // A statement of a connection with a write queue (SqlDatabase::cached and prepare).
    SqlStatement(sqlite3* db, const QByteArray& sql, std::shared_ptr<SqlQueueState> queue);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    // The statement changes nothing in the database.
    bool isReadOnly() const;

    // Parameters are numbered from 1.
    void bind(int index, const QVariant& value);
    void bindNull(int index);
    void bindInt64(int index, int64_t value);
    // An integer read from *value when the statement runs: a queued write binds a number another
    // queued write fills in before it (a queued insert's row number). *value must stay in place
    // until then; without queued writes it is read at once.
    void bindInt64From(int index, const int64_t* value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& value);
    // UTF-8 text that stays valid and unchanged until the statement is reset or bound again.
    void bindStaticUtf8(int index, const char* data, qsizetype size);

    // Runs the statement to its next row: true while a row is available, false when done. A
    // statement that writes and returns no rows is queued instead while the connection defers
    // its writes (see SqlDatabase::setDeferredWrites): false at once.
    bool step();
    // Runs a statement that returns no rows (or ignores them) and resets it.
    void execute();
    // Makes the statement ready to run again and clears its parameters.
    void reset();
    // Makes the statement ready to run again; the parameters keep their values.
    void rewind();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QVariant value(int column) const; // null, qint64, double, QString or QByteArray (blob)
    int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB of the column's value.
    int columnType(int column) const;
    // The column's text as UTF-8 (or its blob's bytes); valid until the next step or reset.
    const char* utf8(int column, qsizetype& size) const;

    // Whether the statement may be queued: it writes and returns no rows.
    bool deferrable() const { return deferrable_; }

private:
    friend class SqlWriteQueue;
    // A value bound to a statement that may be queued, kept until it is queued or run: the
    // statement itself is bound only by the thread that runs it.
    struct Bound
    {
        int type = 0; // SQLITE_NULL (also when never bound), SQLITE_INTEGER, SQLITE_FLOAT or SQLITE_TEXT
        int64_t integer = 0;
        double real = 0;
        const char* data = nullptr; // UTF-8 text: `own` or the caller's static bytes
        qsizetype size = 0;
        QByteArray own;
        const int64_t* integerFrom = nullptr; // an integer read when the statement runs
    };

    void check(int rc) const;
    // Waits for queued work before a call into SQLite (no-op without a queue or queued work).
    void catchUp() const
    {
        if (queue_ && queue_->outstanding)
            waitForQueue();
    }
    void waitForQueue() const;
    void setUp();
    Bound& bound(int index);
    void finalize();

    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<SqlQueueState> queue_;
    bool deferrable_ = false;
    bool writes_ = false;
    std::vector<Bound> bound_;
};

// Rows a table handle keeps in memory while its connection's transaction is open (SqlTable's
// waiting rows). The connection has them written before it commits, before a nested transaction
// level begins, before it closes and before it runs SQL that names their table; a rollback of the
// whole transaction drops them, as it would drop rows already written.
// A waiting row whose queued insert the database refused (see SqlDatabase::tagNextWrite): the
// tag its table gave it and the values it was bound with, texts as UTF-8.
struct SqlRefusedRow
{
    struct Value
    {
        int type = 0; // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT or SQLITE_TEXT
        int64_t integer = 0;
        double real = 0;
        QByteArray text;
    };
    uint64_t tag = 0;
    std::vector<Value> values;
};

class SqlWaitingRows
{
public:
    // Writes the waiting rows into the table. Throws SqlError when one cannot be written: the
    // rows not written keep waiting and the error says how many.
    virtual void writeWaitingRows() = 0;
    // Forgets the waiting rows (their transaction was rolled back).
    virtual void dropWaitingRows() = 0;
    // The table they are for.
    virtual const QString& waitingTableName() const = 0;
    // SQL that may change the table ran (or will run: an owned statement, `lasting`) through the
    // connection without the handle, or another handle of the same table opened: what the handle
    // knows of the table's stored rows may be out of date.
    virtual void tableChangedElsewhere(bool lasting) = 0;
    // Rows of this table whose queued inserts the database refused, in their order: they wait
    // again, before the rows waiting now, for the next commit.
    virtual void takeBackRefusedRows(std::vector<SqlRefusedRow>&& rows) = 0;

protected:
    ~SqlWaitingRows() = default;
};

// One connection to a database file. The connection is configured for a write-heavy log:
// WAL journal, a busy timeout for other instances on the same file, a sized page cache and
// in-memory temporary tables. Statements prepared through cached() live until close().
class SqlDatabase
{
public:
    explicit SqlDatabase(QString databaseName = {});
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // The name other code uses to refer to this database ("VoR", "Weather").
    const QString& databaseName() const { return databaseName_; }
    // The file of the open connection, or of the last one.
    const QString& fileName() const { return fileName_; }

    struct OpenOptions
    {
        bool create = true;       // create the file when it does not exist
        bool exclusive = false;   // take the file for this connection alone (fails while another has it open)
        int busyTimeoutMs = 5000; // how long a statement waits for a lock held by another connection
    };
    // Opens the file. A damaged or foreign file, a file held by another connection (exclusive
    // lock) and a file that cannot be written fail with SqlError.
    void open(const QString& fileName, const OpenOptions& options);
    void open(const QString& fileName) { open(fileName, OpenOptions()); }
    // Commits a pending transaction, finalizes every cached statement and closes. Never throws.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Changes at every open and close, so holders of derived state can tell a reconnect.
    uint64_t generation() const { return generation_; }

    // The SQLite handle; queued writes have run when it is returned.
    sqlite3* handle() const;

    // Queued writes: while on, a statement that writes and returns no rows, run inside the
    // outermost transaction, is queued to a database thread of the connection (with copies of
    // its values) instead of being stepped, and so are the transaction's BEGIN and COMMIT: the
    // caller goes on while SQLite stores the rows. Every other use of the connection (a read,
    // SQL text, a savepoint, a rollback, the row number or change count, closing) first waits
    // until the queued work ran, so everything happens in the order it was asked for. A write
    // that fails on the database thread is kept and thrown by the commit of the next
    // transaction (or by finishWrites(); close() logs it); the writes after it still run.
    // The thread inserts the rows of one plain INSERT sixteen at a time as one statement (SQLite
    // then opens the table and its indexes once for them), before writes of other tables queued
    // between them when no trigger exists; the file ends up holding the same rows with the same
    // numbers, and a refused group is written again row by row so each failure is the row's own.
    void setDeferredWrites(bool defer);
    bool deferredWrites() const { return deferEnabled_; }
    // Waits until the queued work ran. Never throws. `reason` names the wait in the counts.
    void waitForWrites(const char* reason = "waitForWrites");
    // The waits so far. With CORVALO_SQL_WAITS set in the environment, close() prints them by
    // reason (the SQL or the call that waited) on standard error.
    SqlWaitCounts waitCounts() const;
    // Queued work may not have run yet.
    bool writesPending() const { return queueState_->outstanding; }
    // The queued COMMIT of the last transaction has not run yet (no wait): a commit now would wait
    // for it.
    bool commitPending() const;
    // Waits until the queued work ran and throws the failures of queued writes not thrown yet.
    void finishWrites();
    // The next insert stepped on this connection writes its row number into *target when it
    // runs (-1 when it fails): read it once writeRan() says so for its ticket, after
    // waitForWrite() or waitForWrites(), or after any other use of the connection.
    void receiveInsertRowId(int64_t* target);
    // The ticket of the last write queued (or run at once): writes run in the order of their tickets.
    uint64_t writeTicket() const;
    // Whether the write with this ticket ran (no wait).
    bool writeRan(uint64_t ticket) const;
    // Waits until the write with this ticket ran. Never throws.
    void waitForWrite(uint64_t ticket, const char* reason);
    // The next write, when it is queued, inserts a waiting row of `rows`: when the database
    // refuses it (and keeps the transaction), the row goes back to `rows` with this tag
    // (SqlWaitingRows::takeBackRefusedRows) rather than being lost, and the failure is reported.
    void tagNextWrite(SqlWaitingRows* rows, uint64_t tag);
    // Hands the refused rows known by now back to their tables.
    void returnRefusedRows();
    bool hasRefusedRows() const;
    // Forgets the refused rows of a table that goes away.
    void forgetRefusedRows(SqlWaitingRows* rows);
    // Counts the write statements and SQL texts run or queued through this connection: a value
    // read from the file stays what the file holds while the count and writeEpoch() stay the same.
    uint64_t changeStamp() const { return queueState_->changeStamp; }

    // Row number of the last row inserted through this connection.
    int64_t lastInsertRowId() const;
    // Rows inserted, changed or deleted through this connection since it opened.
    int64_t totalChanges() const;
    // Changes at every start and end of a write transaction and at every rollback (of a savepoint
    // too): values read under one epoch with no change in between are what the file holds, since
    // no other connection writes while this one holds its transaction.
    uint64_t writeEpoch() const { return writeEpoch_; }
    // Counts the rollbacks of this connection: of a savepoint, of the transaction, and those SQLite
    // makes itself after a failure (a full disk).
    uint64_t rollbackCount() const { return rollbacks_.load(std::memory_order_acquire); }
    // Changes when another connection committed a change to the file (PRAGMA data_version), read
    // at most once per write transaction. While writes are queued it is the value the last BEGIN
    // run on the database thread read, without waiting: another connection's commit between two
    // transactions shows once the database thread has begun the later one (at the latest when the
    // next transaction's first read or commit waits for it).
    int64_t externalDataVersion();
    // Writes are being queued now (setDeferredWrites, inside the outermost transaction).
    bool writesDeferred() const { return queueState_->deferring; }
    // Inside a transaction that holds the write lock.
    bool inWriteTransaction() const;
    // Milliseconds a statement waits for a lock held by another connection.
    void setBusyTimeout(int ms);
    // The file had a trigger when it was opened, or SQL run or prepared through the connection
    // since may have made one (or attached a file that has one). A trigger another connection
    // makes later is not seen here.
    bool mayHaveTriggers() const { return triggersSeen_; }

    // Runs SQL text without parameters (several statements allowed). Throws SqlError.
    void exec(const QByteArray& sql);
    // A statement prepared once per connection and reused: it comes back reset, with no
    // parameters bound. Use it to completion before asking for the same SQL again.
    SqlStatement& cached(const QByteArray& sql);
    // A statement the caller owns.
    SqlStatement prepare(const QByteArray& sql);

    // Schema "main" (the file) or "temp" (in-memory tables of this connection).
    bool tableExists(const QString& table, const QString& schema = QStringLiteral("main"));
    // Names of the tables visible to SQL: temporary tables, then the file's (each name once).
    QStringList tableNames();

    // Transactions nest: the outermost level is a real transaction, inner levels are savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }

    // Rows held back by table handles until the transaction ends (see SqlWaitingRows). A handle
    // adds itself with its first waiting row and removes itself when it has none left.
    void addWaitingRows(SqlWaitingRows* rows);
    void removeWaitingRows(SqlWaitingRows* rows);
    // Writes every handle's waiting rows now. Throws the first SqlError; rows not written keep
    // waiting.
    void writeWaitingRows();
    // The open table handles, told of SQL that changes their table without them. A handle whose
    // table another open handle has too is told at once.
    void addTableHandle(SqlWaitingRows* table);
    void removeTableHandle(SqlWaitingRows* table);

private:
    // Writes the waiting rows of the tables the SQL text names (before a statement reads or
    // changes them).
    void writeWaitingRowsNamedIn(const QByteArray& sql);
    // Tells the handles of the tables a statement that may change them names (every handle for
    // VACUUM, which may renumber rows).
    void noteTablesChangedBy(const QByteArray& sql, bool lasting);
    void noteTriggersIn(const QByteArray& sql);

    void updateDeferring();
    // Throws the failures of queued writes of transactions before the current one.
    void throwEarlierFailures();

    QString databaseName_;
    QString fileName_;
    sqlite3* db_ = nullptr;
    uint64_t generation_ = 0;
    uint64_t writeEpoch_ = 0;
    int depth_ = 0;
    std::shared_ptr<SqlWriteQueue> queue_;
    SqlQueueState* queueState_ = nullptr; // queue_, as its statements see it
    bool deferEnabled_ = false;
    uint64_t transaction_ = 0;          // number of the outermost transaction begun last
    uint64_t previousCommitTicket_ = 0; // the queued COMMIT of the transaction before
    std::unordered_map<std::string, std::unique_ptr<SqlStatement>> cache_;
    std::vector<SqlWaitingRows*> waiting_;
    std::vector<SqlWaitingRows*> tables_;
    std::atomic<uint64_t> rollbacks_{0};
    bool triggersSeen_ = true; // until an open finds none
    uint64_t dataVersionEpoch_ = 0;
};

// Base of the transaction guards: begins a transaction level on construction. A reconnect of
// the database in between (close() already ended the transaction) makes it do nothing.
class SqlScope
{
public:
    SqlScope(const SqlScope&) = delete;
    SqlScope& operator=(const SqlScope&) = delete;
    void commit(); // throws SqlError when the commit fails
    // Leaves the transaction level to whoever ends it now (closing its connection commits it):
    // the scope ends nothing more.
    void release() noexcept { active_ = false; }

protected:
    SqlScope(SqlDatabase& db, bool requireOpen);
    ~SqlScope() = default;
    void finish(bool keep) noexcept; // commit or roll back what is still open; errors are logged

private:
    SqlDatabase& db_;
    uint64_t generation_ = 0;
    bool active_ = false;
};

// All-or-nothing: rolls back unless commit() was called.
class SqlTransaction : public SqlScope
{
public:
    explicit SqlTransaction(SqlDatabase& db) : SqlScope(db, true) {}
    ~SqlTransaction() { finish(false); }
};

// Groups many writes into one commit (the input drain, a replay run). What was written stays
// written: the destructor commits too, so an error that leaves the scope loses no stored row.
// A database that is not open is left alone.
class SqlBatch : public SqlScope
{
public:
    explicit SqlBatch(SqlDatabase& db) : SqlScope(db, false) {}
    ~SqlBatch() { finish(true); }
};
