/*
 * Builds the running order that the board shows and maintains a second order for the blend line.
 * Refresh drives the display: BuildDisplayOrder filters the leader-first track order into
 * DisplayOrder through AddRow, and the grid is filled only if it returns true. The blend-line
 * order starts as a copy made by SeedBlendLineOrder; BlendLineCrossing and PitInCrossing then move
 * single cars in it and do nothing while it is empty. AddRow measures changes of position against
 * that order or the frozen one. Rows count from 1, and slot 0 is left unused.
 */
#include "reports/live/core/runningorderboard.h"

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/vieworderings.h"
#include "shared/timetext.h"

#include <algorithm>

namespace {

const QString kRunningOrderPaused = QStringLiteral("PAUSED - ");

// The empty test comes first because front() may not be called on an empty string; an empty status
// matches no letter.
bool RunningOrderBegins(const QString& text, char letter)
{
    return !text.isEmpty() && text.front() == QLatin1Char(letter);
}

// What follows the first blank of a driver text; nothing after it (or no blank) gives the whole
// text, so a one-word name still shows.
QString DriverAfterFirstBlank(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return text;
    const QString rest = text.mid(blank + 1);
    return rest.isEmpty() ? text : rest;
}

} // namespace

// With ExcludeOtherClasses the reference competitor's class stays, plus any car at class position
// 1 if IncludeClassLeaders is set. Otherwise the classChecked callback decides, and without a
// callback no class is kept.
bool RunningOrderBoard::ClassKeeps(const RaceModel& model, int competitor) const
{
    const TCompetitorInfo& car = model.ViewCompetitors()[competitor];
    if (Checks.ExcludeOtherClasses)
        return car.ClassName == model.ReferenceCompetitor.ClassName ||
               (Checks.IncludeClassLeaders && car.ClassPosition == 1);
    return Checks.classChecked && Checks.classChecked(car.ClassName);
}

// Writes the next row and counts it in `rows`. DisplayOrder must already be long enough, which
// BuildDisplayOrder ensures by sizing it to the whole track order first.
void RunningOrderBoard::AddRow(const RaceModel& model, int competitor, int pass, int start, int32_t gap, int& rows)
{
    const TCompetitorInfo& c = model.ViewCompetitors()[competitor];
    ++rows;
    TRunningOrderDetail& row = DisplayOrder[rows];
    row.Number = c.Number;
    if (!c.DriverName.isEmpty())
        row.DriverName = Checks.ShowLastName ? DriverAfterFirstBlank(c.DriverName) : c.DriverName;
    else
        row.DriverName = Checks.ShowLastName ? c.LastName : c.FirstName + QLatin1Char(' ') + c.LastName;
    row.Gap = gap;
    row.LastLine = c.Telemetry.LastLine;
    row.LineElapsed = c.Telemetry.LineElapsed;
    row.LineTrackStatus = c.Telemetry.LineTrackStatus;
    row.Lap = c.CurrentLapIndex;
    // A lap time of 900000 with a divisor of 10 gives 90.0; max() keeps a divisor of 0 from being
    // used.
    row.LastLap = Checks.ShowSpeed ? c.LastLapSpeed
                                   : double(c.LastLapTime) / 1000.0 / std::max(model.CurrentSession.TimeDivisor, 1);
    // A hidden window counts as live, so projected ranks are used even with LiveRank off.
    const bool live = Checks.LiveRank || !WindowVisible;
    row.Position = live ? c.LiveProjectedRank : c.Position;
    row.Status = c.Status == QLatin1String("Active") ? QStringLiteral("T") : QStringLiteral("P");
    if (live && (pass != 1 || c.ProjectedClassRank > 0))
        row.ClassPosition = c.ProjectedClassRank;
    else
        row.ClassPosition = c.ClassPosition;
    row.ClassName = c.ClassName;
    row.ClassLapsDown = c.ClassDiffInLaps;
    row.FrozenLapsDown = c.ShownClassDiffInLaps;
    row.FrozenLapped = c.LapHighlight;
    row.LapsSincePit = c.Laps - int32_t(c.LastPitLap & 0xffffffff);

    // Ahead of the class leader in the caution order of a race.
    bool around = false;
    const TSessionInfo& session = model.ViewSession;
    if (pass != 3 && session.RunType == QLatin1String("R") && RunningOrderBegins(session.TrackStatus, 'Y')) {
        const ArrayOfLeaders& classes = pass == 1 && live ? model.ProjectedClassTable : model.ClassTable;
        const bool ownRules = pass == 1 && !live;
        if (c.ClassIndex >= 0 && c.ClassIndex < classes.size() &&
            (!ownRules || (c.Status == QLatin1String("Active") && c.ClassName != QLatin1String("Safety")))) {
            const int leader = classes[c.ClassIndex].LeaderIndex;
            if (leader >= 0 && leader < model.ViewCompetitors().size()) {
                const int leaderPlace = model.ViewCompetitors()[leader].TrackPosition;
                // The list begins at `start`, so in pass 1 a leader placed before `start` is
                // listed behind this car. With start 4 and the car at 6, a leader at 2 marks the
                // car and a leader at 5 does not. Pass 2 cars stand before `start` themselves, so
                // there the leader must too.
                if (pass == 1)
                    around = leaderPlace < start || c.TrackPosition < leaderPlace;
                else
                    around = leaderPlace < start && c.TrackPosition < leaderPlace;
            }
        }
    }
    row.PassAround = around;

    row.PositionChange = 0;
    const TRunningOrderArray& reference = Checks.BlendLine ? BlendLineOrder : FrozenOrder;
    if (!reference.isEmpty()) {
        const int r = IndexOfCar(reference, c.Number);
        if (r >= 0) {
            // Negative means places gained: row 3 against 5 in the reference gives -2. A Safety
            // car in row 1 takes off one more, so row 4 against 3 gives 0.
            row.PositionChange = rows - r;
            if (DisplayOrder.size() > 2 && DisplayOrder[1].ClassName == QLatin1String("Safety"))
                row.PositionChange -= 1;
        }
    }
}

// Returns false when nothing is to be redrawn, for lack of a track order or because of a pause;
// DisplayOrder then keeps its rows. A held lap returns true without a rebuild, so the existing
// rows are drawn again.
bool RunningOrderBoard::BuildDisplayOrder(RaceModel& model)
{
    const TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::LeaderTrackOrder);
    if (order.isEmpty())
        return false;
    if (Checks.Pause) {
        // A pause can span many refreshes; the test keeps the prefix from piling up.
        if (!Caption.contains(kRunningOrderPaused))
            Caption = kRunningOrderPaused + Caption;
        return false;
    }
    Caption.remove(kRunningOrderPaused);
    // Both callbacks run before the held-lap test, so that the test sees the board as they leave
    // it.
    if (Checks.StartGrid && startGridOrder)
        startGridOrder();
    if (Checks.Restart && restartOrder)
        restartOrder();
    if (HeldLap >= 0)
        return true;

    ArrayOfCompetitors& cars = model.ViewCompetitors();
    const qsizetype count = cars.size();
    const TSessionInfo& session = model.ViewSession;
    const bool race = session.RunType == QLatin1String("R");
    const bool green = RunningOrderBegins(session.TrackStatus, 'G');
    const auto valid = [&](qsizetype j) {
        const int32_t c = order[j].CompetitorIndex;
        return c >= 0 && c < count;
    };
    const auto shownCar = [&](qsizetype j) {
        return valid(j) && !HiddenCars.contains(cars[order[j].CompetitorIndex].Number);
    };

    // No track slot yields two rows: with a safety car found, passes 1 and 2 split the active cars
    // at `start` and pass 3 takes the others; without one, only pass 1 runs. The rows therefore
    // fit this size, and the surplus is cut off at the end.
    DisplayOrder.resize(order.size());
    int rows = 0;
    int32_t carried = 0;

    // A safety car on track under caution starts the list (the last one in the order).
    int start = 1;
    if (race && (RunningOrderBegins(session.TrackStatus, 'Y') || RunningOrderBegins(session.TrackStatus, 'U')))
        for (qsizetype j = 1; j < order.size(); ++j)
            if (valid(j)) {
                const TCompetitorInfo& c = cars[order[j].CompetitorIndex];
                if (c.Number.contains(QLatin1String("SC")) && c.Status == QLatin1String("Active"))
                    start = int(j);
            }

    // Brings the session clock to the unit of LineElapsed: 60 seconds with a divisor of 10 become
    // 600000.
    const double now = session.ElapsedSeconds * 1000.0 * std::max(session.TimeDivisor, 1);
    const auto emergency = [](const TCompetitorInfo& c) { return c.Number.startsWith(QLatin1Char('E')); };
    // SC cars, and E cars unless ExcludeEmergencyCars is set, are exempt from the inactivity and
    // class tests of pass 1.
    const auto openToFilter = [&](const TCompetitorInfo& c) {
        return !c.Number.startsWith(QLatin1String("SC")) && (!emergency(c) || Checks.ExcludeEmergencyCars);
    };
    // With other classes excluded, the gaps of filtered-out cars go to the next row: skipped gaps
    // of 300 and 200 and an own gap of 100 show as 600. The call clears the sum, so it may be made
    // only once for each row.
    const auto gapOf = [&](const TCompetitorInfo& c) {
        if (!Checks.ExcludeOtherClasses)
            return c.GapOnTrack;
        const int32_t gap = carried + c.GapOnTrack;
        carried = 0;
        return gap;
    };

    // Pass 1: from the start of the list to the end of the track order.
    for (qsizetype j = start; j < order.size(); ++j) {
        if (!shownCar(j))
            continue;
        const int index = order[j].CompetitorIndex;
        TCompetitorInfo& c = cars[index];
        if (green && (c.Number.startsWith(QLatin1String("SC")) || emergency(c)))
            continue;
        const bool open = openToFilter(c);
        // A car is dropped once more time has passed since its last line than its last lap took:
        // now 600000, line at 480000 and a lap of 100000 leave 120000, so it goes. Without a last
        // lap time there is nothing to compare with.
        if (Checks.HideInactive && c.LastLapTime > 0) {
            if (open && now - double(c.Telemetry.LineElapsed) > double(c.LastLapTime))
                continue;
        } else if (emergency(c) && Checks.ExcludeEmergencyCars) {
            continue;
        }
        if (open && (model.ClassTable.size() > 1 || Checks.ExcludeOtherClasses) && !ClassKeeps(model, index)) {
            carried += c.GapOnTrack;
            continue;
        }
        // Inactive cars wait for pass 3, which runs only with a safety car; without one they are
        // listed here.
        if (start > 1 && c.Status != QLatin1String("Active"))
            continue;
        AddRow(model, index, 1, start, gapOf(c), rows);
        c.MapHighlight = DisplayOrder[rows].PassAround;
    }
    if (start > 1) {
        // Pass 2: the cars between the leader and the safety car.
        for (qsizetype j = 1; j < start; ++j) {
            if (!shownCar(j))
                continue;
            const int index = order[j].CompetitorIndex;
            const TCompetitorInfo& c = cars[index];
            const bool kept = (Checks.ExcludeOtherClasses || !model.ClassTable.isEmpty()) && ClassKeeps(model, index) &&
                              !(emergency(c) && Checks.ExcludeEmergencyCars);
            if (!kept) {
                carried += c.GapOnTrack;
                continue;
            }
            if (c.Status != QLatin1String("Active"))
                continue;
            AddRow(model, index, 2, start, gapOf(c), rows);
        }
        // Pass 3: the cars in the pit lane or off track.
        for (qsizetype j = 1; j < order.size(); ++j) {
            if (!shownCar(j))
                continue;
            const int index = order[j].CompetitorIndex;
            const TCompetitorInfo& c = cars[index];
            if (c.Status == QLatin1String("Active"))
                continue;
            const bool free =
                c.Number.startsWith(QLatin1String("SC")) || (emergency(c) && !Checks.ExcludeEmergencyCars);
            if (!free && !((Checks.ExcludeOtherClasses || !model.ClassTable.isEmpty()) && ClassKeeps(model, index)))
                continue;
            // The car's own gap is used as it is; the carried sum plays no part in this pass.
            AddRow(model, index, 3, start, c.GapOnTrack, rows);
        }
    }
    DisplayOrder.resize(rows + 1);
    return true;
}

// Replaces the whole caption. Both indices refer to CompetitorList, not to the view's list used
// for the rows, and one that is out of range drops its half of the text.
void RunningOrderBoard::SetLastCarCaption(const RaceModel& model)
{
    const int found = FindSafetyCar(model);
    const ArrayOfCompetitors& cars = model.CompetitorList;
    const int checker = model.CurrentSession.FirstCarCheckerIndex;
    const bool foundValid = found >= 0 && found < cars.size();
    const bool checkerValid = checker >= 0 && checker < cars.size();
    if (foundValid && checkerValid)
        Caption = QStringLiteral("First Car Checker: ") + cars[checker].Number + QStringLiteral(" Last Car On Lap: ") +
                  cars[found].Number;
    else if (foundValid)
        Caption = QStringLiteral("Last Car On Lap: ") + cars[found].Number;
    else if (checkerValid)
        Caption = QStringLiteral("First Car Checker: ") + cars[checker].Number;
    else
        Caption = QStringLiteral("Running Order");
}

void RunningOrderBoard::Refresh(RaceModel& model, ResultsGrid& grid, const RunningOrderFillSettings& settings)
{
    // Leaving here during a pause also keeps the caption with its prefix from being replaced
    // below.
    if (!BuildDisplayOrder(model))
        return;
    Fill(model, grid, settings);
    if (Checks.ShowLastCarOnLap)
        SetLastCarCaption(model);
}

namespace {

// A row of a blend-line order written from the car that crossed the line.
void WriteCrossingRow(TRunningOrderDetail& row, const TCompetitorInfo& c)
{
    // The driver name and class fields are not written: a moved row keeps its own, and an appended
    // one has the defaults.
    row.Number = c.Number;
    row.Gap = c.GapOnTrack;
    row.LastLine = c.Telemetry.LastLine;
    row.LineElapsed = c.Telemetry.LineElapsed;
    row.LineTrackStatus = c.Telemetry.LineTrackStatus;
    row.Lap = c.Laps;
    row.Position = c.Position;
    row.Status = c.Status == QLatin1String("Active") ? QStringLiteral("T") : QStringLiteral("P");
}

} // namespace

// Puts the crossing car in the last row. An unlisted car is appended at any time, but a listed one
// moves only while there is a frozen order.
void RunningOrderBoard::PitInCrossing(const RaceModel& model, const TCompetitorInfo& c)
{
    if (BlendLineOrder.isEmpty())
        return;
    TRunningOrderArray& order = BlendLineOrder;
    const int i = IndexOfCar(order, c.Number);
    int target = 0;
    if (i < 0) {
        order.append(TRunningOrderDetail{});
    } else {
        if (FrozenOrder.isEmpty())
            return;
        // The car goes to the back.
        order.move(i, order.size() - 1);
    }
    target = int(order.size()) - 1;
    if (i == 1) {
        // A new leader: most laps, then furthest round the lap, then the earlier crossing there.
        const ArrayOfCompetitors& cars = model.ViewCompetitors();
        const TArrayOfScoreboard& track = ViewOrdering(model, &RaceModel::TrackOrder);
        int best = -1;
        // Starting at -1 lets a car with 0 laps become the best.
        int32_t laps = -1;
        int32_t line = 0;
        int64_t elapsed = 0;
        for (qsizetype j = 1; j < track.size(); ++j) {
            const int32_t index = track[j].CompetitorIndex;
            if (index < 0 || index >= cars.size())
                continue;
            const TCompetitorInfo& car = cars[index];
            const bool better =
                car.Laps > laps || (car.Laps == laps && car.Telemetry.LineIndex > line) ||
                (car.Laps == laps && car.Telemetry.LineIndex == line && car.Telemetry.LineElapsed < elapsed);
            if (better) {
                best = index;
                laps = car.Laps;
                line = car.Telemetry.LineIndex;
                elapsed = car.Telemetry.LineElapsed;
            }
        }
        if (best >= 0) {
            // Each turn sends row 1 behind the others, leaving out the car in `target`. If A
            // leaves the lead of A B C D, the rows are B C D A; with D leading, two turns give D B
            // C A. If the leader is not among them, target - 1 turns restore the order they had.
            const QString& leader = cars[best].Number;
            // Rows 1 to target - 1 turn round in cyclic order until the leader stands first.
            for (int turn = 1; turn < target && order[1].Number != leader; ++turn)
                order.move(1, target - 1);
        }
    }
    WriteCrossingRow(order[target], c);
}

// Puts the crossing car right behind the car one place ahead of it in the leader track order,
// whose slots are taken as track positions, or in row 1 if it leads.
void RunningOrderBoard::BlendLineCrossing(const RaceModel& model, const TCompetitorInfo& c, ResultsGrid& grid,
                                          const RunningOrderFillSettings& settings)
{
    if (BlendLineOrder.isEmpty())
        return;
    TRunningOrderArray& order = BlendLineOrder;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const TArrayOfScoreboard& leaderOrder = ViewOrdering(model, &RaceModel::LeaderTrackOrder);
    const auto numberAt = [&](qsizetype slot) {
        if (slot < 0 || slot >= leaderOrder.size())
            return QString();
        const int32_t index = leaderOrder[slot].CompetitorIndex;
        return index >= 0 && index < cars.size() ? cars[index].Number : QString();
    };
    const bool leads = c.TrackPosition <= 1 || (leaderOrder.size() > 1 && c.Number == numberAt(1));
    const auto indexOrAppend = [&] {
        int i = IndexOfCar(order, c.Number);
        if (i < 0) {
            order.append(TRunningOrderDetail{});
            i = int(order.size()) - 1;
        }
        return i;
    };
    int target = 1;
    if (leads) {
        order.move(indexOrAppend(), 1);
    } else {
        // Searched before indexOrAppend, so a failed search adds no row. A later append goes to
        // the end and leaves p valid.
        const int p = IndexOfCar(order, numberAt(c.TrackPosition - 1));
        if (p < 0) {
            Caption = QStringLiteral("Could not find prior Car");
            return;
        }
        const int i = indexOrAppend();
        // The move takes the car out before putting it back. Coming from behind, it goes to p + 1.
        // Coming from ahead, it makes the prior car slip to p - 1: with p = 5 and i = 2 the prior
        // car ends in 4 and this one in 5.
        if (i > p) {
            order.move(i, p + 1);
            target = p + 1;
        } else {
            order.move(i, p);
            target = p;
        }
    }
    WriteCrossingRow(order[target], c);
    FillBlendLine(model, grid, settings);
    if (Checks.BlendLine)
        Caption = QStringLiteral("BlendedFreeze at: ") +
                  FormatSeconds(double(c.Telemetry.LineElapsed) / 1000.0 / std::max(model.ViewSession.TimeDivisor, 1),
                                true, 4);
}

// Copies only into an empty order, so later calls do not overwrite the crossings entered since.
void RunningOrderBoard::SeedBlendLineOrder()
{
    if (Checks.BlendLine && BlendLineOrder.isEmpty())
        BlendLineOrder = DisplayOrder;
}
