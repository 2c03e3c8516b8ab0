/*
 * Checks and converts what the exports write, then passes it to the sheet's SheetData. The writing
 * methods check their arguments first and then go through Changing(), so a refused call leaves the
 * sheet and the workbook's changed state as they were. The reading methods use data_ as const and
 * cause no copy of data shared with a snapshot. Colours are resolved before they enter a style
 * change.
 */
#include "export/sheet/sheetworksheet.h"

#include "export/sheet/sheetworkbook.h"
#include "shared/colours.h"

#include <cmath>

namespace {

// The formula without its "="; one holding a control character cannot be stored in the file.
std::string SheetFormulaText(int row, int column, const QString& formula)
{
    for (const QChar c : formula)
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            throw SheetError(
                QStringLiteral("The formula for cell %1 holds a control character").arg(SheetCellName(row, column)));
    // One "=" is dropped: "=A1+B1" and "A1+B1" are both stored as "A1+B1".
    return (formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula).toStdString();
}

} // namespace

SheetWorksheet::SheetWorksheet(SheetWorkbook& book, const QString& name)
    : book_(&book), name_(name), data_(new SheetData)
{
}

SheetData& SheetWorksheet::Changing()
{
    book_->MarkChanged();
    // Dereferencing the non-const pointer detaches it: while a snapshot shares the data, this
    // sheet gets its own copy and the save thread goes on reading the old one.
    return *data_;
}

void SheetWorksheet::SetNumber(int row, int column, double value)
{
    CheckSheetCell(row, column);
    Changing().SetNumber(row, column, value);
}

void SheetWorksheet::SetText(int row, int column, const QString& text)
{
    CheckSheetCell(row, column);
    // At most one apostrophe is dropped, so "''07" gives "'07", and the length limit applies to
    // what is left.
    const QStringView kept = text.startsWith(QLatin1Char('\'')) ? QStringView(text).mid(1) : QStringView(text);
    if (kept.size() > SheetMaxTextLength)
        throw SheetError(QStringLiteral("The text for cell %1 is longer than the %2 characters a cell holds")
                             .arg(SheetCellName(row, column))
                             .arg(SheetMaxTextLength));
    // A short text of ASCII characters (most race data) is handed over without a copy on the heap.
    char ascii[64];
    // A text of 64 characters still fits, as the length is passed along and no terminator is
    // needed. The first character outside ASCII stops the copying, and the whole text then goes
    // through UTF-8 below.
    if (kept.size() <= qsizetype(sizeof ascii)) {
        qsizetype i = 0;
        for (; i < kept.size() && kept[i].unicode() < 0x80; ++i)
            ascii[i] = static_cast<char>(kept[i].unicode());
        if (i == kept.size()) {
            Changing().SetText(row, column, std::string_view(ascii, static_cast<size_t>(i)));
            return;
        }
    }
    const QByteArray utf8 = kept.toUtf8();
    Changing().SetText(row, column, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void SheetWorksheet::SetFormula(int row, int column, const QString& formula, double result)
{
    CheckSheetCell(row, column);
    SheetFormula f;
    f.Formula = SheetFormulaText(row, column, formula);
    f.Number = result;
    Changing().SetFormula(row, column, std::move(f));
}

void SheetWorksheet::SetFormula(int row, int column, const QString& formula, const QString& result)
{
    CheckSheetCell(row, column);
    SheetFormula f;
    f.Formula = SheetFormulaText(row, column, formula);
    f.TextResult = true;
    f.Text = result.toStdString();
    Changing().SetFormula(row, column, std::move(f));
}

QString SheetWorksheet::Text(int row, int column) const
{
    CheckSheetCell(row, column);
    return data_->CellText(row, column);
}

QString SheetWorksheet::Formula(int row, int column) const
{
    CheckSheetCell(row, column);
    return data_->CellFormula(row, column);
}

SheetStyle SheetWorksheet::Style(int row, int column) const
{
    CheckSheetCell(row, column);
    return data_->CellStyle(row, column);
}

void SheetWorksheet::Clear(const SheetRange& range)
{
    CheckSheetRange(range);
    Changing().Clear(range.Top, range.Left, range.Bottom, range.Right);
}

void SheetWorksheet::SetColumnWidth(int column, double width)
{
    // Row 1 serves just to check the column. The message below chops its digit off again, so
    // column 2 appears as "B" and not "B1".
    CheckSheetCell(1, column);
    // NaN compares false with both limits, so without the isfinite test it would be stored as a
    // width.
    if (!std::isfinite(width) || width < 0 || width > 255)
        throw SheetError(QStringLiteral("The width %1 of column %2 is not between 0 and 255")
                             .arg(width)
                             .arg(SheetCellName(1, column).chopped(1)));
    Changing().SetColumnWidth(column, width);
}

double SheetWorksheet::ColumnWidth(int column) const
{
    CheckSheetCell(1, column);
    const auto& widths = data_->ColumnWidths();
    const auto at = widths.find(column);
    return at == widths.end() ? 0.0 : at->second;
}

void SheetWorksheet::Format(const SheetRange& range, const SheetStyleChange& change)
{
    CheckSheetRange(range);
    Changing().Restyle(range.Top, range.Left, range.Bottom, range.Right, change);
}

void SheetWorksheet::FormatRows(int firstRow, int lastRow, const SheetStyleChange& change)
{
    // Column 1 stands in for the whole row, so this checks the row numbers and their order.
    CheckSheetRange(SheetRange{firstRow, 1, lastRow, 1});
    Changing().RestyleRows(firstRow, lastRow, change);
}

SheetStyleChange SheetWorksheet::FillChange(uint32_t colour)
{
    SheetStyleChange change;
    change.Fill = ResolveColour(colour);
    return change;
}

SheetStyleChange SheetWorksheet::FontChange(uint32_t colour)
{
    SheetStyleChange change;
    change.Font = ResolveColour(colour);
    return change;
}

SheetStyleChange SheetWorksheet::HeaderStyle(uint32_t titleColour)
{
    // Resolved first, because the contrast has to be worked out from the colour actually shown,
    // not from a system colour's number.
    const uint32_t fill = ResolveColour(titleColour);
    return SheetStyleChange{fill, ContrastColour(fill, ColourBlack), true};
}
