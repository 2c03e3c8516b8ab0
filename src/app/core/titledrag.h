#pragma once

// Follows a window that the window manager moves by its title bar. While it moves a window the
// window manager holds the pointer: the program gets no mouse events, not even the release that
// ends the move, and some window managers tell the window its new place only when the move is
// over. So the pointer is looked at a few times a second (where it is, whether the left button
// and Ctrl are held) together with the floating windows' rectangles, and this class turns those
// samples into the steps of a drag: the press on a window's title bar, the drag beginning once
// the pointer has gone the drag distance, its moves, and the drop where the button is released.
// Ctrl held makes it a plain move: nothing is highlighted and the drop docks nowhere.

#include <QList>
#include <QPoint>
#include <QRect>

class TitleDragTracker
{
public:
    // A floating window: an id of the caller's, its frame with the window manager's title bar
    // and its client area.
    struct Window
    {
        int Id = 0;
        QRect Frame;
        QRect Client;
    };
    enum class Step {
        None,
        Press,  // the button went down on the title bar of `window`
        Begin,  // the pointer went the drag distance: the drag begins
        Move,   // the pointer moved on
        Drop,   // released at `at`
        Cancel, // released with Ctrl held
    };
    struct Result
    {
        Step step = Step::None;
        int window = 0;
        QPoint at;
        bool controlHeld = false; // Begin, Move: a plain move that docks nowhere
        bool operator==(const Result&) const = default;
    };

    explicit TitleDragTracker(int dragDistance) : distance_(dragDistance) {}

    // One look at the pointer; `windows` are the floating windows, the topmost first. A button
    // found held at the first look, or pressed elsewhere than on a title bar, starts nothing until
    // it is released.
    Result Sample(const QPoint& pointer, bool leftHeld, bool controlHeld, const QList<Window>& windows);
    // Forgets a press or drag under way; a button held now starts nothing until it is released.
    void Reset();
    bool Dragging() const { return state_ == State::Dragging; }

private:
    enum class State { WaitForRelease, Idle, Pressed, Dragging };
    State state_ = State::WaitForRelease;
    int window_ = 0;
    QPoint pressedAt_;
    int distance_;
};
