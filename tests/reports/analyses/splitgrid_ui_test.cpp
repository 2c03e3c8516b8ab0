#include "reports/analyses/splitgridkit.h"

#include "model/classpositions.h"
#include "reports/analyses/paintedgrid.h"

#include <gtest/gtest.h>

namespace {

constexpr int kS1 = 8;

// The kit's split analysis painted by the analysis painter.
struct PaintedSplit : PaintedGrid
{
    explicit PaintedSplit(SplitGridKit& kit) : PaintedGrid(kit.grid.Titles()), kit(kit) {}

    QImage Paint()
    {
        return PaintedGrid::Paint(
            kit.model, AnalysisPaintLayout::SplitAnalysis(kit.options.SortByIndividualSections, false, 6),
            [this](ResultsGrid& grid) {
                FillSplitGrid(kit.model, kit.Split().Table(), kit.Split().SectionColumns(), kit.options, grid);
            },
            kit.Split().Table());
    }

    SplitGridKit& kit;
};

QColor BandColour(const RaceModel& model, int band)
{
    return HeatBandColour(model, band);
}

} // namespace

// The heat map by pixel: a car's S1 cell against the leader's best S1 time (or, with Exclude Other
// Classes of the main window, its class leader's), in the band of the difference.
TEST(SplitGridPainter, HeatMapColoursSectionTimesByTheirDistanceToTheLeader)
{
    struct Case
    {
        const char* name;
        double ownFactor; // the car's best S1 as a share of the leader's
        int band;
    };
    const Case cases[] = {
        {"equal", 1.0, 6},        {"0.3 % faster", 0.997, 7}, {"0.3 % slower", 1.003, 5},
        {"12 % slower", 1.12, 0}, {"12 % faster", 0.88, 12},
    };
    for (const Case& c : cases) {
        SplitGridKit kit;
        ASSERT_TRUE(kit.opened);
        kit.Rebuild();
        ArrayOfCompetitors& cars = kit.model.ViewCompetitors();
        const int leader = kit.model.ViewOrder().at(1).CompetitorIndex;
        const int other = leader == 3 ? 4 : 3;
        cars[leader].BestSections.Sections[0].SectionTime = 300000;
        cars[other].BestSections.Sections[0].SectionTime = int64_t(300000 * c.ownFactor + 0.5);
        PaintedSplit painted(kit);
        painted.settings.HeatMap = true;
        const QImage image = painted.Paint();
        const int row = painted.RowOf(cars[other].Number);
        ASSERT_GT(row, 0) << c.name;
        EXPECT_EQ(painted.Background(image, kS1, row), BandColour(kit.model, c.band)) << c.name;
    }
}

TEST(SplitGridPainter, HeatMapTakesTheClassLeaderUnderExcludeOtherClasses)
{
    SplitGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.Rebuild();
    ArrayOfCompetitors& cars = kit.model.ViewCompetitors();
    const int leader = kit.model.ViewOrder().at(1).CompetitorIndex;
    // A car of the other class than the leader's, and its class leader.
    int other = -1;
    for (int i = 0; i < int(cars.size()); ++i)
        if (cars[i].ClassIndex != cars[leader].ClassIndex &&
            ViewClassTable(kit.model).at(cars[i].ClassIndex).LeaderIndex != i)
            other = i;
    ASSERT_GE(other, 0);
    const int classLeader = ViewClassTable(kit.model).at(cars[other].ClassIndex).LeaderIndex;
    ASSERT_GE(classLeader, 0);
    cars[leader].BestSections.Sections[0].SectionTime = 300000;
    cars[classLeader].BestSections.Sections[0].SectionTime = 330000;
    cars[other].BestSections.Sections[0].SectionTime = 330000;
    PaintedSplit painted(kit);
    painted.settings.HeatMap = true;
    painted.settings.ExcludeOtherClasses = true;
    QImage image = painted.Paint();
    const int row = painted.RowOf(cars[other].Number);
    EXPECT_EQ(painted.Background(image, kS1, row), BandColour(kit.model, 6));
    // Against the overall leader the same time is 10 % slower: band 0 (up to -10 %).
    painted.settings.ExcludeOtherClasses = false;
    image = painted.Paint();
    EXPECT_EQ(painted.Background(image, kS1, row), BandColour(kit.model, 0));
}

// Bands of RowsToShade rows: rows 1-2 the grid's colour, 3-4 shaded, 5-6 the grid's colour; the
// title row in the title colour.
TEST(SplitGridPainter, RowsToShadeBandsTheRows)
{
    SplitGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.Rebuild();
    PaintedSplit painted(kit);
    painted.settings.RowsToShade = 2;
    const QImage image = painted.Paint();
    const QColor white(255, 255, 255);
    const QColor shaded(192, 192, 192);
    const QColor expected[] = {white, white, shaded, shaded, white, white};
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(painted.Background(image, 5, row), expected[row - 1]) << row;
}

// Rows that name no car of the view list are painted without car colours and create nothing.
TEST(SplitGridPainter, ARowOfAnUnknownNumberCreatesNoCar)
{
    SplitGridKit kit;
    ASSERT_TRUE(kit.opened);
    kit.Rebuild();
    ASSERT_TRUE(kit.Set(QStringLiteral("1"), {QStringLiteral("No")}, {QStringLiteral("999")}));
    const qsizetype before = kit.model.CompetitorList.size();
    PaintedSplit painted(kit);
    painted.settings.HeatMap = true;
    painted.settings.CarColorRows = true;
    const QImage image = painted.Paint();
    EXPECT_EQ(kit.model.CompetitorList.size(), before);
    const int row = painted.RowOf(QStringLiteral("999"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(painted.Background(image, 3, row), (row - 1) % 2 == 1 ? QColor(192, 192, 192) : QColor(255, 255, 255));
}
