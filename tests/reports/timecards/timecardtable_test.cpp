#include "feed/feedinput.h"
#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/core/timecardtable.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/feedtext.h"
#include "support/generatedrace.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TimeCardTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.dir.isValid());
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("cards.abs")));
    }

    // A race of `cars` cars ("1" ...) of `laps` laps, 2.5-mile laps, four sections ("S1" .. "S3" and
    // the pit lane "PIT").
    void build(int cars, int laps)
    {
        ModelBuildParams params;
        params.cars = cars;
        params.laps = laps;
        params.pitStops = 1;
        BuildRaceModel(fixture.model, params);
    }

    TimeCardTable& card(int tag = 1)
    {
        cards.push_back(std::make_unique<TimeCardTable>(fixture.model, fixture.db, input, tag));
        return *cards.back();
    }

    // The card's rows as "Car|Lap", or with `columns` those columns, ordered by car and elapsed time.
    QStringList rows(TimeCardTable& c, const QByteArray& columns = "Car, Lap")
    {
        if (!c.Table())
            return {};
        return QueryRowTexts(fixture.db.Session, "SELECT " + columns + " FROM temp." +
                                                     QuoteSqlName(c.Table()->name()).toUtf8() +
                                                     " ORDER BY Car, ElapsedTime, rowid");
    }
    QStringList carsOnCard(TimeCardTable& c)
    {
        return QueryRowTexts(fixture.db.Session, "SELECT DISTINCT Car FROM temp." +
                                                     QuoteSqlName(c.Table()->name()).toUtf8() + " ORDER BY Car");
    }
    // A column of the row of car `car`, lap `lap`.
    QVariant value(TimeCardTable& c, const QString& car, int lap, const QString& column)
    {
        ReportTable& t = *c.Table();
        t.setFilter({{QStringLiteral("Car"), ReportCondition::Op::Equal, car},
                     {QStringLiteral("Lap"), ReportCondition::Op::Equal, lap}});
        const QVariant v = t.first() ? t.field(column) : QVariant(QStringLiteral("no row"));
        t.clearFilter();
        return v;
    }

    TCompetitorInfo& car(const QString& number)
    {
        const int index = FindCompetitor(fixture.model, number, false);
        EXPECT_GE(index, 0) << number.toStdString();
        return fixture.model.CompetitorList[index];
    }

    TestDatabaseModel fixture;
    FeedInput input;
    std::vector<std::unique_ptr<TimeCardTable>> cards; // freed before the database
    void TearDown() override { cards.clear(); }
};

TEST_F(TimeCardTableTest, CarListsNameTheCarsShown)
{
    build(3, 2);
    car(QStringLiteral("3")).Number = QStringLiteral("P3");
    fixture.model.CompetitorNumbers.Rebuild(fixture.model.CompetitorList);
    const struct
    {
        const char* list;
        QStringList cars;
    } cases[] = {
        {"1,2", {"1", "2"}}, {"1 2", {"1", "2"}}, {"1, 2", {"1", "2"}},
        {"1,", {"1"}},       {",,2", {"2"}},      {"", {"1", "2"}}, // every car not starting with "P"
    };
    int tag = 1;
    for (const auto& c : cases) {
        TimeCardTable& t = card(tag++);
        t.RefreshTimeCard(QString::fromLatin1(c.list));
        EXPECT_EQ(carsOnCard(t), c.cars) << c.list;
        EXPECT_EQ(t.Cars(), c.cars) << c.list;
        EXPECT_EQ(t.Options.ShowAllCars, *c.list == 0) << c.list;
    }
    EXPECT_EQ(TimeCardCarNumbers(QStringLiteral(" 12 ,34,, 56")), (QStringList{"12", "34", "56"}));
}

TEST_F(TimeCardTableTest, RefreshAddsOnlyNewLaps)
{
    build(2, 5);
    TimeCardTable& t = card();
    t.RefreshTimeCard(QStringLiteral("1"));
    EXPECT_EQ(rows(t).size(), 5);

    QList<TLapTimes>& laps = car(QStringLiteral("1")).LapTimes;
    TLapTimes sixth = laps[5];
    sixth.Lap = 6;
    sixth.ElapsedTime += sixth.LapTime;
    laps.insert(6, sixth);
    t.RefreshTimeCard(QStringLiteral("1"));
    EXPECT_EQ(rows(t).size(), 6);
    t.RefreshTimeCard(QStringLiteral("1"));
    EXPECT_EQ(rows(t).size(), 6);
    EXPECT_EQ(rows(t).last(), QStringLiteral("1|6"));
}

TEST_F(TimeCardTableTest, LapWithoutElapsedTimeTakesItFromTheTimeOfDayOnce)
{
    build(1, 3);
    TSessionInfo& session = fixture.model.CurrentSession;
    TLapTimes& lap = car(QStringLiteral("1")).LapTimes[2];
    const int64_t elapsed = lap.ElapsedTime;
    lap.ElapsedTime = 0;
    lap.TimeOfDay = session.StartTimeOfDay + elapsed;

    TimeCardTable& t = card();
    t.RefreshTimeCard(QStringLiteral("1"));
    EXPECT_EQ(car(QStringLiteral("1")).LapTimes[2].ElapsedTime, elapsed);
    EXPECT_EQ(rows(t).size(), 3);

    session.StartTimeOfDay -= 5000; // a second pass would give another elapsed time
    t.RefreshTimeCard(QStringLiteral("1"));
    EXPECT_EQ(car(QStringLiteral("1")).LapTimes[2].ElapsedTime, elapsed);
    EXPECT_EQ(rows(t).size(), 3);
}

TEST_F(TimeCardTableTest, UnknownOrHostileNumbersAddNoRows)
{
    build(2, 2);
    const int carsBefore = int(fixture.model.CompetitorList.size());
    TimeCardTable& t = card();
    for (const char* list : {"99", "1' OR '1'='1", "\"1\"\"; DROP TABLE SessionLog; --\""})
        t.RefreshTimeCard(QString::fromLatin1(list));
    EXPECT_TRUE(rows(t).isEmpty());
    EXPECT_EQ(fixture.model.CompetitorList.size(), carsBefore);
    EXPECT_TRUE(fixture.db.Session.tableExists(fixture.db.SessionLogTable->tableName(),
                                               fixture.db.SessionLogTable->schemaName()));
}

TEST_F(TimeCardTableTest, LapValuesFollowTheSessionAndTheTrack)
{
    build(1, 4);
    RaceModel& m = fixture.model;
    m.CurrentSession.TimeDivisor = 1;
    m.CurrentSession.TrackLength = 2.5;
    m.CurrentSession.Metric = true;
    QList<TLapTimes>& laps = car(QStringLiteral("1")).LapTimes;
    for (int l = 1; l <= 4; ++l)
        laps[l].Status = QStringLiteral("T");
    laps[2].Status = QStringLiteral("P");
    laps[1].LapTime = 45000;
    const int s1 = 0;
    const int s2 = 1;
    ASSERT_EQ(m.TrackModel.Sections[s1].Name, QStringLiteral("S1"));
    laps[1].Sections[s1].SectionTime = 3600000; // an hour: no value
    laps[2].Sections[s1].SectionTime = 3599998;
    m.TrackModel.Sections[s2].Kind = QStringLiteral("T");
    laps[1].Sections[s2].SectionTime = 20000;
    const double s2Length = m.TrackModel.Sections[s2].Length;
    ASSERT_GT(s2Length, 0);

    TimeCardTable& t = card();
    t.RefreshTimeCard(QStringLiteral("1"));
    const QString one = QStringLiteral("1");
    EXPECT_EQ(value(t, one, 1, QStringLiteral("LSP")).toInt(), 1); // the lap index before any "P" lap
    EXPECT_EQ(value(t, one, 2, QStringLiteral("LSP")).toInt(), 2);
    EXPECT_EQ(value(t, one, 3, QStringLiteral("LSP")).toInt(), 1); // after the "P" lap
    EXPECT_EQ(value(t, one, 4, QStringLiteral("LSP")).toInt(), 2);
    EXPECT_NEAR(value(t, one, 1, QStringLiteral("Speed")).toDouble(), 321.8688, 1e-9);
    EXPECT_TRUE(value(t, one, 1, QStringLiteral("S1")).isNull());
    EXPECT_DOUBLE_EQ(value(t, one, 2, QStringLiteral("S1")).toDouble(), 3599.998);
    EXPECT_NEAR(value(t, one, 1, QStringLiteral("S2")).toDouble(), s2Length * 3600000.0 / 20000 * 1.609344, 1e-9);
    EXPECT_EQ(value(t, one, 1, QStringLiteral("LapTime")).toDouble(), 45.0);

    // Show as Speed makes every section with a length a speed.
    t.Options.ShowAsSpeed = true;
    t.Rebuild();
    const double s1Length = m.TrackModel.Sections[s1].Length;
    EXPECT_NEAR(value(t, one, 2, QStringLiteral("S1")).toDouble(), s1Length * 3600000.0 / 3599998 * 1.609344, 1e-9);
}

TEST_F(TimeCardTableTest, SectionAddedAfterTheTableWasMadeGetsAColumnAtRebuild)
{
    build(1, 2);
    TimeCardTable& t = card();
    t.RefreshTimeCard(QStringLiteral("1"));
    TSectionData added = fixture.model.TrackModel.Sections[0];
    added.Name = QStringLiteral("S9");
    fixture.model.TrackModel.Sections.append(added);
    for (TLapTimes& lap : car(QStringLiteral("1")).LapTimes)
        if (!lap.Sections.isEmpty())
            lap.Sections.append(lap.Sections[0]);
    TLapTimes third = car(QStringLiteral("1")).LapTimes[2];
    third.Lap = 3;
    third.ElapsedTime += third.LapTime;
    car(QStringLiteral("1")).LapTimes.insert(3, third);

    t.RefreshTimeCard(QStringLiteral("1"));
    EXPECT_EQ(rows(t).size(), 3);
    EXPECT_FALSE(t.Table()->table().hasColumn(u"S9"));
    t.Rebuild();
    EXPECT_EQ(rows(t).size(), 3);
    EXPECT_FALSE(value(t, QStringLiteral("1"), 3, QStringLiteral("S9")).isNull());
}

TEST_F(TimeCardTableTest, SessionSummaryRowsBelongToOneCarCards)
{
    build(12, 3);
    RaceModel& m = fixture.model;
    const QByteArray summary = "SELECT Car FROM temp.%1 WHERE Car IN ('BTL','VsTL','P1TL','VsP1TL','P1BL','VsP1BL') "
                               "ORDER BY rowid";
    auto summaryRows = [&](TimeCardTable& c) {
        return QueryRowTexts(fixture.db.Session,
                             QByteArray(summary).replace("%1", QuoteSqlName(c.Table()->name()).toUtf8()));
    };

    TimeCardTable& one = card(1);
    one.Options.IncludeSessionSummary = true;
    one.RefreshTimeCard(QStringLiteral("3"));
    EXPECT_EQ(summaryRows(one), (QStringList{"BTL", "VsTL", "P1TL", "VsP1TL", "P1BL", "VsP1BL"}));
    one.RefreshTimeCard(QStringLiteral("3")); // rewritten, not added
    EXPECT_EQ(summaryRows(one).size(), 6);
    const TCompetitorInfo& leader = m.CompetitorList[m.MainOrder[1].CompetitorIndex];
    EXPECT_EQ(value(one, QStringLiteral("P1BL"), leader.BestLap.Lap, QStringLiteral("P")).toInt(), leader.Position);

    TimeCardTable& two = card(2);
    two.Options.IncludeSessionSummary = true;
    two.RefreshTimeCard(QStringLiteral("3,4"));
    EXPECT_TRUE(summaryRows(two).isEmpty());

    m.MainOrder.resize(1); // no leader
    TimeCardTable& noLeader = card(3);
    noLeader.Options.IncludeSessionSummary = true;
    noLeader.RefreshTimeCard(QStringLiteral("3"));
    EXPECT_EQ(summaryRows(noLeader), (QStringList{"BTL", "VsTL"}));
}

TEST_F(TimeCardTableTest, SortingByPositionIsByItsNumber)
{
    build(12, 2);
    TimeCardTable& t = card();
    t.RefreshTimeCard(QString());
    ReportTable& table = *t.Table();
    table.sortBy(QStringLiteral("P"));
    table.setFilter({{QStringLiteral("P"), ReportCondition::Op::In, QVariantList{2, 10}}});
    QStringList order;
    for (bool more = table.first(); more; more = table.next())
        if (order.isEmpty() || order.last() != table.field(u"P").toString())
            order << table.field(u"P").toString();
    EXPECT_EQ(order, (QStringList{"2", "10"}));
}

TEST_F(TimeCardTableTest, CaptionNamesTheCarsAndTheSession)
{
    build(3, 2);
    TSessionInfo& s = fixture.model.CurrentSession;
    s.EventName = QStringLiteral("Enduro");
    s.TrackName = QStringLiteral("Ring");
    s.SessionCode = QStringLiteral("R1");
    s.ElapsedSeconds = 65.5;
    TimeCardTable& t = card();
    t.RefreshTimeCard(QStringLiteral("1,2"));
    t.Refresh();
    EXPECT_EQ(t.Caption(), QStringLiteral("Time Card for:  1  2 [Enduro-Ring R1 at 1:05.500]"));
    t.RefreshTimeCard(QString());
    EXPECT_EQ(t.Caption(), QStringLiteral("Time Card for all cars [Enduro-Ring R1 at 1:05.500]"));
}

TEST_F(TimeCardTableTest, ReopenedDatabaseRebuildsTheCard)
{
    build(2, 3);
    TimeCardTable& t = card();
    t.RefreshTimeCard(QStringLiteral("1,2"));
    ASSERT_EQ(rows(t).size(), 6);
    ASSERT_TRUE(OpenTestSessionDatabase(fixture.db, fixture.dir.path(), QStringLiteral("cards.abs")));
    // The table ended with the old connection.
    EXPECT_FALSE(fixture.db.Session.tableExists(t.Table()->name(), QStringLiteral("temp")));

    ModelChangeSet changes;
    changes.markSession(SessionChangeDatabaseReopened);
    t.TickChanges(changes);
    EXPECT_EQ(rows(t).size(), 6);
    // A use before the tick finds a table made again rather than a closed handle.
    ASSERT_TRUE(OpenTestSessionDatabase(fixture.db, fixture.dir.path(), QStringLiteral("cards.abs")));
    t.RefreshTimeCard(QStringLiteral("1"));
    EXPECT_EQ(rows(t).size(), 3);
}

// Rows of the session log for the session-log mode.
class SessionLogCardTest : public TimeCardTableTest
{
protected:
    void addLog(const QString& number, int laps, int64_t elapsedMs, int64_t lapTimeMs,
                std::initializer_list<std::pair<const char16_t*, QVariant>> more = {})
    {
        SqlTable& log = *fixture.db.SessionLogTable;
        log.insert();
        log.setField(u"SessionCode", QStringLiteral("R"));
        log.setField(u"Number", number);
        log.setField(u"Laps", laps);
        log.setField(u"ElapsedTime", int(elapsedMs));
        log.setField(u"LapTime", int(lapTimeMs));
        log.setField(u"LapStatus", QStringLiteral("T"));
        log.setField(u"Status", QStringLiteral("Active"));
        for (const auto& [column, v] : more)
            log.setField(QStringView(column), v);
        log.post();
    }
};

TEST_F(SessionLogCardTest, LoggedLapsFollowTheSessionLogRules)
{
    build(2, 2);
    fixture.model.CurrentSession.TimeDivisor = 1;
    fixture.model.CurrentSession.TimeDigits = 3;
    addLog(QStringLiteral("12"), 1, 90000, 90000,
           {{u"LapsBLeader", 2}, {u"LapsBPrec", 0}, {u"TimeBPrec", 1500}, {u"TOD", qint64(90000) * 1000}});
    addLog(QStringLiteral("12"), 2, 181000, 91000,
           {{u"Status", QStringLiteral("Invalidated")}, {u"TimeBLeader", 12345}, {u"Rank", 3}});
    addLog(QStringLiteral("12"), 3, 272000, QVariant().toInt(), {{u"LapTime", QVariant()}}); // no lap time: no row
    const qsizetype carsBefore = fixture.model.CompetitorList.size();

    TimeCardTable& t = card();
    t.Options.IncludeInvalidatedLaps = true;
    const QString index = SessionLogCarIndexName(fixture.db.SessionLogTable->tableName());
    auto indexExists = [&] {
        SqlStatement q = fixture.db.Session.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
        q.bindText(1, index);
        return q.step();
    };
    EXPECT_FALSE(indexExists());
    t.RefreshTimeCard(QStringLiteral("12,99"));
    EXPECT_TRUE(indexExists());

    const QString car = QStringLiteral("12");
    EXPECT_EQ(rows(t, "Car, Lap, Diff, Gap, Status, TOD, P"),
              (QStringList{"12|1|2L|1.500|T|3600.0|-", "12|2|12.345|-|I|-|3"}));
    // The car with logged laps was made; the number without any was not.
    EXPECT_EQ(fixture.model.CompetitorList.size(), carsBefore + 1);
    EXPECT_LT(FindCompetitor(fixture.model, QStringLiteral("99"), false), 0);

    // Rows found again are updated in place.
    fixture.db.Session.exec("UPDATE " + QuoteSqlName(fixture.db.SessionLogTable->tableName()).toUtf8() +
                            " SET LapStatus = 'P' WHERE Laps = 1");
    t.RefreshTimeCard(car);
    EXPECT_EQ(rows(t, "Car, Lap, Status"), (QStringList{"12|1|P", "12|2|I"}));
}

// With every session's laps on the card (a merged database holds a qualifying and a race), each
// lap shows the section times of its own session, not those of the current session's lap of the
// same number.
TEST_F(SessionLogCardTest, LoggedLapsShowTheSectionTimesOfTheirOwnSession)
{
    build(2, 2);
    fixture.model.CurrentSession.TimeDivisor = 1;
    fixture.model.CurrentSession.SessionCode = QStringLiteral("R");
    ASSERT_EQ(fixture.model.TrackModel.Sections[0].Name, QStringLiteral("S1"));
    addLog(QStringLiteral("12"), 1, 90000, 90000, {{u"SessionCode", QStringLiteral("Q")}});
    addLog(QStringLiteral("12"), 1, 5090000, 95000);
    SqlTable& sections = *fixture.db.SectionLogTable;
    for (const auto& [session, time] : {std::pair{"Q", 31000}, std::pair{"R", 33000}}) {
        sections.insert();
        sections.setField(u"SessionCode", QString::fromLatin1(session));
        sections.setField(u"Number", QStringLiteral("12"));
        sections.setField(u"Section", QStringLiteral("S1"));
        sections.setField(u"Lap", 1);
        sections.setField(u"SectionTime", time);
        sections.post();
    }

    TimeCardTable& t = card();
    t.Options.IncludeInvalidatedLaps = true;
    t.RefreshTimeCard(QStringLiteral("12"));
    EXPECT_EQ(rows(t, "Car, Lap, LapTime, S1"), (QStringList{"12|1|90.0|31.0", "12|1|95.0|33.0"}));
}

// Two all-cars cards refreshed every 400 lines of a replayed race: one refreshed alone (each
// refresh looks at every lap), one handed the model's change set every 100 lines as the display
// tick does (a refresh looks again only at the cars named since). Both end with the rows of a
// card rebuilt once at the end.
TEST_F(TimeCardTableTest, IncrementalRefreshesHoldTheRowsOfOneRebuild)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const size_t total = FeedTextLines(GenerateRaceFeedText(settings)).size();
    std::unique_ptr<TimeCardTable> live;
    std::unique_ptr<TimeCardTable> ticked;
    size_t lines = 0;
    QStringList liveRows;
    QStringList tickedRows;
    QStringList rebuiltRows;
    ReplayGeneratedRace(settings, [&](RaceModel& model, std::string_view) {
        if (!live) {
            live = std::make_unique<TimeCardTable>(model, fixture.db, input, 1);
            ticked = std::make_unique<TimeCardTable>(model, fixture.db, input, 3);
        }
        ++lines;
        if (lines % 100 == 0 || lines == total)
            ticked->TickChanges(model.Changes.takeMarks());
        if (lines % 400 == 0 || lines == total) {
            live->RefreshTimeCard(QString());
            ticked->RefreshTimeCard(QString());
        }
        if (lines == total) {
            TimeCardTable rebuilt(model, fixture.db, input, 2);
            rebuilt.Rebuild();
            liveRows = rows(*live, "*");
            tickedRows = rows(*ticked, "*");
            rebuiltRows = rows(rebuilt, "*");
        }
        return true;
    });
    live.reset();
    ticked.reset();
    EXPECT_EQ(lines, total);
    EXPECT_GT(rebuiltRows.size(), 20 * 50);
    for (const QStringList* incremental : {&liveRows, &tickedRows}) {
        const char* which = incremental == &liveRows ? "refreshed alone" : "handed the change sets";
        ASSERT_EQ(incremental->size(), rebuiltRows.size()) << which;
        int shown = 0;
        for (qsizetype i = 0; i < incremental->size() && shown < 5; ++i)
            if ((*incremental)[i] != rebuiltRows[i]) {
                ++shown;
                ADD_FAILURE() << which << ": incremental " << (*incremental)[i].toStdString() << "\nrebuilt     "
                              << rebuiltRows[i].toStdString();
            }
    }
}

// A card handed the display's change sets reads every new lap, and looks again at the laps
// already on it only for a car a set named since (or when no set came since its last refresh).
TEST_F(TimeCardTableTest, ChangeSetsNameTheCarsWhoseLapsAreReadAgain)
{
    build(2, 3);
    TimeCardTable& t = card();
    t.RefreshTimeCard(QStringLiteral("1,2"));
    const int one = FindCompetitor(fixture.model, QStringLiteral("1"), false);
    auto driverOfLap2 = [&] { return value(t, QStringLiteral("1"), 2, QStringLiteral("Driver")).toString(); };

    // A lap added to car 2 and a driver changed on lap 2 of car 1, with a set that names neither.
    QList<TLapTimes>& laps = car(QStringLiteral("2")).LapTimes;
    TLapTimes fourth = laps[3];
    fourth.Lap = 4;
    fourth.ElapsedTime += fourth.LapTime;
    laps.insert(4, fourth);
    car(QStringLiteral("1")).LapTimes[2].DriverName = QStringLiteral("Second Driver");
    t.TickChanges(ModelChangeSet());
    t.RefreshTimeCard(QStringLiteral("1,2"));
    EXPECT_EQ(rows(t).size(), 7);
    EXPECT_NE(driverOfLap2(), QStringLiteral("Second Driver"));

    // The set of the next tick names car 1.
    ModelChangeSet named;
    named.markCar(one, CarChangeLaps);
    t.TickChanges(named);
    t.RefreshTimeCard(QStringLiteral("1,2"));
    EXPECT_EQ(driverOfLap2(), QStringLiteral("Second Driver"));

    // No set since the last refresh: every lap is looked at.
    car(QStringLiteral("1")).LapTimes[2].DriverName = QStringLiteral("Third Driver");
    t.RefreshTimeCard(QStringLiteral("1,2"));
    EXPECT_EQ(driverOfLap2(), QStringLiteral("Third Driver"));
    EXPECT_EQ(rows(t).size(), 7);
}

} // namespace
