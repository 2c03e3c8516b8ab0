// Pit-lane visits and the stints opened and closed at the timing lines.

#include "model/crossingsteps.h"
#include "model/stints.h"
#include "model/tracklookups.h"
#include "shared/rounding.h"

namespace crossing_detail {

namespace {

// Refreshes the running stint with nothing new.
void RefreshStint(RaceModel& model, TCompetitorInfo& car)
{
    UpdateStint(model, car, QString(), -1, -1, -1, -1, -1.0);
}

// The lap a car pits on, from its crossing into the pit lane: the lap the crossing ended when it is
// a start/finish line's (the crossing that ends lap j is stored on lap j + 1), else the lap in
// progress. The stint it ends holds that lap, and the next stint starts on the lap after it.
int32_t InLapOf(const RaceModel& model, const TCrossingInfo& crossing, int32_t lap)
{
    return IsStartFinishLine(model.TrackModel, crossing.TimeLine) && lap >= 1 ? lap - 1 : lap;
}

bool PitLaneCounts(const TSessionInfo& session, const QString& flag)
{
    return session.ElapsedSeconds > 0 && FlagIn(flag, "GRY");
}

} // namespace

void EnterPitLane(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, const TCrossingInfo& crossing)
{
    if (!PitLaneCounts(model.CurrentSession, crossing.TrackStatus))
        return;
    QList<TSectionTimes>& visits = car.PitLaneTimes;
    qsizetype k = 0;
    while (k < visits.size() && visits.at(k).Lap != lap)
        ++k;
    if (k == visits.size()) {
        visits.append(TSectionTimes());
        car.PitStops = visits.size();
    }
    TSectionTimes& visit = visits[k];
    visit.Lap = lap;
    visit.SectionName = car.LapTimes.at(lap).Sections.at(section).SectionName;
    visit.EntryTime = ClampToInt32(crossing.TimeOfDay);
    visit.EntryDateTime = crossing.CrossingTime;
    visit.TrackStatus = crossing.TrackStatus;
    visit.GapOnTrack = ClampToInt32(crossing.GapOnTrack);
    visit.PriorCar = crossing.PriorCar;
    if (k == visits.size() - 1) {
        // Into the pit lane: the running stint ends here.
        RefreshStint(model, car);
        EndStint(model, car, ClampToInt32(crossing.ElapsedTime), InLapOf(model, crossing, car.CurrentLapIndex), -1.0,
                 -1, -1);
    }
}

void ExitPitLane(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t section, const TCrossingInfo& crossing)
{
    const TSessionInfo& session = model.CurrentSession;
    if (!PitLaneCounts(session, session.TrackStatus))
        return;
    QList<TSectionTimes>& visits = car.PitLaneTimes;
    if (visits.isEmpty() || (visits.last().SectionTime > 0 && visits.last().ElapsedTime < crossing.ElapsedTime)) {
        visits.append(TSectionTimes());
        car.PitStops = visits.size();
    }
    qsizetype k = visits.size() - 1;
    while (k >= 0 && visits.at(k).Lap > lap)
        --k;
    const TSectionTimes& lapSection = car.LapTimes.at(lap).Sections.at(section);
    if (k >= 0) {
        TSectionTimes& visit = visits[k];
        visit.SectionName = lapSection.SectionName;
        visit.ElapsedTime = ClampToInt32(crossing.ElapsedTime);
        visit.TimeOfDay = crossing.TimeOfDay;
        visit.ExitTime = ClampToInt32(crossing.TimeOfDay);
        visit.ExitDateTime = crossing.CrossingTime;
        visit.GapOnTrack = ClampToInt32(crossing.GapOnTrack);
        visit.PriorCar = crossing.PriorCar;
        // The pit-lane time from the times of day, or across midnight from the date-times; a
        // time longer than the session has run is no time.
        if (lapSection.EntryTime > 0 && visit.ExitTime > lapSection.EntryTime) {
            visit.SectionTime = visit.ExitTime - lapSection.EntryTime;
        } else if (visit.ExitDateTime > visit.EntryDateTime) {
            const int64_t time =
                TruncToInt64((visit.ExitDateTime - visit.EntryDateTime) * double(UnitsPerDay(session)));
            const double sessionTime = session.ElapsedSeconds * 1000.0 * SessionTimeDivisor(session);
            visit.SectionTime = double(time) > sessionTime ? 0 : ClampToInt32(time);
        }
        if (visit.Lap == 0)
            visit.Lap = lap;
        visit.Status = crossing.CrossingStatus;
        if (visit.TrackStatus.isEmpty())
            visit.TrackStatus = crossing.TrackStatus;
    } else {
        car.PitStops = visits.size();
    }

    // Refuelled: the fuel count of the lap starts again.
    if (car.LapTimes.size() > car.Laps && !FlagIn(lapSection.TrackStatus, "R") &&
        lapSection.SectionTime > model.MinimumPitStopTime && car.LapTimes.at(lap).FuelUsed > 0)
        car.LapTimes[lap].FuelUsed = 0;
    if (car.LastPitLap < lap)
        car.LastPitLap = lap;
}

void RunStintHooks(RaceModel& model, TCompetitorInfo& car, const TCrossingInfo& crossing)
{
    const QString& line = crossing.TimeLine;
    if (line.isEmpty())
        return;
    if (line == model.TrackModel.SFLine)
        RefreshStint(model, car);
    const bool running = !FlagIn(car.TrackStatus, "KC");
    const int32_t elapsed = ClampToInt32(crossing.ElapsedTime);
    if (line == model.PitInLineName && running)
        EndStint(model, car, elapsed, InLapOf(model, crossing, crossing.Lap), -1.0, -1, -1);
    if (line == model.PitOutLineName && running && !FlagIn(crossing.TrackStatus, "K")) {
        if (car.Stints.isEmpty() || car.Stints.last().EndTime > 0 || car.Status != QLatin1String("Active")) {
            StartStint(model, car, elapsed, crossing.Lap, -1.0, -1);
        } else if (car.Stints.last().StartLap == crossing.Lap) {
            // Out again on the lap the stint began: it begins here instead.
            TStint& stint = car.Stints.last();
            stint.StartTime = elapsed;
            stint.StartLap = crossing.Lap;
            // A date-time as every stint start holds one (the session's day with the time).
            stint.StartTOD = ElapsedToDateTime(model.CurrentSession, elapsed);
            RefreshStint(model, car);
        }
    }
}

} // namespace crossing_detail
