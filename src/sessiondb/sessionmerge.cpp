/*
 * Checks SQLite files picked for opening or merging, and copies the rows of one into the open
 * database. Both checks read the file on short-lived read-only connections of their own. A merge
 * goes through the virtual table check first, then attaches the file to the program's connection,
 * compares the table lists of the two schemas and copies table by table inside one transaction.
 * SQL errors and refusals during a merge are thrown as SqlError and end as a message in the
 * result.
 */
#include "sessiondb/sessionmerge.h"

#include "sessiondb/sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The ATTACH, DETACH, INSERT and read-only check spell this name out themselves, so a change here
// must be made there too.
const QString MergeSchemaName = QStringLiteral("tmpDB");

QStringList MergeColumnNames(SqlDatabase& db, const QString& schema, const QString& table)
{
    SqlStatement q = db.prepare("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid");
    q.bindText(1, table);
    q.bindText(2, schema);
    QStringList names;
    while (q.step())
        names << q.text(0);
    return names;
}

// The ordinary tables of a schema in the order they were made; the virtual tables (read through a
// module of their own rather than as rows: SQLite records them with no root page) into
// `virtualTables` when given.
QStringList MergeTableNames(SqlDatabase& db, const QString& schema, QStringList* virtualTables = nullptr)
{
    // The schema name is one of two fixed names, never input.
    SqlStatement q = db.prepare(("SELECT name, rootpage = 0 FROM " + QuoteSqlName(schema) +
                                 ".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                                 "ORDER BY rowid")
                                    .toUtf8());
    // In the pattern above, the '!' makes the underscore literal: sqlite_sequence is left out,
    // while a table called sqliteX would stay in.
    QStringList names;
    while (q.step()) {
        // Column 1 is the result of the comparison and not the page number: 0 for an ordinary
        // table, 1 for a virtual one.
        if (q.int64(1) == 0)
            names << q.text(0);
        else if (virtualTables)
            *virtualTables << q.text(0);
    }
    return names;
}

// Used before and after attaching, so that both checks refuse a file in the same words.
QString VirtualTablesProblem(const QStringList& tables)
{
    return QStringLiteral("the file is not a session database: it holds virtual tables, which no session database "
                          "has (") +
           tables.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Detaches the merge file whatever happened.
class MergeAttachment
{
public:
    MergeAttachment(SqlDatabase& db, const QString& fileName) : db_(db)
    {
        // Read-only: the merge never writes into the chosen file, nor creates one.
        QUrl uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=ro"));
        SqlStatement attach = db_.prepare("ATTACH DATABASE ? AS tmpDB");
        // Characters with a meaning in a URI must arrive percent-encoded: race#1.db goes in as
        // race%231.db, since SQLite would otherwise take everything from the '#' as a fragment and
        // look for "race".
        attach.bindText(1, uri.toString(QUrl::FullyEncoded));
        attach.execute();
        attached_ = true;
        if (sqlite3_db_readonly(db_.handle(), "tmpDB") != 1)
            throw SqlError(QStringLiteral("The file to merge could not be opened read-only: ") + fileName);
    }
    ~MergeAttachment()
    {
        if (!attached_)
            return;
        // An exception that left a destructor would end the program, so a failed detach is
        // swallowed.
        try {
            db_.prepare("DETACH DATABASE tmpDB").execute();
        } catch (const SqlError&) {
            // The connection keeps it until it closes; nothing else can go wrong with it.
        }
    }
    MergeAttachment(const MergeAttachment&) = delete;
    MergeAttachment& operator=(const MergeAttachment&) = delete;

private:
    SqlDatabase& db_;
    bool attached_ = false;
};

} // namespace

// An empty list means "no virtual tables" only when *failure stays empty too, so callers test the
// failure first.
QStringList DatabaseFileVirtualTables(const QString& fileName, QString* failure)
{
    QStringList tables;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(fileName);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        // Comes before the first statement, because preparing one makes SQLite read the file's
        // schema.
        DefendConnection(db);
        // No module's code runs over the file's bytes here: the table list asks each virtual table
        // for its columns, which fails harmlessly without its module.
        sqlite3_drop_modules(db, nullptr);
        for (const char* sql : {"PRAGMA main.table_list",
                                "SELECT 'main', name, 'virtual' FROM main.sqlite_master WHERE type = 'table' AND "
                                "rootpage = 0"}) {
            sqlite3_stmt* q = nullptr;
            rc = sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
            // A failed prepare skips the loop with its error still in rc; otherwise the loop ends
            // with SQLITE_DONE or the error of the step.
            while (rc == SQLITE_OK || rc == SQLITE_ROW) {
                if ((rc = sqlite3_step(q)) != SQLITE_ROW)
                    break;
                const auto text = [q](int column) {
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, column)));
                };
                if (text(0) == QLatin1String("main") && text(2) == QLatin1String("virtual") &&
                    !tables.contains(text(1), Qt::CaseInsensitive))
                    tables << text(1);
            }
            sqlite3_finalize(q);
            if (rc != SQLITE_DONE)
                break;
        }
    }
    // rc is SQLITE_DONE only when both queries ran to their end. A failed open usually still
    // leaves a handle, which holds the error text and has to be closed, so the message is read
    // before the close.
    if (rc != SQLITE_DONE && failure)
        *failure = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("it cannot be opened");
    sqlite3_close(db);
    return tables;
}

QString SessionDatabaseFileProblem(const QString& fileName)
{
    // Also true of a folder, which gets the same message.
    if (!QFileInfo(fileName).isFile())
        return QStringLiteral("the file does not exist");
    QString failure;
    // Opening succeeds even on a file that is no database, as SQLite reads it only when a
    // statement needs it; such a file is therefore found out here.
    const QStringList virtualTables = DatabaseFileVirtualTables(fileName, &failure);
    if (!failure.isEmpty())
        return failure;
    if (!virtualTables.isEmpty())
        return QStringLiteral("it holds virtual tables, which no session database has (") +
               virtualTables.join(QStringLiteral(", ")) + QLatin1Char(')');
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(fileName);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString problem;
    if (rc == SQLITE_OK) {
        DefendConnection(db);
        sqlite3_stmt* q = nullptr;
        rc = sqlite3_prepare_v2(db,
                                "SELECT 1 FROM sqlite_master WHERE type='table' AND name='SessionInfo' COLLATE NOCASE",
                                -1, &q, nullptr);
        if (rc == SQLITE_OK) {
            // One row is enough and leaves the problem empty. The name is compared without regard
            // to case, so a table called sessioninfo passes.
            rc = sqlite3_step(q);
            if (rc == SQLITE_DONE)
                problem = QStringLiteral("it holds no session (no SessionInfo table)");
            else if (rc != SQLITE_ROW)
                problem = QString::fromUtf8(sqlite3_errmsg(db));
        } else {
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(q);
    } else {
        problem = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("it cannot be opened");
    }
    sqlite3_close(db);
    return problem;
}

// Only SqlError is turned into a message; an exception of another type, thrown by progress for
// instance, goes on to the caller.
SessionMergeResult MergeSessionDatabase(SqlDatabase& db, const QString& fileName,
                                        const std::function<void(const QString&)>& progress)
{
    SessionMergeResult result;
    try {
        if (!QFileInfo(fileName).isFile())
            throw SqlError(QStringLiteral("File not found: ") + fileName);
        if (db.transactionDepth() > 0)
            throw SqlError(QStringLiteral("A merge cannot start while the database is being written."));
        // Only ordinary tables are read: a virtual table would run its module's code over the file's
        // bytes, and no session database has one. What SQLite says of the file decides, on a
        // connection of its own before the file comes near the program's, and again once attached.
        QString failure;
        QStringList virtualTables = DatabaseFileVirtualTables(fileName, &failure);
        if (!failure.isEmpty())
            throw SqlError(failure);
        if (!virtualTables.isEmpty())
            throw SqlError(VirtualTablesProblem(virtualTables));
        // Declared before the transaction so that it is destroyed after it: SQLite cannot detach a
        // database while a transaction is open.
        const MergeAttachment attachment(db, fileName);
        // Reading the schema also tells a file that is no database.
        const QStringList sourceTables = MergeTableNames(db, MergeSchemaName, &virtualTables);
        // Called without a list for virtual tables, so one in the open database is dropped here,
        // and a source table of that name counts as missing.
        const QStringList targetTables = MergeTableNames(db, QStringLiteral("main"));
        if (!virtualTables.isEmpty())
            throw SqlError(VirtualTablesProblem(virtualTables));
        const bool shared = std::any_of(sourceTables.begin(), sourceTables.end(), [&targetTables](const QString& name) {
            return targetTables.contains(name, Qt::CaseInsensitive);
        });
        if (!shared)
            throw SqlError(
                QStringLiteral("the file is not a session database: none of its tables is the session "
                               "database's (") +
                (sourceTables.isEmpty() ? QStringLiteral("it has none") : sourceTables.join(QStringLiteral(", "))) +
                QLatin1Char(')'));

        SqlTransaction transaction(db);
        for (const QString& table : sourceTables) {
            const auto found = std::find_if(targetTables.begin(), targetTables.end(), [&table](const QString& name) {
                return name.compare(table, Qt::CaseInsensitive) == 0;
            });
            // A missing table does not stop the merge, so Messages can hold errors although Merged
            // is true.
            if (found == targetTables.end()) {
                result.Messages << QStringLiteral("ERROR, could not find table ") + table;
                continue;
            }
            const QString& target = *found;
            if (progress)
                progress(QStringLiteral("Processing ") + table);
            const QStringList targetColumns = MergeColumnNames(db, QStringLiteral("main"), target);
            // With source columns IDX, Number, Lap, Note and target columns IDX, Number, Lap,
            // Flag, the list becomes "Number","Lap". Leaving IDX out keeps the copied rows from
            // clashing with keys already in use.
            QStringList columns;
            for (const QString& column : MergeColumnNames(db, MergeSchemaName, table))
                if (column.compare(QLatin1String("IDX"), Qt::CaseInsensitive) != 0 &&
                    targetColumns.contains(column, Qt::CaseInsensitive))
                    columns << QuoteSqlName(column);
            // With no shared column each source row still becomes one row of defaults.
            const QString list = columns.isEmpty() ? QStringLiteral("rowid") : columns.join(QLatin1Char(','));
            // A NULL rowid makes SQLite pick a new one for the row.
            const QString values = columns.isEmpty() ? QStringLiteral("NULL") : list;
            // The order by rowid makes the new rows follow the source's order. All four texts go
            // into a single arg call, since chained calls would also replace a "%2" that is part
            // of a table's name.
            const QString sql = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM tmpDB.%4 ORDER BY rowid")
                                    .arg(QuoteSqlName(target), list, values, QuoteSqlName(table));
            // The counter runs on over the connection's life, so only the difference belongs to
            // this table: 1200 before and 1250 after add 50.
            const int64_t before = db.totalChanges();
            db.prepare(sql.toUtf8()).execute();
            result.Rows += db.totalChanges() - before;
        }
        transaction.commit();
        db.finishWrites();
        result.Merged = true;
    } catch (const SqlError& e) {
        result.Merged = false;
        // Tables copied before the error were already counted. The messages about missing tables
        // stay, ahead of the one added here.
        result.Rows = 0;
        result.Messages << QStringLiteral("Merge failed, nothing was merged: ") + e.text();
    }
    return result;
}
