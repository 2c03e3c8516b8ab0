// Best sections and average section times kept as sections are completed.

#include "model/bestsections.h"
#include "model/crossingsteps.h"
#include "model/lapscans.h"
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

// Whether section `i` of a lap can count for a green or a yellow average.
bool MayCountForAverage(const TLapTimes& lap, int32_t i)
{
    const TSectionTimes* s = AveragedSection(lap, i);
    return s && (IsAsciiText(s->TrackStatus, "G") || IsAsciiText(s->TrackStatus, "Y"));
}

// The remembered laps of the car whose section i may count for an average, brought up to its
// settled laps; null when the car has no remembered scans.
const AverageLapScan* AverageScan(const RaceModel& model, const TCompetitorInfo& car, int32_t i)
{
    CarLapScans* scans = LapScansOf(model, car);
    if (!scans)
        return nullptr;
    if (scans->Averages.size() <= i)
        scans->Averages.resize(qsizetype{i} + 1);
    AverageLapScan& scan = scans->Averages[i];
    const int32_t settled = SettledLap(car);
    for (int32_t lap = std::max(scan.Settled + 1, 1); lap <= settled; ++lap) {
        if (MayCountForAverage(car.LapTimes.at(lap), i))
            scan.Laps.append(lap);
    }
    scan.Settled = std::max(scan.Settled, settled);
    return &scan;
}

// The mean of the times of up to `wanted` laps from `from` down to lap 1 that pass `take` (which
// takes only green or only yellow sections); 0 when none does. Below the car's settled laps only
// the remembered laps that may count are looked at.
template <class Take>
int32_t MeanOfLaps(const RaceModel& model, const TCompetitorInfo& car, int32_t from, int32_t i, int32_t wanted,
                   Take take)
{
    int64_t sum = 0;
    int32_t count = 0;
    const auto offer = [&](int32_t lap) {
        const TSectionTimes* s = AveragedSection(car.LapTimes.at(lap), i);
        if (!s || !take(*s))
            return;
        sum += s->SectionTime;
        ++count;
    };
    int32_t lap = std::min<int32_t>(from, static_cast<int32_t>(car.LapTimes.size()) - 1);
    const AverageLapScan* scan = AverageScan(model, car, i);
    const int32_t walked = scan ? scan->Settled : 0;
    for (; lap > walked && count < wanted; --lap)
        offer(lap);
    if (scan) {
        for (qsizetype k = scan->Laps.size() - 1; k >= 0 && count < wanted; --k) {
            if (scan->Laps.at(k) <= lap)
                offer(scan->Laps.at(k));
        }
    }
    return count > 0 ? ClampToInt32(sum / count) : 0;
}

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
        const int32_t mean = MeanOfLaps(model, car, from, i, model.LapsToAverage, [&](const TSectionTimes& s) {
            // An outlier at 1.5 times the average or more is left out.
            return IsAsciiText(s.TrackStatus, "G") && (average == 0 || 2 * int64_t(s.SectionTime) < 3 * average);
        });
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
    const int32_t mean = MeanOfLaps(model, car, from, i, model.YellowLapsToAverage,
                                    [](const TSectionTimes& s) { return IsAsciiText(s.TrackStatus, "Y"); });
    if (mean != 0)
        NamedSectionEntry(model.SessionAverageSections.Sections, i, section.Name).SectionTime = mean;
}

} // namespace crossing_detail
