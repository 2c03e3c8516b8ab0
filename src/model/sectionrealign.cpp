// After the section order changed: every car is placed on the track again, its lap sections are
// put back at the index of their section, and its best sections are worked out again.

#include "model/trackrebuildsteps.h"

#include "model/bestsections.h"
#include "model/crossingprocessing.h"
#include "model/tracklookups.h"

#include <exception>

namespace {

void ClearEntry(TSectionTimes& entry)
{
    entry.SectionTime = 0;
    entry.SectionName.clear();
}

// Entry k belongs to section k. An entry found at another index is exchanged with the entry at
// its section's index when that one comes later or is empty; otherwise (its place was filled
// already, its section is gone or lies beyond the lap's list) it is cleared.
void RealignLapSections(const RaceModel& model, TLapTimes& lap)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    QList<TSectionTimes>& entries = lap.Sections;
    const qsizetype count = qMin(entries.size(), sections.size());
    for (qsizetype k = 0; k < count; ++k) {
        const QString name = entries.at(k).SectionName;
        const QString& sectionName = sections.at(k).Name;
        if (name.isEmpty() || sectionName.isEmpty() || sectionName.compare(name, Qt::CaseInsensitive) == 0)
            continue;
        const int m = FindSection(model, name);
        if (m == k)
            continue; // named by the section's alias: in place
        if (m >= 0 && m < entries.size() && (m > k || entries.at(m).SectionName.isEmpty())) {
            entries.swapItemsAt(k, m);
            continue;
        }
        ClearEntry(entries[k]);
    }
}

} // namespace

void RealignCompetitorSections(RaceModel& model)
{
    for (qsizetype c = 0; c < model.CompetitorList.size(); ++c) {
        TCompetitorInfo& car = model.CompetitorList[c];
        try {
            UpdateTrackPosition(model, car);
            for (TSectionTimes& best : car.BestSections.Sections)
                best.SectionTime = 0;
            for (TLapTimes& lap : car.LapTimes)
                RealignLapSections(model, lap);
            RecalculateBestSections(model, car, -1);
        } catch (const std::exception&) {
            // The car keeps what it has; the next car is done all the same.
        }
    }
}
