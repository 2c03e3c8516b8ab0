#include "support/fullorders.h"

#include "model/rankorders.h"
#include "model/trackorder.h"

#include <thread>

std::unique_ptr<RaceModel> OrdersRebuiltInFull(const RaceModel& model, bool mergePitLane)
{
    std::unique_ptr<RaceModel> full = model.StagingCopy();
    std::thread rebuild([&] {
        ComputeTrackOrder(*full, mergePitLane);
        ComputeLiveProjectedRank(*full);
    });
    rebuild.join();
    return full;
}

QString OrdersDifference(const RaceModel& a, const RaceModel& b)
{
    const std::pair<const char*, TArrayOfScoreboard RaceModel::*> orders[] = {
        {"TrackOrder", &RaceModel::TrackOrder},
        {"PitLaneOrder", &RaceModel::PitLaneOrder},
        {"LeaderTrackOrder", &RaceModel::LeaderTrackOrder},
        {"LiveProjectedOrder", &RaceModel::LiveProjectedOrder},
    };
    for (const auto& [name, order] : orders)
        if (a.*order != b.*order)
            return QString::fromLatin1(name);
    if (a.ProjectedClassTable != b.ProjectedClassTable)
        return QStringLiteral("ProjectedClassTable");
    if (a.CompetitorList.size() != b.CompetitorList.size())
        return QStringLiteral("CompetitorList size");
    for (qsizetype i = 0; i < a.CompetitorList.size(); ++i)
        if (!(a.CompetitorList.at(i) == b.CompetitorList.at(i)))
            return QStringLiteral("car %1 (%2)").arg(i).arg(a.CompetitorList.at(i).Number);
    if (!(a.ReferenceCompetitor == b.ReferenceCompetitor))
        return QStringLiteral("ReferenceCompetitor");
    return QString();
}
