#pragma once

// The rows of a query the user typed (the settings dialog's custom query) as a read-only table
// model. The query runs on a UserQueryRunner: the first page of rows comes when it is ready, and
// the next as a view scrolls to the end of the rows read (fetchMore), so a query over a whole
// day's section log shows its first rows at once and holds only the rows looked at.

#include "sessiondb/userqueryrunner.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class UserQueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Rows read per page.
    static constexpr int PageRows = 500;

    explicit UserQueryModel(QObject* parent = nullptr);

    // Empties the model and runs the query on the database file (see UserQueryRunner::Start).
    void Run(const QString& fileName, quint64 generation, const QString& sql);
    // Stops a running query: it ends with Failed(UserQueryRunner::CancelledMessage, true).
    void Cancel();
    // Ends the query's read (rows shown stay); nothing more is fetched.
    void Stop();
    // Ends the query's read and shows nothing.
    void Clear();
    // A query is running or has more rows to read.
    bool Running() const { return runner_.Running(); }
    // A page asked for has not come yet.
    bool Fetching() const { return fetching_; }
    bool AtEnd() const { return atEnd_; }
    const QStringList& Columns() const { return columns_; }
    // The rows read so far.
    int RowsRead() const { return int(rows_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The query's columns are known (the grid may size them once the first rows are in).
    void ColumnsShown();
    // A page of rows came.
    void RowsShown();
    // The query ended without its rows: refused, failed or cancelled.
    void Failed(const QString& message, bool cancelled);

private:
    void TakeColumns(const QStringList& columns);
    void TakeRows(const std::vector<QVariantList>& rows, bool atEnd);

    UserQueryRunner runner_;
    QStringList columns_;
    std::vector<QVariantList> rows_;
    bool atEnd_ = true;
    bool fetching_ = false;
};
