#pragma once

// The colouring rules of the results, live sections and fastest splits grids: per cell its
// background, text colour, font change, drawn text and placement (cellstyle.h).
//
// A cell is styled from three plain inputs, so each rule can be tested alone:
// - the column (GridColumnStyle): its title in row 0 and what is found from the title once per
//   refresh (which rule applies, the section it names);
// - the row (GridRowStyle): the competitor shown in it and its team-car rank, found once per
//   refresh from the row's car number;
// - the grid (GridStyleEnv): the grid kind, the settings and options, and the race model the
//   competitor rules read.
// GridStyler keeps those per-refresh caches for a whole grid, so styling a cell searches nothing.
//
// Nothing here writes the race model or the cell texts.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"
#include "model/racemodel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The rule a results column follows, by its title (exact and case-sensitive; the first match).
enum class ResultsRule : uint8_t {
    Tire,            // "Tire"
    Position,        // "P", "PR", "CK", "P2P", "MKR"
    Name,            // "Name"
    LeftText,        // "Outing Laps", "Team", "Make"
    FuelUsed,        // "FuelUsed" (a non-empty text)
    Number,          // "Nr"
    Class,           // "CLASS", "PIC", "PIC+"
    Status,          // "Status"
    ThisPit,         // "ThisPit"
    LapsSinceTyres,  // "LST"
    Lapped,          // "Pace", "Diff", "CLSDiff"
    TimeRemaining,   // "LTR"
    Improvement,     // "Imp"
    ProjectedRank,   // "P+", "LP+"
    BestLapHeat,     // "BL_..." / "BLD_..." while Heat Map is checked
    BestSectionHeat, // "BS_..." / "BSD_..." while Heat Map is checked
    Projection,      // "Proj.", "Proj.*"
    ElapsedTime,     // "ElapsedTime"
    Section,         // a section's name
    Other,
};

struct GridColumnStyle
{
    QString Title;      // row 0 text of the column
    QString DrawnTitle; // the title as drawn: its first "*" removed, or the section's alternate name
    ResultsRule Rule = ResultsRule::Other;
    int Section = -1;     // results: section of the whole title; fastest splits: of the title without its first "*"
    int HeatSection = -1; // section of a BL_/BLD_/BS_/BSD_ title
    QString LiveTitle;    // fastest splits: the live sections grid's title of the same column
};

struct GridRowStyle
{
    int Competitor = -1;  // index in the view list (the live index of the same car), -1 none
    uint8_t TeamRank = 0; // 0 not a team car, 1 the first car of the list, 2 another listed car
    uint32_t ClassColour = ColourWhite;
    QString QualifyingStatus; // results: the row's "QStatus" cell
};

struct GridStyleEnv
{
    GridKind Grid = GridKind::Results;
    GridStyleSettings Settings;
    const RaceModel* Model = nullptr; // read only; null: no competitor rules
    QList<int32_t> ImprovementTable;  // positions gained by every car, ascending
};

// What a title means in a grid (rule and sections), found by the section look-ups of the model.
GridColumnStyle DescribeColumn(const RaceModel& model, const GridStyleSettings& settings, GridKind grid,
                               const QString& title, const QString& liveTitle = {});

// The row of a car-number cell ("K12" and "C12" are car 12): the competitor (never created), its
// class colour (the class is created when it has none yet) and its team-car rank.
GridRowStyle DescribeRow(RaceModel& model, const GridStyleSettings& settings, const QString& numberCell);

// The car number a number cell names: without its first "K", then its first "C", trimmed.
QString RowCarNumber(const QString& numberCell);
// 1 when the number is the first of the comma-separated list, 2 when it is another of it, else 0.
uint8_t TeamCarRank(const QString& teamCars, const QString& carNumber);

// The style of one cell; row 0 is the title row.
GridCellStyle StyleGridCell(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row,
                            int rowIndex, const QString& text);

// The column that holds a row's car number: the first titled "Nr", else column 2.
int NumberColumnOf(const QStringList& titles);

// Start position minus position of every car of the list, ascending.
QList<int32_t> ImprovementTableOf(const ArrayOfCompetitors& competitors);

// The caches of one grid for one refresh.
class GridStyler
{
public:
    // Reads the titles (and, for the fastest splits, the live grid's titles of the same columns)
    // and each row's car-number and qualifying-status cells through `cellText`; rows 1 to
    // rowCount - 1 are data rows.
    void Rebuild(RaceModel& model, GridKind grid, const GridStyleSettings& settings, const QStringList& titles,
                 int rowCount, const std::function<QString(int row, int column)>& cellText,
                 const QStringList& liveTitles = {});

    // Replaces the Imp table of the rebuild (which holds every view car while a column is titled
    // "Imp") by the results refresh's own.
    void SetImprovementTable(QList<int32_t> table) { env_.ImprovementTable = std::move(table); }

    // The style of a cell of the last rebuild; a cell outside it gets the plain grid colours.
    GridCellStyle Style(int row, int column, const QString& text) const;

    const GridStyleEnv& Env() const { return env_; }
    const QList<GridColumnStyle>& Columns() const { return columns_; }
    const QList<GridRowStyle>& Rows() const { return rows_; }

private:
    GridStyleEnv env_;
    QList<GridColumnStyle> columns_;
    QList<GridRowStyle> rows_; // entry 0 (the title row) unused
};
