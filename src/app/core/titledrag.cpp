/*
 * Runs a small state machine over pointer samples: Idle, Pressed and Dragging follow one another,
 * and each call of Sample returns the step that this sample caused, or none. WaitForRelease, also
 * the starting state, ignores a held button until it is let go.
 */
#include "app/core/titledrag.h"

#include "app/core/windowrules.h"

TitleDragTracker::Result TitleDragTracker::Sample(const QPoint& pointer, bool leftHeld, bool controlHeld,
                                                  const QList<Window>& windows)
{
    switch (state_) {
    case State::WaitForRelease:
        if (!leftHeld)
            state_ = State::Idle;
        return {};
    case State::Idle:
        if (!leftHeld)
            return {};
        // The topmost window under the pointer took the press.
        for (const Window& window : windows) {
            if (!window.Frame.contains(pointer))
                continue;
            // Stopping here keeps a window hidden beneath this one from taking the press.
            if (!TitleDragStarts(window.Frame, window.Client, pointer, true))
                break;
            state_ = State::Pressed;
            window_ = window.Id;
            pressedAt_ = pointer;
            return {Step::Press, window_, pointer, controlHeld};
        }
        state_ = State::WaitForRelease;
        return {};
    case State::Pressed:
        // A release short of the drag distance reports nothing, so a Press may be followed by
        // neither Drop nor Cancel.
        if (!leftHeld) {
            state_ = State::Idle;
            return {};
        }
        // The distance is the sum of both axes: with a limit of 10, 6 across and 4 down begin the
        // drag.
        if ((pointer - pressedAt_).manhattanLength() < distance_)
            return {};
        state_ = State::Dragging;
        return {Step::Begin, window_, pointer, controlHeld};
    case State::Dragging:
        if (leftHeld)
            return {Step::Move, window_, pointer, controlHeld};
        state_ = State::Idle;
        return {controlHeld ? Step::Cancel : Step::Drop, window_, pointer, controlHeld};
    }
    return {};
}

void TitleDragTracker::Reset()
{
    state_ = State::WaitForRelease;
}
