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

MapPainter::MapPainter(QImage& target) : painter_(&target)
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
    painter_.setPen(QPen(ColourToQColor(colour), 1.0, Qt::SolidLine, squareEnds ? Qt::SquareCap : Qt::FlatCap));
    painter_.drawLine(PixelCentre(from), PixelCentre(to));
}

void MapPainter::Box(const QRect& box, uint32_t colour)
{
    QColor c = ColourToQColor(colour);
    c.setAlpha(128);
    painter_.save();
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
    const QFontMetrics metrics(font);
    painter_.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

void MapPainter::Picture(QPoint topLeft, const QImage& picture)
{
    painter_.drawImage(topLeft, picture);
}

QSize MapPainter::TextSize(const QString& text, const QFont& font) const
{
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}
