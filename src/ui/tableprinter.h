#pragma once

#include <QColor>
#include <QFont>
#include <QString>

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

    PrintCanvas& canvas_;
    const TableOptions options_;
    const double dpi_; // the horizontal resolution converts every margin
    int rowHeight_ = 0;
    int x0_ = 0;
};
