/*
 * Keeps the flag table in memory for a grid and follows it as it grows. Rebuild reads everything
 * and works out the column kinds; ReadNew fetches from the last known row number on and falls back
 * to Rebuild when its assumptions no longer hold. The rows and their row numbers run in parallel,
 * as do the column names and their kinds, so each pair must change together. Texts and colours are
 * not stored but derived whenever a view asks.
 */
#include "reports/live/core/flagtimesmodel.h"

#include "grids/core/gridcellstyle.h"
#include "sessiondb/readonlyquery.h"
#include "sessiondb/sqlite.h"

#include <QMetaType>

namespace {

// The field-name and field-type header roles of a DBGrid (ui/dbgrid.h).
constexpr int kFlagTimesFieldNameRole = Qt::UserRole + 1;
constexpr int kFlagTimesFieldTypeRole = Qt::UserRole + 2;

// The FlagTimes rows from the row `fromId` on, in the order they were written.
ReadOnlyQueryRows ReadFlagRows(SqlDatabase& db, qint64 fromId)
{
    // The row number is ours, never outside text.
    return RunReadOnlyQuery(db, QStringLiteral("SELECT * FROM FlagTimes WHERE IDX >= %1 ORDER BY IDX").arg(fromId));
}

// The order matters: the pointer and the open state are tested before the table is looked up.
bool FlagTimesReadable(SqlDatabase* db)
{
    return db && db->isOpen() && db->tableExists(QStringLiteral("FlagTimes"));
}

} // namespace

FlagTimesModel::FlagTimesModel(QObject* parent) : QAbstractTableModel(parent) {}

void FlagTimesModel::Rebuild(SqlDatabase* db)
{
    // Stays empty when the table cannot be read, so the model then loses its rows and columns, and
    // ReadNew tries a full rebuild on each call until columns appear.
    ReadOnlyQueryRows read;
    if (FlagTimesReadable(db))
        read = ReadFlagRows(*db, 0);
    // The query runs before the reset begins, so views are held in the reset state only while the
    // members are swapped.
    beginResetModel();
    fields_ = read.columns;
    kinds_.clear();
    // A column without a declared type yields an empty text here and so becomes Other.
    for (int column = 0; column < fields_.size(); ++column)
        kinds_.push_back(FlagTimesKindOf(fields_[column], read.declaredTypes.value(column)));
    idColumn_ = fields_.indexOf(QStringLiteral("IDX"));
    statusColumn_ = fields_.indexOf(QStringLiteral("TrackStatus"));
    rows_ = std::move(read.rows);
    ids_.clear();
    for (const QVariantList& row : rows_)
        ids_.push_back(idColumn_ >= 0 ? row.value(idColumn_).toLongLong() : 0);
    endResetModel();
}

void FlagTimesModel::ReadNew(SqlDatabase* db)
{
    if (fields_.isEmpty() || idColumn_ < 0) {
        Rebuild(db);
        return;
    }
    // Returns with the rows kept, so a database that is closed for a while does not empty the
    // grid.
    if (!FlagTimesReadable(db))
        return;
    // The last row is asked for again because its period may have changed since. With 1 to 5 held,
    // the query starts at 5 and may bring 5, 6 and 7.
    const qint64 last = ids_.empty() ? 0 : ids_.back();
    ReadOnlyQueryRows read = ReadFlagRows(*db, last);
    // The stored column positions and kinds fit only the old column set, so a change needs a full
    // read.
    if (read.columns != fields_) {
        Rebuild(db);
        return;
    }
    size_t next = 0;
    if (!ids_.empty()) {
        // The first row read must be the last one held; that proves the rows in memory still
        // continue into the new ones.
        if (!read.rows.empty() && read.rows.front().value(idColumn_).toLongLong() == last) {
            // The period still running: its row as the decoder left it.
            if (read.rows.front() != rows_.back()) {
                // Reached only when a value differs, so an unchanged period causes no repaint. The
                // row is moved from, and next = 1 keeps it out of the insertion below.
                rows_.back() = std::move(read.rows.front());
                const int row = int(rows_.size()) - 1;
                emit dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
            }
            next = 1;
        } else if (read.rows.empty() || read.rows.front().value(idColumn_).toLongLong() != last) {
            // The last row held is gone (the table was emptied): read it all again.
            Rebuild(db);
            return;
        }
    }
    // Nothing to add: beginInsertRows must not be called with an empty range.
    if (next >= read.rows.size())
        return;
    const int first = int(rows_.size());
    // Must come before the vectors grow. With 5 rows held and 5, 6, 7 read, the range is 5 to 6,
    // as the first row read was already handled.
    beginInsertRows({}, first, first + int(read.rows.size() - next) - 1);
    for (size_t i = next; i < read.rows.size(); ++i) {
        ids_.push_back(read.rows[i].value(idColumn_).toLongLong());
        rows_.push_back(std::move(read.rows[i]));
    }
    endInsertRows();
}

FlagTimesFieldKind FlagTimesModel::Kind(int column) const
{
    // A column out of range counts as Other, which has no text.
    return column >= 0 && size_t(column) < kinds_.size() ? kinds_[size_t(column)] : FlagTimesFieldKind::Other;
}

QVariant FlagTimesModel::Value(int row, const QString& field) const
{
    // The name must match exactly; an unknown name or row gives an invalid QVariant.
    const int column = fields_.indexOf(field);
    if (row < 0 || size_t(row) >= rows_.size() || column < 0)
        return {};
    return rows_[size_t(row)].value(column);
}

int FlagTimesModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FlagTimesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QString FlagTimesModel::CellText(int row, int column) const
{
    // Does not check its indexes: row and column must lie within the model, as data() makes sure
    // before calling.
    return FlagTimesCellText(fields_[column], Kind(column), rows_[size_t(row)].value(column), divisor_);
}

QVariant FlagTimesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size() || index.column() >= fields_.size())
        return {};
    // value() returns a copy that the const reference keeps alive, and an invalid QVariant if the
    // row is shorter than the column list.
    const QVariant& value = rows_[size_t(index.row())].value(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::EditRole:
        // Copies and CSV files take a date-time as one.
        if (Kind(index.column()) == FlagTimesFieldKind::DateTime && !value.isNull() && !value.toString().isEmpty())
            return FlagTimesDateTime(value.toDouble());
        // Other kinds go out as stored, so a time leaves as its raw number and not as the clock
        // text on screen.
        return value;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter) |
               int(FlagTimesAlignment(Kind(index.column())) == FlagTimesAlign::Right ? Qt::AlignRight
                                                                                     : Qt::AlignHCenter);
    // Bundles placement, text and colours in one value for the cell.
    case CellStyleRole: {
        GridCellStyle style;
        style.Placement = FlagTimesAlignment(Kind(index.column())) == FlagTimesAlign::Right ? CellPlacement::Right
                                                                                            : CellPlacement::Centre;
        style.Text =
            Kind(index.column()) == FlagTimesFieldKind::Other ? QString() : CellText(index.row(), index.column());
        // Each cell looks up its row's TrackStatus, so the whole row takes one colour. For a null
        // or unknown status both colours keep the style's defaults.
        const QVariant status = statusColumn_ >= 0 ? rows_[size_t(index.row())].value(statusColumn_) : QVariant();
        if (!status.isNull()) {
            if (const std::optional<uint32_t> colour = FlagTimesStatusColour(status.toString())) {
                style.Background = int32_t(*colour);
                style.TextColour = int32_t(ContrastColour(*colour, 0));
            }
        }
        return QVariant::fromValue(style);
    }
    default:
        return {};
    }
}

QVariant FlagTimesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range get the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case kFlagTimesFieldNameRole:
        return fields_[section];
    // Gives the column's type as a QMetaType id. Other is reported as Int, which covers the row
    // number column.
    case kFlagTimesFieldTypeRole:
        switch (Kind(section)) {
        case FlagTimesFieldKind::Text:
            return int(QMetaType::QString);
        case FlagTimesFieldKind::Integer:
        case FlagTimesFieldKind::Other:
            return int(QMetaType::Int);
        case FlagTimesFieldKind::Float:
            return int(QMetaType::Double);
        case FlagTimesFieldKind::DateTime:
            return int(QMetaType::QDateTime);
        }
        return {};
    default:
        return {};
    }
}
