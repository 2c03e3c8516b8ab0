#pragma once

// The results grid as text: a table of cells whose row 0 holds the column titles (the column
// codes of the column catalogue) and whose rows 1 and up hold one competitor each. Renderers write
// their cell through WriteResultCell; the grid's window model shows it and the cell rules
// (gridstyle.h) turn the marker characters of a text into colours and the text as drawn, which
// the clipboard, print and CSV output of the grid take as well.
//
// Every cell is stored, also those out of view, so the clipboard, print and CSV output and the
// column autosize always read the rows of the last refresh. A cell may hold a picture file (the
// "Make" and "Engine" columns) instead of a text.
//
// The grid remembers which data rows changed since the window last looked (TakeChangedRows) and
// counts its layout changes (LayoutVersion), so the window model notifies only what changed and
// the column catalogue resolves the titles only when they changed.
//
// The same table serves the live windows (the timing windows, the running order, the pit-lane
// monitor): beside the cells it keeps each column's width, where a width of 0 is a hidden column
// that their fills leave alone, and a column moves with its title, cells and width.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class ResultsGrid
{
public:
    ResultsGrid() = default;

    // Columns and rows, the title row included.
    int ColumnCount() const { return columns_; }
    int RowCount() const { return rows_; }
    // Row count of at least 1 (the title row); new cells are empty, cells beyond it are dropped.
    void SetRowCount(int rows);
    // Replaces the title row; the column count becomes the number of titles. Data cells of the
    // columns that remain keep their texts.
    void SetTitles(const QStringList& titles);
    QStringList Titles() const;
    QString Title(int column) const { return Cell(column, 0); }
    // Renames one column (the column editor); nothing for a column outside the grid.
    void SetTitle(int column, const QString& title);
    // The first column whose title equals `title` without regard to case, or -1.
    int FindTitle(const QString& title) const;
    // The first column whose title equals `title` exactly, or -1.
    int FindExactTitle(const QString& title) const;
    // The column a live window's fill writes the values of `title` into: found by its exact title,
    // right of column 0 and not hidden; -1 otherwise.
    int FillColumn(const QString& title) const;

    // Column widths in pixels; a new column starts at DefaultColumnWidth. 0: a hidden column.
    static constexpr int DefaultColumnWidth = 64;
    int ColumnWidth(int column) const;
    // Nothing for a column outside the grid; a negative width is 0.
    void SetColumnWidth(int column, int width);
    // Moves a column with its title, cells, pictures and width to the place `to`; the columns
    // between close up. False (nothing moves) when either place is outside the grid.
    bool MoveColumn(int from, int to);

    // The text of a cell; empty outside the grid.
    const QString& Cell(int column, int row) const;
    // The picture file of a cell; empty when it shows its text.
    QString Picture(int column, int row) const;
    // Whether any cell has shown a picture since the grid was made (a quick test before a scan).
    bool HasPictures() const { return !pictures_.empty(); }
    // Stores a text, clearing the cell's picture; nothing outside the grid. Row 0 renames the
    // column as SetTitle does.
    void SetCell(int column, int row, const QString& text);
    void SetPicture(int column, int row, const QString& file);

    // Increases whenever the titles or the column count change.
    uint64_t LayoutVersion() const { return layoutVersion_; }

    // The first and last data row changed since the last call (first > last: none), and forgets them.
    struct RowRange
    {
        int First = 1;
        int Last = 0;
        bool Empty() const { return First > Last; }
    };
    RowRange TakeChangedRows();

    // Cell-precise tracking, for a grid whose refresh changes a few cells in many rows (a column
    // per car): the grid also keeps which cells of each changed row changed. Off by default.
    void SetTrackCells(bool on);
    bool TracksCells() const { return trackCells_; }
    // Rows [FirstRow, LastRow] × columns [FirstColumn, LastColumn].
    struct CellRange
    {
        int FirstRow = 1;
        int LastRow = 0;
        int FirstColumn = 0;
        int LastColumn = 0;
    };
    // The changed cells as rectangles that hold no unchanged cell (runs of adjacent changed cells
    // in a row, joined with the same run of the rows below), by first row; forgets them and the
    // changed rows. Empty while not tracking cells.
    std::vector<CellRange> TakeChangedCells();
    // Marks cells whose look changed while their text stayed (a column that shows another car).
    void MarkCellsChanged(int column, int firstRow, int lastRow);

private:
    size_t Index(int column, int row) const { return size_t(row) * size_t(columns_) + size_t(column); }
    bool Inside(int column, int row) const { return column >= 0 && row >= 0 && column < columns_ && row < rows_; }
    void MarkChanged(int column, int row);

    int columns_ = 0;
    int rows_ = 1;
    std::vector<QString> cells_;
    std::vector<QString> pictures_; // empty until a picture is set
    std::vector<int> widths_;       // one per column
    uint64_t layoutVersion_ = 0;
    RowRange changed_;
    bool trackCells_ = false;
    std::vector<std::pair<int, int>> changedCells_; // row, column, while tracking cells
};

// Writes one cell of the results grid, the way every renderer writes: nothing without a grid or
// for a column outside it; a row past the last one grows the grid to it. The title row is the
// grid's layout and is never written here (its titles stay). An empty text empties the cell.
void WriteResultCell(ResultsGrid* grid, int column, int row, const QString& text);
// A picture cell: the text is emptied and the cell shows the picture file instead.
void DrawPictureCell(ResultsGrid* grid, int column, int row, const QString& pictureFile);
// Empties every cell of one data row (ClearLine).
void ClearLine(ResultsGrid* grid, int row);
