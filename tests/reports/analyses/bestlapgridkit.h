#pragma once

// F4 over a made-up race, for the tests of its grid: the race of BuildRaceModel (six cars,
// sections S1 to S3 and the pit lane, time divisor 1), its table made by the table's own class,
// and a text grid with its titles. A test changes the stored values of a car's row to the value it
// checks.

#include "grids/core/heatmapscale.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/analyses/core/bestlapgrid.h"
#include "reports/analyses/core/bestlaptable.h"
#include "sessiondb/reporttable.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

struct BestLapGridKit
{
    BestLapGridKit()
    {
        opened = base.OpenModelDatabase(QStringLiteral("bestlapgrid.abs"));
        ModelBuildParams params;
        params.cars = 6;
        params.laps = 5;
        params.pitStops = 0;
        BuildRaceModel(model, params);
        FillHeatMapScale(model);
        PointViews(model);
        table.Options.ShowAll = true;
        table.Options.ExcludeOtherClasses = false;
    }

    void Rebuild()
    {
        PointViews(model);
        table.Rebuild();
        grid.SetTitles(BestLapTitles(model, options));
    }
    BestLapFillEnd Fill() { return FillBestLapGrid(model, table.Table(), table.ReferenceLap(), options, grid); }

    // Writes values into the row of car `number` (its padded text trimmed).
    bool Set(const QString& number, const QStringList& columns, const QVariantList& values)
    {
        ReportTable* t = table.Table();
        if (!t)
            return false;
        t->clearFilter();
        for (const auto& [rowId, row] : t->readRows())
            if (row.value(2).toString().trimmed() == number)
                return t->updateRow(rowId, columns, values);
        return false;
    }
    int RowOf(const QString& number) const
    {
        for (int row = 1; row < grid.RowCount(); ++row)
            if (grid.Cell(2, row).trimmed() == number)
                return row;
        return -1;
    }
    QString Cell(const QString& title, const QString& number) const
    {
        return grid.Cell(grid.FindExactTitle(title), RowOf(number));
    }

    TestDatabaseModel base;
    RaceModel& model = base.model;
    bool opened = false;
    BestLapTable table{model, base.db, nullptr};
    BestLapGridOptions options;
    ResultsGrid grid;
};
