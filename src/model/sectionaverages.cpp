#include "model/sectionaverages.h"

#include "shared/asciitext.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

// Section s of lap j, or null when the lap has none.
const TSectionTimes* SectionOf(const TLapTimesArray& laps, qsizetype j, int32_t s)
{
    const QList<TSectionTimes>& sections = laps.at(j).Sections;
    return s < sections.size() ? &sections.at(s) : nullptr;
}

// Entry s of an averages list, lengthening the list when needed; an entry without a name takes the
// name of the track section.
TSectionTimes& AverageEntry(const RaceModel& model, QList<TSectionTimes>& list, int32_t s)
{
    if (list.size() <= s)
        list.resize(qsizetype{s} + 1);
    TSectionTimes& entry = list[s];
    if (entry.SectionName.isEmpty() && s < model.TrackModel.Sections.size())
        entry.SectionName = model.TrackModel.Sections.at(s).Name;
    return entry;
}

// Sums the section times of the laps from `latest` down to lap 1 that pass `counts`, taking at
// most `wanted` of them; returns the truncated mean, or 0 when no lap counts.
template <class Counts>
int32_t MeanOfLaps(const TLapTimesArray& laps, qsizetype latest, int32_t s, int32_t wanted, Counts counts)
{
    int64_t sum = 0;
    int32_t taken = 0;
    for (qsizetype j = latest; j > 0 && taken < wanted; --j) {
        const TSectionTimes* section = SectionOf(laps, j, s);
        if (!section || section->SectionTime <= 0 || !counts(laps.at(j), *section))
            continue;
        sum += section->SectionTime;
        ++taken;
    }
    return taken > 0 ? ClampToInt32(sum / taken) : 0;
}

int32_t GreenAverage(RaceModel& model, TCompetitorInfo& car, int32_t s, qsizetype latest)
{
    const QList<TSectionData>& track = model.TrackModel.Sections;
    if (s < track.size() && track.at(s).Kind.contains(QLatin1Char('P')))
        return 0;
    const QList<TSectionTimes>& own = car.CurrentLap.Sections;
    const int32_t current = s < own.size() ? own.at(s).SectionTime : 0;
    const int32_t mean = MeanOfLaps(
        car.LapTimes, latest, s, model.LapsToAverage, [&](const TLapTimes& lap, const TSectionTimes& section) {
            if (!lap.Status.isEmpty() && !IsAsciiText(lap.Status, "T"))
                return false;
            if (!section.TrackStatus.isEmpty() && !section.TrackStatus.startsWith(QLatin1Char('G')))
                return false;
            // An outlier (a slow lap behind a spin, say) does not move the average.
            return current == 0 || static_cast<double>(section.SectionTime) < 1.5 * current;
        });
    if (mean == 0)
        return 0;

    if (car.CurrentLap.Sections.size() <= s)
        car.CurrentLap.Sections.resize(qsizetype{s} + 1);
    car.CurrentLap.Sections[s].SectionTime = mean;
    car.CurrentLap.Sections[s].Lap = car.Laps + 1;
    car.CurrentLap.Lap = car.Laps + 1;

    TLapTimes& reference = model.LeaderLastLap;
    TSectionTimes& entry = AverageEntry(model, reference.Sections, s);
    if (entry.SectionTime != 0 && entry.Lap >= 0 && car.Position != 1)
        return mean;
    entry.SectionTime = mean;
    entry.Lap = car.CurrentLapIndex;
    int64_t lapTime = 0;
    const qsizetype count = std::min(reference.Sections.size(), track.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (IsAsciiText(track.at(i).Kind, "S"))
            lapTime += reference.Sections.at(i).SectionTime;
    }
    reference.LapTime = lapTime;
    return mean;
}

int32_t YellowAverage(RaceModel& model, TCompetitorInfo& car, int32_t s, qsizetype latest)
{
    const QList<TSectionTimes>& averages = model.SessionAverageSections.Sections;
    if (s < averages.size() && averages.at(s).SectionTime != 0 && car.Position != 1)
        return 0;
    const int32_t mean = MeanOfLaps(car.LapTimes, latest, s, model.YellowLapsToAverage,
                                    [](const TLapTimes& lap, const TSectionTimes& section) {
                                        return IsAsciiText(lap.Status, "T") && IsAsciiText(section.TrackStatus, "Y");
                                    });
    if (mean != 0)
        AverageEntry(model, model.SessionAverageSections.Sections, s).SectionTime = mean;
    return mean;
}

} // namespace

int32_t AverageSectionTime(RaceModel& model, TCompetitorInfo& car, int32_t section)
{
    const TLapTimesArray& laps = car.LapTimes;
    if (section < 0 || laps.isEmpty())
        return 0;
    // The latest lap with a time in the section.
    qsizetype latest = laps.size() - 1;
    for (; latest > 0; --latest) {
        const TSectionTimes* found = SectionOf(laps, latest, section);
        if (found && found->SectionTime > 0)
            break;
    }
    const TSectionTimes* found = SectionOf(laps, latest, section);
    const bool ovalQualifying = model.TrackModel.Oval && IsAsciiText(model.CurrentSession.RunType, "Q");
    const bool green =
        found && (found->TrackStatus.isEmpty() || found->TrackStatus.startsWith(QLatin1Char('G')) || ovalQualifying);
    return green ? GreenAverage(model, car, section, latest) : YellowAverage(model, car, section, latest);
}
