/*
 * Edits a car's stints by hand: changes, inserts or deletes one and keeps its neighbours in step.
 * EditStint and InsertStint refuse a reversed lap range, keep a copy of the list, apply the
 * change, fit the stints on either side and put the copy back if more stints than before end
 * before they start. DeleteStint lets a remaining stint take over the end of the one that goes.
 * RemoveEmptyPitStops and RecountStints bring pit stop counts and stint statistics up to date and
 * mark the cars they touch as changed.
 */
#include "model/stintedits.h"

#include "model/lapscans.h"
#include "model/racemodel.h"
#include "model/stints.h"

#include <algorithm>
#include <limits>

namespace {

void SetStintDuration(TStint& stint)
{
    // An end time of 0 means the stint is still open and has no duration. From 1000 to 4000 gives
    // 3000; an end before the start gives 0, not a negative time.
    stint.StintDuration = stint.EndTime > 0 ? std::max(0, stint.EndTime - stint.StartTime) : 0;
}

void SetStintStart(const TSessionInfo& session, TStint& stint, int32_t time)
{
    stint.StartTime = time;
    stint.StartTOD = ElapsedToDateTime(session, time);
    SetStintDuration(stint);
}

void SetStintEnd(const TSessionInfo& session, TStint& stint, int32_t time)
{
    stint.EndTime = time;
    stint.EndTOD = ElapsedToDateTime(session, time);
    SetStintDuration(stint);
}

void ApplyStintChange(const TSessionInfo& session, TStint& stint, const StintChange& change)
{
    // Only the members the change holds are written; the rest keep their values. Each time setter
    // recomputes the duration, so it is right after either one or both.
    if (change.StartLap)
        stint.StartLap = *change.StartLap;
    if (change.StartTime)
        SetStintStart(session, stint, *change.StartTime);
    if (change.Driver)
        stint.DriverName = *change.Driver;
    if (change.EndLap)
        stint.EndLap = *change.EndLap;
    if (change.EndTime)
        SetStintEnd(session, stint, *change.EndTime);
}

// The neighbours of stint s give way to it.
void FitStintNeighbours(const RaceModel& model, TCompetitorInfo& car, int s)
{
    const TSessionInfo& session = model.CurrentSession;
    // The reference stays good because both callers have written to car.Stints since copying it,
    // so the list is no longer shared and the writes below do not detach it.
    const TStint& stint = car.Stints.at(s);
    if (s >= 1) {
        TStint& previous = car.Stints[s - 1];
        // A stint that now starts on lap 10 cuts a previous one ending on lap 12 back to lap 9.
        if (previous.EndLap >= stint.StartLap)
            previous.EndLap = stint.StartLap - 1;
        if (previous.EndTime >= stint.StartTime) {
            // Reads the end lap just shortened above, so the pit-in crossing is the one of the
            // stint's new last lap. Without such a crossing it ends where this stint starts.
            const std::optional<int32_t> pitIn = LapLineCrossing(car, previous.EndLap, model.PitInLineIndex);
            SetStintEnd(session, previous, pitIn.value_or(stint.StartTime));
        }
    }
    if (s + 1 < car.Stints.size()) {
        TStint& next = car.Stints[s + 1];
        // An end on lap 15 moves a next stint starting on lap 14 to lap 16.
        if (stint.EndLap >= next.StartLap)
            next.StartLap = stint.EndLap + 1;
        if (next.StartTime >= stint.EndTime) {
            const std::optional<int32_t> pitOut = LapLineCrossing(car, next.StartLap, model.PitOutLineIndex);
            SetStintStart(session, next, pitOut.value_or(stint.EndTime));
        }
    }
}

} // namespace

int64_t StintDayUnits(const TSessionInfo& session)
{
    // A TimeDivisor of 0, its value before it is set, counts as 1: 86,400,000 units a day, or
    // 864,000,000 with a divisor of 10.
    return int64_t(86400000) * std::max(1, session.TimeDivisor);
}

std::optional<int32_t> LapLineCrossing(const TCompetitorInfo& car, int32_t lap, int line)
{
    if (line < 0 || lap < 0 || lap >= car.LapTimes.size())
        return std::nullopt;
    const QList<TCrossingInfo>& crossings = car.LapTimes.at(lap).Crossings;
    // An elapsed time of 0 means the line was not crossed. One too large for the stint's 32-bit
    // times counts as none, since narrowing would garble it.
    if (line >= crossings.size() || crossings.at(line).ElapsedTime <= 0 ||
        crossings.at(line).ElapsedTime > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(crossings.at(line).ElapsedTime);
}

int FindStint(const TCompetitorInfo& car, int32_t startLap, int32_t endLap, const QString& driver)
{
    // All three values must match exactly; among duplicates the first wins.
    for (int i = 0; i < car.Stints.size(); ++i) {
        const TStint& stint = car.Stints.at(i);
        if (stint.StartLap == startLap && stint.EndLap == endLap && stint.DriverName == driver)
            return i;
    }
    return -1;
}

bool EndsBeforeItStarts(const TStint& stint)
{
    // An open stint has neither end and is never counted. Once one end is set both are compared,
    // so a stint from 5000 with end lap 12 but end time 0 counts as reversed.
    const bool closed = stint.EndLap >= 1 || stint.EndTime > 0;
    return closed && (stint.EndLap < stint.StartLap || stint.EndTime < stint.StartTime);
}

namespace {

// Callers compare this count before and after an edit, so a stint that was already reversed does
// not block other edits.
qsizetype StintsEndingBeforeTheyStart(const QList<TStint>& stints)
{
    return std::count_if(stints.begin(), stints.end(), [](const TStint& s) { return EndsBeforeItStarts(s); });
}

} // namespace

bool EndsBeforeStart(const TStint& stint, const StintChange& change)
{
    const int32_t start = change.StartLap.value_or(stint.StartLap);
    const int32_t end = change.EndLap.value_or(stint.EndLap);
    // An end lap of 0 is an open stint and passes.
    return end >= 1 && end < start;
}

bool EditStint(const RaceModel& model, TCompetitorInfo& car, int index, const StintChange& change)
{
    if (index < 0 || index >= car.Stints.size() || EndsBeforeStart(car.Stints.at(index), change))
        return false;
    const QList<TStint> before = car.Stints;
    ApplyStintChange(model.CurrentSession, car.Stints[index], change);
    FitStintNeighbours(model, car, index);
    // A stint left ending before it starts (a neighbour cut back too far) takes the change back.
    if (StintsEndingBeforeTheyStart(car.Stints) > StintsEndingBeforeTheyStart(before)) {
        car.Stints = before;
        return false;
    }
    return true;
}

int InsertStint(const RaceModel& model, TCompetitorInfo& car, int index, const StintChange& change)
{
    if (index < 0 || index >= car.Stints.size() || EndsBeforeStart(car.Stints.at(index), change))
        return -1;
    const QList<TStint> before = car.Stints;
    // Copied by value, because inserting can move the list's storage. Inserting into a stint of
    // laps 1 to 20 with a new start lap 11 gives a copy of 11 to 20, and fitting the neighbours
    // cuts the original to 1 to 10.
    const TStint copy = car.Stints.at(index);
    car.Stints.insert(index + 1, copy);
    ApplyStintChange(model.CurrentSession, car.Stints[index + 1], change);
    FitStintNeighbours(model, car, index + 1);
    if (StintsEndingBeforeTheyStart(car.Stints) > StintsEndingBeforeTheyStart(before)) {
        car.Stints = before;
        return -1;
    }
    return index + 1;
}

bool DeleteStint(TCompetitorInfo& car, int index)
{
    if (index < 0 || index >= car.Stints.size())
        return false;
    const TStint gone = car.Stints.at(index);
    if (index >= 1) {
        TStint& previous = car.Stints[index - 1];
        // Deleting laps 11 to 20 after a stint of 1 to 10 leaves one stint of 1 to 20, so no laps
        // fall out of the list.
        previous.EndLap = gone.EndLap;
        previous.DriverName = gone.DriverName;
        previous.EndTime = gone.EndTime;
        previous.EndTOD = gone.EndTOD;
        previous.EndRank = gone.EndRank;
        SetStintDuration(previous);
        car.Stints.removeAt(index);
    } else if (car.Stints.size() >= 2 && car.Stints.at(1).StartLap >= 1) {
        // The first stint has none before it, so its record keeps its start, takes the second's
        // end, and the second record is removed instead.
        const TStint second = car.Stints.at(1);
        TStint& first = car.Stints[0];
        // The end lap goes with the end time: the first stint ends where the second did.
        first.EndLap = second.EndLap;
        first.EndTime = second.EndTime;
        first.EndTOD = second.EndTOD;
        first.EndRank = second.EndRank;
        SetStintDuration(first);
        car.Stints.removeAt(1);
    } else {
        car.Stints.removeAt(0);
    }
    return true;
}

int RemoveEmptyPitStops(RaceModel& model)
{
    int changed = 0;
    for (int index = 0; index < model.CompetitorList.size(); ++index) {
        const QList<TSectionTimes>& visits = model.CompetitorList.at(index).PitLaneTimes;
        if (std::none_of(visits.begin(), visits.end(), [](const TSectionTimes& v) { return v.SectionTime == 0; }))
            continue;
        // Taken only for a car that changes: non-const access may detach the list, which the check
        // above avoids by reading through at().
        TCompetitorInfo& car = model.CompetitorList[index];
        car.PitLaneTimes.removeIf([](const TSectionTimes& v) { return v.SectionTime == 0; });
        car.PitStops = car.PitLaneTimes.size();
        model.Changes.markCar(index, CarChangeSections);
        // Counts cars, not the visits removed.
        ++changed;
    }
    return changed;
}

void RecountStints(RaceModel& model, TCompetitorInfo& car)
{
    ForgetLapScans(model, car);
    CalculateStintStatistics(model, car);
    // The index comes from the car's address, so `car` must be an element of CompetitorList.
    // constData() does not detach the list, which would move its elements away from `car`.
    const qsizetype index = &car - model.CompetitorList.constData();
    if (index >= 0 && index < model.CompetitorList.size())
        model.Changes.markCar(int32_t(index), CarChangeEntry | CarChangeStanding);
}
