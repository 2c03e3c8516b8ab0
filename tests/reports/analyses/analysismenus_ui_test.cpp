/*
 * Starts the whole program for each test and drives the menus of the analysis windows F1 to F4 by
 * triggering their actions, then looks at action states, window fields and settings files. Dialog
 * handlers answer the prompts, so no test waits for a user. Class and rating states live in ini
 * files that windows share, each under a section of its own, which is why many checks read the
 * file as well as the menu. Class items follow the model only once ppmMenuPopup has run, so a test
 * changes the model first and opens the menu afterwards.
 */
#include <gtest/gtest.h>

#include "app/core/classfilter.h"
#include "app/core/startupwindows.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/core/analysismenus.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace {

// The program started with the four analysis windows.
struct MenuKit : ProgramKit
{
    MenuKit()
    {
        started = Start([this](TfrmMain& m) {
            InstallWindowManagement(m, *windows);
            InstallAnalysisWindows(m);
        });
    }
    // ClearFactories is a static call, not bound to this kit's window set, so each kit clears the
    // factories after its own start. The body runs before ProgramKit's own teardown.
    ~MenuKit() { WindowSet::ClearFactories(); }

    // Valid only after a successful start and for the names "F1" to "F4", so the tests assert
    // `started` before they call it.
    TAnalysisWindow& Window(const char* name) const
    {
        return *dynamic_cast<TAnalysisWindow*>(windows->Find(QString::fromLatin1(name)));
    }
    // The class table of the viewed cars, and the team car's class.
    void SetClasses(const QStringList& names, const QString& teamClass = QString()) const
    {
        RaceModel& model = main->Model();
        // Clearing first makes each call replace the table. A window's class items do not follow
        // until its menu is opened again.
        model.ClassTable.clear();
        for (const QString& name : names) {
            TClassLeader leader;
            leader.ClassName = name;
            model.ClassTable.append(leader);
        }
        model.ReferenceCompetitor.ClassName = teamClass;
    }

    // The start's result is kept for the test to assert, because a gtest ASSERT cannot be used in
    // a constructor.
    bool started = false;
};

// Throws instead of handing back null, so a mistyped or dropped item fails the test with its name
// in the message.
QAction& ItemOf(const TAnalysisWindow& window, const char* name)
{
    QAction* item = window.Item(QString::fromLatin1(name));
    if (!item)
        throw std::runtime_error(std::string("no item ") + name);
    return *item;
}

} // namespace

TEST(AnalysisMenus, EveryWindowCarriesTheItemsOfItsTableWithTheirStatesAndKeys)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    for (const char* name : {"F1", "F2", "F3", "F4"}) {
        const TAnalysisWindow& window = kit.Window(name);
        for (const AnalysisMenuItem& entry : AnalysisMenuItems(QString::fromLatin1(name))) {
            if (entry.kind == AnalysisMenuItem::Kind::Separator)
                continue;
            const QString itemName = QString::fromLatin1(entry.name);
            // A sub-menu is found through SubMenu rather than Item and has only its title to
            // compare, so the action checks below are skipped for it.
            if (entry.kind == AnalysisMenuItem::Kind::SubMenu) {
                const QMenu* sub = window.SubMenu(itemName);
                ASSERT_TRUE(sub) << name << " " << entry.name;
                EXPECT_EQ(sub->title(), QString::fromUtf8(entry.caption)) << name << " " << entry.name;
                continue;
            }
            const QAction* item = window.Item(itemName);
            ASSERT_TRUE(item) << name << " " << entry.name;
            EXPECT_EQ(item->text(), QString::fromUtf8(entry.caption)) << name << " " << entry.name;
            // Only Option entries may be checkable. A plain command therefore has to be listed as
            // unchecked, or the next check fails.
            EXPECT_EQ(item->isCheckable(), entry.kind == AnalysisMenuItem::Kind::Option) << name << " " << entry.name;
            EXPECT_EQ(item->isChecked(), entry.checked) << name << " " << entry.name;
            EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(entry.shortcut))
                << name << " " << entry.name;
        }
        // The frame's commands are not left under names the window does not use.
        const int copies = int(window.Popup()->findChildren<QAction*>(QStringLiteral("mnuCopyToClipboard")).size());
        // Object names match by case, so an item with a differently cased spelling does not count
        // as a copy.
        EXPECT_EQ(copies, QLatin1String(name) == QLatin1String("F3") ? 1 : 0) << name;
    }
    const TAnalysisWindow& f4 = kit.Window("F4");
    EXPECT_FALSE(ItemOf(f4, "mnuExcludeP2PLaps").isVisible());
    EXPECT_FALSE(ItemOf(f4, "mnuExcludeP2PLaps").isEnabled());
    // F1's Vs. items check one another out; Vs. Optimal is the default item.
    TAnalysisWindow& f1 = kit.Window("F1");
    EXPECT_EQ(f1.Popup()->defaultAction(), &ItemOf(f1, "mnuVsOptimal"));
    ItemOf(f1, "mnuVsP1").trigger();
    EXPECT_TRUE(ItemOf(f1, "mnuVsP1").isChecked());
    EXPECT_FALSE(ItemOf(f1, "mnuVsOptimal").isChecked());
}

TEST(AnalysisMenus, OptionStatesSaveAndLoadWithTheWindowsSection)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow& f3 = kit.Window("F3");
    // setChecked changes the state without emitting `triggered`, unlike the trigger() calls in the
    // other tests.
    ItemOf(f3, "mnuVsLaps").setChecked(false);
    ItemOf(f3, "mnuStintAverages").setChecked(true);
    IniFile ini(kit.folders.Path(QStringLiteral("options.ini")), IniFile::Mode::Buffered);
    ASSERT_TRUE(f3.SaveSettings(ini, QString(), nullptr));
    // Each default is the opposite of the expected value, so a key that was never written fails
    // the check.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("F3"), QStringLiteral("mnuVsLaps"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("F3"), QStringLiteral("mnuStintAverages"), false));
    // Both states are turned round first; otherwise a load that did nothing would pass.
    ItemOf(f3, "mnuVsLaps").setChecked(true);
    ItemOf(f3, "mnuStintAverages").setChecked(false);
    f3.LoadSettings(ini, QString());
    EXPECT_FALSE(ItemOf(f3, "mnuVsLaps").isChecked());
    EXPECT_TRUE(ItemOf(f3, "mnuStintAverages").isChecked());
}

TEST(AnalysisMenus, AverageTimesAnswers)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow& f1 = kit.Window("F1");
    QAction& averages = ItemOf(f1, "mnuAverageTimes");
    QString answer;
    QString shown;
    DialogHandlers handlers;
    // Captures by reference: each case changes `answer` before the trigger, and `shown` records
    // the text the prompt started with.
    handlers.input = [&](const QString& caption, const QString& prompt, const QString& value) {
        EXPECT_EQ(caption, "Average Section Times");
        EXPECT_EQ(prompt, "Number of top section times to use (or %).");
        shown = value;
        return answer;
    };
    ScopedDialogHandlers scoped(handlers);
    // "-3" parses as a number but is not accepted: the count becomes 1 and the item ends
    // unchecked. "abc" is no number at all, yet the item ends checked, with the count of 1 that
    // the case before had also left.
    const struct
    {
        const char* answer;
        double count;
        bool checked;
        const char* shownNext;
    } cases[] = {
        {"50%", 0.5, true, "50%"}, {"7", 7, true, "7"},      {"-3", 1, false, "100%"},
        {"1", 1, true, "100%"},    {"abc", 1, true, "100%"},
    };
    for (const auto& c : cases) {
        answer = QString::fromLatin1(c.answer);
        // trigger() toggles the item, so it has to start unchecked for the click to switch
        // averaging on.
        averages.setChecked(false);
        averages.trigger();
        EXPECT_DOUBLE_EQ(f1.AverageCount, c.count) << c.answer;
        EXPECT_EQ(averages.isChecked(), c.checked) << c.answer;
        // The Include items are hidden while Average Times is checked.
        EXPECT_EQ(ItemOf(f1, "mnuIncludeLap").isVisible(), !c.checked) << c.answer;
        EXPECT_EQ(AverageCountText(f1.AverageCount), QString::fromLatin1(c.shownNext)) << c.answer;
    }
    // Best Rolling Lap and Average Times exclude each other.
    ItemOf(f1, "mnuBestRollingLap").trigger();
    // The last case left Average Times checked, so this shows that Best Rolling Lap switched it
    // off.
    EXPECT_FALSE(averages.isChecked());
    answer = QStringLiteral("25%");
    averages.trigger();
    // The prompt starts with the count in use, which is still 1 from the cases above, and not with
    // the new answer "25%".
    EXPECT_EQ(shown, "100%");
    EXPECT_FALSE(ItemOf(f1, "mnuBestRollingLap").isChecked());
}

TEST(AnalysisMenus, VsCarAsksForTheCarStartingWithTheTeamCar)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow& f1 = kit.Window("F1");
    // With no comparison car chosen yet, the prompt falls back to the team car's number. Once
    // "12a" has been entered, the second prompt starts with that instead.
    kit.main->Model().ReferenceCompetitor.Number = QStringLiteral("7");
    QString shown;
    DialogHandlers handlers;
    handlers.input = [&](const QString&, const QString&, const QString& value) {
        shown = value;
        return QStringLiteral("12a");
    };
    ScopedDialogHandlers scoped(handlers);
    ItemOf(f1, "mnuVsCar").trigger();
    EXPECT_EQ(shown, "7");
    // Car numbers are texts, so the letter is kept.
    EXPECT_EQ(f1.CompareCarNumber, "12a");
    ItemOf(f1, "mnuVsCar").trigger();
    EXPECT_EQ(shown, "12a");
}

TEST(AnalysisMenus, ClassItemsFollowTheClassTableAndKeepTheirStatesByWindow)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    const QString file = ClassFilter::FileName();
    {
        // Only the main window's section is written, so F1 has no states of its own yet.
        // UpdateFile puts the key on disk, and the block ends this object before the window opens
        // the file.
        IniFile ini(file);
        ini.WriteBool(MainWindowName, QStringLiteral("mnuLMP2"), false);
        ASSERT_TRUE(ini.UpdateFile());
    }
    kit.SetClasses({QStringLiteral("GT-Pro Am"), QStringLiteral("LMP2")});
    TAnalysisWindow& f1 = kit.Window("F1");
    // Opening the menu builds the class items from the class table.
    f1.ppmMenuPopup();
    ASSERT_EQ(f1.ClassItems().size(), 2);
    // The item name comes from the class name: the hyphen becomes an underscore and the space is
    // dropped, so "GT-Pro Am" gives "mnuGT_ProAm".
    EXPECT_EQ(f1.ClassItems().at(0)->objectName(), "mnuGT_ProAm");
    // No section of its own: the main window's states.
    EXPECT_TRUE(f1.ClassItems().at(0)->isChecked());
    EXPECT_FALSE(f1.ClassItems().at(1)->isChecked());

    // Unchecking the last checked class checks them all, and the window's section holds them so.
    f1.ClassItems().at(0)->trigger();
    for (const QAction* item : f1.ClassItems())
        EXPECT_TRUE(item->isChecked()) << qPrintable(item->objectName());
    // A new IniFile for each read looks at what is on disk, not at a buffered copy.
    EXPECT_TRUE(IniFile(file).ReadBool(QStringLiteral("F1"), QStringLiteral("mnuGT_ProAm"), false));
    EXPECT_TRUE(IniFile(file).ReadBool(QStringLiteral("F1"), QStringLiteral("mnuLMP2"), false));
    // F1 writes only to its own section, so the main window's LMP2 stays off although F1 now shows
    // that class.
    EXPECT_FALSE(IniFile(file).ReadBool(MainWindowName, QStringLiteral("mnuLMP2"), true));
    // GT-Pro Am is still checked here, so LMP2 simply goes off. Only unchecking the last class
    // brings them all back.
    f1.ClassItems().at(1)->trigger();
    EXPECT_FALSE(f1.Classes().IsShown(QStringLiteral("LMP2")));
    EXPECT_FALSE(IniFile(file).ReadBool(QStringLiteral("F1"), QStringLiteral("mnuLMP2"), true));

    // A class that is gone is hidden, not removed; with one class the sub-menu is hidden and a
    // toggle writes nothing.
    kit.SetClasses({QStringLiteral("GT-Pro Am")});
    f1.ppmMenuPopup();
    EXPECT_FALSE(f1.SubMenu(QStringLiteral("mnuClasses"))->menuAction()->isVisible());
    // The toggles above have written this file, so it must go first for its absence to prove
    // anything.
    QFile::remove(file);
    ItemOf(f1, "mnuHideDeltas").trigger();
    EXPECT_FALSE(QFile::exists(file));
}

TEST(AnalysisMenus, RatingItemsReadAndWriteTheirStatesInTheWindowsRatingSection)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    IniFile ratings(kit.folders.Path(QStringLiteral("Drivers.txt")), IniFile::Mode::Buffered);
    // F1 keeps its ratings under "BestSplits" and F4 under "BestLap". Both windows are given the
    // same file, so the checks below also show that neither touches the other's states.
    ratings.WriteBool(QStringLiteral("BestSplits"), QStringLiteral("mnuGold"), false);
    TAnalysisWindow& f1 = kit.Window("F1");
    TAnalysisWindow& f4 = kit.Window("F4");
    f1.Ratings = &ratings;
    f4.Ratings = &ratings;
    QAction* gold = f1.RatingItem(QStringLiteral("Gold"));
    ASSERT_TRUE(gold);
    EXPECT_FALSE(gold->isChecked());
    // Asking again returns the action made the first time, not a second one.
    EXPECT_EQ(f1.RatingItem(QStringLiteral("Gold")), gold);
    // "BestLap" holds no key for Gold, and a rating without a key starts checked.
    EXPECT_TRUE(f4.RatingItem(QStringLiteral("Gold"))->isChecked());
    gold->trigger();
    EXPECT_TRUE(ratings.ReadBool(QStringLiteral("BestSplits"), QStringLiteral("mnuGold"), false));
    // Goes from checked to unchecked. The read below defaults to true, so a missing key would
    // show.
    f4.RatingItem(QStringLiteral("Gold"))->trigger();
    EXPECT_FALSE(ratings.ReadBool(QStringLiteral("BestLap"), QStringLiteral("mnuGold"), true));
    // Driver Ratings shows only under Show by Drivers.
    f1.ppmMenuPopup();
    EXPECT_FALSE(f1.SubMenu(QStringLiteral("mnuRatings"))->menuAction()->isVisible());
    // The menu is opened again after this toggle so that the sub-menu's visibility reflects the
    // new state. The same toggle disables the items that have no use by driver, Vs. P1 and Best
    // Rolling Lap among them.
    ItemOf(f1, "mnuShowbyDrivers").trigger();
    f1.ppmMenuPopup();
    EXPECT_TRUE(f1.SubMenu(QStringLiteral("mnuRatings"))->menuAction()->isVisible());
    EXPECT_FALSE(ItemOf(f1, "mnuVsP1").isEnabled());
    EXPECT_FALSE(ItemOf(f1, "mnuBestRollingLap").isEnabled());
}

TEST(AnalysisMenus, LapTimesItemsEnableEachOtherAndMyClassWritesNothing)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow& f3 = kit.Window("F3");
    // Sorting by lap times disables both items. Switching it off frees Vs. Laps at once, but TOD
    // stays disabled until Vs. Laps is unchecked too.
    ItemOf(f3, "mnuSortByLapTimes").trigger();
    EXPECT_FALSE(ItemOf(f3, "mnuVsLaps").isEnabled());
    EXPECT_FALSE(ItemOf(f3, "mnuTOD").isEnabled());
    ItemOf(f3, "mnuSortByLapTimes").trigger();
    EXPECT_TRUE(ItemOf(f3, "mnuVsLaps").isEnabled());
    EXPECT_FALSE(ItemOf(f3, "mnuTOD").isEnabled()); // Vs. Laps is checked
    ItemOf(f3, "mnuVsLaps").trigger();
    EXPECT_TRUE(ItemOf(f3, "mnuTOD").isEnabled());

    // Exclude Other Classes does not check itself: the toggle does, once.
    ItemOf(f3, "mnuExcludeOtherClasses").trigger();
    EXPECT_TRUE(ItemOf(f3, "mnuExcludeOtherClasses").isChecked());

    RaceModel& model = kit.main->Model();
    for (const char* section : {"S1", "S2", "S3"}) {
        TSectionData info;
        info.Name = QString::fromLatin1(section);
        model.TrackModel.Sections.append(info);
    }
    // The section items are made from the track's sections, so those have to be in the model
    // before this trigger.
    ItemOf(f3, "mnuSectionAnalysis").trigger();
    ASSERT_EQ(f3.SectionItems().size(), 3);
    f3.SectionItems().at(0)->trigger();
    // Choosing the third section unchecks the first: one section is analysed at a time.
    f3.SectionItems().at(2)->trigger();
    EXPECT_FALSE(f3.SectionItems().at(0)->isChecked());
    EXPECT_TRUE(f3.SectionItems().at(2)->isChecked());

    // The team car's class names the My Class item, and its text is brought up to date when the
    // menu opens.
    kit.SetClasses({QStringLiteral("GT3"), QStringLiteral("LMP2")}, QStringLiteral("LMP2"));
    f3.ppmMenuPopup();
    EXPECT_EQ(ItemOf(f3, "mnuMyClass").text(), "My Class (LMP2)");
    // Removed so that the checks below can tell whether anything was written. Clicking a single
    // class item in F1 does create this file, while My Class and All Classes change only the
    // window's items.
    QFile::remove(ClassFilter::FileName());
    ItemOf(f3, "mnuMyClass").trigger();
    ASSERT_EQ(f3.ClassItems().size(), 2);
    EXPECT_FALSE(f3.ClassItems().at(0)->isChecked());
    EXPECT_TRUE(f3.ClassItems().at(1)->isChecked());
    EXPECT_FALSE(QFile::exists(ClassFilter::FileName()));
    // Checks GT3 again, which My Class had switched off, and still leaves no file behind.
    ItemOf(f3, "mnuAllClasses").trigger();
    EXPECT_TRUE(f3.ClassItems().at(0)->isChecked());
    EXPECT_FALSE(QFile::exists(ClassFilter::FileName()));
}

TEST(AnalysisMenus, BestLapsExcludeOtherClassesKeepsShowByDriversChecked)
{
    MenuKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow& f4 = kit.Window("F4");
    // F4 spells this item "mnuShowByDrivers" while F1 has "mnuShowbyDrivers", so keep each name
    // with its window.
    ItemOf(f4, "mnuShowByDrivers").trigger();
    ItemOf(f4, "mnuExcludeOtherClasses").trigger();
    EXPECT_TRUE(ItemOf(f4, "mnuShowByDrivers").isChecked());
    // The trigger checks the item first, so its own handler must have unchecked it again because
    // Show by Drivers is on.
    EXPECT_FALSE(ItemOf(f4, "mnuExcludeOtherClasses").isChecked());
}
