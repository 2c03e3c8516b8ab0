/*
 * Carries a change of an option item into the race model, the panels and the figures computed from
 * the model. Toggle turns the item name into an option once, then runs its steps in order: some
 * act only for that sender, the others read the option set again on each call. The option set is
 * input and output alike, because several steps check or clear items that later steps read. Model
 * flags are written before the bests and deltas are recomputed, and the popups refresh after both.
 */
#include "app/core/optiontoggle.h"

#include "app/core/classfilter.h"
#include "app/core/docksites.h"
#include "app/core/refreshdispatchers.h"
#include "app/core/startupwindows.h"
#include "app/core/teamcars.h"
#include "feed/tallyrig.h"
#include "model/bests.h"
#include "model/carvisibility.h"
#include "model/deltas.h"
#include "model/pitplan.h"
#include "model/racemodel.h"
#include "shared/optionset.h"
#include "shared/userprompts.h"

namespace {

using P = ProgramOption;

// The text is widened as Latin-1, one character per byte, so an item name holding UTF-8 sequences
// would not come through intact.
QString ItemOf(ProgramOption option)
{
    return QString::fromLatin1(OptionSet::Info(option).itemName);
}

} // namespace

const QStringList& LiveSectionLayoutItems()
{
    // The lambda runs once, on the first call. Later calls return the same list, so the reference
    // stays valid and Toggle can test it on every change without rebuilding it.
    static const QStringList items = [] {
        QStringList names;
        for (const P option :
             {P::HideDeltas, P::OnlyDeltas, P::TrackSections, P::LogicalSections, P::Intermediates, P::PitSections,
              P::SpeedSections, P::CustomSections, P::BasicFieldsOnly, P::TelemetryFields})
            names.append(ItemOf(option));
        return names;
    }();
    return items;
}

OptionToggle::OptionToggle(const Context& context) : c_(context) {}

const std::vector<ProgramOption>& OptionToggle::ToggleOptions()
{
    // Built on the first call and shared afterwards; callers get a reference to this one list, not
    // a copy.
    static const std::vector<ProgramOption> items = {
        P::ShowMinutes,
        P::ShadeRows,
        P::CarColorRows,
        P::GridBorders,
        P::UseAlternateSectionNames,
        P::DeltaPercentage,
        P::SectionRankByPercent,
        P::ExcludeOtherClasses,
        P::Metric,
        P::TimeDistanceRace,
        P::DistanceRace,
        P::TimedRace,
        P::UseIndividualMaxLaps,
        P::CombineQ,
        P::TowFilter,
        P::HideInactive,
        P::UpdateLineChart,
        P::IgnoreXElapsedTime,
        P::DisableDocking,
        P::LogTelemetry,
        P::AutoTemplate,
        P::HideAnnouncements,
        P::SortColumnTitles,
        P::SessionTime,
        P::FullName,
        P::ResultsShowAsSpeed,
        P::SortByNTR,
        P::SortByQRank,
        P::IncludeTowCar,
        P::FlipWithTrackMap,
        P::TrackSections,
        P::Intermediates,
        P::LogicalSections,
        P::PitSections,
        P::SpeedSections,
        P::CustomSections,
        P::TelemetryFields,
        P::BasicFieldsOnly,
        P::ResetOnNewSession,
        P::ShowAllLiveSections,
        P::LiveSectionsExcludeOtherClasses,
        P::AllAsSpeed,
        P::HideDeltas,
        P::OnlyDeltas,
        P::ClearSectionsOnNewLap,
        P::HideSections,
        P::LiveSectionsByTrackPosition,
        P::LiveSectionsByProjRank,
        P::UseProjTimeForP1,
        P::IncludeProjTimes,
        P::VsBestSplits,
        P::VsBestLap,
        P::VsP1,
        P::VsCarBestSplits,
        P::VsCarBestLap,
    };
    return items;
}

void OptionToggle::Toggle(const QString& itemName)
{
    OptionSet& options = c_.Options;
    RaceModel& model = c_.Model;
    // The sender as a plain value with a flag: GCC's optimiser takes a std::optional read in this
    // lambda for an uninitialised one.
    const std::optional<ProgramOption> found = itemName.isEmpty() ? std::nullopt : OptionSet::FindByItemName(itemName);
    const bool hasSender = found.has_value();
    // The fallback is only a filler and its value may equal a real option. That is why the lambda
    // below tests hasSender before it looks at sender.
    const ProgramOption sender = found.value_or(ProgramOption{});
    // With an empty or unknown item name this gives false for each list, so the steps guarded by
    // it are skipped and only the general ones run.
    const auto from = [&](std::initializer_list<ProgramOption> items) {
        return hasSender && std::find(items.begin(), items.end(), sender) != items.end();
    };
    // Reads the set at the moment of the call, so a step sees what earlier steps checked or
    // cleared, not the state Toggle started with.
    const auto on = [&](ProgramOption option) { return options.isChecked(option); };

    // 1. The deltas against a chosen car ask for the car.
    if (from({P::VsCarBestSplits, P::VsCarBestLap})) {
        // The reference competitor's number is offered only while no car has been chosen. After
        // that the previous answer is offered again.
        if (CompareCarNumber.isEmpty())
            CompareCarNumber = model.ReferenceCompetitor.Number;
        // A cancelled input keeps the number it offered.
        CompareCarNumber = AskInput(c_.Prompts, QStringLiteral("Compare vs Specific Car"),
                                    QStringLiteral("Enter Car to compare with"), CompareCarNumber)
                               .value_or(CompareCarNumber)
                               .trimmed();
        // The item ends up checked even if the click had just cleared it, and also after a
        // cancelled input. Choosing a checked item again therefore asks for another car instead of
        // switching the comparison off.
        options.setChecked(sender, true);
    }

    // 2, 3. The class commands.
    if (itemName == ClassCommand::All)
        c_.Classes.SelectAll();
    if (itemName == ClassCommand::MyClass) {
        // The index may be negative or past the end of the list, and at() needs a valid one: with
        // 5 competitors, 4 passes and 5 does not. Without a team car SelectOnly gets an empty
        // class name.
        const bool teamCar = model.TeamCarIndex >= 0 && model.TeamCarIndex < model.CompetitorList.size();
        c_.Classes.SelectOnly(teamCar ? model.CompetitorList.at(model.TeamCarIndex).ClassName : QString());
    }

    // 4. "Auto" leaves no template item checked, whatever its own new state.
    if (from({P::AutoTemplate})) {
        // Runs whether "Auto" was just checked or cleared, because the guard asks who sent the
        // change and not what state it has.
        for (const ProgramOption item : OptionSet::TemplateOptions())
            options.setChecked(item, false);
    }

    // 5.
    model.CurrentSession.CombineQualifying = on(P::CombineQ);

    // 6. The class states are written at once; a filter left with nothing checked shows all.
    const bool classesShown = hooks.classesMenuVisible ? hooks.classesMenuVisible() : model.ClassTable.size() > 1;
    // The class count is tested again because the hook can report a visible menu on its own. With
    // one class in the table nothing is written, whatever the hook says.
    if (classesShown && model.ClassTable.size() > 1 && !c_.Classes.IsEmpty()) {
        if (!c_.Classes.AnyChecked())
            c_.Classes.SelectAll();
        const QString file = hooks.classFilterFile ? hooks.classFilterFile() : ClassFilter::FileName();
        // A failed save leads to a warning only: the selection in memory stays and the remaining
        // steps still run.
        QString error;
        if (!c_.Classes.Save(file, MainWindowName, &error))
            ShowPromptMessage(
                c_.Prompts, QStringLiteral("Could not save the class filter to ") + file + QStringLiteral(": ") + error,
                PromptMessageKind::Warning);
    }

    // 7.
    model.UseAlternateSectionNames = on(P::UseAlternateSectionNames);
    model.SectionRankByPercent = on(P::SectionRankByPercent);
    model.CurrentSession.Metric = on(P::Metric);
    model.ExcludeOtherClasses = on(P::ExcludeOtherClasses);
    model.UseIndividualMaxLaps = on(P::UseIndividualMaxLaps);
    // Comes after the flag is stored, so the planning call gets a model that already holds the new
    // choice.
    if (from({P::UseIndividualMaxLaps}))
        PlanAllPitLaps(model);

    // 8.
    if (hooks.repaintResults)
        hooks.repaintResults();
    if (hooks.updateLiveSectionTitles)
        hooks.updateLiveSectionTitles(itemName);
    if (hooks.updateDisplays)
        hooks.updateDisplays();

    // 9. Docking.
    const bool locked = on(P::DisableDocking);
    if (hooks.setItemCaption)
        hooks.setItemCaption(ItemOf(P::DisableDocking), DockingCaption(locked));
    // The caption and the dock sites use one reading of the option, so the text shown agrees with
    // the lock applied.
    c_.Docks.SetLocked(locked);

    // 10 - 12. Panels of the main window.
    if (hooks.showAnnouncements)
        hooks.showAnnouncements(!on(P::HideAnnouncements));
    if (hooks.placeTrackMap)
        hooks.placeTrackMap(on(P::FlipWithTrackMap));
    if (hooks.setResultsGridLines)
        hooks.setResultsGridLines(on(P::GridBorders));

    // 13. A distance race learns its total laps again.
    if (from({P::DistanceRace, P::TimeDistanceRace})) {
        // Happens when either item is clicked, on checking and on clearing alike. A call without
        // an item keeps the total laps already known.
        model.CurrentSession.TotalLaps = 0;
        if (hooks.resetLastTotalLaps)
            hooks.resetLastTotalLaps();
    }

    // 14.
    model.ShowMinutes = on(P::ShowMinutes);
    model.TowFilter = on(P::TowFilter);
    model.HideInactive = on(P::HideInactive);
    if (hooks.setTrackMapHideInactive)
        hooks.setTrackMapHideInactive(model.HideInactive);
    // Needs both the option checked and the click coming from its own item, so start-up and
    // clearing the item do not run this update.
    if (model.HideInactive && from({P::HideInactive}))
        UpdateCarVisibility(model);

    // 15. The team car, looked up afresh (the field may have grown since).
    ApplyTeamCars(model, model.TeamCars);

    // 16.
    model.DeltaPercentage = on(P::DeltaPercentage);

    // 17. "Only Deltas" and "Hide Deltas" exclude each other; "Only Deltas" wins a tie.
    if (from({P::HideDeltas}) && on(P::HideDeltas))
        options.setChecked(P::OnlyDeltas, false);
    // If "Hide Deltas" was just checked, the step above has already cleared "Only Deltas", so this
    // test fails and the new choice stays. With any other sender and both checked, "Hide Deltas"
    // is the one cleared.
    if (on(P::OnlyDeltas))
        options.setChecked(P::HideDeltas, false);

    // 18.
    if (LiveSectionLayoutItems().contains(itemName, Qt::CaseInsensitive) && hooks.layOutLiveSectionColumns)
        hooks.layOutLiveSectionColumns(itemName);

    // 19.
    if (hooks.setSessionStatusTitle)
        hooks.setSessionStatusTitle(on(P::SessionTime) ? QStringLiteral("Session") : QStringLiteral("Elapsed"));

    // 20.
    RecalculateBests(model);
    // Follows the bests because deltas can be taken against best laps and best splits; in the
    // reverse order they would use the previous bests.
    RecalculateDeltas(model);
    if (c_.Dispatchers) {
        c_.Dispatchers->RefreshBestLapPopups();
        c_.Dispatchers->RefreshSectionPopups();
        c_.Dispatchers->RefreshLapPopups();
    }

    // 21.
    if (hooks.refreshSettingsDialog)
        hooks.refreshSettingsDialog();

    // 22.
    if (from({P::SortColumnTitles}) && hooks.fillColumnTitles)
        hooks.fillColumnTitles(on(P::SortColumnTitles));

    // 23. Telemetry is never logged from here.
    model.LogTelemetry = false;
    // The item is cleared together with the model flag, so a checked state loaded from a settings
    // file does not outlast this call.
    options.setChecked(P::LogTelemetry, false);
    if (hooks.setItemVisible)
        hooks.setItemVisible(ItemOf(P::LogTelemetry), false);

    // 24.
    if (c_.Decoder)
        c_.Decoder->useQuentaXTimes = !on(P::IgnoreXElapsedTime);
}
