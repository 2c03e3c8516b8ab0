/*
 * Keeps a graph window's chart plan in step with the race model, redoing as little as it can.
 * Rebuild settles the car list, picks the builder for the chart type, makes one block of series
 * for each listed car and has Assemble join the blocks, the builder's finishing series and the
 * weather lines. Update goes back to Rebuild when the list, the type or the session changed, and
 * otherwise remakes only the blocks of affected cars. The built flag is down during the work, so
 * an interrupted build is followed by a full one.
 */
#include "reports/graphs/core/chartrefresh.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/core/gapchart.h"
#include "reports/graphs/core/gapontrackcharts.h"
#include "reports/graphs/core/lapcomparecharts.h"
#include "reports/graphs/core/laptimecharts.h"
#include "reports/graphs/core/passcharts.h"
#include "reports/graphs/core/towchart.h"
#include "reports/graphs/core/weatherchart.h"

#include <iterator>
#include <memory>

// The registry is filled on the first call and shared from then on. Registering a type again
// replaces its earlier builder, so the order below matters if two of these calls use the same
// type.
ChartBuilderRegistry& ProgramChartBuilders()
{
    static ChartBuilderRegistry builders = [] {
        ChartBuilderRegistry registry;
        RegisterLapTimeCharts(registry);
        RegisterPassCharts(registry);
        registry.Register(ChartType::GapAnalysis, GapChartBuilder());
        RegisterGapOnTrackCharts(registry);
        RegisterLapCompareCharts(registry);
        registry.Register(ChartType::TowAnalysis, TowChartBuilder());
        return registry;
    }();
    return builders;
}

ChartRefresh::ChartRefresh(const ChartBuilderRegistry& builders) : builders_(builders)
{
    // The row cache is held by a shared pointer because std::function needs a copyable callable;
    // copies of the function then use the same cache, which lives as long as the last of them.
    weatherOverlays = [rows = std::make_shared<WeatherRowCache>()](const ChartBuildInput& input,
                                                                    std::vector<ChartSeries>& out) {
        AddWeatherChannelSeries(input, out, *rows);
    };
}

// Refills state.CarList in the order of the view by the checked car option. It can also change the
// menu: when no other option applies, it checks mnuSynchronizeCarList.
void ChooseCarList(ChartMenu& menu, GraphWindowState& state, const RaceModel& model)
{
    // A custom list is left as it is, unless it is empty: then the code falls through to the last
    // branch, which takes the selected cars and thereby unchecks mnuCustomCarList.
    if (menu.On(QStringLiteral("mnuCustomCarList")) && !state.CarList.isEmpty())
        return;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const auto choose = [&](const auto& chosen) {
        state.CarList.clear();
        for (const TCompetitorInfo& car : cars)
            if (chosen(car))
                state.CarList.append(car.Number);
    };
    // A negative class makes the My Class branch fail, and the list falls back to the selected
    // cars.
    const int myClass = UsableTeamCarClass(model);
    if (menu.On(QStringLiteral("mnuSelectAllCars"))) {
        choose([](const TCompetitorInfo& car) {
            return !car.ClassName.isEmpty() && car.ClassName != QLatin1String("Safety");
        });
    } else if (menu.On(QStringLiteral("mnuMyClass")) && myClass >= 0) {
        choose([myClass](const TCompetitorInfo& car) { return car.ClassIndex == myClass; });
    } else if (menu.On(QStringLiteral("mnuCarsOnTrack"))) {
        choose([](const TCompetitorInfo& car) { return car.Status == QLatin1String("Active"); });
    } else {
        menu.Check(QStringLiteral("mnuSynchronizeCarList"), true);
        choose([](const TCompetitorInfo& car) { return car.Selected; });
    }
}

// Works from the car number in the block, since a car's index in the model can change. listIndex
// is the place in the car list, not in the model.
void ChartRefresh::BuildCar(const ChartBuildInput& input, const ChartBuilder& builder, RaceModel& model, int listIndex,
                            CarBlock& block) const
{
    // Cleared before the checks below, so a car that has left the view ends with no series instead
    // of its old ones.
    block.Series.clear();
    const int index = FindCompetitor(model, block.Car, false);
    const ArrayOfCompetitors& view = model.ViewCompetitors();
    if (index < 0 || index >= view.size() || !builder.carSeries)
        return;
    builder.carSeries(input, view.at(index), listIndex, block.Series);
}

void ChartRefresh::Frame(const ChartBuildInput& input, const ChartBuilder& builder)
{
    if (!builder.frame)
        return;
    // A frame starts the plan afresh; the series, which the assembly replaces anyway, keep their
    // storage.
    std::vector<ChartSeries> series = std::move(plan_.Series);
    // The builder sees an empty Series here, and whatever it might put there is overwritten on the
    // next line.
    builder.frame(input, plan_);
    plan_.Series = std::move(series);
}

// Uses weatherAt_, the index where the weather lines begin, to tell them from the rest. With three
// car series, one line from finish and two weather lines it is 4: the last two are set aside, the
// cars overwrite 0 to 2, and the old finish line is erased before a new one is made.
void ChartRefresh::Assemble(const ChartBuildInput& input, const ChartBuilder* builder, bool readWeather)
{
    // The weather lines of the last read stand at the end of the plan; kept, they are moved out
    // of the way and back, not copied.
    std::vector<ChartSeries> weather;
    if (!readWeather && weatherAt_ < plan_.Series.size()) {
        const auto first = plan_.Series.begin() + static_cast<std::ptrdiff_t>(weatherAt_);
        weather.assign(std::make_move_iterator(first), std::make_move_iterator(plan_.Series.end()));
        plan_.Series.erase(first, plan_.Series.end());
    }
    // The plan's series are assigned over the previous ones, so that their point arrays keep
    // their storage from one refresh to the next.
    size_t count = 0;
    for (const CarBlock& block : blocks_)
        for (const ChartSeries& series : block.Series) {
            if (count < plan_.Series.size())
                plan_.Series[count] = series;
            else
                plan_.Series.push_back(series);
            ++count;
        }
    // Drops what is left of a longer earlier plan, including the lines that finish added last
    // time; without this they would pile up with every refresh.
    plan_.Series.erase(plan_.Series.begin() + static_cast<std::ptrdiff_t>(count), plan_.Series.end());
    if (builder && builder->finish && !cars_.isEmpty())
        builder->finish(input, plan_);
    // Taken after finish and before the return below, so it is right even when no weather lines
    // follow.
    weatherAt_ = plan_.Series.size();
    if (!input.Menu.On(QStringLiteral("mnuvsTimeOfDay")))
        return;
    AppendWeatherAxisTitles(input.Menu, plan_);
    if (readWeather && weatherOverlays)
        weatherOverlays(input, plan_.Series);
    else
        std::move(weather.begin(), weather.end(), std::back_inserter(plan_.Series));
}

// The car list comes first because choosing it may alter the menu, from which the type is then
// read. cars_ and type_ record what the plan was made for, and Update compares against them.
void ChartRefresh::Rebuild(RaceModel& model, ChartMenu& menu, GraphWindowState& state)
{
    ChooseCarList(menu, state, model);
    const ChartBuildInput input{model, menu, state};
    // A builder that throws leaves the chart to be built again from the start.
    built_ = false;
    type_ = BuilderType(menu, model.CurrentSession.RunType);
    cars_ = state.CarList;
    const ChartBuilder* builder = nullptr;
    const bool weatherType = menu.On(QStringLiteral("mnuWeather")) && type_ == ChartType::None;
    if (weatherType) {
        // The weather lines alone, against the date-times of their rows.
        std::vector<ChartSeries> series = std::move(plan_.Series);
        plan_ = ChartPlan{};
        plan_.Series = std::move(series);
        plan_.Title = NoCarsTitle(menu);
        plan_.Bottom.Time = true;
        plan_.Bottom.LabelAngle = 45;
    } else if (state.CarList.isEmpty()) {
        plan_.Title = NoCarsTitle(menu);
    } else if ((builder = builders_.Find(type_))) {
        Frame(input, *builder);
        // Each car's old series are dropped just before its new ones are made, so that the
        // allocator hands the same memory back instead of fresh pages.
        blocks_.resize(static_cast<size_t>(cars_.size()));
        for (qsizetype i = 0; i < cars_.size(); ++i) {
            CarBlock& block = blocks_[static_cast<size_t>(i)];
            block.Car = cars_.at(i);
            BuildCar(input, *builder, model, static_cast<int>(i), block);
        }
    }
    // With no blocks, Assemble erases all the old series, so a chart without cars or without a
    // builder ends up empty apart from weather lines.
    if (!builder)
        blocks_.clear();
    Assemble(input, builder, true);
    built_ = true;
}

// Returns true when the plan was made anew. The tests run from the widest cause to the narrowest,
// and the car list is chosen again first, since a car that becomes "Active" can lengthen it.
bool ChartRefresh::Update(RaceModel& model, ChartMenu& menu, GraphWindowState& state, const ModelChangeSet& changes)
{
    if (!built_) {
        Rebuild(model, menu, state);
        return true;
    }
    ChooseCarList(menu, state, model);
    if (state.CarList != cars_ || BuilderType(menu, model.CurrentSession.RunType) != type_) {
        Rebuild(model, menu, state);
        return true;
    }
    const ChartBuildInput input{model, menu, state};
    const ChartBuilder* builder = cars_.isEmpty() ? nullptr : builders_.Find(type_);
    if (!builder)
        return false;
    if (changes.hasSession(builder->SessionKinds)) {
        Rebuild(model, menu, state);
        return true;
    }
    bool all = false;
    if (builder->SharedReference) {
        // Every changed car of the model counts, listed or not, because the shared reference, such
        // as a leader, may be a car that is not on the chart.
        all = (changes.allCarChanges() & builder->SharedKinds) != 0;
        for (const int32_t car : changes.changedCars())
            all = all || (changes.carChanges(car) & builder->SharedKinds) != 0;
    }
    std::vector<size_t> changed;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        // Changes are kept by model index but blocks by car number, so the index is looked up
        // afresh. A car that is not found is remade only when all are.
        const int index = FindCompetitor(model, blocks_[i].Car, false);
        if (all || (index >= 0 && (changes.carChanges(index) & builder->CarKinds) != 0))
            changed.push_back(i);
    }
    if (changed.empty())
        return false;
    built_ = false;
    Frame(input, *builder);
    // The index i also serves as the place in the car list: blocks were made in the order of
    // cars_, and the list was found equal to it above.
    for (const size_t i : changed)
        BuildCar(input, *builder, model, static_cast<int>(i), blocks_[i]);
    // Passing false keeps the weather lines of the last full build, so a car's change does not
    // cause them to be read again.
    Assemble(input, builder, false);
    built_ = true;
    return true;
}
