/*
 * Measures the two halves of styling a grid: rebuilding the styler's caches, and asking it for the
 * style of each cell. One shared grid, made on first use, supplies the model, titles and cell
 * texts to both benchmarks. Its constructor also rebuilds its own styler, which the cell benchmark
 * then only queries. The rebuild benchmark works on a separate styler, so the order in which the
 * two run does not matter.
 */
#include <benchmark/benchmark.h>

#include "grids/core/gridstyle.h"
#include "grids/core/heatmapscale.h"
#include "support/modelbuilder.h"

#include <QStringList>

namespace {

// A results grid of 100 cars and 40 columns with every kind of column rule (the heat map and
// shading on, a team list) and texts with markers, as a busy race shows it.
struct StyledGrid
{
    RaceModel model;
    GridStyler styler;
    QStringList titles;
    QList<QStringList> rows; // rows[r][c], r from 1; rows[0] the titles

    StyledGrid()
    {
        ModelBuildParams params;
        params.cars = 100;
        params.laps = 30;
        params.sections = 4;
        params.classes = 3;
        BuildRaceModel(model, params);
        PointViews(model);
        // Comes after the cars and their laps are built, and before the styler is rebuilt with the
        // heat map on.
        FillHeatMapScale(model);
        titles = {QStringLiteral("CK"),          QStringLiteral("P"),        QStringLiteral("CLASS"),
                  QStringLiteral("PIC"),         QStringLiteral("Nr"),       QStringLiteral("Name"),
                  QStringLiteral("Laps"),        QStringLiteral("LapTime"),  QStringLiteral("Gap"),
                  QStringLiteral("Diff"),        QStringLiteral("Gap2Us"),   QStringLiteral("LSP"),
                  QStringLiteral("Pits"),        QStringLiteral("Status"),   QStringLiteral("Pace"),
                  QStringLiteral("FL"),          QStringLiteral("FastTime"), QStringLiteral("Proj."),
                  QStringLiteral("P+"),          QStringLiteral("LP+"),      QStringLiteral("Imp"),
                  QStringLiteral("LTR"),         QStringLiteral("LST"),      QStringLiteral("ThisPit"),
                  QStringLiteral("FuelUsed"),    QStringLiteral("Tire"),     QStringLiteral("Team"),
                  QStringLiteral("ElapsedTime"), QStringLiteral("S1"),       QStringLiteral("S2"),
                  QStringLiteral("S3"),          QStringLiteral("BL_S1"),    QStringLiteral("BL_S2"),
                  QStringLiteral("BS_S1"),       QStringLiteral("BSD_S2"),   QStringLiteral("CLSDiff"),
                  QStringLiteral("PR"),          QStringLiteral("MKR"),      QStringLiteral("TOD"),
                  QStringLiteral("Led")};
        const QStringList samples = {
            QStringLiteral("*1:31.234"), QStringLiteral("1:32.500"), QStringLiteral("-3"),     QStringLiteral("12"),
            QStringLiteral("Y31.2"),     QStringLiteral("**29.870"), QStringLiteral("In Pit"), QStringLiteral("(33)"),
            QStringLiteral("17.2"),      QStringLiteral("1.5P")};
        rows.append(titles);
        // Starts at 1 because the titles already hold index 0, so an index into rows is also the
        // grid's row number.
        for (int r = 1; r <= 100; ++r) {
            QStringList row;
            for (int c = 0; c < titles.size(); ++c) {
                // The car number equals the row number, so the team list set below names rows 5,
                // 17 and 40.
                if (titles[c] == QLatin1StringView("Nr"))
                    row << QString::number(r);
                else if (titles[c] == QLatin1StringView("Imp"))
                    row << QString::number(r % 7 - 3);
                else if (titles[c] == QLatin1StringView("Name"))
                    row << QStringLiteral("Driver %1").arg(r);
                else
                    row << samples[(r + c) % samples.size()];
            }
            rows.append(row);
        }
        GridStyleSettings settings;
        settings.HeatMap = true;
        settings.ShadeRows = true;
        settings.CarColorRows = true;
        settings.TeamCars = QStringLiteral("5,17,40");
        // The styler gets its texts through the callback, so rows must be complete by now. The row
        // count passed is 101, the title row included.
        styler.Rebuild(model, GridKind::Results, settings, titles, static_cast<int>(rows.size()),
                       [this](int row, int column) { return rows[row][column]; });
    }
};

StyledGrid& Grid()
{
    // Kept for the life of the process, which leaves its construction out of all but the first
    // call.
    static StyledGrid* grid = new StyledGrid;
    return *grid;
}

} // namespace

// The style of every cell of a 100 × 40 results grid from the caches of one refresh.
static void BM_StyleResultsGrid(benchmark::State& state)
{
    StyledGrid& grid = Grid();
    for (auto _ : state) {
        // Skips the title row.
        for (int r = 1; r < grid.rows.size(); ++r) {
            const QStringList& row = grid.rows[r];
            for (int c = 0; c < row.size(); ++c) {
                GridCellStyle style = grid.styler.Style(r, c, row[c]);
                benchmark::DoNotOptimize(style);
            }
        }
    }
    // One pass styles 4000 cells. The factors are written out, so they have to follow any change
    // to the number of rows or titles.
    state.SetItemsProcessed(state.iterations() * 100 * 40);
}
BENCHMARK(BM_StyleResultsGrid)->Unit(benchmark::kMicrosecond);

// The per-refresh caches of the same grid: columns by title, rows by car number.
static void BM_RebuildResultsStyler(benchmark::State& state)
{
    StyledGrid& grid = Grid();
    // Only the heat map is switched on here; the other settings keep their defaults, unlike in the
    // shared grid.
    GridStyleSettings settings;
    settings.HeatMap = true;
    GridStyler styler;
    for (auto _ : state) {
        styler.Rebuild(grid.model, GridKind::Results, settings, grid.titles, static_cast<int>(grid.rows.size()),
                       [&grid](int row, int column) { return grid.rows[row][column]; });
        benchmark::DoNotOptimize(styler.Rows().constData());
    }
}
BENCHMARK(BM_RebuildResultsStyler)->Unit(benchmark::kMicrosecond);
