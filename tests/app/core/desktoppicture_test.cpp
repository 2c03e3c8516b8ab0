/*
 * Checks the geometry behind a small picture of the desktop with numbers worked out by hand.
 * LayOutDesktopPicture fits the rectangle around all monitors into an image and yields the scale;
 * MapToPicture takes desktop points to the picture with it, and DragWindow goes the opposite way.
 * The arranging functions work in desktop coordinates and need no scale. Rounding differs between
 * them, to even when mapping and towards zero when halving, and many inputs are chosen to tell the
 * two apart.
 */
#include <gtest/gtest.h>

#include "app/core/desktoppicture.h"

namespace {

const QRect FullHd(0, 0, 1920, 1080);

// Left, top, right (left + width) and bottom (top + height) of a picture rectangle.
QList<int> Edges(const QRect& rect)
{
    // QRect::right() and bottom() lie one short of left + width and top + height: a picture 599
    // wide from 0 has right() 598. Adding the size gives edges that neighbouring monitors share.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

} // namespace

TEST(DesktopPicture, LaysOutMonitorsAndWindowsOnThePicture)
{
    struct Case
    {
        const char* name;
        QList<QRect> monitors;
        QList<QRect> windows;
        double scale;
        QString caption;
        QList<QList<int>> monitorEdges;
        QList<QList<int>> windowEdges;
    };
    // The scale is the smaller of the width and height ratios: 337/1080 = 0.312 beats 635/1920 =
    // 0.331 for one monitor, while two side by side are limited by 635/3840. Corners are mapped,
    // not sizes: the window's bottom is (200 + 600) x 0.312 = 249.6, so 250, whereas a rounded top
    // of 62 plus a rounded height of 187 would give 249. Monitors keep their list order, so the
    // primary stays number 0 even when it is drawn on the right.
    const Case cases[] = {
        {"one monitor",
         {FullHd},
         {QRect(100, 200, 800, 600)},
         337.0 / 1080.0,
         QStringLiteral("Window Manager (Beta) Desktop:1920x1080 (0,0)"),
         {{0, 0, 599, 337}},
         {{31, 62, 281, 250}}},
        {"two side by side",
         {FullHd, QRect(1920, 0, 1920, 1080)},
         {},
         635.0 / 3840.0,
         QStringLiteral("Window Manager (Beta) Desktop:3840x1080 (0,0)"),
         {{0, 0, 318, 179}, {318, 0, 635, 179}},
         {}},
        {"second monitor left of the primary",
         {FullHd, QRect(-1920, 0, 1920, 1080)},
         {QRect(-1920, 0, 100, 100)},
         635.0 / 3840.0,
         QStringLiteral("Window Manager (Beta) Desktop:3840x1080 (-1920,0)"),
         {{318, 0, 635, 179}, {0, 0, 318, 179}},
         {{0, 0, 17, 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopPicture picture = LayOutDesktopPicture(QSize(635, 337), c.monitors, c.windows, 1.0);
        ASSERT_TRUE(picture.Valid);
        EXPECT_DOUBLE_EQ(picture.Scale, c.scale);
        EXPECT_EQ(picture.Caption, c.caption);
        // The sizes must match before the loop indexes both lists.
        ASSERT_EQ(picture.Monitors.size(), c.monitorEdges.size());
        for (qsizetype i = 0; i < picture.Monitors.size(); ++i) {
            EXPECT_EQ(picture.Monitors[i].Number, i);
            EXPECT_EQ(Edges(picture.Monitors[i].Rect), c.monitorEdges[i]);
        }
        ASSERT_EQ(picture.Windows.size(), c.windowEdges.size());
        for (qsizetype i = 0; i < picture.Windows.size(); ++i)
            EXPECT_EQ(Edges(picture.Windows[i]), c.windowEdges[i]);
    }
}

TEST(DesktopPicture, NoMonitorOrNoImageAreaKeepsTheScale)
{
    for (const QSize image : {QSize(0, 337), QSize(635, 0), QSize(0, 0)}) {
        // The last argument is the scale in use so far; it comes back unchanged when nothing can
        // be laid out.
        const DesktopPicture picture = LayOutDesktopPicture(image, {FullHd}, {QRect(0, 0, 10, 10)}, 0.5);
        EXPECT_FALSE(picture.Valid);
        EXPECT_EQ(picture.Scale, 0.5);
        EXPECT_TRUE(picture.Monitors.isEmpty());
        EXPECT_TRUE(picture.Windows.isEmpty());
    }
    const DesktopPicture none = LayOutDesktopPicture(QSize(635, 337), {}, {QRect(0, 0, 10, 10)}, 0.25);
    EXPECT_FALSE(none.Valid);
    EXPECT_EQ(none.Scale, 0.25);
    EXPECT_TRUE(none.Windows.isEmpty());
    EXPECT_FALSE(DesktopScale(QSize(635, 337), QRect()).has_value());
}

TEST(DesktopPicture, MappingRoundsHalvesToEven)
{
    // 5 x 0.5 = 2.5 goes to 2, 7 x 0.5 = 3.5 to 4; the desktop's corner is subtracted first.
    EXPECT_EQ(MapToPicture(QPoint(5, 7), QRect(0, 0, 100, 100), 0.5), QPoint(2, 4));
    EXPECT_EQ(MapToPicture(QPoint(-95, -93), QRect(-100, -100, 200, 200), 0.5), QPoint(2, 4));
}

TEST(DesktopPicture, MonitorNumberSitsAtTheCentreHalvedTowardsZero)
{
    EXPECT_EQ(MonitorLabelPosition(QRect(0, 0, 599, 337)), QPoint(299, 168));
    // Half of 317 is cut to 158, and 318 + 158 = 476; half of 179 is cut to 89.
    EXPECT_EQ(MonitorLabelPosition(QRect(318, 0, 317, 179)), QPoint(476, 89));
}

TEST(DesktopPicture, LeftButtonDragMovesTheWindowByTheScaledWay)
{
    const QRect desktop(0, 0, 1920, 1080);
    // Thumbnail at (10, 20) on a 0.25 picture: its window is at (40, 80); 10 px right is 40 px.
    const std::optional<DraggedWindow> moved =
        DragWindow(QPoint(10, 20), QPoint(5, 5), QPoint(15, 5), true, 0.25, desktop);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->Thumbnail, QPoint(20, 20));
    EXPECT_EQ(moved->Window, QPoint(80, 80));
    // The desktop's corner is added back.
    const std::optional<DraggedWindow> left =
        DragWindow(QPoint(0, 0), QPoint(0, 0), QPoint(4, 4), true, 0.25, QRect(-1920, -10, 3840, 1090));
    ASSERT_TRUE(left.has_value());
    // 4 px at 0.25 are 16 on the desktop: -1920 + 16 = -1904 and -10 + 16 = 6.
    EXPECT_EQ(left->Window, QPoint(-1904, 6));
    EXPECT_FALSE(DragWindow(QPoint(10, 20), QPoint(5, 5), QPoint(15, 5), false, 0.25, desktop).has_value());
    // Going back to the desktop divides by the scale, so 0 gives no result. In the click below, 31
    // / 0.312 is about 99.3, which would shift a window that stands at 100.
    EXPECT_FALSE(DragWindow(QPoint(10, 20), QPoint(5, 5), QPoint(15, 5), true, 0.0, desktop).has_value());
    // A click: the rounding back to the desktop would nudge the window, so nothing moves.
    EXPECT_FALSE(DragWindow(QPoint(31, 62), QPoint(5, 5), QPoint(5, 5), true, 337.0 / 1080.0, desktop).has_value());
}

TEST(DesktopPicture, ArrangesCascadeStackAndCenter)
{
    const QRect desktop(0, 0, 1920, 1080);
    const QList<QRect> windows = {QRect(300, 400, 800, 600), QRect(10, 10, 401, 301), QRect(-5, 7, 200, 100)};

    // Each window goes 50 further right and down than the one before, starting at the desktop's
    // own corner, and keeps its size.
    const QList<QRect> cascade = CascadeWindows(windows, QRect(-1920, 10, 3840, 1080));
    ASSERT_EQ(cascade.size(), 3);
    EXPECT_EQ(cascade[0], QRect(-1920, 10, 800, 600));
    EXPECT_EQ(cascade[1], QRect(-1870, 60, 401, 301));
    EXPECT_EQ(cascade[2], QRect(-1820, 110, 200, 100));

    // The height is shared out evenly, 1080 / 3 = 360 per window, and only the top changes; left
    // and size stay.
    const QList<QRect> stack = StackWindows(windows, desktop);
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack[0], QRect(300, 0, 800, 600));
    EXPECT_EQ(stack[1], QRect(10, 360, 401, 301));
    EXPECT_EQ(stack[2], QRect(-5, 720, 200, 100));
    // 1081 / 2 is 540 as a whole number.
    const QList<QRect> two = StackWindows(windows.mid(0, 2), QRect(0, 5, 1920, 1081));
    EXPECT_EQ(two[1].top(), 545);
    EXPECT_TRUE(StackWindows({}, desktop).isEmpty());

    // Both axes take half the leftover space. For the oversized window that is (1920 - 1923) / 2 =
    // -1, where rounding down would give -2.
    const QList<QRect> center = CenterWindows(windows, desktop);
    ASSERT_EQ(center.size(), 3);
    EXPECT_EQ(center[0], QRect(560, 240, 800, 600));
    // (1920 - 401) / 2 = 759, (1080 - 301) / 2 = 389: integer halves.
    EXPECT_EQ(center[1], QRect(759, 389, 401, 301));
    // A window larger than the desktop: the negative half is truncated towards zero.
    EXPECT_EQ(CenterWindows({QRect(0, 0, 1923, 1083)}, desktop).first(), QRect(-1, -1, 1923, 1083));
}

TEST(DesktopPicture, RefreshRateAnswerMustBeAWholeNumber)
{
    struct Case
    {
        std::optional<QString> answer;
        int interval;
    };
    // Blanks around the number are accepted. A fraction, a word, an empty or cancelled answer, and
    // also 0 or a negative number, leave the current 1000.
    const Case cases[] = {
        {QStringLiteral("250"), 250},   {QStringLiteral("  2000 "), 2000}, {QStringLiteral("1.5"), 1000},
        {QStringLiteral("fast"), 1000}, {QStringLiteral(""), 1000},        {std::nullopt, 1000},
        {QStringLiteral("0"), 1000},    {QStringLiteral("-5"), 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefreshIntervalFromAnswer(c.answer, 1000), c.interval)
            << c.answer.value_or(QStringLiteral("cancel")).toStdString();
}
