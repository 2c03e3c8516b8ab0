#pragma once

// The table model of the pit windows' grid: the texts of a PitWindowGrid (titles in the header)
// with each cell's colours and font from the core's cell style.

#include "reports/pitfuel/core/pitwindowrows.h"
#include "reports/pitfuel/core/pitwindowstyle.h"

#include <QAbstractTableModel>
#include <QFont>

#include <memory>

class RaceModel;

class PitWindowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    PitWindowsModel(RaceModel& model, QObject* parent = nullptr);
    ~PitWindowsModel() override;

    PitWindowGrid& Grid() { return grid_; }
    const PitWindowGrid& Grid() const { return grid_; }
    PitGridColours Colours;
    QFont BaseFont;

    // One refresh of the grid; the views learn of it by one reset when the grid's size changed, else
    // by one change of every cell.
    PitWindowRefresh Refresh(PitWindowOptions& options, const PitWindowSettings& settings);
    // Cut back to one data row.
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    RaceModel& model_;
    PitWindowGrid grid_;
    std::unique_ptr<PitCarLookup> cars_;
};
