/*
 * Tests the lap time, section and average lap charts, and checks for these and the gap charts that
 * incremental updates give the same plan as a rebuild. LapChartRig holds a model with two cars, a
 * menu, a window state and a database; a test sets car 1's laps or adds log rows, checks menu
 * items, and Build returns the finished ChartPlan. Per-car series come from the laps in the model
 * and per-driver series from the log tables. Whole charts are compared as text through PointsText,
 * for example "1 [1:90 2:91]" for car 1 with two points.
 */
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/lappoints.h"
#include "reports/graphs/core/laptimecharts.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sqlite.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace lap_time_charts_test {

QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// One car ("1") whose laps the test sets, a second car, and a session database for the
// per-driver reads.
struct LapChartRig
{
    LapChartRig()
    {
        ModelBuildParams params;
        params.cars = 2;
        params.laps = 25;
        params.pitStops = 0;
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
        // Runs once the cars are in the list; the test that adds a car to the model calls it
        // again.
        PointViews(model);
        // This length keeps speeds easy to follow: 1.5 miles in 90 s are 1.5 × 3600 / 90 = 60 mph.
        model.CurrentSession.TrackLength = 1.5;
        menu.Check(T("mnuCustomCarList"), true);
        state.CarList = {T("1")};
    }

    // The number must be that of a car in the model, since the result of the lookup is used
    // directly as an index.
    TCompetitorInfo& Car(const char* number = "1")
    {
        return model.CompetitorList[FindCompetitor(model, T(number), false)];
    }

    // Car 1 completed these laps (seconds; 0: no time): green, timed, not towed, lap i ending at
    // elapsed i × 100 s, at 10:00:00 plus that.
    void SetLaps(const std::vector<double>& seconds)
    {
        TCompetitorInfo& car = Car();
        const qsizetype count = qsizetype(seconds.size());
        // Completed laps start at index 1, hence the extra entry. The resize shortens the built
        // laps to the given count and keeps what is not overwritten below, such as their sections,
        // on which the section tests rely.
        car.LapTimes.resize(count + 1);
        car.LapsByTime.clear();
        for (qsizetype i = 1; i <= count; ++i) {
            TLapTimes& lap = car.LapTimes[i];
            // Rounded, not cut: 92.1 × 1000 can fall just below 92100 in floating point.
            lap.LapTime = std::llround(seconds[size_t(i - 1)] * 1000);
            lap.Status = T("T");
            lap.TrackStatus = T("G");
            lap.GapOnTrack = 100000;
            lap.ElapsedTime = i * 100000;
            lap.TimeOfDay = 36000000 + i * 100000;
            car.LapsByTime.append(int32_t(i));
        }
        // The list has to be rebuilt with the laps, or it would still name laps that were cut off.
        // A lap without a time counts as 3599999 ms, just under an hour, and so sorts behind the
        // normal laps; equal times keep the order of the laps.
        std::stable_sort(car.LapsByTime.begin(), car.LapsByTime.end(), [&car](int32_t a, int32_t b) {
            const auto time = [&car](int32_t l) {
                return car.LapTimes[l].LapTime > 0 ? car.LapTimes[l].LapTime : 3599999;
            };
            return time(a) < time(b);
        });
        car.Laps = int32_t(count);
    }

    // Has to succeed before a row is added, because the row methods write through this database's
    // session.
    bool OpenDatabase() { return base.OpenModelDatabase(T("charts.abs")); }

    // A row of the lap log.
    void AddLapRow(const QString& number, const char* driver, int lap, double seconds, std::optional<int64_t> tod = {},
                   const char* lapStatus = "T")
    {
        SqlStatement insert = base.db.Session.prepare(
            "INSERT INTO " + QuoteSqlName(base.db.SessionLogTable->tableName()).toUtf8() +
            " (Number, Driver, Laps, LapTime, ElapsedTime, TOD, TrackStatus, LapStatus, GapOnTrack)"
            " VALUES (?, ?, ?, ?, ?, ?, 'G', ?, 100000)");
        insert.bindText(1, number);
        insert.bindText(2, T(driver));
        insert.bindInt64(3, lap);
        insert.bindInt64(4, std::llround(seconds * 1000));
        insert.bindInt64(5, lap * 100000LL);
        // Without a time of day parameter 6 stays unbound, which SQLite stores as NULL.
        if (tod)
            insert.bindInt64(6, *tod);
        insert.bindText(7, T(lapStatus));
        insert.execute();
    }

    // A row of the section log.
    void AddSectionRow(const char* number, const char* driver, const char* section, int lap, double seconds)
    {
        // A table name cannot be a bound parameter, so it is quoted into the text, while the
        // values are bound. Unlike a lap row, a section row gets its time of day from the lap: lap
        // 2 has 36200000 ms, 10:03:20.
        SqlStatement insert = base.db.Session.prepare(
            "INSERT INTO " + QuoteSqlName(base.db.SectionLogTable->tableName()).toUtf8() +
            " (Number, Driver, Section, Lap, SectionTime, ElapsedTime, TOD, TrackStatus, LapStatus, GapOnTrack)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, 'G', 'T', 100000)");
        insert.bindText(1, T(number));
        insert.bindText(2, T(driver));
        insert.bindText(3, T(section));
        insert.bindInt64(4, lap);
        insert.bindInt64(5, std::llround(seconds * 1000));
        insert.bindInt64(6, lap * 100000LL);
        insert.bindInt64(7, 36000000 + lap * 100000LL);
        insert.execute();
    }

    // Checks the section item of that alias (made when missing).
    void ChooseSection(const QString& alias)
    {
        // The item has to exist before it can be checked.
        menu.AddSectionItem(alias, 1);
        menu.Check(SectionItemName(alias), true);
    }

    ChartPlan Build(const char* type)
    {
        // Each call uses a new ChartRefresh, so no earlier plan affects the result. The menu and
        // the state are kept, however: a second call on the same rig works with the items checked
        // before it.
        menu.Check(T(type), true);
        ChartRefresh refresh(ProgramChartBuilders());
        refresh.Rebuild(model, menu, state);
        return refresh.Plan();
    }

    // Must stay declared before model, which is a reference into it.
    TestDatabaseModel base;
    RaceModel& model = base.model;
    ChartMenu menu;
    GraphWindowState state;
};

// The points as "x:y" in their order.
QString PointsText(const ChartSeries& series)
{
    // Seven significant digits keep the expected texts short: 1.5 miles in 95 s appear as
    // 56.84211.
    QStringList points;
    for (const ChartPoint& point : series.Points)
        points << QString::number(point.X, 'g', 7) + QLatin1Char(':') + QString::number(point.Y, 'g', 7);
    return points.join(QLatin1Char(' '));
}

QString PointsText(const ChartPlan& plan)
{
    // A series without points shows as "1 []" and a missing series not at all, so the expectations
    // can tell the two apart.
    QStringList series;
    for (const ChartSeries& one : plan.Series)
        series << one.Title + QStringLiteral(" [") + PointsText(one) + QLatin1Char(']');
    return series.join(QLatin1Char(' '));
}

std::vector<double> Laps(double first, int count)
{
    // Times that rise by a second per lap name their lap: after Laps(91, 10) lap n took 90 + n
    // seconds, so 98 is lap 8.
    std::vector<double> laps;
    for (int i = 0; i < count; ++i)
        laps.push_back(first + i);
    return laps;
}

// One chart with its lap times in seconds and the expected text. A null setup means no change
// beyond the lap times.
struct PlanCase
{
    const char* name;
    std::vector<double> laps;
    std::function<void(LapChartRig&)> setup;
    const char* expected;
};

void CheckPlans(const char* type, const std::vector<PlanCase>& cases)
{
    // Each case gets its own rig, so checked items do not carry over. The setup runs after SetLaps
    // because some setups alter single laps, which SetLaps would overwrite.
    for (const PlanCase& c : cases) {
        LapChartRig rig;
        rig.SetLaps(c.laps);
        if (c.setup)
            c.setup(rig);
        EXPECT_EQ(PointsText(rig.Build(type)), T(c.expected)) << c.name;
    }
}

void Check(LapChartRig& rig, const char* item)
{
    rig.menu.Check(T(item), true);
}

TEST(LapTimeChart, PerCarPointsFollowTheLimitTowRangeAndSortRules)
{
    // The limit counts timed laps from the end: of 91, 92, 93 and an untimed lap, a limit of 2
    // draws laps 2 and 3. Sorting puts the rank on the x axis in place of the lap number.
    CheckPlans(
        "mnuLapTimeAnalysis",
        {
            {"the limit keeps the latest timed laps", Laps(91, 10), [](LapChartRig& r) { r.state.MaxLapsToGraph = 3; },
             "1 [8:98 9:99 10:100]"},
            {"a towed lap is counted but not drawn", Laps(91, 10),
             [](LapChartRig& r) {
                 // A gap equal to the threshold already counts as a tow. The limit is applied
                 // before towed laps are removed: laps 8, 9 and 10 fill the three places, lap 9
                 // drops out and lap 7 does not move up.
                 r.state.MaxLapsToGraph = 3;
                 Check(r, "mnuExcludeTow");
                 r.Car().LapTimes[9].GapOnTrack = r.model.TowThreshold;
             },
             "1 [8:98 10:100]"},
            {"a lap without a time is not counted",
             {91, 92, 93, 0},
             [](LapChartRig& r) { r.state.MaxLapsToGraph = 2; },
             "1 [2:92 3:93]"},
            {"a negative limit draws nothing", Laps(91, 3), [](LapChartRig& r) { r.state.MaxLapsToGraph = -1; },
             "1 []"},
            {"sorted laps are ranked from x 0",
             {92.1, 91.4, 93.0},
             [](LapChartRig& r) { Check(r, "mnuSortByLapTimes"); },
             "1 [0:91.4 1:92.1 2:93]"},
            {"sorted speeds run from the highest down",
             {90, 100, 95},
             [](LapChartRig& r) {
                 // At 1.5 miles the laps of 90, 95 and 100 s give 60, 56.84211 and 54 mph, so the
                 // fastest lap comes first, just as it does among sorted times.
                 Check(r, "mnuSortByLapTimes");
                 Check(r, "mnuGraphAsSpeed");
             },
             "1 [0:60 1:56.84211 2:54]"},
            {"a fixed left axis drops values outside it, its ends included",
             {99, 100, 101.2},
             [](LapChartRig& r) {
                 // With the axis fixed at 90 to 100, the lap of 100 s is kept and the one of 101.2
                 // s is dropped.
                 r.state.LeftAxisAutoMin = r.state.LeftAxisAutoMax = false;
                 r.state.LeftAxisMin = 90;
                 r.state.LeftAxisMax = 100;
             },
             "1 [1:99 2:100]"},
            {"Include Out Of Range keeps them",
             {99, 100, 101.2},
             [](LapChartRig& r) {
                 r.state.LeftAxisAutoMin = r.state.LeftAxisAutoMax = false;
                 r.state.LeftAxisMin = 90;
                 r.state.LeftAxisMax = 100;
                 Check(r, "mnuIncludeOutOfRange");
             },
             "1 [1:99 2:100 3:101.2]"},
            {"speeds in mph", {90}, [](LapChartRig& r) { Check(r, "mnuGraphAsSpeed"); }, "1 [1:60]"},
            {"speeds in km/h in a metric session",
             {90},
             [](LapChartRig& r) {
                 Check(r, "mnuGraphAsSpeed");
                 // 60 mph × 1.609344 = 96.56064 km/h.
                 r.model.CurrentSession.Metric = true;
             },
             "1 [1:96.56064]"},
            {"no track length: times under the speed titles",
             {90, 91},
             [](LapChartRig& r) {
                 Check(r, "mnuGraphAsSpeed");
                 // Without a length no speed can be worked out, so the points fall back to the lap
                 // times in seconds.
                 r.model.CurrentSession.TrackLength = 0;
             },
             "1 [1:90 2:91]"},
            {"a lap count beyond the lap list", {90, 91}, [](LapChartRig& r) { r.Car().Laps = 30; }, "1 [1:90 2:91]"},
            {"driver name and make in the title",
             {90},
             [](LapChartRig& r) {
                 Check(r, "mnuChartDriverName");
                 Check(r, "mnuChartMake");
                 // Hyphens join number, name and make, and the make is taken from the car's Engine
                 // field.
                 r.Car().LastName = T("Adams");
                 r.Car().Engine = T("V8");
             },
             "1-Adams-V8 [1:90]"},
            {"a listed number no car has gives no series",
             {90},
             [](LapChartRig& r) {
                 // Number 77 is skipped altogether, whereas a known car without points, as under
                 // the negative limit above, keeps an empty series.
                 r.state.CarList = {T("1"), T("77")};
             },
             "1 [1:90]"},
        });
}

TEST(LapTimeChart, PointsAreColouredRedForPitLapsOverYellow)
{
    // A lap's status counts only while its own option is checked, and the pit colour wins when
    // both apply. A pit lap under yellow is therefore drawn in the pit colour, the caution colour
    // or neither, depending on the options alone; -1 stands for no colour of its own.
    struct Case
    {
        const char* trackStatus;
        const char* status;
        bool yellow;
        bool pits;
        int32_t colour;
    } cases[] = {
        {"Y", "P", true, true, kPitPointColour},      {"Y", "T", true, true, kCautionPointColour},
        {"Y", "P", true, false, kCautionPointColour}, {"Y", "P", false, false, -1},
        {"G", "P", false, true, kPitPointColour},     {"G", "T", true, true, -1},
    };
    for (const Case& c : cases) {
        LapChartRig rig;
        rig.SetLaps({90});
        rig.Car().LapTimes[1].TrackStatus = T(c.trackStatus);
        rig.Car().LapTimes[1].Status = T(c.status);
        rig.menu.Check(T("mnuYellowLaps"), c.yellow);
        rig.menu.Check(T("mnuPitStops"), c.pits);
        const ChartPlan plan = rig.Build("mnuLapTimeAnalysis");
        ASSERT_EQ(plan.Series.at(0).Points.size(), 1u);
        EXPECT_EQ(plan.Series.at(0).Points.at(0).Colour, c.colour) << c.trackStatus << c.status << c.yellow << c.pits;
    }
}

TEST(LapTimeChart, TitlesAxesAndLabelsFollowTheOptions)
{
    // One set of options with the texts it must give. Sorted laps keep the title "Time Of Day",
    // but the axis is no longer marked as a time axis. Against time of day the mph case has
    // milliseconds in its label and the km/h case has none.
    struct Case
    {
        std::vector<const char*> items;
        bool metric;
        const char* title;
        const char* subTitle;
        const char* left;
        const char* bottom;
        bool time;
        const char* label; // of the point of lap 1
    } cases[] = {
        {{}, false, "Lap Times (s)", "", "Lap Time (s)", "Lap", false, "1"},
        {{"mnuGraphAsSpeed"}, false, "Lap Speed (mph)", "", "Lap Speed (mph)", "Lap", false, "1"},
        {{"mnuGraphAsSpeed"}, true, "Lap Speed (Kph)", "", "Lap Speed (Kph)", "Lap", false, "1"},
        {{"mnuvsTimeOfDay"}, false, "Lap Times (s)", "", "Lap Time (s)", "Time Of Day", true, "10:01:40"},
        {{"mnuvsElapsedTime"}, false, "Lap Times (s)", "", "Lap Time (s)", "Elapsed Time", true, "1:40"},
        {{"mnuvsTimeOfDay", "mnuGraphAsSpeed"},
         false,
         "Lap Speed (mph)",
         "",
         "Lap Speed (mph)",
         "Time Of Day",
         true,
         "10:01:40.000"},
        {{"mnuvsTimeOfDay", "mnuGraphAsSpeed"},
         true,
         "Lap Speed (Kph)",
         "",
         "Lap Speed (Kph)",
         "Time Of Day",
         true,
         "10:01:40"},
        {{"mnuvsTimeOfDay", "mnuSortByLapTimes"},
         false,
         "Lap Times (s)",
         " (Sorted)",
         "Lap Time (s)",
         "Time Of Day",
         false,
         "10:01:40"},
    };
    for (const Case& c : cases) {
        LapChartRig rig;
        rig.SetLaps({90});
        for (const char* item : c.items)
            Check(rig, item);
        rig.model.CurrentSession.Metric = c.metric;
        const ChartPlan plan = rig.Build("mnuLapTimeAnalysis");
        // Names the case in a failure message, as the table has no name column.
        const QString name = T(c.title) + T(c.bottom);
        EXPECT_EQ(plan.Title, T(c.title)) << name.toStdString();
        EXPECT_EQ(plan.SubTitle, T(c.subTitle)) << name.toStdString();
        EXPECT_EQ(plan.Left.Title, T(c.left)) << name.toStdString();
        EXPECT_EQ(plan.Bottom.Title, T(c.bottom)) << name.toStdString();
        EXPECT_EQ(plan.Bottom.Time, c.time) << name.toStdString();
        ASSERT_EQ(plan.Series.at(0).Points.size(), 1u);
        EXPECT_EQ(plan.Series.at(0).Points.at(0).Label, T(c.label)) << name.toStdString();
    }
    // The x of a time mode is the time as a fraction of a day.
    LapChartRig rig;
    rig.SetLaps({90});
    Check(rig, "mnuvsTimeOfDay");
    // Lap 1 ends at 10:01:40, which is 36100 s of the day's 86400, about 0.418.
    EXPECT_DOUBLE_EQ(rig.Build("mnuLapTimeAnalysis").Series.at(0).Points.at(0).X, 36100.0 / 86400.0);
}

TEST(LapTimeChart, BottomAxisFollowsTheTimeRangeAndMaxLaps)
{
    // The range is given in seconds and the time axis runs in fractions of a day: 43200 s is 0.5
    // and 64800 s is 0.75. A 0 means that this end is not set.
    struct Case
    {
        const char* name;
        std::vector<const char*> items;
        double start;
        double end;
        ChartAxisPlan expected;
    };
    const auto axis = [](bool automatic, bool autoMin, bool autoMax, double min, double max) {
        ChartAxisPlan plan;
        plan.Automatic = automatic;
        plan.AutoMin = autoMin;
        plan.AutoMax = autoMax;
        plan.Min = min;
        plan.Max = max;
        return plan;
    };
    const Case cases[] = {
        {"no range: automatic", {"mnuvsTimeOfDay"}, 0, 0, axis(true, false, false, 0, 0)},
        {"a start alone fixes the minimum", {"mnuvsTimeOfDay"}, 43200, 0, axis(false, false, true, 0.5, 0)},
        {"both ends", {"mnuvsTimeOfDay"}, 43200, 64800, axis(false, false, false, 0.5, 0.75)},
        {"elapsed: from the session start",
         {"mnuvsElapsedTime"},
         39600,
         0,
         axis(false, false, true, 3600.0 / 86400, 36000.0 / 86400)},
        {"the lap axis ignores the time range", {}, 43200, 0, axis(true, false, false, 0, 0)},
        {"sorted under Max Laps: 0 to the limit",
         {"mnuSortByLapTimes", "mnuMaxLaps"},
         43200,
         0,
         axis(false, false, false, 0, 20)},
    };
    for (const Case& c : cases) {
        LapChartRig rig;
        rig.SetLaps({90});
        // The session start is in milliseconds, 10:00:00, while the range is in seconds. On the
        // elapsed axis a start at 39600 s, 11:00:00, thus lies 3600 s into the session.
        rig.model.CurrentSession.StartTimeOfDay = 36000000;
        rig.state.MaxLapsToGraph = 20;
        // Some cases set a range that must have no effect: the lap axis and the sorted axis ignore
        // the start at 43200.
        rig.state.TimeRangeStart = c.start;
        rig.state.TimeRangeEnd = c.end;
        for (const char* item : c.items)
            Check(rig, item);
        const ChartAxisPlan bottom = rig.Build("mnuLapTimeAnalysis").Bottom;
        EXPECT_EQ(bottom.Automatic, c.expected.Automatic) << c.name;
        EXPECT_EQ(bottom.AutoMin, c.expected.AutoMin) << c.name;
        EXPECT_EQ(bottom.AutoMax, c.expected.AutoMax) << c.name;
        EXPECT_DOUBLE_EQ(bottom.Min, c.expected.Min) << c.name;
        EXPECT_DOUBLE_EQ(bottom.Max, c.expected.Max) << c.name;
    }
}

TEST(LapTimeChart, VersusLapsSincePitCountsFromTheLastPitLap)
{
    LapChartRig rig;
    rig.SetLaps(Laps(90, 21));
    // A pit lap is the last of its stint: lap 5 has x 5 and lap 6 starts again at 1. Lap 20 ends
    // the next stint at x 15, and lap 21 is back at 1.
    rig.Car().LapTimes[5].Status = T("P");
    rig.Car().LapTimes[20].Status = T("P");
    Check(rig, "mnuvsLSP");
    const ChartPlan plan = rig.Build("mnuLapTimeAnalysis");
    EXPECT_EQ(plan.SubTitle, T(" (vs LSP)"));
    EXPECT_EQ(plan.Bottom.Title, T("Laps Since Pit"));
    ASSERT_EQ(plan.Series.size(), 1u);
    // The same x values return in each stint, so the laps are expected as single points.
    EXPECT_EQ(plan.Series[0].Kind, SeriesKind::Points);
    ASSERT_EQ(plan.Series[0].Points.size(), 21u);
    for (const ChartPoint& point : plan.Series[0].Points) {
        // The lap is read back from the label, so the check does not depend on the order of the
        // points. After Laps(90, 21) lap n took 89 + n seconds.
        const int lap = point.Label.toInt();
        const int expected = lap <= 5 ? lap : lap <= 20 ? lap - 5 : lap - 20;
        EXPECT_EQ(point.X, expected) << lap;
        EXPECT_EQ(point.Y, 89 + lap) << lap;
    }
}

TEST(LapTimeChart, PerDriverSeriesComeFromTheLapLogWithALimitPerDriver)
{
    // The limit holds for each driver separately: with 3 laps by Adams and 6 by Brown, a limit of
    // 5 keeps Adams's three and Brown's laps 5 to 9. A negative limit, which draws nothing in the
    // per-car chart, sets no limit here.
    struct Case
    {
        const char* name;
        int limit;
        int firstDriverLaps;
        const char* expected;
    } cases[] = {
        {"the first driver's latest laps fill the limit", 5, 12, "1-Adams [8:98 9:99 10:100 11:101 12:102]"},
        {"a short first stint leaves room for the next driver", 5, 3,
         "1-Adams [1:91 2:92 3:93] 1-Brown [5:95 6:96 7:97 8:98 9:99]"},
        {"a negative limit reads every row", -1, 3, "1-Adams [1:91 2:92 3:93] 1-Brown [4:94 5:95 6:96 7:97 8:98 9:99]"},
    };
    for (const Case& c : cases) {
        LapChartRig rig;
        ASSERT_TRUE(rig.OpenDatabase());
        // The car's own lap of 90 s matches no row of the log, so it would show if the points came
        // from the model.
        rig.SetLaps({90});
        // Nine laps in total, or twelve when the first driver has more than nine; with 12, Adams
        // drives them all and Brown gets no row.
        for (int lap = 1; lap <= 9 + (c.firstDriverLaps > 9 ? 3 : 0); ++lap)
            rig.AddLapRow(T("1"), lap <= c.firstDriverLaps ? "Adams" : "Brown", lap, 90 + lap);
        // Neither of these two rows may be drawn. Their 80 s stand out from the other rows, which
        // have 91 s and more.
        rig.AddLapRow(T("1"), "", 20, 80);      // no driver
        rig.AddLapRow(T("2"), "Adams", 21, 80); // another car
        Check(rig, "mnuByDriver");
        rig.state.MaxLapsToGraph = c.limit;
        EXPECT_EQ(PointsText(rig.Build("mnuLapTimeAnalysis")), T(c.expected)) << c.name;
    }
}

TEST(LapTimeChart, PerDriverReadsBindTheCarNumberAndReportAMissingTable)
{
    LapChartRig rig;
    ASSERT_TRUE(rig.OpenDatabase());
    rig.SetLaps({90});
    // The number holds both kinds of quote, so it would break a query text that it was pasted
    // into.
    const QString quoted = T("7\"A'");
    // With true the lookup adds the missing car, and the model's views are set again after the
    // list has grown.
    FindCompetitor(rig.model, quoted, true);
    PointViews(rig.model);
    rig.AddLapRow(quoted, "Cole", 1, 95, 36100000);
    rig.AddLapRow(T("1"), "Adams", 1, 91, 36100000);
    Check(rig, "mnuByDriver");
    Check(rig, "mnuChartMake");
    rig.Car().Engine = T("V8");
    // The middle number belongs to no car. Pasted into a query between double quotes it would
    // change the condition; as a bound value it is plain text that matches nothing.
    rig.state.CarList = {quoted, T("1\" OR \"\"=\""), T("1")};
    // Counted after the quoted car was added, so the later comparison shows whether the build
    // added one for the unknown number.
    const int cars = int(rig.model.CompetitorList.size());
    // The added car has no make, which leaves the hyphen at the end of its title.
    EXPECT_EQ(PointsText(rig.Build("mnuLapTimeAnalysis")), T("7\"A'-Cole- [1:95] 1-Adams-V8 [1:91]"));
    EXPECT_EQ(rig.model.CompetitorList.size(), cars);

    // A log table that is gone has to surface as an SqlError from the rebuild, not as an empty
    // chart.
    rig.base.db.Session.exec("DROP TABLE " + QuoteSqlName(rig.base.db.SessionLogTable->tableName()).toUtf8());
    ChartRefresh refresh(ProgramChartBuilders());
    EXPECT_THROW(refresh.Rebuild(rig.model, rig.menu, rig.state), SqlError);
}

TEST(SectionChart, PointsComeFromTheLapsOrTheSectionLog)
{
    // The two sources hold different times, 20, 31 and 25 s in the laps and 21 and 32 s in the
    // log, so the numbers show which one was read. The log is searched by the alias: its rows are
    // stored under S2, so the alias Esses finds none.
    struct Case
    {
        const char* name;
        const char* alias;
        bool byDriver;
        std::function<void(LapChartRig&)> setup;
        const char* expected;
    } cases[] = {
        {"per car from the laps' sections", "S2", false, nullptr, "1 [1:20 2:31 3:25]"},
        {"per car when the alias differs from the name", "Esses", false, nullptr, "1 [1:20 2:31 3:25]"},
        {"per driver from the log", "S2", true, nullptr, "1-Adams [1:21 2:32]"},
        {"per driver finds no rows when the alias differs", "Esses", true, nullptr, ""},
        {"per car a fixed left axis drops nothing", "S2", false,
         [](LapChartRig& r) {
             // The axis ends at 30, yet the 31 s of lap 2 stay, since the range is not applied to
             // per-car section points.
             r.state.LeftAxisAutoMin = r.state.LeftAxisAutoMax = false;
             r.state.LeftAxisMin = 20;
             r.state.LeftAxisMax = 30;
         },
         "1 [1:20 2:31 3:25]"},
        {"per driver it does", "S2", true,
         [](LapChartRig& r) {
             // In the per-driver chart the range does apply, so the 32 s row of lap 2 is left out.
             r.state.LeftAxisAutoMin = r.state.LeftAxisAutoMax = false;
             r.state.LeftAxisMin = 20;
             r.state.LeftAxisMax = 30;
         },
         "1-Adams [1:21]"},
        {"a lap without the section's record gives no point", "S2", false,
         [](LapChartRig& r) { r.Car().LapTimes[2].Sections.resize(1); }, "1 [1:20 3:25]"},
        {"a towed lap is left out", "S2", false,
         [](LapChartRig& r) {
             Check(r, "mnuExcludeTow");
             r.Car().LapTimes[3].GapOnTrack = 0;
         },
         "1 [1:20 2:31]"},
        {"section speeds over the section's length", "S2", false, [](LapChartRig& r) { Check(r, "mnuGraphAsSpeed"); },
         "1 [1:90 2:58.06452 3:72]"},
        {"a section of no length: speeds of 0", "S2", false,
         [](LapChartRig& r) {
             // A length of 0 gives speeds of 0, whereas the lap time chart without a track length
             // falls back to times.
             Check(r, "mnuGraphAsSpeed");
             r.model.TrackModel.Sections[1].Length = 0;
         },
         "1 [1:0 2:0 3:0]"},
        {"sorted", "S2", false, [](LapChartRig& r) { Check(r, "mnuSortByLapTimes"); }, "1 [0:20 1:25 2:31]"},
    };
    for (const Case& c : cases) {
        LapChartRig rig;
        ASSERT_TRUE(rig.OpenDatabase());
        rig.SetLaps({90, 91, 92});
        rig.model.TrackModel.Sections[1].Name = T("S2");
        rig.model.TrackModel.Sections[1].Alias = T(c.alias);
        // Half a mile in 20 s is 0.5 × 3600 / 20 = 90 mph; 31 s give 58.06452 and 25 s give 72.
        rig.model.TrackModel.Sections[1].Length = 0.5;
        const double times[] = {20, 31, 25};
        // Laps count from 1 and the array from 0. SetLaps kept the sections of the built laps, so
        // entry 1 is there to be written.
        for (int lap = 1; lap <= 3; ++lap)
            rig.Car().LapTimes[lap].Sections[1].SectionTime = int32_t(times[lap - 1] * 1000);
        rig.AddSectionRow("1", "Adams", "S2", 1, 21);
        rig.AddSectionRow("1", "Adams", "S2", 2, 32);
        // This row is of another section and the next one of another car; neither may turn up in
        // the chart.
        rig.AddSectionRow("1", "Adams", "S1", 2, 40);
        rig.AddSectionRow("2", "Adams", "S2", 2, 22);
        rig.ChooseSection(T(c.alias));
        rig.menu.Check(T("mnuByDriver"), c.byDriver);
        // Runs last, so that a case can overrule the values set above, such as the section's
        // length.
        if (c.setup)
            c.setup(rig);
        EXPECT_EQ(PointsText(rig.Build("mnuSectionAnalysis")), T(c.expected)) << c.name;
    }
}

TEST(SectionChart, TitlesNameTheChosenSection)
{
    LapChartRig rig;
    rig.SetLaps({90});
    // No section item is checked yet, so the title asks for one and nothing is drawn.
    ChartPlan plan = rig.Build("mnuSectionAnalysis");
    EXPECT_EQ(plan.Title, T("Section Analysis - please select section"));
    EXPECT_TRUE(plan.Series.empty());

    rig.model.TrackModel.Sections[0].Alias = T("Esses");
    // An ampersand marks the shortcut letter in a menu text. The section must still be found under
    // its plain alias, and the title shows it without the mark.
    rig.ChooseSection(T("&Esses"));
    plan = rig.Build("mnuSectionAnalysis");
    EXPECT_EQ(plan.Title, T("Esses Section Times (s)"));
    EXPECT_EQ(plan.Left.Title, T("Section Time (s)"));
    EXPECT_EQ(plan.Bottom.Title, T("Lap"));
    Check(rig, "mnuGraphAsSpeed");
    Check(rig, "mnuvsTimeOfDay");
    plan = rig.Build("mnuSectionAnalysis");
    EXPECT_EQ(plan.Title, T("Esses Section Speed (mph)"));
    EXPECT_EQ(plan.Left.Title, T("Section Average Speed (mph)"));
    // This chart calls the axis "TOD", where the lap time chart writes "Time Of Day".
    EXPECT_EQ(plan.Bottom.Title, T("TOD"));
    ASSERT_EQ(plan.Series.size(), 1u);
    EXPECT_EQ(plan.Series[0].Points.at(0).Label, T("10:01:40.000"));
}

TEST(AverageLapChart, AveragesRestartAfterPitLapsAndRankTheFastestLaps)
{
    // With laps of 90, 94 and 80 s and a top of 91, the mean of 92 after lap 2 is not drawn, but
    // the 94 still counts in the next one: (90 + 94 + 80) / 3 = 88.
    const auto range = [](LapChartRig& r) {
        r.state.LeftAxisAutoMin = r.state.LeftAxisAutoMax = false;
        r.state.LeftAxisMin = 80;
        r.state.LeftAxisMax = 91;
    };
    // With a pit stop on lap 10 the running mean of 91 to 100 s ends at 95.5. Lap 11 is drawn with
    // its own 101 s and left out of the next mean, which starts at 102 on lap 12 and reaches (102
    // + 103) / 2 = 102.5 on lap 13. Sorted, 92, 90 and 94 give 90, (90 + 92) / 2 = 91 and 92, and
    // the untimed lap gives no point.
    CheckPlans("mnuAverageLaptimes",
               {
                   {"a pit lap ends its stint, the out-lap stands alone", Laps(91, 13),
                    [](LapChartRig& r) { r.Car().LapTimes[10].Status = T("P"); },
                    "1 [1:91 2:91.5 3:92 4:92.5 5:93 6:93.5 7:94 8:94.5 9:95 10:95.5 11:101 12:102 13:102.5]"},
                   {"mph", {90}, [](LapChartRig& r) { Check(r, "mnuGraphAsSpeed"); }, "1 [1:60]"},
                   {"km/h",
                    {90},
                    [](LapChartRig& r) {
                        Check(r, "mnuGraphAsSpeed");
                        r.model.CurrentSession.Metric = true;
                    },
                    "1 [1:96.56064]"},
                   {"sorted: the mean of the k fastest laps",
                    {92, 90, 94, 0},
                    [](LapChartRig& r) { Check(r, "mnuSortByLapTimes"); },
                    "1 [1:90 2:91 3:92]"},
                   {"a value out of range stays in the sum", {90, 94, 80}, range, "1 [1:90 3:88]"},
                   {"a towed lap is left out of the average",
                    {90, 94, 80},
                    [](LapChartRig& r) {
                        // Unlike the lap out of range, a towed lap leaves the sum: (90 + 80) / 2 =
                        // 85.
                        Check(r, "mnuExcludeTow");
                        r.Car().LapTimes[2].GapOnTrack = r.model.TowThreshold;
                    },
                    "1 [1:90 3:85]"},
                   {"laps of an hour and more are left out", {90, 3600}, nullptr, "1 [1:90]"},
               });
}

TEST(AverageLapChart, PerDriverAveragesRunInLapOrLapTimeOrder)
{
    // Adams's means are 92, (92 + 90) / 2 = 91 and (92 + 90 + 94) / 3 = 92, and Brown's start
    // afresh. Unsorted, x counts the driver's own laps from 1, so Brown's lap 4 stands at 1.
    // Sorted, x counts from 0, while the sorted per-car averages count from 1.
    struct Case
    {
        const char* name;
        std::vector<const char*> items;
        const char* expected;
    } cases[] = {
        {"in lap order", {}, "1-Adams [1:92 2:91 3:92] 1-Brown [1:80]"},
        {"sorted: renumbered from 0", {"mnuSortByLapTimes"}, "1-Adams [0:90 1:91 2:92] 1-Brown [0:80]"},
        {"sorted against time of day: still 0, 1, 2",
         {"mnuSortByLapTimes", "mnuvsTimeOfDay"},
         "1-Adams [0:90 1:91 2:92] 1-Brown [0:80]"},
    };
    for (const Case& c : cases) {
        LapChartRig rig;
        ASSERT_TRUE(rig.OpenDatabase());
        rig.SetLaps({90});
        rig.AddLapRow(T("1"), "Adams", 1, 92, 36100000);
        rig.AddLapRow(T("1"), "Adams", 2, 90, 36200000);
        rig.AddLapRow(T("1"), "Adams", 3, 94, 36300000);
        rig.AddLapRow(T("1"), "Brown", 4, 80, 36400000);
        Check(rig, "mnuByDriver");
        for (const char* item : c.items)
            Check(rig, item);
        EXPECT_EQ(PointsText(rig.Build("mnuAverageLaptimes")), T(c.expected)) << c.name;
    }
    // Against time of day, unsorted: x is the row's time of day, or the count when it has none.
    LapChartRig rig;
    ASSERT_TRUE(rig.OpenDatabase());
    rig.SetLaps({90});
    // 43200000 ms of the day's 86400000 make x 0.5. The next row is stored without a time of day
    // and so lands at its count, 2.
    rig.AddLapRow(T("1"), "Adams", 1, 92, 43200000);
    rig.AddLapRow(T("1"), "Adams", 2, 90);
    Check(rig, "mnuByDriver");
    Check(rig, "mnuvsTimeOfDay");
    const ChartPlan plan = rig.Build("mnuAverageLaptimes");
    EXPECT_EQ(PointsText(plan), T("1-Adams [0.5:92 2:91]"));
    EXPECT_EQ(plan.Series.at(0).Points.at(0).Label, T("12:00:00"));
    EXPECT_TRUE(plan.Bottom.Time);
}

TEST(AverageLapChart, MaxLapsFixesTheBottomAxisButDrawsEveryLap)
{
    LapChartRig rig;
    rig.SetLaps(Laps(90, 25));
    // Five fewer than the laps driven. In this chart the limit ends the axis at 20, and the points
    // of laps 21 to 25 stay in the series.
    rig.state.MaxLapsToGraph = 20;
    Check(rig, "mnuMaxLaps");
    const ChartPlan plan = rig.Build("mnuAverageLaptimes");
    EXPECT_EQ(plan.Title, T("Average Lap Times (s)"));
    EXPECT_EQ(plan.Bottom.Title, T("Lap"));
    EXPECT_FALSE(plan.Bottom.Automatic);
    EXPECT_EQ(plan.Bottom.Max, 20);
    EXPECT_EQ(plan.Series.at(0).Points.size(), 25u);
}

TEST(LapAndGapCharts, IncrementalUpdatesGiveTheRebuiltChart)
{
    struct Variant
    {
        const char* type;
        std::vector<const char*> items;
    };
    const Variant variants[] = {
        {"mnuLapTimeAnalysis", {}},
        {"mnuLapTimeAnalysis", {"mnuvsTimeOfDay", "mnuYellowLaps", "mnuPitStops"}},
        {"mnuLapTimeAnalysis", {"mnuSortByLapTimes", "mnuGraphAsSpeed"}},
        {"mnuLapTimeAnalysis", {"mnuvsLSP"}},
        {"mnuSectionAnalysis", {}},
        {"mnuAverageLaptimes", {}},
        {"mnuAverageLaptimes", {"mnuSortByLapTimes"}},
        {"mnuGapAnalysis", {"mnuCautionOffset", "mnuExtrapolateLaps"}},
        {"mnuGapAnalysis", {"mnuvsLapLeader", "mnuLeaderOnTop", "mnuvsTimeOfDay"}},
    };
    // The window state of every variant: the gap charts' virtual lines and extrapolation too.
    const auto windowState = [] {
        // Followers and rebuilds both start from these values, so a difference between their plans
        // cannot come from the settings. Each rebuild gets a fresh state, while a follower carries
        // its own from drain to drain.
        GraphWindowState state;
        state.MaxLapsToGraph = 15;
        state.ExtrapolateLaps = 2;
        state.VirtualCarOffsets = {T("3L"), T("5G2.5"), T("L")};
        return state;
    };
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);

    InputLoopKit kit;
    // What is kept from one drain to the next: the menu, the state and the refresh whose plan is
    // updated step by step.
    struct Follower
    {
        ChartMenu menu;
        GraphWindowState state;
        ChartRefresh refresh{ProgramChartBuilders()};
    };
    std::vector<std::unique_ptr<Follower>> followers;
    for (const Variant& variant : variants) {
        auto follower = std::make_unique<Follower>();
        follower->menu.Check(T(variant.type), true);
        follower->menu.Check(T("mnuSelectAllCars"), true);
        for (const char* item : variant.items)
            follower->menu.Check(T(item), true);
        follower->state = windowState();
        followers.push_back(std::move(follower));
    }
    int points = 0;
    int drains = 0;
    // The callback counts the drains itself for the failure messages and adds 1 there, because the
    // count is raised at its end. The value that FeedInDrains returns then replaces that count.
    drains = kit.FeedInDrains(feed, 300, [&](const ModelChangeSet& changes) {
        for (size_t v = 0; v < followers.size(); ++v) {
            Follower& follower = *followers[v];
            // Section items can be made only once the feed has brought the track's sections, so
            // this waits for them and then checks the first one. It has to come before Update and
            // the copy of the menu, so that both plans use the same choice.
            if (follower.menu.SectionItems().empty() && !kit.Model.TrackModel.Sections.isEmpty()) {
                ChartMenuPopup(follower.menu, kit.Model);
                if (!follower.menu.SectionItems().empty())
                    follower.menu.Check(follower.menu.SectionItems().front()->Name, true);
            }
            // The result is not needed: whether or not Update found something to redraw, its plan
            // must equal the rebuilt one.
            follower.refresh.Update(kit.Model, follower.menu, follower.state, changes);
            // Copies, so that nothing the rebuild may change in them reaches the follower's next
            // update.
            ChartMenu menu = follower.menu;
            GraphWindowState state = windowState();
            ChartRefresh rebuilt(ProgramChartBuilders());
            rebuilt.Rebuild(kit.Model, menu, state);
            EXPECT_EQ(follower.refresh.Plan(), rebuilt.Plan()) << "variant " << v << " after drain " << drains + 1;
            // Counted so that the last check can rule out a run that compared little more than
            // empty charts.
            for (const ChartSeries& series : rebuilt.Plan().Series)
                points += int(series.Points.size());
        }
        ++drains;
        // False after a failure, as later drains would probably repeat the same difference.
        return !::testing::Test::HasFailure();
    });
    EXPECT_GT(drains, 50);
    EXPECT_GT(points, 1000);
}

} // namespace lap_time_charts_test
