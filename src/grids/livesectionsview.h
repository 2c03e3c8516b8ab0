#pragma once

// The view of the live sections grid (sgdLiveSections) and of the fastest-splits strip above it
// (sgdFastestSplits): a table whose header is the title row, cells painted by the grid delegate of
// its grid. Frozen columns ("Freeze Columns") are drawn by a second table laid over the left edge
// that shows only those columns and scrolls with the grid vertically but never sideways.

#include "grids/core/gridcellstyle.h"

#include <QTableView>

#include <functional>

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

    void setModel(QAbstractItemModel* model) override;
    // The columns left of `count` stay at the left edge.
    void SetFrozenColumns(int count);
    int FrozenColumns() const { return frozenCount_; }
    // Every row at this height (pixels).
    void SetRowHeight(int height);
    // The width of a column in both tables (0 hides it).
    void SetWidth(int column, int width);

    // The copy command (Ctrl+C) while this grid has the focus; it takes the key before the main
    // window's own Ctrl+C. Unset: the key goes on as usual.
    std::function<void()> copy;

signals:
    // The first column shown at the left after the frozen ones changed (scrolling).
    void topLeftChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void UpdateFrozenColumns();
    void UpdateFrozenGeometry();
    int FrozenWidth() const;

    GridCellDelegate* delegate_ = nullptr;
    QTableView* frozen_ = nullptr;
    int frozenCount_ = 0;
};
