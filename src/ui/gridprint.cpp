/*
 * Prints a grid by scaling its screen pixels to the device pixels of the canvas. PrintStringGrid
 * prepares the canvas and runs one StringGridPrinter, whose Print fixes the scale, the font size,
 * the row height and the list of columns before anything is drawn. Heading and PrintRow depend on
 * those members, so the order inside Print matters. The columns are then split into bands, and
 * each drawing method walks only the current band.
 */
#include "ui/gridprint.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

#include "shared/colours.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"
#include "ui/gridcells.h"
#include "ui/printcanvas.h"
#include "ui/tableprinter.h"
#include "ui/uicolours.h"

namespace {

// The 80-character text whose width on paper and on screen gives the scale of a printed grid.
const QString kReferenceText =
    QStringLiteral("12345678901234567890123456789012345678901234567890123456789012345678901234567890");

// Serves one table on one canvas. Two kinds of index meet here: band_ holds positions in columns_,
// and columns_ holds the grid's own column numbers, so a cell is reached through both.
class StringGridPrinter : public TablePrinter
{
public:
    StringGridPrinter(PrintCanvas& canvas, const QTableView& grid, TableOptions options)
        : TablePrinter(canvas, std::move(options)), grid_(grid)
    {
    }

    int Print(int startY)
    {
        const QFontMetrics screen(grid_.font());
        // Device pixels per screen pixel. If the text is 4800 wide on paper and 600 on screen, the
        // scale is 8 and a column of 64 pixels prints 512 wide. The lower bound of 1 avoids a
        // division by zero.
        scale_ = static_cast<double>(canvas_.TextWidth(kReferenceText)) /
                 std::max(1, screen.horizontalAdvance(kReferenceText));

        const int gridLine = grid_.showGrid() ? 1 : 0;
        // This sum stays in screen pixels; it has to be multiplied by scale_ before it can be
        // compared with `inner`.
        int tableWidth = 0;
        for (int column = 0; column < GridColumnCount(grid_); ++column)
            tableWidth += std::max(0, grid_.columnWidth(column)) + gridLine;
        const double inner = canvas_.PageWidth() - (PrintMargins.Left + PrintMargins.Right) * dpi_;
        if (tableWidth > 0 && tableWidth * scale_ > inner) {
            // Shrunk to the width inside the margins while the text stays legible; a wider table
            // keeps the smallest legible size and goes on across pages.
            const int size = canvas_.FontSize();
            // With size 10, 4000 pixels inside the margins, a table of 1000 screen pixels and
            // scale 5, the table needs 5000, so the fitted size is 10 * 4000 / 1000 / 5 = 8.
            const int fitted = RoundToInt(size * inner / tableWidth / scale_);
            // Taking the minimum keeps a font that is already below the legible limit from being
            // enlarged.
            const int smallest = std::min(size, kSmallestPrintedPointSize);
            if (fitted >= smallest) {
                SetPrintFontSize(canvas_, fitted);
                // Taken from the widths and not from the font sizes, because the fitted size was
                // rounded; in the example above the scale becomes 4.
                scale_ = inner / tableWidth;
            } else {
                SetPrintFontSize(canvas_, smallest);
                // The font stops at the limit, so the columns shrink by the same ratio as the text
                // and the table stays wider than the page.
                scale_ = scale_ * smallest / std::max(1, size);
            }
        }

        // Has to follow the shrinking above, since it uses the final scale.
        rowHeight_ = RoundToInt(screen.height() * scale_);
        x0_ = RoundToInt(PrintMargins.Left * dpi_);
        const int top = TopMargin();
        int y = startY != 0 ? startY : top;
        const int rows = GridRowCount(grid_);
        const int bottom = PageBottom();
        // A new page is taken only if the whole table fits on one. With rows of 100, 30 rows, y
        // 4000, top 300 and bottom 6000, the table would end at 7000 but needs only 3000 of 5700,
        // so it moves. A longer table has to break anyway and starts where it is.
        if (startY > 0 && y + rows * rowHeight_ > bottom && rows * rowHeight_ < bottom - top) {
            StartPrintPage(canvas_);
            y = top;
        }

        columns_ = GridColumnsInOrder(grid_);
        // Hidden columns go before the widths are collected, so that widths, columns_ and the band
        // positions count the same columns.
        columns_.removeIf([&](int column) { return GridColumnHidden(grid_, column); });
        // The frozen columns are the row titles that every band of columns repeats; without
        // frozen columns the first printed column holds them.
        const int frozen = GridFrozenColumns(grid_);
        QList<int> widths;
        int rowTitles = 0;
        for (int column : columns_) {
            widths.append(CellWidth(column));
            // Frozen columns are counted by their place on screen, which differs from the column
            // number once columns have been moved.
            if (grid_.horizontalHeader()->visualIndex(column) < frozen)
                ++rowTitles;
        }
        SplitIntoBands(widths, std::max(1, rowTitles));
        // Heading moves y below the title row. That row is row 0 of the grid, so the bands start
        // at row 1.
        Heading(y);
        PrintBands(y, 1, rows, [this](int row, int rowY) { PrintRow(row, rowY); });
        return y;
    }

private:
    // Bands, headings and rows all take their widths from here, so the rounding is the same and
    // the cell edges line up.
    int CellWidth(int column) const { return RoundToInt(grid_.columnWidth(column) * scale_); }

    void Heading(int& y) override
    {
        PrintTableTitle(canvas_, x0_, y, options_.title);
        const QColor headerDefault = grid_.horizontalHeader()->palette().color(QPalette::Button);
        int x = x0_;
        for (int index : band_) {
            const int column = columns_.at(index);
            const QColor background = GridCellBackground(grid_, 0, column);
            // The pen and text colours below are chosen from the fill as it goes on paper, not
            // from the screen colour.
            const QColor fill = PaperFill(background.isValid() ? background : headerDefault);
            canvas_.brushColour = fill;
            canvas_.penColour = ContrastQColor(fill, Qt::black);
            canvas_.penWidth = 5;
            const QColor text = ColourLightness(QColorToColour(fill)) < 51 ? Qt::white : Qt::black;
            const int width = CellWidth(column);
            canvas_.DrawCell(QRect(x, y, width, rowHeight_), GridShownCell(grid_, 0, column),
                             PrintCanvas::Align::Centre, 0, text);
            x += width;
        }
        y += rowHeight_;
    }

    void PrintRow(int row, int y)
    {
        const QColor baseColour = grid_.palette().color(QPalette::Base);
        int x = x0_;
        for (qsizetype printed = 0; printed < band_.size(); ++printed) {
            const int column = columns_.at(band_.at(printed));
            const QColor background = GridCellBackground(grid_, row, column);
            const QColor fill = PaperFill(background.isValid() ? background : baseColour);
            canvas_.brushColour = fill;
            canvas_.penColour = ContrastQColor(Qt::white, Qt::black);
            canvas_.penWidth = RoundToInt(scale_);
            const QColor textColour = ContrastQColor(fill, canvas_.fontColour);
            const QString cell = GridShownCell(grid_, row, column);
            QString text = cell;
            // Looks at the column's title in row 0. Such a column is exempt from the inset and
            // from the number formatting below.
            const bool driverColumn = GridCell(grid_, 0, column) == QLatin1String("Driver");
            // Where the text stands: where the grid shows it; else centred in the first column,
            // at the left edge under "Driver" and at the right edge elsewhere.
            auto align = printed == 0   ? PrintCanvas::Align::Centre
                         : driverColumn ? PrintCanvas::Align::Left
                                        : PrintCanvas::Align::Right;
            // The grid's own placement overrides the default above. Centre is tested first, then
            // left or justified; a placement with neither flag goes right.
            if (const std::optional<Qt::Alignment> placement = GridCellPlacement(grid_, row, column))
                align = *placement & Qt::AlignHCenter                     ? PrintCanvas::Align::Centre
                        : *placement & (Qt::AlignLeft | Qt::AlignJustify) ? PrintCanvas::Align::Left
                                                                          : PrintCanvas::Align::Right;
            const int inset = align == PrintCanvas::Align::Centre || driverColumn ? 0 : RoundToInt(2 * scale_);
            // The first column of a band and the "Driver" column keep their text, so a row title
            // "12" is not turned into a time.
            if (printed > 0 && !driverColumn) {
                // Text that is no number prints unchanged. The test for -1 comes first, so with
                // both options set it is blank and not formatted as a time.
                if (const std::optional<double> number = ParseDecimalText(cell)) {
                    if (options_.blankMinusOne && *number == -1)
                        text.clear();
                    else if (options_.times)
                        text = FormatSeconds(*number, true, options_.decimals);
                }
            }
            const int width = CellWidth(column);
            canvas_.DrawCell(QRect(x, y, width, rowHeight_), text, align, inset, textColour);
            x += width;
        }
    }

    const QTableView& grid_;
    double scale_ = 1;
    QList<int> columns_;
};

} // namespace

int PrintStringGrid(PrintCanvas& canvas, const QTableView* grid, const QString& title, int startY, int fontSize,
                    bool times, int decimals, bool blankMinusOne)
{
    // Returning `startY` unchanged lets the caller go on printing at the same place.
    if (!grid || !grid->model())
        return startY;
    BeginPrintedTable(canvas, title, grid->font(), fontSize);
    return StringGridPrinter(canvas, *grid, {title, times, decimals, blankMinusOne}).Print(startY);
}
