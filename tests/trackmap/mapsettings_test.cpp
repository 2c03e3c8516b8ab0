/*
 * Tests how map options travel between MapOptions, the RaceModel and an ini file. For the main map
 * save writes the shared section, for an extra window a section of its own; loadShared reads the
 * shared section and fills in defaults, and loadOwn then lays a window's section over the result.
 * Some values, such as the pit colour and the default car colour, live in the model, so loading
 * changes the model as well as the options. Further tests cover the setters' limits, window
 * placement, recolouring of cars and the conversion of percentages to alpha values.
 */
#include "trackmap/mapsettings.h"

#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Supplies ini paths in a temporary directory. QTemporaryDir removes the directory when the
// fixture goes, so the paths are useful only during the fixture's life.
struct IniFixture
{
    QTemporaryDir dir;
    QString File(const QString& name = QStringLiteral("corvalo.ini")) const { return dir.filePath(name); }
};

// Gives options in which each colour differs from the others, so two keys swapped in save or load
// show up as a mismatch. SmoothFactor, TrackWidth and RefreshInterval also differ from their
// defaults of 10, 5 and 100, so a key that was not read is noticed.
MapOptions SomeOptions()
{
    MapOptions o;
    o.TrackColor = 0x102030;
    o.LabelColor = 0x0000AA;
    o.BGColor = 0x111111;
    o.LeaderColor = 0x00AA00;
    o.SlowColor = 0x0A0A0A;
    o.TeamCarColor = 0x123456;
    o.PostPitCarColor = 0x654321;
    o.Caution = 0x00CCCC;
    o.Top6 = 0x010101;
    o.NonTop6 = 0x020202;
    o.Bump = 0x030303;
    o.ProjP1 = 0x040404;
    o.SmoothFactor = 25;
    o.CarAlpha = 200;
    o.PostPitSize = 9;
    o.GapThreshold = 700;
    o.FlagLeft = 12;
    o.FlagTop = 34;
    o.EdgeWidth = 3;
    o.GPSSize = 11;
    // The fractions used here, such as 12.5 and 7.25, are exact in binary, so they can come back
    // from text without rounding.
    o.GPSSpeedThreshold = 12.5;
    o.MinSpacing = 7.25;
    o.RefreshInterval = 250;
    o.PiOffset = 0.5;
    o.Angle = 12.75;
    o.CautionSpeed = 62.5;
    o.TrackWidth = 8;
    o.RegNr1 = QStringLiteral("12");
    o.RegNr2 = QStringLiteral("7");
    // The fonts differ in size and style, so a mixed-up key is noticed even between the two that
    // share the family Sans.
    o.MapFont = MapLabelFont{QStringLiteral("Serif"), 11, 0x0000FF, 1};
    o.CustomFont = MapLabelFont{QStringLiteral("Mono"), 13, 0x00FF00, 2};
    o.TemperatureFont = MapLabelFont{QStringLiteral("Sans"), 7, 0xFF0000, 4};
    o.CarFont = MapLabelFont{QStringLiteral("Sans"), 9, 0x00FFFF, 9};
    return o;
}

// Holds the fields that must come back from the shared section and from a window's own section
// alike. The main-map test checks further ones itself, such as SmoothFactor and Angle.
void ExpectSameWindowValues(const MapOptions& read, const MapOptions& written)
{
    EXPECT_EQ(read.TrackColor, written.TrackColor);
    EXPECT_EQ(read.LabelColor, written.LabelColor);
    EXPECT_EQ(read.BGColor, written.BGColor);
    EXPECT_EQ(read.LeaderColor, written.LeaderColor);
    EXPECT_EQ(read.SlowColor, written.SlowColor);
    EXPECT_EQ(read.TeamCarColor, written.TeamCarColor);
    EXPECT_EQ(read.PostPitCarColor, written.PostPitCarColor);
    EXPECT_EQ(read.Caution, written.Caution);
    EXPECT_EQ(read.Top6, written.Top6);
    EXPECT_EQ(read.NonTop6, written.NonTop6);
    EXPECT_EQ(read.Bump, written.Bump);
    EXPECT_EQ(read.ProjP1, written.ProjP1);
    EXPECT_EQ(read.CarAlpha, written.CarAlpha);
    EXPECT_EQ(read.PostPitSize, written.PostPitSize);
    EXPECT_EQ(read.GapThreshold, written.GapThreshold);
    EXPECT_EQ(read.FlagLeft, written.FlagLeft);
    EXPECT_EQ(read.FlagTop, written.FlagTop);
    EXPECT_EQ(read.EdgeWidth, written.EdgeWidth);
    EXPECT_EQ(read.GPSSize, written.GPSSize);
    EXPECT_DOUBLE_EQ(read.MinSpacing, written.MinSpacing);
    EXPECT_EQ(read.MapFont, written.MapFont);
    EXPECT_EQ(read.CustomFont, written.CustomFont);
    EXPECT_EQ(read.TemperatureFont, written.TemperatureFont);
    EXPECT_EQ(read.CarFont, written.CarFont);
}

// Supplies what save needs beyond MapOptions and the model. The file name carries its full folder
// here, while the file is expected to hold the bare name next to a separate folder key.
MapSaveExtras MainExtras()
{
    MapSaveExtras extras;
    extras.MapFolder = QStringLiteral("/maps/");
    extras.MapFileName = QStringLiteral("/maps/Oval.csv");
    extras.Spacing = true;
    extras.HidePitCars = true;
    extras.HasFlag = true;
    return extras;
}

} // namespace

TEST(MapSettings, MainMapRoundTripsThroughTheSharedSection)
{
    IniFixture fixture;
    RaceModel model;
    model.TrackMap.PitColor = 0x00FF00;
    model.TrackMap.AlternateTireColor = 0x0000FE;
    model.DefaultCarColor = 0x333333;
    model.StraightLines = QStringLiteral(",SF,T1,");
    const MapOptions written = SomeOptions();
    {
        IniFile ini(fixture.File());
        // The true marks the main map: the values go to MapKey::Section, and the window name
        // passed here must not turn into a section.
        written.save(ini, QStringLiteral("frmCarTracker"), true, model, MainExtras());
        ASSERT_TRUE(ini.UpdateFile());
    }
    const IniFile ini(fixture.File());
    EXPECT_EQ(ini.ReadString(MapKey::Section, MapKey::Path, {}), QStringLiteral("/maps/"));
    EXPECT_EQ(ini.ReadString(MapKey::Section, MapKey::FileName, {}), QStringLiteral("Oval.csv"));
    EXPECT_TRUE(ini.ReadBool(MapKey::Section, MapKey::Spacing, false));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("frmCarTracker")));

    // Loading goes into a new model and new options, so nothing can be carried over in memory from
    // the saving side.
    RaceModel loaded;
    MapOptions read;
    read.loadShared(ini, loaded, 0, {}, MapFontsToRead{true, true, true});
    ExpectSameWindowValues(read, written);
    EXPECT_EQ(read.SmoothFactor, 25);
    EXPECT_EQ(read.RefreshInterval, 250);
    EXPECT_DOUBLE_EQ(read.GPSSpeedThreshold, 12.5);
    EXPECT_DOUBLE_EQ(read.PiOffset, 0.5);
    EXPECT_DOUBLE_EQ(read.Angle, 12.75);
    EXPECT_DOUBLE_EQ(read.CautionSpeed, 62.5);
    EXPECT_EQ(read.TrackWidth, 8);
    // HidePitCars was passed to save in the extras but comes back as a field of MapOptions.
    EXPECT_TRUE(read.HidePitCars);
    EXPECT_EQ(loaded.TrackMap.PitColor, 0x00FF00);
    EXPECT_EQ(loaded.TrackMap.AlternateTireColor, 0x0000FE);
    EXPECT_EQ(loaded.DefaultCarColor, 0x333333);
    EXPECT_EQ(loaded.StraightLines, QStringLiteral(",SF,T1,"));
}

TEST(MapSettings, ExtraWindowWritesItsOwnSectionWithoutTheSharedOnlyKeys)
{
    IniFixture fixture;
    RaceModel model;
    model.TrackMap.PitColor = 0x0000AB;
    model.DefaultCarColor = 0x00CD00;
    const MapOptions written = SomeOptions();
    {
        IniFile ini(fixture.File());
        // With false the window name becomes the section, and the shared section is not even
        // created.
        written.save(ini, QStringLiteral("Map_1"), false, model, MainExtras());
        ASSERT_TRUE(ini.UpdateFile());
    }
    const IniFile ini(fixture.File());
    EXPECT_FALSE(ini.SectionExists(MapKey::Section));
    // These keys belong to the shared section alone, so an extra window must not write copies of
    // them.
    for (const QString& key : {MapKey::Path, MapKey::FileName, MapKey::AlternateTireColor, MapKey::GPSSpeedThreshold})
        EXPECT_FALSE(ini.ValueExists(QStringLiteral("Map_1"), key)) << key.toStdString();

    // The extra window reads the shared section first (absent here), then its own copies; its pit
    // and car colours become the program's.
    RaceModel loaded;
    MapOptions read;
    read.loadShared(ini, loaded, 0, {}, MapFontsToRead{true, true, true});
    // Without a shared section loadShared still sets the model's colours, to the defaults 0xFF0000
    // and 0x008000.
    EXPECT_EQ(loaded.TrackMap.PitColor, 0xFF0000);
    EXPECT_EQ(loaded.DefaultCarColor, 0x008000);
    // loadOwn has to come second: in the other order the defaults from loadShared would replace
    // the window's own colours.
    read.loadOwn(ini, QStringLiteral("Map_1"), loaded);
    ExpectSameWindowValues(read, written);
    EXPECT_EQ(loaded.TrackMap.PitColor, 0x0000AB);
    EXPECT_EQ(loaded.DefaultCarColor, 0x00CD00);
}

TEST(MapSettings, MissingAndOutOfRangeValuesLoadAsTheirDefaults)
{
    struct Case
    {
        const char* key;
        const char* value;
        // A pointer to member lets each row name the field that its key is loaded into.
        int MapOptions::*field;
        int expected;
    };
    // The SmoothFactor rows stand around the limit: 5 is replaced by 10, while 10 and 11 are kept.
    // Loading is stricter here than setSmoothFactor, which accepts 1. For TrackWidth and
    // RefreshInterval a zero brings the default, but small positive values such as 3 and 40 stay.
    const Case cases[] = {
        {"SmoothFactor", "5", &MapOptions::SmoothFactor, 10},
        {"SmoothFactor", "10", &MapOptions::SmoothFactor, 10},
        {"SmoothFactor", "11", &MapOptions::SmoothFactor, 11},
        {"TrackWidth", "0", &MapOptions::TrackWidth, 5},
        {"TrackWidth", "3", &MapOptions::TrackWidth, 3},
        {"RefreshInterval", "0", &MapOptions::RefreshInterval, 100},
        {"RefreshInterval", "40", &MapOptions::RefreshInterval, 40},
        {"EdgeWidth", "-2", &MapOptions::EdgeWidth, 1},
    };
    for (const Case& c : cases) {
        // A new directory and file for each row, so no key from an earlier row is present.
        IniFixture fixture;
        IniFile ini(fixture.File());
        ini.WriteString(MapKey::Section, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        RaceModel model;
        MapOptions options;
        // UpdateFile is not called: loadShared reads the values that the IniFile object holds in
        // memory.
        options.loadShared(ini, model, 0, {}, {});
        EXPECT_EQ(options.*c.field, c.expected) << c.key << "=" << c.value;
    }

    IniFixture fixture;
    IniFile caution(fixture.File());
    caution.WriteString(MapKey::Section, MapKey::CautionSpeed, QStringLiteral("0"));
    RaceModel model;
    MapOptions options;
    options.loadShared(caution, model, 0x00ABCDEF, MapLabelFont{QStringLiteral("Sans"), 9, 0, 0}, {true, true, true});
    EXPECT_DOUBLE_EQ(options.CautionSpeed, 50);

    // No file: the table's defaults, the window's colour and font.
    const IniFile none(fixture.File(QStringLiteral("absent.ini")));
    MapOptions fresh;
    // The colour and font arguments are the fallbacks for the background and the map's fonts when
    // the file has none.
    fresh.loadShared(none, model, 0x00ABCDEF, MapLabelFont{QStringLiteral("Sans"), 9, 0, 0}, {true, true, true});
    EXPECT_EQ(fresh.BGColor, 0x00ABCDEF);
    // The post-pit colour has no default of its own and falls back to the team car colour.
    EXPECT_EQ(fresh.PostPitCarColor, fresh.TeamCarColor);
    EXPECT_EQ(fresh.MapFont.Family, QStringLiteral("Sans"));
    EXPECT_EQ(fresh.CarFont.Points, 9);
    EXPECT_DOUBLE_EQ(fresh.SlowThreshold, 1.5);
    EXPECT_EQ(model.TrackMap.PitColor, 0xFF0000);
    EXPECT_EQ(model.TrackMap.AlternateTireColor, 255);
    EXPECT_EQ(model.DefaultCarColor, 0x008000);
}

TEST(MapSettings, FontsOtherThanTheCarFontAreReadOnlyWhenTheWindowMakesThem)
{
    IniFixture fixture;
    IniFile ini(fixture.File());
    WriteMapFont(ini, MapKey::Section, MapKey::MapFont, MapLabelFont{QStringLiteral("Serif"), 14, 0, 1});
    WriteMapFont(ini, MapKey::Section, MapKey::CarFont, MapLabelFont{QStringLiteral("Mono"), 10, 0, 0});
    RaceModel model;
    MapOptions options;
    // Three different families tell the outcomes apart: "Kept" means untouched, "Serif" read from
    // the file, and "Window" the fallback.
    options.MapFont = MapLabelFont{QStringLiteral("Kept"), 8, 0, 0};
    // No font is requested here, so MapFont keeps its value although the file has one; the car
    // font is read all the same.
    options.loadShared(ini, model, 0, MapLabelFont{QStringLiteral("Window"), 9, 0, 0}, {});
    EXPECT_EQ(options.MapFont.Family, QStringLiteral("Kept"));
    EXPECT_EQ(options.CarFont.Family, QStringLiteral("Mono"));
    options.loadShared(ini, model, 0, MapLabelFont{QStringLiteral("Window"), 9, 0, 0}, {true, false, false});
    EXPECT_EQ(options.MapFont.Family, QStringLiteral("Serif"));
    EXPECT_EQ(options.MapFont.Style, 1);
}

TEST(MapSettings, FloatWrittenUnderACommaLocaleReadsBackUnderADotLocale)
{
    IniFixture fixture;
    // A default-constructed QLocale holds the current default, which is restored below because the
    // default is shared by the whole process.
    const QLocale before;
    // German writes a decimal comma, so a number formatted through this locale would reach the
    // file as 7,25 and fail to parse under the C locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MapOptions written;
    written.MinSpacing = 7.25;
    written.CautionSpeed = 62.5;
    {
        IniFile ini(fixture.File());
        written.save(ini, {}, true, RaceModel{}, {});
        ini.UpdateFile();
    }
    QLocale::setDefault(QLocale::c());
    const IniFile ini(fixture.File());
    RaceModel model;
    MapOptions read;
    read.loadShared(ini, model, 0, {}, {});
    // Restored before the checks, so a failing check cannot leave another locale to later tests.
    QLocale::setDefault(before);
    EXPECT_DOUBLE_EQ(read.MinSpacing, 7.25);
    EXPECT_DOUBLE_EQ(read.CautionSpeed, 62.5);
}

TEST(MapSettings, WindowIsPulledIntoTheDesktop)
{
    struct Case
    {
        int position, size, start, extent, expected;
    };
    // Position 5000 moves back to 1920 - 933 = 987, where the window just fits, and -400 moves to
    // the start. In the last case the window is wider than the desktop: 1920 - 2000 would be -80,
    // but the start wins and gives 0, so the window's near edge stays visible.
    const Case cases[] = {
        {5000, 933, 0, 1920, 987}, // a monitor that is gone
        {-400, 933, 0, 1920, 0},   {100, 933, 0, 1920, 100}, {100, 400, 200, 1000, 200}, {3000, 2000, 0, 1920, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PullIntoDesktop(c.position, c.size, c.start, c.extent), c.expected) << c.position << "," << c.size;
}

TEST(MapSettings, NewDefaultCarColourRecoloursOnlyTheCarsInTheOldOne)
{
    RaceModel model;
    model.CompetitorList.resize(3);
    model.CompetitorList[0].CarColor = 0x008000;
    model.CompetitorList[1].CarColor = 0x0000FF; // a colour of its own
    model.CompetitorList[2].CarColor = 0x008000;
    model.DefaultCarColor = 0x123456;
    // The model already holds the new colour, so the old one is passed in. Cars are matched by
    // colour value, which is why the car with 0x0000FF keeps its own.
    RecolourDefaultCars(model, 0x008000);
    EXPECT_EQ(model.CompetitorList[0].CarColor, 0x123456);
    EXPECT_EQ(model.CompetitorList[1].CarColor, 0x0000FF);
    EXPECT_EQ(model.CompetitorList[2].CarColor, 0x123456);
}

TEST(MapSettings, DefaultCarColourGoesIntoTheCarColourFile)
{
    IniFixture fixture;
    const QString before = DataFolder;
    // File names are appended directly to DataFolder, so it has to end with a slash.
    DataFolder = fixture.dir.path() + QLatin1Char('/');
    RaceModel model;
    model.DefaultCarColor = 0x00ABCD;
    EXPECT_TRUE(SaveDefaultCarColour(model));
    const IniFile ini(DataFolder + QStringLiteral("CarColors.ini"));
    // DataFolder is a global, so it is put back as soon as the file has been opened and before any
    // check on its contents.
    DataFolder = before;
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("default"), QStringLiteral("CarColor"), -1), 0x00ABCD);
    // The fallback of -1 tells a missing key from the 0 that must have been written.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("default"), QStringLiteral("PenColor"), -1), 0);
}

TEST(MapSettings, SettersRefuseValuesThatWouldStallTheMap)
{
    MapOptions o;
    EXPECT_FALSE(o.setSmoothFactor(0));
    // A refused value leaves the field as it was, here at the default of 10.
    EXPECT_EQ(o.SmoothFactor, 10);
    EXPECT_TRUE(o.setSmoothFactor(1));
    EXPECT_FALSE(o.setRefreshInterval(0));
    // 9 and 10 mark the limit: an interval below 10 is refused, 10 itself is accepted.
    EXPECT_FALSE(o.setRefreshInterval(9));
    EXPECT_EQ(o.RefreshInterval, 100);
    EXPECT_TRUE(o.setRefreshInterval(10));
    EXPECT_FALSE(o.setTrackWidth(0));
    EXPECT_FALSE(o.setPostPitSize(-1));
    // Zero is allowed for this size; only negative values are refused.
    EXPECT_TRUE(o.setPostPitSize(0));
    EXPECT_FALSE(o.setEdgeWidth(-1));
    EXPECT_FALSE(o.setGPSSize(-1));
    EXPECT_FALSE(o.setCautionSpeed(0));
    EXPECT_FALSE(o.setCautionSpeed(-5));
    EXPECT_DOUBLE_EQ(o.CautionSpeed, 50);
    EXPECT_FALSE(o.setMinSpacing(-0.5));
    // Alpha fits one byte, so 256 is the first value above the range.
    EXPECT_FALSE(o.setCarAlpha(256));
}

TEST(MapSettings, TransparencyPercentagesGiveTheirAlphaValues)
{
    struct Case
    {
        int percent, car, window;
    };
    // The car value cuts off and the window value rounds: 50 percent of 255 is 127.5, giving 127
    // and 128, while 75 percent is 191.25 and gives 191 for both. Above 100 percent both stop at
    // 255. At 0 percent the car keeps the 25 of 10 percent and so remains visible, but the window
    // goes down to 0.
    const Case cases[] = {
        {10, 25, 26}, {100, 255, 255}, {150, 255, 255}, {0, 25, 0}, {50, 127, 128}, {75, 191, 191},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CarAlphaFromPercent(c.percent), c.car) << c.percent;
        EXPECT_EQ(WindowAlphaFromPercent(c.percent), c.window) << c.percent;
    }
}
