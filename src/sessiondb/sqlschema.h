#pragma once

// The shape of a table: its columns and named indexes. A schema either comes from the session
// catalogue or is read back from a database file, and creates the same table elsewhere.

#include <QList>
#include <QString>
#include <QStringList>

class SqlDatabase;

struct SqlColumn
{
    QString name;
    QString declaredType; // SQL type text: "INTEGER", "VARCHAR(20)", "DOUBLE" ...
    bool primaryKey = false;
};

struct SqlIndexColumn
{
    QString name;
    bool descending = false;
    bool noCase = false; // texts compared without regard to case
};

struct SqlIndex
{
    QString name; // the index's own name in the database
    QList<SqlIndexColumn> columns;
    bool unique = false;
};

struct SqlTableSchema
{
    QString name;
    QList<SqlColumn> columns;
    QList<SqlIndex> indexes;
};

// In a database file each index of a table is named "<table>_<index>", because SQLite index
// names are per database while the program names indexes per table.
QString SqlIndexName(const QString& table, const QString& index);
// The table's own name of an index in the file (the prefix removed when present).
QString TableIndexName(const QString& table, const QString& sqlIndexName);

// Reads the columns and indexes of an existing table ("main" or "temp" schema). Throws SqlError
// when the table does not exist.
SqlTableSchema ReadTableSchema(SqlDatabase& db, const QString& table, const QString& schema);
// Creates the table and its indexes in the given schema (main, temp or an attached database).
void CreateTableFromSchema(SqlDatabase& db, const SqlTableSchema& table, const QString& schema);
// The CREATE INDEX IF NOT EXISTS statement of one index of a table.
QByteArray CreateIndexSql(const SqlIndex& index, const QString& table, const QString& schema);
