#pragma once

// The painters of the car markers (circle, diamond, square) and DrawCar, which styles one car
// (carmarker.h) and paints it with its number on a map window's frame picture.

#include "trackmap/carmarker.h"
#include "trackmap/postpit.h"

#include <QFont>
#include <QImage>
#include <QPolygonF>

#include <mutex>

void DrawCircleMarker(QImage& image, const MarkerPaint& paint);
void DrawDiamondMarker(QImage& image, const MarkerPaint& paint);
void DrawSquareMarker(QImage& image, const MarkerPaint& paint);
// Any closed polygon filled and outlined like a marker (the paint's place and size are not used).
void DrawPolygonMarker(QImage& image, const QPolygonF& polygon, const MarkerPaint& paint);

// The paint of a marker style (its place, size, colours and switches) with the window's edge width,
// and the painting of the style's shape with it.
MarkerPaint MarkerPaintOf(const MarkerStyle& style, int edgeWidth);
void DrawMarkerShape(QImage& image, MarkerShape shape, const MarkerPaint& paint);

// A post-pit ghost on `image`: a dot (a circle of radius `size`, black outline, opaque fill), or each
// piece of the band stroked `size` pixels wide in the colour at alpha 191. `screenPoints` are the
// window's outline screen points that the shape's indexes name.
void DrawPostPitShape(QImage& image, const QList<QPoint>& screenPoints, const PostPitBandShape& shape, uint32_t colour,
                      int size);

// The points of a circle marker of radius r: 8 up to radius 8, 16 up to 16, 32 up to 32, else 64.
int CircleMarkerPoints(int r);

// A car number written centred on `centre`.
void DrawMarkerNumber(QImage& image, const QFont& font, QPoint centre, const QString& number, uint32_t colour);

// Styles and paints one car on `image` (the frame picture) in `carFont`. Clears the car's
// MapHighlight under `lock` when it is painted in the pit colour. Returns the style's result; a
// caption the style or a painter sets goes to `caption`.
bool DrawCar(QImage& image, const MarkerFrame& frame, const MarkerSettings& settings, int edgeWidth,
             const QFont& carFont, TCompetitorInfo& car, int& markerSlot, std::mutex* lock, QString& caption);
