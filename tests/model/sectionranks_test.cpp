/*
 * Checks that RankBestSections ranks the cars' best section and lap times across the field, and
 * that it first brings the records into a common shape. Cars are built with chosen times, the
 * track fixes the number of sections, and the ranks are read back in list order. The ranking
 * changes its input: missing times are replaced by a filler time.
 */
#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/sectionranks.h"
#include "support/testsupport.h"

namespace {

TCompetitorInfo SectionsCar(const QString& number, std::initializer_list<int32_t> sectionTimes, int64_t lapTime)
{
    TCompetitorInfo car = TestCar(number);
    car.BestSections = TestLap(1, sectionTimes);
    // The lap time is given separately and need not be the sum of the sections; 0 stands for a
    // missing one.
    car.BestSections.LapTime = lapTime;
    return car;
}

// One number of every car's BestSections, in list order.
template <class Get> QList<int32_t> OfBestSections(const RaceModel& model, Get field)
{
    QList<int32_t> values;
    for (const TCompetitorInfo& car : model.CompetitorList)
        values << field(car.BestSections);
    return values;
}

} // namespace

TEST(SectionRanks, EqualTimesKeepListOrderAndMissingTimesRankLast)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}});
    // In S1 "c" leads with 39000, "a" and "d" tie at 40000 and take ranks 2 and 3 in list order,
    // and "b" without a time is last. In S2 "b" is first and the other three tie at 41000.
    StartSession(model, {SectionsCar("a", {40000, 41000}, 81000), SectionsCar("b", {0, 40000}, 0),
                         SectionsCar("c", {39000, 41000}, 80000), SectionsCar("d", {40000, 41000}, 81000)});
    RankBestSections(model);

    const auto rankOf = [](int section) {
        // The section is captured by value, because the inner lambda is used after the outer one
        // has returned.
        return [section](const TLapTimes& lap) { return lap.Sections[section].SectionRank; };
    };
    EXPECT_EQ(OfBestSections(model, rankOf(0)), (QList<int32_t>{2, 4, 1, 3}));
    EXPECT_EQ(OfBestSections(model, rankOf(1)), (QList<int32_t>{2, 1, 3, 4}));
    EXPECT_EQ(OfBestSections(model, [](const TLapTimes& lap) { return lap.Position; }), (QList<int32_t>{2, 4, 1, 3}));
    // The empty times hold one hour from now on.
    EXPECT_EQ(model.CompetitorList[1].BestSections.Sections[0].SectionTime, OneHour);
    EXPECT_EQ(model.CompetitorList[1].BestSections.LapTime, OneHour);
}

TEST(SectionRanks, EveryRankedRecordGetsOneSectionPerTrackSection)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"PIT", "P"}});
    // One car has fewer sections than the track's three and the other has more, so one record has
    // to grow and the other to shrink.
    StartSession(model, {SectionsCar("a", {40000}, 0), SectionsCar("b", {39000, 1, 2, 3}, 0)});
    // The filler hour is scaled by this divisor, hence the OneHour * 10 below.
    model.CurrentSession.TimeDivisor = 10;
    RankBestSections(model);
    for (const TCompetitorInfo& car : model.CompetitorList) {
        for (const TLapTimes* lap : {&car.BestLap, &car.BestSections, &car.BestRollingLap})
            EXPECT_EQ(lap->Sections.size(), 3) << car.Number.toStdString();
    }
    const TCompetitorInfo& a = model.CompetitorList[0];
    EXPECT_EQ(SectionTimesOf(a.BestSections), (QList<int32_t>{40000, OneHour * 10, OneHour * 10}));
    EXPECT_EQ(SectionRanksOf(a.BestSections), (QList<int32_t>{2, 2, 2}));
    EXPECT_EQ(SectionRanksOf(a.BestRollingLap), (QList<int32_t>{1, 1, 1})); // all tied: list order
}
