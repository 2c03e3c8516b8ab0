#pragma once

#include <QString>

class DBGrid;
class PrintCanvas;
class QTableView;

// Printing a grid as a table: a title line, a row of column titles and one outlined cell per
// value, inside the print margins (PrintMargins, printmargins.h), over as many pages as needed
// with the titles repeated on each. A table wider than the width inside the margins is printed
// with a smaller font, but not below a legible size (kSmallestPrintedPointSize); the columns that
// still do not fit go to the following pages, side by side, each page beginning with the row
// titles (the grid's frozen columns, else its first column). Positions are device pixels of the canvas; `startY` 0
// starts at the top margin. `fontSize` above 0 replaces the grid's font size (points); `times` prints numbers as race
// times with `decimals`; `blankMinusOne` prints nothing for -1.

// A dataset grid with fixed colours: yellow titles, white cells. The fields' display widths are
// set from the column widths (0 for hidden columns). A failure after the titles (a record that cannot be read,
// a page that cannot be started) is reported by "Error Printing!" and the routine returns normally;
// one before that throws std::runtime_error.
void PrintDBGrid(PrintCanvas& canvas, DBGrid* grid, const QString& title, int startY, int fontSize, bool times,
                 int decimals, bool blankMinusOne);

// A grid with the texts, placement and colours it shows: each cell holds its text as the grid
// shows it (GridShownCell) where the grid places it (the model's text alignment; without one,
// centred in the first column, left under "Driver", right elsewhere) and is filled with its
// model's background colour (the header's for the titles; the view's base colour when the model
// gives none), black printing as white. The table is scaled from screen to paper by the width of a
// reference text. A table that does not fit below `startY` but fits on one page
// starts on a new page. Returns the y position below the last row.
int PrintStringGrid(PrintCanvas& canvas, const QTableView* grid, const QString& title, int startY, int fontSize,
                    bool times, int decimals, bool blankMinusOne);
