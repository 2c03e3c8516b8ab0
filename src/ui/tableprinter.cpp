/*
 * Prepares a canvas for a table, divides columns too wide for the page into bands, and prints the
 * rows band by band. The y position is handed from step to step, and NextRow starts a new page
 * with its heading when the following row would not fit. A job that has not begun or a page that
 * cannot be started ends the printing with an exception.
 */
#include "ui/tableprinter.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

#include "shared/colours.h"
#include "shared/numberformat.h"
#include "ui/printcanvas.h"
#include "ui/uicolours.h"

QColor ContrastQColor(const QColor& background, const QColor& text)
{
    return ColourToQColor(ContrastColour(QColorToColour(background), QColorToColour(text)));
}

// Black (and a colour that cannot be had) prints as white, so dark screen cells do not soak the
// paper with ink.
QColor PaperFill(const QColor& colour)
{
    if (!colour.isValid() || QColorToColour(colour) == 0)
        return Qt::white;
    return colour;
}

void BeginPrintedTable(PrintCanvas& canvas, const QString& title, const QFont& gridFont, int fontSize)
{
    if (!canvas.Painter().isActive())
        throw std::runtime_error("The print job has not begun");
    canvas.SetTitle(title);
    canvas.brushColour = Qt::white;
    canvas.penColour = ContrastQColor(Qt::white, Qt::black);
    QFont font = gridFont;
    // A size of 0 or less keeps the grid font's own size.
    if (fontSize > 0)
        font.setPointSize(fontSize);
    canvas.SetFont(font);
}

void SetPrintFontSize(PrintCanvas& canvas, int size)
{
    QFont font = canvas.Font();
    // Qt does not accept a point size below 1, so smaller requests become 1.
    font.setPointSize(std::max(1, size));
    canvas.SetFont(font);
}

void StartPrintPage(PrintCanvas& canvas)
{
    if (!canvas.NewPage())
        throw std::runtime_error("A new page cannot be started");
}

// Draws the title and moves y below it.
void PrintTableTitle(PrintCanvas& canvas, int x, int& y, const QString& title)
{
    canvas.brushColour = Qt::white;
    canvas.DrawText(x, y, title);
    canvas.penWidth = 1;
    y += canvas.TextHeight(title);
}

QString FixedThreeDecimals(double value)
{
    // Three decimals are kept even when they are zeros: 2.5 becomes 2.500, or 2,500 with a decimal
    // comma.
    QString text = QString::number(value, 'f', 3);
    text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return text;
}

QList<QList<int>> ColumnBands(const QList<int>& widths, int rowTitles, int width)
{
    int total = 0;
    for (int w : widths)
        total += w;
    // A table that fits, or has fewer than two columns, stays in one band, even if its single
    // column is wider than the page. An empty table gives one empty band.
    if (total <= width || widths.size() < 2) {
        QList<int> all;
        for (int i = 0; i < widths.size(); ++i)
            all.append(i);
        return {all};
    }
    // At least one column must remain that is not a row title, or there would be nothing to
    // divide.
    rowTitles = std::clamp(rowTitles, 1, int(widths.size()) - 1);
    int titlesWidth = 0;
    for (int i = 0; i < rowTitles; ++i)
        titlesWidth += widths.at(i);
    // Titles wider than half the page are cut to the first column, and the others are then printed
    // as ordinary columns.
    if (rowTitles > 1 && titlesWidth > width / 2) {
        rowTitles = 1;
        titlesWidth = widths.at(0);
    }
    // Titles that leave no room for the widest column beside them are not repeated.
    if (titlesWidth + *std::max_element(widths.begin() + rowTitles, widths.end()) > width) {
        rowTitles = 0;
        titlesWidth = 0;
    }
    QList<QList<int>> bands;
    int next = rowTitles;
    while (next < widths.size()) {
        QList<int> band;
        for (int i = 0; i < rowTitles; ++i)
            band.append(i);
        int used = titlesWidth;
        // Each band takes one new column before the width is tested, so the loop always advances.
        // With widths 40, 50, 60 and 70, one title column and a page of 160, the bands are columns
        // 0, 1, 2 and then 0, 3.
        do {
            band.append(next);
            used += widths.at(next);
            ++next;
        } while (next < widths.size() && used + widths.at(next) <= width);
        bands.append(band);
    }
    return bands;
}

TablePrinter::TablePrinter(PrintCanvas& canvas, TableOptions options)
    : canvas_(canvas), options_(std::move(options)), dpi_(canvas.DpiX())
{
}

int TablePrinter::PageBottom() const
{
    // The larger reserve wins: on a page 3300 high at 300 dpi, a margin of 0.5 inch takes 150 and
    // a footer band of 200 puts the bottom at 3100.
    return canvas_.PageHeight() - std::max(RoundToInt(PrintMargins.Bottom * dpi_), canvas_.footerBand);
}

void TablePrinter::NextRow(int& y)
{
    y += rowHeight_;
    // A row may end exactly on the bottom: with rows of 50 and a bottom of 3100, y = 3050 still
    // fits and 3051 breaks the page.
    if (y + rowHeight_ > PageBottom()) {
        StartPrintPage(canvas_);
        y = TopMargin();
        Heading(y);
    }
}

int TablePrinter::InnerWidth() const
{
    return canvas_.PageWidth() - RoundToInt((PrintMargins.Left + PrintMargins.Right) * dpi_);
}

void TablePrinter::SplitIntoBands(const QList<int>& widths, int rowTitles)
{
    bands_ = ColumnBands(widths, rowTitles, InnerWidth());
    // ColumnBands returns at least one band, so there is a first one to take.
    band_ = bands_.first();
}

void TablePrinter::PrintBands(int& y, int firstRow, int endRow, const std::function<void(int, int)>& printRow)
{
    for (qsizetype band = 0; band < bands_.size(); ++band) {
        band_ = bands_.at(band);
        // The first band continues at the caller's y on the current page, so its heading must
        // already be printed; later bands start their own page and heading. The current band is
        // set before either Heading or printRow runs.
        if (band > 0) {
            StartPrintPage(canvas_);
            y = TopMargin();
            Heading(y);
        }
        const bool lastBand = band + 1 == bands_.size();
        for (int row = firstRow; row < endRow; ++row) {
            printRow(row, y);
            // The next band starts a page of its own, so its last row breaks no page.
            if (lastBand || row + 1 < endRow)
                NextRow(y);
            else
                y += rowHeight_;
        }
    }
}
