#pragma once

// Any table of a database as an editable table model (the settings dialog's table browser). Rows
// are keyed by their row number (the "IDX" column of the session tables) and read in pages as a
// view scrolls to them, through a read-only connection of the model's own (UserSqlConnection, no
// lock held: a page is read beside the program's writer); edits, inserts and deletes are written
// to the table at once through the program's connection under its lock, each value a bound
// parameter and each name one of the schema's, quoted.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SqlDatabase;
class UserSqlConnection;

class TableBrowserModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Rows read per page.
    static constexpr int PageRows = 256;

    // `lock` (may be null) is held around every write through `db`: the input lock of the writers
    // of the live model. Rows are read from `db`'s file.
    explicit TableBrowserModel(SqlDatabase& db, std::mutex* lock = nullptr, QObject* parent = nullptr);
    ~TableBrowserModel() override;

    // The names of the database file's tables (not the connection's temporary ones), in the order
    // they were made.
    static QStringList TableNames(SqlDatabase& db);

    // Shows the table of that name (compared without regard to case) with its first page of rows.
    // A name the database has no table of changes nothing and gives false; a table that cannot be
    // read leaves the model empty, gives false and keeps the database's message in LastError().
    bool SetTable(const QString& name);
    // No table (the database was opened again, say).
    void Clear();
    const QString& TableName() const { return table_; }
    const QStringList& Columns() const { return columns_; }
    // The message of the last failure, empty after a success.
    const QString& LastError() const { return lastError_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the value into the table's row (an empty text is stored as null); false with
    // LastError() when the table refuses it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // New rows with the table's defaults, only at the end (row == rowCount()).
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Row
    {
        qint64 key = 0;
        QVariantList values;
    };
    // Reads the rows with a key above `after` (and below `before` when it is above 0), at most `limit`.
    std::vector<Row> ReadRows(qint64 after, qint64 before, int limit);
    // Reads one row again by its key; false when it is gone.
    bool ReadRow(qint64 key, Row& row);
    QString SelectList() const;
    void Fail(const QString& message);
    // The reading connection, open on the program connection's current file.
    UserSqlConnection& Reader();

    SqlDatabase& db_;
    std::unique_ptr<UserSqlConnection> reader_;
    uint64_t readerGeneration_ = 0;
    std::mutex* lock_;
    QString table_;
    QStringList columns_;
    int keyColumn_ = -1; // the column that is the row number ("IDX"), -1 when none shows it
    std::vector<Row> rows_;
    // Rows read by paging come first, up to `paged_`; rows inserted through the model follow them.
    size_t paged_ = 0;
    qint64 lastPagedKey_ = 0;
    qint64 firstInsertedKey_ = 0; // paging stops below it; 0 while nothing was inserted
    bool atEnd_ = true;
    QString lastError_;
};
