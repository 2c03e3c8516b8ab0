/*
 * Checks the record of what changed in a race model: marks for single cars, marks for all cars,
 * session marks and separate refresh flags. Marks add up as bits until a consumer takes or clears
 * them; take empties the whole set, while takeMarks copies the flags and leaves them in place. The
 * last test drives the set through the model's own code, where sorting the car list makes earlier
 * car marks meaningless.
 */
#include <gtest/gtest.h>

#include "model/changeset.h"
#include "model/classrank.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"

namespace {

TEST(ModelChangeSet, MarksCarsByKindInTheOrderFirstMarked)
{
    ModelChangeSet changes;
    EXPECT_TRUE(changes.isEmpty());
    changes.markCar(5, CarChangeLaps);
    changes.markCar(2, CarChangeSections);
    changes.markCar(5, CarChangeStanding);
    changes.markCar(-1, CarChangeLaps); // no car
    // Car 5 keeps its first place although it is marked again after car 2; the second mark only
    // adds a bit, and index -1 leaves no trace.
    EXPECT_EQ(changes.changedCars(), (std::vector<int32_t>{5, 2}));
    EXPECT_EQ(changes.carChanges(5), CarChangeLaps | CarChangeStanding);
    EXPECT_EQ(changes.carChanges(2), CarChangeSections);
    EXPECT_EQ(changes.carChanges(3), 0);
    // An index far past the highest marked car reads as unchanged.
    EXPECT_EQ(changes.carChanges(100), 0);
}

TEST(ModelChangeSet, MarksForEveryCarReachEachCar)
{
    ModelChangeSet changes;
    changes.markCar(1, CarChangeLaps);
    changes.markAllCars(CarChangeStanding);
    EXPECT_EQ(changes.carChanges(1), CarChangeLaps | CarChangeStanding);
    EXPECT_EQ(changes.carChanges(40), CarChangeStanding);
    // A mark for all cars is seen through carChanges but does not add cars to this list, so a
    // reader of the list alone would miss it.
    EXPECT_EQ(changes.changedCars(), std::vector<int32_t>{1});
}

TEST(ModelChangeSet, RangesJoinConsecutiveCars)
{
    ModelChangeSet changes;
    for (const int32_t car : {7, 3, 4, 9, 5})
        changes.markCar(car, CarChangeLaps);
    using Range = std::pair<int32_t, int32_t>;
    // Ranges come out sorted whatever the marking order, with both ends included: 3, 4 and 5 give
    // {3, 5}, a lone 7 gives {7, 7}.
    EXPECT_EQ(changes.changedCarRanges(), (std::vector<Range>{{3, 5}, {7, 7}, {9, 9}}));
}

TEST(ModelChangeSet, TakeHandsOverEverythingAndLeavesAnEmptySet)
{
    ModelChangeSet changes;
    changes.markCar(3, CarChangeEntry);
    changes.markSession(SessionChangeFlags);
    changes.LapDataChanged = true;
    const ModelChangeSet taken = changes.take();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(changes.carChanges(3), 0);
    EXPECT_EQ(taken.carChanges(3), CarChangeEntry);
    EXPECT_TRUE(taken.hasSession(SessionChangeFlags));
    EXPECT_TRUE(taken.LapDataChanged);

    changes.markCar(1, CarChangeLaps);
    changes.clear();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(changes.changedCars().empty());
}

TEST(ModelChangeSet, TheDisplaysTakeLeavesTheRefreshFlagsForTheDispatchers)
{
    ModelChangeSet changes;
    changes.markCar(2, CarChangeLaps);
    changes.markSession(SessionChangeViewReplaced);
    changes.BestSectionsChanged = changes.BestLapChanged = true;
    const ModelChangeSet taken = changes.takeMarks();
    EXPECT_EQ(taken.carChanges(2), CarChangeLaps);
    EXPECT_TRUE(taken.hasSession(SessionChangeViewReplaced));
    EXPECT_TRUE(taken.BestSectionsChanged && taken.BestLapChanged && !taken.LapDataChanged);
    // The marks are gone, the flags stay until a dispatcher clears them.
    EXPECT_EQ(changes.carChanges(2), 0);
    EXPECT_EQ(changes.sessionChanges(), 0);
    EXPECT_TRUE(changes.changedCars().empty());
    EXPECT_TRUE(changes.BestSectionsChanged && changes.BestLapChanged && !changes.LapDataChanged);
}

TEST(ModelChangeSet, ReorderedCarListMarksAResetAndForgetsTheOldIndexes)
{
    RaceModel model;
    for (const char* number : {"9", "3", "12"}) {
        const int i = FindCompetitor(model, QString::fromLatin1(number), true);
        model.CompetitorList[i].DriverName = QStringLiteral("Driver");
        // With a lap done the car survives UpdateClassRank, which drops cars that lack entry data
        // and laps.
        model.CompetitorList[i].Laps = 1;
    }
    EXPECT_EQ(model.Changes.changedCars().size(), 3u); // each new car is a new row
    model.Changes.clear();
    // Index 0 is car "9" here. After the sort to 3, 9, 12 it would name car "3", so the mark
    // cannot be kept.
    model.Changes.markCar(0, CarChangeLaps);
    UpdateClassRank(model); // sorts the cars by number
    EXPECT_TRUE(model.Changes.hasSession(SessionChangeReset));
    EXPECT_TRUE(model.Changes.changedCars().empty());
}

} // namespace
