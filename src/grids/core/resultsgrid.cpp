#include "grids/core/resultsgrid.h"

#include <algorithm>
#include <cstddef>

namespace {
const QString kEmpty;
} // namespace

void ResultsGrid::SetRowCount(int rows)
{
    rows = std::max(rows, 1);
    if (rows == rows_)
        return;
    cells_.resize(size_t(rows) * size_t(columns_));
    if (!pictures_.empty())
        pictures_.resize(cells_.size());
    rows_ = rows;
    if (changed_.Last >= rows_)
        changed_.Last = rows_ - 1;
    if (spans_.size() > size_t(rows_))
        spans_.resize(size_t(rows_));
}

void ResultsGrid::SetTitles(const QStringList& titles)
{
    const int columns = int(titles.size());
    if (columns != columns_) {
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
        columns_ = columns;
    }
    for (int c = 0; c < columns_; ++c)
        cells_[Index(c, 0)] = titles[c];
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
        if (spans_.size() <= size_t(row))
            spans_.resize(size_t(row) + 1, {-1, -1});
        std::pair<int, int>& span = spans_[size_t(row)];
        if (span.first < 0)
            span = {column, column};
        else
            span = {std::min(span.first, column), std::max(span.second, column)};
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
    for (int row = std::max(firstRow, 1); row <= lastRow && row < rows_; ++row)
        MarkChanged(column, row);
}

ResultsGrid::RowRange ResultsGrid::TakeChangedRows()
{
    const RowRange range = changed_;
    changed_ = RowRange{};
    spans_.clear();
    return range;
}

void ResultsGrid::SetTrackCells(bool on)
{
    trackCells_ = on;
    spans_.clear();
}

std::vector<ResultsGrid::CellRange> ResultsGrid::TakeChangedCells()
{
    std::vector<CellRange> ranges;
    if (!trackCells_)
        return ranges;
    const RowRange rows = changed_;
    changed_ = RowRange{};
    for (int row = rows.First; row <= rows.Last && size_t(row) < spans_.size(); ++row) {
        const std::pair<int, int> span = spans_[size_t(row)];
        if (span.first < 0)
            continue;
        if (!ranges.empty() && ranges.back().LastRow == row - 1 && ranges.back().FirstColumn == span.first &&
            ranges.back().LastColumn == span.second)
            ranges.back().LastRow = row;
        else
            ranges.push_back({row, row, span.first, span.second});
    }
    spans_.clear();
    return ranges;
}

namespace {

// A data cell of the grid's columns: the grid grows to its row. False for anything else.
bool PrepareDataCell(ResultsGrid* grid, int column, int row)
{
    if (!grid || row < 1 || column < 0 || column >= grid->ColumnCount())
        return false;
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
    if (!grid || row < 1 || row >= grid->RowCount())
        return;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        grid->SetCell(c, row, QString());
}
