#pragma once

// SQL the user types (the settings dialog's custom statement, a time card's custom query) and the
// table browser's reads run here: on a connection of their own to the session database file,
// opened read-only, with the connection's defences on (DefendConnection: defensive mode,
// trusted_schema off, no FTS3 tokenizer function, no extension loading) and an authorizer that
// allows only what reads: SELECT, reading columns, recursive queries, functions other than those
// that reach files or addresses (fts3_tokenizer, load_extension and the like), a short list of
// pragmas that only report and the table-valued functions that read (JSON, those pragmas). Anything
// else is refused before it runs, with its name in the message ("Refused: <what> (<statement>)").
// No value may take more than MaxValueBytes.
//
// Nothing a statement does here reaches the program's own connection: no pragma outlives it there,
// no transaction of the program's is touched, nothing is written. Reading beside the program's
// writer is what the session database's WAL journal allows; a read sees the rows committed when
// its statement started.
//
// One thread uses a connection at a time; interrupt() may be called from any thread.

#include "sessiondb/sqlite.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

// Rows of a table that lives in the program's own connection (a report's temporary table), copied
// into a temporary table of the same name on the user connection so that a typed query can read it.
struct UserSqlTable
{
    QString Name;
    QStringList Columns;
    QStringList Types; // declared types, one per column (may be empty texts)
    std::vector<QVariantList> Rows;
};

// A statement prepared on the user connection, with what its columns are.
struct UserSqlQuery
{
    SqlStatement Statement;
    QStringList Columns;
    QStringList DeclaredTypes; // the SQL type a column was declared with; empty for an expression
};

class UserSqlConnection
{
public:
    // The most a value may take that a statement here makes or reads (a text's or a blob's bytes).
    static constexpr int MaxValueBytes = 16 << 20;

    UserSqlConnection();
    ~UserSqlConnection();
    UserSqlConnection(const UserSqlConnection&) = delete;
    UserSqlConnection& operator=(const UserSqlConnection&) = delete;

    // Opens an existing database file read-only. Throws SqlError when it cannot be opened or is no
    // database.
    void open(const QString& fileName);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString& fileName() const { return fileName_; }

    // Prepares one statement the user typed. Throws SqlError before anything runs: when the text
    // holds more than one statement, when the authorizer refuses an action of it (the message names
    // the action: "PRAGMA writable_schema", "the function fts3_tokenizer", "UPDATE of sqlite_master"
    // ...) and when it returns no rows or would write.
    UserSqlQuery prepareUser(const QString& sql);
    // Prepares SQL the program builds from schema names, values bound (the table browser's pages);
    // the authorizer still refuses writes.
    UserSqlQuery prepareProgram(const QByteArray& sql);

    // The failure of a statement prepared here while it runs, with what was refused when the
    // authorizer refused it then (a table-valued pragma runs its pragma when it is read).
    SqlError explain(const SqlError& error) const;

    // Makes (or makes again) the temporary table `table.Name` with its rows.
    void shareTable(const UserSqlTable& table);

    // Stops the statement running now (it fails with SQLITE_INTERRUPT); harmless when none runs.
    // Any thread.
    void interrupt();
    // Asked every few thousand steps of a running statement (on its thread): true stops it as
    // interrupt() does. Unlike interrupt(), a request made just before a statement starts is seen.
    void setStopCheck(std::function<bool()> stop);

    sqlite3* handle() const { return db_; }

    // The authorizer's state: whether the program's own statements are being prepared, and what it
    // refused last.
    struct Guard;

private:
    UserSqlQuery prepareChecked(const QByteArray& sql, bool user);

    sqlite3* db_ = nullptr;
    QString fileName_;
    std::unique_ptr<Guard> guard_;
    std::function<bool()> stop_;
    QByteArray lastSql_;       // the statement prepared last
    std::mutex interruptLock_; // held while the handle is closed or interrupted
};

// What a statement the user typed did on the program's connection.
struct UserSqlChange
{
    bool Reads = false;  // it reads rows: nothing ran, it runs on a UserSqlConnection
    int64_t Changes = 0; // rows inserted, changed or deleted
};

// A statement the user typed (the settings dialog's custom statement), decided and run on the
// program's own connection `db`, the caller holding the input lock. A statement that only reads
// rows is checked and not run (Reads). Row changes (INSERT, UPDATE, DELETE) and the making or
// dropping of the user's own tables, views and indexes run here, under the same authorizer as the
// user connection's otherwise: no ATTACH or DETACH, no VACUUM, no transaction control, no function
// that reaches files or addresses, no pragma that changes the connection or writes, no trigger or
// temporary object, no change to the schema of `ownTables` (the program's tables). What is
// refused is named: "Refused: <what> (<statement>): nothing was changed." Values are bounded as on
// the user connection.
UserSqlChange RunUserSqlChange(SqlDatabase& db, const QString& sql, const QStringList& ownTables);

// The names of the tables of a database file (not the temporary ones), in the order they were made.
QStringList UserSqlTableNames(UserSqlConnection& db);
