#pragma once

// Helpers on whole databases and tables: copying a database into another file, whether a file
// holds rows, and giving a table a sort index.

#include <QString>
#include <QStringList>

class SqlDatabase;
class SqlTable;

// Copies every table of the open database (its in-memory tables included) with its rows and
// indexes into the target file, which is created when it does not exist. A target that already
// holds other tables keeps them; a table of the same name in the target is replaced. Each table
// is copied in a transaction of its own: an error ends the copy at that table and is thrown
// (SqlError); the tables copied before it stay. Copying a database onto its own file is refused.
void CopyDatabase(const QString& targetFile, SqlDatabase& source);

// Makes the database file `targetFile` (created when it does not exist) a copy of the database
// file `sourceFile` as its last commit left it: every table, index and row, page by page. What the
// target held before is replaced; a copy that fails leaves it as it was and is thrown (SqlError).
void CopyDatabaseFile(const QString& sourceFile, const QString& targetFile);

// Whether an existing database file has a table with at least one row, the tables named in
// `ignoring` left out. False when the file cannot be opened within `busyTimeoutMs` (held by
// another connection, damaged, not a database).
bool DatabaseFileHoldsRows(const QString& file, int busyTimeoutMs, const QStringList& ignoring = {});

// Returns the name of an index of the open table that sorts by the fields (each a column name,
// optionally followed by " DESC"), comparing texts without regard to case; the index is created
// when the table has none. The second field may be empty. The name is the same for the same
// fields and directions ("Sort_TopSpeed_D", "Sort_TimeLine_A_TOD_A"). Unknown columns throw SqlError.
QString FindOrCreateSortIndex(const QString& firstField, const QString& secondField, SqlTable& table);
