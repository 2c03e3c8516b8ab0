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
    if (fontSize > 0)
        font.setPointSize(fontSize);
    canvas.SetFont(font);
}

void SetPrintFontSize(PrintCanvas& canvas, int size)
{
    QFont font = canvas.Font();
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
    QString text = QString::number(value, 'f', 3);
    text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return text;
}

TablePrinter::TablePrinter(PrintCanvas& canvas, TableOptions options)
    : canvas_(canvas), options_(std::move(options)), dpi_(canvas.DpiX())
{
}

int TablePrinter::PageBottom() const
{
    return canvas_.PageHeight() - std::max(RoundToInt(PrintMargins.Bottom * dpi_), canvas_.footerBand);
}

void TablePrinter::NextRow(int& y)
{
    y += rowHeight_;
    if (y + rowHeight_ > PageBottom()) {
        StartPrintPage(canvas_);
        y = TopMargin();
        Heading(y);
    }
}
