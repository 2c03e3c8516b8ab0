/*
 * Prints a dataset grid with cell widths counted in characters, not scaled from screen pixels.
 * Print first has MeasureFields store the display widths in the grid, then settles the font size
 * and the units, and only then lets VisibleColumns turn those widths into cells. Heading and
 * PrintRecord draw the current band from that list. The steps cannot be swapped, because each one
 * uses what the previous one left in the grid, the canvas or the members.
 */
#include "ui/gridprint.h"

#include <QFontMetrics>

#include <algorithm>
#include <stdexcept>

#include "shared/timetext.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/gridcells.h"
#include "ui/printcanvas.h"
#include "ui/tableprinter.h"

namespace {

const QColor kHeadingYellow(255, 255, 0);

// What the drawing needs to know about one printed column, gathered once so that the records do
// not ask the grid again. `column` is the model's column and `cellWidth` is in device pixels.
struct DBColumn
{
    int column;
    QString name;
    QString label;
    DataFieldKind kind;
    int cellWidth;
};

class DBGridPrinter : public TablePrinter
{
public:
    DBGridPrinter(PrintCanvas& canvas, DBGrid& grid, TableOptions options)
        : TablePrinter(canvas, std::move(options)), grid_(grid)
    {
    }

    void Print(int startY)
    {
        int size = canvas_.FontSize();
        // One character counts as size * dpi / 100 pixels: 60 for 10 points at 600 dpi. The total
        // is measured with the unshrunk font.
        const int total = MeasureFields(size * canvas_.DpiX() / 100);
        const int inner = InnerWidth();
        // With size 10, 4000 pixels inside the margins and a total of 5000, the new size is 8,
        // unless the legible limit is higher. The fraction is dropped, since rounding up could
        // make the table too wide again.
        if (inner < total) {
            // Shrunk to the width inside the margins while the text stays legible; a wider table
            // keeps the smallest legible size and goes on across pages.
            size = std::max(std::min(size, kSmallestPrintedPointSize),
                            TruncToInt(static_cast<double>(inner) * size / total));
            SetPrintFontSize(canvas_, size);
            // Read back so that the units below follow the size the canvas really has.
            size = canvas_.FontSize();
        }
        // Computed again because the font may have shrunk since the measuring; VisibleColumns
        // builds the cell widths from it.
        unit_ = size * canvas_.DpiX() / 100;
        // At 10 points and 600 dpi a row is 120 pixels high, while the font size itself is about
        // 83, which leaves room around the text.
        rowHeight_ = size * canvas_.DpiY() / 50;
        x0_ = RoundToInt(PrintMargins.Left * dpi_);
        int y = startY != 0 ? startY : TopMargin();
        columns_ = VisibleColumns();
        QList<int> widths;
        for (const DBColumn& c : columns_)
            widths.append(c.cellWidth);
        // The first column is repeated as the row title of every band.
        SplitIntoBands(widths, 1);

        Heading(y);
        // Heading stays outside, so its exceptions reach the caller, while one from the records
        // ends the table with a message.
        try {
            const QAbstractItemModel& model = *grid_.model();
            // Starts at row 0, because the model's rows are all records; the titles come from the
            // grid's labels.
            PrintBands(y, 0, model.rowCount(), [&](int row, int rowY) { PrintRecord(model, row, rowY); });
        } catch (const std::exception&) {
            ShowMessageBox(QStringLiteral("Error Printing!"), MessageIcon::Error);
        }
    }

private:
    // Sets each field's display width from its column and gives the table's width in pixels.
    int MeasureFields(int unit)
    {
        // The width of an "X" turns screen pixels into characters: a column of 100 pixels with an
        // X of 8 gets display width 12 and counts as 13 units on paper.
        const int charWidth = std::max(1, QFontMetrics(grid_.font()).horizontalAdvance(QLatin1Char('X')));
        int total = 0;
        for (int column : GridColumnsInOrder(grid_)) {
            if (grid_.columnWidth(column) < 1) {
                // A hidden column gets display width 0 and adds nothing to the total.
                grid_.SetDisplayWidth(column, 0);
                continue;
            }
            grid_.SetDisplayWidth(column, grid_.columnWidth(column) / charWidth);
            total += (grid_.DisplayWidth(column) + 1) * unit;
        }
        return total;
    }

    // Needs the display widths from MeasureFields and the final unit_. It skips the same columns
    // as the measuring does, those without a width.
    QList<DBColumn> VisibleColumns() const
    {
        QList<DBColumn> columns;
        for (int column : GridColumnsInOrder(grid_)) {
            if (grid_.columnWidth(column) <= 0)
                continue;
            columns.append({column, grid_.FieldName(column), grid_.DisplayLabel(column),
                            DataSetFieldKind(*grid_.model(), column), (grid_.DisplayWidth(column) + 1) * unit_});
        }
        return columns;
    }

    void Heading(int& y) override
    {
        PrintTableTitle(canvas_, x0_, y, options_.title);
        int x = x0_;
        for (int printed : band_) {
            const DBColumn& c = columns_.at(printed);
            canvas_.brushColour = kHeadingYellow;
            canvas_.penColour = ContrastQColor(kHeadingYellow, Qt::black);
            canvas_.penWidth = 5;
            // A field without a label is headed by its name.
            const QString text = c.label.isEmpty() ? c.name : c.label;
            const auto align = c.kind == DataFieldKind::Text ? PrintCanvas::Align::Left : PrintCanvas::Align::Right;
            canvas_.DrawCell(QRect(x, y, c.cellWidth, rowHeight_), text, align, unit_, canvas_.fontColour);
            x += c.cellWidth;
        }
        y += rowHeight_;
    }

    void PrintRecord(const QAbstractItemModel& model, int row, int y)
    {
        int x = x0_;
        for (int printed : band_) {
            const DBColumn& c = columns_.at(printed);
            canvas_.brushColour = Qt::white;
            canvas_.penColour = ContrastQColor(Qt::white, Qt::black);
            const QModelIndex index = model.index(row, c.column);
            QString text;
            auto align = PrintCanvas::Align::Right;
            if (c.kind == DataFieldKind::Text) {
                text = model.data(index, Qt::DisplayRole).toString();
                // A single character, such as a flag, is centred; longer text starts at the left.
                align = text.size() == 1 ? PrintCanvas::Align::Centre : PrintCanvas::Align::Left;
            } else if (c.kind == DataFieldKind::Float) {
                // Floats are read as edit values, so the number is formatted here and not taken as
                // the grid displays it.
                text = FloatText(c.name, model.data(index, Qt::EditRole).toDouble());
            } else {
                text = model.data(index, Qt::DisplayRole).toString();
            }
            canvas_.DrawCell(QRect(x, y, c.cellWidth, rowHeight_), text, align, unit_, canvas_.fontColour);
            x += c.cellWidth;
        }
    }

    QString FloatText(const QString& name, double value) const
    {
        // Zero is blank whatever the options say, and so is an empty value, which converts to 0;
        // -1 is blank only on request.
        if (value == 0 || (options_.blankMinusOne && value == -1))
            return {};
        // These two fields print as times even when `times` is off. With `times` on, the other
        // floats follow, except names containing "Speed": "TopSpeed" keeps its three decimals.
        const bool timeField = name == QLatin1String("ElapsedTime") || name == QLatin1String("TOD");
        if (timeField || (options_.times && !name.contains(QLatin1String("Speed"))))
            return FormatSeconds(value, true, options_.decimals);
        return FixedThreeDecimals(value);
    }

    DBGrid& grid_;
    // Pixels per character at the final font size, also used as the inset of the text in each
    // cell. It is 0 until Print sets it.
    int unit_ = 0;
    QList<DBColumn> columns_;
};

} // namespace

void PrintDBGrid(PrintCanvas& canvas, DBGrid* grid, const QString& title, int startY, int fontSize, bool times,
                 int decimals, bool blankMinusOne)
{
    if (!grid || !grid->model())
        return;
    BeginPrintedTable(canvas, title, grid->font(), fontSize);
    DBGridPrinter(canvas, *grid, {title, times, decimals, blankMinusOne}).Print(startY);
}
