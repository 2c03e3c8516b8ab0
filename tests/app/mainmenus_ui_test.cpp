/*
 * Builds the menus of MainMenus on a bare QMainWindow and checks them against the two tables that
 * describe them, MainMenuTable and OptionSet, and against hand-written cases. Items and menus are
 * looked up by object name, then read, triggered or set through plain QAction calls. Every test
 * makes its own window and menus, so check states don't leak from one test to the next. The window
 * is declared before the MainMenus built on it and therefore outlives it.
 */
#include <gtest/gtest.h>

#include "app/mainmenus.h"
#include "shared/inifile.h"
#include "shared/optionset.h"
#include "support/scopeddatafolder.h"
#include "ui/formsettings.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

TEST(MainMenus, EveryTableItemExistsWithItsCaptionShortcutAndCheckState)
{
    QMainWindow window;
    MainMenus menus(window);
    int checkItems = 0;
    for (const MenuItemEntry& entry : MainMenuTable()) {
        // Separator and AlsoIn rows are among the kinds passed over, so the properties below are
        // compared only for rows that are a command or a check item.
        if (entry.kind != MenuItemEntry::Command && entry.kind != MenuItemEntry::Check)
            continue;
        SCOPED_TRACE(entry.name);
        QAction* item = menus.item(QString::fromLatin1(entry.name));
        // An assertion, not an expectation: the lines below dereference the item, so the test has
        // to stop here when the name is not found.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf8(entry.caption));
        // Parsing as PortableText keeps the table's key names independent of platform and
        // language. An empty text parses to an empty sequence, which equals that of an item
        // without a shortcut.
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(entry.shortcut), QKeySequence::PortableText));
        EXPECT_EQ(item->isCheckable(), entry.kind == MenuItemEntry::Check);
        EXPECT_EQ(item->isChecked(), entry.defaultChecked);
        EXPECT_EQ(item->isVisible(), entry.visible);
        // Only membership is compared: a non-zero group number needs some QActionGroup, zero needs
        // none. Which items share a group is checked per option in the last test.
        EXPECT_EQ(item->actionGroup() != nullptr, entry.radioGroup != 0);
        checkItems += entry.kind == MenuItemEntry::Check;
    }
    // The loop finds table rows without an item; this count finds the opposite, a check item that
    // no Check row describes.
    EXPECT_EQ(menus.checkItems().size(), checkItems);
    // Names are unique.
    QStringList names;
    // AlsoIn rows are left out, so they may repeat a name that another row already has.
    for (const MenuItemEntry& entry : MainMenuTable())
        if (entry.kind != MenuItemEntry::Separator && entry.kind != MenuItemEntry::AlsoIn)
            names << QString::fromLatin1(entry.name);
    // The set drops repeats, so ten names with one used twice would compare 10 with 9.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
}

TEST(MainMenus, ItemsSitInTheirMenusAndPopups)
{
    QMainWindow window;
    MainMenus menus(window);
    struct Case
    {
        const char* item;
        const char* menu;
    };
    // mnuHideTeamCar is listed twice on purpose: the same item has to be found in a main menu and
    // in a popup.
    const Case cases[] = {
        {"mnuLoadSettings", "mnuFile"},
        {"mnuShowMinutes", "mnuOptions"},
        {"mnuRaceOval", "mnuLayout"},
        {"mnuFastestSplits", "mnuPopUps"},
        {"mnuRecalculatePasses", "mnuHelp"},
        {"mnuFullName", "ppmSessionResults"},
        {"mnuVsBL", "ppmLiveSections"},
        {"mnuShowLoss", "ppmFastestSplits"},
        {"mnuLTR_BestLap", "mnuLapTimeRemaining"},
        {"mnuHideTeamCar", "mnuOptions"},
        {"mnuHideTeamCar", "ppmFastestSplits"},
        {"mnuDisableDB", "mnuReplay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " in " + c.menu);
        QMenu* menu = menus.menu(c.menu);
        ASSERT_NE(menu, nullptr);
        // The comparison is by pointer, so the menu must hold the very action that item() returns,
        // not a copy with the same caption. Items of a submenu don't count, as actions() lists
        // direct entries only.
        EXPECT_TRUE(menu->actions().contains(menus.item(c.item)));
    }
    // "Docking Locked" and "Minimize" sit on the menu bar itself.
    EXPECT_TRUE(window.menuBar()->actions().contains(menus.item("mnuDisableDocking")));
    EXPECT_TRUE(window.menuBar()->actions().contains(menus.item("mnuMinimize")));
    // The entry that opens the submenu is hidden, while the menu object itself must still exist to
    // be looked up.
    EXPECT_FALSE(menus.menu("mnuTelemetryMenu")->menuAction()->isVisible());
}

TEST(MainMenus, RadioItemsExcludeEachOtherAndTemplatesMayHaveNone)
{
    QMainWindow window;
    MainMenus menus(window);
    menus.item("mnuDistanceRace")->trigger();
    EXPECT_TRUE(menus.item("mnuDistanceRace")->isChecked());
    EXPECT_FALSE(menus.item("mnuTimeDistanceRace")->isChecked());
    menus.item("mnuDistanceRace")->trigger(); // a radio item stays checked
    EXPECT_TRUE(menus.item("mnuDistanceRace")->isChecked());

    menus.item("mnuRaceRoad")->trigger();
    menus.item("mnuPracticeOval")->trigger();
    EXPECT_FALSE(menus.item("mnuRaceRoad")->isChecked());
    EXPECT_TRUE(menus.item("mnuPracticeOval")->isChecked());
    // Triggering can't clear the checked item of an exclusive group, but setChecked(false) can.
    // That is how the group reaches the state with no item checked, which the loop below expects
    // for all six.
    menus.item("mnuPracticeOval")->setChecked(false);
    for (const char* name :
         {"mnuPracticeOval", "mnuQualifyingOval", "mnuRaceOval", "mnuPracticeRoad", "mnuQualifyingRoad", "mnuRaceRoad"})
        EXPECT_FALSE(menus.item(name)->isChecked()) << name;
}

TEST(MainMenus, CheckStatesOfMenusAndPopupsRoundTripThroughTheSettings)
{
    ScopedDataFolder folder;
    QMainWindow window;
    // Both windows get the same object name, so that the second one looks for its settings where
    // the first one left them.
    window.setObjectName("frmMain");
    MainMenus menus(window);
    menus.item("mnuTowFilter")->setChecked(true);
    menus.item("mnuHeatMap")->setChecked(true);
    menus.item("mnuLTR_P1BestLap")->setChecked(true);
    // One item is cleared instead of set, so that an unchecked state has to survive the trip as
    // well.
    menus.item("mnuShadeRows")->setChecked(false);
    IniFile ini(folder.Path("corvalo.ini"));
    ASSERT_TRUE(SaveFormSettings(&window, ini, true, false));

    QMainWindow other;
    other.setObjectName("frmMain");
    MainMenus restored(other);
    // A new IniFile on the same path makes the result depend on what the save left on disk, not on
    // values held by the first object.
    LoadFormSettings(&other, IniFile(folder.Path("corvalo.ini")), false, false);
    for (const char* name : {"mnuTowFilter", "mnuHeatMap", "mnuLTR_P1BestLap"})
        EXPECT_TRUE(restored.item(name)->isChecked()) << name;
    EXPECT_FALSE(restored.item("mnuShadeRows")->isChecked());
    EXPECT_FALSE(restored.item("mnuLTR_AverageLap")->isChecked());
}

TEST(MainMenus, CoreActionsLandOnTheirItemOrInTheirMenu)
{
    QMainWindow window;
    MainMenus menus(window);
    bool connected = false;
    int inserted = 0;
    CoreAction connect;
    connect.objectName = "mnuConnecttoTimingScoring";
    // Qt takes a single ampersand as a mnemonic mark; the doubled one is displayed as "T&S".
    connect.caption = "Connect T&&S";
    connect.menu = "File";
    connect.checkable = true;
    // isChecked reads the flag that trigger flips, so one trigger must leave both the flag and the
    // item's check mark on.
    connect.isChecked = [&] { return connected; };
    connect.trigger = [&] { connected = !connected; };
    CoreAction insert;
    insert.objectName = "mnuInsertMessage";
    insert.caption = "Insert Message";
    insert.shortcut = "Ctrl+Alt+I";
    insert.menu = "Help";
    insert.trigger = [&] { ++inserted; };
    CoreAction logfile;
    logfile.objectName = "mnuNewLogfile";
    logfile.caption = "Logfile";
    // The path names a submenu: the item is expected in "mnuNew", not directly in "mnuFile". No
    // trigger is set, as only its place is checked.
    logfile.menu = "File/New";
    menus.addCoreActions({connect, insert, logfile});

    QAction* connectItem = menus.item("mnuConnecttoTimingScoring");
    EXPECT_TRUE(menus.menu("mnuFile")->actions().contains(connectItem));
    connectItem->trigger();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(connectItem->isChecked());
    QAction* insertItem = menus.item("mnuInsertMessage");
    ASSERT_NE(insertItem, nullptr);
    EXPECT_TRUE(menus.menu("mnuHelp")->actions().contains(insertItem));
    EXPECT_EQ(insertItem->shortcut(), QKeySequence("Ctrl+Alt+I"));
    insertItem->trigger();
    // Exactly one call is expected; an action connected twice would count 2.
    EXPECT_EQ(inserted, 1);
    EXPECT_TRUE(menus.menu("mnuNew")->actions().contains(menus.item("mnuNewLogfile")));
}

TEST(MainMenus, EveryProgramOptionHasItsCheckItemWithCaptionDefaultAndGroup)
{
    QMainWindow window;
    MainMenus menus(window);
    for (const ProgramOptionInfo& info : OptionSet::All()) {
        SCOPED_TRACE(info.itemName);
        QAction* item = menus.item(info.itemName);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->text(), QString::fromUtf8(info.caption));
        EXPECT_EQ(item->isChecked(), info.defaultChecked);
        for (const ProgramOptionInfo& other : OptionSet::All()) {
            // Group 0 means no group, so two options that both have 0 are not treated as sharing
            // one.
            const bool sameGroup = info.radioGroup != 0 && info.radioGroup == other.radioGroup;
            QAction* otherItem = menus.item(other.itemName);
            // An option is not paired with itself. A partner without an item is passed over here,
            // because the assertion above reports it when the outer loop gets there.
            if (otherItem && &other != &info) {
                EXPECT_EQ(sameGroup, item->actionGroup() && item->actionGroup() == otherItem->actionGroup())
                    << other.itemName;
            }
        }
    }
}
