#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <functional>

#include "shared/printmargins.h"
#include "shared/rounding.h"

class PrintCanvas;

// The parts that the grid printers share: the drawing rules and the page loop.

// ContrastColour of two colours.
QColor ContrastQColor(const QColor& background, const QColor& text);
// Black (and a colour that cannot be had) prints as white, so dark screen cells do not soak the
// paper with ink.
QColor PaperFill(const QColor& colour);
// Checks that the job has begun, names it and sets the starting brush, pen and font. Throws
// std::runtime_error when the painter is not active.
void BeginPrintedTable(PrintCanvas& canvas, const QString& title, const QFont& gridFont, int fontSize);
void SetPrintFontSize(PrintCanvas& canvas, int size);
// Throws std::runtime_error when the device cannot start a page.
void StartPrintPage(PrintCanvas& canvas);
// Draws the title at (x, y) and moves y below it.
void PrintTableTitle(PrintCanvas& canvas, int x, int& y, const QString& title);
// A number in fixed notation with 3 decimals and the program's decimal separator.
QString FixedThreeDecimals(double value);

// The smallest font size (points) to which a table wider than the page is shrunk; a table that
// would need a smaller one prints at this size (or at its own, when smaller) across pages
// (ColumnBands), so that every printed text stays legible.
inline constexpr int kSmallestPrintedPointSize = 6;

// The printed columns, by their widths on paper, split into bands side by side, each as wide as
// `width` allows: every band starts with the first `rowTitles` columns (the row titles, repeated)
// and takes the following columns while they fit, at least one. Row titles wider than half the
// width repeat only the first column; row titles that leave no room for the widest column beside
// them are not repeated. A table that fits is one band. Bands list indexes into
// `widths`; a table without columns is one empty band.
QList<QList<int>> ColumnBands(const QList<int>& widths, int rowTitles, int width);

// What both table printers share: the options, the margins in device pixels and the page loop.
struct TableOptions
{
    QString title;
    bool times;
    int decimals;
    bool blankMinusOne;
};

class TablePrinter
{
public:
    virtual ~TablePrinter() = default;

protected:
    TablePrinter(PrintCanvas& canvas, TableOptions options);

    // The title line and the row of column titles; y ends below them.
    virtual void Heading(int& y) = 0;

    int TopMargin() const { return RoundToInt(PrintMargins.Top * dpi_); }
    // Where the rows of a page end: above the bottom margin and the footer's band.
    int PageBottom() const;

    // Moves below a printed row; when another row would pass the bottom margin the next page
    // starts, with the titles again.
    void NextRow(int& y);
    // The width inside the left and right margins.
    int InnerWidth() const;
    // Splits the printed columns (by their widths on paper) into bands_ that fit the width inside
    // the margins (ColumnBands) and starts with the first.
    void SplitIntoBands(const QList<int>& widths, int rowTitles);
    // Prints the rows from `firstRow` to before `endRow` (by `printRow` at y, which prints the
    // columns of band_) for every band of bands_: the first band below titles already printed, each
    // further band from the top of a new page with its titles.
    void PrintBands(int& y, int firstRow, int endRow, const std::function<void(int row, int y)>& printRow);

    PrintCanvas& canvas_;
    const TableOptions options_;
    const double dpi_; // the horizontal resolution converts every margin
    int rowHeight_ = 0;
    int x0_ = 0;
    QList<QList<int>> bands_{QList<int>{}}; // the columns of each band side by side (ColumnBands)
    QList<int> band_;                       // the band being printed
};
