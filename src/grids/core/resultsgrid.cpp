/*
 * Keeps the texts of a table in one flat array, row after row, with the titles in row 0 and an
 * equally shaped picture array that exists only once a picture was set. Data writes pass through
 * SetCell or SetPicture, which mark a cell only when its content changes. The marks gather as a
 * row range and, with cell tracking on, as a list of cells; taking either one resets both. Title
 * changes and column moves raise the layout version instead. The free functions at the end accept
 * a null grid, and the two that write grow it to the row they need.
 */
#include "grids/core/resultsgrid.h"

#include <algorithm>
#include <cstddef>

namespace {
// Cell returns a reference, so a position outside the grid needs a string that outlives the call.
const QString kEmpty;
} // namespace

void ResultsGrid::SetRowCount(int rows)
{
    // Row 0 holds the titles, so at least one row stays.
    rows = std::max(rows, 1);
    if (rows == rows_)
        return;
    // With rows stored one after another, a change at the end leaves the index of each remaining
    // cell as it was.
    cells_.resize(size_t(rows) * size_t(columns_));
    if (!pictures_.empty())
        pictures_.resize(cells_.size());
    rows_ = rows;
    // Only the row range is cut back here; marked cells of dropped rows are filtered out in
    // TakeChangedCells.
    if (changed_.Last >= rows_)
        changed_.Last = rows_ - 1;
}

void ResultsGrid::SetTitles(const QStringList& titles)
{
    const int columns = int(titles.size());
    if (columns != columns_) {
        // A new column count changes the distance between rows, so the cells must be moved one by
        // one: going from 5 to 4 columns, column 2 of row 1 moves from index 7 to 6.
        std::vector<QString> cells(size_t(rows_) * size_t(columns));
        std::vector<QString> pictures(pictures_.empty() ? 0 : cells.size());
        const int kept = std::min(columns, columns_);
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < kept; ++c) {
                cells[size_t(r) * size_t(columns) + size_t(c)] = std::move(cells_[Index(c, r)]);
                if (!pictures.empty())
                    pictures[size_t(r) * size_t(columns) + size_t(c)] = std::move(pictures_[Index(c, r)]);
            }
        cells_ = std::move(cells);
        pictures_ = std::move(pictures);
        widths_.resize(size_t(columns), DefaultColumnWidth);
        // Set after the move, because Index still has to find the cells in the old layout.
        columns_ = columns;
    }
    for (int c = 0; c < columns_; ++c)
        cells_[Index(c, 0)] = titles[c];
    // Raised even when the titles are the same, unlike in SetTitle.
    ++layoutVersion_;
}

QStringList ResultsGrid::Titles() const
{
    QStringList titles;
    titles.reserve(columns_);
    for (int c = 0; c < columns_; ++c)
        titles.append(cells_[Index(c, 0)]);
    return titles;
}

void ResultsGrid::SetTitle(int column, const QString& title)
{
    if (!Inside(column, 0) || cells_[Index(column, 0)] == title)
        return;
    cells_[Index(column, 0)] = title;
    ++layoutVersion_;
}

// Ignores case and gives the leftmost match; FindExactTitle is the strict counterpart.
int ResultsGrid::FindTitle(const QString& title) const
{
    for (int c = 0; c < columns_; ++c)
        if (cells_[Index(c, 0)].compare(title, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int ResultsGrid::FindExactTitle(const QString& title) const
{
    for (int c = 0; c < columns_; ++c)
        if (cells_[Index(c, 0)] == title)
            return c;
    return -1;
}

int ResultsGrid::FillColumn(const QString& title) const
{
    const int column = FindExactTitle(title);
    // Column 0 and columns of width 0 count as not found.
    return column > 0 && widths_[size_t(column)] > 0 ? column : -1;
}

int ResultsGrid::ColumnWidth(int column) const
{
    return column >= 0 && column < columns_ ? widths_[size_t(column)] : 0;
}

void ResultsGrid::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < columns_)
        widths_[size_t(column)] = std::max(width, 0);
}

bool ResultsGrid::MoveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= columns_ || to >= columns_)
        return false;
    if (from == to)
        return true;
    // Each row's run of cells between the two places turns by one.
    const auto turn = [from, to](auto first) {
        // Moving 0 to 2 turns A B C D into B C A D; moving 2 to 0 turns it into C A B D. Columns
        // outside the two places stay put.
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
    };
    for (int r = 0; r < rows_; ++r) {
        turn(cells_.begin() + std::ptrdiff_t(Index(0, r)));
        if (!pictures_.empty())
            turn(pictures_.begin() + std::ptrdiff_t(Index(0, r)));
    }
    turn(widths_.begin());
    // The move marks no cells as changed; the new layout version is the only sign of it.
    ++layoutVersion_;
    return true;
}

const QString& ResultsGrid::Cell(int column, int row) const
{
    return Inside(column, row) ? cells_[Index(column, row)] : kEmpty;
}

QString ResultsGrid::Picture(int column, int row) const
{
    return Inside(column, row) && !pictures_.empty() ? pictures_[Index(column, row)] : QString();
}

void ResultsGrid::SetCell(int column, int row, const QString& text)
{
    if (!Inside(column, row))
        return;
    if (row == 0) {
        SetTitle(column, text);
        return;
    }
    const size_t i = Index(column, row);
    bool changed = false;
    // A cell shows either a text or a picture, so writing a text drops the picture, even when the
    // text itself is unchanged.
    if (!pictures_.empty() && !pictures_[i].isEmpty()) {
        pictures_[i].clear();
        changed = true;
    }
    if (cells_[i] != text) {
        cells_[i] = text;
        changed = true;
    }
    if (changed)
        MarkChanged(column, row);
}

void ResultsGrid::SetPicture(int column, int row, const QString& file)
{
    if (!Inside(column, row) || row == 0)
        return;
    // The first real picture creates the array; clearing a picture that cannot exist returns
    // without touching the cell's text.
    if (pictures_.empty()) {
        if (file.isEmpty())
            return;
        pictures_.resize(cells_.size());
    }
    const size_t i = Index(column, row);
    if (pictures_[i] == file && cells_[i].isEmpty())
        return;
    pictures_[i] = file;
    cells_[i].clear();
    MarkChanged(column, row);
}

void ResultsGrid::MarkChanged(int column, int row)
{
    if (trackCells_) {
        // The row goes first in the pair, so that plain sorting orders the marks by row and then
        // by column.
        changedCells_.emplace_back(row, column);
        // A cell written again and again between two looks is kept once.
        if (changedCells_.size() > 2 * cells_.size() + 64) {
            std::sort(changedCells_.begin(), changedCells_.end());
            changedCells_.erase(std::unique(changedCells_.begin(), changedCells_.end()), changedCells_.end());
        }
    }
    if (changed_.Empty()) {
        changed_.First = changed_.Last = row;
        return;
    }
    changed_.First = std::min(changed_.First, row);
    changed_.Last = std::max(changed_.Last, row);
}

void ResultsGrid::MarkCellsChanged(int column, int firstRow, int lastRow)
{
    if (column < 0 || column >= columns_)
        return;
    // The start is raised to 1 to spare the title row, and the loop ends at the grid's last row.
    for (int row = std::max(firstRow, 1); row <= lastRow && row < rows_; ++row)
        MarkChanged(column, row);
}

ResultsGrid::RowRange ResultsGrid::TakeChangedRows()
{
    const RowRange range = changed_;
    changed_ = RowRange{};
    changedCells_.clear();
    return range;
}

void ResultsGrid::SetTrackCells(bool on)
{
    // Marks are dropped on either switch, but the row range is kept.
    trackCells_ = on;
    changedCells_.clear();
}

// Sorts the marks, cuts each row into runs of adjacent columns, and extends a rectangle downwards
// while the next row has the same run. Columns 2 and 3 in rows 1 and 2 plus column 2 in row 3 give
// two rectangles: rows 1 to 2 with columns 2 to 3, and the single cell. With tracking off the
// result is empty and the row range is left alone.
std::vector<ResultsGrid::CellRange> ResultsGrid::TakeChangedCells()
{
    std::vector<CellRange> ranges;
    if (!trackCells_)
        return ranges;
    changed_ = RowRange{};
    std::vector<std::pair<int, int>> marked = std::move(changedCells_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    changedCells_.clear();
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    // Rows past the grid's end or columns it no longer has were dropped after they changed.
    std::erase_if(marked, [this](const std::pair<int, int>& cell) { return !Inside(cell.second, cell.first); });

    // The rectangles that reach the row above the one being joined, by first column.
    std::vector<size_t> open;
    std::vector<size_t> reaching;
    size_t k = 0;
    while (k < marked.size()) {
        const int row = marked[k].first;
        // All open rectangles end on the same row, so looking at the first is enough; a row
        // without marks closes them all.
        if (!open.empty() && ranges[open.front()].LastRow != row - 1)
            open.clear();
        reaching.clear();
        size_t o = 0;
        while (k < marked.size() && marked[k].first == row) {
            // A run of adjacent columns.
            const int first = marked[k].second;
            int last = first;
            for (++k; k < marked.size() && marked[k].first == row && marked[k].second == last + 1; ++k)
                ++last;
            // Runs and open rectangles are both ordered by first column, so this position only
            // moves forward within a row.
            while (o < open.size() && ranges[open[o]].FirstColumn < first)
                ++o;
            // Both edges must match; a wider or narrower run starts a rectangle of its own.
            if (o < open.size() && ranges[open[o]].FirstColumn == first && ranges[open[o]].LastColumn == last) {
                ranges[open[o]].LastRow = row;
                reaching.push_back(open[o]);
            } else {
                ranges.push_back({row, row, first, last});
                reaching.push_back(ranges.size() - 1);
            }
        }
        open.swap(reaching);
    }
    return ranges;
}

namespace {

// A data cell of the grid's columns: the grid grows to its row. False for anything else.
bool PrepareDataCell(ResultsGrid* grid, int column, int row)
{
    if (!grid || row < 1 || column < 0 || column >= grid->ColumnCount())
        return false;
    // Growing by row index needs one more than the row, as row 0 is counted too.
    if (row >= grid->RowCount())
        grid->SetRowCount(row + 1);
    return true;
}

} // namespace

void WriteResultCell(ResultsGrid* grid, int column, int row, const QString& text)
{
    if (PrepareDataCell(grid, column, row))
        grid->SetCell(column, row, text);
}

void DrawPictureCell(ResultsGrid* grid, int column, int row, const QString& pictureFile)
{
    if (PrepareDataCell(grid, column, row))
        grid->SetPicture(column, row, pictureFile);
}

void ClearLine(ResultsGrid* grid, int row)
{
    // Row 0 is refused because SetCell would blank the titles there.
    if (!grid || row < 1 || row >= grid->RowCount())
        return;
    // SetCell removes pictures as well, and cells that were already empty are not marked.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        grid->SetCell(c, row, QString());
}
