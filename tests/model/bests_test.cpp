/*
 * Builds small races by hand, lets RecalculateBests work on them and checks the fastest laps,
 * fastest sections and optimal laps it leaves in cars and session. The usual order is to prepare
 * the laps, start a session with them, set filters or limits on the model, recalculate and read
 * back. A list of laps counts from 0, while LapTimes in the car is indexed by lap number, so
 * laps[0] becomes LapTimes[1]. The last test uses a generated race and a plain scan of its laps
 * instead of chosen numbers.
 */
#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/bests.h"
#include "model/bestsections.h"
#include "support/elementat.h"
#include "support/testsupport.h"

#include <algorithm>

namespace {

// A race with one car "7" on a track of two sectors and the pit lane, views pointed.
void StartOneCar(RaceModel& model, const QList<TLapTimes>& laps)
{
    // Laps with two times leave the pit lane without one, so its best reads OneHour.
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"PIT", "P"}});
    TCompetitorInfo car = TestCar("7");
    // The laps must be in the car before the session starts, because the list passed on holds a
    // copy of the car.
    GiveLaps(car, laps);
    StartSession(model, {car});
}

const TCompetitorInfo& Car(const RaceModel& model, qsizetype index = 0)
{
    return ElementAt(model.CompetitorList, index);
}

} // namespace

TEST(RecalculateBests, StraightLineGapEqualToTowThresholdMakesTheLapTowed)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {40500, 41000}), TestLap(3, {41000, 41000})};
    SetCrossingGap(laps[0], 1, 70000); // at the threshold: towed
    SetCrossingGap(laps[1], 1, 70001); // just above it: clean
    StartOneCar(model, laps);
    // L1 is the crossing at index 1, the one that received the gaps above.
    model.StraightLines = ",L1,";
    RecalculateBests(model);

    EXPECT_EQ(Car(model).LapTimes[1].MinGapOnStraights, 70000);
    // Lap 1 is fastest with 81000 but towed, so lap 2 with 81500 wins over lap 3 with 82000.
    EXPECT_EQ(Car(model).NonTowFastLap, 2);
    EXPECT_EQ(Car(model).NonTowFastTime, 81500);
    EXPECT_EQ(Car(model).NonTowBestLap.Lap, 2);
    EXPECT_EQ(Car(model).NonTowRank, 1);
    EXPECT_EQ(model.ViewSession.NonTowFastestTime, 81500);
}

TEST(RecalculateBests, StraightLinesChooseWhichLinesMakeTheTowMeasure)
{
    struct Case
    {
        const char* straightLines;
        int32_t nonTowLap;
    };
    // Lap 1 (81000) has a gap of 5000 at L1, lap 2 (81500) has none set. Where L1 counts, lap 1 is
    // towed and lap 2 is taken; where it does not, lap 1 wins.
    const Case cases[] = {
        {",SF,SFT,T1,T1T,BS,T3,T3T,FS,", 1}, // L1 is not a straight: lap 1 is clean
        {"", 2},                             // every line counts
        {",L1,", 2},
        {",SF,", 1},
    };
    for (const Case& c : cases) {
        RaceModel model;
        QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {40500, 41000})};
        SetCrossingGap(laps[0], 1, 5000);
        StartOneCar(model, laps);
        model.StraightLines = c.straightLines;
        RecalculateBests(model);
        EXPECT_EQ(Car(model).NonTowFastLap, c.nonTowLap) << c.straightLines;
        EXPECT_EQ(Car(model).LapTimes[1].MinimumGap, 5000) << c.straightLines; // every line lowers it
    }
}

TEST(RecalculateBests, StartFinishCrossingOfTheNextLapEndsTheLapForTheTowMeasure)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {40500, 41000}), TestLap(3, {41000, 41000})};
    SetCrossingGap(laps[1], 0, 3000); // the "SF" crossing that ends lap 1 and starts lap 2
    StartOneCar(model, laps);
    model.StraightLines = ",SF,";
    RecalculateBests(model);
    EXPECT_EQ(Car(model).LapTimes[1].MinGapOnStraights, 3000);
    EXPECT_EQ(Car(model).LapTimes[2].MinGapOnStraights, 3000);
    // No gap was set for lap 3, so the measure holds 41000 + 41000. That is above 70000, which
    // makes the slowest lap the only clean one.
    EXPECT_EQ(Car(model).LapTimes[3].MinGapOnStraights, 82000); // the last lap time
    EXPECT_EQ(Car(model).NonTowFastLap, 3);
}

TEST(RecalculateBests, InvalidatedAndTowLapsAreNeverTheNonTowFastest)
{
    // The operator's command writes "INVALIDATED", the feed's lap-deletion message "Invalidated".
    for (const char* invalidated : {"INVALIDATED", "Invalidated"}) {
        SCOPED_TRACE(invalidated);
        RaceModel model;
        // The laps take 81000, 81100 and 81800; the status bars the two faster ones, so the
        // slowest must be chosen.
        StartOneCar(model, {TestLap(1, {40000, 41000}, invalidated), TestLap(2, {40100, 41000}, "TOWLAP"),
                            TestLap(3, {40800, 41000})});
        RecalculateBests(model);
        EXPECT_EQ(Car(model).NonTowFastLap, 3);
        EXPECT_EQ(Car(model).NonTowFastTime, 81800);
    }

    // With no eligible lap the result is 0, not a fallback to a barred lap.
    RaceModel none;
    StartOneCar(none, {TestLap(1, {40000, 41000}, "INVALIDATED"), TestLap(2, {40100, 41000}, "TOWLAP")});
    RecalculateBests(none);
    EXPECT_EQ(Car(none).NonTowFastTime, 0);
    EXPECT_EQ(Car(none).NonTowFastLap, 0);
}

TEST(RecalculateBests, TowFilterWithoutCleanLapKeepsFastTimeAndBestLap)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {40500, 41000})};
    SetCrossingGap(laps[0], 0, 1000);
    SetCrossingGap(laps[1], 0, 1000);
    StartOneCar(model, laps);
    // Without named straights the gap of 1000 at crossing 0 makes both laps towed.
    model.StraightLines.clear();
    model.TowFilter = true;
    RecalculateBests(model);

    const TCompetitorInfo& car = Car(model);
    EXPECT_EQ(car.FastTime, 81000);
    EXPECT_EQ(car.FastLap, 1);
    EXPECT_EQ(car.BestLap.Lap, 1);
    EXPECT_EQ(car.BestLap.LapTime, 81000);
    EXPECT_EQ(car.NonTowFastTime, 0);
    EXPECT_EQ(car.NonTowFastLap, 0);
    EXPECT_EQ(car.NonTowBestLap.LapTime, 0);
    EXPECT_EQ(car.NonTowBestLap.Lap, 0);
}

TEST(RecalculateBests, SectionBelowItsMinimumTimeIsNoBestButOneEqualToItIs)
{
    RaceModel model;
    StartOneCar(model, {TestLap(1, {39999, 41000}), TestLap(2, {40000, 41500}), TestLap(3, {40500, 42000})});
    // The list may be shorter than the track's three sections. In the first section 39999 falls
    // just below the limit and 40000 just meets it.
    model.MinimumSectionTimes.resize(2);
    model.MinimumSectionTimes[0].SectionTime = 40000;
    RecalculateBests(model);
    ASSERT_EQ(Car(model).BestSections.Sections.size(), 3);
    EXPECT_EQ(Car(model).BestSections.Sections[0].SectionTime, 40000);
    EXPECT_EQ(Car(model).BestSections.Sections[0].Lap, 2);
    // A section that is too fast does not bar the rest of its lap: this 41000 comes from lap 1.
    EXPECT_EQ(Car(model).BestSections.Sections[1].SectionTime, 41000); // entry 0: no lower limit
}

TEST(RecalculateBests, OptimalLapIsZeroWhileASectorLacksABest)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"PIT", "P"}});
    TCompetitorInfo full = TestCar("1");
    // Both laps total 81000; only 39000 from lap 2 with 41000 from lap 1 gives the optimal 80000.
    GiveLaps(full, {TestLap(1, {40000, 41000}), TestLap(2, {39000, 42000})});
    TCompetitorInfo partial = TestCar("2");
    // This car has the fastest first sector but no second, so it improves the session best without
    // an optimal lap of its own.
    GiveLaps(partial, {TestLap(1, {38000, 0})});
    StartSession(model, {full, partial});
    RecalculateBests(model);

    EXPECT_EQ(Car(model, 0).BestSections.LapTime, 39000 + 41000);
    EXPECT_EQ(Car(model, 1).BestSections.LapTime, 0);
    ASSERT_EQ(Car(model, 1).BestSections.Sections.size(), 3);
    EXPECT_EQ(Car(model, 1).BestSections.Sections[1].SectionTime, OneHour); // stands for no time
    EXPECT_EQ(Car(model, 1).BestSections.Sections[2].SectionTime, OneHour); // the pit lane
    const QList<TSectionTimes>& session = model.SessionBestSections.Sections;
    ASSERT_EQ(session.size(), 3);
    EXPECT_EQ(session[0].SectionTime, 38000);
    // In a session best, SectionName carries the number of the car that set the time.
    EXPECT_EQ(session[0].SectionName, "2");
    EXPECT_EQ(session[1].SectionTime, 41000);
    EXPECT_EQ(session[1].SectionName, "1");
    EXPECT_EQ(session[2].SectionTime, OneHour);
    EXPECT_EQ(model.SessionBestSections.LapTime, 38000 + 41000); // the pit lane does not count

    // Car "2" has no second sector time, so clearing both of car "1" leaves none at all; the
    // earlier 41000 must not survive.
    model.CompetitorList[0].LapTimes[1].Sections[1].SectionTime = 0;
    model.CompetitorList[0].LapTimes[2].Sections[1].SectionTime = 0;
    RecalculateBests(model);
    EXPECT_EQ(model.SessionBestSections.LapTime, 0);
}

TEST(RecalculateBests, InLapFilterAndTowFilterLeaveSectionsOutOfTheBests)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {39000, 41000}, "P"), TestLap(2, {40000, 40500}), TestLap(3, {40200, 41000})};
    laps[1].Sections[1].GapOnTrack = 500; // towed section
    laps[2].Sections[1].GapOnTrack = 90000;
    laps[1].Sections[0].GapOnTrack = 90000;
    StartOneCar(model, laps);
    // Lap 1 drops out as an in-lap, and lap 2 loses only its towed second section. That leaves
    // 40000 from lap 2 and 41000 from lap 3.
    model.IgnoreInLapSectionTimes = true;
    model.TowFilter = true;
    RecalculateBests(model);
    EXPECT_EQ(SectionTimesOf(Car(model).BestSections), (QList<int32_t>{40000, 41000, OneHour}));

    model.IgnoreInLapSectionTimes = false;
    model.TowFilter = false;
    RecalculateBests(model);
    EXPECT_EQ(SectionTimesOf(Car(model).BestSections), (QList<int32_t>{39000, 40500, OneHour}));
}

TEST(RecalculateBests, BestLapFollowsFastLapAndTheTeamCarIsCopied)
{
    RaceModel model;
    StartOneCar(model, {TestLap(1, {40000, 41000}), TestLap(2, {40500, 41000})});
    // The wrong BestLap number 2 must give way to the record of lap 1, changed status included.
    model.CompetitorList[0].LapTimes[1].Status = "INVALIDATED";
    model.CompetitorList[0].BestLap.Lap = 2;
    model.ReferenceCompetitor.Number = "7";
    RecalculateBests(model);
    EXPECT_EQ(Car(model).BestLap, Car(model).LapTimes[1]);
    // The copy is taken before the non-tow rank is set.
    EXPECT_EQ(model.ReferenceCompetitor.BestLap, Car(model).BestLap);
    EXPECT_EQ(model.ReferenceCompetitor.BestSections, Car(model).BestSections);
    EXPECT_EQ(model.ReferenceCompetitor.LapTimes, Car(model).LapTimes);
}

TEST(RecalculateBests, SeededRaceGivesEveryCarTheFastestOfEachSection)
{
    RaceModel model;
    const ModelBuildParams params = SeededRace(12, 30, 3);
    BuildRaceModel(model, params);
    PointViews(model);
    RecalculateBests(model);

    const qsizetype sections = model.TrackModel.Sections.size();
    QList<int32_t> sessionBest(sections, OneHour);
    for (const TCompetitorInfo& car : model.CompetitorList) {
        ASSERT_EQ(car.BestSections.Sections.size(), sections) << car.Number.toStdString();
        // The checks below index LapTimes by lap number up to Laps and FastLap, so its size must
        // exceed both.
        ASSERT_GT(car.LapTimes.size(), std::max(car.Laps, car.FastLap)) << car.Number.toStdString();
        // A separate scan gives the expected value: times of 0 are skipped as missing, and OneHour
        // remains if no lap has a time.
        for (qsizetype m = 0; m < sections; ++m) {
            int32_t fastest = OneHour;
            for (qsizetype j = 1; j <= car.Laps; ++j) {
                const int32_t time = car.LapTimes[j].Sections[m].SectionTime;
                if (time > 0)
                    fastest = std::min(fastest, time);
            }
            EXPECT_EQ(car.BestSections.Sections[m].SectionTime, fastest) << car.Number.toStdString() << " " << m;
            sessionBest[m] = std::min(sessionBest[m], fastest);
        }
        EXPECT_EQ(car.BestLap, car.LapTimes[car.FastLap]);
        EXPECT_GT(car.NonTowRank, 0);
    }
    EXPECT_EQ(SectionTimesOf(model.SessionBestSections), sessionBest);

    // A second run starts from one hour again and gives the same model.
    RaceModel again;
    BuildRaceModel(again, params);
    PointViews(again);
    RecalculateBests(again);
    RecalculateBests(again);
    EXPECT_TRUE(SameModelData(model, again));
}
