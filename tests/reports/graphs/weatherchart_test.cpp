/*
 * Tests how weather rows in a session's weather database become chart series, axis titles and
 * point labels, alone or drawn over a lap chart. A WeatherRig joins a small race model, its
 * database, a menu and a ChartRefresh: a test adds rows, checks menu items, rebuilds and compares
 * the plan, mostly as text. The refresh outlives a single rebuild, so several tests rebuild or
 * update twice to catch titles that grow or rows that are read wrongly the second time. The
 * decoder test takes its rows from a feed instead.
 */
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/weatherchart.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "sessiondb/sqlite.h"
#include "shared/timetext.h"
#include "support/feedsession.h"
#include "support/modelbuilder.h"
#include "support/scopedlogfolder.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace weather_chart_test {

QString W(const char* text)
{
    return QString::fromUtf8(text);
}

// 2024-05-26 as a date-time value.
constexpr double kSessionDate = 45438;

// Six items but five series: mnuWindDirection draws none, which the first test shows by checking
// them all.
const char* const kAllChannels[] = {"mnuAmbientTemp", "mnuTrackTemp", "mnuPressure",
                                    "mnuWindSpeed",   "mnuHumidity",  "mnuWindDirection"};

// A small race and its weather database; no car is listed unless the test lists one.
struct WeatherRig
{
    // TimeOfDay is set after BuildRaceModel, so that the session's date is known to be
    // kSessionDate whatever the generated race holds. Tests place their rows on that date or the
    // day before it.
    WeatherRig()
    {
        ModelBuildParams params;
        params.cars = 2;
        params.laps = 4;
        BuildRaceModel(model, params);
        model.CurrentSession.TimeOfDay = kSessionDate + 0.6;
        PointViews(model);
        opened = base.OpenModelDatabase(W("weather.abs"));
    }

    // Values are bound by position, so the bind order must match the column list in the statement.
    // tod is a date-time in days, or a bare fraction of a day for a row stored without a date.
    // Wind speed is the one value bound as an integer.
    void AddRow(double tod, double ambient, double track, double pressure, int wind, double humidity)
    {
        SqlStatement insert = base.db.Weather.prepare(
            "INSERT INTO " + QuoteSqlName(base.db.WeatherTable->tableName()).toUtf8() +
            " (TOD, AmbientTemp, TrackTemp, Pressure, WindSpeed, Humidity) VALUES (?, ?, ?, ?, ?, ?)");
        insert.bindDouble(1, tod);
        insert.bindDouble(2, ambient);
        insert.bindDouble(3, track);
        insert.bindDouble(4, pressure);
        insert.bindInt64(5, wind);
        insert.bindDouble(6, humidity);
        insert.execute();
    }

    void Check(const char* item) { menu.Check(W(item), true); }

    // The result refers to the plan inside refresh, so compare it before rebuilding again.
    const ChartPlan& Rebuild()
    {
        refresh.Rebuild(model, menu, state);
        return refresh.Plan();
    }

    TestDatabaseModel base;
    // Refers into base and therefore has to be declared after it.
    RaceModel& model = base.model;
    bool opened = false;
    ChartMenu menu;
    GraphWindowState state;
    ChartRefresh refresh{ProgramChartBuilders()};
};

// Gives a series as one line, such as "Wind Speed (right) [45437.7500:3 45438.5000:12]". X keeps
// four decimals, and 0.0001 of a day is 8.64 seconds, so rows closer together than that can print
// the same time.
QString SeriesText(const ChartSeries& series)
{
    QStringList points;
    for (const ChartPoint& point : series.Points)
        points << QString::number(point.X, 'f', 4) + QLatin1Char(':') + QString::number(point.Y, 'g', 6);
    return series.Title + (series.RightAxis ? W(" (right) [") : W(" [")) + points.join(QLatin1Char(' ')) +
           QLatin1Char(']');
}

QStringList PlanText(const ChartPlan& plan)
{
    QStringList series;
    for (const ChartSeries& one : plan.Series)
        series << SeriesText(one);
    return series;
}

} // namespace weather_chart_test

using namespace weather_chart_test;

TEST(WeatherChart, FiveChannelsOnTheirAxesAppendTheirAxisTextsOnce)
{
    WeatherRig rig;
    ASSERT_TRUE(rig.opened);
    rig.AddRow(kSessionDate + 0.5, 21.5, 30.25, 29.9, 12, 0.45);
    // Added second but drawn first, because 45437.75 lies before 45438.5. A chart of weather alone
    // keeps rows of other dates.
    rig.AddRow(kSessionDate - 1 + 0.75, 18, 22, 30.1, 3, 0.6); // an earlier session's row
    rig.AddRow(std::numeric_limits<double>::infinity(), 1, 1, 1, 1, 1); // damaged: not drawn
    rig.Check("mnuWeather");
    rig.Check("mnuvsTimeOfDay");
    for (const char* item : kAllChannels)
        rig.Check(item);
    // The second pass repeats the rebuild with nothing changed. If the axis texts were appended to
    // the titles of the first pass, "(Ambient Temperature)" would show up twice.
    for (int refresh = 0; refresh < 2; ++refresh) {
        const ChartPlan& plan = rig.Rebuild();
        EXPECT_EQ(plan.Title, W("Weather"));
        EXPECT_EQ(plan.Left.Title, W("(Ambient Temperature) (Track Temperature)")) << "refresh " << refresh;
        EXPECT_EQ(plan.Right.Title, W("Weather (Atmospheric Pressure) (Wind Speed) (Humidity %)"))
            << "refresh " << refresh;
        EXPECT_TRUE(plan.Bottom.Time);
        // In the order of the TOD index, each row at its full date-time.
        EXPECT_EQ(PlanText(plan), (QStringList{W("Ambient Temp [45437.7500:18 45438.5000:21.5]"),
                                               W("Track Temp [45437.7500:22 45438.5000:30.25]"),
                                               W("Barometric Pressure (right) [45437.7500:30.1 45438.5000:29.9]"),
                                               W("Wind Speed (right) [45437.7500:3 45438.5000:12]"),
                                               W("Humidity (right) [45437.7500:60 45438.5000:45]")}));
    }
    // The last point in time order is the row that was added first, at noon, so its label is that
    // row's clock time.
    const ChartSeries& ambient = rig.refresh.Plan().Series.front();
    EXPECT_EQ(ambient.Points.back().Label, FormatClockTime(kSessionDate + 0.5));
    EXPECT_EQ(ambient.Shape, PointShape::None);
    EXPECT_TRUE(ambient.Car.isEmpty());
}

TEST(WeatherChart, WhatTheChannelsDrawWithoutRowsOrDatabase)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> items;
        // May be empty. The loop tests it before the call, since calling an empty std::function
        // throws.
        std::function<void(WeatherRig&)> setup;
        QStringList series;
        const char* left;
        const char* right;
    };
    const std::vector<Case> cases = {
        {"Wind Direction alone draws nothing", {"mnuWindDirection"}, {}, {}, "", ""},
        {"an empty table gives empty series with their titles",
         {"mnuTrackTemp", "mnuHumidity"},
         {},
         {W("Track Temp []"), W("Humidity (right) []")},
         "(Track Temperature)",
         "Weather (Humidity %)"},
        {"no weather database: no series, the titles still change",
         {"mnuAmbientTemp", "mnuPressure"},
         [](WeatherRig& r) { r.model.Database = nullptr; },
         {},
         "(Ambient Temperature)",
         "(Atmospheric Pressure)"},
        {"a weather table that cannot be read is none",
         {"mnuAmbientTemp"},
         [](WeatherRig& r) {
             // The table goes after the database was opened, so the open itself succeeds and the
             // read is what fails.
             r.base.db.Weather.exec("DROP TABLE " + QuoteSqlName(r.base.db.WeatherTable->tableName()).toUtf8());
         },
         {},
         "(Ambient Temperature)",
         ""},
    };
    for (const Case& c : cases) {
        // A new rig for each case, because a setup may drop the table or detach the database.
        WeatherRig rig;
        ASSERT_TRUE(rig.opened);
        if (c.setup)
            c.setup(rig);
        rig.Check("mnuWeather");
        rig.Check("mnuvsTimeOfDay");
        for (const char* item : c.items)
            rig.Check(item);
        const ChartPlan& plan = rig.Rebuild();
        EXPECT_EQ(PlanText(plan), c.series) << c.name;
        EXPECT_EQ(plan.Left.Title, W(c.left)) << c.name;
        EXPECT_EQ(plan.Right.Title, W(c.right)) << c.name;
    }
}

TEST(WeatherChart, OverALapChartTheRowsOfTheSessionsDateLineUpWithTheLaps)
{
    WeatherRig rig;
    ASSERT_TRUE(rig.opened);
    const TCompetitorInfo& car = rig.model.CompetitorList.at(0);
    // The lap's time of day is in milliseconds, and a day has 86400000 of them: 43200000 would
    // give 0.5, noon.
    const double lapTwo = double(car.LapTimes.at(2).TimeOfDay) / 86400000.0; // a fraction of a day
    rig.AddRow(kSessionDate - 1 + lapTwo, 10, 0, 0, 0, 0); // another session's date: left out
    rig.AddRow(kSessionDate + lapTwo, 20, 0, 0, 0, 0);
    // Added last but drawn first at 0.25, since its stored value is far below the dated ones. Over
    // a lap chart the x axis holds the fraction of the day alone, so the dated row at 45438 +
    // lapTwo moves to lapTwo.
    rig.AddRow(0.25, 30, 0, 0, 0, 0); // stored without a date
    rig.Check("mnuCustomCarList");
    rig.state.CarList = {car.Number};
    rig.Check("mnuLapTimeAnalysis");
    rig.Check("mnuvsTimeOfDay");
    rig.Check("mnuAmbientTemp");
    const ChartPlan& plan = rig.Rebuild();
    ASSERT_EQ(plan.Series.size(), 2u);
    const ChartSeries& laps = plan.Series.at(0);
    const ChartSeries& weather = plan.Series.at(1);
    EXPECT_EQ(laps.Car, car.Number);
    // Three rows, two points: the row of the day before would otherwise fall on the same x as the
    // session's own.
    ASSERT_EQ(weather.Points.size(), 2u);
    EXPECT_DOUBLE_EQ(weather.Points.at(0).X, 0.25);
    EXPECT_EQ(weather.Points.at(1).Y, 20);
    // Taking a date of about 45438 off a double leaves a small rounding error, so the match is not
    // exact. The tolerance of 1e-9 days is less than 0.1 ms.
    EXPECT_NEAR(weather.Points.at(1).X, lapTwo, 1e-9);
    EXPECT_TRUE(std::any_of(laps.Points.begin(), laps.Points.end(),
                            [&](const ChartPoint& point) { return std::abs(point.X - lapTwo) < 1e-9; }));
    // The weather text is appended to the title the lap chart set, so the lap chart has to be
    // built first.
    EXPECT_EQ(plan.Left.Title, W("Lap Time (s) (Ambient Temperature)"));
}

TEST(WeatherChart, TickUpdatesDrawTheRowsTheLastRebuildRead)
{
    WeatherRig rig;
    ASSERT_TRUE(rig.opened);
    rig.AddRow(kSessionDate + 0.5, 20, 0, 0, 0, 0);
    rig.Check("mnuCustomCarList");
    rig.state.CarList = {W("1")};
    rig.Check("mnuLapTimeAnalysis");
    rig.Check("mnuvsTimeOfDay");
    rig.Check("mnuAmbientTemp");
    rig.Rebuild();
    // Written after the rebuild, so the ticks below must still show one weather point. Reading the
    // table is left to a full rebuild, which then finds both rows.
    rig.AddRow(kSessionDate + 0.6, 21, 0, 0, 0, 0);
    ModelChangeSet changes;
    // Marks the car's laps and the session as changed, which is enough for Update to accept the
    // tick and draw without a rebuild.
    changes.markCar(FindCompetitor(rig.model, W("1"), false), CarChangeLaps);
    changes.markSession(SessionChangeInfo);
    // Two ticks, so that a title or a series appended again by the second would show.
    for (int tick = 0; tick < 2; ++tick) {
        ASSERT_TRUE(rig.refresh.Update(rig.model, rig.menu, rig.state, changes));
        ASSERT_EQ(rig.refresh.Plan().Series.size(), 2u);
        EXPECT_EQ(rig.refresh.Plan().Series.front().Car, W("1"));
        EXPECT_EQ(rig.refresh.Plan().Series.back().Points.size(), 1u) << "tick " << tick;
        EXPECT_EQ(rig.refresh.Plan().Left.Title, W("Lap Time (s) (Ambient Temperature)"));
    }
    EXPECT_EQ(rig.Rebuild().Series.back().Points.size(), 2u);
}

TEST(WeatherChart, DrawsTheRowsTheWeatherDecoderWrites)
{
    ScopedLogFolder logs;
    FeedSession feed;
    // The row is stored at this time and not at the reading's own: the point is expected at
    // 45438.5, while 10:07:30 would be 0.4219 of a day.
    feed.Model.CurrentSession.TimeOfDay = kSessionDate + 0.5;
    ChartMenu menu;
    for (const char* item : {"mnuWeather", "mnuvsTimeOfDay", "mnuAmbientTemp", "mnuHumidity"})
        menu.Check(W(item), true);
    GraphWindowState state;
    ChartRefresh refresh(ProgramChartBuilders());
    // 10:07:30, ambient 79, humidity 4.50.
    const std::string reading = "$W|||R24|22C2ED0|4F|1C2|2776|C|20|0||3C|55";
    feed.Feed(reading);
    PointViews(feed.Model);
    refresh.Rebuild(feed.Model, menu, state);
    // Humidity is drawn as a hundred times its stored value, so 4.50 becomes 450, just as 0.45
    // becomes 45 in the first test.
    EXPECT_EQ(PlanText(refresh.Plan()), (QStringList{W("Ambient Temp [45438.5000:79]"), W("Humidity (right) [45438.5000:450]")}));
    // Drawing leaves the decoder's table handle as it was: the next reading is stored too.
    feed.Model.CurrentSession.TimeOfDay = kSessionDate + 0.55;
    feed.Feed(reading);
    refresh.Rebuild(feed.Model, menu, state);
    ASSERT_EQ(refresh.Plan().Series.size(), 2u);
    EXPECT_EQ(refresh.Plan().Series.front().Points.size(), 2u);
    EXPECT_EQ(feed.WeatherRows().size(), 2);
}

TEST(WeatherChart, ALaterReadTakesTheAddedRowsInTheirPlaceAndAnEmptiedTableAnew)
{
    WeatherRig rig;
    ASSERT_TRUE(rig.opened);
    for (const char* item : {"mnuWeather", "mnuvsTimeOfDay", "mnuAmbientTemp"})
        rig.Check(item);
    rig.AddRow(0.5, 1, 0, 0, 0, 0);
    rig.AddRow(0.7, 2, 0, 0, 0, 0);
    EXPECT_EQ(PlanText(rig.Rebuild()), QStringList{W("Ambient Temp [0.5000:1 0.7000:2]")});
    // Belongs between the two rows already read, so a later read cannot simply append what is new.
    rig.AddRow(0.6, 3, 0, 0, 0, 0);
    rig.AddRow(0.7, 4, 0, 0, 0, 0); // the same time: after the row added first
    rig.AddRow(0.8, 5, 0, 0, 0, 0);
    EXPECT_EQ(PlanText(rig.Rebuild()), QStringList{W("Ambient Temp [0.5000:1 0.6000:3 0.7000:2 0.7000:4 0.8000:5]")});

    // Emptied (File > New > Weather) and filled again with more rows than it held.
    rig.base.db.Weather.exec("DELETE FROM " + QuoteSqlName(rig.base.db.WeatherTable->tableName()).toUtf8());
    // Six rows after five: a row count that has grown does not prove that the old rows are still
    // there. The points read before must all go, leaving 0.10 to 0.15.
    for (int i = 0; i < 6; ++i)
        rig.AddRow(0.1 + i / 100.0, 10 + i, 0, 0, 0, 0);
    EXPECT_EQ(PlanText(rig.Rebuild()), QStringList{W("Ambient Temp [0.1000:10 0.1100:11 0.1200:12 0.1300:13 "
                                                     "0.1400:14 0.1500:15]")});
}
