#pragma once

// Paints the cells of the results, live sections and fastest splits grids from the cell styles
// their models give under CellStyleRole (grids/core/gridcellstyle.h): the whole cell in its
// background, the drawn text in its colour, font change and placement, clipped to the cell, and
// the grid border on its right edge where the style asks for one. A cell without a style is
// painted as the view paints any cell.

#include "grids/core/gridcellstyle.h"

#include <QStyledItemDelegate>

#include <functional>

class GridCellDelegate : public QStyledItemDelegate
{
public:
    // `firstRow` is the grid row of the model's row 0 (1 when the view's header shows the title
    // row), so failure captions name the grid's own rows.
    explicit GridCellDelegate(GridKind grid, QObject* parent = nullptr, int firstRow = 1);

    // Receives the caption of a cell whose rule failed ("DrawCell error: ..."); the other cells
    // are painted as usual.
    void setFailureCaption(std::function<void(const QString& caption)> sink) { failureCaption_ = std::move(sink); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    GridKind grid_;
    int firstRow_;
    std::function<void(const QString&)> failureCaption_;
};
