/*
 * Writes the live race order into a results grid, with a reference order (frozen or blend line)
 * beside it for comparison. Fill is the entry: it leaves early when paused or already running,
 * hands over to FillBlendLine when that mode has rows, and otherwise looks up the columns and
 * writes both groups row by row. FillTeamColumn then adds the gaps to the team car, whose row was
 * found on the way. The orders leave slot 0 unused, so index and grid row match, except that a
 * safety car in front pushes the reference group down by one.
 */
#include "reports/live/core/runningorderboard.h"

#include "grids/core/resultsgrid.h"
#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

// A 'P' anywhere in the line text counts as a pit visit, not just one at the end.
// RunningOrderCrossingRow appends a 'P' for a pit crossing, so a line "S1" crossed that way
// becomes "S1P" and matches here. An empty line gives false, which is why the fills test for it
// separately.
bool RunningOrderLineHasPit(const QString& line)
{
    return line.contains(QLatin1Char('P'));
}

// Resolves the titles once per fill, so the row loops can work with plain column indexes. The
// result goes stale as soon as the titles are rebuilt, so build it after that step.
RunningOrderColumns::RunningOrderColumns(const ResultsGrid& grid)
{
    const auto fill = [&](const char* title) { return grid.FillColumn(QString::fromLatin1(title)); };
    // Column 0 takes the row numbers, so a match there counts as not found: 0 and negative results
    // both become -1, which PutRunningOrderCell skips.
    const auto found = [&](const char* title) {
        const int c = grid.FindExactTitle(QString::fromLatin1(title));
        return c > 0 ? c : -1;
    };
    RefP = fill("P-");
    RefGap = fill("Gap-");
    RefNr = fill("Nr-");
    RefGaps = fill("Gaps-");
    RefLap = fill("Lap-");
    RefLine = fill("Line-");
    RefElapsed = fill("Elapsed-");
    Nr = fill("Nr");
    NrFound = found("Nr");
    Change = grid.FillColumn(QStringLiteral("±"));
    Gap = fill("Gap");
    Lap = fill("Lap");
    P = fill("P");
    Line = fill("Line");
    Elapsed = fill("Elapsed");
    Pic = fill("PIC");
    Cls = found("CLS");
    ClsFilled = fill("CLS");
    Lsp = fill("LSP");
    Ld = fill("LD");
    Driver = found("Driver");
    LastLap = found("LastLap");
    PitIn = found("PitIn");
    PitLane = found("PitLane");
    CountDown = found("CountDown");
}

// A negative column drops the text. This lets the fills write their cells without first testing
// whether the user's grid shows each title.
void PutRunningOrderCell(ResultsGrid& grid, int column, int row, const QString& text)
{
    if (column >= 0)
        grid.SetCell(column, row, text);
}

namespace {

QString RunningOrderNumber(int64_t value)
{
    return QString::number(value);
}

} // namespace

// Returns the one-letter prefix for a gap cell, or an empty string for no mark. The sense turns
// with the track status: in normal running small gaps stand out, under a status starting with 'Y'
// large ones do. Zero and negative gaps get no mark.
QString RunningOrderGapMarker(int32_t gap, const QString& trackStatus, int32_t threshold, int32_t cautionThreshold)
{
    if (gap <= 0)
        return {};
    // With a caution threshold of 4000, a gap of 4001 gives "R", 2500 gives "O" and 2000 gives
    // nothing. A caution threshold of 0 switches this branch off, and the normal rule below
    // applies under yellow too.
    if (trackStatus.startsWith(QLatin1Char('Y')) && cautionThreshold > 0) {
        if (gap > cautionThreshold)
            return QStringLiteral("R");
        return gap > cautionThreshold / 2 ? QStringLiteral("O") : QString();
    }
    if (gap < threshold)
        return QStringLiteral("R");
    // With a threshold of 1000, a gap of 999 gives "R", 1000 to 1999 gives "Y" and 2000 nothing.
    // The doubling is done in 64 bits because a large threshold would overflow int32_t.
    return int64_t(gap) < 2 * int64_t(threshold) ? QStringLiteral("Y") : QString();
}

namespace {

// The cells "±", "Gap", "Lap" and "P" of row `f` with their marks; the mark the row carries on
// into "Line" and "Elapsed" (that of "P", or the last one set).
QString WriteRunningOrderMarks(ResultsGrid& grid, const RunningOrderColumns& col, const TRunningOrderArray& order,
                               int f, QString marker, const std::function<QString(int64_t)>& timeText,
                               const QString& trackStatus, int32_t threshold, int32_t cautionThreshold)
{
    const TRunningOrderDetail& d = order[f];
    PutRunningOrderCell(grid, col.Change, f, RunningOrderNumber(d.PositionChange));
    if (col.Gap >= 0) {
        // Replaces the mark that came in from the "Nr" cell, even when the new one is empty. The
        // incoming mark therefore survives only while the columns below leave it alone.
        marker = RunningOrderGapMarker(d.Gap, trackStatus, threshold, cautionThreshold);
        grid.SetCell(col.Gap, f, marker + timeText(d.Gap));
    }
    if (col.Lap >= 0) {
        grid.SetCell(col.Lap, f, RunningOrderNumber(d.Lap));
        // The next row being on a lower lap means the lap count drops right behind this car. The
        // size test keeps the last row from reading past the order.
        if (f + 1 < order.size() && order[f + 1].Lap < d.Lap)
            marker = QStringLiteral("Y");
    }
    if (col.P >= 0) {
        marker = RunningOrderPositionMarker(order, f);
        grid.SetCell(col.P, f, marker + RunningOrderNumber(d.Position));
    }
    return marker;
}

} // namespace

void RunningOrderBoard::Fill(const RaceModel& model, ResultsGrid& grid, const RunningOrderFillSettings& settings)
{
    // A paused board keeps its cells as they are. The caption is tested first, so repeated calls
    // while paused do not stack the prefix.
    if (Checks.Pause) {
        if (!Caption.contains(QLatin1String("PAUSED")))
            Caption = QStringLiteral("PAUSED - ") + Caption;
        return;
    }
    // Guards against a second call while a fill is still running, for instance one that comes in
    // through a callback. Every way out after the flag is set has to clear it, or the board would
    // never fill again.
    if (Filling) {
        if (Floating)
            Caption = QStringLiteral("?");
        return;
    }
    Filling = true;
    if (Checks.BlendLine && !BlendLineOrder.isEmpty()) {
        FillBlendLine(model, grid, settings);
        Filling = false;
        return;
    }
    // The reference columns follow the frozen order.
    const int reference = grid.FindExactTitle(QStringLiteral("P-"));
    // True when the two disagree: no frozen order but the "P-" column is visible, or a frozen
    // order while it has no width. The rebuild must come before the column lookup below, since it
    // may move columns.
    if (reference >= 0 && FrozenOrder.isEmpty() == (grid.ColumnWidth(reference) > 0) && rebuildTitles)
        rebuildTitles();

    const TSessionInfo& session = model.ViewSession;
    const int32_t divisor = session.TimeDivisor;
    const auto timeText = [&](int64_t units) {
        return GapTimeText(units, divisor, DisplayPrecision, settings.ShowMinutes);
    };

    // The time a stop of the team car takes: the stationary time and its fuel.
    bool postPitKnown = false;
    int64_t postPit = 0;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    if (Checks.PostPitCar && model.TeamCarIndex >= 0 && model.TeamCarIndex < cars.size()) {
        const TCompetitorInfo& team = cars[model.TeamCarIndex];
        // The refuelling needs the fuel the car used: no marks while its stint's fuel is not known.
        const std::optional<double> used = KnownFuelUsed(team);
        // With a flow rate set, the fuel used must be known. Without one, the stop is the
        // stationary time alone and the fuel does not matter.
        if (team.Laps >= 0 && team.Laps < team.LapTimes.size() && (settings.FuelFlowRate <= 0 || used)) {
            double seconds = settings.PitStopTime;
            // No more than a full tank can go in. A 20 s stop with 12 units of fuel used, a
            // capacity of 18 and a flow of 2 per second takes 20 + 6 = 26 s, which is 26000 time
            // units at a divisor of 1.
            if (settings.FuelFlowRate > 0)
                seconds += std::min(team.FuelCapacity, *used) / settings.FuelFlowRate;
            postPit = std::llround(seconds * 1000.0 * std::max(model.CurrentSession.TimeDivisor, 1));
            postPitKnown = true;
        }
    }

    const RunningOrderColumns col(grid);
    // Stays 0 when the reference car is not in the live order or the "Nr" column is missing, and
    // the team columns are then left out.
    int teamRow = 0;
    // A safety car in row 1 moves the reference rows down by one.
    const int s = DisplayOrder.size() >= 2 && DisplayOrder[1].ClassName == QLatin1String("Safety") ? 1 : 0;
    try {
        // The reference rows start at grid row 2 in this case, so the loop never reaches row 1 of
        // that group and old text would stay there.
        if (s == 1)
            for (const int c : {col.RefP, col.RefGap, col.RefNr, col.RefLap, col.RefLine, col.RefElapsed})
                PutRunningOrderCell(grid, c, 1, QString());
        // The sizes include the unused slot 0: 21 frozen and 23 live entries give 23 grid rows, of
        // which 1 to 22 hold cars. The grid never gets fewer than 4 rows.
        grid.SetRowCount(std::max<int>({int(FrozenOrder.size()), int(DisplayOrder.size()), 4}));
        const double now = session.ElapsedSeconds * 1000.0 * std::max(divisor, 1);
        const int64_t leaderLap = model.LeaderLastLap.LapTime;
        // Half the leader's last lap, but at least 100 seconds: a 90 s lap gives 100 s, a 240 s
        // lap gives 120 s. Like the session clock above, the value is in time units, 1000 times
        // the divisor per second.
        const double staleAfter = std::max(double(leaderLap) / 2.0, 100000.0 * std::max(divisor, 1));
        // Judges a car by its last crossing in the live order, not by the frozen row, whose time
        // stands still and would soon look old for every car. Without a leader lap nothing is
        // stale.
        const auto stale = [&](const QString& number) {
            if (leaderLap <= 0)
                return false;
            const int w = IndexOfCar(DisplayOrder, number);
            return w >= 0 && now - double(DisplayOrder[w].LineElapsed) > staleAfter;
        };
        const bool held = Checks.StartGrid || Checks.Restart;
        const int rowCount = grid.RowCount();
        for (int f = 1; f < rowCount; ++f) {
            QString marker;
            grid.SetCell(0, f + s, RunningOrderNumber(f));
            // The reference group.
            if (f >= FrozenOrder.size()) {
                for (const int c : {col.RefP, col.RefGap, col.RefNr, col.RefLap, col.RefLine, col.RefElapsed})
                    PutRunningOrderCell(grid, c, f + s, QString());
            } else {
                const TRunningOrderDetail& r = FrozenOrder[f];
                PutRunningOrderCell(grid, col.RefP, f + s, RunningOrderNumber(r.Position));
                PutRunningOrderCell(grid, col.RefGap, f + s, timeText(r.Gap));
                // A car without any line yet is shown like one in the pits. The mark starts out
                // empty for each row, so the '*' below can stand alone or follow the 'P'.
                if (r.LastLine.isEmpty() || RunningOrderLineHasPit(r.LastLine) || r.Status == QLatin1String("P"))
                    marker = QStringLiteral("P");
                if (!held && stale(r.Number))
                    marker += QLatin1Char('*');
                PutRunningOrderCell(grid, col.RefNr, f + s, marker + r.Number);
                // The frozen row keeps the lap of its crossing, and the cell shows one more: a car
                // frozen with Lap 11 reads 12. The freeze caption adds one in the same way.
                PutRunningOrderCell(grid, col.RefLap, f + s, marker + RunningOrderNumber(r.Lap + 1));
                PutRunningOrderCell(grid, col.RefLine, f + s,
                                    r.Status == QLatin1String("P") && !r.LastLine.startsWith(QLatin1Char('P'))
                                        ? QLatin1Char('P') + r.LastLine
                                        : r.LastLine);
                PutRunningOrderCell(grid, col.RefElapsed, f + s, timeText(r.LineElapsed));
            }
            // The live group.
            if (f >= DisplayOrder.size()) {
                PutRunningOrderCell(grid, col.NrFound, f, QString());
                for (const int c : {col.Change, col.Gap, col.Lap, col.LastLap, col.P, col.Line, col.Elapsed, col.Pic,
                                    col.Cls, col.Lsp, col.Ld})
                    PutRunningOrderCell(grid, c, f, QString());
                continue;
            }
            const TRunningOrderDetail& d = DisplayOrder[f];
            if (col.Nr >= 0) {
                if (d.Number == model.ReferenceCompetitor.Number)
                    teamRow = f;
                // Drops the mark of the reference group, which shares this variable, so it does
                // not show up on the live car.
                marker.clear();
                const QChar flag = d.LineTrackStatus.isEmpty() ? QChar() : d.LineTrackStatus.front();
                // Only these five status letters become a prefix. The null test matters because a
                // car without a status yields a null character.
                if (QStringLiteral("GKRUY").contains(flag) && !flag.isNull())
                    marker = flag;
                // The star says that the frozen order has another car in this slot, so the order
                // has changed here since the freeze.
                if (f < FrozenOrder.size() && FrozenOrder[f].Number != d.Number)
                    marker += QLatin1Char('*');
                // The pit mark replaces the flag letter and the star set above instead of joining
                // them. "*P" means the car was on track when the order was frozen and has pitted
                // since; "P" covers a car already in the pits then, or one not in the frozen
                // order.
                if (d.LastLine.isEmpty() || RunningOrderLineHasPit(d.LastLine) || d.Status == QLatin1String("P")) {
                    const int r = IndexOfCar(FrozenOrder, d.Number);
                    const bool wasOnTrack = r >= 0 && !RunningOrderLineHasPit(FrozenOrder[r].LastLine) &&
                                            FrozenOrder[r].Status == QLatin1String("T");
                    marker = wasOnTrack ? QStringLiteral("*P") : QStringLiteral("P");
                }
                grid.SetCell(col.Nr, f, marker + d.Number);
            }
            // The returned mark is used again for the line and elapsed cells below, so these three
            // steps have to stay in this order.
            marker = WriteRunningOrderMarks(grid, col, DisplayOrder, f, marker, timeText, session.TrackStatus,
                                            GapThreshold, CautionGapThreshold);
            PutRunningOrderCell(grid, col.Line, f,
                                marker + d.LastLine +
                                    (d.Status == QLatin1String("P") ? QStringLiteral("P") : QString()));
            PutRunningOrderCell(grid, col.Elapsed, f, marker + timeText(d.LineElapsed));
            PutRunningOrderCell(grid, col.Pic, f, RunningOrderNumber(d.ClassPosition));
            PutRunningOrderCell(grid, col.Cls, f, d.ClassName);
            PutRunningOrderCell(grid, col.Lsp, f, RunningOrderNumber(d.LapsSincePit));
            PutRunningOrderCell(grid, col.Ld, f, RunningOrderNumber(d.ClassLapsDown));
            PutRunningOrderCell(grid, col.Driver, f, d.DriverName);
            if (col.LastLap >= 0) {
                QString text;
                // A speed is held in the same six-decimal fixed-point form as a lap time, so one
                // field serves both. Speeds are cut to three digits at most.
                if (Checks.ShowSpeed)
                    text = FormatFixedPoint(d.LastLap, 6, std::min(settings.ResultsDigits, 3));
                else if (settings.ShowMinutes)
                    text = FormatSeconds(d.LastLap, true, settings.ResultsDigits);
                else
                    text = FormatFixedPoint(d.LastLap, 6, settings.ResultsDigits);
                grid.SetCell(col.LastLap, f, text);
            }
        }
    } catch (...) {
        Filling = false;
        Caption = QStringLiteral("Error");
    }

    // Runs after the row loop because that loop finds the team row. Each column has its own try
    // block, so a failure in the first does not stop the second.
    if (Checks.Gap2Us && teamRow > 0) {
        for (const bool gap2us : {true, false}) {
            const int column = grid.FindExactTitle(gap2us ? QStringLiteral("Gap2Us") : QStringLiteral("BehindUs"));
            if (column < 0)
                continue;
            try {
                FillTeamColumn(model, grid, column, gap2us, teamRow, postPit, postPitKnown, settings);
            } catch (...) {
                Filling = false;
                Caption = QStringLiteral("Error");
            }
        }
    }
    Filling = false;
}

// Works outwards from the team row, first down and then up, summing the gaps of cars on track.
// Cars in the pits read "Pit" and are left out of the sums. When the stop time is known, "+" and
// "--" mark the two neighbouring rows between which the stop would drop the team car.
void RunningOrderBoard::FillTeamColumn(const RaceModel& model, ResultsGrid& grid, int column, bool gap2us, int teamRow,
                                       int64_t postPit, bool postPitKnown, const RunningOrderFillSettings& settings)
{
    if (grid.ColumnWidth(column) == 0)
        grid.SetColumnWidth(column, settings.TeamColumnWidth);
    const auto timeText = [&](int64_t units) {
        return GapTimeText(units, model.ViewSession.TimeDivisor, DisplayPrecision, settings.ShowMinutes);
    };
    const int last = std::min(int(DisplayOrder.size()) - 1, grid.RowCount() - 1);
    const int64_t teamLap = model.ReferenceCompetitor.LastLapTime;
    const bool marking = Checks.PostPitCar && postPitKnown;
    // Puts the mark in front of what the cell already holds, so the neighbour must have been
    // written earlier in this pass. Both loops move away from the team row, which ensures that.
    const auto prefix = [&](int row, const char* mark) {
        if (row >= 1 && row < grid.RowCount())
            grid.SetCell(column, row, QString::fromLatin1(mark) + grid.Cell(column, row));
    };
    bool marked = false;
    // Behind the team car: the gaps add up.
    int64_t sum = 0;
    for (int m = teamRow + 1; m <= last; ++m) {
        if (RunningOrderLineHasPit(DisplayOrder[m].LastLine)) {
            grid.SetCell(column, m, QStringLiteral("Pit"));
            continue;
        }
        sum += DisplayOrder[m].Gap;
        QString text = timeText(sum);
        if (marking && !marked && postPit < sum && (!gap2us || (sum < 0 && teamLap + sum > postPit))) {
            marked = true;
            prefix(m - 1, "+");
            text = QStringLiteral("--") + text;
        }
        grid.SetCell(column, m, text);
    }
    // Ahead of it: each car's gap to the next car on track behind it comes off.
    sum = 0;
    for (int m = teamRow - 1; m >= 1; --m) {
        if (RunningOrderLineHasPit(DisplayOrder[m].LastLine)) {
            grid.SetCell(column, m, QStringLiteral("Pit"));
            continue;
        }
        // A gap is stored on the car behind, so the amount comes from the next row below that is
        // not in the pits. With gaps of 4 s on the team car and 3 s on the car ahead of it, the
        // two cars in front get -4 and -7.
        for (int n = m + 1; n < DisplayOrder.size(); ++n)
            if (!RunningOrderLineHasPit(DisplayOrder[n].LastLine)) {
                sum -= DisplayOrder[n].Gap;
                break;
            }
        // "BehindUs" counts a car ahead the other way round the track: 4 s ahead on a 90 s lap is
        // also 86 s behind.
        const int64_t value = gap2us ? sum : teamLap + sum;
        QString text = timeText(value);
        // The flag carries over from the first loop, so one column gets one pair of marks. With a
        // 90 s lap and a 26 s stop, a car 65 s ahead is the first to qualify, since 90 - 65 = 25.
        if (marking && !marked && teamLap + sum < postPit) {
            marked = true;
            prefix(m + 1, "--");
            text = QLatin1Char('+') + text;
        }
        grid.SetCell(column, m, text);
    }
    if (marking && !marked) {
        prefix(grid.RowCount() - 1, "+");
        prefix(1, "--");
    }
    // Written last, so it replaces any mark the loops put on the team row itself.
    grid.SetCell(column, teamRow, QStringLiteral("-.---"));
}

// Follows the same row scheme as Fill with BlendLineOrder as the reference, but judges the pits by
// the line text alone and does not look at the status. The caller has set Filling and clears it
// again after the return.
void RunningOrderBoard::FillBlendLine(const RaceModel& model, ResultsGrid& grid,
                                      const RunningOrderFillSettings& settings)
{
    const TSessionInfo& session = model.ViewSession;
    const int32_t divisor = session.TimeDivisor;
    const auto timeText = [&](int64_t units) {
        return GapTimeText(units, divisor, DisplayPrecision, settings.ShowMinutes);
    };
    const RunningOrderColumns col(grid);
    const int s = DisplayOrder.size() >= 2 && DisplayOrder[1].ClassName == QLatin1String("Safety") ? 1 : 0;
    try {
        if (s == 1)
            for (const int c : {col.RefP, col.RefGap, col.RefNr, col.RefLap, col.RefLine, col.RefElapsed})
                PutRunningOrderCell(grid, c, 1, QString());
        grid.SetRowCount(std::max<int>({int(BlendLineOrder.size()), int(DisplayOrder.size()), 4}));
        const double now = session.ElapsedSeconds * 1000.0 * std::max(divisor, 1);
        const int64_t leaderLap = model.LeaderLastLap.LapTime;
        const double staleAfter = std::max(double(leaderLap) / 2.0, 100000.0 * std::max(divisor, 1));
        const int rowCount = grid.RowCount();
        for (int f = 1; f < rowCount; ++f) {
            QString marker;
            grid.SetCell(0, f + s, RunningOrderNumber(f));
            if (f >= BlendLineOrder.size()) {
                for (const int c : {col.RefP, col.RefGap, col.RefNr, col.RefLap, col.RefLine, col.RefElapsed})
                    PutRunningOrderCell(grid, c, f + s, QString());
            } else {
                const TRunningOrderDetail& r = BlendLineOrder[f];
                PutRunningOrderCell(grid, col.RefP, f + s, RunningOrderNumber(r.Position));
                PutRunningOrderCell(grid, col.RefGap, f + s, timeText(r.Gap));
                if (r.LastLine.isEmpty() || RunningOrderLineHasPit(r.LastLine))
                    marker = QStringLiteral("P");
                const int w = IndexOfCar(DisplayOrder, r.Number);
                if (leaderLap > 0 && w >= 0 && now - double(DisplayOrder[w].LineElapsed) > staleAfter)
                    marker += QLatin1Char('*');
                PutRunningOrderCell(grid, col.RefNr, f + s, marker + r.Number);
                PutRunningOrderCell(grid, col.RefLap, f + s, marker + RunningOrderNumber(r.Lap + 1));
                PutRunningOrderCell(grid, col.RefLine, f + s, r.LastLine);
                PutRunningOrderCell(grid, col.RefElapsed, f + s, timeText(r.LineElapsed));
            }
            if (f >= DisplayOrder.size()) {
                for (const int c : {col.NrFound, col.Change, col.Gap, col.Lap, col.P, col.Line, col.Elapsed, col.Pic,
                                    col.Cls, col.Lsp})
                    PutRunningOrderCell(grid, c, f, QString());
                continue;
            }
            const TRunningOrderDetail& d = DisplayOrder[f];
            if (col.Nr >= 0) {
                marker.clear();
                const QChar flag = d.LineTrackStatus.isEmpty() ? QChar() : d.LineTrackStatus.front();
                if (!flag.isNull() && QStringLiteral("GKRUY").contains(flag))
                    marker = flag;
                if (f < BlendLineOrder.size() && BlendLineOrder[f].Number != d.Number)
                    marker += QLatin1Char('*');
                if (d.LastLine.isEmpty() || RunningOrderLineHasPit(d.LastLine)) {
                    // The comparison for "*P" still goes to the frozen order, although the
                    // reference group beside it shows the blend line order.
                    const int r = IndexOfCar(FrozenOrder, d.Number);
                    marker = r >= 0 && !RunningOrderLineHasPit(FrozenOrder[r].LastLine) ? QStringLiteral("*P")
                                                                                        : QStringLiteral("P");
                }
                grid.SetCell(col.Nr, f, marker + d.Number);
            }
            marker = WriteRunningOrderMarks(grid, col, DisplayOrder, f, marker, timeText, session.TrackStatus,
                                            GapThreshold, CautionGapThreshold);
            PutRunningOrderCell(grid, col.Line, f, marker + d.LastLine);
            PutRunningOrderCell(grid, col.Elapsed, f, marker + timeText(d.LineElapsed));
            PutRunningOrderCell(grid, col.Pic, f, RunningOrderNumber(d.ClassPosition));
            PutRunningOrderCell(grid, col.ClsFilled, f, d.ClassName);
            PutRunningOrderCell(grid, col.Lsp, f, marker + RunningOrderNumber(d.LapsSincePit));
        }
    } catch (...) {
        Filling = false;
        Caption = QStringLiteral("Error");
    }
}
