/*
 * Checks how a car's stints are opened, closed, refreshed and counted, both in memory and as rows
 * of the Stints table. The fixture opens a database in a temporary directory and puts one car,
 * number 7 with driver Ann, into the model. A test moves that car on with runTo, calls a stint
 * function and compares car().Stints and rows() with the expected values. Where StartStint or
 * EndStint gets -1 for the elapsed time or the lap, it takes the car's own value, so the car has
 * to be moved before the call.
 */
#include "model/racemodel.h"
#include "model/stints.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/stintrows.h"
#include "support/elementat.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fraction .5 is noon, the same moment as the 12 hours in milliseconds that SetUp gives as
// StartTimeOfDay.
constexpr double kStart = 45000.5; // the session's start date-time

class StintsTest : public ::testing::Test, protected TestDatabaseModel
{
protected:
    // With a TimeDivisor of 1 the elapsed times in these tests are milliseconds: 500000 is 500
    // seconds. A failed ASSERT here keeps the test body from running on a database that did not
    // open.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenModelDatabase(QStringLiteral("S.abs")));
        TSessionInfo& s = model.CurrentSession;
        s.SessionCode = QStringLiteral("R");
        s.TimeDivisor = 1;
        s.StartDateTime = kStart;
        s.StartTimeOfDay = 12 * 3600 * 1000;
        model.CompetitorList.append(Car(QStringLiteral("7"), QStringLiteral("Ann")));
    }

    static TCompetitorInfo Car(const QString& number, const QString& driver)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.DriverName = driver;
        car.ClassName = QStringLiteral("GT");
        car.TransponderID = 77;
        car.Position = 3;
        car.Status = QStringLiteral("Active");
        car.StintStartElapsed = -1;
        return car;
    }

    TCompetitorInfo& car() { return ElementAt(model.CompetitorList, 0); }

    // Moves the car on: lap, elapsed time of its latest crossing, driver.
    void runTo(int lap, int32_t elapsed, const QString& driver = QString())
    {
        // The lap under way and the completed laps are one apart: runTo(8, ...) sets
        // CurrentLapIndex to 8 and Laps to 7. Stint starts and ends use the first, the statistics
        // of a running stint the second.
        car().CurrentLapIndex = lap;
        car().Laps = lap - 1;
        car().Telemetry.LineElapsed = elapsed;
        if (!driver.isEmpty())
            car().DriverName = driver;
    }

    // The Stints rows as "session|number|driver|start lap|end lap|start time|end time|status",
    // "-" for null.
    QStringList rows()
    {
        return QueryRowTexts(db.Session, "SELECT SessionCode, Number, DriverName, StartLap, EndLap, StartTime, "
                                         "EndTime, Status FROM Stints ORDER BY IDX");
    }

    // Writes a row past the stint functions, as one that was in the table already. The columns not
    // set here stay null and read as "-" in rows().
    void addRow(const QString& session, const QString& number, int startLap, const QString& status)
    {
        SqlTable& t = *db.StintsTable;
        t.insert();
        t.setField(u"SessionCode", session);
        t.setField(u"Number", number);
        t.setField(u"StartLap", startLap);
        t.setField(u"Status", status);
        t.post();
    }
};

TEST_F(StintsTest, FirstStintOpensAtLapZeroOnlyOnce)
{
    // The arguments after the car are the elapsed time and the lap, and the result is the index of
    // the new stint. The start rank 3 comes from the car's Position.
    EXPECT_EQ(StartStint(model, car(), 0, 0, -1.0, -1), 0);
    ASSERT_EQ(car().Stints.size(), 1);
    EXPECT_EQ(car().Stints[0].StartTOD, kStart);
    EXPECT_EQ(car().Stints[0].DriverName, QStringLiteral("Ann"));
    EXPECT_EQ(car().Stints[0].StartRank, 3);
    EXPECT_EQ(car().StintStartElapsed, 0);
    EXPECT_EQ(rows(), QStringList{"R|7|Ann|0|-|0|-|RUNNING"});

    runTo(5, 400000);
    // The car has its first stint, so asking for one at lap 0 again returns -1 and leaves the list
    // and the row alone, although the car is on lap 5 by now.
    EXPECT_EQ(StartStint(model, car(), 0, 0, -1.0, -1), -1);
    EXPECT_EQ(car().Stints.size(), 1);
    EXPECT_EQ(rows(), QStringList{"R|7|Ann|0|-|0|-|RUNNING"});
}

TEST_F(StintsTest, NextStintClosesTheRunningOne)
{
    StartStint(model, car(), 0, 1, -1.0, -1);
    runTo(8, 500000);
    // The first two -1 stand for the car's own values from runTo, elapsed 500000 and lap 8. The
    // result 1 is the index of the second stint.
    EXPECT_EQ(StartStint(model, car(), -1, -1, -1.0, -1), 1);
    ASSERT_EQ(car().Stints.size(), 2);
    // The new stint starts on lap 8: the running one ends at the same moment with lap 7, so that
    // each lap is one stint's.
    EXPECT_EQ(car().Stints[1].StartLap, 8);
    EXPECT_EQ(car().Stints[0].EndLap, 7);
    EXPECT_EQ(car().Stints[0].EndTime, 500000);
    EXPECT_DOUBLE_EQ(car().Stints[1].StartTOD, kStart + 500.0 / 86400.0);
    EXPECT_EQ(rows(), QStringList({"R|7|Ann|1|7|0|500000|COMPLETED", "R|7|Ann|8|-|500000|-|RUNNING"}));
}

// A timed session's cars run on past the clock to the chequered flag: the stint ends at the flag
// (after the session's length), and crossings after the flag do not move it.
TEST_F(StintsTest, AStintEndsAtTheCarsFinishPastTheClockAndStaysThere)
{
    model.CurrentSession.SessionLength = 3600;
    StartStint(model, car(), 0, 1, -1.0, -1);
    car().TrackStatus = QStringLiteral("K");
    EndStint(model, car(), 3700000, 40, -1.0, -1, -1);
    EXPECT_EQ(car().Stints[0].EndTime, 3700000);
    EXPECT_DOUBLE_EQ(car().Stints[0].EndTOD, kStart + 3700.0 / 86400.0);
    // Under status K an end already written stands: this call comes 90 seconds later and on lap
    // 41, yet changes neither the time nor the lap.
    EndStint(model, car(), 3790000, 41, -1.0, -1, -1);
    EXPECT_EQ(car().Stints[0].EndTime, 3700000);
    EXPECT_EQ(car().Stints[0].EndLap, 40);
    EXPECT_EQ(rows(), QStringList{"R|7|Ann|1|40|0|3700000|COMPLETED"});
}

TEST_F(StintsTest, EndBeforeTheStintStartChangesNothing)
{
    StartStint(model, car(), 200000, 3, -1.0, -1);
    ASSERT_EQ(car().Stints.size(), 1);
    const TStint before = car().Stints[0];
    // The end at 100000 lies before the start at 200000; taking it would give the stint a negative
    // duration.
    EndStint(model, car(), 100000, 5, -1.0, -1, -1);
    ASSERT_EQ(car().Stints.size(), 1);
    EXPECT_EQ(car().Stints[0], before);
    EXPECT_EQ(rows(), QStringList{"R|7|Ann|3|-|200000|-|RUNNING"});
}

// A refresh without an end means that the stint goes on, so under G it reopens the closed stint
// and the end columns return to null. Under K the same call has to leave the end as it is.
TEST_F(StintsTest, ChequeredFlagKeepsAClosedStintClosed)
{
    struct Case
    {
        const char* trackStatus;
        const char* row;
    };
    const Case cases[] = {
        {"K", "R|7|Ann|1|20|0|1500000|COMPLETED"},
        {"G", "R|7|Ann|1|-|0|-|RUNNING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackStatus);
        // The cases share one fixture, so the rows and the list in memory are both cleared;
        // clearing one alone would leave the two out of step.
        db.StintsTable->empty();
        car().Stints.clear();
        StartStint(model, car(), 0, 1, -1.0, -1);
        EndStint(model, car(), 1500000, 20, -1.0, -1, -1);
        car().TrackStatus = QString::fromLatin1(c.trackStatus);
        UpdateStint(model, car(), QString(), -1, -1, -1, -1, -1.0);
        EXPECT_EQ(rows(), QStringList{QString::fromLatin1(c.row)});
    }
}

// A name with a slash is a list of co-drivers. It does not tell who is driving, so it is taken
// only where the stint has no name yet, while a single name replaces the stored one.
TEST_F(StintsTest, CoDriverListNeverReplacesAKnownDriver)
{
    struct Case
    {
        const char* stintDriver;
        const char* given;
        const char* result;
    };
    const Case cases[] = {
        {"Ann", "Ann/Bob", "Ann"},
        {"Ann", "Bob", "Bob"},
        {"", "Ann/Bob", "Ann/Bob"},
        {"Ann", "", "Cy"}, // an empty name means the car's driver
    };
    car().DriverName = QStringLiteral("Cy");
    // The rows are not emptied between the cases: each has start lap 1 and must find the row that
    // the first case made, which the count of 1 after the loop confirms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The stint goes into the list without StartStint, so that its name can be empty; the
        // first UpdateStint then has to add the missing row itself.
        car().Stints = {TStint()};
        car().Stints[0].StartLap = 1;
        car().Stints[0].DriverName = QString::fromLatin1(c.stintDriver);
        UpdateStint(model, car(), QString::fromLatin1(c.given), 0, -1, -1, -1, -1.0);
        ASSERT_FALSE(car().Stints.isEmpty());
        EXPECT_EQ(car().Stints[0].DriverName, QString::fromLatin1(c.result));
        ASSERT_TRUE(db.StintsTable->locate(QStringLiteral("StartLap"), {1}));
        EXPECT_EQ(db.StintsTable->field(u"DriverName").toString(), QString::fromLatin1(c.result));
    }
    EXPECT_EQ(db.StintsTable->recordCount(), 1);
}

TEST_F(StintsTest, UpdateOpensTheFirstStintAtLapOne)
{
    // The car's latest crossing is at 61000, yet the stint starts at time 0: a first stint opened
    // by a refresh on lap 1 counts from the session's start.
    runTo(1, 61000, QStringLiteral("Bob"));
    UpdateStint(model, car(), QString(), -1, -1, -1, -1, -1.0);
    ASSERT_EQ(car().Stints.size(), 1);
    EXPECT_EQ(car().Stints[0].StartLap, 1);
    EXPECT_EQ(car().Stints[0].StartTime, 0);
    EXPECT_EQ(rows(), QStringList{"R|7|Bob|1|-|0|-|RUNNING"});
}

TEST_F(StintsTest, RepeatedRefreshKeepsTheRowAsTheTableHoldsIt)
{
    // A refresh repeated with the same values is left out only while nothing else wrote to the
    // database: a write in between, a rolled-back refresh or a new driver is each written again.
    struct Case
    {
        const char* between;
        const char* row;
    };
    // The first text selects what happens between two refreshes: empty does nothing, "driver" and
    // "rollback" name branches below, and other texts are run as SQL. The update with WHERE 0 is a
    // write that changes no row.
    const Case cases[] = {
        {"", "R|7|Ann|1|-|0|-|RUNNING"},
        {"UPDATE Stints SET DriverName = 'Zed', StartTime = 5", "R|7|Ann|1|-|0|-|RUNNING"},
        {"UPDATE Stints SET Status = 'X' WHERE 0", "R|7|Ann|1|-|0|-|RUNNING"},
        {"driver", "R|7|Bob|1|-|0|-|RUNNING"},
        {"rollback", "R|7|Ann|1|-|0|-|RUNNING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        db.StintsTable->empty();
        car().Stints.clear();
        car().DriverName = QStringLiteral("Ann");
        StartStint(model, car(), 0, 1, -1.0, -1);
        // The refreshes of a case run inside this open transaction, and the begin() of the
        // rollback case nests in it. The rows are compared again after the commit to show that the
        // result lasts.
        SqlTransaction transaction(db.Session);
        UpdateStint(model, car(), QString(), -1, -1, -1, -1, -1.0);
        const QByteArray between(c.between);
        if (between == "driver") {
            car().DriverName = QStringLiteral("Bob");
        } else if (between == "rollback") {
            // The refresh inside the savepoint is taken back with it: the row reads "Zed" again.
            db.Session.exec("UPDATE Stints SET DriverName = 'Zed'");
            db.Session.begin();
            // Were these values still remembered as written after the rollback, the next refresh
            // would be left out and the row would keep "Zed".
            UpdateStint(model, car(), QString(), -1, -1, -1, -1, -1.0);
            db.Session.rollback();
        } else if (!between.isEmpty()) {
            db.Session.exec(between);
        }
        UpdateStint(model, car(), QString(), -1, -1, -1, -1, -1.0);
        UpdateStint(model, car(), QString(), -1, -1, -1, -1, -1.0);
        EXPECT_EQ(rows(), QStringList{QString::fromLatin1(c.row)});
        transaction.commit();
        EXPECT_EQ(rows(), QStringList{QString::fromLatin1(c.row)});
    }
}

TEST_F(StintsTest, ChangeDriverEndsTheStintNowAndStartsTheNext)
{
    StartStint(model, car(), 0, 1, -1.0, -1);
    runTo(12, 1100000, QStringLiteral("Bob"));
    car().Position = 2;
    // The car already bears the new name here, but the stint that ends keeps Ann. Both stints get
    // lap 12 and time 1100000, unlike a StartStint with -1, which ends the old stint one lap
    // before the new one.
    ChangeDriver(model, car());
    ASSERT_EQ(car().Stints.size(), 2);
    EXPECT_EQ(car().Stints[0].EndRank, 2);
    EXPECT_EQ(car().Stints[1].StartRank, 2);
    EXPECT_EQ(rows(), QStringList({"R|7|Ann|1|12|0|1100000|COMPLETED", "R|7|Bob|12|-|1100000|-|RUNNING"}));
}

TEST_F(StintsTest, ChangeDriverOfACarWithoutStintsStartsItsFirst)
{
    runTo(3, 200000, QStringLiteral("Bob"));
    // With no stint to end, the first one starts at the car's present lap 3 and time 200000, not
    // at time 0.
    ChangeDriver(model, car());
    ASSERT_EQ(car().Stints.size(), 1);
    EXPECT_EQ(car().Stints[0].DriverName, "Bob");
    EXPECT_EQ(rows(), QStringList{"R|7|Bob|3|-|200000|-|RUNNING"});
}

TEST_F(StintsTest, RowsOfAnotherSessionAreLeftAlone)
{
    // This row has the number and start lap of the stint below and another session code, so a
    // search that left out the code would hit it.
    addRow(QStringLiteral("Q"), QStringLiteral("7"), 1, QStringLiteral("RUNNING"));
    StartStint(model, car(), 0, 1, -1.0, -1);
    runTo(9, 700000);
    EndStint(model, car(), -1, -1, -1.0, -1, -1);
    EXPECT_EQ(rows(), QStringList({"Q|7|-|1|-|-|-|RUNNING", "R|7|Ann|1|9|0|700000|COMPLETED"}));
}

TEST_F(StintsTest, StintsLiveInMemoryWithoutDatabase)
{
    // Only the model loses the database; db.Session stays open, so rows() can still show that
    // nothing was written.
    model.Database = nullptr;
    StartStint(model, car(), 0, 1, -1.0, -1);
    runTo(4, 300000, QStringLiteral("Bob"));
    ChangeDriver(model, car());
    EXPECT_EQ(car().Stints.size(), 2);
    EXPECT_TRUE(rows().isEmpty());
}

// Laps 1 to 6 of a car, lap 0 being the time before the start (track status "U").
void SetLaps(TCompetitorInfo& car, int divisor)
{
    // Times are milliseconds at a divisor of 1. The first entry is lap 0, so the index in LapTimes
    // is the lap number and seven entries make six completed laps.
    struct Lap
    {
        const char* trackStatus;
        const char* status;
        int64_t time;
    };
    const Lap laps[] = {
        {"U", "T", 0},      {"G", "T", 100000}, // green: the lap before is "U"
        {"Y", "T", 150000},                     // yellow
        {"G", "T", 110000},                     // yellow: the lap before is yellow
        {"G", "P", 130000},                     // green, a pit lap: not in the clean green average
        {"G", "T", 102000},                     // green after a pit lap: not in the clean green average
        {"G", "T", 98000},                      // green, the best
    };
    car.LapTimes.clear();
    for (const Lap& l : laps) {
        TLapTimes lap;
        lap.TrackStatus = QString::fromLatin1(l.trackStatus);
        lap.Status = QString::fromLatin1(l.status);
        // Scaled so that each divisor gives the same seconds: lap 6 is 98000 at 1 and 980000 at
        // 10, both 98.0 seconds.
        lap.LapTime = l.time * divisor;
        car.LapTimes.append(lap);
    }
    car.Laps = 6;
}

TEST_F(StintsTest, StatisticsSeparateGreenYellowAndPitLaps)
{
    for (int divisor : {1, 10}) {
        SCOPED_TRACE(divisor);
        model.CurrentSession.TimeDivisor = divisor;
        SetLaps(car(), divisor);
        car().Stints = {TStint(), TStint()};
        car().Stints[0].StartLap = 1;
        car().Stints[0].EndLap = 6;
        car().Stints[0].EndTime = 600000;
        car().Stints[1].StartLap = 6; // running, nothing completed since
        CalculateStintStatistics(model, car());

        // All laps: (100 + 150 + 110 + 130 + 102 + 98) / 6 = 115. The clean green laps are 1 and
        // 6, so (100 + 98) / 2 = 99; the yellow laps are 2 and 3, so (150 + 110) / 2 = 130. Laps 4
        // and 5 are among the 4 green laps but stay out of the green average.
        const TStint& s = car().Stints[0];
        EXPECT_EQ(s.GreenLaps, 4);
        EXPECT_EQ(s.YellowLaps, 2);
        EXPECT_EQ(s.BestLapNumber, 6);
        EXPECT_DOUBLE_EQ(s.BestLap, 98.0);
        EXPECT_DOUBLE_EQ(s.AverageLap, 115.0);
        EXPECT_DOUBLE_EQ(s.AverageGreenLap, 99.0);
        EXPECT_DOUBLE_EQ(s.AverageYellowLap, 130.0);

        // Lap 6 is counted in the first stint alone, though the second starts on it. A stint
        // without laps must give averages of 0, with no division by its zero count.
        const TStint& untimed = car().Stints[1];
        EXPECT_EQ(untimed.GreenLaps + untimed.YellowLaps, 0);
        EXPECT_EQ(untimed.BestLapNumber, 0);
        EXPECT_EQ(untimed.BestLap, 0.0);
        EXPECT_EQ(untimed.AverageGreenLap, 0.0);
        EXPECT_EQ(untimed.AverageYellowLap, 0.0);
    }
}

TEST_F(StintsTest, RunningStintCountsUpToTheCompletedLaps)
{
    SetLaps(car(), 1);
    // Set after SetLaps, which writes 6. Of the six recorded laps the open stint counts three: lap
    // 1 is green, laps 2 and 3 are yellow, and the 100 seconds of lap 1 are the best.
    car().Laps = 3;
    car().Stints = {TStint()};
    car().Stints[0].StartLap = 1;
    CalculateStintStatistics(model, car());
    EXPECT_EQ(car().Stints[0].GreenLaps, 1);
    EXPECT_EQ(car().Stints[0].YellowLaps, 2);
    EXPECT_EQ(car().Stints[0].BestLapNumber, 1);
}

// A car with a new driver every third lap for 60 laps: the figures of its stints, kept from one
// count to the next (the stints whose laps are all settled are not counted again), are after every
// lap those that a count of every lap gives; so are they after the end of an old stint moved.
TEST_F(StintsTest, KeptStintFiguresAreThoseOfACountOfEveryLap)
{
    car().LapTimes = {TLapTimes{}};
    StartStint(model, car(), 0, 0, -1.0, -1);
    // EXPECT_EQ reports the difference, and the returned flag lets the loop stop at the first lap
    // that differs. Counting a copy leaves the kept figures of the real car as they are.
    const auto sameAsFullCount = [&](const std::string& when) {
        TCompetitorInfo counted = car(); // not in the competitor list: every lap is read
        CalculateStintStatistics(model, counted);
        EXPECT_EQ(counted.Stints, car().Stints) << when;
        return counted.Stints == car().Stints;
    };
    for (int lap = 1; lap <= 60; ++lap) {
        TLapTimes record;
        record.Lap = lap;
        record.TrackStatus = lap % 11 == 0 ? QStringLiteral("Y") : QStringLiteral("G");
        record.Status = lap % 7 == 0 ? QStringLiteral("P") : QStringLiteral("T");
        record.LapTime = 100000 + lap * 10;
        car().LapTimes.append(record);
        // Lap number "lap" is now complete, so the car is on the next one and Laps equals lap. The
        // division rounds down: the driver's name changes on laps 3, 6, 9 and so on, just where
        // ChangeDriver is called.
        runTo(lap + 1, lap * 100000, QStringLiteral("Driver %1").arg(lap / 3));
        if (lap % 3 == 0)
            ChangeDriver(model, car());
        else
            UpdateStint(model, car(), QString(), -1, -1, -1, -1, -1.0);
        ASSERT_TRUE(sameAsFullCount("lap " + std::to_string(lap)));
    }
    ASSERT_GT(car().Stints.size(), 15);
    const TStint old = car().Stints.at(3);
    ASSERT_GT(old.GreenLaps, 0);
    // The last argument picks the stint by its index. The end time stays, but the end lap moves on
    // by 5, so figures that were settled have to be counted again.
    EndStint(model, car(), old.EndTime, old.EndLap + 5, -1.0, -1, 3);
    EXPECT_EQ(car().Stints.at(3).EndLap, old.EndLap + 5);
    EXPECT_GT(car().Stints.at(3).GreenLaps + car().Stints.at(3).YellowLaps, old.GreenLaps + old.YellowLaps);
    sameAsFullCount("after the end of stint 3 moved");
}

TEST_F(StintsTest, SyncWithEmptyRewritesTheCurrentSessionsRowsOnly)
{
    addRow(QStringLiteral("Q"), QStringLiteral("99"), 1, QStringLiteral("RUNNING"));
    // A row of the current session that no stint in memory matches; the rewrite has to remove it.
    addRow(QStringLiteral("R"), QStringLiteral("7"), 30, QStringLiteral("COMPLETED"));
    model.CompetitorList.append(Car(QStringLiteral("12"), QStringLiteral("Dee")));
    TStint done;
    done.DriverName = QStringLiteral("Ann");
    done.StartLap = 1;
    done.EndLap = 10;
    done.StartTime = 0;
    done.EndTime = 900000;
    TStint running = done;
    running.DriverName = QStringLiteral("Bob");
    running.StartLap = 10;
    // An end lap and end time of 0 mean that the stint is still open: the table gets null for both
    // and the status RUNNING.
    running.EndLap = 0;
    running.StartTime = 900000;
    running.EndTime = 0;
    model.CompetitorList[0].Stints = {done, running};
    running.DriverName = QStringLiteral("Dee");
    running.StartLap = 0;
    model.CompetitorList[1].Stints = {running};

    // Another session's row stays; the current session's rows are one per stint, two stints of one
    // start lap included.
    TStint again = done;
    again.DriverName = QStringLiteral("Cy");
    again.StartTime = 10;
    // Ann's and Cy's stints share the car and start lap 1, so a rewrite that found rows by these
    // two would merge them into one.
    model.CompetitorList[0].Stints.insert(1, again);
    const QStringList both{"Q|99|-|1|-|-|-|RUNNING", "R|7|Ann|1|10|0|900000|COMPLETED",
                           "R|7|Cy|1|10|10|900000|COMPLETED", "R|7|Bob|10|-|900000|-|RUNNING",
                           "R|12|Dee|0|-|900000|-|RUNNING"};
    SyncStintsTable(model, true);
    EXPECT_EQ(rows(), both);
    SyncStintsTable(model, true);
    EXPECT_EQ(rows(), both);
    model.CompetitorList[0].Stints.removeAt(1);
    const QStringList expected{"Q|99|-|1|-|-|-|RUNNING", "R|7|Ann|1|10|0|900000|COMPLETED",
                               "R|7|Bob|10|-|900000|-|RUNNING", "R|12|Dee|0|-|900000|-|RUNNING"};
    SyncStintsTable(model, true);
    EXPECT_EQ(rows(), expected);
    EXPECT_TRUE(db.StintsTable->isOpen());
    SyncStintsTable(model, false); // rows are found again, not added twice
    EXPECT_EQ(rows(), expected);
}

} // namespace
