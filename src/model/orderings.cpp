/*
 * Keeps orderings as lists whose index is the place, and describes both record types' fields by
 * offset. ResetOrdering leaves size 1, SetOrderingEntry grows the list on demand, and
 * PlacesInOrdering derives its count from the size alone, so padded places count too.
 */
#include "model/orderings.h"

const TypeLayout& TScoreboard::Layout()
{
    using T = TScoreboard;
    static const TypeLayout layout = RecordLayout<T>("TScoreboard", 8,
                                                     {
                                                         LAYOUT_FIELD(T, 0, CompetitorIndex),
                                                         LAYOUT_FIELD(T, 4, Value),
                                                     });
    return layout;
}

void ResetOrdering(TArrayOfScoreboard& order)
{
    order.clear();
    order.append(TScoreboard{});
}

int PlacesInOrdering(const TArrayOfScoreboard& order)
{
    // A list that was never reset may have size 0, which must not give -1.
    return order.size() > 1 ? static_cast<int>(order.size() - 1) : 0;
}

void SetOrderingEntry(TArrayOfScoreboard& order, int32_t place, int32_t competitorIndex)
{
    if (place < 1)
        return; // entry 0 never holds a car
    if (order.size() < place + 1) {
        // A default entry would name competitor 0, so gaps need -1: with size 1 and place 3,
        // entries 1 and 2 stay -1.
        TScoreboard cleared;
        cleared.CompetitorIndex = -1;
        order.resize(place + 1, cleared);
    }
    order[place].CompetitorIndex = competitorIndex;
}

void SetOrderingEntry(TArrayOfScoreboard& order, int32_t place, int32_t competitorIndex, int32_t value)
{
    // Checked again here because the other form returns silently, and the write below would then
    // hit entry 0 or a negative index.
    if (place < 1)
        return;
    SetOrderingEntry(order, place, competitorIndex);
    order[place].Value = value;
}

const TypeLayout& TLapInfo::Layout()
{
    using T = TLapInfo;
    // The reserved bytes close the record: 28 + 16 = 44.
    static const TypeLayout layout = RecordLayout<T>("TLapInfo", 44,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Number),
                                                         LAYOUT_FIELD(T, 8, TrackStatus),
                                                         LAYOUT_FIELD(T, 16, Status),
                                                         LAYOUT_FIELD(T, 24, ElapsedTime),
                                                         LAYOUT_FIELD(T, 28, Reserved28),
                                                     });
    return layout;
}
