#pragma once

// Errors and limits of the spreadsheet layer. A call that cannot be carried out (a cell outside the
// sheet, a file that cannot be read) throws SheetError with a message naming the cell or the file;
// an export catches it at the end of its batch, and what was written before stays.

#include <QString>

#include <stdexcept>

class SheetError : public std::runtime_error
{
public:
    explicit SheetError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// The size of a worksheet in the .xlsx format.
constexpr int SheetMaxRows = 1048576;
constexpr int SheetMaxColumns = 16384;
// A cell's text is at most this many characters.
constexpr int SheetMaxTextLength = 32767;
// Sheet names are at most this many characters.
constexpr int SheetMaxNameLength = 31;

// Throws SheetError naming the cell unless 1 <= row <= SheetMaxRows and 1 <= column <= SheetMaxColumns.
void CheckSheetCell(int row, int column);

// "B12" for row 12, column 2; the numbers themselves for a cell outside the sheet.
QString SheetCellName(int row, int column);

// A rectangle of cells, corners included (1-based).
struct SheetRange
{
    int Top = 1;
    int Left = 1;
    int Bottom = 1;
    int Right = 1;
};

// Throws SheetError unless both corners are cells of the sheet and the first is above and left of
// the second.
void CheckSheetRange(const SheetRange& range);
