/*
 * Puts the competitor list into a new order and keeps the indexes held elsewhere in step.
 * ReorderCompetitors builds the new list together with a table from old to new index, installs the
 * list, and only then passes the table to RemapCompetitorIndexes, which sends the held indexes
 * through Remap.
 */
#include "model/competitorremap.h"

#include <utility>

namespace {

// With newIndexOf {1, -1, 0}, index 0 becomes 1, index 1 becomes -1, and index 7, past the table,
// also becomes -1.
void Remap(int32_t& index, const QList<int32_t>& newIndexOf)
{
    if (index < 0)
        return;
    index = index < newIndexOf.size() ? newIndexOf.at(index) : -1;
}

void RemapSession(TSessionInfo& session, const QList<int32_t>& newIndexOf)
{
    Remap(session.NonTowFastestIndex, newIndexOf);
    Remap(session.FirstCarCheckerIndex, newIndexOf);
    Remap(session.SafetyCarIndex, newIndexOf);
}

} // namespace

void RemapCompetitorIndexes(RaceModel& model, const QList<int32_t>& newIndexOf)
{
    for (TArrayOfScoreboard* order : model.Orderings()) {
        for (qsizetype slot = 1; slot < order->size(); ++slot)
            Remap((*order)[slot].CompetitorIndex, newIndexOf);
    }
    Remap(model.TeamCarIndex, newIndexOf);
    Remap(model.BiggestMover, newIndexOf);
    Remap(model.CurrentQualifier, newIndexOf);
    for (ArrayOfLeaders* classes : {&model.ClassTable, &model.ProjectedClassTable}) {
        for (TClassLeader& leader : *classes)
            Remap(leader.LeaderIndex, newIndexOf);
    }
    RemapSession(model.CurrentSession, newIndexOf);
    if (model.viewSource() == ViewSource::Live)
        RemapSession(model.ViewSession, newIndexOf);
    // Rows that followed the old indexes are built again.
    model.Changes.markReset();
}

void ReorderCompetitors(RaceModel& model, const QList<int32_t>& order)
{
    ArrayOfCompetitors& cars = model.CompetitorList;
    // Starting at -1 marks each car that order leaves out as removed.
    QList<int32_t> newIndexOf(cars.size(), -1);
    ArrayOfCompetitors reordered;
    reordered.reserve(order.size());
    for (const int32_t old : order) {
        // The size before the append is the car's new index: order {2, 0} gives old car 2 index 0
        // and old car 0 index 1.
        newIndexOf[old] = static_cast<int32_t>(reordered.size());
        reordered.append(cars.at(old));
    }
    cars = std::move(reordered);
    model.CompetitorNumbers.Rebuild(cars);
    RemapCompetitorIndexes(model, newIndexOf);
}
