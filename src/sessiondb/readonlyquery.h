#pragma once

// A query the program runs on one of its connections (a live window's rows): one statement that
// only reads, its rows read at once. Anything else is refused before it runs. SQL the user types
// runs on a connection of its own instead (usersql.h).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class SqlDatabase;

struct ReadOnlyQueryRows
{
    QStringList columns;
    QStringList declaredTypes; // the SQL type a column was declared with; empty for an expression
    std::vector<QVariantList> rows;
};

// Runs `sql` and reads its rows. Throws SqlError with the database's message when the text cannot
// be prepared or run, and with a message of its own, before anything runs, when the text holds
// more than one statement (blanks, comments and semicolons may follow the first) or a statement
// that writes or returns no rows.
ReadOnlyQueryRows RunReadOnlyQuery(SqlDatabase& db, const QString& sql);
