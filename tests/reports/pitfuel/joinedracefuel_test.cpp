// The bundled sample joins a race at lap 56: no car's fuel before that lap was received, so every
// place that shows a figure built on the running stint's fuel shows none for a car whose stint
// began before it, and shows one again once the car stops where the program sees it.

#include "grids/core/resultrowbuilder.h"
#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/live/core/customclock.h"
#include "reports/pitfuel/core/pitwindowcommands.h"
#include "reports/pitfuel/core/pitwindowrows.h"
#include "trackmap/postpit.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

std::string SampleFeed()
{
    QFile file(QStringLiteral(CORVALO_TEST_DATA "/../../samples/cota-sample.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The sample decoded once for the tests of this file.
FeedReplayer& Sample()
{
    static std::unique_ptr<FeedReplayer> sample;
    if (!sample) {
        sample = std::make_unique<FeedReplayer>(ReplayOptions{});
        sample->Feed(SampleFeed());
        sample->Finish();
    }
    return *sample;
}

// The leader of the sample: a running car whose laps arrived from lap 56 on, with no stop seen.
int JoinedLeader(const RaceModel& model)
{
    return model.MainOrder.size() > 1 ? model.MainOrder.at(1).CompetitorIndex : -1;
}

// Whether a place shows a fuel figure of the car `index` of `model`.
struct Place
{
    const char* what;
    std::function<bool(RaceModel& model, int index)> showsFuel;
};

bool ShowsCell(RaceModel& model, int index, const char* title)
{
    PointViews(model);
    return !RenderResultCell(model, index, QString::fromLatin1(title)).isEmpty();
}

} // namespace

TEST(JoinedRaceFuel, NoPlaceShowsAFuelFigureOfAStintBegunBeforeTheFirstLapReceived)
{
    const std::vector<Place> places = {
        {"results grid, fuel used since the refuel", [](RaceModel& m, int i) { return ShowsCell(m, i, "FuelUsed"); }},
        {"results grid, stint mileage", [](RaceModel& m, int i) { return ShowsCell(m, i, "MPG"); }},
        {"results grid, mileage to the finish", [](RaceModel& m, int i) { return ShowsCell(m, i, "TMPG"); }},
        {"pit windows, fuel in the car",
         [](RaceModel& m, int i) {
             m.setViewSource(ViewSource::Live);
             PointViews(m);
             PitWindowGrid grid;
             PitWindowOptions options;
             options.ExcludeOtherClasses = false;
             grid.Refresh(m, options, PitWindowSettings{});
             for (int row = 1; row <= grid.RowCount(); ++row)
                 if (grid.NumberOf(row) == m.CompetitorList.at(i).Number)
                     return !grid.Cell(row, 4).isEmpty();
             ADD_FAILURE() << "no row of the car";
             return false;
         }},
        {"map, post-pit marker with the refuelling time",
         [](RaceModel& m, int i) {
             PointViews(m);
             const PostPitMarker marker{m.CompetitorList.at(i).Number, 0, 0, -1};
             return ProjectPostPitCar(m, marker, 0.5).has_value();
         }},
        {"custom window, the Fueling clock",
         [](RaceModel& m, int i) {
             PointViews(m);
             m.ReferenceCompetitor = m.CompetitorList.at(i);
             CustomClockSettings settings;
             settings.FuelFlowRate = 0.5;
             CustomClockFields fields;
             return ComputeCustomClock(m, ClockKind::Fueling, settings, fields, ClockLabel{})
                 .Label.Text.startsWith(QLatin1String("ADD: "));
         }},
        {"Set Fuel In Car, the fuel in the car offered",
         [](RaceModel& m, int i) {
             std::mutex lock;
             PitWindowCommands commands(m, lock);
             QString offered;
             commands.Prompts.input = [&](const QString&, const QString&, const QString& value) {
                 offered = value;
                 return std::optional<QString>();
             };
             commands.SetFuelInCar(m.CompetitorList.at(i).Number, 4);
             return !offered.isEmpty();
         }},
    };

    RaceModel& model = Sample().Model();
    const int leader = JoinedLeader(model);
    ASSERT_GE(leader, 0);
    const TCompetitorInfo before = model.CompetitorList.at(leader);
    ASSERT_GT(before.Laps, 56);
    ASSERT_EQ(before.LastPitLap, 0);
    ASSERT_FALSE(FuelStintKnown(before));
    model.CurrentSession.RunType = QStringLiteral("R");

    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        model.CompetitorList[leader] = before;
        EXPECT_FALSE(place.showsFuel(model, leader));

        // A stop on the lap before the last, seen by the program: the new stint's fuel is known.
        TCompetitorInfo& car = model.CompetitorList[leader];
        car.LastPitLap = car.Laps - 1;
        car.LapTimes[car.Laps - 1].FuelUsed = 0;
        car.LapTimes[car.Laps].FuelUsed = 1.5;
        EXPECT_TRUE(place.showsFuel(model, leader));
    }
    model.CompetitorList[leader] = before;
}
