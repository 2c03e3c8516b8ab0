#pragma once

// The small drawing layer of the track map over QPainter on a QImage (ARGB32 premultiplied):
// bands along a polyline, thin lines, label boxes and text. The printed map draws through the same
// layer onto the painter of a print job, with pens of a given width and Bézier curves. Colours
// come in as 0x00BBGGRR values and are turned into QColors here, at the painter boundary.

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class MapPainter
{
public:
    explicit MapPainter(QImage& target);
    // Draws with the active painter of a print job; texts are measured on its device.
    explicit MapPainter(QPainter& printer);
    MapPainter(const MapPainter&) = delete;
    MapPainter& operator=(const MapPainter&) = delete;

    // The polyline as a band `width` pixels wide centred on it (anti-aliased, round joins). Points
    // that land on the pixel already reached are skipped; a width of 0 or less draws nothing.
    void Band(const QList<QPoint>& points, double width, uint32_t colour);
    // An anti-aliased line one pixel wide; with `squareEnds` it covers both end points (a line of
    // no length is a dot), otherwise it stops at its end.
    void Line(QPointF from, QPointF to, uint32_t colour, bool squareEnds = false);
    // A label box: its pixels are written (not blended) at alpha 128.
    void Box(const QRect& box, uint32_t colour);
    // A filled rectangle, opaque.
    void Fill(const QRect& box, uint32_t colour);
    // Text with its top left corner at `topLeft`, opaque.
    void Text(QPoint topLeft, const QString& text, const QFont& font, uint32_t colour);
    // The picture with its top left corner at `topLeft`.
    void Picture(QPoint topLeft, const QImage& picture);

    // The point list as a Bézier curve, every point a control point: lengthened to 3k + 1 points
    // by repeating its last point, stroked with a pen `width` wide.
    void Bezier(QList<QPoint> points, int width, uint32_t colour);
    // An open polyline with a pen `width` wide.
    void Polyline(const QList<QPoint>& points, int width, uint32_t colour);

    QSize TextSize(const QString& text, const QFont& font) const;

private:
    QPainter own_;
    QPainter& painter_;
    bool onDevice_ = false; // texts measured on the painter's device
};
