/*
 * Checks the settings a car takes from the files of the data folder, and how its colours get back
 * there. FindCompetitor does the reading, either when it creates a car or when its last argument
 * forces a new read; colours, fuel economy, practice time and points each have their own file.
 * SaveCarColours and SaveAllCarColours write the colour file, which the tests then open as an
 * IniFile. The last test needs no files and covers the table of automatic colours.
 */
#include <gtest/gtest.h>

#include "model/carcolours.h"
#include "model/competitorregistry.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "support/elementat.h"
#include "support/scopeddatafolder.h"

namespace {

// The reference points into the model's car list, and adding a car can move the list's elements.
// Finish with one car before calling this for the next.
const TCompetitorInfo& NewCar(RaceModel& model, const QString& number)
{
    return ElementAt(model.CompetitorList, FindCompetitor(model, number, true));
}

} // namespace

// A car with its own section takes the keys found there and falls back key by key for the rest.
TEST(CarSettings, ColoursOfACarWithItsOwnSection)
{
    ScopedDataFolder data;
    // Colours may be decimal or, with a dollar sign, hexadecimal: $FF00 is read as 0xFF00.
    ASSERT_TRUE(data.Write("CarColors.ini", "[7]\nSelected=1\nCarColor=255\nPenColor=$FF00\nGraphShape=3\n"
                                            "[8]\n[default]\nPenColor=4660\n"));
    RaceModel model;
    model.DefaultCarColor = 0x111111;
    const TCompetitorInfo& seven = NewCar(model, "7");
    EXPECT_TRUE(seven.Selected);
    EXPECT_EQ(seven.CarColor, 255);
    EXPECT_EQ(seven.PenColor, 0xFF00);
    EXPECT_EQ(seven.GraphShape, 3);
    // The section has no GraphColor, and -1 marks a graph setting that is not set.
    EXPECT_EQ(seven.GraphColor, -1);
    // An empty section of its own: the defaults of a car with a section, not the "default" pen.
    const TCompetitorInfo& eight = NewCar(model, "8");
    EXPECT_FALSE(eight.Selected);
    EXPECT_EQ(eight.CarColor, 0x111111);
    EXPECT_EQ(eight.PenColor, 0);
    EXPECT_EQ(eight.GraphSize, -1);
}

// Without a section, the pen comes from the "default" section. Failing that, it depends on the
// model's car colour: 0 for coloured cars, and white (0xFFFFFF) when that colour is black, as a
// black pen could not be seen on it.
TEST(CarSettings, CarWithoutSectionTakesTheDefaultPen)
{
    struct Case
    {
        const char* what;
        QByteArray file;
        int32_t defaultCarColor;
        int32_t pen;
    };
    const Case cases[] = {
        {"pen of the default section", "[default]\nPenColor=4660\n", 0x111111, 4660},
        {"no default pen, coloured cars", "", 0x111111, 0},
        {"no default pen, black cars", "", 0, 0xFFFFFF},
        {"no file at all", QByteArray(), 0, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataFolder data;
        // A null array means that no file is written at all, while "" is empty but not null and
        // creates an empty file.
        if (!c.file.isNull()) {
            ASSERT_TRUE(data.Write("CarColors.ini", c.file));
        }
        RaceModel model;
        model.DefaultCarColor = c.defaultCarColor;
        const TCompetitorInfo& car = NewCar(model, "7");
        EXPECT_EQ(car.PenColor, c.pen);
        EXPECT_EQ(car.CarColor, c.defaultCarColor);
        EXPECT_FALSE(car.Selected);
        EXPECT_EQ(car.GraphColor, -1);
        EXPECT_EQ(car.GraphShape, -1);
        EXPECT_EQ(car.GraphSize, -1);
        EXPECT_EQ(car.GraphWidth, -1);
    }
}

// The run type picks a colour file of its own, here CarColorsR.ini, if the session code has three
// characters and that file exists; otherwise CarColors.ini is used.
TEST(CarSettings, RunTypeColourFileWinsForLongSessionCodes)
{
    struct Case
    {
        const char* what;
        QString sessionCode;
        QString runType;
        bool runTypeFile;
        int32_t colour;
    };
    // In the last case, joining the names would give "CarColors/../CarColorsR.ini", which leads to
    // the run-type file. The expected 1 shows that such a run type is not followed.
    const Case cases[] = {
        {"run-type file for a code of 3", "R01", "R", true, 2},
        {"plain file for a code of 2", "R1", "R", true, 1},
        {"plain file when the run-type file is missing", "R01", "Q", true, 1},
        {"plain file without the run-type file", "R01", "R", false, 1},
        {"a run type that leaves the folder", "R01", "/../CarColorsR", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataFolder data;
        // Both files have a section for car 7 with different colours, so the colour tells which
        // one was read.
        ASSERT_TRUE(data.Write("CarColors.ini", "[7]\nCarColor=1\n"));
        if (c.runTypeFile) {
            ASSERT_TRUE(data.Write("CarColorsR.ini", "[7]\nCarColor=2\n"));
        }
        RaceModel model;
        model.CurrentSession.SessionCode = c.sessionCode;
        model.CurrentSession.RunType = c.runType;
        EXPECT_EQ(NewCar(model, "7").CarColor, c.colour);
    }
}

// Each value is looked up by itself: first in the car's own section, then in the general one, then
// in the program's defaults.
TEST(CarSettings, FuelEconomyOfTheCarThenOfTheFileThenBuiltIn)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nPaceLaps=4\nGreen=3.5\nCapacity=20\n"
                                              "[Car_7]\nGreen=2.75\nYellow=6.5\n"));
    RaceModel model;
    model.DefaultFuelCapacity = 22.0;
    const TCompetitorInfo& seven = NewCar(model, "7");
    EXPECT_DOUBLE_EQ(seven.GreenEconomy, 2.75);
    EXPECT_DOUBLE_EQ(seven.YellowEconomy, 6.5);
    // Car 7 has a section but no Capacity in it, so the general 20 applies, ahead of the model's
    // default of 22.
    EXPECT_DOUBLE_EQ(seven.FuelCapacity, 20.0);
    // Creating a car also fills in the session's pace laps if they are not set yet.
    EXPECT_EQ(model.CurrentSession.PaceLaps, 4);
    const TCompetitorInfo& eight = NewCar(model, "8");
    EXPECT_DOUBLE_EQ(eight.GreenEconomy, 3.5);
    // Yellow appears only in the section of car 7, so this value does not come from a key in the
    // file.
    EXPECT_DOUBLE_EQ(eight.YellowEconomy, 7.0);

    // Pace laps that are set stay; a tank size missing everywhere is the model's default.
    ScopedDataFolder other;
    ASSERT_TRUE(other.Write("FuelEconomy.ini", "[FuelEconomy]\nPaceLaps=4\n"));
    RaceModel second;
    second.CurrentSession.PaceLaps = 3;
    second.DefaultFuelCapacity = 22.0;
    // The newer data folder is the one in use now: the first one would have given 20.
    EXPECT_DOUBLE_EQ(NewCar(second, "7").FuelCapacity, 22.0);
    EXPECT_EQ(second.CurrentSession.PaceLaps, 3);
}

TEST(CarSettings, PracticeTimeOfTheCar)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("PracticeTimes.ini", "[7]\nPracticeTime=912345\n"));
    RaceModel model;
    EXPECT_EQ(NewCar(model, "7").PracticeTime, 912345);
    // A car without a section gets 0, not an error.
    EXPECT_EQ(NewCar(model, "8").PracticeTime, 0);
}

// The section of the car's class is searched first, then [CurrentPoints]. Within a section the
// driver name goes before the full name, and that before the number. A class index of -1 or past
// the end of the table leads straight to the section for all cars.
TEST(CarSettings, PointsByDriverFullNameOrNumberInClassThenAllCars)
{
    struct Case
    {
        const char* what;
        int classes; // entries of ClassTable
        int32_t classIndex;
        QString driver;
        QString first;
        QString last;
        int32_t points;
    };
    // Class "GT" has the driver "D. Driver", the full name "Ann Lee" and the number 7; the
    // all-cars section has the same keys with other values and the number 8.
    const Case cases[] = {
        {"driver name in the class", 2, 1, "D. Driver", "Ann", "Lee", 11},
        {"full name in the class", 2, 1, "", " Ann", "Lee ", 12},
        {"number in the class", 2, 1, "", "", "", 13},
        {"nothing in the class: all cars", 2, 0, "", "", "", 23},
        {"one class only: all cars", 1, 0, "D. Driver", "", "", 21},
        {"no class: all cars by full name", 2, -1, "", "Ann", "Lee", 22},
        {"class index beyond the table", 2, 5, "", "", "", 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataFolder data;
        ASSERT_TRUE(data.Write("CurrentPoints.Txt", "[GT]\nD. Driver=11\nAnn Lee=12\n7=13\n"
                                                    "[CurrentPoints]\nD. Driver=21\nAnn Lee=22\n7=23\n"));
        RaceModel model;
        model.ClassTable.resize(c.classes);
        // Each case has at least one class, so entry 0 exists. No section is named LMP, so a car
        // of that class falls through to all cars.
        model.ClassTable[0].ClassName = "LMP";
        if (c.classes > 1)
            model.ClassTable[1].ClassName = "GT";
        // The car is created first because its class and names are needed for the lookup. They are
        // set below, and the forced read then searches with them.
        const int i = FindCompetitor(model, "7", true);
        ASSERT_EQ(model.CompetitorList.size(), 1);
        TCompetitorInfo& car = model.CompetitorList[i];
        car.ClassIndex = c.classIndex;
        car.DriverName = c.driver;
        car.FirstName = c.first;
        car.LastName = c.last;
        FindCompetitor(model, "7", -1, false, -1, true);
        // The forced read must find the same car again, not add a second one.
        ASSERT_EQ(model.CompetitorList.size(), 1);
        EXPECT_EQ(model.CompetitorList.at(i).Points, c.points);
    }
}

// Points that are already known must not be reset to 0 just because the file does not mention the
// car.
TEST(CarSettings, PointsStayWhenNoKeyMatches)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("CurrentPoints.Txt", "[CurrentPoints]\n99=5\n"));
    RaceModel model;
    const int i = FindCompetitor(model, "7", true);
    ASSERT_EQ(model.CompetitorList.size(), 1);
    model.CompetitorList[i].Points = 17;
    FindCompetitor(model, "7", -1, false, -1, true);
    EXPECT_EQ(model.CompetitorList.at(i).Points, 17);
}

// A setting equal to its default is removed from the file instead of being written, while keys
// that saving does not manage stay.
TEST(CarSettings, SavingWritesOnlyWhatDiffersFromTheDefaults)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("CarColors.ini", "[7]\nGraphWidth=2\n[9]\nCarColor=5\n[8]\nCarColor=1\nbitmap=8.bmp\n"));
    RaceModel model;
    model.DefaultCarColor = 0x111111;
    TCompetitorInfo car;
    car.Number = "7";
    car.CarColor = 0x111111;
    // This pen differs from 0, yet the first save below leaves the section empty. It is written by
    // the second save, when the car is selected and has a colour of its own.
    car.PenColor = 0x222222;
    car.GraphColor = -1;
    car.GraphShape = -1;
    car.GraphSize = -1;
    car.GraphWidth = -1;
    ASSERT_TRUE(SaveCarColours(model, car));
    IniFile saved(data.Path("CarColors.ini"));
    // The emptied section itself stays. That matters when reading, because a car with a section
    // does not take the default pen.
    EXPECT_TRUE(saved.SectionExists("7"));
    EXPECT_TRUE(saved.ReadSection("7").isEmpty());
    // Sections of other cars are left as they were.
    EXPECT_EQ(saved.ReadInteger("9", "CarColor", 0), 5);

    car.Selected = true;
    car.CarColor = 0x333333;
    // For the graph settings, -1 means unset, so 0 is a real colour and has to be written.
    car.GraphColor = 0;
    car.GraphSize = 4;
    ASSERT_TRUE(SaveCarColours(model, car));
    // Brings in what the save has just written to disk.
    saved.Reload();
    // GraphShape and GraphWidth are still -1 and so are missing from the list.
    EXPECT_EQ(saved.ReadSection("7"), QStringList({"Selected", "CarColor", "PenColor", "GraphColor", "GraphSize"}));
    EXPECT_EQ(saved.ReadInteger("7", "PenColor", 0), 0x222222);
    EXPECT_EQ(saved.ReadInteger("7", "GraphColor", -1), 0);

    // A picture path set by hand survives.
    TCompetitorInfo eight;
    eight.Number = "8";
    eight.CarColor = 0x111111;
    // With all settings at their defaults, the old CarColor=1 must go and only the bitmap key is
    // left.
    eight.GraphColor = eight.GraphShape = eight.GraphSize = eight.GraphWidth = -1;
    ASSERT_TRUE(SaveCarColours(model, eight));
    saved.Reload();
    EXPECT_EQ(saved.ReadSection("8"), QStringList({"bitmap"}));
    EXPECT_EQ(saved.ReadString("8", "bitmap", ""), "8.bmp");

    // Read back by a new car.
    RaceModel reader;
    reader.DefaultCarColor = 0x111111;
    const TCompetitorInfo& back = NewCar(reader, "7");
    EXPECT_TRUE(back.Selected);
    EXPECT_EQ(back.CarColor, 0x333333);
    EXPECT_EQ(back.GraphSize, 4);
    EXPECT_EQ(back.GraphShape, -1);
}

// Reading would prefer the run-type file for this session, but saving does not follow that choice
// and leaves CarColorsR.ini untouched.
TEST(CarSettings, SavingAlwaysWritesThePlainColourFile)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("CarColorsR.ini", "[7]\nCarColor=2\n"));
    RaceModel model;
    model.CurrentSession.SessionCode = "R01";
    model.CurrentSession.RunType = "R";
    TCompetitorInfo car;
    car.Number = "7";
    car.CarColor = 9;
    ASSERT_TRUE(SaveCarColours(model, car));
    EXPECT_EQ(IniFile(data.Path("CarColors.ini")).ReadInteger("7", "CarColor", 0), 9);
    EXPECT_EQ(IniFile(data.Path("CarColorsR.ini")).ReadInteger("7", "CarColor", 0), 2);
}

// The number becomes the section name, so a bracket or line break in it would damage the file.
TEST(CarSettings, NumbersThatBreakTheFileAreNeverWritten)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("CarColors.ini", "[1]\nCarColor=1\n"));
    RaceModel model;
    // The second number, for example, would close nothing on its first line and then put a [1]
    // header on the next, mixing this car's keys with those of car 1.
    for (const QString& number : {QString("7]"), QString("7\n[1]"), QString("7\r"), QString("   ")}) {
        TCompetitorInfo car;
        car.Number = number;
        car.CarColor = 9;
        EXPECT_FALSE(SaveCarColours(model, car));
    }
    // Comparing the whole text shows that a refused save changes nothing at all.
    EXPECT_EQ(data.Read("CarColors.ini"), "[1]\nCarColor=1\n");
    TCompetitorInfo unnamed;
    EXPECT_TRUE(SaveCarColours(model, unnamed)); // nothing to save
}

// Saving the field goes on past cars that cannot be saved, so one bad number does not cost the
// others their colours.
TEST(CarSettings, TheWholeFieldIsSavedInOneWriteAndSkipsNumbersThatBreakTheFile)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("CarColors.ini", "[8]\nCarColor=1\nbitmap=8.bmp\n"));
    RaceModel model;
    for (const QString& number : {QString("7"), QString("7]"), QString(), QString("8")}) {
        TCompetitorInfo car;
        car.Number = number;
        // Only car 7 has a colour to write. Car 8 goes back to the default, which removes its
        // CarColor=1 but keeps its bitmap.
        car.CarColor = number == QLatin1String("7") ? 9 : 0;
        car.GraphColor = car.GraphShape = car.GraphSize = car.GraphWidth = -1;
        model.CompetitorList.append(car);
    }
    // The result is true although "7]" and the empty number are skipped, whereas SaveCarColours
    // returns false for "7]".
    ASSERT_TRUE(SaveAllCarColours(model));
    const IniFile saved(data.Path("CarColors.ini"));
    EXPECT_EQ(saved.ReadSections(), QStringList({"7", "8"}));
    EXPECT_EQ(saved.ReadInteger("7", "CarColor", 0), 9);
    EXPECT_EQ(saved.ReadSection("8"), QStringList({"bitmap"}));
}

TEST(CarSettings, AutomaticColoursSpreadHuesAndBandLightness)
{
    RaceModel model;
    // The arguments after the count are hue, lightness and saturation. With 0 for hue and
    // lightness, both are chosen for each entry.
    BuildColourTable(model, 99, 0, 0, 1.0f);
    ASSERT_EQ(model.CarColourTable.size(), 99);
    // The hue is the fractional part of (entry + 1) times 0.618..., which keeps neighbouring
    // entries far apart: entry 0 gives 0.618 and entry 1 gives 1.236, so 0.236. The product is
    // rounded to float before its whole part is taken off, since the colours are compared exactly.
    const auto expected = [](int entry, float lightness) {
        const float product = static_cast<float>((entry + 1) * 0.618033988749895);
        return static_cast<int32_t>(HslToColour(product - static_cast<int>(product), 1.0f, lightness));
    };
    EXPECT_EQ(model.CarColourTable.at(0), static_cast<int32_t>(HslToColour(0.618034f, 1.0f, 0.3f)));
    struct Band
    {
        int first;
        int last;
        float lightness;
    };
    // The lightness changes every 13 entries; the last band starts at 91 and has only the 8
    // entries up to 98.
    for (const Band band :
         {Band{0, 12, 0.3f}, Band{13, 25, 0.4f}, Band{26, 38, 0.5f}, Band{78, 90, 0.55f}, Band{91, 98, 0.45f}}) {
        for (int i = band.first; i <= band.last; ++i)
            EXPECT_EQ(model.CarColourTable.at(i), expected(i, band.lightness)) << "entry " << i;
    }
    // A given hue and lightness apply to the whole table, so its three entries are the same.
    BuildColourTable(model, 3, 0.5f, 0.25f, 0.5f);
    EXPECT_EQ(model.CarColourTable, QList<int32_t>(3, static_cast<int32_t>(HslToColour(0.5f, 0.5f, 0.25f))));
}
