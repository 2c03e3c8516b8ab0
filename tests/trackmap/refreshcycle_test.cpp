/*
 * Checks the decisions behind one refresh of the map: the timer interval, which cars are painted
 * in which order, the text of the pit strip and the flag picture. PlanFixture fills two opposite
 * track orders, so a result shows which one was used. Tests change the model, point the views
 * again and compare plain lists or strings, so no window is needed.
 */
#include "trackmap/refreshcycle.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MapRefreshCycle, TickFollowsAFastReplay)
{
    // Below a speed of 50 the given interval is kept. From 50 on it is replaced by the speed times
    // 100, whatever was given: 60.55 with 250 gives 6055.
    const std::vector<std::tuple<double, int, int>> cases = {{1.0, 100, 100}, {49.9, 100, 100},   {50, 100, 5000},
                                                             {60, 100, 6000}, {60.55, 250, 6055}, {1.0, 250, 250}};
    for (const auto& [speed, interval, expected] : cases)
        EXPECT_EQ(MapTickInterval(speed, interval), expected) << speed;
}

// Cars "1" .. "n" in the order given by their numbers.
struct PlanFixture
{
    RaceModel model;
    explicit PlanFixture(int cars)
    {
        ResetOrdering(model.TrackOrder);
        ResetOrdering(model.LeaderTrackOrder);
        for (int i = 1; i <= cars; ++i) {
            const int index = FindCompetitor(model, QString::number(i), true);
            model.CompetitorList[index].Status = QStringLiteral("Active");
            SetOrderingEntry(model.TrackOrder, i, index);
            // The reverse of TrackOrder: with four cars, car 4 is in place 1 and car 1 in place 4.
            // Car i has index i - 1.
            SetOrderingEntry(model.LeaderTrackOrder, cars + 1 - i, index);
        }
        PointViews(model);
    }
    QStringList Numbers(const CarPaintPlan& plan) const
    {
        QStringList numbers;
        for (int index : plan.Cars)
            numbers << model.ViewCompetitors()[index].Number;
        return numbers;
    }
};

TEST(MapRefreshCycle, PaintingOrder)
{
    {
        // Painting runs from the last place to the first, so the first place ends up on top. The
        // race uses LeaderTrackOrder, 4 3 2 1, and paints 1 2 3 4; practice uses TrackOrder and
        // paints 4 3 2 1.
        SCOPED_TRACE("a race paints in the order from the leader, the leader last");
        PlanFixture f(4);
        f.model.CurrentSession.RunType = QStringLiteral("R");
        PointViews(f.model);
        EXPECT_EQ(f.Numbers(PlanCarPainting(f.model, PaintOrder(f.model), false)), (QStringList{"1", "2", "3", "4"}));
        f.model.CurrentSession.RunType = QStringLiteral("P");
        PointViews(f.model);
        EXPECT_EQ(f.Numbers(PlanCarPainting(f.model, PaintOrder(f.model), false)), (QStringList{"4", "3", "2", "1"}));
    }
    {
        SCOPED_TRACE("follow cars after the others, the team car last; IN PIT and off-track cars not painted");
        PlanFixture f(6);
        f.model.TeamCars = QStringLiteral("2,5,3,99");
        f.model.ReferenceCompetitor.Number = QStringLiteral("2");
        f.model.CompetitorList[5].Status = QStringLiteral("IN PIT"); // car 6
        f.model.CompetitorList[3].Status = QStringLiteral("In Pit"); // car 4: painted
        f.model.CompetitorList[0].OffTrack = true;                   // car 1
        PointViews(f.model);
        const CarPaintPlan plan = PlanCarPainting(f.model, f.model.TrackOrder, true);
        // From the back the order gives 5, 4, 3, 2 once cars 6 and 1 are out. Car 4 is painted
        // first, the held-back 5 and 3 follow as 3 then 5, and team car 2 ends on top. Number 99
        // is not in the model and is ignored.
        EXPECT_EQ(f.Numbers(plan), (QStringList{"4", "3", "5", "2"}));
        EXPECT_EQ(plan.SkippedFollowCars, (QStringList{"5", "3"}));
        // An index into the competitor list, so 1 is car "2".
        EXPECT_EQ(plan.TeamCar, 1);
        // Without the follow-car highlight they keep their places; the team car is still last.
        EXPECT_EQ(f.Numbers(PlanCarPainting(f.model, f.model.TrackOrder, false)), (QStringList{"5", "4", "3", "2"}));
    }
}

TEST(MapRefreshCycle, CarsInPitStrip)
{
    PlanFixture f(20);
    // Car 8 does not count as a car on track, which leaves 19 of 20.
    f.model.CompetitorList[7].ClassName = QStringLiteral("Safety");
    ResetOrdering(f.model.MainOrder);
    for (int i = 0; i < 20; ++i)
        SetOrderingEntry(f.model.MainOrder, i + 1, i);
    PointViews(f.model);
    EXPECT_EQ(CarsInPitText(f.model), QStringLiteral("IN PIT:  [19 cars on track]"));

    const int pace = FindCompetitor(f.model, QStringLiteral("PC1"), true);
    const int longNumber = FindCompetitor(f.model, QStringLiteral("12345"), true);
    ResetOrdering(f.model.PitLaneOrder);
    // Index 4 is car 5 and index 11 is car 12. PC1 and the five-digit number are in the pit lane
    // too but are left out of the text, and 19 - 2 gives 17 on track.
    SetOrderingEntry(f.model.PitLaneOrder, 1, 4);
    SetOrderingEntry(f.model.PitLaneOrder, 2, pace);
    SetOrderingEntry(f.model.PitLaneOrder, 3, longNumber);
    SetOrderingEntry(f.model.PitLaneOrder, 4, 11);
    f.model.CompetitorList[4].Status = QStringLiteral("In Pit");
    f.model.CompetitorList[11].Status = QStringLiteral("In Pit");
    PointViews(f.model);
    EXPECT_EQ(CarsInPitText(f.model), QStringLiteral("IN PIT: 5,12 [17 cars on track]"));

    RaceModel empty;
    PointViews(empty);
    // Without cars the count in brackets is dropped as well.
    EXPECT_EQ(CarsInPitText(empty), QStringLiteral("IN PIT: "));
}

} // namespace

TEST(MapRefreshCycle, FlagPictureOfEachTrackStatus)
{
    // The match is exact and case-sensitive: "g" is not green. An unknown or empty status gets the
    // unflagged picture.
    const std::pair<const char*, const char*> cases[] = {
        {"K", "checker"}, {"C", "checker"}, {"G", "green"},    {"GF", "green"},    {"R", "red"},
        {"W", "white"},   {"Y", "yellow"},  {"", "unflagged"}, {"U", "unflagged"}, {"g", "unflagged"},
    };
    for (const auto& [status, flag] : cases)
        EXPECT_EQ(FlagPictureName(QString::fromLatin1(status)),
                  QStringLiteral("images/flag_") + QLatin1String(flag) + QStringLiteral(".png"))
            << status;
}
