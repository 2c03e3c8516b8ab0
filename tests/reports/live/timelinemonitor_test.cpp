/*
 * Feeds line crossings into a race model and checks the rows a TimeLineMonitor builds from them in
 * a session database. The fixture's tests follow one path: Cross puts crossings into the model's
 * history, Choose picks a line, Refresh reads what is new and returns the number of rows added,
 * and Rows turns the table into text to compare. Which section a monitor shows depends on whether
 * Choose was called on it before. A generated race then compares monitors read step by step with
 * monitors read once, and the last test checks cell texts and colours without a database.
 */
#include <gtest/gtest.h>

#include "model/racemodel.h"
#include "reports/live/core/timelinemonitor.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/colours.h"
#include "support/generatedrace.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

namespace {

// googletest builds a new fixture object for each test, so crossings and SectionLog rows written
// by one test do not reach the next.
class TimeLineMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(OpenTestSessionDatabase(database, folder.path(), QStringLiteral("audit.db")));
        // The position in this list is the line index that Cross takes: 0 is SF, 1 is T1 and 2 is
        // the name with a quote and a space.
        for (const char* name : {"SF", "T1", "P'1 x"}) {
            TTimeLine line;
            line.Name = QString::fromLatin1(name);
            model.TrackModel.TimeLines.append(line);
        }
        TSectionData lap;
        lap.Name = QStringLiteral("L1");
        lap.StartLine = QStringLiteral("SF");
        lap.EndLine = QStringLiteral("SF");
        TSectionData split;
        split.Name = QStringLiteral("S2");
        split.StartLine = QStringLiteral("T1");
        split.EndLine = QStringLiteral("SF");
        // Both sections end at SF, so SF has two candidates. The first Choose on a monitor gives
        // S2, a later one gives L1 although it stands second here.
        model.TrackModel.Sections = {split, lap};
        model.CurrentSession.TimeDivisor = 1;
        // With a divisor of 1 the TOD column is the elapsed time plus 1000: a crossing at 10000
        // shows 11000.
        model.CurrentSession.StartTimeOfDay = 1000;
    }

    void Cross(int line, const char* car, int64_t elapsed, int lap, const char* status = "G")
    {
        // Car number and status are interned in the same history the crossing goes into, so this
        // must be the model's own history and not a copy.
        LineCrossingHistory& history = model.CrossingHistory;
        TCrossingEntry crossing;
        crossing.Number = history.Intern(QString::fromLatin1(car));
        crossing.ElapsedTime = elapsed;
        crossing.Lap = lap;
        crossing.TrackStatus = history.InternShort(QString::fromLatin1(status));
        history.Line(line).LineName = model.TrackModel.TimeLines[line].Name;
        history.Insert(line, crossing, [](const TCrossingEntry&) {});
    }

    // The rows as "Car|Lap|Delta|SectionTime|TOD" in elapsed order.
    QStringList Rows(TimeLineMonitor& monitor)
    {
        QStringList rows;
        for (const auto& [id, values] : monitor.Table().readRows())
            rows << QStringList{values[TimeLineMonitor::Car].toString(), values[TimeLineMonitor::Lap].toString(),
                                values[TimeLineMonitor::Delta].isNull() ? QStringLiteral("-")
                                                                        : values[TimeLineMonitor::Delta].toString(),
                                values[TimeLineMonitor::SectionTime].isNull()
                                    ? QStringLiteral("-")
                                    : values[TimeLineMonitor::SectionTime].toString(),
                                values[TimeLineMonitor::TOD].toString()}
                        .join(u'|');
        return rows;
    }

    // Members are destroyed in reverse order, so the folder is deleted only after the database
    // object in it is gone.
    QTemporaryDir folder;
    SessionDatabase database;
    RaceModel model;
};

TEST_F(TimeLineMonitorTest, CrossingsArriveOnceWithDeltasFromEveryCrossingVisited)
{
    // SFLine is not set in this test, so the crossing's own lap is looked up: this row belongs to
    // the SF crossing of car 7 on lap 2.
    database.Session.exec("INSERT INTO SectionLog (Number, Lap, Section, SectionTime) VALUES ('7', 2, 'S2', 41000)");
    TimeLineMonitor monitor(database.Session, 1);
    monitor.Choose(model, QStringLiteral("SF"));
    // The monitor's first line takes the split ending there.
    EXPECT_EQ(monitor.Section, "S2");
    Cross(0, "7", 10000, 1);
    // Status U keeps this crossing out of the table but not out of the delta: car 9 shows 11000 -
    // 10500 = 500, not 1000 from car 7. Hence two rows from three crossings.
    Cross(0, "8", 10500, 1, "U");
    Cross(0, "9", 11000, 1);
    EXPECT_EQ(monitor.Refresh(model, database.Session), 2);
    // Visited again by the next pass, the last crossing is not added twice; the same car at the
    // same elapsed time again neither.
    Cross(0, "9", 11000, 1);
    // The delta is taken from the crossing before on the line, whichever car made it: 90000 -
    // 11000 = 79000.
    Cross(0, "7", 90000, 2);
    EXPECT_EQ(monitor.Refresh(model, database.Session), 1);
    EXPECT_EQ(monitor.Refresh(model, database.Session), 0);
    EXPECT_EQ(Rows(monitor), (QStringList{"7|1|-|-|11000", "9|1|500|-|12000", "7|2|79000|41000|91000"}));

    // Team car only.
    monitor.SetCarFilter(QStringLiteral("7"));
    EXPECT_EQ(Rows(monitor).size(), 2);
    // An empty filter shows the rows of all cars again.
    monitor.SetCarFilter(QString());

    // Another line: the table emptied, read from its first crossing; a line choice after the
    // first keeps the lap section.
    Cross(1, "7", 5000, 1);
    monitor.Choose(model, QStringLiteral("T1"));
    EXPECT_EQ(monitor.Refresh(model, database.Session), 1);
    EXPECT_EQ(Rows(monitor), (QStringList{"7|1|-|-|6000"}));
    monitor.Choose(model, QStringLiteral("SF"));
    EXPECT_EQ(monitor.Section, "L1");
    // Back on SF the line is read from its start: cars 7, 9 and 7 again make three rows, with car
    // 8 still left out.
    EXPECT_EQ(monitor.Refresh(model, database.Session), 3);
}

// A start/finish crossing opens the next lap: its row shows the section time of the lap the
// crossing ended. A crossing of another line shows the section of its own lap.
TEST_F(TimeLineMonitorTest, TheStartFinishMonitorShowsTheSectionOfTheLapTheCrossingEnded)
{
    // Naming the start/finish line is what moves the section lookup one lap back for crossings of
    // SF.
    model.TrackModel.SFLine = QStringLiteral("SF");
    TSectionData split;
    split.Name = QStringLiteral("S1");
    split.StartLine = QStringLiteral("SF");
    split.EndLine = QStringLiteral("T1");
    model.TrackModel.Sections.append(split);
    database.Session.exec("INSERT INTO SectionLog (Number, Lap, Section, SectionTime) VALUES "
                          "('7', 1, 'L1', 88000), ('7', 2, 'L1', 87000), ('7', 2, 'S1', 30000)");
    Cross(0, "7", 10000, 1);
    Cross(1, "7", 40000, 2);
    Cross(0, "7", 98000, 2);
    Cross(0, "7", 185000, 3);
    TimeLineMonitor finish(database.Session, 5);
    finish.Choose(model, QStringLiteral("SF"));
    // The second Choose of the same line is needed to get from the split S2 to the lap section L1.
    finish.Choose(model, QStringLiteral("SF"));
    ASSERT_EQ(finish.Section, "L1");
    EXPECT_EQ(finish.Refresh(model, database.Session), 3);
    // The lap 2 crossing takes the L1 time logged for lap 1 (88000), the lap 3 crossing that of
    // lap 2 (87000). The first looks for lap 0, which has no entry, and stays empty. Looking up
    // the own lap would give 87000 for the second row and nothing for the third.
    EXPECT_EQ(Rows(finish), (QStringList{"7|1|-|-|11000", "7|2|88000|88000|99000", "7|3|87000|87000|186000"}));
    TimeLineMonitor turn(database.Session, 6);
    turn.Choose(model, QStringLiteral("T1"));
    ASSERT_EQ(turn.Section, "S1");
    EXPECT_EQ(turn.Refresh(model, database.Session), 1);
    // T1 is not the start/finish line, so lap 2 finds the S1 time logged for lap 2.
    EXPECT_EQ(Rows(turn), (QStringList{"7|2|-|30000|41000"}));
}

// The session database opened again took the monitor's table with it: released and restarted,
// the monitor reads its line into a table on the new connection from the first crossing.
TEST_F(TimeLineMonitorTest, AReopenedDatabaseIsReadAgainFromTheFirstCrossing)
{
    TimeLineMonitor monitor(database.Session, 4);
    monitor.Choose(model, QStringLiteral("SF"));
    Cross(0, "7", 10000, 1);
    Cross(0, "9", 11000, 1);
    ASSERT_EQ(monitor.Refresh(model, database.Session), 2);
    ASSERT_TRUE(OpenTestSessionDatabase(database, folder.path(), QStringLiteral("audit.db")));
    // Release and Restart come after the database is open again and before the next Refresh. Both
    // crossings were already read once, so a result of 2 shows that reading began anew.
    monitor.Release();
    monitor.Restart();
    EXPECT_EQ(monitor.Refresh(model, database.Session), 2);
    EXPECT_EQ(Rows(monitor), (QStringList{"7|1|-|-|11000", "9|1|1000|-|12000"}));
}

TEST_F(TimeLineMonitorTest, LineNamesAndCarsWithQuotesAreData)
{
    // The quote in the car number and the one in the line name would each end an SQL string early
    // if pasted into a statement unescaped.
    Cross(2, "1'2", 2000, 1);
    Cross(2, "5", 3000, 1);
    TimeLineMonitor monitor(database.Session, 2);
    monitor.Choose(model, QStringLiteral("P'1 x"));
    EXPECT_EQ(monitor.Refresh(model, database.Session), 2);
    monitor.SetCarFilter(QStringLiteral("1'2"));
    EXPECT_EQ(Rows(monitor), (QStringList{"1'2|1|-|-|3000"}));
    // A line the track does not know adds nothing.
    TimeLineMonitor unknown(database.Session, 3);
    unknown.Choose(model, QStringLiteral("Q9"));
    EXPECT_EQ(unknown.Refresh(model, database.Session), 0);
}

// Three monitors read as the race arrives hold the rows their rebuild (a monitor chosen anew and
// read once) gives, on a generated race decoded line by line.
TEST(TimeLineMonitor, ReadingAsTheRaceArrivesEqualsARebuild)
{
    QTemporaryDir folder;
    SessionDatabase database;
    ASSERT_TRUE(OpenTestSessionDatabase(database, folder.path(), QStringLiteral("audit.db")));
    // Declared after the database, so the monitors are destroyed before it.
    std::vector<std::unique_ptr<TimeLineMonitor>> monitors;
    int tag = 0;
    int lines = 0;
    int compared = 0;
    // Unlike the fixture's Rows, this takes every column, and leaves out only the row id.
    const auto rows = [](TimeLineMonitor& monitor) {
        std::vector<std::string> all;
        for (auto& [id, values] : monitor.Table().readRows()) {
            QStringList texts;
            for (const QVariant& value : values)
                texts << (value.isNull() ? QStringLiteral("-") : value.toString());
            all.push_back(texts.join(u'|').toStdString());
        }
        return all;
    };
    const auto compare = [&](RaceModel& model) {
        for (auto& monitor : monitors) {
            // The tag goes up for each monitor made, so no two on this connection share a number.
            TimeLineMonitor whole(database.Session, ++tag);
            whole.Choose(model, monitor->TimeLine);
            // Copied before Refresh, so that both monitors look up the same section whatever
            // Choose picks at this point of the race.
            whole.Section = monitor->Section;
            whole.Refresh(model, database.Session);
            const std::vector<std::string> read = rows(*monitor);
            const std::vector<std::string> rebuilt = rows(whole);
            // Rows are compared before the counts, so a failure names the first row that differs.
            // The shorter length bounds the loop.
            for (size_t i = 0; i < std::min(read.size(), rebuilt.size()); ++i)
                ASSERT_EQ(read[i], rebuilt[i]) << monitor->TimeLine.toStdString() << " row " << i;
            ASSERT_EQ(read.size(), rebuilt.size()) << monitor->TimeLine.toStdString();
        }
        ++compared;
    };
    ReplayGeneratedRace(
        {.cars = 20, .hours = 0.5, .seed = 1},
        [&](RaceModel& model, std::string_view) {
            // Index 3 is used below, so the monitors wait until the track has at least four lines.
            if (monitors.empty() && model.TrackModel.TimeLines.size() >= 4) {
                for (int i : {0, 1, 3}) {
                    monitors.push_back(std::make_unique<TimeLineMonitor>(database.Session, ++tag));
                    monitors.back()->Choose(model, model.TrackModel.TimeLines[i].Name);
                }
            }
            for (auto& monitor : monitors)
                monitor->Refresh(model, database.Session);
            // Only lines after the monitors exist are counted, and every 1500th triggers a
            // rebuild, as rebuilding at each line would read the whole history each time.
            if (!monitors.empty() && ++lines % 1500 == 0)
                compare(model);
            // A failed ASSERT in compare leaves only that lambda, so the failure is passed on
            // through this result.
            return !::testing::Test::HasFatalFailure();
        },
        [&](RaceModel& model) { compare(model); });
    // Without these checks a race with too few lines or crossings would pass with little or
    // nothing compared.
    ASSERT_EQ(monitors.size(), 3u);
    EXPECT_GT(compared, 3);
    EXPECT_GT(monitors.front()->Table().rowCount(), 100);
}

TEST(TimeLineAuditCells, TextsAndColours)
{
    EXPECT_EQ(TimeLineAuditCellText(QStringLiteral("Delta"), 83456, 1), "1:23.456");
    // The last argument divides the stored time down to milliseconds: 834560 / 10 = 83456, which
    // is 1:23.456.
    EXPECT_EQ(TimeLineAuditCellText(QStringLiteral("TOD"), 834560, 10), "1:23.456");
    EXPECT_EQ(TimeLineAuditCellText(QStringLiteral("Car"), QStringLiteral("12"), 1), "12");
    EXPECT_EQ(TimeLineAuditCellText(QStringLiteral("Delta"), QVariant(), 1), "");
    const uint32_t team = RgbColour(1, 2, 3);
    // The flag colour wins even with the team argument true; that argument matters for the Car
    // cell below.
    EXPECT_EQ(TimeLineAuditCellColour(QStringLiteral("Flag"), QStringLiteral("G"), true, team), RgbColour(0, 255, 0));
    EXPECT_EQ(TimeLineAuditCellColour(QStringLiteral("Flag"), QStringLiteral("K"), false, team), RgbColour(0, 0, 0));
    EXPECT_EQ(TimeLineAuditCellColour(QStringLiteral("Flag"), QStringLiteral("W"), false, team), std::nullopt);
    EXPECT_EQ(TimeLineAuditCellColour(QStringLiteral("Line"), QStringLiteral("P1"), false, team), RgbColour(255, 0, 0));
    EXPECT_EQ(TimeLineAuditCellColour(QStringLiteral("Car"), QStringLiteral("7"), true, team), team);
    EXPECT_EQ(TimeLineAuditCellColour(QStringLiteral("Car"), QStringLiteral("7"), false, team), std::nullopt);
}

} // namespace
