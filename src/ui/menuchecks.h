#pragma once

#include <QString>

class IniFile;
class QObject;

// The checked states of menu items (the options of the windows) in an ini section: one key per
// named item, "1" or "0". Unnamed items are never written or read, but their named sub-items are.
//
// A component is handled by its kind:
// - QMenuBar or QMenu (a main or popup menu): every item the menu owns, in order: its QAction
//   children and the items of its sub-menu children. Actions that belong to the window and were
//   only added to the menu are reached when the form settings walk the window, not here.
// - QAction (a menu item): the item, then each direct sub-item (the actions of its menu), and the
//   sub-items of those that have their own, so a sub-item with sub-items is written twice.
// - anything else: nothing.
//
// Loading sets the checked state with QAction::setChecked, which runs no triggered handler; items of
// an exclusive QActionGroup uncheck each other, so the one read last stays checked.

// False as soon as a write fails (the reason is in ini.ErrorString() for a direct ini).
bool SaveMenuChecks(QObject* component, IniFile& ini, const QString& section);
// The same for an ini in direct mode, where every write goes to the file at once.
bool SaveMenuChecksToIniFile(QObject* component, IniFile& ini, const QString& section);
// An item whose key is absent keeps its state.
void LoadMenuChecks(QObject* component, const IniFile& ini, const QString& section);
