/*
 * Runs both order computations on a fresh thread and copies their results out of the model, so
 * that a test can compare them with the orders another path produced. OrdersDifference names the
 * first mismatch in a fixed sequence: the four orders, the class table, then the cars.
 */
#include "support/fullorders.h"

#include "model/rankorders.h"
#include "model/trackorder.h"

#include <thread>

RebuiltOrders RebuildOrdersInFull(RaceModel& model, bool mergePitLane)
{
    std::thread rebuild([&] {
        ComputeTrackOrder(model, mergePitLane);
        ComputeLiveProjectedRank(model);
    });
    // Joined before the model is read, so the copies hold finished results and the captured
    // references outlive the thread.
    rebuild.join();
    return OrdersOf(model);
}

RebuiltOrders OrdersOf(const RaceModel& model)
{
    return RebuiltOrders{model.TrackOrder,         model.PitLaneOrder,        model.LeaderTrackOrder,
                         model.LiveProjectedOrder, model.ProjectedClassTable, model.CompetitorList};
}

QString OrdersDifference(const RebuiltOrders& a, const RebuiltOrders& b)
{
    const std::pair<const char*, TArrayOfScoreboard RebuiltOrders::*> orders[] = {
        {"TrackOrder", &RebuiltOrders::track},
        {"PitLaneOrder", &RebuiltOrders::pitLane},
        {"LeaderTrackOrder", &RebuiltOrders::leaderTrack},
        {"LiveProjectedOrder", &RebuiltOrders::liveProjected},
    };
    for (const auto& [name, order] : orders)
        if (a.*order != b.*order)
            return QString::fromLatin1(name);
    if (a.projectedClasses != b.projectedClasses)
        return QStringLiteral("ProjectedClassTable");
    // Equal sizes are a condition of the loop below, which uses one index for both lists.
    if (a.cars.size() != b.cars.size())
        return QStringLiteral("CompetitorList size");
    for (qsizetype i = 0; i < a.cars.size(); ++i)
        if (!(a.cars.at(i) == b.cars.at(i)))
            return QStringLiteral("car %1 (%2)").arg(i).arg(a.cars.at(i).Number);
    return QString();
}
