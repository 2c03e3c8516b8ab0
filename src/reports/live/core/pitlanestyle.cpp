/*
 * Works out the look of one pit-lane grid cell from the filled grid, the board's rows and the live
 * car list, changing none of them. Background and text colour pass through a chain of rules in
 * which a later match overwrites an earlier one, so the order of the rules is their priority. Text
 * contrast is settled last because it depends on the final background.
 */
#include "reports/live/core/pitlanestyle.h"

#include "grids/core/gridstylesteps.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/live/core/runningorderstyle.h"
#include "shared/timetext.h"

namespace {

constexpr uint32_t kPitLaneBlue = RgbColour(0, 0, 255);

} // namespace

GridCellStyle PitLaneCellStyle(const RaceModel& model, const PitLaneBoard& board, const ResultsGrid& grid,
                               const PitLanePaintState& state, int column, int row)
{
    using namespace gridstyle;
    GridCellStyle style;
    if (column < 0 || column >= grid.ColumnCount())
        return style;
    QString text = grid.Cell(column, row);
    // Set before the row check, so a cell outside the order still shows its raw text.
    style.Text = text;
    // Guards the index into DisplayOrder below: an order of size 4 styles the titles and rows 1 to
    // 3.
    if (row >= board.DisplayOrder.size())
        return style;
    const QString title = grid.Title(column);
    if (row == 0) {
        const uint32_t background = Plain(state.Settings.Title);
        style.Background = int32_t(background);
        style.TextColour = int32_t(ContrastColour(background, Plain(state.FontColour)));
        style.Placement = CellPlacement::Centre;
        style.Text = title;
        return style;
    }
    const TPitLaneDetail& detail = board.DisplayOrder[row];
    const TSessionInfo& session = model.CurrentSession;
    const int nr = grid.FindExactTitle(QStringLiteral("Nr"));
    const int cls = grid.FindExactTitle(QStringLiteral("CLS"));
    // Without an "Nr" column the number stays empty, and the safety-car rule then matches nothing.
    const QString number = nr >= 0 ? RunningOrderRowNumber(grid.Cell(nr, row)) : QString();
    const auto classColour = [&]() -> uint32_t {
        return state.classColour ? Plain(state.classColour(grid.Cell(cls, row).trimmed())) : White;
    };

    uint32_t background = White;
    uint32_t foreground = Plain(state.FontColour);
    if (detail.LineTrackStatus == QLatin1String("Y")) {
        background = Yellow;
        foreground = Black;
    }
    if (!number.isEmpty() && RunningOrderTeamListed(state.Settings.TeamCars, number))
        background = Plain(state.Settings.TeamCar);
    bool pit = false;
    if (RunningOrderMarkedColumn(title))
        pit = StripRunningOrderMarkers(text, title == QLatin1String("Line"), RunningOrderMarkerRules{}, background,
                                       foreground);
    if (session.RunType == QLatin1String("R") && (title == QLatin1String("LSP") || title == QLatin1String("LD")) &&
        session.TrackStatus.startsWith(QLatin1Char('Y')))
        if (const TCompetitorInfo* car = RunningOrderCarIn(model.CompetitorList, number);
            car && car->ClassDiffInLaps == 0 && car->ClassName == state.TeamClass)
            background = Lime;
    if (title == QLatin1String("PitIn"))
        if (const TCompetitorInfo* car = RunningOrderCarIn(model.CompetitorList, number);
            car && !car->PitLaneTimes.isEmpty() && car->PitLaneTimes.last().TrackStatus.text() == QLatin1String("Y"))
            background = Yellow;
    // With RowsToShade 3, rows 1 to 3 give 0 and keep their colour, rows 4 to 6 give 1 and are
    // darkened; the max prevents a division by zero.
    if (state.ShadedRows && number != state.TeamNumber &&
        ((row - 1) / std::max(state.Settings.RowsToShade, 1)) % 2 == 1)
        background = DarkenColour(background, 25);
    // Placed after the shading, so a class leader's colour is not darkened.
    if (detail.ClassPosition == 1)
        background = cls >= 0 ? classColour() : Aqua;
    if (cls >= 0 && (title == QLatin1String("PIC") || title == QLatin1String("CLS") || title == QLatin1String("Nr")))
        background = classColour();
    if (title == QLatin1String("CLS"))
        RemoveFirst(text, u"LM");
    // One character may precede the letters, as in "1SC".
    if (number.startsWith(QLatin1String("SC")) || number.mid(1).startsWith(QLatin1String("SC"))) {
        background = Red;
        foreground = Yellow;
    }
    if (title == QLatin1String("CountDown") && state.Times.MinimumRequiredTime > 0) {
        if (text.contains(QLatin1Char('-'))) {
            background = Lime;
        } else {
            // The limit is in time units, the cell in seconds: with a divisor of 10, 250000
            // becomes 25 s, so a countdown of 20 s is yellow and one of 25 s red. GapThreshold
            // stands in when the box-to-exit time is below 1.
            const int32_t limit =
                state.Times.PitBoxToPitOutTime >= 1 ? state.Times.PitBoxToPitOutTime : board.GapThreshold;
            const double seconds = double(limit) / 1000.0 / std::max(session.TimeDivisor, 1);
            background = ParseTimeText(text) < seconds ? Yellow : Red;
        }
    }
    if (pit)
        style.Frame = int32_t(kPitLaneBlue);
    style.Background = int32_t(background);
    style.TextColour = int32_t(ContrastColour(background, foreground));
    style.Placement = CellPlacement::Right;
    style.Text = text;
    return style;
}
