/*
 * Paints the pit chart in one pass: PaintPitChart makes a ChartPainter for the image, draws the
 * background with its row bands, header and lap grid, then lays the bars over it in list order.
 * Laps become x positions through PixelsPerLap, and a bar's vertical place comes from the band
 * callback for its grid row. The StartLap, EndLap and CurrentLap of a bar decide whether it shows
 * as a fuel window or a stint, and whether a position marker is put on top.
 */
#include "reports/pitfuel/pitchartimage.h"

#include "model/racemodel.h"
#include "shared/asciitext.h"
#include "shared/colours.h"
#include "shared/rounding.h"
#include "ui/uicolours.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kPitSilver(192, 192, 192);

// Twenty pixels of the width are kept as margin. An image 1020 wide for laps 0 to 100 gives 1000 /
// 100 = 10 pixels a lap, so PitChartX puts lap 25 at 255. An empty range counts as one lap, which
// keeps the divisor above 0.
double PixelsPerLap(const PitChartRange& range, int width)
{
    const double laps = double(std::max<int64_t>(range.Last - range.First, 1));
    return (width - 20) / laps;
}

QColor Qc(uint32_t colour)
{
    return ColourToQColor(colour);
}

uint32_t ContrastTo(const QColor& background)
{
    return ContrastColour(QColorToColour(background), 0);
}

// Lives for one painting: it keeps references to the image, input and look, so all three must
// outlive it, and its QPainter stays open on the image until it is destroyed.
class ChartPainter
{
public:
    ChartPainter(QImage& image, const PitChartInput& input, const PitChartLook& look)
        : image_(image), in_(input), look_(look), painter_(&image), metrics_(look.Font)
    {
        painter_.setFont(look.Font);
        u_ = PixelsPerLap(in_.Range, image.width());
    }

    void Background();
    void Bar(const PitWindowBar& bar);

private:
    int X(double lap) const { return PitChartX(in_.Range, image_.width(), lap); }
    const TCompetitorInfo* Car(const QString& number) const;
    void FuelWindow(const PitWindowBar& bar, int y);
    void Stint(const PitWindowBar& bar, int y, int h);
    void Marker(const PitWindowBar& bar, int y, int h);
    void Text(int x, int y, const QString& text, const QColor& colour)
    {
        painter_.setPen(colour);
        // drawText takes the baseline, so the ascent is added to let callers pass the top of the
        // text.
        painter_.drawText(x, y + metrics_.ascent(), text);
    }

    QImage& image_;
    const PitChartInput& in_;
    const PitChartLook& look_;
    QPainter painter_;
    QFontMetrics metrics_;
    double u_ = 1;
};

const TCompetitorInfo* ChartPainter::Car(const QString& number) const
{
    if (!in_.Model)
        return nullptr;
    for (const TCompetitorInfo& car : in_.Model->ViewCompetitors())
        if (car.Number == number)
            return &car;
    return nullptr;
}

void ChartPainter::Background()
{
    const PitChartRange& range = in_.Range;
    const int64_t span = range.Last - range.First;
    int step = span <= 20 ? 1 : 5;
    painter_.fillRect(image_.rect(), Qc(look_.Colours.Window));
    // Widens the step to the next multiples of 5 until a three-digit label fits between two grid
    // lines: 1 goes to 5, then 10, then 15. The upper limit ends the loop when the image is so
    // narrow that u_ is not above 0.
    while (metrics_.horizontalAdvance(QStringLiteral("000")) > step * u_ && step < 100000)
        step = ((step + 5) / 5) * 5;

    const int band = std::max(look_.Colours.RowsToShade, 1);
    for (int row = 1; row <= in_.Rows && in_.band; ++row) {
        const PitRowBand b = in_.band(row);
        if (b.Height <= 0)
            continue;
        // Rows count from 1: with a band of 2, rows 1 and 2 keep the window colour, 3 and 4 are
        // shaded.
        const bool shaded = ((row - 1) / band) % 2 == 1;
        painter_.fillRect(QRect(0, b.Top, image_.width(), b.Height),
                          Qc(shaded ? look_.Colours.Shaded : look_.Colours.Window));
    }

    const int header = metrics_.height();
    painter_.fillRect(QRect(0, 0, image_.width(), header), kPitSilver);
    const bool yellowHeader = range.First == 0 && in_.Model && IsAsciiText(in_.Model->ViewSession.RunType, "R");
    auto yellow = [&](int64_t lap) {
        return yellowHeader && lap >= 0 && lap < in_.YellowLaps.size() && in_.YellowLaps.at(lap);
    };
    if (yellowHeader)
        for (qsizetype i = 1; i < in_.YellowLaps.size(); ++i)
            if (in_.YellowLaps.at(i))
                painter_.fillRect(QRect(QPoint(RoundToInt(i * u_), 0), QPoint(RoundToInt((i + 1) * u_), header - 1)),
                                  Qt::yellow);
    painter_.setPen(Qt::black);
    painter_.drawLine(0, header, image_.width(), header);
    for (int64_t i = 0; i <= span / step; ++i) {
        const int x = RoundToInt(double(i * step) * u_) + 5;
        painter_.setPen(kPitSilver);
        painter_.drawLine(x, header + 1, x, image_.height());
        const int64_t lap = i * step + range.First;
        const QString label = QString::number(lap);
        const int w = metrics_.horizontalAdvance(label);
        const QRect box(x - w / 2, 0, w, header);
        // The label's box is filled again, so a number on a yellow strip stands on silver unless
        // its own lap is flagged.
        painter_.fillRect(box, yellow(lap) ? QColor(Qt::yellow) : kPitSilver);
        painter_.setPen(Qt::black);
        painter_.drawText(box, Qt::AlignCenter, label);
    }
}

void ChartPainter::Bar(const PitWindowBar& bar)
{
    if (image_.width() <= 4 || !in_.band)
        return;
    const PitRowBand band = in_.band(bar.Row);
    if (band.Top <= 0)
        return;
    // EndLap sorts the bars: above 0 is a fuel window, below 0 a stint, and 0 draws neither. The
    // marker comes last so that it lies on top.
    if (bar.StartLap >= 0 && bar.EndLap > 0)
        FuelWindow(bar, band.Top);
    if (bar.StartLap >= 0 && bar.EndLap < 0 && bar.StartLap >= in_.Range.First)
        Stint(bar, band.Top, band.Height);
    if (bar.CurrentLap >= 0)
        Marker(bar, band.Top, band.Height);
}

void ChartPainter::FuelWindow(const PitWindowBar& bar, int y)
{
    const int rh = in_.RowHeight;
    const RaceModel& model = *in_.Model;
    const QString team = model.TeamCars.section(QLatin1Char(','), 0, 0).trimmed();
    QColor fill = Qc(look_.Colours.Window);
    if (!team.isEmpty() && bar.Number == team)
        fill = Qc(look_.Colours.TeamCar);
    else if (InTeamCarList(model.TeamCars, bar.Number))
        fill = Qc(look_.Colours.Highlight);
    const QString start = QString::number(bar.StartLap);
    const QString end = QString::number(bar.EndLap);
    const int x1 = X(bar.StartLap);
    // A window that ends where it starts, or before, would have no width, so the box is stretched
    // by the start label plus 9 pixels and carries that one label.
    const int x2 = bar.StartLap < bar.EndLap ? X(bar.EndLap) : X(bar.EndLap) + metrics_.horizontalAdvance(start) + 9;
    const QColor outline = Qc(ContrastTo(fill));
    painter_.setPen(outline);
    painter_.setBrush(fill);
    painter_.drawRect(QRect(QPoint(x1, y + 1), QPoint(x2, y + rh - 1)));
    painter_.setBrush(Qt::NoBrush);
    if (bar.StartLap < bar.EndLap) {
        if (metrics_.horizontalAdvance(start + end + QStringLiteral("  ")) <= x2 - x1) {
            Text(x1 + 2, y + 1, start, outline);
            Text(x2 - 2 - metrics_.horizontalAdvance(end), y + 1, end, outline);
        } else {
            // Labels too wide for the box go outside it, on the window colour, so their contrast
            // is taken from that and not from the fill.
            const QColor text = Qc(ContrastTo(Qc(look_.Colours.Window)));
            Text(x1 - 2 - metrics_.horizontalAdvance(start), y, start, text);
            Text(x2 + 2, y, end, text);
        }
    } else {
        Text(x1 + 2, y + 1, start, outline);
    }
}

void ChartPainter::Stint(const PitWindowBar& bar, int y, int h)
{
    const int rh = in_.RowHeight;
    const PitChartRange& range = in_.Range;
    // With 10 pixels a lap, a row height of 16 and a range from lap 0, a stint of 15 laps from lap
    // 20 runs from 200 + 16 = 216 to 350 + 16 = 366, and its closing circle is centred on X(35) =
    // 355. A stint from lap 0 gets no shift at its start.
    const int x1 = RoundToInt((bar.StartLap - range.First) * u_) + (bar.StartLap > 0 ? rh : 0);
    const int x2 = RoundToInt((bar.StartLap + bar.StintLength - range.First) * u_) + rh;
    // textOn follows the fill painted last, so that the stint length contrasts with what lies
    // behind it.
    QColor textOn = Qc(look_.Colours.Window);
    if (look_.DrawTireType) {
        QColor tyre;
        if (bar.Tire == QLatin1String("P"))
            tyre = Qt::black;
        else if (bar.Tire == QLatin1String("A"))
            tyre = Qc(look_.AlternateTire);
        else if (bar.Tire == QLatin1String("W"))
            tyre = Qt::cyan;
        if (tyre.isValid()) {
            painter_.fillRect(QRect(QPoint(x1, y + 1), QPoint(x2, y + h - 1)), tyre);
            textOn = tyre;
        }
    }
    const TCompetitorInfo* car = Car(bar.Number);
    const int64_t endLap = int64_t{bar.StartLap} + bar.StintLength;
    // The driver is read from the stint's last lap: lap 35 is LapTimes index 34. Until that lap is
    // completed and recorded, the driver's fill is left out.
    if (look_.DrawDriver && car && endLap > 0 && car->Laps >= endLap && endLap - 1 < car->LapTimes.size()) {
        const QString& driver = car->LapTimes.at(endLap - 1).DriverName;
        int n = 0;
        for (int i = 0; i < car->Drivers.size(); ++i)
            if (car->Drivers.at(i).FullName == driver)
                n = i;
        static const Qt::BrushStyle kPitPatterns[] = {Qt::SolidPattern, Qt::FDiagPattern, Qt::DiagCrossPattern,
                                                      Qt::BDiagPattern, Qt::CrossPattern, Qt::VerPattern,
                                                      Qt::HorPattern};
        const bool own = car->CarColor != in_.Model->DefaultCarColor || car->PenColor != 0;
        const uint32_t base = own ? uint32_t(car->CarColor) : look_.Colours.Window;
        // Three shades and seven patterns repeat as a pair only after 21 drivers. Driver index 4
        // gets the darker shade (4 % 3 = 1) and the cross pattern (4 % 7 = 4).
        const uint32_t colour = n % 3 == 0 ? LightenColour(base, 25) : n % 3 == 1 ? DarkenColour(base, 25) : base;
        painter_.setPen(Qc(ContrastColour(colour, 0)));
        painter_.setBrush(QBrush(Qc(colour), kPitPatterns[n % 7]));
        painter_.drawRect(QRect(QPoint(x1, y), QPoint(x2, y + h)));
        painter_.setBrush(Qt::NoBrush);
        textOn = Qc(colour);
    }
    if (bar.StintLength <= 0)
        return;
    if (look_.IncludeStintLength) {
        const QString text = QStringLiteral(" <-") + QString::number(bar.StintLength) + QStringLiteral("-> ");
        const int w = metrics_.horizontalAdvance(text);
        if (w <= x2 - x1)
            Text(x2 - rh - w, y + 1, text, Qc(ContrastTo(textOn)));
    }
    // A bar with a current lap gets its circle from Marker instead.
    if (bar.CurrentLap < 0) {
        const int x = X(double(endLap));
        const QRect circle(x - rh / 2, y, rh, rh);
        painter_.setPen(Qt::gray);
        painter_.setBrush(Qt::gray);
        painter_.drawEllipse(circle);
        painter_.setBrush(Qt::NoBrush);
        painter_.setPen(bar.Refuel ? QColor(Qt::red) : QColor(Qt::white));
        painter_.drawText(circle.adjusted(-rh, 0, rh, 0), Qt::AlignCenter,
                          look_.DrawPitLap ? QString::number(endLap) : bar.Number);
    }
}

void ChartPainter::Marker(const PitWindowBar& bar, int y, int h)
{
    const TCompetitorInfo* car = Car(bar.Number);
    if (!car)
        return;
    const int rh = in_.RowHeight;
    const int x = X(bar.CurrentLap);
    QColor fill = Qt::black;
    if (car->Status.isEmpty())
        fill = kPitSilver;
    else if (IsAsciiText(car->Status, "Active"))
        fill = Qt::green;
    else if (IsAsciiText(car->Status, "In Pit"))
        fill = Qt::red;
    const QRect circle(x - rh / 2, y, rh, rh);
    painter_.setPen(fill);
    painter_.setBrush(fill);
    painter_.drawEllipse(circle);
    painter_.setBrush(Qt::NoBrush);
    if (bar.Number != QLatin1String("PPS")) {
        painter_.setPen(fill == kPitSilver ? QColor(Qt::black) : QColor(Qt::white));
        painter_.drawText(QRect(x - rh * 2, y, rh * 4, h), Qt::AlignCenter, bar.Number);
    }
    const TSessionInfo& session = in_.Model->ViewSession;
    if (!session.TrackStatus.isEmpty() && !session.TrackStatus.startsWith(QLatin1Char('C')) &&
        look_.IndividualMaxLaps && car->LapsToGo > 0) {
        // Laps done plus laps to go give the car's own finish: 30 done and 12 to go end at lap 42,
        // which is 420 pixels in at 10 a lap from lap 0.
        const int finish = RoundToInt((double(car->LapsToGo) + car->Laps - in_.Range.First) * u_);
        painter_.setPen(QPen(Qt::red, 2));
        painter_.drawLine(finish, y, finish, y + 15);
    }
}

} // namespace

int PitChartX(const PitChartRange& range, int imageWidth, double lap)
{
    return RoundToInt((lap - double(range.First)) * PixelsPerLap(range, imageWidth)) + 5;
}

void PaintPitChart(QImage& image, const PitChartInput& input, const PitChartLook& look)
{
    // FuelWindow uses the model without a test of its own and relies on this one.
    if (image.isNull() || !input.Model)
        return;
    ChartPainter painter(image, input, look);
    painter.Background();
    for (const PitWindowBar& bar : input.Bars)
        painter.Bar(bar);
}
