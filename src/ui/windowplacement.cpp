#include "ui/windowplacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Set on a window once it was placed at its first show.
const char* const kPlaced = "windowPlacementDone";
// How far each further window opened over the same parent moves down and right.
constexpr int kCascade = 24;

WindowPlacement* Installed = nullptr;

// The kinds of window placed here: not menus, tool tips or splash screens.
bool IsPlacedKind(const QWidget& widget)
{
    switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
    case Qt::Sheet:
        return true;
    default:
        return false;
    }
}

// The frame's margins around the client area: the window's own once the window manager framed it,
// else those of the main window (the same decorations), else none.
QMargins FrameMargins(const QWidget& window, const QWidget* main)
{
    for (const QWidget* framed : {&window, main}) {
        if (!framed || !framed->isVisible())
            continue;
        const QRect outer = framed->frameGeometry();
        const QRect inner = framed->geometry();
        if (outer != inner)
            return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom()};
    }
    return {};
}

// The bottom edge of a window's menu bar on screen; the top of its client area without one.
int BelowMenuBar(const QWidget& parent)
{
    if (const auto* main = qobject_cast<const QMainWindow*>(&parent)) {
        if (const QMenuBar* bar = main->menuWidget() ? qobject_cast<const QMenuBar*>(main->menuWidget()) : nullptr;
            bar && bar->isVisible())
            return bar->mapToGlobal(QPoint(0, bar->height())).y();
    }
    return parent.geometry().top();
}

// Another visible window's frame already has its corner at `corner`, or within half a cascade step
// of it (where the window manager put it).
bool CornerTaken(const QPoint& corner, const QWidget& except)
{
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &except || !other->isVisible() || !other->isWindow())
            continue;
        const QPoint d = other->pos() - corner;
        if (std::abs(d.x()) <= kCascade / 2 && std::abs(d.y()) <= kCascade / 2)
            return true;
    }
    return false;
}

// Raises a modal question above every stay-on-top window: it stays on top itself, and is raised and
// activated once it is on screen.
void RaiseQuestion(QWidget& dialog)
{
    if (!(dialog.windowFlags() & Qt::WindowStaysOnTopHint)) {
        // The window is about to be mapped: the flag reaches the window system with it.
        dialog.overrideWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        if (QWindow* handle = dialog.windowHandle())
            handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
    }
    QPointer<QWidget> guard(&dialog);
    QMetaObject::invokeMethod(
        &dialog,
        [guard] {
            if (guard && guard->isVisible()) {
                guard->raise();
                guard->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

} // namespace

QRect ScreenAreaFor(const QRect& frame)
{
    const QPoint centre = frame.center();
    QScreen* best = QGuiApplication::screenAt(centre);
    if (!best) {
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (QScreen* screen : QGuiApplication::screens()) {
            const QPoint d = screen->geometry().center() - centre;
            const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (distance < nearest) {
                nearest = distance;
                best = screen;
            }
        }
    }
    return best ? best->availableGeometry() : frame;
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

QPoint BesideParent(const QSize& size, const QRect& parent, int clearTop, int step, const QRect& area)
{
    const int top = std::max(parent.top(), area.top());
    if (parent.right() + 1 + size.width() <= area.right() + 1)
        return {parent.right() + 1, top};
    if (parent.left() - size.width() >= area.left())
        return {parent.left() - size.width(), top};
    return {parent.left() + step, clearTop + step};
}

QWidget* QuestionOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return WindowPlacement::MainWindow();
}

WindowPlacement::WindowPlacement(QWidget& main) : main_(&main)
{
    Installed = this;
    qApp->installEventFilter(this);
}

WindowPlacement::~WindowPlacement()
{
    if (Installed == this)
        Installed = nullptr;
}

QWidget* WindowPlacement::MainWindow()
{
    return Installed ? Installed->main_.data() : nullptr;
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && IsPlacedKind(*widget)) {
            if (widget->isModal() && qobject_cast<QDialog*>(widget))
                RaiseQuestion(*widget);
            const bool first = !widget->property(kPlaced).toBool();
            widget->setProperty(kPlaced, true);
            Place(*widget, first);
            // The filter sees the show before the window's own handler, which may restore a saved
            // place or size: the rule is applied once more after it.
            QPointer<QWidget> guard(widget);
            QMetaObject::invokeMethod(
                this,
                [this, guard, first] {
                    if (guard && guard->isVisible() && guard->isWindow())
                        Place(*guard, first);
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

void WindowPlacement::Place(QWidget& window, bool first)
{
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;

    const QMargins margins = FrameMargins(window, main_);
    // Until the window manager has framed a window, its position is that of its client area.
    const bool framed = window.frameGeometry() != window.geometry();
    const QPoint clientOffset = framed ? QPoint() : QPoint(margins.left(), margins.top());
    QRect frame(window.pos() - clientOffset, window.size().grownBy(margins));
    const bool dialog = qobject_cast<QDialog*>(&window) != nullptr;
    if (first && dialog && !window.testAttribute(Qt::WA_Moved)) {
        // A dialog opens centred on its owner (the placing here comes before the dialog's own).
        QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : main_.data();
        if (owner && owner != &window && owner->isVisible())
            frame.moveCenter(owner->frameGeometry().center());
    } else if (first && !dialog && &window != main_ && window.pos() == QPoint(0, 0)) {
        // No place of its own: beside its parent, each further one a step down and right.
        QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : main_.data();
        if (parent && parent != &window && parent->isVisible()) {
            const QRect parentFrame = parent->frameGeometry();
            const QRect area = ScreenAreaFor(parentFrame);
            for (int step = kCascade; step <= 12 * kCascade; step += kCascade) {
                frame.moveTopLeft(BesideParent(frame.size(), parentFrame, BelowMenuBar(*parent), step, area));
                if (!CornerTaken(frame.topLeft(), window))
                    break;
            }
            frame = KeptInside(frame, area);
        }
    }
    const QRect kept = KeptInside(frame, ScreenAreaFor(frame));
    if (kept.size() != frame.size())
        window.resize(kept.size().shrunkBy(margins));
    if (kept.topLeft() + clientOffset != window.pos())
        window.move(kept.topLeft() + clientOffset);
}
