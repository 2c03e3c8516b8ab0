#pragma once

// The class items of a "Classes" sub-menu (the results popup, the live-sections popup and the
// analysis windows): one checkable item per named class, caption the class name, object name and
// ini key ClassFilter::ItemName, checked as the window's ClassFilter says. Items of classes that are
// gone are hidden, never removed; the menu's fixed items ("All", "My Class") are left alone.

#include "model/classrecords.h"

#include <QString>

#include <functional>

class ClassFilter;
class QAction;
class QMenu;

// The class whose item this is; empty for any other item.
QString ClassOfItem(const QAction* item);

// Hides the sub-menu when the table holds fewer than two classes; else shows it, fills `filter`
// from `file` (its `section`, else "frmMain") and shows, hides or appends the class items.
// `clicked` runs when a class item is clicked (after it checked itself).
void FillClassItems(QMenu* classes, ClassFilter& filter, const ArrayOfLeaders& classTable, const QString& file,
                    const QString& section, const std::function<void(QAction*)>& clicked);
