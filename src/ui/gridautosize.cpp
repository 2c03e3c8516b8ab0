/*
 * Fits column widths to their texts, measured in pixels with QFontMetrics. The two whole-grid fits
 * first find a bare text width for a column and add the margin only at the end, so a column
 * without text can end at 0 and be hidden. The single-column measurement changes nothing itself;
 * the widening step applies its result only when that exceeds the present width. Widths are set
 * through SetGridColumnWidth, which also accepts values below the header's minimum.
 */
#include "ui/gridautosize.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

#include "ui/dbgrid.h"
#include "ui/gridcells.h"

void AutoSizeGridColumns(QTableView* grid, int margin, bool recompute, bool includeTitles)
{
    if (!grid || !grid->model())
        return;
    const QFontMetrics metrics(grid->font());
    for (int column = 0; column < GridColumnCount(*grid); ++column) {
        if (GridColumnHidden(*grid, column))
            continue;
        // The margin comes off here because it goes back on below: a 60 pixel column with margin
        // 10 starts at 50, and a widest text of 42 leaves it at 60. A column narrower than the
        // margin starts negative, which the final test turns into 0 if no text raises it.
        int width = recompute ? 0 : grid->columnWidth(column) - margin;
        for (int row = includeTitles ? 0 : 1; row < GridRowCount(*grid); ++row)
            width = std::max(width, metrics.horizontalAdvance(ShownCellText(GridCell(*grid, row, column))));
        SetGridColumnWidth(*grid, column, width <= 0 ? 0 : width + margin);
    }
}

int GridTitleWidth(const QTableView& grid, const QString& title, int margin)
{
    return QFontMetrics(grid.horizontalHeader()->font()).horizontalAdvance(title) + margin;
}

int GridColumnContentWidth(const QTableView& grid, int column, int margin)
{
    const QAbstractItemModel* model = grid.model();
    if (!model || column < 0 || column >= model->columnCount())
        return 0;
    int widest = 0;
    const auto measure = [&widest](const QString& text, const QVariant& font, const QFont& fallback) {
        if (text.isEmpty())
            return;
        // The font is chosen for each text, so a single bold cell can decide the width of the
        // column.
        const QFontMetrics metrics(font.typeId() == QMetaType::QFont ? font.value<QFont>() : fallback);
        widest = std::max(widest, metrics.horizontalAdvance(ShownCellText(text)));
    };
    measure(GridShownCell(grid, 0, column), model->headerData(column, Qt::Horizontal, Qt::FontRole),
            grid.horizontalHeader()->font());
    for (int row = 1; row < GridRowCount(grid); ++row)
        measure(GridShownCell(grid, row, column), model->index(row - 1, column).data(Qt::FontRole), grid.font());
    return widest > 0 ? widest + margin : 0;
}

bool WidenGridColumnToContent(QTableView& grid, int column, int margin)
{
    // A zero-width column would count as narrower than any text and be opened, so hidden columns
    // leave first.
    if (GridColumnHidden(grid, column))
        return false;
    const int width = GridColumnContentWidth(grid, column, margin);
    if (width <= grid.columnWidth(column))
        return false;
    SetGridColumnWidth(grid, column, width);
    return true;
}

namespace {

// Room beside the widest text of a dataset column: 5 pixels, or what the grid's cells leave around
// their text when that is more (the item views draw it inside the style's focus-frame margin plus
// one pixel on either side, round the text's width up to the next pixel, and give the grid line a
// pixel of the column), so that the widest value shows whole instead of cut short.
int DatasetColumnExtra(const QTableView& grid)
{
    const int side = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // A style margin of 2 makes the side 3 and the room 2 * 3 + 1 + 1 = 8 with grid lines, 7
    // without. A style margin of 0 gives at most 4, so the 5 applies.
    return std::max(5, 2 * side + 1 + (grid.showGrid() ? 1 : 0));
}

} // namespace

void AutoSizeDBGridColumns(DBGrid* grid, int margin, bool recompute, bool includeTitles)
{
    if (!grid || !grid->model())
        return;
    const QAbstractItemModel* model = grid->model();
    const QFontMetrics metrics(grid->font());
    const int extra = DatasetColumnExtra(*grid);
    const int fields = grid->FieldCount();
    QList<int> widths(fields, 0);
    for (int column = 0; column < fields; ++column) {
        const int labelWidth = metrics.horizontalAdvance(grid->DisplayLabel(column));
        // The starting values leave out margin and extra. Without recompute, a column whose
        // display width or present width is 0 keeps 0 here, whatever its label.
        if (recompute)
            widths[column] = includeTitles ? labelWidth : 0;
        else if (grid->DisplayWidth(column) > 0 && grid->columnWidth(column) > 0)
            widths[column] = std::max(labelWidth, grid->columnWidth(column) - margin - extra);
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < fields; ++column) {
            if (GridColumnHidden(*grid, column)) {
                widths[column] = 0;
                continue;
            }
            const QVariant value = model->data(model->index(row, column), Qt::EditRole);
            // A long blob is not decoded whole to measure its start.
            const QString text = value.typeId() == QMetaType::QByteArray
                                     ? QString::fromUtf8(value.toByteArray().left(DBGrid::ShownTextChars + 1))
                                     : value.toString();
            widths[column] = std::max(widths[column], metrics.horizontalAdvance(ShownCellText(text)));
        }
    }
    // Widths are applied only after all rows are measured, since the hidden test above reads the
    // grid's present widths. A widest text of 40 with margin 10 and extra 5 gives 55.
    for (int column = 0; column < fields; ++column)
        SetGridColumnWidth(*grid, column, widths[column] < 1 ? 0 : widths[column] + margin + extra);
}
