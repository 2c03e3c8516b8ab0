#include "ui/menuchecks.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include "shared/inifile.h"

namespace {

bool IsMenu(const QObject* object)
{
    return qobject_cast<const QMenu*>(object) || qobject_cast<const QMenuBar*>(object);
}

// The items a menu owns: its own actions and its sub-menus, not the action that stands for the menu
// itself in its parent.
QList<QAction*> OwnedItems(QObject* menu)
{
    const QMenu* self = qobject_cast<QMenu*>(menu);
    QList<QAction*> items;
    for (QObject* child : menu->children()) {
        if (auto* action = qobject_cast<QAction*>(child)) {
            if (!self || action != self->menuAction())
                items.append(action);
        } else if (auto* subMenu = qobject_cast<QMenu*>(child)) {
            items.append(subMenu->menuAction());
        }
    }
    return items;
}

QList<QAction*> SubItems(const QAction* item)
{
    const QMenu* menu = item->menu<QMenu*>();
    return menu ? menu->actions() : QList<QAction*>();
}

// Calls `visit` for the item and its sub-items in the order in which they are written and read.
// A menu that contains itself further down is entered once.
template <typename Visit> bool WalkItem(QAction* item, const Visit& visit, QSet<const QAction*>& entered)
{
    if (!visit(item))
        return false;
    if (entered.contains(item))
        return true;
    entered.insert(item);
    for (QAction* sub : SubItems(item)) {
        if (!visit(sub))
            return false;
        if (!SubItems(sub).isEmpty() && !WalkItem(sub, visit, entered))
            return false;
    }
    return true;
}

template <typename Visit> bool WalkComponent(QObject* component, const Visit& visit)
{
    QSet<const QAction*> entered;
    if (IsMenu(component)) {
        for (QAction* item : OwnedItems(component))
            if (!WalkItem(item, visit, entered))
                return false;
        return true;
    }
    if (auto* item = qobject_cast<QAction*>(component))
        return WalkItem(item, visit, entered);
    return true;
}

} // namespace

bool SaveMenuChecks(QObject* component, IniFile& ini, const QString& section)
{
    if (!component)
        return true;
    return WalkComponent(component, [&](QAction* item) {
        return item->objectName().isEmpty() || ini.WriteBool(section, item->objectName(), item->isChecked());
    });
}

bool SaveMenuChecksToIniFile(QObject* component, IniFile& ini, const QString& section)
{
    // The ini object decides when the file is written; the keys are the same.
    return SaveMenuChecks(component, ini, section);
}

void LoadMenuChecks(QObject* component, const IniFile& ini, const QString& section)
{
    if (!component)
        return;
    WalkComponent(component, [&](QAction* item) {
        if (!item->objectName().isEmpty())
            item->setChecked(ini.ReadBool(section, item->objectName(), item->isChecked()));
        return true;
    });
}
