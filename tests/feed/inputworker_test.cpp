#include <gtest/gtest.h>

#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/runningorder.h"
#include "shared/timetext.h"
#include "support/inputloopkit.h"

#include <QCoreApplication>

#include <chrono>
#include <string>
#include <thread>

// The decoding worker ("Use ProcessInputThread"). These tests also run under ThreadSanitizer
// (scripts/tsan): the worker writes the model while the main thread appends feed text and copies
// the views, as the input thread and the display do in the program.

namespace {

RaceFeedSettings ShortRaceSettings()
{
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.25;
    settings.lines = 8;
    settings.sections = 7;
    settings.seed = 5;
    return settings;
}

// A kit whose decoder's clock stands a day after the generated race's start.
void SetClockAfter(InputLoopKit& kit, const RaceFeedSettings& settings)
{
    kit.Feed.Now = UnixSecondsToDateTime(static_cast<int32_t>(settings.startUnixSeconds + 86400));
}

// Waits until the worker has taken everything and rests.
void WaitUntilDrained(InputLoopKit& kit)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while ((kit.Input.Size() > 4 || kit.Input.IsBusy()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// What the display would show of a copy of the views: every figure of every car read once.
int64_t ReadEverything(const DisplayViews& views)
{
    int64_t sum = views.Session.SessionCode.size() + views.Session.TrackStatus.size();
    for (const TCompetitorInfo& car : views.Competitors) {
        sum += car.Laps + car.Position + car.Number.size() + car.DiffText.size();
        for (const TLapTimes& lap : car.LapTimes)
            sum += lap.LapTime + lap.Sections.size();
    }
    for (const TScoreboard& entry : views.Order)
        sum += entry.CompetitorIndex;
    for (const int32_t car : views.Changes.changedCars())
        sum += views.Changes.carChanges(car);
    return sum;
}

TEST(InputWorker, DecodesLikeTheDrainWhileTheDisplayCopiesTheViews)
{
    const RaceFeedSettings settings = ShortRaceSettings();
    const std::string feed = GenerateRaceFeedText(settings);

    // The same feed drained on the main thread.
    InputLoopKit drained;
    SetClockAfter(drained, settings);
    drained.Input.Append(feed);
    while (drained.Input.Size() > 4)
        drained.Loop.ProcessFeedInput();
    const std::vector<RunningOrderRow> expected = RunningOrderRows(drained.Model);
    ASSERT_EQ(expected.size(), size_t(settings.cars));

    InputLoopKit kit;
    SetClockAfter(kit, settings);
    kit.Options.setChecked(ProgramOption::UseThread, true);
    int64_t seen = 0;
    int copies = 0;
    const size_t piece = feed.size() / 40 + 1;
    for (size_t at = 0; at < feed.size(); at += piece) {
        kit.Input.Append(std::string_view(feed).substr(at, piece)); // as the input thread does
        kit.Loop.ProcessInputTimer();                               // starts the worker once
        EXPECT_TRUE(kit.Loop.WorkerActive());
        for (int i = 0; i < 3; ++i, ++copies)
            seen += ReadEverything(kit.Loop.TakeDisplayViews());
    }
    WaitUntilDrained(kit);
    seen += ReadEverything(kit.Loop.TakeDisplayViews());
    kit.Loop.StopWorker();
    EXPECT_GT(seen, 0);
    EXPECT_EQ(copies, 3 * int((feed.size() + piece - 1) / piece));

    EXPECT_EQ(kit.Input.Size(), 0u);
    const std::vector<RunningOrderRow> rows = RunningOrderRows(kit.Model);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].car, expected[i].car) << i;
        EXPECT_EQ(rows[i].laps, expected[i].laps) << i;
        EXPECT_EQ(rows[i].elapsedMs, expected[i].elapsedMs) << i;
        EXPECT_EQ(rows[i].bestLapMs, expected[i].bestLapMs) << i;
    }
    // The worker acts on no result: no dispatcher ran.
    EXPECT_FALSE(kit.Called("laps"));
    EXPECT_FALSE(kit.Called("live"));
    // Its changes count for the session file as a drain's do.
    EXPECT_TRUE(kit.Loop.SessionChanged);
}

TEST(InputWorker, SessionResetWaitsForTheWorkersMessageAndTheWorkerGoesOnAfterIt)
{
    const RaceFeedSettings settings = ShortRaceSettings();
    const std::string feed = GenerateRaceFeedText(settings);
    InputLoopKit kit;
    SetClockAfter(kit, settings);
    kit.Options.setChecked(ProgramOption::UseThread, true);
    kit.Input.Append(feed);
    kit.Loop.ProcessInputTimer();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!kit.Input.IsBusy() && kit.Input.Size() > 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    kit.Loop.ClearData(false);
    EXPECT_TRUE(kit.Called("cleared false"));
    EXPECT_TRUE(kit.Loop.TakeDisplayViews().Changes.hasSession(SessionChangeReset));
    WaitUntilDrained(kit);
    kit.Loop.StopWorker();
    EXPECT_EQ(kit.Input.Size(), 0u);
    EXPECT_FALSE(kit.Input.IsBusy());
}

TEST(InputWorker, PartOfALineDoesNotKeepTheWorkerBusy)
{
    InputLoopKit kit;
    kit.Options.setChecked(ProgramOption::UseThread, true);
    kit.Input.Append(FeedMessage("$A|N||R24|2|")); // no line end yet
    kit.Loop.ProcessInputTimer();
    // The worker takes the buffer, finds no whole line and must rest again; on a loaded machine
    // it can take a while to get there, so wait for it rather than for a fixed time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kit.Input.IsBusy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(kit.Input.IsBusy());
    kit.Input.Append(FeedLine("|N|66535C80|Track limits at turn 4"));
    WaitUntilDrained(kit);
    kit.Loop.StopWorker();
    EXPECT_EQ(kit.Model.Announcements.size(), 3);
}

TEST(InputWorker, NoDecodingWhileARestoreFillsTheModel)
{
    InputLoopKit kit;
    kit.Options.setChecked(ProgramOption::UseThread, true);
    kit.Model.RestoreInProgress = true;
    kit.Loop.StartWorker();
    kit.Append({"$A|N||R24|2||N|66535C80|Track limits at turn 4"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(kit.Input.Size(), 0u);
    kit.Model.RestoreInProgress = false;
    WaitUntilDrained(kit);
    kit.Loop.StopWorker();
    EXPECT_EQ(kit.Input.Size(), 0u);
}

} // namespace
