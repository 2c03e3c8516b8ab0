/*
 * Rebuilds the competitor list in car-number order, then brings the tables that refer to cars by
 * index into line with it. Indexes change meaning halfway: the kept list and its sort keys use the
 * old ones, and everything after ReorderCompetitors uses the new ones. The orderings are then
 * refilled from each car's own Position and OverallRank, and leftover slots are blanked before the
 * class places are computed.
 */
#include "model/classrank.h"

#include "model/classes.h"
#include "model/classpositions.h"
#include "model/competitorremap.h"
#include "shared/texttokens.h"

#include <QStringList>

#include <algorithm>

namespace {

bool HasLapData(const TCompetitorInfo& car)
{
    // Laps are stored from index 1, so a list with a single entry holds no lap yet.
    return car.Laps > 0 || car.LapTimes.size() > 1;
}

// A car that takes no part in the session's orders. Cars with lap data always stay: a feed
// without driver names must not lose them.
bool IsDropped(const TCompetitorInfo& car)
{
    const bool noDriver = TrimBlanks(QString(car.FirstName + car.LastName)).isEmpty();
    const bool idleWithoutClass = car.ClassName.isEmpty() && car.Status == QLatin1String("IN PIT");
    return (car.ActiveNumber.isEmpty() || noDriver || idleWithoutClass) && !HasLapData(car);
}

// Puts competitor `index` into slot `slot` of the ordering, lengthening it with cleared slots.
void Claim(TArrayOfScoreboard& order, QList<bool>& claimed, int32_t slot, int32_t index)
{
    SetOrderingEntry(order, slot, index);
    // The flags follow the ordering's growth, so the one at `slot` exists before it is set.
    if (claimed.size() < order.size())
        claimed.resize(order.size(), false);
    claimed[slot] = true;
}

void ClearUnclaimed(TArrayOfScoreboard& order, const QList<bool>& claimed)
{
    // Slot 0 is no place and is left alone. The ordering is not shortened: slots past the last
    // claimed one become -1.
    for (qsizetype slot = 1; slot < order.size(); ++slot) {
        if (slot >= claimed.size() || !claimed.at(slot))
            order[slot].CompetitorIndex = -1;
    }
}

} // namespace

QString CarNumberSortKey(const QString& activeNumber)
{
    // "7T" becomes "7" and then two blanks and "7", which sorts before " 12" because a blank
    // compares below the digits.
    QString key = activeNumber.toUpper();
    key.remove(QLatin1Char('X'));
    key.remove(QLatin1Char('T'));
    return PadLeft(key, 3, QStringLiteral(" "));
}

void UpdateClassRank(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.CompetitorList;
    if (cars.isEmpty())
        return;

    // The old indexes of the cars that stay, in their new order.
    QList<int32_t> kept;
    // Keys sit at the old indexes, the values being sorted in `kept`; a dropped car's key stays
    // empty and is never compared.
    QStringList keys(cars.size());
    for (qsizetype i = 0; i < cars.size(); ++i) {
        if (IsDropped(cars.at(i)))
            continue;
        kept.append(static_cast<int32_t>(i));
        keys[i] = CarNumberSortKey(cars.at(i).ActiveNumber);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](int32_t a, int32_t b) { return keys.at(a) < keys.at(b); });

    ReorderCompetitors(model, kept);

    QList<bool> mainClaimed;
    QList<bool> rankClaimed;
    for (qsizetype i = 0; i < cars.size(); ++i) {
        const TCompetitorInfo& car = cars.at(i);
        const int32_t index = static_cast<int32_t>(i);
        if (car.Position > 0 && car.Position <= kMaxTableIndex)
            Claim(model.MainOrder, mainClaimed, car.Position, index);
        const int32_t x = car.ClassIndex;
        if (x >= 0 && x <= kMaxTableIndex) {
            if (x >= model.ClassTable.size())
                model.ClassTable.resize(x + 1);
            if (model.ClassTable.at(x).ClassName.isEmpty())
                model.ClassTable[x].ClassName = car.ClassName;
        }
        if (car.OverallRank > 0 && car.OverallRank <= kMaxTableIndex)
            Claim(model.OverallRankOrder, rankClaimed, car.OverallRank, index);
    }
    ClearUnclaimed(model.MainOrder, mainClaimed);
    ClearUnclaimed(model.OverallRankOrder, rankClaimed);

    // Only this step is guarded: if it throws, the sorted list and refilled orderings stay, while
    // an exception from an earlier step reaches the caller.
    try {
        ComputeClassPositions(model);
    } catch (...) {
        model.StatusLine = QStringLiteral("Error UpdateClassRank");
    }
}
