#include <gtest/gtest.h>

#include "app/core/displayloop.h"
#include "app/core/replayrebuild.h"
#include "dispatchstubs.h"
#include "model/competitorremap.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

struct LoopRig
{
    RaceModel model;
    WindowRegistry windows;
    DisplayLoop loop{model, windows};
    QStringList ran;
    QString caption;
    QString throwing;
    bool pendingCars = true;

    LoopRig()
    {
        auto step = [this](const char* name) {
            return [this, name] {
                ran.append(name);
                if (throwing == name)
                    throw std::runtime_error("step failed");
            };
        };
        loop.steps.UpdateSessionInfo = step("UpdateSessionInfo");
        loop.steps.UpdateScoreboard = step("UpdateScoreboard");
        loop.steps.RefreshLiveSections = step("RefreshLiveSections");
        loop.steps.RefreshPitStops = step("RefreshPitStops");
        loop.steps.DisplayTimeCard = step("DisplayTimeCard");
        loop.hooks.setCaption = [this](const QString& text) { caption = text; };
        loop.hooks.timeCardsPending = [this] { return pendingCars; };
        loop.hooks.captionState = [] {
            MainCaptionState state;
            state.ApplicationTitle = "Corvalo";
            state.ProgramVersion = "1";
            state.Venue = "Harbour Park";
            state.RunName = "Race";
            state.SessionCode = "R1";
            state.SessionFilter = "R*";
            return state;
        };
    }
};

const QStringList kAllSteps = {"UpdateSessionInfo", "UpdateScoreboard", "RefreshLiveSections", "RefreshPitStops",
                               "DisplayTimeCard"};

} // namespace

TEST(DisplayLoop, RunsTheStepsInOrderUnderTheComposedCaption)
{
    LoopRig rig;
    rig.loop.UpdateDisplays();
    EXPECT_EQ(rig.ran, kAllSteps);
    EXPECT_EQ(rig.caption, "[ R* ONLY ] Corvalo (V1) - Harbour Park Race (R1)");
    EXPECT_FALSE(rig.loop.UpdatingDisplays());
}

TEST(DisplayLoop, AThrowingStepShowsItsNameAndTheOthersStillRun)
{
    for (const QString& failing : kAllSteps) {
        LoopRig rig;
        rig.throwing = failing;
        rig.loop.UpdateDisplays();
        EXPECT_EQ(rig.ran, kAllSteps) << failing.toStdString();
        EXPECT_EQ(rig.caption, "Error in " + failing);
        EXPECT_FALSE(rig.loop.UpdatingDisplays());
    }
}

TEST(DisplayLoop, WaitsWhileARestoreRebuildsTheModel)
{
    LoopRig rig;
    rig.model.RestoreInProgress = true;
    rig.loop.DisplayTick();
    EXPECT_TRUE(rig.ran.isEmpty());
    rig.model.RestoreInProgress = false;
    rig.loop.DisplayTick();
    EXPECT_EQ(rig.ran, kAllSteps);
}

TEST(DisplayLoop, FilterPrefixStaysSingleOverManyTicks)
{
    LoopRig rig;
    for (int tick = 0; tick < 10; ++tick)
        rig.loop.DisplayTick();
    EXPECT_EQ(rig.caption.count("ONLY ]"), 1);
    EXPECT_TRUE(rig.caption.startsWith("[ R* ONLY ] Corvalo"));
}

TEST(DisplayLoop, SkipsWhatTheTickDoesNotNeed)
{
    struct Case
    {
        const char* name;
        std::function<void(LoopRig&)> set;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"replay at speed 99",
         [](LoopRig& r) { r.loop.hooks.replayAtFullSpeed = [] { return true; }; },
         {"UpdateSessionInfo"}},
        {"no pending time cards",
         [](LoopRig& r) { r.pendingCars = false; },
         {"UpdateSessionInfo", "UpdateScoreboard", "RefreshLiveSections", "RefreshPitStops"}},
        {"no pit windows",
         [](LoopRig& r) { r.loop.steps.RefreshPitStops = nullptr; },
         {"UpdateSessionInfo", "UpdateScoreboard", "RefreshLiveSections", "DisplayTimeCard"}},
        {"hidden main window", [](LoopRig& r) { r.loop.hooks.visible = [] { return false; }; }, {}},
        {"inside another refresh", [](LoopRig& r) { r.loop.SetUpdatingDisplays(true); }, {}},
    };
    for (const Case& c : cases) {
        LoopRig rig;
        c.set(rig);
        rig.loop.DisplayTick();
        EXPECT_EQ(rig.ran, c.expected) << c.name;
    }
}

TEST(DisplayLoop, ANestedRefreshDoesNothing)
{
    LoopRig rig;
    int nested = 0;
    rig.loop.steps.UpdateScoreboard = [&] {
        ++nested;
        rig.loop.UpdateDisplays(); // a step that lets window messages run
    };
    rig.loop.UpdateDisplays();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(rig.ran, (QStringList{"UpdateSessionInfo", "RefreshLiveSections", "RefreshPitStops", "DisplayTimeCard"}));
}

TEST(DisplayLoop, TickSetsTheReplayCaptionAndTheDownloadProgress)
{
    LoopRig rig;
    QString replayCaption = "Replay";
    int captionWrites = 0;
    QString bar;
    rig.loop.hooks.replayFile = [] { return DisplayLoop::Hooks::ReplayFile{true, 1280, 25600, false}; };
    rig.loop.hooks.replayMenuCaption = [&] { return replayCaption; };
    rig.loop.hooks.setReplayMenuCaption = [&](const QString& text) {
        replayCaption = text;
        ++captionWrites;
    };
    rig.loop.hooks.sessionDownload = [] { return std::optional<SessionDownloadProgress>({5000, 10000, 2}); };
    rig.loop.hooks.showAnnouncementText = [&](const QString& text) { bar = text; };
    rig.loop.DisplayTick();
    rig.loop.DisplayTick();
    EXPECT_EQ(replayCaption, "Replay [||] (10/200 - 5%)");
    EXPECT_EQ(captionWrites, 1);
    EXPECT_EQ(bar, "Get Session - Receiving: 5.000/10.000 KB (2.000 s) - 50%");

    // Playing at speed 99, the replay loop's own progress stays; paused at 99, the tick writes again.
    bool playing = true;
    rig.loop.hooks.replayFile = [&] { return DisplayLoop::Hooks::ReplayFile{true, 2560, 25600, playing}; };
    rig.loop.hooks.replayAtFullSpeed = [] { return true; };
    replayCaption = "Replay (2560/25600 - 10%)";
    rig.loop.DisplayTick();
    EXPECT_EQ(replayCaption, "Replay (2560/25600 - 10%)");
    playing = false;
    rig.loop.DisplayTick();
    EXPECT_EQ(replayCaption, "Replay [||] (20/200 - 10%)");
}

TEST(DisplayLoop, AFailedTickReleasesTheDecodingDuringADownload)
{
    LoopRig rig;
    bool released = false;
    rig.loop.hooks.pointViews = [] { throw std::runtime_error("views"); };
    rig.loop.hooks.sessionDownload = [] { return std::optional<SessionDownloadProgress>({1, 10, 0}); };
    rig.loop.hooks.releaseDecodingBusy = [&] { released = true; };
    rig.loop.DisplayTick();
    EXPECT_TRUE(released);
    EXPECT_FALSE(rig.loop.UpdatingDisplays());
    EXPECT_TRUE(rig.ran.isEmpty());
}

TEST(DisplayLoop, TheTickPointsTheViewsAtTheLiveModel)
{
    LoopRig rig;
    ModelBuildParams params;
    params.cars = 4;
    BuildRaceModel(rig.model, params);
    rig.model.CurrentSession.Title = "Live";
    rig.loop.DisplayTick();
    EXPECT_EQ(rig.model.viewSource(), ViewSource::Live);
    EXPECT_EQ(rig.model.ViewCompetitors().size(), 4);
    EXPECT_EQ(rig.model.ViewSession.Title, "Live");
}

namespace {

// Where each viewed car stands: its number, laps, place and line, by number.
std::map<QString, QString> ViewedCars(const RaceModel& model)
{
    std::map<QString, QString> cars;
    for (const TCompetitorInfo& car : model.ViewCompetitors())
        cars[car.Number] = QStringLiteral("%1 laps, P%2, %3 at %4")
                               .arg(car.Laps)
                               .arg(car.Position)
                               .arg(car.Telemetry.LastLine)
                               .arg(car.Telemetry.LineElapsed);
    return cars;
}

// The rows of the viewed running order: the number of the car each place names.
QStringList RunningOrderRows(const RaceModel& model)
{
    QStringList rows;
    const TArrayOfScoreboard& order = model.ViewOrder();
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    for (qsizetype place = 1; place < order.size(); ++place) {
        const int32_t c = order.at(place).CompetitorIndex;
        rows << (c >= 0 && c < cars.size() ? cars.at(c).Number : QStringLiteral("?"));
    }
    return rows;
}

} // namespace

TEST(DisplayLoop, AReplayViewFollowsTheLiveListWhenACarIsAddedAndTwoAreRemapped)
{
    LoopRig rig;
    RaceModel& model = rig.model;
    ModelBuildParams params;
    params.cars = 6;
    params.laps = 8;
    BuildRaceModel(model, params);
    PointViews(model);
    ComputeViewOrderings(model);
    // A paused replay in the middle of the leader's fifth lap.
    RebuildReplayState(model, model.CompetitorList.at(0).LapTimes.at(4).ElapsedTime + 30000);
    rig.loop.DisplayTick();
    const RaceModel& viewed = model;
    const std::map<QString, QString> cars = ViewedCars(viewed);
    const QStringList rows = RunningOrderRows(viewed);
    const double moment = model.ReplayState.Session.ElapsedSeconds;
    ASSERT_EQ(rows.size(), 6);
    EXPECT_FALSE(KeepReplayStateOnLiveList(model)); // nothing moved
    rig.loop.DisplayTick();
    EXPECT_FALSE(rig.loop.TickChanges().hasSession(SessionChangeViewReplaced));

    // A car first seen now, and two cars that trade slots in the live list.
    TCompetitorInfo newcomer;
    newcomer.Number = newcomer.ActiveNumber = QStringLiteral("99");
    newcomer.LapTimes.append(TLapTimes{});
    model.CompetitorList.append(newcomer);
    std::swap(model.CompetitorList[1], model.CompetitorList[2]);
    RemapCompetitorIndexes(model, {0, 2, 1, 3, 4, 5});
    ASSERT_NE(model.ReplayState.Competitors.at(1).Number, model.CompetitorList.at(1).Number);

    rig.loop.DisplayTick();
    ASSERT_EQ(viewed.viewSource(), ViewSource::Replay);
    EXPECT_TRUE(rig.loop.TickChanges().hasSession(SessionChangeViewReplaced)); // every window rebuilds
    const ArrayOfCompetitors& copies = viewed.ViewCompetitors();
    ASSERT_EQ(copies.size(), 7);
    for (qsizetype n = 0; n < copies.size(); ++n)
        EXPECT_EQ(copies.at(n).Number, model.CompetitorList.at(n).Number) << n;
    std::map<QString, QString> after = ViewedCars(viewed);
    EXPECT_EQ(after.erase(QStringLiteral("99")), 1u);
    EXPECT_EQ(after, cars);
    QStringList afterRows = RunningOrderRows(viewed);
    EXPECT_EQ(afterRows.removeAll(QStringLiteral("99")), 1);
    EXPECT_EQ(afterRows, rows);
    EXPECT_DOUBLE_EQ(viewed.ViewSession.ElapsedSeconds, moment); // the same replayed moment
}

// The tick takes the drains' change set once and hands the same set to every window, visible or
// not, before the results grid, whose timing windows then refresh with the set they were handed.
// The three refresh flags stay in the model for the dispatchers; at replay speed 99 nothing is
// taken and the set waits for a later tick.
TEST(DisplayLoop, TheTickHandsOneChangeSetToEveryWindowAndLeavesTheRefreshFlags)
{
    LoopRig rig;
    CountingWindow f1("F1"), hidden("F2"), timing("F7_1");
    hidden.visible = false;
    rig.windows.Register("F1", &f1);
    rig.windows.Register("F2", &hidden);
    rig.windows.AddToGroup(WindowGroup::TimingWindows, &timing);
    QList<SessionChanges> scoreboardSaw; // the rest of the tick reads the same set
    rig.loop.steps.UpdateScoreboard = [&] {
        for (AnalysisWindow* window : rig.windows.Group(WindowGroup::TimingWindows))
            window->RefreshShown();
        scoreboardSaw.append(rig.loop.TickChanges().sessionChanges());
    };
    int takes = 0;
    rig.loop.hooks.takeChanges = [&] {
        ++takes;
        return rig.model.Changes.takeMarks();
    };

    rig.model.Changes.markCar(3, CarChangeLaps);
    rig.model.Changes.markSession(SessionChangeViewReplaced);
    rig.model.Changes.BestSectionsChanged = rig.model.Changes.LapDataChanged = true;
    rig.loop.UpdateDisplays();
    EXPECT_EQ(takes, 1);
    for (const CountingWindow* window : {&f1, &hidden, &timing}) {
        EXPECT_EQ(window->ticks, 1);
        EXPECT_EQ(window->handed.carChanges(3), CarChangeLaps);
        EXPECT_TRUE(window->handed.hasSession(SessionChangeViewReplaced));
        EXPECT_EQ(window->Total(), 0); // handing the set over refreshes nothing by itself
    }
    EXPECT_EQ(timing.shownWith, QList<SessionChanges>{SessionChangeViewReplaced});
    EXPECT_EQ(scoreboardSaw, QList<SessionChanges>{SessionChangeViewReplaced});
    EXPECT_TRUE(rig.model.Changes.BestSectionsChanged && rig.model.Changes.LapDataChanged);
    EXPECT_EQ(rig.model.Changes.carChanges(3), 0);

    // Speed 99: the set stays in the model until a tick takes it.
    bool fullSpeed = true;
    rig.loop.hooks.replayAtFullSpeed = [&] { return fullSpeed; };
    rig.model.Changes.markSession(SessionChangeDatabaseReopened);
    rig.loop.UpdateDisplays();
    EXPECT_EQ(takes, 1);
    EXPECT_EQ(f1.ticks, 1);
    EXPECT_TRUE(rig.model.Changes.hasSession(SessionChangeDatabaseReopened));
    fullSpeed = false;
    rig.loop.UpdateDisplays();
    EXPECT_EQ(f1.ticks, 2);
    EXPECT_TRUE(f1.handed.hasSession(SessionChangeDatabaseReopened));
    EXPECT_FALSE(f1.handed.hasSession(SessionChangeViewReplaced));

    // Unset, the loop takes the model's set itself, flags left as well.
    rig.loop.hooks.takeChanges = nullptr;
    rig.model.Changes.markSession(SessionChangeReset);
    rig.loop.UpdateDisplays();
    EXPECT_TRUE(f1.handed.hasSession(SessionChangeReset));
    EXPECT_TRUE(rig.model.Changes.BestSectionsChanged);
    EXPECT_EQ(rig.model.Changes.sessionChanges(), 0);
}

// The display timer's tick with windows that take their changes one per turn of the event loop:
// the posted turns wait in `turns` until the test runs them, one at a time.
struct TurnsRig : LoopRig
{
    std::deque<std::function<void()>> turns;
    std::vector<std::chrono::milliseconds> delays;
    bool busy = false;
    bool databaseBusy = false;

    TurnsRig()
    {
        loop.hooks.databaseBusy = [this] { return databaseBusy; };
        loop.hooks.post = [this](std::chrono::milliseconds delay, std::function<void()> job) {
            delays.push_back(delay);
            turns.push_back(std::move(job));
        };
        loop.hooks.userBusy = [this] { return busy; };
    }
    void TimerTick() { loop.DisplayTick(DisplayLoop::WindowTurns::OnePerTurn); }
    // Runs the first posted turn; false when none is posted.
    bool RunTurn()
    {
        if (turns.empty())
            return false;
        const std::function<void()> job = std::move(turns.front());
        turns.pop_front();
        job();
        return true;
    }
    void RunAllTurns()
    {
        while (RunTurn()) {
        }
    }
};

int TotalTicks(const QList<const CountingWindow*>& windows)
{
    int total = 0;
    for (const CountingWindow* window : windows)
        total += window->ticks;
    return total;
}

TEST(DisplayLoop, TheTimersTickRefreshesOneWindowPerTurnOfTheEventLoop)
{
    TurnsRig rig;
    CountingWindow f1("F1"), f3("F3"), graph("Graph"), timing("F7_1");
    auto closing = std::make_unique<CountingWindow>("F4");
    rig.windows.Register("F1", &f1);
    rig.windows.Register("F3", &f3);
    rig.windows.Register("F4", closing.get());
    rig.windows.AddToGroup(WindowGroup::GraphWindows, &graph);
    rig.windows.AddToGroup(WindowGroup::TimingWindows, &timing);

    rig.model.Changes.markCar(3, CarChangeLaps);
    rig.TimerTick();
    // The timing windows note the set for the results grid's step of the same tick.
    EXPECT_EQ(timing.ticks, 1);
    EXPECT_EQ(TotalTicks({&f1, &f3, &graph}), 0);
    EXPECT_EQ(rig.loop.WaitingWindows(), 4u);
    ASSERT_EQ(rig.turns.size(), 1u); // one turn posted at a time

    // A window closed before its turn is not called.
    closing.reset();
    int turns = 0;
    for (int before = 0; rig.RunTurn(); before = TotalTicks({&f1, &f3, &graph})) {
        ++turns;
        EXPECT_LE(TotalTicks({&f1, &f3, &graph}) - before, 1) << turns;
        EXPECT_LE(rig.turns.size(), 1u);
    }
    EXPECT_EQ(turns, 4);
    for (const CountingWindow* window : {&f1, &f3, &graph}) {
        EXPECT_EQ(window->ticks, 1);
        EXPECT_EQ(window->handed.carChanges(3), CarChangeLaps);
    }
    EXPECT_EQ(rig.loop.WaitingWindows(), 0u);
    EXPECT_FALSE(rig.loop.UpdatingDisplays());
}

TEST(DisplayLoop, AWindowWhoseTurnHasNotComeTakesEveryTicksChangesAtOnce)
{
    TurnsRig rig;
    CountingWindow f1("F1"), f3("F3");
    rig.windows.Register("F1", &f1);
    rig.windows.Register("F3", &f3);

    rig.model.Changes.markCar(3, CarChangeLaps);
    rig.TimerTick();
    ASSERT_TRUE(rig.RunTurn()); // F1 takes the first tick's set
    rig.model.Changes.markCar(5, CarChangeSections);
    rig.model.Changes.markSession(SessionChangeFlags);
    rig.model.Changes.BestLapChanged = true;
    rig.TimerTick();
    rig.RunAllTurns();
    EXPECT_EQ(f1.ticks, 2);
    EXPECT_EQ(f3.ticks, 1); // its turn came once, with both ticks' changes
    EXPECT_EQ(f3.handed.carChanges(3), CarChangeLaps);
    EXPECT_EQ(f3.handed.carChanges(5), CarChangeSections);
    EXPECT_TRUE(f3.handed.hasSession(SessionChangeFlags));
    EXPECT_TRUE(f3.handed.BestLapChanged);

    // A reset between two ticks: the marks before it named other cars.
    rig.model.Changes.markCar(7, CarChangeLaps);
    rig.TimerTick();
    rig.model.Changes.markReset();
    rig.model.Changes.markCar(2, CarChangeEntry);
    rig.TimerTick();
    rig.RunAllTurns();
    EXPECT_EQ(f3.ticks, 2);
    EXPECT_TRUE(f3.handed.hasSession(SessionChangeReset));
    EXPECT_EQ(f3.handed.carChanges(7), 0);
    EXPECT_EQ(f3.handed.carChanges(2), CarChangeEntry);

    // A tick that refreshes every window now (a command's) takes the waiting ones along.
    rig.model.Changes.markCar(4, CarChangeStanding);
    rig.TimerTick();
    rig.model.Changes.markCar(6, CarChangeStanding);
    rig.loop.DisplayTick();
    EXPECT_EQ(f1.ticks, 4);
    EXPECT_EQ(f3.ticks, 3);
    EXPECT_EQ(f3.handed.carChanges(4) & f3.handed.carChanges(6), CarChangeStanding);
    rig.RunAllTurns(); // the turn posted before finds nobody waiting
    EXPECT_EQ(f1.ticks, 4);
}

// A window whose turn comes after two ticks keeps what the first tick said (a car's laps, the
// refresh flags) when the second says nothing of it: the dispatchers cleared the flags in between.
TEST(DisplayLoop, AWindowWhoseTurnHasNotComeKeepsTheEarlierTicksLapsWhenALaterTickHasNone)
{
    struct Case
    {
        const char* name;
        bool ModelChangeSet::*flag;
    };
    const Case cases[] = {{"laps", &ModelChangeSet::LapDataChanged},
                          {"best sections", &ModelChangeSet::BestSectionsChanged},
                          {"best lap", &ModelChangeSet::BestLapChanged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnsRig rig;
        CountingWindow f1("F1"), f3("F3");
        rig.windows.Register("F1", &f1);
        rig.windows.Register("F3", &f3);

        rig.model.Changes.markCar(3, CarChangeLaps);
        rig.model.Changes.*c.flag = true;
        rig.TimerTick();
        rig.model.Changes.*c.flag = false; // the tick's dispatcher ran
        ASSERT_TRUE(rig.RunTurn());        // F1 takes the first tick's set
        rig.model.Changes.markCar(3, CarChangeSections);
        rig.TimerTick();
        rig.RunAllTurns();
        EXPECT_EQ(f1.ticks, 2);
        EXPECT_FALSE(f1.handed.*c.flag);
        EXPECT_EQ(f3.ticks, 1);
        EXPECT_TRUE(f3.handed.*c.flag);
        EXPECT_EQ(f3.handed.carChanges(3), CarChangeLaps | CarChangeSections);
    }
}

TEST(DisplayLoop, AWindowsTurnWaitsWhileAMenuIsOpenAndComesAfter)
{
    TurnsRig rig;
    CountingWindow f1("F1");
    rig.windows.Register("F1", &f1);
    rig.model.Changes.markCar(3, CarChangeLaps);
    rig.TimerTick();
    rig.busy = true;
    for (int turn = 0; turn < 3; ++turn)
        ASSERT_TRUE(rig.RunTurn());
    EXPECT_EQ(f1.ticks, 0);
    EXPECT_GT(rig.delays.back(), std::chrono::milliseconds(0)); // it looks again a little later
    rig.busy = false;
    rig.RunAllTurns();
    EXPECT_EQ(f1.ticks, 1);
    EXPECT_EQ(f1.handed.carChanges(3), CarChangeLaps);

    // Nor during a session reset, nor while the main window is hidden (the next tick posts again).
    rig.model.Changes.markCar(4, CarChangeLaps);
    rig.TimerTick();
    rig.loop.SetUpdatingDisplays(true);
    ASSERT_TRUE(rig.RunTurn());
    EXPECT_EQ(f1.ticks, 1);
    rig.loop.SetUpdatingDisplays(false);
    bool visible = false;
    rig.loop.hooks.visible = [&] { return visible; };
    rig.RunAllTurns();
    EXPECT_EQ(f1.ticks, 1);
    visible = true;
    rig.TimerTick();
    rig.RunAllTurns();
    EXPECT_EQ(f1.ticks, 2);
    EXPECT_EQ(f1.handed.carChanges(4), CarChangeLaps);
}

TEST(DisplayLoop, TheTimersRefreshesWaitWhileTheDatabaseStoresACommit)
{
    TurnsRig rig;
    CountingWindow f1("F1");
    rig.windows.Register("F1", &f1);
    rig.model.Changes.markCar(3, CarChangeLaps);

    rig.databaseBusy = true;
    rig.TimerTick();
    rig.TimerTick(); // the timer's next tick finds the first one waiting
    EXPECT_TRUE(rig.ran.isEmpty());
    ASSERT_EQ(rig.turns.size(), 1u);
    ASSERT_TRUE(rig.RunTurn());
    EXPECT_TRUE(rig.ran.isEmpty());
    rig.databaseBusy = false;
    ASSERT_TRUE(rig.RunTurn());
    EXPECT_EQ(rig.ran, kAllSteps);
    EXPECT_EQ(f1.ticks, 0);

    // The window's turn waits too, and comes once the commit is stored.
    rig.databaseBusy = true;
    ASSERT_TRUE(rig.RunTurn());
    EXPECT_EQ(f1.ticks, 0);
    rig.databaseBusy = false;
    rig.RunAllTurns();
    EXPECT_EQ(f1.ticks, 1);
    EXPECT_EQ(f1.handed.carChanges(3), CarChangeLaps);

    // A database that stays busy holds the display up for a while, not for good.
    rig.ran.clear();
    rig.databaseBusy = true;
    rig.model.Changes.markCar(4, CarChangeLaps);
    rig.TimerTick();
    for (int turn = 0; turn < 1000 && rig.RunTurn(); ++turn) {
    }
    EXPECT_EQ(rig.ran, kAllSteps);
    EXPECT_EQ(f1.ticks, 2);
    EXPECT_EQ(f1.handed.carChanges(4), CarChangeLaps);
}

TEST(DisplayLoop, RefreshCommandsRecomputeAndMarkTimingWindows)
{
    for (const bool all : {false, true}) {
        LoopRig rig;
        ModelBuildParams params;
        params.cars = 8;
        BuildRaceModel(rig.model, params);
        PointViews(rig.model);
        rig.model.BiggestMover = -7;
        CountingWindow timing("F7_1");
        rig.windows.AddToGroup(WindowGroup::TimingWindows, nullptr);
        rig.windows.AddToGroup(WindowGroup::TimingWindows, &timing);
        int autosized = 0, resized = 0, kept = 0;
        rig.loop.hooks.autosizeResultsColumns = [&] { ++autosized; };
        rig.loop.hooks.resizeTrackMap = [&] { ++resized; };
        rig.loop.hooks.keepOnDesktop = [&] { ++kept; };
        rig.loop.RefreshGrids(all);
        EXPECT_EQ(timing.Count(RefreshEvent::Rebuild), 1);
        EXPECT_EQ(rig.ran, QStringList{"UpdateScoreboard"});
        EXPECT_NE(rig.model.BiggestMover, -7);
        EXPECT_EQ(resized, 1);
        EXPECT_EQ(autosized, all ? 1 : 0);
        EXPECT_EQ(kept, all ? 1 : 0);
    }
}

// With a decoding worker writing the model, the steps that read it run under the input lock: the
// views, the change set's take, the results grid, the live sections, the pit windows, the refresh
// commands and the team car's copy; the status panel takes it on its own and the time cards read no model. A step that
// runs inside a held one takes nothing again.
TEST(DisplayLoop, StepsThatReadTheModelRunUnderTheWorkersLock)
{
    LoopRig rig;
    ModelBuildParams params;
    params.cars = 3;
    BuildRaceModel(rig.model, params);
    rig.model.TeamCars = "2";
    std::mutex inputLock;
    int holds = 0;
    rig.loop.hooks.holdModel = [&] {
        ++holds;
        return std::unique_lock<std::mutex>(inputLock);
    };
    // Whether another thread finds the lock taken.
    const auto held = [&] {
        return std::async(std::launch::async,
                          [&] {
                              if (!inputLock.try_lock())
                                  return true;
                              inputLock.unlock();
                              return false;
                          })
            .get();
    };
    QStringList underLock;
    DisplayLoop::Steps& steps = rig.loop.steps;
    const std::pair<const char*, std::function<void()>*> named[] = {{"UpdateSessionInfo", &steps.UpdateSessionInfo},
                                                                    {"UpdateScoreboard", &steps.UpdateScoreboard},
                                                                    {"RefreshLiveSections", &steps.RefreshLiveSections},
                                                                    {"RefreshPitStops", &steps.RefreshPitStops},
                                                                    {"DisplayTimeCard", &steps.DisplayTimeCard}};
    for (const auto& [name, step] : named) {
        *step = [&, name = name] {
            rig.ran.append(name);
            if (held())
                underLock.append(name);
        };
    }
    bool viewsHeld = false;
    rig.loop.hooks.pointViews = [&] { viewsHeld = held(); };

    rig.loop.DisplayTick();
    EXPECT_EQ(rig.ran, kAllSteps);
    EXPECT_EQ(underLock, (QStringList{"UpdateScoreboard", "RefreshLiveSections", "RefreshPitStops"}));
    EXPECT_TRUE(viewsHeld);
    EXPECT_EQ(holds, 5);
    EXPECT_FALSE(held());

    underLock.clear();
    holds = 0;
    rig.loop.RefreshGrids(false);
    EXPECT_EQ(underLock, QStringList{"UpdateScoreboard"});
    EXPECT_EQ(holds, 1);

    bool teamCarHeld = false;
    rig.loop.hooks.showPostPitCar = [&](const QString&) { teamCarHeld = held(); };
    rig.loop.StatusTick();
    EXPECT_TRUE(teamCarHeld);
    EXPECT_FALSE(held());
}

TEST(DisplayLoop, StatusTickCopiesTheTeamCarAndServicesRequests)
{
    LoopRig rig;
    ModelBuildParams params;
    params.cars = 5;
    BuildRaceModel(rig.model, params);
    rig.model.TeamCars = " 3 , 5";
    bool fixRequested = true;
    int fixes = 0;
    QString postPit;
    qsizetype backlog = -1;
    rig.loop.hooks.takeMapFixRequest = [&] { return std::exchange(fixRequested, false); };
    rig.loop.hooks.fixMap = [&] { ++fixes; };
    rig.loop.hooks.showPostPitCar = [&](const QString& number) { postPit = number; };
    rig.loop.hooks.inputBacklog = [] { return qsizetype(42); };
    rig.loop.hooks.showInputBacklog = [&](qsizetype waiting) { backlog = waiting; };
    rig.loop.StatusTick();
    rig.loop.StatusTick();
    EXPECT_EQ(rig.model.TeamCarIndex, 2);
    EXPECT_EQ(rig.model.ReferenceCompetitor.Number, "3");
    EXPECT_EQ(postPit, "3");
    EXPECT_EQ(fixes, 1);
    EXPECT_EQ(backlog, 42);

    rig.model.TeamCars = "99";
    rig.loop.StatusTick();
    EXPECT_EQ(rig.model.TeamCarIndex, -1);
    EXPECT_TRUE(rig.model.ReferenceCompetitor.Number.isEmpty());

    rig.loop.hooks.fixMap = [] { throw std::runtime_error("map"); };
    fixRequested = true;
    rig.loop.StatusTick();
    EXPECT_EQ(rig.caption, "error StatusTimer");
}
