/*
 * Checks the commands that set drive-time limits and correct stints, from the typed answer to the
 * stored result. Scripted prompts supply the answers, which become session units and end up in the
 * class records and an ini file. The stint tests fill car 7's list, copy it to the Stints table
 * where the case needs it, run a command and compare both places. The last test goes the other
 * way: it writes Stints rows, builds the drive-times table from them and reads which cars and
 * ratings come out.
 */
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/timecards/core/drivetimecommands.h"
#include "reports/timecards/core/drivetimes.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "sessiondb/stintrows.h"
#include "shared/inifile.h"
#include "shared/userprompts.h"
#include "support/scopeddatafolder.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace {

// One hour in milliseconds. A session with a time divisor of 10 counts ten units to the
// millisecond, so its hours are this value times 10.
constexpr int64_t kHourMs = 3600 * 1000;

// Prompts that answer each caption from the map (missing: cancelled) and note what they were asked.
struct DriveCommandPrompts
{
    // A missing caption and an entry without a value both count as cancelled.
    std::map<QString, std::optional<QString>> answers;
    QStringList asked;
    // The value offered by each prompt, at the same position as its caption in the list above.
    QStringList defaults;

    UserPrompts prompts()
    {
        UserPrompts p;
        // The function keeps a pointer to this object, so the script has to outlive the prompts
        // made from it.
        p.input = [this](const QString& caption, const QString&, const QString& value) -> std::optional<QString> {
            asked << caption;
            defaults << value;
            const auto at = answers.find(caption);
            return at == answers.end() ? std::nullopt : at->second;
        };
        return p;
    }
};

TEST(DriveTimeCommands, LimitAnswersReadAsTimes)
{
    // With a divisor of 10, "4h" is 4 x 3600000 x 10 units, the same number as 40 hours in
    // milliseconds. An empty or unreadable answer gives 0, while a cancelled prompt returns the
    // current limit. That limit is 5 hours and one unit, which no typed answer here produces, so
    // the two outcomes cannot be confused.
    const struct
    {
        std::optional<QString> answer; // nullopt: cancelled
        int divisor;
        int64_t expected;
    } cases[] = {
        {QStringLiteral("6h"), 1, 6 * kHourMs},
        {QStringLiteral("6:00:00"), 1, 6 * kHourMs},
        {QStringLiteral("4h"), 10, 40 * kHourMs},
        {QStringLiteral("2:30:00"), 1, 9000 * 1000},
        {QStringLiteral(""), 1, 0},    // switches the window rules off
        {QStringLiteral("abc"), 1, 0}, // read as no time
        {std::nullopt, 1, 5 * kHourMs + 1},
    };
    for (const auto& c : cases) {
        DriveCommandPrompts script;
        script.answers[QStringLiteral("Set Drive Time Window")] = c.answer;
        EXPECT_EQ(AskDriveLimit(script.prompts(), QStringLiteral("Set Drive Time Window"), QString(), 5 * kHourMs + 1,
                                c.divisor),
                  c.expected)
            << c.answer.value_or(QStringLiteral("(cancelled)")).toStdString();
    }
    EXPECT_EQ(DriveLimitText(6 * kHourMs * 10, 10), "06:00:00.000");
}

TEST(DriveTimeCommands, TypedLimitsReadSecondsOrClockTextsAndRefuseTheRest)
{
    // A bare number is seconds: "5400" becomes 5400000 units and is shown as 1:30:00. With a
    // divisor of 10, four hours are 14400 x 1000 x 10 = 144000000. The short text has no hours
    // below one hour, so 1800 s is 30:00. A typed 0 is a valid limit, but an empty text is
    // refused, unlike in AskDriveLimit, where it gives 0.
    const struct
    {
        const char* text;
        int divisor;
        std::optional<int64_t> units;
        const char* shown;
    } cases[] = {
        {"3:30:00", 1, 12600000, "3:30:00"},  {"5400", 1, 5400000, "1:30:00"}, {"4:00:00", 10, 144000000, "4:00:00"},
        {"14400", 1, 4 * kHourMs, "4:00:00"}, {"1800", 1, 1800000, "30:00"},   {"0", 1, 0, "0"},
        {"abc", 1, std::nullopt, ""},         {"x:y", 1, std::nullopt, ""},    {"", 1, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<int64_t> units = ReadDriveLimit(QString::fromLatin1(c.text), c.divisor);
        EXPECT_EQ(units, c.units) << c.text;
        // Refused texts have no value to show.
        if (units) {
            EXPECT_EQ(DriveLimitShortText(*units, c.divisor), QString::fromLatin1(c.shown)) << c.text;
        }
    }
}

TEST(DriveTimeCommands, LimitCaptionsShowWholeHoursOrAClock)
{
    // The divisor is taken out first, so 4 hours at a divisor of 10 still read as 4h. 9000 s is
    // not a whole number of hours and is written as 2:30:00h. Zero and negative values add nothing
    // to the caption.
    const struct
    {
        const char* base;
        int64_t value;
        int divisor;
        const char* expected;
    } cases[] = {
        {"Set Max in Window", 4 * kHourMs * 10, 10, "Set Max in Window (4h)"},
        {"Set Maximum Time", 4 * kHourMs, 1, "Set Maximum Time (4h)"},
        {"Set Maximum Time", 9000 * 1000, 1, "Set Maximum Time (2:30:00h)"},
        {"Set Drive Window", 0, 1, "Set Drive Window"},
        {"Set Minimum Time", -5, 1, "Set Minimum Time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveLimitCaption(QString::fromLatin1(c.base), c.value, c.divisor), QString::fromLatin1(c.expected));
}

// Three classes and an ini file in a temporary data folder, with set() running the command on
// them. One class name contains an equals sign, which an ini key cannot hold.
class ClassDriveLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsValid());
        model.CurrentSession.TimeDivisor = 1;
        for (const char* name : {"GT", "GT=Pro", "LMP"})
            FindClass(model, QString::fromLatin1(name), true);
        // Only LMP starts with a limit, so a test can tell a value that was kept from one that was
        // typed.
        model.ClassTable[FindClass(model, QStringLiteral("LMP"), false)].MaximumDriveTime = 3 * kHourMs;
    }
    // Returns the overall limit that the command works out. The current one is passed in, because
    // some answers leave it as it is.
    int64_t set(ClassDriveLimit kind, int64_t current)
    {
        return SetClassDriveLimits(model, lock, script.prompts(), file(), kind, current);
    }
    QString file() const { return data.Path(QStringLiteral("ClassColors.ini")); }
    int32_t maximum(const char* name) const
    {
        // The index is used unchecked, so the name has to be one of the classes added in SetUp.
        return model.ClassTable[FindClassIn(model.ClassTable, QString::fromLatin1(name))].MaximumDriveTime;
    }

    ScopedDataFolder data;
    RaceModel model;
    std::mutex lock;
    DriveCommandPrompts script;
};

// Every class is asked in order; a class whose name cannot be a key keeps its value in its record
// only; a cancelled prompt keeps the class's value, which still counts for MaxTime.
TEST_F(ClassDriveLimitsTest, MaximumsGoToTheFileAndTheClassRecords)
{
    script.answers[QStringLiteral("Set Maximum Drive Time for GT")] = QStringLiteral("4h");
    script.answers[QStringLiteral("Set Maximum Drive Time for GT=Pro")] = QStringLiteral("2:00:00");
    // LMP has no scripted answer and so is cancelled, but its 3 hours still take part. The largest
    // of 4, 2 and 3 hours is the result.
    EXPECT_EQ(set(ClassDriveLimit::Maximum, 0), 4 * kHourMs);
    EXPECT_EQ(script.asked, (QStringList{"Set Maximum Drive Time for GT", "Set Maximum Drive Time for GT=Pro",
                                         "Set Maximum Drive Time for LMP"}));
    // The prompt offers the class's own limit as its default, here the 3 hours from SetUp.
    EXPECT_EQ(script.defaults.last(), "03:00:00.000");
    EXPECT_EQ(maximum("GT"), 4 * kHourMs);
    EXPECT_EQ(maximum("GT=Pro"), 2 * kHourMs);
    EXPECT_EQ(maximum("LMP"), 3 * kHourMs);
    const IniFile written(file());
    // LMP is written although its prompt was cancelled, as 3 x 3600000 = 10800000. GT=Pro is left
    // out, since its name would be split at the equals sign when read back.
    EXPECT_EQ(written.ReadSectionValues(QStringLiteral("MaximumDriveTimes")),
              (QStringList{"GT=14400000", "LMP=10800000"}));
}

// All answers 0: Set Maximum Time keeps the previous MaxTime; Set Minimum Time starts from 0.
TEST_F(ClassDriveLimitsTest, ZeroAnswersKeepMaxTimeAndClearMinTime)
{
    for (const char* name : {"GT", "GT=Pro", "LMP"}) {
        script.answers[QStringLiteral("Set Maximum Drive Time for ") + QString::fromLatin1(name)] = QStringLiteral("0");
        script.answers[QStringLiteral("Set Minimum Drive Time for ") + QString::fromLatin1(name)] = QStringLiteral("0");
    }
    // No class has a limit above 0, so the 5 hours passed in come back, while the class records do
    // take the zeros and LMP loses its 3 hours.
    EXPECT_EQ(set(ClassDriveLimit::Maximum, 5 * kHourMs), 5 * kHourMs);
    EXPECT_EQ(maximum("LMP"), 0);
    // The same 5 hours passed in are not kept for the minimum, which comes out as 0.
    EXPECT_EQ(set(ClassDriveLimit::Minimum, 5 * kHourMs), 0);
    EXPECT_EQ(IniFile(file()).ReadSectionValues(QStringLiteral("MinimumDriveTimes")), (QStringList{"GT=0", "LMP=0"}));
}

// A session database with car 7's stints in its list and in the Stints table.
class StintCleanUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.dir.isValid());
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("cleanup.abs")));
        RaceModel& model = fixture.model;
        model.CurrentSession.SessionCode = QStringLiteral("R1");
        model.CurrentSession.TimeDivisor = 1;
        // The car has to be in the list before the tests start, because car() looks it up without
        // adding it.
        FindCompetitor(model, QStringLiteral("7"), true);
        PointViews(model);
    }
    // Looked up at each call, so no reference is kept while the list may change.
    TCompetitorInfo& car() { return fixture.model.CompetitorList[FindCompetitor(fixture.model, "7", false)]; }
    // A stint of car 7 in its list (seconds; no end: running).
    void Stint(const char* driver, int startLap, int endLap, int64_t from, int64_t to)
    {
        TStint stint;
        stint.Number = QStringLiteral("7");
        stint.DriverName = QString::fromLatin1(driver);
        stint.StartLap = startLap;
        stint.EndLap = endLap;
        // The arguments are seconds and the stint holds milliseconds in 32 bits, which is ample
        // for the few thousand seconds used here.
        stint.StartTime = int32_t(from * 1000);
        stint.EndTime = int32_t(to * 1000);
        stint.StartTOD = 1.0;
        // Times of day are fractions of a day, so a stint of 6000 s ends 6000 / 86400 after its
        // start at 1.0. A running stint has 0 here.
        stint.EndTOD = to > 0 ? 1.0 + double(to - from) / 86400.0 : 0;
        car().Stints.append(stint);
    }
    // Car 7's rows of the session: "start|end|end lap|driver" (seconds).
    QStringList rows(const char* session = "R1")
    {
        // Divided down to seconds, so the rows read like the arguments of Stint().
        return QueryRowTexts(fixture.db.Session, "SELECT StartTime / 1000, EndTime / 1000, EndLap, DriverName FROM " +
                                                     QuoteSqlName(fixture.db.StintsTable->tableName()).toUtf8() +
                                                     " WHERE Number = '7' AND SessionCode = '" + session +
                                                     "' ORDER BY StartTime");
    }
    // Car 7's stints in its list, as rows() gives them.
    QStringList list()
    {
        QStringList texts;
        for (const TStint& s : car().Stints)
            texts << QStringLiteral("%1|%2|%3|%4")
                         .arg(s.StartTime / 1000)
                         .arg(s.EndTime > 0 ? QString::number(s.EndTime / 1000) : QStringLiteral("-"))
                         .arg(s.EndTime > 0 ? QString::number(s.EndLap) : QStringLiteral("-"))
                         .arg(s.DriverName);
        return texts;
    }

    TestDatabaseModel fixture;
    std::mutex lock;
};

// The table's rows come later one first; the merge follows the start times and leaves the other
// session's row alone.
TEST_F(StintCleanUpTest, CleanDuplicatesMergesAStintThatStartsWhereTheLastEnded)
{
    Stint("Ann", 1, 10, 1000, 2000);
    Stint("Bob", 10, 20, 2000, 3000);
    // Reversed only while the table is written and turned back afterwards, so the list is in order
    // of time and the rows are not.
    std::reverse(car().Stints.begin(), car().Stints.end());
    SyncStintsTable(fixture.model, true);
    std::reverse(car().Stints.begin(), car().Stints.end());
    const QString session = fixture.model.CurrentSession.SessionCode;
    // Writing the same stints under another code gives rows that the command must not touch, and
    // the real code is put back before it runs.
    fixture.model.CurrentSession.SessionCode = QStringLiteral("OLD");
    SyncStintsTable(fixture.model, true);
    fixture.model.CurrentSession.SessionCode = session;

    EXPECT_EQ(CleanDuplicateStints(fixture.model, lock), 1);
    // The merged stint keeps the start of the first, 1000 s, and takes the end, the end lap and
    // the driver of the second. Its duration is worked out anew as 3000 - 1000 = 2000 s.
    EXPECT_EQ(list(), QStringList{"1000|3000|20|Bob"});
    EXPECT_EQ(car().Stints.first().StintDuration, 2000 * 1000);
    EXPECT_EQ(rows(), QStringList{"1000|3000|20|Bob"});
    EXPECT_EQ(rows("OLD").size(), 2);
}

TEST_F(StintCleanUpTest, ExcludeRedTimesCutsTheStintsThatEndAfterTheRedFlag)
{
    // The answer 1:30:00 is 5400 s. Ann's stint from 0 to 6000 s spans it and is cut there, Bob
    // started at 5500 s and Cid has no end. Empty, unreadable and cancelled answers all change
    // nothing.
    const struct
    {
        std::optional<QString> answer;
        QStringList expected;
    } cases[] = {
        // Ended at 6000 s: now at 5400 s; the running stint and the one after the flag stay.
        {QStringLiteral("1:30:00"), {"0|5400|10|Ann", "5500|7000|20|Bob", "7000|-|-|Cid"}},
        {QStringLiteral(""), {"0|6000|10|Ann", "5500|7000|20|Bob", "7000|-|-|Cid"}},
        {QStringLiteral("abc"), {"0|6000|10|Ann", "5500|7000|20|Bob", "7000|-|-|Cid"}},
        {std::nullopt, {"0|6000|10|Ann", "5500|7000|20|Bob", "7000|-|-|Cid"}},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh stints, since the one before may have cut them, and the
        // table is written again to match before the command runs.
        car().Stints.clear();
        Stint("Ann", 1, 10, 0, 6000);
        Stint("Bob", 10, 20, 5500, 7000);
        Stint("Cid", 20, 0, 7000, 0);
        SyncStintsTable(fixture.model, true);
        DriveCommandPrompts script;
        script.answers[QStringLiteral("Red Time")] = c.answer;
        ExcludeRedTimes(fixture.model, lock, script.prompts());
        const std::string answer = c.answer.value_or(QStringLiteral("(cancelled)")).toStdString();
        EXPECT_EQ(list(), c.expected) << answer;
        // Only the two ended stints are compared, because list() shows a running stint with dashes
        // and the query does not.
        EXPECT_EQ(rows().mid(0, 2), c.expected.mid(0, 2)) << answer;
    }
    // The end time of day moved back by 600 s.
    DriveCommandPrompts script;
    script.answers[QStringLiteral("Red Time")] = QStringLiteral("1:30:00");
    car().Stints.clear();
    Stint("Ann", 1, 10, 0, 6000);
    ExcludeRedTimes(fixture.model, lock, script.prompts());
    // The end went from 6000 s to 5400 s, so the time of day has to move by 600 s as well. The
    // difference is in days and is turned into seconds, with a small tolerance for floating point.
    EXPECT_NEAR((1.0 + 6000.0 / 86400.0 - car().Stints.first().EndTOD) * 86400.0, 600.0, 1e-6);
}

// While a replay is shown the live stints are cut and the table follows them.
TEST_F(StintCleanUpTest, ExcludeRedTimesDuringAReplayEditsTheLiveStints)
{
    Stint("Ann", 1, 10, 0, 6000);
    SyncStintsTable(fixture.model, true);
    RaceModel& model = fixture.model;
    // The replay gets its own copy of the cars and is made active before the views are pointed, so
    // the views show the replay. car() still reads the live list, which is where the cut is
    // expected.
    model.ReplayState.Competitors = model.CompetitorList;
    model.ReplayState.Active = true;
    PointViews(model);
    DriveCommandPrompts script;
    script.answers[QStringLiteral("Red Time")] = QStringLiteral("1:30:00");
    EXPECT_EQ(ExcludeRedTimes(model, lock, script.prompts()), 1);
    EXPECT_EQ(list(), QStringList{"0|5400|10|Ann"});
    EXPECT_EQ(rows(), QStringList{"0|5400|10|Ann"});
}

// Reset Stints writes the session's rows anew from the lists.
TEST_F(StintCleanUpTest, ResetStintsWritesTheRowsFromTheLists)
{
    Stint("Ann", 1, 10, 0, 6000);
    SyncStintsTable(fixture.model, true);
    // The driver's new name and Bob's stint are changed in the list only, so the table is out of
    // date until the reset.
    car().Stints.first().DriverName = QStringLiteral("Ann B");
    Stint("Bob", 10, 20, 6000, 7000);
    ResetStints(fixture.model, lock);
    EXPECT_EQ(rows(), (QStringList{"0|6000|10|Ann B", "6000|7000|20|Bob"}));
}

// The drive-times table of a race at 1 h of 2 h: a car whose drivers drove 2880 s stays, one with
// 2879 s goes. The rated drivers are saved as classifications.
TEST(DriveTimeCommands, FilterAndClassificationsReadTheReportRows)
{
    TestDatabaseModel fixture;
    ScopedDataFolder data;
    ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("filter.abs")));
    fixture.model.CurrentSession.SessionCode = QStringLiteral("R1");
    fixture.model.CurrentSession.TimeDivisor = 1;
    // One hour has been driven of a race of two, both in seconds.
    fixture.model.ViewSession.ElapsedSeconds = 3600;
    fixture.model.ViewSession.SessionLength = 7200;
    SqlTable& t = *fixture.db.StintsTable;
    t.open();
    // Car 7 reaches 2880 s only as the sum of its two drivers, 1440 + 1440, so the filter has to
    // add up a car's rows.
    const struct
    {
        const char* car;
        const char* driver;
        int64_t from, to; // seconds
    } stints[] = {{"7", "Ann", 0, 1440}, {"7", "Bob", 1440, 2880}, {"8", "Cid", 0, 2879}};
    for (const auto& s : stints) {
        t.insert();
        t.setField(u"SessionCode", QStringLiteral("R1"));
        t.setField(u"Number", QString::fromLatin1(s.car));
        t.setField(u"DriverName", QString::fromLatin1(s.driver));
        t.setField(u"StartTime", qint64(s.from * 1000));
        t.setField(u"EndTime", qint64(s.to * 1000));
        t.setField(u"Status", QStringLiteral("COMPLETED"));
        t.post();
    }
    // Bob's rating is his category in car 7.
    TCompetitorInfo& seven = fixture.model.CompetitorList[FindCompetitor(fixture.model, "7", true)];
    seven.Drivers.append(TTeamDriver{});
    seven.Drivers.last().FullName = QStringLiteral("Bob");
    seven.Drivers.last().Category = QStringLiteral("Gold");
    // The table is given this lock, so it is declared first and outlives the table.
    std::mutex lock;
    DriveTimesTable table(fixture.model, fixture.db, lock);
    DriveTimesOptions options;
    options.ClassColorsFile = data.Path(QStringLiteral("ClassColors.ini"));
    table.Refresh({"7", "8"}, options);
    // After 3600 s of racing 2880 s are enough and 2879 s are not. One second less of racing
    // lowers the demand just far enough for car 8 to pass too.
    EXPECT_EQ(CarsDrivenEnough(table, {"7", "8"}, 3600, 7200), QStringList{"7"});
    EXPECT_EQ(CarsDrivenEnough(table, {"7", "8"}, 3599, 7200), (QStringList{"7", "8"}));

    IniFile saved(data.Path(QStringLiteral("Saved.txt")));
    // Bob is the only driver with a category, so one entry is saved, and Ann and Cid do not appear
    // in the file.
    EXPECT_EQ(SaveDriverClassifications(table.RatedDrivers(), saved), 1);
    EXPECT_EQ(saved.ReadSectionValues(QStringLiteral("Driver Classification")), QStringList{"Bob=Gold"});
    table.Drop();
}

} // namespace
