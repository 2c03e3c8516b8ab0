// Best sections and average section times kept as sections are completed.

#include "model/averagescans.h"
#include "model/bestsections.h"
#include "model/crossingsteps.h"
#include "shared/asciitext.h"
#include "shared/rounding.h"

#include <limits>

namespace crossing_detail {

namespace {

// Section `i` of a lap when it counts for an average: timed, and crossed on the track ("T") or by
// a running car ("Active").
const TSectionTimes* AveragedSection(const TLapTimes& lap, int32_t i)
{
    if (i >= lap.Sections.size())
        return nullptr;
    const TSectionTimes& s = lap.Sections.at(i);
    if (s.SectionTime <= 0 || (!IsAsciiText(s.Status, "T") && !IsAsciiText(s.Status, "Active")))
        return nullptr;
    return &s;
}

// Entry `i` of a list of section times, the list lengthened when needed.
TSectionTimes& SectionEntry(QList<TSectionTimes>& list, int32_t i)
{
    if (list.size() <= i)
        list.resize(i + 1);
    return list[i];
}

// The same for the session's reference lists, whose entries carry the section's name.
TSectionTimes& NamedSectionEntry(QList<TSectionTimes>& list, int32_t i, const QString& name)
{
    TSectionTimes& entry = SectionEntry(list, i);
    if (entry.SectionName.isEmpty())
        entry.SectionName = name;
    return entry;
}

// The laps a completed section's average may take: timed, crossed on the track or by a running
// car, under a green or a yellow flag.
AverageCandidate CompletedSectionCandidate(const TLapTimes& lap, int32_t i)
{
    const TSectionTimes* s = AveragedSection(lap, i);
    if (!s)
        return {};
    if (IsAsciiText(s->TrackStatus, "G"))
        return {'G', s->SectionTime};
    if (IsAsciiText(s->TrackStatus, "Y"))
        return {'Y', s->SectionTime};
    return {};
}

const AverageKind kCompletedSections{&CarLapScans::CompletedAverages, &CompletedSectionCandidate};

} // namespace

void OfferBestSection(RaceModel& model, TCompetitorInfo& car, int32_t lap, int32_t i, int32_t statusLap)
{
    if (lap < 1)
        return;
    const TSectionTimes& s = car.LapTimes.at(lap).Sections.at(i);
    if (s.SectionTime < 1 || s.TrackStatus.isEmpty())
        return;
    if (model.IgnoreInLapSectionTimes &&
        (statusLap < 0 || statusLap >= car.LapTimes.size() || !IsAsciiText(car.LapTimes.at(statusLap).Status, "T")))
        return;
    if (!FlagIn(s.TrackStatus, "GKWY"))
        return;
    TSectionTimes& best = car.BestSections.Sections[i];
    if (best.SectionTime != 0 && best.SectionTime <= s.SectionTime)
        return;
    model.Changes.BestSectionsChanged = true;
    best.SectionName = car.Number;
    best.ElapsedTime = s.ElapsedTime;
    best.TimeOfDay = s.TimeOfDay;
    best.SectionTime = s.SectionTime;
    best.Lap = s.Lap;
    best.Status = s.Status;
    best.TrackStatus = s.TrackStatus;
    car.BestSections.LapTime = OptimalLapTime(model, car.BestSections.Sections, std::numeric_limits<int64_t>::max());
}

void AverageCompletedSection(RaceModel& model, TCompetitorInfo& car, int32_t i)
{
    const TSectionData& section = model.TrackModel.Sections.at(i);
    // A section that ends at the start/finish line belongs to the lap just completed.
    const int32_t from = section.EndLine == model.TrackModel.SFLine ? car.Laps : car.Laps + 1;
    const bool green = from >= 0 && from < car.LapTimes.size() && i < car.LapTimes.at(from).Sections.size() &&
                       IsAsciiText(car.LapTimes.at(from).Sections.at(i).TrackStatus, "G");
    if (green) {
        const QList<TSectionTimes>& current = car.CurrentLap.Sections;
        const int64_t average = i < current.size() ? current.at(i).SectionTime : 0;
        const int32_t mean =
            MeanOfLatestLaps(model, car, kCompletedSections, i, from, model.LapsToAverage, 'G', average);
        if (mean == 0)
            return;
        TSectionTimes& own = SectionEntry(car.CurrentLap.Sections, i);
        own.SectionTime = mean;
        own.Lap = car.Laps + 1;
        car.CurrentLap.Lap = car.Laps + 1;
        NamedSectionEntry(model.LeaderLastLap.Sections, i, section.Name).SectionTime = mean;
        return;
    }
    const QList<TSectionTimes>& yellow = model.SessionAverageSections.Sections;
    if (i < yellow.size() && yellow.at(i).SectionTime != 0 && car.Position != 1)
        return;
    const int32_t mean = MeanOfLatestLaps(model, car, kCompletedSections, i, from, model.YellowLapsToAverage, 'Y', 0);
    if (mean != 0)
        NamedSectionEntry(model.SessionAverageSections.Sections, i, section.Name).SectionTime = mean;
}

} // namespace crossing_detail
