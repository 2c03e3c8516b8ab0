#pragma once

// The line chart's grids over its crossing model (live/core/linechartmodel.h), as virtual table
// models whose texts are made when asked:
// - LineChartTableModel, the crossing grid: its title row (the horizontal header) holds the lap
//   labels, its row 0 the timing-line names, rows 1 and below the crossings (grid row r of the
//   model's addressing is table row r - 1), column 0 the row numbers.
// - LineChartIndexModel, the lap index: "LAP" and "TOD", one row per lap group.
// Sync() brings them up to date after the chart changed: new groups come as inserted columns, new
// rows as inserted rows, changed cells as one dataChanged over the changed groups; only a rebuild
// of the chart resets them.

#include "reports/live/core/linechartcells.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <cstdint>

class LineChartModel;
class RaceModel;

// The role under which a crossing cell says it is a pit-lane crossing (drawn with a blue frame).
inline constexpr int LineChartPitFrameRole = Qt::UserRole + 611;

class LineChartTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    LineChartTableModel(const LineChartModel& chart, RaceModel& model, QObject* parent = nullptr);

    // `firstChangedGroup` from the chart (TakeFirstChangedGroup). Returns true when it reset.
    bool Sync(int firstChangedGroup);
    // The cell colours changed (the highlight, the class colours, the program colours).
    void SetStyle(const LineChartCrossingStyle& style);
    const LineChartCrossingStyle& Style() const { return style_; }
    // Repaints every cell (one range).
    void Restyle();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The number of timing lines the table was laid out for.
    int LineCount() const { return n_; }

private:
    int ChartRows() const;
    int ChartColumns() const;

    const LineChartModel& chart_;
    RaceModel& model_;
    LineChartCrossingStyle style_;
    uint64_t generation_ = 0;
    int n_ = 0;
    int rows_ = 0;
    int columns_ = 0;
};

class LineChartIndexModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    LineChartIndexModel(const LineChartModel& chart, const RaceModel& model, QObject* parent = nullptr);

    // `reset`: the chart was rebuilt. New groups come as inserted rows; the rows' colours follow
    // the lap chart's orders, so every row is announced as changed.
    void Sync(bool reset);
    void SetColours(const LineChartColours& colours) { colours_ = colours; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const LineChartModel& chart_;
    const RaceModel& model_;
    LineChartColours colours_;
    int rows_ = 0;
};

// The crossing grid's title row: each group's lap label drawn across its n columns.
class LineChartHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit LineChartHeader(QWidget* parent = nullptr);
    uint32_t TitleColour = 12632256;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The crossing grid's cells: the model's colours and weight, the text right-aligned 5 pixels from
// the right edge (titles centred), the pit-lane frame, and the frame of the current cell, all drawn
// in the paint pass.
class LineChartCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
