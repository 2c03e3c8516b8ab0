#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "reports/graphs/core/chartrefresh.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <memory>

// The "Weather" chart with its five channels over a weather table of 50,000 rows (a reading every
// two seconds for 28 hours). Argument 0: a window's refresh (the 30-second timer), which reads only
// the rows added since its last read (none here) and makes the five lines; 1: a new chart, which
// reads every row in time-of-day order first.

namespace {

constexpr int kWeatherRows = 50000;

struct WeatherBase
{
    QTemporaryDir dir;
    SessionDatabase db;
    RaceModel model;

    WeatherBase()
    {
        OpenTestSessionDatabase(db, dir.path(), QStringLiteral("weather.abs"));
        model.Database = &db;
        SqlDatabase& weather = db.Weather;
        SqlBatch batch(weather);
        SqlStatement insert =
            weather.prepare("INSERT INTO " + QuoteSqlName(db.WeatherTable->tableName()).toUtf8() +
                            " (TrackStatus, TOD, ElapsedTime, TrackTemp, AmbientTemp, Pressure, Humidity, WindSpeed)"
                            " VALUES ('G', ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < kWeatherRows; ++i) {
            insert.bindDouble(1, 45438 + 0.3 + i * 2.0 / 86400.0);
            insert.bindInt64(2, i * 2);
            insert.bindDouble(3, 30 + (i % 700) / 100.0);
            insert.bindDouble(4, 20 + (i % 500) / 100.0);
            insert.bindDouble(5, 29.5 + (i % 90) / 100.0);
            insert.bindDouble(6, 0.4 + (i % 30) / 100.0);
            insert.bindInt64(7, i % 25);
            insert.execute();
        }
    }
};

WeatherBase& Base()
{
    static WeatherBase* base = new WeatherBase();
    return *base;
}

} // namespace

static void BM_WeatherChartFiveChannels(benchmark::State& state)
{
    WeatherBase& base = Base();
    ChartMenu menu;
    for (const char* item :
         {"mnuWeather", "mnuvsTimeOfDay", "mnuAmbientTemp", "mnuTrackTemp", "mnuPressure", "mnuWindSpeed", "mnuHumidity"})
        menu.Check(QLatin1String(item), true);
    GraphWindowState window;
    const bool fresh = state.range(0) == 1;
    auto refresh = std::make_unique<ChartRefresh>(ProgramChartBuilders());
    refresh->Rebuild(base.model, menu, window);
    for (auto _ : state) {
        if (fresh)
            refresh = std::make_unique<ChartRefresh>(ProgramChartBuilders());
        refresh->Rebuild(base.model, menu, window);
        benchmark::DoNotOptimize(refresh->Plan().Series.data());
    }
    state.counters["points"] = double(refresh->Plan().Series.size() * refresh->Plan().Series.front().Points.size());
}
BENCHMARK(BM_WeatherChartFiveChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
