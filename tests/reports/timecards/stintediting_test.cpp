#include "feed/feedinput.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/stintedits.h"
#include "model/stints.h"
#include "reports/timecards/core/stintediting.h"
#include "reports/timecards/core/stintreporttable.h"
#include "sessiondb/restoretestdb.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/stintrows.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <deque>

namespace {

class StintEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.dir.isValid());
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("edits.abs")));
        ModelBuildParams params;
        params.cars = 3;
        params.laps = 40;
        params.pitStops = 2;
        BuildRaceModel(fixture.model, params);
        fixture.model.CurrentSession.StartTimeOfDay = 10 * 3600 * 1000;
        table = std::make_unique<StintReportTable>(fixture.model, fixture.db, input.InputLock, true, 1);
        table->CarListText = QStringLiteral("1");
        ASSERT_TRUE(table->RefreshStintTimes({}));
        SyncStintsTable(fixture.model, true);
    }

    TCompetitorInfo& car() { return fixture.model.CompetitorList[FindCompetitor(fixture.model, "1", false)]; }
    StintRowKey key(int stint)
    {
        const TStint& s = car().Stints.at(stint);
        return {car().Number, stint, s.StartLap, s.EndLap, s.DriverName};
    }
    // Prompts answered from `answers` in turn (a null answer or none left: the prefilled text
    // confirmed); the prompt numbered `cancelAt` (from 0) is cancelled.
    StintEditPrompts prompts()
    {
        StintEditPrompts p;
        p.input = [this](const QString&, const QString& prompt, const QString& value) -> std::optional<QString> {
            asked << prompt;
            prefills << value;
            if (cancelAt == asked.size() - 1)
                return std::nullopt;
            if (answers.empty())
                return value;
            const QString answer = answers.front();
            answers.pop_front();
            return answer.isNull() ? value : answer;
        };
        p.message = [this](const QString& text) { messages << text; };
        p.yesNo = [this](const QString&, const QString& text) {
            asked << text;
            return yes;
        };
        return p;
    }
    StintEditing editing()
    {
        StintEditing e(fixture.model, input, *table);
        return e;
    }
    // The current session's Stints rows and the car's stint lists, in the same form.
    QStringList storedRows()
    {
        return QueryRowTexts(fixture.db.Session, "SELECT Number, DriverName, StartLap, StartTime FROM Stints WHERE "
                                                 "SessionCode = '" +
                                                     fixture.model.CurrentSession.SessionCode.toUtf8() +
                                                     "' ORDER BY IDX");
    }
    QStringList listedStints()
    {
        QStringList rows;
        for (const TCompetitorInfo& c : fixture.model.CompetitorList)
            for (const TStint& s : c.Stints)
                rows << QStringLiteral("%1|%2|%3|%4").arg(c.Number, s.DriverName).arg(s.StartLap).arg(s.StartTime);
        return rows;
    }
    int64_t hours(double h) { return int64_t(h * 3600 * 1000); }
    // The time-of-day answer for a session time.
    QString todText(int64_t elapsed)
    {
        return editing().TimeText(fixture.model.CurrentSession.StartTimeOfDay + elapsed);
    }
    // A car's stints as "driver|start lap|end lap|start time|end time|start time of day|end time of day".
    static QStringList stintTexts(const TCompetitorInfo& c)
    {
        QStringList texts;
        for (const TStint& s : c.Stints)
            texts << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                         .arg(s.DriverName)
                         .arg(s.StartLap)
                         .arg(s.EndLap)
                         .arg(s.StartTime)
                         .arg(s.EndTime)
                         .arg(s.StartTOD, 0, 'f', 9)
                         .arg(s.EndTOD, 0, 'f', 9);
        return texts;
    }

    TestDatabaseModel fixture;
    FeedInput input;
    std::unique_ptr<StintReportTable> table;
    std::deque<QString> answers;
    int cancelAt = -1;
    QStringList asked;
    QStringList prefills;
    QStringList messages;
    bool yes = true;
};

TEST_F(StintEditingTest, EditAsksItsQuestionsInOrder)
{
    const TStint s = car().Stints[1];
    editing().Edit(key(1), QString(), prompts());
    EXPECT_EQ(asked,
              (QStringList{"StartLap", QStringLiteral("TOD Start Time (Pit Out for Lap %1)").arg(s.StartLap), "Driver",
                           "EndLap", QStringLiteral("TOD End Time (Pit In for Lap %1)").arg(s.EndLap)}));
    // Answers left as prefilled change nothing.
    EXPECT_EQ(car().Stints[1].StartLap, s.StartLap);
    EXPECT_EQ(car().Stints[1].StartTime, s.StartTime);
    EXPECT_EQ(car().Stints[1].EndTime, s.EndTime);
    asked.clear();
    editing().Edit(key(1), "Elapsed_IN", prompts());
    EXPECT_EQ(asked,
              (QStringList{"StartLap", QStringLiteral("Elapsed Start Time (Pit Out for Lap %1)").arg(s.StartLap)}));
    asked.clear();
    editing().Edit(key(1), "Lap_OUT", prompts());
    EXPECT_EQ(asked, (QStringList{"EndLap", QStringLiteral("TOD End Time (Pit In for Lap %1)").arg(s.EndLap)}));
}

// A changed start lap prefills the time with the car's pit-out crossing on that lap when there is
// one; else the stint's own time stays the default.
TEST_F(StintEditingTest, PitOutCrossingPrefillsTheStartTime)
{
    RaceModel& model = fixture.model;
    int32_t pitLap = -1;
    for (int32_t lap = 1; lap < car().LapTimes.size() && pitLap < 0; ++lap)
        if (LapLineCrossing(car(), lap, model.PitOutLineIndex) && lap != car().Stints[1].StartLap)
            pitLap = lap;
    ASSERT_GT(pitLap, 0);
    StintEditing e = editing();
    const QString own = e.TimeText(car().Stints[1].StartTime);
    struct Case
    {
        const char* what;
        int32_t lap;
        int line;
        bool crossing;
    };
    int32_t noCrossing = pitLap + 1;
    while (LapLineCrossing(car(), noCrossing, model.PitOutLineIndex))
        ++noCrossing;
    const Case cases[] = {
        {"crossing", pitLap, model.PitOutLineIndex, true},
        {"no pit-out line", pitLap, -1, false},
        {"lap outside the laps", int32_t(car().LapTimes.size()) + 5, model.PitOutLineIndex, false},
        {"no crossing on the lap", noCrossing, model.PitOutLineIndex, false},
    };
    const int line = model.PitOutLineIndex;
    for (const Case& c : cases) {
        model.PitOutLineIndex = c.line;
        prefills.clear();
        // The lap typed, then a time that is no time: nothing changes.
        answers = {QString::number(c.lap), QStringLiteral("no time")};
        const QList<TStint> before = car().Stints;
        e.Edit(key(1), "Elapsed_IN", prompts());
        ASSERT_EQ(prefills.size(), 2) << c.what;
        const QString expected = c.crossing ? e.TimeText(*LapLineCrossing(car(), c.lap, line)) : own;
        EXPECT_EQ(prefills[1], expected) << c.what;
        EXPECT_EQ(car().Stints[1].StartTime, before[1].StartTime) << c.what;
        // Put back for the next case.
        car().Stints = before;
    }
    model.PitOutLineIndex = line;
    // Each time that is no time says so; the lap beyond the stint's end lap is refused too.
    EXPECT_EQ(messages.filter(QStringLiteral("is not a time")).size(), 4);
}

// A time of day before the session's start time of day is on the next day, in the editor and in
// the insert.
TEST_F(StintEditingTest, TimeOfDayBeforeTheSessionStartIsTheNextDay)
{
    const int32_t lap = car().Stints[2].StartLap;
    answers = {QString(), QStringLiteral("9:00:00")};
    editing().Edit(key(2), "TOD_IN", prompts());
    EXPECT_EQ(car().Stints[2].StartTime, hours(23));
    EXPECT_EQ(car().Stints[2].StartLap, lap);

    asked.clear();
    answers = {QString(), QStringLiteral("9:30:00"), QStringLiteral("Ann"), QString(), QString()};
    ASSERT_TRUE(editing().Insert(key(2), prompts()));
    ASSERT_EQ(car().Stints.size(), 4);
    EXPECT_EQ(car().Stints[3].StartTime, hours(23.5));
    EXPECT_EQ(car().Stints[3].DriverName, "Ann");
    EXPECT_EQ(asked[0], QStringLiteral("StartLap (>%1)").arg(lap));
}

// A question cancelled, at any step of an insert or an edit, changes nothing: no stint is inserted,
// no stint or neighbour is rewritten, no Stints row changes.
TEST_F(StintEditingTest, ACancelledQuestionChangesNothing)
{
    const QList<TStint> before = car().Stints;
    const QStringList rows = storedRows();
    const TStint first = before[0];
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        asked.clear();
        cancelAt = step;
        answers = {QString::number(first.StartLap + 2), todText(first.StartTime + 60000), QStringLiteral("Ann"),
                   QString(), QString()};
        EXPECT_FALSE(editing().Insert(key(0), prompts()));
        EXPECT_EQ(asked.size(), step + 1);
        EXPECT_EQ(car().Stints, before);
        EXPECT_EQ(storedRows(), rows);
        asked.clear();
        answers = {QString::number(first.StartLap + 1), todText(first.StartTime + 60000), QStringLiteral("Ann"),
                   QString(), QString()};
        EXPECT_FALSE(editing().Edit(key(1), QString(), prompts()));
        EXPECT_EQ(car().Stints, before);
        EXPECT_EQ(storedRows(), rows);
    }
    EXPECT_TRUE(messages.isEmpty());
    // Every question confirmed as it stands: a copy at the same start lap would cut the stint it
    // is copied from back to before its start, so nothing is inserted and the user is told.
    cancelAt = -1;
    answers.clear();
    EXPECT_FALSE(editing().Insert(key(0), prompts()));
    EXPECT_EQ(car().Stints, before);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(StintEditingTest, BadAnswersChangeNothing)
{
    const TStint s = car().Stints[1];
    // A lap that is no whole number leaves the lap; a time that is no time leaves it with a message.
    answers = {QStringLiteral("1.5"), QStringLiteral("abc")};
    editing().Edit(key(1), "Elapsed_IN", prompts());
    EXPECT_EQ(car().Stints[1].StartLap, s.StartLap);
    EXPECT_EQ(car().Stints[1].StartTime, s.StartTime);
    EXPECT_EQ(messages.size(), 1);
    // An end lap before the start lap is refused with a message.
    answers = {QString::number(s.StartLap - 1), QString()};
    EXPECT_FALSE(editing().Edit(key(1), "Elapsed_OUT", prompts()));
    EXPECT_EQ(car().Stints[1].EndLap, s.EndLap);
    EXPECT_EQ(messages.size(), 2);
    // A stale row names no stint.
    StintRowKey stale = key(1);
    stale.Driver = QStringLiteral("Someone Else");
    asked.clear();
    EXPECT_FALSE(editing().Edit(stale, QString(), prompts()));
    EXPECT_TRUE(asked.isEmpty());
}

// After an edit, an insert and deletes the current session's Stints rows are the stint lists, one
// row per stint.
TEST_F(StintEditingTest, StintsRowsFollowEveryChange)
{
    EXPECT_EQ(storedRows(), listedStints());
    answers = {QStringLiteral("Zed")};
    ASSERT_TRUE(editing().Edit(key(0), "Driver", prompts()));
    EXPECT_EQ(car().Stints[0].DriverName, "Zed");
    EXPECT_EQ(storedRows(), listedStints());
    const TStint first = car().Stints[0];
    answers = {QString::number(first.StartLap + 2), todText(first.StartTime + 60000)};
    ASSERT_TRUE(editing().Insert(key(0), prompts()));
    EXPECT_EQ(car().Stints.size(), 4);
    EXPECT_EQ(storedRows(), listedStints());
    // No: nothing is deleted, the rows are still rewritten.
    yes = false;
    EXPECT_FALSE(editing().Delete(key(1), prompts()));
    EXPECT_EQ(car().Stints.size(), 4);
    EXPECT_EQ(asked.last(), QStringLiteral("Delete Stint for Car #1 from Lap %1 to Lap %2.")
                                .arg(car().Stints[1].StartLap)
                                .arg(car().Stints[1].EndLap));
    yes = true;
    ASSERT_TRUE(editing().Delete(key(1), prompts()));
    EXPECT_EQ(car().Stints.size(), 3);
    EXPECT_EQ(storedRows(), listedStints());
    EXPECT_FALSE(editing().Delete(StintRowKey{QStringLiteral("99"), 0, 1, 2, QString()}, prompts()));
    EXPECT_EQ(storedRows(), listedStints());
    // The report's table holds the stints as they are now.
    EXPECT_EQ(table->Table()->rowCount(), car().Stints.size());
}

// After an edit, an insert and a delete, a restore of the same database gives back the stint
// lists (two stints of one start lap included), and another session's Stints rows stay as they
// were.
TEST_F(StintEditingTest, RestoreGivesBackTheEditedStints)
{
    RaceModel& model = fixture.model;
    const QString code = model.CurrentSession.SessionCode;
    RestoreTestDatabase::Insert(
        fixture.db.SessionInfoTable,
        {{"SessionCode", code}, {"RunType", "R"}, {"StartDateTime", model.CurrentSession.StartDateTime}});
    RestoreTestDatabase::Insert(fixture.db.SessionInfoTable,
                                {{"SessionCode", "OLD"}, {"RunType", "P"}, {"StartDateTime", 40000.5}});
    for (const TCompetitorInfo& c : model.CompetitorList)
        RestoreTestDatabase::Insert(fixture.db.CompetitorsTable, {{"SessionCode", code}, {"Number", c.Number}});
    for (const char* driver : {"Old One", "Old Two"})
        RestoreTestDatabase::Insert(fixture.db.StintsTable, {{"SessionCode", "OLD"},
                                                             {"Number", car().Number},
                                                             {"DriverName", driver},
                                                             {"StartLap", 1},
                                                             {"EndLap", 5},
                                                             {"StartTime", 1000},
                                                             {"EndTime", 9000}});
    const QByteArray otherSql = "SELECT * FROM Stints WHERE SessionCode = 'OLD' ORDER BY IDX";
    const QStringList other = QueryRowTexts(fixture.db.Session, otherSql);
    ASSERT_EQ(other.size(), 2);

    // The first stint's driver, a stint behind the second one, a stint of the second stint's start
    // lap (as a feed can leave one) and the first stint of the second car deleted.
    answers = {QStringLiteral("Zed")};
    ASSERT_TRUE(editing().Edit(key(0), "Driver", prompts()));
    const TStint second = car().Stints[1];
    answers = {QString::number(second.StartLap + 1), todText(second.StartTime + hours(0.1)), QStringLiteral("Newcomer"),
               QString(), QString()};
    ASSERT_TRUE(editing().Insert(key(1), prompts()));
    ASSERT_EQ(car().Stints.size(), 4);
    {
        TStint twin = car().Stints[1];
        twin.DriverName = QStringLiteral("Twin");
        car().Stints.insert(2, twin);
        SyncStintsTable(model, true);
    }
    ASSERT_EQ(car().Stints[2].StartLap, car().Stints[1].StartLap);
    TCompetitorInfo& two = model.CompetitorList[FindCompetitor(model, "2", false)];
    const qsizetype twoStints = two.Stints.size();
    ASSERT_TRUE(editing().Delete(
        {two.Number, 0, two.Stints[0].StartLap, two.Stints[0].EndLap, two.Stints[0].DriverName}, prompts()));
    ASSERT_EQ(two.Stints.size(), twoStints - 1);

    RaceModel back;
    back.Database = &fixture.db;
    const RestoreResult result = LoadSessionFromDatabase(back, nullptr, false, model.CurrentSession.StartDateTime);
    ASSERT_TRUE(result.Restored);
    for (const TCompetitorInfo& c : model.CompetitorList) {
        const int i = FindCompetitor(back, c.Number, false);
        ASSERT_GE(i, 0) << c.Number.toStdString();
        EXPECT_EQ(stintTexts(back.CompetitorList[i]), stintTexts(c)) << c.Number.toStdString();
    }
    EXPECT_EQ(QueryRowTexts(fixture.db.Session, otherSql), other);
}

} // namespace
