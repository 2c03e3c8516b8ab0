/*
 * Builds the main window's menu bar and popup menus from a table, then lets callers add or take
 * over items through CoreAction records. Menus and items are found again by object name among the
 * window's descendants, so the names act as keys. Items are also added to the window itself, so
 * their shortcuts do not depend on a visible menu. The constructor walks the table once, and the
 * core actions come afterwards, so that they can reuse table items instead of doubling them.
 */
#include "app/mainmenus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace {

// Gives the caption as the user sees it: "Save && E&xit" becomes "Save & Exit". The doubled
// ampersands are parked as a control character first, since removing the single ones would
// otherwise delete them too.
QString Plain(const QString& caption)
{
    QString text = caption;
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Qt switches off the shortcut of a hidden item (the invisible "Main" item's Home): while the item
// is hidden, the window keeps its key and triggers it. (A hidden item reads as disabled; one
// disabled on purpose ignores the trigger.)
void KeepShortcutWhileHidden(QMainWindow& window, QAction* action)
{
    // The key is live only while the item is hidden. If both were active, Qt would find the same
    // key twice in one window and treat it as ambiguous.
    auto* shortcut = new QShortcut(&window);
    shortcut->setObjectName(action->objectName() + QStringLiteral("HiddenKey"));
    shortcut->setContext(Qt::WindowShortcut);
    auto follow = [shortcut, action] {
        shortcut->setKey(action->shortcut());
        shortcut->setEnabled(!action->isVisible());
    };
    // Called once by hand for the present state; afterwards each change of the item, including a
    // new shortcut or visibility, updates the key.
    follow();
    QObject::connect(action, &QAction::changed, shortcut, follow);
    QObject::connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
}

} // namespace

MainMenus::MainMenus(QMainWindow& window) : window_(window)
{
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The popups belong to no bar entry, so they are made before the table is read: rows can name
    // them as their parent.
    for (const char* popup : {"ppmSessionResults", "ppmLiveSections", "ppmFastestSplits", "ppmAnnouncements"}) {
        auto* menu = new QMenu(&window);
        menu->setObjectName(QString::fromLatin1(popup));
    }

    // The order of the rows matters: a submenu must come before the rows placed in it, and an item
    // before the AlsoIn rows that repeat it.
    for (const MenuItemEntry& entry : MainMenuTable()) {
        const QString parentName = QString::fromLatin1(entry.menu);
        QMenu* parent = parentName.isEmpty() ? nullptr : menu(parentName);
        Q_ASSERT(parentName.isEmpty() || parent);
        const QString name = QString::fromLatin1(entry.name);
        const QString caption = QString::fromUtf8(entry.caption);

        switch (entry.kind) {
        case MenuItemEntry::SubMenu: {
            auto* sub = new QMenu(caption, parent ? static_cast<QWidget*>(parent) : bar);
            // The name goes on the menu, not on the action that opens it, so menu() finds a
            // submenu and item() does not.
            sub->setObjectName(name);
            QAction* shown = parent ? parent->addMenu(sub) : bar->addMenu(sub);
            shown->setVisible(entry.visible);
            break;
        }
        case MenuItemEntry::Separator:
            if (parent)
                parent->addSeparator();
            break;
        case MenuItemEntry::AlsoIn:
            // Adds the same action to a second menu, so its check mark, enabled state and
            // connections are shared.
            if (QAction* existing = item(name); existing && parent)
                parent->addAction(existing);
            break;
        case MenuItemEntry::Command:
        case MenuItemEntry::Check: {
            QObject* owner = parent ? static_cast<QObject*>(parent) : static_cast<QObject*>(bar);
            auto* action = new QAction(caption, owner);
            action->setObjectName(name);
            if (*entry.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut), QKeySequence::PortableText));
            if (entry.kind == MenuItemEntry::Check) {
                action->setCheckable(true);
                action->setChecked(entry.defaultChecked);
                checkItems_.append(action);
                if (entry.radioGroup != 0) {
                    // A reference into the map: the first row of a group creates the group and
                    // stores it, and later rows join it.
                    QActionGroup*& group = groups_[entry.radioGroup];
                    if (!group) {
                        group = new QActionGroup(&window);
                        group->setObjectName(QStringLiteral("RadioGroup%1").arg(entry.radioGroup));
                        // ExclusiveOptional lets the user clear the checked item, leaving none;
                        // Exclusive keeps one checked once it has been chosen.
                        group->setExclusionPolicy(RadioGroupAllowsNone(entry.radioGroup)
                                                      ? QActionGroup::ExclusionPolicy::ExclusiveOptional
                                                      : QActionGroup::ExclusionPolicy::Exclusive);
                    }
                    group->addAction(action);
                }
            }
            action->setVisible(entry.visible);
            action->setEnabled(entry.enabled);
            if (parent)
                parent->addAction(action);
            else
                bar->addAction(action);
            // Shortcuts of items in hidden menus and popups still work from the main window.
            window.addAction(action);
            // Decided once from the table row, so an item that starts visible and is hidden later
            // gets no substitute key.
            if (*entry.shortcut && !entry.visible && entry.enabled)
                KeepShortcutWhileHidden(window, action);
            break;
        }
        }
    }
}

QAction* MainMenus::item(const QString& name) const
{
    return window_.findChild<QAction*>(name);
}

QMenu* MainMenus::menu(const QString& name) const
{
    return window_.findChild<QMenu*>(name);
}

// Walks a path such as "&File/Export" from the bar downwards and creates each missing level. Parts
// are compared without their ampersands, so "File" finds "&File". An empty path gives null, and
// menus created here get no object name, so menu() cannot find them.
QMenu* MainMenus::menuByPath(const QString& path)
{
    QMenuBar* bar = window_.menuBar();
    QMenu* current = nullptr;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QList<QAction*> actions = current ? current->actions() : bar->actions();
        QMenu* found = nullptr;
        for (QAction* action : actions) {
            if (action->menu() && Plain(action->text()) == Plain(part)) {
                found = action->menu();
                break;
            }
        }
        if (!found) {
            found = new QMenu(part, current ? static_cast<QWidget*>(current) : bar);
            if (current)
                current->addMenu(found);
            else
                bar->addMenu(found);
        }
        current = found;
    }
    return current;
}

QAction* MainMenus::addCoreAction(const CoreAction& core)
{
    // An existing item keeps its menu place and shortcut; only its caption is replaced, and only
    // by one that is not empty.
    QAction* action = core.objectName.isEmpty() ? nullptr : item(core.objectName);
    if (!action) {
        QMenu* target = menuByPath(core.menu.isEmpty() ? QStringLiteral("&File") : core.menu);
        action = new QAction(core.caption, target);
        action->setObjectName(core.objectName);
        if (!core.shortcut.isEmpty())
            action->setShortcut(QKeySequence(core.shortcut, QKeySequence::PortableText));
        target->addAction(action);
        window_.addAction(action);
    } else if (!core.caption.isEmpty()) {
        action->setText(core.caption);
    }
    action->setCheckable(core.checkable);
    action->setProperty(CoreActionProperty, true);
    if (core.checkable && core.isChecked)
        action->setChecked(core.isChecked());
    // Copied because the connection outlives the caller's record.
    const auto trigger = core.trigger;
    const auto isChecked = core.isChecked;
    QObject::connect(action, &QAction::triggered, action, [action, trigger, isChecked] {
        if (trigger)
            trigger();
        // Qt has already flipped the check mark when triggered arrives; it is set again from the
        // real state, in case the command refused the change. setChecked does not emit triggered,
        // so this cannot loop.
        if (action->isCheckable() && isChecked)
            action->setChecked(isChecked());
    });
    return action;
}

void MainMenus::addCoreActions(const std::vector<CoreAction>& actions)
{
    for (const CoreAction& action : actions)
        addCoreAction(action);
}
