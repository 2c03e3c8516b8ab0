#include "ui/windowplacement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

QPointer<QWidget>& FallbackOwner()
{
    static QPointer<QWidget> owner;
    return owner;
}

// How far each further window opened over the same parent moves down and right.
constexpr int kCascadeStep = 24;

// The bottom edge of a main window's menu bar on screen; the top of its client area without one.
int BelowMenuBar(const QWidget& parent)
{
    if (const auto* main = qobject_cast<const QMainWindow*>(&parent)) {
        const auto* bar = qobject_cast<const QMenuBar*>(main->menuWidget());
        if (bar && bar->isVisible())
            return bar->mapToGlobal(QPoint(0, bar->height())).y();
    }
    return parent.geometry().top();
}

// The frame's margins around the client area of `window`: its own once it was shown, else those of
// `like` or of the fallback owner (the window system gives a new window the same decorations).
QMargins FrameMargins(const QWidget& window, const QWidget* like)
{
    const auto marginsOf = [](const QWidget& shown) {
        const QRect frame = shown.frameGeometry();
        const QRect client = shown.geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    };
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (window.testAttribute(Qt::WA_WState_Created) && window.frameGeometry() != window.geometry())
        return marginsOf(window);
    for (const QWidget* other : {like, static_cast<const QWidget*>(FallbackOwner().data())})
        if (other && other != &window && other->isVisible() && other->isWindow())
            return marginsOf(*other);
    return {};
}

// The available area of the screen `frame` lies on: the one holding its middle, else its parent's,
// else the primary screen.
QRect ScreenAreaFor(const QRect& frame, const QWidget* parent)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen && parent)
        screen = parent->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The windows that Qt or the window system place themselves.
bool PlacedByQt(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    return qobject_cast<const QDialog*>(&window) || type == Qt::Popup || type == Qt::ToolTip ||
           type == Qt::SplashScreen || type == Qt::Desktop || type == Qt::Drawer || type == Qt::Sheet ||
           window.testAttribute(Qt::WA_DontShowOnScreen);
}

// A window placed beside a parent that the window system had not yet put on the screen: where the
// window system puts the parent (a window manager moves a window it frames) is known only once the
// parent is exposed.
struct BesideUnplacedParent
{
    QPointer<QWidget> Window;
    QPointer<const QWidget> Parent;
    QPoint At; // where it was placed: moved elsewhere since (a saved place read), it stays there
};

QList<BesideUnplacedParent>& PlacedBesideUnplacedParents()
{
    static QList<BesideUnplacedParent> windows;
    return windows;
}

bool IsOnScreen(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed();
}

// Whether every corner of `frame` lies on a screen (also a frame the user spread over two screens).
bool CornersOnScreens(const QRect& frame)
{
    const auto onAScreen = [](const QPoint& corner) {
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().contains(corner))
                return true;
        return false;
    };
    return onAScreen(frame.topLeft()) && onAScreen(frame.topRight()) && onAScreen(frame.bottomLeft()) &&
           onAScreen(frame.bottomRight());
}

// Moves `window` so that `frame` (its frame) lies on the screen it is on; a frame larger than the
// screen keeps its size, its top left corner on the screen.
void MoveFrameOntoScreen(QWidget& window, const QRect& frame, const QWidget* parent)
{
    const QRect area = ScreenAreaFor(frame, parent);
    if (area.isEmpty() || CornersOnScreens(frame))
        return;
    // A window's position is that of its frame.
    const QPoint kept = KeptInside(frame, area).topLeft();
    if (kept != frame.topLeft())
        window.move(kept);
}

// Places every window of the program as it is shown, and once more when the window system has put
// it on the screen: only then are its frame (the window manager's decorations) and its parent's
// final place known.
class ScreenKeeper : public QObject
{
public:
    explicit ScreenKeeper(QObject& owner) : QObject(&owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window system maps the window.
        // A show the window system reports (a window brought back from the task bar) is left alone.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                PlaceOnScreen(*widget);
                if (!PlacedByQt(*widget) && !IsOnScreen(*widget) && !firstExposure_.contains(widget))
                    firstExposure_.append(widget);
            }
        } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
            auto* handle = static_cast<QWindow*>(watched);
            if (handle->isExposed())
                Exposed(*handle);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Exposed(const QWindow& handle)
    {
        // Its own frame first: the frame the window system gave it may run off the screen where the
        // frame's size was not known before (the first window of the program).
        for (qsizetype i = firstExposure_.size() - 1; i >= 0; --i) {
            QPointer<QWidget> window = firstExposure_.at(i);
            if (window && window->windowHandle() != &handle)
                continue;
            firstExposure_.removeAt(i);
            if (window && window->isVisible() &&
                !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
                const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
                MoveFrameOntoScreen(*window, window->frameGeometry(), parent);
            }
        }
        // Then the windows placed beside it before it had its final place.
        QList<BesideUnplacedParent>& beside = PlacedBesideUnplacedParents();
        for (qsizetype i = beside.size() - 1; i >= 0; --i) {
            const BesideUnplacedParent entry = beside.at(i);
            if (entry.Parent && entry.Parent->windowHandle() != &handle)
                continue;
            beside.removeAt(i);
            if (entry.Window && entry.Parent && entry.Window->isVisible() && entry.Window->pos() == entry.At)
                PlaceBesideParent(*entry.Window, *entry.Parent);
        }
    }

    QList<QPointer<QWidget>> firstExposure_;
};

// Another visible window's frame has its corner within half a step of `corner`.
bool CornerTaken(const QPoint& corner, const QWidget& except)
{
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &except || !other->isVisible())
            continue;
        const QPoint d = other->frameGeometry().topLeft() - corner;
        if (std::abs(d.x()) <= kCascadeStep / 2 && std::abs(d.y()) <= kCascadeStep / 2)
            return true;
    }
    return false;
}

} // namespace

void SetQuestionFallbackOwner(QWidget* main)
{
    FallbackOwner() = main;
}

QWidget* QuestionOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return FallbackOwner().data();
}

QString ShownWindowTitle(const QWidget& window)
{
    // As Qt hands it to the window system: the program's name after the window's own title.
    const QString title = window.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (program.isEmpty() || title.isEmpty() || title == program)
        return title.isEmpty() ? program : title;
    return title + QStringLiteral(" \u2014 ") + program;
}

int TitleBarWidth(const QWidget& window)
{
    QFont font = window.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The window manager's icon and its three buttons, each about a line high and square.
    return metrics.horizontalAdvance(ShownWindowTitle(window)) + 8 * metrics.height();
}

void RaiseAsQuestion(QDialog& dialog)
{
    if (!dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A title cut short in the middle leaves the user guessing what is asked.
    const int titleBar =
        std::min(TitleBarWidth(dialog), ScreenAreaFor(dialog.geometry(), dialog.parentWidget()).width());
    if (dialog.minimumWidth() < titleBar) {
        // The message boxes and input dialogs size themselves from their layouts: an empty row as
        // wide as the title bar holds them.
        // (An input dialog makes its layout when it is first measured.)
        dialog.minimumSizeHint();
        QLayout* layout = dialog.layout();
        const QMargins margins = layout ? layout->contentsMargins() : QMargins();
        auto* row = new QSpacerItem(std::max(0, titleBar - margins.left() - margins.right()), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Fixed);
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->addItem(row, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        else if (auto* box = qobject_cast<QBoxLayout*>(layout))
            box->addItem(row);
        else {
            delete row;
            dialog.setMinimumWidth(titleBar);
        }
    }
    // Runs inside the dialog's own event loop, once it is on screen.
    QTimer::singleShot(0, &dialog, [guard = QPointer<QDialog>(&dialog)] {
        if (guard && guard->isVisible()) {
            guard->raise();
            guard->activateWindow();
        }
    });
}

QPoint BesideParent(const QSize& size, const QRect& parent, int clearTop, int step, const QRect& area)
{
    const int top = std::max(parent.top(), area.top());
    if (parent.right() + 1 + size.width() <= area.right() + 1)
        return {parent.right() + 1, top};
    if (parent.left() - size.width() >= area.left())
        return {parent.left() - size.width(), top};
    return {parent.left() + step, clearTop + step};
}

QMargins WindowFrameMargins(const QWidget& window)
{
    return FrameMargins(window, nullptr);
}

QRect ScreenAreaAt(const QPoint& at)
{
    return ScreenAreaFor(QRect(at, QSize(1, 1)), nullptr);
}

QRect KeptInside(const QRect& frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    QRect kept(frame.topLeft(), frame.size().boundedTo(area.size()));
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() + 1 - kept.width()));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() + 1 - kept.height()));
    return kept;
}

void PlaceBesideArea(QWidget& window, const QRect& beside, const QWidget& parent)
{
    if (!window.isWindow() || &parent == &window)
        return;
    const QScreen* screen = parent.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize frame = window.size().grownBy(FrameMargins(window, &parent));
    const QPoint at = BesideParent(frame, beside, beside.bottom() + 1, 0, area);
    window.move(KeptInside(QRect(at, frame), area).topLeft());
}

void PlaceBesideParent(QWidget& window, const QWidget& parent)
{
    if (!window.isWindow() || !parent.isVisible() || &parent == &window)
        return;
    // The new window is not framed yet: its frame will be the parent's (the same decorations).
    const QRect parentFrame = parent.frameGeometry();
    const QMargins margins = FrameMargins(window, &parent);
    const QScreen* screen = parent.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect frame(QPoint(), window.size().grownBy(margins));
    for (int step = kCascadeStep; step <= 12 * kCascadeStep; step += kCascadeStep) {
        frame.moveTopLeft(BesideParent(frame.size(), parentFrame, BelowMenuBar(parent), step, area));
        frame = KeptInside(frame, area);
        if (!CornerTaken(frame.topLeft(), window))
            break;
    }
    if (frame.size() != window.size().grownBy(margins))
        window.resize(frame.size().shrunkBy(margins));
    // A window's position is that of its frame.
    window.move(frame.topLeft());
    // The parent is not on the screen yet (opened with it at start-up): the window system may still
    // move it, over this window's place. Placed again once it is there.
    if (!IsOnScreen(parent)) {
        QList<BesideUnplacedParent>& beside = PlacedBesideUnplacedParents();
        beside.removeIf([&window](const BesideUnplacedParent& entry) { return entry.Window == &window; });
        beside.append({&window, &parent, window.pos()});
    }
}

void PlaceOnScreen(QWidget& window)
{
    if (!window.isWindow() || PlacedByQt(window) ||
        (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (!window.testAttribute(Qt::WA_Moved)) {
        // Nothing placed it: the window system would, anywhere, also partly off the screen.
        if (parent && parent->isVisible()) {
            PlaceBesideParent(window, *parent);
            return;
        }
        const QRect area = ScreenAreaFor(QRect(QCursor::pos(), QSize(1, 1)), nullptr);
        const QRect frame(QPoint(), window.size().grownBy(FrameMargins(window, parent)));
        window.move(KeptInside(frame.translated(area.center() - frame.center()), area).topLeft());
        return;
    }
    const QMargins margins = FrameMargins(window, parent);
    const QRect frame(window.geometry().topLeft() - QPoint(margins.left(), margins.top()),
                      window.size().grownBy(margins));
    MoveFrameOntoScreen(window, frame, parent);
}

void KeepWindowsOnScreen(QObject& owner)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new ScreenKeeper(owner));
}
