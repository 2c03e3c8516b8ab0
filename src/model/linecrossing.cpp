/*
 * Records one crossing in the car's current lap, on the timing line and in the per-line log, all
 * under the same line index. The index checks come before the first write, so a refused crossing
 * changes nothing. The lap slot and telemetry take whatever arrives last, while the held
 * lap-start, section-entry and latest-crossing times never move back.
 */
#include "model/linecrossing.h"
#include "shared/rounding.h"

bool StoreLineCrossing(RaceModel& model, TCompetitorInfo& car, int32_t lineIndex, const TCrossingInfo& crossing,
                       double arrivedAt)
{
    QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const int32_t lapIndex = car.CurrentLapIndex;
    if (lineIndex < 0 || lineIndex >= lines.size() || lapIndex < 0)
        return false;

    if (car.LapTimes.size() <= lapIndex)
        car.LapTimes.resize(lapIndex + 1);
    QList<TCrossingInfo>& lineSlots = car.LapTimes[lapIndex].Crossings;
    // Slots already filled survive; a repeat crossing in the same lap replaces its slot, while the
    // log keeps both.
    if (lineSlots.size() < lines.size())
        lineSlots.resize(lines.size());
    lineSlots[lineIndex] = crossing;

    const int64_t elapsed = crossing.ElapsedTime;
    TTelemetryData& position = car.Telemetry;
    position.LineElapsed = ClampToInt32(elapsed);
    position.LineTrackStatus = crossing.TrackStatus;
    position.LineIndex = lineIndex;

    const TTrackData& track = model.TrackModel;
    // Without the isEmpty test, a crossing with an empty TimeLine would match an unset PitSFLine.
    const bool startsLap =
        crossing.TimeLine == track.SFLine || (!track.PitSFLine.isEmpty() && crossing.TimeLine == track.PitSFLine);
    if (startsLap && elapsed > car.LapStartElapsed)
        car.LapStartElapsed = elapsed;
    if (elapsed > car.SectionEntryElapsed)
        car.SectionEntryElapsed = elapsed;
    // Lap start 90000 and section entry 125000 give 35000.
    car.LapElapsed = car.SectionEntryElapsed - car.LapStartElapsed;

    TTimeLine& line = lines[lineIndex];
    if (elapsed >= line.LastCrossingElapsed) {
        line.LastCrossingElapsed = ClampToInt32(elapsed);
        line.LastCrossingTimeOfDay = crossing.TimeOfDay;
        line.LastCrossingAt = arrivedAt;
    }
    line.LastCar = crossing.Number;
    line.AddedByRebuild = true;

    QList<TLineCrossings>& logs = model.TimeLineCrossings;
    if (logs.size() <= lineIndex)
        logs.resize(lineIndex + 1);
    TLineCrossings& log = logs[lineIndex];
    log.TimeLine = line.Name;
    log.Crossings.append(crossing);
    // Strictly later, unlike the line's test above: on equal times the earlier-logged car stays.
    if (elapsed > log.LastElapsed) {
        log.LastCar = crossing.Number;
        log.LastElapsed = elapsed;
        log.LastTimeOfDay = elapsed + model.CurrentSession.StartTimeOfDay;
    }
    return true;
}
