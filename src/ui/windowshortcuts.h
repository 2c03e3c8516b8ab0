#pragma once

// One rule for the keys of every window: a window's own shortcut wins while it has the focus.
//
// The main window's menu items act from the floating windows too (Qt lets a tool window's parent
// keep its window shortcuts), and a docked window sits inside the main window. So a key that both
// a report window and the main menu carry (Ctrl+P "Print" against "Quick Print", Ctrl+S "Save CSV"
// against "Save Session", F1 "Close" of F1 against the main window's F1) would be ambiguous and
// do nothing. The rule settles it before Qt's shortcut map looks: the items of the widgets from
// the focus up to its window are asked first, nearest first; the first enabled and visible item
// with the key (an action added to the widget, or a QShortcut child of it) takes the key. A key
// the focus and its window do not carry goes on to Qt's shortcut map as usual, and a widget that
// takes the key for itself (a text box's Ctrl+C) keeps it.

// Installs the rule on the application (once; later calls do nothing).
void InstallWindowShortcutRule();
