#pragma once

// Where the program's windows open, one rule for all of them:
// - every top-level window's frame stays on the screen it opens on (moved inside the screen's
//   available area, and made smaller where it is larger than that area);
// - a floating window without a place of its own (never placed, or at the screen's top-left corner
//   where a missing saved place leaves it) opens beside its parent window, clear of the parent's
//   menu bar; a window without a parent counts the main window as its parent; a dialog opens
//   centred on its owner;
// - a modal question is parented to the window the user acted in and raised above every
//   stay-on-top window.
// Docking is not placement: a docked window is no top-level window and is left alone here.

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// The available area of the screen a frame opens on: the screen under the frame's centre, else the
// one nearest to it.
QRect ScreenAreaFor(const QRect& frame);

// `frame` moved, and shrunk where it is larger, so that it lies inside `area`.
QRect KeptInside(const QRect& frame, const QRect& area);

// The top-left corner for a new frame of `size` beside the frame `parent` inside `area`: right of
// the parent where it fits, else left of it, else over the parent, below `clearTop` (the bottom
// edge of the parent's menu bar) and `step` pixels in from its left edge.
QPoint BesideParent(const QSize& size, const QRect& parent, int clearTop, int step, const QRect& area);

// The window a question is parented to: the modal dialog the user is in, else the active window,
// else the program's main window (while one is installed below), else none.
QWidget* QuestionOwner();

// Places the application's windows by the rule above while it lives: an event filter on the
// application that acts when a window is shown. `main` is the main window.
class WindowPlacement : public QObject
{
public:
    explicit WindowPlacement(QWidget& main);
    ~WindowPlacement() override;
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    // The installed placement's main window, or null.
    static QWidget* MainWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `first`: the window's first show, where a window without a place of its own gets one.
    void Place(QWidget& window, bool first);
    QPointer<QWidget> main_;
};
