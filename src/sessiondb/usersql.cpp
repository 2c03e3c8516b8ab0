#include "sessiondb/usersql.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

struct UserSqlConnection::Guard
{
    bool trusted = false;  // the program's own statements are being prepared
    bool changes = false;  // row changes and the user's own tables, views and indexes are allowed
    QStringList ownTables; // the program's tables: their schema is not the user's to change
    QString refused;       // what the authorizer refused
    // A write of the schema table waiting for what it belongs to: a table, view or index of the
    // user's being made or dropped, or a table-valued function declaring its columns at first use.
    QString schemaWrite;
    bool schemaAction = false;         // a table, view or index of the user's is made or dropped
    QStringList refusedTableFunctions; // table-valued functions refused on this connection
    bool running = false;              // the statement runs (VACUUM attaches its copy then)
    QStringList readAfterSchemaWrite;  // the tables read after the schema write (a function's among them)
};

namespace {

// Pragmas that only report. Those marked `setter` change a setting when given a value and are
// allowed only without one; the others take a table, index or count to report on.
struct ReportingPragma
{
    const char* name;
    bool setter;
};
constexpr ReportingPragma kReportingPragmas[] = {
    {"table_info", false},      {"table_xinfo", false},    {"table_list", false},       {"index_list", false},
    {"index_info", false},      {"index_xinfo", false},    {"foreign_key_list", false}, {"foreign_key_check", false},
    {"integrity_check", false}, {"quick_check", false},    {"database_list", false},    {"collation_list", false},
    {"function_list", false},   {"module_list", false},    {"pragma_list", false},      {"compile_options", false},
    {"page_count", false},      {"freelist_count", false}, {"data_version", false},     {"page_size", true},
    {"encoding", true},         {"user_version", true},    {"application_id", true},    {"schema_version", true},
    {"journal_mode", true},     {"max_page_count", true},  {"auto_vacuum", true},       {"cache_size", true},
};

// Functions that reach files, extensions or raw addresses.
constexpr const char* kRefusedFunctions[] = {
    "fts3_tokenizer", "load_extension", "readfile",       "writefile",        "edit",          "fts5",
    "fts5_source_id", "zipfile",        "sqlar_compress", "sqlar_uncompress", "sqlite_dbpage", "fsdir"};

// Table-valued functions that read rows: JSON and the reporting pragmas (which are checked as
// pragmas when they run). Any other (the raw pages of dbstat and sqlite_dbpage, the connection's
// statements, a tokenizer) is refused by name.
constexpr const char* kTableFunctions[] = {"json_each", "json_tree"};
constexpr const char* kRefusedTableFunctions[] = {"dbstat",         "sqlite_dbpage",   "sqlite_stmt", "fts3tokenize",
                                                  "fts5vocab",      "fts4aux",         "zipfile",     "fsdir",
                                                  "sqlite_memstat", "sqlite_btreeinfo"};

bool SameName(const char* a, const char* b)
{
    return a && b && sqlite3_stricmp(a, b) == 0;
}

bool SchemaTable(const char* name)
{
    return SameName(name, "sqlite_master") || SameName(name, "sqlite_schema") || SameName(name, "sqlite_temp_master") ||
           SameName(name, "sqlite_temp_schema");
}

QString Text(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString ActionText(int action, const char* third, const char* fourth)
{
    const QString name = Text(third);
    switch (action) {
    case SQLITE_CREATE_INDEX:
        return QStringLiteral("CREATE INDEX ") + name;
    case SQLITE_CREATE_TEMP_INDEX:
        return QStringLiteral("CREATE TEMP INDEX ") + name;
    case SQLITE_CREATE_TABLE:
        return QStringLiteral("CREATE TABLE ") + name;
    case SQLITE_CREATE_TEMP_TABLE:
        return QStringLiteral("CREATE TEMP TABLE ") + name;
    case SQLITE_CREATE_TRIGGER:
        return QStringLiteral("CREATE TRIGGER ") + name;
    case SQLITE_CREATE_TEMP_TRIGGER:
        return QStringLiteral("CREATE TEMP TRIGGER ") + name;
    case SQLITE_CREATE_VIEW:
        return QStringLiteral("CREATE VIEW ") + name;
    case SQLITE_CREATE_TEMP_VIEW:
        return QStringLiteral("CREATE TEMP VIEW ") + name;
    case SQLITE_CREATE_VTABLE:
        return QStringLiteral("CREATE VIRTUAL TABLE ") + name + QStringLiteral(" USING ") + Text(fourth);
    case SQLITE_DROP_INDEX:
        return QStringLiteral("DROP INDEX ") + name;
    case SQLITE_DROP_TEMP_INDEX:
        return QStringLiteral("DROP TEMP INDEX ") + name;
    case SQLITE_DROP_TABLE:
        return QStringLiteral("DROP TABLE ") + name;
    case SQLITE_DROP_TEMP_TABLE:
        return QStringLiteral("DROP TEMP TABLE ") + name;
    case SQLITE_DROP_TRIGGER:
        return QStringLiteral("DROP TRIGGER ") + name;
    case SQLITE_DROP_TEMP_TRIGGER:
        return QStringLiteral("DROP TEMP TRIGGER ") + name;
    case SQLITE_DROP_VIEW:
        return QStringLiteral("DROP VIEW ") + name;
    case SQLITE_DROP_TEMP_VIEW:
        return QStringLiteral("DROP TEMP VIEW ") + name;
    case SQLITE_DROP_VTABLE:
        return QStringLiteral("DROP VIRTUAL TABLE ") + name;
    case SQLITE_INSERT:
        return QStringLiteral("INSERT into ") + name;
    case SQLITE_UPDATE:
        return QStringLiteral("UPDATE of ") + name;
    case SQLITE_DELETE:
        return QStringLiteral("DELETE from ") + name;
    case SQLITE_PRAGMA:
        return QStringLiteral("PRAGMA ") + name + (fourth ? QStringLiteral("=") + Text(fourth) : QString());
    case SQLITE_FUNCTION:
        return QStringLiteral("the function ") + Text(fourth);
    case SQLITE_TRANSACTION:
        return QStringLiteral("transaction control (") + name + QLatin1Char(')');
    case SQLITE_SAVEPOINT:
        return QStringLiteral("SAVEPOINT");
    case SQLITE_ATTACH:
        return name.isEmpty() ? QStringLiteral("ATTACH") : QStringLiteral("ATTACH of ") + name;
    case SQLITE_DETACH:
        return QStringLiteral("DETACH");
    case SQLITE_ALTER_TABLE:
        return QStringLiteral("ALTER TABLE ") + Text(fourth);
    case SQLITE_REINDEX:
        return QStringLiteral("REINDEX");
    case SQLITE_ANALYZE:
        return QStringLiteral("ANALYZE");
    default:
        return QStringLiteral("action %1").arg(action);
    }
}

bool OwnTable(const UserSqlConnection::Guard& guard, const char* name)
{
    return !name || sqlite3_strnicmp(name, "sqlite_", 7) == 0 ||
           guard.ownTables.contains(QString::fromUtf8(name), Qt::CaseInsensitive);
}

int UserSqlAuthorizer(void* state, int action, const char* third, const char* fourth, const char* database, const char*)
{
    auto* guard = static_cast<UserSqlConnection::Guard*>(state);
    bool allowed = false;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        allowed = true;
        break;
    case SQLITE_READ:
        if (guard->trusted || SchemaTable(third)) {
            allowed = true;
        } else if (guard->refusedTableFunctions.contains(Text(third), Qt::CaseInsensitive) ||
                   std::any_of(std::begin(kRefusedTableFunctions), std::end(kRefusedTableFunctions),
                               [third](const char* name) { return SameName(third, name); })) {
            action = -1;
        } else {
            allowed = true;
            // A table-valued function declaring its columns is among these (see CheckStatement).
            if (!guard->schemaWrite.isEmpty() && !guard->schemaAction &&
                !guard->readAfterSchemaWrite.contains(Text(third)))
                guard->readAfterSchemaWrite << Text(third);
        }
        break;
    case SQLITE_FUNCTION:
        // The function's name is the fourth argument.
        allowed = std::none_of(std::begin(kRefusedFunctions), std::end(kRefusedFunctions),
                               [fourth](const char* name) { return SameName(fourth, name); });
        break;
    case SQLITE_PRAGMA:
        allowed = guard->trusted; // the connection's own set-up
        for (const ReportingPragma& pragma : kReportingPragmas)
            if (SameName(third, pragma.name))
                allowed = allowed || !pragma.setter || !fourth;
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (guard->trusted) {
            allowed = true;
        } else if (SchemaTable(third)) {
            // Decided by what follows (see schemaWrite); a write of the schema table alone is refused
            // once the statement is prepared.
            allowed = true;
            if (guard->schemaWrite.isEmpty())
                guard->schemaWrite = ActionText(action, third, fourth);
        } else {
            // SQLite's own tables (sqlite_sequence) change only with a table of the user's.
            allowed = guard->changes && !SameName(database, "temp") &&
                      (sqlite3_strnicmp(third, "sqlite_", 7) != 0 || guard->schemaAction);
        }
        break;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VIEW:
        allowed = guard->trusted || (guard->changes && !OwnTable(*guard, third));
        guard->schemaAction = guard->schemaAction || allowed;
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
        // An index belongs to its table (the fourth argument).
        allowed = guard->trusted ||
                  (guard->changes && !OwnTable(*guard, fourth) && sqlite3_strnicmp(third, "sqlite_", 7) != 0);
        guard->schemaAction = guard->schemaAction || allowed;
        break;
    case SQLITE_REINDEX:
        // A new index of the user's is filled so.
        allowed = guard->trusted || (guard->changes && guard->schemaAction);
        break;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        break;
    default:
        // The program's own temporary copies (shareTable).
        allowed = guard->trusted;
        break;
    }
    if (allowed)
        return SQLITE_OK;
    // The first refusal ends the statement's preparation; the message shows the statement beside it.
    if (guard->refused.isEmpty())
        guard->refused = action == -1 ? QStringLiteral("the table-valued function ") + Text(third)
                         : action == SQLITE_ATTACH && guard->running ? QStringLiteral("VACUUM")
                                                                     : ActionText(action, third, fourth);
    return SQLITE_DENY;
}

QString StatementText(const QByteArray& sql)
{
    constexpr qsizetype shown = 120;
    const QString text = QString::fromUtf8(sql).simplified();
    return text.size() > shown ? text.left(shown) + QStringLiteral("...") : text;
}

QString RefusalText(const QString& refused, const QByteArray& sql)
{
    return QStringLiteral("Refused: ") + refused + QStringLiteral(" (") + StatementText(sql) +
           QStringLiteral("): nothing was changed.");
}

// Whether a table or view of this name is in the connection's schemas.
bool SchemaHasName(sqlite3* db, UserSqlConnection::Guard& guard, const QString& name)
{
    const bool trusted = guard.trusted;
    guard.trusted = true;
    sqlite3_stmt* q = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db,
                           "SELECT 1 FROM main.sqlite_master WHERE name = ?1 COLLATE NOCASE UNION ALL "
                           "SELECT 1 FROM temp.sqlite_master WHERE name = ?1 COLLATE NOCASE",
                           -1, &q, nullptr) == SQLITE_OK) {
        const QByteArray text = name.toUtf8();
        sqlite3_bind_text(q, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(q) == SQLITE_ROW;
    }
    sqlite3_finalize(q);
    guard.trusted = trusted;
    return found;
}

// Declares the table-valued functions that read (JSON, the reporting pragmas) on the connection
// while the guard trusts what runs: their first use declares their columns as a write of the schema
// table would, which the user's statements may not.
void DeclareTableFunctions(sqlite3* db, UserSqlConnection::Guard& guard)
{
    const bool trusted = guard.trusted;
    guard.trusted = true;
    QList<QByteArray> names;
    for (const char* name : kTableFunctions)
        names << name;
    for (const ReportingPragma& pragma : kReportingPragmas)
        names << QByteArray("pragma_") + pragma.name;
    for (const QByteArray& name : names) {
        sqlite3_stmt* q = nullptr;
        // A function this SQLite lacks is not there for the user either.
        sqlite3_prepare_v2(db, ("SELECT * FROM " + name).constData(), -1, &q, nullptr);
        sqlite3_finalize(q);
    }
    guard.trusted = trusted;
}

struct CheckedStatement
{
    bool reads = false; // returns rows and writes nothing
    QStringList columns, types;
};

// Prepares the first statement of `sql` under the guard's rules (the authorizer of `db` uses the
// guard) and checks that no other statement follows. Throws SqlError naming what was refused.
CheckedStatement CheckStatement(sqlite3* db, UserSqlConnection::Guard& guard, const QByteArray& sql)
{
    guard.refused.clear();
    guard.schemaWrite.clear();
    guard.schemaAction = false;
    guard.readAfterSchemaWrite.clear();
    sqlite3_stmt* first = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &first, &tail);
    // A write of the schema table that made or dropped nothing of the user's: a table-valued
    // function other than those declared when the connection was set up, declaring its columns
    // (named by the table read that the schema does not hold), or a write of the schema itself.
    if (rc == SQLITE_OK && first && guard.refused.isEmpty() && !guard.schemaWrite.isEmpty() && !guard.schemaAction &&
        !guard.trusted) {
        sqlite3_finalize(first);
        first = nullptr;
        rc = SQLITE_AUTH;
        guard.refused = guard.schemaWrite;
        for (const QString& name : guard.readAfterSchemaWrite)
            if (!SchemaHasName(db, guard, name)) {
                guard.refused = QStringLiteral("the table-valued function ") + name;
                guard.refusedTableFunctions << name;
                break;
            }
    }
    if (rc != SQLITE_OK || !first) {
        sqlite3_finalize(first);
        if (!guard.refused.isEmpty())
            throw SqlError(RefusalText(guard.refused, sql), SQLITE_AUTH);
        if (rc == SQLITE_OK)
            throw SqlError(QStringLiteral("No statement to run"));
        throw SqlError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
    }
    CheckedStatement checked;
    checked.reads = sqlite3_stmt_readonly(first) != 0 && sqlite3_column_count(first) > 0;
    for (int column = 0; column < sqlite3_column_count(first); ++column) {
        checked.columns.append(Text(sqlite3_column_name(first, column)));
        checked.types.append(Text(sqlite3_column_decltype(first, column)));
    }
    sqlite3_finalize(first);
    // Blanks, comments and semicolons may follow; another statement may not.
    const char* end = sql.constData() + sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &after);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next)
            throw SqlError(
                QStringLiteral("Only one query can run at a time: remove what follows the first statement."));
        if (!after || after <= tail)
            break;
        tail = after;
    }
    return checked;
}

} // namespace

UserSqlConnection::UserSqlConnection() : guard_(std::make_unique<Guard>()) {}

UserSqlConnection::~UserSqlConnection()
{
    close();
}

void UserSqlConnection::open(const QString& fileName)
{
    close();
    if (!QFileInfo(fileName).isFile())
        throw SqlError(QStringLiteral("Database file not found: ") + fileName, SQLITE_CANTOPEN);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw SqlError(message + QStringLiteral(": ") + fileName, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    DefendConnection(db);
    // No value a statement makes may take more memory than this: a larger one fails the statement
    // ("string or blob too big") rather than the program.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    // A checkpoint of the writer may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);
    guard_->trusted = true;
    sqlite3_set_authorizer(db, UserSqlAuthorizer, guard_.get());
    char* error = nullptr;
    // Reading the schema tells a file that is no database.
    const int setup =
        sqlite3_exec(db, "PRAGMA temp_store=MEMORY; SELECT count(*) FROM main.sqlite_master", nullptr, nullptr, &error);
    if (setup == SQLITE_OK)
        DeclareTableFunctions(db, *guard_);
    guard_->trusted = false;
    if (setup != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(setup));
        sqlite3_free(error);
        sqlite3_close_v2(db);
        throw SqlError(message + QStringLiteral(": ") + fileName, setup);
    }
    const std::lock_guard<std::mutex> lock(interruptLock_);
    db_ = db;
    fileName_ = fileName;
    if (stop_)
        setStopCheck(stop_);
}

void UserSqlConnection::close()
{
    const std::lock_guard<std::mutex> lock(interruptLock_);
    if (!db_)
        return;
    // Statements the callers still hold are finalized by them; close_v2 waits for that.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void UserSqlConnection::setStopCheck(std::function<bool()> stop)
{
    stop_ = std::move(stop);
    if (db_)
        sqlite3_progress_handler(
            db_, 4000, [](void* check) { return (*static_cast<std::function<bool()>*>(check))() ? 1 : 0; }, &stop_);
}

void UserSqlConnection::interrupt()
{
    const std::lock_guard<std::mutex> lock(interruptLock_);
    if (db_)
        sqlite3_interrupt(db_);
}

UserSqlQuery UserSqlConnection::prepareChecked(const QByteArray& sql, bool user)
{
    if (!db_)
        throw SqlError(QStringLiteral("The session database is not open"));
    guard_->trusted = !user;
    struct Untrust
    {
        Guard& guard;
        ~Untrust() { guard.trusted = false; }
    } untrust{*guard_};
    lastSql_ = sql;
    CheckedStatement checked = CheckStatement(db_, *guard_, sql);
    if (!checked.reads)
        throw SqlError(QStringLiteral("Refused: a statement that writes or returns no rows (") + StatementText(sql) +
                           QStringLiteral("): only queries that read rows run here; nothing was changed."),
                       SQLITE_AUTH);
    UserSqlQuery query;
    query.Columns = std::move(checked.columns);
    query.DeclaredTypes = std::move(checked.types);
    query.Statement = SqlStatement(db_, sql);
    return query;
}

SqlError UserSqlConnection::explain(const SqlError& error) const
{
    // A refusal while the statement runs: a table-valued pragma runs its pragma then.
    if ((error.code() & 0xFF) == SQLITE_AUTH && !guard_->refused.isEmpty())
        return SqlError(RefusalText(guard_->refused, lastSql_), SQLITE_AUTH);
    return error;
}

UserSqlQuery UserSqlConnection::prepareUser(const QString& sql)
{
    return prepareChecked(sql.toUtf8(), true);
}

UserSqlQuery UserSqlConnection::prepareProgram(const QByteArray& sql)
{
    return prepareChecked(sql, false);
}

void UserSqlConnection::shareTable(const UserSqlTable& table)
{
    if (!db_)
        throw SqlError(QStringLiteral("The session database is not open"));
    guard_->trusted = true;
    struct Untrust
    {
        Guard& guard;
        ~Untrust() { guard.trusted = false; }
    } untrust{*guard_};
    QStringList columns;
    for (qsizetype i = 0; i < table.Columns.size(); ++i) {
        const QString type = table.Types.value(i);
        // A declared type is one of the report's own schema words; anything else is left out.
        bool plain = true;
        for (const QChar c : type)
            plain = plain && (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('(') ||
                              c == QLatin1Char(')') || c == QLatin1Char(','));
        columns << QuoteSqlName(table.Columns.at(i)) + (plain && !type.isEmpty() ? QLatin1Char(' ') + type : QString());
    }
    const QString name = QStringLiteral("temp.") + QuoteSqlName(table.Name);
    const auto exec = [this](const QString& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = error ? QString::fromUtf8(error) : QStringLiteral("failed");
            sqlite3_free(error);
            throw SqlError(message);
        }
    };
    exec(QStringLiteral("DROP TABLE IF EXISTS ") + name);
    if (columns.isEmpty())
        return;
    exec(QStringLiteral("CREATE TABLE ") + name + QLatin1Char('(') + columns.join(QLatin1Char(',')) + QLatin1Char(')'));
    QStringList marks;
    for (qsizetype i = 0; i < table.Columns.size(); ++i)
        marks << QStringLiteral("?");
    exec(QStringLiteral("BEGIN"));
    try {
        SqlStatement insert(db_, (QStringLiteral("INSERT INTO ") + name + QStringLiteral(" VALUES(") +
                                  marks.join(QLatin1Char(',')) + QLatin1Char(')'))
                                     .toUtf8());
        for (const QVariantList& row : table.Rows) {
            for (qsizetype i = 0; i < table.Columns.size(); ++i)
                insert.bind(int(i) + 1, row.value(i));
            insert.execute();
        }
        exec(QStringLiteral("COMMIT"));
    } catch (const SqlError&) {
        exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

QStringList UserSqlTableNames(UserSqlConnection& db)
{
    QStringList names;
    if (!db.isOpen())
        return names;
    UserSqlQuery q = db.prepareProgram("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE "
                                       "'sqlite!_%' ESCAPE '!' ORDER BY rowid");
    while (q.Statement.step())
        names << q.Statement.text(0);
    return names;
}

UserSqlChange RunUserSqlChange(SqlDatabase& db, const QString& sql, const QStringList& ownTables)
{
    if (!db.isOpen())
        throw SqlError(QStringLiteral("The session database is not open"));
    if (db.transactionDepth() > 0)
        throw SqlError(QStringLiteral("The session database is being written: run the statement again."));
    // The program's own rows waiting for their write go first, with no rule of the user's on them.
    db.writeWaitingRows();
    db.finishWrites();
    sqlite3* handle = db.handle();
    // What the connection refused once stays refused: a table-valued function declares its columns
    // only at its first use on a connection.
    static QStringList refusedTableFunctions;
    UserSqlConnection::Guard guard;
    guard.changes = true;
    guard.ownTables = ownTables;
    guard.refusedTableFunctions = refusedTableFunctions;
    struct Remember
    {
        UserSqlConnection::Guard& guard;
        ~Remember() { refusedTableFunctions = guard.refusedTableFunctions; }
    } remember{guard};
    const QByteArray text = sql.toUtf8();
    const int lengthBefore = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, UserSqlConnection::MaxValueBytes);
    sqlite3_set_authorizer(handle, UserSqlAuthorizer, &guard);
    struct Restore
    {
        SqlDatabase& db;
        sqlite3* handle;
        int length;
        ~Restore()
        {
            // Queued work of the statement runs under its rules.
            db.waitForWrites("user statement");
            sqlite3_set_authorizer(handle, nullptr, nullptr);
            sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, length);
        }
    } restore{db, handle, lengthBefore};
    DeclareTableFunctions(handle, guard);
    UserSqlChange result;
    if (CheckStatement(handle, guard, text).reads) {
        result.Reads = true;
        return result;
    }
    const int64_t before = db.totalChanges();
    try {
        SqlStatement statement = db.prepare(text);
        guard.running = true;
        while (statement.step()) {
            // Rows of a RETURNING clause are not shown.
        }
        db.finishWrites();
    } catch (const SqlError& e) {
        if ((e.code() & 0xFF) == SQLITE_AUTH && !guard.refused.isEmpty())
            throw SqlError(RefusalText(guard.refused, text), SQLITE_AUTH);
        throw;
    }
    result.Changes = db.totalChanges() - before;
    return result;
}
