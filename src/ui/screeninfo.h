#pragma once

// The monitors as the windows see them: each one's full rectangle and work area (without panels
// and docks). Tests install monitors of their own; otherwise the desktop's screens are read.

#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

struct MonitorInfo
{
    QRect Geometry;
    QRect WorkArea;
};

class ScreenInfo
{
public:
    // The monitors, the primary one first.
    static QList<MonitorInfo> Monitors();
    // The monitor nearest to a point (the primary one when there are none).
    static MonitorInfo MonitorAt(const QPoint& point);
    // The union of every monitor's rectangle.
    static QRect Desktop();

    // Replaces the desktop's monitors (a null function gives the real ones back).
    static void SetMonitorsForTesting(std::function<QList<MonitorInfo>()> monitors);
};
