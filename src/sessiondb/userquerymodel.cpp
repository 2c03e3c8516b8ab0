/*
 * Shows the result of a UserQueryRunner as a table that grows page by page. Run empties the model
 * and starts the query; the runner's signals then bring the columns, the pages or a failure.
 * `fetching_` is set from a request until its page or failure arrives, so a scrolling view has one
 * page on its way at a time.
 */
#include "sessiondb/userquerymodel.h"

UserQueryModel::UserQueryModel(QObject* parent) : QAbstractTableModel(parent)
{
    connect(&runner_, &UserQueryRunner::Started, this,
            [this](const QStringList& columns, const QStringList&) { TakeColumns(columns); });
    connect(&runner_, &UserQueryRunner::RowsRead, this, &UserQueryModel::TakeRows);
    connect(&runner_, &UserQueryRunner::Failed, this, [this](const QString& message, bool cancelled) {
        fetching_ = false;
        atEnd_ = true;
        emit Failed(message, cancelled);
    });
}

void UserQueryModel::Run(const QString& fileName, quint64 generation, const QString& sql)
{
    beginResetModel();
    columns_.clear();
    rows_.clear();
    // Both flags are set before the reset ends, so a view that asks for more during it is refused.
    atEnd_ = false;
    fetching_ = true;
    endResetModel();
    runner_.Start(fileName, generation, sql, PageRows);
}

void UserQueryModel::Cancel()
{
    runner_.Cancel();
}

void UserQueryModel::Stop()
{
    runner_.Stop();
    fetching_ = false;
    atEnd_ = true;
}

void UserQueryModel::Clear()
{
    // The read is stopped first, so that pages still queued for the old query do not land in the
    // emptied model.
    Stop();
    beginResetModel();
    columns_.clear();
    rows_.clear();
    endResetModel();
}

void UserQueryModel::TakeColumns(const QStringList& columns)
{
    beginResetModel();
    columns_ = columns;
    rows_.clear();
    endResetModel();
    emit ColumnsShown();
}

void UserQueryModel::TakeRows(const std::vector<QVariantList>& rows, bool atEnd)
{
    // Updated before the insert is announced, since a view may ask for the next page in answer to
    // it.
    fetching_ = false;
    atEnd_ = atEnd;
    if (!rows.empty()) {
        const int first = int(rows_.size());
        // Qt takes the last row inclusively: 500 new rows after 500 held ones are rows 500 to 999.
        // An empty page has no such range and is skipped.
        beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
        rows_.insert(rows_.end(), rows.begin(), rows.end());
        endInsertRows();
    }
    emit RowsShown();
}

int UserQueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int UserQueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant UserQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(columns_.size()))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant value = rows_[size_t(index.row())].value(index.column());
    // A null is shown as an empty text, while the edit role still gives the null.
    return value.isNull() && role == Qt::DisplayRole ? QVariant(QString()) : value;
}

QVariant UserQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool UserQueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !atEnd_ && !fetching_ && !columns_.isEmpty();
}

void UserQueryModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    fetching_ = true;
    runner_.Fetch(PageRows);
}
