#pragma once

// The table of the lap chart grid: column 0 the row numbers under "P", then one column per lap from
// lap 0 (titled with the lap number), one row per shown position, each cell the car at that
// position at the end of the lap with its markers (lapchartcells.h).
//
// Rebuild() refills every lap (a reset of the model). Update() takes one display tick's change set:
// the laps of the cars it names whose cells may have changed (a new lap, a lap record rewritten, a
// car of another class) are computed again, and only cells whose text changed are written, one
// dataChanged per run of changed columns. Columns and rows are only ever added.

#include "reports/graphs/core/lapchartcells.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

class ModelChangeSet;

class LapChartModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Roles : int {
        NumberRole = Qt::UserRole + 1, // the bare car number
        MarkersRole,                   // the LapChartMarker bits
        TopLineRole,                   // a line along the cell's top edge ("-")
    };

    // The rows a chart shows before any car is listed.
    static constexpr int MinimumRows = 5;

    explicit LapChartModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Every lap from the model's per-lap orders, under `filter` (kept for the updates).
    void Rebuild(RaceModel& model, const LapChartFilter& filter);
    // Notes the laps the change set's cars may have changed (their lap records compared with those
    // seen before), for the next Update.
    void NoteChanges(const RaceModel& model, const ModelChangeSet& changes);
    // Computes the noted laps again from the per-lap orders, and the columns up to the lap the
    // leader is on. The laps of one update are computed again at the next one too: a lap record
    // may change before the per-lap orders are brought up to date with it.
    void Update(RaceModel& model);
    // Both at once.
    void Update(RaceModel& model, const ModelChangeSet& changes);
    // Empties every cell and goes back to lap 0 and the first rows.
    void Clear();

    const LapChartFilter& Filter() const { return filter_; }
    // How the cells are coloured (CellStyleRole, TopLineRole) with `race`'s cars, and the colour of
    // the row numbers; every cell is drawn again.
    void SetLook(RaceModel* race, const LapChartLook& look, uint32_t titleColour);
    const LapChartLook& Look() const { return look_; }
    // The cell of lap `lap` (column lap + 1), row `row` (0 = the first shown position); an empty
    // cell outside.
    LapChartCell Cell(int lap, int row) const;

private:
    // Notes which laps of car `index` changed since the last look.
    void CompareCar(const RaceModel& model, int32_t index, bool entryChanged);
    void MarkLap(size_t lap);
    void KeepCarKeys(const RaceModel& model);
    int32_t ColumnsWanted(const RaceModel& model) const;

    LapChartFilter filter_;
    RaceModel* race_ = nullptr;
    LapChartLook look_;
    uint32_t titleColour_ = 0xC0C0C0;
    std::vector<std::vector<LapChartCell>> columns_; // per lap the cells from row 0
    int rows_ = MinimumRows;
    std::vector<char> pending_;  // per lap: noted since the last update
    std::vector<int32_t> previous_; // the laps of the last update
    std::vector<std::vector<uint32_t>> carKeys_; // per competitor index, per lap the figures its cell depends on
};
