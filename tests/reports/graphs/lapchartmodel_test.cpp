/*
 * Checks the lap chart's table model without a window: column 0 holds the positions and lap n
 * stands in column n + 1. Two tests look at the size of the table, for an empty race and for a
 * damaged lap count. One replays a generated race and compares tables kept up to date by Update
 * with freshly rebuilt ones, and one counts the dataChanged signals that a small change causes.
 */
#include <gtest/gtest.h>

#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/graphs/core/lapchartmodel.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"


namespace {

// Every cell of the table as the grid shows it, with its bare number, column by column.
QStringList LapChartTableTexts(const LapChartModel& table)
{
    QStringList texts;
    // The position column is no lap, hence lap + 1: with 5 columns the loop reads laps 0 to 3.
    for (int lap = 0; lap + 1 < table.columnCount(); ++lap)
        for (int row = 0; row < table.rowCount(); ++row) {
            const LapChartCell cell = table.Cell(lap, row);
            texts.append(cell.Text() + QLatin1Char('/') + cell.Number);
        }
    return texts;
}

// The cells of `table` against those of `rebuilt`: equal where the rebuild has cells, empty in the
// rows the table kept beyond them.
void ExpectSameCells(const LapChartModel& table, const LapChartModel& rebuilt, int drain)
{
    // A failed ASSERT leaves just this helper, not the test; the caller's drain callback notices
    // it through HasFailure.
    ASSERT_EQ(table.columnCount(), rebuilt.columnCount()) << "after drain " << drain;
    ASSERT_GE(table.rowCount(), rebuilt.rowCount()) << "after drain " << drain;
    for (int lap = 0; lap + 1 < table.columnCount(); ++lap)
        for (int row = 0; row < table.rowCount(); ++row) {
            const LapChartCell kept = table.Cell(lap, row);
            const LapChartCell fresh = rebuilt.Cell(lap, row);
            if (kept == fresh)
                continue;
            ADD_FAILURE() << "lap " << lap << " row " << row << " after drain " << drain << ": "
                          << kept.Text().toStdString() << " against " << fresh.Text().toStdString();
            // One difference per call is enough; a shifted column would otherwise report many
            // rows.
            return;
        }
}

TEST(LapChartModel, BeforeTheFirstLapShowsLapZeroAndFiveRows)
{
    RaceModel model;
    LapChartModel table;
    table.Rebuild(model, {});
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.rowCount(), LapChartModel::MinimumRows);
    EXPECT_EQ(table.headerData(0, Qt::Horizontal).toString(), QStringLiteral("P"));
    EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("0"));
    EXPECT_EQ(table.data(table.index(4, 0)).toString(), QStringLiteral("5"));
    EXPECT_TRUE(table.data(table.index(0, 1)).toString().isEmpty());
}

TEST(LapChartModel, UpdatedDrainByDrainItHoldsTheCellsOfARebuild)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);

    InputLoopKit kit;
    RaceModel& model = kit.Model;
    // Without a filter, one class by "Exclude Other Classes", two classes checked.
    std::vector<std::unique_ptr<LapChartModel>> tables;
    for (int i = 0; i < 3; ++i)
        tables.push_back(std::make_unique<LapChartModel>());
    // The classes are read from the model at each call and sorted, so the choice does not hang on
    // the order of the cars. Table 0 keeps the default filter. With no class known, value(0) is an
    // empty name and mid(0, 2) an empty list.
    const auto filterOf = [&](size_t which) {
        LapChartFilter filter;
        QStringList classes;
        for (const TCompetitorInfo& car : std::as_const(model.CompetitorList))
            if (!car.ClassName.isEmpty() && !classes.contains(car.ClassName))
                classes.append(car.ClassName);
        classes.sort();
        if (which == 1) {
            filter.ExcludeOtherClasses = true;
            filter.TeamClass = classes.value(0);
        } else if (which == 2) {
            filter.CheckedClasses = classes.mid(0, 2);
        }
        return filter;
    };

    int drains = 0;
    int lapsSeen = 0;
    bool filtersSet = false;
    kit.FeedInDrains(feed, 300, [&](const ModelChangeSet& changes) {
        ++drains;
        // As the lap dispatcher does before it calls the window.
        UpdateLapChartOrders(model, false);
        // Until the whole field is known, the three tables run unfiltered through the comparison
        // below. The drain that sets the filters returns before it; from the next one on, Filter()
        // hands each table's own filter to its rebuild.
        if (!filtersSet && model.CompetitorList.size() >= settings.cars) {
            // The filters are set once the classes are known: a rebuild, as a menu change does.
            for (size_t i = 0; i < tables.size(); ++i)
                tables[i]->Rebuild(model, filterOf(i));
            filtersSet = true;
            return true;
        }
        for (size_t i = 0; i < tables.size(); ++i) {
            LapChartModel& table = *tables[i];
            if (changes.hasSession(SessionChangeReset | SessionChangeViewReplaced))
                table.Rebuild(model, table.Filter());
            else
                table.Update(model, changes);
            LapChartModel rebuilt;
            rebuilt.Rebuild(model, table.Filter());
            ExpectSameCells(table, rebuilt, drains);
        }
        // These are columns, not laps: the positions and lap 0 take one each, so 51 columns mean
        // that the race reached lap 49.
        lapsSeen = tables.front()->columnCount();
        return !::testing::Test::HasFailure();
    });
    // The minimums keep the test from passing on a feed that ended early or before the filters
    // were set.
    EXPECT_GT(drains, 50);
    EXPECT_TRUE(filtersSet);
    EXPECT_GT(lapsSeen, 50);
    // The filters list fewer cars than the whole field.
    EXPECT_LT(tables[1]->rowCount(), tables[0]->rowCount());
    EXPECT_LT(tables[2]->rowCount(), tables[0]->rowCount());
    EXPECT_GT(tables[1]->rowCount(), 1);
}

TEST(LapChartModel, ANewLapWritesOnlyItsOwnColumn)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 6;
    params.laps = 8;
    // Without pit stops lap 3 is no pit lap yet, so turning it into one below is a real change.
    params.pitStops = 0;
    params.yellowPeriods = 0;
    BuildRaceModel(model, params);
    LapChartModel table;
    table.Rebuild(model, {});
    const QStringList before = LapChartTableTexts(table);
    const int columns = table.columnCount();
    ASSERT_GT(columns, 3);

    // Nothing changed: nothing written.
    std::vector<std::pair<QModelIndex, QModelIndex>> changed;
    // Connected after the first rebuild, so the list holds just what Update writes.
    QObject::connect(&table, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         changed.emplace_back(topLeft, bottomRight);
                     });
    ModelChangeSet all;
    // The cars are marked as changed although the model is the same, so Update has to compare
    // cells before it writes.
    all.markAllCars(CarChangeLaps | CarChangeStanding);
    table.Update(model, all);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(LapChartTableTexts(table), before);

    // Lap 3 of one car turns into a pit lap: one signal for that cell of lap 3 alone.
    const int lap = 3;
    // The order lists count positions from 1: entry 2 of lap 3 is the car in row 1, column 4 of
    // the table.
    const QString number = model.LapChartOrders[lap][2].Number;
    const int car = FindCompetitor(model, number, false);
    model.CompetitorList[car].LapTimes[lap].Status = QStringLiteral("P");
    ModelChangeSet one;
    one.markCar(car, CarChangeLaps);
    table.Update(model, one);
    // One signal with the same index at both corners means one cell; a signal for the whole column
    // would fail here.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first, table.index(1, lap + 1));
    EXPECT_EQ(changed[0].second, table.index(1, lap + 1));
    // The shown text has the pit mark behind the number, while NumberRole gives the bare number.
    EXPECT_EQ(table.data(table.index(1, lap + 1)).toString(), model.CompetitorList[car].Number + QStringLiteral("P"));
    EXPECT_EQ(table.data(table.index(1, lap + 1), LapChartModel::NumberRole).toString(),
              model.CompetitorList[car].Number);
    EXPECT_EQ(table.columnCount(), columns);
}

TEST(LapChartModel, ALapCountFromDamagedDataMakesNoColumns)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 3;
    params.laps = 4;
    BuildRaceModel(model, params);
    // The count still fits in 32 bits but lies far beyond the laps on record. The columns have to
    // follow the recorded lap orders; one column per claimed lap would ask for two billion.
    model.CompetitorList[model.MainOrder.at(1).CompetitorIndex].Laps = 2000000000;
    LapChartModel table;
    table.Rebuild(model, {});
    EXPECT_LE(table.columnCount(), model.LapChartOrders.size() + 2);
}

} // namespace
