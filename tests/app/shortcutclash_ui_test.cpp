#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/programwiring.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <set>
#include <vector>

namespace {

struct ShortcutClashFactories
{
    ~ShortcutClashFactories() { WindowSet::ClearFactories(); }
};

// One key of the main window: where it works (null: anywhere in the window) and what it does.
struct ShortcutItem
{
    QKeySequence key;
    const QWidget* scope = nullptr;
    QString what;
};

bool Within(const QWidget* inner, const QWidget* outer)
{
    for (const QWidget* w = inner; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

// Two keys clash when one press reaches both: the same key where one works anywhere in the window,
// or on the same widget or one inside the other.
bool Clash(const ShortcutItem& a, const ShortcutItem& b)
{
    if (a.key != b.key)
        return false;
    return !a.scope || !b.scope || Within(a.scope, b.scope) || Within(b.scope, a.scope);
}

// The access letter of a caption ("W&indows" gives "i"), empty when it has none.
QString AccessLetter(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.mid(i + 1, 1).toLower();
    }
    return QString();
}

void CollectMenuItems(const QMenu* menu, std::set<const QAction*>& items)
{
    for (const QAction* action : menu->actions()) {
        items.insert(action);
        if (action->menu())
            CollectMenuItems(action->menu(), items);
    }
}

// Every key of the main window: the shortcuts of its items (menu bar, hidden menus, popups and the
// items its grids hold) and the access letters of the menu bar.
std::vector<ShortcutItem> MainWindowKeys(const TfrmMain& main)
{
    std::set<const QAction*> items;
    for (const QAction* action : main.actions())
        items.insert(action);
    for (const QAction* action : main.menuBar()->actions()) {
        items.insert(action);
        if (action->menu())
            CollectMenuItems(action->menu(), items);
    }
    // The popups of the main window's own widgets (not those of the windows it owns).
    for (const QMenu* popup : main.findChildren<QMenu*>())
        if (popup->parentWidget() && !qobject_cast<const QMenu*>(popup->parentWidget()) &&
            popup->parentWidget()->window() == &main)
            CollectMenuItems(popup, items);
    for (const QWidget* widget : main.findChildren<QWidget*>())
        if (widget->window() == &main)
            for (const QAction* action : widget->actions())
                items.insert(action);

    std::vector<ShortcutItem> keys;
    for (const QAction* item : items) {
        if (item->shortcut().isEmpty())
            continue;
        const QString what = item->objectName() + QStringLiteral(" \"") + item->text() + QLatin1Char('"');
        if (item->shortcutContext() == Qt::WindowShortcut || item->shortcutContext() == Qt::ApplicationShortcut) {
            keys.push_back({item->shortcut(), nullptr, what});
            continue;
        }
        for (QObject* holder : item->associatedObjects()) {
            const auto* widget = qobject_cast<const QWidget*>(holder);
            if (widget && !qobject_cast<const QMenu*>(widget) && widget->window() == &main)
                keys.push_back({item->shortcut(), widget, what});
        }
    }
    for (const QAction* menu : main.menuBar()->actions()) {
        const QString letter = AccessLetter(menu->text());
        if (menu->isVisible() && !letter.isEmpty())
            keys.push_back({QKeySequence(QStringLiteral("Alt+") + letter), nullptr,
                            QStringLiteral("menu \"") + menu->text() + QLatin1Char('"')});
    }
    return keys;
}

} // namespace

TEST(MainWindowKeys, NoTwoItemsOfTheMainWindowShareAKey)
{
    ShortcutClashFactories factories;
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};
    ASSERT_TRUE(kit.Start([&kit](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    const std::vector<ShortcutItem> keys = MainWindowKeys(*kit.main);
    // The walk sees the menus, the popups and the grids' own keys.
    const auto has = [&](const char* key) {
        return std::any_of(keys.begin(), keys.end(), [&](const ShortcutItem& k) {
            return k.key == QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText);
        });
    };
    for (const char* key : {"Alt+W", "Alt+F", "Ctrl+C", "Ctrl+Shift+C", "Ctrl+F", "Ctrl+Shift+L", "F1", "Home"})
        EXPECT_TRUE(has(key)) << key;

    QStringList clashes;
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j)
            if (Clash(keys[i], keys[j]))
                clashes << keys[i].key.toString(QKeySequence::PortableText) + QStringLiteral(": ") + keys[i].what +
                               QStringLiteral(" and ") + keys[j].what;
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QLatin1Char('\n')).toStdString();

    // Within each menu the access letters differ too.
    for (const QMenu* menu : kit.main->findChildren<QMenu*>()) {
        QStringList letters;
        for (const QAction* item : menu->actions())
            if (const QString letter = AccessLetter(item->text()); item->isVisible() && !letter.isEmpty())
                letters << letter;
        const std::set<QString> distinct(letters.begin(), letters.end());
        EXPECT_EQ(distinct.size(), size_t(letters.size()))
            << menu->objectName().toStdString() << ": " << letters.join(QLatin1Char(',')).toStdString();
    }
}
