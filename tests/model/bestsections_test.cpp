/*
 * Checks how the best time of one section, or of all sections with -1, is found in a car's laps
 * and passed on to the session and class bests. RecalculateBestSections reads laps up to the car's
 * current one and leaves out those barred by flag or filter; UpdateSessionBestSection is also
 * tested alone, with cars that bring ready-made bests. The two long tests at the end concern what
 * is remembered of older laps between calls. They recalculate, change laps, track or filters,
 * recalculate again and compare with a copy of the car that has to read every lap.
 */
#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/bestsections.h"
#include "model/lapscans.h"
#include "model/trackrebuildsteps.h"
#include "support/testsupport.h"

#include <functional>
#include <utility>

namespace {

// A race on a track of two sectors and the pit lane with one car "7" in class 0.
void StartRace(RaceModel& model, const QList<TLapTimes>& laps)
{
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"PIT", "P"}});
    TCompetitorInfo car = TestCar("7");
    car.ClassIndex = 0;
    GiveLaps(car, laps);
    StartSession(model, {car});
    // The car's ClassIndex 0 needs an entry in this table to hold the class best.
    model.ClassTable.resize(1);
}

// A car offering the given best time in section 0.
TCompetitorInfo OfferingCar(const QString& number, int32_t bestTime, int32_t classIndex = 0)
{
    TCompetitorInfo car = TestCar(number);
    car.ClassIndex = classIndex;
    // The second entry stays at 0 and so offers nothing. Lap 4 and the elapsed time 360000 are
    // there to show that they travel with the time into the session best.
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
    // Lap 2 is the faster one and carries the flag. If the flag counts, its 39000 is the best,
    // otherwise the 40000 of lap 1; an empty flag counts too.
    for (const Case& c : {Case{"", true}, Case{"G", true}, Case{"Y", true}, Case{"K", true}, Case{"W", true},
                          Case{"C", true}, Case{"R", false}, Case{"U", false}}) {
        RaceModel model;
        QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {39000, 41000})};
        laps[1].Sections[0].TrackStatus = c.flag;
        StartRace(model, laps);
        TCompetitorInfo& car = model.CompetitorList[0];
        RecalculateBestSections(model, car, 0);
        ASSERT_FALSE(car.BestSections.Sections.isEmpty()) << c.flag;
        EXPECT_EQ(car.BestSections.Sections[0].SectionTime, c.counts ? 39000 : 40000) << c.flag;
        EXPECT_EQ(car.BestSections.Sections[0].Lap, c.counts ? 2 : 1) << c.flag;
        // Even with lap 2 barred, lap 1 gives the car its first best, so a change is reported in
        // every case.
        EXPECT_TRUE(model.Changes.BestSectionsChanged) << c.flag;
    }
}

TEST(BestSections, AllSectionsGiveTheOptimalLapAndTheSessionBests)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {40000, 41000}), TestLap(2, {39000, 41500}), TestLap(3, {38000, 40000})};
    // These marks show that the best takes over the other times of the winning entry along with
    // its section time.
    laps[1].Sections[0].ElapsedTime = 120000;
    laps[1].Sections[0].TimeOfDay = 5000;
    StartRace(model, laps);
    TCompetitorInfo& car = model.CompetitorList[0];
    car.CurrentLapIndex = 2; // lap 3 is not yet reached
    // Lap 3 would win both sectors with 38000 and 40000 if the current lap index did not end the
    // search.
    RecalculateBestSections(model, car, -1);

    ASSERT_EQ(car.BestSections.Sections.size(), 3);
    ASSERT_FALSE(model.SessionBestSections.Sections.isEmpty());
    const TSectionTimes& best = car.BestSections.Sections[0];
    EXPECT_EQ(best.SectionTime, 39000);
    EXPECT_EQ(best.Lap, 2);
    EXPECT_EQ(best.ElapsedTime, 120000);
    EXPECT_EQ(best.TimeOfDay, 5000);
    EXPECT_EQ(car.BestSections.Sections[2].SectionTime, OneHour); // no pit time: no best
    EXPECT_EQ(car.BestSections.LapTime, 39000 + 41000);
    EXPECT_TRUE(model.Changes.BestSectionsChanged);
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionTime, 39000);
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionName, "7");
    EXPECT_EQ(model.SessionBestSections.LapTime, 39000 + 41000);
    EXPECT_EQ(model.ClassTable[0].BestSections.LapTime, 39000 + 41000);

    // Nothing changed: the flag stays clear.
    model.Changes.BestSectionsChanged = false;
    RecalculateBestSections(model, car, -1);
    EXPECT_FALSE(model.Changes.BestSectionsChanged);
}

TEST(BestSections, SectorWithoutATimeGivesNoOptimalLap)
{
    RaceModel model;
    StartRace(model, {TestLap(1, {40000, 0}), TestLap(2, {39000, 0})});
    TCompetitorInfo& car = model.CompetitorList[0];
    RecalculateBestSections(model, car, -1);
    ASSERT_EQ(car.BestSections.Sections.size(), 3);
    ASSERT_GT(model.SessionBestSections.Sections.size(), 1);
    EXPECT_EQ(car.BestSections.Sections[1].SectionTime, OneHour);
    EXPECT_EQ(car.BestSections.Sections[1].Lap, 0);
    EXPECT_EQ(car.BestSections.LapTime, 0);
    EXPECT_EQ(model.SessionBestSections.LapTime, 0);
    // A missing best reads OneHour in the car but 0 here in the session, so code that reads
    // session bests has to take 0 as no time, not as the fastest.
    EXPECT_EQ(model.SessionBestSections.Sections[1].SectionTime, 0); // one hour is not offered
}

TEST(BestSections, TowFilterAndInLapFilterLeaveSectionsOut)
{
    RaceModel model;
    QList<TLapTimes> laps{TestLap(1, {38000, 41000}, "P"), TestLap(2, {39000, 41000}), TestLap(3, {40000, 41000})};
    // The wide gap leaves the in-lap filter as the only reason to drop lap 1. The 38000 falls to
    // that filter and the 39000 to the tow filter, which leaves 40000.
    laps[0].Sections[0].GapOnTrack = 90000;
    laps[1].Sections[0].GapOnTrack = 70000; // at the threshold: towed
    laps[2].Sections[0].GapOnTrack = 70001;
    StartRace(model, laps);
    model.TowFilter = true;
    model.IgnoreInLapSectionTimes = true;
    TCompetitorInfo& car = model.CompetitorList[0];
    RecalculateBestSections(model, car, 0);
    ASSERT_FALSE(car.BestSections.Sections.isEmpty());
    EXPECT_EQ(car.BestSections.Sections[0].SectionTime, 40000);
}

TEST(BestSections, SectionBeyondTheBestsLengthensThem)
{
    RaceModel model;
    // The fourth time lies beyond the three sections of the track.
    StartRace(model, {TestLap(1, {40000, 41000, 0, 5000})});
    TCompetitorInfo& car = model.CompetitorList[0];
    // Starting from an empty list, a request for index 3 has to create entries 0 to 3 before the
    // best can be stored, and the session list has to grow in the same way.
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
    // Car "1" sets 40000 for session and class 0. Car "3" then takes the session with 39000 but
    // belongs to class 1, so class 0 keeps car "1". An equal time does not displace the holder,
    // and class index 7 lies outside the table of two and must be passed over.
    UpdateSessionBestSection(model, OfferingCar("1", 40000), 0);
    UpdateSessionBestSection(model, OfferingCar("2", 41000), 0); // slower: kept out
    UpdateSessionBestSection(model, OfferingCar("3", 39000, 1), 0);
    UpdateSessionBestSection(model, OfferingCar("4", 39000, 7), 0); // equal, and no such class

    ASSERT_FALSE(model.SessionBestSections.Sections.isEmpty());
    ASSERT_FALSE(model.ClassTable[0].BestSections.Sections.isEmpty());
    ASSERT_FALSE(model.ClassTable[1].BestSections.Sections.isEmpty());
    const TSectionTimes& session = model.SessionBestSections.Sections[0];
    EXPECT_EQ(session.SectionName, "3");
    EXPECT_EQ(session.SectionTime, 39000);
    EXPECT_EQ(session.Lap, 4);
    EXPECT_EQ(session.ElapsedTime, 360000);
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections[0].SectionName, "1");
    EXPECT_EQ(model.ClassTable[1].BestSections.Sections[0].SectionName, "3");
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections.size(), 2);
    EXPECT_EQ(model.SessionBestSections.LapTime, 0); // S2 has no best yet

    // This car has no time in the first section and 42000 in the second. That fills the last gap,
    // so the session's optimal lap becomes 39000 from car "3" plus 42000.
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
    // A time equal to the minimum is enough for the session best, but the class best takes only
    // times above it and stays at 0, which means none.
    UpdateSessionBestSection(model, OfferingCar("1", 30000), 0);
    ASSERT_FALSE(model.SessionBestSections.Sections.isEmpty());
    ASSERT_FALSE(model.ClassTable[0].BestSections.Sections.isEmpty());
    EXPECT_EQ(model.SessionBestSections.Sections[0].SectionTime, 30000);
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections[0].SectionTime, 0);
    // This is slower than the session best of 30000, yet it is the first time the class accepts.
    UpdateSessionBestSection(model, OfferingCar("2", 30001), 0);
    EXPECT_EQ(model.ClassTable[0].BestSections.Sections[0].SectionTime, 30001);
    EXPECT_EQ(model.ClassTable[0].BestSections.LapTime, 30001);
}

namespace {

// Twelve laps of car "7" with section 0 fastest on lap 3 (38000), then on lap 6 (38500); the
// other laps between 39000 and 40100. Lap 3 is settled: more than four laps behind the car.
QList<TLapTimes> TwelveLaps()
{
    QList<TLapTimes> laps;
    for (int32_t lap = 1; lap <= 12; ++lap) {
        // The other laps slow down by 100 each: lap 1 gets 39100, lap 2 39200 and lap 12 40200. No
        // two laps tie, so once lap 3 is out, lap 6 is the clear next best.
        const int32_t first = lap == 3 ? 38000 : lap == 6 ? 38500 : 39000 + 100 * lap;
        laps << TestLap(lap, {first, 41000});
    }
    return laps;
}

// A change made to the laps after a recalculation of section 0, with the lap it names to the next
// recalculation (-1 none) and the best that reading every lap gives afterwards.
struct LapChangeCase
{
    // Printed with a failed check to tell the cases apart.
    const char* change;
    // Receives the car inside the model's list, so the change reaches the very laps the remembered
    // best was taken from.
    std::function<void(RaceModel&, TCompetitorInfo&)> apply;
    int32_t writtenLap;
    int32_t bestLap;
    int32_t bestTime;
};

// The laps with their entries named after the sections they belong to ("S1", "S2"), as the
// section-time message names them, and with times of their own.
QList<TLapTimes> NamedSections(QList<TLapTimes> laps)
{
    // The laps came by value, so naming them leaves the caller's list as it was.
    for (TLapTimes& lap : laps) {
        for (qsizetype k = 0; k < lap.Sections.size(); ++k) {
            TSectionTimes& entry = lap.Sections[k];
            // The names equal those StartRace gives the track, which the case that realigns the
            // sections depends on.
            entry.SectionName = QStringLiteral("S%1").arg(k + 1);
            // The values differ by lap and section, so a best can be traced to its source: lap 3
            // gets 3000 and 6000 in its first entry, 3001 and 6001 in its second.
            entry.ElapsedTime = 1000 * lap.Lap + static_cast<int32_t>(k);
            entry.TimeOfDay = 2000 * lap.Lap + k;
        }
    }
    return laps;
}

} // namespace

// The best of one section is found again from what the previous recalculation remembered of the
// settled laps; every change that could make the remembered best worse, or a better lap that is
// not named to it, must lead to the same best as reading every lap.
TEST(BestSections, RememberedBestFollowsChangesOfSettledLaps)
{
    // With the car on lap 12, laps 1 to 7 are settled. Lap 3 is the remembered best, and lap 6
    // with 38500 follows when lap 3 no longer qualifies. On equal times the earlier lap wins: lap
    // 1 at 38000 displaces lap 3, lap 5 at 38000 does not. Going back to lap 2 leaves only 39100
    // and 39200 to choose from.
    const QList<LapChangeCase> cases{
        {"nothing", [](RaceModel&, TCompetitorInfo&) {}, -1, 3, 38000},
        {"best lap slower", [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[3].Sections[0].SectionTime = 45000; },
         3, 6, 38500},
        {"best lap slower, not named",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[3].Sections[0].SectionTime = 45000; }, -1, 6, 38500},
        {"best lap restamped red",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[3].Sections[0].TrackStatus = QStringLiteral("R"); }, -1, 6,
         38500},
        {"best lap invalidated, in-laps left out",
         [](RaceModel& model, TCompetitorInfo& car) {
             // The switch is set along with the status because an invalidated lap is expected to
             // be left out together with the in-laps.
             model.IgnoreInLapSectionTimes = true;
             car.LapTimes[3].Status = QStringLiteral("Invalidated");
         },
         -1, 6, 38500},
        {"tow filter on, best lap towed",
         [](RaceModel& model, TCompetitorInfo& car) {
             // All laps first get a gap above 70000, so that the filter bars lap 3 alone. Records
             // without sections have no entry 0 to write to.
             for (TLapTimes& lap : car.LapTimes)
                 if (!lap.Sections.isEmpty())
                     lap.Sections[0].GapOnTrack = 90000;
             car.LapTimes[3].Sections[0].GapOnTrack = 1000;
             model.TowFilter = true;
         },
         -1, 6, 38500},
        {"settled lap made faster and named",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[2].Sections[0].SectionTime = 37000; }, 2, 2, 37000},
        {"earlier settled lap as fast as the best, named",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[1].Sections[0].SectionTime = 38000; }, 1, 1, 38000},
        {"later settled lap as fast as the best, named",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[5].Sections[0].SectionTime = 38000; }, 5, 3, 38000},
        {"recent lap made faster",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[11].Sections[0].SectionTime = 37500; }, -1, 11, 37500},
        {"a section added to the track, settled lap faster unnamed",
         [](RaceModel& model, TCompetitorInfo& car) {
             // Lap 2 is made faster without being named, so it is found only if the new number of
             // sections makes the remembered result void.
             model.TrackModel.Sections.append(TSectionData{});
             car.LapTimes[2].Sections[0].SectionTime = 37000;
         },
         -1, 2, 37000},
        {"scans forgotten, settled lap faster unnamed",
         [](RaceModel& model, TCompetitorInfo& car) {
             // Once the scans are forgotten, the next run has to read lap 2 again although nobody
             // names it.
             car.LapTimes[2].Sections[0].SectionTime = 37000;
             ForgetLapScans(model, car);
         },
         -1, 2, 37000},
        {"the car goes back to lap 2", [](RaceModel&, TCompetitorInfo& car) { car.CurrentLapIndex = 2; }, -1, 1, 39100},
    };
    for (const LapChangeCase& c : cases) {
        RaceModel model;
        StartRace(model, TwelveLaps());
        // This has to be the entry in the list itself, since nothing is remembered for a car
        // outside it.
        TCompetitorInfo& car = model.CompetitorList[0];
        // The first run fills the memory that the change then puts to the test; starting from any
        // lap but 3 would make the case meaningless.
        RecalculateBestSections(model, car, 0);
        ASSERT_FALSE(car.BestSections.Sections.isEmpty()) << c.change;
        ASSERT_EQ(car.BestSections.Sections[0].Lap, 3) << c.change;

        c.apply(model, car);
        RecalculateBestSections(model, car, 0, c.writtenLap);
        ASSERT_FALSE(car.BestSections.Sections.isEmpty()) << c.change;
        EXPECT_EQ(car.BestSections.Sections[0].Lap, c.bestLap) << c.change;
        EXPECT_EQ(car.BestSections.Sections[0].SectionTime, c.bestTime) << c.change;

        // A copy outside the competitor list remembers nothing: it reads every lap.
        TCompetitorInfo copy = car;
        // Without this, the best copied from the car could pass for a freshly found one.
        copy.BestSections = {};
        RecalculateBestSections(model, copy, 0);
        ASSERT_FALSE(copy.BestSections.Sections.isEmpty()) << c.change;
        EXPECT_EQ(copy.BestSections.Sections[0].Lap, c.bestLap) << c.change;
    }
}

// What a recalculation of one section remembered may refer to lap records that are later
// rewritten, moved, realigned or loaded anew; the best found afterwards must be the one that
// reading every lap gives, time, lap and the entry's times alike.
TEST(BestSections, RememberedBestFollowsLapsRewrittenMovedOrLoaded)
{
    // The changes fall into two kinds: those that keep lap 3's time but move or re-time its
    // record, and those that take the best away from it. Swapping lap 3's two entries, for
    // example, puts 41000 into the first section, so lap 6 takes over with 38500.
    const QList<LapChangeCase> cases{
        {"best lap's sections copied to a new list",
         [](RaceModel&, TCompetitorInfo& car) {
             // Copying through iterators builds separate storage, whereas a plain QList copy would
             // share its data until one side is written to.
             QList<TSectionTimes> copy(car.LapTimes[3].Sections.cbegin(), car.LapTimes[3].Sections.cend());
             car.LapTimes[3].Sections = copy;
         },
         -1, 3, 38000},
        {"laps moved to a larger array",
         [](RaceModel&, TCompetitorInfo& car) {
             // The laps end up in a separate, larger block, so a position in memory kept from the
             // old array would no longer lead to lap 3.
             TLapTimesArray moved;
             moved.reserve(car.LapTimes.size() * 8);
             for (const TLapTimes& lap : std::as_const(car.LapTimes))
                 moved.append(lap);
             car.LapTimes = moved;
         },
         -1, 3, 38000},
        {"best lap's record rewritten with a slower lap's",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[3] = car.LapTimes[4]; }, -1, 6, 38500},
        {"best lap's entry moved to another section",
         [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[3].Sections.swapItemsAt(0, 1); }, -1, 6, 38500},
        {"best lap's sections removed", [](RaceModel&, TCompetitorInfo& car) { car.LapTimes[3].Sections.clear(); }, -1,
         6, 38500},
        {"best lap removed, later laps moving down",
         [](RaceModel&, TCompetitorInfo& car) {
             car.LapTimes.removeAt(3);
             // After the removal, index k holds the former lap k + 1, so records and entries are
             // renumbered to match their index. The former lap 6 with 38500 becomes lap 5.
             for (int32_t k = 3; k < car.LapTimes.size(); ++k) {
                 car.LapTimes[k].Lap = k;
                 for (TSectionTimes& entry : car.LapTimes[k].Sections)
                     entry.Lap = k;
             }
             // With one lap fewer, the index has to drop from 12 to 11 to stay on the last record.
             --car.CurrentLapIndex;
         },
         -1, 5, 38500},
        {"best lap's entry re-timed later, same time",
         [](RaceModel&, TCompetitorInfo& car) {
             // The section time stays 38000, so a comparison of that alone would miss the change.
             // The best has to show the new elapsed time and time of day.
             car.LapTimes[3].Sections[0].ElapsedTime = 777000;
             car.LapTimes[3].Sections[0].TimeOfDay = 888000;
         },
         -1, 3, 38000},
        {"sections realigned after the track's order changed",
         [](RaceModel& model, TCompetitorInfo& car) {
             // The track changes first, then the entries are brought into its order. Index 0 now
             // stands for S2, where every lap has 41000, and the tie goes to lap 1.
             std::swap(model.TrackModel.Sections[0], model.TrackModel.Sections[1]);
             RealignCompetitorSections(model);
             (void)car;
         },
         -1, 1, 41000},
        {"laps loaded anew, every best recomputed",
         [](RaceModel& model, TCompetitorInfo& car) {
             QList<TLapTimes> laps = NamedSections(TwelveLaps());
             // Position 7 in this list is lap 8, whose 36000 becomes the best, while the old best,
             // lap 3, drops to 42000.
             laps[7].Sections[0].SectionTime = 36000;
             laps[2].Sections[0].SectionTime = 42000;
             GiveLaps(car, laps);
             RecalculateBestSections(model, car, -1);
         },
         -1, 8, 36000},
        {"laps loaded anew, a settled lap then named faster",
         [](RaceModel& model, TCompetitorInfo& car) {
             GiveLaps(car, NamedSections(TwelveLaps()));
             // This run takes in the reloaded laps, so the write to lap 4 after it is the only
             // change left to name.
             RecalculateBestSections(model, car, -1);
             car.LapTimes[4].Sections[0].SectionTime = 37000;
         },
         4, 4, 37000},
    };
    for (const LapChangeCase& c : cases) {
        RaceModel model;
        StartRace(model, NamedSections(TwelveLaps()));
        TCompetitorInfo& car = model.CompetitorList[0];
        RecalculateBestSections(model, car, 0);
        // The second section is remembered as well, so the case that swaps the sections meets
        // remembered results for both.
        RecalculateBestSections(model, car, 1);
        ASSERT_FALSE(car.BestSections.Sections.isEmpty()) << c.change;
        ASSERT_EQ(car.BestSections.Sections[0].Lap, 3) << c.change;

        c.apply(model, car);
        RecalculateBestSections(model, car, 0, c.writtenLap);
        // A further run without a named lap must arrive at the same best from whatever the run
        // before it remembered.
        RecalculateBestSections(model, car, 0);
        ASSERT_FALSE(car.BestSections.Sections.isEmpty()) << c.change;
        const TSectionTimes found = car.BestSections.Sections[0];
        EXPECT_EQ(found.Lap, c.bestLap) << c.change;
        EXPECT_EQ(found.SectionTime, c.bestTime) << c.change;

        // Reading every lap gives the same entry.
        TCompetitorInfo copy = car;
        copy.BestSections = {};
        RecalculateBestSections(model, copy, 0);
        ASSERT_FALSE(copy.BestSections.Sections.isEmpty()) << c.change;
        const TSectionTimes& fresh = copy.BestSections.Sections[0];
        EXPECT_EQ(found.Lap, fresh.Lap) << c.change;
        EXPECT_EQ(found.SectionTime, fresh.SectionTime) << c.change;
        // A stale entry could still have the right lap and section time, so its other times are
        // compared too.
        EXPECT_EQ(found.ElapsedTime, fresh.ElapsedTime) << c.change;
        EXPECT_EQ(found.TimeOfDay, fresh.TimeOfDay) << c.change;
    }
}
