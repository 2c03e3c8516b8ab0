#include "sessiondb/sqlite.h"

#include <QDebug>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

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

SqlError::SqlError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), text_(message), code_(code)
{
}

int BoundValueClass(const QVariant& value, int64_t& integer, double& real)
{
    if (value.isNull())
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
    case QMetaType::Float:
    case QMetaType::Double:
        real = value.toDouble();
        return SQLITE_FLOAT;
    default:
        return 0;
    }
}

QString QuoteSqlName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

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

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(stmt_);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept : stmt_(other.stmt_)
{
    other.stmt_ = nullptr;
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

bool SqlStatement::isReadOnly() const
{
    return sqlite3_stmt_readonly(stmt_) != 0;
}

void SqlStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqlError(ErrorText(sqlite3_db_handle(stmt_), rc), rc);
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
    check(sqlite3_bind_null(stmt_, index));
}

void SqlStatement::bindInt64(int index, int64_t value)
{
    check(sqlite3_bind_int64(stmt_, index, value));
}

void SqlStatement::bindDouble(int index, double value)
{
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
            check(sqlite3_bind_text(stmt_, index, bytes, int(size), SQLITE_TRANSIENT));
            return;
        }
    }
    check(sqlite3_bind_text16(stmt_, index, value.utf16(), int(size * sizeof(char16_t)), SQLITE_TRANSIENT));
}

void SqlStatement::bindStaticUtf8(int index, const char* data, qsizetype size)
{
    check(sqlite3_bind_text(stmt_, index, data, int(size), SQLITE_STATIC));
}

bool SqlStatement::step()
{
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
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void SqlStatement::rewind()
{
    sqlite3_reset(stmt_);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString SqlStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QVariant SqlStatement::value(int column) const
{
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
    return sqlite3_column_int64(stmt_, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

int SqlStatement::columnType(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

const char* SqlStatement::utf8(int column, qsizetype& size) const
{
    const char* data = sqlite3_column_type(stmt_, column) == SQLITE_BLOB
                           ? static_cast<const char*>(sqlite3_column_blob(stmt_, column))
                           : reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    size = sqlite3_column_bytes(stmt_, column);
    return data;
}

QString SqlStatement::text(int column) const
{
    const void* data = sqlite3_column_text16(stmt_, column);
    int bytes = sqlite3_column_bytes16(stmt_, column);
    return QString(static_cast<const QChar*>(data), bytes / int(sizeof(char16_t)));
}

// ---- SqlDatabase ----

SqlDatabase::SqlDatabase(QString databaseName) : databaseName_(std::move(databaseName)) {}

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
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    sqlite3_rollback_hook(db, CountRollback, &rollbacks_);
    db_ = db;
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
    // Rows waiting for the commit are written first; those that cannot be are reported.
    try {
        writeWaitingRows();
    } catch (const SqlError& e) {
        qWarning() << "*** Error in SqlDatabase::close:" << e.text();
    }
    if (depth_ > 0 && !sqlite3_get_autocommit(db_)) {
        // An open batch is committed: rows already written are kept.
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    depth_ = 0;
    cache_.clear();
    // The handles register again when they open on the next connection.
    tables_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    ++generation_;
    ++writeEpoch_;
    rollbacks_.fetch_add(1, std::memory_order_acq_rel);
}

int64_t SqlDatabase::externalDataVersion()
{
    if (!inWriteTransaction() || dataVersionEpoch_ != writeEpoch_) {
        SqlStatement& q = cached("PRAGMA data_version");
        dataVersion_ = q.step() ? q.int64(0) : -1;
        q.reset();
        dataVersionEpoch_ = writeEpoch_;
    }
    return dataVersion_;
}

int64_t SqlDatabase::lastInsertRowId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int64_t SqlDatabase::totalChanges() const
{
    return db_ ? sqlite3_total_changes64(db_) : 0;
}

bool SqlDatabase::inWriteTransaction() const
{
    return db_ && depth_ > 0 && !sqlite3_get_autocommit(db_);
}

void SqlDatabase::setBusyTimeout(int ms)
{
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

void SqlDatabase::exec(const QByteArray& sql)
{
    if (!db_)
        throw SqlError(QStringLiteral("Database is not open"));
    if (!waiting_.empty())
        writeWaitingRowsNamedIn(sql);
    if (!tables_.empty())
        noteTablesChangedBy(sql, false);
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
    if (it == cache_.end())
        it = cache_.emplace(std::move(key), std::make_unique<SqlStatement>(db_, sql)).first;
    else
        it->second->reset();
    if (!tables_.empty() && !it->second->isReadOnly())
        noteTablesChangedBy(sql, false);
    return *it->second;
}

SqlStatement SqlDatabase::prepare(const QByteArray& sql)
{
    if (!waiting_.empty())
        writeWaitingRowsNamedIn(sql);
    SqlStatement statement(db_, sql);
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
        try {
            writeWaitingRows();
        } catch (const SqlError& e) {
            waitingFailure = e;
        }
        try {
            ++writeEpoch_;
            if (sqlite3_get_autocommit(db_)) {
                depth_ = 0;
                throw SqlError(QStringLiteral("The transaction was rolled back by the database"));
            }
            // A failed commit leaves the transaction open: a later commit or close() retries it.
            exec("COMMIT");
            depth_ = 0;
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
    if (depth_ == 1) {
        // Rows waiting for this transaction go with it.
        const std::vector<SqlWaitingRows*> waiting = waiting_;
        for (SqlWaitingRows* rows : waiting)
            rows->dropWaitingRows();
        depth_ = 0;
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
