/*
 * Turns the map's colours and options and the model's running order into symbols and bars with
 * pixel positions; nothing is painted here. A cursor (x, y) moves down the window: each entry is
 * placed at it and advances it, and when the next one would not fit, the cursor jumps to a new
 * column on the right. Spacing is counted in d, which is derived from the text height, so the
 * layout grows with the font.
 */
#include "trackmap/maplegend.h"

#include "model/racemodel.h"
#include "model/rankrules.h"
#include "shared/colours.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

constexpr uint32_t kLegendBrightGreen = 0x00FF00;
constexpr uint32_t kLegendDarkGreen = 0x008000;
constexpr uint32_t kLegendYellow = 0x00FFFF;
constexpr uint32_t kLegendRed = 0x0000FF;

// BuildLegend measures this one text for all four bars, so they share one width.
const QString& LegendBarSample()
{
    static const QString sample = QStringLiteral("YELLOW FLAG");
    return sample;
}

// The number of the car at `position` of the running order; `previous` when the order has no such
// position or it names no car.
QString LegendCarNumber(const RaceModel& model, qsizetype position, const QString& previous)
{
    // Positions start at 1: entry 0 is never read and the last valid position is size() - 1. An
    // empty order asks for position -1 and also ends here.
    if (position < 1 || position >= model.MainOrder.size())
        return previous;
    const int32_t index = model.MainOrder[position].CompetitorIndex;
    if (index < 0 || index >= model.CompetitorList.size())
        return previous;
    return model.CompetitorList[index].Number;
}

// The diamond of the square (x - d, y - d) .. (x + d, y + d) widened on each side by
// Round(2d x 0.414 / 2), its right and bottom edges one pixel further out: the middles of its sides.
QList<QPointF> LegendDiamond(QPoint centre, int d)
{
    // With d = 12, e is Round(4.968) = 5; around the centre (24, 24) the left edge is 7 and the
    // right one 42, so midX is 24.5.
    const int e = RoundToInt(2 * d * 0.414 / 2);
    const double left = centre.x() - d - e;
    const double top = centre.y() - d - e;
    double right = centre.x() + d + e;
    double bottom = centre.y() + d + e;
    if ((right - left) / 2 > 0)
        right += 1;
    if ((bottom - top) / 2 > 0)
        bottom += 1;
    const double midX = (left + right) / 2;
    const double midY = (top + bottom) / 2;
    return {QPointF(midX, top), QPointF(right, midY), QPointF(midX, bottom), QPointF(left, midY)};
}

} // namespace

uint32_t LegendInk(uint32_t fill)
{
    // The weights add up to 256, so a grey keeps its own level. Pure green gives 173 and black
    // ink, pure red 60 and white ink.
    const uint32_t r = fill & 0xFF;
    const uint32_t g = (fill >> 8) & 0xFF;
    const uint32_t b = (fill >> 16) & 0xFF;
    return (61 * r + 174 * g + 21 * b) / 256 >= 150 ? 0x000000 : 0xFFFFFF;
}

LegendLayout BuildLegend(const LegendMapValues& values, const RaceModel& model, const LegendMetrics& metrics,
                         int clientHeight)
{
    LegendLayout layout;
    layout.Background = values.BGColor;
    const int d = RoundToInt(0.75 * metrics.TextHeight);
    layout.D = d;
    const auto width = [&metrics](const QString& text) { return metrics.TextWidth ? metrics.TextWidth(text) : 0; };
    int x = 2 * d;
    int y = 2 * d;
    int w = 0;
    const uint32_t labelColour = ContrastColour(values.BGColor, values.FontColour);

    const bool race = IsRaceRunType(model.CurrentSession);
    QString number;
    // Captures by reference: it draws whatever `number` holds at the call and moves the shared
    // cursor, so the order of the calls is the order on screen.
    const auto entry = [&](LegendShape shape, uint32_t fill, const QString& label, bool first) {
        LegendSymbol symbol;
        symbol.Shape = shape;
        symbol.Centre = QPoint(x, y);
        symbol.D = d;
        if (shape == LegendShape::Diamond)
            symbol.Diamond = LegendDiamond(symbol.Centre, d);
        symbol.Fill = fill;
        symbol.Ink = LegendInk(fill);
        symbol.Number = number;
        symbol.Label = label;
        symbol.LabelAt = QPoint(x + 2 * d, RoundToInt(y - d / 2.0));
        symbol.LabelColour = labelColour;
        layout.Symbols.push_back(symbol);
        w = std::max(w, x + 2 * d + width(label));
        y += 3 * d;
        // The wrap is decided after placing, for the next entry. With d = 12 the centres are 24,
        // 60, 96; in a window 100 high, 96 + 12 does not fit, so the third symbol starts a new
        // column at y = 24.
        if (y + d > clientHeight) {
            y = 2 * d;
            x = w + (first ? 2 : 3) * d;
        }
    };
    if (race || values.HighlightLeaderInPQ) {
        number = LegendCarNumber(model, 1, number);
        entry(LegendShape::Diamond, values.LeaderColor,
              race ? QStringLiteral("Race Leader") : QStringLiteral("Leader"), true);
    }
    // Both circles show the car in second place; without one, the leader's number is kept, or none
    // if no leader was drawn.
    number = LegendCarNumber(model, 2, number);
    entry(LegendShape::Circle, values.DefaultCarColor, QStringLiteral("On Track"), false);
    if (!values.HidePitCars)
        entry(LegendShape::Circle, values.PitColor, QStringLiteral("In Pit Lane"), false);
    number = LegendCarNumber(model, model.MainOrder.size() - 1, number);
    entry(LegendShape::Square, values.SlowColor, race ? QStringLiteral("Lapped Cars") : QStringLiteral("Out Lap"),
          false);

    const int sampleWidth = width(LegendBarSample());
    // Half the bar's height, in whole pixels: a track width of 5 gives 3, then 1, so a bar two
    // rows high.
    const int t = ((values.TrackWidth + 1) / 2) / 2;
    const uint32_t track = !values.TrackFlag                        ? values.TrackColor
                           : ColourLightness(values.BGColor) < 50 ? kLegendBrightGreen
                                                                    : kLegendDarkGreen;
    const std::pair<QString, uint32_t> bars[] = {
        {QStringLiteral("TRACK"), track},
        {QStringLiteral("YELLOW FLAG"), kLegendYellow},
        {QStringLiteral("RED FLAG"), kLegendRed},
        {QStringLiteral("PIT LANE"), values.PitColor},
    };
    for (const auto& [text, fill] : bars) {
        // Unlike the symbols, a bar checks for room before it is placed, and its new column starts
        // at y = d.
        if (y + d > clientHeight) {
            y = d;
            x = w + 3 * d;
            w = x + 2 * d + sampleWidth;
        }
        LegendBar bar;
        bar.Rect = QRect(x - d, y - t, 2 * d + sampleWidth, 2 * t);
        bar.Fill = fill;
        bar.Outline = values.BGColor;
        bar.Text = text;
        bar.TextAt = QPoint(x + d, y - metrics.TextHeight / 2);
        bar.TextColour = values.LabelColor;
        layout.Bars.push_back(bar);
        y += RoundToInt(1.5 * d);
    }
    return layout;
}
