#pragma once

// The catalogue of the session database and the weather database: every table with its
// columns, named indexes and the index that orders it after opening.
//
// SQLite does not cut texts to a declared width: a String(n) column keeps whatever text it is
// given. Index names are per table here; in the database file each index is named
// "<table>_<index>" because SQLite index names are per database.

#include "sessiondb/sqlschema.h"

#include <QList>
#include <QString>

enum class ColumnType { AutoInc, String, Integer, Largeint, Float, DateTime };

struct CatalogueColumn
{
    QString name;
    ColumnType type;
    int size = 0; // String(n): n
};

struct CatalogueIndex
{
    QString name;
    QList<SqlIndexColumn> columns;
    bool primary = false; // the row number itself: no index of its own in the file
};

struct CatalogueTable
{
    QString name;
    QList<CatalogueColumn> columns;
    QList<CatalogueIndex> indexes;
    QString currentIndex;
    // Columns in the order of how well one value picks out few rows; a locate uses the index
    // whose leading columns it covers best, and this order breaks ties.
    QStringList selectiveColumns;
};

// The nine session tables in the order they are prepared: Competitors, Session, SessionLog,
// SessionInfo, SectionInfo, SectionLog, LineCrossingLog, Stints, FlagTimes.
const QList<CatalogueTable>& SessionCatalogue();
// The one table of the weather database.
const CatalogueTable& WeatherCatalogue();
// A table of either database by name (without regard to case), or nullptr.
const CatalogueTable* FindCatalogueTable(const QString& name);

// SQL type text of a column type: VARCHAR(n), INTEGER, BIGINT, DOUBLE, DATETIME.
QString ColumnTypeDeclaration(ColumnType type, int size);

// The table as it is created in a database.
SqlTableSchema CatalogueSchema(const CatalogueTable& table);
