/*
 * Checks how a cell of the live sections grid is painted: which colours its marker characters,
 * class and team car call for, and what text is left to draw. The colour cases sit in one table;
 * for each row the parameterised test builds a fresh world, lets the row's setup change it and
 * styles one cell. The remaining tests use the same world for font, placement, freshness bar and
 * row shading. Model and settings must be changed before the styling call, because the column and
 * row descriptions are taken from them at that moment.
 */
#include "grids/core/livesectionstyle.h"

#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr uint32_t LiveWhite = RgbColour(255, 255, 255);
constexpr uint32_t LiveBlack = RgbColour(0, 0, 0);
constexpr uint32_t LiveRed = RgbColour(255, 0, 0);
constexpr uint32_t LiveYellow = RgbColour(255, 255, 0);
constexpr uint32_t LiveClassBlue = RgbColour(40, 60, 200);
constexpr uint32_t LiveTeamOrange = RgbColour(255, 165, 0);
constexpr uint32_t LiveFlashPink = RgbColour(255, 100, 180);

// Cars 12 (the team car, class colour blue) and 7 in a race.
struct LiveStyleWorld
{
    RaceModel model;
    GridStyleSettings settings;

    LiveStyleWorld()
    {
        TClassLeader gtd;
        gtd.ClassName = QStringLiteral("GTD");
        gtd.Colour = static_cast<int32_t>(LiveClassBlue);
        model.ClassTable.append(gtd);
        for (const char* number : {"12", "7"}) {
            TCompetitorInfo car;
            car.Number = car.ActiveNumber = QString::fromLatin1(number);
            car.Status = QStringLiteral("Active");
            car.ClassName = QStringLiteral("GTD");
            model.CompetitorList.append(car);
        }
        model.setViewSource(ViewSource::Live);
        model.CurrentSession.RunType = QStringLiteral("R");
        // Settings take colours as signed 32-bit values, so colours are cast on the way in and
        // cast back to unsigned where the painting test compares them.
        settings.TeamCar = static_cast<int32_t>(LiveTeamOrange);
        settings.Flash = static_cast<int32_t>(LiveFlashPink);
        settings.GrowFont = 2;
        // Car 12 is listed as a team car and car 7 is not, so a cell styled with the default
        // number stays free of the team colour.
        settings.TeamCars = QStringLiteral("12");
    }

    bool flashPhase = false;

    // Describes column and row anew on each call, so a test may change model or settings between
    // two calls. The row index is fixed at 1; a test that depends on the row must call
    // StyleLiveSectionsCell itself.
    GridCellStyle Style(const char* title, const QString& text, const char* number = "7", bool bar = false)
    {
        const GridColumnStyle column =
            DescribeColumn(model, settings, GridKind::LiveSections, QString::fromUtf8(title));
        const GridRowStyle row = DescribeRow(model, settings, QString::fromLatin1(number));
        GridStyleEnv env;
        env.Grid = GridKind::LiveSections;
        env.Settings = settings;
        env.Model = &model;
        return StyleLiveSectionsCell(env, column, row, 1, text, bar, flashPhase);
    }
};

// One row of the painting table, filled by position: a row that needs a setup must also spell out
// foreground and number. The behaviour text becomes the test's name, so it must be unique and hold
// just letters, digits and underscores.
struct LivePaintCase
{
    const char* behaviour;
    const char* title;
    const char* text;
    uint32_t background;
    const char* drawn;
    // The wanted text colour, before ContrastColour adapts it to the background.
    uint32_t foreground = LiveBlack;
    const char* number = "7";
    std::function<void(LiveStyleWorld&)> setup = nullptr;
};

// Must stand above the constants and the table that read it, since objects in one source file are
// initialised in order of definition. The world leaves these settings at their defaults, so the
// expected colours match.
const GridStyleSettings liveDefaults;
const uint32_t LiveSessionBest = static_cast<uint32_t>(liveDefaults.SessionBest);
const uint32_t LivePersonalBest = static_cast<uint32_t>(liveDefaults.PersonalBest);

class LiveSectionsPainting : public testing::TestWithParam<LivePaintCase>
{
};

TEST_P(LiveSectionsPainting, PaintsMarkersAsColours)
{
    const LivePaintCase& c = GetParam();
    LiveStyleWorld w;
    if (c.setup)
        c.setup(w);
    const GridCellStyle style = w.Style(c.title, QString::fromUtf8(c.text), c.number);
    EXPECT_EQ(static_cast<uint32_t>(style.Background), c.background);
    EXPECT_EQ(style.Text, QString::fromUtf8(c.drawn));
    EXPECT_EQ(static_cast<uint32_t>(style.TextColour), ContrastColour(c.background, c.foreground));
}

// The same marker means different things by column: "**" is the session best in "S1", red on
// personal best in "Proj." and the leader's light blue in "Gap". For example, "Y*12.345" in "S1"
// must lose both markers, leaving "12.345" in red on yellow.
const LivePaintCase livePaintCases[] = {
    {"YellowStarSectionIsRedOnYellow", "S1", "Y*12.345", LiveYellow, "12.345", LiveRed},
    {"YellowSectionIsBlackOnYellow", "S1", "Y12.345", LiveYellow, "12.345"},
    {"DoubleStarSectionIsSessionBest", "S1", "**12.345", LiveSessionBest, "12.345"},
    {"StarSectionIsPersonalBest", "DS1", "*-0.100", LivePersonalBest, "-0.100"},
    {"PlainSectionIsPlain", "S1", "12.345", LiveWhite, "12.345"},
    {"NegativeP1IsSessionBest", "± P1", "-0.250", LiveSessionBest, "-0.250"},
    {"PositiveP1IsPlain", "± P1", "0.250", LiveWhite, "0.250"},
    {"ProjectionDoubleStarIsRedOnPersonalBest", "Proj.", "**88.000", LivePersonalBest, "88.000", LiveRed},
    {"ProjectionStarPlusIsSessionBest", "Proj.", "*+88.000", LiveSessionBest, "88.000"},
    {"ProjectionPlusIsSessionBest", "Proj.", "+88.000", LiveSessionBest, "88.000"},
    {"ProjectedGainIsPersonalBest", "P+", "*3", LivePersonalBest, "3"},
    {"CautionNumberIsWhiteOnBlackWithoutTheK", "Nr", "7K", LiveBlack, "7", LiveWhite},
    {"NumberWithYIsYellow", "Nr", "7Y", LiveYellow, "7"},
    {"NumberWithRIsWhiteOnRed", "Nr", "7R", LiveRed, "7", LiveWhite},
    {"NumberTakesTheClassColour", "Nr", "7", LiveClassBlue, "7"},
    {"LappedGapInRaceIsLappedColour", "Gap", "*1.2", static_cast<uint32_t>(liveDefaults.LappedCar), "1.2"},
    {"LeaderGapInRaceIsLightBlue", "Gap", "**0.4", RgbColour(176, 224, 230), "0.4"},
    {"GapOutsideRacesOnlyLosesMarkers", "Gap", "*1.2", LiveWhite, "1.2", LiveBlack, "7",
     [](LiveStyleWorld& w) { w.model.CurrentSession.RunType = QStringLiteral("P"); }},
    {"TeamCarNameIsTeamColourOverTheClassColour", "Name", "Smith", LiveTeamOrange, "Smith", LiveBlack, "12"},
    {"TeamCarRowIsTeamColour", "S1", "31.000", LiveTeamOrange, "31.000", LiveBlack, "12"},
    {"TeamCarFlashesNearItsPitWindow", "S1", "31.000", LiveFlashPink, "31.000", LiveBlack, "12",
     [](LiveStyleWorld& w) {
         // With the flash phase on and car 12 as reference competitor on lap 20, one short of the
         // 21 in PitWindowLaps, pink must replace the team orange.
         w.flashPhase = true;
         w.model.ReferenceCompetitor = w.model.CompetitorList[0];
         w.model.ReferenceCompetitor.Laps = 20;
         w.model.ReferenceCompetitor.LastPitLap = 5;
         w.model.ReferenceCompetitor.PitWindowLaps = 21;
     }},
    {"TeamCarDoesNotFlashOutsideThePhase", "S1", "31.000", LiveTeamOrange, "31.000", LiveBlack, "12",
     [](LiveStyleWorld& w) {
         // Same lap and window numbers as in the flashing case, but flashPhase stays false and the
         // cell must hold the team orange.
         w.model.ReferenceCompetitor = w.model.CompetitorList[0];
         w.model.ReferenceCompetitor.Laps = 20;
         w.model.ReferenceCompetitor.PitWindowLaps = 21;
     }},
    {"EmptyCellKeepsTheRowColour", "S1", "  ", LiveTeamOrange, "", LiveBlack, "12"},
};

INSTANTIATE_TEST_SUITE_P(Cells, LiveSectionsPainting, testing::ValuesIn(livePaintCases),
                         [](const testing::TestParamInfo<LivePaintCase>& info) { return info.param.behaviour; });

TEST(LiveSectionsPaintingFonts, FirstTeamCarGrowsItsFontAndIsBold)
{
    LiveStyleWorld w;
    w.settings.BoldFont = true;
    const GridCellStyle team = w.Style("S1", QStringLiteral("31.000"), "12");
    EXPECT_EQ(team.FontGrow, 2);
    EXPECT_TRUE(team.Bold);
    // Car 7 is not a team car, so its font must not grow although GrowFont is 2.
    EXPECT_EQ(w.Style("S1", QStringLiteral("31.000"), "7").FontGrow, 0);
}

TEST(LiveSectionsPaintingFonts, NameStandsLeftOthersRight)
{
    LiveStyleWorld w;
    EXPECT_EQ(w.Style("Name", QStringLiteral("Smith")).Placement, CellPlacement::Left);
    EXPECT_EQ(w.Style("S1", QStringLiteral("31.000")).Placement, CellPlacement::Right);
}

TEST(LiveSectionsPaintingFonts, FreshnessBarOnlyOnWrittenCells)
{
    LiveStyleWorld w;
    EXPECT_TRUE(w.Style("S1", QStringLiteral("31.000"), "7", true).BottomBar);
    // The bar is asked for here too, but an empty cell must not draw it.
    EXPECT_FALSE(w.Style("S1", QString(), "7", true).BottomBar);
    EXPECT_FALSE(w.Style("S1", QStringLiteral("31.000"), "7", false).BottomBar);
}

// Rows count from 1 and bands alternate, starting unshaded: with three rows to a band, row r lies
// in band (r - 1) / 3 and odd bands are shaded. Rows 4 to 6 give band 1, rows 7 to 9 band 2. The
// loops test both edges of four bands.
TEST(LiveSectionsPaintingFonts, ShadedBandsFollowRowsToShade)
{
    LiveStyleWorld w;
    w.settings.ShadeRows = true;
    w.settings.RowsToShade = 3;
    GridStyleEnv env;
    env.Grid = GridKind::LiveSections;
    env.Settings = w.settings;
    env.Model = &w.model;
    const GridColumnStyle column = DescribeColumn(w.model, w.settings, GridKind::LiveSections, QStringLiteral("S1"));
    // A default row belongs to no car, so no team colour can cover the band colour.
    const GridRowStyle row;
    for (int r : {1, 3, 7, 9})
        EXPECT_EQ(StyleLiveSectionsCell(env, column, row, r, QStringLiteral("1")).Background, w.settings.GridColour)
            << r;
    for (int r : {4, 6, 10, 12})
        EXPECT_EQ(StyleLiveSectionsCell(env, column, row, r, QStringLiteral("1")).Background, w.settings.Shaded) << r;
}

} // namespace
