/*
 * Holds a grid's rows as a copy of what was last read, so painting and header calls are answered
 * from memory and not from the database. Load and LoadRows read everything and hand it to Show,
 * which picks the mildest model signals that fit the difference; LoadChanges works out the
 * difference from row numbers first and falls back to Load when that does not pay. Row numbers,
 * values and car places sit in parallel vectors that must change together, between the matching
 * begin and end calls. Styles are kept per car and reached through each row's car place, so
 * SetPaint belongs before a fill.
 */
#include "reports/timecards/timecardmodel.h"

#include "sessiondb/readonlyquery.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sqlite.h"
#include "ui/dbgrid.h"

#include <QHash>

#include <algorithm>

namespace {

// The numbers of the table's rows under its filter, in its order.
std::vector<int64_t> TableRowOrder(ReportTable& table)
{
    // Only the row numbers are gathered, so the caller can compare orders before it pays for
    // reading any values.
    std::vector<int64_t> ids;
    for (bool row = table.first(); row; row = table.next())
        ids.push_back(table.rowId());
    return ids;
}

// The rows with these numbers, as ReportTable::readRows gives them (a number with no row is left
// out).
std::vector<std::pair<int64_t, QVariantList>> TableRowsById(ReportTable& table, const std::vector<int64_t>& ids)
{
    // Column 0 of the result is the rowid and the table's own columns follow, so the values start
    // at index 1 and there is one fewer of them than result columns.
    SqlStatement& q = table.database().cached(
        ("SELECT rowid, * FROM temp." + QuoteSqlName(table.name()) + " WHERE rowid = ?").toUtf8());
    std::vector<std::pair<int64_t, QVariantList>> rows;
    rows.reserve(ids.size());
    for (const int64_t id : ids) {
        q.bindInt64(1, id);
        if (q.step()) {
            const int columns = q.columnCount();
            QVariantList row;
            row.reserve(columns - 1);
            for (int c = 1; c < columns; ++c)
                row << q.value(c);
            rows.emplace_back(id, std::move(row));
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset is needed whether or not a row was found.
        q.reset();
    }
    return rows;
}

} // namespace

TimeCardModel::TimeCardModel(QObject* parent) : QAbstractTableModel(parent) {}

// All reading is done before Show touches the model, so an error thrown by the read leaves the
// shown rows and source_ as they were.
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
            // A field the schema does not list gets an empty declared type; the list stays
            // parallel to the fields and KindsOf can still go by a value.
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
    source_ = table;
}

// Works in two halves: first it compares the new order with the shown rows and reads values,
// changing nothing, so that any doubt can still end in a full Load; then it removes, inserts and
// updates. With rows 1, 2, 3, 5 shown and an order of 1, 2, 4, 5, the places are 0, 1, -1, 3: row
// 3 is removed, row 4 is read and inserted at index 2, and the others keep their values.
void TimeCardModel::LoadChanges(ReportTable* table, const std::vector<int64_t>& written)
{
    if (!table || table != source_ || table->table().columnNames() != fields_) {
        Load(table);
        return;
    }
    // Past this many runs of rows to remove or insert, moving the rows once is cheaper.
    constexpr int kMostRuns = 64;
    const std::vector<int64_t> order = TableRowOrder(*table);
    std::vector<int64_t> rewritten(written);
    std::sort(rewritten.begin(), rewritten.end());
    // The shown rows by their numbers, made at the first row that is not where it was shown (a live
    // pass that only added rows at the end needs none).
    std::vector<std::pair<int64_t, size_t>> shownAt;
    const auto shownPlace = [&](size_t i) -> int64_t {
        // While the index is empty, all earlier rows of the order matched their shown places one
        // for one, so comparing the same position is enough.
        if (shownAt.empty() && i < ids_.size() && order[i] == ids_[i])
            return int64_t(i);
        // Every shown row was met in its place before: this one is new.
        if (shownAt.empty() && i >= ids_.size())
            return -1;
        if (shownAt.empty()) {
            shownAt.resize(ids_.size());
            for (size_t r = 0; r < ids_.size(); ++r)
                shownAt[r] = {ids_[r], r};
            std::sort(shownAt.begin(), shownAt.end());
        }
        // A place of 0 is the lowest that can go with a number, so the lower bound lands on that
        // number's entry whatever place it has.
        const auto at = std::lower_bound(shownAt.begin(), shownAt.end(), std::pair<int64_t, size_t>(order[i], 0));
        return at != shownAt.end() && at->first == order[i] ? int64_t(at->second) : -1;
    };

    // Where each row of the order was shown (-1: not shown), and the rows whose values are read.
    std::vector<int64_t> from(order.size());
    std::vector<uint8_t> kept(ids_.size(), 0);
    std::vector<int64_t> toRead;
    int64_t lastKept = -1;
    int insertRuns = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const int64_t id = order[i];
        from[i] = shownPlace(i);
        if (from[i] < 0) {
            toRead.push_back(id);
            // A run starts at a new row that is first or follows a shown one; each run costs one
            // insert signal and one shift of the vectors.
            if (i == 0 || from[i - 1] >= 0)
                ++insertRuns;
            continue;
        }
        // Kept rows must come in rising places, since the second half cannot move a row. Rows 1,
        // 2, 3 now ordered 1, 3, 2 give places 0, 2, 1, and the 1 after the 2 ends in a full Load.
        if (from[i] <= lastKept) {
            // The shown rows in another order (a sort).
            Load(table);
            return;
        }
        lastKept = from[i];
        kept[size_t(from[i])] = 1;
        if (std::binary_search(rewritten.begin(), rewritten.end(), id))
            toRead.push_back(id);
    }
    int removeRuns = 0;
    for (size_t r = 0; r < kept.size(); ++r)
        if (!kept[r] && (r == 0 || kept[r - 1]))
            ++removeRuns;
    // With 10 rows in the order, 5 to read still go one by one, while 6 (12 against 10) make the
    // whole table be read in one statement.
    if (toRead.size() * 2 > order.size() || insertRuns > kMostRuns || removeRuns > kMostRuns) {
        Load(table);
        return;
    }
    std::vector<std::pair<int64_t, QVariantList>> read = TableRowsById(*table, toRead);
    // A number that gave no row would make valuesOf return another row's values or run past the
    // end, so the counts must agree before it is used.
    if (read.size() != toRead.size()) {
        Load(table);
        return;
    }
    // Sorted by number for the binary search in valuesOf, which expects the number to be present:
    // it is asked only for new rows and rewritten shown rows, exactly those put in toRead.
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto valuesOf = [&read](int64_t id) -> QVariantList& {
        return std::lower_bound(read.begin(), read.end(), id, [](const auto& a, int64_t b) { return a.first < b; })
            ->second;
    };

    // Rows that left the order, from the last run back.
    for (size_t end = kept.size(); end > 0;) {
        // Going from the back keeps the lower indexes in step with kept, which still counts places
        // from before the removal. For kept 1, 0, 0, 1 the last row is passed over, then rows 1 to
        // 2 go in one removal.
        if (kept[end - 1]) {
            --end;
            continue;
        }
        size_t begin = end - 1;
        while (begin > 0 && !kept[begin - 1])
            --begin;
        // Qt takes the last row inclusively, while end is one past it.
        beginRemoveRows(QModelIndex(), int(begin), int(end) - 1);
        ids_.erase(ids_.begin() + qsizetype(begin), ids_.begin() + qsizetype(end));
        rows_.erase(rows_.begin() + qsizetype(begin), rows_.begin() + qsizetype(end));
        rowCars_.erase(rowCars_.begin() + qsizetype(begin), rowCars_.begin() + qsizetype(end));
        endRemoveRows();
        end = begin;
    }
    // New rows where the order puts them; shown rows written again take their new values.
    int firstChanged = -1;
    int lastChanged = -1;
    // When i is reached, the rows before it already stand as in the order, so a kept row is found
    // at rows_[i] itself and i is its final index.
    for (size_t i = 0; i < order.size();) {
        if (from[i] >= 0) {
            if (std::binary_search(rewritten.begin(), rewritten.end(), order[i])) {
                QVariantList& values = valuesOf(order[i]);
                // A row rewritten with equal values is passed over, which keeps the range
                // signalled below narrow.
                if (rows_[i] != values) {
                    rows_[i] = std::move(values);
                    // The car is looked up again because the rewritten values may name another
                    // one.
                    rowCars_[i] = CarOf(rows_[i]);
                    if (firstChanged < 0)
                        firstChanged = int(i);
                    lastChanged = int(i);
                }
            }
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < order.size() && from[end] < 0)
            ++end;
        // A whole run of new rows goes in under one signal; its values are moved out of the read
        // buffer, as each is needed once.
        beginInsertRows(QModelIndex(), int(i), int(end) - 1);
        std::vector<QVariantList> added;
        std::vector<uint32_t> cars;
        added.reserve(end - i);
        cars.reserve(end - i);
        for (size_t k = i; k < end; ++k) {
            added.push_back(std::move(valuesOf(order[k])));
            cars.push_back(CarOf(added.back()));
        }
        ids_.insert(ids_.begin() + qsizetype(i), order.begin() + qsizetype(i), order.begin() + qsizetype(end));
        rows_.insert(rows_.begin() + qsizetype(i), std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
        rowCars_.insert(rowCars_.begin() + qsizetype(i), cars.begin(), cars.end());
        endInsertRows();
        i = end;
    }
    // Kinds can depend on values: a column without a declared type that held only nulls may just
    // have received its first value.
    kinds_ = KindsOf(fields_, declaredTypes_, rows_);
    DescribeRows(); // the cars as the race is now
    // Sent once, after all removals and insertions, so both indexes are final; the range may
    // include unchanged rows in between.
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1),
                         {Qt::DisplayRole, Qt::EditRole, CellStyleRole});
}

// With places as row numbers, a result that grew from 3 to 5 rows has 0 to 2 as its known start,
// so Show updates those in place and inserts two.
void TimeCardModel::LoadRows(const ReadOnlyQueryRows& rows)
{
    std::vector<int64_t> ids(rows.rows.size());
    for (size_t r = 0; r < ids.size(); ++r)
        ids[r] = int64_t(r);
    Show(rows.columns, rows.declaredTypes, std::move(ids), rows.rows);
    // Without a source table, the next LoadChanges cannot match these places against real row
    // numbers and does a full Load.
    source_ = nullptr;
}

// A column whose values are all null passes a null value on, leaving only the declared type to
// decide.
std::vector<TimeCardFieldKind> TimeCardModel::KindsOf(const QStringList& fields, const QStringList& declaredTypes,
                                                      const std::vector<QVariantList>& rows)
{
    std::vector<TimeCardFieldKind> kinds;
    for (int column = 0; column < fields.size(); ++column) {
        QVariant first;
        for (const QVariantList& row : rows)
            if (column < row.size() && !row[column].isNull()) {
                first = row[column];
                break;
            }
        kinds.push_back(TimeCardKindOf(declaredTypes.value(column), first));
    }
    return kinds;
}

// Chooses between three updates: a reset for other fields, removal and insertion for another row
// order, and otherwise changes in place with new rows at the end.
void TimeCardModel::Show(const QStringList& fields, const QStringList& declaredTypes, std::vector<int64_t> ids,
                         std::vector<QVariantList> read)
{
    declaredTypes_ = declaredTypes;
    std::vector<TimeCardFieldKind> kinds = KindsOf(fields, declaredTypes, read);

    const size_t shown = ids_.size();
    // The size test comes first because std::equal would otherwise read past the end of a shorter
    // new list. An empty model counts as appended to, so its first rows arrive as plain
    // insertions.
    const bool appended = ids.size() >= shown && std::equal(ids_.begin(), ids_.end(), ids.begin());
    // Moves the new rows in, so it may run once only, and inside a begin and end pair.
    const auto take = [&] {
        ids_ = std::move(ids);
        rows_ = std::move(read);
        kinds_ = kinds;
        IndexRowCars();
    };
    if (fields != fields_) {
        // Other columns: the grid lays its columns out anew.
        beginResetModel();
        fields_ = fields;
        // Titles set through setHeaderData last until the fields change; only here do they fall
        // back to the field names.
        titles_ = fields;
        // Both places must be known before take, because indexing the cars reads the car column; a
        // missing field gives -1.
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
            rowCars_.clear();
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
    // Set before any signal, so a view that asks for cells in answer to one already gets the new
    // kinds.
    kinds_ = kinds;
    // Rows already shown may have been written again (a late section time).
    int firstChanged = -1;
    int lastChanged = -1;
    for (size_t r = 0; r < shown; ++r) {
        if (rows_[r] != read[r]) {
            rows_[r] = std::move(read[r]);
            rowCars_[r] = CarOf(rows_[r]);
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
            rowCars_.push_back(CarOf(rows_.back()));
        }
        // The styles are made before endInsertRows, when views may begin asking for the new cells.
        DescribeRows();
        endInsertRows();
    } else {
        DescribeRows();
    }
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1),
                         {Qt::DisplayRole, Qt::EditRole, CellStyleRole});
}

// Makes the environment anew so nothing of the earlier paint stays in it. The race model is kept
// as a bare pointer and read at later fills and paints, so it must live until another paint
// replaces it. No signal is sent from here.
void TimeCardModel::SetPaint(TimeCardPaint paint)
{
    paint_ = std::move(paint);
    env_ = GridStyleEnv();
    env_.Settings = paint_.Settings;
    env_.Model = paint_.Model;
    DescribeRows();
}

// Starts the car list from nothing, which drops cars that no longer have a row; LoadChanges only
// ever adds to it.
void TimeCardModel::IndexRowCars()
{
    carNumbers_.clear();
    carPlaces_.clear();
    carStyles_.clear();
    rowCars_.resize(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r)
        rowCars_[r] = CarOf(rows_[r]);
    DescribeRows();
}

// A car's place indexes both carNumbers_ and carStyles_, so the two must grow together. Rows of
// cars 12, 7 and 12 get places 0, 1 and 0. A null or absent car value gives kNoCar and adds
// nothing.
uint32_t TimeCardModel::CarOf(const QVariantList& row)
{
    const QVariant car = carColumn_ >= 0 && carColumn_ < row.size() ? row[carColumn_] : QVariant();
    if (car.isNull())
        return kNoCar;
    const QString number = car.toString();
    const auto at = carPlaces_.constFind(number);
    if (at != carPlaces_.constEnd())
        return *at;
    const auto place = uint32_t(carNumbers_.size());
    carNumbers_.push_back(number);
    carPlaces_.insert(number, place);
    carStyles_.push_back(paint_.Model ? DescribeTimeCardRow(*paint_.Model, paint_.Settings, number, paint_.TeamCars)
                                      : GridRowStyle());
    return place;
}

// Places stay as they are and only the styles are replaced, so rowCars_ remains valid; without a
// race model every car gets a blank style.
void TimeCardModel::DescribeRows()
{
    carStyles_.assign(carNumbers_.size(), GridRowStyle());
    if (!paint_.Model)
        return;
    for (size_t c = 0; c < carNumbers_.size(); ++c)
        carStyles_[c] = DescribeTimeCardRow(*paint_.Model, paint_.Settings, carNumbers_[c], paint_.TeamCars);
}

TimeCardFieldKind TimeCardModel::Kind(int column) const
{
    return column >= 0 && size_t(column) < kinds_.size() ? kinds_[size_t(column)] : TimeCardFieldKind::Text;
}

int64_t TimeCardModel::RowId(int row) const
{
    return row >= 0 && size_t(row) < ids_.size() ? ids_[size_t(row)] : -1;
}

// A linear search, since the row numbers follow the shown order and need not be sorted.
int TimeCardModel::RowOf(int64_t rowId) const
{
    const auto at = std::find(ids_.begin(), ids_.end(), rowId);
    return at == ids_.end() ? -1 : int(at - ids_.begin());
}

int TimeCardModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TimeCardModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QString TimeCardModel::CellText(int row, int column) const
{
    const QVariant value = CellValue(row, column);
    if (value.isNull())
        return QString();
    if (Kind(column) == TimeCardFieldKind::Float)
        return TimeCardFloatText(fields_[column], value, paint_.Numbers);
    return value.toString();
}

QVariant TimeCardModel::data(const QModelIndex& index, int role) const
{
    // Turns away indexes outside the current rows and columns, which the unchecked row accesses
    // below and in CellText and CellStyle rely on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantList& row = rows_[size_t(index.row())];
    const QVariant value = index.column() < row.size() ? row[index.column()] : QVariant();
    switch (role) {
    case Qt::EditRole:
        // Whole numbers as the grid helpers know them.
        if (value.typeId() == QMetaType::LongLong && value.toLongLong() == int(value.toLongLong()))
            return QVariant(int(value.toLongLong()));
        // A number too large for an int stays 64 bits wide: 3000000000 cut to an int becomes
        // -1294967296, which no longer equals it.
        return value;
    case Qt::DisplayRole:
        // Text and style go through virtual calls, so a derived model can change either and leave
        // this method alone.
        return CellText(index.row(), index.column());
    case CellStyleRole:
        return CellStyle(index.row(), index.column());
    default:
        return {};
    }
}

const GridRowStyle& TimeCardModel::RowStyle(int row) const
{
    // A static blank style lets the method return a reference for rows without a car too.
    // References into carStyles_ hold only until the cars are next described or added to.
    static const GridRowStyle none;
    if (row < 0 || size_t(row) >= rowCars_.size() || rowCars_[size_t(row)] == kNoCar)
        return none;
    return carStyles_[rowCars_[size_t(row)]];
}

QVariant TimeCardModel::CellStyle(int row, int column) const
{
    if (!env_.Model)
        return {};
    const QVariantList& values = rows_[size_t(row)];
    const QVariant value = CellValue(row, column);
    // The lap stays unset when the field is missing or null, which keeps it apart from a lap
    // numbered 0.
    std::optional<int> lap;
    if (lapColumn_ >= 0 && lapColumn_ < values.size() && !values[lapColumn_].isNull())
        lap = values[lapColumn_].toInt();
    // The style receives the row counted from 1 and the text as CellText shows it, including a
    // derived model's own text.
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
    // An unchanged title counts as success but sends no signal, sparing the views a needless
    // header update.
    if (titles_[section] == value.toString())
        return true;
    titles_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
