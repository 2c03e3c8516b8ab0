#pragma once

// How the split analysis (F1) and the best-lap analysis (F4) paint their grids: every cell's
// colours, font and text place, on the steps every grid shares (gridstylesteps.h: the shaded
// band, the team car, the contrast rule) and the report rules (reportcellstyle.h: the car-colour
// row):
// - the title row in the title colour, a section's alias under "Use Alternate Section Names";
// - data rows: bands of RowsToShade rows, the team cars (the first one's font larger and bold as
//   set), "Car Color Rows", the class colour in the identity columns;
// - a section group whose rank cell reads "1" in the session-best colour;
// - with "Heat Map β" each section time by its distance to the leader's time of the section (the
//   class leader's under Exclude Other Classes of the main window), in the heat-map bands;
// - a silver line along each cell's right edge.
//
// Rebuild() finds each row's car (looked up by its number cell, never created, and kept only when
// it is in the view list) and each column's section once per fill; Style() then searches nothing.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstyle.h"
#include "grids/core/gridstylesteps.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class RaceModel;
class ReportTable;
class ResultsGrid;

// What tells the two grids apart.
struct AnalysisPaintLayout
{
    enum class Window : uint8_t {
        SplitAnalysis, // F1: car colours before the class colours; cells right-placed in every third column
        BestLap,       // F4: car colours after the class colours; the section layout centres its cells
    };
    Window Kind = Window::SplitAnalysis;
    QStringList ClassColourTitles; // the columns in the row's class colour
    int FirstGroupColumn = 8;      // the first column of the first section group
    int GroupSize = 6;             // columns per group; the third is the group's rank
    bool GroupNumbers = false;     // each group's first column holds its own car number (F1 sorted by sections)
    bool SectionLayout = true;     // F4: the section layout (else the fixed one)
    // The heat map's times: the cars' best sections (F1), the shown times against the table's
    // averages (F1 Average Times), or the sections of the cars' best laps (F4).
    enum class HeatTimes : uint8_t { BestSections, AverageTable, BestLap };
    HeatTimes Heat = HeatTimes::BestSections;

    static AnalysisPaintLayout SplitAnalysis(bool sortedBySections, bool averageTimes, int groupSize);
    static AnalysisPaintLayout BestLap(bool sectionLayout);
};

class AnalysisCellStyler
{
public:
    // Reads the grid's titles and number cells. `settings` holds the window's colours (GridColour,
    // FontColour) and items (CarColorRows, HeatMap) beside the program's; the bands are always
    // on. With HeatTimes::AverageTable and the heat map the references are read from `table`
    // (may be null).
    void Rebuild(RaceModel& model, const GridStyleSettings& settings, const AnalysisPaintLayout& layout,
                 const ResultsGrid& grid, ReportTable* table = nullptr);

    // The style of one cell (row 0: the titles). A cell outside the last rebuild gets plain colours.
    GridCellStyle Style(const ResultsGrid& grid, int column, int row) const;

private:
    struct Column
    {
        GridColumnStyle style; // title, drawn title (alias)
        int section = -1;      // the section the title names
        bool classColour = false;
    };
    const GridRowStyle& RowOf(int column, int row) const;
    void ApplyHeatMap(const Column& column, const GridRowStyle& row, const QString& text,
                      gridstyle::Draft& draft) const;
    CellPlacement PlaceOf(const ResultsGrid& grid, int column) const;

    GridStyleEnv env_;
    AnalysisPaintLayout layout_;
    std::vector<Column> columns_;
    std::vector<GridRowStyle> rows_;      // by grid row (entry 0 unused)
    std::vector<GridRowStyle> groupRows_; // GroupNumbers: by grid row × group
    int groups_ = 0;
    int leader_ = -1; // view index of the overall leader
    // Average Times: the section values of the table's records by car number.
    QHash<QString, QVariantList> averageRows_;
    QHash<QString, int> averageColumns_; // table column of each section name
};
