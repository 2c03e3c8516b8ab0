/*
 * Does the geometry of a scaled-down picture of the desktop, its monitors and windows.
 * LayOutDesktopPicture joins the monitors into one rectangle, picks a scale and maps every
 * rectangle with both; DragWindow goes the other way, from a moved thumbnail to a desktop
 * position. Both directions must use the same desktop and scale. The arranging functions work in
 * desktop coordinates, return new rectangles in the order given and keep each window's size.
 */
#include "app/core/desktoppicture.h"

#include "shared/rounding.h"

QRect DesktopRect(const QList<QRect>& monitors)
{
    QRect desktop;
    // Uniting with the initial null rectangle gives the other one unchanged; an empty list leaves
    // it null, which DesktopScale rejects for its zero width.
    for (const QRect& monitor : monitors)
        desktop = desktop.united(monitor);
    return desktop;
}

std::optional<double> DesktopScale(QSize image, const QRect& desktop)
{
    if (image.width() <= 0 || image.height() <= 0 || desktop.width() <= 0 || desktop.height() <= 0)
        return std::nullopt;
    const double byWidth = static_cast<double>(image.width()) / desktop.width();
    const double byHeight = static_cast<double>(image.height()) / desktop.height();
    // The smaller ratio makes both sides fit: a 400x300 image of a 1600x1000 desktop has 0.25 and
    // 0.3, and 0.25 gives a picture of 400x250.
    return byWidth < byHeight ? byWidth : byHeight;
}

QPoint MapToPicture(const QPoint& desktopPoint, const QRect& desktop, double scale)
{
    // The desktop's left and top can be negative, with a monitor left of or above the origin: for
    // left -1920 and scale 0.1, x 0 lands at 192. Subtracting as double avoids integer overflow.
    return {RoundToInt((static_cast<double>(desktopPoint.x()) - desktop.left()) * scale),
            RoundToInt((static_cast<double>(desktopPoint.y()) - desktop.top()) * scale)};
}

QRect MapRectToPicture(const QRect& desktopRect, const QRect& desktop, double scale)
{
    const QPoint topLeft = MapToPicture(desktopRect.topLeft(), desktop, scale);
    // The far corner is left + width and top + height, as QRect::bottomRight() lies one pixel
    // short. Mapping corners instead of sizes rounds a shared edge once, so adjoining monitors
    // meet without gap or overlap.
    const QPoint bottomRight = MapToPicture(
        {desktopRect.left() + desktopRect.width(), desktopRect.top() + desktopRect.height()}, desktop, scale);
    return {topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())};
}

QString WindowManagerCaption(const QRect& desktop)
{
    return QStringLiteral("Window Manager (Beta) Desktop:%1x%2 (%3,%4)")
        .arg(desktop.width())
        .arg(desktop.height())
        .arg(desktop.left())
        .arg(desktop.top());
}

QPoint MonitorLabelPosition(const QRect& pictureRect)
{
    // QRect::right() would be one less than this edge. For left 10 and width 5 the label's x is 10
    // + 5 / 2 = 12.
    const int right = pictureRect.left() + pictureRect.width();
    const int bottom = pictureRect.top() + pictureRect.height();
    return {pictureRect.left() + (right - pictureRect.left()) / 2,
            pictureRect.top() + (bottom - pictureRect.top()) / 2};
}

DesktopPicture LayOutDesktopPicture(QSize image, const QList<QRect>& monitors, const QList<QRect>& windows,
                                    double previousScale)
{
    DesktopPicture picture;
    picture.Scale = previousScale;
    picture.Desktop = DesktopRect(monitors);
    const std::optional<double> scale = DesktopScale(image, picture.Desktop);
    // Without a usable scale the caller gets its previous scale back, with Valid not set and no
    // caption or rectangles filled in.
    if (monitors.isEmpty() || !scale)
        return picture;
    picture.Valid = true;
    picture.Scale = *scale;
    picture.Caption = WindowManagerCaption(picture.Desktop);
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        PictureMonitor monitor;
        monitor.Rect = MapRectToPicture(monitors[i], picture.Desktop, picture.Scale);
        monitor.Label = MonitorLabelPosition(monitor.Rect);
        // Numbers start at 0 and follow the order of the monitor list.
        monitor.Number = static_cast<int>(i);
        picture.Monitors.append(monitor);
    }
    for (const QRect& window : windows)
        picture.Windows.append(MapRectToPicture(window, picture.Desktop, picture.Scale));
    return picture;
}

std::optional<DraggedWindow> DragWindow(const QPoint& thumbnailTopLeft, const QPoint& start, const QPoint& end,
                                        bool leftButton, double scale, const QRect& desktop)
{
    // A click without movement is no drag. The negated comparison also stops a NaN scale, and zero
    // must not reach the divisions below.
    if (!leftButton || end == start || !(scale > 0.0))
        return std::nullopt;
    DraggedWindow moved;
    moved.Thumbnail = thumbnailTopLeft + (end - start);
    // Inverts MapToPicture: thumbnail x 192 at scale 0.1 with left -1920 gives 1920 - 1920 = 0. At
    // that scale one picture pixel moves the window by 10 desktop pixels.
    moved.Window = {RoundToInt(moved.Thumbnail.x() / scale) + desktop.left(),
                    RoundToInt(moved.Thumbnail.y() / scale) + desktop.top()};
    return moved;
}

QList<QRect> CascadeWindows(const QList<QRect>& windows, const QRect& desktop)
{
    QList<QRect> placed;
    for (qsizetype j = 0; j < windows.size(); ++j) {
        const int step = 50 * static_cast<int>(j);
        placed.append(QRect(QPoint(desktop.left() + step, desktop.top() + step), windows[j].size()));
    }
    return placed;
}

QList<QRect> StackWindows(const QList<QRect>& windows, const QRect& desktop)
{
    QList<QRect> placed;
    if (windows.isEmpty())
        return placed;
    // The empty list has returned already, so this cannot divide by zero. The division drops the
    // remainder: 1080 over 7 windows gives steps of 154. Only the top changes, so windows taller
    // than a step overlap.
    const int height = desktop.height() / static_cast<int>(windows.size());
    for (qsizetype j = 0; j < windows.size(); ++j)
        placed.append(
            QRect(QPoint(windows[j].left(), desktop.top() + height * static_cast<int>(j)), windows[j].size()));
    return placed;
}

QList<QRect> CenterWindows(const QList<QRect>& windows, const QRect& desktop)
{
    QList<QRect> placed;
    // A window larger than the desktop gets a negative offset and sticks out equally on both
    // sides: width 1200 on 1000 gives -100.
    for (const QRect& window : windows)
        placed.append(QRect(QPoint(desktop.left() + (desktop.width() - window.width()) / 2,
                                   desktop.top() + (desktop.height() - window.height()) / 2),
                            window.size()));
    return placed;
}

int RefreshIntervalFromAnswer(const std::optional<QString>& answer, int current)
{
    if (!answer)
        return current;
    bool ok = false;
    const int interval = answer->trimmed().toInt(&ok);
    // Text that is no number, a value beyond int and anything below 1 keep the current interval; "
    // 5 " is taken as 5.
    return ok && interval >= 1 ? interval : current;
}
