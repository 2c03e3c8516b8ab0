#pragma once

// RefreshChart's work on the model: the car list by the selection mode, then one builder, the
// weather overlays and the surplus series, as a ChartPlan. Rebuild() is the one "rebuild from the
// model" entry; Update() brings the chart up to date with one display tick's change set and
// rebuilds only the series of the listed cars that changed (all of them for a builder with a
// shared reference), so that both give the same chart.
//
// The weather rows are session-wide data that no change set names: Rebuild() reads them (the
// window's 30-second timer rebuilds once "Weather" was chosen), Update() draws the lines it read.
//
// A listed car is found by number in the live list without being created; its index names the
// same car in the viewed list (a replay keeps the live order), and an index at or past the end of
// the viewed list (a car added after the replay's rebuild) gives no series.

#include "reports/graphs/core/chartplan.h"

#include <QStringList>

// RefreshChart's step 4: unless "Custom Car List" is checked with cars in the list, the car list
// becomes the viewed competitors chosen by the first checked mode; "Synchronize Car List" is
// checked when no mode applies.
void ChooseCarList(ChartMenu& menu, GraphWindowState& state, const RaceModel& model);

class ChartRefresh
{
public:
    explicit ChartRefresh(const ChartBuilderRegistry& builders);

    // The weather overlays under "vs Time Of Day": appends one series per checked channel (the
    // weather database's channels unless replaced).
    std::function<void(const ChartBuildInput& input, std::vector<ChartSeries>& out)> weatherOverlays;

    // Builds the whole chart from the model.
    void Rebuild(RaceModel& model, ChartMenu& menu, GraphWindowState& state);
    // Brings the chart up to date with a tick's change set; false when nothing in it was touched.
    bool Update(RaceModel& model, ChartMenu& menu, GraphWindowState& state, const ModelChangeSet& changes);

    const ChartPlan& Plan() const { return plan_; }

private:
    struct CarBlock
    {
        QString Car;
        std::vector<ChartSeries> Series;
    };
    void BuildCar(const ChartBuildInput& input, const ChartBuilder& builder, RaceModel& model, int listIndex,
                  CarBlock& block) const;
    void Frame(const ChartBuildInput& input, const ChartBuilder& builder);
    // `readWeather`: the weather overlays are made again, else the last ones are drawn.
    void Assemble(const ChartBuildInput& input, const ChartBuilder* builder, bool readWeather);

    const ChartBuilderRegistry& builders_;
    bool built_ = false;
    ChartType type_ = ChartType::None;
    QStringList cars_;
    std::vector<CarBlock> blocks_;
    size_t weatherAt_ = 0; // the plan's series from here on are the weather overlays of the last Rebuild
    ChartPlan plan_;
};
