#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitstoptable.h"
#include "sessiondb/reportfiltertext.h"
#include "sessiondb/sqlite.h"
#include "shared/userprompts.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

constexpr int64_t kSecond = 1000;

// A race of hand-made cars: 10 laps of 60 s (lap k ends at k minutes), a pit-in line after the
// pit-out line, the in-lap section 2 and the out-lap section 0.
struct PitStopRace
{
    TestDatabaseModel fixture;
    std::mutex lock;
    std::unique_ptr<PitStopTable> table;

    PitStopRace(bool separatePitLine)
    {
        EXPECT_TRUE(fixture.OpenModelDatabase(QStringLiteral("pitstops.abs")));
        RaceModel& m = fixture.model;
        m.CurrentSession.RunType = QStringLiteral("R");
        m.CurrentSession.TimeDivisor = 1;
        m.TrackModel.SFLine = QStringLiteral("SF");
        m.TrackModel.PitSFLine = separatePitLine ? QStringLiteral("PSF") : QStringLiteral("SF");
        m.TrackModel.PitInSection = 2;
        m.TrackModel.PitOutSection = 0;
        m.PitInLineIndex = 3;
        m.PitOutLineIndex = 1;
        table = std::make_unique<PitStopTable>(m, fixture.db, lock, 1);
    }

    TCompetitorInfo& Car(const QString& number, int laps = 10, int64_t lapTime = 60 * kSecond)
    {
        const int index = FindCompetitor(fixture.model, number, true);
        TCompetitorInfo& car = fixture.model.CompetitorList[index];
        car.Laps = laps;
        car.Position = index + 1;
        car.LastName = QStringLiteral("Driver") + number;
        car.LapTimes.resize(laps + 1);
        for (int lap = 1; lap <= laps; ++lap) {
            TLapTimes& l = car.LapTimes[lap];
            l.Lap = lap;
            l.LapTime = lapTime;
            l.ElapsedTime = lap * lapTime;
            l.Status = QStringLiteral("T");
            l.TrackStatus = QStringLiteral("G");
            l.Sections.resize(3);
        }
        car.ElapsedTime = laps * lapTime;
        return car;
    }

    // Car "7" on a track of 2 miles at 4 mpg under green and 8 mpg under yellow.
    TCompetitorInfo& FuelCar()
    {
        fixture.model.CurrentSession.TrackLength = 2;
        TCompetitorInfo& car = Car(QStringLiteral("7"));
        car.GreenEconomy = 4;
        car.YellowEconomy = 8;
        return car;
    }

    // A stop on `lap` with the in-lap on that lap, the out-lap on it and the next one.
    static void Stop(TCompetitorInfo& car, int lap, int64_t inLap, int64_t pitLane, int64_t outLap,
                     const char* flag = "G")
    {
        TSectionTimes stop;
        stop.Lap = lap;
        stop.SectionTime = int32_t(pitLane);
        stop.EntryTime = int32_t(car.LapTimes.at(lap).ElapsedTime);
        stop.TrackStatus = QString::fromLatin1(flag);
        car.PitLaneTimes.append(stop);
        car.LastPitLap = lap;
        car.LapTimes[lap].Sections[2].SectionTime = int32_t(inLap);
        car.LapTimes[lap].Sections[0].SectionTime = int32_t(outLap);
        if (lap + 1 < car.LapTimes.size())
            car.LapTimes[lap + 1].Sections[0].SectionTime = int32_t(outLap);
    }

    QStringList Rows(const QByteArray& columns)
    {
        if (!table->Table())
            return {};
        return QueryRowTexts(fixture.db.Session, "SELECT " + columns + " FROM temp." +
                                                     QuoteSqlName(table->Table()->name()).toUtf8() + " ORDER BY rowid");
    }
    // The rows that the table's filter passes, in its order.
    QStringList Shown(const QString& column)
    {
        QStringList values;
        ReportTable& t = *table->Table();
        for (bool row = t.first(); row; row = t.next())
            values << t.field(column).toString();
        return values;
    }
};

TEST(PitStopTable, TotalsTheStopAndTheTimeLostByThePitLaneLayout)
{
    struct Case
    {
        const char* what;
        bool separate;
        bool leaderMode;
        int64_t inLap;
        const char* expected; // Total|Average|TimeLost|BaseLap
    };
    const Case cases[] = {
        {"separate pit line", true, false, 40, "120.0|60.0|10.0|55.0"},
        {"pit line on the finish line", false, false, 40, "120.0|120.0|65.0|55.0"},
        {"an in-lap of 0", true, false, 0, "-|-|-|55.0"},
        {"leader mode, leader behind on the road", true, true, 40, "120.0|60.0|-|-1.0"},
    };
    for (const Case& c : cases) {
        PitStopRace race(c.separate);
        TCompetitorInfo& car = race.Car(QStringLiteral("7"));
        car.LapTimes[4].LapTime = 55 * kSecond;
        PitStopRace::Stop(car, 5, c.inLap * kSecond, 30 * kSecond, 50 * kSecond);
        // Car 9 is first in the lap chart of lap 5 but ends it later than car 7.
        TCompetitorInfo& leader = race.Car(QStringLiteral("9"), 10, 61 * kSecond);
        race.fixture.model.LapChartOrders.resize(11);
        TLapInfo first;
        first.Number = leader.Number;
        race.fixture.model.LapChartOrders[5] = {TLapInfo(), first};
        PitStopTableOptions options;
        options.TimeLostVsLeader = c.leaderMode;
        ASSERT_TRUE(race.table->Rebuild(options)) << c.what;
        EXPECT_EQ(race.Rows("Total, Average, TimeLost, BaseLap"), QStringList{QString::fromLatin1(c.expected)})
            << c.what;
    }
}

TEST(PitStopTable, GivesACarFinishingWithoutAStopOneCheckerRowOnEveryRebuild)
{
    PitStopRace race(true);
    race.fixture.model.CurrentSession.TrackStatus = QStringLiteral("C");
    TCompetitorInfo& car = race.Car(QStringLiteral("7"));
    car.TrackStatus = QStringLiteral("C");
    PitStopTableOptions options;
    options.AddPitStopAtChecker = true;
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        ASSERT_TRUE(race.table->Rebuild(options));
        EXPECT_EQ(race.Rows("Stop, Lap, LSP, StintTime, PitLane"), QStringList{"2|10|10|600.0|0.0"}) << rebuild;
        EXPECT_TRUE(race.fixture.model.CompetitorList.at(0).PitLaneTimes.isEmpty()) << "the model is unchanged";
    }
}

// Stops on laps 3 and 8 with laps 3, 4 and 6 yellow: the first stint is laps 1 to 3 (one yellow),
// the second laps 4 to 8 (two yellows). Over a track of 2 miles at 4 mpg green and 8 mpg yellow
// the stints burn 2 x 0.5 + 1 x 0.25 = 1.25 and 3 x 0.5 + 2 x 0.25 = 2 gallons. A stint taken one
// lap longer, shorter or later would change its GL, YL and fuel.
TEST(PitStopTable, StintColumnsCountExactlyTheLapsOfTheStint)
{
    PitStopRace race(true);
    TCompetitorInfo& car = race.FuelCar();
    for (int lap : {3, 4, 6})
        car.LapTimes[lap].TrackStatus = QStringLiteral("Y");
    PitStopRace::Stop(car, 3, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopRace::Stop(car, 8, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    ASSERT_TRUE(race.table->Rebuild({}));
    EXPECT_EQ(race.Rows("Lap, LSP, GL, YL, FuelUsed"), (QStringList{"3|3|2|1|1.25", "8|5|3|2|2.0"}));
    // In litres with the metric flag.
    race.fixture.model.CurrentSession.Metric = true;
    ASSERT_TRUE(race.table->Rebuild({}));
    EXPECT_EQ(race.Rows("FuelUsed"), (QStringList{"4.73176475", "7.5708236"}));
}

// A race joined in progress: the laps before the first one received hold no lap the program
// received, so the stint the first stop ends has no fuel; the next stint's is known.
TEST(PitStopTable, AStintBegunBeforeTheFirstLapReceivedHasNoFuel)
{
    PitStopRace race(true);
    TCompetitorInfo& car = race.FuelCar();
    for (int lap = 1; lap < 3; ++lap)
        car.LapTimes[lap].Lap = 0;
    PitStopRace::Stop(car, 4, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopRace::Stop(car, 8, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    ASSERT_TRUE(race.table->Rebuild({}));
    EXPECT_EQ(race.Rows("Lap, LSP, FuelUsed"), (QStringList{"4|4|-", "8|4|2.0"}));
}

TEST(PitStopTable, ListsStopsByTheListingRules)
{
    PitStopRace race(true);
    race.fixture.model.CurrentSession.RunType = QStringLiteral("P");
    TCompetitorInfo& seven = race.Car(QStringLiteral("7"));
    PitStopRace::Stop(seven, 1, 40 * kSecond, 30 * kSecond, 50 * kSecond, "Y");
    PitStopRace::Stop(seven, 6, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    // The same lap again: its row, whose laps after the stop are not all known yet, is written anew.
    PitStopRace::Stop(seven, 6, 40 * kSecond, 31 * kSecond, 50 * kSecond);
    PitStopRace::Stop(race.Car(QStringLiteral("SC1")), 4, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopRace::Stop(race.Car(QStringLiteral("E2")), 4, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopTableOptions options;
    options.TimeLostVsLeader = true; // no effect outside races
    ASSERT_TRUE(race.table->Rebuild(options));
    EXPECT_EQ(race.Rows("Car, Lap, BaseLap, TimeLost"), (QStringList{"7|1|-|-", "7|6|60.0|1.0"}));

    race.fixture.model.TeamCars = QStringLiteral("7,SC1");
    ASSERT_TRUE(race.table->Rebuild(options));
    EXPECT_EQ(race.Rows("Car"), (QStringList{"7", "7", "SC1"}));

    // "Exclude non-Green Stops" outranks the custom filter.
    UserPrompts prompts;
    ASSERT_TRUE(race.table->SetCustomFilter(QStringLiteral("Flag='Y'"), prompts));
    options.UseCustomFilter = true;
    ASSERT_TRUE(race.table->Rebuild(options));
    EXPECT_EQ(race.Shown(QStringLiteral("Lap")), QStringList{"1"});
    options.ExcludeNonGreenStops = true;
    ASSERT_TRUE(race.table->Rebuild(options));
    EXPECT_EQ(race.Shown(QStringLiteral("Lap")), (QStringList{"4", "6"})) << "in order of elapsed time";
}

TEST(PitStopTable, ReadsCustomFiltersWithBoundValuesOnly)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"Flag='G'", true},
        {"PitLane>30 AND Lap>10", true},
        {"(Lap >= 2 OR NOT Flag <> 'Y') and Driver LIKE 'Dri%'", true},
        {"[Pit-1] > 50.5", true},
        {"1=1; DROP TABLE x", false},
        {"Lap>(SELECT 1)", false},
        {"Nonsense=1", false},
        {"Lap>1 AND", false},
        {"Flag='G", false},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(ParseReportFilterText(QString::fromLatin1(c.text), PitStopColumns(), &error).has_value(), c.accepted)
            << c.text << ": " << error.toStdString();
    }
    // A refused filter is named to the user and the previous one kept.
    PitStopRace race(true);
    QStringList messages;
    UserPrompts prompts;
    prompts.message = [&](const QString& text, PromptMessageKind) { messages << text; };
    ASSERT_TRUE(race.table->SetCustomFilter(QStringLiteral("Lap>2"), prompts));
    EXPECT_FALSE(race.table->SetCustomFilter(QStringLiteral("Lap>(SELECT 1)"), prompts));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(race.table->CustomFilterText(), QStringLiteral("Lap>2"));
    // The accepted filter selects rows.
    PitStopRace::Stop(race.Car(QStringLiteral("7")), 1, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopRace::Stop(race.fixture.model.CompetitorList[0], 5, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopTableOptions options;
    options.UseCustomFilter = true;
    ASSERT_TRUE(race.table->Rebuild(options));
    EXPECT_EQ(race.Shown(QStringLiteral("Lap")), QStringList{"5"});
}

TEST(PitStopTable, SetsTheBaseLapOfEveryRowOfTheLap)
{
    PitStopRace race(false);
    PitStopRace::Stop(race.Car(QStringLiteral("7")), 5, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopRace::Stop(race.Car(QStringLiteral("8")), 5, 45 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopRace::Stop(race.Car(QStringLiteral("9")), 6, 45 * kSecond, 30 * kSecond, 50 * kSecond);
    ASSERT_TRUE(race.table->Rebuild(PitStopTableOptions{}));
    const int64_t first = race.table->Table()->findRow({QStringLiteral("Car")}, {QStringLiteral("7")});
    ASSERT_GE(first, 0);
    EXPECT_FALSE(race.table->SetBaseLaptime(first, QStringLiteral("fast")));
    EXPECT_TRUE(race.table->SetBaseLaptime(first, QStringLiteral("1:10")));
    EXPECT_EQ(race.Rows("Car, BaseLap, TimeLost"), (QStringList{"7|70.0|50.0", "8|70.0|55.0", "9|60.0|65.0"}));
}

TEST(PitStopTable, DeletesEveryEmptyPitStopOfEveryCar)
{
    PitStopRace race(true);
    TCompetitorInfo& seven = race.Car(QStringLiteral("7"));
    PitStopRace::Stop(seven, 3, 40 * kSecond, 0, 50 * kSecond);
    PitStopRace::Stop(seven, 6, 40 * kSecond, 30 * kSecond, 50 * kSecond);
    PitStopRace::Stop(race.Car(QStringLiteral("8")), 4, 40 * kSecond, 0, 50 * kSecond);
    PitStopTableOptions options;
    options.ShowAllCars = false; // listed or not, every car loses its empty stops
    EXPECT_EQ(race.table->DeleteEmptyPitStops(options), 2);
    EXPECT_EQ(race.fixture.model.CompetitorList.at(0).PitLaneTimes.size(), 1);
    EXPECT_EQ(race.fixture.model.CompetitorList.at(0).PitLaneTimes.at(0).Lap, 6);
    EXPECT_TRUE(race.fixture.model.CompetitorList.at(1).PitLaneTimes.isEmpty());
}

} // namespace
