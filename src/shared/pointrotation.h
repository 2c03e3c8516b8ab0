#pragma once

#include <QPoint>

// Rotates a point about a centre by `angle` radians (a positive angle turns clockwise on a y-up
// plane: (10, 0) by pi/2 about the origin gives (0, -10)); the coordinates are rounded to the
// nearest integer, an exact half to the even one. The track map and its legend turn with it.
QPoint RotatePointXY(int x, int y, double angle, int centreX, int centreY);
QPoint RotatePoint(QPoint point, double angle, QPoint centre);
