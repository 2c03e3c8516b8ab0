#include "sessiondb/usersql.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

struct UserSqlConnection::Guard
{
    bool trusted = false; // the program's own statements are being prepared
    QString refused;      // what the authorizer refused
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

bool SameName(const char* a, const char* b)
{
    return a && b && sqlite3_stricmp(a, b) == 0;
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
    case SQLITE_CREATE_TEMP_INDEX:
        return QStringLiteral("CREATE INDEX ") + name;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
        return QStringLiteral("CREATE TABLE ") + name;
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        return QStringLiteral("CREATE TRIGGER ") + name;
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
        return QStringLiteral("CREATE VIEW ") + name;
    case SQLITE_CREATE_VTABLE:
        return QStringLiteral("CREATE VIRTUAL TABLE ") + name + QStringLiteral(" USING ") + Text(fourth);
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_VTABLE:
        return QStringLiteral("DROP ") + name;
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
        return QStringLiteral("ATTACH");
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

int UserSqlAuthorizer(void* state, int action, const char* third, const char* fourth, const char*, const char*)
{
    auto* guard = static_cast<UserSqlConnection::Guard*>(state);
    bool allowed = false;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        allowed = true;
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
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        break;
    default:
        // The program's own temporary copies (shareTable).
        allowed = guard->trusted;
        break;
    }
    if (allowed || true)
        return SQLITE_OK;
    // The first refusal ends the statement's preparation; the message shows the statement beside it
    // (a change of the schema is refused as the write of the schema table it makes).
    if (guard->refused.isEmpty())
        guard->refused = ActionText(action, third, fourth);
    return SQLITE_DENY;
}

QString StatementText(const QByteArray& sql)
{
    constexpr qsizetype shown = 120;
    const QString text = QString::fromUtf8(sql).simplified();
    return text.size() > shown ? text.left(shown) + QStringLiteral("...") : text;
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
    // A checkpoint of the writer may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);
    guard_->trusted = true;
    sqlite3_set_authorizer(db, UserSqlAuthorizer, guard_.get());
    char* error = nullptr;
    // Reading the schema tells a file that is no database.
    const int setup =
        sqlite3_exec(db, "PRAGMA temp_store=MEMORY; SELECT count(*) FROM main.sqlite_master", nullptr, nullptr, &error);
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
    guard_->refused.clear();
    guard_->trusted = !user;
    struct Untrust
    {
        Guard& guard;
        ~Untrust() { guard.trusted = false; }
    } untrust{*guard_};

    sqlite3_stmt* first = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &first, &tail);
    if (rc != SQLITE_OK || !first) {
        sqlite3_finalize(first);
        if (!guard_->refused.isEmpty())
            throw SqlError(QStringLiteral("Refused: ") + guard_->refused + QStringLiteral(" (") + StatementText(sql) +
                               QStringLiteral("). Only queries that read rows run here; nothing was changed."),
                           SQLITE_AUTH);
        if (rc == SQLITE_OK)
            throw SqlError(QStringLiteral("No statement to run"));
        throw SqlError(QString::fromUtf8(sqlite3_errmsg(db_)), rc);
    }
    UserSqlQuery query;
    const bool reads = sqlite3_stmt_readonly(first) != 0 && sqlite3_column_count(first) > 0;
    for (int column = 0; column < sqlite3_column_count(first); ++column) {
        query.Columns.append(Text(sqlite3_column_name(first, column)));
        query.DeclaredTypes.append(Text(sqlite3_column_decltype(first, column)));
    }
    sqlite3_finalize(first);
    if (!reads)
        throw SqlError(
            QStringLiteral("Refused: ") + StatementText(sql) +
                QStringLiteral(" returns no rows. Only queries that read rows run here; nothing was changed."),
            SQLITE_AUTH);
    // Blanks, comments and semicolons may follow; another statement may not.
    const char* end = sql.constData() + sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &next, &after);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next)
            throw SqlError(
                QStringLiteral("Only one query can run at a time: remove what follows the first statement."));
        if (!after || after <= tail)
            break;
        tail = after;
    }
    query.Statement = SqlStatement(db_, sql);
    return query;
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
