/*
 * Checks the result columns that describe an entrant: team, driver, tyres, make and engine, and in
 * the last test qualifying and fuel too. Most tests change the one car of the fixture and render a
 * single cell through Cell. The picture and generated-race tests build whole rows in a
 * ResultsGrid, where a cell can hold a picture in place of text. Derived data has to follow the
 * edits: RebuildLapsByTime after lap times change, and PointViews again before rows are built.
 */
#include <gtest/gtest.h>

#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"
#include "gridtimeunits.h"
#include "model/lapsbytime.h"
#include "model/racemodel.h"
#include "support/fakepictureloader.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"

namespace {

// One car, "12", with two known drivers: Ann drove laps 1 and 2, Bob (now in the car) laps 3 and 4.
class EntrantColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a divisor of 1 and three digits the times are in milliseconds, so 81000 is shown as
        // "81.000".
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.ResultsDigits = 3;
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QStringLiteral("12");
        car.DriverName = QStringLiteral("Bob");
        for (const char* name : {"Ann", "Bob"}) {
            TTeamDriver driver;
            driver.FullName = QString::fromLatin1(name);
            driver.Category = name[0] == 'A' ? QStringLiteral("Gold") : QStringLiteral("Silver");
            car.Drivers.append(driver);
        }
        // Five entries for four laps: index 0 stays unused so that the index is the lap number.
        car.LapTimes.resize(5);
        const int64_t times[] = {0, 80 * S, 83 * S, 82 * S, 81 * S};
        for (int lap = 1; lap <= 4; ++lap) {
            car.LapTimes[lap].LapTime = times[lap];
            car.LapTimes[lap].DriverName = lap <= 2 ? QStringLiteral("Ann") : QStringLiteral("Bob");
        }
        car.Laps = 4;
        // Lap 5 is in progress, one past the last finished lap.
        car.CurrentLapIndex = 5;
        car.FastLap = 1;
        car.FastTime = 80 * S;
        // The order by time is derived from LapTimes, so it is built once the laps are filled in
        // and before the car is copied into the list.
        RebuildLapsByTime(car);
        model.CompetitorList.append(car);
        PointViews(model);
    }

    TCompetitorInfo& Car() { return model.CompetitorList[0]; }

    QString Cell(const char* title) const { return RenderResultCell(model, 0, QString::fromLatin1(title), options); }

    RaceModel model;
    ResultRenderOptions options;
};

} // namespace

TEST_F(EntrantColumnsTest, TeamAndSponsorAreTrimmed)
{
    // Spaces and tabs at both ends go, while the space inside the name stays.
    Car().TeamName = QStringLiteral("  Penske Racing \t");
    Car().Sponsor = QStringLiteral(" Shell ");
    EXPECT_EQ(Cell("Team"), "Penske Racing");
    EXPECT_EQ(Cell("Sponsor"), "Shell");
}

TEST_F(EntrantColumnsTest, DriverIdShowsADifferingSecondExtraFieldBeforeIt)
{
    Car().DriverIndex = 12;
    // Only the second extra field (index 1) matters. It is left out when it is missing or equal to
    // the driver index; otherwise it stands before the index, as in "B77/12".
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "12"},
        {{"x"}, "12"},
        {{"x", "12"}, "12"},
        {{"x", "B77", "y"}, "B77/12"},
    };
    for (const auto& [fields, text] : cases) {
        Car().AdditionalFields = fields;
        EXPECT_EQ(Cell("DriverID"), QString::fromLatin1(text)) << fields.join(',').toStdString();
    }
}

TEST_F(EntrantColumnsTest, LicenseAndFastLapAreThoseOfTheDriverInTheCar)
{
    EXPECT_EQ(Cell("License"), "Silver");
    // The car's fastest lap is Ann's lap 1 with 80 s, but Bob is in the car, so the best of his
    // laps 3 (82 s) and 4 (81 s) counts.
    EXPECT_EQ(Cell("DriverFL"), "4");
    EXPECT_EQ(Cell("DriverFLTime"), "81.000");

    // A driver the car does not know yet: no category, no fast lap, and the model keeps its list.
    Car().DriverName = QStringLiteral("Cid");
    EXPECT_EQ(Cell("License"), "");
    EXPECT_EQ(Cell("DriverFL"), "");
    EXPECT_EQ(Cell("DriverFLTime"), "");
    EXPECT_EQ(Car().Drivers.size(), 2);

    // Without driver entries the car's own fast lap counts; its time has no lower bound.
    Car().Drivers.clear();
    EXPECT_EQ(Cell("DriverFL"), "1");
    EXPECT_EQ(Cell("DriverFLTime"), "80.000");
    Car().FastLap = 0;
    Car().FastTime = 0;
    EXPECT_EQ(Cell("DriverFL"), "");
    EXPECT_EQ(Cell("DriverFLTime"), "0.000");
}

TEST_F(EntrantColumnsTest, DriverFastLapTimeOfFiftyNineMinutesFiftyNineIsEmpty)
{
    // The first pass takes the time from the laps of the driver, the second from the car's
    // FastTime, as its driver list is empty. Both have the same limit: 3599000 ms is 59 minutes 59
    // seconds and gives an empty cell, one millisecond less is shown.
    for (const bool ofDriver : {true, false}) {
        if (!ofDriver)
            Car().Drivers.clear();
        Car().LapTimes[4].LapTime = 3'599'000;
        // Bob's other lap has to be raised as well, or its 82 s would be his best and the limit
        // would not be reached.
        Car().LapTimes[3].LapTime = 3'599'000;
        Car().FastTime = 3'599'000;
        RebuildLapsByTime(Car());
        EXPECT_EQ(Cell("DriverFLTime"), "") << ofDriver;
        Car().LapTimes[4].LapTime = 3'598'999;
        Car().FastTime = 3'598'999;
        // The lap times have just changed, so the order by time must be built again before the
        // cell is rendered.
        RebuildLapsByTime(Car());
        EXPECT_EQ(Cell("DriverFLTime"), "3598.999") << ofDriver;
    }
}

TEST_F(EntrantColumnsTest, TyreLapsCountFinishedStintsOnTheirTyreAndTheRunningOneOnTheCurrentTyre)
{
    TStint alternate;
    alternate.StartLap = 1;
    alternate.EndLap = 20;
    alternate.Tire = QStringLiteral("Alt");
    TStint running;
    running.StartLap = 21;
    Car().Stints = {alternate, running};
    Car().CurrentLapIndex = 30;
    Car().Tire = QStringLiteral("P");
    // The figures are for other tyres, "Alt" and "W". The finished stint gives 20 - 1 + 1 = 20
    // laps on "Alt"; the running one gives 30 - 21 = 9 laps on the present tyre "P", as the lap in
    // progress does not count.
    EXPECT_EQ(Cell("TireLaps"), "9/20/0");

    // A stint whose end lies before its start counts as running, on the present (wet) tyre.
    Car().Stints[1].EndLap = 5;
    Car().Tire = QStringLiteral("W");
    EXPECT_EQ(Cell("TireLaps"), "0/20/9");
    // A stint that starts at the lap in progress adds nothing yet; the tests are case-sensitive.
    Car().Stints[1].StartLap = 30;
    Car().Stints[0].Tire = QStringLiteral("alt");
    // The lower-case "alt" is not taken for "Alt", so its 20 laps fall into the first figure, and
    // the running stint gives 30 - 30 = 0.
    EXPECT_EQ(Cell("TireLaps"), "20/0/0");
}

TEST_F(EntrantColumnsTest, MakeAndEnginePicturesComeFromTheImagesFolder)
{
    ScopedDataFolder data;
    FakePictureLoader loader;
    ASSERT_TRUE(data.Write("images/Dallara.png", "png"));
    // The file exists but its content does not decode, which tests the way back to text.
    ASSERT_TRUE(data.Write("images/Honda.png", "bad"));
    ASSERT_TRUE(data.Write("x.png", "png")); // beside the images folder
    ASSERT_TRUE(data.Write("images/.._x.png", "png"));
    // The blanks around the name must be trimmed before ".png" is added, or the file would not be
    // found.
    Car().Vehicle = QStringLiteral(" Dallara ");
    Car().Engine = QStringLiteral("Honda ");
    PointViews(model);

    ResultsGrid grid;
    grid.SetTitles({"Make", "Engine"});
    ResultRowBuilder builder;
    for (int refresh = 0; refresh < 2; ++refresh)
        ASSERT_EQ(builder.BuildRow(grid, model, 0, 1, false, options), 1);
    // A cell shows either the picture or the text, so its text is empty when the picture was
    // found.
    EXPECT_EQ(grid.Picture(0, 1), data.Path("images/Dallara.png"));
    EXPECT_EQ(grid.Cell(0, 1), "");
    // A picture that cannot be decoded gives the trimmed text.
    EXPECT_EQ(grid.Picture(1, 1), "");
    EXPECT_EQ(grid.Cell(1, 1), "Honda");
    // Each file is read once, however often the row is drawn.
    EXPECT_EQ(loader.Requested(), QStringList({data.Path("images/Dallara.png"), data.Path("images/Honda.png")}));

    // A text that is no plain file name stays inside the folder, or is shown as text.
    const std::pair<const char*, const char*> cases[] = {
        {"../x", ".._x.png"},
        {"..", ""},
        {"   ", ""},
        {"Ilmor", ""},
    };
    for (const auto& [make, file] : cases) {
        Car().Vehicle = QString::fromLatin1(make);
        // The vehicle has changed, so the views are set again before the row is built.
        PointViews(model);
        builder.BuildRow(grid, model, 0, 1, false, options);
        const QString picture = *file ? data.Path(QString::fromLatin1("images/") + file) : QString();
        EXPECT_EQ(grid.Picture(0, 1), picture) << make;
        EXPECT_EQ(grid.Cell(0, 1), *file ? QString() : QString::fromLatin1(make).trimmed()) << make;
    }
    // The picture beside the images folder exists on disk, so only the changed file name keeps it
    // from being requested.
    EXPECT_FALSE(loader.Requested().contains(data.Path("x.png")));
}

TEST(EntrantQualifyingAndFuelColumns, EveryCarOfAGeneratedRaceGetsItsCellsWithoutError)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 8;
    params.laps = 12;
    BuildRaceModel(model, params);
    model.CurrentQualifier = 2;
    PointViews(model);

    ResultsGrid grid;
    grid.SetTitles({"Nr",      "QWU",     "QL1",    "QL2",       "QL3",      "QL4",      "QTotal",       "QLTime",
                    "QSpeed",  "QStatus", "QLaps",  "QRank",     "QAttempt", "QDay",     "QTarget",      "Team",
                    "Sponsor", "Make",    "Engine", "DriverID",  "License",  "DriverFL", "DriverFLTime", "TireLaps",
                    "TMPG",    "LMPG",    "MPG",    "TotalFuel", "FuelUsed", "LFuelUsed"});
    ResultRowBuilder builder;
    QStringList captions;
    // The builder reports through this callback; collecting the texts lets the test demand that
    // none came and print them if some did.
    builder.setCaption = [&](const QString& text) { captions.append(text); };
    ResultRenderOptions options;
    // The three display switches are flipped together, so each of the 8 cars is drawn twice, once
    // with them off and once with them on.
    for (const bool on : {false, true}) {
        options.ShowAsSpeed = on;
        model.ShowMinutes = on;
        model.CurrentSession.Metric = on;
        for (int car = 0; car < model.CompetitorList.size(); ++car)
            EXPECT_GT(builder.BuildRow(grid, model, car, car + 1, false, options), 0) << car;
    }
    EXPECT_TRUE(captions.isEmpty()) << captions.join(QLatin1Char('\n')).toStdString();
    // Car 0 was written to row car + 1, so its cells are in row 1.
    EXPECT_EQ(grid.Cell(grid.FindTitle("Nr"), 1), model.CompetitorList[0].Number);
    EXPECT_FALSE(grid.Cell(grid.FindTitle("TotalFuel"), 1).isEmpty());
}
