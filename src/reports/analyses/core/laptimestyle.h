#pragma once

// How the lap-time analysis (F3) paints its grid and names the lap under the mouse.
//
// Painting: column 0 (the row titles) and every row whose title contains "CAR" in the title
// colour; while averages are shown the summary rows above the laps in fixed colours (the RANK row
// in the title colour, the average ranking white, the fast-time ranking lime, the green average
// yellow); every other cell as a lap cell: the shaded band of its row, the team cars, "Car Color
// Rows", then the cell's marker letters turned into colours and taken out of the drawn text:
//   "Y" yellow, "*" the session-best colour on the fastest car's column (else the personal-best
//   colour), "R" and "P" red, "A" a frame in the alternate-tyre colour, "W" a navy frame, "T" the
//   tow colour as text (the background lightened when the two are too close), "O" lime text on
//   red, else red text;
// a later letter's background replaces an earlier one's. A text longer than three characters
// stands right, a shorter one centred; the text colour is always legible on its background.
//
// The styler finds each column's car once per computation (by its number in the car-number row,
// in the view list, never created); Style() then searches nothing.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"

#include <QString>

#include <optional>
#include <vector>

class LapTimeAnalysis;
class RaceModel;
class ResultsGrid;

// The layout and colours of the last computation the painter needs.
struct LapTimePaintLayout
{
    bool ShowAverages = true;
    int CarNumberRow = 1;
    int FirstLapRow = 2;
    int FastestIndex = -1;                           // view index of the car with the fastest lap
    uint32_t TowLapColor = RgbColour(128, 128, 128); // the window's towed-lap text colour

    static LapTimePaintLayout Of(const LapTimeAnalysis& analysis, uint32_t towLapColor);
};

class LapTimeCellStyler
{
public:
    // Reads the car-number row of `grid`. `settings` holds the window's colour (GridColour) and
    // "Car Color Rows" beside the program's colours.
    void Rebuild(const RaceModel& model, const GridStyleSettings& settings, const LapTimePaintLayout& layout,
                 const ResultsGrid& grid);
    // The style of one cell (row 0: the RANK row).
    GridCellStyle Style(const ResultsGrid& grid, int column, int row) const;

private:
    struct Column
    {
        int car = -1;         // view index of the column's car
        uint8_t teamRank = 0; // 1: the team car, 2: another listed car
        bool fastest = false; // the car holds the fastest lap of the shown cars
        bool ownColour = false;
        uint32_t carColour = 0;
        uint32_t penColour = 0;
    };
    GridCellStyle TitleStyle(const QString& text) const;

    GridStyleSettings settings_;
    LapTimePaintLayout layout_;
    std::vector<Column> columns_;
};

// The hint of the cell under the mouse: "#12 (Lap 7) - " and the lap's driver (else the car's
// first and last name) when the cell names a lap of the car, "#12 - " and the name otherwise;
// nullopt (no hint) for column 0 and cells of no car. The car is looked up in the view list; the
// lap is the row's lap number, the count of filled cells down to the row in the time layout, or
// the lap the computation placed in the cell under "Sort By LapTimes".
std::optional<QString> LapTimeHint(const RaceModel& model, const LapTimeAnalysis& analysis, const ResultsGrid& grid,
                                   int column, int row);

// The lap a lap cell names for "Invalidate Lap": the row's lap number by lap, the lap placed in
// the cell under "Sort By LapTimes", 0 when the row gives none (the time layout, an empty
// ranked cell) and -1 when the row title is no number.
int LapTimeCellLap(const LapTimeAnalysis& analysis, const ResultsGrid& grid, int column, int row);
