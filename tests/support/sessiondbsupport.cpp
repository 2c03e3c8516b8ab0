/*
 * Opens session databases for tests and turns their contents into text that can be compared.
 * TableRowTexts lists the tables and has QueryRowTexts read each one that has columns left to
 * select. TableRowDifferences then merges two such maps into a report, which relies on the rows
 * having been sorted.
 */
#include "support/sessiondbsupport.h"

#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

bool OpenTestSessionDatabase(SessionDatabase& db, const QString& folder, const QString& fileName)
{
    // The slash is added only when absent, so "/tmp/x" and "/tmp/x/" give the same folder.
    db.DatabaseFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    db.DataFolder = db.DatabaseFolder;
    db.ProgramName = QStringLiteral("corvalo");
    return CreateSessionDatabase(db, fileName, false).TablesPrepared;
}

QStringList QueryRowTexts(SqlDatabase& db, const QByteArray& sql)
{
    SqlStatement q = db.prepare(sql);
    QStringList rows;
    while (q.step()) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c)
            cells << (q.isNull(c) ? QStringLiteral("-") : q.text(c));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

std::map<QString, QStringList> TableRowTexts(SqlDatabase& db, const QStringList& ignoredColumns)
{
    std::map<QString, QStringList> tables;
    // The list of names is complete before the loop starts, so the query on sqlite_master has
    // ended when the tables are read.
    for (const QString& table :
         QueryRowTexts(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
        QStringList columns;
        SqlStatement info = db.prepare("SELECT name FROM pragma_table_info(?1)");
        info.bindText(1, table);
        while (info.step())
            if (!ignoredColumns.contains(info.text(0), Qt::CaseInsensitive))
                columns << QuoteSqlName(info.text(0));
        QStringList rows;
        // When all its columns are ignored, a table still gets an entry in the map, with no rows.
        if (!columns.isEmpty())
            rows = QueryRowTexts(
                db, ("SELECT " + columns.join(QLatin1Char(',')) + " FROM " + QuoteSqlName(table)).toUtf8());
        rows.sort();
        tables[table] = rows;
    }
    return tables;
}

QString TableRowDifferences(const std::map<QString, QStringList>& expected,
                            const std::map<QString, QStringList>& actual, int shownRows)
{
    QString text;
    const auto onlyIn = [shownRows](const QStringList& from, const QStringList& other, const char* side) {
        // Both lists are sorted: a merge finds the rows (with their repeats) one has and the other lacks.
        QString rows;
        int shown = 0;
        int count = 0;
        qsizetype j = 0;
        for (const QString& row : from) {
            // Repeats pair off one by one. With a, a, c against a, b the first a matches, the
            // second meets b and is counted, then b is skipped and c is counted: 2.
            while (j < other.size() && other[j] < row)
                ++j;
            if (j < other.size() && other[j] == row) {
                ++j;
                continue;
            }
            ++count;
            // count goes on past the limit, so the totals are complete even when fewer rows are
            // shown.
            if (shown++ < shownRows)
                rows +=
                    QStringLiteral("    ") + QLatin1String(side) + QStringLiteral(" only: ") + row + QLatin1Char('\n');
        }
        return std::make_pair(count, rows);
    };
    for (const auto& [table, rows] : expected) {
        const auto found = actual.find(table);
        if (found == actual.end()) {
            text += table + QStringLiteral(": missing\n");
            continue;
        }
        if (rows == found->second)
            continue;
        const auto [lost, lostRows] = onlyIn(rows, found->second, "expected");
        const auto [extra, extraRows] = onlyIn(found->second, rows, "actual");
        text += table +
                QStringLiteral(": %1 rows against %2 expected, %3 missing, %4 extra\n")
                    .arg(found->second.size())
                    .arg(rows.size())
                    .arg(lost)
                    .arg(extra) +
                lostRows + extraRows;
    }
    for (const auto& [table, rows] : actual)
        if (expected.find(table) == expected.end())
            text += table + QStringLiteral(": not expected\n");
    return text;
}

bool TestDatabaseModel::OpenModelDatabase(const QString& fileName)
{
    if (!OpenTestSessionDatabase(db, dir.path(), fileName))
        return false;
    // Reached only with the tables prepared; after a failure the model keeps the Database it had.
    model.Database = &db;
    return true;
}
