#pragma once

// The popup menu "ppmMenu" of a map window as data: every item in menu order with its name (the
// object name, and the key its check state is kept under), caption, kind, shortcut, designed
// check state and visibility, the sub-menu it sits in and, for radio items, its group. The window
// builds its QMenu from this table; the creation rules say which items the main map and the
// analysis maps hide, disable or uncheck.

#include <QList>
#include <QString>

#include <cstdint>

enum class MapItemKind : uint8_t { Command, Check, Radio, SubMenu, Separator };

struct MapMenuItem
{
    QString Name;
    QString Caption;
    MapItemKind Kind = MapItemKind::Command;
    QString Shortcut;     // a key sequence in the portable text form ("Ctrl+Alt+S"), or empty
    bool Checked = false; // designed check state
    bool Visible = true;  // designed visibility
    QString Parent;       // the sub-menu item it sits in; empty: the top level
    QString Group;        // radio items: their exclusive group
};

// Every item of the map menu, sub-menus before their items, in menu order.
const QList<MapMenuItem>& MapMenuItems();

// The item of that name, or null.
const MapMenuItem* FindMapMenuItem(const QString& name);

// What window creation does to the designed menu of the main map and the analysis maps (an extra
// map window keeps the designed states).
struct MapMenuCreationRule
{
    QString Name;
    bool Hide = false;
    bool Disable = false;
    bool Uncheck = false;
    bool Check = false;
};
const QList<MapMenuCreationRule>& MapMenuCreationRules();
