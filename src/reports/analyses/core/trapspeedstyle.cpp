/*
 * Chooses background, foreground, text and placement for one cell of the trap-speed grid. Title
 * cells are finished first; other cells start from the banded row draft, and later steps overwrite
 * its background, so the order of the steps decides which colour wins. Trap columns have no fixed
 * position and are recognised by their titles, which therefore have to match what the table code
 * writes.
 */
#include "reports/analyses/core/trapspeedstyle.h"

#include "grids/core/reportcellstyle.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"

namespace {

// The first column of the trap block that holds `column` (name, "Delta", "R", "Lap", "Elapsed",
// "TOD"), or -1.
int TrapBlockStart(const ResultsGrid& grid, int column)
{
    // The cell may be any of the six in its block, so each possible start is tried. For column 10
    // of a block starting at 7, k = 3 fits: "Delta" at 8, "R" at 9, "TOD" at 12.
    for (int k = 0; k < 6; ++k) {
        const int start = column - k;
        if (start >= 1 && grid.Title(start + 1) == QLatin1String("Delta") &&
            grid.Title(start + 2) == QLatin1String("R") && grid.Title(start + 5) == QLatin1String("TOD"))
            return start;
    }
    return -1;
}

} // namespace

GridCellStyle StyleTrapSpeedCell(const GridStyleSettings& settings, const RaceModel& model, const ResultsGrid& grid,
                                 int column, int row)
{
    using namespace gridstyle;
    const QString& text = grid.Cell(column, row);
    if (row <= 0) {
        QString shown = text;
        // Only the text shown changes; a title that names no section stays as it is.
        if (settings.UseAlternateSectionNames)
            if (const int section = FindSection(model, text); section >= 0)
                shown = model.TrackModel.Sections[section].Alias;
        Draft draft;
        draft.Background = Plain(settings.Title);
        draft.Foreground = Plain(settings.FontColour);
        return FinishStyle(draft, shown, CellPlacement::Centre, true);
    }
    const QString number = grid.Cell(2, row).trimmed();
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    GridRowStyle rowStyle;
    // An empty number skips the search and leaves Competitor as it was, so no car is matched.
    for (int i = 0; i < cars.size() && !number.isEmpty(); ++i)
        if (cars[i].Number == number) {
            rowStyle.Competitor = i;
            break;
        }
    const TCompetitorInfo* car = rowStyle.Competitor >= 0 ? &cars[rowStyle.Competitor] : nullptr;
    rowStyle.TeamRank = TeamCarRank(settings.TeamCars, number);
    Draft draft = BandedRowDraft(settings, rowStyle, row);
    if (settings.CarColorRows)
        ApplyReportCarColour(draft, settings, car);
    const QString title = grid.Title(column);
    if (car && (IsClassColourColumn(title) || title == QLatin1String("Nr"))) {
        for (const TClassLeader& leader : model.ClassTable)
            if (leader.ClassName == car->ClassName) {
                draft.Background = Plain(leader.Colour);
                break;
            }
        // Comes after the class colour, so the team's own cars stand out from their class in these
        // columns.
        if (rowStyle.TeamRank == 1)
            draft.Background = Plain(settings.TeamCar);
        else if (rowStyle.TeamRank == 2)
            draft.Background = Plain(settings.Highlight);
    }
    if (column == 0)
        return FinishStyle(draft, QString(), CellPlacement::Left, true);
    if (column == 1 || column == 3)
        return FinishStyle(draft, text, CellPlacement::Centre, true);
    if (column == 4)
        return FinishStyle(draft, text, CellPlacement::Left, true);
    // Last of the background steps, so it covers band, car and class colours. The rank is read two
    // columns after the block's start and compared as text.
    if (const int start = TrapBlockStart(grid, column); start >= 0 && grid.Cell(start + 2, row) == QLatin1String("1"))
        draft.Background = Plain(settings.SessionBest);
    // Placement follows the column number alone: 6, 9 and 12 go right, the others reaching this
    // line are centred.
    return FinishStyle(draft, text, column % 3 == 0 ? CellPlacement::Right : CellPlacement::Centre, true);
}
