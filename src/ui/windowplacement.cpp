#include "ui/windowplacement.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>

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

void RaiseAsQuestion(QDialog& dialog)
{
    if (!dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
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

QRect KeptInside(const QRect& frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    QRect kept(frame.topLeft(), frame.size().boundedTo(area.size()));
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() + 1 - kept.width()));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() + 1 - kept.height()));
    return kept;
}

void PlaceBesideParent(QWidget& window, const QWidget& parent)
{
    if (!window.isWindow() || !parent.isVisible() || &parent == &window)
        return;
    // The new window is not framed yet: its frame will be the parent's (the same decorations).
    const QRect parentFrame = parent.frameGeometry();
    const QRect parentClient = parent.geometry();
    const QMargins margins(parentClient.left() - parentFrame.left(), parentClient.top() - parentFrame.top(),
                           parentFrame.right() - parentClient.right(), parentFrame.bottom() - parentClient.bottom());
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
}
