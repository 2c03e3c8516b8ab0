#pragma once

// Session database files chosen by the user: checking one before it is opened as the session
// database, and appending the rows of one to the open database ("Merge Sessions").

#include <QString>
#include <QStringList>

#include <functional>

class SqlDatabase;

// Why the file cannot serve as a session database (it does not exist, is no database, holds a
// virtual table or has no "SessionInfo" table); empty when it can. The file is only read.
QString SessionDatabaseFileProblem(const QString& fileName);

// The virtual tables of a database file's main schema, as SQLite knows them (PRAGMA table_list's
// type "virtual", or a table with no root page), read without any module's code running. When the
// file cannot be read, *failure says why.
QStringList DatabaseFileVirtualTables(const QString& fileName, QString* failure);

struct SessionMergeResult
{
    // The rows were appended (the transaction committed).
    bool Merged = false;
    // Rows appended in all.
    qint64 Rows = 0;
    // For the user, in order: "ERROR, could not find table " + name for each table of the file that
    // the open database lacks, then the error that stopped the merge.
    QStringList Messages;
};

// The file is attached read-only as "tmpDB" (on the connection's defences: trusted_schema off,
// defensive mode) and every ordinary table of it that the open database also has is appended to it
// in one transaction. A file that holds a virtual table, or none of the open database's tables, is
// refused before anything is read, its message naming the tables. Appending: the columns both tables have by name,
// except "IDX", which the target numbers itself; columns only the target has take their defaults. Table and column
// names come from the two schemas and are quoted; the file name is a bound value. An error rolls
// back every table (nothing is merged) and is reported in Messages. "tmpDB" is detached in every
// case. `progress` gets "Processing " + table name before each table. Must be called outside a
// transaction (SQLite attaches no file inside one).
SessionMergeResult MergeSessionDatabase(SqlDatabase& db, const QString& fileName,
                                        const std::function<void(const QString&)>& progress = {});
