#pragma once

// A query typed by the user (a report's custom query): one statement that only reads, run on a
// connection of the program, its rows read at once. Anything else is refused before it runs.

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

// What a statement typed by the user gave: its rows when it returns columns, else the rows it
// changed.
struct CustomStatementResult
{
    bool returnsRows = false;
    ReadOnlyQueryRows rows;
    qint64 changes = 0;
};

// Runs one statement of any kind typed by the user (the settings dialog's free SQL): a query's
// rows are read at once, any other statement runs and reports its change count. Refused with
// SqlError before anything runs: more than one statement, and through the connection's authorizer
// ATTACH, DETACH, extension loading and transaction control (which would take the program's own
// transactions apart). Errors of the database are thrown with its message.
CustomStatementResult RunCustomStatement(SqlDatabase& db, const QString& sql);
