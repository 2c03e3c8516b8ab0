/*
 * Stores a worksheet's cells as rows sorted by number, each with its cells sorted by column, and
 * finds both by binary search. The setters go through Touch, which makes a missing row or cell,
 * while the reads go through Find and FindRow and create nothing. A cell holds its number itself
 * or an index into the text pool or the formula list, plus the id of its style in styles_. Filling
 * a sheet from top to bottom and left to right is cheapest, as it only appends.
 */
#include "export/sheet/sheetdata.h"

#include "export/sheet/sheeterror.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

SheetStyle SheetStyleChange::AppliedTo(SheetStyle style) const
{
    if (Fill)
        style.Fill = *Fill;
    if (Font)
        style.Font = *Font;
    if (Bold)
        style.Bold = *Bold;
    return style;
}

uint32_t SheetTextPool::Add(std::string_view text)
{
    // At most half of the slots are ever taken, so the probe below is sure to reach a free one.
    // With 64 slots the 32nd text still fits (2 * 32 = 64), and the 33rd makes the table grow to
    // 128.
    if (slots_.size() < 2 * (ends_.size() + 1))
        Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t slot = std::hash<std::string_view>{}(text)&mask;; slot = (slot + 1) & mask) {
        const uint32_t entry = slots_[slot];
        if (entry == 0) {
            // End offsets and slot entries are 32 bits wide. The test comes before the text is
            // appended, so a throw leaves the stored texts as they were.
            if (bytes_.size() + text.size() > std::numeric_limits<uint32_t>::max() ||
                ends_.size() >= std::numeric_limits<uint32_t>::max() - 1)
                throw SheetError(QStringLiteral("The worksheet holds more text than it can keep"));
            bytes_.append(text);
            ends_.push_back(static_cast<uint32_t>(bytes_.size()));
            slots_[slot] = static_cast<uint32_t>(ends_.size());
            return static_cast<uint32_t>(ends_.size() - 1);
        }
        // Different texts can meet in the same slot, so the texts themselves are compared, not
        // their hashes.
        if (At(entry - 1) == text)
            return entry - 1;
    }
}

void SheetTextPool::Grow()
{
    // Starts at 64 and doubles, so the size stays a power of two, as the masks here and in Add
    // need. A text's slot depends on the mask, so the texts are placed anew, but their indexes
    // stay and the cells that hold them remain valid.
    std::vector<uint32_t> table(std::max<size_t>(64, slots_.size() * 2), 0);
    const size_t mask = table.size() - 1;
    for (uint32_t i = 0; i < ends_.size(); ++i) {
        size_t slot = std::hash<std::string_view>{}(At(i)) & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = i + 1;
    }
    slots_.swap(table);
}

size_t SheetTextPool::MemoryBytes() const
{
    return bytes_.capacity() + ends_.capacity() * sizeof(uint32_t) + slots_.capacity() * sizeof(uint32_t);
}

SheetData::SheetData()
{
    // Id 0 must be the plain style: new rows start with it, and clearing whole rows sets it back.
    styles_.emplace_back();
}

SheetData::Row& SheetData::TouchRow(int row)
{
    // A row below the last one is appended without a search. The reference this method returns
    // holds only until another row is added, since that can move the rows.
    if (rows_.empty() || rows_.back().Number < row) {
        rows_.emplace_back().Number = row;
        return rows_.back();
    }
    const auto at =
        std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row& r, int number) { return r.Number < number; });
    if (at != rows_.end() && at->Number == row)
        return *at;
    Row made;
    made.Number = row;
    return *rows_.insert(at, std::move(made));
}

const SheetData::Row* SheetData::FindRow(int row) const
{
    const auto at =
        std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row& r, int number) { return r.Number < number; });
    return at != rows_.end() && at->Number == row ? &*at : nullptr;
}

SheetData::Cell& SheetData::Touch(int row, int column)
{
    Row& r = TouchRow(row);
    std::vector<Cell>& cells = r.Cells;
    if (cells.empty() || cells.back().Column() < column) {
        // The first cell of a row reserves room for as many cells as the row last appended to
        // held, which spares regrowing when rows are equally wide.
        if (cells.capacity() == 0 && lastRowWidth_ > 0)
            cells.reserve(lastRowWidth_);
        cells.emplace_back(column, SheetCellKind::Blank, r.Style);
        lastRowWidth_ = cells.size();
        return cells.back();
    }
    const auto at =
        std::lower_bound(cells.begin(), cells.end(), column, [](const Cell& cell, int c) { return cell.Column() < c; });
    if (at != cells.end() && at->Column() == column)
        return *at;
    return *cells.insert(at, Cell(column, SheetCellKind::Blank, r.Style));
}

// The pointer is good only until the sheet next changes, since adding or erasing cells can move
// them.
const SheetData::Cell* SheetData::Find(int row, int column) const
{
    const Row* r = FindRow(row);
    if (!r)
        return nullptr;
    const std::vector<Cell>& cells = r->Cells;
    const auto at =
        std::lower_bound(cells.begin(), cells.end(), column, [](const Cell& cell, int c) { return cell.Column() < c; });
    return at != cells.end() && at->Column() == column ? &*at : nullptr;
}

void SheetData::SetNumber(int row, int column, double value)
{
    Touch(row, column).SetNumber(value);
}

void SheetData::SetText(int row, int column, std::string_view utf8)
{
    // The text is added before the cell is touched, so a full pool throws without leaving a new
    // blank cell behind.
    const uint32_t index = texts_.Add(utf8);
    Touch(row, column).SetIndex(SheetCellKind::Text, index);
}

void SheetData::SetFormula(int row, int column, SheetFormula formula)
{
    Cell& cell = Touch(row, column);
    // A cell that already holds a formula keeps its entry in the list, so rewriting it does not
    // make the list longer.
    if (cell.Kind() == SheetCellKind::Formula) {
        formulas_[cell.Index()] = std::move(formula);
        return;
    }
    if (formulas_.size() >= std::numeric_limits<uint32_t>::max())
        throw SheetError(QStringLiteral("The worksheet holds more formulas than it can keep"));
    formulas_.push_back(std::move(formula));
    cell.SetIndex(SheetCellKind::Formula, static_cast<uint32_t>(formulas_.size() - 1));
}

QString SheetNumberText(double value)
{
    // Below 1e15 a double holds whole numbers exactly and the cast cannot overflow: 3.0 gives "3"
    // and -0.0 gives "0". Fractions, larger values, infinity and NaN take the form below.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString SheetData::CellText(int row, int column) const
{
    const Cell* cell = Find(row, column);
    if (!cell)
        return QString();
    switch (cell->Kind()) {
    case SheetCellKind::Blank:
        return QString();
    case SheetCellKind::Number:
        return SheetNumberText(cell->Number());
    case SheetCellKind::Text: {
        const std::string_view text = Text(cell->Index());
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case SheetCellKind::Formula: {
        const SheetFormula& f = formulas_[cell->Index()];
        return f.TextResult ? QString::fromStdString(f.Text) : SheetNumberText(f.Number);
    }
    }
    return QString();
}

QString SheetData::CellFormula(int row, int column) const
{
    const Cell* cell = Find(row, column);
    if (!cell || cell->Kind() != SheetCellKind::Formula)
        return QString();
    return QLatin1Char('=') + QString::fromStdString(formulas_[cell->Index()].Formula);
}

SheetStyle SheetData::CellStyle(int row, int column) const
{
    // A cell's own style wins over its row's; the row style shows only where no cell exists.
    if (const Cell* cell = Find(row, column))
        return styles_[cell->Style()];
    if (const Row* r = FindRow(row))
        return styles_[r->Style];
    return SheetStyle();
}

void SheetData::Clear(int top, int left, int bottom, int right)
{
    const bool wholeRows = left == 1 && right == SheetMaxColumns;
    const auto first =
        std::lower_bound(rows_.begin(), rows_.end(), top, [](const Row& r, int number) { return r.Number < number; });
    for (auto at = first; at != rows_.end() && at->Number <= bottom; ++at) {
        Row& row = *at;
        std::vector<Cell>& cells = row.Cells;
        // A row that loses its last cell stays in rows_, so the loop's iterator remains valid. The
        // texts and formulas of the erased cells stay in their lists too.
        cells.erase(std::remove_if(cells.begin(), cells.end(),
                                   [left, right](const Cell& c) { return c.Column() >= left && c.Column() <= right; }),
                    cells.end());
        if (wholeRows)
            row.Style = 0;
    }
}

uint16_t SheetData::StyleId(const SheetStyle& style)
{
    // Equal looks share one id, found by searching the whole list. Ids run from 0 to 65535, so
    // another new look after 65536 of them throws.
    const auto at = std::find(styles_.begin(), styles_.end(), style);
    if (at != styles_.end())
        return static_cast<uint16_t>(at - styles_.begin());
    if (styles_.size() > std::numeric_limits<uint16_t>::max())
        throw SheetError(QStringLiteral("The worksheet holds more cell formats than it can keep"));
    styles_.push_back(style);
    return static_cast<uint16_t>(styles_.size() - 1);
}

uint16_t SheetData::Restyled(uint16_t id, const SheetStyleChange& change)
{
    // AppliedTo works on its own copy of the style, so StyleId may move styles_ when it adds the
    // result.
    return StyleId(change.AppliedTo(styles_[id]));
}

void SheetData::Restyle(int top, int left, int bottom, int right, const SheetStyleChange& change)
{
    // Remembers each old style's new id, so that StyleId's search runs once per style and not once
    // per cell.
    std::unordered_map<uint16_t, uint16_t> restyled; // old style → new, for this call
    const auto newStyle = [&](uint16_t id) {
        const auto known = restyled.find(id);
        if (known != restyled.end())
            return known->second;
        return restyled[id] = Restyled(id, change);
    };
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            // Touch makes the missing cells, so formatting an empty area of 10 rows by 5 columns
            // adds 50 blank cells.
            Cell& cell = Touch(r, c);
            cell.SetStyle(newStyle(cell.Style()));
        }
}

void SheetData::RestyleRows(int first, int last, const SheetStyleChange& change)
{
    std::unordered_map<uint16_t, uint16_t> restyled;
    const auto newStyle = [&](uint16_t id) {
        const auto known = restyled.find(id);
        if (known != restyled.end())
            return known->second;
        return restyled[id] = Restyled(id, change);
    };
    for (int r = first; r <= last; ++r) {
        Row& row = TouchRow(r);
        // The row style covers cells made later, since Touch hands it to them. Cells that exist
        // carry their own id and are changed one by one, and unlike Restyle no blank cells are
        // made.
        row.Style = newStyle(row.Style);
        for (Cell& cell : row.Cells)
            cell.SetStyle(newStyle(cell.Style()));
    }
}

size_t SheetData::CellCount() const
{
    size_t count = 0;
    for (const Row& row : rows_)
        count += row.Cells.size();
    return count;
}

size_t SheetData::MemoryBytes() const
{
    // Capacities are counted rather than sizes, since reserved room takes memory as well.
    size_t bytes = rows_.capacity() * sizeof(Row) + texts_.MemoryBytes() + styles_.capacity() * sizeof(SheetStyle);
    for (const Row& row : rows_)
        bytes += row.Cells.capacity() * sizeof(Cell);
    for (const SheetFormula& f : formulas_)
        bytes += sizeof f + f.Formula.capacity() + f.Text.capacity();
    return bytes;
}
