/*
 * Keeps two lists of cars for a pit lane display, the live DisplayOrder and the reference
 * FrozenOrder, and writes both side by side into a ResultsGrid. Tick first renews a freeze made at
 * a line chart lap and line, then builds the live rows from the race model, then fills the grid,
 * because the live rows and their markers are compared with FrozenOrder. In both lists slot 0 is a
 * placeholder and cars start at index 1, so a list index is also a grid row. Times are held as
 * integer units, TimeDivisor of them to a millisecond, and become seconds only when shown.
 */
#include "reports/live/core/pitlaneboard.h"

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Serves both to add the prefix and to take it off again. FillPitLaneGrid looks for the bare word
// PAUSED, so a new wording has to keep that word.
const QString kPitLanePaused = QStringLiteral("PAUSED - ");
const QString kPitLaneCaption = QStringLiteral("Pit Lane Monitor");
constexpr int32_t kPitLaneSilver = 12632256;
constexpr int32_t kPitLaneYellow = 65535;

int32_t PitLaneDivisor(const TSessionInfo& session)
{
    // A TimeDivisor of 0 or less counts as 1, which keeps the divisions by it valid.
    return std::max(session.TimeDivisor, 1);
}

// A date-time's distance from the session start in time units, truncated (held within 32 bits).
int32_t PitLaneSinceStart(double dateTime, const TSessionInfo& session)
{
    // Date-times count in days, hence the milliseconds of a day. With a divisor of 10, half a day
    // after the start gives 0.5 * 86400000 * 10 = 432,000,000 units.
    const double units = (dateTime - session.StartDateTime) * 86400000.0 * PitLaneDivisor(session);
    // A NaN or infinite value would pass through or upset the clamp and the cast to int32_t, so it
    // becomes 0 first.
    if (!std::isfinite(units))
        return 0;
    return int32_t(
        std::clamp(units, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// A finished stop's mark: from its date-time when both it and the session start have one, else
// from its time of day.
int32_t PitLaneMark(double dateTime, int32_t timeOfDay, const TSessionInfo& session)
{
    // A date-time of 1.0 or less counts as not set. The fallback is a plain difference of times of
    // day: 36,600,000 against a start of 36,000,000 gives 600,000.
    return dateTime > 1.0 && session.StartDateTime > 1.0 ? PitLaneSinceStart(dateTime, session)
                                                         : timeOfDay - session.StartTimeOfDay;
}

bool PitLaneTeamCar(const QString& teamCars, const QString& number)
{
    // Commas are put around both the list and the number so that only a whole entry matches: car
    // 12 is not found in "112,7". Blanks next to a comma in the list would prevent a match.
    return !number.isEmpty() &&
           (QLatin1Char(',') + teamCars + QLatin1Char(',')).contains(QLatin1Char(',') + number + QLatin1Char(','));
}

} // namespace

// Decides whether the car's class is shown. Excluding other classes overrules the class items and
// compares with the reference competitor alone.
bool PitLaneBoard::ClassPasses(const RaceModel& model, const TCompetitorInfo& car, bool rebuild)
{
    if (Checks.ExcludeOtherClasses)
        return car.ClassName == model.ReferenceCompetitor.ClassName;
    // Without a class table no car passes here.
    if (model.ClassTable.isEmpty())
        return false;
    const std::optional<bool> item = Checks.classItem ? Checks.classItem(car.ClassName) : std::nullopt;
    // A class without an item asks for the items to be rebuilt, but the answer for this car stays
    // false; a new item counts from the next call. Only the pit lane pass of BuildRows asks for
    // this.
    if (!item && rebuild && rebuildClassItems)
        rebuildClassItems();
    return item.value_or(false);
}

// Takes the next slot of DisplayOrder and raises the caller's row count. The returned reference
// holds only until the next call, since the resize may move the list.
TPitLaneDetail& PitLaneBoard::AddRow(const TCompetitorInfo& c, int& rows)
{
    ++rows;
    // A car can be added by both passes of BuildRows, so the rows may outgrow the one slot per
    // competitor reserved there.
    if (rows >= DisplayOrder.size())
        DisplayOrder.resize(rows + 1);
    // Every field from this car: nothing of the car shown here before stays.
    TPitLaneDetail& row = DisplayOrder[rows];
    row = TPitLaneDetail{};
    row.Number = c.Number;
    row.DriverName = c.DriverName.isEmpty() ? c.FirstName + QLatin1Char(' ') + c.LastName : c.DriverName;
    row.LastLine = c.Telemetry.LastLine;
    row.LineElapsed = c.Telemetry.LineElapsed;
    row.LineTrackStatus = c.Telemetry.LineTrackStatus;
    row.Lap = c.Laps;
    row.Position = c.Position;
    // Just two states are kept: "Active" becomes T and every other status becomes P. The grid's
    // pit markers rely on this.
    row.Status = c.Status == QLatin1String("Active") ? QStringLiteral("T") : QStringLiteral("P");
    row.ClassName = c.ClassName;
    row.ClassPosition = c.ClassPosition;
    row.ClassLapsDown = c.ClassDiffInLaps;
    // Only the low 32 bits of LastPitLap enter the difference: 20 laps with a last pit lap of 12
    // give 8.
    row.LapsSincePit = c.Laps - int32_t(c.LastPitLap & 0xffffffff);
    return row;
}

// Rebuilds DisplayOrder in two passes, cars in the pit lane and then, in a race, cars whose last
// stop is finished. Returns false while paused and leaves the rows as they were, so the caller
// does not fill the grid.
bool PitLaneBoard::BuildRows(RaceModel& model)
{
    if (Checks.Pause) {
        // Runs on each tick of a pause, so the prefix is added only when it is not there yet.
        if (!Caption.contains(kPitLanePaused))
            Caption = kPitLanePaused + Caption;
        return false;
    }
    Caption.remove(kPitLanePaused);
    const int lineCount = int(model.TrackModel.TimeLines.size());
    const int pitIn = FindTimeLine(model, model.PitInLineName, false);
    const int pitOut = FindTimeLine(model, model.PitOutLineName, false);
    // The look-up result must be a real index into TimeLines. When the pit-in line is not known,
    // the rows keep their default entry time and entry status.
    const bool inKnown = pitIn >= 0 && pitIn < lineCount;
    const bool outKnown = pitOut >= 0 && pitOut < lineCount;
    const ArrayOfCompetitors& cars = model.CompetitorList;
    const qsizetype count = cars.size();
    const TSessionInfo& session = model.CurrentSession;
    const QString& teamCars = model.TeamCars;
    const auto hidden = [&](const TCompetitorInfo& c) { return HiddenCars.contains(c.Number); };

    int rows = 0;
    // Makes room for one row per competitor plus slot 0; the unused tail is cut off after both
    // passes.
    DisplayOrder.resize(count + 1);
    // Sums the track gaps of cars left out by the team or class filter, so that the next car shown
    // can include them. Left-out gaps of 500 and a shown car's 300 give 800. Hidden cars add
    // nothing.
    int32_t carried = 0;

    // The cars in the pit lane.
    const TArrayOfScoreboard& pitLane = model.PitLaneOrder;
    for (qsizetype j = 1; j < pitLane.size(); ++j) {
        const int32_t index = pitLane[j].CompetitorIndex;
        if (index < 0 || index >= count)
            continue;
        const TCompetitorInfo& c = cars[index];
        // The check for an empty list has to come before last() is called on it below.
        if (c.PitLaneTimes.isEmpty() || hidden(c))
            continue;
        // ShowAllCars only lifts the team restriction; a team car still has to pass the class
        // check that follows.
        if (!PitLaneTeamCar(teamCars, c.Number) && !Checks.ShowAllCars) {
            carried += c.GapOnTrack;
            continue;
        }
        if (!ClassPasses(model, c, true)) {
            carried += c.GapOnTrack;
            continue;
        }
        TPitLaneDetail& row = AddRow(c, rows);
        if (Checks.ExcludeOtherClasses) {
            row.Gap = carried + c.GapOnTrack;
            carried = 0;
        } else {
            row.Gap = c.GapOnTrack;
        }
        const TSectionTimes& stop = c.PitLaneTimes.last();
        if (inKnown) {
            // Without both date-times the car's last line time stands in for its entry time.
            row.PitInElapsed = session.StartDateTime > 1.0 && stop.EntryDateTime > 0.0
                                   ? PitLaneSinceStart(stop.EntryDateTime, session)
                                   : int32_t(c.Telemetry.LineElapsed);
            row.PitTrackStatus = stop.TrackStatus;
        }
        // Zero tells FillPitLaneGrid that the car is still in the pit lane, which makes its time
        // there run on.
        row.PitOutElapsed = 0;
        row.FrozenLapsDown = c.ShownClassDiffInLaps;
        row.FrozenLapped = c.LapHighlight;
        // The pass-around mark is the running order's: shown as it set it.
        row.PassAround = c.MapHighlight;
        const int r = IndexOfCar(FrozenOrder, c.Number);
        // The row just added minus the car's frozen row, so a negative number means a place nearer
        // the top: row 2 now and row 5 frozen gives -3. A car not in FrozenOrder gets 0.
        row.PositionChange = r >= 0 ? rows - r : 0;
    }

    // The cars out of their last stop.
    if (session.RunType == QLatin1String("R") && Checks.ShowLastStops) {
        const ArrayOfCompetitors& view = model.ViewCompetitors();
        const TArrayOfScoreboard& order = model.MainOrder;
        for (qsizetype j = 1; j < order.size(); ++j) {
            const int32_t index = order[j].CompetitorIndex;
            if (index < 0 || index >= count)
                continue;
            const TCompetitorInfo& c = cars[index];
            if (hidden(c) || c.Status.toUpper() == QLatin1String("IN PIT"))
                continue;
            if (!PitLaneTeamCar(teamCars, c.Number) && !Checks.ShowAllCars)
                continue;
            // Numbers beginning with SC or E skip the class check, but not the team check above.
            const bool free = c.Number.startsWith(QLatin1String("SC")) || c.Number.startsWith(QLatin1Char('E'));
            if (!free && !ClassPasses(model, c, false))
                continue;
            if (c.PitLaneTimes.isEmpty())
                continue;
            const TSectionTimes& stop = c.PitLaneTimes.last();
            // Both times must be set, so a stop still under way is not taken for a finished one.
            if (stop.EntryTime <= 0 || stop.ExitTime <= 0)
                continue;
            TPitLaneDetail& row = AddRow(c, rows);
            row.Gap = c.GapOnTrack;
            if (inKnown) {
                row.PitInElapsed = PitLaneMark(stop.EntryDateTime, stop.EntryTime, session);
                row.PitTrackStatus = stop.TrackStatus;
            }
            if (outKnown)
                row.PitOutElapsed = PitLaneMark(stop.ExitDateTime, stop.ExitTime, session);
            // The class figures come from the view's competitors and replace those AddRow copied.
            // The view can be shorter than the competitor list, in which case AddRow's values
            // stay.
            if (index < view.size()) {
                const TCompetitorInfo& shown = view[index];
                row.ClassName = shown.ClassName;
                row.ClassPosition = shown.ClassPosition;
                row.ClassLapsDown = shown.ClassDiffInLaps;
            }
            row.PositionChange = 0;
        }
    }
    DisplayOrder.resize(rows + 1);
    // Sorting starts at index 1 to leave slot 0 in place. Being stable, it keeps cars with equal
    // entry times in build order, those in the pit lane ahead of those that have left.
    if (Checks.SortByPitInTime)
        std::stable_sort(
            DisplayOrder.begin() + 1, DisplayOrder.end(),
            [](const TPitLaneDetail& a, const TPitLaneDetail& b) { return a.PitInElapsed < b.PitInElapsed; });
    return true;
}

void PitLaneBoard::BuildPitLaneRows(RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times)
{
    if (BuildRows(model))
        FillPitLaneGrid(model, grid, times);
}

// Writes the reference group and the live group row by row. Column positions are looked up anew at
// each fill, and a negative position means the grid lacks that column.
void PitLaneBoard::FillPitLaneGrid(const RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times)
{
    if (Checks.Pause) {
        if (!Caption.contains(QLatin1String("PAUSED")))
            Caption = kPitLanePaused + Caption;
        return;
    }
    // A call that arrives during a fill returns at once instead of writing into the same grid.
    if (Filling) {
        if (Floating)
            Caption = QStringLiteral("?");
        return;
    }
    Filling = true;
    const TSessionInfo& session = model.CurrentSession;
    const int32_t divisor = PitLaneDivisor(session);
    const int digits = std::clamp(int(session.TimeDigits), 0, 6);
    const auto seconds = [&](double units) { return units / 1000.0 / divisor; };
    const auto clock = [&](double units, int decimals) { return FormatSeconds(seconds(units), true, decimals); };
    const auto number = [](int64_t value) { return QString::number(value); };
    const double now = session.ElapsedSeconds;
    const int64_t leaderLap = model.LeaderLastLap.LapTime;
    // A car counts as stale after half the leader's last lap without a line crossing, but not
    // before 100,000 units. A lap of 900,000 gives 450,000, while one of 150,000 gives 100,000
    // instead of 75,000.
    const double staleAfter = std::max(double(leaderLap) / 2.0, 100000.0);
    const auto stale = [&](const QString& car) {
        if (leaderLap <= 0)
            return false;
        // The last crossing is read from the live rows, so a frozen car without a live row is not
        // marked stale.
        const int w = IndexOfCar(DisplayOrder, car);
        return w >= 0 && now * 1000.0 * divisor - double(DisplayOrder[w].LineElapsed) > staleAfter;
    };

    try {
        const RunningOrderColumns col(grid);
        // The sizes already include slot 0. With 4 frozen and 7 live cars they are 5 and 8, which
        // makes 9 rows; row 8 lies past both lists and is blanked.
        grid.SetRowCount(std::max<int>({int(FrozenOrder.size()), int(DisplayOrder.size()), 1}) + 1);
        const int rowCount = grid.RowCount();
        for (int r = 1; r < rowCount; ++r) {
            QString m;
            grid.SetCell(0, r, number(r));
            // The reference group.
            if (r >= FrozenOrder.size()) {
                for (const int c : {col.RefP, col.RefGap, col.RefNr, col.RefGaps, col.RefLine, col.RefElapsed})
                    PutRunningOrderCell(grid, c, r, QString());
            } else {
                const TPitLaneDetail& f = FrozenOrder[r];
                PutRunningOrderCell(grid, col.RefP, r, number(f.Position));
                PutRunningOrderCell(grid, col.RefGap, r, FormatFixedPoint(seconds(f.Gap), 7, 4));
                if (f.LastLine.isEmpty() || RunningOrderLineHasPit(f.LastLine) || f.Status == QLatin1String("P"))
                    m = QStringLiteral("P");
                if (stale(f.Number))
                    m += QLatin1Char('*');
                PutRunningOrderCell(grid, col.RefNr, r, m + f.Number);
                // Lap holds one less than the lap shown, here and in the live group: 11 appears as
                // 12.
                PutRunningOrderCell(grid, col.RefLap, r, m + number(f.Lap + 1));
                // A car in state P gets a P before its line name unless the name already starts
                // with one.
                PutRunningOrderCell(grid, col.RefLine, r,
                                    f.Status == QLatin1String("P") && !f.LastLine.startsWith(QLatin1Char('P'))
                                        ? QLatin1Char('P') + f.LastLine
                                        : f.LastLine);
                PutRunningOrderCell(grid, col.RefElapsed, r, clock(double(f.LineElapsed), digits));
            }
            // The live group.
            if (r >= DisplayOrder.size()) {
                for (int c = 0; c < grid.ColumnCount(); ++c)
                    grid.SetCell(c, r, QString());
                continue;
            }
            const TPitLaneDetail& d = DisplayOrder[r];
            if (col.Nr >= 0) {
                const QChar flag = d.LineTrackStatus.isEmpty() ? QChar() : d.LineTrackStatus.front();
                // The flag letter comes first and a star follows when another car holds this row
                // in FrozenOrder, as in "Y*12". The pit test below replaces both.
                if (!flag.isNull() && QStringView(u"GKRUY").contains(flag))
                    m = flag;
                if (r < FrozenOrder.size() && FrozenOrder[r].Number != d.Number)
                    m += QLatin1Char('*');
                if (d.LastLine.isEmpty() || RunningOrderLineHasPit(d.LastLine) || d.Status == QLatin1String("P")) {
                    const int k = IndexOfCar(FrozenOrder, d.Number);
                    // The star before P marks a car that was on track when the order was frozen
                    // and has since come into the pits. Index 0 is the placeholder and does not
                    // count.
                    const bool wasOnTrack = k > 0 && !RunningOrderLineHasPit(FrozenOrder[k].LastLine) &&
                                            FrozenOrder[k].Status == QLatin1String("T");
                    m = wasOnTrack ? QStringLiteral("*P") : QStringLiteral("P");
                }
                grid.SetCell(col.Nr, r, m + d.Number);
            }
            if (col.Gap >= 0) {
                m = RunningOrderGapMarker(d.Gap, QString(), GapThreshold, 0);
                grid.SetCell(col.Gap, r, m + FormatFixedPoint(seconds(d.Gap), 7, digits));
            }
            PutRunningOrderCell(grid, col.Lap, r, number(d.Lap + 1));
            if (col.P >= 0) {
                m = RunningOrderPositionMarker(DisplayOrder, r);
                grid.SetCell(col.P, r, m + number(d.Position));
            }
            // m still holds the marker set last above, so the line and elapsed texts carry it too.
            PutRunningOrderCell(grid, col.Line, r,
                                m + (d.Status == QLatin1String("P") && !d.LastLine.startsWith(QLatin1Char('P'))
                                         ? QLatin1Char('P') + d.LastLine
                                         : d.LastLine));
            PutRunningOrderCell(grid, col.Elapsed, r, m + clock(double(d.LineElapsed), digits));
            PutRunningOrderCell(grid, col.Pic, r, number(d.ClassPosition));
            PutRunningOrderCell(grid, col.ClsFilled, r, d.ClassName);
            PutRunningOrderCell(grid, col.Lsp, r, number(d.LapsSincePit));
            PutRunningOrderCell(grid, col.Ld, r, number(d.ClassLapsDown));
            PutRunningOrderCell(grid, col.Driver, r, d.DriverName);
            PutRunningOrderCell(grid, col.PitIn, r, clock(double(d.PitInElapsed), digits));
            // The required time is in units like the stops and is converted here to compare with
            // the running clock, which is in seconds.
            const double minimum = seconds(times.MinimumRequiredTime);
            if (d.PitOutElapsed < 1) {
                // Still in the pit lane: whole seconds there, and still to wait (negative once passed).
                const double inLane = now - seconds(d.PitInElapsed);
                PutRunningOrderCell(grid, col.PitLane, r, FormatSeconds(inLane, true, 0));
                PutRunningOrderCell(grid, col.CountDown, r, FormatSeconds(minimum - inLane, true, 0));
            } else {
                // The subtraction is done in 64 bits so that extreme marks cannot overflow. In at
                // 100,000 and out at 145,000 is a stop of 45,000; with 60,000 required, 15,000
                // remains.
                const int64_t stop = int64_t(d.PitOutElapsed) - d.PitInElapsed;
                PutRunningOrderCell(grid, col.PitLane, r, clock(double(stop), digits));
                PutRunningOrderCell(grid, col.CountDown, r, clock(double(times.MinimumRequiredTime - stop), digits));
            }
        }
    } catch (...) {
        // Catching everything here lets the line below reset Filling. If it stayed set, later
        // fills would all return early.
        Caption = QStringLiteral("Error");
    }
    Filling = false;
}

// Rebuilds FrozenOrder from the crossings of one line chart entry. The lap and line are stored
// first, because Refreeze repeats the freeze from them on each tick.
void PitLaneBoard::FreezeAtLap(const RaceModel& model, const LineChartLine& entry, int64_t elapsed, int lap, int line)
{
    FreezeLap = lap;
    FreezeLine = line;
    const TSessionInfo& session = model.CurrentSession;
    FrozenOrder.resize(1);
    FrozenOrder[0] = TPitLaneDetail{};
    // Only crossings under a yellow make a frozen order.
    if (session.TrackStatus == QLatin1String("Y")) {
        const QList<TCrossingInfo>& crossings = entry.Crossings;
        for (qsizetype p = 0; p < crossings.size(); ++p) {
            const TCrossingInfo& x = crossings[p];
            const QString number = x.Number;
            if (HiddenCars.contains(number))
                continue;
            if (Checks.HideInactive)
                if (const TCompetitorInfo* car = RunningOrderCarIn(model.CompetitorList, number);
                    car && car->Status != QLatin1String("Active") && car->Status != QLatin1String("In Pit"))
                    continue;
            TPitLaneDetail row;
            // Fills just the running order part of the row, leaving the pit lane fields at their
            // defaults. The number passed counts every crossing, left-out cars included: with the
            // first car hidden, the second is still passed as 2.
            static_cast<TRunningOrderDetail&>(row) = RunningOrderCrossingRow(entry, x, int(p + 1));
            FrozenOrder.append(row);
        }
    }
    FinishRunningOrderFreeze(*this, entry.TimeLine,
                             FormatSeconds(double(elapsed) / 1000.0 / PitLaneDivisor(session), true, 4));
}

void PitLaneBoard::Refreeze(const RaceModel& model)
{
    // A negative lap or line means no line chart freeze is active, and FrozenOrder is left alone.
    if (FreezeLap < 0 || FreezeLine < 0)
        return;
    const LineChartLine* entry = LineChartLaps ? LineChartEntry(*LineChartLaps, FreezeLap, FreezeLine) : nullptr;
    // When the entry can no longer be found the freeze is given up, but the rows frozen last
    // remain.
    if (!entry) {
        FreezeLap = -1;
        FreezeLine = -1;
        return;
    }
    const TSessionInfo& session = model.CurrentSession;
    // The present session time in units becomes the time of the freeze: 12.5 seconds with a
    // divisor of 10 gives 125,000.
    FreezeAtLap(model, *entry, std::llround(session.ElapsedSeconds * 1000.0 * PitLaneDivisor(session)), FreezeLap,
                FreezeLine);
}

void PitLaneBoard::Tick(RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times)
{
    Refreeze(model);
    BuildPitLaneRows(model, grid, times);
}

void PitLaneBoard::RefreshClick(RaceModel& model, ResultsGrid& grid, const PitLaneTimes& times)
{
    if (rebuildTitles)
        rebuildTitles();
    // Comes before the build, as in Tick, since position changes are measured against FrozenOrder.
    Refreeze(model);
    BuildPitLaneRows(model, grid, times);
    FillPitLaneGrid(model, grid, times);
}

// Finds the car under a grid cell: "Nr-" is the number column of the frozen group, "Nr" that of
// the live one. Row 0, rows past the list and other titles give an empty text.
QString PitLaneBoard::CarAt(const QString& title, int row) const
{
    if (row <= 0)
        return {};
    if (title == QLatin1String("Nr-"))
        return row < FrozenOrder.size() ? FrozenOrder[row].Number : QString();
    if (title == QLatin1String("Nr"))
        return row < DisplayOrder.size() ? DisplayOrder[row].Number : QString();
    return {};
}

void PitLaneBoard::HideCar(RaceModel& model, const QString& number)
{
    if (number.isEmpty())
        return;
    if (!HiddenCars.contains(number))
        HiddenCars.append(number);
    // The frozen row goes at once, while the live row disappears with the next BuildRows. Testing
    // for more than 0 protects the placeholder.
    if (const int i = IndexOfCar(FrozenOrder, number); i > 0)
        FrozenOrder.removeAt(i);
    MarkHiddenCar(model.CompetitorList, number);
}

void PitLaneBoard::Undo()
{
    HiddenCars.clear();
    // Removes slot 0 as well, so ShownFixedColour sees an empty list. The stored lap and line
    // stay, so an active freeze is filled again by the next Refreeze, now with the cars that were
    // hidden.
    FrozenOrder.clear();
}

void PitLaneBoard::ItemToggled(const RaceModel& model)
{
    // Slot 0 counts towards the size, so 2 means at least one frozen car. The caption takes its
    // lap and time from the first of them.
    if (FrozenOrder.size() >= 2) {
        Caption =
            QStringLiteral("Freeze on Lap ") + QString::number(FrozenOrder[1].Lap + 1) + QStringLiteral(" at ") +
            FormatSeconds(double(FrozenOrder[1].LineElapsed) / 1000.0 / PitLaneDivisor(model.CurrentSession), true, 4);
        WindowColour = kPitLaneYellow;
    } else {
        Caption = kPitLaneCaption;
    }
    if (Checks.ExcludeOtherClasses)
        Caption += QStringLiteral(" - Exclude Other Classes");
}

int32_t PitLaneBoard::ShownFixedColour(int32_t titleColour) const
{
    // Tested first because a line chart freeze normally fills FrozenOrder too and would otherwise
    // show as yellow.
    if (FreezeLap >= 0 && FreezeLine >= 0)
        return kPitLaneSilver;
    if (!FrozenOrder.isEmpty())
        return kPitLaneYellow;
    return titleColour;
}

// Turns a typed time into units. A blank answer means 0, whereas no value means the text was
// unreadable or the result does not fit.
std::optional<int32_t> ParsePitLaneTime(const QString& answer, int32_t timeDivisor)
{
    if (answer.trimmed().isEmpty())
        return 0;
    const std::optional<int32_t> ms = ReadTimeTextMs(answer.trimmed());
    if (!ms)
        return std::nullopt;
    // Multiplied in 64 bits so the range check sees the true product: 90,000 ms with a divisor of
    // 10 gives 900,000 units.
    const int64_t units = int64_t(*ms) * std::max(timeDivisor, 1);
    if (units > std::numeric_limits<int32_t>::max() || units < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return int32_t(units);
}

QString PitLaneTimeText(int32_t units, int32_t timeDivisor)
{
    // The way back from ParsePitLaneTime, with the same lower limit on the divisor: 900,000 units
    // with a divisor of 10 are 90 seconds.
    return FormatSeconds(double(units) / 1000.0 / std::max(timeDivisor, 1), true, 3);
}
