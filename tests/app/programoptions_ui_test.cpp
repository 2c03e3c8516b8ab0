/*
 * Starts a whole program through ProgramKit for each test and drives it by its menu items, then
 * reads the effect in the option set, the model, the dock sites and the widgets. kit.main exists
 * only once the kit has started, hence the assertion on Start() before it is dereferenced. Saved
 * settings have to be written before that start, and dialog inputs queued before the command that
 * asks for them.
 */
#include <gtest/gtest.h>

#include "app/core/docksites.h"
#include "app/core/optioncommands.h"
#include "app/core/statuspanelmodel.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "shared/optionset.h"

#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QSplitter>

namespace {

using P = ProgramOption;

// Goes through OptionSet::Info, so tests can name an option by its enum value and still find its
// menu item.
QString ItemOf(ProgramOption option)
{
    return QString::fromLatin1(OptionSet::Info(option).itemName);
}

} // namespace

TEST(ProgramOptions, EveryOptionItemMirrorsItsOptionBothWays)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    for (const ProgramOptionInfo& info : OptionSet::All()) {
        SCOPED_TRACE(info.itemName);
        QAction* item = main.Item(QString::fromLatin1(info.itemName));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), kit.options.isChecked(info.option));
    }
    // Core to item and item to core, for plain options (a command's own item follows its command).
    for (const ProgramOption option : {P::TowFilter, P::ShowLoss, P::HeatMap, P::SortScoreboard, P::DarkTheme}) {
        SCOPED_TRACE(OptionSet::Info(option).itemName);
        QAction* item = main.Item(ItemOf(option));
        // Works from whatever state the option starts in. If it is off, setChecked turns option
        // and item on, and the trigger turns both off again, which also leaves the option as it
        // was found.
        const bool start = item->isChecked();
        kit.options.setChecked(option, !start);
        EXPECT_EQ(item->isChecked(), !start);
        item->trigger();
        EXPECT_EQ(kit.options.isChecked(option), start);
    }
}

TEST(ProgramOptions, DockingLockedTogglesItsCaptionAndTheRegisteredDockSites)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    QObject owner;
    // Begins as true so that the false expected below, before anything is triggered, shows that a
    // site registered while docking is locked is told so at once.
    bool allowed = true;
    // The callback receives the permission, which is the reverse of the lock: locked passes false,
    // unlocked passes true.
    main.Docks().Register(&owner, QStringLiteral("stub"), [&allowed](bool on) { allowed = on; });
    QAction* docking = main.Item(ItemOf(P::DisableDocking));
    // Start-up leaves docking locked.
    EXPECT_TRUE(docking->isChecked());
    EXPECT_EQ(docking->text(), "Docking Locked");
    EXPECT_FALSE(allowed);

    docking->trigger();
    EXPECT_EQ(docking->text(), "Docking Unlocked");
    EXPECT_TRUE(allowed);
    EXPECT_FALSE(main.Docks().Locked());
    docking->trigger();
    EXPECT_EQ(docking->text(), "Docking Locked");
    EXPECT_FALSE(allowed);
}

TEST(ProgramOptions, TogglingAnyOptionKeepsLogTelemetryHiddenAndTheWindowFollows)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    QAction* logTelemetry = main.Item(ItemOf(P::LogTelemetry));
    kit.model.LogTelemetry = true;
    logTelemetry->setVisible(true);
    logTelemetry->setChecked(true);

    // This option has nothing to do with telemetry, yet toggling it must leave the telemetry item
    // hidden and unchecked and the model's flag off.
    main.Item(ItemOf(P::HideAnnouncements))->trigger();
    EXPECT_FALSE(logTelemetry->isVisible());
    EXPECT_FALSE(logTelemetry->isChecked());
    EXPECT_FALSE(kit.model.LogTelemetry);
    // isHidden() looks at the widget's own hidden state, so a parent that isn't showing could not
    // make this pass.
    EXPECT_TRUE(main.lstAnnouncements->isHidden());

    // A QSplitter becomes the parent of the widgets put into it, so the panel's parent leads to
    // the splitter; the cast gives null if the panel sits anywhere else.
    auto* splitter = qobject_cast<QSplitter*>(main.pnlTrackMap->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->indexOf(main.pnlTrackMap), 0);
    // The flip moves the panel from index 0 to 1, and the second trigger has to bring it back to
    // 0.
    main.Item(ItemOf(P::FlipWithTrackMap))->trigger();
    EXPECT_EQ(splitter->indexOf(main.pnlTrackMap), 1);
    main.Item(ItemOf(P::FlipWithTrackMap))->trigger();
    EXPECT_EQ(splitter->indexOf(main.pnlTrackMap), 0);

    main.Item(ItemOf(P::SessionTime))->trigger();
    EXPECT_EQ(main.StatusPanel().Title(1), "Session");
    main.Item(ItemOf(P::SessionTime))->trigger();
    EXPECT_EQ(main.StatusPanel().Title(1), "Elapsed");
}

TEST(ProgramOptions, ValueCommandsAskThroughTheDialogsAndShowTheirValues)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;

    // Blanks around the numbers and the empty parts after the last one are dropped, so this text
    // ends up as "12,7,3" in both caption and model. With no input queued the dialog would count
    // as cancelled.
    kit.dialogs.inputs = {QStringLiteral(" 12, 7 ,3,, ")};
    main.Item(ValueCommand::SetTeamCar)->trigger();
    EXPECT_EQ(main.Item(ValueCommand::SetTeamCar)->text(), "Set Team Car [12,7,3]");
    EXPECT_EQ(kit.model.TeamCars, "12,7,3");

    // Zero is accepted as a lap number and is shown in the caption like any other.
    kit.dialogs.inputs = {QStringLiteral("0")};
    main.Item(ValueCommand::SortByQRankPlus)->trigger();
    EXPECT_EQ(main.Item(ValueCommand::SortByQRankPlus)->text(), "Sort By QRank_0");
    EXPECT_TRUE(main.Item(ValueCommand::SortByQRankPlus)->isChecked());
    EXPECT_EQ(main.QRankLap, 0);

    // Text that is not a number must change nothing: the lap stays 0, the item stays checked, and
    // a message quotes the rejected text.
    kit.dialogs.inputs = {QStringLiteral("abc")};
    main.Item(ValueCommand::SortByQRankPlus)->trigger();
    EXPECT_TRUE(main.Item(ValueCommand::SortByQRankPlus)->isChecked());
    EXPECT_EQ(main.QRankLap, 0);
    ASSERT_FALSE(kit.dialogs.messages.isEmpty());
    EXPECT_EQ(kit.dialogs.messages.last(), "Invalid Lap Number abc. Lap not changed.");

    kit.dialogs.inputs = {QStringLiteral("9")};
    main.Item(ValueCommand::SetLapFactor)->trigger();
    EXPECT_EQ(main.Settings().LapFactor, 9);

    // Counting from here separates the new message from the one about the invalid lap; the command
    // must add exactly one.
    const qsizetype shown = kit.dialogs.messages.size();
    main.Item(ValueCommand::RecalculatePasses)->trigger();
    ASSERT_EQ(kit.dialogs.messages.size(), shown + 1);
    EXPECT_TRUE(kit.dialogs.messages.last().startsWith("Recalculate Passes ("));
}

TEST(ProgramOptions, StartUpWithHideAndOnlyDeltasSavedEndsWithOnlyDeltas)
{
    ProgramKit kit;
    // The two delta options are saved as on together, although start-up may leave only one of them
    // on.
    kit.WriteSettings("frmMain", "mnuHideDeltas", "1");
    kit.WriteSettings("frmMain", "mnuOnlyDeltas", "1");
    // This value and the next are the reverse of what start-up enforces, so the checks below show
    // that the saved values are overruled.
    kit.WriteSettings("frmMain", "mnuDisableDocking", "0");
    kit.WriteSettings("frmMain", "mnuLogTelemetry", "1");
    ASSERT_TRUE(kit.Start());
    TfrmMain& main = *kit.main;
    EXPECT_TRUE(main.Item(ItemOf(P::OnlyDeltas))->isChecked());
    EXPECT_FALSE(main.Item(ItemOf(P::HideDeltas))->isChecked());
    // The option set is checked besides the menu item, so the two can't disagree about which
    // option gave way.
    EXPECT_FALSE(kit.options.isChecked(P::HideDeltas));
    // Docking is locked after start-up whatever was saved; telemetry is never logged.
    EXPECT_TRUE(kit.options.isChecked(P::DisableDocking));
    EXPECT_EQ(main.Item(ItemOf(P::DisableDocking))->text(), "Docking Locked");
    EXPECT_TRUE(main.Docks().Locked());
    EXPECT_FALSE(main.Item(ItemOf(P::LogTelemetry))->isChecked());
    EXPECT_FALSE(kit.model.LogTelemetry);
}
