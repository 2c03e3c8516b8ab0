#pragma once

// A command of the program as core code offers it: what a menu item (or a button) of the main
// window shows and what it runs. Core code holds no window: the main window makes one item per
// action with the object name, caption, shortcut and menu given here, calls `trigger` when the
// item is clicked, and for a check item shows `isChecked()`.

#include <QString>

#include <functional>

struct CoreAction
{
    QString objectName; // the item's object name, also the key of its saved check state ("mnuInsertMessage")
    QString caption;    // with "&" before the access letter and "&&" for a plain "&" ("Connect T&&S")
    QString shortcut;   // in portable key-sequence text ("Shift+F10", "Ctrl+Alt+I"); empty: none
    QString menu;       // where the item goes, menu captions joined by "/" ("File/New"); empty: the window's choice
    bool checkable = false;
    // The check state to show (check items only).
    std::function<bool()> isChecked;
    // Runs the command. A check item's command toggles the state itself, so the item shows
    // isChecked() afterwards.
    std::function<void()> trigger;
};
