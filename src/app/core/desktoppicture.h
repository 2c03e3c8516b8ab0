#pragma once

// The window manager's computing half: the scaled picture of the desktop (the factor, the mapping of
// desktop points, the monitors' rectangles and labels, the caption), moving a window by dragging its
// thumbnail, and the arrangements "Cascade", "Stack" and "Center". Plain functions over lists of
// monitor and window rectangles; the desktop is the bounding rectangle of all monitors.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The bounding rectangle of the monitors; an empty rectangle when there are none.
QRect DesktopRect(const QList<QRect>& monitors);

// The desktop-to-picture factor: the smaller of image width / desktop width and image height /
// desktop height. None when the image or the desktop has no area (the caller keeps its factor).
std::optional<double> DesktopScale(QSize image, const QRect& desktop);

// A desktop point in picture coordinates: round((x - DesktopLeft) * scale), round((y - DesktopTop) *
// scale), rounded with the program's rule (halves to even).
QPoint MapToPicture(const QPoint& desktopPoint, const QRect& desktop, double scale);

// A desktop rectangle in picture coordinates: both corners mapped, the right and bottom edges being
// left + width and top + height (the rectangle covers [left, right) x [top, bottom)).
QRect MapRectToPicture(const QRect& desktopRect, const QRect& desktop, double scale);

// "Window Manager (Beta) Desktop:" W "x" H " (" L "," T ")".
QString WindowManagerCaption(const QRect& desktop);

// Where a monitor's number is written: its top-left corner at the picture rectangle's centre, each
// half taken as a whole-number division truncated towards zero.
QPoint MonitorLabelPosition(const QRect& pictureRect);

// One monitor of the picture.
struct PictureMonitor
{
    QRect Rect; // picture coordinates
    QPoint Label;
    int Number = 0;
};

// The picture of one refresh: valid when there is a desktop and an image with area.
struct DesktopPicture
{
    bool Valid = false;
    double Scale = 0.0; // the factor in use (the previous one when not valid)
    QRect Desktop;
    QString Caption;
    QList<PictureMonitor> Monitors;
    QList<QRect> Windows; // the windows' rectangles in picture coordinates, in the order given
};

// Lays out the picture of the monitors and windows (desktop coordinates) on an image of that size.
// With no monitor or an image without area nothing is laid out and `previousScale` stays.
DesktopPicture LayOutDesktopPicture(QSize image, const QList<QRect>& monitors, const QList<QRect>& windows,
                                    double previousScale);

// A thumbnail dragged from `start` to `end` (thumbnail coordinates): where the thumbnail and its
// window go. The thumbnail moves by the mouse's way; the window is placed at its thumbnail's
// position divided by the scale (rounded) plus the desktop's corner. None for any button but the
// left one, for a release where the button was pressed (a click moves nothing), or without a usable
// scale.
struct DraggedWindow
{
    QPoint Thumbnail;
    QPoint Window;
};
std::optional<DraggedWindow> DragWindow(const QPoint& thumbnailTopLeft, const QPoint& start, const QPoint& end,
                                        bool leftButton, double scale, const QRect& desktop);

// "Cascade": window j (from 0) at the desktop's corner plus 50 x j in both directions, sizes kept.
QList<QRect> CascadeWindows(const QList<QRect>& windows, const QRect& desktop);
// "Stack": window j at top DesktopTop + (DesktopHeight / n) x j (whole-number division); left and
// size kept.
QList<QRect> StackWindows(const QList<QRect>& windows, const QRect& desktop);
// "Center": every window centred on the desktop, each half a whole-number division truncated
// towards zero; sizes kept.
QList<QRect> CenterWindows(const QList<QRect>& windows, const QRect& desktop);

// The answer to "Refresh Rate" / "ms between updates": the trimmed text as a whole number of at
// least 1 ms becomes the interval; anything else, or a cancel (none), keeps `current`.
int RefreshIntervalFromAnswer(const std::optional<QString>& answer, int current);
