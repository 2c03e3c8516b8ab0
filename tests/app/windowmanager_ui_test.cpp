/*
 * Exercises the window manager, which draws a scaled picture of the desktop with a thumbnail for
 * each window and lets the user move, toggle and select windows through it. ManagerKit starts the
 * program on a made-up monitor layout, so positions and scale do not depend on the real screen.
 * Tests show a StubWindow, open the manager, wait for the stub's thumbnail and send mouse events
 * to it, then check the stub itself. The monitor layout and window factories are shared by the
 * process and reset after each test.
 */
#include <gtest/gtest.h>

#include "app/core/desktoppicture.h"
#include "app/windowmanagement.h"
#include "app/windowmanager.h"
#include "programkit.h"
#include "support/testsupport.h"
#include "ui/screeninfo.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>

namespace {

// A window of the program that counts how often it was painted (a grab paints it).
class StubWindow : public QWidget
{
public:
    // Without a parent the stub is a top-level window. Its object name is the caption it gets in
    // the manager's window menu.
    StubWindow(const QString& name, const QRect& geometry)
    {
        setObjectName(name);
        setGeometry(geometry);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Counting here reveals grabs as well as ordinary painting, so an unchanged count proves
        // that no grab took place.
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkBlue);
    }
};

QList<MonitorInfo> Monitors(const QList<QRect>& rects)
{
    // Both rectangles of a monitor are the same, so a test needs to give only one per monitor.
    QList<MonitorInfo> monitors;
    for (const QRect& rect : rects)
        monitors.append({rect, rect});
    return monitors;
}

// The program with its window manager in place of the placeholder, on one full-HD monitor.
struct ManagerKit : ProgramKit
{
    ManagerKit()
    {
        // The monitors and the factory are set before Start, so that the manager is created with
        // them in place.
        SetMonitors({QRect(0, 0, 1920, 1080)});
        RegisterWindowManager();
        started = Start([this](TfrmMain& m) { InstallWindowManagement(m, *windows); });
        manager = qobject_cast<TfrmWindowManager*>(windows->Find(QStringLiteral("frmWindowManager")));
    }
    ~ManagerKit()
    {
        // Puts the real monitors back, since a layout left behind would reach later tests in the
        // same process.
        ScreenInfo::SetMonitorsForTesting(nullptr);
        WindowSet::ClearFactories();
    }

    static void SetMonitors(const QList<QRect>& rects)
    {
        // The list is captured by value because the function is called long after the argument is
        // gone.
        ScreenInfo::SetMonitorsForTesting([rects] { return Monitors(rects); });
    }
    // "Window Manager" (Alt+W) in the main window, then the first picture.
    void Open() const
    {
        main->Item(QStringLiteral("mnuWindowManager"))->trigger();
        // A failed assertion here leaves only Open and not the calling test, which then fails at
        // its own checks.
        ASSERT_TRUE(WaitFor([this] { return manager->isVisible() && !manager->Picture().isNull(); }));
    }
    // The stub's thumbnail once the picture shows it.
    WindowThumbnail* ThumbnailOf(const QWidget* window) const
    {
        // Refreshing on every poll avoids waiting for the manager's timer. The result of the wait
        // is ignored, so after a timeout the returned pointer may be null and callers have to
        // assert it.
        WaitFor([&] {
            manager->RefreshDisplay();
            WindowThumbnail* thumbnail = manager->ThumbnailOf(window);
            return thumbnail && thumbnail->isVisible();
        });
        return manager->ThumbnailOf(window);
    }
    QStringList WindowItems() const
    {
        QStringList captions;
        for (const QAction* item : manager->mnuWindows->actions())
            captions.append(item->text());
        return captions;
    }

    bool started = false;
    TfrmWindowManager* manager = nullptr;
};

} // namespace

TEST(WindowManager, HiddenManagerPaintsNothingAndGrabsNoWindow)
{
    ManagerKit kit;
    ASSERT_TRUE(kit.started);
    ASSERT_TRUE(kit.manager);
    StubWindow stub(QStringLiteral("StubHidden"), QRect(100, 200, 800, 600));
    stub.show();
    ASSERT_TRUE(WaitFor([&] { return stub.paints > 0; }));

    // The stub has been painted by the system already, so only the difference from this count
    // matters.
    const int paints = stub.paints;
    kit.manager->RefreshDisplay();
    EXPECT_EQ(stub.paints, paints);
    EXPECT_TRUE(kit.manager->Picture().isNull());
    EXPECT_TRUE(kit.manager->Thumbnails().isEmpty());
    EXPECT_EQ(kit.manager->windowTitle(), QStringLiteral("Window Manager"));
    EXPECT_FALSE(kit.manager->tmrRefreshDisplay.isActive());

    // Shown, it pictures the desktop and grabs the stub for its thumbnail; a monitor left of the
    // primary one moves the desktop's corner.
    ManagerKit::SetMonitors({QRect(0, 0, 1920, 1080), QRect(-1920, 0, 1920, 1080)});
    kit.Open();
    EXPECT_TRUE(kit.manager->tmrRefreshDisplay.isActive());
    // Two monitors of 1920 side by side give 3840, and the corner is at -1920 because the second
    // one lies left of the primary.
    EXPECT_EQ(kit.manager->windowTitle(), QStringLiteral("Window Manager (Beta) Desktop:3840x1080 (-1920,0)"));
    WindowThumbnail* thumbnail = kit.ThumbnailOf(&stub);
    ASSERT_TRUE(thumbnail);
    // The count has grown since the manager was opened, in keeping with the stub being grabbed for
    // its thumbnail.
    EXPECT_GT(stub.paints, paints);
    EXPECT_EQ(thumbnail->geometry(),
              MapRectToPicture(stub.frameGeometry(), QRect(-1920, 0, 3840, 1080), kit.manager->Scale));
    // The left monitor starts at picture x = 0 and is silver; the ground beyond the desktop is black.
    const QImage& picture = kit.manager->Picture();
    EXPECT_EQ(picture.pixelColor(5, 20), QColor(192, 192, 192));
    // The picture is higher than the scaled desktop, so its lowest rows lie outside both monitors.
    EXPECT_EQ(picture.pixelColor(5, picture.height() - 2), QColor(Qt::black));

    kit.manager->hide();
    EXPECT_FALSE(kit.manager->tmrRefreshDisplay.isActive());
}

TEST(WindowManager, LeftDragMovesTheWindowAndRightDragNothing)
{
    ManagerKit kit;
    ASSERT_TRUE(kit.started);
    StubWindow stub(QStringLiteral("StubDragged"), QRect(100, 200, 800, 600));
    stub.show();
    kit.Open();
    WindowThumbnail* thumbnail = kit.ThumbnailOf(&stub);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(kit.manager->windowTitle(), QStringLiteral("Window Manager (Beta) Desktop:1920x1080 (0,0)"));
    const QPoint before = stub.pos();

    // The right button travels the same 20 by 10 pixels as the left drag below, so only the button
    // makes the difference.
    QTest::mousePress(thumbnail, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(thumbnail, Qt::RightButton, {}, QPoint(25, 15));
    EXPECT_EQ(stub.pos(), before);
    // A click without a move leaves the window where it is.
    QTest::mousePress(thumbnail, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(thumbnail, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(stub.pos(), before);

    const QPoint thumbnailBefore = thumbnail->pos();
    // The expected position comes from the same calculation, fed with the thumbnail's place, the
    // press and release points, the scale and the desktop.
    const std::optional<DraggedWindow> expected =
        DragWindow(thumbnailBefore, QPoint(5, 5), QPoint(25, 15), true, kit.manager->Scale, QRect(0, 0, 1920, 1080));
    ASSERT_TRUE(expected.has_value());
    QTest::mousePress(thumbnail, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(thumbnail, Qt::LeftButton, {}, QPoint(25, 15));
    // The thumbnail moves by the mouse distance: 25 - 5 = 20 across and 15 - 5 = 10 down.
    EXPECT_EQ(thumbnail->pos(), thumbnailBefore + QPoint(20, 10));
    EXPECT_TRUE(WaitFor([&] { return stub.pos() == expected->Window; })) << stub.pos().x() << "," << stub.pos().y();
    // About 20 / 0.312 = 64 px right and 32 px down.
    EXPECT_NEAR(stub.pos().x() - before.x(), 64, 2);
    // 10 / 0.312 is about 32. The 2 pixels of tolerance allow for rounding between picture and
    // desktop.
    EXPECT_NEAR(stub.pos().y() - before.y(), 32, 2);
}

TEST(WindowManager, DoubleClickTogglesFullScreenThenSizeableAtTheSameSize)
{
    ManagerKit kit;
    ASSERT_TRUE(kit.started);
    StubWindow stub(QStringLiteral("StubFull"), QRect(100, 100, 400, 300));
    stub.show();
    kit.Open();
    WindowThumbnail* thumbnail = kit.ThumbnailOf(&stub);
    ASSERT_TRUE(thumbnail);

    QTest::mouseDClick(thumbnail, Qt::LeftButton, {}, QPoint(3, 3));
    // Qt hides a window when its flags change, so the toggle is complete only once the stub is
    // visible again, frameless and as large as the monitor.
    ASSERT_TRUE(WaitFor([&] {
        return !kit.manager->Toggling() && stub.windowFlags().testFlag(Qt::FramelessWindowHint) &&
               stub.geometry() == QRect(0, 0, 1920, 1080) && stub.isVisible();
    })) << stub.geometry().width()
        << "x" << stub.geometry().height();

    // The thumbnail is looked up again, so that no pointer from before the toggle is used.
    thumbnail = kit.ThumbnailOf(&stub);
    ASSERT_TRUE(thumbnail);
    QTest::mouseDClick(thumbnail, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(WaitFor([&] {
        return !kit.manager->Toggling() && !stub.windowFlags().testFlag(Qt::FramelessWindowHint) && stub.isVisible();
    }));
    // Only the frame comes back. The window keeps the monitor's size and does not return to its
    // 400 by 300.
    EXPECT_EQ(stub.size(), QSize(1920, 1080));
}

TEST(WindowManager, WindowsMenuKeepsTheItemOfAClosedWindowAndSelectingItDoesNothing)
{
    ManagerKit kit;
    ASSERT_TRUE(kit.started);
    // Allocated on the heap so that it can be destroyed in the middle of the test, while the
    // manager is open.
    auto* gone = new StubWindow(QStringLiteral("StubGone"), QRect(50, 50, 300, 200));
    StubWindow kept(QStringLiteral("StubKept"), QRect(600, 50, 300, 200));
    gone->show();
    kept.show();
    kit.Open();
    ASSERT_TRUE(kit.ThumbnailOf(gone));
    ASSERT_TRUE(kit.ThumbnailOf(&kept));
    EXPECT_TRUE(kit.WindowItems().contains(QStringLiteral("StubGone")));

    delete gone;
    // The refresh runs after the window is gone and has to cope with that. Its menu item stays,
    // and selecting the name finds nothing to flash.
    kit.manager->RefreshDisplay();
    EXPECT_TRUE(kit.WindowItems().contains(QStringLiteral("StubGone")));
    kit.manager->SelectWIndow(QStringLiteral("Stub&Gone"));
    EXPECT_FALSE(kit.manager->Flashing());

    // A window that is still there comes back from the minimised state and its thumbnail flashes,
    // ending visible.
    kept.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return kept.isMinimized(); }));
    for (QAction* item : kit.manager->mnuWindows->actions())
        if (item->text() == QLatin1String("StubKept"))
            item->trigger();
    // Triggering the item acts at once, so the restored state and the start of the flashing are
    // checked without waiting.
    EXPECT_FALSE(kept.isMinimized());
    EXPECT_TRUE(kit.manager->Flashing());
    ASSERT_TRUE(WaitFor([&] { return !kit.manager->Flashing(); }));
    WindowThumbnail* thumbnail = kit.manager->ThumbnailOf(&kept);
    ASSERT_TRUE(thumbnail);
    EXPECT_TRUE(thumbnail->isVisible());
}

TEST(WindowManager, RefreshDisplayAsksTheIntervalAndKeepsItOnABadAnswer)
{
    ManagerKit kit;
    ASSERT_TRUE(kit.started);
    kit.Open();
    QAction* item = kit.manager->mnuRefreshDisplay;
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(kit.manager->tmrRefreshDisplay.interval(), 1000);

    // The inputs are the answers the fake dialog will give. The blanks around 250 must not make it
    // a bad number.
    kit.dialogs.inputs = {QStringLiteral(" 250 ")};
    item->trigger();
    EXPECT_TRUE(kit.dialogs.questions.contains(QStringLiteral("ms between updates")));
    EXPECT_EQ(kit.manager->tmrRefreshDisplay.interval(), 250);
    EXPECT_TRUE(kit.manager->tmrRefreshDisplay.isActive());
    // Each trigger flips the item: switching it on asks for the interval and starts the timer,
    // switching it off stops the timer.
    item->trigger();
    EXPECT_FALSE(kit.manager->tmrRefreshDisplay.isActive());

    kit.dialogs.inputs = {QStringLiteral("fast")};
    item->trigger();
    // "fast" is not a number, so the former 250 stays and the timer runs again with it.
    EXPECT_EQ(kit.manager->tmrRefreshDisplay.interval(), 250);
    EXPECT_TRUE(kit.manager->tmrRefreshDisplay.isActive());
    item->trigger();
    // Cancelled.
    kit.dialogs.inputs.clear();
    // With no answer queued the question counts as cancelled, which also leaves the interval at
    // 250.
    item->trigger();
    EXPECT_EQ(kit.manager->tmrRefreshDisplay.interval(), 250);
}
