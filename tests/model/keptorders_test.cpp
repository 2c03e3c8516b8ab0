/*
 * Drives a RaceModel through a table of named steps and checks after each that the orders rebuilt
 * from kept state match a full rebuild. A step changes the model, ComputeTrackOrder runs, then the
 * live projected order is computed, OrdersOf reads the result out, and OrdersDifference must give
 * an empty text against RebuildOrdersInFull. The model lives through the whole table, so a step
 * starts from what the earlier ones left, and moving or removing one changes what the later ones
 * test. The second table also makes a change between the two computations.
 */
#include <gtest/gtest.h>

#include "model/rankorders.h"
#include "model/trackorder.h"
#include "ordertestcars.h"
#include "support/fullorders.h"
#include "support/qtgtest.h"

#include <functional>

namespace {

// A car of the kept-order field at timing line `line`, crossed at `elapsed`, on lap `lap`.
TCompetitorInfo KeptOrderCar(const QString& number, int32_t lap, int32_t line, int32_t elapsed)
{
    TCompetitorInfo car = RaceCar(number, lap - 1, 100000 * (lap - 1));
    // The class comes from the length of the number text, not from its value: "5" has one
    // character and gives class 1.
    car.ClassIndex = number.size() % 2;
    car.Position = number.toInt();
    car.Telemetry.LineIndex = line;
    car.Telemetry.CurrentTimeLine = line;
    car.Telemetry.LineElapsed = elapsed;
    car.SectionEntryElapsed = elapsed;
    car.TimeOfDay = elapsed + 1000;
    // Times differ by 100 per number, 90500 for car 5, so two cars tie on them just where a step
    // makes them equal.
    car.ProjectedBestTime = 90000 + 100 * number.toInt();
    return car;
}

// Eight cars spread round the lap of a race with two classes.
void StartKeptOrderRace(RaceModel& model)
{
    ArrayOfCompetitors cars;
    for (int k = 1; k <= 8; ++k)
        cars << KeptOrderCar(QString::number(k), 3 + (k <= 2 ? 1 : 0), 10 - k, 300000 + 1000 * k);
    StartSession(model, cars);
    model.ClassTable.resize(2);
    model.BlendLineName = QStringLiteral("BL");
    model.PitInLineIndex = 6;
}

// A session reset to five cars, each at its own line of lap 1.
void StartSmallerField(RaceModel& model)
{
    ArrayOfCompetitors cars;
    for (int k = 1; k <= 5; ++k)
        cars << KeptOrderCar(QString::number(k), 1, k, 1000 * k);
    // Replaces the cars without running StartSession again, so the rebuild has to cope with orders
    // kept for a longer list.
    model.CompetitorList = cars;
    PointViews(model);
}

// Finds a car by its place in the list, not by its Number text, so car 7 is still found while its
// number reads "PPS". The number has to be between 1 and the size of the list, which rules out 6
// to 8 after StartSmallerField. The reference is good until the list is replaced or resized.
TCompetitorInfo& KeptOrderCarOf(RaceModel& model, int number)
{
    return model.CompetitorList[number - 1];
}

// One change of the field between two rebuilds.
struct KeptOrderStep
{
    const char* name;
    std::function<void(RaceModel&)> change;
};

} // namespace

// Each step changes the field as a message would; the rebuild from the orders kept by the steps
// before equals a full rebuild, ties (kept in list order) included.
TEST(KeptOrders, RebuildFromTheKeptOrdersEqualsAFullRebuildAtEveryStep)
{
    RaceModel model;
    StartKeptOrderRace(model);
    // Sets the same crossing fields as KeptOrderCar and leaves the laps alone; a step that begins
    // a new lap raises Laps and CurrentLapIndex itself.
    const auto cross = [](TCompetitorInfo& car, int32_t line, int32_t elapsed) {
        car.Telemetry.LineIndex = line;
        car.Telemetry.CurrentTimeLine = line;
        car.Telemetry.LineElapsed = elapsed;
        car.SectionEntryElapsed = elapsed;
        car.TimeOfDay = elapsed + 1000;
    };
    const KeptOrderStep steps[] = {
        {"first rebuild", [](RaceModel&) {}},
        {"nothing changed", [](RaceModel&) {}},
        {"one car crosses the next line", [&](RaceModel& m) { cross(KeptOrderCarOf(m, 5), 6, 310000); }},
        {"it catches the car ahead at the same time", [&](RaceModel& m) { cross(KeptOrderCarOf(m, 5), 7, 303000); }},
        {"the later-listed car crosses at the same time too",
         [&](RaceModel& m) { cross(KeptOrderCarOf(m, 8), 7, 303000); }},
        {"a car goes into the pit lane", [](RaceModel& m) { KeptOrderCarOf(m, 6).Status = QStringLiteral("IN PIT"); }},
        {"a second one, past the pit-in line",
         [&](RaceModel& m) {
             KeptOrderCarOf(m, 7).Status = QStringLiteral("IN PIT");
             cross(KeptOrderCarOf(m, 7), 6, 320000);
         }},
        {"the first comes back at the blend line",
         [](RaceModel& m) { KeptOrderCarOf(m, 6).Telemetry.LastLine = QStringLiteral("BL"); }},
        {"another writer overwrites the fields the orders write",
         [](RaceModel& m) {
             TCompetitorInfo& car = KeptOrderCarOf(m, 3);
             // The car's inputs stay the same, so a rebuild that looked at changed inputs alone
             // would leave these values standing.
             car.TrackPosition = 99;
             car.LapsBehindLeader = 7;
             car.LiveProjectedRank = 0;
             car.ProjectedRank = 42;
             car.ProjectedClassRank = 5;
         }},
        {"a status written anew with the same text",
         [](RaceModel& m) { KeptOrderCarOf(m, 4).Status = QString::fromLatin1("Active"); }},
        {"a status changed in place",
         [](RaceModel& m) { KeptOrderCarOf(m, 4).Status.replace(0, 6, QStringLiteral("IN PIT")); }},
        {"and back", [](RaceModel& m) { KeptOrderCarOf(m, 4).Status.replace(0, 6, QStringLiteral("Active")); }},
        {"the car in the pit lane gets the number of the pace car",
         [](RaceModel& m) { KeptOrderCarOf(m, 7).Number = QStringLiteral("PPS"); }},
        {"and its own again", [](RaceModel& m) { KeptOrderCarOf(m, 7).Number = QStringLiteral("7"); }},
        {"the blend line is renamed", [](RaceModel& m) { m.BlendLineName = QStringLiteral("BL2"); }},
        {"and named back", [](RaceModel& m) { m.BlendLineName = QStringLiteral("BL"); }},
        {"a car changes class",
         [](RaceModel& m) { KeptOrderCarOf(m, 5).ClassIndex = 1 - KeptOrderCarOf(m, 5).ClassIndex; }},
        {"a car without laps and without a crossing time",
         [](RaceModel& m) {
             TCompetitorInfo& car = KeptOrderCarOf(m, 8);
             car.Laps = 0;
             car.CurrentLapIndex = 0;
             car.ElapsedTime = -1;
             // Two steps on, the session start becomes 46000.25, which is before this sample time;
             // here it is set to 0.
             car.Telemetry.SampleTime = 46000.5;
             m.CurrentSession.StartDateTime = 0;
         }},
        {"nothing changed since", [](RaceModel&) {}},
        {"the session starts before its last position sample",
         [](RaceModel& m) { m.CurrentSession.StartDateTime = 46000.25; }},
        {"the car heading the leader track order gets two laps more",
         [](RaceModel& m) {
             // The first car is in slot 1 of the order left by the step before; an order with no
             // such slot falls back to the first car of the list.
             const int32_t head = m.LeaderTrackOrder.size() > 1 ? m.LeaderTrackOrder[1].CompetitorIndex : 0;
             m.CompetitorList[head].Laps += 2;
         }},
        {"another car gets three laps more",
         [](RaceModel& m) {
             TCompetitorInfo& car = KeptOrderCarOf(m, 5);
             car.Laps += 3;
             car.CurrentLapIndex += 3;
         }},
        {"and goes back to its lap, which was the highest but is no longer",
         [](RaceModel& m) {
             // A highest lap kept as a maximum that could only rise would be wrong from here on.
             TCompetitorInfo& car = KeptOrderCarOf(m, 5);
             car.Laps -= 3;
             car.CurrentLapIndex -= 3;
         }},
        {"a car has no crossing yet",
         [&](RaceModel& m) {
             cross(KeptOrderCarOf(m, 4), 0, 0);
             // Has to follow cross, which sets CurrentTimeLine to the line it is given.
             KeptOrderCarOf(m, 4).Telemetry.CurrentTimeLine = -1;
         }},
        {"and then crosses a line", [&](RaceModel& m) { cross(KeptOrderCarOf(m, 4), 2, 330000); }},
        {"a car is hidden", [](RaceModel& m) { KeptOrderCarOf(m, 2).ActiveNumber.clear(); }},
        {"and shown again", [](RaceModel& m) { KeptOrderCarOf(m, 2).ActiveNumber = QStringLiteral("2"); }},
        {"a crossing time below 0", [&](RaceModel& m) { cross(KeptOrderCarOf(m, 3), 7, -5); }},
        {"and above again", [&](RaceModel& m) { cross(KeptOrderCarOf(m, 3), 8, 340000); }},
        {"the leader starts a new lap",
         [&](RaceModel& m) {
             TCompetitorInfo& car = KeptOrderCarOf(m, 1);
             car.Laps += 1;
             car.CurrentLapIndex += 1;
             cross(car, 0, 350000);
         }},
        {"most of the field moves",
         [&](RaceModel& m) {
             for (int k = 1; k <= 8; ++k)
                 cross(KeptOrderCarOf(m, k), k % 3, 360000 - 100 * k);
         }},
        {"not a race: by projected best time, equal times in list order",
         [](RaceModel& m) {
             m.ViewSession.RunType = QStringLiteral("P");
             // Car 3 takes over the time of car 8, so the two tie and car 3, listed first, has to
             // stay ahead.
             KeptOrderCarOf(m, 3).ProjectedBestTime = KeptOrderCarOf(m, 8).ProjectedBestTime;
             KeptOrderCarOf(m, 5).ProjectedBestTime = 0;
         }},
        {"a race again", [](RaceModel& m) { m.ViewSession.RunType = QStringLiteral("R"); }},
        {"session reset: a smaller field", StartSmallerField},
        {"session reset: no cars", [](RaceModel& m) { m.CompetitorList.clear(); }},
        {"the field is back",
         [](RaceModel& m) {
             StartKeptOrderRace(m);
             // Makes a tie in LineElapsed alone: SectionEntryElapsed still differs, 301000 for car
             // 1 and 302000 for car 2.
             KeptOrderCarOf(m, 2).Telemetry.LineElapsed = KeptOrderCarOf(m, 1).Telemetry.LineElapsed;
         }},
    };
    for (const KeptOrderStep& step : steps) {
        step.change(model);
        ComputeTrackOrder(model, false);
        ComputeLiveProjectedRank(model);
        // Read out in a statement of its own, because RebuildOrdersInFull is handed the same model
        // and C++ does not fix the order in which arguments are evaluated.
        const RebuiltOrders kept = OrdersOf(model);
        EXPECT_EQ(OrdersDifference(kept, RebuildOrdersInFull(model)), QString()) << step.name;
    }
}

namespace {

// A crossing as the decoder runs it: a change before the track order's rebuild, then one to the
// crossing car only before the live projected order's (the rolling lap's).
struct CrossingStep
{
    const char* name;
    std::function<void(RaceModel&)> before;
    int car; // the crossing car's number
    std::function<void(TCompetitorInfo&)> between;
};

} // namespace

// The live projected order rebuilt right after the track order compares only the crossing car
// itself; what the track order found changed or wrote reaches it all the same, and it equals a
// full rebuild at every step.
TEST(KeptOrders, ProjectedOrderAfterTheTrackOrderEqualsAFullRebuild)
{
    RaceModel model;
    StartKeptOrderRace(model);
    // A step without a change in between still needs something to call: an empty std::function
    // throws std::bad_function_call.
    const auto nothing = [](TCompetitorInfo&) {};
    const CrossingStep steps[] = {
        {"first crossing", [](RaceModel&) {}, 1, nothing},
        {"a car crosses the next line",
         [](RaceModel& m) {
             TCompetitorInfo& car = KeptOrderCarOf(m, 5);
             car.Telemetry.CurrentTimeLine = car.Telemetry.LineIndex = 6;
             car.SectionEntryElapsed = car.Telemetry.LineElapsed = 310000;
         },
         5, nothing},
        {"its projected best time changes after the track order", [](RaceModel&) {}, 5,
         [](TCompetitorInfo& car) { car.ProjectedBestTime = 80000; }},
        {"a car changes class (read by the projected order only)",
         [](RaceModel& m) { KeptOrderCarOf(m, 3).ClassIndex = 1 - KeptOrderCarOf(m, 3).ClassIndex; }, 1, nothing},
        {"the track order gives a car its first lap",
         [](RaceModel& m) {
             // The crossing car of this step is 2, so the change to car 8 can reach the projected
             // order through the track order's rebuild alone.
             TCompetitorInfo& car = KeptOrderCarOf(m, 8);
             car.Laps = 0;
             car.CurrentLapIndex = 0;
             car.ElapsedTime = 5;
         },
         2, nothing},
        {"a car crosses a line at the time of the car ahead",
         [](RaceModel& m) {
             const TCompetitorInfo& ahead = KeptOrderCarOf(m, 3);
             TCompetitorInfo& car = KeptOrderCarOf(m, 4);
             car.Telemetry.CurrentTimeLine = car.Telemetry.LineIndex = ahead.Telemetry.CurrentTimeLine;
             car.SectionEntryElapsed = car.Telemetry.LineElapsed = ahead.Telemetry.LineElapsed;
             // Car 3 has 304000, so car 4 gets 304010 and is behind it; the next step takes off
             // 20, and 303990 puts it ahead.
             car.TimeOfDay = ahead.TimeOfDay + 10;
         },
         4, nothing},
        {"its time of day, written after the track order, puts it ahead", [](RaceModel&) {}, 4,
         [](TCompetitorInfo& car) { car.TimeOfDay -= 20; }},
        {"the same crossing car again, unchanged", [](RaceModel&) {}, 4, nothing},
        {"not a race: by projected best time",
         [](RaceModel& m) {
             m.ViewSession.RunType = QStringLiteral("P");
             m.CurrentSession.RunType = QStringLiteral("P");
         },
         6, [](TCompetitorInfo& car) { car.ProjectedBestTime = 1000; }},
        {"a tie of projected best times stays in list order", [](RaceModel&) {}, 7,
         [](TCompetitorInfo& car) { car.ProjectedBestTime = 1000; }},
        {"a race again",
         [](RaceModel& m) {
             m.ViewSession.RunType = QStringLiteral("R");
             m.CurrentSession.RunType = QStringLiteral("R");
         },
         2, nothing},
        {"session reset: a smaller field", StartSmallerField, 3, [](TCompetitorInfo& car) { car.TimeOfDay += 1; }},
    };
    for (const CrossingStep& step : steps) {
        step.before(model);
        ComputeTrackOrder(model, false);
        // Fetched after the step's first change, since StartSmallerField replaces the list and
        // would leave an earlier reference dangling.
        TCompetitorInfo& car = KeptOrderCarOf(model, step.car);
        step.between(car);
        ComputeLiveProjectedRankAfterTrackOrder(model, car);
        const RebuiltOrders kept = OrdersOf(model);
        EXPECT_EQ(OrdersDifference(kept, RebuildOrdersInFull(model)), QString()) << step.name;
    }
}
