/*
 * Lists the monitors from an installed function or from Qt's screens, and answers position
 * questions from that list. The list is built afresh on each call, so changes to the screens show
 * at the next query.
 */
#include "ui/screeninfo.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace {

std::function<QList<MonitorInfo>()>& Override()
{
    static std::function<QList<MonitorInfo>()> monitors;
    return monitors;
}

} // namespace

QList<MonitorInfo> ScreenInfo::Monitors()
{
    if (Override())
        return Override()();
    QList<MonitorInfo> monitors;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        monitors.append({primary->geometry(), primary->availableGeometry()});
    // The primary screen is already in the list, so it is skipped here to avoid a duplicate.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            monitors.append({screen->geometry(), screen->availableGeometry()});
    return monitors;
}

MonitorInfo ScreenInfo::MonitorAt(const QPoint& point)
{
    const QList<MonitorInfo> monitors = Monitors();
    if (monitors.isEmpty())
        return {QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)};
    MonitorInfo nearest = monitors.first();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const MonitorInfo& monitor : monitors) {
        // A monitor that contains the point wins at once; otherwise the distance to each centre
        // decides, and the earlier monitor wins a tie.
        if (monitor.Geometry.contains(point))
            return monitor;
        const QPoint centre = monitor.Geometry.center();
        // The squares need 64 bits: a distance of 50000 pixels squares to 2500000000, beyond a
        // 32-bit int.
        const qint64 dx = centre.x() - point.x();
        const qint64 dy = centre.y() - point.y();
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = monitor;
        }
    }
    return nearest;
}

QRect ScreenInfo::Desktop()
{
    // Uniting with this null rectangle gives the other one unchanged, so without monitors the
    // result stays null.
    QRect desktop;
    for (const MonitorInfo& monitor : Monitors())
        desktop = desktop.united(monitor.Geometry);
    return desktop;
}

void ScreenInfo::SetMonitorsForTesting(std::function<QList<MonitorInfo>()> monitors)
{
    Override() = std::move(monitors);
}
