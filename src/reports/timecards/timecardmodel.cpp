#include "reports/timecards/timecardmodel.h"

#include "sessiondb/readonlyquery.h"
#include "sessiondb/reporttable.h"
#include "ui/dbgrid.h"

#include <QHash>

#include <algorithm>

TimeCardModel::TimeCardModel(QObject* parent) : QAbstractTableModel(parent) {}

void TimeCardModel::Load(ReportTable* table)
{
    QStringList fields;
    QStringList types;
    std::vector<int64_t> ids;
    std::vector<QVariantList> rows;
    if (table) {
        auto read = table->readRows();
        fields = table->table().columnNames();
        for (const QString& field : fields) {
            const auto& columns = table->schema().columns;
            const auto at = std::find_if(columns.begin(), columns.end(),
                                         [&field](const SqlColumn& column) { return column.name == field; });
            types.append(at == columns.end() ? QString() : at->declaredType);
        }
        ids.reserve(read.size());
        rows.reserve(read.size());
        for (auto& row : read) {
            ids.push_back(row.first);
            rows.push_back(std::move(row.second));
        }
    }
    Show(fields, types, std::move(ids), std::move(rows));
}

void TimeCardModel::LoadRows(const ReadOnlyQueryRows& rows)
{
    std::vector<int64_t> ids(rows.rows.size());
    for (size_t r = 0; r < ids.size(); ++r)
        ids[r] = int64_t(r);
    Show(rows.columns, rows.declaredTypes, std::move(ids), rows.rows);
}

void TimeCardModel::Show(const QStringList& fields, const QStringList& declaredTypes, std::vector<int64_t> ids,
                         std::vector<QVariantList> read)
{
    std::vector<TimeCardFieldKind> kinds;
    for (int column = 0; column < fields.size(); ++column) {
        QVariant first;
        for (const QVariantList& row : read)
            if (column < row.size() && !row[column].isNull()) {
                first = row[column];
                break;
            }
        kinds.push_back(TimeCardKindOf(declaredTypes.value(column), first));
    }

    const size_t shown = ids_.size();
    const bool appended = ids.size() >= shown && std::equal(ids_.begin(), ids_.end(), ids.begin());
    const auto take = [&] {
        ids_ = std::move(ids);
        rows_ = std::move(read);
        kinds_ = kinds;
        DescribeRows();
    };
    if (fields != fields_) {
        // Other columns: the grid lays its columns out anew.
        beginResetModel();
        fields_ = fields;
        titles_ = fields;
        carColumn_ = int(fields_.indexOf(QStringLiteral("Car")));
        lapColumn_ = int(fields_.indexOf(QStringLiteral("Lap")));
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
            rowStyles_.clear();
            endRemoveRows();
        }
        if (!ids.empty()) {
            beginInsertRows(QModelIndex(), 0, int(ids.size()) - 1);
            take();
            endInsertRows();
        } else {
            kinds_ = kinds;
        }
        return;
    }
    kinds_ = kinds;
    // Rows already shown may have been written again (a late section time).
    int firstChanged = -1;
    int lastChanged = -1;
    for (size_t r = 0; r < shown; ++r) {
        if (rows_[r] != read[r]) {
            rows_[r] = std::move(read[r]);
            if (firstChanged < 0)
                firstChanged = int(r);
            lastChanged = int(r);
        }
    }
    if (ids.size() > shown) {
        beginInsertRows(QModelIndex(), int(shown), int(ids.size()) - 1);
        for (size_t r = shown; r < ids.size(); ++r) {
            ids_.push_back(ids[r]);
            rows_.push_back(std::move(read[r]));
        }
        DescribeRows();
        endInsertRows();
    } else {
        DescribeRows();
    }
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1),
                         {Qt::DisplayRole, Qt::EditRole, CellStyleRole});
}

void TimeCardModel::SetPaint(TimeCardPaint paint)
{
    paint_ = std::move(paint);
    env_ = GridStyleEnv();
    env_.Settings = paint_.Settings;
    env_.Model = paint_.Model;
    DescribeRows();
}

void TimeCardModel::DescribeRows()
{
    rowStyles_.assign(rows_.size(), GridRowStyle());
    if (!paint_.Model || carColumn_ < 0)
        return;
    // Each car is looked up once per fill.
    QHash<QString, GridRowStyle> cars;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const QVariant car = carColumn_ < rows_[r].size() ? rows_[r][carColumn_] : QVariant();
        if (car.isNull())
            continue;
        const QString number = car.toString();
        auto at = cars.find(number);
        if (at == cars.end())
            at = cars.insert(number, DescribeTimeCardRow(*paint_.Model, paint_.Settings, car, paint_.TeamCars));
        rowStyles_[r] = *at;
    }
}

TimeCardFieldKind TimeCardModel::Kind(int column) const
{
    return column >= 0 && size_t(column) < kinds_.size() ? kinds_[size_t(column)] : TimeCardFieldKind::Text;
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

QString TimeCardModel::CellText(int row, int column) const
{
    const QVariantList& values = rows_[size_t(row)];
    const QVariant value = column < values.size() ? values[column] : QVariant();
    if (value.isNull())
        return QString();
    if (Kind(column) == TimeCardFieldKind::Float)
        return TimeCardFloatText(fields_[column], value, paint_.Numbers);
    return value.toString();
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
        return CellText(index.row(), index.column());
    case CellStyleRole:
        return CellStyle(index.row(), index.column());
    default:
        return {};
    }
}

const GridRowStyle& TimeCardModel::RowStyle(int row) const
{
    static const GridRowStyle none;
    return row >= 0 && size_t(row) < rowStyles_.size() ? rowStyles_[size_t(row)] : none;
}

QVariant TimeCardModel::CellStyle(int row, int column) const
{
    if (!env_.Model)
        return {};
    const QVariantList& values = rows_[size_t(row)];
    const QVariant value = column < values.size() ? values[column] : QVariant();
    std::optional<int> lap;
    if (lapColumn_ >= 0 && lapColumn_ < values.size() && !values[lapColumn_].isNull())
        lap = values[lapColumn_].toInt();
    return QVariant::fromValue(StyleTimeCardCell(env_, RowStyle(row), row + 1, lap, fields_[column], Kind(column),
                                                 value.isNull(), CellText(row, column)));
}

QVariant TimeCardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return titles_[section];
    if (role == DBGrid::FieldNameRole)
        return fields_[section];
    if (role == DBGrid::FieldTypeRole) {
        switch (Kind(section)) {
        case TimeCardFieldKind::Integer:
            return int(QMetaType::Int);
        case TimeCardFieldKind::Float:
            return int(QMetaType::Double);
        case TimeCardFieldKind::Text:
            return int(QMetaType::QString);
        }
    }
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
