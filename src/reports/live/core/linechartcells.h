#pragma once

// What the line chart window shows of its crossing model (linechartmodel.h), apart from the window:
// the colours of the title and crossing cells, the detail strip of a selected crossing, and where
// the view scrolls after a refresh or a page command. Grid addressing as the model's: column c >= 1
// is lap group (c - 1) / n, timing line (c - 1) % n; row 0 the lap labels, row 1 the timing-line
// names, row r >= 2 crossing r - 2.

#include "shared/colours.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class LineChartModel;
class RaceModel;

// The program's colours the chart is drawn in (settings [Colors] "Title", "Shaded", "Highlight"
// and the main window's colour).
struct LineChartColours
{
    uint32_t Title = 12632256;
    uint32_t Shaded = 12632256;
    uint32_t Highlight = 42495;
    uint32_t Window = ColourWhite;
};

// One drawn cell: its text (markers removed), brush, text colour, weight and the pit-lane frame.
struct LineChartCellLook
{
    QString Text;
    uint32_t Background = ColourWhite;
    uint32_t Foreground = ColourBlack;
    bool Bold = false;
    bool PitFrame = false;
};

// The timing-line title of column `column` (row 1): the brush by the first letter of the track
// status of the column's first crossing ("R" red, "C" navy, "G" lime, "K" black, "U" aqua,
// "Y" yellow, else the title colour); "SF" shown as a bold "S/F".
LineChartCellLook LineChartLineTitleLook(const LineChartModel& chart, int column, const LineChartColours& colours);

// What decides a crossing cell's colours beside its text.
struct LineChartCrossingStyle
{
    LineChartColours Colours;
    bool UseClassColours = false;
    // The class colour of a car number; none when the car is not found.
    std::function<std::optional<uint32_t>(const QString& number)> classColour;
    QString HighlightedCar;
};

// A crossing cell of grid row `row` (>= 2) with the model's text: shaded on even rows; the
// markers "U" aqua, "Y" yellow, "K" chequered, "*" lime, "R" red with white text, "-" lapped and
// "P" pit lane turned into colours; then the class colour and the highlight; bold in the
// start/finish column. A lapped crossing is drawn red on yellow, yellow on a white cell turned
// dark grey, yellow on any other colour.
LineChartCellLook LineChartCrossingLook(const QString& cellText, int row, bool startFinishColumn,
                                        const LineChartCrossingStyle& style);

// A lap index row's brush: by the track status of the leader of lap `lap` in the lap chart's
// orders ("G" lime, "Y" yellow, "U" aqua, else `gridColour`); none (the row is left blank) when
// that lap has no order yet.
std::optional<uint32_t> LineChartIndexBrush(const RaceModel& model, int lap, uint32_t gridColour);

// The car number of a cell text: the first of each marker in `markers` removed, once each, in
// that order.
QString LineChartCarNumber(QString text, QStringView markers);
// The markers removed for a look-up of the selected or double-clicked car, and for the car under
// the mouse.
inline constexpr QStringView kLineChartSelectMarkers = u"YUPKR*-";
inline constexpr QStringView kLineChartHoverMarkers = u"*PYKR-";

// The detail strip's labels after a crossing was selected: a set value replaces the label's text,
// an unset one leaves it as it was.
struct LineChartDetail
{
    std::optional<QString> Nr, Driver, Lap, ElapsedTime, TimeOfDay, CarInFront, GapBehind, CarBehind, GapLead;
    // The grid goes back to its top (row 0 was selected).
    bool ScrollToTop = false;
};

// The labels for the cell at `column`, `row` with the text it shows. A car that is not found
// leaves the car labels as they were.
LineChartDetail LineChartDetailOf(const LineChartModel& chart, RaceModel& model, int column, int row,
                                  const QString& cellText);

// Where the view stands, counted in grid rows and columns (the first crossing row is 2).
struct LineChartViewport
{
    int TopRow = 2;
    int LeftColumn = 1;
    int VisibleRows = 0;
    int VisibleColumns = 0;
};

// What a refresh does with the view, decided before the new crossings are read.
struct LineChartFollow
{
    std::optional<int> KeepTopRow;     // none: the view follows the newest rows
    std::optional<int> KeepLeftColumn; // none: the view follows the last group
};

// Rows: kept while the user scrolled up (top + visible + 1 < row count). Columns: while paused
// kept; else followed when the view already reaches within one group (`n` columns) of the right end.
LineChartFollow LineChartFollowBefore(const LineChartViewport& view, int rowCount, int columnCount, int n,
                                      bool paused);
// The top row and left column after the read, from the counts then.
LineChartViewport LineChartFollowAfter(const LineChartFollow& follow, LineChartViewport view, int rowCount,
                                       int columnCount);

// "<<<" and ">>>": the left column one page to the left (at least 0) or to the right (at most
// past the last column by the page).
int LineChartPageLeft(const LineChartViewport& view);
int LineChartPageRight(const LineChartViewport& view, int columnCount);
