#pragma once

// Where windows and questions open on the screen.
// - A modal question is parented to the window the user acted in (the modal dialog the user is in,
//   else the active window, else the program's main window) and stays above every stay-on-top
//   window: the live windows stay on top of the main window, and a question under them would hold
//   the program while nobody can see it.
// - A floating window without a place of its own opens beside its parent window on the parent's
//   screen, once, before it is first shown: right of the parent where it fits, else left of it,
//   else over the parent below its menu bar, each further window a step down and right.
// - Every window's frame stays on the screen it opens on: a window that nothing placed opens
//   beside its parent (the main window in the middle of its screen), one with a place of its own
//   is moved onto the screen where its frame runs off it. Placed before the window is shown, so
//   the window system puts it there at once; checked again once the window system has put it on
//   the screen, when its frame (the window manager's decorations) is known. A window placed beside
//   a parent that was not on the screen yet (both opened at start-up) is placed again once the
//   parent is, as the window manager may move the parent as it puts it there; not when it was
//   moved meanwhile (a saved place read after it opened).

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QDialog;
class QObject;
class QString;
class QWidget;

// The main window, the owner of questions asked while no window of the program is active.
void SetQuestionFallbackOwner(QWidget* main);

// The window a question is parented to: the modal dialog the user is in, else the active window,
// else the fallback owner (null without one).
QWidget* QuestionOwner();

// Makes a modal dialog that is about to open stay above the stay-on-top windows, at least as wide
// as its title bar needs to show its title whole (TitleBarWidth), and raises and activates it once
// it shows.
void RaiseAsQuestion(QDialog& dialog);

// The title the window system shows for `window` (its title and the program's name) and the width
// of a title bar that shows it whole: the title in bold, the window manager's icon and buttons.
QString ShownWindowTitle(const QWidget& window);
int TitleBarWidth(const QWidget& window);

// The top-left corner of a new frame of `size` beside the frame `parent` inside `area`: right of
// the parent where it fits, else left of it, else over the parent, `step` pixels in from its left
// edge and below `clearTop` (the bottom edge of the parent's menu bar).
QPoint BesideParent(const QSize& size, const QRect& parent, int clearTop, int step, const QRect& area);

// The frame's margins around the client area of `window`: its own once the window system framed it,
// else those of the main window (the window system gives a new window the same decorations).
QMargins WindowFrameMargins(const QWidget& window);

// The available area of the screen that holds `at`, else of the primary screen.
QRect ScreenAreaAt(const QPoint& at);

// `frame` moved, and made smaller where it is larger, so that it lies inside `area`.
QRect KeptInside(const QRect& frame, const QRect& area);

// Moves a top-level window that is not shown yet beside `parent` (see above), clear of the
// corners of the other visible windows. Nothing happens when the parent is not shown.
void PlaceBesideParent(QWidget& window, const QWidget& parent);

// Moves a top-level window that is not shown yet beside `beside` (a global rectangle of what the
// user watches while using the window, on `parent`'s screen): right of it where it fits, else left
// of it, else below it; inside the screen's work area.
void PlaceBesideArea(QWidget& window, const QRect& beside, const QWidget& parent);

// Places a top-level window that is about to show on its screen (see above): beside its visible
// parent or in the middle of the screen when nothing placed it yet, else its frame moved onto the
// screen it is on. Dialogs, menus and popups are left to Qt, which places them itself.
void PlaceOnScreen(QWidget& window);

// Runs PlaceOnScreen for every window of the program as it is shown, for as long as `owner` lives.
void KeepWindowsOnScreen(QObject& owner);
