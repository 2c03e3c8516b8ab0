/*
 * Gives car series their look and works out the width and point size a highlighted series returns
 * to. The three public Add functions differ only in the kind they hand to AddCarSeries, which
 * takes a car's own width and point size where they are 0 or more and the window's otherwise.
 * RestoredSeriesLook starts from a series title instead of a car, so it depends on how titles are
 * composed.
 */
#include "reports/graphs/core/seriesstyle.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/core/chartmenu.h"
#include "reports/graphs/core/graphstate.h"

namespace {

constexpr PointShape kShapeCycle[] = {PointShape::Circle,       PointShape::Triangle,      PointShape::DownTriangle,
                                      PointShape::LeftTriangle, PointShape::RightTriangle, PointShape::Diamond,
                                      PointShape::Rectangle,    PointShape::Hexagon,       PointShape::Donut};

enum class CarSeriesKind { Line, Bars, Points };

ChartSeries& AddCarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out,
                          CarSeriesKind kind)
{
    const GraphWindowState& state = input.State;
    ChartSeries& series = out.emplace_back();
    series.Title = car.Number;
    series.Car = car.Number;
    series.Kind = kind == CarSeriesKind::Line   ? SeriesKind::Line
                  : kind == CarSeriesKind::Bars ? SeriesKind::Bars
                                                : SeriesKind::Points;
    series.Colour = CarSeriesColour(input.Model, car);
    series.Transparent = state.GraphLineWidth <= 0;
    series.OwnWidth = car.GraphWidth >= 0;
    series.LineWidth = series.OwnWidth ? car.GraphWidth : state.GraphLineWidth;
    // A point series keeps the window's size it was made with unless the car has its own.
    series.OwnPointSize = car.GraphSize >= 0 || kind == CarSeriesKind::Line;
    series.PointSize = car.GraphSize >= 0 ? car.GraphSize : state.GraphPointSize;
    // Bars are done here: the shape and the picture below are left to line and point series.
    if (kind == CarSeriesKind::Bars)
        return series;
    if (car.GraphShape >= 0)
        series.Shape = PointShapeFromOrdinal(car.GraphShape);
    if (input.Menu.On(QStringLiteral("mnuUseCarNumberImages")) && car.NumberPicture)
        series.Picture = car.NumberPicture;
    return series;
}

} // namespace

PointShape PointStyleForIndex(int index)
{
    // The second modulo keeps negative indexes inside the table: with 9 shapes, 10 gives entry 1
    // (triangle) and -1 gives entry 8 (donut).
    const int count = int(std::size(kShapeCycle));
    return kShapeCycle[((index % count) + count) % count];
}

PointShape PointShapeFromOrdinal(int32_t ordinal)
{
    // The ordinals follow the shapes' order; 13 (a bitmap of its own) and unknown ones draw circles.
    if (ordinal < 0 || ordinal > int32_t(PointShape::Donut) || ordinal == 13)
        return PointShape::Circle;
    return PointShape(ordinal);
}

int32_t CarSeriesColour(const RaceModel& model, const TCompetitorInfo& car)
{
    // A negative value means unset; 0 counts as a colour of its own (black).
    if (car.GraphColor >= 0)
        return car.GraphColor;
    if (car.CarColor != model.DefaultCarColor)
        return car.CarColor;
    const qsizetype count = model.CarColourTable.size();
    if (count == 0)
        return -1;
    // The transponder number picks the entry, so a car keeps its automatic colour while the table
    // stays the same: with 8 entries, 21 gives entry 5.
    const qsizetype index = ((qsizetype(car.TransponderID) % count) + count) % count;
    return model.CarColourTable.at(index);
}

ChartSeries& AddCarLineSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out)
{
    return AddCarSeries(input, car, out, CarSeriesKind::Line);
}

ChartSeries& AddCarBarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out)
{
    return AddCarSeries(input, car, out, CarSeriesKind::Bars);
}

ChartSeries& AddCarPointSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out)
{
    return AddCarSeries(input, car, out, CarSeriesKind::Points);
}

SeriesRestore RestoredSeriesLook(RaceModel& model, const GraphWindowState& state, const QString& title)
{
    const int dash = int(title.indexOf(QLatin1Char('-')));
    // A title such as "12 - X" gives "12"; the trim drops the blank before the dash.
    const QString number = (dash < 0 ? title : title.left(dash)).trimmed();
    const int index = FindCompetitor(model, number, false);
    // The pointer stays null for a title that names no listed car; the window's values then apply.
    const TCompetitorInfo* car =
        index >= 0 && index < model.CompetitorList.size() ? &model.CompetitorList.at(index) : nullptr;
    SeriesRestore look;
    // The car's own width wins over the doubling. Without one and with a window width of 2, "12-X"
    // gets 4 and "12-Lap 5" gets 2.
    if (car && car->GraphWidth >= 0)
        look.LineWidth = car->GraphWidth;
    else if (dash >= 0 && !title.contains(QLatin1String("-Lap")))
        look.LineWidth = 2 * state.GraphLineWidth;
    else
        look.LineWidth = state.GraphLineWidth;
    look.PointSize = car && car->GraphSize >= 0 ? car->GraphSize : state.GraphPointSize;
    return look;
}
