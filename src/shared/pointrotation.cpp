#include "shared/pointrotation.h"

#include <cmath>
#include <cstdint>

#include "shared/rounding.h"

QPoint RotatePointXY(int x, int y, double angle, int centreX, int centreY)
{
    // Differences in 64 bits: two ints apart may not fit one.
    const double dx = static_cast<double>(int64_t{x} - centreX);
    const double dy = static_cast<double>(int64_t{y} - centreY);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPoint(RoundToInt(dx * c + dy * s + centreX), RoundToInt(dy * c - dx * s + centreY));
}

QPoint RotatePoint(QPoint point, double angle, QPoint centre)
{
    return RotatePointXY(point.x(), point.y(), angle, centre.x(), centre.y());
}
