/*
 * These tests check drive-time reporting at three levels: the sums for one driver, the colours and
 * texts of single cells, and the database table built from stint rows. The first group passes
 * hand-made rows and a frame of limits straight to ComputeDriverDriveTimes, so expected values can
 * be worked out on paper. The fixture tests write rows to the Stints table, run Refresh or
 * Rebuild, and read the result back through SQL. The last test feeds a generated race in pieces
 * and compares an incrementally refreshed table with a freshly rebuilt one after the pieces.
 * Inputs are mostly in milliseconds, results in seconds.
 */
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/core/driverperformance.h"
#include "reports/timecards/core/drivetimes.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "shared/colours.h"
#include "support/inputloopkit.h"
#include "support/scopeddatafolder.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

// One hour in milliseconds, the unit of stint rows, windows and limits here. Computed results are
// in seconds, so expectations use 3600 per hour instead.
constexpr int64_t kDriveHour = 3600 * 1000;

// Takes hours from the session start, fractions allowed: 4.5 becomes 16200000 ms.
DriveStintRow Closed(double from, double to)
{
    return {QStringLiteral("7"),         QStringLiteral("Ann"),      QStringLiteral("GT"),
            QStringLiteral("COMPLETED"), int64_t(from * kDriveHour), int64_t(to * kDriveHour)};
}

// The missing end time together with the status RUNNING is what makes the stint count up to the
// frame's Now; the tests below change one of the two to check the mismatches.
DriveStintRow Running(double from)
{
    return {QStringLiteral("7"),       QStringLiteral("Ann"),      QStringLiteral("GT"),
            QStringLiteral("RUNNING"), int64_t(from * kDriveHour), std::nullopt};
}

// W 6 h, M 4 h, a 24-hour session at 10:00, MaxTime 5 h.
DriveTimeFrame ExampleFrame()
{
    DriveTimeFrame frame;
    frame.Now = 10.0 * kDriveHour;
    frame.Length = 24.0 * kDriveHour;
    // The same instant as Now, 10 h, but in seconds. SessionLength likewise repeats Length in
    // seconds, so a change to one of a pair needs the other changed too.
    frame.ElapsedSeconds = 36000;
    frame.SessionLength = 86400;
    frame.MaxTime = 5 * kDriveHour;
    frame.Window = 6 * kDriveHour;
    frame.WindowMax = 4 * kDriveHour;
    return frame;
}

// Oldest first: 2 h, 1 h and a stint running since 9:00, which is 1 h long at the frame's 10:00.
const QList<DriveStintRow> kExample = {Closed(1, 3), Closed(4.5, 5.5), Running(9)};

// Total is 2 + 1 + 1 = 4 h, or 14400 s, leaving 1 h to the 5 h maximum. The frame sets no minimum,
// so TimeToMin is minus the total. The 6 h window reaches back to 4:00 and holds the last two
// stints, 2 h of the 4 h allowed, so 7200 s remain. LastStint is 72000 s, the 24 h length less the
// 4 h window maximum.
TEST(DriveTimes, WorkedExample)
{
    DriveTimeFrame frame = ExampleFrame();
    DriverDriveTimes times = ComputeDriverDriveTimes(kExample, frame);
    EXPECT_DOUBLE_EQ(times.TotalTime, 14400);
    EXPECT_DOUBLE_EQ(times.TimeToMax, 3600);
    EXPECT_DOUBLE_EQ(times.TimeToMin, -14400);
    EXPECT_DOUBLE_EQ(times.TimeInWindow, 7200);
    ASSERT_TRUE(times.LastStint);
    EXPECT_DOUBLE_EQ(*times.LastStint, 72000);
    EXPECT_EQ(times.Status, "RUNNING");
    ASSERT_EQ(times.Stints.size(), 3);
    // Stint times come back in seconds as in and out pairs; the running stint has an empty second
    // value.
    EXPECT_EQ(times.Stints[1].first, 4.5 * 3600);
    EXPECT_FALSE(times.Stints[2].second);
    // With Project on, the sliding of the window counts as well. If the driver stays in from
    // 10:00, the 4:30-5:30 stint drops out between 10:30 and 11:30. The 4 h are reached at 13:00,
    // when the window from 7:00 holds just the stint begun at 9:00, so 3 h remain instead of 2.
    frame.Project = true;
    times = ComputeDriverDriveTimes(kExample, frame);
    EXPECT_DOUBLE_EQ(times.TimeInWindow, 10800);
}

// The running stint counts once, oldest first and newest first.
TEST(DriveTimes, RunningStintCountsOnceInBothOrders)
{
    DriveTimeFrame frame = ExampleFrame();
    const double forward = ComputeDriverDriveTimes(kExample, frame).TotalTime;
    QList<DriveStintRow> reversed = kExample;
    std::reverse(reversed.begin(), reversed.end());
    // The flag must agree with the order of the rows passed in: reversing the list and setting
    // Reverse go together. The pairs then come out newest first, so the first one starts at 9 h.
    frame.Reverse = true;
    const DriverDriveTimes backward = ComputeDriverDriveTimes(reversed, frame);
    EXPECT_DOUBLE_EQ(forward, 14400);
    EXPECT_DOUBLE_EQ(backward.TotalTime, 14400);
    EXPECT_EQ(backward.Status, "RUNNING");
    EXPECT_EQ(backward.Stints.first().first, 9 * 3600);
}

// Each case disables the window rules by one condition alone. The third has a length equal to the
// 6 h window, which shows that the session must be strictly longer. Project is on to show that it
// does not bring the window back, while the total stays at 14400 s.
TEST(DriveTimes, WindowRulesOffLeaveTheWindowEmpty)
{
    struct Case
    {
        const char* what;
        int64_t window;
        int64_t max;
        double length;
    };
    const Case cases[] = {
        {"no window", 0, 4 * kDriveHour, 24.0 * kDriveHour},
        {"no maximum", 6 * kDriveHour, 0, 24.0 * kDriveHour},
        {"session not longer than the window", 6 * kDriveHour, 4 * kDriveHour, 6.0 * kDriveHour},
    };
    for (const Case& c : cases) {
        DriveTimeFrame frame = ExampleFrame();
        frame.Window = c.window;
        frame.WindowMax = c.max;
        frame.Length = c.length;
        frame.Project = true;
        const DriverDriveTimes times = ComputeDriverDriveTimes(kExample, frame);
        EXPECT_DOUBLE_EQ(times.TimeInWindow, 0) << c.what;
        EXPECT_FALSE(times.LastStint) << c.what;
        EXPECT_DOUBLE_EQ(times.TotalTime, 14400) << c.what;
    }
}

// A stint that began before the window and ended inside it counts in S only; S above M shows the
// window overrun as a negative value.
TEST(DriveTimes, StintAcrossTheWindowStartCountsInSOnly)
{
    DriveTimeFrame frame = ExampleFrame();
    frame.WindowMax = kDriveHour;
    const DriverDriveTimes times = ComputeDriverDriveTimes({Closed(3, 5), Closed(6, 7)}, frame);
    // S = 1 h (4:00-5:00) + 1 h, U = 1 h: S > M gives M - S.
    EXPECT_DOUBLE_EQ(times.TimeInWindow, -3600);
    // With M at 3 h, S of 2 h no longer exceeds it, so U decides: 3 h - 1 h = 7200 s. M - S would
    // have given 3600.
    frame.WindowMax = 3 * kDriveHour;
    EXPECT_DOUBLE_EQ(ComputeDriverDriveTimes({Closed(3, 5), Closed(6, 7)}, frame).TimeInWindow, 7200);
}

// A stint with no end that is not running is taken as having no end, and says so.
TEST(DriveTimes, StintWithoutEndThatDoesNotRun)
{
    // An open stint whose status is not RUNNING adds no time, since nothing tells when it stopped.
    // The total is the 1 h of the closed stint, and NoEndNotRunning carries the warning.
    DriveStintRow open = Running(8);
    open.Status = QStringLiteral("COMPLETED");
    const DriverDriveTimes times = ComputeDriverDriveTimes({Closed(1, 2), open}, ExampleFrame());
    EXPECT_TRUE(times.NoEndNotRunning);
    EXPECT_DOUBLE_EQ(times.TotalTime, 3600);
    // Running but with an end time: its running time is not added.
    DriveStintRow ended = Closed(1, 2);
    // The opposite mismatch: the end time wins over the status, and the exclamation mark in the
    // result's status shows the conflict.
    ended.Status = QStringLiteral("RUNNING");
    const DriverDriveTimes marked = ComputeDriverDriveTimes({ended}, ExampleFrame());
    EXPECT_EQ(marked.Status, "COMPLETED!");
    EXPECT_DOUBLE_EQ(marked.TotalTime, 3600);
}

// The values sit on both sides of the thresholds. Time left in the window is red below zero,
// fuchsia below 900 s, yellow from 900 and lime from 1800. TimeToMin turns red once it exceeds the
// 3600 s remaining, as the minimum can no longer be reached. LastStint is compared with the
// elapsed time, and 36000 itself is already lime.
TEST(DriveTimes, LimitColours)
{
    struct Case
    {
        const char* field;
        double value;
        uint32_t background;
    };
    const uint32_t red = RgbColour(255, 0, 0);
    const uint32_t lime = RgbColour(0, 255, 0);
    const uint32_t yellow = RgbColour(255, 255, 0);
    const uint32_t fuchsia = RgbColour(255, 0, 255);
    // 36000 s elapsed, 3600 s remaining.
    const Case cases[] = {
        {"TimeInWindow", -1, red},    {"TimeInWindow", 899, fuchsia}, {"TimeInWindow", 900, yellow},
        {"TimeInWindow", 1800, lime}, {"TimeToMax", 899, fuchsia},    {"TimeToMin", -1, lime},
        {"TimeToMin", 3601, red},     {"TimeToMin", 1801, yellow},    {"LastStint", 36001, red},
        {"LastStint", 36000, lime},
    };
    for (const Case& c : cases) {
        const std::optional<DriveTimesColours> colours =
            DriveTimesLimitColours(QString::fromLatin1(c.field), c.value, 36000, 3600);
        ASSERT_TRUE(colours) << c.field << " " << c.value;
        EXPECT_EQ(colours->Background, c.background) << c.field << " " << c.value;
    }
    // No colours are returned at exactly 1800 s to the minimum, between yellow at 1801 and lime at
    // -1, nor for a field without a limit.
    EXPECT_FALSE(DriveTimesLimitColours("TimeToMin", 1800, 36000, 3600));
    EXPECT_FALSE(DriveTimesLimitColours("TotalTime", 1800, 36000, 3600));
}

// The colours over a cell's base style: stint columns of an odd index darker, TotalTime and Status
// by the row's and the car's state, the text legible on the background.
TEST(DriveTimes, CellColoursOverTheBaseStyle)
{
    const uint32_t grid = RgbColour(200, 200, 200);
    const uint32_t black = RgbColour(0, 0, 0);
    const uint32_t white = RgbColour(255, 255, 255);
    struct Case
    {
        const char* field;
        int column;
        const char* rowStatus;
        bool carFound;
        const char* carStatus;
        uint32_t background;
        uint32_t text;
    };
    // TotalTime follows the row's status, so the car being in the pit does not matter there.
    // Status follows the car's state and keeps the grid colour when the car is not found. The last
    // column is the base text colour handed to ContrastColour, not necessarily the final one.
    const Case cases[] = {
        {"Stint_1_In", 9, "", true, "Active", DarkenColour(grid, 25), black},
        {"Stint_1_Out", 10, "", true, "Active", grid, black},
        {"TotalTime", 4, "RUNNING", true, "IN PIT", RgbColour(0, 255, 0), black},
        {"Status", 12, "COMPLETED", true, "In Pit", black, white},
        {"Status", 12, "COMPLETED", true, "Off-Track", RgbColour(0, 0, 128), white},
        {"Status", 12, "COMPLETED", false, "", grid, black},
        {"Driver", 1, "COMPLETED", true, "In Pit", grid, black},
    };
    for (const Case& c : cases) {
        GridCellStyle style;
        ApplyDriveTimesColours(style, grid, black, QString::fromLatin1(c.field), c.column, QVariant(100.0),
                               QString::fromLatin1(c.rowStatus), c.carFound, QString::fromLatin1(c.carStatus), 36000,
                               3600);
        EXPECT_EQ(uint32_t(style.Background), c.background) << c.field << " " << c.carStatus;
        EXPECT_EQ(uint32_t(style.TextColour), ContrastColour(c.background, c.text)) << c.field << " " << c.carStatus;
    }
}

TEST(DriveTimes, CellTexts)
{
    DriveTimesTextOptions options;
    options.TimesInTod = true;
    options.StartTimeOfDay = 30000;
    // 80000 + 30000 = 110000 s passes midnight; less 86400 that is 23600 s, or 6:33:20. Stint
    // times show milliseconds although TotalWithMs is still off.
    EXPECT_EQ(DriveTimesFloatText("Stint_1_In", 80000.0, options), "6:33:20.000");
    // A negative time gives an empty text, as does a zero TimeToMax below.
    EXPECT_EQ(DriveTimesFloatText("Stint_1_Out", -1.0, options), "");
    // The fraction is cut off, not rounded: 3725.6 s shows as 5 seconds, not 6.
    EXPECT_EQ(DriveTimesFloatText("TotalTime", 3725.6, options), "1:02:05");
    options.TotalWithMs = true;
    EXPECT_EQ(DriveTimesFloatText("TotalTime", 3725.5, options), "1:02:05.500");
    EXPECT_EQ(DriveTimesFloatText("TimeToMax", 0.0, options), "");
    // TotalWithMs is still on here, so this also shows that decimal hours take precedence over it.
    options.ShowHours = true;
    EXPECT_EQ(DriveTimesFloatText("TotalTime", 5400.0, options), "1.5000");
}

// The table from Stints rows.
class DriveTimesTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.dir.isValid());
        ASSERT_TRUE(data.IsValid());
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("drives.abs")));
        RaceModel& model = fixture.model;
        model.CurrentSession.SessionCode = QStringLiteral("R1");
        // With a divisor of 1 the stored times are plain milliseconds, which the kDriveHour values
        // in Stint rely on.
        model.CurrentSession.TimeDivisor = 1;
        model.ViewSession.ElapsedSeconds = 36000;
        model.ViewSession.SessionLength = 86400;
        options.ClassColorsFile = data.Path(QStringLiteral("ClassColors.ini"));
    }
    // Without an end hour the EndTime field is left unset and the status becomes RUNNING, matching
    // the Running helper.
    void Stint(const QString& car, const QString& driver, double from, std::optional<double> to,
               const QString& session = QStringLiteral("R1"))
    {
        SqlTable& t = *fixture.db.StintsTable;
        if (!t.isOpen())
            t.open();
        t.insert();
        t.setField(u"SessionCode", session);
        t.setField(u"Number", car);
        t.setField(u"DriverName", driver);
        t.setField(u"Class", QStringLiteral("GT"));
        t.setField(u"StartTime", qint64(from * kDriveHour));
        if (to)
            t.setField(u"EndTime", qint64(*to * kDriveHour));
        t.setField(u"Status", to ? QStringLiteral("COMPLETED") : QStringLiteral("RUNNING"));
        t.post();
    }
    // Each row comes back as its column values joined by "|". The fixed order by driver and car
    // keeps the expected lists stable.
    QStringList rows(DriveTimesTable& table, const QByteArray& columns)
    {
        return QueryRowTexts(fixture.db.Session, "SELECT " + columns + " FROM " +
                                                     QuoteSqlName(table.Table()->name()).toUtf8() +
                                                     " ORDER BY Driver, Car");
    }

    TestDatabaseModel fixture;
    ScopedDataFolder data;
    std::mutex lock;
    DriveTimesOptions options;
};

// Three stints while MaxStintID is 1: the table is made with three pairs; "Reverse Stints" puts the
// newest first. Another session's rows are not read.
TEST_F(DriveTimesTableTest, StintPairsGrowAndReverse)
{
    Stint("7", "Ann", 1, 2);
    Stint("7", "Ann", 3, 4);
    Stint("7", "Ann", 5, 6);
    // If this row were read, the total would be 14400 s and a fourth pair would be needed.
    Stint("7", "Ann", 7, 8, QStringLiteral("OLD"));
    DriveTimesTable table(fixture.model, fixture.db, lock);
    EXPECT_EQ(table.Refresh({"7"}, options), 1);
    EXPECT_EQ(table.MaxStintID, 3);
    EXPECT_EQ(rows(table, "Driver, TotalTime, Stint_1_In, Stint_3_Out, Status"),
              QStringList{"Ann|10800.0|3600.0|21600.0|COMPLETED"});
    options.Reverse = true;
    // After an option changes, the tests call Rebuild rather than Refresh, so that the existing
    // rows are made again under the new option.
    table.Rebuild({"7"}, options);
    EXPECT_EQ(rows(table, "Stint_1_In, Stint_1_Out, Stint_3_In"), QStringList{"18000.0|21600.0|3600.0"});
}

// A driver of two cars is one row unless "By Driver and Car"; an unchecked rating gives no row.
TEST_F(DriveTimesTableTest, DriversCarsAndRatings)
{
    Stint("7", "Ann", 1, 2);
    Stint("8", "Ann", 3, 4);
    Stint("8", "Bob", 5, 6);
    DriveTimesTable table(fixture.model, fixture.db, lock);
    table.Refresh({"7", "8"}, options);
    // Ann's two hours are summed in one row that carries car 7; splitting by car below gives her
    // 3600 s in each.
    EXPECT_EQ(rows(table, "Car, Driver, TotalTime"), (QStringList{"7|Ann|7200.0", "8|Bob|3600.0"}));
    options.ByDriverAndCar = true;
    table.Rebuild({"7", "8"}, options);
    EXPECT_EQ(rows(table, "Car, Driver, TotalTime"), (QStringList{"7|Ann|3600.0", "8|Ann|3600.0", "8|Bob|3600.0"}));
    options.AllRatings = false;
    options.ratingChecked = [](const QString&) { return false; };
    table.Rebuild({"7", "8"}, options);
    EXPECT_TRUE(rows(table, "Driver").isEmpty());
}

// A car the model does not know is added; a class whose maximum was not read takes both limits
// from ClassColors.ini; a car without class takes the limits in force when the refresh began, not
// those of the driver met before it.
TEST_F(DriveTimesTableTest, UnknownCarsAndUnreadClassLimits)
{
    ASSERT_TRUE(data.Write(QStringLiteral("ClassColors.ini"),
                           "[MaximumDriveTimes]\r\nGT=18000000\r\n[MinimumDriveTimes]\r\nGT=3600000\r\n"));
    RaceModel& model = fixture.model;
    const int gt = FindClass(model, QStringLiteral("GT"), true);
    // A negative maximum marks the class limits as not yet read, which makes the refresh fetch
    // them from the file.
    model.ClassTable[gt].MaximumDriveTime = -1;
    const int car = FindCompetitor(model, QStringLiteral("7"), true);
    model.CompetitorList[car].ClassIndex = gt;
    Stint("7", "Ann", 1, 2);
    Stint("99", "Zed", 1, 2);
    DriveTimesTable table(model, fixture.db, lock);
    // These are the table's own limits, for cars without a class. Zed drove 1 h: 2 h - 1 h leaves
    // 3600 s, and 0.5 h - 1 h gives -1800. Ann, under the GT limits of 5 h and 1 h, gets 14400 and
    // 0. Had the GT limits leaked into the next driver, Zed's values would equal hers.
    table.MaxTime = 2 * kDriveHour;
    table.MinTime = kDriveHour / 2;
    table.Refresh({"7", "99"}, options);
    EXPECT_GE(FindCompetitor(model, QStringLiteral("99"), false), 0);
    EXPECT_EQ(model.ClassTable[gt].MaximumDriveTime, 18000000);
    EXPECT_EQ(model.ClassTable[gt].MinimumDriveTime, 3600000);
    EXPECT_EQ(rows(table, "Driver, TimeToMax, TimeToMin"), (QStringList{"Ann|14400.0|0.0", "Zed|3600.0|-1800.0"}));
}

// A generated race fed drain by drain: refreshing the drivers of the cars each drain changed keeps
// the rows a rebuild gives (the columns that do not follow the clock).
TEST(DriveTimesRace, RefreshesOfChangedCarsHoldTheRowsOfOneRebuild)
{
    InputLoopKit kit;
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 6;
    settings.seed = 1;
    const QList<QByteArray> lines = QByteArray::fromStdString(GenerateRaceFeedText(settings)).split('\n');
    RaceModel& model = kit.Model;
    SessionDatabase& db = *model.Database;
    std::mutex lock;
    DriveTimesTable live(model, db, lock, 1);
    DriveTimesOptions options;
    options.Window = 2 * kDriveHour;
    options.WindowMax = kDriveHour;
    const auto text = [&db](DriveTimesTable& table, const QByteArray& columns, const QByteArray& where) {
        return QueryRowTexts(db.Session, "SELECT " + columns + " FROM " + QuoteSqlName(table.Table()->name()).toUtf8() +
                                             where + " ORDER BY Driver, Car");
    };
    QStringList cars;
    int compared = 0;
    constexpr qsizetype kLinesPerDrain = 2000;
    for (qsizetype first = 0; first < lines.size(); first += kLinesPerDrain) {
        QByteArray piece;
        for (qsizetype i = first; i < std::min(lines.size(), first + kLinesPerDrain); ++i)
            piece += lines[i] + '\n';
        kit.Input.Append(std::string_view(piece.constData(), size_t(piece.size())));
        // One pass may leave input behind, so the loop runs until the buffer is empty; otherwise
        // the comparison would start in the middle of a piece.
        while (kit.Input.Size() > 0)
            kit.Loop.ProcessFeedInput();
        PointViews(model);
        // The marks are taken once per piece, after all its input is processed, so they cover what
        // this refresh has to catch up with.
        const ModelChangeSet changes = model.Changes.takeMarks();
        QStringList changed;
        // When new competitors have appeared, the car list is made again and all cars count as
        // changed. Otherwise only the cars picked out from the change marks are refreshed.
        if (cars.size() < model.CompetitorList.size()) {
            cars.clear();
            for (const TCompetitorInfo& car : model.CompetitorList)
                cars << car.Number;
            changed = cars;
        } else {
            changed = ChangedDriverCars(model, changes, cars);
        }
        live.Refresh(cars, options, &changed);
        if (!live.Table())
            continue;
        // The second table exists beside the live one in the same database, so it gets its own
        // number, 2. Its stint count starts at 1, so it has to find the number of pairs itself
        // rather than take it from the live table.
        DriveTimesTable rebuilt(model, db, lock, 2);
        rebuilt.MaxStintID = 1;
        rebuilt.Rebuild(cars, options);
        ASSERT_EQ(live.MaxStintID, rebuilt.MaxStintID);
        QByteArray pairs;
        for (int k = 1; k <= live.MaxStintID; ++k)
            pairs += ", Stint_" + QByteArray::number(k) + "_In, Stint_" + QByteArray::number(k) + "_Out";
        // TotalTime and the limit columns are left out: they move with the clock for running
        // drivers, whose rows are not refreshed unless their car changed.
        const QByteArray settled = "Car, Driver, Class, Status" + pairs;
        ASSERT_EQ(text(live, settled, ""), text(rebuilt, settled, "")) << "line " << first;
        // Dropped on each round, as the next one makes a table with the same number again.
        rebuilt.Drop();
        ++compared;
    }
    // Rounds without a live table are skipped, so this makes sure that enough comparisons really
    // took place. The check on MaxStintID shows that the race was long enough for the stint
    // columns to grow.
    EXPECT_GT(compared, 20);
    EXPECT_GT(live.MaxStintID, 1);
    live.Drop();
}

} // namespace
