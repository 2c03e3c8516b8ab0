#pragma once

// A split analysis over a made-up race, for the tests of its grid: the race of BuildRaceModel
// (sections "S1" ... and the pit lane "PIT"), its table "FastestSplits" made by the table's own
// class, and a text grid with the table's titles. A test changes the stored values of a car's row
// to the value it checks.

#include "feed/feedinput.h"
#include "grids/core/heatmapscale.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/analyses/core/splitanalysis.h"
#include "reports/analyses/core/splitgrid.h"
#include "sessiondb/reporttable.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <memory>

struct SplitGridKit
{
    // `cars` cars of two classes, five laps, three sections and the pit lane; time divisor 10.
    explicit SplitGridKit(int cars = 6)
    {
        opened = base.OpenModelDatabase(QStringLiteral("splitgrid.abs"));
        ModelBuildParams params;
        params.cars = cars;
        params.laps = 5;
        params.sections = 4;
        params.lines = 6;
        params.pitStops = 0;
        params.timeDivisor = 10;
        BuildRaceModel(model, params);
        FillHeatMapScale(model);
        PointViews(model);
    }

    SplitAnalysisTable& Split()
    {
        if (!split) {
            split = std::make_unique<SplitAnalysisTable>(model, base.db, input);
            split->Options.ExcludeOtherClasses = false;
            split->Options.ShowAll = true;
        }
        return *split;
    }

    // The table made anew from the model and the grid given its titles.
    void Rebuild()
    {
        PointViews(model);
        Split().Options.AverageTimes = options.AverageTimes;
        Split().Options.SortByIndividualSections = options.SortByIndividualSections;
        Split().Options.ExcludeOtherClasses = options.ExcludeOtherClasses;
        Split().Refresh(SplitRefresh::Rebuild);
        grid.SetTitles(Split().Titles());
    }

    SplitFillEnd Fill() { return FillSplitGrid(model, Split().Table(), Split().SectionColumns(), options, grid); }

    // Writes values into the table row of car `number`.
    bool Set(const QString& number, const QStringList& columns, const QVariantList& values)
    {
        ReportTable* table = Split().Table();
        const int64_t row = table ? table->findRow({QStringLiteral("No")}, {number}) : -1;
        return row >= 0 && table->updateRow(row, columns, values);
    }

    // The grid row showing car `number` in column 2; -1 when none.
    int RowOf(const QString& number) const
    {
        for (int row = 1; row < grid.RowCount(); ++row)
            if (grid.Cell(2, row) == number)
                return row;
        return -1;
    }
    QString Cell(const QString& title, const QString& number) const
    {
        return grid.Cell(grid.FindExactTitle(title), RowOf(number));
    }

    TestDatabaseModel base;
    RaceModel& model = base.model;
    FeedInput input;
    bool opened = false;
    std::unique_ptr<SplitAnalysisTable> split;
    SplitGridOptions options;
    ResultsGrid grid;
};
