#pragma once

// SQL the user types (the settings dialog's custom statement, a time card's custom query) and the
// table browser's reads run here: on a connection of their own to the session database file,
// opened read-only, with the connection's defences on (DefendConnection: defensive mode,
// trusted_schema off, no FTS3 tokenizer function, no extension loading) and an authorizer that
// allows only what reads: SELECT, reading columns, recursive queries, functions other than those
// that reach files or addresses (fts3_tokenizer, load_extension and the like) and a short list of
// pragmas that only report. Anything else is refused before it runs, with its name in the message.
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
    std::mutex interruptLock_; // held while the handle is closed or interrupted
};

// The names of the tables of a database file (not the temporary ones), in the order they were made.
QStringList UserSqlTableNames(UserSqlConnection& db);
