#pragma once

#include "shared/rounding.h"

#include <QPoint>

#include <cmath>
#include <cstdint>

// Rotates a point about a centre by `angle` radians (a positive angle turns clockwise on a y-up
// plane: (10, 0) by pi/2 about the origin gives (0, -10)); the coordinates are rounded to the
// nearest integer, an exact half to the even one. The track map and its legend turn with it.
QPoint RotatePointXY(int x, int y, double angle, int centreX, int centreY);
QPoint RotatePoint(QPoint point, double angle, QPoint centre);

// One rotation for many points (a whole map outline): the angle's cosine and sine are taken once;
// each point turns to exactly what RotatePointXY gives it.
class PointRotation
{
public:
    PointRotation(double angle, int centreX, int centreY)
        : c_(std::cos(angle)), s_(std::sin(angle)), centreX_(centreX), centreY_(centreY)
    {
    }

    QPoint operator()(int x, int y) const
    {
        // Differences in 64 bits: two ints apart may not fit one.
        const double dx = static_cast<double>(int64_t{x} - centreX_);
        const double dy = static_cast<double>(int64_t{y} - centreY_);
        return QPoint(RoundToInt(dx * c_ + dy * s_ + centreX_), RoundToInt(dy * c_ - dx * s_ + centreY_));
    }

private:
    double c_;
    double s_;
    int centreX_;
    int centreY_;
};
