/*
 * Shows one database table as an editable Qt table model, loaded page by page in rowid order. Row
 * reads go through a second connection kept by Reader(), while edits, inserts and deletions run on
 * db_ under the optional mutex. SetTable() must succeed first: it sets the table name and columns
 * from which the later SQL is built. rows_ holds the paged rows first (paged_ counts them) and
 * then the rows inserted here, each with its rowid as key.
 */
#include "sessiondb/tablebrowsermodel.h"

#include "sessiondb/sqlite.h"
#include "sessiondb/usersql.h"

#include <limits>

namespace {

// Without a mutex the returned lock owns nothing, so callers can hold the guard in the same way in
// both cases.
std::unique_lock<std::mutex> BrowserLock(std::mutex* lock)
{
    return lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

// Start point of the first page: "rowid > ?" with the smallest 64-bit value also takes in negative
// row numbers.
constexpr qint64 BrowserNoKey = std::numeric_limits<qint64>::min();

} // namespace

TableBrowserModel::TableBrowserModel(SqlDatabase& db, std::mutex* lock, QObject* parent)
    : QAbstractTableModel(parent), db_(db), lock_(lock)
{
}

TableBrowserModel::~TableBrowserModel() = default;

UserSqlConnection& TableBrowserModel::Reader()
{
    if (!reader_)
        reader_ = std::make_unique<UserSqlConnection>();
    // The program's connection was opened again (perhaps on another file): so is the reader.
    if (!reader_->isOpen() || readerGeneration_ != db_.generation() || reader_->fileName() != db_.fileName()) {
        reader_->close();
        reader_->open(db_.fileName());
        // Noted only after open() has returned, so an open that throws does not pass for a reader
        // of the new generation.
        readerGeneration_ = db_.generation();
    }
    return *reader_;
}

QStringList TableBrowserModel::TableNames(SqlDatabase& db)
{
    QStringList names;
    if (!db.isOpen())
        return names;
    // The "!" makes the underscore literal. Unescaped, it would match any single character, and a
    // table called "sqliteXlaps" would be left out too.
    SqlStatement q = db.prepare("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' "
                                "ESCAPE '!' ORDER BY rowid");
    while (q.step())
        names << q.text(0);
    return names;
}

void TableBrowserModel::Fail(const QString& message)
{
    lastError_ = message;
}

// The row number comes first, so model column n is result column n + 1 in ReadRows() and
// ReadRow().
QString TableBrowserModel::SelectList() const
{
    QStringList names{QStringLiteral("rowid")};
    for (const QString& column : columns_)
        names << QuoteSqlName(column);
    return names.join(QLatin1Char(','));
}

// Reads up to `limit` rows with keys strictly between `after` and `before`; a `before` of 0 means
// no upper bound. Continuing from a key instead of an offset means that rows deleted earlier in
// the table do not shift the next page.
std::vector<TableBrowserModel::Row> TableBrowserModel::ReadRows(qint64 after, qint64 before, int limit)
{
    // All parts go in with one arg() call, so a "%2" inside a table or column name is not taken
    // for a placeholder.
    const QString sql =
        QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid > ?%3 ORDER BY rowid LIMIT ?")
            .arg(SelectList(), QuoteSqlName(table_), before != 0 ? QStringLiteral(" AND rowid < ?") : QString());
    UserSqlQuery query = Reader().prepareProgram(sql.toUtf8());
    SqlStatement& q = query.Statement;
    int at = 1;
    q.bindInt64(at++, after);
    if (before != 0)
        q.bindInt64(at++, before);
    // The limit is parameter 2 without an upper bound and parameter 3 with one, hence the running
    // counter.
    q.bindInt64(at, limit);
    std::vector<Row> rows;
    while (q.step()) {
        Row row;
        row.key = q.int64(0);
        row.values.reserve(columns_.size());
        for (int column = 0; column < columns_.size(); ++column)
            row.values.append(q.value(column + 1));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns false and leaves `row` as it was when no row has this key.
bool TableBrowserModel::ReadRow(qint64 key, Row& row)
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid = ?").arg(SelectList(), QuoteSqlName(table_));
    UserSqlQuery query = Reader().prepareProgram(sql.toUtf8());
    SqlStatement& q = query.Statement;
    q.bindInt64(1, key);
    if (!q.step())
        return false;
    row.key = key;
    row.values.clear();
    for (int column = 0; column < columns_.size(); ++column)
        row.values.append(q.value(column + 1));
    return true;
}

void TableBrowserModel::Clear()
{
    beginResetModel();
    table_.clear();
    columns_.clear();
    rows_.clear();
    keyColumn_ = -1;
    paged_ = 0;
    lastPagedKey_ = BrowserNoKey;
    firstInsertedKey_ = 0;
    atEnd_ = true;
    endResetModel();
}

// An unknown name or a failed lookup returns false with the present table still shown; a failure
// after Clear() leaves the model empty.
bool TableBrowserModel::SetTable(const QString& name)
{
    QString table;
    try {
        if (!db_.isOpen())
            return false;
        // Only a name the schema has is ever put into SQL.
        UserSqlQuery query = Reader().prepareProgram("SELECT name FROM main.sqlite_master WHERE type='table' AND "
                                                     "name = ? COLLATE NOCASE");
        SqlStatement& q = query.Statement;
        q.bindText(1, name);
        if (!q.step())
            return false;
        // Takes the schema's spelling, as the lookup ignores case: asking for "stints" can give
        // "Stints".
        table = q.text(0);
    } catch (const SqlError& e) {
        Fail(e.text());
        return false;
    }
    // Clear() makes a complete model reset of its own, so it has to finish before the next one
    // begins.
    Clear();
    beginResetModel();
    bool ok = true;
    try {
        table_ = table;
        UserSqlQuery infoQuery =
            Reader().prepareProgram("SELECT name, type, pk FROM pragma_table_info(?, 'main') ORDER BY cid");
        SqlStatement& info = infoQuery.Statement;
        info.bindText(1, table_);
        int keys = 0;
        int integerKey = -1;
        while (info.step()) {
            // pk is the column's place in the primary key, counted from 1, or 0 outside it.
            if (info.int64(2) > 0) {
                ++keys;
                if (info.text(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    integerKey = int(columns_.size());
            }
            columns_ << info.text(0);
        }
        // Only a sole key column declared INTEGER stands for the rowid. With a key of two INTEGER
        // columns, keys is 2 and both stay editable.
        keyColumn_ = keys == 1 ? integerKey : -1;
        rows_ = ReadRows(BrowserNoKey, 0, PageRows);
        paged_ = rows_.size();
        lastPagedKey_ = rows_.empty() ? BrowserNoKey : rows_.back().key;
        // A short page proves the end. If the last page is exactly full, one more fetch comes back
        // empty and sets the flag.
        atEnd_ = rows_.size() < size_t(PageRows);
        lastError_.clear();
    } catch (const SqlError& e) {
        // A table without row numbers, or one that cannot be read: nothing is shown.
        Fail(e.text());
        table_.clear();
        columns_.clear();
        rows_.clear();
        paged_ = 0;
        atEnd_ = true;
        ok = false;
    }
    endResetModel();
    return ok;
}

int TableBrowserModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TableBrowserModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TableBrowserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(columns_.size()))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant& value = rows_[size_t(index.row())].values.at(index.column());
    // A null is displayed as empty text, but an editor still receives the null itself.
    return value.isNull() && role == Qt::DisplayRole ? QVariant(QString()) : value;
}

QVariant TableBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_.at(section);
    return {};
}

Qt::ItemFlags TableBrowserModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The row number is the table's to give.
    if (index.isValid() && index.column() != keyColumn_)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TableBrowserModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= int(rows_.size()) ||
        index.column() >= int(columns_.size()) || index.column() == keyColumn_)
        return false;
    Row& row = rows_[size_t(index.row())];
    const auto guard = BrowserLock(lock_);
    try {
        SqlStatement update = db_.prepare(QStringLiteral("UPDATE main.%1 SET %2 = ? WHERE rowid = ?")
                                              .arg(QuoteSqlName(table_), QuoteSqlName(columns_.at(index.column())))
                                              .toUtf8());
        // Clearing a cell stores NULL, not an empty text.
        const bool empty = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
        if (empty)
            update.bindNull(1);
        else
            update.bind(1, value);
        update.bindInt64(2, row.key);
        update.execute();
        // Comes before ReadRow() because the reader is another connection and sees only committed
        // data.
        db_.waitForWrites("table browser edit");
        // What the table stored (its type affinity may have turned the text into a number).
        ReadRow(row.key, row);
        lastError_.clear();
    } catch (const SqlError& e) {
        Fail(e.text());
        return false;
    }
    // The whole row is announced since ReadRow() replaced all its values. The guard is still held
    // here, so a directly connected slot must not lock the same mutex.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), int(columns_.size()) - 1));
    return true;
}

// Rows can only be appended, so `row` must equal the present row count.
bool TableBrowserModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || table_.isEmpty() || count < 1 || row != int(rows_.size()))
        return false;
    const auto guard = BrowserLock(lock_);
    std::vector<Row> added;
    try {
        SqlTransaction transaction(db_);
        SqlStatement insert =
            db_.prepare(QStringLiteral("INSERT INTO main.%1 DEFAULT VALUES").arg(QuoteSqlName(table_)).toUtf8());
        for (int i = 0; i < count; ++i) {
            insert.execute();
            // Only the key is known yet; the defaults the table filled in are read after the
            // commit.
            added.push_back(Row{db_.lastInsertRowId(), {}});
        }
        transaction.commit();
        db_.waitForWrites("table browser insert");
        for (Row& r : added)
            ReadRow(r.key, r);
        lastError_.clear();
    } catch (const SqlError& e) {
        Fail(e.text());
        return false;
    }
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // Upper bound for later pages. With rows up to 200 loaded and 501 inserted here, fetchMore()
    // reads 200 < rowid < 501, so row 501 does not appear twice.
    if (firstInsertedKey_ == 0)
        firstInsertedKey_ = added.front().key;
    for (Row& r : added)
        rows_.push_back(std::move(r));
    endInsertRows();
    return true;
}

bool TableBrowserModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > int(rows_.size()))
        return false;
    const auto guard = BrowserLock(lock_);
    try {
        SqlTransaction transaction(db_);
        SqlStatement remove =
            db_.prepare(QStringLiteral("DELETE FROM main.%1 WHERE rowid = ?").arg(QuoteSqlName(table_)).toUtf8());
        for (int i = row; i < row + count; ++i) {
            // The keys come from rows_, which is therefore trimmed only after the commit.
            remove.bindInt64(1, rows_[size_t(i)].key);
            remove.execute();
        }
        transaction.commit();
        lastError_.clear();
    } catch (const SqlError& e) {
        Fail(e.text());
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    // Only the removed rows within the paged part count. With paged_ 200, row 198 and count 5, two
    // are taken off and paged_ becomes 198. lastPagedKey_ may stay on a deleted row, as paging
    // only needs its value.
    if (size_t(row) < paged_)
        paged_ -= size_t(std::min<qsizetype>(count, qsizetype(paged_) - row));
    endRemoveRows();
    return true;
}

bool TableBrowserModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !atEnd_;
}

void TableBrowserModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || atEnd_)
        return;
    std::vector<Row> more;
    try {
        more = ReadRows(lastPagedKey_, firstInsertedKey_, PageRows);
    } catch (const SqlError& e) {
        Fail(e.text());
        // Stops the view from asking for the same failing page again.
        atEnd_ = true;
        return;
    }
    atEnd_ = more.size() < size_t(PageRows);
    if (more.empty())
        return;
    lastPagedKey_ = more.back().key;
    // The page goes in before the rows inserted here: with 200 paged and 3 inserted rows it starts
    // at row 200, and those 3 move down.
    const int first = int(paged_);
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    rows_.insert(rows_.begin() + qsizetype(paged_), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
    paged_ += more.size();
    endInsertRows();
}
