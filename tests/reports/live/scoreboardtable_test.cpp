/*
 * Checks the table behind the live scoreboard and the rules of the timing windows that show it:
 * column sets, class filter and grid fill. Most tests write cars straight into a race model, point
 * its views, let the table rebuild or refresh its rows, and read those rows back as text. Grid
 * tests go one step further and pour the rebuilt rows into one or two grids. A change in the model
 * reaches the rows at the next Rebuild or Refresh, so each test finishes its model changes and
 * points the views before either. One test feeds a generated race through the input loop instead
 * of using hand-written cars.
 */
#include "app/core/classfilter.h"
#include "app/core/layouttemplates.h"
#include "feed/feedinput.h"
#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"
#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/live/core/scoreboardtable.h"
#include "reports/live/core/timingwindowrules.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/inifile.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/loggedlines.h"
#include "support/sessiondbsupport.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/fakepictureloader.h"
#include "support/scopeddatafolder.h"

#include <memory>
#include <vector>

namespace {

// A session written by hand: cars in the live list, the running order, and a timing window's
// table over them.
class Scoreboard
{
public:
    // Start state that tests alter field by field before the rebuild. The length of 2.5 and the
    // divisor of 1 fix the arithmetic used below: a lap of 40000 is 2.5 × 3600000 / 40000 = 225
    // mph. A team car index of -1 means that there is no team car.
    Scoreboard()
    {
        // The result is kept because a fatal gtest assertion cannot be used in a constructor; the
        // tests assert `opened` before anything else.
        opened = base.OpenModelDatabase(QStringLiteral("scoreboard.abs"));
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.CurrentSession.SessionCode = QStringLiteral("R1");
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TrackLength = 2.5;
        model.TeamCarIndex = -1;
    }

    // A car in running position `position`; appended as a car of its own even when the number is
    // taken (`separate`).
    TCompetitorInfo& AddCar(const QString& number, int position, bool separate = false)
    {
        int index = 0;
        if (separate) {
            // Going past the lookup is what allows two cars with the same number, which the key
            // tests need.
            model.CompetitorList.append(TCompetitorInfo());
            index = int(model.CompetitorList.size() - 1);
        } else {
            // With true as its last argument the lookup has to supply an entry for a number that
            // is not listed yet, since the index is used right away.
            index = FindCompetitor(model, number, true);
        }
        TCompetitorInfo& car = model.CompetitorList[index];
        car.Number = number;
        car.TransponderID = 0;
        car.Position = position;
        car.Status = QStringLiteral("Active");
        car.LastName = QStringLiteral("Driver") + number;
        // Position 0 means not in the running order, so such a car is in the list but has no entry
        // in MainOrder.
        if (position > 0) {
            // MainOrder is indexed by the position itself, with entry 0 left unused: position 4
            // needs five entries. Taking the larger size keeps later entries when cars are not
            // added in rising order.
            model.MainOrder.resize(std::max<qsizetype>(model.MainOrder.size(), position + 1));
            model.MainOrder[position].CompetitorIndex = index;
        }
        // The reference points into the list, and adding another car can move the list's elements.
        // Callers finish with one car before they add the next.
        return car;
    }
    // For cars already added: the index found is used without a test, and false asks the lookup
    // not to add the number.
    TCompetitorInfo& Car(const QString& number) { return model.CompetitorList[FindCompetitor(model, number, false)]; }

    // Created at first use and then kept, so options set through it before a rebuild act on the
    // same table that the rebuild fills.
    ScoreboardTable& Table()
    {
        if (!table)
            table = std::make_unique<ScoreboardTable>(model, base.db, 1);
        return *table;
    }
    // The rebuild entry over the views as the display tick points them.
    void Rebuild()
    {
        PointViews(model);
        Table().Rebuild();
    }
    // The rows of the table, each with its values in table order.
    std::vector<QVariantList> Rows()
    {
        std::vector<QVariantList> rows;
        // A filter still set on the table would hide rows from the comparison, so it is dropped
        // before reading.
        Table().Table()->clearFilter();
        for (auto& [id, values] : Table().Table()->readRows())
            rows.push_back(values);
        return rows;
    }
    // The rows' numbers with their transponders ("1/0"), in row order.
    QStringList Keys()
    {
        // The number is not trimmed here, so its padding to three characters is checked too: car 7
        // without a transponder reads "  7/0", while 1234 fills its place and reads "1234/0".
        QStringList keys;
        for (const QVariantList& row : Rows())
            keys << row[int(ScoreboardField::Nr)].toString() + QLatin1Char('/') +
                        row[int(ScoreboardField::ResultID)].toString();
        return keys;
    }
    // The row of car `number` (the first), empty when it has none.
    QVariantList Row(const QString& number)
    {
        // Trimming lets callers ask for "7" although the table holds "  7".
        for (const QVariantList& row : Rows())
            if (row[int(ScoreboardField::Nr)].toString().trimmed() == number)
                return row;
        return {};
    }
    QString Field(const QString& number, ScoreboardField field)
    {
        // A missing row gets a text of its own, because an empty string is a valid expectation for
        // many fields and would hide the missing row.
        const QVariantList row = Row(number);
        return row.isEmpty() ? QStringLiteral("(no row)") : row[int(field)].toString();
    }
    // The cell text of code `code` in the row of car `number`.
    QString Text(const QString& number, const QString& code, ScoreboardTextOptions options = {})
    {
        // The car must have a row. Both sources go to CellText: the values of the row, and the
        // index of the car in the model for codes that are rendered from the car itself.
        const QVariantList row = Row(number);
        return Table().CellText(code, row, Table().RowCompetitor(row), options);
    }

    // The order of these members matters. `model` is bound to a part of `base`, and `table`, which
    // works on both the model and the database, is declared last so that it is destroyed first.
    TestDatabaseModel base;
    RaceModel& model = base.model;
    bool opened = false;
    std::unique_ptr<ScoreboardTable> table;
};

// Each case gets a fresh Scoreboard, so neither cars nor options carry over from one to the next.
// The expected keys also fix the order of the rows.
TEST(ScoreboardTable, ListsCarsByTheirKeysAndLeavesOutHiddenNumbersClassesAndUnselectedCars)
{
    struct Case
    {
        const char* name;
        QString sessionCode;
        // Runs after the session code is set and before the rebuild.
        std::function<void(Scoreboard&)> setUp;
        QStringList keys; // "Nr/ResultID" in row order
    };
    const std::vector<Case> cases = {
        {"hidden numbers and cars without a position get no row",
         QStringLiteral("R1"),
         [](Scoreboard& s) {
             // Four of these five cars get no row: P12 and UN3 because of the form of their
             // number, the third because its number is empty, and car 5 because of position 0.
             // Only car 7 remains, although it stands at position 4.
             s.AddCar(QStringLiteral("P12"), 1);
             s.AddCar(QStringLiteral("UN3"), 2);
             s.AddCar(QString(), 3, true);
             s.AddCar(QStringLiteral("5"), 0);
             s.AddCar(QStringLiteral("7"), 4);
         },
         {QStringLiteral("  7/0")}},
        {"a four-digit number is kept whole",
         QStringLiteral("R1"),
         [](Scoreboard& s) {
             // The two numbers share their first three digits, so a key cut to three characters
             // would merge them into one row.
             s.AddCar(QStringLiteral("1234"), 1);
             s.AddCar(QStringLiteral("1235"), 2);
         },
         {QStringLiteral("1234/0"), QStringLiteral("1235/0")}},
        {"IQ03 rows are shared by number, the later car wins",
         QStringLiteral("IQ03"),
         [](Scoreboard& s) {
             // In this session the transponder is not part of the key, so both cars write the same
             // row. The car at position 2 is written after the one at position 1, and its
             // transponder 200 is what remains.
             s.AddCar(QStringLiteral("9"), 1).TransponderID = 100;
             s.AddCar(QStringLiteral("9"), 2, true).TransponderID = 200;
         },
         {QStringLiteral("  9/200")}},
        {"other sessions key by number and transponder",
         QStringLiteral("R1"),
         [](Scoreboard& s) {
             // The same two cars as above under another session code: 100 and 200 now separate the
             // keys, and both rows stay.
             s.AddCar(QStringLiteral("9"), 1).TransponderID = 100;
             s.AddCar(QStringLiteral("9"), 2, true).TransponderID = 200;
         },
         {QStringLiteral("  9/100"), QStringLiteral("  9/200")}},
        {"a qualifying id adds itself to the key",
         QStringLiteral("IQ03"),
         [](Scoreboard& s) {
             // Number and transponder are equal for both cars, so the two expected strings are
             // identical; it is the qualifying id, 1 against 2, that keeps the rows apart.
             TCompetitorInfo& a = s.AddCar(QStringLiteral("9"), 1);
             a.QualID = 1;
             TCompetitorInfo& b = s.AddCar(QStringLiteral("9"), 2, true);
             b.QualID = 2;
         },
         {QStringLiteral("  9/0"), QStringLiteral("  9/0")}},
        {"an unchecked class is left out when the session has two classes",
         QStringLiteral("R1"),
         [](Scoreboard& s) {
             // The size of the class table is what makes this a session with two classes. Its
             // entries stay at their defaults, because classShown is asked with the class name of
             // the car.
             s.model.ClassTable.resize(2);
             s.AddCar(QStringLiteral("1"), 1).ClassName = QStringLiteral("GT");
             s.AddCar(QStringLiteral("2"), 2).ClassName = QStringLiteral("LM");
             s.Table().Options.classShown = [](const QString& c) { return c != QLatin1String("LM"); };
         },
         {QStringLiteral("  1/0")}},
        {"without Show All Cars only selected cars",
         QStringLiteral("R1"),
         [](Scoreboard& s) {
             s.AddCar(QStringLiteral("1"), 1);
             // One car has to be selected here: a table left empty by this option turns Show All
             // Cars back on, as a later test shows.
             s.AddCar(QStringLiteral("2"), 2).Selected = true;
             s.Table().Options.ShowAll = false;
         },
         {QStringLiteral("  2/0")}},
    };
    for (const Case& c : cases) {
        Scoreboard s;
        ASSERT_TRUE(s.opened);
        s.model.CurrentSession.SessionCode = c.sessionCode;
        c.setUp(s);
        s.Rebuild();
        EXPECT_EQ(s.Keys(), c.keys) << c.name;
    }
}

TEST(ScoreboardTable, ATransponderChangeGivesANewRowAndTheOldOneStaysUntilTheRebuild)
{
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    // In an R1 session the transponder belongs to the row key, so changing 11 to 12 gives the car
    // a key that has no row yet.
    s.AddCar(QStringLiteral("4"), 1).TransponderID = 11;
    s.Rebuild();
    s.Car(QStringLiteral("4")).TransponderID = 12;
    ModelChangeSet changes;
    // Cars are marked by their place in the competitor list: 0 is the first car added, not its
    // number 4.
    changes.markCar(0, CarChangeEntry);
    PointViews(s.model);
    s.Table().Refresh(changes);
    // Refresh writes the row of the new key and does not remove the one of the old key, so the car
    // is listed twice for now.
    EXPECT_EQ(s.Keys(), (QStringList{QStringLiteral("  4/11"), QStringLiteral("  4/12")}));
    // The table's own Rebuild is enough here, as the views were pointed just before the refresh.
    s.Table().Rebuild();
    EXPECT_EQ(s.Keys(), (QStringList{QStringLiteral("  4/12")}));
}

// Between two ticks of the session clock an update writes the cars the change set names and the
// cars whose values follow theirs (here the car behind, whose speed gap is to the named car).
TEST(ScoreboardTable, AnUpdateWritesTheNamedCarsAndTheCarsThatFollowThem)
{
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    // In oval practice the speed gap is taken from the best speeds of a car and the car ahead,
    // which makes car 3 depend on car 2.
    s.model.CurrentSession.RunType = QStringLiteral("P");
    s.model.TrackModel.Oval = true;
    // The speeds are 229, 228, 227 and 226, so each gap to the car ahead starts at 1.000.
    for (int n = 1; n <= 4; ++n)
        s.AddCar(QString::number(n), n).FastLapSpeed = 230 - n;
    s.Rebuild();
    EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::GapSPD), "1.000");
    // Every car gets new laps but one car is named below. A row that still shows 0 laps was
    // therefore not written by the refresh.
    for (int n = 1; n <= 4; ++n)
        s.Car(QString::number(n)).Laps = 10;
    // Car 3 at 227 is now 229.5 - 227 = 2.500 behind, although nothing about car 3 itself enters
    // that change.
    s.Car(QStringLiteral("2")).FastLapSpeed = 229.5;
    ModelChangeSet changes;
    changes.markCar(FindCompetitor(s.model, QStringLiteral("2"), false), CarChangeLaps);
    PointViews(s.model);
    s.Table().Refresh(changes);
    EXPECT_EQ(s.Field(QStringLiteral("2"), ScoreboardField::Laps), "10");
    EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::GapSPD), "2.500");
    EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::Laps), "10");
    EXPECT_EQ(s.Field(QStringLiteral("4"), ScoreboardField::Laps), "0"); // not named, not following
    // A tick of the clock (or a change of the leader) writes every row.
    s.model.CurrentSession.ElapsedSeconds = 60;
    // Without clearing, the set would still name car 2, and the check would not show that the
    // clock alone brings row 4 up to date.
    changes.clear();
    changes.markSession(SessionChangeInfo);
    PointViews(s.model);
    s.Table().Refresh(changes);
    EXPECT_EQ(s.Field(QStringLiteral("4"), ScoreboardField::Laps), "10");
}

TEST(ScoreboardTable, AnEmptyTableWithoutShowAllCarsChecksIt)
{
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    s.AddCar(QStringLiteral("1"), 1);
    s.AddCar(QStringLiteral("2"), 2);
    int told = 0;
    // Neither car is selected, so the coming rebuild finds no car to list.
    s.Table().Options.ShowAll = false;
    s.Table().showAllChecked = [&] { ++told; };
    s.Rebuild();
    // The first rebuild still ends with no rows: the option is switched on and reported once, and
    // the cars come with the next rebuild.
    EXPECT_TRUE(s.Keys().isEmpty());
    EXPECT_TRUE(s.Table().Options.ShowAll);
    EXPECT_EQ(told, 1);
    s.Rebuild();
    EXPECT_EQ(s.Keys().size(), 2);
}

// The speed and time differences of oval practice, oval qualifying and every other session.
TEST(ScoreboardTable, GapsAndSpeedDifferencesFollowTheSessionKind)
{
    {
        SCOPED_TRACE("oval practice against the leader's best lap and the car ahead");
        for (const bool metric : {false, true}) {
            // The divisor scales the stored times. With 10 the same lap is stored as 400000, and
            // the speeds have to come out unchanged.
            for (const int divisor : {1, 10}) {
                Scoreboard s;
                ASSERT_TRUE(s.opened);
                s.model.CurrentSession.RunType = QStringLiteral("P");
                s.model.CurrentSession.Metric = metric;
                s.model.CurrentSession.TimeDivisor = divisor;
                s.model.TrackModel.Oval = true;
                TCompetitorInfo& leader = s.AddCar(QStringLiteral("1"), 1);
                leader.FastTime = 40000 * divisor; // 225 mph on 2.5 miles
                leader.BestLap.LapTime = 0;        // the fast time stands in
                leader.FastLapSpeed = 225;
                s.AddCar(QStringLiteral("2"), 2).FastLapSpeed = 220;
                // A speed of 0 stands for no timed lap yet.
                s.AddCar(QStringLiteral("3"), 3).FastLapSpeed = 0;
                s.Rebuild();
                // The reference lap stays in the stored unit, so it carries the divisor.
                EXPECT_EQ(s.Table().ReferenceLap().LapTime, 40000 * divisor);
                // 225 - 220 mph; metric 362.102 - 354.056 km/h.
                EXPECT_EQ(s.Field(QStringLiteral("2"), ScoreboardField::DiffSPD), metric ? "8.047" : "5.000");
                EXPECT_EQ(s.Field(QStringLiteral("2"), ScoreboardField::GapSPD), "5.000"); // always mph
                // Without a speed of its own the car shows blanks instead of a difference of 225.
                // The leader below has no car ahead, so its gap is blank as well.
                EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::DiffSPD), "");
                EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::GapSPD), "");
                EXPECT_EQ(s.Field(QStringLiteral("1"), ScoreboardField::GapSPD), "");
            }
        }
    }
    {
        SCOPED_TRACE("oval qualifying by qualifying totals");
        Scoreboard s;
        ASSERT_TRUE(s.opened);
        s.model.CurrentSession.RunType = QStringLiteral("Q");
        s.model.TrackModel.Oval = true;
        // Fills in a qualifier whose rank equals its position. The average lap is 40500 even for a
        // car without qualifying laps, so that the table has to replace it on its own.
        const auto qualify = [&](const QString& number, int position, int laps, int total) -> TCompetitorInfo& {
            TCompetitorInfo& car = s.AddCar(number, position);
            car.QualifyingLapCount = laps;
            car.QualifyingTotal = total;
            car.QRank = position;
            car.AverageLap = 40500;
            return car;
        };
        qualify(QStringLiteral("1"), 1, 4, 160000);
        qualify(QStringLiteral("2"), 2, 4, 161000);
        qualify(QStringLiteral("3"), 3, 4, 162000);
        qualify(QStringLiteral("4"), 4, 0, 0);
        // Rank and position agree for these cars, so one order serves as both.
        s.model.OverallRankOrder = s.model.MainOrder;
        // Car 2 is both the team car and the car ahead of car 3, so Gap2Us and Gap come to the
        // same 162000 - 161000 = 1000, shown as "1.000".
        s.model.TeamCarIndex = FindCompetitor(s.model, QStringLiteral("2"), false);
        s.Rebuild();
        // 2.5 × 3600000 × (4 / 160000 - 4 / 162000) mph.
        EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::DiffSPD), "2.778");
        // Against the car ahead: four laps in 161000 are 223.602 mph and four laps in 162000 are
        // 222.222 mph, which leaves 1.380.
        EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::GapSPD), "1.380");
        EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::Diff), "2.000");
        EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::Gap), "1.000");
        EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::Gap2Us), "1.000");
        EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::Average), "40500");
        EXPECT_EQ(s.Field(QStringLiteral("1"), ScoreboardField::Gap), "");
        // No qualifying laps: no speed difference, "---", and no average lap.
        EXPECT_EQ(s.Field(QStringLiteral("4"), ScoreboardField::DiffSPD), "");
        EXPECT_EQ(s.Field(QStringLiteral("4"), ScoreboardField::Diff), "---");
        EXPECT_EQ(s.Field(QStringLiteral("4"), ScoreboardField::Average), "3599999");
        // The row stores 3599999 for a missing average, and the cell text turns that number into a
        // blank.
        EXPECT_EQ(s.Text(QStringLiteral("4"), QStringLiteral("Average")), "");
    }
    {
        SCOPED_TRACE("other sessions: the car's own texts and the team-car gap");
        Scoreboard s;
        ASSERT_TRUE(s.opened);
        s.model.CurrentSession.RunType = QStringLiteral("P");
        TCompetitorInfo& first = s.AddCar(QStringLiteral("1"), 1);
        first.FastTime = 40000;
        first.Laps = 3;
        TCompetitorInfo& second = s.AddCar(QStringLiteral("2"), 2);
        second.FastTime = 41250;
        second.Laps = 3;
        // Gap and Diff are taken over from these texts as they stand.
        second.GapText = QStringLiteral("1.250");
        second.DiffText = QStringLiteral("1.250");
        // With a speed set, the blank DiffSPD below comes from the kind of session and not from a
        // missing value.
        second.FastLapSpeed = 218;
        // The gap to the team car is worked out from the times of two cars with equal laps: 41250
        // - 40000 = 1250, shown as "1.250".
        s.model.TeamCarIndex = FindCompetitor(s.model, QStringLiteral("1"), false);
        s.Rebuild();
        EXPECT_EQ(s.Field(QStringLiteral("2"), ScoreboardField::Gap), "1.250");
        EXPECT_EQ(s.Field(QStringLiteral("2"), ScoreboardField::Diff), "1.250");
        EXPECT_EQ(s.Field(QStringLiteral("2"), ScoreboardField::Gap2Us), "1.250");
        EXPECT_EQ(s.Field(QStringLiteral("2"), ScoreboardField::DiffSPD), ""); // a road course: none
    }
}

TEST(ScoreboardTable, TrackGapsPointsAndPitTimes)
{
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    QTemporaryDir folder;
    const QString points = folder.filePath(QStringLiteral("Points.txt"));
    QFile file(points);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Points]\r\nP1=30\r\nP2=25\r\nP3=20\r\n");
    // Closing writes out what the file object still buffers, so the points table is read from a
    // complete file.
    file.close();
    ReadPointsTable(IniFile(points), s.model);

    // Gives a car its place on the track and its gap there, next to its running position.
    const auto onTrack = [&](const QString& number, int position, int place, int gap) -> TCompetitorInfo& {
        TCompetitorInfo& car = s.AddCar(number, position);
        car.TrackPosition = place;
        car.GapOnTrack = gap;
        return car;
    };
    onTrack(QStringLiteral("1"), 1, 1, 900);
    onTrack(QStringLiteral("2"), 2, 2, 1500);
    // Points already held are added to those for the position: 7 and the 20 for third place give
    // the 27 expected below.
    onTrack(QStringLiteral("3"), 3, 3, 2500).Points = 7;
    onTrack(QStringLiteral("4"), 4, 4, 4000).Status = QStringLiteral("In Pit");
    // Places on the track equal running positions here, so the running order can stand in for the
    // track order.
    s.model.LeaderTrackOrder = s.model.MainOrder;
    TCompetitorInfo& pitted = s.Car(QStringLiteral("2"));
    // The last entry is the current stop and the one before it the previous stop: ThisPit is 29500
    // and LastPit 31000. With a single entry LastPit is 0, and without entries ThisPit is 0.
    pitted.PitLaneTimes.resize(2);
    pitted.PitLaneTimes[0].SectionTime = 31000;
    pitted.PitLaneTimes[1].SectionTime = 29500;
    s.Car(QStringLiteral("1")).PitLaneTimes.resize(1);
    s.Car(QStringLiteral("1")).PitLaneTimes[0].SectionTime = 30000;
    s.Rebuild();

    struct Expected
    {
        const char* car;
        ScoreboardField field;
        const char* value;
    };
    // GapToNext is the track gap of the next car: car 1 shows the 1500 of car 2. Car 4 is in the
    // pit and gets -1 for both of its gaps.
    const std::vector<Expected> expected = {
        {"1", ScoreboardField::GapOnTrack, "900"}, {"1", ScoreboardField::GapToNext, "1500"},
        {"3", ScoreboardField::GapToNext, "900"}, // the next car is not active: the first entry
        {"4", ScoreboardField::GapOnTrack, "-1"},  {"4", ScoreboardField::GapToNext, "-1"},
        {"3", ScoreboardField::PTS, "27"},         {"1", ScoreboardField::PTS, "30"},
        {"2", ScoreboardField::ThisPit, "29500"},  {"2", ScoreboardField::LastPit, "31000"},
        {"1", ScoreboardField::ThisPit, "30000"},  {"1", ScoreboardField::LastPit, "0"},
        {"3", ScoreboardField::ThisPit, "0"},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(s.Field(QString::fromLatin1(e.car), e.field), e.value)
            << e.car << " " << ScoreboardFieldName(e.field).toStdString();

    // The last active car on track follows the first entry.
    s.Car(QStringLiteral("4")).Status = QStringLiteral("Active");
    s.Rebuild();
    EXPECT_EQ(s.Field(QStringLiteral("4"), ScoreboardField::GapToNext), "900");
    // Car 4 counts again as the next car, so car 3 shows its 4000 and no longer falls back to the
    // 900 of the first entry.
    EXPECT_EQ(s.Field(QStringLiteral("3"), ScoreboardField::GapToNext), "4000");
}

TEST(ScoreboardTable, CellTextsFollowTheirCodesRules)
{
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    TCompetitorInfo& car = s.AddCar(QStringLiteral("8"), 3);
    // The previous position differs from the current 3, which gives the starred text "*3".
    car.PreviousPosition = 5;
    // 1234567 is 20 minutes (1200000) and 34567 thousandths, hence "20:34.567".
    car.ElapsedTime = 1234567;
    car.LapsBehindLeader = 2;
    // The same 83456 reads "1:23.456" with minutes shown and "83.456" without.
    car.LastLapTime = 83456;
    // With no fast time the FastTime cell stays blank, while the difference to it shows the full
    // last lap of 83.456.
    car.FastTime = 0;
    car.OverallRank = 0;
    // Shown as a time this is 40.000; shown as a speed over the track length of 2.5 it is 225.000.
    car.ProjectedLapTime = 40000;
    // A car in the pit has a track gap of -1, which the cell prints like any other time, as
    // "-0.001".
    car.Status = QStringLiteral("In Pit");
    car.TeamName = QStringLiteral("Blue");
    car.FastLapSpeed = 221.25;
    car.StintStartElapsed = 0;
    car.QualifyingTotal = 160000;
    car.QualifyingLapCount = 4;
    car.QRank = 1;
    TCompetitorInfo& team = s.AddCar(QStringLiteral("9"), 4);
    team.Status = QStringLiteral("Off-Track");
    // The stint began at 0, so it has lasted 3725 seconds: one hour, two minutes and five seconds,
    // "1:02:05".
    s.model.CurrentSession.ElapsedSeconds = 3725;
    s.Rebuild();
    const int index = FindCompetitor(s.model, QStringLiteral("8"), false);
    // A copy of the row, so the changes made to it below do not reach the table.
    QVariantList row = s.Row(QStringLiteral("8"));
    // Texts the table does not hold.
    row[int(ScoreboardField::Gap)] = QStringLiteral("0.000");
    // Codes are told apart by case: "GAP2US" blanks a zero gap, while "Gap2Us" prints the field as
    // it is.
    row[int(ScoreboardField::Gap2Us)] = QStringLiteral("0.000");

    ScoreboardTextOptions plain;
    ScoreboardTextOptions speed;
    speed.ShowAsSpeed = true;
    struct Case
    {
        const char* code;
        bool minutes;
        const ScoreboardTextOptions* options;
        QString text;
    };
    const std::vector<Case> cases = {
        {"LD", false, &plain, QStringLiteral("2")},
        {"P", false, &plain, QStringLiteral("*3")},
        {"Gap", false, &plain, QString()},
        {"GAP2US", false, &plain, QString()},
        {"Gap2Us", false, &plain, QStringLiteral("0.000")},
        {"FastTime", false, &plain, QString()}, // 3599999
        {"OR", false, &plain, QString()},       // 99999
        {"ElapsedTime", false, &plain, QStringLiteral("20:34.567")},
        {"LapTime", true, &plain, QStringLiteral("1:23.456")},
        {"LapTime", false, &plain, QStringLiteral("83.456")},
        {"\xC2\xB1 FLT", false, &plain, QStringLiteral("83.456")}, // the last lap less the fast time (none)
        {"Proj.", false, &speed, QStringLiteral("225.000")},
        {"Proj.", false, &plain, QStringLiteral("40.000")},
        {"GapOnTrack", false, &plain, QStringLiteral("-0.001")},
        {"STINT", false, &plain, QStringLiteral("1:02:05")},
        {"BestSpeed", false, &plain, QStringLiteral("221.250")},
        {"Team", false, &plain, QStringLiteral("Blue")},
        {"laps", false, &plain, QStringLiteral("0")},
        {"QTotal", false, &plain, RenderResultCell(s.model, index, QStringLiteral("QTotal"))},
        {"NoSuchCode", false, &plain, QString()},
    };
    for (const Case& c : cases) {
        // Showing minutes is a setting of the model, not an option of the call, so it is set
        // before each text is made.
        s.model.ShowMinutes = c.minutes;
        // The code has to be read as UTF-8, because one of them begins with a plus-minus sign.
        EXPECT_EQ(s.Table().CellText(QString::fromUtf8(c.code), row, index, *c.options), c.text) << c.code;
    }
    // Fixes the text that the QTotal case above takes from the same function, so that case cannot
    // pass by comparing two empty strings.
    EXPECT_EQ(RenderResultCell(s.model, index, QStringLiteral("QTotal")), QStringLiteral("160.000"));
    // A car without a projection (-1) shows an empty "Proj.", as a time and as a speed.
    row[int(ScoreboardField::Proj)] = -1;
    EXPECT_EQ(s.Table().CellText(QStringLiteral("Proj."), row, index, plain), QString());
    EXPECT_EQ(s.Table().CellText(QStringLiteral("Proj."), row, index, speed), QString());
    // Without a car the codes that name no field stay empty.
    EXPECT_EQ(s.Table().CellText(QStringLiteral("QTotal"), row, -1, plain), QString());
    // Takes the last two codes of the chooser list and checks their order.
    EXPECT_EQ(ScoreboardChooserCodes().mid(ScoreboardChooserCodes().size() - 2),
              (QStringList{QStringLiteral("POS"), QStringLiteral("LD")}));
}

// The display tick's update after every drain of a generated race holds the rows of one rebuild,
// in the race and in an oval practice session.
TEST(ScoreboardTable, UpdatesAfterEveryDrainMatchARebuild)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);
    // The views point into `feed`, which therefore has to stay alive and unchanged while they are
    // used.
    const std::vector<std::string_view> lines = FeedTextLines(feed);
    for (const bool practice : {false, true}) {
        SCOPED_TRACE(practice ? "oval practice" : "race");
        // A new kit for each pass, so both kinds of session begin with an empty model and read the
        // feed from its start.
        InputLoopKit kit;
        // Two tables over the same model and database. The first is kept up to date by refreshes
        // alone, the second is rebuilt each time as the reference.
        ScoreboardTable updated(kit.Model, kit.Feed.Database, 1);
        ScoreboardTable rebuilt(kit.Model, kit.Feed.Database, 2);
        int drains = 0;
        for (size_t at = 0; at < lines.size(); at += 1500) {
            std::string chunk;
            // The bound cuts the last chunk short when fewer than 1500 lines are left.
            for (size_t n = at; n < std::min(lines.size(), at + 1500); ++n) {
                chunk += lines[n];
                // The lines come without their endings, and the input needs them to tell one
                // message from the next.
                chunk += "\r\n";
            }
            kit.AppendRaw(chunk);
            kit.Loop.ProcessFeedInput();
            // Set again after each drain, so that session data in the chunk just read cannot turn
            // the run back into a race.
            if (practice) {
                kit.Model.CurrentSession.RunType = QStringLiteral("P");
                kit.Model.CurrentSession.SessionCode = QStringLiteral("P1");
                kit.Model.TrackModel.Oval = true;
            }
            PointViews(kit.Model);
            // Hands the refresh the changes marked by this drain, before the next chunk adds its
            // own.
            updated.Refresh(kit.Model.Changes.take());
            rebuilt.Rebuild();
            ++drains;
            // Stops at the first drain that differs, because later ones would mostly repeat the
            // same difference.
            ASSERT_EQ(updated.RowTexts(), rebuilt.RowTexts()) << "drain " << drains;
        }
        // More than 20 drains of 1500 lines mean a feed of over 30000 lines, so a feed that came
        // out short cannot pass unnoticed.
        EXPECT_GT(drains, 20);
        // One row for each of the 20 cars set above, which rules out a match between empty tables.
        EXPECT_EQ(rebuilt.RowTexts().size(), 20);
    }
}

// --- Column sets, class filter and grid fill of the timing windows ------------------------------

TEST(TimingWindowColumns, TheDefaultSetFollowsTheSessionKind)
{
    struct Case
    {
        const char* runType;
        const char* series;
        const char* code;
        bool oval;
        // On an oval, 4 qualifying laps give the columns QL1 to QL4, while 1 still gives QL1 and
        // QL2.
        int qualifyingLaps;
        const char* titles;
    };
    const std::vector<Case> cases = {
        {"R", "", "R1", true, 0, "P Nr Name Laps Diff Gap LastSpeed Pits LSP P2P Status"},
        {"R", "", "R1", false, 0, "P Nr Name Laps Diff Gap LapTime Pits LSP P2P Tire Status"},
        {"Q", "", "Q1", true, 4, "QRank Nr Name QTotal Diff|SPD QLaps QWU QL1 QL2 QL3 QL4 QStatus"},
        {"Q", "", "Q1", true, 1, "QRank Nr Name QTotal Diff|SPD QLaps QWU QL1 QL2 QStatus"},
        {"P", "", "P1", true, 0, "P Nr Name BestSpeed FL Diff|SPD Gap|SPD Laps LastSpeed BestTime LapTime Status"},
        {"P", "", "P1", false, 0, "P Nr Name FastTime FL Diff Gap Laps LapTime BestSpeed LastSpeed Status"},
        {"Q", "INDY", "IQ01", false, 0, "P Nr Name FastTime LapTime Tire Laps"},
        {"Q", "INDY", "IQ03", false, 0, "QRank Nr Name FastTime LapTime Tire Laps"},
    };
    for (const Case& c : cases) {
        TSessionInfo session;
        session.RunType = QString::fromLatin1(c.runType);
        session.Series = QString::fromLatin1(c.series);
        session.SessionCode = QString::fromLatin1(c.code);
        session.QualifyingLaps = c.qualifyingLaps;
        // The bars become blanks because the titles are joined by blanks below. A blank inside a
        // title then compares the same as one between two titles.
        const QString expected = QString::fromLatin1(c.titles).replace(QLatin1Char('|'), QLatin1Char(' '));
        QStringList titles = TimingDefaultColumns(session, c.oval);
        EXPECT_EQ(titles.join(QLatin1Char(' ')), expected) << c.runType << " " << c.code << " " << c.oval;
        EXPECT_EQ(TimingTwoGridLayout(session, c.oval), QLatin1String(c.series) == QLatin1String("INDY"));
        // A field file of fewer than three titles gives the default set; three or more are the set.
        EXPECT_EQ(TimingAutomaticColumns({QStringLiteral("P"), QStringLiteral("Nr"), QString(), QStringLiteral("x")},
                                         session, c.oval),
                  titles);
    }
    TSessionInfo race;
    race.RunType = QStringLiteral("R");
    // Here the blank title ends the list and "Laps" is dropped. Three titles are left, which is
    // enough for a set of their own, and "LastTime" is taken as "LapTime".
    EXPECT_EQ(TimingAutomaticColumns({QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("LastTime"),
                                      QStringLiteral(" "), QStringLiteral("Laps")},
                                     race, false),
              (QStringList{QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("LapTime")}));
}

TEST(TimingWindowColumns, TheManualSetComesFromTheSettingsAndEmptyTitlesCloseUp)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    {
        IniFile ini(path);
        // The titles are written to the general section while the window asks for its own, which
        // the file lacks, so this also checks the step from one to the other.
        ini.WriteInteger(QStringLiteral("SessionResults"), QStringLiteral("ColCount"), 5);
        ini.WriteString(QStringLiteral("SessionResults"), QStringLiteral("ColumnTitle_0"), QStringLiteral("P"));
        ini.WriteString(QStringLiteral("SessionResults"), QStringLiteral("ColumnTitle_1"), QString());
        // This title and the next are older spellings to the reader: they come back as
        // "ElapsedTime" and "LapTime". With the empty title closed up, five columns become four.
        ini.WriteString(QStringLiteral("SessionResults"), QStringLiteral("ColumnTitle_2"), QStringLiteral("TOD"));
        ini.WriteString(QStringLiteral("SessionResults"), QStringLiteral("ColumnTitle_3"), QStringLiteral("LastTime"));
        ini.UpdateFile();
    }
    const IniFile ini(path);
    // "ColumnTitle_4" is missing: the default title of that place.
    EXPECT_EQ(TimingManualColumns(ini, QStringLiteral("TimingWindow_0"), 0, false, {}),
              (QStringList{QStringLiteral("P"), QStringLiteral("ElapsedTime"), QStringLiteral("LapTime"),
                           QStringLiteral("FastTime")}));
    // Without any section: 19 default titles, or 3 × sections + 6; "Delta %" in place of "Gap".
    const IniFile none(folder.filePath(QStringLiteral("none.ini")));
    const QStringList manual = TimingManualColumns(none, QStringLiteral("TimingWindow_0"), 0, true, {});
    ASSERT_EQ(manual.size(), 19);
    EXPECT_EQ(manual[5], QStringLiteral("Delta %"));
    // Four sections give 3 × 4 + 6 = 18 titles.
    EXPECT_EQ(TimingManualColumns(none, QStringLiteral("TimingWindow_0"), 4, false, {}).size(), 18);
}

// A damaged settings file or template whose "ColCount" asks for far more columns than the window
// knows codes gets at most that many, with a logged line; the titles beyond are not read.
TEST(TimingWindowColumns, AColumnCountBeyondTheCatalogueIsRefusedWithALoggedLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("template.ini"));
    const int limit = TimingColumnLimit();
    // Besides keeping the bound at a useful size, this makes limit - 1 a valid column number for
    // the titles written below.
    ASSERT_GT(limit, 100);
    {
        IniFile ini(path);
        ini.WriteInteger(QStringLiteral("TimingWindow_0"), QStringLiteral("ColCount"), 50000000);
        // One title on the last column within the bound and one on the first column beyond it, so
        // a bound that is off by one shows up in either direction.
        ini.WriteString(QStringLiteral("TimingWindow_0"), QStringLiteral("ColumnTitle_") + QString::number(limit - 1),
                        QStringLiteral("Laps"));
        ini.WriteString(QStringLiteral("TimingWindow_0"), QStringLiteral("ColumnTitle_") + QString::number(limit),
                        QStringLiteral("Engine"));
        ini.UpdateFile();
    }
    QStringList logged;
    QStringList titles;
    {
        const ScopedLoggedLines lines;
        titles = TimingManualColumns(IniFile(path), QStringLiteral("TimingWindow_0"), 0, false, {});
        // The lines are taken while the capturing object still exists, as it ends with this block.
        logged = lines.Lines();
    }
    // Not an exact count, because titles that are empty close up and can make the set shorter than
    // the bound.
    EXPECT_LE(titles.size(), limit);
    // The title at limit - 1 arrives as the last one, so columns are read right up to the bound.
    EXPECT_EQ(titles.last(), QStringLiteral("Laps"));
    EXPECT_FALSE(titles.contains(QStringLiteral("Engine"))) << "a title beyond the bound was read";
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("ColCount 50000000"))) << logged[0].toStdString();
    // A count within the bound and a negative one are taken as they are (none for the negative).
    EXPECT_EQ(TimingBoundedColumnCount(12, limit, QStringLiteral("s"), path), 12);
    EXPECT_EQ(TimingBoundedColumnCount(-3, limit, QStringLiteral("s"), path), 0);
}

TEST(TimingWindowColumns, TheSeriesLogoStaysInsideTheImagesFolder)
{
    EXPECT_EQ(TimingSeriesLogo(QStringLiteral("/data"), QStringLiteral("INDY")),
              QStringLiteral("/data/images/INDY.bmp"));
    // An empty series, a step to the parent folder and separators of either kind all give an empty
    // path instead of a file name.
    for (const char* series : {"", "../x", "a/b", "a\\b", ".."})
        EXPECT_EQ(TimingSeriesLogo(QStringLiteral("/data"), QString::fromLatin1(series)), QString()) << series;
}

TEST(TimingWindowClasses, ExclusiveModeKeepsTheClickedClassAndNoClassLeftChecksAll)
{
    QTemporaryDir folder;
    // "GT" is also the beginning of "GT-Am", so a filter that compared beginnings would leave two
    // classes checked where one is expected.
    ArrayOfLeaders table(3);
    table[0].ClassName = QStringLiteral("GT");
    table[1].ClassName = QStringLiteral("LM P2");
    table[2].ClassName = QStringLiteral("GT-Am");
    ClassFilter classes;
    classes.Fill(table, folder.filePath(QStringLiteral("none.ini")), QStringLiteral("TimingWindow_0"));
    const auto checked = [&] {
        QStringList names;
        for (const ClassFilterItem& item : classes.Items())
            if (item.Checked)
                names << item.ClassName;
        return names.join(QLatin1Char(','));
    };
    // The filter's check and click calls take item names, whereas SelectOnly further down takes
    // the plain class name.
    const QString gt = ClassFilter::ItemName(QStringLiteral("GT"));
    const QString lm = ClassFilter::ItemName(QStringLiteral("LM P2"));
    // Exclusive: clicking LM (it stays checked) leaves only LM.
    TimingClassClicked(classes, lm, true);
    EXPECT_EQ(checked(), "LM P2");
    // A click first changes the check mark and then applies the rule, so the test does both steps
    // in that order. LM P2 is still checked at this point and has to be dropped.
    classes.SetChecked(gt, true);
    TimingClassClicked(classes, gt, true);
    EXPECT_EQ(checked(), "GT");
    // "All" leaves every class checked, in exclusive mode too.
    TimingClassClicked(classes, QString(), true);
    EXPECT_EQ(checked(), "GT,LM P2,GT-Am");
    // Not exclusive: unchecking the last checked class checks all again.
    classes.SelectOnly(QStringLiteral("GT"));
    // GT was the one class left, so now none is checked; the rule answers with all classes instead
    // of an empty window.
    classes.SetChecked(gt, false);
    TimingClassClicked(classes, gt, false);
    EXPECT_EQ(checked(), "GT,LM P2,GT-Am");
}

// The car numbers of a grid's column 1, row by row, joined by blanks.
QString GridCarNumbers(const ResultsGrid& grid)
{
    QStringList cells;
    // Row 0 holds the titles, so the cars start at row 1.
    for (int row = 1; row < grid.RowCount(); ++row)
        cells << grid.Cell(1, row).trimmed();
    // Empty rows at the end vanish with the outer trim, while an empty row between cars leaves a
    // double blank and fails the comparison.
    return cells.join(QLatin1Char(' ')).trimmed();
}

// The rows of the table under the top row and the team car's class, into one grid or two.
TEST(TimingWindowFill, FiltersByTopRowAndClassAsValuesAndSplitsOverTwoGrids)
{
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    // Odd numbers are GT, even ones belong to a class whose name contains an apostrophe.
    for (int n = 1; n <= 25; ++n)
        s.AddCar(QString::number(n), n).ClassName = n % 2 ? QStringLiteral("GT") : QStringLiteral("O'Neil GT");
    s.Table().Options.AutoDisplayMode = true;
    s.Rebuild();
    const auto numbers = GridCarNumbers;
    struct Case
    {
        int topRow;
        const char* teamClass;
        const char* numbers;
    };
    // The first case shows that an empty team class leaves nothing out although other classes are
    // excluded. The last holds quote and query text in the class name: it is compared as a plain
    // value, matches no class and gives no rows.
    const std::vector<Case> cases = {
        {5, "", "5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25"},
        {5, "GT", "5 7 9 11 13 15 17 19 21 23 25"},
        {20, "O'Neil GT", "20 22 24"},
        {0, "GT' OR 1=1 --", ""},
    };
    for (const Case& c : cases) {
        ResultsGrid grid;
        grid.SetTitles({QStringLiteral("P"), QStringLiteral("Nr")});
        TimingFillOptions options;
        options.TopRow = c.topRow;
        options.ExcludeOtherClasses = true;
        options.TeamClass = QString::fromLatin1(c.teamClass);
        // The length counts the unused entry 0 as well: 26 for 25 cars.
        options.ViewOrderLength = int(s.model.ViewOrder().size());
        FillTimingGrids(s.Table(), grid, nullptr, options);
        EXPECT_EQ(numbers(grid), c.numbers) << c.topRow << " " << c.teamClass;
    }
    // Two grids: 25 entries (26 with entry 0) give 14 rows each, records 1-13 and 14-26.
    ResultsGrid left;
    ResultsGrid right;
    left.SetTitles({QStringLiteral("P"), QStringLiteral("Nr")});
    right.SetTitles(left.Titles());
    TimingFillOptions options;
    options.ViewOrderLength = int(s.model.ViewOrder().size());
    FillTimingGrids(s.Table(), left, &right, options);
    // 26 entries split into 13 for each grid, plus the title row. The right grid holds 12 cars, so
    // its last row stays empty.
    EXPECT_EQ(left.RowCount(), 14);
    EXPECT_EQ(right.RowCount(), 14);
    EXPECT_EQ(numbers(left), "1 2 3 4 5 6 7 8 9 10 11 12 13");
    EXPECT_EQ(numbers(right), "14 15 16 17 18 19 20 21 22 23 24 25");
    // Placed by position: the record of position 7 goes to row 7 whatever its place in the order.
    ResultsGrid placed;
    placed.SetTitles(left.Titles());
    options.PlaceByPosition = true;
    options.TopRow = 7;
    FillTimingGrids(s.Table(), placed, nullptr, options);
    EXPECT_EQ(placed.Cell(1, 7).trimmed(), QStringLiteral("7"));
    // Rows above the first record stay blank when records are placed by position.
    EXPECT_EQ(placed.Cell(1, 1), QString());
}

// A grid that cannot show all its rows: two grids are cut to the rows the first shows (the second
// goes on after them), and from a top row on the grid is as long as the rows it shows.
TEST(TimingWindowFill, RowCountsFollowTheRowsTheGridShows)
{
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    for (int n = 1; n <= 25; ++n)
        s.AddCar(QString::number(n), n);
    s.Table().Options.AutoDisplayMode = true;
    s.Rebuild();
    const auto numbers = GridCarNumbers;
    struct Case
    {
        // -1 sets no limit. With 10 each grid has 10 cars and its title row, the second grid goes
        // on at 11, and cars 21 to 25 are not shown. With 0 the title rows are all that is left.
        int visibleRows;
        int rows;
        const char* left;
        const char* right;
    };
    // 25 entries give 14 rows per grid (13 data rows) while 13 or more rows show.
    const std::vector<Case> cases = {
        {-1, 14, "1 2 3 4 5 6 7 8 9 10 11 12 13", "14 15 16 17 18 19 20 21 22 23 24 25"},
        {20, 14, "1 2 3 4 5 6 7 8 9 10 11 12 13", "14 15 16 17 18 19 20 21 22 23 24 25"},
        {13, 14, "1 2 3 4 5 6 7 8 9 10 11 12 13", "14 15 16 17 18 19 20 21 22 23 24 25"},
        {10, 11, "1 2 3 4 5 6 7 8 9 10", "11 12 13 14 15 16 17 18 19 20"},
        {0, 1, "", ""},
    };
    for (const Case& c : cases) {
        ResultsGrid left;
        ResultsGrid right;
        left.SetTitles({QStringLiteral("P"), QStringLiteral("Nr")});
        right.SetTitles(left.Titles());
        TimingFillOptions options;
        options.ViewOrderLength = int(s.model.ViewOrder().size());
        options.VisibleRows = c.visibleRows;
        FillTimingGrids(s.Table(), left, &right, options);
        EXPECT_EQ(left.RowCount(), c.rows) << c.visibleRows;
        EXPECT_EQ(right.RowCount(), c.rows) << c.visibleRows;
        EXPECT_EQ(numbers(left), c.left) << c.visibleRows;
        EXPECT_EQ(numbers(right), c.right) << c.visibleRows;
    }
    // Top row 5, 8 rows showing: positions 5 to 12, and no row below them.
    ResultsGrid grid;
    grid.SetTitles({QStringLiteral("P"), QStringLiteral("Nr")});
    TimingFillOptions options;
    options.ViewOrderLength = int(s.model.ViewOrder().size());
    options.TopRow = 5;
    options.VisibleRows = 8;
    FillTimingGrids(s.Table(), grid, nullptr, options);
    // The title row and the 8 rows that show.
    EXPECT_EQ(grid.RowCount(), 9);
    EXPECT_EQ(numbers(grid), "5 6 7 8 9 10 11 12");
    // Top row 22, 8 rows showing: the last four cars, then empty rows to the window's end.
    ResultsGrid tail;
    tail.SetTitles(grid.Titles());
    // The options are used again, so the limit of 8 rows still holds for this grid.
    options.TopRow = 22;
    FillTimingGrids(s.Table(), tail, nullptr, options);
    EXPECT_EQ(tail.RowCount(), 9);
    EXPECT_EQ(numbers(tail), "22 23 24 25");
}

// An engine whose picture is in the images folder shows the picture; another one its text, and a
// name that is no plain file name never reaches outside the folder.
TEST(TimingWindowFill, EnginesWithAPictureShowThePicture)
{
    ScopedDataFolder data;
    FakePictureLoader loader;
    ASSERT_TRUE(data.Write("images/Honda.png", "png"));
    // This file lies where "../x" would lead from the images folder. Without it the third car
    // would have no picture merely because no file was there, and the check would prove nothing.
    ASSERT_TRUE(data.Write("x.png", "png"));
    Scoreboard s;
    ASSERT_TRUE(s.opened);
    s.AddCar(QStringLiteral("1"), 1).Engine = QStringLiteral("Honda");
    s.AddCar(QStringLiteral("2"), 2).Engine = QStringLiteral("Ilmor");
    s.AddCar(QStringLiteral("3"), 3).Engine = QStringLiteral("../x");
    s.Rebuild();
    ResultsGrid grid;
    // Engine is column 1 in this grid, so the calls below read column 1 and then the row.
    grid.SetTitles({QStringLiteral("Nr"), QStringLiteral("Engine")});
    TimingFillOptions options;
    options.ViewOrderLength = int(s.model.ViewOrder().size());
    FillTimingGrids(s.Table(), grid, nullptr, options);
    // Title row and three cars; the cells below are read by fixed row numbers, so the test stops
    // here if rows are missing.
    ASSERT_GE(grid.RowCount(), 4);
    EXPECT_EQ(grid.Picture(1, 1), data.Path("images/Honda.png"));
    EXPECT_EQ(grid.Picture(1, 2), QString());
    // Without a picture the cell falls back to the name of the engine, and so does the name with
    // the parent step below.
    EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("Ilmor"));
    EXPECT_EQ(grid.Picture(1, 3), QString());
    EXPECT_EQ(grid.Cell(1, 3), QStringLiteral("../x"));
}

} // namespace
