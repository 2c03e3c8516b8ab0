#pragma once

// Where the mouse pointer is and whether its left button is held, read from the display server
// rather than from the events the program received. While the window manager moves a window by
// its title bar it holds the pointer: the program sees the window move but gets no mouse events,
// not even the release that ends the move. The dock manager reads the pointer this way to follow
// such a move and to notice its end.
//
// On X11 the button state comes from the server; elsewhere the program's own last known state
// stands in (a move by the window manager then never shows as a held button).

#include <QPoint>

struct PointerState
{
    QPoint Position; // global, in device-independent pixels
    bool LeftHeld = false;
};

PointerState QueryPointer();
