#include "model/bestsections.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysisracekit.h"
#include "reports/analyses/core/bestlaptable.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/feedtext.h"
#include "support/generatedrace.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The rows of a best-lap table, `columns` joined by "|", in the order of `order`.
QStringList BestLapRows(SqlDatabase& db, BestLapTable& t, const QByteArray& columns,
                        const QByteArray& order = "Rank, IDX")
{
    if (!t.Table())
        return {};
    return QueryRowTexts(db, "SELECT " + columns + " FROM temp." + QuoteSqlName(t.Table()->name()).toUtf8() +
                                 " ORDER BY " + order);
}

class BestLapTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            OpenBuiltRace(fixture, QStringLiteral("bestlaps.abs"), {.cars = 8, .laps = 10, .classes = 2}));
        table.Options.ShowAll = true;
        table.Options.ExcludeOtherClasses = false;
    }

    RaceModel& model() { return fixture.model; }
    TCompetitorInfo& car(const QString& number)
    {
        const int index = FindCompetitor(model(), number, false);
        EXPECT_GE(index, 0) << number.toStdString();
        return model().CompetitorList[index];
    }
    int indexOf(const QString& number) { return FindCompetitor(model(), number, false); }
    // Distinct best laps to tell the cars' laps apart: car i's best lap takes 100000 + i, its
    // non-tow best lap 200000 + i.
    void distinctBestLaps()
    {
        for (int i = 1; i < model().CompetitorList.size(); ++i) {
            TCompetitorInfo& c = model().CompetitorList[i];
            c.BestLap.LapTime = 100000 + i;
            c.NonTowBestLap = c.BestLap;
            c.NonTowBestLap.LapTime = 200000 + i;
        }
    }
    QStringList rows(const QByteArray& columns, const QByteArray& order = "Rank, IDX")
    {
        return BestLapRows(fixture.db.Session, table, columns, order);
    }

    TestDatabaseModel fixture;
    BestLapTable table{fixture.model, fixture.db, nullptr};
};

// The reference lap by the options: the team car's class leader, the race's overall leader, P1,
// the non-tow leader, and the session's best sections when P1 cannot serve.
TEST_F(BestLapTableTest, ReferenceLapFollowsTheOptions)
{
    distinctBestLaps();
    model().SessionBestSections.LapTime = 12345;
    const int p1 = model().MainOrder[1].CompetitorIndex;
    const int other = model().MainOrder[3].CompetitorIndex;
    const int classLeader = [&] {
        const TCompetitorInfo& team = car(QStringLiteral("4"));
        return model().ClassTable[team.ClassIndex].LeaderIndex;
    }();
    ASSERT_GE(classLeader, 0);
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        int64_t expected;
    };
    const Case cases[] = {
        {"class leader under Exclude Other Classes",
         [&] {
             table.Options.ExcludeOtherClasses = true;
             model().ReferenceCompetitor = car(QStringLiteral("4"));
         },
         100000 + classLeader},
        {"the race's overall leader",
         [&] {
             model().ViewSession.RunType = QStringLiteral("R");
             model().OverallRankOrder[1].CompetitorIndex = other;
         },
         100000 + other},
        {"P1 outside a race",
         [&] {
             model().ViewSession.RunType = QStringLiteral("P");
             model().OverallRankOrder[1].CompetitorIndex = other;
         },
         100000 + p1},
        {"the non-tow leader under Tow Filter",
         [&] {
             table.Options.TowFilter = true;
             model().NonTowOrder = {TScoreboard{}, TScoreboard{other, 0}};
         },
         200000 + other},
        {"the session's best sections when P1 is no car", [&] { model().ViewOrder()[1].CompetitorIndex = 999; }, 12345},
        {"the session's best sections when P1's best lap lacks sections",
         [&] { model().CompetitorList[p1].BestLap.Sections.removeLast(); }, 12345},
        // A race met in progress: the leader's fast lap came before the program; its best holds
        // one hour in the lap and every section.
        {"the session's best sections when P1's best was never run",
         [&] {
             TLapTimes& best = model().CompetitorList[p1].BestLap;
             best.LapTime = OneHourTime(model().ViewSession);
             for (TSectionTimes& section : best.Sections)
                 section.SectionTime = best.LapTime;
         },
         12345},
    };
    for (const Case& c : cases) {
        const TArrayOfScoreboard order = model().ViewOrder();
        const TArrayOfScoreboard overall = model().OverallRankOrder;
        const TCompetitorInfo team = model().ReferenceCompetitor;
        const TLapTimes p1Best = model().CompetitorList[p1].BestLap;
        const TSessionInfo session = model().ViewSession;
        c.setUp();
        table.Refill();
        EXPECT_EQ(table.Error(), QString()) << c.what;
        EXPECT_EQ(table.ReferenceLap().LapTime, c.expected) << c.what;
        table.Options = BestLapOptions();
        table.Options.ShowAll = true;
        table.Options.ExcludeOtherClasses = false;
        model().ViewOrder() = order;
        model().OverallRankOrder = overall;
        model().ReferenceCompetitor = team;
        model().CompetitorList[p1].BestLap = p1Best;
        model().ViewSession = session;
        model().NonTowOrder.clear();
    }
}

// At a replayed moment the reference lap is that of the moment's overall (or non-tow) leader, not
// that of the live session's leader at its end.
TEST_F(BestLapTableTest, ReferenceLapAtAReplayedMomentIsThatMomentsLeaders)
{
    distinctBestLaps();
    const int liveLeader = model().MainOrder[1].CompetitorIndex;
    const int then = model().MainOrder[3].CompetitorIndex;
    model().CurrentSession.RunType = QStringLiteral("R");
    model().OverallRankOrder[1].CompetitorIndex = liveLeader;
    model().NonTowOrder = {TScoreboard{}, TScoreboard{liveLeader, 0}};
    TReplayState& moment = model().ReplayState;
    moment.Session = model().CurrentSession;
    moment.Competitors = model().CompetitorList;
    moment.MainOrder = model().MainOrder;
    moment.OverallRankOrder = model().OverallRankOrder;
    moment.OverallRankOrder[1].CompetitorIndex = then;
    moment.NonTowOrder = {TScoreboard{}, TScoreboard{then, 0}};
    moment.Active = true;
    PointViews(model());

    table.Refill();
    EXPECT_EQ(table.ReferenceLap().LapTime, 100000 + then);
    table.Options.TowFilter = true;
    table.Refill();
    EXPECT_EQ(table.ReferenceLap().LapTime, 200000 + then);
}

// Car mode: numbers padded to three characters (a longer number kept whole), the placeholder
// where the reference lap has no time for the section, a time of day of a day or more left
// empty, and the car's figures beside its best lap.
TEST_F(BestLapTableTest, CarModeRowsHoldTheBestLapAndTheCarsFigures)
{
    TCompetitorInfo& seven = car(QStringLiteral("7"));
    seven.LapTimes[seven.FastLap].TimeOfDay = 864000000;
    TCompetitorInfo& six = car(QStringLiteral("6"));
    six.LapTimes[six.FastLap].TimeOfDay = 863999999;
    car(QStringLiteral("8")).Number = QStringLiteral("1234");
    // The reference lap (the session's best sections: P1's best lap has too few sections) has
    // no entry for the last two sectors.
    model().CompetitorList[model().MainOrder[1].CompetitorIndex].BestLap.Sections.removeLast();
    model().SessionBestSections.Sections.resize(1);
    table.Rebuild();
    ASSERT_EQ(table.Error(), QString());
    EXPECT_EQ(rows("No, TOD IS NULL", "No"),
              (QStringList{"  1|0", "  2|0", "  3|0", "  4|0", "  5|0", "  6|0", "  7|1", "1234|0"}));
    const TCompetitorInfo& one = car(QStringLiteral("1"));
    const TLapTimes& fast = one.LapTimes[one.FastLap];
    EXPECT_EQ(rows("BestTime, FL, Laps, LapTime, \"± FLT\", S1, S2, S3", "No").first(),
              QStringLiteral("%1|%2|%3|%4|%5|%6|3599999|3599999")
                  .arg(fast.LapTime)
                  .arg(fast.Lap)
                  .arg(one.Laps)
                  .arg(one.LastLapTime)
                  .arg(one.LastLapTime - fast.LapTime)
                  .arg(fast.Sections[0].SectionTime));
    // The pit lane gets no columns.
    EXPECT_FALSE(table.HasSectionColumns(QStringLiteral("PIT")));
    // The delta is to the reference lap.
    EXPECT_EQ(rows("Delta", "No").first().toLongLong(), fast.LapTime - table.ReferenceLap().LapTime);
}

// Without a reference lap time (the session's bests before every section has been run) a car's
// delta is measured from the fastest best lap, not from 0: no delta equal to the lap itself.
TEST_F(BestLapTableTest, WithoutAReferenceTimeDeltasAreMeasuredFromTheFastestLap)
{
    model().ViewOrder()[1].CompetitorIndex = 999;
    model().SessionBestSections.LapTime = 0;
    table.Rebuild();
    ASSERT_EQ(table.Error(), QString());
    ASSERT_EQ(table.ReferenceLap().LapTime, 0);
    const QStringList deltas = rows("Delta - (BestTime - (SELECT MIN(BestTime) FROM temp." +
                                    QuoteSqlName(table.Table()->name()).toUtf8() + " WHERE BestTime > 0))");
    ASSERT_EQ(deltas.size(), 8);
    EXPECT_EQ(deltas, QStringList(8, QStringLiteral("0")));
}

// Driver mode: each driver's fastest counted lap; an equal later lap does not replace it, and a
// lap invalidated by the operator ("INVALIDATED") or by the feed ("Invalidated") never counts.
// Ratings make their items as the drivers appear.
TEST_F(BestLapTableTest, DriverModeKeepsEachDriversEarliestFastestValidLap)
{
    TCompetitorInfo& one = car(QStringLiteral("1"));
    for (int lap = 1; lap < one.LapTimes.size(); ++lap) {
        one.LapTimes[lap].DriverName = QStringLiteral("Ann O'Neil");
        one.LapTimes[lap].LapTime = 90000 + lap;
        one.LapTimes[lap].Status = QStringLiteral("T");
    }
    one.LapTimes[3].LapTime = 50000;
    one.LapTimes[5].LapTime = 50000;
    one.LapTimes[2].LapTime = 40000;
    one.LapTimes[2].Status = QStringLiteral("INVALIDATED");
    one.LapTimes[4].LapTime = 45000;
    one.LapTimes[4].Status = QStringLiteral("Invalidated");
    one.LapTimes[6].DriverName = QStringLiteral("  ");
    QStringList asked;
    table.Calls.ratingOf = [](const QString& driver) {
        return driver == QLatin1String("Ann O'Neil") ? QStringLiteral("Gold") : QString();
    };
    table.Calls.ratingShown = [&](const QString& rating) {
        if (!asked.contains(rating))
            asked << rating;
        return true;
    };
    table.Options.ShowByDrivers = true;
    table.Rebuild();
    ASSERT_EQ(table.Error(), QString());
    const QStringList ann = BestLapRows(
        fixture.db.Session, table,
        "No, Driver, Rating, BestTime, FL, ElapsedTime = " + QByteArray::number(one.LapTimes[3].ElapsedTime), "IDX");
    ASSERT_FALSE(ann.isEmpty());
    EXPECT_EQ(ann.first(), QStringLiteral("1|Ann O'Neil|Gold|50000|3|1"));
    EXPECT_TRUE(asked.contains(QStringLiteral("Gold")));
    // Ranked by best time from 1, deltas to the fastest driver.
    const QStringList ranks = rows("Rank, Delta");
    EXPECT_EQ(ranks.first(), QStringLiteral("1|0"));
    EXPECT_EQ(ranks.size(), rows("IDX").size());
    // A rating whose item is unchecked leaves its drivers out, unless "All" is checked.
    table.Calls.ratingShown = [](const QString& rating) { return rating != QLatin1String("Gold"); };
    table.Options.AllRatings = false;
    table.Refill();
    EXPECT_EQ(rows("Driver", "IDX").filter(QStringLiteral("Ann")), QStringList());
}

// Drivers ranked with "Exclude Other Classes": only the drivers of the team car's class are listed,
// ranked from 1 and measured against the fastest of them, while a faster driver of another class
// stays out of the list, the ranks and the deltas.
TEST_F(BestLapTableTest, DriversOfOtherClassesStayOutOfTheRankingAndTheDeltas)
{
    // Every lap of every car slow, and one driver per car, until the laps below are set.
    for (TCompetitorInfo& c : model().CompetitorList)
        for (int lap = 1; lap < c.LapTimes.size(); ++lap) {
            c.LapTimes[lap].DriverName = QStringLiteral("Driver ") + c.Number;
            c.LapTimes[lap].LapTime = 100000 + lap;
            c.LapTimes[lap].Status = QStringLiteral("T");
        }
    const QString teamClass = car(QStringLiteral("1")).ClassName;
    QStringList same;
    QString other;
    for (const TCompetitorInfo& c : model().CompetitorList) {
        if (c.ClassName == teamClass)
            same << c.Number;
        else if (other.isEmpty())
            other = c.Number;
    }
    ASSERT_GE(same.size(), 2);
    ASSERT_FALSE(other.isEmpty());
    // The team car's class: Ann 61.0 s and Cat 60.8 s share a car, Bea drives another (60.5 s).
    TCompetitorInfo& shared = car(same[0]);
    for (int lap = 1; lap < shared.LapTimes.size(); ++lap)
        shared.LapTimes[lap].DriverName = lap <= 3 ? QStringLiteral("Ann") : QStringLiteral("Cat");
    shared.LapTimes[2].LapTime = 61000;
    shared.LapTimes[5].LapTime = 60800;
    TCompetitorInfo& bea = car(same[1]);
    for (int lap = 1; lap < bea.LapTimes.size(); ++lap)
        bea.LapTimes[lap].DriverName = QStringLiteral("Bea");
    bea.LapTimes[4].LapTime = 60500;
    // The other class: Zed, faster than all of them.
    TCompetitorInfo& zed = car(other);
    for (int lap = 1; lap < zed.LapTimes.size(); ++lap)
        zed.LapTimes[lap].DriverName = QStringLiteral("Zed");
    zed.LapTimes[3].LapTime = 55000;

    model().ReferenceCompetitor = car(QStringLiteral("1"));
    table.Options.ExcludeOtherClasses = true;
    table.Options.ShowByDrivers = true;
    table.Rebuild();
    ASSERT_EQ(table.Error(), QString());
    const QStringList ranked = rows("Rank, Driver, BestTime, Delta");
    ASSERT_GE(ranked.size(), 3);
    EXPECT_EQ(ranked.mid(0, 3), (QStringList{"1|Bea|60500|0", "2|Cat|60800|300", "3|Ann|61000|500"}));
    EXPECT_EQ(rows("Driver", "IDX").filter(QStringLiteral("Zed")), QStringList());
    EXPECT_EQ(rows("Class", "IDX").filter(car(other).ClassName), QStringList());
}

// With "Delta vs Best SectionTime", or when the reference lap's section was never run (it holds
// one hour: P1's best and the session's bests of a race met in progress), the fastest row of every
// section is the reference: delta 0, rank 1; the ranks follow the section times.
TEST_F(BestLapTableTest, DeltaVsBestSectionTimeStartsEverySectionAtZero)
{
    const int p1 = model().MainOrder[1].CompetitorIndex;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a reference never run (the option off)",
         [&] {
             const int32_t hour = OneHourTime(model().ViewSession);
             TLapTimes& best = model().CompetitorList[p1].BestLap;
             best.LapTime = hour;
             for (TLapTimes* lap : {&best, &model().SessionBestSections})
                 for (TSectionTimes& section : lap->Sections)
                     section.SectionTime = hour;
         }},
        {"the option", [&] { table.Options.DeltaVsBestSectionTime = true; }},
    };
    for (const auto& [what, setUp] : cases) {
        SCOPED_TRACE(what);
        setUp();
        table.Rebuild();
        ASSERT_EQ(table.Error(), QString());
        const std::vector<BestLapSection> shown = table.ShownSections();
        ASSERT_EQ(shown.size(), 3u);
        for (const BestLapSection& s : shown) {
            const QByteArray time = QuoteSqlName(s.Name).toUtf8();
            const QByteArray delta = BestLapDeltaColumn(s.Index).toUtf8();
            const QByteArray rank = BestLapRankColumn(s.Index).toUtf8();
            const QStringList ordered = rows(rank + ", " + delta + ", " + time + " - (SELECT MIN(" + time +
                                                 ") FROM temp." + QuoteSqlName(table.Table()->name()).toUtf8() + ")",
                                             rank);
            ASSERT_EQ(ordered.size(), 8) << s.Name.toStdString();
            EXPECT_EQ(ordered.first(), QStringLiteral("1|0|0"));
            for (qsizetype i = 0; i < ordered.size(); ++i) {
                const QStringList f = ordered[i].split(QLatin1Char('|'));
                EXPECT_EQ(f[0].toInt(), i + 1);
                EXPECT_EQ(f[1], f[2]);
            }
        }
    }
}

// A track of one section has no section columns; quotes in numbers and classes are plain values;
// a closed database ends the refresh with the error in the caption.
TEST_F(BestLapTableTest, OddInputEndsInRowsOrACaptionNeverAnException)
{
    car(QStringLiteral("2")).Number = QStringLiteral("2\"'");
    car(QStringLiteral("3")).ClassName = QStringLiteral("GT'3]");
    model().ViewSession.ElapsedSeconds = 65.5;
    model().ViewSession.SessionCode = QStringLiteral("R1");
    table.Rebuild();
    ASSERT_EQ(table.Error(), QString());
    EXPECT_EQ(table.Caption(), QStringLiteral("F4 - Best Lap Analysis [R1 at 1:05.500]"));
    EXPECT_EQ(rows("No", "No").filter(QStringLiteral("\"")), QStringList{QStringLiteral("2\"'")});
    EXPECT_EQ(rows("Class", "No").filter(QStringLiteral("]")), QStringList{QStringLiteral("GT'3]")});

    RaceModel oneSection;
    ModelBuildParams params;
    params.sections = 2; // one sector and the pit lane
    params.cars = 3;
    BuildRaceModel(oneSection, params);
    oneSection.TrackModel.Sections.removeLast();
    oneSection.TrackModel.SectionCount = 1;
    PointViews(oneSection);
    BestLapTable single(oneSection, fixture.db, nullptr);
    single.Options.ShowAll = true;
    single.Options.TowFilter = true;
    single.Options.Floating = false;
    single.Rebuild();
    ASSERT_EQ(single.Error(), QString());
    EXPECT_EQ(single.Caption(), QStringLiteral("F4 - Best Non-Tow Lap Analysis"));
    EXPECT_TRUE(single.ShownSections().empty());
    EXPECT_EQ(single.Table()->table().columnNames().size(), 21);

    fixture.db.Session.close();
    table.Refill();
    EXPECT_FALSE(table.Error().isEmpty());
    EXPECT_TRUE(table.Caption().startsWith(QStringLiteral("F4 - Best Lap Analysis [R1 at 1:05.500] - ")))
        << table.Caption().toStdString();
}

// An empty result with "Show All Cars" unchecked checks it and runs again: the selection filter
// goes, the class filter stays.
TEST_F(BestLapTableTest, EmptyResultChecksShowAllCarsAndRunsAgain)
{
    table.Options.ShowAll = false;
    table.Rebuild();
    EXPECT_TRUE(table.Options.ShowAll);
    EXPECT_EQ(rows("No").size(), 8);
    table.Options.ShowAll = false;
    car(QStringLiteral("3")).Selected = true;
    table.Refill();
    EXPECT_FALSE(table.Options.ShowAll);
    EXPECT_EQ(rows("No"), QStringList{QStringLiteral("  3")});
}

// Database mode over fixture rows of two sessions.
class BestLapDatabaseTest : public BestLapTableTest
{
protected:
    void lap(const char* session, const char* number, const QString& driver, const QVariant& laps, int lapTime, int gap,
             const char* status, int fastTime = 0)
    {
        SqlStatement q = fixture.db.Session.prepare(
            "INSERT INTO " + QuoteSqlName(fixture.db.SessionLogTable->tableName()).toUtf8() +
            " (SessionCode, Number, Class, Driver, Laps, LapTime, FastTime, MinGapOnStraights, Status, ElapsedTime,"
            " TOD) VALUES (?1, ?2, 'GT', ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        q.bindText(1, QString::fromLatin1(session));
        q.bindText(2, QString::fromLatin1(number));
        q.bindText(3, driver);
        q.bind(4, laps);
        q.bindInt64(5, lapTime);
        q.bindInt64(6, fastTime);
        q.bindInt64(7, gap);
        q.bind(8, status ? QVariant(QString::fromLatin1(status)) : QVariant());
        q.bindInt64(9, lapTime * 10);
        q.bindInt64(10, lapTime * 20);
        q.execute();
    }
    void section(const char* session, const char* number, int lapNumber, const char* name, int time)
    {
        SqlStatement q =
            fixture.db.Session.prepare("INSERT INTO " + QuoteSqlName(fixture.db.SectionLogTable->tableName()).toUtf8() +
                                       " (SessionCode, Number, Lap, Section, SectionTime) VALUES (?1, ?2, ?3, ?4, ?5)");
        q.bindText(1, QString::fromLatin1(session));
        q.bindText(2, QString::fromLatin1(number));
        q.bindInt64(3, lapNumber);
        q.bindText(4, QString::fromLatin1(name));
        q.bindInt64(5, time);
        q.execute();
    }
    void competitor(const char* number)
    {
        SqlStatement q = fixture.db.Session.prepare("INSERT INTO " +
                                                    QuoteSqlName(fixture.db.CompetitorsTable->tableName()).toUtf8() +
                                                    " (SessionCode, Number, Class) VALUES ('R1', ?1, 'GT')");
        q.bindText(1, QString::fromLatin1(number));
        q.execute();
    }
};

// The best lap per car or driver over every session: a timed lap with a lap number, not towed
// under "Tow Filter" (the threshold bound), never one marked invalidated or deleted; its section
// times come from its own session.
TEST_F(BestLapDatabaseTest, BestLapsComeFromEverySessionWithoutMarkedLaps)
{
    const QString dArcy = QStringLiteral("D'Arcy \"Dee\"");
    competitor("12");
    competitor("PC1");
    lap("R1", "12", dArcy, 1, 80000, 90000, nullptr);
    lap("R1", "12", dArcy, 2, 75000, 50000, "T");           // towed
    lap("R1", "12", dArcy, 3, 78000, 90000, "T");           // best not towed
    lap("R1", "12", dArcy, QVariant(), 70000, 90000, "T");  // no lap number
    lap("R1", "12", dArcy, 4, 60000, 90000, "Invalidated"); // the feed's lap deletion
    lap("R1", "12", dArcy, 5, 61000, 90000, "DELETED");     // the same, its other mark
    lap("R1", "12", dArcy, 6, 62000, 90000, "INVALIDATED"); // the operator's
    lap("R1", "12", dArcy, 7, 73000, 90000, "T", 74000);    // faster than the fast time then
    lap("Q1", "12", dArcy, 2, 79000, 90000, "T");
    lap("Q1", "12", QStringLiteral("Bo"), 3, 76000, 90000, "T");
    lap("R1", "PC1", QStringLiteral("Cy"), 1, 50000, 90000, "T"); // never shown
    section("Q1", "12", 2, "S1", 11111);
    section("R1", "12", 2, "S1", 25000);
    section("R1", "12", 2, "S2", 26000);
    section("R1", "12", 3, "S1", 27000);
    section("Q1", "12", 3, "S1", 22222);
    const qsizetype cars = model().CompetitorList.size();
    table.Options.UseDatabase = true;
    table.Calls.ratingOf = [&](const QString& driver) { return driver == dArcy ? QStringLiteral("Pro") : QString(); };
    table.Rebuild();
    ASSERT_EQ(table.Error(), QString());
    // The car only the database knows is made; "PC1" is made but never shown.
    EXPECT_GE(indexOf(QStringLiteral("12")), 0);
    EXPECT_EQ(model().CompetitorList.size(), cars + 2);
    EXPECT_EQ(rows("No, SessionCode, Driver, Rating, BestTime, FL, S1, S2, S3, Rank, Delta"),
              QStringList{"12|R1|" + dArcy + "|Pro|75000|2|25000|26000|0|1|0"});

    table.Options.TowFilter = true;
    table.Refill();
    // Bo's lap of the other session is now the car's best; its sections are of that session.
    EXPECT_EQ(rows("No, SessionCode, Driver, BestTime, FL, S1, S2"),
              QStringList{QStringLiteral("12|Q1|Bo|76000|3|22222|0")});

    table.Options.TowFilter = false;
    table.Options.ShowByDrivers = true;
    table.Refill();
    EXPECT_EQ(rows("No, Driver, SessionCode, BestTime, FL, S1, Rank, Delta"),
              (QStringList{"12|" + dArcy + "|R1|75000|2|25000|1|0", "12|Bo|Q1|76000|3|22222|2|1000"}));
    // The index database mode reads by is there.
    const QString index = SqlIndexName(fixture.db.SessionLogTable->tableName(), QString::fromLatin1(kBestLapLogIndex));
    EXPECT_EQ(QueryRowTexts(fixture.db.Session, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '" +
                                                    index.toUtf8() + "'"),
              QStringList{QStringLiteral("1")});
}

// A generated race fed line by line, the table refilled after every completed lap, ends with the
// rows of one rebuild at the end (car and driver modes).
TEST(BestLapTableRace, RefillsAfterEveryLapEndAsOneRebuild)
{
    TestDatabaseModel fixture;
    ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("race.abs")));
    std::unique_ptr<BestLapTable> byCar;
    std::unique_ptr<BestLapTable> byDriver;
    const auto options = [](BestLapTable& t, bool drivers) {
        t.Options.ShowAll = true;
        t.Options.ExcludeOtherClasses = false;
        t.Options.ShowByDrivers = drivers;
    };
    QStringList carRows[2];
    QStringList driverRows[2];
    const QByteArray all = "*";
    const int refills = RefreshAfterEveryLap(
        [&](RaceModel& model) {
            if (!byCar) {
                byCar = std::make_unique<BestLapTable>(model, fixture.db, nullptr);
                byDriver = std::make_unique<BestLapTable>(model, fixture.db, nullptr);
                options(*byCar, false);
                options(*byDriver, true);
            }
            byCar->Refill();
            byDriver->Refill();
            return true;
        },
        [&](RaceModel& model) {
            byCar->Refill();
            byDriver->Refill();
            carRows[0] = BestLapRows(fixture.db.Session, *byCar, all, "IDX");
            driverRows[0] = BestLapRows(fixture.db.Session, *byDriver, all, "IDX");
            BestLapTable car(model, fixture.db, nullptr);
            BestLapTable driver(model, fixture.db, nullptr);
            options(car, false);
            options(driver, true);
            car.Rebuild();
            driver.Rebuild();
            carRows[1] = BestLapRows(fixture.db.Session, car, all, "IDX");
            driverRows[1] = BestLapRows(fixture.db.Session, driver, all, "IDX");
            ASSERT_EQ(car.Error(), QString());
        });
    EXPECT_GT(refills, 20 * 40);
    EXPECT_EQ(carRows[0].size(), 20);
    EXPECT_EQ(carRows[0], carRows[1]);
    EXPECT_GE(driverRows[0].size(), 20);
    EXPECT_EQ(driverRows[0], driverRows[1]);
}

// Memory mode and database mode give the same drivers' rows on the same race (decoded with the
// session database on).
TEST(BestLapTableRace, MemoryAndDatabaseModesGiveTheSameRows)
{
    InputLoopKit kit;
    RaceFeedSettings settings;
    settings.cars = 8;
    settings.hours = 0.5;
    settings.seed = 3;
    const std::string feed = GenerateRaceFeedText(settings);
    const std::vector<std::string_view> lines = FeedTextLines(feed);
    for (size_t i = 0; i < lines.size(); i += 50) {
        for (size_t j = i; j < std::min(lines.size(), i + 50); ++j)
            kit.AppendRaw(lines[j]);
        kit.Loop.ProcessFeedInput();
    }
    RaceModel& model = kit.Model;
    PointViews(model);
    BestLapTable memory(model, kit.Feed.Database, nullptr);
    BestLapTable database(model, kit.Feed.Database, nullptr);
    for (BestLapTable* t : {&memory, &database}) {
        t->Options.ShowAll = true;
        t->Options.ExcludeOtherClasses = false;
        t->Options.ShowByDrivers = true;
    }
    database.Options.UseDatabase = true;
    memory.Rebuild();
    database.Rebuild();
    ASSERT_EQ(memory.Error(), QString());
    ASSERT_EQ(database.Error(), QString());
    QByteArray columns = "No, Class, Driver, BestTime, FL, ElapsedTime, TOD, Tow, Rank, Delta";
    for (const BestLapSection& s : memory.ShownSections())
        columns += ", " + QuoteSqlName(s.Name).toUtf8() + ", " + BestLapDeltaColumn(s.Index).toUtf8() + ", " +
                   BestLapRankColumn(s.Index).toUtf8();
    const QStringList fromMemory = BestLapRows(kit.Feed.Database.Session, memory, columns, "No, Driver");
    EXPECT_GE(fromMemory.size(), 8);
    EXPECT_EQ(fromMemory, BestLapRows(kit.Feed.Database.Session, database, columns, "No, Driver"));
}

} // namespace
