/*
 * Checks BuildLegend, the step that turns map values, the running order and text metrics into
 * positioned symbols and bars, without opening a window. A fixture holds these inputs; a test
 * changes some of them, calls Build and compares the returned layout with positions, labels and
 * colours worked out by hand. Text measurement is a plain function in the fixture, so the expected
 * pixels do not depend on an installed font.
 */
#include "trackmap/maplegend.h"

#include "model/racemodel.h"

#include <gtest/gtest.h>

namespace {

// A running order of three cars "3", "5", "8"; text 16 pixels high (d = 12), every text 10 pixels
// wide per character.
struct LegendFixture
{
    RaceModel model;
    LegendMapValues values;
    LegendMetrics metrics;

    LegendFixture()
    {
        // Row 0 is a placeholder: the leader is read from MainOrder[1] and the second car from
        // MainOrder[2].
        model.MainOrder = {TScoreboard{}};
        for (const char* number : {"3", "5", "8"}) {
            TCompetitorInfo car;
            car.Number = QLatin1String(number);
            // The index is taken before the car is appended, so it equals the place the car is
            // about to get: 0, 1, 2.
            model.MainOrder.push_back(TScoreboard{int32_t(model.CompetitorList.size()), 0});
            model.CompetitorList.push_back(car);
        }
        model.CurrentSession.RunType = QStringLiteral("P");
        metrics.TextHeight = 16;
        metrics.TextWidth = [](const QString& text) { return int(text.size()) * 10; };
    }

    LegendLayout Build(int height = 1000) const { return BuildLegend(values, model, metrics, height); }

    static QStringList Labels(const LegendLayout& layout)
    {
        QStringList labels;
        for (const LegendSymbol& symbol : layout.Symbols)
            labels << symbol.Label;
        return labels;
    }
};

} // namespace

TEST(MapLegend, TextHeightSixteenGivesTwelveAndTheFirstCentres)
{
    LegendFixture f;
    const LegendLayout layout = f.Build();
    EXPECT_EQ(layout.D, 12);
    ASSERT_GE(layout.Symbols.size(), 2);
    // With d = 12 the first centre lies 2 d from both edges, the next one 3 d lower (24 + 36 =
    // 60), and the label starts 2 d right of the centre (24 + 24 = 48).
    EXPECT_EQ(layout.Symbols[0].Centre, QPoint(24, 24));
    EXPECT_EQ(layout.Symbols[1].Centre, QPoint(24, 60));
    EXPECT_EQ(layout.Symbols[0].LabelAt, QPoint(48, 18));
}

TEST(MapLegend, EntriesFollowTheSessionAndTheMapOptions)
{
    LegendFixture f;
    EXPECT_EQ(LegendFixture::Labels(f.Build()), (QStringList{"On Track", "In Pit Lane", "Out Lap"}));
    f.values.HighlightLeaderInPQ = true;
    EXPECT_EQ(LegendFixture::Labels(f.Build()), (QStringList{"Leader", "On Track", "In Pit Lane", "Out Lap"}));
    // The option is switched off again before the race, which shows that the "Race Leader" entry
    // does not depend on it.
    f.values.HighlightLeaderInPQ = false;
    f.values.HidePitCars = true;
    f.model.CurrentSession.RunType = QStringLiteral("R");
    const LegendLayout race = f.Build();
    EXPECT_EQ(LegendFixture::Labels(race), (QStringList{"Race Leader", "On Track", "Lapped Cars"}));
    EXPECT_EQ(race.Symbols[0].Shape, LegendShape::Diamond);
    // The leader, the second car, the last car.
    EXPECT_EQ(race.Symbols[0].Number, QStringLiteral("3"));
    EXPECT_EQ(race.Symbols[1].Number, QStringLiteral("5"));
    EXPECT_EQ(race.Symbols[2].Number, QStringLiteral("8"));
    EXPECT_EQ(race.Symbols[2].Shape, LegendShape::Square);
}

TEST(MapLegend, AMissingCarKeepsThePreviousNumber)
{
    LegendFixture f;
    f.model.CurrentSession.RunType = QStringLiteral("R");
    // The list has three cars, so 17 matches none of them; the second symbol then repeats the
    // leader's "3" instead of going blank.
    f.model.MainOrder[2].CompetitorIndex = 17;
    const LegendLayout layout = f.Build();
    EXPECT_EQ(layout.Symbols[1].Number, QStringLiteral("3"));
    // With only the placeholder row left there is no earlier number to repeat, and the first
    // symbol stays without one.
    f.model.MainOrder = {TScoreboard{}};
    EXPECT_TRUE(f.Build().Symbols[0].Number.isEmpty());
}

TEST(MapLegend, SymbolInkIsBlackOnLightFillsAndWhiteOnDarkOnes)
{
    // Colours are 0xBBGGRR, so the fills are white, dark blue, green and red. Full green takes
    // black ink while full red takes white, so a single bright channel does not decide the ink by
    // itself.
    const struct
    {
        uint32_t fill;
        uint32_t ink;
    } cases[] = {{0xFFFFFF, 0x000000}, {0x800000, 0xFFFFFF}, {0x00FF00, 0x000000}, {0x0000FF, 0xFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(LegendInk(c.fill), c.ink) << std::hex << c.fill;
    LegendFixture f;
    f.values.HighlightLeaderInPQ = true;
    f.values.LeaderColor = 0xFFFFFF;
    EXPECT_EQ(f.Build().Symbols[0].Ink, 0x000000u);
}

TEST(MapLegend, ALowWindowContinuesInAnotherColumnRightOfTheWidestLabel)
{
    LegendFixture f;
    // 100 pixels: after "On Track" (y 24 -> 60) and "In Pit Lane" (60 -> 96, 96 + 12 > 100).
    const LegendLayout layout = f.Build(100);
    ASSERT_EQ(layout.Symbols.size(), 3);
    // The second entry still fits, as 60 + 12 = 72 stays within 100; the break comes only before
    // the third.
    EXPECT_EQ(layout.Symbols[1].Centre, QPoint(24, 60));
    // The widest label so far: "In Pit Lane" ends at 24 + 24 + 110 = 158; the next column 36 further.
    EXPECT_EQ(layout.Symbols[2].Centre, QPoint(158 + 36, 24));
}

TEST(MapLegend, BarsTakeTheirColoursAndTheFlagColouredTrack)
{
    LegendFixture f;
    f.values.TrackColor = 0x808080;
    f.values.PitColor = 0xFF0000;
    f.values.LabelColor = 0x00FFFF;
    f.values.TrackWidth = 5;
    LegendLayout layout = f.Build();
    ASSERT_EQ(layout.Bars.size(), 4);
    EXPECT_EQ(layout.Bars[0].Text, QStringLiteral("TRACK"));
    EXPECT_EQ(layout.Bars[0].Fill, 0x808080u);
    EXPECT_EQ(layout.Bars[1].Fill, 0x00FFFFu);
    EXPECT_EQ(layout.Bars[2].Fill, 0x0000FFu);
    EXPECT_EQ(layout.Bars[3].Fill, 0xFF0000u);
    EXPECT_EQ(layout.Bars[0].TextColour, 0x00FFFFu);
    // After three entries y is 24 + 3 x 36 = 132; the bar is 2 t = 2 high and spans "YELLOW FLAG".
    EXPECT_EQ(layout.Bars[0].Rect, QRect(12, 131, 24 + 110, 2));
    // Bars follow each other at 1.5 d = 18 pixels, half the step between symbols.
    EXPECT_EQ(layout.Bars[1].Rect.top() - layout.Bars[0].Rect.top(), 18);

    // With TrackFlag set the track bar no longer takes TrackColor; its shade of green follows the
    // background instead.
    f.values.TrackFlag = true;
    f.values.BGColor = 0x000000;
    EXPECT_EQ(f.Build().Bars[0].Fill, 0x00FF00u) << "bright green on black";
    f.values.BGColor = 0xFFFFFF;
    EXPECT_EQ(f.Build().Bars[0].Fill, 0x008000u) << "dark green on white";
}
