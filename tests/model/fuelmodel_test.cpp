/*
 * Checks the fuel figures of a car: the economy values read from FuelEconomy.ini, the pit stops
 * planned from them and the fuel used that is accumulated lap by lap. Most tests write the ini
 * into a scratch data folder, set up a session in a RaceModel and pass a car made by CarWithLaps
 * to GetFuelEconomy, which returns a changed copy; ApplyFuelEconomy does the same in place. The
 * folder has to exist before the call, because the model functions are given no path. The last
 * tests use FuelEconomyFile directly for writing, rereading and the size cap.
 */
#include "model/fueleconomyfile.h"
#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "support/scopeddatafolder.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A car with `laps` completed laps of the given flags (entry 0 first) and the fuel values given.
TCompetitorInfo CarWithLaps(const QString& number, const std::vector<const char*>& flags,
                            const std::vector<double>& fuel = {})
{
    TCompetitorInfo car;
    car.Number = number;
    for (size_t i = 0; i < flags.size(); ++i) {
        TLapTimes lap;
        lap.TrackStatus = QString::fromLatin1(flags[i]);
        // Laps beyond the given fuel values get 0, which the fuel model takes as "no value yet".
        lap.FuelUsed = i < fuel.size() ? fuel[i] : 0;
        car.LapTimes.append(lap);
    }
    // Entry 0 is not a completed lap: four flags make Laps 3, and the last lap is entry 3.
    car.Laps = flags.empty() ? 0 : int32_t(flags.size() - 1);
    return car;
}

// Reads through a const reference, so the loop does not detach a lap list shared between copies;
// the sharing check further down relies on that.
std::vector<double> FuelOf(const TCompetitorInfo& car)
{
    std::vector<double> fuel;
    for (const TLapTimes& lap : car.LapTimes)
        fuel.push_back(lap.FuelUsed);
    return fuel;
}

void ExpectFuel(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    // A failed size check leaves this helper before the loop can index past the shorter list; the
    // calling test itself carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-7) << what << ", lap " << i;
}

// The file member is the whole content of the ini; an empty text leaves the built-in economies and
// the model's default capacity.
struct PlanCase
{
    const char* what;
    const char* file;
    double track;
    int totalLaps;
    int paceLaps;
    QList<int32_t> planned;
};

TEST(FuelModel, PlansStopsFromTheFileForTheSessionsLaps)
{
    // Stops are counted back from the end in whole tanks. In the second case 24 gallons at 2.5 mpg
    // on 2.5 miles last 24 laps, so 96 laps give 72, 48 and 24, and lap 0 is no stop. In the
    // third, 6 gallons at 4 mpg on 2 miles last 12 laps: 40 gives 28, 16 and 4, and the next, -8,
    // is dropped.
    const PlanCase cases[] = {
        {"a tank of 24 laps, 2 pace laps", "", 2.5, 100, 2, {4, 28, 52, 76}},
        {"laps that divide exactly need no last stop", "[Car_12]\nGreen=2.5\nCapacity=24\n", 2.5, 96, 0, {24, 48, 72}},
        {"a stop the pace laps push before lap 1 is left out",
         "[FuelEconomy]\nGreen=4\nCapacity=6\n",
         2,
         40,
         10,
         {4, 16, 28}},
        {"a tank lasting less than a lap plans nothing", "[Car_12]\nCapacity=0.5\n", 2, 40, 0, {}},
    };
    for (const PlanCase& c : cases) {
        ScopedDataFolder data;
        ASSERT_TRUE(data.Write("FuelEconomy.ini", c.file));
        RaceModel model;
        model.DefaultFuelCapacity = 18.5;
        model.CurrentSession.TrackLength = c.track;
        model.CurrentSession.TotalLaps = c.totalLaps;
        model.CurrentSession.PaceLaps = c.paceLaps;
        // The car has no laps at all: the plan depends on the session and the file, not on what
        // was driven.
        const TCompetitorInfo car = GetFuelEconomy(model, CarWithLaps("12", {}));
        EXPECT_EQ(car.PlannedPitLaps, c.planned) << c.what;
    }
}

TEST(FuelModel, TakesTheCarsSectionOverTheFileDefaultsOverTheBuiltInValues)
{
    ScopedDataFolder data;
    // Each key is looked up by itself. Car 12 has just a capacity and takes both economies from
    // [FuelEconomy]; car 7 has just a green value, and as no section gives it a capacity, the
    // model's 18.5 applies.
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=4.5\nYellow=9\n[Car_12]\nCapacity=22\n"
                                              "[Car_7]\nGreen=3\n"));
    RaceModel model;
    model.DefaultFuelCapacity = 18.5;
    model.CurrentSession.TrackLength = 2;
    model.CurrentSession.TotalLaps = 50;
    const TCompetitorInfo twelve = GetFuelEconomy(model, CarWithLaps("12", {}));
    EXPECT_DOUBLE_EQ(twelve.GreenEconomy, 4.5);
    EXPECT_DOUBLE_EQ(twelve.YellowEconomy, 9);
    EXPECT_DOUBLE_EQ(twelve.FuelCapacity, 22);
    const TCompetitorInfo seven = GetFuelEconomy(model, CarWithLaps("7", {}));
    EXPECT_DOUBLE_EQ(seven.GreenEconomy, 3);
    EXPECT_DOUBLE_EQ(seven.FuelCapacity, 18.5);

    // Takes over as the data folder while the first one still exists. Were the first file still
    // read, car 7 would show a green economy of 3.
    ScopedDataFolder none; // no file: the built-in values
    const TCompetitorInfo plain = GetFuelEconomy(model, CarWithLaps("7", {}));
    EXPECT_DOUBLE_EQ(plain.GreenEconomy, FuelEconomyFile::BuiltInGreen);
    EXPECT_DOUBLE_EQ(plain.YellowEconomy, FuelEconomyFile::BuiltInYellow);
    EXPECT_DOUBLE_EQ(plain.FuelCapacity, 18.5);
}

struct StintCase
{
    const char* what;
    // 0 stands for no stop yet, so the stint runs from the start and includes the pace laps.
    int64_t pitLap;
    std::vector<const char*> flags;
    std::vector<double> fuel;
    std::vector<double> expected;
};

// Two pace laps at the yellow rate make the 0.5 in entry 0. For flags G, G, Y, G the laps then add
// 0.5, 0.25 and 0.25: the last lap is green but follows a yellow one, so it still counts at the
// yellow rate. After a stop, the pit lap's entry becomes 0 and counting restarts there, so with a
// stop on lap 2, laps 3 and 4 get 0.5 and 1.0.
TEST(FuelModel, FillsTheRunningStintOnlyWhenItsLastLapHasNoValue)
{
    // Track 2 miles, green 4 mpg (0.5 gallons a lap), yellow 8 mpg (0.25), capacity 10, 2 pace laps.
    const StintCase cases[] = {
        {"no lap yet, no lap list: two entries with the pace fuel", 0, {}, {}, {0.5, 0.5}},
        {"from the start: entry 0 holds the pace fuel", 0, {"G", "G", "Y", "G"}, {}, {0.5, 1.0, 1.25, 1.5}},
        {"after the pit stop on lap 2", 2, {"G", "G", "G", "G", "G"}, {0, 0, 7, 0, 0}, {0, 0, 0, 0.5, 1.0}},
        {"a value above the capacity is not computed yet", 1, {"G", "G", "G"}, {0, 3, 11}, {0, 0, 0.5}},
        {"a value within the capacity stands, gaps before it too", 0, {"G", "G", "G", "G"}, {0, 0, 0, 4}, {0, 0, 0, 4}},
        {"on its pit lap a value above the capacity becomes 0", 3, {"G", "G", "G", "G"}, {0, 1, 2, 11}, {0, 1, 2, 0}},
        {"on its pit lap a value within the capacity stands", 3, {"G", "G", "G", "G"}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=4\nYellow=8\nCapacity=10\n"));
    RaceModel model;
    model.CurrentSession.TrackLength = 2;
    model.CurrentSession.TotalLaps = 100;
    model.CurrentSession.PaceLaps = 2;
    for (const StintCase& c : cases) {
        TCompetitorInfo car = CarWithLaps("12", c.flags, c.fuel);
        car.LastPitLap = c.pitLap;
        // Kept to show that the work is done on a copy; the exact comparison below suffices
        // because these values must not have been computed again.
        const TCompetitorInfo before = car;
        const TCompetitorInfo result = GetFuelEconomy(model, car);
        ExpectFuel(FuelOf(result), c.expected, c.what);
        EXPECT_EQ(FuelOf(car), FuelOf(before)) << c.what << ": the given car is not changed";
    }
}

TEST(FuelModel, WithoutATrackLengthTheCarIsUnchanged)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=4\n"));
    RaceModel model;
    model.CurrentSession.TotalLaps = 100;
    const TCompetitorInfo car = GetFuelEconomy(model, CarWithLaps("12", {"G", "G"}));
    // The file does offer a green economy of 4; the 0 shows that without a track length not even
    // the economy values are taken over.
    EXPECT_EQ(car.GreenEconomy, 0);
    EXPECT_TRUE(car.PlannedPitLaps.isEmpty());
    EXPECT_EQ(FuelOf(car), (std::vector<double>{0, 0}));
}

TEST(FuelModel, ARefreshReadsTheFileOnceForAllItsCarsAndNotWithoutATrackLength)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=4\n[Car_7]\nCapacity=12\n"));
    RaceModel model;
    model.DefaultFuelCapacity = 18.5;
    model.CurrentSession.TotalLaps = 50;
    // Holds the file for one refresh: the first call that needs it fills it, and later calls with
    // the same object reuse it.
    std::optional<FuelEconomyFile> file;
    GetFuelEconomy(model, CarWithLaps("12", {}), file);
    EXPECT_FALSE(file.has_value()) << "no track length: no file read";

    model.CurrentSession.TrackLength = 2;
    const TCompetitorInfo twelve = GetFuelEconomy(model, CarWithLaps("12", {}), file);
    ASSERT_TRUE(file.has_value());
    // Replaced in the middle of the refresh. Car 7 must still see green 4 and the capacity of 12
    // from its old section, which the new file no longer has.
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=5\n"));
    const TCompetitorInfo seven = GetFuelEconomy(model, CarWithLaps("7", {}), file);
    EXPECT_DOUBLE_EQ(twelve.GreenEconomy, 4);
    EXPECT_DOUBLE_EQ(seven.GreenEconomy, 4) << "the same refresh keeps the file as it read it";
    EXPECT_DOUBLE_EQ(seven.FuelCapacity, 12);

    std::optional<FuelEconomyFile> next; // the next refresh sees the new file
    EXPECT_DOUBLE_EQ(GetFuelEconomy(model, CarWithLaps("7", {}), next).GreenEconomy, 5);
}

TEST(FuelModel, AppliedInPlaceItGivesTheCopysValuesAndLeavesStandingLapsShared)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=4\nYellow=8\nCapacity=10\n"));
    RaceModel model;
    model.CurrentSession.TrackLength = 2;
    model.CurrentSession.TotalLaps = 100;
    model.CurrentSession.PaceLaps = 2;
    std::optional<FuelEconomyFile> file;
    TCompetitorInfo car = CarWithLaps("12", {"G", "G", "Y", "G"});
    // Taken before the in-place call, so both start from the same laps without fuel values.
    const TCompetitorInfo copy = GetFuelEconomy(model, car, file);
    ApplyFuelEconomy(model, car, file);
    EXPECT_EQ(FuelOf(car), FuelOf(copy));
    EXPECT_EQ(car.PlannedPitLaps, copy.PlannedPitLaps);

    // A tank of 1 gallon: 1.5 gallons by lap 3 is above it, so every refresh computes the stint again.
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=4\nYellow=8\nCapacity=1\n"));
    // A new object is needed here, as the one above keeps the capacity of 10 it was filled with.
    std::optional<FuelEconomyFile> small;
    TCompetitorInfo over = CarWithLaps("12", {"G", "G", "Y", "G"});
    ApplyFuelEconomy(model, over, small);
    // Copying a QList shares its data until one side is written to. Even storing an equal value
    // through a non-const access would detach it, so the check below fails if the second call
    // writes without comparing first.
    const TCompetitorInfo view = over; // another copy sharing the laps
    ApplyFuelEconomy(model, over, small);
    EXPECT_EQ(FuelOf(over), FuelOf(view));
    EXPECT_TRUE(over.LapTimes.isSharedWith(view.LapTimes)) << "the same values are not written anew";
}

TEST(FuelModel, TheThreeAccumulationRulesChooseTheEconomyEachTheirWay)
{
    // Track 2 miles, green 4 mpg (0.5 gallons a lap), yellow 8 mpg (0.25).
    TCompetitorInfo car = CarWithLaps("12", {"G", "G", "Y", "G", "", "G"});
    car.GreenEconomy = 4;
    car.YellowEconomy = 8;
    TCompetitorInfo bothGreen = car;
    // Takes the green rate when the lap and the one before it are both green. That is lap 1 alone,
    // so the steps are 0.5 and then four times 0.25.
    AccumulateFuelBothGreen(bothGreen, 2, 1, 5);
    ExpectFuel(FuelOf(bothGreen), {0, 0.5, 0.75, 1.0, 1.25, 1.5}, "both-green rule");
    TCompetitorInfo stint = car;
    // Differs from the both-green rule at lap 4: its empty flag after a green lap adds 0.5, while
    // lap 5, green after the empty flag, adds 0.25.
    AccumulateFuelStint(stint, 2, 1, 5);
    ExpectFuel(FuelOf(stint), {0, 0.5, 0.75, 1.0, 1.5, 1.75}, "stint rule");
    TCompetitorInfo previous = car;
    // Looks at the flag of the lap before and not at the lap's own: yellow lap 2 follows green and
    // adds 0.5, green lap 3 follows yellow and adds 0.25.
    AccumulateFuelPreviousLap(previous, 2, 1, 5);
    ExpectFuel(FuelOf(previous), {0, 0.5, 1.0, 1.25, 1.75, 2.0}, "previous-lap rule");

    // Without a usable economy a lap is left as it is; the previous-lap rule falls back to yellow.
    TCompetitorInfo noGreen = car;
    noGreen.GreenEconomy = 0;
    // The range ends at lap 2, so laps 3 to 5 keep their 0.
    AccumulateFuelPreviousLap(noGreen, 2, 1, 2);
    ExpectFuel(FuelOf(noGreen), {0, 0.25, 0.5, 0, 0, 0}, "previous-lap rule without a green economy");
    TCompetitorInfo noEconomy = car;
    noEconomy.GreenEconomy = 0;
    noEconomy.YellowEconomy = 0;
    AccumulateFuelStint(noEconomy, 2, 1, 5);
    ExpectFuel(FuelOf(noEconomy), {0, 0, 0, 0, 0, 0}, "stint rule without economies");
}

TEST(FuelModel, AValueOfTheFileThatIsNotPositiveCountsAsAbsentAndIsReportedOnce)
{
    ScopedDataFolder data;
    // Three values are not positive, and each falls through to the next source: car 31's yellow
    // finds none in [FuelEconomy] either and ends at the built-in value.
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=0\nCapacity=-3\n[Car_31]\nYellow=0\n"));
    RaceModel model;
    const QString log = data.Path("debug.log");
    ASSERT_TRUE(model.DebugLog.open(log));
    model.DefaultFuelCapacity = 18.5;
    model.CurrentSession.TrackLength = 2;
    model.CurrentSession.TotalLaps = 60;
    // The second pass meets the same three values again and must add nothing to the log.
    for (int refresh = 0; refresh < 2; ++refresh) {
        const TCompetitorInfo car = GetFuelEconomy(model, CarWithLaps("31", {"G", "G", "G"}));
        EXPECT_DOUBLE_EQ(car.GreenEconomy, FuelEconomyFile::BuiltInGreen);
        EXPECT_DOUBLE_EQ(car.YellowEconomy, FuelEconomyFile::BuiltInYellow);
        EXPECT_DOUBLE_EQ(car.FuelCapacity, 18.5);
        EXPECT_FALSE(car.PlannedPitLaps.isEmpty());
        EXPECT_GT(car.LapTimes.at(2).FuelUsed, 0);
    }
    // Closed first so that all lines are in the file before it is read.
    model.DebugLog.close();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // One line for each rejected value. Trimming beforehand removes the final line end, which
    // would otherwise count as a fourth, empty line.
    EXPECT_EQ(lines.size(), 3) << file.fileName().toStdString();
    EXPECT_TRUE(lines.value(0).contains("[FuelEconomy] Green=0"));
}

TEST(FuelModel, TheFileWritesItsKeysAndRefusesANumberThatCannotNameASection)
{
    ScopedDataFolder data;
    const QString path = data.Path("FuelEconomy.ini");
    {
        FuelEconomyFile file(18.5, path);
        EXPECT_TRUE(file.WriteDefaults(3.5, 7.5));
        EXPECT_TRUE(file.WritePaceLaps(4));
        EXPECT_TRUE(file.WriteCar("12", {2.75, 6.5, 21}));
        // The bracket would end the section name early, and the line break in the next number
        // would start a section line of its own, reaching into the defaults.
        EXPECT_FALSE(file.WriteCar("1]2", {2, 2, 2}));
        EXPECT_FALSE(file.WriteCar("1\n[FuelEconomy]", {2, 2, 2}));
    }
    const FuelEconomyFile read(18.5, path);
    const FuelEconomy all = read.Defaults();
    EXPECT_DOUBLE_EQ(all.Green, 3.5);
    EXPECT_DOUBLE_EQ(all.Yellow, 7.5);
    // WriteDefaults stores no capacity, so this is the fallback given to the constructor.
    EXPECT_DOUBLE_EQ(all.Capacity, 18.5);
    EXPECT_EQ(read.PaceLaps(), 4);
    const FuelEconomy twelve = read.OfCar("12");
    EXPECT_DOUBLE_EQ(twelve.Green, 2.75);
    EXPECT_DOUBLE_EQ(twelve.Yellow, 6.5);
    EXPECT_DOUBLE_EQ(twelve.Capacity, 21);
    EXPECT_FALSE(data.Read("FuelEconomy.ini").contains("1]2"));
    EXPECT_TRUE(read.Rejected().isEmpty());
}

TEST(FuelModel, TheFileIsReadOnceAndAgainOnlyWhenItsSizeOrTimeChanges)
{
    ScopedDataFolder data;
    const QString path = data.Path("FuelEconomy.ini");
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=4\n"));
    // A file that has not changed for a while, as a race day's file has not.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Opens the file for reading and writing, which keeps its content, because setFileTime needs
    // an open file.
    const auto stamp = [&](const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    stamp(old);
    // This read fills what later FuelEconomyFile objects for the same path reuse.
    EXPECT_DOUBLE_EQ(FuelEconomyFile(18.5, path).Defaults().Green, 4);
    // Other bytes of the same size under the same time: the file as read is kept, no read.
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nGreen=5\n"));
    // Green=4 and Green=5 are equally long, so with the old time restored neither size nor time
    // gives the change away.
    stamp(old);
    RaceModel model;
    model.DefaultFuelCapacity = 18.5;
    model.CurrentSession.TrackLength = 2;
    for (int car = 1; car <= 3; ++car)
        EXPECT_DOUBLE_EQ(FuelEconomyFile(18.5, path).Defaults().Green, 4) << car;
    // A new time: read again.
    stamp(old.addSecs(60));
    EXPECT_DOUBLE_EQ(FuelEconomyFile(18.5, path).Defaults().Green, 5);
    // Written by the program: the next reader sees the change at once.
    FuelEconomyFile writer(18.5, path);
    // A write through the class must refresh the kept content itself, without waiting for a
    // difference in size or time.
    ASSERT_TRUE(writer.WriteDefaults(6, 8));
    EXPECT_DOUBLE_EQ(FuelEconomyFile(18.5, path).Defaults().Green, 6);
}

TEST(FuelModel, AFileAboveItsCapIsNeitherReadNorWrittenAndIsReportedOnce)
{
    ScopedDataFolder data;
    const QString path = data.Path("FuelEconomy.ini");
    QByteArray big = "[FuelEconomy]\r\nGreen=4\r\n";
    // Grows the file by valid sections until it is just over the cap, so its size is the sole
    // reason to refuse it. The current size serves as the car number and, as it keeps rising, no
    // section name repeats.
    while (big.size() <= FuelEconomyFileMaxBytes)
        big += "[Car_" + QByteArray::number(big.size()) + "]\r\nGreen=3.5\r\nYellow=7\r\nCapacity=18.5\r\n";
    ASSERT_TRUE(data.Write("FuelEconomy.ini", big));
    RaceModel model;
    model.DefaultFuelCapacity = 18.5;
    model.DebugLog.open(data.Path("debug.log"));
    FuelEconomyFile file(18.5, path);
    EXPECT_DOUBLE_EQ(file.Defaults().Green, FuelEconomyFile::BuiltInGreen);
    EXPECT_TRUE(file.ReadError().contains(QLatin1String("FuelEconomy.ini"))) << file.ReadError().toStdString();
    EXPECT_FALSE(file.WriteCar("12", {2, 2, 2}));
    // The refused write must leave the file byte for byte as it was, not cut it down to the one
    // new section.
    EXPECT_EQ(data.Read("FuelEconomy.ini"), big);
    ReportRejectedFuelValues(model, file);
    // A second object for the same file but the same model: the report must not be repeated, so
    // the message is counted once below.
    ReportRejectedFuelValues(model, FuelEconomyFile(18.5, path));
    model.DebugLog.close();
    EXPECT_EQ(data.Read("debug.log").count("is larger than 256 KiB"), 1);
}

} // namespace
