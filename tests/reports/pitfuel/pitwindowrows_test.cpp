/*
 * Checks the pit window's grid rows, its chart bars and the commands that edit stops and fuel,
 * using cars built by hand. Row tests set up a PitRace, refresh a grid and compare cell texts and
 * returned bars. Command tests replace the user's dialogs with ScriptedPrompts, run one command
 * and read the car's fuel back from the model. Fuel is stored as the amount used since the last
 * refuel, one running total per lap, so undoing or adding a refuel changes that lap and the later
 * ones of its stint.
 */
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitwindowcommands.h"
#include "reports/pitfuel/core/pitwindowrows.h"
#include "support/scopeddatafolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A race on a 2.5-mile track with cars made by hand: 18.5 gallons, 3.25 and 7 miles per gallon.
struct PitRace
{
    // Comes before the model so that it is constructed first and destroyed last. One test writes a
    // fuel economy file into it before refreshing.
    ScopedDataFolder data;
    RaceModel model;
    // Handed to PitWindowCommands by the command tests, which do not lock it themselves.
    std::mutex lock;

    PitRace()
    {
        TSessionInfo& s = model.CurrentSession;
        s.RunType = QStringLiteral("R");
        s.TrackLength = 2.5;
        // Each car's laps to go are derived from this total, so it has to be set before Car is
        // called.
        s.TotalLaps = 100;
        s.TimeDivisor = 1;
        s.TimeDigits = 3;
        s.TrackStatus = QStringLiteral("G");
        model.DefaultFuelCapacity = 18.5;
    }

    // A running car in place `place` with `laps` completed laps, all green, received from lap
    // `firstReceived` on (the laps before it hold no lap the program received), no fuel used yet.
    TCompetitorInfo& Car(const QString& number, int place, int laps, int firstReceived = 1)
    {
        // Adds the car if its number is new. A later call may move the list's elements, so tests
        // finish with one reference before making the next car, or look the car up again with
        // Live.
        const int index = FindCompetitor(model, number, true);
        TCompetitorInfo& car = model.CompetitorList[index];
        car.Status = QStringLiteral("Active");
        car.Position = place;
        car.Laps = laps;
        car.LapsToGo = model.CurrentSession.TotalLaps - laps;
        car.CurrentLapIndex = laps + 1;
        car.LastName = QStringLiteral("Driver") + number;
        car.FirstName = QStringLiteral("A");
        car.GreenEconomy = 3.25;
        car.YellowEconomy = 7;
        car.FuelCapacity = 18.5;
        // Slots run from 0 to laps + 1: slot 0 precedes lap 1, and the last slot belongs to the
        // lap now being run, the one CurrentLapIndex points at.
        car.LapTimes.resize(laps + 2);
        for (TLapTimes& lap : car.LapTimes)
            lap.TrackStatus = QStringLiteral("G");
        // A slot whose Lap keeps its default counts as not received. Slot 0 and the running lap
        // stay that way too.
        for (int lap = firstReceived; lap <= laps; ++lap)
            car.LapTimes[lap].Lap = lap;
        SetOrderingEntry(model.MainOrder, place, index);
        return car;
    }

    // Times are in milliseconds. The default pit-in time of one hour is far longer than the usual
    // pit times here, so a stop counts towards the total unless a test passes a smaller one. Add
    // stops in lap order, because the last call decides LastPitLap.
    static void Stop(TCompetitorInfo& car, int lap, int32_t pitTime, int32_t pitInElapsed = 3600000)
    {
        TSectionTimes stop;
        stop.Lap = lap;
        stop.SectionTime = pitTime;
        stop.EntryTime = pitInElapsed;
        car.PitLaneTimes.append(stop);
        car.PitStops = car.PitLaneTimes.size();
        car.LastPitLap = lap;
    }

    // Looks the car up afresh, so assertions read the model's present entry. The car must exist
    // already: the index found is used unchecked.
    TCompetitorInfo& Live(const QString& number) { return model.CompetitorList[FindCompetitor(model, number, false)]; }

    // Points the views at the live data before the grid reads them. The options are taken by
    // reference because a refresh may change them, as it does when no car qualifies for the list.
    PitWindowRefresh Refresh(PitWindowGrid& grid, PitWindowOptions& options)
    {
        model.setViewSource(ViewSource::Live);
        PointViews(model);
        return grid.Refresh(model, options, PitWindowSettings{});
    }
};

TEST(PitWindowRows, ListsTheStopsNewestFirstWithTheirPitTimes)
{
    struct Case
    {
        const char* what;
        bool stintLength;
        std::vector<const char*> laps; // columns 6, 8, 10
    };
    // A stint length is the distance to the stop before: 71 - 45 = 26, 45 - 20 = 25, and the first
    // stint counts from lap 0, giving 20.
    const Case cases[] = {
        {"plain laps", false, {"71", "45", "20"}},
        {"with stint lengths", true, {"71(26)", "45(25)", "20(20)"}},
    };
    for (const Case& c : cases) {
        PitRace race;
        TCompetitorInfo& car = race.Car(QStringLiteral("7"), 1, 80);
        PitRace::Stop(car, 20, 31000);
        PitRace::Stop(car, 45, 29500);
        PitRace::Stop(car, 71, 30250);
        PitWindowGrid grid;
        PitWindowOptions options;
        options.IncludeStintLength = c.stintLength;
        ASSERT_TRUE(race.Refresh(grid, options).Ran) << c.what;
        EXPECT_EQ(grid.Cell(1, 0), QStringLiteral("1")) << c.what;
        EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("7")) << c.what;
        EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("A Driver7")) << c.what;
        // The total of all three stops: 31.000 + 29.500 + 30.250 = 90.750 seconds.
        EXPECT_EQ(grid.Cell(1, 3), QStringLiteral("1:30.750")) << c.what;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(grid.Cell(1, 6 + 2 * k), QString::fromLatin1(c.laps[k]))
                << c.what << ", stop column " << 6 + 2 * k;
        EXPECT_EQ(grid.Cell(1, 7), QStringLiteral("30.250")) << c.what;
        EXPECT_EQ(grid.Cell(1, 11), QStringLiteral("31.000")) << c.what;
        EXPECT_EQ(PitWindowTitle(8), QStringLiteral("Stop -1"));
        EXPECT_EQ(PitWindowTitle(10), QStringLiteral("Stop -2"));
        EXPECT_EQ(PitWindowTitle(11), QStringLiteral("Pit Time"));
    }
}

TEST(PitWindowRows, TotalsOnlyCompletedStopsWithinTheRaceTimeAndEmptiesPitCars)
{
    PitRace race;
    TCompetitorInfo& car = race.Car(QStringLiteral("7"), 1, 30);
    PitRace::Stop(car, 10, 20000);
    // 50 s in the pits cannot fit into a race that was 40 s old at pit-in, so the total stays at
    // the 20.000 of the first stop.
    PitRace::Stop(car, 20, 50000, 40000); // longer than the race time at its pit-in: listed, not totalled
    PitRace::Stop(car, 31, 25000);        // beyond the completed laps: ignored
    TCompetitorInfo& pace = race.Car(QStringLiteral("P1"), 2, 30);
    PitRace::Stop(pace, 10, 20000);
    PitWindowGrid grid;
    PitWindowOptions options;
    options.IncludeStintLength = false;
    const PitWindowRefresh refresh = race.Refresh(grid, options);
    EXPECT_EQ(grid.Cell(1, 3), QStringLiteral("20.000"));
    EXPECT_EQ(grid.Cell(1, 8), QStringLiteral("20"));
    EXPECT_EQ(grid.Cell(1, 9), QStringLiteral("50.000"));
    EXPECT_EQ(grid.Cell(1, 10), QStringLiteral("10"));
    // The ignored stop still takes up the newest pair of columns, 6 and 7. The stops on laps 20
    // and 10 therefore stand in columns 8 and 10 and do not move up.
    EXPECT_EQ(grid.Cell(1, 6), QString()) << "the stop beyond the completed laps";
    // The row of P1 is counted although its cells are blank.
    EXPECT_EQ(refresh.ShownRows, 2);
    for (int column = 0; column < grid.ColumnCount(); ++column)
        EXPECT_EQ(grid.Cell(2, column), QString()) << "P1, column " << column;
    for (const PitWindowBar& bar : refresh.Bars)
        EXPECT_NE(bar.Number, QStringLiteral("P1"));
}

TEST(PitWindowRows, ShowsFuelInCarAndTheLapItRunsOut)
{
    struct Case
    {
        const char* what;
        double used;
        bool metric;
        const char* fuel;
        const char* next;
        int32_t nextLap;
    };
    // 18.5 - 5 leaves 13.5 gallons, or 51.1 litres. That lasts 13.5 x 3.25 / 2.5 = 17.55 laps, cut
    // to 17, so the car must stop by lap 30 + 17 = 47. With a full tank lasting 24 laps, further
    // stops on 71 and 95 make the 3 in brackets. An overdrawn tank gives the next lap, 31,
    // followed by 55 and 79. Units change the fuel text but not the laps.
    const Case cases[] = {
        {"5 gallons used", 5.0, false, "13.5 g", "47 (3)", 47},
        {"the same in litres", 5.0, true, "51.1 L", "47 (3)", 47},
        {"more used than the tank holds", 19.0, false, "Empty", "31 (3)", 31},
        {"the same in litres", 19.0, true, "Empty", "31 (3)", 31},
    };
    for (const Case& c : cases) {
        PitRace race;
        race.model.CurrentSession.Metric = c.metric;
        TCompetitorInfo& car = race.Car(QStringLiteral("7"), 1, 30);
        // Fuel is read from the last completed lap, so its index must equal the car's lap count.
        car.LapTimes[30].FuelUsed = c.used;
        car.PlannedPitLaps = {4, 28, 52, 76};
        PitWindowGrid grid;
        PitWindowOptions options;
        race.Refresh(grid, options);
        EXPECT_EQ(grid.Cell(1, 4), QString::fromLatin1(c.fuel)) << c.what;
        EXPECT_EQ(grid.Cell(1, 5), QString::fromLatin1(c.next)) << c.what;
        EXPECT_EQ(race.Live(QStringLiteral("7")).PitWindowLaps, c.nextLap) << c.what;
    }
}

// A race joined in progress: a car's laps before the first one the program received were summed
// from nothing, so while its stint began before that lap it shows no fuel, no next pit lap and no
// fuel window (not "Empty"); a stop the program saw starts a stint whose fuel is known.
TEST(PitWindowRows, ShowsNoFuelForAStintThatBeganBeforeTheFirstLapReceived)
{
    struct Case
    {
        const char* what;
        int firstReceived;
        int stopLap; // 0: none
        double used; // fuel used at lap 60
        const char* fuel;
        const char* next;
        int32_t nextLap;
    };
    // In the first case 42.3 gallons exceed the tank, which would read "Empty" if the stint's
    // start were not checked first. Where the fuel is known, the lap follows from what is left:
    // 17.0 gallons last 22.1 laps (60 + 22 = 82), 14.7 last 19.1 (79) and 3.1 last 4.03 (64). A
    // stop on lap 55 is enough even though lap 55 was not received, since the stint it starts
    // begins on lap 56.
    const Case cases[] = {
        {"joined at lap 56, no stop", 56, 0, 42.3, "", "", 0},
        {"joined at lap 56, a stop before the join", 56, 40, 15.4, "", "", 0},
        {"joined at lap 56, a stop on lap 58 seen", 56, 58, 1.5, "17.0 g", "82 (1)", 82},
        {"joined at lap 56, a stop on lap 55: its stint starts on the first lap received", 56, 55, 3.8, "14.7 g",
         "79 (1)", 79},
        {"followed from lap 1, no stop", 1, 0, 15.4, "3.1 g", "64 (2)", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PitRace race;
        TCompetitorInfo& car = race.Car(QStringLiteral("7"), 1, 60, c.firstReceived);
        if (c.stopLap > 0)
            PitRace::Stop(car, c.stopLap, 30000);
        car.LapTimes[60].FuelUsed = c.used;
        car.PlannedPitLaps = {4, 28, 52, 76};
        PitWindowGrid grid;
        PitWindowOptions options;
        const PitWindowRefresh refresh = race.Refresh(grid, options);
        EXPECT_EQ(grid.Cell(1, 4), QString::fromLatin1(c.fuel));
        EXPECT_EQ(grid.Cell(1, 5), QString::fromLatin1(c.next));
        EXPECT_EQ(race.Live(QStringLiteral("7")).PitWindowLaps, c.nextLap);
        // Bars that are not fuel windows carry -1 as their end lap, so a positive EndLap picks out
        // the windows.
        const bool fuelWindow = std::any_of(refresh.Bars.begin(), refresh.Bars.end(),
                                            [](const PitWindowBar& bar) { return bar.EndLap > 0; });
        EXPECT_EQ(fuelWindow, c.nextLap > 0);
        // The running stint and the car's place are drawn either way.
        EXPECT_TRUE(std::any_of(refresh.Bars.begin(), refresh.Bars.end(),
                                [](const PitWindowBar& bar) { return bar.CurrentLap == 61; }));
    }
}

TEST(PitWindowRows, GivesEachCarItsStintsFuelWindowsAndPositionMarker)
{
    PitRace race;
    TCompetitorInfo& car = race.Car(QStringLiteral("7"), 1, 30);
    car.Tire = QStringLiteral("Alternate");
    PitRace::Stop(car, 20, 30000);
    car.LapTimes[30].FuelUsed = 5.0;
    car.PlannedPitLaps = {4, 28, 52, 76};
    PitWindowGrid grid;
    PitWindowOptions options;
    options.IndividualMaxLaps = false;
    const PitWindowRefresh refresh = race.Refresh(grid, options);
    const QString n = QStringLiteral("7");
    // The comparison covers order as well as content. Planned lap 4 gives no bar, and the windows
    // open on the remaining planned laps 28, 52 and 76. The first closes on lap 47, where the 13.5
    // gallons left run out, and the others 24 laps apart. The running stint has 30 - 20 = 10 laps
    // and its marker stands on lap 31. The "A" of the car's present tire goes to the running stint
    // and not to the one that ended.
    const QList<PitWindowBar> expected = {
        {1, n, 0, -1, -1, true, 20, QStringLiteral("P")}, // the stint that ended at the stop on lap 20
        {1, n, 28, 47, -1, true, 0, QString()},           // the first fuel window
        {1, n, 52, 71, -1, true, 0, QString()},           // later windows a tank (24 laps) apart
        {1, n, 76, 95, -1, true, 0, QString()},
        {1, n, 20, -1, 31, false, 10, QStringLiteral("A")}, // the running stint and the marker
    };
    EXPECT_EQ(refresh.Bars, expected);
}

TEST(PitWindowRows, ChecksShowAllCarsWhenNoCarQualifies)
{
    // No team cars are set here, so hiding the others would leave an empty list. The refresh
    // switches the caller's option back on and reports that it did.
    PitRace race;
    race.Car(QStringLiteral("7"), 1, 10);
    race.Car(QStringLiteral("8"), 2, 10);
    PitWindowGrid grid;
    PitWindowOptions options;
    options.ShowAllCars = false;
    PitWindowRefresh refresh = race.Refresh(grid, options);
    EXPECT_TRUE(refresh.CheckedShowAll);
    EXPECT_TRUE(options.ShowAllCars);

    race.model.TeamCars = QStringLiteral("8");
    // Has to be cleared again, because the refresh above set it to true.
    options.ShowAllCars = false;
    refresh = race.Refresh(grid, options);
    EXPECT_FALSE(refresh.CheckedShowAll);
    EXPECT_EQ(refresh.ShownRows, 1);
    EXPECT_EQ(grid.NumberOf(1), QStringLiteral("8"));
}

// Rows past the cars a refresh shows hold nothing: a car no longer shown (here: only the team car
// is), or the field of the session before a new one, does not stay listed under the cars shown.
TEST(PitWindowRows, RowsPastTheShownCarsAreEmptied)
{
    PitRace race;
    race.Car(QStringLiteral("7"), 1, 10);
    race.Car(QStringLiteral("8"), 2, 10);
    race.Car(QStringLiteral("9"), 3, 10);
    // The same grid must serve both refreshes: a new one would have no old rows to leave behind.
    PitWindowGrid grid;
    PitWindowOptions options;
    race.Refresh(grid, options);
    ASSERT_EQ(grid.NumberOf(3), QStringLiteral("9"));

    race.model.TeamCars = QStringLiteral("8");
    options.ShowAllCars = false;
    EXPECT_EQ(race.Refresh(grid, options).ShownRows, 1);
    EXPECT_EQ(grid.NumberOf(1), QStringLiteral("8"));
    // Car rows are numbered from 1, so RowCount itself is a valid row and the loop includes it.
    for (int row = 2; row <= grid.RowCount(); ++row)
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(grid.Cell(row, column), QString()) << "row " << row << " column " << column;
}

TEST(PitWindowRows, ShowsNothingWithoutATrackLength)
{
    PitRace race;
    race.Car(QStringLiteral("7"), 1, 10);
    // Laps per tank are capacity x economy / track length, so with a length of 0 nothing can be
    // worked out and the refresh reports that it did not run.
    race.model.CurrentSession.TrackLength = 0;
    PitWindowGrid grid;
    PitWindowOptions options;
    const PitWindowRefresh refresh = race.Refresh(grid, options);
    EXPECT_FALSE(refresh.Ran);
    EXPECT_TRUE(refresh.Bars.isEmpty());
    EXPECT_EQ(grid.Cell(1, 1), QString());
}

TEST(PitWindowRows, EndsNormallyWithATankLastingLessThanALap)
{
    // Car 7 takes a tank of less than a lap from the file at the refresh; car 8 has one and a plan.
    PitRace race;
    // The file must exist before the refresh, which reads it for car 7. One gallon at 1 mile a
    // gallon covers 1 / 2.5 = 0.4 of a lap, so the tank lasts 0 whole laps.
    ASSERT_TRUE(race.data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=1\nCapacity=1\n"));
    race.model.DefaultFuelCapacity = 1;
    // An economy of 0 makes the refresh fall back on the file. The 18.5 gallons given by Car are
    // replaced as well, as the checks on the first car show.
    race.Car(QStringLiteral("7"), 1, 10).GreenEconomy = 0;
    TCompetitorInfo& planned = race.Car(QStringLiteral("8"), 2, 10);
    planned.GreenEconomy = 1;
    planned.FuelCapacity = 1;
    planned.PlannedPitLaps = {5};
    PitWindowGrid grid;
    PitWindowOptions options;
    const PitWindowRefresh refresh = race.Refresh(grid, options);
    ASSERT_TRUE(refresh.Ran);
    EXPECT_DOUBLE_EQ(race.model.ViewCompetitors().at(0).GreenEconomy, 1);
    EXPECT_DOUBLE_EQ(race.model.ViewCompetitors().at(0).FuelCapacity, 1);
    // Stepping from one fuel window to the next by 0 laps would not advance, so the bar count
    // shows that no run of later windows was produced.
    EXPECT_LE(refresh.Bars.size(), 4) << "a first fuel window and a marker per car";
}

// --- Commands --------------------------------------------------------------------------------------

// Answers every question with `answer` and every input with `input`, recording what was asked.
struct ScriptedPrompts
{
    PromptAnswer answer = PromptAnswer::Yes;
    // Left empty, it makes the input prompt return no value.
    std::optional<QString> input;
    QStringList asked;
    QStringList messages;
    QList<PromptButtons> buttons;

    // The callbacks hold a pointer to this object, so it must outlive the commands that use them
    // and stay where it is. Answers are read when a question is asked, not when the callbacks are
    // made.
    UserPrompts Prompts()
    {
        UserPrompts p;
        p.question = [this](const QString&, const QString& text, PromptButtons offered) {
            buttons.append(offered);
            asked.append(text);
            return answer;
        };
        p.input = [this](const QString& caption, const QString& prompt, const QString& value) {
            asked.append(caption + QLatin1Char('|') + prompt + QLatin1Char('|') + value);
            return input;
        };
        p.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
        return p;
    }
};

// Returns a copy indexed like LapTimes, so element 0 is the slot before lap 1.
std::vector<double> FuelOf(const TCompetitorInfo& car)
{
    std::vector<double> fuel;
    for (const TLapTimes& lap : car.LapTimes)
        fuel.push_back(lap.FuelUsed);
    return fuel;
}

// A car of 6 completed laps (0.5 gallons a green lap on a 2-mile track at 4 mpg, 0.25 under yellow)
// that refuelled on lap 3 (yellow) after an earlier refuel on lap 1.
TCompetitorInfo& RefuelledCar(PitRace& race, const QString& number, int place, const char* flagOfLap3)
{
    // Changes the session for the whole race, so cars made earlier are affected too.
    race.model.CurrentSession.TrackLength = 2;
    TCompetitorInfo& car = race.Car(number, place, 6);
    // Drops the slot of the running lap that Car adds, leaving 0 to 6, to match the seven fuel
    // values below.
    car.LapTimes.resize(7);
    car.GreenEconomy = 4;
    car.YellowEconomy = 8;
    car.LapTimes[3].TrackStatus = QString::fromLatin1(flagOfLap3);
    // The zeros on laps 1 and 3 are the refuels; after lap 3 the total grows by 0.5 a lap to 1.5
    // on lap 6.
    const double fuel[] = {0.5, 0, 0.5, 0, 0.5, 1.0, 1.5};
    for (int i = 0; i < 7; ++i)
        car.LapTimes[i].FuelUsed = fuel[i];
    PitRace::Stop(car, 1, 30000);
    PitRace::Stop(car, 3, 30000);
    return car;
}

TEST(PitWindowCommands, DeleteLastPitStopsCancelsOnlyRefuelsOnLapsThatWereNotGreen)
{
    struct Case
    {
        const char* what;
        PromptAnswer answer;
        const char* flagOfLap3;
        std::vector<double> expected;
    };
    // Undoing the refuel carries lap 2's total on: 0.5 + 0.5 = 1.0 on lap 3, then 1.25, 1.75 and
    // 2.25. The cheaper yellow step of 0.25 shows up on lap 4, the lap after the yellow one. The
    // refuel on lap 1, a green lap, stays in all three cases.
    const Case cases[] = {
        {"a yellow refuel lap: the refuel is undone", PromptAnswer::Yes, "Y", {0.5, 0, 0.5, 1.0, 1.25, 1.75, 2.25}},
        {"a green refuel lap stays", PromptAnswer::Yes, "G", {0.5, 0, 0.5, 0, 0.5, 1.0, 1.5}},
        {"answered Abort", PromptAnswer::No, "Y", {0.5, 0, 0.5, 0, 0.5, 1.0, 1.5}},
    };
    for (const Case& c : cases) {
        PitRace race;
        RefuelledCar(race, QStringLiteral("7"), 1, c.flagOfLap3);
        ScriptedPrompts script;
        script.answer = c.answer;
        PitWindowCommands commands(race.model, race.lock);
        commands.Prompts = script.Prompts();
        commands.DeleteLastPitStops();
        EXPECT_EQ(script.asked, QStringList{QStringLiteral("Delete Last Non-Green Pit Stop for all active cars.")});
        EXPECT_EQ(script.buttons, QList<PromptButtons>{PromptButtons::YesAbort});
        const std::vector<double> fuel = FuelOf(race.Live(QStringLiteral("7")));
        ASSERT_EQ(fuel.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < fuel.size(); ++i)
            EXPECT_NEAR(fuel[i], c.expected[i], 1e-9) << c.what << ", lap " << i;
    }
}

TEST(PitWindowCommands, DeletePitStopAsksAboutTheLastRefuelOfAKnownCarOnly)
{
    PitRace race;
    RefuelledCar(race, QStringLiteral("7"), 1, "G");
    const qsizetype cars = race.model.CompetitorList.size();
    ScriptedPrompts script;
    PitWindowCommands commands(race.model, race.lock);
    commands.Prompts = script.Prompts();
    // An unknown number is turned down before any question is asked.
    EXPECT_FALSE(commands.DeletePitStop(QStringLiteral("99")));
    EXPECT_EQ(race.model.CompetitorList.size(), cars) << "no car is created";
    EXPECT_TRUE(script.asked.isEmpty());

    // Spaces around the number are ignored, and the question shows it without them.
    EXPECT_TRUE(commands.DeletePitStop(QStringLiteral(" 7 ")));
    EXPECT_EQ(script.asked, QStringList{QStringLiteral("Delete Pit Stop for #7 Lap 3")});
    EXPECT_EQ(script.buttons, QList<PromptButtons>{PromptButtons::YesAbort});
    // Unlike the command for all cars, this one also undoes a refuel on a green lap: 0.5 from lap
    // 2 plus 0.5 for lap 3.
    EXPECT_NEAR(race.Live(QStringLiteral("7")).LapTimes.at(3).FuelUsed, 1.0, 1e-9);
}

TEST(PitWindowCommands, SetMinimumPitStopTimeRecomputesFromTheLastLongEnoughStop)
{
    struct Case
    {
        const char* what;
        bool ask;
        std::optional<QString> answer;
        int32_t minimum; // after the command
        double lap3;     // fuel used on lap 3 after it
    };
    // Both stops took 30 s. Under a minimum of 40 s the refuel on lap 3 is cancelled and the lap
    // shows 0.5 + 0.5 = 1.0. An answer in seconds is stored in milliseconds, so 20 becomes 20000,
    // which 30 s satisfies. The last case keeps 0 on lap 3 although its stop is shorter than the
    // 40 s in force: a bad answer also skips the recalculation.
    const Case cases[] = {
        {"from the settings dialog: no question, the stop on lap 3 is too short", false, std::nullopt, 40000, 1.0},
        {"an answer of 20 s keeps the refuel on lap 3", true, QStringLiteral("20"), 20000, 0},
        {"an answer that is no number changes nothing", true, QStringLiteral("abc"), 40000, 0},
    };
    for (const Case& c : cases) {
        PitRace race;
        race.model.MinimumPitStopTime = 40000;
        RefuelledCar(race, QStringLiteral("7"), 1, "G");
        ScriptedPrompts script;
        script.input = c.answer;
        PitWindowCommands commands(race.model, race.lock);
        commands.Prompts = script.Prompts();
        commands.SetMinimumPitStopTime(c.ask);
        EXPECT_EQ(script.asked.size(), c.ask ? 1 : 0) << c.what;
        EXPECT_EQ(race.model.MinimumPitStopTime, c.minimum) << c.what;
        EXPECT_NEAR(race.Live(QStringLiteral("7")).LapTimes.at(3).FuelUsed, c.lap3, 1e-9) << c.what;
    }
}

TEST(PitWindowCommands, SetMinimumPitStopTimeReportsAStopBeyondTheLapsAndGoesOn)
{
    PitRace race;
    RefuelledCar(race, QStringLiteral("7"), 1, "G");
    TCompetitorInfo& broken = RefuelledCar(race, QStringLiteral("8"), 2, "G");
    // The car's lap list ends at lap 6, so a stop on lap 50 has no lap record to work with.
    PitRace::Stop(broken, 50, 30000);
    race.model.MinimumPitStopTime = 40000;
    ScriptedPrompts script;
    PitWindowCommands commands(race.model, race.lock);
    commands.Prompts = script.Prompts();
    commands.SetMinimumPitStopTime(false);
    // One message is expected, with the stop's lap 50 at its end. Car 7 must still have been
    // recalculated.
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Error setting Minimum Pit Lane time. 2/50")});
    EXPECT_NEAR(race.Live(QStringLiteral("7")).LapTimes.at(3).FuelUsed, 1.0, 1e-9);
}

TEST(PitWindowCommands, SetFuelInCarTakesGallonsOrLitres)
{
    struct Case
    {
        const char* what;
        int column;
        bool metric;
        std::optional<QString> answer;
        const char* asked; // empty: no question
        double used;       // fuel used on the last lap afterwards
    };
    // The user enters the fuel left, while the model stores the fuel used: 18.5 - 10 = 8.5. The
    // value offered is the present content, 18.5 - 1.5 = 17.00 gallons or 64.35 litres, and
    // 37.854118 litres are 10 gallons. The cases accept columns 1, 2 and 4; column 3 asks nothing
    // and leaves 1.5 in place.
    const Case cases[] = {
        {"gallons", 4, false, QStringLiteral("10"), "Set Fuel In Car|#7-Driver7 (gallons)|17.00", 8.5},
        {"litres", 1, true, QStringLiteral("37.854118"), "Set Fuel In Car|#7-Driver7 (Litres)|64.35", 8.5},
        {"not a number", 2, false, QStringLiteral("ten"), "Set Fuel In Car|#7-Driver7 (gallons)|17.00", 1.5},
        {"a click in another column", 3, false, QStringLiteral("10"), "", 1.5},
    };
    for (const Case& c : cases) {
        PitRace race;
        race.model.CurrentSession.Metric = c.metric;
        TCompetitorInfo& car = race.Car(QStringLiteral("7"), 1, 6);
        car.LapTimes[6].FuelUsed = 1.5;
        ScriptedPrompts script;
        script.input = c.answer;
        PitWindowCommands commands(race.model, race.lock);
        commands.Prompts = script.Prompts();
        commands.SetFuelInCar(QStringLiteral("7"), c.column);
        // Joining the list turns "nothing asked" into an empty string, and a second question would
        // make the text differ.
        EXPECT_EQ(script.asked.join(QString()), QString::fromLatin1(c.asked)) << c.what;
        EXPECT_NEAR(race.Live(QStringLiteral("7")).LapTimes.at(6).FuelUsed, c.used, 1e-9) << c.what;
    }
}

TEST(PitWindowCommands, RecalculateRefillsTheRunningStintAndLengthensShortLapLists)
{
    PitRace race;
    race.model.CurrentSession.TrackLength = 2;
    // Their fuel is charged to slot 0 at the yellow rate: 2 laps x 2 miles / 8 mpg = 0.5 gallons.
    race.model.CurrentSession.PaceLaps = 2;
    TCompetitorInfo& fresh = race.Car(QStringLiteral("7"), 1, 4);
    fresh.GreenEconomy = 4;
    fresh.YellowEconomy = 8;
    fresh.LapTimes[1].TrackStatus = QStringLiteral("Y");
    fresh.LapTimes[3].TrackStatus = QString(); // no status after a green lap: green by the stint rule
    TCompetitorInfo& stopped = race.Car(QStringLiteral("8"), 2, 5);
    stopped.GreenEconomy = 4;
    stopped.YellowEconomy = 8;
    stopped.LapTimes.resize(3); // its laps 3 to 5 have no record yet
    stopped.LastPitLap = 4;
    PitWindowCommands commands(race.model, race.lock);
    commands.RecalculateCurrentStint();

    // From the 0.5 in slot 0, laps 1 and 2 add 0.25 each, lap 3 adds 0.5 and lap 4 adds 0.25. Lap
    // 4 was marked green but follows the lap without a status, so it burns at the yellow rate. The
    // last slot is the running lap and stays at 0.
    const std::vector<double> expected = {0.5, 0.75, 1.0, 1.5, 1.75, 0};
    const std::vector<double> fuel = FuelOf(race.Live(QStringLiteral("7")));
    ASSERT_EQ(fuel.size(), expected.size());
    for (size_t i = 0; i < fuel.size(); ++i)
        EXPECT_NEAR(fuel[i], expected[i], 1e-9) << "lap " << i;
    const TCompetitorInfo& after = race.Live(QStringLiteral("8"));
    // The list grows from 3 slots to the car's 5 laps plus slot 0. Its stint restarts with 0 on
    // the pit lap, 4, so lap 5 holds the fuel of a single lap.
    ASSERT_EQ(after.LapTimes.size(), 6);
    EXPECT_EQ(after.LapTimes.at(4).FuelUsed, 0);
    EXPECT_NEAR(after.LapTimes.at(5).FuelUsed, 0.25, 1e-9) << "lap 4 has no status: the yellow economy";
}

} // namespace
