// Where the program's windows open: floating windows beside the main window, clear of its menu
// bar and on the screen; questions on top of every stay-on-top window, parented to the window the
// user acted in.

#include "app/installedprogram.h"
#include "app/mainwindow.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/windowplacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

QRect ScreenAreaOf(const QWidget& window)
{
    const QScreen* screen = QGuiApplication::screenAt(window.frameGeometry().center());
    return (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
}

// The main window's menu bar on screen.
QRect MainMenuBarOnScreen(TfrmMain& main)
{
    const QMenuBar* bar = main.menuBar();
    return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
}

// The program's window of that object name (a timing window is named after its slot, "F7_0").
QWidget* ProgramWindow(TfrmMain&, const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == name && qobject_cast<QMainWindow*>(widget))
            return widget;
    return nullptr;
}

// What a question showed while it was open: its caption, whether it was the active window, stayed
// on top (in the window system too), had `owner` as its parent and lay on the screen.
struct QuestionAsSeen
{
    QString Caption;
    bool Active = false;
    bool OnTop = false;
    bool OwnedByActedIn = false;
    bool OnScreen = false;
};

// Looks at every question opened while it lives, then closes it (as Cancel does).
class QuestionLook
{
public:
    explicit QuestionLook(QWidget* owner) : owner_(owner)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Look(); });
        poll_.start(20);
    }
    QList<QuestionAsSeen> Seen;

private:
    void Look()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // The raise comes right after the show.
        if (++looks_ < 3)
            return;
        looks_ = 0;
        QuestionAsSeen seen;
        seen.Caption = dialog->windowTitle();
        seen.Active = QApplication::activeWindow() == dialog;
        seen.OnTop = (dialog->windowFlags() & Qt::WindowStaysOnTopHint) && dialog->windowHandle() &&
                     (dialog->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        seen.OwnedByActedIn = dialog->parentWidget() && dialog->parentWidget()->window() == owner_;
        seen.OnScreen = ScreenAreaOf(*dialog).contains(dialog->frameGeometry());
        Seen << seen;
        dialog->reject();
    }
    QWidget* owner_;
    QTimer poll_;
    int looks_ = 0;
};

} // namespace

// With the stay-on-top scoreboard and running order open, a question of the main window's Print
// Setup and one of the scoreboard's own Top Row open on top of them, each parented to the window
// the user acted in, active, and on the screen; an error box with no window active opens over the
// main window, on top as well.
TEST(WindowPlacement, AQuestionOpensAboveTheStayOnTopWindowsParentedToTheWindowActedIn)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    PressInMain(main, Qt::Key_F7);
    PressInMain(main, Qt::Key_F9);
    QWidget* scoreboard = ProgramWindow(main, QStringLiteral("F7_0"));
    QWidget* runningOrder = ProgramWindow(main, QStringLiteral("frmRunningOrder"));
    ASSERT_NE(scoreboard, nullptr);
    ASSERT_NE(runningOrder, nullptr);
    ASSERT_TRUE(scoreboard->isVisible());
    ASSERT_TRUE(runningOrder->isVisible());
    EXPECT_TRUE(scoreboard->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(runningOrder->windowFlags() & Qt::WindowStaysOnTopHint);
    // The real dialogs, not the test's scripted answers.
    const ScopedDialogHandlers real{DialogHandlers{}};

    {
        main.activateWindow();
        QApplication::setActiveWindow(&main);
        QuestionLook watch(&main);
        main.Item(QStringLiteral("mnuPrintSetup"))->trigger();
        ASSERT_EQ(watch.Seen.size(), 4); // the four margins in turn
        for (const QuestionAsSeen& seen : watch.Seen) {
            SCOPED_TRACE(seen.Caption.toStdString());
            EXPECT_EQ(seen.Caption, QStringLiteral("Set Print Margins"));
            EXPECT_TRUE(seen.Active);
            EXPECT_TRUE(seen.OnTop);
            EXPECT_TRUE(seen.OwnedByActedIn);
            EXPECT_TRUE(seen.OnScreen);
        }
    }
    {
        scoreboard->activateWindow();
        QApplication::setActiveWindow(scoreboard);
        QuestionLook watch(scoreboard);
        auto* topRow = scoreboard->findChild<QAction*>(QStringLiteral("mnuTopRow"));
        ASSERT_NE(topRow, nullptr);
        topRow->trigger();
        ASSERT_EQ(watch.Seen.size(), 1);
        EXPECT_EQ(watch.Seen[0].Caption, QStringLiteral("Top Row"));
        EXPECT_TRUE(watch.Seen[0].Active);
        EXPECT_TRUE(watch.Seen[0].OnTop);
        EXPECT_TRUE(watch.Seen[0].OwnedByActedIn);
    }
    {
        // An error box of the replay while no window of the program is active: over the main window.
        QApplication::setActiveWindow(nullptr);
        QuestionLook watch(&main);
        ShowMessageBox(QStringLiteral("The replay file cannot be read."), MessageIcon::Error);
        ASSERT_EQ(watch.Seen.size(), 1);
        EXPECT_TRUE(watch.Seen[0].OnTop);
        EXPECT_TRUE(watch.Seen[0].OwnedByActedIn);
    }
}

// Floating windows without a saved place open beside the main window (here over it, as it fills
// most of the screen): each a step apart, below the main window's menu bar, on the screen.
TEST(WindowPlacement, NewFloatingWindowsOpenBesideTheMainWindowClearOfItsMenuBarOnTheScreen)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    const QRect area = ScreenAreaOf(main);
    main.setGeometry(area.adjusted(20, 20, -20, -20));
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* window;
    } opened[] = {{Qt::Key_F7, Qt::NoModifier, "F7_0"},
                  {Qt::Key_F9, Qt::NoModifier, "frmRunningOrder"},
                  {Qt::Key_F3, Qt::ControlModifier, "frmFlagTimes"},
                  {Qt::Key_F9, Qt::ShiftModifier, "frmLineChart"},
                  {Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier, "frmPitWindows"}};
    QList<QPoint> corners;
    for (const auto& open : opened) {
        SCOPED_TRACE(open.window);
        PressInMain(main, open.key, open.modifiers);
        QWidget* window = ProgramWindow(main, QLatin1String(open.window));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        ASSERT_TRUE(window->isWindow());
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_FALSE(frame.intersects(MainMenuBarOnScreen(main))) << frame.y();
        EXPECT_FALSE(corners.contains(frame.topLeft()));
        corners << frame.topLeft();
    }
}

namespace {

// The frame of `window` lies on the screen, clear of the main window's menu bar.
void ExpectOnScreenClearOfMenuBar(TfrmMain& main, const QWidget& window, const QRect& area)
{
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_FALSE(frame.intersects(MainMenuBarOnScreen(main))) << frame.x() << "," << frame.y();
}

// The main window (on most of the screen) and the replay remote opened with its key, Ctrl+Shift+R;
// null when the remote did not show.
QWidget* OpenReplayRemote(TfrmMain& main)
{
    main.setGeometry(ScreenAreaOf(main).adjusted(20, 20, -20, -20));
    PressInMain(main, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto* remote = main.findChild<QWidget*>(QStringLiteral("frmReplayRemote"));
    return remote && remote->isVisible() ? remote : nullptr;
}

} // namespace

// A new window goes right of its parent where it fits, to the last pixel of the screen; else left
// of it, to the first pixel; else over the parent, a step in and below its menu bar.
TEST(WindowPlacement, ANewWindowThatFitsExactlyBesideItsParentGoesThere)
{
    const QRect parent(300, 100, 400, 500); // columns 300 to 699
    const int clearTop = 130;
    const int step = 24;
    const struct
    {
        const char* name;
        QRect area;
        int width;
        QPoint corner;
    } cases[] = {
        {"fits exactly on the right", QRect(0, 0, 1000, 800), 300, QPoint(700, 100)},
        {"one pixel short on the right, fits exactly on the left", QRect(0, 0, 999, 800), 300, QPoint(0, 100)},
        {"fits on neither side", QRect(0, 0, 999, 800), 301, QPoint(300 + step, clearTop + step)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BesideParent(QSize(c.width, 200), parent, clearTop, step, c.area), c.corner);
    }
}

// Windows that nothing placed (no saved place) open with their frame on the screen: the replay
// remote and About beside the main window, below its menu bar; a window without a parent (the
// main window of a second program) in the middle of the screen.
TEST(WindowPlacement, WindowsWithoutAPlaceOpenOnTheScreenBesideTheMainWindowOrInItsMiddle)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    const QRect area = ScreenAreaOf(main);
    QWidget* remote = OpenReplayRemote(main);
    ASSERT_NE(remote, nullptr);
    {
        SCOPED_TRACE("replay remote");
        ExpectOnScreenClearOfMenuBar(main, *remote, area);
    }

    ChooseFromMainMenu(main, QStringLiteral("mnuHelp"), QStringLiteral("mnuAbout"));
    QWidget* about = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("OrvaneUpdater"))
            about = window;
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isVisible());
    {
        SCOPED_TRACE("About");
        ExpectOnScreenClearOfMenuBar(main, *about, area);
    }

    QWidget lone;
    lone.resize(300, 200);
    lone.show();
    EXPECT_TRUE(area.contains(lone.frameGeometry()));
    EXPECT_LE((lone.frameGeometry().center() - area.center()).manhattanLength(), 2);
}

// A window whose place runs off the screen (the user left it hanging over the bottom right corner)
// opens again with its whole frame on the screen.
TEST(WindowPlacement, AWindowPlacedPartlyOffTheScreenReopensWithItsFrameOnIt)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    const QRect area = ScreenAreaOf(main);
    QWidget* remote = OpenReplayRemote(main);
    ASSERT_NE(remote, nullptr);
    remote->move(area.right() - 60, area.bottom() - 30);
    remote->close();
    ASSERT_FALSE(remote->isVisible());

    PressInMain(main, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(remote->isVisible());
    EXPECT_TRUE(area.contains(remote->frameGeometry()))
        << remote->frameGeometry().x() << "," << remote->frameGeometry().y();
    EXPECT_EQ(remote->size(), QSize(364, 126)); // moved, not shrunk
}

// Pit Windows restored open (without a place of its own) opens in the main window's first show,
// before the window system has put the main window on the screen; the window manager then moves
// the main window as it frames it. Pit Windows follows it to its final place: beside it, clear of
// its menu bar, on the screen.
TEST(WindowPlacement, AWindowRestoredOpenAtStartUpOpensBesideTheMainWindowWhereItFinallyIs)
{
    InstalledProgram program;
    program.kit.WriteSettings(QStringLiteral("frmPitWindows"), QStringLiteral("Visible"), QStringLiteral("1"));
    ASSERT_TRUE(program.kit.Create([&program](TfrmMain& main) { InstallProgramSteps(main, *program.kit.windows); }));
    TfrmMain& main = program.Main();
    const QRect area = ScreenAreaOf(main);
    main.setGeometry(area.adjusted(20, 20, -20, -100));
    main.show();
    QWidget* pit = ProgramWindow(main, QStringLiteral("frmPitWindows"));
    ASSERT_NE(pit, nullptr);
    ASSERT_TRUE(pit->isVisible());
    ASSERT_FALSE(main.windowHandle()->isExposed());
    // The window manager puts the main window lower than asked, below its own title bar.
    main.move(main.pos() + QPoint(0, 60));
    QTRY_VERIFY(main.windowHandle()->isExposed());
    QCoreApplication::processEvents();
    ExpectOnScreenClearOfMenuBar(main, *pit, area);
}

namespace {

int GridWidth(const QTableView& grid)
{
    int width = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        width += grid.columnWidth(column);
    return width;
}

// The frame of `window` takes at most three quarters of the screen's width and height.
void ExpectAtMostThreeQuartersOf(const QWidget& window, const QRect& area)
{
    EXPECT_LE(window.frameGeometry().width(), area.width() * 3 / 4) << window.frameGeometry().width();
    EXPECT_LE(window.frameGeometry().height(), area.height() * 3 / 4) << window.frameGeometry().height();
}

} // namespace

// F1 fits itself to its grid: with a grid wider than the screen it takes three quarters of the
// screen at most, on the screen and clear of the main window's menu bar. Saved at the whole
// screen's size (a fit that covered the screen), it opens again at that bounded size, beside the
// main window.
TEST(WindowPlacement, F1FittedToAWideGridLeavesTheMainWindowsMenusInView)
{
    {
        InstalledProgram program;
        ASSERT_TRUE(program.Start());
        TfrmMain& main = program.Main();
        const QRect area = ScreenAreaOf(main);
        main.setGeometry(area.adjusted(20, 20, -20, -20));
        program.kit.FeedInChunks(SectionedRace(), 400);
        PressInMain(main, Qt::Key_F1);
        QWidget* f1 = ProgramWindow(main, QStringLiteral("F1"));
        ASSERT_NE(f1, nullptr);
        ASSERT_TRUE(f1->isVisible());
        auto* grid = f1->findChild<QTableView*>();
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(GridWidth(*grid), area.width()) << "the grid fits on the screen: nothing to bound";
        ExpectOnScreenClearOfMenuBar(main, *f1, area);
        ExpectAtMostThreeQuartersOf(*f1, area);
    }
    {
        InstalledProgram program;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const std::pair<const char*, int> saved[] = {
            {"Left", 0}, {"Top", 0}, {"Width", screen.width()}, {"Height", screen.height()}};
        for (const auto& [key, value] : saved)
            program.kit.WriteSettings(QStringLiteral("F1"), QLatin1String(key), QString::number(value));
        ASSERT_TRUE(program.Start());
        TfrmMain& main = program.Main();
        const QRect area = ScreenAreaOf(main);
        main.setGeometry(area.adjusted(20, 20, -20, -20));
        PressInMain(main, Qt::Key_F1);
        QWidget* f1 = ProgramWindow(main, QStringLiteral("F1"));
        ASSERT_NE(f1, nullptr);
        ASSERT_TRUE(f1->isVisible());
        ExpectOnScreenClearOfMenuBar(main, *f1, area);
        ExpectAtMostThreeQuartersOf(*f1, area);
    }
}

// F4 left at a place and size of the user's, the settings saved at the exit: the next start in the
// same folder opens it there again, at that size.
TEST(WindowPlacement, F4ReopensAtItsSavedPlaceAndSizeAfterARestart)
{
    InstalledProgram first;
    ASSERT_TRUE(first.Start());
    TfrmMain& before = first.Main();
    const QRect area = ScreenAreaOf(before);
    before.setGeometry(area.left(), area.top(), area.width() / 2, area.height() / 2);
    first.kit.FeedInChunks(SectionedRace(), 400);
    PressInMain(before, Qt::Key_F4);
    QWidget* f4 = ProgramWindow(before, QStringLiteral("F4"));
    ASSERT_NE(f4, nullptr);
    ASSERT_TRUE(f4->isVisible());
    const QRect place(area.left() + area.width() / 2 + 10, area.top() + 60, 330, 240);
    f4->move(place.topLeft());
    f4->resize(place.size());
    QCoreApplication::processEvents();
    const QRect left = f4->frameGeometry();
    const QSize leftSize = f4->size();
    first.kit.dialogs.answers = {DialogButton::Yes, DialogButton::Yes};
    ASSERT_TRUE(first.kit.Close());
    first.kit.End();

    InstalledProgram next(first.kit.program);
    ASSERT_TRUE(next.Start());
    TfrmMain& after = next.Main();
    after.setGeometry(area.left(), area.top(), area.width() / 2, area.height() / 2);
    next.kit.FeedInChunks(SectionedRace(), 400);
    QWidget* nextF4 = ProgramWindow(after, QStringLiteral("F4"));
    ASSERT_NE(nextF4, nullptr);
    if (!nextF4->isVisible())
        PressInMain(after, Qt::Key_F4);
    ASSERT_TRUE(nextF4->isVisible());
    EXPECT_EQ(nextF4->frameGeometry().topLeft(), left.topLeft());
    EXPECT_EQ(nextF4->size(), leftSize);
}

// A question's title bar shows its title whole, the program's name after it as the window system
// shows it: the Playback Speed question and the Close question are as wide as that title in bold
// and the window manager's icon and buttons.
TEST(WindowPlacement, AQuestionIsWideEnoughForItsWholeTitle)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    const QString displayName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(ApplicationTitle);
    struct Restore
    {
        QString name;
        ~Restore() { QGuiApplication::setApplicationDisplayName(name); }
    } restore{displayName};
    const ScopedDialogHandlers real{DialogHandlers{}};

    struct Seen
    {
        QString shownTitle;
        int width = 0;
        int needed = 0;
    };
    QList<Seen> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        QFont bold = dialog->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const QString shown = dialog->windowTitle() == ApplicationTitle
                                  ? ApplicationTitle
                                  : dialog->windowTitle() + QStringLiteral(" \u2014 ") + ApplicationTitle;
        seen.append({shown, dialog->frameGeometry().width(), metrics.horizontalAdvance(shown) + 4 * metrics.height()});
        // No to the close question; the input cancelled.
        if (auto* box = qobject_cast<QMessageBox*>(dialog); box && box->button(QMessageBox::No))
            box->button(QMessageBox::No)->click();
        else
            dialog->reject();
    });
    poll.start(20);
    PressInMain(main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].shownTitle.startsWith(QStringLiteral("Playback Speed")));
    EXPECT_GE(seen[0].width, seen[0].needed) << seen[0].shownTitle.toStdString();
    // The Close question: answered No, the program goes on.
    EXPECT_FALSE(main.close());
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].shownTitle, ApplicationTitle);
    EXPECT_GE(seen[1].width, seen[1].needed);
}
