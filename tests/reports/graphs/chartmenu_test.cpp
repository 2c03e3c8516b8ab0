/*
 * Tests how clicks on a chart window's menu change its check marks, visible items, captions,
 * window state and car list. Each test drives a MenuRig, whose Click runs the menu's own toggling
 * and then the handler, while a script of answers stands in for the user's replies. Handler and
 * test share one menu, state and model, so results are read straight from the rig after a click.
 * The value a click returns tells the window what to do next, such as refreshing the chart or
 * starting a timer. The last test makes no clicks: it checks a car list mode by hand and calls the
 * chooser directly.
 */
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/charttoggle.h"

#include "model/racemodel.h"
#include "shared/userprompts.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <deque>

namespace {

// A menu with its window state over a small race, answering the questions from a script.
struct MenuRig
{
    // A rig must stay where it was built: the prompt callbacks capture this, and context refers to
    // the members beside it, so a copy would go on driving the first rig.
    MenuRig(const char* runType = "R")
    {
        ModelBuildParams params;
        params.cars = 6;
        params.laps = 5;
        params.classes = 2;
        BuildRaceModel(model, params);
        model.CurrentSession.RunType = QString::fromLatin1(runType);
        PointViews(model);
        prompts.input = [this](const QString& caption, const QString& prompt, const QString& value) {
            // Logged before it is answered, as caption, prompt and proposed value joined by bars,
            // so that a test can check the proposed value even of a cancelled question.
            asked.append(caption + QLatin1Char('|') + prompt + QLatin1Char('|') + value);
            // A question beyond the end of the script counts as cancelled, so a test that wants a
            // cancel can leave the queue empty.
            if (answers.empty())
                return std::optional<QString>();
            std::optional<QString> answer = answers.front();
            answers.pop_front();
            return answer;
        };
        prompts.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
        ArrangeMenuForCreation(menu);
        // With an empty item name the handler applies its rules without a click, which gives the
        // tests a settled menu to start from.
        ToggleChartMenuItem(context, QString());
    }

    // A click as the window passes it on: the menu's own toggling, then the handler.
    ChartMenuEffects Click(const char* name)
    {
        const QString item = QString::fromLatin1(name);
        // The order matters: the menu first toggles the items it handles itself, so the handler
        // already sees their new marks. Items that the handler toggles, such as mnuYellowLaps,
        // have to be left alone here, or one click would flip them twice.
        menu.ApplyOwnClick(item);
        return ToggleChartMenuItem(context, item);
    }

    RaceModel model;
    ChartMenu menu;
    GraphWindowState state;
    UserPrompts prompts;
    // Replies in the order in which the questions come; nullopt stands for Cancel.
    std::deque<std::optional<QString>> answers;
    QStringList asked;
    QStringList messages;
    ChartMenuContext context{menu, state, model, prompts, nullptr};
};

QString MenuName(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

TEST(ChartMenu, ShowsTheItemsOfTheCheckedType)
{
    // Shown items after choosing a type; the rest of the listed items hidden.
    const char* const listed[] = {"mnuVsLap",         "mnuvsTimeOfDay",     "mnuvsElapsedTime", "mnuvsLSP",
                                  "mnuvsLapDistance", "mnuGraphAsSpeed",    "mnuExcludeTow",    "mnuSortByLapTimes",
                                  "mnuMaxLaps",       "mnuvsLapLeader",     "mnuLeaderOnTop",   "mnuYellowLaps",
                                  "mnuLapStatus",     "mnuExtrapolateLaps", "mnuSelectSection", "mnuSelectLap",
                                  "mnuLineWidth",     "mnuByDriver",        "mnuCautionOffset", "mnuGapAtEachLine",
                                  "mnuClearAllCars",  "mnuTireType"};
    struct Case
    {
        const char* type;
        const char* runType;
        bool sortByTimes;
        // Has to be written in the order of the listed array, because the comparison below is
        // between ordered lists.
        QStringList shown;
    };
    const QStringList common{MenuName("mnuClearAllCars")};
    const Case cases[] = {
        {"mnuAverageLaptimes",
         "R",
         false,
         {"mnuVsLap", "mnuvsLapDistance", "mnuGraphAsSpeed", "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps",
          "mnuLineWidth", "mnuClearAllCars"}},
        {"mnuGapAnalysis",
         "R",
         false,
         {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuMaxLaps", "mnuvsLapLeader", "mnuLeaderOnTop",
          "mnuYellowLaps", "mnuLapStatus", "mnuExtrapolateLaps", "mnuLineWidth", "mnuClearAllCars"}},
        // In practice Gap Analysis turns into Laptime Analysis.
        {"mnuGapAnalysis",
         "P",
         false,
         {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuvsLSP", "mnuvsLapDistance", "mnuGraphAsSpeed",
          "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps", "mnuYellowLaps", "mnuLapStatus", "mnuLineWidth",
          "mnuClearAllCars"}},
        {"mnuLapTimeAnalysis",
         "R",
         false,
         {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuvsLSP", "mnuvsLapDistance", "mnuGraphAsSpeed",
          "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps", "mnuYellowLaps", "mnuLapStatus", "mnuLineWidth",
          "mnuClearAllCars"}},
        {"mnuLapTimeAnalysis",
         "R",
         true,
         {"mnuVsLap", "mnuvsLSP", "mnuvsLapDistance", "mnuGraphAsSpeed", "mnuExcludeTow", "mnuSortByLapTimes",
          "mnuMaxLaps", "mnuYellowLaps", "mnuLineWidth", "mnuClearAllCars"}},
        {"mnuLapAnalysis",
         "R",
         false,
         {"mnuvsLapDistance", "mnuGraphAsSpeed", "mnuSelectLap", "mnuLineWidth", "mnuClearAllCars"}},
        {"mnuSectionAnalysis",
         "R",
         false,
         {"mnuVsLap", "mnuvsLapDistance", "mnuGraphAsSpeed", "mnuExcludeTow", "mnuSortByLapTimes", "mnuMaxLaps",
          "mnuLapStatus", "mnuSelectSection", "mnuLineWidth", "mnuClearAllCars"}},
        // Weather keeps "vs Lap" and "vs LapDistance" as they were (shown from Laptime Analysis).
        {"mnuWeather",
         "R",
         false,
         {"mnuVsLap", "mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuvsLapDistance", "mnuLineWidth"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.runType + (c.sortByTimes ? " sorted" : ""));
        // Each case gets a new rig, since a type can leave an item's visibility as it was. Weather
        // does so, and its expected list therefore depends on what the constructor left shown.
        MenuRig rig(c.runType);
        // Sorting is switched on first, so that the type's click works out the items with that
        // mark already set. Compared with the unsorted case, mnuvsTimeOfDay, mnuvsElapsedTime and
        // mnuLapStatus drop out.
        if (c.sortByTimes)
            rig.Click("mnuSortByLapTimes");
        rig.Click(c.type);
        QStringList shown;
        for (const char* name : listed)
            if (rig.menu.Shown(MenuName(name)))
                shown.append(MenuName(name));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(ChartMenu, GapAnalysisInPracticeBecomesLaptimeAnalysis)
{
    // Practice changes the type itself and not just the items shown: the mark moves to
    // mnuLapTimeAnalysis, and the caption goes with it.
    MenuRig rig("P");
    rig.Click("mnuGapAnalysis");
    EXPECT_TRUE(rig.menu.On(MenuName("mnuLapTimeAnalysis")));
    EXPECT_FALSE(rig.menu.On(MenuName("mnuGapAnalysis")));
    EXPECT_EQ(rig.state.Caption, "Laptime Chart");

    // In a race it stays, and the caption follows.
    MenuRig race("R");
    race.Click("mnuGapAnalysis");
    EXPECT_TRUE(race.menu.On(MenuName("mnuGapAnalysis")));
    EXPECT_EQ(race.state.Caption, "Gap Analysis");
    // The builder type depends on the run type passed in as well as on the mark: the same checked
    // menu gives GapAnalysis for a race and None for practice.
    EXPECT_EQ(BuilderType(race.menu, MenuName("R")), ChartType::GapAnalysis);
    EXPECT_EQ(BuilderType(race.menu, MenuName("P")), ChartType::None);
}

TEST(ChartMenu, AlwaysKeepsAnXAxis)
{
    MenuRig rig;
    // Check sets a mark without running the handler, so the default axis stays off until the empty
    // run below puts it back.
    rig.menu.Check(MenuName("mnuVsLap"), false);
    ToggleChartMenuItem(rig.context, QString());
    EXPECT_TRUE(rig.menu.On(MenuName("mnuVsLap")));

    // A Lap Analysis type checks "vs LapDistance" instead, in the x axis' radio group.
    rig.Click("mnuLapAnalysis");
    EXPECT_TRUE(rig.menu.On(MenuName("mnuvsLapDistance")));
    EXPECT_FALSE(rig.menu.On(MenuName("mnuVsLap")));
}

TEST(ChartMenu, ClicksToggleEachItemOnce)
{
    MenuRig rig;
    // A check item the handler toggles, an auto item the menu toggles.
    rig.Click("mnuYellowLaps");
    rig.Click("mnuPause");
    EXPECT_TRUE(rig.menu.On(MenuName("mnuYellowLaps")));
    EXPECT_TRUE(rig.menu.On(MenuName("mnuPause")));
    EXPECT_EQ(rig.state.Caption, "Laptime Chart (PAUSED)");
    rig.Click("mnuYellowLaps");
    EXPECT_FALSE(rig.menu.On(MenuName("mnuYellowLaps")));
    EXPECT_EQ(rig.state.Caption, "Laptime Chart (PAUSED)");

    // "Time Range" twice: its check mark as before, the times as answered.
    rig.answers = {MenuName("10:00:00"), MenuName("11:30:00"), MenuName("junk"), std::nullopt};
    // Each call uses two answers, start and then end, and stores seconds since midnight: 10:00:00
    // is 10 * 3600 = 36000 and 11:30:00 is 41400. The second call gets the junk text and the
    // cancel, and takes away the mark that the first one set.
    TimeRangeClick(rig.context);
    EXPECT_TRUE(rig.menu.On(MenuName("mnuTimeRange")));
    EXPECT_EQ(rig.state.TimeRangeStart, 36000);
    EXPECT_EQ(rig.state.TimeRangeEnd, 41400);
    TimeRangeClick(rig.context);
    EXPECT_FALSE(rig.menu.On(MenuName("mnuTimeRange")));
    EXPECT_EQ(rig.state.TimeRangeStart, 0);   // an unreadable time counts as 0
    EXPECT_EQ(rig.state.TimeRangeEnd, 41400); // a cancelled prompt keeps the proposed time
}

TEST(ChartMenu, MaxLapsKeepsItsValueOnAnUnreadableAnswer)
{
    MenuRig rig;
    // Preset, so that the check below can tell a value that was kept from one that was reset.
    rig.state.MaxLapsToGraph = 12;
    rig.answers = {MenuName("twenty")};
    // This click checks the item and asks its question. The bad answer leaves 12 in place, is
    // quoted back in a message and asks for no refresh, as nothing in the chart has changed.
    const ChartMenuEffects unreadable = rig.Click("mnuMaxLaps");
    EXPECT_EQ(rig.state.MaxLapsToGraph, 12);
    EXPECT_EQ(rig.menu.Caption(MenuName("mnuMaxLaps")), "Max Laps [12]");
    EXPECT_EQ(rig.messages, QStringList{MenuName("'twenty' is not a valid integer value")});
    EXPECT_FALSE(unreadable.Refresh);

    rig.Click("mnuMaxLaps"); // unchecked
    // Queued after the click that unchecks the item, so that it meets the question of the click
    // that follows. The blanks around 30 do not make it unreadable.
    rig.answers = {MenuName(" 30 ")};
    const ChartMenuEffects read = rig.Click("mnuMaxLaps");
    EXPECT_EQ(rig.state.MaxLapsToGraph, 30);
    EXPECT_EQ(rig.menu.Caption(MenuName("mnuMaxLaps")), "Max Laps [30]");
    EXPECT_TRUE(read.Refresh);
    EXPECT_EQ(rig.asked.last(), "Laps to Graph|Number of Laps to Graph|12");

    // Cancelled: the proposed number stays.
    rig.Click("mnuMaxLaps");
    // The click before this one unchecked the item; this one checks it again and finds the script
    // empty, which counts as a cancel.
    rig.Click("mnuMaxLaps");
    EXPECT_EQ(rig.state.MaxLapsToGraph, 30);
}

TEST(ChartMenu, ReferenceQuestionsKeepTheValueOnUnreadableAnswers)
{
    MenuRig rig;
    rig.Click("mnuGapAnalysis");
    // With a divisor of 10, the answer of 92.5 s is stored as 92.5 * 1000 * 10 = 925000. Three
    // digits make it read 92.500 when the next question proposes it.
    rig.model.CurrentSession.TimeDivisor = 10;
    rig.model.CurrentSession.TimeDigits = 3;
    // Used up in click order: 92.5 and x by the two average lap questions, 7 by the lap number and
    // 23 by the car. The blanks around the last two are dropped.
    rig.answers = {MenuName("92.5"), MenuName("x"), MenuName(" 7 "), MenuName("  23 ")};
    rig.Click("mnuvsAverageLap");
    EXPECT_EQ(rig.state.AverageLapOverride, 925000);
    // Gap Analysis alone does not show this item, as the first test expects; choosing the average
    // lap as the reference brings it in.
    EXPECT_TRUE(rig.menu.Shown(MenuName("mnuCautionOffset")));
    rig.Click("mnuvsAverageLap");
    EXPECT_EQ(rig.state.AverageLapOverride, 925000);
    EXPECT_EQ(rig.asked.last(), "Set Average Laptime|Average Laptime to use. Enter 0 to reset.|92.500");
    rig.Click("mnuCompareSpecificLap");
    EXPECT_EQ(rig.state.CompareLapNumber, 7);
    rig.Click("mnuvsSpecificCar");
    EXPECT_EQ(rig.state.CompareCar, "23");
    EXPECT_EQ(rig.menu.Caption(MenuName("mnuvsSpecificCar")), "vs Car #23");
}

TEST(ChartMenu, KeepsOneSectionItemPerSectionAndRoute)
{
    MenuRig rig;
    // The click and the popup are each repeated, so that a second run which added its section
    // items again would break the count below.
    rig.Click("mnuSectionAnalysis");
    rig.Click("mnuSectionAnalysis");
    ChartMenuPopup(rig.menu, rig.model);
    ChartMenuPopup(rig.menu, rig.model);
    // These point at the menu's own items and are read again after the click further down, so a
    // click must not replace the items.
    const auto sections = rig.menu.SectionItems();
    ASSERT_EQ(static_cast<int>(sections.size()), rig.model.TrackModel.Sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i]->Caption, rig.model.TrackModel.Sections.at(static_cast<int>(i)).Alias);
        EXPECT_EQ(sections[i]->Group, 1);
    }
    EXPECT_TRUE(rig.menu.Shown(MenuName("mnuSelectSection")));

    // A section item is a radio item running the handler; its alias is the chosen section.
    rig.Click(qPrintable(sections[1]->Name));
    EXPECT_EQ(rig.menu.CheckedSection(), sections[1]->Caption);
    // The hyphen becomes an underscore and the blank is dropped, which turns an alias into an item
    // name.
    EXPECT_EQ(SectionItemName(MenuName("T-1 Entry")), "mnuT_1Entry");
}

TEST(ChartMenu, WeatherAsksForTheTimerAndTitles)
{
    MenuRig rig;
    rig.menu.Show(MenuName("mnuWeather"), true);
    rig.menu.Enable(MenuName("mnuWeather"), true);
    // The handler asks for the timer and the titles through the effects it returns. In the menu
    // itself, Weather moves the x axis to time of day and hides the car choice.
    const ChartMenuEffects weather = rig.Click("mnuWeather");
    EXPECT_TRUE(weather.StartTimer);
    EXPECT_TRUE(weather.WeatherTitles);
    EXPECT_TRUE(rig.menu.On(MenuName("mnuvsTimeOfDay")));
    EXPECT_TRUE(rig.menu.Enabled(MenuName("mnuAmbientTemp")));
    EXPECT_FALSE(rig.menu.Shown(MenuName("mnuSelectAllCars")));
    EXPECT_EQ(NoCarsTitle(rig.menu), "Weather");
    // Leaving Weather has to bring the car choice back, or the other chart types would be left
    // without it.
    const ChartMenuEffects other = rig.Click("mnuLapTimeAnalysis");
    EXPECT_FALSE(other.StartTimer);
    EXPECT_TRUE(rig.menu.Shown(MenuName("mnuSelectAllCars")));
}

TEST(ChartMenu, MyClassAndClearAllCarsMarkTheCarsWithoutWritingAFile)
{
    // Set up before the rig and its clicks, so that a file written by them would be found by the
    // listing at the end.
    ScopedDataFolder folder;
    MenuRig rig;
    rig.model.TeamCarIndex = 1;
    const int teamClass = rig.model.CompetitorList.at(1).ClassIndex;
    QStringList classCars;
    for (const TCompetitorInfo& car : rig.model.CompetitorList)
        if (car.ClassIndex == teamClass)
            classCars.append(car.Number);
    // Drops the marks left from building the model, so that the count below covers this one click.
    rig.model.Changes.clear();

    // Checked from saved settings with an empty list: another item's click fills it.
    rig.menu.Check(MenuName("mnuMyClass"), true);
    rig.Click("mnuYellowLaps");
    EXPECT_EQ(rig.state.CarList, classCars);
    for (const TCompetitorInfo& car : rig.model.CompetitorList)
        EXPECT_EQ(car.Selected, car.ClassIndex == teamClass) << car.Number.toStdString();
    // A car counts as changed when its selection changes; those outside the team's class were not
    // selected before and must not be marked.
    EXPECT_EQ(rig.model.Changes.changedCars().size(), static_cast<size_t>(classCars.size()));

    rig.Click("mnuClearAllCars");
    EXPECT_TRUE(rig.state.CarList.isEmpty());
    for (const TCompetitorInfo& car : rig.model.CompetitorList)
        EXPECT_FALSE(car.Selected);
    // If My Class stayed checked, a later click would fill the list again, just as the one on
    // Yellow Laps did above.
    EXPECT_FALSE(rig.menu.On(MenuName("mnuMyClass")));
    EXPECT_TRUE(QDir(folder.Folder()).entryList(QDir::Files).isEmpty());
}

TEST(ChartCarList, ChoosesTheCarsByTheCheckedMode)
{
    MenuRig rig;
    ArrayOfCompetitors& cars = rig.model.CompetitorList;
    // The cars are set apart by these traits: car 0 is in class Safety, car 1 has no class name,
    // cars 2 and 4 are selected in the grid and car 3 is in the pits.
    cars[0].ClassName = QStringLiteral("Safety");
    cars[1].ClassName.clear();
    cars[2].Selected = true;
    cars[4].Selected = true;
    cars[3].Status = QStringLiteral("In Pit");
    PointViews(rig.model);
    const auto numbers = [&](std::initializer_list<int> indexes) {
        QStringList list;
        for (int i : indexes)
            list.append(cars.at(i).Number);
        return list;
    };

    rig.menu.Check(MenuName("mnuSelectAllCars"), true);
    ChooseCarList(rig.menu, rig.state, rig.model);
    // Cars 0 and 1 are left out for their class names, while car 3 stays although it is in the
    // pits.
    EXPECT_EQ(rig.state.CarList, numbers({2, 3, 4, 5}));

    rig.menu.Check(MenuName("mnuCarsOnTrack"), true);
    ChooseCarList(rig.menu, rig.state, rig.model);
    // Here the pit status decides and the class name does not, so cars 0 and 1 come back and car 3
    // goes.
    EXPECT_EQ(rig.state.CarList, numbers({0, 1, 2, 4, 5}));

    // My Class without a team car turns into Synchronize.
    rig.model.TeamCarIndex = -1;
    rig.menu.Check(MenuName("mnuMyClass"), true);
    ChooseCarList(rig.menu, rig.state, rig.model);
    EXPECT_TRUE(rig.menu.On(MenuName("mnuSynchronizeCarList")));
    EXPECT_EQ(rig.state.CarList, numbers({2, 4}));

    // A custom list is kept; emptied, it turns into Synchronize too.
    rig.menu.Check(MenuName("mnuCustomCarList"), true);
    // Car 5 is not selected in the grid, so finding it still listed shows that the list was not
    // made anew from the selection.
    rig.state.CarList = numbers({5});
    ChooseCarList(rig.menu, rig.state, rig.model);
    EXPECT_EQ(rig.state.CarList, numbers({5}));
    rig.state.CarList.clear();
    ChooseCarList(rig.menu, rig.state, rig.model);
    EXPECT_TRUE(rig.menu.On(MenuName("mnuSynchronizeCarList")));
    EXPECT_EQ(rig.state.CarList, numbers({2, 4}));
}
