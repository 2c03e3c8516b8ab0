/*
 * Paints styled car markers, their numbers and the post-pit ghosts onto a QImage. For a car,
 * control runs from DrawCar through CarMarkerStyle and MarkerPaintOf to DrawMarkerShape, with the
 * number written last so that it lies on top. The circle, diamond and square painters differ in
 * outline and in how they flash, and share Shape for the actual drawing. Functions that draw open
 * their own QPainter, and Qt allows one active painter on an image, so none of them may be called
 * while another is still open on it.
 */
#include "trackmap/carmarkerpainter.h"

#include "model/racemodel.h"
#include "shared/rounding.h"
#include "ui/uicolours.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kYellow = 0x00FFFF;

QColor WithAlpha(uint32_t colour, int alpha)
{
    QColor c = ColourToQColor(colour);
    c.setAlpha(alpha);
    return c;
}

// The flash outline: red, or yellow on a red fill.
uint32_t FlashOutline(uint32_t fill)
{
    return fill == kRed ? kYellow : kRed;
}

void Shape(QImage& image, const QPolygonF& polygon, uint32_t outline, uint32_t fill, int outlineAlpha, int fillAlpha,
           const MarkerPaint& paint)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moves whole coordinates to pixel centres, so an antialiased one-pixel line is not smeared
    // over two pixels.
    painter.translate(0.5, 0.5);
    // The ring goes first, beneath the marker. Its wide pen is centred on the edge and the fill
    // then covers the inner half: EdgeWidth 4 gives a pen of 5, reaching 2.5 pixels outwards.
    if (paint.Ring || (paint.HalfSecondRing && paint.FirstHalf)) {
        QPen ring(WithAlpha(outline, outlineAlpha), 1.0 + paint.EdgeWidth);
        ring.setJoinStyle(Qt::MiterJoin);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(polygon, Qt::WindingFill);
    }
    painter.setPen(QPen(WithAlpha(outline, outlineAlpha), 1.0));
    painter.setBrush(WithAlpha(fill, fillAlpha));
    painter.drawPolygon(polygon, Qt::WindingFill);
}

QPolygonF Circle(int x, int y, int r)
{
    const int n = CircleMarkerPoints(r);
    QPolygonF polygon;
    polygon.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        // Starts at the bottom, because y grows downwards, and leaves the polygon open, as
        // drawPolygon closes it.
        polygon << QPointF(x + r * std::sin(a), y + r * std::cos(a));
    }
    return polygon;
}

} // namespace

void DrawPolygonMarker(QImage& image, const QPolygonF& polygon, const MarkerPaint& paint)
{
    Shape(image, polygon, paint.Outline, paint.Fill, paint.Alpha, paint.Alpha, paint);
}

int CircleMarkerPoints(int r)
{
    return r <= 8 ? 8 : r <= 16 ? 16 : r <= 32 ? 32 : 64;
}

void DrawCircleMarker(QImage& image, const MarkerPaint& paint)
{
    int r = std::max(paint.W, paint.H);
    const bool flashing = paint.Flash && paint.FirstHalf;
    if (flashing)
        r += 2;
    // A flashing circle is painted twice: first in its normal style with any ring, then opaque
    // with the flash outline.
    Shape(image, Circle(paint.X, paint.Y, r), paint.Outline, paint.Fill, paint.Alpha, paint.Alpha, paint);
    if (flashing) {
        MarkerPaint plain = paint;
        // Without this the second pass would paint over the ring in the flash colour.
        plain.Ring = false;
        plain.HalfSecondRing = false;
        Shape(image, Circle(paint.X, paint.Y, r), FlashOutline(paint.Fill), paint.Fill, 255, 255, plain);
    }
}

void DrawDiamondMarker(QImage& image, const MarkerPaint& paint)
{
    int w = paint.W;
    int h = paint.H;
    // The diamond stays larger during both halves of the second and just its outline alternates;
    // circle and square grow in the first half alone.
    if (paint.Flash) {
        w += 2;
        h += 2;
    }
    // Pushes the tips further out: w = 12 gives 2, so the left tip lies 14 pixels from the centre
    // and the right tip 15.
    const int dw = RoundToInt(0.414 * w / 2);
    const int dh = RoundToInt(0.414 * h / 2);
    const int x = paint.X;
    const int y = paint.Y;
    QPolygonF polygon;
    polygon << QPointF(x, y - h - dh) << QPointF(x + w + dw + (w >= 2 ? 1 : 0), y)
            << QPointF(x, y + h + dh + (h >= 2 ? 1 : 0)) << QPointF(x - w - dw, y);
    const uint32_t outline = paint.Flash && paint.FirstHalf ? FlashOutline(paint.Fill) : paint.Outline;
    // Drawn opaque whatever the paint's Alpha is.
    Shape(image, polygon, outline, paint.Fill, 255, 255, paint);
}

void DrawSquareMarker(QImage& image, const MarkerPaint& paint)
{
    const bool flashing = paint.Flash && paint.FirstHalf;
    const int grow = flashing ? 1 : 0;
    // W and H reach from the centre to the sides, so W = 12 makes a box 24 wide, or 26 while
    // flashing.
    const QRectF box(QPointF(paint.X - paint.W - grow, paint.Y - paint.H - grow),
                     QPointF(paint.X + paint.W + grow, paint.Y + paint.H + grow));
    const QPolygonF polygon(box);
    if (flashing)
        Shape(image, polygon, FlashOutline(paint.Fill), paint.Fill, 255, 255, paint);
    else
        Shape(image, polygon, paint.Outline, paint.Fill, paint.Alpha, paint.Alpha, paint);
}

void DrawPostPitShape(QImage& image, const QList<QPoint>& screenPoints, const PostPitBandShape& shape, uint32_t colour,
                      int size)
{
    const auto valid = [&screenPoints](int index) { return index >= 0 && index < screenPoints.size(); };
    // A valid dot replaces the band, and the pieces are then not looked at.
    if (valid(shape.Dot)) {
        MarkerPaint paint;
        paint.X = screenPoints.at(shape.Dot).x();
        paint.Y = screenPoints.at(shape.Dot).y();
        paint.W = size;
        paint.H = size;
        paint.Outline = 0;
        paint.Fill = colour;
        DrawCircleMarker(image, paint);
        return;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The lower limit of 1 avoids width 0, which Qt treats as a cosmetic pen.
    QPen pen(WithAlpha(colour, 191), std::max(size, 1));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QList<int>& piece : shape.Pieces) {
        QPolygonF line;
        // Indexes outside the outline are left out, and the stroke runs straight between their
        // neighbours. The half pixel matches the shift made in Shape.
        for (const int index : piece)
            if (valid(index))
                line << QPointF(screenPoints.at(index)) + QPointF(0.5, 0.5);
        painter.drawPolyline(line);
    }
}

MarkerPaint MarkerPaintOf(const MarkerStyle& style, int edgeWidth)
{
    MarkerPaint paint;
    paint.X = style.Centre.x();
    paint.Y = style.Centre.y();
    paint.W = style.Size;
    paint.H = style.Size;
    paint.Outline = style.Outline;
    paint.Fill = style.Fill;
    paint.Alpha = style.Alpha;
    paint.Flash = style.Flash;
    paint.Ring = style.Ring;
    paint.HalfSecondRing = style.HalfSecondRing;
    paint.FirstHalf = style.FirstHalfSecond;
    paint.EdgeWidth = edgeWidth;
    return paint;
}

void DrawMarkerShape(QImage& image, MarkerShape shape, const MarkerPaint& paint)
{
    switch (shape) {
    case MarkerShape::Circle:
        DrawCircleMarker(image, paint);
        break;
    case MarkerShape::Diamond:
        DrawDiamondMarker(image, paint);
        break;
    case MarkerShape::Square:
        DrawSquareMarker(image, paint);
        break;
    }
}

void DrawMarkerNumber(QImage& image, const QFont& font, QPoint centre, const QString& number, uint32_t colour)
{
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ColourToQColor(colour));
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(number);
    const int h = metrics.height();
    // drawText takes the baseline, so the ascent is added to the top of the text: height 20 and
    // ascent 16 put it 6 pixels below the centre.
    painter.drawText(QPoint(centre.x() - w / 2, centre.y() - h / 2 + metrics.ascent()), number);
}

bool DrawCar(QImage& image, const MarkerFrame& frame, const MarkerSettings& settings, int edgeWidth,
             const QFont& carFont, TCompetitorInfo& car, int& markerSlot, std::mutex* lock, QString& caption)
{
    // A copy, so the caller's frame keeps its values. The style needs the font sizes for the
    // marker radius and spacing, and the image size to decide on the number.
    MarkerFrame sized = frame;
    const QFontMetrics metrics(carFont);
    sized.TextHeight = metrics.height();
    sized.TwoCharWidth = metrics.horizontalAdvance(QStringLiteral("XX"));
    sized.Bitmap = image.size();
    const MarkerStyle style = CarMarkerStyle(sized, settings, car, markerSlot);
    if (!style.Caption.isEmpty())
        caption = style.Caption;
    // Testing the flag first means the lock is taken just when there is something to clear.
    // std::mutex is not recursive, so the calling thread must not hold it already; with a null
    // lock the flag is cleared without one.
    if (style.ClearMapHighlight && car.MapHighlight) {
        if (lock) {
            const std::lock_guard<std::mutex> guard(*lock);
            car.MapHighlight = false;
        } else {
            car.MapHighlight = false;
        }
    }
    // The result can be true with nothing drawn, as for a pace car under green.
    if (!style.Drawn)
        return style.Result;
    const MarkerPaint paint = MarkerPaintOf(style, edgeWidth);
    try {
        DrawMarkerShape(image, style.Shape, paint);
    } catch (const std::exception&) {
        // A failed shape changes the caption and does not stop the number from being written.
        caption = QStringLiteral("error");
    }
    if (style.WriteNumber)
        DrawMarkerNumber(image, carFont, QPoint(paint.X, paint.Y), car.Number, style.NumberColour);
    return style.Result;
}
