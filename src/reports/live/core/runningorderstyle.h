#pragma once

// How the running order's grid draws a cell: the fill puts marker letters before the values; the
// drawing strips them and turns them, the row's car, its class and the window's highlight options
// into the background and text colours.
//
// Data rows, each rule replacing the colours of the ones before: the window colour; a row whose
// car crossed its last line under "Y" yellow; the team car and the listed team cars; the markers
// of "Nr", "Line", "Elapsed", "Gap" and "P" (R red, *P red, a negative value under "Y" red, Y
// yellow, U aqua, G lime, * red text, O fuchsia, a "P" at the end or the start a pit cell); the
// lead-lap highlight of "LSP" and "LD"; the shaded bands; class leaders and the class colours of
// "PIC", "CLS" and "Nr"; the LSP thresholds; safety-car rows red on yellow; the "--"/"+" marks of
// the team columns; pit cells blue with a blue frame. The text colour is then made legible.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"

#include <QString>

#include <functional>

class RaceModel;
class ResultsGrid;
class RunningOrderBoard;

struct RunningOrderPaintState
{
    // Colours: Title (title cells), TeamCar, Highlight (the listed team cars), TeamCars (the list),
    // RowsToShade (band height).
    GridStyleSettings Settings;
    int32_t WindowColour = 16777215; // background of a plain cell
    int32_t FontColour = 0;
    QString TeamNumber; // the team car (ReferenceCompetitor)
    QString TeamClass;
    // The window's check items.
    bool HighlightTeamCars = false;
    bool HighlightLeadLap = false;
    bool CautionOnly = true; // "Caution Only" of "> Highlight "
    bool TeamClassOnly = false;
    bool ShadedRows = true;
    bool TeamClassLeaderOnly = false;
    bool HighlightLsp = false; // "Highlight Laps Since Pit"
    // The colour of a class by name (the class table's colour, read from its file the first time).
    std::function<int32_t(const QString& className)> classColour;
};

// The marker letters at the start of a cell of the marked columns ("Nr", "Line", "Elapsed", "Gap",
// "P"), in this order, each on the text the ones before left: R red on white text, *P red (its "*"
// removed), Y yellow, U aqua, G lime, * red text, O fuchsia (with `Fuchsia`), then a pit mark: a
// "P" at the end (with `PitAtEnd`; removed in "Line") or at the start (kept in "Line"); the first
// "K" and "*" left are removed. Returns whether the cell has the pit mark (a blue frame).
// The car number of a "Nr" cell: the marker letters before it removed, trimmed.
QString RunningOrderRowNumber(const QString& text);
// Whether `number` (not empty) stands in the comma-separated team-car list.
bool RunningOrderTeamListed(const QString& teamCars, const QString& number);

struct RunningOrderMarkerRules
{
    bool NegativeIsRed = false; // a "-" at the start is red too (the running order under "Y")
    bool Fuchsia = false;
    bool PitAtEnd = false;
};
bool RunningOrderMarkedColumn(const QString& title);
bool StripRunningOrderMarkers(QString& text, bool lineColumn, const RunningOrderMarkerRules& rules,
                              uint32_t& background, uint32_t& foreground);

// The style of cell (`column`, `row`) of the running order's grid (row 0: the titles). Rows at or
// beyond the shown order's length keep the grid's plain look (a default style with the text).
GridCellStyle RunningOrderCellStyle(const RaceModel& model, const RunningOrderBoard& board, const ResultsGrid& grid,
                                    const RunningOrderPaintState& state, int column, int row);
