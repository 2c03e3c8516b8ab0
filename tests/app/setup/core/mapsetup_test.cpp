/*
 * Checks how typed map setup values become stored numbers, how the GPS reference is read from its
 * boxes and nudged by arrow keys, that the menu items named in the binding tables exist, and which
 * sections the graph list offers. The GPS tests change a MapGpsReference in place and also compare
 * the fields that should not move, since a partial reading or a nudge must leave the rest alone.
 */
#include <gtest/gtest.h>

#include "app/setup/core/mapsetup.h"
#include "reports/graphs/core/chartmenu.h"
#include "shared/numberformat.h"
#include "trackmap/mapmenu.h"
#include "trackmap/mapsettings.h"

#include <numbers>
#include <optional>

namespace {

// Lets the tables use a point whatever the program's separator is: with a comma, 249.6 is passed
// on as 249,6.
QString MapSetupDecimal(const char* text)
{
    QString result = QString::fromLatin1(text);
    return result.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
}

} // namespace

TEST(MapSetup, OpacitiesAndRefreshIntervalReadOnlyTheirRange)
{
    struct Case
    {
        const char* text;
        std::optional<int> carAlpha;
        std::optional<int> windowPercent;
        std::optional<int> interval;
    };
    // Car opacity is turned into a blend value of 0 to 255, so 75 gives 191.25 and thus 191, while
    // window opacity stays a percentage. Both refuse values outside 0 to 100. The interval has no
    // such limit here: 101 and -1 pass, and 249.6 rounds to 250.
    const Case cases[] = {
        {"75", 191, 75, 75},
        {"100", 255, 100, 100},
        {"0", 0, 0, 0},
        {"50", 128, 50, 50},
        {"101", std::nullopt, std::nullopt, 101},
        {"-1", std::nullopt, std::nullopt, -1},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt, std::nullopt},
        {"249.6", std::nullopt, std::nullopt, 250},
    };
    for (const Case& c : cases) {
        const QString text = MapSetupDecimal(c.text);
        EXPECT_EQ(ReadCarOpacity(text), c.carAlpha) << c.text;
        EXPECT_EQ(ReadWindowOpacity(text), c.windowPercent) << c.text;
        EXPECT_EQ(ReadRefreshInterval(text), c.interval) << c.text;
    }
    // 50 % of the window is the blend value 128 (127.5 to the even value); 0 and 100 are opaque.
    EXPECT_EQ(WindowAlphaFromPercent(50), 128);
    EXPECT_EQ(WindowAlphaFromPercent(0), 0);
    EXPECT_EQ(WindowAlphaFromPercent(100), 255);
}

TEST(MapSetup, GpsBoxesReadInOrderUntilTheFirstBadOne)
{
    MapGpsReference gps;
    double rotation = 5;
    GpsReading reading = ReadGpsBoxes({MapSetupDecimal("-97.6"), MapSetupDecimal("30.1"), "86300", "0", "90", "45"},
                                      gps, rotation);
    EXPECT_TRUE(reading.complete);
    // The latitude scale was typed as 0, so 111320 takes its place and the flag reports the
    // replacement.
    EXPECT_TRUE(reading.latitudeScaleReplaced);
    EXPECT_DOUBLE_EQ(gps.SFLongitude, -97.6);
    EXPECT_DOUBLE_EQ(gps.SFLatitude, 30.1);
    EXPECT_DOUBLE_EQ(gps.LongitudeScale, 86300);
    EXPECT_DOUBLE_EQ(gps.LatitudeScale, 111320);
    // This rotation is typed in degrees but kept in radians, so 90 becomes half of pi and is
    // turned back for the box text below. The map rotation keeps the typed 45.
    EXPECT_DOUBLE_EQ(gps.GPSRotationAdjustment, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(rotation, 45);
    EXPECT_EQ(GpsBoxTexts(gps, rotation)[size_t(GpsBox::Rotation)], QStringLiteral("90"));

    // The longitude scale does not read: the two before it are taken, nothing after it.
    reading = ReadGpsBoxes({"1", "2", "x", "5", "0", "10"}, gps, rotation);
    EXPECT_FALSE(reading.complete);
    EXPECT_DOUBLE_EQ(gps.SFLongitude, 1);
    EXPECT_DOUBLE_EQ(gps.SFLatitude, 2);
    // Both scales and the rotation still hold the first reading's values, because the same
    // variables were passed in again.
    EXPECT_DOUBLE_EQ(gps.LongitudeScale, 86300);
    EXPECT_DOUBLE_EQ(gps.LatitudeScale, 111320);
    EXPECT_DOUBLE_EQ(rotation, 45);
}

TEST(MapSetup, ArrowKeysNudgeTheValueOfTheirAxis)
{
    struct Case
    {
        GpsBox focus;
        NudgeKey key;
        bool shift;
        std::optional<GpsBox> changed;
        MapGpsReference after;
    };
    const MapGpsReference start{10, 20, 86300, 112300, 0, 0};
    // Copies the start values and applies one change, so each expected result differs from the
    // start in a single field.
    const auto with = [&start](auto change) {
        MapGpsReference gps = start;
        change(gps);
        return gps;
    };
    // The key picks the axis and the focused box the kind of value: Right in the latitude box
    // moves the longitude. Scales step by 100, or 1000 with Shift, and positions by 0.000001. The
    // GPS rotation answers to Up but not Left, and the map rotation box ignores Up.
    const Case cases[] = {
        {GpsBox::LatitudeScale, NudgeKey::Up, true, GpsBox::LatitudeScale,
         with([](MapGpsReference& g) { g.LatitudeScale += 1000; })},
        {GpsBox::SFLatitude, NudgeKey::Right, false, GpsBox::SFLongitude,
         with([](MapGpsReference& g) { g.SFLongitude += 0.000001; })},
        {GpsBox::SFLongitude, NudgeKey::Down, false, GpsBox::SFLatitude,
         with([](MapGpsReference& g) { g.SFLatitude -= 0.000001; })},
        {GpsBox::LatitudeScale, NudgeKey::Left, false, GpsBox::LongitudeScale,
         with([](MapGpsReference& g) { g.LongitudeScale -= 100; })},
        {GpsBox::Rotation, NudgeKey::Up, true, GpsBox::Rotation,
         with([](MapGpsReference& g) { g.GPSRotationAdjustment += 0.1; })},
        {GpsBox::Rotation, NudgeKey::Left, false, std::nullopt, start},
        {GpsBox::MapRotation, NudgeKey::Up, false, std::nullopt, start},
    };
    for (const Case& c : cases) {
        MapGpsReference gps = start;
        EXPECT_EQ(NudgeGps(gps, c.focus, c.key, c.shift), c.changed) << int(c.focus) << int(c.key);
        EXPECT_DOUBLE_EQ(gps.SFLongitude, c.after.SFLongitude);
        EXPECT_DOUBLE_EQ(gps.SFLatitude, c.after.SFLatitude);
        EXPECT_DOUBLE_EQ(gps.LongitudeScale, c.after.LongitudeScale);
        EXPECT_DOUBLE_EQ(gps.LatitudeScale, c.after.LatitudeScale);
        EXPECT_DOUBLE_EQ(gps.GPSRotationAdjustment, c.after.GPSRotationAdjustment);
    }
}

TEST(MapSetup, EveryMirroredItemExistsInItsOwnersMenu)
{
    for (const MapOptionBinding& binding : MapOptionBindings())
        EXPECT_NE(FindMapMenuItem(QString::fromLatin1(binding.item)), nullptr) << binding.item;
    for (const MapLabelBinding& binding : MapLabelBindings()) {
        // A label binding may have no menu item; its null name is skipped, as the lookup would
        // have nothing to find.
        if (binding.item) {
            EXPECT_NE(FindMapMenuItem(QString::fromLatin1(binding.item)), nullptr) << binding.item;
        }
    }
    EXPECT_EQ(MapOptionBindings().size(), 22u);
    EXPECT_EQ(MapLabelBindings().size(), 18u);

    const ChartMenu menu;
    for (const GraphRadioBinding* radio : {&GraphTypeRadio(), &BaseLapRadio(), &CompareLapRadio(), &GapBaseLapRadio()}) {
        EXPECT_EQ(radio->items.size(), radio->buttons.size());
        for (const char* item : radio->items)
            EXPECT_NE(menu.Find(QString::fromLatin1(item)), nullptr) << item;
    }
    for (const GraphBoxBinding& binding : GraphBoxBindings())
        EXPECT_NE(menu.Find(QString::fromLatin1(binding.item)), nullptr) << binding.item;
    for (const GraphButtonBinding& binding : GraphButtonBindings()) {
        if (binding.item) {
            EXPECT_NE(menu.Find(QString::fromLatin1(binding.item)), nullptr) << binding.item;
        }
    }
}

TEST(MapSetup, SectionListTakesEachNonPitAliasOnceInTrackOrder)
{
    QList<TSectionData> sections;
    // The second S1 adds nothing although its kind differs, and the entries of kind P and SP are
    // left out, so S1 and T1 remain. std::pair deduces const char* for both members, which gives
    // the list one type despite texts of different lengths.
    for (const auto& [alias, kind] : {std::pair{"S1", "S"}, std::pair{"Pit In", "P"}, std::pair{"T1", "TS"},
                                      std::pair{"S1", "L"}, std::pair{"PL", "SP"}}) {
        TSectionData section;
        section.Alias = QString::fromLatin1(alias);
        section.Kind = QString::fromLatin1(kind);
        sections.append(section);
    }
    EXPECT_EQ(GraphSectionEntries(sections), (QStringList{"S1", "T1"}));
}
