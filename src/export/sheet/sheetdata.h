#pragma once

// The cells of one worksheet, kept compactly so that a sheet of a million cells costs a few tens of
// megabytes: one row entry per row up to the last used one, each holding its cells sorted by column
// as 12-byte records; texts are UTF-8 in one interned pool; formulas and their computed results
// sit in a side list. A workbook shares a sheet's data with the snapshots being saved (copy on
// write), so a save never copies the cells unless the sheet changes while it runs.
//
// Rows and columns are 1-based and must have been checked (CheckSheetCell) by the caller.

#include <QSharedData>
#include <QString>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A colour that is not set.
constexpr uint32_t SheetNoColour = 0xFFFFFFFFu;

// The look of a cell: colours are plain program colours (red in the low byte).
struct SheetStyle
{
    uint32_t Fill = SheetNoColour;
    uint32_t Font = SheetNoColour;
    bool Bold = false;

    bool operator==(const SheetStyle&) const = default;
};

// What a formatting call changes; what it leaves unset stays as it was.
struct SheetStyleChange
{
    std::optional<uint32_t> Fill;
    std::optional<uint32_t> Font;
    std::optional<bool> Bold;

    SheetStyle AppliedTo(SheetStyle style) const;
};

// Interned UTF-8 texts, numbered from 0 in the order first added.
class SheetTextPool
{
public:
    uint32_t Add(std::string_view text);
    std::string_view At(uint32_t index) const
    {
        const uint32_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }
    uint32_t Count() const { return static_cast<uint32_t>(ends_.size()); }
    size_t MemoryBytes() const;

private:
    void Grow();

    std::string bytes_;
    std::vector<uint32_t> ends_;  // end offset of each text in bytes_
    std::vector<uint32_t> slots_; // open addressing: text index + 1, 0 for a free slot
};

enum class SheetCellKind : uint8_t {
    Blank, // formatting only
    Number,
    Text,    // an index into the text pool
    Formula, // an index into the formula list
};

struct SheetFormula
{
    std::string Formula; // UTF-8, without the leading "="
    bool TextResult = false;
    double Number = 0;
    std::string Text; // the result when TextResult
};

class SheetData : public QSharedData
{
public:
    class Cell
    {
    public:
        Cell(int column, SheetCellKind kind, uint16_t style) { SetHead(column, kind, style); }
        int Column() const { return static_cast<int>(head_ & 0x3FFF) + 1; }
        SheetCellKind Kind() const { return static_cast<SheetCellKind>(head_ >> 14 & 3); }
        uint16_t Style() const { return static_cast<uint16_t>(head_ >> 16); }
        double Number() const
        {
            double value;
            std::memcpy(&value, value_, sizeof value);
            return value;
        }
        uint32_t Index() const { return value_[0]; }

        void SetHead(int column, SheetCellKind kind, uint16_t style)
        {
            head_ = static_cast<uint32_t>(column - 1) | static_cast<uint32_t>(kind) << 14 | uint32_t{style} << 16;
        }
        void SetNumber(double value)
        {
            SetHead(Column(), SheetCellKind::Number, Style());
            std::memcpy(value_, &value, sizeof value);
        }
        void SetIndex(SheetCellKind kind, uint32_t index)
        {
            SetHead(Column(), kind, Style());
            value_[0] = index;
            value_[1] = 0;
        }
        void SetStyle(uint16_t style) { SetHead(Column(), Kind(), style); }

    private:
        uint32_t head_ = 0; // column - 1 (14 bits), kind (2 bits), style (16 bits)
        uint32_t value_[2] = {0, 0};
    };

    struct Row
    {
        std::vector<Cell> Cells; // sorted by column
        int Number = 0;
        uint16_t Style = 0; // the whole row's style; new cells of the row take it
    };

    SheetData();

    void SetNumber(int row, int column, double value);
    void SetText(int row, int column, std::string_view utf8);
    void SetFormula(int row, int column, SheetFormula formula);
    const Cell* Find(int row, int column) const;
    // The cell's value as text: numbers in their shortest exact form, formulas as their result.
    QString CellText(int row, int column) const;
    QString CellFormula(int row, int column) const;
    SheetStyle CellStyle(int row, int column) const;

    // Empties the cells of the rectangle (values and formats). Whole rows lose their row style too.
    void Clear(int top, int left, int bottom, int right);
    void Restyle(int top, int left, int bottom, int right, const SheetStyleChange& change);
    // The rows' own style and every cell they hold.
    void RestyleRows(int first, int last, const SheetStyleChange& change);

    void SetColumnWidth(int column, double width) { widths_[column] = width; }
    const std::map<int, double>& ColumnWidths() const { return widths_; }

    // The rows that hold cells or a row style, by number (and rows emptied since).
    const std::vector<Row>& Rows() const { return rows_; }
    std::string_view Text(uint32_t index) const { return texts_.At(index); }
    const SheetFormula& Formula(uint32_t index) const { return formulas_[index]; }
    const SheetStyle& Style(uint16_t id) const { return styles_[id]; }
    uint16_t StyleCount() const { return static_cast<uint16_t>(styles_.size()); }
    size_t CellCount() const;
    size_t MemoryBytes() const;

private:
    Cell& Touch(int row, int column);
    Row& TouchRow(int row);
    const Row* FindRow(int row) const;
    uint16_t StyleId(const SheetStyle& style);
    uint16_t Restyled(uint16_t id, const SheetStyleChange& change);

    std::vector<Row> rows_;
    SheetTextPool texts_;
    std::vector<SheetFormula> formulas_;
    std::vector<SheetStyle> styles_; // 0 is the plain style
    std::map<int, double> widths_;
    size_t lastRowWidth_ = 0; // cells of the row last started: the next row reserves as many
};

// A number as a cell shows it when nothing formats it: integers in full, others in their shortest
// exact form.
QString SheetNumberText(double value);
