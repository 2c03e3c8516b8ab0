// What a line crossing does after its row is logged: the car's place on the track and the
// pit-lane events at the lines (fresh crossings only), the rolling lap, the crossing history of
// the line with the passes a late crossing reveals, and the team car's copy.

#include "feed/crossingmessage.h"
#include "feed/tallyrig.h"
#include "model/competitorregistry.h"
#include "model/crossingprocessing.h"
#include "model/flagletters.h"
#include "model/listsizing.h"
#include "model/rankrules.h"
#include "model/rollinglap.h"
#include "model/stints.h"
#include "model/teamcarwrite.h"
#include "model/tracklookups.h"
#include "model/trackorder.h"
#include "shared/asciitext.h"
#include "shared/rounding.h"
#include "shared/textassign.h"

namespace {

// The car's time at line j of lap `lap`; 0 when the car has no such crossing.
int64_t TimeAtLine(const TCompetitorInfo& car, int32_t lap, qsizetype j)
{
    if (lap < 0 || lap >= car.LapTimes.size())
        return 0;
    const QList<TCrossingInfo>& lineSlots = car.LapTimes.at(lap).Crossings;
    return j >= 0 && j < lineSlots.size() ? lineSlots.at(j).ElapsedTime : 0;
}

// The section the car is in after crossing the line: the first active section of some length
// that starts at it (away from pit-lane ends, unless the line is a pit line); else the next
// active section after the current one with the same start line; else 0.
void FindCurrentSection(const RaceModel& model, TCompetitorInfo& car, const TTimeLine& line)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    const auto endsInPit = [&](const TSectionData& s) { return s.EndLine.contains(QLatin1Char('P')); };
    for (const int32_t i : SectionsStartingAt(sections, line.Name)) {
        const TSectionData& s = sections.at(i);
        if (s.Active && s.Length != 0 && (line.IsPitLine || !endsInPit(s))) {
            car.Telemetry.CurrentSection = i;
            return;
        }
    }
    int32_t& current = car.Telemetry.CurrentSection;
    if (current < 0)
        return;
    if (current >= sections.size()) {
        current = 0;
        return;
    }
    const QString& start = sections.at(current).StartLine;
    for (qsizetype i = current + 1; i < sections.size(); ++i) {
        if (IsSameText(sections.at(i).StartLine, start) && sections.at(i).Active) {
            current = static_cast<int32_t>(i);
            return;
        }
    }
    current = 0;
}

// Pit-in commitment, pit stops at the pit-in line and a new stint at the pit-out line.
void PitLaneEvents(CrossingMessage& m)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    const QString& name = m.LineName;
    if (!model.PitInCommit.isEmpty() && name == model.PitInCommit) {
        car.PitInCommitElapsed = ClampToInt32(m.Elapsed);
        car.PitInCommitStatus = m.TrackStatus;
        if (model.CurrentSession.PitState != 0)
            car.PitInCommitStatus += QChar(model.CurrentSession.PitState);
        if (m.TrackStatus == QLatin1String("Y"))
            m.Context.Tallyrig.CrossingStatusText =
                QStringLiteral("Car ") + m.Number + QStringLiteral(" Crossed PIC under Caution.");
    }
    const bool running = FlagIn(m.TrackStatus, "GKRY");
    if (running && !model.PitInLineName.isEmpty() && name == model.PitInLineName &&
        model.TrackModel.PitSFLine == model.TrackModel.SFLine)
        ++car.PitStops;
    if (running && !model.PitOutLineName.isEmpty() && name == model.PitOutLineName) {
        if (car.Stints.isEmpty() || car.Stints.constLast().EndTime > 0 || car.Status != QLatin1String("Active"))
            StartStint(model, car, car.Telemetry.LineElapsed, car.CurrentLapIndex, -1, car.Position);
    }
}

// The car's place on the track after a fresh crossing of a line with a known distance.
void PlaceOnTrack(CrossingMessage& m)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    TTelemetryData& position = car.Telemetry;
    position.LineElapsed = ClampToInt32(m.Elapsed);
    position.LastEstimateTime = m.Context.Now();
    AssignText(position.LastLine, m.LineName);
    position.CurrentTimeLine = m.Line;
    position.LineIndex = m.Line;

    PitLaneEvents(m);

    const TTimeLine& line = model.TrackModel.TimeLines.at(m.Line);
    position.CurrentGroupLine = line.TrackLine == line.Name ? m.Line : FindTimeLine(model, line.TrackLine, false);
    AssignText(position.LineTrackStatus, m.TrackStatus);

    QList<TCrossingInfo>& lineSlots = LapOfCar(car, m.Lap).Crossings;
    if (lineSlots.size() <= m.Line)
        ResizeExactly(lineSlots, model.TrackModel.TimeLines.size());
    lineSlots[m.Line] = m.Crossing;

    UpdateGapOnTrackText(model, car);
    position.EstimatedDistance = line.Distance;
    FindCurrentSection(model, car, line);

    ComputeTrackOrder(model, false);
    car.LapTimes[m.Lap].Crossings[m.Line].TrackPosition = car.TrackPosition;
    m.Crossing.TrackPosition = car.TrackPosition;
    UpdateCompetitorSections(model, car, false);
}

// The lap of a late crossing: the first lap the car had not completed when it was made.
int32_t LateCrossingLap(const TCompetitorInfo& car, int64_t elapsed)
{
    int32_t k = car.CurrentLapIndex;
    while (k > 0 && k < car.LapTimes.size() &&
           (car.LapTimes.at(k).ElapsedTime == 0 || car.LapTimes.at(k).ElapsedTime > elapsed))
        --k;
    return k + 1;
}

// A crossing filed earlier at this line but made later than ours, by car `other` on its lap n:
// when that car was ahead at the line before (in its lap n, else at the last line of lap n - 1),
// ours passed it in between.
void CountPass(CrossingMessage& m, const QString& otherNumber, int32_t n)
{
    RaceModel& model = m.Context.Model;
    const int32_t otherIndex = FindCompetitor(model, otherNumber, false);
    if (otherIndex < 0)
        return;
    TCompetitorInfo& other = model.CompetitorList[otherIndex];
    TCompetitorInfo& car = *m.Car;
    const qsizetype lineCount = model.TrackModel.TimeLines.size();

    int64_t theirs = 0;
    int64_t ours = 0;
    qsizetype j = m.Line - 1;
    while (j >= 0 && TimeAtLine(other, n, j) == 0)
        --j;
    if (j >= 0) {
        theirs = TimeAtLine(other, n, j);
        ours = TimeAtLine(car, m.Lap, j);
    } else if (n > 0) {
        j = lineCount - 1;
        while (j >= 0 && TimeAtLine(other, n - 1, j) == 0)
            --j;
        if (j < 0)
            return;
        theirs = TimeAtLine(other, n - 1, j);
        ours = TimeAtLine(car, m.Lap - 1, j);
    }
    if (theirs == 0 || ours == 0 || theirs >= ours)
        return;
    if (n >= other.LapTimes.size() || m.Lap < 0 || m.Lap >= car.LapTimes.size())
        return;

    ++other.LapTimes[n].TimesPassed;
    ++car.LapTimes[m.Lap].PassesMade;
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        if (sections.at(s).EndLine != m.LineName)
            continue;
        if (s < car.LapTimes.at(m.Lap).Sections.size())
            ++car.LapTimes[m.Lap].Sections[s].PassesMade;
        if (s < other.LapTimes.at(n).Sections.size())
            ++other.LapTimes[n].Sections[s].TimesPassed;
    }
}

// Files the crossing in the line's history in order of elapsed time, counting passes in races.
void KeepHistory(CrossingMessage& m)
{
    RaceModel& model = m.Context.Model;
    LineCrossingHistory& history = model.CrossingHistory;
    history.EnsureLines(model.TrackModel.TimeLines.size());
    TLineHistory& line = history.Line(m.Line);
    if (m.Elapsed > line.LastElapsed) {
        line.LastElapsed = m.Elapsed;
        line.LastCrossingTimeOfDay = m.Elapsed + model.CurrentSession.StartTimeOfDay;
        AssignText(line.LastCar, m.Number);
        AssignText(line.LineName, m.LineName);
    }

    const TCrossingInfo& rec = m.Crossing;
    TCrossingEntry entry;
    entry.ElapsedTime = rec.ElapsedTime;
    entry.TimeOfDay = rec.TimeOfDay;
    entry.GapOnTrack = ClampToInt32(rec.GapOnTrack);
    entry.Lap = rec.Lap;
    entry.PushToPass = rec.PushToPass;
    entry.TrackPosition = rec.TrackPosition;
    entry.Number = history.Intern(rec.Number);
    entry.PriorCar = history.Intern(rec.PriorCar);
    entry.TrackStatus = history.InternShort(rec.TrackStatus);
    entry.CrossingStatus = history.InternShort(rec.CrossingStatus);
    entry.Source = history.InternShort(rec.Source);

    const bool race = IsRaceSession(model.CurrentSession);
    history.Insert(m.Line, entry, [&](const TCrossingEntry& moved) {
        if (race)
            CountPass(m, history.Text(moved.Number), moved.Lap);
    });
}

} // namespace

void PlaceCrossing(CrossingMessage& m)
{
    RaceModel& model = m.Context.Model;
    TCompetitorInfo& car = *m.Car;
    const bool fresh = model.CurrentSession.StartTimeOfDay < 0 || m.Elapsed > car.Telemetry.LineElapsed || m.Lap < 3;
    // Placed on the track: the track order was rebuilt, and only this car's fields are written
    // from there to the live projected order at the end of the rolling lap.
    bool placed = false;
    if (fresh) {
        placed = model.TrackModel.TimeLines.at(m.Line).Distance > -1.0;
        if (placed)
            PlaceOnTrack(m);
    } else {
        m.Lap = LateCrossingLap(car, m.Elapsed);
    }
    UpdateRollingLap(model, car, placed);
    KeepHistory(m);

    if (!model.TeamCars.isEmpty() && car.Number == model.TeamCars.section(QLatin1Char(','), 0, 0).trimmed())
        TakeReferenceCopy(model, car);
}
