#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/bestsections.h"

namespace {

constexpr int32_t OneHour = 3600000;

// A race on a track of two sectors and the pit lane with one car "7" in class 0.
void StartRace(RaceModel& model, const QList<TLapTimes>& laps)
{
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"PIT", "P"}});
    TCompetitorInfo car = TestCar("7");
    car.ClassIndex = 0;
    GiveLaps(car, laps);
    StartSession(model, {car});
    model.ClassTable.resize(1);
}

// A car offering the given best time in section 0.
TCompetitorInfo OfferingCar(const QString& number, int32_t bestTime, int32_t classIndex = 0)
{
    TCompetitorInfo car = TestCar(number);
    car.ClassIndex = classIndex;
    car.BestSections = TestLap(4, {bestTime, 0});
    car.BestSections.Sections[0].Lap = 4;
    car.BestSections.Sections[0].ElapsedTime = 360000;
    return car;
}

} // namespace

TEST(BestSections, OnlyGreenFamilyFlagsGiveABestSection)
{
    struct Case
    {
        const char* flag;
        bool counts;
    };
    for (const Case& c : {Case{"", true}, Case{"G", true}, Case{"Y", true}, Case{"K", true}, Case{"W", true},
                          Case{"C", true}, Case{"R", false}, Case{"U", false}}) {
        RaceModel model;
        QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {39000, 41000})};
        laps[1].Sections[0].TrackStatus = c.flag;
        StartRace(model, laps);
        TCompetitorInfo& car = model.CompetitorList[0];
        RecalculateBestSections(model, car, 0);
        EXPECT_EQ(car.BestSections.Sections[0].SectionTime, c.counts ? 39000 : 40000) << c.flag;
        EXPECT_EQ(car.BestSections.Sections[0].Lap, c.counts ? 2 : 1) << c.flag;
        EXPECT_TRUE(model.BestSectionsChanged) << c.flag;
    }
}

TEST(BestSections, AllSectionsGiveTheOptimalLapAndTheSessionBests)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {39000, 41500}), TestLap(3, {38000, 40000})};
    laps[1].Sections[0].ElapsedTime = 120000;
    laps[1].Sections[0].TimeOfDay = 5000;
    StartRace(model, laps);
    TCompetitorInfo& car = model.CompetitorList[0];
    car.CurrentLapIndex = 2; // lap 3 is not yet reached
    RecalculateBestSections(model, car, -1);

    const TSectionTimes& best = car.BestSections.Sections[0];
    EXPECT_EQ(best.SectionTime, 39000);
    EXPECT_EQ(best.Lap, 2);
    EXPECT_EQ(best.ElapsedTime, 120000);
    EXPECT_EQ(best.TimeOfDay, 5000);
    EXPECT_EQ(car.BestSections.Sections[2].SectionTime, OneHour); // no pit time: no best
    EXPECT_EQ(car.BestSections.LapTime, 39000 + 41000);
    EXPECT_TRUE(model.BestSectionsChanged);
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionTime, 39000);
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionName, "7");
    EXPECT_EQ(model.SessionBestSections.LapTime, 39000 + 41000);
    EXPECT_EQ(model.ClassTable[0].BestSections.LapTime, 39000 + 41000);

    // Nothing changed: the flag stays clear.
    model.BestSectionsChanged = false;
    RecalculateBestSections(model, car, -1);
    EXPECT_FALSE(model.BestSectionsChanged);
}

TEST(BestSections, SectorWithoutATimeGivesNoOptimalLap)
{
    RaceModel model;
    StartRace(model, {TestLap(1, {40000, 0}), TestLap(2, {39000, 0})});
    TCompetitorInfo& car = model.CompetitorList[0];
    RecalculateBestSections(model, car, -1);
    EXPECT_EQ(car.BestSections.Sections[1].SectionTime, OneHour);
    EXPECT_EQ(car.BestSections.Sections[1].Lap, 0);
    EXPECT_EQ(car.BestSections.LapTime, 0);
    EXPECT_EQ(model.SessionBestSections.LapTime, 0);
    EXPECT_EQ(model.SessionBestSections.Sections[1].SectionTime, 0); // one hour is not offered
}

TEST(BestSections, TowFilterAndInLapFilterLeaveSectionsOut)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {38000, 41000}, "P"), TestLap(2, {39000, 41000}), TestLap(3, {40000, 41000})};
    laps[0].Sections[0].GapOnTrack = 90000;
    laps[1].Sections[0].GapOnTrack = 70000; // at the threshold: towed
    laps[2].Sections[0].GapOnTrack = 70001;
    StartRace(model, laps);
    model.TowFilter = true;
    model.IgnoreInLapSectionTimes = true;
    TCompetitorInfo& car = model.CompetitorList[0];
    RecalculateBestSections(model, car, 0);
    EXPECT_EQ(car.BestSections.Sections[0].SectionTime, 40000);
}

TEST(BestSections, SectionBeyondTheBestsLengthensThem)
{
    RaceModel model;
    StartRace(model, {TestLap(1, {40000, 41000, 0, 5000})});
    TCompetitorInfo& car = model.CompetitorList[0];
    car.BestSections.Sections.clear();
    RecalculateBestSections(model, car, 3);
    ASSERT_EQ(car.BestSections.Sections.size(), 4);
    EXPECT_EQ(car.BestSections.Sections[3].SectionTime, 5000);
    EXPECT_EQ(model.SessionBestSections.Sections.size(), 4);
}

TEST(SessionBestSection, BetterTimesReplaceTheSessionAndClassBests)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}});
    model.ClassTable.resize(2);
    UpdateSessionBestSection(model, OfferingCar("1", 40000), 0);
    UpdateSessionBestSection(model, OfferingCar("2", 41000), 0); // slower: kept out
    UpdateSessionBestSection(model, OfferingCar("3", 39000, 1), 0);
    UpdateSessionBestSection(model, OfferingCar("4", 39000, 7), 0); // equal, and no such class

    const TSectionTimes& session = model.SessionBestSections.Sections[0];
    EXPECT_EQ(session.SectionName, "3");
    EXPECT_EQ(session.SectionTime, 39000);
    EXPECT_EQ(session.Lap, 4);
    EXPECT_EQ(session.ElapsedTime, 360000);
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections[0].SectionName, "1");
    EXPECT_EQ(model.ClassTable[1].BestSections.Sections[0].SectionName, "3");
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections.size(), 2);
    EXPECT_EQ(model.SessionBestSections.LapTime, 0); // S2 has no best yet

    TCompetitorInfo second = OfferingCar("5", 0);
    second.BestSections.Sections[1].SectionTime = 42000;
    UpdateSessionBestSection(model, second, 1);
    EXPECT_EQ(model.SessionBestSections.LapTime, 39000 + 42000);
}

TEST(SessionBestSection, ClassBestNeedsATimeAboveTheSectionMinimum)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}});
    model.ClassTable.resize(1);
    model.MinimumSectionTimes.resize(1);
    model.MinimumSectionTimes[0].SectionTime = 30000;
    UpdateSessionBestSection(model, OfferingCar("1", 30000), 0);
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionTime, 30000);
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections[0].SectionTime, 0);
    UpdateSessionBestSection(model, OfferingCar("2", 30001), 0);
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections[0].SectionTime, 30001);
    EXPECT_EQ(model.ClassTable[0].BestSections.LapTime, 30001);
}
