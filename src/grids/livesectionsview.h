#pragma once

// The view of the live sections grid (sgdLiveSections) and of the fastest-splits strip above it
// (sgdFastestSplits): a table whose header is the title row, cells painted by the grid delegate of
// its grid. Frozen columns ("Freeze Columns") are drawn by a second table laid over the left edge
// that shows only those columns and scrolls with the grid vertically but never sideways. Frozen
// rows (the summary rows of a report above its lap rows) are drawn the same way by a table laid
// under the title row that scrolls sideways with the grid but never down, and a corner table shows
// the cells that are in both. The tables have their cells painted in one pass by the grid delegate
// (GridCellDelegate::PaintCells)
// where it can; a table with another delegate or grid lines is painted cell by cell as usual. Their
// title rows are painted by the same delegate, each title as a cell of the title style the model
// gives (GridCellDelegate::PaintTitles); a model without title styles gets the usual header.

#include "grids/core/gridcellstyle.h"

#include <QTableView>

class GridCellDelegate;

class LiveSectionsView : public QTableView
{
    Q_OBJECT

public:
    // Named after its grid (GridComponentName); the live sections grid's columns can be dragged.
    explicit LiveSectionsView(QWidget* parent = nullptr, GridKind grid = GridKind::LiveSections);

    GridCellDelegate& Delegate() { return *delegate_; }
    // The overlay that shows the frozen columns (hidden while none is frozen).
    QTableView& FrozenView() { return *frozen_; }
    // The grid and its overlays, the grid first: a click on any of them is one on the grid's cell.
    QList<QTableView*> Tables() const;

    void setModel(QAbstractItemModel* model) override;
    // The columns left of `count` stay at the left edge.
    void SetFrozenColumns(int count);
    int FrozenColumns() const { return frozenCount_; }
    // The first `count` rows stay under the title row while the others scroll.
    void SetFrozenRows(int count);
    int FrozenRows() const { return frozenRows_; }
    // Every row at this height (pixels).
    void SetRowHeight(int height);
    // The width of a column in both tables (0 hides it).
    void SetWidth(int column, int width);

    // A popup item whose shortcut acts only while this grid (or its overlay) has the focus, so the
    // three grids' copy items can share Ctrl+C.
    void TakeShortcut(QAction* item);

signals:
    // The first column shown at the left after the frozen ones changed (scrolling).
    void topLeftChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void UpdateFrozenColumns();
    void UpdateFrozenGeometry();
    int FrozenWidth() const;
    int FrozenHeight() const;
    // A table laid over the grid: the grid's model, delegate and look, no focus, no scroll bars,
    // its right-clicks passed on to the grid.
    QTableView* MakeOverlay(const QString& name);

    GridCellDelegate* delegate_ = nullptr;
    QTableView* frozen_ = nullptr;
    QTableView* rows_ = nullptr;   // the frozen rows
    QTableView* corner_ = nullptr; // frozen rows and columns
    int frozenCount_ = 0;
    int frozenRows_ = 0;
};
