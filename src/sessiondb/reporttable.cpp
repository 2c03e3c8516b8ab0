/*
 * Keeps a report's rows in a table of the connection's temp schema and offers a filtered, sorted
 * cursor over them. Most operations go through ensure(), which creates or reopens the table and
 * restores its index and sort. The cursor is a list of row ids taken by first(); field() loads one
 * row at a time and keeps it, so whatever changes order, filter or table forgets the cursor.
 * Filters become SQL with bound values. Writers and batches speed up bulk filling, and the free
 * functions at the end add indexes to the session's log tables.
 */
#include "sessiondb/reporttable.h"

#include "sessiondb/catalogue.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

namespace {

// SQLite keeps this schema per connection: its tables are invisible to other connections and
// vanish when this one closes.
const QString kReportSchema = QStringLiteral("temp");
constexpr int kReportNameSuffixes = 100; // "_0" ... "_99"

const char* ReportOperatorSql(ReportCondition::Op op)
{
    switch (op) {
    case ReportCondition::Op::Equal:
        return " = ?";
    case ReportCondition::Op::NotEqual:
        return " <> ?";
    case ReportCondition::Op::Less:
        return " < ?";
    case ReportCondition::Op::LessOrEqual:
        return " <= ?";
    case ReportCondition::Op::Greater:
        return " > ?";
    case ReportCondition::Op::GreaterOrEqual:
        return " >= ?";
    case ReportCondition::Op::IsNull:
        return " IS NULL";
    case ReportCondition::Op::NotNull:
        return " IS NOT NULL";
    case ReportCondition::Op::Like:
        return " LIKE ?";
    case ReportCondition::Op::In:
    case ReportCondition::Op::And:
    case ReportCondition::Op::Or:
    case ReportCondition::Op::Not:
        // These have no single operator text; conditionSql builds them itself and returns before
        // it asks for one.
        break;
    }
    return "";
}

void BindReportValues(SqlStatement& q, const QVariantList& values, int first = 1)
{
    // SQLite numbers its parameters from 1, the list from 0.
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bind(first + int(i), values[i]);
}

} // namespace

ReportTable::ReportTable(SqlDatabase& db, SqlTableSchema schema, QString currentIndex)
    : db_(&db), schema_(std::move(schema)), currentIndex_(std::move(currentIndex))
{
    // Names of catalogue tables are refused, because a temp table hides a main table of the same
    // name wherever SQL leaves out the schema.
    if (schema_.name.isEmpty() || FindCatalogueTable(schema_.name))
        throw SqlError(QStringLiteral("%1 is not a name for a report table").arg(schema_.name));
}

ReportTable::~ReportTable() = default;

QString ReportTable::FreeName(SqlDatabase& db, const QString& base)
{
    // A connection not open yet holds no table: the base is free (a window made at start-up names
    // its tables before the session database opens).
    if (!db.isOpen() || !db.tableExists(base, kReportSchema))
        return base;
    QString name;
    // Tries "<base>_0", "<base>_1" and so on, stopping at the first name that no temp table has.
    for (int i = 0; i < kReportNameSuffixes; ++i) {
        name = base + QLatin1Char('_') + QString::number(i);
        if (!db.tableExists(name, kReportSchema))
            break;
    }
    return name;
}

// Returns true only when this call had to open the table, and false when it was open already. It
// throws if the connection is closed.
bool ReportTable::ensure()
{
    if (isOpen())
        return false;
    if (!db_->isOpen())
        throw SqlError(QStringLiteral("Database is not open"));
    // Row ids gathered before may belong to a table that no longer exists.
    forgetCursor();
    if (!table_)
        table_ = std::make_unique<SqlTable>(*db_, schema_.name, true);
    else
        table_->close();
    if (!table_->exists()) {
        SqlTableSchema made = schema_;
        // Indexes meant for later are left out of a copy only; the full schema keeps them so that
        // makeIndexOnDemand can still find their definitions.
        made.indexes.removeIf([&](const SqlIndex& index) {
            return onDemand_.contains(TableIndexName(schema_.name, index.name), Qt::CaseInsensitive);
        });
        table_->create(made);
    }
    table_->setCurrentIndex(currentIndex_);
    table_->open(); // an index the table lacks (a sort index of a table made again) orders by row number
    // The index chosen above may be one of those left out. Once it is made, it has to be selected
    // again because the handle did not have it at the first attempt.
    if (makeIndexOnDemand(currentIndex_))
        table_->setCurrentIndex(currentIndex_);
    // A table made again lacks the sort index, so it is rebuilt from the remembered fields. If
    // that fails, the sort is forgotten and the table still opens in the order it already has.
    if (!sortFirst_.isEmpty()) {
        try {
            currentIndex_ = FindOrCreateSortIndex(sortFirst_, sortSecond_, *table_);
            table_->setCurrentIndex(currentIndex_);
        } catch (const SqlError&) {
            sortFirst_.clear();
        }
    }
    // Records the order the handle really settled on, which can differ from the one asked for.
    currentIndex_ = table_->currentIndex();
    return true;
}

// Gives up the handle but leaves the table and its rows in the database; index, sort and filter
// are remembered for the next ensure().
void ReportTable::release()
{
    forgetCursor();
    table_.reset();
}

void ReportTable::drop()
{
    // The handle goes before the table does, so none is left pointing at a dropped table.
    release();
    if (db_->isOpen())
        db_->exec(("DROP TABLE IF EXISTS " + qualifiedName()).toUtf8());
}

void ReportTable::empty()
{
    table().empty();
    forgetCursor();
}

SqlTable& ReportTable::table()
{
    ensure();
    return *table_;
}

// Takes full index names as TableIndexName forms them. The list matters when the table is next
// created; indexes that exist already stay.
void ReportTable::setIndexesOnDemand(QStringList indexes)
{
    onDemand_ = std::move(indexes);
}

bool ReportTable::makeIndexOnDemand(const QString& index)
{
    // Needs an open handle. Returns true only when it has just created the index, which tells the
    // caller to select it again.
    if (!onDemand_.contains(index, Qt::CaseInsensitive) || table_->indexNames().contains(index, Qt::CaseInsensitive))
        return false;
    for (const SqlIndex& wanted : std::as_const(schema_.indexes))
        if (TableIndexName(schema_.name, wanted.name).compare(index, Qt::CaseInsensitive) == 0) {
            db_->exec(CreateIndexSql(wanted, schema_.name, kReportSchema));
            // The index was made by plain SQL, so the handle must read its index list again before
            // it can use it.
            table_->refreshIndexes();
            return true;
        }
    return false;
}

void ReportTable::setCurrentIndex(const QString& index)
{
    ensure();
    makeIndexOnDemand(index);
    table_->setCurrentIndex(index);
    currentIndex_ = index;
    // An explicit index replaces an earlier sort; with the fields kept, the next reopening would
    // bring the old sort back.
    sortFirst_.clear();
    sortSecond_.clear();
    forgetCursor();
}

QString ReportTable::sortBy(const QString& firstField, const QString& secondField)
{
    ensure();
    const QString index = FindOrCreateSortIndex(firstField, secondField, *table_);
    table_->setCurrentIndex(index);
    currentIndex_ = index;
    // The fields are kept as well as the index name, since a table made again needs them to
    // rebuild the index.
    sortFirst_ = firstField;
    sortSecond_ = secondField;
    forgetCursor();
    return index;
}

void ReportTable::setFilter(ReportFilter filter)
{
    // The new filter shows in the cursor only after the next first(); until then there is no
    // current row.
    filter_ = std::move(filter);
    forgetCursor();
}

QString ReportTable::qualifiedName() const
{
    return QuoteSqlName(kReportSchema) + QLatin1Char('.') + QuoteSqlName(schema_.name);
}

QString ReportTable::columnSql(const QString& column)
{
    // Looks the name up in the real table and quotes the table's own spelling, so text that is no
    // column never reaches the SQL. The lookup opens the table if need be.
    const int at = table().columnIndex(column);
    if (at < 0)
        throw SqlError(QStringLiteral("%1: Field '%2' not found").arg(schema_.name, column));
    return QuoteSqlName(table_->columnNames()[at]);
}

// Writes one "?" for each value it appends, in the same order, because the values are bound by
// position. Lap > 3 AND Number = '7' gives two comparisons with "?" in parentheses and the values
// 3, '7'.
QString ReportTable::conditionSql(const ReportCondition& c, QVariantList& values)
{
    switch (c.op) {
    case ReportCondition::Op::And:
    case ReportCondition::Op::Or: {
        // A group without terms restricts nothing: the constant 1 is true for every row, for OR as
        // well as AND.
        if (c.terms.empty())
            return QStringLiteral("1");
        QStringList terms;
        for (const ReportCondition& term : c.terms)
            terms << conditionSql(term, values);
        return QLatin1Char('(') +
               terms.join(c.op == ReportCondition::Op::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) +
               QLatin1Char(')');
    }
    case ReportCondition::Op::Not:
        if (c.terms.size() != 1)
            throw SqlError(QStringLiteral("a negated filter condition takes one condition"));
        // No parentheses are needed: in SQL, NOT binds weaker than a comparison, and AND and OR
        // groups bring their own.
        return QStringLiteral("NOT ") + conditionSql(c.terms.front(), values);
    case ReportCondition::Op::In: {
        // Resolved before the list is looked at, so an unknown column is reported even when the
        // list is empty.
        const QString column = columnSql(c.column);
        const QVariantList list = c.value.toList();
        if (list.isEmpty())
            return QStringLiteral("0"); // in no value: no row
        QStringList marks;
        for (const QVariant& v : list) {
            marks << QStringLiteral("?");
            values << v;
        }
        return column + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    default:
        break;
    }
    const QString column = columnSql(c.column);
    // The null tests have no "?", and an extra value here would shift every later one to the wrong
    // parameter.
    if (c.op != ReportCondition::Op::IsNull && c.op != ReportCondition::Op::NotNull)
        values << c.value;
    return column + QLatin1String(ReportOperatorSql(c.op));
}

QString ReportTable::whereClause(QVariantList& values)
{
    // The filter's top-level conditions must all hold. An empty filter gives no WHERE at all.
    QStringList terms;
    for (const ReportCondition& c : filter_)
        terms << conditionSql(c, values);
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void ReportTable::forgetCursor()
{
    rows_.clear();
    at_ = 0;
    // No row has been loaded; -1 makes the next field() read its row afresh.
    loadedRow_ = -1;
    loaded_.clear();
}

bool ReportTable::first()
{
    ensure();
    forgetCursor();
    QVariantList values;
    const QString where = whereClause(values);
    SqlStatement& q =
        db_->cached(("SELECT rowid FROM " + qualifiedName() + where + " ORDER BY " + table_->orderByClause()).toUtf8());
    BindReportValues(q, values);
    // All ids are fetched at once, so the walk keeps its rows and order even if rows are changed
    // or added before it ends.
    while (q.step())
        rows_.push_back(q.int64(0));
    q.reset();
    return hasRow();
}

bool ReportTable::next()
{
    // Stops one past the last row, so repeated calls at the end keep returning false.
    if (at_ < rows_.size())
        ++at_;
    return hasRow();
}

QVariant ReportTable::field(QStringView column)
{
    if (!hasRow() || !isOpen())
        return {};
    const int at = table_->columnIndex(column);
    if (at < 0)
        throw SqlError(QStringLiteral("%1: Field '%2' not found").arg(schema_.name, column.toString()));
    // One query serves all columns of a row. It is repeated when the cursor has moved, when a
    // write has marked the row as stale, or when the table now has other columns.
    if (loadedRow_ != rows_[at_] || loadedColumns_ != table_->columnNames()) {
        loaded_.clear();
        loadedColumns_ = table_->columnNames();
        SqlStatement& q = db_->cached(("SELECT * FROM " + qualifiedName() + " WHERE rowid = ?").toUtf8());
        q.bindInt64(1, rows_[at_]);
        if (q.step())
            for (int c = 0; c < q.columnCount(); ++c)
                loaded_ << q.value(c);
        q.reset();
        // Set even if the row has been deleted meanwhile; its fields then read as null without a
        // new query for each column.
        loadedRow_ = rows_[at_];
    }
    return at < loaded_.size() ? loaded_[at] : QVariant();
}

// Counts the rows the filter lets through, without touching the cursor.
int64_t ReportTable::rowCount()
{
    ensure();
    QVariantList values;
    const QString where = whereClause(values);
    SqlStatement& q = db_->cached(("SELECT count(*) FROM " + qualifiedName() + where).toUtf8());
    BindReportValues(q, values);
    const int64_t count = q.step() ? q.int64(0) : 0;
    q.reset();
    return count;
}

std::vector<std::pair<int64_t, QVariantList>> ReportTable::readRows()
{
    ensure();
    QVariantList values;
    const QString where = whereClause(values);
    SqlStatement& q = db_->cached(
        ("SELECT rowid, * FROM " + qualifiedName() + where + " ORDER BY " + table_->orderByClause()).toUtf8());
    BindReportValues(q, values);
    std::vector<std::pair<int64_t, QVariantList>> rows;
    while (q.step()) {
        // Read after the step: a statement kept from before the table was made again with other
        // columns is prepared anew by its first step, and only then counts the new columns.
        const int columns = q.columnCount();
        QVariantList row;
        row.reserve(columns - 1);
        // Column 0 is the row id, so a table of three columns gives four results, of which 1 to 3
        // go into the list.
        for (int c = 1; c < columns; ++c)
            row << q.value(c);
        rows.emplace_back(q.int64(0), std::move(row));
    }
    q.reset();
    return rows;
}

// Finds the first match in the current order, or -1. The filter is not applied, so the row found
// may be one the cursor does not show.
int64_t ReportTable::findRow(const QStringList& columns, const QVariantList& values)
{
    if (columns.size() != values.size())
        throw SqlError(
            QStringLiteral("%1: %2 columns for %3 values").arg(schema_.name).arg(columns.size()).arg(values.size()));
    ensure();
    QStringList terms;
    for (const QString& column : columns)
        terms << columnSql(column) + QStringLiteral(" IS ?");
    SqlStatement& q =
        db_->cached(("SELECT rowid FROM " + qualifiedName() + " WHERE " + terms.join(QStringLiteral(" AND ")) +
                     " ORDER BY " + table_->orderByClause() + " LIMIT 1")
                        .toUtf8());
    BindReportValues(q, values);
    const int64_t row = q.step() ? q.int64(0) : -1;
    q.reset();
    return row;
}

bool ReportTable::updateRow(int64_t rowId, const QStringList& columns, const QVariantList& values)
{
    if (columns.size() != values.size())
        throw SqlError(
            QStringLiteral("%1: %2 columns for %3 values").arg(schema_.name).arg(columns.size()).arg(values.size()));
    ensure();
    if (columns.isEmpty())
        return false;
    QStringList sets;
    for (const QString& column : columns)
        sets << columnSql(column) + QStringLiteral(" = ?");
    SqlStatement& q = db_->cached(
        ("UPDATE " + qualifiedName() + " SET " + sets.join(QStringLiteral(", ")) + " WHERE rowid = ?").toUtf8());
    BindReportValues(q, values);
    // The row id follows the column values: with two columns it is parameter 3.
    q.bindInt64(int(values.size()) + 1, rowId);
    const int64_t before = db_->totalChanges();
    q.execute();
    // Drops the loaded copy so that the next field() sees the new values. The list of ids stays,
    // so a walk goes on in its old order even if a sorted column changed.
    if (loadedRow_ == rowId)
        loadedRow_ = -1;
    // Comparing the change counter tells an update of an existing row from one whose row id
    // matched nothing.
    return db_->totalChanges() != before;
}

// Opens the table first, then fixes the column count and both statements for the writer's life, so
// the table's columns must not change while it is used.
ReportTable::RowWriter::RowWriter(ReportTable& table) : table_(table), columns_(int(table.table().columnNames().size()))
{
    QByteArray marks;
    QByteArray sets;
    const QStringList& names = table_.table_->columnNames();
    // Numbered parameters give a column the same position in both statements. With three columns
    // the insert takes ?1 to ?3, and the update takes the same three plus ?4 for the row id.
    for (int c = 0; c < columns_; ++c) {
        const QByteArray number = QByteArray::number(c + 1);
        marks += (c ? ",?" : "?") + number;
        sets += (c ? ", " : "") + QuoteSqlName(names[c]).toUtf8() + " = ?" + number;
    }
    const QByteArray name = table_.qualifiedName().toUtf8();
    insert_ = &table_.db_->cached("INSERT INTO " + name + " VALUES (" + marks + ")");
    update_ =
        &table_.db_->cached("UPDATE " + name + " SET " + sets + " WHERE rowid = ?" + QByteArray::number(columns_ + 1));
    current_ = insert_;
}

void ReportTable::RowWriter::start(int64_t rowId)
{
    rowId_ = rowId;
    current_ = rowId < 0 ? insert_ : update_;
    // SQLite refuses new values on a statement that has run and not been reset, so this comes
    // before the caller binds the row.
    current_->reset();
}

int64_t ReportTable::RowWriter::post()
{
    if (rowId_ >= 0)
        current_->bindInt64(columns_ + 1, rowId_);
    current_->execute();
    // The handle and the cursor learn that the table changed without them.
    table_.table_->tableChangedElsewhere(false);
    // The cursor may hold the old values of the row just updated. For an insert both sides can
    // only be equal at -1, where this changes nothing.
    if (table_.loadedRow_ == rowId_)
        table_.loadedRow_ = -1;
    return rowId_ >= 0 ? rowId_ : table_.db_->lastInsertRowId();
}

ReportWriteBatch::ReportWriteBatch(ReportTable& table)
{
    SqlDatabase& db = table.database();
    // Inside a running transaction no batch is opened, so the rows belong to that transaction and
    // end with it.
    if (db.isOpen() && db.transactionDepth() == 0)
        batch_.emplace(db);
}

ReportWriteBatch::~ReportWriteBatch() = default;

QString SessionLogCarIndexName(const QString& sessionLogTable)
{
    // Must use the same suffix as EnsureSessionLogCarIndex, or callers would ask for an index that
    // does not exist.
    return SqlIndexName(sessionLogTable, QStringLiteral("CarLaps"));
}

bool EnsureSessionTableIndex(SqlDatabase& session, const SqlTable* table, const QString& index,
                             const QStringList& columns, uint64_t& madeUnder)
{
    // The generation stored by the last success makes repeated calls on the same connection state
    // cost almost nothing.
    if (!session.isOpen() || madeUnder == session.generation() || !table)
        return false;
    const QString schema = table->schemaName();
    // The generation is not recorded here, so a table created later still gets its index on the
    // next call.
    if (!session.tableExists(table->tableName(), schema))
        return false;
    QString columnList;
    for (const QString& column : columns)
        columnList += (columnList.isEmpty() ? QString() : QStringLiteral(", ")) + QuoteSqlName(column);
    // SQLite takes the schema in front of the index name, not the table name; the index always
    // lies in its table's schema.
    session.exec(("CREATE INDEX IF NOT EXISTS " + QuoteSqlName(schema) + QLatin1Char('.') +
                  QuoteSqlName(SqlIndexName(table->tableName(), index)) + " ON " + QuoteSqlName(table->tableName()) +
                  " (" + columnList + ")")
                     .toUtf8());
    // Recorded only after the statement succeeded, so one that threw is tried again.
    madeUnder = session.generation();
    return true;
}

void EnsureSessionLogCarIndex(SessionDatabase& db)
{
    EnsureSessionTableIndex(db.Session, db.SessionLogTable.get(), QStringLiteral("CarLaps"),
                            {QStringLiteral("Number"), QStringLiteral("Laps")}, db.SessionLogCarIndexGeneration);
}

QString SectionLogTimeIndexName(const QString& sectionLogTable)
{
    return SqlIndexName(sectionLogTable, QStringLiteral("CarSectionTimes"));
}

void EnsureSectionLogTimeIndex(SessionDatabase& db)
{
    // The time comes last so that, for a given car, section and track status, the index holds the
    // times already in order.
    EnsureSessionTableIndex(db.Session, db.SectionLogTable.get(), QStringLiteral("CarSectionTimes"),
                            {QStringLiteral("Number"), QStringLiteral("Section"), QStringLiteral("TrackStatus"),
                             QStringLiteral("SectionTime")},
                            db.SectionLogTimeIndexGeneration);
}
