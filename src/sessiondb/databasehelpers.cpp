/*
 * Copies databases in two ways, probes a file for rows and finds or builds sort indexes.
 * CopyDatabase goes table by table through SQL on the source connection, with the target attached
 * to it, so it reaches temp tables too and leaves unrelated target tables alone. CopyDatabaseFile
 * uses SQLite's backup interface on two connections and replaces the whole target. Most failures
 * surface as SqlError, but DatabaseFileHoldsRows turns them into false.
 */
#include "sessiondb/databasehelpers.h"

#include "sessiondb/sqlite.h"
#include "sessiondb/sqlschema.h"
#include "sessiondb/sqltable.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <vector>

namespace {

const QString kCopySchema = QStringLiteral("corvalo_copy");

// Detaches the target however the copy ends.
class AttachedDatabase
{
public:
    AttachedDatabase(SqlDatabase& db, const QString& file) : db_(db)
    {
        // The file name is bound as a parameter, so quotes in a path need no escaping.
        SqlStatement attach = db_.prepare("ATTACH DATABASE ? AS " + QuoteSqlName(kCopySchema).toUtf8());
        attach.bindText(1, file);
        attach.execute();
    }
    ~AttachedDatabase()
    {
        // A destructor must not throw: during the unwinding of a failed copy a second exception
        // would end the program.
        try {
            db_.exec("DETACH DATABASE " + QuoteSqlName(kCopySchema).toUtf8());
        } catch (const SqlError&) {
            // The connection may already be gone; nothing is left to undo.
        }
    }
    AttachedDatabase(const AttachedDatabase&) = delete;
    AttachedDatabase& operator=(const AttachedDatabase&) = delete;

private:
    SqlDatabase& db_;
};

} // namespace

void CopyDatabase(const QString& targetFile, SqlDatabase& source)
{
    if (!source.isOpen())
        throw SqlError(QStringLiteral("Database is not open"));
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. A file that does not exist has an empty canonical path, hence the exists test first.
    const QString sourcePath = QFileInfo(source.fileName()).canonicalFilePath();
    if (QFileInfo::exists(targetFile) && QFileInfo(targetFile).canonicalFilePath() == sourcePath)
        throw SqlError(QStringLiteral("Cannot copy database %1 onto itself").arg(targetFile));
    {
        // Creates the target, and fails on a target that is not a database.
        SqlDatabase target(QStringLiteral("tmp"));
        // This connection lives only in the inner block and is gone before the file is attached to
        // the source.
        target.open(targetFile);
    }

    const QStringList tables = source.tableNames();
    AttachedDatabase attached(source, targetFile);
    for (const QString& name : tables) {
        // A temp table hides a main table of the same name in SQLite, so the temp one is the one
        // copied.
        const QString schema =
            source.tableExists(name, QStringLiteral("temp")) ? QStringLiteral("temp") : QStringLiteral("main");
        const SqlTableSchema table = ReadTableSchema(source, name, schema);
        // Declared inside the loop so that it has ended before the attached database is detached;
        // SQLite refuses to detach a database that a transaction still holds.
        SqlTransaction transaction(source);
        // The old table goes first, so the new one has exactly the source's columns in the same
        // order. SELECT * below pairs columns by position and relies on that.
        source.exec(("DROP TABLE IF EXISTS " + QuoteSqlName(kCopySchema) + "." + QuoteSqlName(name)).toUtf8());
        CreateTableFromSchema(source, table, kCopySchema);
        source.exec(("INSERT INTO " + QuoteSqlName(kCopySchema) + "." + QuoteSqlName(name) + " SELECT * FROM " +
                     QuoteSqlName(schema) + "." + QuoteSqlName(name))
                        .toUtf8());
        transaction.commit();
    }
}

void CopyDatabaseFile(const QString& sourceFile, const QString& targetFile)
{
    SqlDatabase::OpenOptions existing;
    // Without this a mistyped source name would create an empty database and copy it over the
    // target.
    existing.create = false;
    SqlDatabase source;
    source.open(sourceFile, existing);
    SqlDatabase target;
    target.open(targetFile);
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    // A failed init leaves its error on the target connection, so the message is read from there.
    if (!backup)
        throw SqlError(QStringLiteral("Copy of %1 to %2 failed: %3")
                           .arg(sourceFile, targetFile, QString::fromUtf8(sqlite3_errmsg(target.handle()))));
    // -1 asks for all remaining pages in one step; success is SQLITE_DONE, not SQLITE_OK.
    const int stepped = sqlite3_backup_step(backup, -1);
    // Runs even after a failed step because it releases the backup object. It can return SQLITE_OK
    // after a step that ended busy or locked, so both codes are tested.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        throw SqlError(QStringLiteral("Copy of %1 to %2 failed: %3")
                           .arg(sourceFile, targetFile,
                                QString::fromUtf8(sqlite3_errstr(finished != SQLITE_OK ? finished : stepped))));
}

bool DatabaseFileHoldsRows(const QString& file, int busyTimeoutMs, const QStringList& ignoring)
{
    try {
        SqlDatabase db;
        SqlDatabase::OpenOptions options;
        options.create = false;
        options.busyTimeoutMs = busyTimeoutMs;
        db.open(file, options);
        std::vector<QString> tables;
        SqlStatement names = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (names.step())
            if (!ignoring.contains(names.text(0), Qt::CaseInsensitive))
                tables.push_back(names.text(0));
        for (const QString& table : tables) {
            // LIMIT 1 stops at the first row, so a large table costs no more than a small one.
            SqlStatement any = db.prepare(QByteArray("SELECT 1 FROM ") + QuoteSqlName(table).toUtf8() + " LIMIT 1");
            if (any.step())
                return true;
        }
    } catch (const SqlError&) {
    }
    return false;
}

QString FindOrCreateSortIndex(const QString& firstField, const QString& secondField, SqlTable& table)
{
    if (!table.isOpen())
        throw SqlError(QStringLiteral("Table %1 is not open").arg(table.tableName()));
    QList<SqlIndexColumn> columns;
    QString name = QStringLiteral("Sort");
    // An empty second field is skipped, but an empty first one goes on to the column lookup like
    // any other name.
    for (const QString& field : {firstField, secondField}) {
        if (field.isEmpty() && !columns.isEmpty())
            continue;
        QString column = field;
        const qsizetype desc = column.indexOf(QLatin1String(" DESC"));
        // Removes the five characters of " DESC": "TopSpeed DESC" is found at 8 and leaves
        // "TopSpeed".
        if (desc >= 0)
            column.remove(desc, 5);
        const int index = table.columnIndex(column);
        if (index < 0)
            throw SqlError(QStringLiteral("%1: Field '%2' not found").arg(table.tableName(), column));
        // Takes the table's own spelling of the column, which also goes into the index name.
        columns.append({table.columnNames()[index], desc >= 0, true});
        name += QLatin1Char('_') + columns.last().name + (desc >= 0 ? QLatin1String("_D") : QLatin1String("_A"));
    }

    // Indexes match by definition, not name: the same columns in the same order, with equal
    // direction and case rule. An index with a further column is no match.
    auto same = [&](const SqlIndex& index) {
        if (index.columns.size() != columns.size())
            return false;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const SqlIndexColumn& a = index.columns[i];
            const SqlIndexColumn& b = columns[i];
            if (a.name.compare(b.name, Qt::CaseInsensitive) != 0 || a.descending != b.descending ||
                a.noCase != b.noCase)
                return false;
        }
        return true;
    };
    for (const SqlIndex& index : table.indexes())
        if (same(index))
            return TableIndexName(table.tableName(), index.name);

    // The file's index name carries the table name because SQLite index names are per database;
    // the caller gets the short name.
    table.database().exec(
        CreateIndexSql({SqlIndexName(table.tableName(), name), columns, false}, table.tableName(), table.schemaName()));
    // Makes the handle list the new index, so the next call with the same fields finds it instead
    // of creating it again.
    table.refreshIndexes();
    return name;
}
