#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <Qt>

#include <optional>

class QTableView;

// A table view seen as a grid of texts: row 0 is the title row (the horizontal header texts),
// rows 1 to GridRowCount() - 1 are the model's rows. Columns are the model's columns (logical
// indexes), walked in the order the grid shows them. A column is hidden when its section is hidden
// or its width is 0 or less.

// The item-data role under which a grid model gives the text a cell shows on screen, where its
// painter draws another text than the display text (the grids that turn marker characters of a
// value into colours answer it for their titles and cells). Copies, prints and CSV files of a
// grid read it, so they hold what the user sees.
inline constexpr int ShownTextRole = Qt::UserRole + 481;

int GridColumnCount(const QTableView& grid);
// The model's columns in the order the grid shows them.
QList<int> GridColumnsInOrder(const QTableView& grid);
// The rows including the title row; 0 without a model.
int GridRowCount(const QTableView& grid);
bool GridColumnHidden(const QTableView& grid, int column);
// Sets a column's width, also below the header's minimum section size (0 hides the column).
void SetGridColumnWidth(QTableView& grid, int column, int width);
QString GridCell(const QTableView& grid, int row, int column);
// The cell's text as the grid shows it: the model's ShownTextRole, else its display text.
QString GridShownCell(const QTableView& grid, int row, int column);
// Where the grid shows the cell's text across the cell (left, centred or right), as the model's
// text alignment gives it; none when the model gives none.
std::optional<Qt::Alignment> GridCellPlacement(const QTableView& grid, int row, int column);
// The cell's own background colour, invalid when the model gives none (row 0: the header's).
QColor GridCellBackground(const QTableView& grid, int row, int column);
// The columns that stay at the grid's left edge while the others scroll (its row titles), as a
// grid with frozen columns names them (SetGridFrozenColumns); 0 when it names none.
int GridFrozenColumns(const QTableView& grid);
void SetGridFrozenColumns(QTableView& grid, int count);
