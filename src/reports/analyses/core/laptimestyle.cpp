/*
 * Turns the lap-time grid's cell texts into colours, frames and alignment, and tells which car and
 * lap a cell stands for. LapTimePaintLayout::Of copies what painting needs from a finished
 * computation. Rebuild then resolves each column's car, team rank and own colour from the
 * car-number row, so that Style needs no car lookup per cell. Style strips the marker letters from
 * a cell's text and turns them into colours. Rebuild has to run again when the columns, the cars
 * or the settings change. The hint and lap functions read the analysis and the grid directly.
 */
#include "reports/analyses/core/laptimestyle.h"

#include "grids/core/reportcellstyle.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/analyses/core/laptimeanalysis.h"

namespace {

using namespace gridstyle;

constexpr uint32_t Navy = RgbColour(0, 0, 128);
// A value no plain colour has: the car-colour rule left the background alone.
constexpr uint32_t Untouched = 0x01000000;

// The view index of the car numbered `number`, -1 when none.
int ViewIndexOf(const RaceModel& model, const QString& number)
{
    // A blank heading must not match a car whose own number is empty.
    if (number.isEmpty())
        return -1;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    for (int i = 0; i < cars.size(); ++i)
        if (cars[i].Number == number)
            return i;
    return -1;
}

// Removes every occurrence of `letter`; false when there was none.
bool TakeLetter(QString& text, QChar letter)
{
    const qsizetype before = text.size();
    text.remove(letter);
    return text.size() != before;
}

} // namespace

LapTimePaintLayout LapTimePaintLayout::Of(const LapTimeAnalysis& analysis, uint32_t towLapColor)
{
    LapTimePaintLayout layout;
    layout.ShowAverages = analysis.Options.ShowAverages;
    layout.CarNumberRow = analysis.CarNumberRow;
    layout.FirstLapRow = analysis.FirstLapRow;
    // Without a fastest time the index still holds a number, so -1 is passed, which matches no car
    // and leaves no column marked fastest.
    layout.FastestIndex = analysis.FastestTime > 0 ? analysis.FastestIndex : -1;
    layout.TowLapColor = towLapColor;
    return layout;
}

void LapTimeCellStyler::Rebuild(const RaceModel& model, const GridStyleSettings& settings,
                                const LapTimePaintLayout& layout, const ResultsGrid& grid)
{
    settings_ = settings;
    // The bands are always on; the first team car's font stays as it is.
    settings_.ShadeRows = true;
    settings_.GrowFont = 0;
    settings_.BoldFont = false;
    layout_ = layout;
    // Resetting all columns first means that a column without a known car, or an early return
    // below, keeps no car or colour from the previous grid.
    columns_.assign(size_t(std::max(0, grid.ColumnCount())), Column{});
    if (layout.CarNumberRow < 0 || layout.CarNumberRow >= grid.RowCount())
        return;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    for (int c = 1; c < grid.ColumnCount(); ++c) {
        Column& column = columns_[size_t(c)];
        const QString number = grid.Cell(c, layout.CarNumberRow).trimmed();
        column.teamRank = TeamCarRank(settings.TeamCars, number);
        column.car = ViewIndexOf(model, number);
        if (column.car < 0)
            continue;
        column.fastest = column.car == layout.FastestIndex;
        // The colour rule is tried on a draft with an impossible background. If that value
        // survives, the car has no colour of its own and its lap cells keep the row banding.
        Draft probe;
        probe.Background = Untouched;
        ApplyReportCarColour(probe, settings_, &cars[column.car]);
        if (probe.Background != Untouched) {
            column.ownColour = true;
            column.carColour = probe.Background;
            column.penColour = probe.Foreground;
        }
    }
}

GridCellStyle LapTimeCellStyler::TitleStyle(const QString& text) const
{
    Draft draft;
    draft.Background = Plain(settings_.Title);
    draft.Foreground = Plain(settings_.FontColour);
    return FinishStyle(draft, text, CellPlacement::Centre, true);
}

GridCellStyle LapTimeCellStyler::Style(const ResultsGrid& grid, int column, int row) const
{
    const QString& text = grid.Cell(column, row);
    if (column <= 0)
        return TitleStyle(text);
    if (layout_.ShowAverages && row < layout_.FirstLapRow) {
        // The summary rows: fixed colours, the texts as they are.
        const int n = layout_.CarNumberRow;
        Draft draft;
        // With the tow rows present CarNumberRow is 7: rows 1, 2 and 7 are white, 9 (yellow
        // average) is yellow, and 3 to 6 and 8 are lime.
        if (row == 0)
            draft.Background = Plain(settings_.Title);
        else if (row == 1 || row == 2 || row == n)
            draft.Background = White;
        else if (row == n + 2)
            draft.Background = Yellow;
        else
            draft.Background = Lime;
        draft.Foreground = Plain(settings_.FontColour);
        return FinishStyle(draft, text, CellPlacement::Centre, true);
    }
    // Catches the car-number row when the averages are off, since its title is "Lap/Car" or
    // "Time/Car".
    if (grid.Cell(0, row).contains(QLatin1String("CAR"), Qt::CaseInsensitive))
        return TitleStyle(text);

    // A lap cell.
    const Column info = size_t(column) < columns_.size() ? columns_[size_t(column)] : Column{};
    GridRowStyle rowStyle;
    rowStyle.Competitor = info.car;
    rowStyle.TeamRank = info.teamRank;
    Draft draft = BandedRowDraft(settings_, rowStyle, row);
    if (info.ownColour) {
        draft.Background = info.carColour;
        draft.Foreground = info.penColour;
    }
    QString shown = text;
    int32_t frame = -1;
    // The order of these tests is the priority of the backgrounds, as a later letter overwrites an
    // earlier one: "31.250Y*P" ends red and shows "31.250". A and W set the frame instead, so they
    // combine with any background.
    if (TakeLetter(shown, QLatin1Char('Y')))
        draft.Background = Yellow;
    if (TakeLetter(shown, QLatin1Char('*')))
        draft.Background = Plain(info.fastest ? settings_.SessionBest : settings_.PersonalBest);
    if (TakeLetter(shown, QLatin1Char('R')))
        draft.Background = Red;
    if (TakeLetter(shown, QLatin1Char('P')))
        draft.Background = Red;
    if (TakeLetter(shown, QLatin1Char('A')))
        frame = int32_t(Plain(settings_.AlternateTireColor));
    if (TakeLetter(shown, QLatin1Char('W')))
        frame = int32_t(Navy);
    if (TakeLetter(shown, QLatin1Char('T'))) {
        draft.Foreground = layout_.TowLapColor;
        // Runs after the background is final. A tow colour less than 51 lightness steps away from
        // it would be hard to read, so the background is lightened and the tow colour kept.
        if (std::abs(ColourLightness(draft.Background) - ColourLightness(layout_.TowLapColor)) < 51)
            draft.Background = LightenColour(draft.Background, 25);
    } else {
        draft.Foreground = ContrastColour(draft.Background, draft.Foreground);
    }
    if (TakeLetter(shown, QLatin1Char('O')))
        draft.Foreground = draft.Background == Red ? Lime : Red;
    // Measured after the letters are gone: "12P" is centred as "12", while "31.250" is aligned
    // right.
    const CellPlacement placement = shown.size() > 3 ? CellPlacement::Right : CellPlacement::Centre;
    GridCellStyle style = FinishStyle(draft, std::move(shown), placement, true);
    style.Frame = frame;
    return style;
}

namespace {

// The row's lap number by lap, -1 when the row title is no number.
int RowLapNumber(const ResultsGrid& grid, int row)
{
    bool ok = false;
    const int lap = grid.Cell(0, row).trimmed().toInt(&ok);
    return ok ? lap : -1;
}

} // namespace

std::optional<QString> LapTimeHint(const RaceModel& model, const LapTimeAnalysis& analysis, const ResultsGrid& grid,
                                   int column, int row)
{
    if (column <= 0 || column >= grid.ColumnCount() || row < 0 || row >= grid.RowCount())
        return std::nullopt;
    const LapTimeOptions& options = analysis.Options;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    int lap = 0;
    QString number;
    bool fastLap = false;
    if (options.ShowAverages && row <= 2) {
        number = grid.Cell(column, 1);
    } else if (options.ShowAverages && (row == 3 || row == 4)) {
        number = grid.Cell(column, 3);
        fastLap = true;
    } else {
        // With FirstLapRow 8, row 10 is lap 3. Rows above the laps give zero or less, which leads
        // to the hint without a lap.
        lap = row - analysis.FirstLapRow + 1;
        number = grid.Cell(column, analysis.CarNumberRow);
    }
    // The average ranking writes the car's number followed by a percentage in brackets.
    if (const qsizetype bracket = number.indexOf(QLatin1Char('(')); bracket >= 0)
        number.truncate(bracket);
    const int i = ViewIndexOf(model, number.trimmed());
    if (i < 0)
        return std::nullopt;
    const TCompetitorInfo& car = cars[i];
    if (fastLap)
        lap = car.FastLap;
    // Slot rows carry no lap number, so the filled cells down to this row are counted: filled,
    // empty, filled gives lap 2.
    if (!options.VsLaps && !fastLap) {
        lap = 0;
        for (int r = analysis.FirstLapRow; r <= row; ++r)
            if (!grid.Cell(column, r).trimmed().isEmpty())
                ++lap;
    }
    // Rows sorted by time say nothing about the lap number, so the analysis supplies it. The
    // fastest-lap rows already have theirs from the car.
    if (options.SortByLapTimes && lap >= 0 && !fastLap)
        lap = analysis.LapAt(column, row);
    const QString name = car.FirstName + QLatin1Char(' ') + car.LastName;
    // LapTimes is indexed by the lap number itself, so entry 0 is not used as a lap. The lap's own
    // driver is preferred to the car's name, which matters after a driver change.
    if (lap > 0 && lap < car.LapTimes.size()) {
        const QString& driver = car.LapTimes[lap].DriverName;
        return QLatin1Char('#') + car.Number + QStringLiteral(" (Lap ") + QString::number(lap) +
               QStringLiteral(") - ") + (driver.isEmpty() ? name : driver);
    }
    return QLatin1Char('#') + car.Number + QStringLiteral(" - ") + name;
}

// Callers must treat any result below 1 as no lap: 0 stands for time slots and for sorted cells
// without a lap, -1 for a row title that is no number. Sorting is tested first because the row
// title is then a rank.
int LapTimeCellLap(const LapTimeAnalysis& analysis, const ResultsGrid& grid, int column, int row)
{
    if (analysis.Options.SortByLapTimes)
        return std::max(0, analysis.LapAt(column, row));
    if (analysis.Options.VsLaps)
        return RowLapNumber(grid, row);
    return 0;
}
