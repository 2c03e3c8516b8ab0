/*
 * Turns a cell's placement and text size into pixel positions, and names the grid and cell in the
 * caption shown when drawing fails.
 */
#include "grids/core/gridcellstyle.h"

#include <algorithm>

QString GridComponentName(GridKind grid)
{
    switch (grid) {
    case GridKind::Results:
        return QStringLiteral("sgdSessionResults");
    case GridKind::LiveSections:
        return QStringLiteral("sgdLiveSections");
    case GridKind::FastestSplits:
        return QStringLiteral("sgdFastestSplits");
    case GridKind::TimeCard:
    case GridKind::StintReport:
        return QStringLiteral("dbgResults");
    case GridKind::AnalysisReport:
    case GridKind::TimingWindow:
    case GridKind::RunningOrder:
    case GridKind::PitLaneMonitor:
    case GridKind::LineChart:
        return QStringLiteral("sgdResults");
    }
    return {};
}

// In a cell from 10 to 74, a text 30 wide starts at 27 when centred, 15 when left and 39 when
// right. A right-placed text 70 wide would start at -1; `KeepInside` moves it to 11.
int CellTextLeft(const GridCellStyle& style, int left, int right, int textWidth)
{
    switch (style.Placement) {
    case CellPlacement::Centre:
        return left + (right - left - textWidth) / 2;
    case CellPlacement::Left:
        return left + 5;
    case CellPlacement::Right:
        break;
    }
    const int x = right - textWidth - 5;
    return style.KeepInside ? std::max(x, left + 1) : x;
}

int CellTextTop(const GridCellStyle& style, int top, int bottom, int textHeight)
{
    // A text taller than the cell gives an offset above `top`, which the next line corrects for
    // right-placed texts with `KeepInside`.
    const int y = top + (bottom - top - textHeight) / 2;
    return style.Placement == CellPlacement::Right && style.KeepInside ? std::max(y, top + 1) : y;
}

QString DrawCellErrorCaption(GridKind grid, int column, int row, int left, int top, int right, int bottom)
{
    return QStringLiteral("DrawCell error: %1 [%2,%3 RECT(%4,%5,%6,%7)")
        .arg(GridComponentName(grid))
        .arg(column)
        .arg(row)
        .arg(left)
        .arg(top)
        .arg(right)
        .arg(bottom);
}
