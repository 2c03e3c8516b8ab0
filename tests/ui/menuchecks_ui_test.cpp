/*
 * Writes the checked states of menu items to an ini section and reads them back, through nested
 * menus, radio groups and popups. An item's object name is its key, so an item without a name is
 * left out while its sub-menu is still walked. For a popup, ownership decides: items whose parent
 * is the window are ignored, items the popup owns are kept.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include "shared/inifile.h"
#include "ui/menuchecks.h"

namespace {

// The parent decides who owns the item, which the popup tests depend on. The item is made
// checkable first because a checked state has meaning only then.
QAction* Item(QObject* parent, const char* name, bool checked = false)
{
    auto* action = new QAction(QString::fromLatin1(name), parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

class MenuChecksTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path() const { return dir.filePath(QStringLiteral("menus.ini")); }

    QTemporaryDir dir;
    const QString section = QStringLiteral("frmMain");
};

} // namespace

TEST_F(MenuChecksTest, UnnamedParentIsSkippedButItsNamedChildrenAreKept)
{
    QWidget window;
    QMenu sub;
    auto* parent = new QAction(QStringLiteral("Options"), &window); // no name
    parent->setCheckable(true);
    parent->setChecked(true);
    parent->setMenu(&sub);
    sub.addAction(Item(&window, "mnuHideInactive", true));
    sub.addAction(Item(&window, "mnuCombineQ", false));

    IniFile ini(Path());
    ASSERT_TRUE(SaveMenuChecks(parent, ini, section));
    EXPECT_EQ(ini.ReadSection(section), QStringList({"mnuHideInactive", "mnuCombineQ"}));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("mnuHideInactive"), {}), QStringLiteral("1"));

    // The file now holds the opposite of both items, so a load that did nothing would be noticed.
    // The parent has no key and must stay checked.
    ini.WriteBool(section, QStringLiteral("mnuHideInactive"), false);
    ini.WriteBool(section, QStringLiteral("mnuCombineQ"), true);
    LoadMenuChecks(parent, ini, section);
    EXPECT_TRUE(parent->isChecked());
    EXPECT_FALSE(sub.actions()[0]->isChecked());
    EXPECT_TRUE(sub.actions()[1]->isChecked());
}

TEST_F(MenuChecksTest, NestedItemsAreWrittenOnceEachAndRestored)
{
    QWidget window;
    QMenu top;
    QMenu middle;
    QAction* view = Item(&window, "mnuView");
    view->setMenu(&top);
    QAction* deltas = Item(&window, "mnuDeltas", true);
    deltas->setMenu(&middle);
    top.addAction(deltas);
    top.addAction(Item(&window, "mnuGaps", false));
    middle.addAction(Item(&window, "mnuByPercent", true));

    IniFile ini(Path());
    ASSERT_TRUE(SaveMenuChecks(view, ini, section));
    // An item comes before its sub-menu and the sub-menu before the next item, so "mnuByPercent"
    // stands ahead of "mnuGaps".
    EXPECT_EQ(ini.ReadSection(section), QStringList({"mnuView", "mnuDeltas", "mnuByPercent", "mnuGaps"}));

    // All four states are inverted, so the checks below pass only if the load sets each of them
    // back.
    for (QAction* a : {view, deltas, top.actions()[1], middle.actions()[0]})
        a->setChecked(!a->isChecked());
    LoadMenuChecks(view, ini, section);
    EXPECT_FALSE(view->isChecked());
    EXPECT_TRUE(deltas->isChecked());
    EXPECT_FALSE(top.actions()[1]->isChecked());
    EXPECT_TRUE(middle.actions()[0]->isChecked());
}

TEST_F(MenuChecksTest, InRadioGroupTheLastCheckedItemReadWins)
{
    QWidget window;
    QMenu menu;
    auto* group = new QActionGroup(&window);
    QAction* units = Item(&window, "mnuUnits");
    units->setMenu(&menu);
    // The group is exclusive by default: checking one item unchecks the one before it.
    for (const char* name : {"mnuMiles", "mnuKilometres", "mnuMetres"})
        menu.addAction(group->addAction(Item(&window, name)));
    int triggered = 0;
    // Loading sets the state without triggering the action, so code connected to a user's click
    // does not run at start-up.
    QObject::connect(group, &QActionGroup::triggered, [&] { ++triggered; });

    IniFile ini(Path());
    ini.WriteBool(section, QStringLiteral("mnuMiles"), true);
    ini.WriteBool(section, QStringLiteral("mnuMetres"), true);
    // Items are read in menu order: "mnuMiles" is checked first, then "mnuMetres" takes its place.
    // "mnuKilometres" has no key and is left alone.
    LoadMenuChecks(units, ini, section);
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[1]->isChecked());
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_EQ(triggered, 0);
}

TEST_F(MenuChecksTest, PopupOfWindowItemsWritesAndChangesNothing)
{
    QWidget window;
    QMenu popup(&window);
    // The window is the parent although the popup shows the item, so the popup does not count it
    // as its own.
    popup.addAction(Item(&window, "mnuCopy", true));
    popup.addAction(Item(&window, "mnuPrint", false));

    IniFile ini(Path());
    ASSERT_TRUE(SaveMenuChecks(&popup, ini, section));
    EXPECT_FALSE(ini.SectionExists(section));

    // The keys are written by hand with opposite values, to show that the load skips these items
    // even when the file has an entry for them.
    ini.WriteBool(section, QStringLiteral("mnuCopy"), false);
    ini.WriteBool(section, QStringLiteral("mnuPrint"), true);
    LoadMenuChecks(&popup, ini, section);
    EXPECT_TRUE(popup.actions()[0]->isChecked());
    EXPECT_FALSE(popup.actions()[1]->isChecked());
}

TEST_F(MenuChecksTest, PopupKeepsTheItemsItOwnsWithTheirSubMenus)
{
    QMenu popup;
    popup.addAction(Item(&popup, "mnuShowAll", true));
    // The action made by addMenu has no object name, so it gets no key, but the item inside is
    // still reached.
    QMenu* sub = popup.addMenu(QStringLiteral("Columns"));
    sub->addAction(Item(sub, "mnuShowGap", true));

    IniFile ini(Path());
    ASSERT_TRUE(SaveMenuChecks(&popup, ini, section));
    EXPECT_EQ(ini.ReadSection(section), QStringList({"mnuShowAll", "mnuShowGap"}));
}

TEST_F(MenuChecksTest, AbsentKeysKeepTheirStates)
{
    QWidget window;
    QAction* item = Item(&window, "mnuShowMinutes", true);
    IniFile empty(Path());
    LoadMenuChecks(item, empty, section);
    EXPECT_TRUE(item->isChecked());
}
