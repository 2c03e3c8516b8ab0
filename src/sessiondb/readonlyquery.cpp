#include "sessiondb/readonlyquery.h"

#include "sessiondb/sqlite.h"

#include <sqlite3.h>

namespace {

// Prepares the statements of the text one after another without running them: the declared types
// of the first one's columns, and whether any statement follows it.
struct TextShape
{
    QStringList declaredTypes;
    bool prepared = false; // the first statement could be prepared
    bool reads = false;    // it returns rows and writes nothing
    bool more = false;
};

TextShape ShapeOf(sqlite3* db, const QByteArray& sql)
{
    TextShape shape;
    const char* tail = nullptr;
    sqlite3_stmt* first = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &first, &tail) != SQLITE_OK || !first) {
        sqlite3_finalize(first);
        return shape;
    }
    shape.prepared = true;
    shape.reads = sqlite3_stmt_readonly(first) != 0 && sqlite3_column_count(first) > 0;
    for (int column = 0; column < sqlite3_column_count(first); ++column) {
        const char* type = sqlite3_column_decltype(first, column);
        shape.declaredTypes.append(type ? QString::fromUtf8(type) : QString());
    }
    sqlite3_finalize(first);
    const char* end = sql.constData() + sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &after);
        if (rc != SQLITE_OK || next) {
            // A second statement, or text that is none.
            sqlite3_finalize(next);
            shape.more = true;
            break;
        }
        if (!after || after <= tail)
            break;
        tail = after;
    }
    return shape;
}

const QString OneStatementMessage =
    QStringLiteral("Only one query can run at a time: remove what follows the first statement.");

ReadOnlyQueryRows ReadQueryRows(SqlStatement& statement, const QStringList& declaredTypes)
{
    ReadOnlyQueryRows result;
    for (int column = 0; column < statement.columnCount(); ++column)
        result.columns.append(statement.columnName(column));
    result.declaredTypes = declaredTypes;
    while (result.declaredTypes.size() < result.columns.size())
        result.declaredTypes.append(QString());
    while (statement.step()) {
        QVariantList row;
        row.reserve(result.columns.size());
        for (int column = 0; column < result.columns.size(); ++column)
            row.append(statement.value(column));
        result.rows.push_back(std::move(row));
    }
    return result;
}

} // namespace

ReadOnlyQueryRows RunReadOnlyQuery(SqlDatabase& db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    // Looked at before the connection prepares it (which takes note of the tables a statement
    // would change); the handle comes with the queued writes run.
    const TextShape shape = ShapeOf(db.handle(), text);
    if (shape.more)
        throw SqlError(OneStatementMessage);
    const auto refuse = [] {
        throw SqlError(QStringLiteral("Only a query that reads rows can run here; nothing was changed."));
    };
    if (shape.prepared && !shape.reads)
        refuse();
    // A text that cannot be prepared fails here with the database's message.
    SqlStatement statement = db.prepare(text);
    if (!statement.isReadOnly() || statement.columnCount() == 0)
        refuse();

    return ReadQueryRows(statement, shape.declaredTypes);
}
