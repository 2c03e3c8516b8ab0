/*
 * Turns a single point about a centre by handing it to a one-off PointRotation.
 */
#include "shared/pointrotation.h"

QPoint RotatePointXY(int x, int y, double angle, int centreX, int centreY)
{
    return PointRotation(angle, centreX, centreY)(x, y);
}

QPoint RotatePoint(QPoint point, double angle, QPoint centre)
{
    return RotatePointXY(point.x(), point.y(), angle, centre.x(), centre.y());
}
