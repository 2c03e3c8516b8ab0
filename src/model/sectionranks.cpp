/*
 * Turns the times in each car's best records into places across the field. For one record at a
 * time it evens out the section lists, replaces missing times, then ranks section by section and
 * finally by lap time. A single scratch ordering serves all these rankings in turn; the results
 * live in the cars.
 */
#include "model/sectionranks.h"

#include "model/bestsections.h"
#include "model/orderinginsertion.h"

namespace {

// Orders the cars by a time, ascending, equal times in list order, and hands each car its place
// from 1.
template <class Time, class SetPlace>
void RankCarsByTime(TArrayOfScoreboard& order, qsizetype carCount, Time time, SetPlace setPlace)
{
    order.clear();
    OrderingInsertion insertion(order, carCount);
    for (qsizetype i = 0; i < carCount; ++i)
        insertion.Insert(static_cast<int32_t>(i), [&](int32_t a, int32_t b) { return time(a) < time(b); });
    // Places are not shared: two cars with equal times get, say, 1 and 2.
    for (qsizetype place = 1; place <= insertion.Placed(); ++place)
        setPlace(order.at(place).CompetitorIndex, static_cast<int32_t>(place));
}

void RankRecord(ArrayOfCompetitors& cars, TLapTimes TCompetitorInfo::*record, qsizetype sectionCount, int32_t noTime,
                TArrayOfScoreboard& order)
{
    // Gives every record an entry for each track section, since the loops below index them
    // unchecked; surplus entries are cut off.
    for (TCompetitorInfo& car : cars) {
        TLapTimes& lap = car.*record;
        if (lap.Sections.size() != sectionCount)
            lap.Sections.resize(sectionCount);
    }
    const ArrayOfCompetitors& list = cars;
    for (qsizetype i = 0; i < sectionCount; ++i) {
        // Must come before the ranking: in ascending order a 0 would take first place. Times 0,
        // 4100 and 4000 thus get ranks 3, 2 and 1.
        for (TCompetitorInfo& car : cars) {
            TSectionTimes& section = (car.*record).Sections[i];
            if (section.SectionTime == 0)
                section.SectionTime = noTime;
        }
        RankCarsByTime(
            order, list.size(), [&](int32_t c) { return (list.at(c).*record).Sections.at(i).SectionTime; },
            [&](int32_t c, int32_t place) { (cars[c].*record).Sections[i].SectionRank = place; });
    }
    for (TCompetitorInfo& car : cars) {
        if ((car.*record).LapTime == 0)
            (car.*record).LapTime = noTime;
    }
    RankCarsByTime(
        order, list.size(), [&](int32_t c) { return (list.at(c).*record).LapTime; },
        [&](int32_t c, int32_t place) { (cars[c].*record).Position = place; });
}

} // namespace

void RankBestSections(RaceModel& model)
{
    const qsizetype sectionCount = model.TrackModel.Sections.size();
    const int32_t noTime = OneHourTime(model.CurrentSession);
    TArrayOfScoreboard order;
    for (TLapTimes TCompetitorInfo::*record :
         {&TCompetitorInfo::BestLap, &TCompetitorInfo::BestSections, &TCompetitorInfo::BestRollingLap})
        RankRecord(model.CompetitorList, record, sectionCount, noTime, order);
}
