#pragma once

// The main window's menus: the menu bar (File, Replay, Options, Layout, the hidden Telemetry menu,
// PopUps, Windows, Help, the "Docking Locked" check item and "Minimize") and the popup menus of the
// results grid (ppmSessionResults), the live sections grid (ppmLiveSections), the fastest-splits
// grid (ppmFastestSplits) and the announcement list (ppmAnnouncements).
//
// Every item is made from the table in mainmenutable.cpp with its object name, caption, shortcut,
// check state before any settings are read and radio group; the object name is also the key of its
// saved check state (the form settings walk the menus). Items start without a handler: the window
// parts that own a command connect to the item's triggered() (found with item()), and core code
// offers its commands as CoreActions (addCoreAction), which land on the item of the same name or,
// when the table has none, in the menu the action names.

#include "shared/coreaction.h"

#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;

// The property that marks an item whose command core code runs (addCoreAction).
inline constexpr const char* CoreActionProperty = "coreAction";

// One row of the menu table.
struct MenuItemEntry
{
    enum Kind { Command, Check, SubMenu, Separator, AlsoIn };
    Kind kind = Command;
    // Where the item goes: a menu's object name ("mnuFile", "ppmSessionResults", a sub-menu's name);
    // empty: the menu bar itself.
    const char* menu = "";
    const char* name = "";     // object name; for AlsoIn the item that is shown in `menu` too
    const char* caption = "";  // with "&" before the access letter, "&&" for a plain "&"
    const char* shortcut = ""; // portable key-sequence text
    bool defaultChecked = false;
    int radioGroup = 0; // check items with the same number exclude each other (0: none)
    bool visible = true;
    bool enabled = true;
};

// The table, in menu order.
const QList<MenuItemEntry>& MainMenuTable();

// The radio groups of the table that allow no item checked (the layout templates, which "Auto"
// unchecks all at once).
bool RadioGroupAllowsNone(int radioGroup);

// The popup menus' object names.
namespace PopupMenu {
inline const QString SessionResults = QStringLiteral("ppmSessionResults");
inline const QString LiveSections = QStringLiteral("ppmLiveSections");
inline const QString FastestSplits = QStringLiteral("ppmFastestSplits");
inline const QString Announcements = QStringLiteral("ppmAnnouncements");
} // namespace PopupMenu

class MainMenus
{
public:
    // Builds the menu bar and the popup menus of `window` (the popups are owned by the window and
    // shown by the grids' context-menu handlers).
    explicit MainMenus(QMainWindow& window);

    // The item of that object name (null when there is none).
    QAction* item(const QString& name) const;
    // The menu or sub-menu (or popup menu) of that object name.
    QMenu* menu(const QString& name) const;
    // The check items in table order.
    const QList<QAction*>& checkItems() const { return checkItems_; }
    // The radio group of a check item, or null.
    QActionGroup* radioGroup(int number) const { return groups_.value(number); }

    // Shows a core command: on the item of the same object name when the table has one (its table
    // place and shortcut stay; the action's caption is taken), else as a new item at the end of the
    // menu the action names ("File/New" is the sub-menu New of File, by caption without "&"; a menu
    // that does not exist is made). Clicking the item runs `trigger`; a check item then shows
    // isChecked(). Returns the item.
    QAction* addCoreAction(const CoreAction& action);
    void addCoreActions(const std::vector<CoreAction>& actions);

private:
    QMenu* menuByPath(const QString& path);

    QMainWindow& window_;
    QList<QAction*> checkItems_;
    QHash<int, QActionGroup*> groups_;
};
