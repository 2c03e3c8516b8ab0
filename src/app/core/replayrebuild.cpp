#include "app/core/replayrebuild.h"

#include "model/bestsections.h"
#include "model/classpositions.h"
#include "model/crossingprocessing.h"
#include "model/fastlapedit.h"
#include "model/orderings.h"
#include "model/projections.h"
#include "model/racemodel.h"
#include "model/rankorders.h"
#include "model/rankrules.h"
#include "model/rollinglap.h"
#include "model/runningorder.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "model/trackorder.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int64_t MsPerDay = 86400000;

double Seconds(int64_t units, int32_t divisor)
{
    return static_cast<double>(units) / 1000.0 / static_cast<double>(divisor);
}

// The flag period in force at the target: the last one that began (at a known elapsed time) by
// then; before the first of them the last of the leading periods without a start time. -1 for an
// empty flag history.
qsizetype FlagPeriodAt(const ArrayOfFlagInfo& flags, int64_t target)
{
    qsizetype i = flags.size() - 1;
    while (i > 0) {
        if (flags.at(i).Elapsed != 0 && flags.at(i).Elapsed <= target)
            break;
        --i;
    }
    if (i == 0 && flags.at(0).Elapsed == 0) {
        qsizetype firstTimed = 0;
        while (firstTimed < flags.size() && flags.at(firstTimed).Elapsed == 0)
            ++firstTimed;
        i = std::max<qsizetype>(firstTimed - 1, 0);
    }
    return i;
}

// The session as of the target: elapsed time, then the clock, flag and lap figures.
void RebuildSession(RaceModel& model, int64_t target)
{
    const TSessionInfo& live = model.CurrentSession;
    TSessionInfo& replay = model.ReplayState.Session;
    replay = live;
    const int32_t divisor = SessionTimeDivisor(live);
    replay.ElapsedSeconds = Seconds(target, divisor);
    replay.ElapsedText = FormatSeconds(replay.ElapsedSeconds, true, replay.TimeDigits);

    const ArrayOfFlagInfo& flags = model.FlagHistory;
    const qsizetype period = FlagPeriodAt(flags, target);
    if (period < 0 || period >= flags.size())
        return; // no flag history: the clock fields keep their live values

    // The totals as they stood when the period began.
    const TFlagInfo& flag = flags.at(period);
    replay.LastFlagChangeElapsed = Seconds(flag.Elapsed, divisor);
    replay.TrackStatus = flag.TrackStatus;
    replay.GreenTime = Seconds(flag.GreenTime, divisor);
    replay.YellowTime = Seconds(flag.YellowTime, divisor);
    replay.RedTime = Seconds(flag.RedTime, divisor);
    replay.LeadChanges = flag.LeadChanges;
    replay.AverageSpeed = flag.AverageSpeed;

    // Green and yellow laps: the laps the leader completed before the target, by the flag of each.
    replay.GreenLaps = 0;
    replay.YellowLaps = 0;
    const QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    qsizetype lap = 1;
    for (; lap < chart.size(); ++lap) {
        const QList<TLapInfo>& entries = chart.at(lap);
        if (entries.size() <= 1)
            break;
        const TLapInfo& leader = entries.at(1);
        // A lap no car has completed yet holds empty slots.
        if (leader.Number.isEmpty() || leader.ElapsedTime >= target)
            break;
        if (leader.TrackStatus == QLatin1String("Y"))
            ++replay.YellowLaps;
        else
            ++replay.GreenLaps;
    }
    // `lap` is the leader's lap in progress.
    const int64_t completed = lap - 1;
    replay.CurrentLap = ClampToInt32(lap);
    if (live.TotalLaps > 0)
        replay.LapsToGo = ClampToInt32(std::max<int64_t>(live.TotalLaps - completed, 0));

    // The clock: the time of day in the live unit (milliseconds x divisor) and as date-time.
    const int64_t targetMs = target / divisor;
    const double startDay = live.StartDateTime;
    const int64_t startMs = std::llround((startDay - std::floor(startDay)) * static_cast<double>(MsPerDay));
    const int64_t dayMs = ((startMs + targetMs) % MsPerDay + MsPerDay) % MsPerDay;
    replay.TimeOfDayMs = dayMs * divisor;
    replay.TimeOfDayText = FormatClockTime(static_cast<double>(dayMs) / static_cast<double>(MsPerDay));
    if (live.StartDateTime > 0)
        replay.TimeOfDay = live.StartDateTime + static_cast<double>(targetMs) / static_cast<double>(MsPerDay);

    replay.RemainingSeconds = std::max(0.0, replay.SessionLength - replay.ElapsedSeconds);
    replay.TimeRemainingText = FormatSeconds(replay.RemainingSeconds, true, 0);
}

// The last timing line the car crossed on `lapRecord` before the target: of the lines crossed (a
// line not crossed has elapsed 0) the one crossed latest before the target, the first of equal
// times; -1 when there is none. A lap's crossings are kept by timing line, not by time: the
// start/finish slot holds the crossing that ended the lap before (the one that ends this lap is
// stored on the next), so the lap in progress holds every line crossed since its start.
qsizetype LastCrossingBefore(const TLapTimes& lapRecord, int64_t target)
{
    const QList<TCrossingInfo>& crossings = lapRecord.Crossings;
    qsizetype found = -1;
    for (qsizetype j = 0; j < crossings.size(); ++j) {
        const int64_t elapsed = crossings.at(j).ElapsedTime;
        if (elapsed > 0 && elapsed < target && (found < 0 || elapsed > crossings.at(found).ElapsedTime))
            found = j;
    }
    return found;
}

// Whether lap `lap` of the list holds a line crossed at or after the target (a line not crossed
// has elapsed 0).
bool CrossedAtOrAfter(const TLapTimesArray& laps, qsizetype lap, int64_t target)
{
    if (lap >= laps.size())
        return false;
    const QList<TCrossingInfo>& crossings = laps.at(lap).Crossings;
    return std::any_of(crossings.begin(), crossings.end(), [target](const TCrossingInfo& crossing) {
        return crossing.ElapsedTime > 0 && crossing.ElapsedTime >= target;
    });
}

// The pit stops the car had made by the target: its count less the pit-lane visits entered after
// the target (a visit without an entry time by the lap it was made on). Stops the feed counted
// beyond the visits are the car's pit laps ("P") that no visit stands for, the latest first: one
// completed after the target was not yet made then; a stop that no such lap stands for was made
// before the laps the session holds. Never below none.
int64_t PitStopsBy(const TCompetitorInfo& live, qsizetype completedLaps, double targetDateTime)
{
    const QList<TSectionTimes>& visits = live.PitLaneTimes;
    int64_t later = std::count_if(visits.begin(), visits.end(), [&](const TSectionTimes& visit) {
        return visit.EntryDateTime > 0 ? visit.EntryDateTime >= targetDateTime : visit.Lap > completedLaps;
    });
    const TLapTimesArray& laps = live.LapTimes;
    int64_t unvisited = live.PitStops - visits.size();
    for (qsizetype lap = std::min<qsizetype>(live.Laps, laps.size() - 1); lap > completedLaps && unvisited > 0; --lap) {
        const bool visited =
            std::any_of(visits.begin(), visits.end(), [lap](const TSectionTimes& visit) { return visit.Lap == lap; });
        if (laps.at(lap).Status == QLatin1String("P") && !visited) {
            --unvisited;
            ++later;
        }
    }
    return std::max<int64_t>(live.PitStops - later, 0);
}

// The car's best lap as it stood with `fastLap` its fast lap: the record of that lap, the live
// best lap where that is the live fast lap (a lap the feed named that no record holds), else none.
TLapTimes BestLapOf(const TCompetitorInfo& live, int32_t fastLap)
{
    if (fastLap == live.FastLap)
        return live.BestLap;
    return fastLap >= 1 && fastLap < live.LapTimes.size() ? live.LapTimes.at(fastLap) : TLapTimes();
}

// The gap-on-track text the car showed at the target: the live crossing writes it from its gap when
// the car is running and the gap is known, and keeps the one before otherwise, so it is that of the
// car's latest crossing before the target with a gap (of its lap in progress or the two before);
// none before such a crossing.
void GapOnTrackTextAt(const RaceModel& model, const TLapTimesArray& laps, qsizetype completed, int64_t target,
                      TCompetitorInfo& car)
{
    car.GapOnTrackText.clear();
    if (!IsActiveStatus(car))
        return;
    const TCrossingInfo* latest = nullptr;
    for (qsizetype lap = std::max<qsizetype>(completed - 1, 0); lap <= completed + 1 && lap < laps.size(); ++lap)
        for (const TCrossingInfo& crossing : laps.at(lap).Crossings)
            if (crossing.ElapsedTime > 0 && crossing.ElapsedTime < target && crossing.GapOnTrack > 0 &&
                (!latest || crossing.ElapsedTime > latest->ElapsedTime))
                latest = &crossing;
    if (!latest)
        return;
    const int32_t gap = car.GapOnTrack;
    car.GapOnTrack = ClampToInt32(latest->GapOnTrack);
    UpdateGapOnTrackText(model, car);
    car.GapOnTrack = gap;
}

// The fast lap the projection of a rebuilt car's lap in progress goes by: the live crossing that
// ended a lap was projected before the lap's message named it, from the fast lap of the laps
// before.
struct FastLapBefore
{
    bool EndedLastLap = false; // the car's last crossing before the target ended its last lap
    int32_t Lap = 0;
    int64_t Time = 0;
};

// Cuts the copy `car` of the live record `live` back to the target. False when the car was running
// at the target and its lap in progress holds no crossing before it.
bool CutBack(RaceModel& model, const TCompetitorInfo& live, TCompetitorInfo& car, int64_t target, FastLapBefore& before)
{
    car = live;
    car.FastLap = 0;
    car.LastPitLap = 0;
    car.OffTrack = false;
    car.FastTime = 0;
    car.LapsLed = 0;

    // Both read through const references, so the shared lap list is never unshared.
    const TLapTimesArray& laps = live.LapTimes;
    qsizetype lap = 1;
    for (; lap <= live.Laps && lap < laps.size() && laps.at(lap).ElapsedTime < target; ++lap) {
        const TLapTimes& record = laps.at(lap);
        before.Lap = car.FastLap;
        before.Time = car.FastTime;
        if (record.Position == 1)
            ++car.LapsLed;
        if (record.Status == QLatin1String("P"))
            car.LastPitLap = lap;
        // Only a timed lap can be the fastest; the first of equal times wins.
        if (record.LapTime >= 1 && (car.FastTime < 1 || record.LapTime < car.FastTime)) {
            car.FastLap = ClampToInt32(lap);
            car.FastTime = record.LapTime;
        }
    }

    const qsizetype k = lap - 1;
    // A fastest lap of the session completed by the target was the fastest by then too, also where
    // the feed gave it and no timed lap record holds it (a recording that begins with laps run).
    if (live.FastLap >= 1 && live.FastLap <= k && live.FastTime >= 1) {
        car.FastLap = live.FastLap;
        car.FastTime = live.FastTime;
        if (live.FastLap < k) {
            before.Lap = live.FastLap;
            before.Time = live.FastTime;
        }
    }
    car.BestLap = BestLapOf(live, car.FastLap);
    car.Laps = ClampToInt32(k);
    // The car's overall best by then, which the overall order goes by: the better of its time
    // from earlier sessions and its fast lap.
    car.OverallBestTime = BestOfPracticeAndFast(car);
    // The crossings' date-time of the target.
    const TSessionInfo& session = model.CurrentSession;
    car.PitStops = PitStopsBy(live, k, StartDateTimeOf(session) + double(target) / double(UnitsPerDay(session)));
    car.CurrentLapIndex = ClampToInt32(k + 1);
    car.PreviousPosition = k > 0 && k - 1 < laps.size() ? laps.at(k - 1).Position : ClampToInt32(live.StartPosition);

    bool crossingFound = true;
    if (k < laps.size()) {
        const TLapTimes& last = laps.at(k);
        car.ElapsedTime = last.ElapsedTime;
        car.TimeOfDay = last.TimeOfDay;
        car.LastLapTime = last.LapTime;
        car.ClassPosition = last.ClassPosition;
        // Running at the target: the car completed a lap after it, or crossed a line of the lap it
        // was on after it (its live lap in progress).
        const bool running = live.Laps > k || CrossedAtOrAfter(laps, k + 1, target);
        if (running) {
            // Where on its lap in progress.
            car.Status = QStringLiteral("Active");
            // The lap in progress; before its first crossing, the line that ended the lap before.
            qsizetype onLap = k + 1;
            qsizetype j = onLap < laps.size() ? LastCrossingBefore(laps.at(onLap), target) : -1;
            if (j < 0) {
                onLap = k;
                j = LastCrossingBefore(laps.at(onLap), target);
            }
            const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
            if (j < 0) {
                crossingFound = false;
            } else if (j < lines.size()) {
                const TCrossingInfo& crossing = laps.at(onLap).Crossings.at(j);
                const TTimeLine& line = lines.at(j);
                TTelemetryData& position = car.Telemetry;
                position.CurrentTimeLine = ClampToInt32(j);
                position.CurrentGroupLine = FindTimeLine(model, line.TrackLine, false);
                position.LastLine = line.Name;
                position.LineElapsed = ClampToInt32(crossing.ElapsedTime);
                position.LineTrackStatus = crossing.TrackStatus.text();
                car.SectionEntryElapsed = crossing.ElapsedTime;
                car.LapStartElapsed = LapStartBefore(model.TrackModel, laps, k + 1, target);
                car.GapOnTrack = ClampToInt32(crossing.GapOnTrack);
                car.PriorCar = crossing.PriorCar;
                // Where on the lap: at the line (the live crossing puts the car there).
                position.EstimatedDistance = line.Distance;
                before.EndedLastLap = k >= 1 && crossing.ElapsedTime == last.ElapsedTime;
                // As the crossing left the live car: a pit crossing of the pit-out line is out of it.
                if (crossing.CrossingStatus == QLatin1StringView("P") && InPitLane(model, ClampToInt32(j)))
                    car.Status = QStringLiteral("In Pit");
                GapOnTrackTextAt(model, laps, k, target, car);
            }
        } else {
            car.Status = live.Status;
        }
        car.TrackStatus = last.TrackStatus;
        car.DriverName = last.DriverName;
        car.Tire = last.Tire;
        // At the wheel on the lap in progress: the driver its record names (after a change of
        // drivers in the pit, the one who took over), else the one of the lap before.
        if (running && k + 1 < laps.size() && !laps.at(k + 1).DriverName.isEmpty())
            car.DriverName = laps.at(k + 1).DriverName;
    } else {
        car.Status = live.Status;
    }

    UpdateTrackPosition(model, car);
    ProjectLapsToGo(model, car);
    // Its best sections as they stood: a section of its lap in progress run after the moment is
    // not one of them yet.
    RecalculateBestSectionsBy(model, car, target);
    return crossingFound;
}

// The projected lap of a cut-back car as the live crossing decoder made it at the car's last crossing
// before the target; a car running without a crossing before the target, or on its first lap (no
// lap to project from), has none yet.
void ProjectAtLastCrossing(const RaceModel& model, const TReplayState& replay, const TCompetitorInfo& live,
                           TCompetitorInfo& car, bool crossed, const FastLapBefore& before)
{
    if (!crossed || car.Laps == 0) {
        car.ProjectedLapTime = 0;
        car.LiveDelta = 0;
        car.LiveDeltaKnown = false;
        car.ProjectedBestTime = ClampToInt32(car.FastTime);
        return;
    }
    // The rolling lap of the end of the session is none of the moment's: it is measured again at
    // the last crossing, or there is none.
    car.RollingLapTime = 0;
    if (!before.EndedLastLap) {
        ProjectLapInProgress(model, car, replay.Competitors, replay.MainOrder, replay.OverallRankOrder);
        return;
    }
    TLapTimes bestLap = BestLapOf(live, before.Lap);
    WithFastLapBefore(car, before.Lap, before.Time, &bestLap, [&] {
        ProjectLapInProgress(model, car, replay.Competitors, replay.MainOrder, replay.OverallRankOrder);
    });
}

// The replayed running order of a race in which no car has completed a lap by the target: the order
// the cars crossed the lines in by then (the projected order of the moment), then the cars that had
// crossed none in their start order.
void PlaceInCrossingOrder(RaceModel& model, int64_t target)
{
    TReplayState& replay = model.ReplayState;
    const ArrayOfCompetitors& live = model.CompetitorList;
    const auto crossedBy = [&](qsizetype n) {
        const TLapTimesArray& laps = live.at(n).LapTimes;
        for (qsizetype lap = 0; lap < 2 && lap < laps.size(); ++lap)
            if (LastCrossingBefore(laps.at(lap), target) >= 0)
                return true;
        return false;
    };
    ArrayOfCompetitors& cars = replay.Competitors;
    for (TCompetitorInfo& car : cars)
        car.Position = 0;
    TArrayOfScoreboard order;
    ResetOrdering(order);
    const auto place = [&](qsizetype index) {
        const int32_t at = PlacesInOrdering(order) + 1;
        SetOrderingEntry(order, at, static_cast<int32_t>(index), 0);
        cars[index].Position = at;
    };
    const TArrayOfScoreboard& crossing = replay.LiveProjectedOrder;
    for (qsizetype k = 1; k < crossing.size(); ++k) {
        const int32_t index = crossing.at(k).CompetitorIndex;
        if (index >= 0 && index < cars.size() && index < live.size() && crossedBy(index) &&
            cars.at(index).Position == 0)
            place(index);
    }
    std::vector<qsizetype> waiting;
    for (qsizetype n = 0; n < cars.size(); ++n)
        if (cars.at(n).Position == 0 && !cars.at(n).ActiveNumber.isEmpty())
            waiting.push_back(n);
    std::stable_sort(waiting.begin(), waiting.end(), [&](qsizetype a, qsizetype b) {
        const int64_t sa =
            cars.at(a).StartPosition > 0 ? cars.at(a).StartPosition : std::numeric_limits<int32_t>::max();
        const int64_t sb =
            cars.at(b).StartPosition > 0 ? cars.at(b).StartPosition : std::numeric_limits<int32_t>::max();
        return sa < sb;
    });
    for (const qsizetype n : waiting)
        place(n);
    replay.MainOrder = order;
}

} // namespace

void RebuildReplayState(RaceModel& model, int64_t target, QStringList* carsWithoutCrossing)
{
    TReplayState& replay = model.ReplayState;
    replay.Active = true;
    // What the per-car steps and the orderings also write into the model as a whole (the recomputed
    // bests' change flag, the leader's projection lap time, the team car's reference copy) belongs
    // to the replayed moment, not to the live data: it is put back afterwards.
    const bool bestSectionsChanged = model.Changes.BestSectionsChanged;
    const int32_t projectionLapTime = model.ProjectionLapTime;
    const TCompetitorInfo referenceCompetitor = model.ReferenceCompetitor;

    RebuildSession(model, target);
    // The classes' best lap times are those of the cut-back cars (ComputeClassPositions below).
    replay.ClassTable = model.ClassTable;
    for (TClassLeader& leader : replay.ClassTable)
        leader.BestTime = 0;

    const ArrayOfCompetitors& live = model.CompetitorList;
    replay.Competitors.resize(live.size());
    model.setViewSource(ViewSource::Replay);
    model.ViewSession = replay.Session;
    thread_local std::vector<FastLapBefore> fastLapsBefore;
    fastLapsBefore.assign(live.size(), FastLapBefore{});
    thread_local std::vector<bool> crossed;
    crossed.assign(live.size(), false);
    for (qsizetype n = 0; n < live.size(); ++n) {
        TCompetitorInfo& car = replay.Competitors[n];
        crossed[n] = CutBack(model, live.at(n), car, target, fastLapsBefore[n]);
        if (!crossed[n] && carsWithoutCrossing)
            carsWithoutCrossing->append(live.at(n).Number);
    }

    // The orderings over the copies: each goes into the replay state's list of its name.
    // The running order starts from the live one, the feed's, not from what an earlier rebuild or
    // none left: a race whose leader has completed no lap keeps that order, and the same moment
    // gives the same order whatever was shown before it.
    replay.MainOrder = model.MainOrder;
    PointViews(model);
    replay.MainOrder.resize(live.size() + 1);
    ComputeViewOrderings(model);
    // The lap in progress of each car projected as at its last crossing before the target, against
    // the reference car and the leader of the moment; then the projected order again.
    for (qsizetype n = 0; n < live.size(); ++n)
        ProjectAtLastCrossing(model, replay, live.at(n), replay.Competitors[n], crossed[n], fastLapsBefore[n]);
    ComputeLiveProjectedRank(model);
    // Before any car completed a lap the feed has placed none by its laps: the cars stand in the
    // order they crossed the lines in, which is the start order before any crossing.
    if (IsRaceSession(replay.Session) && std::none_of(replay.Competitors.begin(), replay.Competitors.end(),
                                                      [](const TCompetitorInfo& car) { return car.Laps > 0; })) {
        PlaceInCrossingOrder(model, target);
        PointViews(model);
    }
    // The class places in the recounted order, as the live places are numbered after each lap.
    ComputeClassPositions(model);
    // The gap and difference texts the live window showed are the feed's of each car's last
    // completed lap, which the running order's recount from elapsed times does not give again;
    // before its first lap a car has none.
    for (qsizetype n = 0; n < live.size(); ++n) {
        TCompetitorInfo& car = replay.Competitors[n];
        const TLapTimesArray& laps = live.at(n).LapTimes;
        const bool held = car.Laps > 0 && car.Laps < laps.size();
        car.GapText = held ? laps.at(car.Laps).GapText : QString();
        car.DiffText = held ? laps.at(car.Laps).DiffText : QString();
    }
    // The session's and the classes' best sections as the laps run by then had made them.
    SessionBestsRunBy(model, replay.Competitors, target, replay.SessionBestSections, replay.ClassTable);
    PointViews(model);
    model.Changes.BestSectionsChanged = bestSectionsChanged;
    model.ProjectionLapTime = projectionLapTime;
    model.ReferenceCompetitor = referenceCompetitor;
    // Every window shows another moment now and rebuilds from the views.
    model.Changes.markSession(SessionChangeViewReplaced);
}

bool KeepReplayStateOnLiveList(RaceModel& model)
{
    const TReplayState& replay = model.ReplayState;
    if (!replay.Active)
        return false;
    const ArrayOfCompetitors& live = model.CompetitorList;
    const ArrayOfCompetitors& copies = replay.Competitors;
    bool sameSlots = copies.size() == live.size();
    for (qsizetype n = 0; sameSlots && n < live.size(); ++n)
        sameSlots = copies.at(n).Number == live.at(n).Number;
    if (sameSlots)
        return false;
    // The replayed moment, in the units of the target it was rebuilt at.
    const double units = 1000.0 * SessionTimeDivisor(model.CurrentSession);
    RebuildReplayState(model, std::max<int64_t>(std::llround(replay.Session.ElapsedSeconds * units), 0));
    return true;
}

void ComputeViewOrderings(RaceModel& model)
{
    ComputeRunningOrder(model);
    ComputeNonTowRank(model);
    ComputeOverallRank(model);
    ComputeLiveProjectedRank(model);
    ComputeLastLapRank(model);
    ComputeTrackOrder(model, false);
    // What the orderings wrote into the viewed session (the leader, the session lap, the fastest
    // non-tow car) belongs to the session the views were taken from.
    WriteBackViewSession(model);
    model.ShareViewOrderBack();
}

std::optional<int> ReplayBarPosition(const RaceModel& model, int64_t target, int maximum)
{
    const TSessionInfo& live = model.CurrentSession;
    if (live.ElapsedSeconds <= 0)
        return std::nullopt;
    const double whole = live.ElapsedSeconds * 1000.0 * SessionTimeDivisor(live);
    const double position = std::trunc(static_cast<double>(target) / whole * maximum);
    return static_cast<int>(
        std::clamp(position, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QString ReplayTargetText(const RaceModel& model, int64_t target)
{
    return FormatSeconds(Seconds(target, SessionTimeDivisor(model.CurrentSession)), true, 0);
}

QString ReplayCostText(double milliseconds, const QTime& now)
{
    return QStringLiteral("Took ") + QString::number(std::llround(milliseconds)) + QStringLiteral(" ms at ") +
           now.toString(QStringLiteral("h:mm:ss.zzz"));
}

QString NoLineCrossingText(const QString& number, const QTime& now)
{
    return QStringLiteral("No Line Crossing Found for Car #") + number + QStringLiteral(" @ ") +
           now.toString(QStringLiteral("h:mm:ss.zzz"));
}

ReplayRebuild::ReplayRebuild(RaceModel& model, std::mutex& inputLock) : model_(model), inputLock_(inputLock) {}

bool ReplayRebuild::Active() const
{
    return model_.ReplayState.Active;
}

QString ReplayRebuild::TargetText(int64_t target) const
{
    return ReplayTargetText(model_, target);
}

QString ReplayRebuild::GoToDefaultText() const
{
    const std::lock_guard<std::mutex> lock(inputLock_);
    return FormatSeconds(model_.ReplayState.Session.ElapsedSeconds, true, model_.CurrentSession.TimeDigits);
}

std::optional<int64_t> ReplayRebuild::Target(const ReplayRequest& request) const
{
    const TSessionInfo& live = model_.CurrentSession;
    const double units = 1000.0 * SessionTimeDivisor(live);
    double target = 0;
    switch (request.Sender) {
    case ReplaySender::GoTo: {
        const std::optional<double> seconds = ReadTimeText(request.GoToText.trimmed());
        if (!seconds)
            return std::nullopt;
        target = *seconds * units;
        break;
    }
    case ReplaySender::PositionBar:
        target = request.Maximum > 0
                     ? static_cast<double>(request.Position) / request.Maximum * live.ElapsedSeconds * units
                     : 0.0;
        break;
    case ReplaySender::Timer:
        target = (model_.ReplayState.Session.ElapsedSeconds * 1000.0 +
                  static_cast<double>(request.Interval) * request.Speed) *
                 SessionTimeDivisor(live);
        break;
    }
    // The replayed moment never passes the live one: a step or a typed time beyond it shows the
    // live time (the bar cannot pass its end).
    if (request.Sender != ReplaySender::PositionBar && live.ElapsedSeconds > 0)
        target = std::min(target, live.ElapsedSeconds * units);
    // Far beyond any session either way; the conversion stays defined.
    constexpr double limit = 1e15;
    return static_cast<int64_t>(std::trunc(std::clamp(target, -limit, limit)));
}

ReplayOutcome ReplayRebuild::SetReplayElapsedTime(const ReplayRequest& request)
{
    QElapsedTimer clock;
    clock.start();
    ReplayOutcome outcome;
    const std::lock_guard<std::mutex> lock(inputLock_);
    const std::optional<int64_t> target = Target(request);
    if (!target) {
        ShowLive();
        outcome.Result = ReplayOutcome::Kind::InvalidTime;
        return outcome;
    }
    outcome.Target = *target;
    if (*target < 0) {
        ShowLive();
        outcome.Result = ReplayOutcome::Kind::Live;
        return outcome;
    }
    RebuildReplayState(model_, *target, &outcome.CarsWithoutCrossing);
    outcome.Result = ReplayOutcome::Kind::Rebuilt;
    if (request.Sender != ReplaySender::PositionBar)
        outcome.BarPosition = ReplayBarPosition(model_, *target, request.Maximum);
    outcome.Milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return outcome;
}

std::optional<int> ReplayRebuild::CurrentBarPosition(int maximum) const
{
    const std::lock_guard<std::mutex> lock(inputLock_);
    const TSessionInfo& live = model_.CurrentSession;
    // The live data stand at the end of the bar.
    if (!model_.ReplayState.Active)
        return live.ElapsedSeconds > 0 ? std::optional<int>(maximum) : std::nullopt;
    const double units = 1000.0 * SessionTimeDivisor(live);
    return ReplayBarPosition(model_, static_cast<int64_t>(model_.ReplayState.Session.ElapsedSeconds * units), maximum);
}

void ReplayRebuild::GoLive()
{
    const std::lock_guard<std::mutex> lock(inputLock_);
    ShowLive();
}

void ReplayRebuild::ShowLive()
{
    model_.ReplayState.Active = false;
    PointViews(model_);
    model_.Changes.markSession(SessionChangeViewReplaced);
}
