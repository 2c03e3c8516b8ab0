#include "sessiondb/sqlschema.h"

#include "sessiondb/sqlite.h"

QString SqlIndexName(const QString& table, const QString& index)
{
    return table + QLatin1Char('_') + index;
}

QString TableIndexName(const QString& table, const QString& sqlIndexName)
{
    const QString prefix = table + QLatin1Char('_');
    // "Laps_Car" of table "Laps" gives "Car"; a bare "Laps_" is returned whole, so stripping the
    // prefix never leaves an empty name.
    if (sqlIndexName.startsWith(prefix, Qt::CaseInsensitive) && sqlIndexName.size() > prefix.size())
        return sqlIndexName.mid(prefix.size());
    return sqlIndexName;
}

SqlTableSchema ReadTableSchema(SqlDatabase& db, const QString& table, const QString& schema)
{
    if (!db.tableExists(table, schema))
        throw SqlError(QStringLiteral("Table %1 does not exist").arg(table));
    SqlTableSchema result;
    result.name = table;

    // pk is the column's place in the key, counted from 1; only whether it is above 0 is kept, so
    // the order within a composite key is lost.
    SqlStatement& columns = db.cached("SELECT name, type, pk FROM pragma_table_info(?1, ?2) ORDER BY cid");
    columns.bindText(1, table);
    columns.bindText(2, schema);
    while (columns.step())
        result.columns.append({columns.text(0), columns.text(1), columns.int64(2) > 0});
    columns.reset();

    // Only indexes made by CREATE INDEX; those SQLite makes for constraints come with the table.
    QList<SqlIndex> indexes;
    // Partial indexes are skipped because SqlIndex has no field for their condition.
    SqlStatement& list = db.cached("SELECT name, \"unique\" FROM pragma_index_list(?1, ?2) "
                                   "WHERE origin='c' AND partial=0 ORDER BY seq DESC");
    list.bindText(1, table);
    list.bindText(2, schema);
    while (list.step())
        indexes.append({list.text(0), {}, list.int64(1) != 0});
    list.reset();

    for (SqlIndex& index : indexes) {
        // key=1 leaves out the row number or key columns SQLite appends to an index.
        SqlStatement& info =
            db.cached("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1, ?2) WHERE key=1 ORDER BY seqno");
        info.bindText(1, index.name);
        info.bindText(2, schema);
        while (info.step())
            index.columns.append({info.text(0), info.int64(1) != 0,
                                  info.text(2).compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0});
        info.reset();
    }
    // pragma_index_list lists the newest index first; keep the order of creation.
    result.indexes = indexes;
    return result;
}

QByteArray CreateIndexSql(const SqlIndex& index, const QString& table, const QString& schema)
{
    QStringList parts;
    for (const SqlIndexColumn& c : index.columns)
        parts << QuoteSqlName(c.name) + (c.noCase ? QLatin1String(" COLLATE NOCASE") : QLatin1String()) +
                     (c.descending ? QLatin1String(" DESC") : QLatin1String());
    // The table stays unqualified: SQLite allows a schema only on the index name.
    QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2.%3 ON %4 (%5)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), QuoteSqlName(schema),
                           QuoteSqlName(index.name), QuoteSqlName(table), parts.join(QLatin1String(", ")));
    return sql.toUtf8();
}

void CreateTableFromSchema(SqlDatabase& db, const SqlTableSchema& table, const QString& schema)
{
    QStringList columns;
    QStringList keys;
    // Keys are counted first, since one key is declared on its column but several need a clause of
    // their own.
    for (const SqlColumn& c : table.columns)
        if (c.primaryKey)
            keys << QuoteSqlName(c.name);
    for (const SqlColumn& c : table.columns) {
        QString column = QuoteSqlName(c.name);
        if (!c.declaredType.isEmpty())
            column += QLatin1Char(' ') + c.declaredType;
        if (c.primaryKey && keys.size() == 1)
            column += QLatin1String(" PRIMARY KEY");
        columns << column;
    }
    if (keys.size() > 1)
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1String(", ")));

    SqlTransaction transaction(db);
    db.exec(QStringLiteral("CREATE TABLE %1.%2 (%3)")
                .arg(QuoteSqlName(schema), QuoteSqlName(table.name), columns.join(QLatin1String(", ")))
                .toUtf8());
    for (const SqlIndex& index : table.indexes)
        db.exec(CreateIndexSql(index, table.name, schema));
    transaction.commit();
}
