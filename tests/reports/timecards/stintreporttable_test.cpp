#include "grids/core/gridstylesteps.h"
#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/core/stintreporttable.h"
#include "reports/timecards/core/timecardcells.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/feedtext.h"
#include "support/generatedrace.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace {

constexpr int64_t kHour = 3600 * 1000;

class StintReportTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.dir.isValid());
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("stints.abs")));
    }

    void build(int cars, int laps, int pitStops = 2)
    {
        ModelBuildParams params;
        params.cars = cars;
        params.laps = laps;
        params.pitStops = pitStops;
        BuildRaceModel(fixture.model, params);
    }

    StintReportTable& table(bool perCar = true, int tag = 1)
    {
        tables.push_back(std::make_unique<StintReportTable>(fixture.model, fixture.db, lock, perCar, tag));
        return *tables.back();
    }

    QStringList rows(StintReportTable& t, const QByteArray& columns)
    {
        if (!t.Table())
            return {};
        return QueryRowTexts(fixture.db.Session, "SELECT " + columns + " FROM temp." +
                                                     QuoteSqlName(t.Table()->name()).toUtf8() + " ORDER BY rowid");
    }

    TCompetitorInfo& car(const QString& number)
    {
        const int index = FindCompetitor(fixture.model, number, false);
        EXPECT_GE(index, 0) << number.toStdString();
        return fixture.model.CompetitorList[index];
    }

    TestDatabaseModel fixture;
    std::mutex lock;
    std::vector<std::unique_ptr<StintReportTable>> tables;
};

TStint Stint(const QString& driver, int64_t start, int64_t end)
{
    TStint stint;
    stint.DriverName = driver;
    stint.StartTime = int32_t(start);
    stint.EndTime = int32_t(end);
    return stint;
}

// A running last stint: no end lap, its duration up to now, its laps and rank from the car, and
// an end time of day only once the session is closed ("C") or checkered ("K").
TEST_F(StintReportTableTest, RunningLastStintTakesItsFiguresFromTheCar)
{
    build(3, 30);
    TCompetitorInfo& one = car(QStringLiteral("1"));
    ASSERT_GE(one.Stints.size(), 2);
    const TStint running = one.Stints.last();
    ASSERT_LT(running.EndLap, 1);
    one.Stints.last().StartTOD = 0;
    one.TimeOfDay = 13 * kHour;
    fixture.model.CurrentSession.ElapsedSeconds = one.Stints.last().StartTime / 1000.0 + 125.5;
    const int divisor = std::max(1, fixture.model.CurrentSession.TimeDivisor);
    StintReportTable& t = table();
    t.CarListText = QStringLiteral("1");
    for (const char* status : {"G", "C", "K", "Y"}) {
        SCOPED_TRACE(status);
        fixture.model.CurrentSession.TrackStatus = QString::fromLatin1(status);
        ASSERT_TRUE(t.RefreshStintTimes({}));
        const QStringList last = rows(t, "Lap_OUT, Duration, Laps, OutRank, TOD_OUT").mid(one.Stints.size() - 1);
        ASSERT_EQ(last.size(), 1);
        const bool closed = QByteArray("CK").contains(status[0]);
        const QString tod = closed ? QString::number(13.0 / 24 / divisor, 'g', 15) : QStringLiteral("-");
        EXPECT_EQ(
            last.first(),
            QStringLiteral("0|125.5|%1|%2|%3").arg(one.CurrentLapIndex - running.StartLap).arg(one.Position).arg(tod));
    }
    // The missing start time of day was written into the live stint.
    EXPECT_GT(one.Stints.last().StartTOD, 0);
}

// A completed stint counts its first and its last lap and every lap between; the first stint,
// opened at the start on lap 0, counts from lap 1; the running one counts up to the car's current
// lap. Rows are read by their first lap, so stints of other lengths cannot stand in.
TEST_F(StintReportTableTest, CompletedStintsCountTheirLapsFromFirstToLast)
{
    build(2, 40);
    TCompetitorInfo& one = car(QStringLiteral("1"));
    ASSERT_GE(one.CurrentLapIndex, 31);
    const struct
    {
        int32_t start;
        int32_t end;
    } stints[] = {{0, 9}, {10, 10}, {11, 25}, {26, 0}};
    one.Stints.resize(std::size(stints));
    for (qsizetype i = 0; i < one.Stints.size(); ++i) {
        one.Stints[i].DriverName = QStringLiteral("Driver %1").arg(i);
        one.Stints[i].StartLap = stints[i].start;
        one.Stints[i].EndLap = stints[i].end;
    }
    StintReportTable& t = table();
    t.CarListText = QStringLiteral("1");
    ASSERT_TRUE(t.RefreshStintTimes({}));
    EXPECT_EQ(rows(t, "Lap_IN, Lap_OUT, Laps"),
              (QStringList{"0|9|9", "10|10|1", "11|25|15", QStringLiteral("26|0|%1").arg(one.CurrentLapIndex - 26)}));
}

// Each stint is a row of its own, known by its car and its place in the car's list, also when
// two stints start on the same lap; car numbers of any length stay whole; a number that names no
// car adds nothing.
TEST_F(StintReportTableTest, RowsAreKeyedByCarAndStint)
{
    build(3, 30);
    TCompetitorInfo& two = car(QStringLiteral("2"));
    two.Number = QStringLiteral("212345");
    fixture.model.CompetitorNumbers = {};
    ASSERT_GE(FindCompetitor(fixture.model, QStringLiteral("212345"), false), 0);
    two.Stints[1].StartLap = two.Stints[0].StartLap;
    StintReportTable& t = table();
    t.CarListText = QStringLiteral("999, 212345");
    ASSERT_TRUE(t.RefreshStintTimes({}));
    const QStringList got = rows(t, "Car, Lap_IN, Driver");
    ASSERT_EQ(got.size(), two.Stints.size());
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("212345|")));
    EXPECT_EQ(got[0].section('|', 1, 1), got[1].section('|', 1, 1));
    const auto rowIds = QueryRowTexts(
        fixture.db.Session, "SELECT rowid FROM temp." + QuoteSqlName(t.Table()->name()).toUtf8() + " ORDER BY rowid");
    for (qsizetype i = 0; i < rowIds.size(); ++i) {
        const std::optional<StintRowKey> key = t.KeyOf(rowIds[i].toLongLong());
        ASSERT_TRUE(key);
        EXPECT_EQ(key->Car, QStringLiteral("212345"));
        EXPECT_EQ(key->Stint, int(i));
        EXPECT_EQ(key->Driver, two.Stints[i].DriverName);
    }
}

TEST_F(StintReportTableTest, EmptyCompetitorListChangesNothing)
{
    StintReportTable& t = table();
    t.CarListText = QStringLiteral("1");
    EXPECT_FALSE(t.RefreshStintTimes({}));
    EXPECT_FALSE(t.Rebuild({}));
    EXPECT_EQ(t.Table(), nullptr);
}

// Which cars a fill lists: the team car, the team-car list, or every classed car but "E..." and
// "SC..."; a per-car report keeps its own car.
TEST_F(StintReportTableTest, ListedCarsFollowTheOptions)
{
    build(4, 5);
    car(QStringLiteral("3")).ClassName.clear();
    fixture.model.CompetitorList.append(car(QStringLiteral("1")));
    fixture.model.CompetitorList.last().Number = QStringLiteral("E7");
    fixture.model.CompetitorList.append(car(QStringLiteral("1")));
    fixture.model.CompetitorList.last().Number = QStringLiteral("SC");
    fixture.model.ReferenceCompetitor.Number = QStringLiteral("2");
    fixture.model.TeamCars = QStringLiteral("2,4,2");
    struct Case
    {
        bool perCar;
        QString carList;
        bool follow;
        bool all;
        QStringList cars;
    };
    const Case cases[] = {
        {false, QString(), false, false, {"2"}},          {false, QStringLiteral("9"), false, false, {"2"}},
        {false, QString(), true, false, {"2", "4"}},      {false, QString(), false, true, {"1", "2", "4"}},
        {true, QStringLiteral("4"), false, false, {"4"}}, {true, QStringLiteral("4"), true, true, {"1", "2", "4"}},
        {true, QString(), false, false, {"2"}},
    };
    for (const Case& c : cases) {
        QString list = c.carList;
        StintReportOptions options;
        options.IncludeFollowCars = c.follow;
        options.IncludeAllCars = c.all;
        EXPECT_EQ(StintReportTable::ListedCars(fixture.model, options, c.perCar, list), c.cars)
            << c.perCar << " " << c.carList.toStdString() << " " << c.follow << c.all;
    }
}

// The time inside the drive-time window ending with a stint.
TEST(StintTimeInWindow, CountsTheDriversTimeInsideTheWindow)
{
    struct Case
    {
        const char* what;
        QList<TStint> stints;
        double expectedHours;
    };
    const Case cases[] = {
        {"one 7 h stint in a 6 h window", {Stint("X", 0, 7 * kHour)}, 6},
        {"earlier stint partly inside",
         {Stint("X", 0, 5 * kHour), Stint("Y", 5 * kHour, 6 * kHour), Stint("X", 6 * kHour, 9 * kHour)},
         5},
        {"earlier stint ended before the window",
         {Stint("X", 0, 2 * kHour), Stint("Y", 2 * kHour, 6 * kHour), Stint("X", 6 * kHour, 9 * kHour)},
         3},
        {"earlier stints inside the window",
         {Stint("X", 0, 1 * kHour), Stint("Y", 1 * kHour, 2 * kHour), Stint("X", 2 * kHour, 3 * kHour)},
         2},
        {"another driver's stints count nothing", {Stint("Y", 0, 2 * kHour), Stint("X", 2 * kHour, 3 * kHour)}, 1},
    };
    for (const Case& c : cases) {
        const int j = int(c.stints.size()) - 1;
        const TStint& last = c.stints.last();
        const double duration = (last.EndTime - last.StartTime) / 1000.0;
        EXPECT_DOUBLE_EQ(StintTimeInWindow(c.stints, j, duration, last.EndTime, 6 * kHour, 1), c.expectedHours * 3600)
            << c.what;
    }
}

// Without a drive-times report TimeInWindow is -1 (and the column hidden); with one it is the
// time in the window.
TEST_F(StintReportTableTest, TimeInWindowNeedsTheDriveTimeWindow)
{
    build(2, 12, 1);
    StintReportTable& t = table();
    t.CarListText = QStringLiteral("1");
    ASSERT_TRUE(t.RefreshStintTimes({}));
    EXPECT_FALSE(t.TimeInWindowShown());
    for (const QString& value : rows(t, "TimeInWindow"))
        EXPECT_EQ(value, QStringLiteral("-1.0"));
    StintReportOptions options;
    options.DriveTimes = DriveTimeLimits{6 * kHour, 4 * kHour};
    ASSERT_TRUE(t.RefreshStintTimes(options));
    EXPECT_TRUE(t.TimeInWindowShown());
    const QStringList durations = rows(t, "Duration, TimeInWindow");
    ASSERT_FALSE(durations.isEmpty());
    // The first stint of a short race lies wholly inside the window.
    EXPECT_EQ(durations[0].section('|', 0, 0), durations[0].section('|', 1, 1));
}

TEST(StintReportCells, TimeInWindowAboveTheMaximumIsRed)
{
    GridStyleEnv env;
    env.Grid = GridKind::StintReport;
    const auto style = [&](double value, double max) {
        return StyleStintReportCell(env, GridRowStyle(), 1, QStringLiteral("TimeInWindow"), TimeCardFieldKind::Float,
                                    false, value, QStringLiteral("x"), max);
    };
    EXPECT_EQ(uint32_t(style(4 * 3600 + 1, 4 * 3600).Background), gridstyle::Red);
    EXPECT_NE(uint32_t(style(4 * 3600, 4 * 3600).Background), gridstyle::Red);
    EXPECT_NE(uint32_t(style(9 * 3600, 0).Background), gridstyle::Red);
}

TEST(StintReportCells, TextsOfFloatsAndTimesOfDay)
{
    EXPECT_EQ(StintReportFloatText(QVariant(), false, 3), QString());
    EXPECT_EQ(StintReportFloatText(0.0, true, 3), QString());
    EXPECT_EQ(StintReportFloatText(83.456, true, 3), QStringLiteral("1:23.456"));
    EXPECT_EQ(StintReportFloatText(83.456, false, 3), QStringLiteral("83.456"));
    EXPECT_EQ(StintTimeOfDayText(0), QString());
    EXPECT_EQ(StintTimeOfDayText(0.5 + 1.5 / 86400), QStringLiteral("12:00:01.500"));
    EXPECT_EQ(StintTimeOfDayText(46000.25), QStringLiteral("06:00:00.000"));
}

TEST(StintReportDoubleClick, ActionByColumnAndShift)
{
    struct Case
    {
        const char* field;
        bool shift;
        bool carNull;
        StintDoubleClick action;
    };
    using A = StintDoubleClick;
    const Case cases[] = {
        {"Car", false, false, A::TimeCard},
        {"Car", true, false, A::TimeCard},
        {"Driver", true, false, A::InsertStint},
        {"TOD_IN", false, false, A::EditField},
        {"TOD_OUT", false, false, A::EditField},
        {"Elapsed_IN", false, false, A::EditField},
        {"Elapsed_OUT", false, false, A::EditField},
        {"Lap_IN", false, false, A::EditField},
        {"Lap_OUT", false, false, A::EditField},
        {"Laps", false, false, A::EditStint},
        {"Driver", false, false, A::EditStint},
        {"Lap_IN", false, true, A::Nothing},
        {"", false, false, A::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StintDoubleClickAction(QString::fromLatin1(c.field), c.shift, c.carNull), c.action)
            << c.field << c.shift << c.carNull;
}

// The display tick's change set refills the table when it names a listed car's laps, crossings or
// entry; another car, or only its standing, does not.
TEST_F(StintReportTableTest, ChangeSetsOfListedCarsConcernTheReport)
{
    build(3, 5);
    StintReportTable& t = table();
    t.CarListText = QStringLiteral("2");
    ASSERT_TRUE(t.RefreshStintTimes({}));
    const int two = FindCompetitor(fixture.model, QStringLiteral("2"), false);
    const int three = FindCompetitor(fixture.model, QStringLiteral("3"), false);
    const auto concerns = [&](int index, CarChanges kinds, bool all = false) {
        ModelChangeSet set;
        set.markCar(index, kinds);
        StintReportOptions options;
        options.IncludeAllCars = all;
        return t.Concerns(set, options);
    };
    EXPECT_TRUE(concerns(two, CarChangeLaps));
    EXPECT_TRUE(concerns(two, CarChangeCrossings));
    EXPECT_TRUE(concerns(two, CarChangeEntry));
    EXPECT_FALSE(concerns(two, CarChangeStanding | CarChangeSections));
    EXPECT_FALSE(concerns(three, CarChangeLaps));
    EXPECT_TRUE(concerns(three, CarChangeLaps, true));
    EXPECT_FALSE(t.Concerns(ModelChangeSet(), {}));
}

// A report refilled after every line whose change set names a listed car ends with the rows of
// one rebuild at the end (the running stints' durations aside: they follow the clock, which no
// car's change names).
TEST_F(StintReportTableTest, RefillsOnChangeSetsHoldTheRowsOfOneRebuild)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const QByteArray columns = "Car, Driver, TOD_IN, TOD_OUT, Elapsed_IN, Elapsed_OUT, Lap_IN, Lap_OUT, InRank, "
                               "OutRank, Laps, Average, GL, GLapTime, YL, YLapTime, FL, FLapTime, "
                               "CASE WHEN Lap_OUT > 0 THEN Duration END";
    std::unique_ptr<StintReportTable> live;
    const StintReportOptions options;
    int refills = 0;
    QStringList liveRows;
    QStringList rebuiltRows;
    QString cars;
    ReplayGeneratedRace(
        settings,
        [&](RaceModel& model, std::string_view) {
            if (!live) {
                if (model.CompetitorList.size() < 3)
                    return true;
                cars = model.CompetitorList[0].Number + QLatin1Char(',') + model.CompetitorList[2].Number;
                live = std::make_unique<StintReportTable>(model, fixture.db, lock, true, 1);
                live->CarListText = cars;
                model.Changes.takeMarks();
                live->RefreshStintTimes(options);
                return true;
            }
            if (live->Concerns(model.Changes.takeMarks(), options) && live->RefreshStintTimes(options))
                ++refills;
            return true;
        },
        [&](RaceModel& model) {
            if (live->Concerns(model.Changes.takeMarks(), options))
                live->RefreshStintTimes(options);
            StintReportTable rebuilt(model, fixture.db, lock, true, 5);
            rebuilt.CarListText = cars;
            ASSERT_TRUE(rebuilt.Rebuild(options));
            liveRows = rows(*live, columns);
            rebuiltRows = rows(rebuilt, columns);
        });
    live.reset();
    EXPECT_GT(refills, 100);
    EXPECT_GE(rebuiltRows.size(), 2);
    EXPECT_EQ(liveRows, rebuiltRows);
}

// A generated race with pit stops: every stint but the last ends on the lap the car pitted on (the
// lap it ended in the pit lane), the next one starts on the lap after it, the report's laps of a
// car add up to its completed laps, and the last stint ends where the car took the chequered flag,
// past the session's clock.
TEST_F(StintReportTableTest, StintsFollowThePitVisitsAndEndAtTheCarsFinish)
{
    // Stops every 20 minutes, and the generator's own of every 50 (one stop in the hour).
    for (const auto& [cars, pitEveryMinutes] : {std::pair{12, 20}, std::pair{40, 50}}) {
        SCOPED_TRACE("stops every " + std::to_string(pitEveryMinutes) + " minutes");
        RaceFeedSettings settings;
        settings.cars = cars;
        settings.hours = 1;
        settings.seed = 3;
        settings.pitEveryMinutes = pitEveryMinutes;
        bool checked = false;
        ReplayGeneratedRace(
            settings, [](RaceModel&, std::string_view) { return true; },
            [&](RaceModel& model) {
                int pastTheClock = 0;
                for (const TCompetitorInfo& car : std::as_const(model.CompetitorList)) {
                    SCOPED_TRACE(car.Number.toStdString());
                    QList<int32_t> pitLaps;
                    for (int32_t lap = 1; lap <= car.Laps && lap < car.LapTimes.size(); ++lap)
                        if (car.LapTimes.at(lap).Status == QLatin1String("P"))
                            pitLaps << lap;
                    ASSERT_FALSE(pitLaps.isEmpty());
                    // A car that takes the flag in the pit lane starts no stint after it.
                    const bool finishedInThePits = pitLaps.last() == car.Laps;
                    ASSERT_EQ(car.Stints.size(), pitLaps.size() + (finishedInThePits ? 0 : 1));
                    // Every stint starts and ends on the session's day: a date-time, not a bare time of day.
                    const double day = std::floor(model.CurrentSession.StartDateTime);
                    ASSERT_GT(day, 0);
                    // (The first starts before the feed gave the session's date; the report dates it.)
                    for (const TStint& stint : car.Stints) {
                        if (stint.StartLap > 0) {
                            EXPECT_GE(stint.StartTOD, day) << stint.StartLap;
                        }
                        EXPECT_GE(stint.EndTOD, day) << stint.StartLap;
                    }
                    for (qsizetype k = 0; k < pitLaps.size(); ++k) {
                        EXPECT_EQ(car.Stints.at(k).EndLap, pitLaps.at(k)) << k;
                        if (k + 1 < car.Stints.size()) {
                            EXPECT_EQ(car.Stints.at(k + 1).StartLap, pitLaps.at(k) + 1) << k;
                        }
                    }
                    ASSERT_EQ(car.TrackStatus, QStringLiteral("K"));
                    // The last stint ends at the flag, or at the way into the pit lane on the last lap.
                    const int64_t finish = car.LapTimes.at(car.Laps).ElapsedTime;
                    if (finishedInThePits) {
                        EXPECT_LT(car.Stints.last().EndTime, finish);
                        EXPECT_GT(car.Stints.last().EndTime, car.LapTimes.at(car.Laps - 1).ElapsedTime);
                    } else {
                        EXPECT_EQ(car.Stints.last().EndTime, finish);
                    }
                    if (finish >
                        model.CurrentSession.SessionLength * 1000.0 * std::max(1, model.CurrentSession.TimeDivisor))
                        ++pastTheClock;
                }
                EXPECT_GT(pastTheClock, 0);

                StintReportTable report(model, fixture.db, lock, false, 7);
                StintReportOptions options;
                options.IncludeAllCars = true;
                ASSERT_TRUE(report.Rebuild(options));
                QHash<QString, int> laps;
                for (const QString& row : rows(report, "Car, Laps")) {
                    const QStringList cells = row.split(QLatin1Char('|'));
                    laps[cells.at(0)] += cells.at(1).toInt();
                }
                for (const TCompetitorInfo& car : std::as_const(model.CompetitorList))
                    EXPECT_EQ(laps.value(car.Number), car.Laps) << car.Number.toStdString();
                checked = true;
            });
        EXPECT_TRUE(checked);
    }
}

} // namespace
