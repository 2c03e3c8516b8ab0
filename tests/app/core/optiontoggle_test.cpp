/*
 * Checks the handler that carries an option's checked state into the rest of the program: model
 * flags, the decoder's switch, menu captions and visibility, dock locks and the class filter with
 * its saved states. Toggle() without a name applies every option as start-up does, while
 * Toggle(name) handles one clicked item, class item or class command. The state has to be changed
 * before the handler is called, because the handler reads it instead of receiving it. Several
 * tests therefore call Toggle() first, to bring the model in line with the options and to look up
 * the team car.
 */
#include <gtest/gtest.h>

#include "app/core/classfilter.h"
#include "app/core/docksites.h"
#include "app/core/optiontoggle.h"
#include "app/core/startupwindows.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "shared/optionset.h"
#include "shared/userprompts.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"

#include <QHash>

#include <functional>
#include <memory>

namespace {

using P = ProgramOption;

// The handler is addressed by item name, not by enumerator, so the tests take the name from the
// same option table.
QString ItemOf(ProgramOption option)
{
    return QString::fromLatin1(OptionSet::Info(option).itemName);
}

// An option handler over a small built race (two classes, four cars), with recorded captions and
// visibilities and scripted inputs.
struct ToggleRig
{
    // Declared first, so it is in place before the other members are built and is removed after
    // them.
    ScopedDataFolder data;
    RaceModel model;
    OptionSet options;
    ClassFilter classes;
    DockSites docks;
    UserPrompts prompts;
    // Initialised from the model, so it has to be declared after it: members are built in the
    // order of declaration.
    TTallyrig decoder{model};
    std::unique_ptr<OptionToggle> toggle;
    QHash<QString, QString> captions;
    QHash<QString, bool> visible;
    QStringList inputs;   // answers, in order; none left: cancelled
    QStringList messages; // shown messages

    // Setting the team car's number here does not look the car up; its index is only valid after
    // the first Toggle().
    ToggleRig()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 3;
        params.classes = 2;
        BuildRaceModel(model, params);
        model.TeamCars = QStringLiteral("2");
        prompts.input = [this](const QString&, const QString&, const QString&) -> std::optional<QString> {
            if (inputs.isEmpty())
                return std::nullopt;
            return inputs.takeFirst();
        };
        prompts.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
        toggle = std::make_unique<OptionToggle>(
            OptionToggle::Context{options, model, classes, docks, prompts, nullptr, &decoder});
        toggle->hooks.setItemCaption = [this](const QString& name, const QString& caption) {
            captions[name] = caption;
        };
        toggle->hooks.setItemVisible = [this](const QString& name, bool shown) { visible[name] = shown; };
    }

    // Clicks an option item: its state flips, then the handler runs.
    void Click(ProgramOption option)
    {
        // Flipping after the call would make the handler apply the old state.
        options.setChecked(option, !options.isChecked(option));
        toggle->Toggle(ItemOf(option));
    }
};

TEST(OptionToggle, AnyToggleLeavesLogTelemetryHiddenUncheckedAndOff)
{
    ToggleRig rig;
    for (const ProgramOption option : OptionToggle::ToggleOptions()) {
        SCOPED_TRACE(OptionSet::Info(option).itemName);
        // Option and model flag are both switched on again in each round, so every single toggle
        // has to switch them off itself.
        rig.options.setChecked(P::LogTelemetry, true);
        rig.model.LogTelemetry = true;
        rig.visible.clear();
        rig.inputs = {QStringLiteral("1")}; // the "vs Car" items ask for a car
        rig.Click(option);
        EXPECT_FALSE(rig.options.isChecked(P::LogTelemetry));
        EXPECT_FALSE(rig.model.LogTelemetry);
        // The fallback is true, so the check also fails if the visibility hook was never called
        // for this item.
        EXPECT_EQ(rig.visible.value(ItemOf(P::LogTelemetry), true), false);
    }
}

// Each row is compared at its start and after each of two clicks. That covers both directions
// whatever the option's default is, and leaves the option as it was, so one rig can serve all
// rows.
TEST(OptionToggle, ModelFlagsFollowTheirItems)
{
    struct Case
    {
        ProgramOption option;
        std::function<bool(const RaceModel&)> flag;
    };
    const Case cases[] = {
        {P::ShowMinutes, [](const RaceModel& m) { return m.ShowMinutes; }},
        {P::UseAlternateSectionNames, [](const RaceModel& m) { return m.UseAlternateSectionNames; }},
        {P::SectionRankByPercent, [](const RaceModel& m) { return m.SectionRankByPercent; }},
        {P::ExcludeOtherClasses, [](const RaceModel& m) { return m.ExcludeOtherClasses; }},
        {P::DeltaPercentage, [](const RaceModel& m) { return m.DeltaPercentage; }},
        {P::TowFilter, [](const RaceModel& m) { return m.TowFilter; }},
        {P::HideInactive, [](const RaceModel& m) { return m.HideInactive; }},
        {P::UseIndividualMaxLaps, [](const RaceModel& m) { return m.UseIndividualMaxLaps; }},
        {P::Metric, [](const RaceModel& m) { return m.CurrentSession.Metric; }},
        {P::CombineQ, [](const RaceModel& m) { return m.CurrentSession.CombineQualifying; }},
    };
    ToggleRig rig;
    // Start-up applies every option.
    rig.toggle->Toggle();
    for (const Case& c : cases) {
        SCOPED_TRACE(OptionSet::Info(c.option).itemName);
        // Holds only because start-up has already been applied; before that the model could still
        // differ from the options.
        EXPECT_EQ(c.flag(rig.model), rig.options.isChecked(c.option));
        rig.Click(c.option);
        EXPECT_EQ(c.flag(rig.model), rig.options.isChecked(c.option));
        rig.Click(c.option);
        EXPECT_EQ(c.flag(rig.model), rig.options.isChecked(c.option));
    }
    // The decoder's switch is the opposite of "Ignore $X ElapsedTime".
    rig.Click(P::IgnoreXElapsedTime);
    // The first click checks the item, so "ignore" on means the decoder's "use" off; the second
    // click restores it.
    EXPECT_FALSE(rig.decoder.useQuentaXTimes);
    rig.Click(P::IgnoreXElapsedTime);
    EXPECT_TRUE(rig.decoder.useQuentaXTimes);
}

TEST(OptionToggle, OnlyDeltasWinsOverHideDeltas)
{
    ToggleRig rig;
    // Both saved checked: start-up ends with "Only Deltas" alone.
    rig.options.setChecked(P::HideDeltas, true);
    // Set directly instead of with Click, because the handler would uncheck one of the pair and
    // the conflict could not be built.
    rig.options.setChecked(P::OnlyDeltas, true);
    rig.toggle->Toggle();
    EXPECT_TRUE(rig.options.isChecked(P::OnlyDeltas));
    EXPECT_FALSE(rig.options.isChecked(P::HideDeltas));
    // Checking "Hide Deltas" unchecks "Only Deltas".
    rig.Click(P::HideDeltas);
    EXPECT_TRUE(rig.options.isChecked(P::HideDeltas));
    EXPECT_FALSE(rig.options.isChecked(P::OnlyDeltas));
}

// The template items are cleared when the automatic one is switched off as well as when it is
// switched on, so the loop runs both ways.
TEST(OptionToggle, AutoUnchecksTheSixTemplateItemsWhateverItsState)
{
    ToggleRig rig;
    for (const bool autoOn : {false, true}) {
        // Starts from the opposite state, because the click below flips it to autoOn.
        rig.options.setChecked(P::AutoTemplate, !autoOn);
        // Gives the click a checked item to clear; with none checked, the loop below would prove
        // nothing.
        rig.options.setChecked(P::QualifyingRoad, true);
        rig.Click(P::AutoTemplate);
        EXPECT_EQ(rig.options.isChecked(P::AutoTemplate), autoOn);
        for (const ProgramOption item : OptionSet::TemplateOptions())
            EXPECT_FALSE(rig.options.isChecked(item)) << OptionSet::Info(item).itemName;
    }
}

TEST(OptionToggle, DockingLockedSetsItsCaptionAndTheLockOfEveryRegisteredSite)
{
    ToggleRig rig;
    // A site lives as long as the owner it was registered with, so this object has to stay until
    // the end of the test.
    QObject owner;
    QHash<QString, bool> allowed;
    for (const QString& name : {QStringLiteral("pgMaster"), QStringLiteral("pgMain"), QStringLiteral("pnlRightSide")})
        rig.docks.Register(&owner, name, [&allowed, name](bool on) { allowed[name] = on; });
    // No toggle has run yet, so three entries prove that registering a site calls its callback at
    // once.
    ASSERT_EQ(allowed.size(), 3);

    // The callbacks receive "docking allowed", the opposite of the lock: locked gives false and
    // unlocked gives true.
    rig.toggle->Toggle();
    EXPECT_EQ(rig.captions.value(ItemOf(P::DisableDocking)), "Docking Locked");
    for (const bool on : allowed)
        EXPECT_FALSE(on);

    rig.Click(P::DisableDocking);
    EXPECT_EQ(rig.captions.value(ItemOf(P::DisableDocking)), "Docking Unlocked");
    EXPECT_FALSE(rig.docks.Locked());
    for (const bool on : allowed)
        EXPECT_TRUE(on);

    // A site registered later takes the current lock; a site whose owner is gone is dropped.
    bool late = false;
    {
        // Destroyed at the end of this block, which is what removes its site.
        QObject lateOwner;
        rig.docks.Register(&lateOwner, QStringLiteral("pgPageControl"), [&late](bool on) { late = on; });
        EXPECT_TRUE(late);
    }
    rig.Click(P::DisableDocking);
    EXPECT_EQ(rig.captions.value(ItemOf(P::DisableDocking)), "Docking Locked");
    // The lock has just been set, so a site still registered would have turned this to false. It
    // stays true because the callback is no longer called.
    EXPECT_TRUE(late);
    EXPECT_EQ(rig.docks.Names().size(), 3);
    for (const bool on : allowed)
        EXPECT_FALSE(on);
}

// The filter never stays with no class shown: unchecking the last checked item checks them all,
// and that result is what gets saved.
TEST(OptionToggle, UncheckingTheLastClassItemChecksThemAllAndSavesTheStates)
{
    ToggleRig rig;
    const QString file = ClassFilter::FileName();
    // Makes one item for each class of the built race, so the race's two classes give two items.
    rig.classes.Fill(rig.model, file);
    ASSERT_EQ(rig.classes.Items().size(), 2);
    const QString first = rig.classes.Items().at(0).ItemName;
    const QString second = rig.classes.Items().at(1).ItemName;

    rig.classes.SetChecked(first, false);
    rig.toggle->Toggle(first);
    // The fallback values in these reads are the opposite of what is expected, so a key missing
    // from the file fails the test.
    EXPECT_EQ(IniFile(file).ReadBool(MainWindowName, first, true), false);
    EXPECT_EQ(IniFile(file).ReadBool(MainWindowName, second, false), true);
    EXPECT_FALSE(rig.classes.IsShown(rig.classes.Items().at(0).ClassName));

    // The first class is already unchecked, so this would leave nothing to show.
    rig.classes.SetChecked(second, false);
    rig.toggle->Toggle(second);
    EXPECT_TRUE(rig.classes.Items().at(0).Checked);
    EXPECT_TRUE(rig.classes.Items().at(1).Checked);
    EXPECT_EQ(IniFile(file).ReadBool(MainWindowName, first, false), true);
    EXPECT_EQ(IniFile(file).ReadBool(MainWindowName, second, false), true);

    // A filter made again reads the saved states.
    rig.classes.SetChecked(second, false);
    // This time the first class is still checked, so unchecking the second one stands and is saved
    // as it is.
    rig.toggle->Toggle(second);
    ClassFilter again;
    again.Fill(rig.model, file);
    EXPECT_TRUE(again.Items().at(0).Checked);
    EXPECT_FALSE(again.Items().at(1).Checked);
}

TEST(OptionToggle, MyClassChecksOnlyTheTeamCarsClass)
{
    ToggleRig rig;
    rig.classes.Fill(rig.model, ClassFilter::FileName());
    rig.toggle->Toggle(); // the team car "2" is looked up
    ASSERT_GE(rig.model.TeamCarIndex, 0);
    const QString teamClass = rig.model.ReferenceCompetitor.ClassName;
    // With an empty class name the comparison below would have no class to match, and the test
    // would say nothing about the team car.
    ASSERT_FALSE(teamClass.isEmpty());
    rig.toggle->Toggle(ClassCommand::MyClass);
    for (const ClassFilterItem& item : rig.classes.Items())
        EXPECT_EQ(item.Checked, item.ClassName == teamClass) << qPrintable(item.ClassName);
    rig.toggle->Toggle(ClassCommand::All);
    EXPECT_TRUE(rig.classes.Items().at(0).Checked && rig.classes.Items().at(1).Checked);
    // Without a team car "My Class" would leave nothing checked: all are shown.
    rig.model.TeamCars.clear();
    // Clearing the list is not enough: the reference car keeps the old class until this call looks
    // the team car up again.
    rig.toggle->Toggle();
    rig.toggle->Toggle(ClassCommand::MyClass);
    EXPECT_TRUE(rig.classes.Items().at(0).Checked && rig.classes.Items().at(1).Checked);
}

// An item that compares with a chosen car asks for its number, trims it and unchecks the competing
// item. A cancelled question keeps the last number but still selects the item.
TEST(OptionToggle, DeltaAgainstACarAsksForTheCarAndChecksTheItem)
{
    ToggleRig rig;
    rig.toggle->Toggle();
    // Offered: the team car; typed: car 3.
    rig.inputs = {QStringLiteral(" 3 ")};
    rig.Click(P::VsCarBestLap);
    EXPECT_EQ(rig.toggle->CompareCarNumber, "3");
    EXPECT_TRUE(rig.options.isChecked(P::VsCarBestLap));
    EXPECT_FALSE(rig.options.isChecked(P::VsBestLap));
    // Cancelled: the number stays.
    rig.options.setChecked(P::VsBestLap, true);
    // Called without flipping the item first and with no answer left. The item ends up checked all
    // the same, so the handler checks it itself.
    rig.toggle->Toggle(ItemOf(P::VsCarBestSplits));
    EXPECT_EQ(rig.toggle->CompareCarNumber, "3");
    EXPECT_TRUE(rig.options.isChecked(P::VsCarBestSplits));
}

// Only the first number in the list counts. With "99,2" car 99 is not among the four cars and the
// lookup gives -1; it does not go on to car 2.
TEST(OptionToggle, TheTeamCarIsLookedUpAgainOnEveryCall)
{
    ToggleRig rig;
    rig.model.TeamCars = QStringLiteral("99,2");
    rig.toggle->Toggle();
    EXPECT_EQ(rig.model.TeamCarIndex, -1);
    rig.model.TeamCars = QStringLiteral("3,2");
    rig.toggle->Toggle();
    ASSERT_GE(rig.model.TeamCarIndex, 0);
    EXPECT_EQ(rig.model.ReferenceCompetitor.Number, "3");
}

// Choosing a distance race sets the total laps to 0 and calls the hook that resets the remembered
// value. A timed race leaves both alone, which the first half checks with 40 laps.
TEST(OptionToggle, ADistanceRaceForgetsTheTotalLaps)
{
    ToggleRig rig;
    bool reset = false;
    rig.toggle->hooks.resetLastTotalLaps = [&reset] { reset = true; };
    rig.model.CurrentSession.TotalLaps = 40;
    rig.Click(P::TimedRace);
    EXPECT_EQ(rig.model.CurrentSession.TotalLaps, 40);
    EXPECT_FALSE(reset);
    rig.Click(P::DistanceRace);
    EXPECT_EQ(rig.model.CurrentSession.TotalLaps, 0);
    EXPECT_TRUE(reset);
}

} // namespace
