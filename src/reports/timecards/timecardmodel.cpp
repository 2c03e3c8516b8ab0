#include "reports/timecards/timecardmodel.h"

#include "sessiondb/reporttable.h"
#include "ui/dbgrid.h"

#include <algorithm>

TimeCardModel::TimeCardModel(QObject* parent) : QAbstractTableModel(parent) {}

void TimeCardModel::Load(ReportTable* table)
{
    QStringList fields;
    std::vector<std::pair<int64_t, QVariantList>> read;
    if (table) {
        read = table->readRows();
        fields = table->table().columnNames();
    }
    std::vector<int64_t> ids;
    ids.reserve(read.size());
    for (const auto& row : read)
        ids.push_back(row.first);

    const size_t shown = ids_.size();
    const bool appended = ids.size() >= shown && std::equal(ids_.begin(), ids_.end(), ids.begin());
    const auto take = [&] {
        ids_ = std::move(ids);
        rows_.clear();
        rows_.reserve(read.size());
        for (auto& row : read)
            rows_.push_back(std::move(row.second));
    };
    if (fields != fields_) {
        // Other columns: the grid lays its columns out anew.
        beginResetModel();
        fields_ = fields;
        titles_ = fields;
        take();
        endResetModel();
        return;
    }
    if (!appended) {
        // The same columns in another order of rows: the grid keeps its column layout.
        if (shown > 0) {
            beginRemoveRows(QModelIndex(), 0, int(shown) - 1);
            ids_.clear();
            rows_.clear();
            endRemoveRows();
        }
        if (!ids.empty()) {
            beginInsertRows(QModelIndex(), 0, int(ids.size()) - 1);
            take();
            endInsertRows();
        }
        return;
    }
    // Rows already shown may have been written again (a late section time).
    int firstChanged = -1;
    int lastChanged = -1;
    for (size_t r = 0; r < shown; ++r) {
        if (rows_[r] != read[r].second) {
            rows_[r] = std::move(read[r].second);
            if (firstChanged < 0)
                firstChanged = int(r);
            lastChanged = int(r);
        }
    }
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1),
                         {Qt::DisplayRole, Qt::EditRole});
    if (ids.size() > shown) {
        beginInsertRows(QModelIndex(), int(shown), int(ids.size()) - 1);
        for (size_t r = shown; r < ids.size(); ++r) {
            ids_.push_back(ids[r]);
            rows_.push_back(std::move(read[r].second));
        }
        endInsertRows();
    }
}

int64_t TimeCardModel::RowId(int row) const
{
    return row >= 0 && size_t(row) < ids_.size() ? ids_[size_t(row)] : -1;
}

int TimeCardModel::RowOf(int64_t rowId) const
{
    const auto at = std::find(ids_.begin(), ids_.end(), rowId);
    return at == ids_.end() ? -1 : int(at - ids_.begin());
}

int TimeCardModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TimeCardModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant TimeCardModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantList& row = rows_[size_t(index.row())];
    const QVariant value = index.column() < row.size() ? row[index.column()] : QVariant();
    switch (role) {
    case Qt::EditRole:
        // Whole numbers as the grid helpers know them.
        if (value.typeId() == QMetaType::LongLong && value.toLongLong() == int(value.toLongLong()))
            return QVariant(int(value.toLongLong()));
        return value;
    case Qt::DisplayRole:
        return value.isNull() ? QString() : value.toString();
    default:
        return {};
    }
}

QVariant TimeCardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return titles_[section];
    if (role == DBGrid::FieldNameRole)
        return fields_[section];
    return {};
}

bool TimeCardModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    if (titles_[section] == value.toString())
        return true;
    titles_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
