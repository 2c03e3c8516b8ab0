#pragma once

// Report tables: where every report keeps the rows it shows (the time cards, the analysis
// windows, the stint report, graphs, driver reports and pit-stop analyses). A report table is a
// temporary table of the session database's connection (SessionDatabase::Session), so a report
// query may join it with SessionLog or SectionLog, and it ends with that connection.
//
// The table is made from a schema when first used, and made again (empty) at the first use after
// the connection was opened again: reports are told of a reopen by the change set
// (SessionChangeDatabaseReopened) and rebuild then, and a use before that finds a fresh table
// rather than a closed handle.
//
// Rows are written through table() (the SqlTable handle: locate, insert, edit, post with bound
// values), by updateRow(), and many at once by a RowWriter inside a ReportWriteBatch; they are
// read in order through the cursor, which walks the rows under the filter in the order of the
// current index, rows of equal keys by row number. Indexes of the schema may be made on demand.
// Filters are lists of conditions on columns with bound values: no value reaches SQL text.

#include "sessiondb/sqlite.h"
#include "sessiondb/sqlschema.h"
#include "sessiondb/sqltable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SqlDatabase;
struct SessionDatabase;

// One condition of a report filter: `column` compared with `value` (a list of values for In;
// no value for IsNull and NotNull; a pattern text for Like). Texts compare exactly (Like: ASCII
// letters without regard to case). And and Or join the conditions of `terms`; Not negates its one
// term (column and value unused).
struct ReportCondition
{
    enum class Op : uint8_t {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        IsNull,
        NotNull,
        In,
        Like,
        And,
        Or,
        Not
    };
    ReportCondition(QString column = {}, Op op = Op::Equal, QVariant value = {},
                    std::vector<ReportCondition> terms = {})
        : column(std::move(column)), op(op), value(std::move(value)), terms(std::move(terms))
    {
    }
    QString column;
    Op op = Op::Equal;
    QVariant value;
    std::vector<ReportCondition> terms;
};
// The rows for which every condition holds; an empty filter passes every row.
using ReportFilter = QList<ReportCondition>;

class ReportTable
{
public:
    // `schema.name` names the table. A name of a session table is refused (SqlError): in the
    // in-memory database mode those are temporary tables of the same connection.
    ReportTable(SqlDatabase& db, SqlTableSchema schema, QString currentIndex = QStringLiteral("Primary"));
    // Leaves the table in the database (drop() removes it).
    ~ReportTable();
    ReportTable(const ReportTable&) = delete;
    ReportTable& operator=(const ReportTable&) = delete;

    // The first of `base`, `base`_0 ... `base`_99 that names no temporary table of the
    // connection; `base`_99 when every one does. `base` while the connection is not open.
    static QString FreeName(SqlDatabase& db, const QString& base);

    const QString& name() const { return schema_.name; }
    const SqlTableSchema& schema() const { return schema_; }
    SqlDatabase& database() const { return *db_; }

    // Opens the table on the current connection, making it when the connection lacks it (an
    // existing table of the name is used as it is). True when this call opened it: what a holder
    // keeps about the rows must be read again. Throws SqlError when the database is not open.
    bool ensure();
    // Open on the current connection (false once the connection was opened again).
    bool isOpen() const { return table_ && table_->isOpen(); }
    // Forgets the handle (the connection was opened again); the next use opens the table anew.
    void release();
    // Removes the table from the database; the next use makes it again.
    void drop();
    // Deletes every row.
    void empty();
    // The open handle (ensure()d).
    SqlTable& table();

    // Indexes of the schema (by the table's own names, "LapTime") made when first needed rather
    // than with the table: when one becomes the current index (setCurrentIndex, or as the current
    // index when the table is made). Rows written meanwhile update the other indexes only, which
    // makes a table filled in one go and seldom ordered by most of its indexes much cheaper to
    // fill. Set before the first use.
    void setIndexesOnDemand(QStringList indexes);
    const QStringList& indexesOnDemand() const { return onDemand_; }

    // Orders the cursor by one of the table's indexes ("Primary": by row number).
    void setCurrentIndex(const QString& index);
    const QString& currentIndex() const { return currentIndex_; }
    // Orders the cursor by the fields (each a column, optionally followed by " DESC"; the second
    // may be empty) through a sort index made when missing (FindOrCreateSortIndex); the sort is
    // kept when the table is made again. Returns the index's name. Unknown columns throw SqlError.
    QString sortBy(const QString& firstField, const QString& secondField = {});

    // The filter of the cursor and of rowCount(). Unknown columns throw SqlError at the next read.
    void setFilter(ReportFilter filter);
    void clearFilter() { setFilter({}); }
    const ReportFilter& filter() const { return filter_; }

    // The cursor: the rows under the filter in current index order (taken when first() runs).
    // Each returns whether there is a current row.
    bool first();
    bool next();
    bool hasRow() const { return at_ < rows_.size(); }
    // The current row's number; -1 without one.
    int64_t rowId() const { return hasRow() ? rows_[at_] : -1; }
    // A column of the current row; null without a row or when the row was deleted since.
    QVariant field(QStringView column);

    // Rows under the filter.
    int64_t rowCount();
    // Every row under the filter in current index order, read through one statement: its number
    // and the values of its columns in table order.
    std::vector<std::pair<int64_t, QVariantList>> readRows();
    // The number of the first row (in current index order) whose columns equal the values
    // exactly (a null value matches null), under no filter; -1 when there is none.
    int64_t findRow(const QStringList& columns, const QVariantList& values);
    // Sets columns of the row with this number; false when there is no such row (or no column).
    bool updateRow(int64_t rowId, const QStringList& columns, const QVariantList& values);

    // Writes whole rows, every column by its number in table order, through one prepared INSERT
    // (or one UPDATE by row number): what a fill that writes many rows uses rather than the
    // table handle's insert and post. A column given no value is written null. The handle
    // forgets what it knew of the stored rows at each row, as it does for any SQL that changes
    // its table, so locates through table() stay right. Lives within one use of the table.
    class RowWriter
    {
    public:
        explicit RowWriter(ReportTable& table); // ensure()s the table
        RowWriter(const RowWriter&) = delete;
        RowWriter& operator=(const RowWriter&) = delete;

        // Starts a new row (-1) or the rewrite of the row with this number.
        void start(int64_t rowId = -1);
        void set(int column, int64_t value) { current_->bindInt64(column + 1, value); }
        void set(int column, double value) { current_->bindDouble(column + 1, value); }
        void set(int column, const QString& value) { current_->bindText(column + 1, value); }
        void set(int column, const QVariant& value) { current_->bind(column + 1, value); }
        // Writes the row; returns its number.
        int64_t post();

    private:
        ReportTable& table_;
        SqlStatement* insert_;
        SqlStatement* update_;
        SqlStatement* current_;
        int64_t rowId_ = -1;
        int columns_;
    };

private:
    // Quoted name of a column of the table; throws SqlError for an unknown one.
    QString columnSql(const QString& column);
    QString qualifiedName() const;
    // Makes the index when it is one made on demand and the table lacks it; true when made.
    bool makeIndexOnDemand(const QString& index);
    // " WHERE ..." of the filter (empty for none) and its values in parameter order.
    QString whereClause(QVariantList& values);
    // The SQL of one condition, its values appended in parameter order.
    QString conditionSql(const ReportCondition& c, QVariantList& values);
    void forgetCursor();

    SqlDatabase* db_;
    SqlTableSchema schema_;
    QString currentIndex_;
    QString sortFirst_; // the fields of sortBy(), empty when the index was set by name
    QString sortSecond_;
    QStringList onDemand_;
    std::unique_ptr<SqlTable> table_;
    ReportFilter filter_;
    std::vector<int64_t> rows_; // the cursor's rows
    size_t at_ = 0;
    int64_t loadedRow_ = -1; // the row whose values are in loaded_
    QVariantList loaded_;
    QStringList loadedColumns_;
};

// Groups the writes of one fill of a report table into one transaction when the connection has
// none open: each row written on its own would be a commit of its own. Inside an open transaction
// (a drain's) the writes simply join it. What was written stays written when the scope is left
// early (an error): the rows a refresh wrote before a failure stay, as with single commits.
class ReportWriteBatch
{
public:
    explicit ReportWriteBatch(ReportTable& table);
    ~ReportWriteBatch();
    ReportWriteBatch(const ReportWriteBatch&) = delete;
    ReportWriteBatch& operator=(const ReportWriteBatch&) = delete;

private:
    std::optional<SqlBatch> batch_;
};

// Makes the index `index` (the table's own name of it) on the columns of a session table, in the
// table's own schema (the temporary one when the session tables are temporary), when `madeUnder`
// is not the connection's generation, and notes the generation there: a report that reads a
// session table by columns no index of the catalogue serves makes its index at its first read on
// each opened connection, never at session start. Does nothing (false) while the connection is
// closed or the table is missing. Throws SqlError when the index cannot be made.
bool EnsureSessionTableIndex(SqlDatabase& session, const SqlTable* table, const QString& index,
                             const QStringList& columns, uint64_t& madeUnder);

// Makes the index SessionLog(Number, Laps) that a report reading one car's rows of SessionLog
// needs (SessionLog has none on Number), in the table's own schema (the temporary one when the
// session tables are temporary). Made at the first call on a connection, and again at the first
// call after the connection was opened again; the session start never makes it, so the decoder
// writes SessionLog without it until a report reads a car's laps. Does nothing while the session
// table is missing. Throws SqlError when the index cannot be made.
void EnsureSessionLogCarIndex(SessionDatabase& db);
// The index's name in the database.
QString SessionLogCarIndexName(const QString& sessionLogTable);

// Makes the index SectionLog(Number, Section, TrackStatus, SectionTime) that a report reading a
// car's fastest green-flag times of one section needs, the same way: at the first call on a
// connection (and after it was opened again), never at the session start, so the decoder writes
// SectionLog without it until such a report runs. Does nothing while the table is missing.
void EnsureSectionLogTimeIndex(SessionDatabase& db);
QString SectionLogTimeIndexName(const QString& sectionLogTable);

// A read row's value of column `n`; a null QVariant for a column the row lacks (n < 0 included).
inline QVariant ReportValueAt(const QVariantList& row, int n)
{
    return n >= 0 && n < row.size() ? row.at(n) : QVariant();
}

// A read value as a whole number; none for a NULL or absent value.
inline std::optional<int64_t> ReportInt(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toLongLong();
}
