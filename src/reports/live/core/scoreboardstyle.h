#pragma once

// How a timing window paints its grids: per cell the background, text colour, drawn text,
// placement and markers (grids/core/gridcellstyle.h), from the cell text the fill wrote, the
// column title, the row's car and the colour settings.
//
// Titles: the title colour, the shown names ("OR" and "QRank" as "P", "QLaps" as "NL", "QTotal"
// as "Avg. SPD" under "ShowAsSpeed") and the sort arrow of the title the table is ordered by.
// Data rows (none while the window has no "Nr" column): the shaded band, then for a known car the
// marked qualifying rows of the two-grid layout, the highlighted and team cars, the car's own
// colours, and on an oval in qualifying the longest running car yellow; then the column's rule:
// the position cell's flag square or gain arrow, the overdue dot of a race, the hold-time marker
// of other sessions and the "IN PIT" badge; "Tire", "P2P"/"OT", "Status", "Name", "LD", the class
// colours of "CLASS", "PIC" and "Nr"; every other text right. Text colours are always made legible
// on their background.
//
// Rebuild() finds each row's car once (by the number cell, in the view list, never created);
// Style() then searches nothing and writes nothing.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"

#include <QString>

#include <vector>

class RaceModel;
class ResultsGrid;

// The window's state the painting reads.
struct ScoreboardPaintState
{
    int NumberColumn = -1;     // the "Nr" column; below 0 no data cell is painted
    QString SortFields;        // the table's order: a field name, "DESC" after it when falling
    QString LongestRunningCar; // car number (oval qualifying)
    bool AutoDisplayMode = true;
    bool ShowAsSpeed = false;
};

// What is drawn over a cell's text.
enum class ScoreboardMarker : uint8_t {
    None,
    Square,   // the car's flag square at the top left
    Arrow,    // the gain arrow (pointing up) in the flag colour, in its place
    Dot,      // the overdue dot of a race, in the same place
    SortUp,   // title: ordered by this column, rising
    SortDown, // title: ordered by this column, falling
};

struct ScoreboardCellStyle
{
    GridCellStyle Cell;
    ScoreboardMarker Marker = ScoreboardMarker::None;
    uint32_t MarkerColour = 0; // the marker's fill (outlined in black)
    bool PitBadge = false;     // a blue square with a white "P" at the top left ("IN PIT")
    bool AtTop = false;        // the text stands at the cell's top, centred ("Tire", "P2P")
    bool AtPosition = false;   // the text stands 2 pixels in from the right edge (position cell)

    bool operator==(const ScoreboardCellStyle&) const = default;
};

// The flag colour of a car's track status for its square or for its gain arrow.
uint32_t ScoreboardFlagColour(const QString& trackStatus, bool arrow);

class ScoreboardCellStyler
{
public:
    // Reads the number cells of `grid` and the cars they name. `settings` holds the window's
    // "Shade Rows" (ShadeRows), its grid and font colours beside the program's colours.
    void Rebuild(RaceModel& model, const GridStyleSettings& settings, const ScoreboardPaintState& state,
                 const ResultsGrid& grid);
    // The style of one cell (row 0: the titles).
    ScoreboardCellStyle Style(const ResultsGrid& grid, int column, int row) const;

private:
    struct Row
    {
        int car = -1;         // view index
        uint8_t teamRank = 0; // 1: the first car of TeamCars, 2: another listed car
        uint32_t background = 0;
        uint32_t foreground = 0;
        uint32_t classColour = 0;
    };

    ScoreboardCellStyle TitleStyle(const QString& title) const;
    ScoreboardCellStyle PositionStyle(const Row& row, QString text) const;

    const RaceModel* model_ = nullptr;
    GridStyleSettings settings_;
    ScoreboardPaintState state_;
    std::vector<Row> rows_; // entry 0 unused
    int leader_ = -1;       // view index of the first car of ViewOrder
    bool race_ = false;
};
