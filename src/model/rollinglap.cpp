#include "model/rollinglap.h"

#include "model/rankorders.h"
#include "model/rankrules.h"
#include "model/rollinglapsteps.h"
#include "model/timeunits.h"
#include "shared/rounding.h"

#include <algorithm>

using namespace rollinglap_detail;

namespace rollinglap_detail {

const TCompetitorInfo* CarAtPlace(const ArrayOfCompetitors& cars, const TArrayOfScoreboard& order, qsizetype place)
{
    if (place < 1 || place >= order.size())
        return nullptr;
    const int32_t index = order.at(place).CompetitorIndex;
    if (index < 0 || index >= cars.size())
        return nullptr;
    return &cars.at(index);
}

const TCompetitorInfo* CarAtPlace(const RaceModel& model, const TArrayOfScoreboard& order, qsizetype place)
{
    return CarAtPlace(model.CompetitorList, order, place);
}

} // namespace rollinglap_detail

namespace {

// The comparison laps measured up to the same point as the lap in progress.
struct LapProgress
{
    int64_t ownBest = 0;       // the car's best lap
    int64_t referenceLap = 0;  // the session's reference lap (LeaderLastLap)
    int64_t referenceBest = 0; // the reference car's best lap
    bool ownMeasured = false;  // ownBest was measured on the best lap itself
    bool lapMeasured = true;   // the lap in progress was measured from its start
};

template <class List> bool Holds(const List& list, qsizetype index)
{
    return index >= 0 && index < list.size();
}

// The time of section `i` of a lap when above 0, else 0.
int64_t TimeOfSection(const TLapTimes& lap, qsizetype i)
{
    return Holds(lap.Sections, i) ? std::max<int64_t>(lap.Sections.at(i).SectionTime, 0) : 0;
}

// The elapsed time of crossing slot `line` of a lap; -1 when it has no such slot.
int64_t CrossingElapsed(const TLapTimes& lap, qsizetype line)
{
    return Holds(lap.Crossings, line) ? lap.Crossings.at(line).ElapsedTime : -1;
}

// From the start of a lap record to its crossing `at` of some line.
int64_t IntoLap(const TLapTimes& lap, int64_t at)
{
    return at - (lap.ElapsedTime - lap.LapTime);
}

// Section mode: the completed sections of kind "S" of the lap in progress.
LapProgress MeasureBySections(const RaceModel& model, TCompetitorInfo& car, const TCompetitorInfo* reference)
{
    LapProgress p;
    const qsizetype inProgress = qsizetype(car.Laps) + 1;
    if (!Holds(car.LapTimes, inProgress))
        return p;
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    const TLapTimes& lap = car.LapTimes.at(inProgress);
    int64_t elapsed = 0;
    int64_t ownDelta = 0;
    int64_t referenceDelta = 0;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const int64_t t = TimeOfSection(lap, i);
        if (sections.at(i).Name.isEmpty() || t <= 0 || !sections.at(i).Kind.contains(QLatin1Char('S')))
            continue;
        elapsed += t;
        if (model.LeaderLastLap.LapTime >= 1)
            p.referenceLap += TimeOfSection(model.LeaderLastLap, i);
        const int64_t own = TimeOfSection(car.BestLap, i);
        if (car.BestLap.Lap >= 1 && own > 0) {
            ownDelta += t - own;
            p.ownBest += own;
        }
        const int64_t other = reference ? TimeOfSection(reference->BestLap, i) : 0;
        if (other > 0) {
            referenceDelta += t - other;
            p.referenceBest += other;
        }
    }
    car.LapElapsed = elapsed;
    p.ownMeasured = p.ownBest > 0;
    car.OwnSectionDelta = ClampToInt32(ownDelta);
    car.ReferenceDelta = ClampToInt32(referenceDelta);
    return p;
}

// Crossing mode: the elapsed times of the crossings at the car's last timing line.
LapProgress MeasureByCrossings(const RaceModel& model, TCompetitorInfo& car, const TCompetitorInfo* reference)
{
    LapProgress p;
    // A car with laps (from the scoreboard) that has not crossed a start/finish line since the
    // program joined: the start of its lap is unknown, so is how far into the lap it is.
    if (car.LapStartElapsed <= 0 && car.Laps > 0) {
        car.LapElapsed = 0;
        p.lapMeasured = false;
        return p;
    }
    const qsizetype line = car.Telemetry.CurrentTimeLine;
    car.LapElapsed = car.SectionEntryElapsed - car.LapStartElapsed;
    p.referenceLap = std::max<int64_t>(CrossingElapsed(model.LeaderLastLap, line), 0);
    const TLapTimes& best = car.BestLap;
    const int64_t own = CrossingElapsed(best, line);
    p.ownMeasured = best.LapTime >= 1 && best.ElapsedTime >= 1 && own > 0;
    p.ownBest = p.ownMeasured ? IntoLap(best, own) : car.LapElapsed;
    const int64_t other = reference ? CrossingElapsed(reference->BestLap, line) : -1;
    if (other > 0) {
        p.referenceBest = IntoLap(reference->BestLap, other);
        car.ReferenceDelta = ClampToInt32(car.LapElapsed - p.referenceBest);
    }
    return p;
}

// The time since the car crossed its last timing line one lap earlier.
void UpdateRollingLapTime(const RaceModel& model, TCompetitorInfo& car)
{
    const qsizetype line = car.Telemetry.CurrentTimeLine;
    const int64_t now = car.Telemetry.LineElapsed;
    const qsizetype laps = car.Laps;
    const bool ownGap = car.PriorCar == car.Number;
    if (now < 1 || !Holds(car.LapTimes, laps) || !Holds(car.LapTimes.at(laps).Crossings, line)) {
        car.RollingLapTime = ownGap ? car.GapOnTrack : 0;
        return;
    }
    bool measured = false;
    if (line == model.TrackModel.SFLineIndex && Holds(car.LapTimes, laps + 1)) {
        const int64_t before = CrossingElapsed(car.LapTimes.at(laps + 1), line);
        if (before > 0 && now - before > 0) {
            car.RollingLapTime = ClampToInt32(now - before);
            measured = true;
        }
    }
    if (!measured) {
        const int64_t before = CrossingElapsed(car.LapTimes.at(laps), line);
        if (before > 0) {
            car.RollingLapTime = ClampToInt32(now - before);
            measured = true;
        }
    }
    if (measured) {
        if (car.RollingLapTime <= 0 && car.GapOnTrack > 0 && ownGap)
            car.RollingLapTime = car.GapOnTrack;
        return;
    }
    const qsizetype current = car.CurrentLapIndex;
    if (Holds(car.LapTimes, current) && Holds(car.LapTimes.at(current).Crossings, line) &&
        car.LapTimes.at(current).Crossings.at(line).PriorCar == car.Number)
        car.RollingLapTime = car.GapOnTrack;
}

// A better rolling lap becomes the car's best, with the sections and crossings it spans.
void UpdateBestRollingLap(const RaceModel& model, TCompetitorInfo& car)
{
    TLapTimes& best = car.BestRollingLap;
    if (car.Laps <= 1 || car.RollingLapTime <= 0 || (best.LapTime != 0 && best.LapTime <= car.RollingLapTime))
        return;
    best.Position = car.Position;
    best.ClassPosition = car.ClassPosition;
    best.DriverName = car.DriverName;
    best.TrackStatus = car.TrackStatus;
    best.Status = car.Status;
    best.GapOnTrack = car.GapOnTrack;
    best.MinimumGap = car.MinimumGap;
    best.MinGapOnStraights = car.MinGapOnStraights;
    best.PriorCar = car.PriorCar;
    best.MinimumGapCar = car.MinimumGapCar;
    best.Lap = car.CurrentLapIndex;
    best.LapTime = car.RollingLapTime;
    best.ElapsedTime = car.Telemetry.LineElapsed;
    const qsizetype sections = model.TrackModel.Sections.size();
    const qsizetype lines = model.TrackModel.TimeLines.size();
    if (best.Sections.size() < sections)
        best.Sections.resize(sections);
    if (best.Crossings.size() < lines)
        best.Crossings.resize(lines);

    const qsizetype current = car.CurrentLapIndex;
    if (!Holds(car.LapTimes, current))
        return;
    const TLapTimes& lap = car.LapTimes.at(current);
    const TLapTimes* before = current >= 1 ? &car.LapTimes.at(current - 1) : nullptr;
    for (qsizetype i = 0; i < sections; ++i) {
        if (TimeOfSection(lap, i) > 0)
            best.Sections[i] = lap.Sections.at(i);
        else if (before && Holds(before->Sections, i))
            best.Sections[i] = before->Sections.at(i);
    }
    const qsizetype lastLine = car.Telemetry.CurrentTimeLine;
    for (qsizetype i = 0; i < lines; ++i) {
        if (!Holds(lap.Crossings, i))
            continue;
        if (i <= lastLine)
            best.Crossings[i] = lap.Crossings.at(i);
        else if (before && Holds(before->Crossings, i))
            best.Crossings[i] = before->Crossings.at(i);
    }
}

// ProjectedLapTime and ProjectedBestTime.
void ProjectLap(const RaceModel& model, TCompetitorInfo& car, const LapProgress& p, const TCompetitorInfo* leader)
{
    const int64_t noTime = int64_t(SessionTimeDivisor(model.CurrentSession)) * 3600000;
    int64_t projected = -1;
    if (!p.lapMeasured) {
        // Nothing of the lap in progress was measured: only a rolling lap (one lap length between
        // two crossings of the same line) tells its pace.
        if (car.RollingLapTime > 0)
            projected = car.RollingLapTime;
    } else if (Holds(car.LapTimes, car.FastLap) && car.LapTimes.at(car.FastLap).LapTime > 0)
        projected = car.LapTimes.at(car.FastLap).LapTime + car.LiveDelta;
    else if (car.BestLap.LapTime > 0 && car.BestLap.LapTime < noTime)
        projected = car.BestLap.LapTime + car.LiveDelta;
    else if (leader && p.referenceBest > 0 && car.ElapsedTime > 0 && car.LapElapsed > 0)
        projected = leader->FastTime + car.LapElapsed - p.referenceBest;
    else if (car.RollingLapTime > 0)
        projected = car.RollingLapTime;
    else if (model.LeaderLastLap.LapTime > 0 && car.LapElapsed > 0)
        projected = model.LeaderLastLap.LapTime + car.LapElapsed - p.referenceLap;
    car.ProjectedLapTime = ClampToInt32(projected);
    const int64_t fast = car.FastTime;
    if (projected > 0 && fast > 0)
        car.ProjectedBestTime = ClampToInt32(std::min(projected, fast));
    else
        car.ProjectedBestTime = ClampToInt32(projected > 0 ? projected : fast);
}

} // namespace

void ProjectLapInProgress(const RaceModel& model, TCompetitorInfo& car, const ArrayOfCompetitors& cars,
                          const TArrayOfScoreboard& runningOrder, const TArrayOfScoreboard& overallOrder)
{
    if (!IsActiveStatus(car)) {
        car.ProjectedRank = 0;
        car.ProjectedLapTime = 0;
        car.OwnSectionDelta = 0;
        car.ReferenceDelta = 0;
        car.LiveDelta = 0;
        car.LiveDeltaKnown = false;
        car.ProjectedBestTime = ClampToInt32(car.FastTime);
        return;
    }
    // The reference car: first in the overall order in a race, in the running order otherwise.
    const TCompetitorInfo* reference =
        CarAtPlace(cars, IsRaceSession(model.CurrentSession) ? overallOrder : runningOrder, 1);
    const TCompetitorInfo* leader = CarAtPlace(cars, runningOrder, 1);
    car.LiveDelta = 0;
    car.LapElapsed = 0;
    car.OwnSectionDelta = 0;
    car.ReferenceDelta = 0;
    const LapProgress p =
        model.UseSectionTime ? MeasureBySections(model, car, reference) : MeasureByCrossings(model, car, reference);

    if (p.ownBest > 0)
        car.LiveDelta = ClampToInt32(car.LapElapsed - p.ownBest);
    // Without the own best lap at the same point there is nothing to compare: the delta is unknown.
    car.LiveDeltaKnown = p.ownMeasured;
    car.ProjectedLapTime = 0;
    if (car.LiveDelta == 0 && car.OwnSectionDelta != 0)
        car.LiveDelta = car.OwnSectionDelta;

    UpdateRollingLapTime(model, car);
    ProjectLap(model, car, p, leader);
}

void UpdateRollingLap(RaceModel& model, TCompetitorInfo& car, bool afterTrackOrder)
{
    ProjectLapInProgress(model, car, model.CompetitorList, model.MainOrder, model.OverallRankOrder);
    if (IsActiveStatus(car)) {
        UpdateBestRollingLap(model, car);
        if (!IsRaceSession(model.CurrentSession))
            UpdateProjectedRank(model, car);
    }
    if (afterTrackOrder)
        ComputeLiveProjectedRankAfterTrackOrder(model, car);
    else
        ComputeLiveProjectedRank(model);
}

void DeriveLiveDeltaKnown(const RaceModel& model, TCompetitorInfo& car)
{
    if (!IsActiveStatus(car)) {
        car.LiveDeltaKnown = false;
        return;
    }
    // The measure writes the lap-in-progress figures; the car keeps the ones it came with.
    TCompetitorInfo scratch = car;
    const LapProgress p =
        model.UseSectionTime ? MeasureBySections(model, scratch, nullptr) : MeasureByCrossings(model, scratch, nullptr);
    car.LiveDeltaKnown = p.ownMeasured;
}
