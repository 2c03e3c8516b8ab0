#pragma once

// A graph window's chart as the program's builders draw it from a race model that the test fills:
// check the chart type and options on `menu`, list the cars in `state`, then Build(). One refresh
// draws every Build(), so what a chart keeps from its last drawing (a sub-title) carries over.

#include "model/racemodel.h"
#include "reports/graphs/core/chartrefresh.h"

struct ProgramChartRig
{
    ChartPlan Build()
    {
        PointViews(model);
        refresh.Rebuild(model, menu, state);
        return refresh.Plan();
    }

    RaceModel model;
    ChartMenu menu;
    GraphWindowState state;
    ChartRefresh refresh{ProgramChartBuilders()};
};
