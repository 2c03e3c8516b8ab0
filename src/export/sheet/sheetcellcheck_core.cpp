/*
 * Throws SheetError for a cell outside the worksheet or a range with swapped corners, and words
 * the cell names for the messages.
 */
#include "export/sheet/sheeterror.h"
#include "shared/spreadsheetcells.h"

QString SheetCellName(int row, int column)
{
    // Only a cell inside the sheet has a letter name: row 5, column 3 gives C5, but row 0, column
    // 3 gives "row 0, column 3".
    if (row >= 1 && row <= SheetMaxRows && column >= 1 && column <= SheetMaxColumns)
        return ColumnNumberToLetters(column) + QString::number(row);
    return QStringLiteral("row %1, column %2").arg(row).arg(column);
}

void CheckSheetCell(int row, int column)
{
    if (row < 1 || row > SheetMaxRows || column < 1 || column > SheetMaxColumns)
        throw SheetError(QStringLiteral("The cell at %1 is outside the worksheet (rows 1 to %2, columns 1 to %3)")
                             .arg(SheetCellName(row, column))
                             .arg(SheetMaxRows)
                             .arg(SheetMaxColumns));
}

void CheckSheetRange(const SheetRange& range)
{
    // The corners are checked first, so the message below can name both in letters. Equal corners,
    // a single cell, pass.
    CheckSheetCell(range.Top, range.Left);
    CheckSheetCell(range.Bottom, range.Right);
    if (range.Bottom < range.Top || range.Right < range.Left)
        throw SheetError(QStringLiteral("The range %1:%2 is upside down")
                             .arg(SheetCellName(range.Top, range.Left), SheetCellName(range.Bottom, range.Right)));
}
