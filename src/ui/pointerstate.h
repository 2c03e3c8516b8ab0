#pragma once

// Where the mouse pointer is and whether its left button and Ctrl are held, read from the display
// server rather than from the events the program received. While the window manager moves a
// window by its title bar it holds the pointer: the program gets no mouse events, not even the
// release that ends the move. The dock manager reads the pointer this way to follow such a move.
//
// On X11 the button and Ctrl come from the server; elsewhere the program's own last known state
// stands in (a move by the window manager then never shows as a held button).

#include <QPoint>

struct PointerState
{
    QPoint Position; // global, in device-independent pixels
    bool LeftHeld = false;
    bool ControlHeld = false;
};

PointerState QueryPointer();
