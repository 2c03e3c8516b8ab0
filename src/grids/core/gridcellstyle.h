#pragma once

// How one cell of a string grid is drawn: its background and text colours, its font, where its
// text stands and the text itself as drawn (the stored text without its marker characters). The
// grid colouring works it out per cell from the cell, its column title, the row's competitor and
// the colour settings (gridstyle.h); the grids' window models hand it to the view and their
// painters draw `Text`, and copying, printing and CSV files of the grid take the same `Text` and
// placement.

#include "shared/colours.h"

#include <QMetaType>
#include <QString>
#include <Qt>

#include <cstdint>

// The grids painted from cell styles: the main window's three, the time cards' "dbgResults", the
// analysis windows' "sgdResults" and the live windows' string grids (the timing windows, the
// running order, the pit-lane monitor, the line chart), which colour their cells by rules of their own.
enum class GridKind : uint8_t {
    Results,
    LiveSections,
    FastestSplits,
    TimeCard,
    StintReport,
    AnalysisReport,
    TimingWindow,
    RunningOrder,
    PitLaneMonitor,
    LineChart
};

// The grid's component name, as the failure caption names it ("sgdSessionResults", ...; every
// live window's grid is its "sgdResults").
QString GridComponentName(GridKind grid);

// Where the text stands in the cell (the whole cell is filled first, the text clipped to it):
// left 5 pixels in; centred; right 5 pixels in from the right edge. Vertically the text is always
// centred.
enum class CellPlacement : uint8_t { Left, Centre, Right };

struct GridCellStyle
{
    // Colour integers (red in the lowest byte); -1: the grid's base colour, the grid's text colour.
    // The colouring always gives plain colours, the text colour already made legible on the
    // background.
    int32_t Background = -1;
    int32_t TextColour = -1;
    int FontGrow = 0; // points added to the grid's font size
    bool Bold = false;
    CellPlacement Placement = CellPlacement::Left;
    QString Text; // the text as drawn
    bool Italic = false;
    // A right-placed text starts at least 1 pixel into the cell (results grid); the live sections
    // and fastest splits grids let a long text run over the left edge, clipped.
    bool KeepInside = true;
    bool RightBorder = false; // a silver line along the cell's right edge
    bool BottomBar = false;   // a blue bar, 2 pixels high, along the cell's bottom edge (a fresh live section time)
    int32_t Frame = -1;       // a frame one pixel wide along the cell's edges in this colour (-1: none)
    bool WidenToText = false; // a title cell whose column should be at least as wide as its text
    bool Failed = false;      // the cell's rule failed: nothing is drawn, the caption tells (DrawCellErrorCaption)

    bool operator==(const GridCellStyle&) const = default;
};
Q_DECLARE_METATYPE(GridCellStyle)

// The item-data role under which a grid model hands a cell's GridCellStyle to the grid delegate.
inline constexpr int CellStyleRole = Qt::UserRole + 480;

// The colour of the right-edge line of GridCellStyle::RightBorder.
inline constexpr uint32_t GridBorderColour = RgbColour(192, 192, 192);

// The text's left edge for a cell from `left` to `right` (exclusive) pixels.
int CellTextLeft(const GridCellStyle& style, int left, int right, int textWidth);
// The text's top edge for a cell from `top` to `bottom` (exclusive) pixels.
int CellTextTop(const GridCellStyle& style, int top, int bottom, int textHeight);

// The main window's caption after a cell could not be painted:
// "DrawCell error: sgdSessionResults [3,7 RECT(10,20,74,33)" (there is no closing bracket).
QString DrawCellErrorCaption(GridKind grid, int column, int row, int left, int top, int right, int bottom);
