// Rebuilding a car's sections from the crossings stored in its laps.

#include "model/bestsections.h"
#include "model/crossingsteps.h"
#include "model/lapscans.h"
#include "model/tracklookups.h"
#include "shared/rounding.h"

#include <algorithm>

namespace crossing_detail {

namespace {

// The crossing in slot `line` of lap `lap`, or none.
const TCrossingInfo* CrossingAt(const TCompetitorInfo& car, qsizetype lap, int line)
{
    if (lap < 0 || lap >= car.LapTimes.size())
        return nullptr;
    const QList<TCrossingInfo>& lineSlots = car.LapTimes.at(lap).Crossings;
    return line >= 0 && line < lineSlots.size() ? &lineSlots.at(line) : nullptr;
}

int64_t ElapsedAt(const TCompetitorInfo& car, qsizetype lap, int line)
{
    const TCrossingInfo* crossing = CrossingAt(car, lap, line);
    return crossing ? crossing->ElapsedTime : 0;
}

// The end of a section that lap `lap` entered at `start` and did not end after it, when the car
// crossed a start/finish line (the track's or the pit lane's: `finishLines`) inside the section,
// as on the pit lane's "PIT" section across its own start/finish line: the decoder then stored the
// end on the next lap. It is the next lap's end crossing when that lap was opened after `start`,
// the end crossing follows the opening and the lap has no start crossing of its own before it (the
// live path completes the entered section with it likewise). Else none.
const TCrossingInfo* EndOnTheNextLap(const TCompetitorInfo& car, qsizetype lap, int startLine, int endLine,
                                     int64_t start, const int (&finishLines)[2])
{
    const TCrossingInfo* end = CrossingAt(car, lap + 1, endLine);
    if (!end || end->ElapsedTime <= start)
        return nullptr;
    const int64_t opened = std::max(ElapsedAt(car, lap + 1, finishLines[0]), ElapsedAt(car, lap + 1, finishLines[1]));
    if (opened <= start || opened >= end->ElapsedTime)
        return nullptr;
    const int64_t ownStart = ElapsedAt(car, lap + 1, startLine);
    return ownStart > 0 && ownStart <= end->ElapsedTime ? nullptr : end;
}

} // namespace

void RebuildCompetitorSections(RaceModel& model, TCompetitorInfo& car)
{
    ForgetLapScans(model, car);
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    const qsizetype n = sections.size();
    QList<TSectionTimes>& bests = car.BestSections.Sections;
    bests.resize(n);
    const TTrackData& track = model.TrackModel;
    const int finishLines[2] = {FindTimeLine(model, track.SFLine, false), FindTimeLine(model, track.PitSFLine, false)};
    for (qsizetype i = 0; i < n; ++i) {
        const TSectionData& section = sections.at(i);
        bests[i].SectionTime = 0;
        const int startLine = FindTimeLine(model, section.StartLine, false);
        const int endLine = FindTimeLine(model, section.EndLine, false);
        if (startLine < 0 || endLine < 0)
            continue;
        // A section that ends at a start/finish line, the track's or the pit lane's, ends with the
        // crossing that opened the next lap: the decoder stores it there.
        const int endLapOffset = IsStartFinishLine(model.TrackModel, section.EndLine) ? 1 : 0;
        qsizetype endTakenFrom = -1; // the lap whose end crossing the lap before it took
        for (qsizetype j = 0; j < car.LapTimes.size(); ++j) {
            const TCrossingInfo* startCrossing = CrossingAt(car, j, startLine);
            const TCrossingInfo* endCrossing = CrossingAt(car, j + endLapOffset, endLine);
            const int64_t start = startCrossing ? startCrossing->ElapsedTime : -1;
            if (endLapOffset == 0 && start > 0 && !(endCrossing && endCrossing->ElapsedTime > start)) {
                if (const TCrossingInfo* later = EndOnTheNextLap(car, j, startLine, endLine, start, finishLines)) {
                    endCrossing = later;
                    endTakenFrom = j + 1;
                }
            }
            const int64_t end = endCrossing ? endCrossing->ElapsedTime : -1;
            if (end <= 0 || (start <= 0 && (j != 1 || j == endTakenFrom)))
                continue;
            // An end crossed before the start belongs to an earlier pass (the pit-out crossing of
            // the stop on the lap before, say): this lap has no end yet, and a time of 0 would
            // become the car's best section.
            if (end < start)
                continue;
            // Copies: the lap's own lists are written below.
            const TCrossingInfo entry = startCrossing ? *startCrossing : TCrossingInfo();
            const TCrossingInfo exit = *endCrossing;
            const int64_t entryMark = std::max<int64_t>(start, 0);

            TLapTimes& lap = car.LapTimes[j];
            if (lap.Sections.size() != n)
                lap.Sections.resize(n);
            TSectionTimes& s = lap.Sections[i];
            s.Lap = static_cast<int32_t>(j);
            s.SectionName = section.Name;
            s.SectionTime = ClampToInt32(end - entryMark);
            s.EntryTime = ClampToInt32(entryMark);
            s.EntryDateTime = entry.CrossingTime;
            s.ExitTime = ClampToInt32(end);
            s.PriorCar = exit.PriorCar;
            s.GapOnTrack = ClampToInt32(exit.GapOnTrack);
            s.TimeOfDay = exit.TimeOfDay;
            s.Status = exit.CrossingStatus;
            s.TrackStatus = exit.TrackStatus;
            s.ExitDateTime = exit.CrossingTime;
            // The crossing's elapsed time, as the live path stores it.
            if (s.ElapsedTime == 0)
                s.ElapsedTime = ClampToInt32(end);
            if (model.IgnoreInLapSectionTimes && lap.Status != QLatin1String("T"))
                continue;
            TSectionTimes& best = bests[i];
            if (best.SectionTime <= 0 || best.SectionTime > s.SectionTime)
                best = s;
        }
    }
    int64_t optimal = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (IsOptimalLapSection(sections.at(i)))
            optimal += bests.at(i).SectionTime;
    car.BestSections.LapTime = optimal;
    if (car.FastLap >= 0 && car.FastLap < car.LapTimes.size())
        car.BestLap = car.LapTimes.at(car.FastLap);
}

} // namespace crossing_detail
