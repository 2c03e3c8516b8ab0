/*
 * Draws the map's shapes and texts through one QPainter reference, which is bound either to the
 * painter owned here for an image or to the one of a print job. The drawing methods set the pen or
 * font they need, so they can be called in any order. Band and Line shift their points to pixel
 * centres, while Bezier and Polyline use them as given.
 */
#include "trackmap/mappainter.h"

#include "ui/uicolours.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPen>

namespace {

// Integer map points name pixels: a line through them runs through the pixels' centres.
QPointF PixelCentre(QPointF point)
{
    return point + QPointF(0.5, 0.5);
}

} // namespace

// own_ is declared before painter_ and so exists when the reference is bound to it; keep that
// order. The image must outlive this object, which paints on it until destroyed.
MapPainter::MapPainter(QImage& target) : own_(&target), painter_(own_)
{
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

void MapPainter::Band(const QList<QPoint>& points, double width, uint32_t colour)
{
    if (width <= 0 || points.isEmpty())
        return;
    QPainterPath path(PixelCentre(points.front()));
    QPoint last = points.front();
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (points[i] == last)
            continue;
        last = points[i];
        path.lineTo(PixelCentre(last));
    }
    QPen pen(ColourToQColor(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    painter_.strokePath(path, pen);
}

void MapPainter::Line(QPointF from, QPointF to, uint32_t colour, bool squareEnds)
{
    if (squareEnds && from == to) {
        // A line of no length is its one pixel (the painter draws nothing for it).
        painter_.fillRect(QRectF(from, QSizeF(1, 1)), ColourToQColor(colour));
        return;
    }
    // A square cap adds half the pen width, here half a pixel, beyond each centre, which is what
    // covers the end pixels.
    painter_.setPen(QPen(ColourToQColor(colour), 1.0, Qt::SolidLine, squareEnds ? Qt::SquareCap : Qt::FlatCap));
    painter_.drawLine(PixelCentre(from), PixelCentre(to));
}

void MapPainter::Box(const QRect& box, uint32_t colour)
{
    QColor c = ColourToQColor(colour);
    c.setAlpha(128);
    painter_.save();
    // Source mode replaces the pixels, so a box drawn twice does not grow denser. The save and
    // restore around it bring later drawing back to the previous mode.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(box, c);
    painter_.restore();
}

void MapPainter::Fill(const QRect& box, uint32_t colour)
{
    painter_.fillRect(box, ColourToQColor(colour));
}

void MapPainter::Text(QPoint topLeft, const QString& text, const QFont& font, uint32_t colour)
{
    painter_.setFont(font);
    painter_.setPen(ColourToQColor(colour));
    const QFontMetrics metrics = onDevice_ ? QFontMetrics(font, painter_.device()) : QFontMetrics(font);
    // drawText takes the baseline, so the ascent is added: a top of 20 with an ascent of 12 draws
    // at 32.
    painter_.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

MapPainter::MapPainter(QPainter& printer) : painter_(printer), onDevice_(true) {}

void MapPainter::Bezier(QList<QPoint> points, int width, uint32_t colour)
{
    if (points.isEmpty())
        return;
    // Each cubic piece takes three points after the start: 5 points are filled up to 7 and give
    // two pieces, while a single point gives none.
    while ((points.size() - 1) % 3 != 0)
        points.push_back(points.back());
    QPainterPath path(points.front());
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    painter_.strokePath(path, QPen(ColourToQColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void MapPainter::Polyline(const QList<QPoint>& points, int width, uint32_t colour)
{
    painter_.setPen(QPen(ColourToQColor(colour), width));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolyline(points.constData(), int(points.size()));
}

void MapPainter::Picture(QPoint topLeft, const QImage& picture)
{
    painter_.drawImage(topLeft, picture);
}

QSize MapPainter::TextSize(const QString& text, const QFont& font) const
{
    const QFontMetrics metrics = onDevice_ ? QFontMetrics(font, painter_.device()) : QFontMetrics(font);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}
