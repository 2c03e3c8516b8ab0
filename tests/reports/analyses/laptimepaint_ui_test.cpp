#include <gtest/gtest.h>

#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "reports/analyses/core/laptimestyle.h"
#include "reports/analyses/reportgrid.h"
#include "shared/colours.h"
#include "support/modelbuilder.h"
#include "ui/uicolours.h"

#include <QImage>
#include <QPixmap>

#include <functional>

namespace {

constexpr uint32_t kWhite = RgbColour(255, 255, 255);
constexpr uint32_t kShaded = RgbColour(150, 150, 150);
constexpr uint32_t kTitle = RgbColour(192, 192, 192);
constexpr uint32_t kRed = RgbColour(255, 0, 0);
constexpr uint32_t kLime = RgbColour(0, 255, 0);
constexpr uint32_t kYellow = RgbColour(255, 255, 0);
constexpr uint32_t kSessionBest = RgbColour(128, 0, 128);
constexpr uint32_t kPersonalBest = RgbColour(0, 200, 0);
constexpr uint32_t kTyre = RgbColour(0, 0, 255);
constexpr uint32_t kNavy = RgbColour(0, 0, 128);
constexpr uint32_t kTow = RgbColour(128, 128, 128);
constexpr uint32_t kTeam = RgbColour(255, 165, 0);

// F3's grid of three cars offscreen, painted by the lap-time painter into an image. Column 1 holds
// the fastest car, column 3 the team car; the lap rows alternate between the shaded colour (even
// rows) and the grid colour (odd rows).
struct LapTimePaint
{
    LapTimePaint() : report(4, 1)
    {
        ModelBuildParams params;
        params.cars = 3;
        params.laps = 4;
        BuildRaceModel(model, params);
        PointViews(model);
        settings.GridColour = int32_t(kWhite);
        settings.Shaded = int32_t(kShaded);
        settings.Title = int32_t(kTitle);
        settings.SessionBest = int32_t(kSessionBest);
        settings.PersonalBest = int32_t(kPersonalBest);
        settings.AlternateTireColor = int32_t(kTyre);
        settings.TeamCar = int32_t(kTeam);
        settings.TeamCars = model.CompetitorList[2].Number;
        report.Model().SetCellStyler(
            [this](const ResultsGrid& grid, int column, int row) { return styler.Style(grid, column, row); });
    }

    // Lays out the grid without averages (row 0 "RANK", row 1 the car numbers, laps from row 2),
    // puts `text` into (column, row) and paints.
    QImage Paint(const QStringList& rowTitles, const std::function<void(ResultsGrid&)>& fill)
    {
        ResultsGrid& grid = report.Grid();
        grid.SetRowCount(int(rowTitles.size()));
        for (int row = 0; row < rowTitles.size(); ++row)
            grid.SetCell(0, row, rowTitles[row]);
        for (int c = 1; c <= 3; ++c)
            grid.SetCell(c, layout.CarNumberRow, model.CompetitorList[c - 1].Number);
        fill(grid);
        report.Model().SetTitles(grid.Titles());
        styler.Rebuild(model, settings, layout, grid);
        report.Model().Publish();
        report.Model().Restyle();
        LiveSectionsView& view = report.View();
        for (int column = 0; column < grid.ColumnCount(); ++column)
            view.SetWidth(column, 70);
        view.resize(70 * grid.ColumnCount() + 60, 24 * grid.RowCount() + 60);
        return view.grab().toImage();
    }

    QRect CellRect(int column, int gridRow)
    {
        LiveSectionsView& view = report.View();
        const QRect cell = view.visualRect(report.Model().index(gridRow - 1, column));
        return QRect(view.viewport()->mapTo(&view, cell.topLeft()), cell.size());
    }
    // A pixel just inside the cell's top-left corner, and the corner itself (where a frame runs).
    QColor Inside(const QImage& image, int column, int gridRow)
    {
        return image.pixelColor(CellRect(column, gridRow).topLeft() + QPoint(2, 2));
    }
    QColor Corner(const QImage& image, int column, int gridRow)
    {
        return image.pixelColor(CellRect(column, gridRow).topLeft());
    }

    RaceModel model;
    GridStyleSettings settings;
    LapTimePaintLayout layout{false, 1, 2, 0, kTow};
    LapTimeCellStyler styler;
    ReportGrid report;
};

QColor Q(uint32_t colour)
{
    return ColourToQColor(colour);
}

} // namespace

// Each marker letter's colours, as painted: the letters leave the drawn text, a later letter's
// background replaces an earlier one's, texts of more than three characters stand right.
TEST(LapTimePainter, MarkerLettersBecomeBackgroundsFramesAndTextColours)
{
    struct Case
    {
        const char* name;
        int column;
        int row; // 2: shaded band, 3: grid colour
        const char* text;
        uint32_t background;
        int32_t frame;      // -1: none
        int32_t textColour; // -1: not checked
        const char* drawn;
        CellPlacement placement;
        uint32_t tow = kTow;
    };
    const Case cases[] = {
        {"plain time", 2, 3, "1:40.123", kWhite, -1, int32_t(RgbColour(0, 0, 0)), "1:40.123", CellPlacement::Right},
        {"shaded band", 2, 2, "1:40.123", kShaded, -1, -1, "1:40.123", CellPlacement::Right},
        {"pit lap under yellow", 2, 3, "1:40.123PY", kRed, -1, -1, "1:40.123", CellPlacement::Right},
        {"red lap", 2, 2, "1:40.123R", kRed, -1, -1, "1:40.123", CellPlacement::Right},
        {"yellow lap", 2, 3, "1:40.123Y", kYellow, -1, -1, "1:40.123", CellPlacement::Right},
        {"star on the fastest car", 1, 3, "1:40.123*", kSessionBest, -1, -1, "1:40.123", CellPlacement::Right},
        {"star on another car", 2, 3, "1:40.123*", kPersonalBest, -1, -1, "1:40.123", CellPlacement::Right},
        {"cleared pit lap", 2, 3, "P", kRed, -1, -1, "", CellPlacement::Centre},
        {"short text centred", 2, 3, "12", kWhite, -1, -1, "12", CellPlacement::Centre},
        {"qualifying run lap framed", 2, 3, "1:40.123A", kWhite, int32_t(kTyre), -1, "1:40.123", CellPlacement::Right},
        {"W framed navy", 2, 3, "1:40.123W", kWhite, int32_t(kNavy), -1, "1:40.123", CellPlacement::Right},
        {"O on red: lime text", 2, 3, "1:40.123PO", kRed, -1, int32_t(kLime), "1:40.123", CellPlacement::Right},
        {"O elsewhere: red text", 2, 3, "1:40.123O", kWhite, -1, -1, "1:40.123", CellPlacement::Right},
        // The shaded grey lies within 51 of the tow colour's lightness: lightened by 25 %.
        {"tow lap on a close background", 2, 2, "1:40.123T", LightenColour(kShaded, 25), -1, -1, "1:40.123",
         CellPlacement::Right},
        {"tow lap, a tow colour far from the background", 2, 3, "1:40.123T", kWhite, -1, int32_t(RgbColour(0, 0, 90)),
         "1:40.123", CellPlacement::Right, RgbColour(0, 0, 90)},
        {"every occurrence removed", 2, 3, "1:4Y0.1Y23", kYellow, -1, -1, "1:40.123", CellPlacement::Right},
        {"team car", 3, 3, "1:40.123", kTeam, -1, -1, "1:40.123", CellPlacement::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LapTimePaint paint;
        paint.layout.TowLapColor = c.tow;
        const QImage image = paint.Paint({"RANK", "Lap/Car", "1", "2"}, [&](ResultsGrid& grid) {
            grid.SetCell(c.column, c.row, QString::fromLatin1(c.text));
        });
        const GridCellStyle style = paint.styler.Style(paint.report.Grid(), c.column, c.row);
        EXPECT_EQ(style.Text, QString::fromLatin1(c.drawn));
        EXPECT_EQ(style.Placement, c.placement);
        EXPECT_EQ(style.Frame, c.frame);
        if (c.textColour >= 0) {
            EXPECT_EQ(style.TextColour, c.textColour);
        }
        EXPECT_EQ(paint.Inside(image, c.column, c.row), Q(c.background));
        EXPECT_EQ(paint.Corner(image, c.column, c.row), Q(c.frame >= 0 ? uint32_t(c.frame) : c.background));
    }
}

// The rows above the laps: without averages row 0 is a lap row (banded, team colours) and the
// car-number row takes the title colour; with averages both belong to the summary rows, coloured
// by row.
TEST(LapTimePainter, SummaryRowsTakeTheirFixedColours)
{
    LapTimePaint plain;
    QImage image = plain.Paint({"RANK", "Lap/Car", "1"}, [](ResultsGrid& grid) { grid.SetCell(3, 0, "1"); });
    const ResultsGrid& grid = plain.report.Grid();
    EXPECT_EQ(plain.styler.Style(grid, 3, 0).Background, int32_t(kTeam));
    EXPECT_EQ(plain.styler.Style(grid, 2, 0).Background, int32_t(kWhite));
    EXPECT_EQ(plain.Inside(image, 2, 1), Q(kTitle));
    EXPECT_EQ(plain.Inside(image, 0, 2), Q(kTitle));

    LapTimePaint averages;
    averages.layout = LapTimePaintLayout{true, 5, 8, 0, kTow};
    image = averages.Paint({"RANK", "Car #", "AVERAGE", "CAR #", "FASTTIME", "Lap/Car", "G Avg", "Y Avg", "1"},
                           [](ResultsGrid& g) {
                               for (int row = 1; row < 8; ++row)
                                   g.SetCell(2, row, "1:40.123PY");
                           });
    const uint32_t expected[] = {kTitle, kWhite, kWhite, kLime, kLime, kWhite, kLime, kYellow};
    for (int row = 1; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(averages.Inside(image, 2, row), Q(expected[row]));
        // No marker handling in the summary rows.
        EXPECT_EQ(averages.styler.Style(averages.report.Grid(), 2, row).Text, QStringLiteral("1:40.123PY"));
    }
    EXPECT_EQ(averages.styler.Style(averages.report.Grid(), 2, 0).Background, int32_t(kTitle));
}

// "Car Color Rows": a car with a colour of its own paints its lap cells in it.
TEST(LapTimePainter, CarColourRowsPaintTheCarsColour)
{
    LapTimePaint paint;
    paint.settings.CarColorRows = true;
    paint.settings.DefaultCarColor = 0;
    paint.model.CompetitorList[1].CarColor = int32_t(RgbColour(10, 20, 200));
    PointViews(paint.model);
    const QImage image = paint.Paint({"RANK", "Lap/Car", "1"}, [](ResultsGrid& grid) { grid.SetCell(2, 2, "1:40.1"); });
    EXPECT_EQ(paint.Inside(image, 2, 2), Q(RgbColour(10, 20, 200)));
}
