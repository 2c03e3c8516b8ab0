/*
 * Works out what a click in a chart window's menu changes: the checked and shown items, the window
 * state and the follow-up work handed back as effects. ToggleChartMenuItem is the centre; it
 * applies the click, picks a row of the visibility table from the checked chart type, asks the
 * item's questions and adjusts caption and car list, in an order the later steps rely on.
 * TimeRangeClick asks its own questions and then goes through it. BuilderType and NoCarsTitle read
 * the resulting checks, while ChartMenuPopup and ArrangeMenuForCreation adjust the menu outside a
 * click.
 */
#include "reports/graphs/core/charttoggle.h"

#include "grids/core/carselection.h"
#include "model/racemodel.h"
#include "shared/numberformat.h"
#include "shared/rounding.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

QString MenuItemName(const char* text)
{
    return QString::fromLatin1(text);
}

// The row of the visibility table a menu state falls in.
enum class TypeRow : uint8_t {
    None,
    Average,
    Gap,
    GapOutsideRace, // Gap Analysis checked outside a race by a call without sender
    GapOnTrack,
    GapToLeader,
    GapToClassLeader,
    LapTime,
    LapTimeSorted,
    LapAnalysis,
    Section,
    Tow,
    PerSection, // Passes Per Section, P2P Used Per Section
    PerLap,     // Passes Per Lap, P2P Used, P2P Remaining
    Weather,
};

// Columns of the visibility table: the items each column shows or hides.
const std::array<std::vector<const char*>, 17> kVisibilityColumns = {{
    {"mnuVsLap"},
    {"mnuvsTimeOfDay"},
    {"mnuvsElapsedTime"},
    {"mnuvsLSP"},
    {"mnuvsLapDistance"},
    {"mnuGraphAsSpeed"},
    {"mnuExcludeTow"},
    {"mnuSortByLapTimes"},
    {"mnuMaxLaps"},
    {"mnuvsLapLeader", "mnuvsCurrentLeader", "mnuvsSpecificCar", "mnuvsAverageLap", "mnuLeaderOnTop",
     "mnuAddVirtualCar", "mnuLapBehindLeader"},
    {"mnuYellowLaps", "mnuPitStops"},
    {"mnuLapStatus"},
    {"mnuExtrapolateLaps"},
    {"mnuSelectSection"},
    {"mnuSelectLap", "mnuSelectBaseLap"},
    {"mnuLineWidth"},
    {"mnuByDriver"},
}};

// Per row, per column: Y shown, N hidden, = left as it was. The last column ("By Driver") is also
// disabled when hidden.
const char* VisibilityRow(TypeRow row)
{
    // Each string needs one mark per entry of kVisibilityColumns, 17 in all, since ApplyVisibility
    // indexes it without a length check. The Gap row, for example, reads: columns 1 to 3 shown, 4
    // to 8 hidden, 9 to 13 shown, 14 and 15 hidden, 16 shown, and "By Driver" hidden and disabled.
    switch (row) {
    case TypeRow::Average:
        return "YNNNYYYYYNNNNNNY=";
    case TypeRow::Gap:
        return "YYYNNNNNYYYYYNNYN";
    case TypeRow::GapOutsideRace:
        return "=YYN=NNNYYYY=NNY=";
    case TypeRow::GapOnTrack:
    case TypeRow::GapToLeader:
        return "YYYNNNNNNNYYNNNYN";
    case TypeRow::GapToClassLeader:
        return "=NNN=NNNNNNN=N===";
    case TypeRow::LapTime:
        return "YYYYYYYYYNYYNNNYN";
    case TypeRow::LapTimeSorted:
        return "YNNYYYYYYNYNNNNYN";
    case TypeRow::LapAnalysis:
        return "NNNNYYNNNNNNNNYYN";
    case TypeRow::Section:
        return "YNNNYYYYYNNYNYNYN";
    case TypeRow::Tow:
        return "YNNNYYNNYNNNNYNNN";
    case TypeRow::PerSection:
        return "YNNNYNYNNNNNNYNY=";
    case TypeRow::PerLap:
        return "YYYNYNNNNNNNNN===";
    case TypeRow::Weather:
        return "=YYN=NNNNNNN=NN==";
    case TypeRow::None:
        break;
    }
    return "=================";
}

bool IsRaceSession(const RaceModel& model)
{
    return model.CurrentSession.RunType == QLatin1String("R");
}

// The first checked type wins, so the order counts if more than one is checked. Telemetry has no
// row: the caller has unchecked it by then and passes TypeRow::None itself.
TypeRow TypeRowOf(const ChartMenu& menu, bool race)
{
    const auto on = [&menu](const char* name) { return menu.On(MenuItemName(name)); };
    if (on("mnuGapAnalysis"))
        return race ? TypeRow::Gap : TypeRow::GapOutsideRace;
    if (on("mnuGapOnTrackAnalysis"))
        return TypeRow::GapOnTrack;
    if (on("mnuGapToLeaderAnalysis"))
        return TypeRow::GapToLeader;
    if (on("mnuGapToClassLeaderAnalysis"))
        return TypeRow::GapToClassLeader;
    if (on("mnuLapDiffAnalysis") || on("mnuLapAnalysis"))
        return TypeRow::LapAnalysis;
    if (on("mnuAverageLaptimes"))
        return TypeRow::Average;
    if (on("mnuTowAnalysis"))
        return TypeRow::Tow;
    if (on("mnuSectionAnalysis"))
        return TypeRow::Section;
    if (on("mnuLapTimeAnalysis"))
        return on("mnuSortByLapTimes") ? TypeRow::LapTimeSorted : TypeRow::LapTime;
    if (on("mnuPassesPerSection") || on("mnuP2PUsedPerSection"))
        return TypeRow::PerSection;
    if (on("mnuPassesPerLap") || on("mnuP2PUsed") || on("mnuP2PRemaining"))
        return TypeRow::PerLap;
    if (on("mnuWeather"))
        return TypeRow::Weather;
    return TypeRow::None;
}

// Applies the row's marks first, then the rules the table cannot express. It runs after the
// telemetry and weather steps of ToggleChartMenuItem, so a Y or N mark overrides what those steps
// set for the same item.
void ApplyVisibility(ChartMenu& menu, TypeRow row)
{
    const char* marks = VisibilityRow(row);
    for (size_t column = 0; column < kVisibilityColumns.size(); ++column) {
        const char mark = marks[column];
        if (mark == '=')
            continue;
        for (const char* name : kVisibilityColumns[column]) {
            menu.Show(MenuItemName(name), mark == 'Y');
            if (column + 1 == kVisibilityColumns.size() && mark == 'N')
                menu.Enable(MenuItemName(name), false);
        }
    }
    // This row hides the other four x axes (marks 1 to 4 are N), so the one left on show is
    // checked.
    if (row == TypeRow::LapAnalysis)
        menu.Check(MenuItemName("mnuvsLapDistance"), true);
    if (row == TypeRow::LapTime || row == TypeRow::LapTimeSorted || row == TypeRow::Section)
        menu.Check(MenuItemName("mnuByDriver"), false);
    const bool weather = row == TypeRow::Weather;
    for (const char* name :
         {"mnuClearAllCars", "mnuSelectAllCars", "mnuSynchronizeCarList", "mnuChartDriverName", "mnuChartMake"})
        menu.Show(MenuItemName(name), !weather);
    for (const char* name : {"mnuTireType", "mnuTelemetry", "mnuTelemetryChannels"})
        menu.Show(MenuItemName(name), false);
    const bool gap = row == TypeRow::Gap || row == TypeRow::GapOutsideRace;
    menu.Show(MenuItemName("mnuCautionOffset"), gap && menu.On(MenuItemName("mnuvsAverageLap")));
    menu.Show(MenuItemName("mnuGapAtEachLine"), row == TypeRow::GapOnTrack);
}

bool IsChartXAxis(const QString& name)
{
    for (const char* axis : {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuvsLSP", "mnuvsLapDistance"})
        if (name == QLatin1String(axis))
            return true;
    return false;
}

// The text read as a whole number (blanks around it allowed).
std::optional<int32_t> ChartWholeNumber(const QString& text)
{
    // " 12 " gives 12, while "12.5", an empty text or a number beyond the int range gives none.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// Asks; a cancelled input gives the proposed text back.
QString AskChartValue(const ChartMenuContext& c, const char* title, const QString& prompt, const QString& proposed)
{
    // A caller cannot tell a cancelled question from an accepted proposal; both go through the
    // same parsing and storing.
    return AskInput(c.Prompts, MenuItemName(title), prompt, proposed).value_or(proposed);
}

// Handles a click on one of two x axes while Telemetry is checked; any other sender passes through
// without a question.
void TelemetryPrompts(ChartMenuContext& c, const QString& sender)
{
    GraphWindowState& state = c.State;
    if (sender == QLatin1String("mnuvsLapDistance")) {
        c.Menu.Check(sender, true);
        state.TelemLaps = std::max(state.TelemLaps, 1);
        const QString answer = AskChartValue(c, "Telemetry Laps to display", MenuItemName("Number of Laps to display"),
                                             QString::number(state.TelemLaps));
        state.TelemLaps = ChartWholeNumber(answer).value_or(1);
    } else if (sender == QLatin1String("mnuvsTimeOfDay")) {
        c.Menu.Check(sender, true);
        // The duration is kept in milliseconds but asked in whole seconds: an unset value becomes
        // 300000, is proposed as 300 seconds, and the answer is multiplied by 1000 again.
        if (state.DisplayDuration < 1)
            state.DisplayDuration = 300000;
        const QString answer = AskChartValue(c, "Telemetry Time to display", MenuItemName("Seconds to display"),
                                             FormatSeconds(std::floor(state.DisplayDuration / 1000), true, 0));
        state.DisplayDuration = ParseTimeText(answer) * 1000;
    }
}

} // namespace

// Asks for the lap time and stores it in AverageLapOverride. The result is empty when a number was
// stored; otherwise it is the text that could not be read, and the override is left as it was,
// apart from a negative one becoming 0.
std::optional<QString> AskAverageLapOverride(ChartMenuContext& c)
{
    GraphWindowState& state = c.State;
    const TSessionInfo& session = c.Model.CurrentSession;
    // The override is held as seconds times 1000 times the session's divisor: with a divisor of
    // 10, 915000 stands for 91.5 seconds, and an answer of 91.5 is stored as 915000. Raising the
    // divisor to at least 1 prevents a division by zero.
    const double divisor = std::max(1, session.TimeDivisor);
    if (state.AverageLapOverride <= 0)
        state.AverageLapOverride = 0;
    const double seconds = state.AverageLapOverride / 1000.0 / divisor;
    QString proposed = QString::number(seconds, 'f', std::max(0, session.TimeDigits));
    // Limits the proposal to six significant digits: 123.4567 passes through as 123.457, so with
    // four time digits it is offered as 123.4570.
    if (const std::optional<double> six = ParseDecimalText(QString::number(seconds, 'g', 6)))
        proposed = QString::number(*six, 'f', std::max(0, session.TimeDigits));
    const QString answer =
        AskChartValue(c, "Set Average Laptime", MenuItemName("Average Laptime to use. Enter 0 to reset."), proposed);
    const std::optional<double> value = ParseDecimalText(answer.trimmed());
    if (!value)
        return answer;
    state.AverageLapOverride = RoundToInt(*value * 1000 * divisor);
    return std::nullopt;
}

namespace {

// Asks what the clicked item needs, once its check mark has been settled. A number that cannot be
// read leaves the old value in place without a message.
void ClickPrompts(ChartMenuContext& c, const QString& sender, ChartMenuEffects& effects)
{
    GraphWindowState& state = c.State;
    if (sender == QLatin1String("mnuvsAverageLap") && c.Menu.On(sender)) {
        AskAverageLapOverride(c);
    } else if (sender == QLatin1String("mnuBaseLapSpecificLap")) {
        state.BaseLapCar = AskChartValue(c, "Base Lap Car Number",
                                         MenuItemName("Base Lap Car Number: ") + state.BaseLapCar, state.BaseLapCar);
        const QString number = QString::number(state.BaseLapNumber);
        if (const std::optional<int32_t> lap = ChartWholeNumber(
                AskChartValue(c, "Base Lap Lap Number", MenuItemName("Base Lap Lap Number: ") + number, number)))
            state.BaseLapNumber = *lap;
    } else if (sender == QLatin1String("mnuCompareSpecificLap")) {
        const QString number = QString::number(state.CompareLapNumber);
        if (const std::optional<int32_t> lap = ChartWholeNumber(
                AskChartValue(c, "Compare Lap Lap Number", MenuItemName("Compare Lap Lap Number: ") + number, number)))
            state.CompareLapNumber = *lap;
    } else if (sender == QLatin1String("mnuGraphAsSpeed")) {
        effects.AutoScaleAxes = true;
    }
}

void AddChartSectionItems(ChartMenu& menu, const RaceModel& model, int group)
{
    for (const TSectionData& section : model.TrackModel.Sections)
        menu.AddSectionItem(section.Alias, group);
}

bool ShowsSections(const ChartMenu& menu)
{
    for (const char* name : {"mnuSectionAnalysis", "mnuTowAnalysis", "mnuP2PUsedPerSection", "mnuPassesPerSection"})
        if (menu.On(MenuItemName(name)))
            return true;
    return false;
}

// The first checked type in this chain sets the caption. A type without a branch, such as Weather,
// keeps the caption it finds, which may still carry the pause mark; step 15 of ToggleChartMenuItem
// therefore looks for the mark before adding it.
void ChartCaptions(ChartMenuContext& c, const QString& sender, ChartMenuEffects& effects)
{
    ChartMenu& menu = c.Menu;
    GraphWindowState& state = c.State;
    if (menu.On(MenuItemName("mnuGapAnalysis"))) {
        state.Caption = MenuItemName("Gap Analysis");
        if (sender == QLatin1String("mnuLapBehindLeader"))
            effects.TrimSeries = true;
        // The entry "L" mirrors the check of "mnuLapBehindLeader": it is added at most once, with
        // the list sorted again afterwards, and unchecking removes it. Under the other chart types
        // the list is not touched.
        QStringList& offsets = state.VirtualCarOffsets;
        const QString lap = MenuItemName("L");
        if (menu.On(MenuItemName("mnuLapBehindLeader")) && !offsets.contains(lap)) {
            offsets.append(lap);
            offsets.sort();
        } else if (!menu.On(MenuItemName("mnuLapBehindLeader"))) {
            offsets.removeAll(lap);
        }
    } else if (menu.On(MenuItemName("mnuGapOnTrackAnalysis")) || menu.On(MenuItemName("mnuGapToLeaderAnalysis"))) {
        state.Caption = MenuItemName("Gap On Track Analysis");
    } else if (menu.On(MenuItemName("mnuAverageLaptimes"))) {
        state.Caption = MenuItemName("Average Laptimes Chart");
    } else if (menu.On(MenuItemName("mnuLapTimeAnalysis"))) {
        state.Caption = MenuItemName("Laptime Chart");
    } else if (menu.On(MenuItemName("mnuLapDiffAnalysis")) || menu.On(MenuItemName("mnuLapAnalysis"))) {
        state.Caption = MenuItemName("Lap Analysis");
    } else if (menu.On(MenuItemName("mnuSectionAnalysis"))) {
        state.Caption = MenuItemName("Section Time Chart");
    } else if (menu.On(MenuItemName("mnuTowAnalysis"))) {
        state.Caption = MenuItemName("Tow Analysis");
    }
    if (ShowsSections(menu))
        AddChartSectionItems(menu, c.Model, 1);
}

QString NotAWholeNumber(const QString& text)
{
    return QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value");
}

// Fills the car list with the cars of the team car's class. It is called by toggles of other items
// too, so an empty list is filled again as long as My Class stays checked.
void SelectMyClass(ChartMenuContext& c, const QString& sender)
{
    ChartMenu& menu = c.Menu;
    const int classIndex = UsableTeamCarClass(c.Model);
    if (!menu.On(MenuItemName("mnuMyClass")) || classIndex < 0)
        return;
    // Another click must not overwrite a list that already holds cars; a click on My Class itself
    // replaces it.
    if (sender != QLatin1String("mnuMyClass") && !c.State.CarList.isEmpty())
        return;
    QStringList numbers;
    for (const TCompetitorInfo& car : c.Model.CompetitorList)
        if (car.ClassIndex == classIndex)
            numbers.append(car.Number);
    {
        // The lock is optional: without InputLock the empty unique_lock holds nothing. With one,
        // it is held just while the selection marks in the model change and is released before the
        // window state and menu are touched.
        std::unique_lock<std::mutex> lock;
        if (c.InputLock)
            lock = std::unique_lock<std::mutex>(*c.InputLock);
        MarkCarsSelected(c.Model, numbers, true);
    }
    c.State.CarList = numbers;
    menu.Check(MenuItemName("mnuSelectAllCars"), false);
}

// Unmarks the listed cars in the model before emptying the list, since the list is what names the
// cars to unmark. My Class is unchecked as well; otherwise SelectMyClass would fill the list again
// on the next toggle.
void ClearChartCars(ChartMenuContext& c)
{
    {
        std::unique_lock<std::mutex> lock;
        if (c.InputLock)
            lock = std::unique_lock<std::mutex>(*c.InputLock);
        MarkCarsSelected(c.Model, c.State.CarList, false);
    }
    c.State.CarList.clear();
    for (const char* name : {"mnuClearAllCars", "mnuSelectAllCars", "mnuMyClass"})
        c.Menu.Check(MenuItemName(name), false);
}

} // namespace

// Gives the team car's class index if it is a valid row of the class table, else -1. The car's own
// index is checked before the car is read, so a negative index or an empty list ends at the first
// test.
int UsableTeamCarClass(const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    if (model.TeamCarIndex < 0 || model.TeamCarIndex >= cars.size())
        return -1;
    const TCompetitorInfo& team = cars.at(model.TeamCarIndex);
    if (team.Number.isEmpty() || team.ClassIndex < 0 || team.ClassIndex >= model.ClassTable.size())
        return -1;
    return team.ClassIndex;
}

// Picks the chart builder from the checks, first match first. Weather has no branch, so with
// nothing else checked it gives ChartType::None.
ChartType BuilderType(const ChartMenu& menu, const QString& liveRunType)
{
    const auto on = [&menu](const char* name) { return menu.On(MenuItemName(name)); };
    // The run type comes from the caller, not from a model read here. Outside a race a checked Gap
    // Analysis falls through to the tests below and, with no other type checked, ends as None.
    if (on("mnuGapAnalysis") && liveRunType == QLatin1String("R"))
        return ChartType::GapAnalysis;
    if (on("mnuGapOnTrackAnalysis"))
        return ChartType::GapOnTrack;
    if (on("mnuGapToLeaderAnalysis"))
        return ChartType::GapToLeader;
    if (on("mnuGapToClassLeaderAnalysis"))
        return ChartType::GapToClassLeader;
    if (on("mnuLapDiffAnalysis"))
        return ChartType::LapDiff;
    if (on("mnuLapAnalysis"))
        return ChartType::LapAnalysis;
    if (on("mnuAverageLaptimes"))
        return ChartType::AverageLaptimes;
    if (on("mnuTowAnalysis"))
        return ChartType::TowAnalysis;
    if (on("mnuSectionAnalysis"))
        return ChartType::SectionAnalysis;
    if (on("mnuLapTimeAnalysis"))
        return on("mnuvsLSP") ? ChartType::LapTimeVsLsp : ChartType::LapTimeAnalysis;
    if (on("mnuP2PRemaining"))
        return ChartType::P2PRemaining;
    if (on("mnuP2PUsed"))
        return ChartType::P2PUsed;
    if (on("mnuP2PUsedPerSection"))
        return ChartType::P2PUsedPerSection;
    if (on("mnuPassesPerSection"))
        return ChartType::PassesPerSection;
    if (on("mnuPassesPerLap"))
        return ChartType::PassesPerLap;
    if (on("mnuTelemetry"))
        return ChartType::Telemetry;
    return ChartType::None;
}

// Searches the titles in table order; a checked type missing from the table, such as Average
// Laptimes, gets the general text at the end.
QString NoCarsTitle(const ChartMenu& menu)
{
    static const std::pair<const char*, const char*> kTitles[] = {
        {"mnuGapAnalysis", "Gap Analysis - no cars selected."},
        {"mnuGapOnTrackAnalysis", "Gap On Track Analysis - no cars selected."},
        {"mnuGapToLeaderAnalysis", "Gap To Leader Analysis - no cars selected."},
        {"mnuGapToClassLeaderAnalysis", "Gap To Class Leader Analysis - no cars selected."},
        {"mnuLapTimeAnalysis", "Lap Time Analysis - no cars selected."},
        {"mnuLapDiffAnalysis", "Lap Diff Analysis - no cars selected."},
        {"mnuLapAnalysis", "Lap Analysis - no cars selected."},
        {"mnuTowAnalysis", "Tow Analysis - no cars selected."},
        {"mnuWeather", "Weather"},
    };
    for (const auto& [item, title] : kTitles)
        if (menu.On(MenuItemName(item)))
            return MenuItemName(title);
    return MenuItemName("No cars selected.");
}

// Handles one click, or with an empty sender brings the menu into line with its checks. For a name
// the menu does not know, step 2 is skipped but the tests by name further down still apply. The
// numbered steps depend on their order: the checks are settled first, visibility follows from
// them, and most questions come after.
ChartMenuEffects ToggleChartMenuItem(ChartMenuContext& c, const QString& sender)
{
    ChartMenu& menu = c.Menu;
    GraphWindowState& state = c.State;
    ChartMenuEffects effects;
    const bool race = IsRaceSession(c.Model);
    const ChartMenuItem* clicked = sender.isEmpty() ? nullptr : menu.Find(sender);

    // 1. Hints, and the push-to-pass items that stay out of use.
    effects.ClearHint = true;
    for (const char* name : {"mnuP2PUsedPerSection", "mnuP2PUsed", "mnuP2PRemaining"})
        menu.Show(MenuItemName(name), false);
    for (const char* name : {"mnuP2PLaps", "mnuP2PSection"}) {
        menu.Show(MenuItemName(name), false);
        menu.Check(MenuItemName(name), false);
        menu.Enable(MenuItemName(name), false);
    }

    // 2. The clicked item itself; Gap Analysis is for races only.
    if (clicked) {
        // A grouped item is switched on by its click and not off, so a second click on the checked
        // chart type leaves it chosen.
        if (clicked->Group != 0) {
            menu.Check(sender, true);
            if (!menu.On(MenuItemName("mnuLockScale")))
                effects.AutoScaleAxes = true;
        } else if (clicked->Checkable && !clicked->AutoCheck) {
            // Items with AutoCheck are left alone here; the other checkable ones are flipped by
            // hand. Later tests such as menu.On(sender) read the state after the click.
            menu.Check(sender, !clicked->Checked);
        }
        if (menu.On(MenuItemName("mnuGapAnalysis")) && !race)
            menu.Check(MenuItemName("mnuLapTimeAnalysis"), true);
    }

    // 3. Always an x axis.
    const bool anyAxis = std::any_of(menu.Items().begin(), menu.Items().end(),
                                     [](const ChartMenuItem& item) { return item.Checked && IsChartXAxis(item.Name); });
    if (!anyAxis)
        menu.Check(MenuItemName("mnuVsLap"), true);
    // Comes after the default above: Telemetry with no axis first gets "mnuVsLap" and is then
    // moved on to "mnuvsLapDistance".
    if (menu.On(MenuItemName("mnuTelemetry")) && menu.On(MenuItemName("mnuVsLap")))
        menu.Check(MenuItemName("mnuvsLapDistance"), true);

    // 4. Telemetry's own arrangement (the table's rows are applied after step 7).
    if (menu.On(MenuItemName("mnuTelemetry"))) {
        const bool distance = menu.On(MenuItemName("mnuvsLapDistance")) || sender == QLatin1String("mnuvsLapDistance");
        menu.Show(MenuItemName("mnuSelectBaseLap"), distance);
        menu.Show(MenuItemName("mnuSelectLap"), distance);
        if (menu.On(MenuItemName("mnuCompareBestLap")))
            state.TelemLaps = 1;
        // 5. Its questions.
        TelemetryPrompts(c, sender);
    }

    // 6. Weather.
    if (menu.On(MenuItemName("mnuWeather"))) {
        // Time of day is checked here and shown by Weather's table row, which together enable the
        // channels in step 10. Of the items hidden below, that row later shows "mnuvsElapsedTime"
        // again, as its third mark is Y.
        menu.Check(MenuItemName("mnuvsTimeOfDay"), true);
        effects.WeatherTitles = true;
        for (const char* name : {"mnuYellowLaps",    "mnuPitStops",      "mnuLapStatus",
                                 "mnuGapAtEachLine", "mnuAddVirtualCar", "mnuLapBehindLeader",
                                 "mnuGraphAsSpeed",  "mnuExcludeTow",    "mnuSortByLapTimes",
                                 "mnuMaxLaps",       "mnuLeaderOnTop",   "mnuChartDriverName",
                                 "mnuTireType",      "mnuChartMake",     "mnuvsElapsedTime",
                                 "mnuClearAllCars",  "mnuSelectAllCars", "mnuSynchronizeCarList",
                                 "mnuSelectBaseLap", "mnuSelectLap"})
            menu.Show(MenuItemName(name), false);
    } else {
        menu.Show(MenuItemName("mnuLeaderOnTop"), false);
    }

    // 7. Telemetry never stays chosen.
    const bool telemetry = menu.On(MenuItemName("mnuTelemetry"));
    // The answer is kept in `telemetry` before the check goes, because the choice of row below and
    // ClearSeries at the end still need it.
    menu.Check(MenuItemName("mnuTelemetry"), false);

    // 4-13. The visibility of the checked type.
    ApplyVisibility(menu, telemetry ? TypeRow::None : TypeRowOf(menu, race));

    // 8. The clicked item's questions.
    ClickPrompts(c, sender, effects);

    // 9. ChartCaptions and section items.
    ChartCaptions(c, sender, effects);

    // 10. Weather channels.
    const bool channels = (menu.Shown(MenuItemName("mnuvsTimeOfDay")) && menu.On(MenuItemName("mnuvsTimeOfDay"))) ||
                          menu.On(MenuItemName("mnuvsElapsedTime"));
    // A time-based axis is what enables the channels. Time of day counts just while its item is
    // also shown, since a hidden item can still be checked.
    for (const char* name :
         {"mnuAmbientTemp", "mnuTrackTemp", "mnuPressure", "mnuHumidity", "mnuWindSpeed", "mnuWindDirection"})
        menu.Enable(MenuItemName(name), channels);

    // 11. Max Laps and vs Specific Car.
    if (sender == QLatin1String("mnuMaxLaps")) {
        if (menu.On(sender)) {
            const QString answer = AskChartValue(c, "Laps to Graph", MenuItemName("Number of Laps to Graph"),
                                                 QString::number(state.MaxLapsToGraph));
            // With 50 laps set, the answer "80" gives the caption "Max Laps [80]". The answer
            // "abc" keeps 50 and the caption "Max Laps [50]", then shows the error; the early
            // return skips steps 12 to 18, so Refresh is not set.
            const std::optional<int32_t> laps = ChartWholeNumber(answer);
            if (laps)
                state.MaxLapsToGraph = *laps;
            menu.SetCaption(sender,
                            MenuItemName("Max Laps [") + QString::number(state.MaxLapsToGraph) + QLatin1Char(']'));
            if (!laps) {
                ShowPromptMessage(c.Prompts, NotAWholeNumber(answer), PromptMessageKind::Error);
                return effects;
            }
        } else if (!menu.On(MenuItemName("mnuLockScale"))) {
            effects.AutoScaleBottom = true;
        }
    }
    if (sender == QLatin1String("mnuvsSpecificCar") && menu.On(sender)) {
        state.CompareCar = AskChartValue(c, "Compare Car", MenuItemName("Compare Car"), state.CompareCar).trimmed();
        menu.SetCaption(sender, MenuItemName("vs Car #") + state.CompareCar);
    }

    // 12. My Class.
    SelectMyClass(c, sender);

    // 13. Tire Type.
    menu.Show(MenuItemName("mnuTireType"), false);

    // 14. Clear All Cars.
    if (sender == QLatin1String("mnuClearAllCars"))
        ClearChartCars(c);

    // 15. Pause.
    if (menu.On(MenuItemName("mnuPause")) && !state.Caption.contains(QLatin1String("PAUSED")))
        state.Caption += MenuItemName(" (PAUSED)");

    // 16-18.
    effects.ClearSeries = telemetry;
    effects.Refresh = true;
    effects.StartTimer = menu.On(MenuItemName("mnuWeather"));
    return effects;
}

// Asks for both ends of the range, then passes on a click on "mnuTimeRange", so the toggle works
// with the new values. Cancelling a question falls back to the proposed time and does not stop the
// click.
ChartMenuEffects TimeRangeClick(ChartMenuContext& c)
{
    GraphWindowState& state = c.State;
    const auto ask = [&c](const char* prompt, double seconds) {
        const QString proposed = FormatSeconds(seconds, false, 3);
        return ParseTimeText(AskChartValue(c, "Time Range to Graph", MenuItemName(prompt), proposed));
    };
    state.TimeRangeStart = ask("Enter minimum Time Of Day to graph", state.TimeRangeStart);
    state.TimeRangeEnd = ask("Enter maximum Time Of Day to graph", state.TimeRangeEnd);
    return ToggleChartMenuItem(c, MenuItemName("mnuTimeRange"));
}

// Refreshes what depends on the model: the section items, shown and filled for section-based types
// alone, and the My Class caption with the team car's class name.
void ChartMenuPopup(ChartMenu& menu, const RaceModel& model)
{
    const bool sections = ShowsSections(menu);
    menu.Show(MenuItemName("mnuSelectSection"), sections);
    menu.Enable(MenuItemName("mnuSelectSection"), sections);
    if (sections)
        AddChartSectionItems(menu, model, 2);
    // Despite its name this holds the team car's position in CompetitorList, or -1 when that is
    // out of range; the check is what makes the at() below valid.
    const int classIndex =
        model.TeamCarIndex >= 0 && model.TeamCarIndex < model.CompetitorList.size() ? model.TeamCarIndex : -1;
    // With fewer than two classes the caption stays as it is, and likewise when the class name is
    // empty. A class named "GT" gives "My Class (GT)".
    if (model.ClassTable.size() >= 2 && classIndex >= 0) {
        const QString name = model.CompetitorList.at(classIndex).ClassName;
        if (!name.isEmpty())
            menu.SetCaption(MenuItemName("mnuMyClass"), MenuItemName("My Class (") + name + QLatin1Char(')'));
    }
}

// Puts the menu into its starting arrangement: three items are made available, the rest named here
// are hidden, and the first batch of those is disabled too. ToggleChartMenuItem later enables the
// six weather channels under a time-based axis, but does not show them.
void ArrangeMenuForCreation(ChartMenu& menu)
{
    menu.Show(MenuItemName("mnuSectionAnalysis"), true);
    menu.Show(MenuItemName("mnuGapToClassLeaderAnalysis"), true);
    menu.Show(MenuItemName("mnuMyClass"), true);
    menu.Enable(MenuItemName("mnuMyClass"), true);
    for (const char* name :
         {"mnuP2PRemaining", "mnuP2PUsed", "mnuP2PUsedPerSection", "mnuP2PLaps", "mnuP2PSection", "mnuPassesPerSection",
          "mnuPassesPerLap", "mnuTireType", "mnuTowAnalysis", "mnuWeather", "mnuAmbientTemp", "mnuTrackTemp",
          "mnuPressure", "mnuHumidity", "mnuWindSpeed", "mnuWindDirection"}) {
        menu.Show(MenuItemName(name), false);
        menu.Enable(MenuItemName(name), false);
    }
    // Hiding does not clear a check, and BuilderType looks at checks alone, so these two are
    // unchecked as well.
    menu.Check(MenuItemName("mnuTowAnalysis"), false);
    menu.Check(MenuItemName("mnuTelemetry"), false);
    for (const char* name : {"mnuWeatherChannels", "mnuTest", "mnuTelemetry", "mnuTelemetryChannels", "mnuSpeed",
                             "mnuRPM", "mnuGear", "mnuThrottle", "mnuBrake", "mnuSteering", "mnuFuelCount",
                             "mnuTirePressures", "mnuTireTemperatures", "mnuTODFilter"})
        menu.Show(MenuItemName(name), false);
}
