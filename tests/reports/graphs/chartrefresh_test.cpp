/*
 * Tests how a chart's plan is kept up to date while the race changes. A ChartRefresh takes its
 * builders from a registry: Rebuild makes the whole plan, and Update brings the plan it holds up
 * to date from a set of marked changes and returns whether the chart changed. Two small builders
 * defined here make it known what a series reads, one its own car alone and the other the whole
 * field. The tests check that updating ends in the same plan as rebuilding, that untouched cars
 * cost no builder calls, and what is drawn when no cars are listed.
 */
#include "reports/graphs/core/chartrefresh.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString ChartText(const char* text)
{
    return QString::fromLatin1(text);
}

// Lap times of one car against lap: one series per car.
ChartBuilder LapTimeBuilder(int* calls = nullptr)
{
    // When calls is given, the builder keeps the pointer and counts each series it makes, so the
    // counter has to outlive the builder and the registry it is put in.
    ChartBuilder builder;
    builder.frame = [](const ChartBuildInput&, ChartPlan& plan) {
        plan.Title = ChartText("Lap Times");
        plan.Bottom.Title = ChartText("Lap");
    };
    builder.carSeries = [calls](const ChartBuildInput&, const TCompetitorInfo& car, int listIndex,
                                std::vector<ChartSeries>& out) {
        if (calls)
            ++*calls;
        ChartSeries series;
        series.Title = car.Number;
        series.Car = car.Number;
        // Puts the position in the car list into the plan, so that comparing two plans also shows
        // cars listed in a different order.
        series.Colour = listIndex;
        // Laps count from 1, and a lap time of 0 gives no point. A car without timed laps still
        // gets a series, only an empty one.
        for (qsizetype lap = 1; lap < car.LapTimes.size(); ++lap)
            if (car.LapTimes.at(lap).LapTime > 0)
                series.Points.push_back({double(lap), double(car.LapTimes.at(lap).LapTime), QString(), -1});
        out.push_back(std::move(series));
    };
    return builder;
}

// Each lap against the field's best lap so far: a reference that every car's laps move.
ChartBuilder FieldBestBuilder()
{
    ChartBuilder builder;
    // Tells the refresh that a change to one car can move the series of the others. If the best
    // lap falls from 90000 to 89000, another car's unchanged lap of 91000 goes from 1000 to 2000,
    // so rebuilding just the changed car would leave the rest out of date.
    builder.SharedReference = true;
    builder.carSeries = [](const ChartBuildInput& input, const TCompetitorInfo& car, int,
                           std::vector<ChartSeries>& out) {
        // Here 0 means that no timed lap has been found yet, so the first one is taken whatever
        // its size.
        int64_t best = 0;
        for (const TCompetitorInfo& other : input.Model.ViewCompetitors())
            for (const TLapTimes& lap : other.LapTimes)
                if (lap.LapTime > 0 && (best == 0 || lap.LapTime < best))
                    best = lap.LapTime;
        ChartSeries series;
        series.Car = car.Number;
        for (qsizetype lap = 1; lap < car.LapTimes.size(); ++lap)
            if (car.LapTimes.at(lap).LapTime > 0)
                series.Points.push_back({double(lap), double(car.LapTimes.at(lap).LapTime - best), QString(), -1});
        out.push_back(std::move(series));
    };
    return builder;
}

struct ChartWindowOptions
{
    ChartMenu menu;
    GraphWindowState state;
};

} // namespace

TEST(ChartRefresh, IncrementalUpdatesGiveTheRebuiltChart)
{
    // The program's builders are copied into a local registry, so that the test builders
    // registered below take effect in this test alone.
    ChartBuilderRegistry builders;
    for (const ChartType type : ProgramChartBuilders().Types())
        builders.Register(type, *ProgramChartBuilders().Find(type));
    builders.Register(ChartType::LapTimeAnalysis, LapTimeBuilder());
    builders.Register(ChartType::GapAnalysis, FieldBestBuilder());
    const char* const items[] = {"mnuAverageLaptimes",     "mnuGapAnalysis",     "mnuGapOnTrackAnalysis",
                                 "mnuGapToLeaderAnalysis", "mnuLapDiffAnalysis", "mnuLapAnalysis",
                                 "mnuTowAnalysis",         "mnuSectionAnalysis", "mnuLapTimeAnalysis",
                                 "mnuP2PRemaining",        "mnuP2PUsed",         "mnuP2PUsedPerSection",
                                 "mnuPassesPerSection",    "mnuPassesPerLap"};

    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    // A fixed seed keeps the feed the same from run to run.
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);

    InputLoopKit kit;
    struct Follower
    {
        // Kept through the whole feed, so that a mistake made by an early update can still show in
        // later comparisons.
        ChartWindowOptions incremental;
        ChartRefresh refresh;
        ChartType type;
    };
    std::vector<std::unique_ptr<Follower>> followers;
    for (const char* item : items) {
        auto follower = std::make_unique<Follower>(Follower{{}, ChartRefresh(builders), ChartType::None});
        follower->incremental.menu.Check(ChartText(item), true);
        follower->incremental.menu.Check(ChartText("mnuSelectAllCars"), true);
        // Read from the menu, so it has to wait for the marks above. A type without a builder is
        // left out, as its two plans would both be empty and prove nothing.
        follower->type = BuilderType(follower->incremental.menu, ChartText("R"));
        if (builders.Find(follower->type))
            followers.push_back(std::move(follower));
    }
    // Without followers the loop in the callback would compare nothing and the test would pass.
    ASSERT_GE(followers.size(), 2u);

    int drains = 0;
    int partial = 0;
    // Inside the callback, drains counts the drains already finished, hence the + 1 in the
    // message. Afterwards the value returned by the kit replaces it.
    drains = kit.FeedInDrains(feed, 300, [&](const ModelChangeSet& changes) {
        for (const auto& follower : followers) {
            ChartWindowOptions& window = follower->incremental;
            follower->refresh.Update(kit.Model, window.menu, window.state, changes);
            // The menu is copied but the state is not. With an empty state and a new ChartRefresh,
            // nothing that the follower has kept can find its way into the plan it is compared
            // with.
            ChartWindowOptions fresh;
            fresh.menu = window.menu;
            ChartRefresh rebuilt(builders);
            rebuilt.Rebuild(kit.Model, fresh.menu, fresh.state);
            EXPECT_EQ(follower->refresh.Plan(), rebuilt.Plan())
                << "chart type " << int(follower->type) << " after drain " << drains + 1;
            // Counts plans with more than one series, since equal but nearly empty plans would say
            // little about updating.
            if (follower->refresh.Plan().Series.size() > 1)
                ++partial;
        }
        ++drains;
        // False once a comparison has failed, so that one wrong update is not reported anew for
        // each later drain.
        return !::testing::Test::HasFailure();
    });
    EXPECT_GT(drains, 50);
    EXPECT_GT(partial, 0);
}

TEST(ChartRefresh, RebuildsOnlyTheSeriesOfChangedListedCars)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 5;
    params.laps = 4;
    BuildRaceModel(model, params);
    PointViews(model);
    int calls = 0;
    ChartBuilderRegistry builders;
    builders.Register(ChartType::LapTimeAnalysis, LapTimeBuilder(&calls));
    ChartWindowOptions window;
    window.menu.Check(ChartText("mnuCustomCarList"), true);
    // The order here is the order of the series: car 2 becomes series 0 and car 4 series 1.
    window.state.CarList = {ChartText("2"), ChartText("4")};
    ChartRefresh refresh(builders);
    refresh.Rebuild(model, window.menu, window.state);
    ASSERT_EQ(refresh.Plan().Series.size(), 2u);
    EXPECT_EQ(calls, 2);

    // A drain that touches no listed car leaves the chart alone.
    ModelChangeSet other;
    // Two different grounds for skipping: car 3 has changed laps but no series, while car 2 has a
    // series but no changed laps.
    other.markCar(FindCompetitor(model, ChartText("3"), false), CarChangeLaps);
    other.markCar(FindCompetitor(model, ChartText("2"), false), CarChangeCrossings); // a kind it does not read
    EXPECT_FALSE(refresh.Update(model, window.menu, window.state, other));
    EXPECT_EQ(calls, 2);

    // A lap of car 4: its series alone.
    TCompetitorInfo& four = model.CompetitorList[FindCompetitor(model, ChartText("4"), false)];
    // The model is changed before Update runs, because the builder reads the lap from there; the
    // change set only names the car and the kind of change.
    four.LapTimes[1].LapTime = 1;
    ModelChangeSet one;
    one.markCar(FindCompetitor(model, ChartText("4"), false), CarChangeLaps);
    EXPECT_TRUE(refresh.Update(model, window.menu, window.state, one));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(refresh.Plan().Series.at(1).Points.front().Y, 1);
}

TEST(ChartRefresh, TitlesAnEmptyListAndDrawsOnlyTheOverlays)
{
    RaceModel model;
    BuildRaceModel(model, ModelBuildParams{});
    PointViews(model);
    ChartBuilderRegistry builders;
    builders.Register(ChartType::LapTimeAnalysis, LapTimeBuilder());
    ChartRefresh refresh(builders);
    int overlays = 0;
    // Stands in for the weather lines and counts its calls, which shows for which charts the
    // refresh asks for them.
    refresh.weatherOverlays = [&overlays](const ChartBuildInput&, std::vector<ChartSeries>& out) {
        ++overlays;
        ChartSeries series;
        series.Title = ChartText("Ambient Temp");
        series.RightAxis = true;
        out.push_back(series);
    };

    struct Case
    {
        const char* type;
        const char* title;
    };
    const Case cases[] = {{"mnuGapAnalysis", "Gap Analysis - no cars selected."},
                          {"mnuGapToClassLeaderAnalysis", "Gap To Class Leader Analysis - no cars selected."},
                          {"mnuLapTimeAnalysis", "Lap Time Analysis - no cars selected."},
                          {"mnuLapAnalysis", "Lap Analysis - no cars selected."},
                          {"mnuWeather", "Weather"},
                          {"mnuAverageLaptimes", "No cars selected."}};
    for (const Case& c : cases) {
        ChartWindowOptions window; // Synchronize, and no car is checked in the grid
        window.menu.Check(ChartText(c.type), true);
        // Only mnuLapTimeAnalysis has a builder in this registry, so the title has to come from
        // the checked type and not from a builder.
        refresh.Rebuild(model, window.menu, window.state);
        EXPECT_EQ(refresh.Plan().Title, ChartText(c.title));
        EXPECT_TRUE(refresh.Plan().Series.empty());
        // Against time of day the overlays still draw.
        window.menu.Check(ChartText("mnuvsTimeOfDay"), true);
        refresh.Rebuild(model, window.menu, window.state);
        ASSERT_EQ(refresh.Plan().Series.size(), 1u);
        EXPECT_EQ(refresh.Plan().Series.front().Title, "Ambient Temp");
    }
    // One call for each of the six types, made by its rebuild against time of day; the rebuild
    // before that must not ask for overlays.
    EXPECT_EQ(overlays, 6);

    // A type without a builder draws nothing; so does a car past the end of the viewed list.
    ChartWindowOptions window;
    window.menu.Check(ChartText("mnuCustomCarList"), true);
    window.menu.Check(ChartText("mnuSectionAnalysis"), true);
    window.state.CarList = {ChartText("1"), ChartText("2")};
    refresh.Rebuild(model, window.menu, window.state);
    EXPECT_TRUE(refresh.Plan().Series.empty());
    window.menu.Check(ChartText("mnuLapTimeAnalysis"), true);
    // The replay list holds car 1 alone. PointViews has to follow both the list and the Active
    // flag for the view to move to the replay. Car 2 is still second in CompetitorList, but that
    // place lies past the end of the viewed list, so it gives no series.
    model.ReplayState.Competitors = model.CompetitorList.mid(0, 1);
    model.ReplayState.Active = true;
    PointViews(model);
    refresh.Rebuild(model, window.menu, window.state);
    ASSERT_EQ(refresh.Plan().Series.size(), 1u);
    EXPECT_EQ(refresh.Plan().Series.front().Car, "1");
}
