/*
 * Checks how a report of each driver's fastest laps counts laps, chooses its cars and fills its
 * table. The first tests call the counting and car list functions directly on tables of cases. The
 * database tests then write driver and car pairs to the Stints table, put laps in the model's
 * cars, run the report table and read its rows back as text. The last test feeds a generated race
 * in pieces and compares a table kept up to date car by car with one built from scratch.
 */
#include "feed/inputloop.h"
#include "model/competitorregistry.h"
#include "model/lapsbytime.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/core/driverperformance.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "shared/inifile.h"
#include "support/inputloopkit.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

TEST(DriverPerformanceCounts, LapsToCompareRoundsHalvesToEven)
{
    struct Case
    {
        double count;
        int laps;
        int expected;
    };
    // A count up to 1 is a share of the laps and a larger one is a number of laps. A quarter of 10
    // laps is 2.5 and goes down to 2, a quarter of 14 is 3.5 and goes up to 4. A number of laps is
    // not cut to the laps driven: 10 of 3 stays 10.
    const Case cases[] = {
        {3, 2, 3}, {0.25, 10, 2}, {0.25, 14, 4}, {1, 7, 7}, {0, 9, 0}, {10, 3, 10}, {2.5, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LapsToCompare(c.count, c.laps), c.expected) << c.count << " of " << c.laps;
}

TEST(DriverPerformanceCounts, TypedCountsAreLapsOrShares)
{
    struct Case
    {
        const char* answer;
        std::optional<double> count;
        const char* title;
    };
    // A whole number such as 5 means laps, but 1 means all laps. With a decimal point, 0.25 is
    // already a share, while 1.5 and 50.0 are read as percentages and become 0.015 and 0.5. The
    // title rounds: 0.015 shows as 2%, and 150% becomes the count 1.5, shown as "Top 2".
    const Case cases[] = {
        {"25%", 0.25, "Top 25%"},  {"0.25", 0.25, "Top 25%"}, {"5", 5.0, "Top 5"},       {"1", 1.0, "Top 100%"},
        {"100%", 1.0, "Top 100%"}, {"1.5", 0.015, "Top 2%"},  {"1%", 0.01, "Top 1%"},    {"150%", 1.5, "Top 2"},
        {"80%", 0.8, "Top 80%"},   {"50.0", 0.5, "Top 50%"},  {"abc", std::nullopt, ""}, {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<double> count = ReadLapsToCompare(QString::fromLatin1(c.answer));
        // This has to stop the test on a mismatch, because the comparison below reads the expected
        // value without checking that there is one.
        ASSERT_EQ(count.has_value(), c.count.has_value()) << c.answer;
        if (!count)
            continue;
        EXPECT_DOUBLE_EQ(*count, *c.count) << c.answer;
        EXPECT_EQ(TopLapsTitle(*count), QString::fromLatin1(c.title)) << c.answer;
    }
    EXPECT_EQ(TopLapsTitle(0), "Top 0%");
}

// The cars a driver report lists.
TEST(DriverPerformanceCarList, FollowsTheTeamSelectedAndClassRules)
{
    RaceModel model;
    struct CarDef
    {
        const char* number;
        const char* className;
        bool selected;
    };
    for (const CarDef& c : {CarDef{"1", "GT", false}, CarDef{"2", "GT", true}, CarDef{"3", "LMP", false},
                            CarDef{"4", "", false}, CarDef{"5", "GT", false}}) {
        const int i = FindCompetitor(model, QString::fromLatin1(c.number), true);
        model.CompetitorList[i].ClassName = QString::fromLatin1(c.className);
        const QString className = QString::fromLatin1(c.className);
        // The index has to agree with the class name, and -1 marks car 4, which has no class.
        model.CompetitorList[i].ClassIndex = className == "GT" ? 0 : className == "LMP" ? 1 : -1;
        model.CompetitorList[i].Selected = c.selected;
    }
    model.TeamCars = QStringLiteral("3");
    PointViews(model);
    struct Case
    {
        const char* what;
        bool teamHasClass;
        bool showAll;
        bool excludeOthers;
        bool selected;
        const char* expected;
        bool showAllNext;
    };
    // Car 3 is the team car and the only LMP, so showing its class adds nobody. Without a team
    // class, car 4 is not taken as a match although its class is empty too. In the last case both
    // classes are checked, which brings in 1, 2, 3 and 5 and leaves out car 4.
    const Case cases[] = {
        {"team car only", true, false, true, false, "3", false},
        {"selected cars too", true, false, true, true, "2,3", false},
        {"team car's class", true, true, true, false, "3", false},
        {"no team class: team and selected only", false, true, true, true, "2,3", false},
        {"checked classes, never an empty class", true, true, false, false, "1,2,3,5", false},
    };
    for (const Case& c : cases) {
        // Set again for each case, because a case without a team class blanks these fields.
        model.ReferenceCompetitor = model.CompetitorList[2];
        if (!c.teamHasClass) {
            model.ReferenceCompetitor.ClassName.clear();
            model.ReferenceCompetitor.ClassIndex = -1;
        }
        DriverCarListOptions options;
        options.ShowAll = c.showAll;
        options.ExcludeOtherClasses = c.excludeOthers;
        options.SelectedCars = c.selected;
        options.classChecked = [](const QString& name) {
            return name.compare("gt", Qt::CaseInsensitive) == 0 || name == "LMP";
        };
        bool showAllNext = false;
        EXPECT_EQ(FillDriverCarList(model, options, showAllNext).join(','), QString::fromLatin1(c.expected)) << c.what;
        EXPECT_EQ(showAllNext, c.showAllNext) << c.what;
    }
    // The team car of the class "LMP" with "Show All Cars": the cars of its class.
    model.ReferenceCompetitor = model.CompetitorList[2];
    // No car in the model has the number 9. With the options left at their defaults the list comes
    // back empty and the flag turns true, which none of the cases above does.
    model.TeamCars = QStringLiteral("9");
    bool showAllNext = false;
    DriverCarListOptions options;
    EXPECT_TRUE(FillDriverCarList(model, options, showAllNext).isEmpty());
    EXPECT_TRUE(showAllNext);
}

// A session database with Stints rows and cars whose laps the test writes.
class DriverPerformanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.dir.isValid());
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("drivers.abs")));
        // Stint() writes its rows under this same code. With a divisor of 1 the lap times are
        // milliseconds, so 95000 is shown as 95.0.
        fixture.model.CurrentSession.SessionCode = QStringLiteral("R1");
        fixture.model.CurrentSession.TimeDivisor = 1;
        PointViews(fixture.model);
    }

    // Adds a Stints row of the driver in the car.
    void Stint(const QString& car, const QString& driver)
    {
        SqlTable& t = *fixture.db.StintsTable;
        if (!t.isOpen())
            t.open();
        t.insert();
        t.setField(u"SessionCode", QStringLiteral("R1"));
        t.setField(u"Number", car);
        t.setField(u"DriverName", driver);
        t.post();
    }
    // Gives the car laps of the driver with these times (0: untimed; status "G" unless "Y" given).
    void Laps(const QString& number, const QString& driver, const std::vector<int64_t>& times,
              const QString& status = QStringLiteral("G"))
    {
        TCompetitorInfo& car = fixture.model.CompetitorList[FindCompetitor(fixture.model, number, true)];
        // Entry 0 is kept as a filler, so the first lap lands at index 1 and the filler is not
        // counted as a lap. A second call for the same car adds its laps behind the earlier ones.
        if (car.LapTimes.isEmpty())
            car.LapTimes.resize(1);
        for (const int64_t time : times) {
            TLapTimes lap;
            lap.LapTime = time;
            lap.DriverName = driver;
            lap.TrackStatus = status;
            car.LapTimes.append(lap);
        }
        // The laps were appended directly, so the order by time has to be rebuilt before a table
        // reads it.
        RebuildLapsByTime(car);
    }
    // Every row as "Car|Driver|Class|Rating|Laps|GL|FastTime|Top_A|Top_B", by driver and car.
    QStringList rows(DriverPerformanceTable& table)
    {
        // Rounding to four decimals keeps the averages comparable as text and still shows 95.1234
        // in full.
        return QueryRowTexts(fixture.db.Session,
                             "SELECT Car, Driver, Class, Rating, Laps, GL, round(FastTime, 4), round(Top_A, 4), "
                             "round(Top_B, 4) FROM " +
                                 QuoteSqlName(table.Table()->name()).toUtf8() + " ORDER BY Driver, Car");
    }

    TestDatabaseModel fixture;
};

TEST_F(DriverPerformanceTest, RowsPerDriverAndCar)
{
    Stint("7", "Ann");
    Stint("7", "Bob");
    Stint("8", "Ann");
    Stint("8", "Cid");
    Stint("9", "Dan");
    Laps("7", "Ann", {95000, 97000, 96000, 0, 3599999});
    Laps("7", "Bob", {99000, 98000}, QStringLiteral("Y"));
    Laps("8", "Ann", {100000});
    Laps("8", "Cid", {0, 0});
    Laps("9", "Dan", {90000});
    DriverPerformanceTable table(fixture.model, fixture.db);
    DriverPerformanceOptions options;
    options.CountA = 2;
    options.CountB = 3;
    // Car 9 is not listed; Cid has no timed lap; the placeholder time counts in Laps only.
    EXPECT_EQ(table.Refresh({"7", "8"}, options), 3);
    // Ann's timed laps in car 7 are 95, 96 and 97 s, so the best two average 95.5 and the best
    // three 96.0. Bob has only two laps, which gives 98.5 for two and 0.0 for three. His laps have
    // the status "Y", so GL is 0.
    EXPECT_EQ(rows(table),
              (QStringList{"7|Ann|||5|5|95.0|95.5|96.0", "8|Ann|||1|1|100.0|0.0|0.0", "7|Bob|||2|0|98.0|98.5|0.0"}));
}

TEST_F(DriverPerformanceTest, TopLapsTable)
{
    struct Case
    {
        const char* what;
        double countA;
        double countB;
        std::vector<int64_t> laps;
        int divisor;
        const char* expected;
    };
    // An average is 0.0 when fewer timed laps exist than are wanted. For 14 laps, a quarter is 4
    // laps and 1 to 4 s average 2.5, while a count of 1 takes all 14 and averages 7.5. With one of
    // three laps untimed, "all" wants 3, finds 2 and gives 0.0. With a divisor of 10, 951234 units
    // are 95.1234 s.
    const Case cases[] = {
        {"3 laps wanted, 2 timed", 3, 10, {95000, 96000}, 1, "1|Ann|||2|2|95.0|0.0|0.0"},
        {"a quarter of 10 laps is 2",
         0.25,
         10,
         {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000},
         1,
         "1|Ann|||10|10|1.0|1.5|5.5"},
        {"a quarter of 14 laps is 4",
         0.25,
         1,
         {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000, 14000},
         1,
         "1|Ann|||14|14|1.0|2.5|7.5"},
        {"all laps, one untimed", 1, 2, {1000, 3000, 0}, 1, "1|Ann|||3|3|1.0|0.0|2.0"},
        {"none", 0, 2, {1000, 3000}, 1, "1|Ann|||2|2|1.0|0.0|2.0"},
        {"A equals B", 2, 2, {1000, 3000, 5000}, 1, "1|Ann|||3|3|1.0|2.0|2.0"},
        {"divisor 10", 3, 10, {951234}, 10, "1|Ann|||1|1|95.1234|0.0|0.0"},
    };
    Stint("1", "Ann");
    for (const Case& c : cases) {
        // The Stints row stays for all cases, but the cars have to go, or Laps() would append to
        // the laps of the case before.
        fixture.model.CompetitorList.clear();
        fixture.model.CurrentSession.TimeDivisor = c.divisor;
        Laps("1", "Ann", c.laps);
        DriverPerformanceTable table(fixture.model, fixture.db, 3);
        DriverPerformanceOptions options;
        options.CountA = c.countA;
        options.CountB = c.countB;
        table.Rebuild({"1"}, options);
        EXPECT_EQ(rows(table), QStringList{QString::fromLatin1(c.expected)}) << c.what;
        // The next case makes its table with the same number 3, so this one is dropped first.
        table.Drop();
    }
}

TEST_F(DriverPerformanceTest, RatingsDecideWhichDriversAreWritten)
{
    QTemporaryDir dir;
    IniFile ratings(dir.filePath(QStringLiteral("Drivers.txt")));
    ratings.WriteString(QStringLiteral("Driver Classification"), QStringLiteral("Ann"), QStringLiteral("Pro"));
    Stint("7", "Ann");
    Stint("7", "Bob");
    Laps("7", "Ann", {95000});
    Laps("7", "Bob", {97000});
    DriverPerformanceTable table(fixture.model, fixture.db);
    DriverPerformanceOptions options;
    options.Ratings = &ratings;
    // With this off, the callback below decides which drivers get a row. It is asked with "Pro"
    // for Ann and with an empty text for Bob, who has no entry in the file.
    options.AllRatings = false;
    QStringList met;
    options.ratingChecked = [&met](const QString& rating) {
        met << rating;
        return rating == QLatin1String("Pro");
    };
    table.Refresh({"7"}, options);
    EXPECT_EQ(rows(table), QStringList{"7|Ann||Pro|1|1|95.0|0.0|0.0"});
    EXPECT_EQ(met.size(), 2);
    EXPECT_TRUE(met.contains(QString()));
    // An unchecked rating no longer updates the row, which stays.
    Laps("7", "Ann", {94000});
    options.ratingChecked = [](const QString&) { return false; };
    table.Refresh({"7"}, options);
    EXPECT_EQ(rows(table), QStringList{"7|Ann||Pro|1|1|95.0|0.0|0.0"});
    // "Show All Cars" writes every driver.
    options.ShowAll = true;
    // The callback still refuses every rating, so Bob's new row and Ann's second lap can only come
    // from ShowAll.
    table.Refresh({"7"}, options);
    EXPECT_EQ(rows(table), (QStringList{"7|Ann||Pro|2|2|94.0|0.0|0.0", "7|Bob|||1|1|97.0|0.0|0.0"}));
}

// A generated race fed drain by drain: the rows the drains' changed cars refreshed are, after every
// drain, the rows of one rebuild.
TEST(DriverPerformanceRace, RefreshesOfChangedCarsHoldTheRowsOfOneRebuild)
{
    InputLoopKit kit;
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const QList<QByteArray> lines = QByteArray::fromStdString(GenerateRaceFeedText(settings)).split('\n');
    RaceModel& model = kit.Model;
    SessionDatabase& db = *model.Database;
    DriverPerformanceTable live(model, db, 1);
    DriverPerformanceOptions options;
    options.ShowAll = true;
    options.CountA = 0.25;
    // Unlike rows() this does not round, so the two tables have to agree in every digit that the
    // query prints.
    const auto text = [&db](DriverPerformanceTable& table) {
        return QueryRowTexts(db.Session, "SELECT Car, Driver, Class, Rating, Laps, GL, FastTime, Top_A, Top_B FROM " +
                                             QuoteSqlName(table.Table()->name()).toUtf8() + " ORDER BY Driver, Car");
    };
    QStringList cars;
    int drains = 0;
    int compared = 0;
    constexpr qsizetype kLinesPerDrain = 250;
    for (qsizetype first = 0; first < lines.size(); first += kLinesPerDrain) {
        QByteArray piece;
        // The split took the line ends off, so each line gets its own back. The minimum ends the
        // last piece at the end of the feed: 600 lines would give pieces starting at 0, 250 and
        // 500, the last with 100 lines.
        for (qsizetype i = first; i < std::min(lines.size(), first + kLinesPerDrain); ++i)
            piece += lines[i] + '\n';
        kit.Input.Append(piece.toStdString());
        // One call need not use up the whole piece, so the loop runs until the buffer is empty and
        // the model holds every line given so far.
        while (kit.Input.Size() > 0)
            kit.Loop.ProcessFeedInput();
        ++drains;
        PointViews(model);
        const ModelChangeSet changes = model.Changes.takeMarks();
        // When cars have joined, the list of numbers is built anew and all of them are refreshed.
        // Otherwise only the cars named by this drain's changes are, and that is the path the test
        // is about.
        if (cars.size() < model.CompetitorList.size()) {
            cars.clear();
            for (const TCompetitorInfo& car : model.CompetitorList)
                cars << car.Number;
            live.Refresh(cars, options);
        } else {
            live.Refresh(ChangedDriverCars(model, changes, cars), options);
        }
        // Until the refreshes have made a table there is nothing to compare.
        if (!live.Table())
            continue;
        // Both tables exist at the same time, so this one has the number 2 and the live one the
        // number 1.
        DriverPerformanceTable rebuilt(model, db, 2);
        rebuilt.Rebuild(cars, options);
        // Stops at the first drain that differs, so the message names the piece of the feed where
        // the tables parted.
        ASSERT_EQ(text(live), text(rebuilt)) << "drain " << drains;
        rebuilt.Drop();
        ++compared;
    }
    // Guards against a run that passes because nearly every drain was skipped.
    EXPECT_GT(compared, 20);
    EXPECT_GE(text(live).size(), 20);
    live.Drop();
}

} // namespace
