/*
 * Checks the trap speed table against races whose right answers are known: the columns its traps
 * give, the ranks and deltas, the texts of the grid and the colours of its cells. The table tests
 * change the model of a small built race, call Rebuild to make the table or Refill to renew its
 * rows, and then read the stored values by SQL or the formatted texts through GridTexts. The order
 * matters: a change to the model reaches the stored rows only with the next Rebuild or Refill. The
 * last test plays a generated race and compares a table refilled all the way with one built once
 * at the end.
 */
#include "grids/core/resultsgrid.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysisracekit.h"
#include "reports/analyses/core/trapspeedstyle.h"
#include "reports/analyses/core/trapspeedtable.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/colours.h"
#include "support/generatedrace.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A four-car race in two classes with a table over it. The options set in SetUp let all cars
// through, so a test that wants a filter has to switch it on before its Rebuild.
class TrapSpeedTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four track sections and the pit lane.
        ASSERT_NO_FATAL_FAILURE(OpenBuiltRace(fixture, QStringLiteral("traps.abs"),
                                              {.cars = 4, .laps = 6, .sections = 5, .lines = 7, .classes = 2}));
        table.Options.ShowAll = true;
        table.Options.ExcludeOtherClasses = false;
        TTrackData& track = model().TrackModel;
        ASSERT_GE(track.Sections.size(), 5);
        pit = -1;
        // The pit lane is found by the "P" in its kind instead of a fixed index; were there
        // several such sections, the last would count.
        for (int s = 0; s < track.Sections.size(); ++s)
            if (track.Sections[s].Kind.contains(QLatin1Char('P')))
                pit = s;
        ASSERT_GE(pit, 0);
    }

    RaceModel& model() { return fixture.model; }
    TCompetitorInfo& car(int k) { return model().CompetitorList[k]; }
    const QString& sectionName(int s) { return model().TrackModel.Sections[s].Name; }
    // Traps on sections 0 and 1, the pit lane, section 2 made unusable (no length) and a trap
    // whose section does not exist.
    void MakeTraps()
    {
        TTrackData& track = model().TrackModel;
        // The length has to be cleared before the list below is filled, because SpeedTraps takes
        // copies of the sections. The order of the list also numbers the columns: the pit lane is
        // its third entry, so its rank is SR2.
        track.Sections[2].Length = 0;
        TSectionData missing;
        missing.Name = QStringLiteral("SPX");
        track.SpeedTraps = {track.Sections[0], track.Sections[1], track.Sections[pit], track.Sections[2], missing};
    }
    // Best times at section `s` of the four cars.
    void SetBest(int s, std::initializer_list<int32_t> times)
    {
        // The times go to the cars in list order, one each, so there may be no more of them than
        // cars. The section list is only ever lengthened, which keeps the best times already set
        // at other sections.
        int k = 0;
        for (const int32_t t : times) {
            TLapTimes& best = car(k++).BestSections;
            if (best.Sections.size() <= s)
                best.Sections.resize(s + 1);
            best.Sections[s].SectionTime = t;
            best.Sections[s].Lap = 3;
        }
    }
    QStringList rows(const QByteArray& columns)
    {
        // The column text goes into the statement as it stands, so a caller can pass expressions
        // such as "Delta0 < 0", which come back as 1 or 0, but must quote section names itself.
        // Each row comes back as one text with "|" between its values, in IDX order.
        return QueryRowTexts(fixture.db.Session, "SELECT " + columns + " FROM temp." +
                                                     QuoteSqlName(table.Table()->name()).toUtf8() + " ORDER BY IDX");
    }
    QStringList columnNames() { return table.Table()->table().columnNames(); }

    // Must stay declared before the table, which is built from its model and database: members are
    // made in this order and destroyed in reverse, so the table goes first.
    TestDatabaseModel fixture;
    TrapSpeedTable table{fixture.model, fixture.db};
    int pit = -1;
};

TEST_F(TrapSpeedTableTest, WithoutTrapsOnlyTheBaseColumnsAndNoTopSpeed)
{
    model().TrackModel.SpeedTraps.clear();
    table.Rebuild();
    EXPECT_EQ(columnNames(), (QStringList{"IDX", "Rank", "Nr", "Class", "Rating", "Engine", "Driver", "LapTime",
                                          "DeltaLap", "TopSpeed"}));
    // DISTINCT folds equal results together, so a single "1" proves that TopSpeed is 0 in every
    // row.
    EXPECT_EQ(rows("DISTINCT TopSpeed = 0"), QStringList{QStringLiteral("1")});
    // No Refill follows: GridTexts reads this option at each call, and the Engine column is in the
    // table either way.
    table.Options.Engine = true;
    EXPECT_EQ(table.GridTexts().rows.first(), (QStringList{"", "P", "Nr", "Class", "Driver", "Best Time", "Engine"}));
    table.Options.Engine = false;
    EXPECT_EQ(table.GridTexts().rows.first().size(), 6);

    // One trap: no TopSpeed column unless sorted by it.
    model().TrackModel.SpeedTraps = {model().TrackModel.Sections[0]};
    table.Rebuild();
    QStringList titles = table.GridTexts().rows.first();
    EXPECT_FALSE(titles.contains(QStringLiteral("TopSpeed")));
    // The six base titles take indexes 0 to 5, so the first trap's group starts at 6. Sorting by
    // top speed puts TopSpeed at that index, ahead of the group.
    EXPECT_EQ(titles.mid(6), (QStringList{sectionName(0), "Delta", "R", "Lap", "Elapsed", "TOD"}));
    table.Options.SortByTopSpeed = true;
    EXPECT_EQ(table.GridTexts().rows.first().value(6), QStringLiteral("TopSpeed"));
}

TEST_F(TrapSpeedTableTest, UnusableTrapsGetNoColumnsAndPitTrapsAreRankedButNotShown)
{
    MakeTraps();
    table.Rebuild();
    const QStringList names = columnNames();
    EXPECT_TRUE(names.contains(sectionName(0)));
    EXPECT_TRUE(names.contains(sectionName(pit)));
    EXPECT_TRUE(names.contains(QStringLiteral("SR2")));
    EXPECT_FALSE(names.contains(sectionName(2)));
    EXPECT_FALSE(names.contains(QStringLiteral("SPX")));
    // Ten base columns and six for each of the three usable traps (sections 0 and 1 and the pit
    // lane) make 28; the trap without a length and the one without a section add none.
    EXPECT_EQ(names.size(), 10 + 3 * 6);
    QStringList titles = table.GridTexts().rows.first();
    EXPECT_FALSE(titles.contains(sectionName(pit)));
    table.Options.ShowPitTraps = true;
    table.Refill();
    EXPECT_TRUE(table.GridTexts().rows.first().contains(sectionName(pit)));
    EXPECT_FALSE(table.NeedsRebuild());
    // A trap added to the list asks for a rebuild.
    model().TrackModel.Sections[2].Length = 0.1;
    // Only the track's section got its length back; the copy in SpeedTraps still has 0. The check
    // therefore has to look at the section itself to see that the trap became usable.
    EXPECT_TRUE(table.NeedsRebuild());
    table.Rebuild();
    EXPECT_FALSE(table.NeedsRebuild());
}

TEST_F(TrapSpeedTableTest, RanksDeltasAndSpeedTexts)
{
    MakeTraps();
    // With a divisor of 1 the times below are plain milliseconds, which the speed formulas further
    // down rely on.
    model().ViewSession.TimeDivisor = 1;
    // Trap 0: two equal times, a faster one and none.
    SetBest(0, {10000, 10000, 9000, 0});
    table.Rebuild();
    const QString trap = QuoteSqlName(sectionName(0));
    // Car 2 leads with 9000. The two times of 10000 share no rank but take 2 and 3 in car order,
    // and the missing time is stored as 999999, which puts it last. Deltas are negative for the
    // cars behind the fastest.
    EXPECT_EQ(rows("Nr, " + trap.toUtf8() + ", SR0, Delta0 = 0, Delta0 < 0"),
              (QStringList{car(0).Number + "|10000|2|0|1", car(1).Number + "|10000|3|0|1",
                           car(2).Number + "|9000|1|1|0", car(3).Number + "|999999|4|0|1"}));
    const double miles = model().TrackModel.Sections[0].Length;
    const auto gridRowOf = [&](const TrapSpeedTable::Grid& g, const QString& number) {
        for (const QStringList& row : g.rows)
            if (row.value(2) == number)
                return row;
        return QStringList();
    };
    const int at = int(table.GridTexts().rows.first().indexOf(sectionName(0)));
    ASSERT_GT(at, 0);
    struct Case
    {
        int digits;
        bool metric;
    };
    // The cases change only the digits and the unit, and GridTexts formats the same stored rows
    // anew each time, so no Refill is needed between them.
    for (const Case c : {Case{4, false}, Case{2, false}, Case{4, true}}) {
        table.Options.ReportDigits = c.digits;
        model().ViewSession.Metric = c.metric;
        const TrapSpeedTable::Grid g = table.GridTexts();
        const double unit = c.metric ? 1.609344 : 1.0;
        // Speeds show at most three decimals: 4 digits give 3, while 2 digits stay 2.
        const int decimals = std::min(c.digits, 3);
        const QStringList fastest = gridRowOf(g, car(2).Number);
        EXPECT_EQ(fastest[at], QString::number(miles * unit / 9000 * 3600000, 'f', decimals));
        EXPECT_EQ(fastest[at + 1], QString::number(0.0, 'f', decimals));
        EXPECT_EQ(fastest[at + 2], QStringLiteral("1"));
        const QStringList slower = gridRowOf(g, car(0).Number);
        // The delta is the car's own speed less the fastest one. Over a quarter of a mile, 9000 ms
        // is 100 mph and 10000 ms is 90 mph, so the slower car would show -10 with its decimals.
        EXPECT_EQ(slower[at + 1], QString::number(miles * unit * (1.0 / 10000 - 1.0 / 9000) * 3600000, 'f', decimals));
        // No time: six empty cells.
        EXPECT_EQ(gridRowOf(g, car(3).Number).mid(at, 6), QStringList(6, QString()));
    }
}

TEST_F(TrapSpeedTableTest, DriverModeHasOneRowPerDriverOfACar)
{
    MakeTraps();
    table.Options.ShowByDrivers = true;
    TCompetitorInfo& c = car(0);
    // Indexed by lap, with the last name used for any lap after the sixth. "Ann " with its
    // trailing space counts as a driver of its own, while the blank name of lap 5 gets no row.
    const char* names[] = {"", "Ann", "Ann", "Ann ", "Bob", "  ", "Bob"};
    for (int k = 0; k < c.LapTimes.size(); ++k)
        c.LapTimes[k].DriverName = QString::fromLatin1(names[std::min<int>(k, 6)]);
    table.Rebuild();
    QStringList drivers;
    for (const QString& row : rows("Nr, Driver"))
        if (row.startsWith(c.Number + "|"))
            drivers << row.mid(c.Number.size() + 1);
    drivers.sort();
    EXPECT_EQ(drivers, (QStringList{"Ann", "Ann ", "Bob"}));
    // Each driver's time at the first trap is the best of that driver's own laps (Bob's laps
    // stand apart, around another name).
    QHash<QString, int32_t> best;
    int timed = 0;
    for (int k = 1; k < c.LapTimes.size(); ++k) {
        TLapTimes& lap = c.LapTimes[k];
        if (lap.Sections.isEmpty())
            continue; // a lap not yet run
        ++timed;
        // Laps 1 to 6 get 30100, 30200, 30000, 30100, 29100 and 30000. Ann's best is thus 30100
        // and that of "Ann " 30000. The fastest lap of all, the fifth, has a blank driver name, so
        // its 29100 must not turn up under anyone.
        lap.Sections[0].SectionTime = 30000 + (k == 5 ? -900 : 100 * (k % 3));
        if (!lap.DriverName.trimmed().isEmpty())
            best[lap.DriverName] = best.contains(lap.DriverName)
                                       ? std::min(best[lap.DriverName], lap.Sections[0].SectionTime)
                                       : lap.Sections[0].SectionTime;
    }
    // With fewer timed laps the blank fifth lap might be missing, and the test would no longer
    // show that its time is left out.
    ASSERT_GE(timed, 5);
    table.Refill();
    QStringList times;
    for (const QString& row : rows("Nr, Driver, " + QuoteSqlName(sectionName(0)).toUtf8()))
        if (row.startsWith(c.Number + "|"))
            times << row.mid(c.Number.size() + 1);
    // Both lists are sorted before they are compared, since the hash gives its drivers in no fixed
    // order.
    times.sort();
    QStringList expectedTimes;
    for (auto it = best.cbegin(); it != best.cend(); ++it)
        expectedTimes << it.key() + "|" + QString::number(it.value());
    expectedTimes.sort();
    EXPECT_EQ(times, expectedTimes);
    // The Rating column shows only once a listed driver has a rating.
    TrapSpeedTable::Grid g = table.GridTexts();
    ASSERT_GE(g.ratingColumn, 0);
    EXPECT_FALSE(g.ratingShown);
    table.Calls.ratingOf = [](const QString& driver) { return driver == u"Bob" ? QStringLiteral("Pro") : QString(); };
    table.Refill();
    g = table.GridTexts();
    EXPECT_TRUE(g.ratingShown);
}

// A row whose number names no car of the view list is painted without car colours and adds no
// car; a car's row takes its car colour, and its class colour under "Class".
TEST_F(TrapSpeedTableTest, RowWithoutACarIsPaintedWithoutCarColours)
{
    ResultsGrid grid;
    grid.SetTitles({QString(), QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("Class"),
                    QStringLiteral("Driver"), QStringLiteral("Best Time")});
    // Row 0 holds the titles, which leaves rows 1 to 3 for data; column 2 is where the styling
    // finds the car's number.
    grid.SetRowCount(4);
    grid.SetCell(2, 1, car(0).Number);
    grid.SetCell(2, 2, QStringLiteral("999"));
    const int32_t carColour = int32_t(RgbColour(10, 200, 30));
    car(0).CarColor = carColour;
    GridStyleSettings settings;
    settings.CarColorRows = true;
    const qsizetype cars = model().CompetitorList.size();
    // Row 3 has no number at all: what a row without a car looks like.
    const GridCellStyle unknownBest = StyleTrapSpeedCell(settings, model(), grid, 5, 2);
    const GridCellStyle unknownClass = StyleTrapSpeedCell(settings, model(), grid, 3, 2);
    grid.SetCell(2, 3, QString());
    // The same row is styled again with its number blanked, so that the number is the only
    // difference and row shading cannot affect the comparison.
    grid.SetCell(2, 2, QString());
    EXPECT_EQ(unknownBest.Background, StyleTrapSpeedCell(settings, model(), grid, 5, 2).Background);
    EXPECT_EQ(unknownClass.Background, StyleTrapSpeedCell(settings, model(), grid, 3, 2).Background);
    EXPECT_EQ(StyleTrapSpeedCell(settings, model(), grid, 5, 1).Background, carColour);
    int32_t classColour = -1;
    for (const TClassLeader& leader : model().ClassTable)
        if (leader.ClassName == car(0).ClassName)
            classColour = int32_t(leader.Colour);
    ASSERT_NE(classColour, -1);
    // If the two colours were equal, the check of the "Class" cell could not tell which of them
    // was used.
    ASSERT_NE(classColour, carColour);
    EXPECT_EQ(StyleTrapSpeedCell(settings, model(), grid, 3, 1).Background, classColour);
    EXPECT_EQ(model().CompetitorList.size(), cars);
}

TEST_F(TrapSpeedTableTest, InvalidatedLapsKeepTheEarliestOfEqualTimes)
{
    MakeTraps();
    table.Options.IncludeInvalidatedLaps = true;
    TCompetitorInfo& c = car(0);
    // The best time, 9000, occurs in laps 2 and 4, and lap 2 has to be the one kept. The 0 of lap
    // 0 means no time and must not win as the smallest value.
    const int32_t times[] = {0, 9500, 9000, 9200, 9000, 9800, 9900};
    for (int k = 0; k < c.LapTimes.size(); ++k) {
        TLapTimes& lap = c.LapTimes[k];
        if (lap.Sections.isEmpty())
            lap.Sections.resize(1);
        lap.Sections[0].SectionTime = times[std::min<int>(k, 6)];
        // The lap number is stored with the time so that S0_Lap can tell the two equal laps apart.
        lap.Sections[0].Lap = k;
    }
    table.Rebuild();
    EXPECT_TRUE(rows("Nr, S0_Lap, " + QuoteSqlName(sectionName(0)).toUtf8()).contains(c.Number + "|2|9000"));
}

TEST_F(TrapSpeedTableTest, ExcludeOtherClassesListsTheTeamCarsClassOnly)
{
    MakeTraps();
    table.Options.ExcludeOtherClasses = true;
    // This is a copy of the car, so renaming the car's class further down does not reach it; its
    // ClassName has to be changed separately before the Refill.
    model().ReferenceCompetitor = car(1);
    table.Rebuild();
    QStringList expected;
    for (int k = 0; k < 4; ++k)
        if (car(k).ClassName == car(1).ClassName)
            expected << car(k).Number + "|" + QString::number(car(k).ClassPosition);
    // Makes sure that the filter has something to leave out; if all four cars shared a class, the
    // comparison would pass without any filtering.
    ASSERT_LT(expected.size(), 4);
    EXPECT_EQ(rows("Nr, Rank"), expected);
    // A class name with quotes is a plain value: exactly the cars of that class are listed.
    const QString quoted = QStringLiteral("GT' OR '1'='1");
    // Taken as a copy because the loop renames car 1 as well. Compared with the live name, cars of
    // the class after car 1 would no longer match.
    const QString teamClass = car(1).ClassName;
    QStringList quotedRows;
    for (int k = 0; k < 4; ++k)
        if (car(k).ClassName == teamClass) {
            car(k).ClassName = quoted;
            quotedRows << car(k).Number + "|" + quoted;
        }
    model().ReferenceCompetitor.ClassName = quoted;
    table.Refill();
    EXPECT_EQ(rows("Nr, Class"), quotedRows);
}

TEST_F(TrapSpeedTableTest, BestTimeTextIsEmptyOutsideAValidLapTime)
{
    MakeTraps();
    const int32_t divisor = std::max(1, model().CurrentSession.TimeDivisor);
    // Zero, a negative time and the upper limit itself must all give an empty text; only the last
    // value is a lap time to show. The limit is widened to 64 bits before the multiplication,
    // since a large divisor would overflow 32 bits.
    const int64_t times[] = {0, -5, int64_t(3599999) * divisor, 90000};
    for (int k = 0; k < 4; ++k)
        car(k).FastTime = times[k];
    table.Rebuild();
    const TrapSpeedTable::Grid g = table.GridTexts();
    QStringList texts;
    // Cars form the outer loop, so the texts come out in the order of the times above, whatever
    // order the grid's rows have.
    for (int k = 0; k < 4; ++k)
        for (const QStringList& row : g.rows)
            if (row.value(2) == car(k).Number)
                texts << row.value(5);
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts.mid(0, 3), QStringList(3, QString()));
    EXPECT_FALSE(texts[3].isEmpty());
}

// A generated race with its four shortest sections made speed traps, refilled after every
// completed lap, ends with the table of one rebuild at the end.
TEST(TrapSpeedTableRace, RefillsAfterEveryLapEndAsOneRebuild)
{
    TestDatabaseModel fixture;
    ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("race.abs")));
    // Created during the race, because the traps can be chosen only once the track has its
    // sections.
    std::unique_ptr<TrapSpeedTable> live;
    int traps = 0;
    QStringList result[2];
    const auto all = [&](TrapSpeedTable& t) {
        return QueryRowTexts(fixture.db.Session,
                             "SELECT * FROM temp." + QuoteSqlName(t.Table()->name()).toUtf8() + " ORDER BY IDX");
    };
    const int refills = RefreshAfterEveryLap(
        [&](RaceModel& model) {
            if (!live) {
                if (model.TrackModel.Sections.size() < 6)
                    return false;
                std::vector<double> metres;
                for (const TSectionData& s : model.TrackModel.Sections)
                    if (s.Length > 0)
                        metres.push_back(s.Length * MetresPerMile);
                std::sort(metres.begin(), metres.end());
                // Half a metre above the fourth shortest length lets four sections through:
                // lengths of 100, 150, 200, 300 and 500 would give a limit of 300.5. Sections of
                // nearly equal length can add more, hence the "at least 4" below.
                model.SpeedTrapMaxLength = metres[3] + 0.5;
                // The new limit takes effect on the trap list here, so this has to come before the
                // traps are counted and the table is made.
                RebuildTrack(model, true);
                traps = int(model.TrackModel.SpeedTraps.size());
                live = std::make_unique<TrapSpeedTable>(model, fixture.db);
                live->Options.ShowAll = true;
                live->Options.ExcludeOtherClasses = false;
            }
            live->Refill();
            return true;
        },
        [&](RaceModel& model) {
            live->Refill();
            // Read before the second table is built, so that nothing done for that one can
            // influence the refilled result.
            result[0] = all(*live);
            TrapSpeedTable once(model, fixture.db);
            once.Options = live->Options;
            once.Rebuild();
            result[1] = all(once);
        });
    EXPECT_GE(traps, 4);
    // Guards against a race that hardly ran: the table must have been refilled more than 800
    // times, 40 for each of the 20 cars.
    EXPECT_GT(refills, 20 * 40);
    EXPECT_EQ(result[0].size(), 20);
    EXPECT_EQ(result[0], result[1]);
}

} // namespace
