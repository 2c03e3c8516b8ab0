#include "model/bestsections.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t MsPerHour = 3600000;

// Flags under which a section time may become a best section: none yet, or one beginning with
// "C", "G", "K", "W" or "Y".
bool FlagAllowsBest(const QString& trackStatus)
{
    if (trackStatus.isEmpty())
        return true;
    switch (trackStatus.at(0).unicode()) {
    case 'C':
    case 'G':
    case 'K':
    case 'W':
    case 'Y':
        return true;
    default:
        return false;
    }
}

void LengthenTo(QList<TSectionTimes>& sections, qsizetype count)
{
    if (sections.size() < count)
        sections.resize(count);
}

// Recomputes the car's best of one section; true when its time changed.
bool RecalculateOneBestSection(RaceModel& model, TCompetitorInfo& car, int32_t s, int32_t noTime)
{
    QList<TSectionTimes>& bests = car.BestSections.Sections;
    LengthenTo(bests, std::max<qsizetype>(model.TrackModel.Sections.size(), qsizetype{s} + 1));

    const TLapTimesArray& laps = car.LapTimes;
    const qsizetype lastLap = std::min<qsizetype>(car.CurrentLapIndex, laps.size() - 1);
    int32_t candidateTime = noTime;
    int32_t candidateLap = 0;
    const TSectionTimes* candidate = nullptr;
    for (qsizetype j = 1; j <= lastLap; ++j) {
        const TLapTimes& lap = laps.at(j);
        if (model.IgnoreInLapSectionTimes && lap.Status != QLatin1String("T"))
            continue;
        if (s >= lap.Sections.size())
            continue;
        const TSectionTimes& section = lap.Sections.at(s);
        if (section.SectionTime <= 0 || section.SectionTime >= candidateTime)
            continue;
        if (model.TowFilter && section.GapOnTrack <= model.TowThreshold)
            continue;
        if (!FlagAllowsBest(section.TrackStatus))
            continue;
        candidateTime = section.SectionTime;
        candidateLap = static_cast<int32_t>(j);
        candidate = &section;
    }

    TSectionTimes& best = bests[s];
    if (candidate) {
        best.Lap = candidate->Lap;
        best.ElapsedTime = candidate->ElapsedTime;
        best.TimeOfDay = candidate->TimeOfDay;
    }
    if (candidateTime == best.SectionTime)
        return false;
    best.SectionTime = candidateTime;
    best.Lap = candidateLap;
    best.ElapsedTime = candidate ? candidate->ElapsedTime : 0;
    best.TimeOfDay = candidate ? candidate->TimeOfDay : 0;
    UpdateSessionBestSection(model, car, s);
    return true;
}

// Takes the car's best of section `s` into `bests` when it is better; the fields copied depend on
// the table (the class table keeps more of them).
bool OfferBest(QList<TSectionTimes>& bests, qsizetype s, const TSectionTimes& carBest, const QString& number,
               bool classFields)
{
    TSectionTimes& entry = bests[s];
    if (entry.SectionTime != 0 && entry.SectionTime <= carBest.SectionTime)
        return false;
    entry.SectionName = number;
    entry.SectionTime = carBest.SectionTime;
    entry.Lap = carBest.Lap;
    entry.ElapsedTime = carBest.ElapsedTime;
    if (classFields) {
        entry.TimeOfDay = carBest.TimeOfDay;
        entry.Status = carBest.Status;
        entry.TrackStatus = carBest.TrackStatus;
    }
    return true;
}

} // namespace

int32_t OneHourTime(const TSessionInfo& session)
{
    constexpr int32_t largestDivisor = std::numeric_limits<int32_t>::max() / MsPerHour;
    return MsPerHour * std::clamp(session.TimeDivisor, 1, largestDivisor);
}

bool IsOptimalLapSection(const TSectionData& section)
{
    return section.Kind.contains(QLatin1Char('S')) && !section.Kind.contains(QLatin1Char('P'));
}

int64_t OptimalLapTime(const RaceModel& model, const QList<TSectionTimes>& bests, int64_t noTime)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    int64_t sum = 0;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (!IsOptimalLapSection(sections.at(i)))
            continue;
        if (i >= bests.size())
            return 0;
        const int32_t time = bests.at(i).SectionTime;
        if (time <= 0 || time >= noTime)
            return 0;
        sum += time;
    }
    return sum;
}

void RecalculateBestSections(RaceModel& model, TCompetitorInfo& car, int32_t section)
{
    const int32_t noTime = OneHourTime(model.CurrentSession);
    if (section >= 0) {
        if (RecalculateOneBestSection(model, car, section, noTime)) {
            car.BestSections.LapTime = OptimalLapTime(model, car.BestSections.Sections, noTime);
            model.BestSectionsChanged = true;
        }
        return;
    }
    const int64_t before = car.BestSections.LapTime;
    const qsizetype count = model.TrackModel.Sections.size();
    for (qsizetype s = 0; s < count; ++s) {
        if (RecalculateOneBestSection(model, car, static_cast<int32_t>(s), noTime))
            model.BestSectionsChanged = true;
    }
    car.BestSections.LapTime = OptimalLapTime(model, car.BestSections.Sections, noTime);
    if (car.BestSections.LapTime != before)
        model.BestSectionsChanged = true;
}

void UpdateSessionBestSection(RaceModel& model, const TCompetitorInfo& car, int32_t section)
{
    if (section < 0)
        return;
    const qsizetype count = std::max<qsizetype>(model.TrackModel.Sections.size(), qsizetype{section} + 1);
    const int32_t noTime = OneHourTime(model.CurrentSession);
    LengthenTo(model.SessionBestSections.Sections, count);
    if (section >= car.BestSections.Sections.size())
        return;
    // A copy: the tables written below must not change what is offered.
    const TSectionTimes carBest = car.BestSections.Sections.at(section);
    const QString number = car.Number;
    const int32_t classIndex = car.ClassIndex;
    if (carBest.SectionTime <= 0 || carBest.SectionTime >= noTime)
        return;

    TLapTimes& session = model.SessionBestSections;
    if (OfferBest(session.Sections, section, carBest, number, false))
        session.LapTime = OptimalLapTime(model, session.Sections, noTime);

    if (classIndex < 0 || classIndex >= model.ClassTable.size())
        return;
    TLapTimes& classBests = model.ClassTable[classIndex].BestSections;
    LengthenTo(classBests.Sections, count);
    const QList<TSectionTimes>& minimums = model.MinimumSectionTimes;
    if (section < minimums.size() && carBest.SectionTime <= minimums.at(section).SectionTime)
        return;
    if (OfferBest(classBests.Sections, section, carBest, number, true))
        classBests.LapTime = OptimalLapTime(model, classBests.Sections, noTime);
}
