#include "model/sectionaverages.h"

#include "model/averagescans.h"
#include "model/flagletters.h"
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

// The laps a timed section's average may take: under a green flag (or none) on a lap without a
// status or with "T", or under a yellow flag on a lap with "T".
AverageCandidate TimedSectionCandidate(const TLapTimes& lap, int32_t s)
{
    if (!HasSectionTime(lap, s))
        return {};
    const TSectionTimes& section = lap.Sections.at(s);
    const QString& flag = section.TrackStatus; // the kept text, looked up once
    if ((lap.Status.isEmpty() || IsAsciiText(lap.Status, "T")) && (flag.isEmpty() || FlagIn(flag, "G")))
        return {'G', section.SectionTime};
    if (IsAsciiText(lap.Status, "T") && IsAsciiText(flag, "Y"))
        return {'Y', section.SectionTime};
    return {};
}

const AverageKind kTimedSections{&CarLapScans::SectionAverages, &TimedSectionCandidate};

int32_t GreenAverage(RaceModel& model, TCompetitorInfo& car, const AverageLookBack& lookBack, int32_t s, int32_t latest)
{
    const QList<TSectionData>& track = model.TrackModel.Sections;
    if (s < track.size() && SectionKindHas(track.at(s), u'P'))
        return 0;
    const QList<TSectionTimes>& own = car.CurrentLap.Sections;
    const int32_t current = s < own.size() ? own.at(s).SectionTime : 0;
    // An outlier (a slow lap behind a spin, say) does not move the average.
    const int32_t mean = lookBack.MeanOfLatestLaps(latest, model.LapsToAverage, 'G', current);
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

int32_t YellowAverage(RaceModel& model, const TCompetitorInfo& car, const AverageLookBack& lookBack, int32_t s,
                      int32_t latest)
{
    const QList<TSectionTimes>& averages = model.SessionAverageSections.Sections;
    if (s < averages.size() && averages.at(s).SectionTime != 0 && car.Position != 1)
        return 0;
    const int32_t mean = lookBack.MeanOfLatestLaps(latest, model.YellowLapsToAverage, 'Y', 0);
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
    const AverageLookBack lookBack(model, car, kTimedSections, section);
    const int32_t latest = lookBack.LatestTimedLap(ClampToInt32(laps.size() - 1));
    const TSectionTimes* found = SectionOf(laps, latest, section);
    const bool ovalQualifying = model.TrackModel.Oval && IsAsciiText(model.CurrentSession.RunType, "Q");
    const bool green = found && (found->TrackStatus.isEmpty() || FlagIn(found->TrackStatus, "G") || ovalQualifying);
    return green ? GreenAverage(model, car, lookBack, section, latest)
                 : YellowAverage(model, car, lookBack, section, latest);
}
