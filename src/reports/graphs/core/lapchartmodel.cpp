/*
 * Holds the lap chart as one vector of cells per lap and serves it to a view as a table whose
 * column 0 is worked out from the row alone. Rebuild() fills every lap and stores a key per car
 * and lap. Later change sets are compared with those keys in NoteChanges(), which marks laps in
 * pending_, and Update() computes the marked laps again, adds the columns and rows they need and
 * signals the cells that differ. The keys have to describe the same model state as the cells, so
 * Rebuild() takes both in one go.
 */
#include "reports/graphs/core/lapchartmodel.h"

#include "model/changeset.h"
#include "model/racemodel.h"
#include "shared/colours.h"

#include <algorithm>

namespace {

// The kinds of a car's data its cells follow: its lap records and places, its class.
constexpr CarChanges LapChartCarKinds = CarChangeLaps | CarChangeStanding | CarChangeEntry;

// The figures of a lap record a cell depends on, in one word: its place in the lap's order (which
// the per-lap orders are filled from), the first letter of its flag, whether it is an ordinary lap
// and whether its class leader had more laps. Never 0, so 0 stands for no record.
uint32_t LapChartRecordKey(const TLapTimes& record)
{
    // The clamp keeps the place within the upper 16 bits, so an odd position can't spill into the
    // other fields. Place 3 with flag "Y" (0x59) on an ordinary lap, not lapped, gives 1 | 2 |
    // 0x5900 | 0x30000 = 0x35903.
    const uint32_t place = static_cast<uint32_t>(std::clamp(record.Position, 0, 0xFFFF));
    const uint32_t flag = record.TrackStatus.isEmpty() ? 0u : record.TrackStatus.at(0).unicode() & 0xFFu;
    const uint32_t ordinary = record.Status == QLatin1String("T") ? 1u : 0u;
    const uint32_t lapped = record.ClassLeaderLap > record.Lap ? 1u : 0u;
    return 1u | ordinary << 1 | lapped << 2 | flag << 8 | place << 16;
}

} // namespace

// Starts with one empty column for lap 0, so the table has two columns before any race is loaded
// and the index ranges in SetLook() are valid.
LapChartModel::LapChartModel(QObject* parent) : QAbstractTableModel(parent), columns_(1) {}

int LapChartModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0, as Qt expects of a flat model.
    return parent.isValid() ? 0 : rows_;
}

int LapChartModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + 1;
}

LapChartCell LapChartModel::Cell(int lap, int row) const
{
    if (lap < 0 || row < 0 || static_cast<size_t>(lap) >= columns_.size())
        return {};
    const std::vector<LapChartCell>& column = columns_[static_cast<size_t>(lap)];
    // Columns differ in length, as each holds just the cars listed for its lap. A row below a
    // column's end but within rows_ is an empty cell.
    return static_cast<size_t>(row) < column.size() ? column[static_cast<size_t>(row)] : LapChartCell{};
}

QVariant LapChartModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return index.row() + 1;
        if (role != CellStyleRole)
            return {};
        GridCellStyle fixed;
        fixed.Background = static_cast<int32_t>(titleColour_);
        fixed.TextColour = static_cast<int32_t>(ContrastColour(titleColour_, 0));
        fixed.Placement = CellPlacement::Centre;
        fixed.Text = QString::number(index.row() + 1);
        return QVariant::fromValue(fixed);
    }
    // Model column 1 is lap 0, hence the shift by one here and its reverse wherever a signal is
    // sent.
    const LapChartCell cell = Cell(index.column() - 1, index.row());
    switch (role) {
    case CellStyleRole:
        // Without a race from SetLook() there is nothing to look colours up in, so no style is
        // given. The pointer is kept but not owned: the race must stay alive for as long as it is
        // set here.
        if (!race_)
            return {};
        return QVariant::fromValue(LapChartCellStyle(*race_, cell, index.row(), look_).Cell);
    case TopLineRole:
        return (cell.Markers & LapChartLapped) != 0;
    case Qt::DisplayRole:
        return cell.Text();
    case NumberRole:
        return cell.Number;
    case MarkersRole:
        return int{cell.Markers};
    default:
        return {};
    }
}

QVariant LapChartModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == 0 ? QVariant(QStringLiteral("P")) : QVariant(section - 1);
}

void LapChartModel::SetLook(RaceModel* race, const LapChartLook& look, uint32_t titleColour)
{
    race_ = race;
    look_ = look;
    titleColour_ = titleColour;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {CellStyleRole});
}

// The filter and the look survive a clear; the keys and both lists of noted laps go, since they
// describe cells that no longer exist.
void LapChartModel::Clear()
{
    beginResetModel();
    columns_.assign(1, {});
    rows_ = MinimumRows;
    carKeys_.clear();
    pending_.clear();
    previous_.clear();
    endResetModel();
}

int32_t LapChartModel::ColumnsWanted(const RaceModel& model) const
{
    // The lap the leader is on, but never far beyond the laps the orders hold: a lap count read
    // from damaged data makes no columns of its own.
    const int32_t held = static_cast<int32_t>(model.LapChartOrders.size());
    // The result is a count, one more than the last lap. With 31 orders held and a last lap of 12
    // there are 13 columns, laps 0 to 12; a last lap of 5000 is cut to 31 and gives 32. With no
    // orders the column of lap 0 remains.
    return std::clamp<int32_t>(LapChartLastLap(model), 0, held) + 1;
}

void LapChartModel::KeepCarKeys(const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    carKeys_.assign(static_cast<size_t>(cars.size()), {});
    for (qsizetype c = 0; c < cars.size(); ++c) {
        std::vector<uint32_t>& keys = carKeys_[static_cast<size_t>(c)];
        const TLapTimesArray& laps = cars.at(c).LapTimes;
        keys.resize(static_cast<size_t>(laps.size()));
        for (qsizetype lap = 0; lap < laps.size(); ++lap)
            keys[static_cast<size_t>(lap)] = LapChartRecordKey(laps.at(lap));
    }
}

void LapChartModel::Rebuild(RaceModel& model, const LapChartFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    const int32_t columns = ColumnsWanted(model);
    columns_.assign(static_cast<size_t>(columns), {});
    rows_ = MinimumRows;
    for (int32_t lap = 0; lap < columns; ++lap) {
        columns_[static_cast<size_t>(lap)] = LapChartColumn(model, lap, filter_);
        rows_ = std::max(rows_, static_cast<int>(columns_[static_cast<size_t>(lap)].size()));
    }
    // Laps noted earlier are covered by the refill, so they are dropped once the new keys are the
    // baseline for the next comparison.
    KeepCarKeys(model);
    pending_.clear();
    previous_.clear();
    endResetModel();
}

void LapChartModel::MarkLap(size_t lap)
{
    if (lap >= pending_.size())
        pending_.resize(lap + 1, 0);
    pending_[lap] = 1;
}

// Marks the laps whose key differs from the stored one and stores the new key, so a change is
// noted once. `entryChanged` marks every lap of the car, because its class decides whether the
// filter lists it and is not part of the key.
void LapChartModel::CompareCar(const RaceModel& model, int32_t index, bool entryChanged)
{
    if (index < 0 || index >= model.CompetitorList.size())
        return;
    if (carKeys_.size() <= static_cast<size_t>(index))
        carKeys_.resize(static_cast<size_t>(index) + 1);
    std::vector<uint32_t>& keys = carKeys_[static_cast<size_t>(index)];
    const TLapTimesArray& laps = model.CompetitorList.at(index).LapTimes;
    const size_t count = static_cast<size_t>(laps.size());
    // Laps the car no longer holds lose its cells.
    for (size_t lap = count; lap < keys.size(); ++lap)
        MarkLap(lap);
    // New places are filled with 0, which no key equals, so each added lap is marked below. A car
    // going from 10 laps to 8 has had laps 8 and 9 marked above, before their keys are cut off
    // here.
    keys.resize(count, 0);
    for (size_t lap = 0; lap < count; ++lap) {
        const uint32_t key = LapChartRecordKey(laps.at(static_cast<qsizetype>(lap)));
        if (key != keys[lap] || entryChanged) {
            keys[lap] = key;
            MarkLap(lap);
        }
    }
}

void LapChartModel::NoteChanges(const RaceModel& model, const ModelChangeSet& changes)
{
    if ((changes.allCarChanges() & LapChartCarKinds) != 0) {
        const bool entry = (changes.allCarChanges() & CarChangeEntry) != 0;
        for (int32_t c = 0; c < model.CompetitorList.size(); ++c)
            CompareCar(model, c, entry);
        return;
    }
    for (const int32_t c : changes.changedCars()) {
        const CarChanges kinds = changes.carChanges(c);
        if ((kinds & LapChartCarKinds) != 0)
            CompareCar(model, c, (kinds & CarChangeEntry) != 0);
    }
}

void LapChartModel::Update(RaceModel& model, const ModelChangeSet& changes)
{
    NoteChanges(model, changes);
    Update(model);
}

void LapChartModel::Update(RaceModel& model)
{
    const int32_t oldColumns = static_cast<int32_t>(columns_.size());
    // The larger count wins, so the table does not shrink when the wanted lap falls back.
    const int32_t columns = std::max(oldColumns, ColumnsWanted(model));
    std::vector<char> dirty(static_cast<size_t>(columns), 0);
    std::fill(dirty.begin() + oldColumns, dirty.end(), 1);
    for (const int32_t lap : previous_)
        if (lap < columns)
            dirty[static_cast<size_t>(lap)] = 1;
    previous_.clear();
    for (size_t lap = 0; lap < pending_.size(); ++lap)
        if (pending_[lap]) {
            // A noted lap beyond the present columns is remembered too and gets its second chance
            // at the next update.
            previous_.push_back(static_cast<int32_t>(lap));
            if (lap < dirty.size())
                dirty[lap] = 1;
        }
    pending_.clear();

    // The new cells of the laps to look at, then the rows they need.
    std::vector<std::pair<int32_t, std::vector<LapChartCell>>> fresh;
    int rows = rows_;
    for (int32_t lap = 0; lap < columns; ++lap) {
        if (!dirty[static_cast<size_t>(lap)])
            continue;
        std::vector<LapChartCell> cells = LapChartColumn(model, lap, filter_);
        rows = std::max(rows, static_cast<int>(cells.size()));
        fresh.emplace_back(lap, std::move(cells));
    }
    if (columns > oldColumns) {
        // Qt wants the range announced before the storage grows. Going from 5 laps to 7 adds laps
        // 5 and 6 as model columns 6 and 7; they start empty and are filled by the comparison
        // below.
        beginInsertColumns({}, oldColumns + 1, columns);
        columns_.resize(static_cast<size_t>(columns));
        endInsertColumns();
    }
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }

    // Only the cells whose text changed are written; one signal per run of changed columns.
    int runFirst = -1;
    int runLast = -1;
    int runTop = 0;
    int runBottom = 0;
    const auto flush = [&] {
        if (runFirst >= 0)
            emit dataChanged(index(runTop, runFirst + 1), index(runBottom, runLast + 1), {Qt::DisplayRole});
        runFirst = -1;
    };
    // The laps come in ascending order, which lets neighbouring changed laps be joined into one
    // run.
    for (auto& [lap, cells] : fresh) {
        std::vector<LapChartCell>& column = columns_[static_cast<size_t>(lap)];
        int top = -1;
        int bottom = -1;
        // The longer of the two columns is walked, so a car that dropped out of the lap shows up
        // as a cell turned empty.
        const size_t extent = std::max(column.size(), cells.size());
        for (size_t row = 0; row < extent; ++row) {
            const LapChartCell before = row < column.size() ? column[row] : LapChartCell{};
            const LapChartCell& after = row < cells.size() ? cells[row] : LapChartCell{};
            if (before == after)
                continue;
            if (top < 0)
                top = static_cast<int>(row);
            bottom = static_cast<int>(row);
        }
        // The cells are stored before their signal goes out, so a view that reads back at once
        // gets the new ones.
        column = std::move(cells);
        if (top < 0) {
            flush();
            continue;
        }
        // The run's rows widen to cover both laps: changes in rows 2 to 4 of lap 7 and 1 to 3 of
        // lap 8 become one signal for rows 1 to 4 of model columns 8 and 9.
        if (runFirst >= 0 && runLast + 1 == lap) {
            runLast = lap;
            runTop = std::min(runTop, top);
            runBottom = std::max(runBottom, bottom);
        } else {
            flush();
            runFirst = runLast = lap;
            runTop = top;
            runBottom = bottom;
        }
    }
    flush();
}
