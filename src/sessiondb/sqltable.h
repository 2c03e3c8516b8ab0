#pragma once

// A handle on one table of a database, used the way the lap engine and the decoders write rows:
// locate a row by the values of some columns, edit it or insert a new one, set column values,
// post. The handle keeps a current row (by row number), a current index that orders it, and an
// edit buffer; all SQL is prepared once per column set and reused through the connection's
// statement cache.
//
// Column names come from the table itself and are checked before they reach SQL; values are
// always bound parameters. Closing or reconnecting the database closes the handle.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

#include "sessiondb/sqlschema.h"

class SqlDatabase;

class SqlTable
{
public:
    enum class State { Browse, Edit, Insert };

    // inMemory: the table is a temporary table of the connection (gone when it closes).
    SqlTable(SqlDatabase& db, QString tableName, bool inMemory = false);

    SqlDatabase& database() const { return *db_; }
    const QString& databaseName() const;
    const QString& tableName() const { return tableName_; }
    void setTableName(const QString& name); // closes the table
    bool inMemory() const { return inMemory_; }
    QString schemaName() const;

    bool exists() const;
    // Creates the table and its indexes (in memory when the handle is).
    void create(const SqlTableSchema& schema);

    // Opening reads the table's columns and indexes and moves to the first row in index order.
    void open();
    void close();
    bool isOpen() const;
    // Deletes every row; the table may be open or closed.
    void empty();

    // Columns of the open table, in table order.
    const QStringList& columnNames() const { return columns_; }
    int columnIndex(QStringView name) const; // -1 when the table has no such column
    bool hasColumn(QStringView name) const { return columnIndex(name) >= 0; }

    // The index that orders first(), last() and locate(): "Primary" is the row number order,
    // other names are the table's own index names (the catalogue's, or a sort index's).
    void setCurrentIndex(const QString& name);
    const QString& currentIndex() const { return currentIndex_; }
    QStringList indexNames() const; // names of the table's indexes, "Primary" first
    const QList<SqlIndex>& indexes() const { return indexes_; }
    // ORDER BY text of the current index, for readers that run their own queries.
    QString orderByClause() const;
    // Re-reads the table's indexes (after one was created).
    void refreshIndexes();
    // Columns in the order of how well one value picks out few rows: a locate uses the index
    // whose leading columns it covers best, and this order breaks ties between indexes.
    void setSelectiveColumns(const QStringList& columns);

    // Navigation drops an unposted edit. Each returns whether there is a current row.
    bool first();
    bool last();
    // Finds the first row (in current index order) whose columns equal the values exactly (a null
    // value matches null). Columns as a list or as one text separated by ';'. A row that is not
    // found leaves the current row where it was.
    bool locate(const QStringList& columns, const QVariantList& values);
    bool locate(const QString& columns, const QVariantList& values);
    // The value of resultColumn in the first row that matches, or null; does not move.
    QVariant lookup(const QString& columns, const QVariantList& values, const QString& resultColumn);
    bool hasRow() const { return rowId_ >= 0; }
    int64_t rowId() const { return rowId_; }
    int64_t recordCount();

    // Editing: edit() the current row or insert() a new one, set values, post().
    void edit();
    void insert();
    void setField(QStringView column, const QVariant& value);
    void setField(int column, const QVariant& value);
    void post();
    void cancel();
    State state() const { return state_; }
    // A column of the current row (with the unposted edit applied); null without a row.
    QVariant field(QStringView column);
    QVariant field(int column);
    // Deletes the current row; there is no current row afterwards.
    void deleteRow();

private:
    struct LocatePlan
    {
        std::vector<int> columns; // table column of each value, in the caller's order
        QByteArray probeSql;      // up to two matching rows in no particular order
        QByteArray selectSql;     // the first matching row in current index order
    };

    void checkOpen() const;
    int requireColumn(QStringView name) const;
    const LocatePlan& locatePlan(const QString& key, const QStringList& columns);
    QString chooseLocateIndex(const std::vector<int>& columns) const;
    QString qualifiedName() const;
    bool moveTo(const QByteArray& sql);
    void loadRow();
    void clearEdit();

    SqlDatabase* db_;
    QString tableName_;
    bool inMemory_;
    bool open_ = false;
    uint64_t openGeneration_ = 0;

    QStringList columns_;
    QList<SqlIndex> indexes_;
    QStringList selectiveColumns_;
    QString currentIndex_ = QStringLiteral("Primary");
    QString orderBy_ = QStringLiteral("rowid");
    QString reverseOrderBy_ = QStringLiteral("rowid DESC");

    int64_t rowId_ = -1;
    bool rowLoaded_ = false;
    QList<QVariant> row_;

    State state_ = State::Browse;
    QList<QVariant> edit_;
    QByteArray editSet_; // one byte per column: 1 when set since edit()/insert()

    QHash<QString, LocatePlan> locatePlans_;
    QHash<QByteArray, QByteArray> insertSql_;
    QHash<QByteArray, QByteArray> updateSql_;
};
