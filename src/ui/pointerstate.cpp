/*
 * Combines the global cursor position with the left button's state, asking the X server first and
 * falling back to Qt's own record when it gives no answer.
 */
#include "ui/pointerstate.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <optional>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

#if QT_CONFIG(xcb)
// The left button as the X server sees it; empty when the program does not run on X11.
std::optional<bool> X11LeftButtonHeld()
{
    // Both the application object and its X11 interface can be null, for example under Wayland;
    // the empty result then selects the fallback.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // This waits for the server's reply, which the caller owns and must release with free.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return held;
}
#endif

} // namespace

PointerState QueryPointer()
{
    PointerState state;
    state.Position = QCursor::pos();
#if QT_CONFIG(xcb)
    // This tests whether there is an answer, not its value: a button known to be up also returns
    // here.
    if (const std::optional<bool> held = X11LeftButtonHeld()) {
        state.LeftHeld = *held;
        return state;
    }
#endif
    state.LeftHeld = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    return state;
}
